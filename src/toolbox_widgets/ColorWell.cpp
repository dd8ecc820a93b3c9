/*
 * Shows a colour as a swatch icon and lets the user change it. A click opens the dialog, whose
 * accepted colour goes through takeColor: that stores and redraws it by way of setColor, then runs
 * the action. A direct setColor redraws without running the action, so the owner can set colours
 * without being called back.
 */
#include "toolbox_widgets/ColorWell.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace ziv {

ColorWell::ColorWell(const QString& objectName, QWidget* parent)
    : QToolButton(parent)
{
    setObjectName(objectName);
    setIconSize(QSize(36, 16));
    setAutoRaise(false);
    refresh();
    connect(this, &QToolButton::clicked, this, [this] { chooseColor(); });
}

void ColorWell::setColor(const Ref<Color>& color)
{
    _color = color;
    refresh();
}

void ColorWell::takeColor(const Ref<Color>& color)
{
    if (!isEnabled())
        return;
    setColor(color);
    // Runs last, so that the action already reads the new colour from the well.
    if (_action)
        _action();
}

void ColorWell::deactivate()
{
    if (_chooser)
        _chooser->close();
}

void ColorWell::chooseColor()
{
    // The dialog deletes itself on closing, which clears this QPointer; while it is set, a click
    // raises the open dialog instead of making a second one.
    if (_chooser) {
        _chooser->raise();
        return;
    }
    auto* dialog = new QColorDialog(_color ? _color->toQColor() : QColor(Qt::black), window());
    dialog->setOption(QColorDialog::ShowAlphaChannel, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QColorDialog::colorSelected, this,
        [this](const QColor& chosen) { takeColor(Color::colorWithQColor(chosen)); });
    _chooser = dialog;
    dialog->open();
}

void ColorWell::refresh()
{
    QPixmap swatch(iconSize());
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor shown = _color ? _color->toQColor() : QColor(Qt::black);
    // A checkerboard under the colour shows its transparency.
    const QRect area = swatch.rect().adjusted(1, 1, -1, -1);
    painter.fillRect(area, Qt::white);
    for (int x = area.left(); x < area.right(); x += 6)
        for (int y = area.top(); y < area.bottom(); y += 6)
            if (((x - area.left()) / 6 + (y - area.top()) / 6) % 2)
                painter.fillRect(QRect(x, y, 6, 6), QColor(200, 200, 200));
    painter.fillRect(area, shown);
    painter.setPen(QColor(90, 90, 90));
    painter.drawRect(area);
    painter.end();
    setIcon(QIcon(swatch));
    setToolTip(shown.name(QColor::HexArgb));
}

} // namespace ziv
