/*
 * Rebuilds a button's icon with two states: the plain picture for off and a shaded version of it,
 * made by highlightImageForControl, for on. The group variant does this button by button.
 */
#include "toolbox_widgets/ButtonImages.h"

#include "toolbox/Drawing.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QIcon>
#include <QPixmap>

namespace ziv {

void addHighlightImageToControl(QAbstractButton* button, int width, int height, bool vertical)
{
    if (!button || width <= 0 || height <= 0)
        return;
    const QIcon icon = button->icon();
    const QSize size(width, height);
    // Read from the off state, so that repeating the call on a button with a picture shades the
    // plain one again, not the shaded one.
    const QImage picture
        = icon.isNull() ? QImage() : icon.pixmap(icon.actualSize(size), QIcon::Normal, QIcon::Off).toImage();
    const QImage pressed = highlightImageForControl(picture, width, height, vertical);
    QIcon result;
    if (!picture.isNull())
        result.addPixmap(QPixmap::fromImage(picture), QIcon::Normal, QIcon::Off);
    result.addPixmap(QPixmap::fromImage(pressed), QIcon::Normal, QIcon::On);
    button->setIcon(result);
}

void addHighlightImageToMatrixButtons(QButtonGroup* matrix, bool vertical)
{
    if (!matrix)
        return;
    for (QAbstractButton* button : matrix->buttons())
        addHighlightImageToControl(button, button->width(), button->height(), vertical);
}

} // namespace ziv
