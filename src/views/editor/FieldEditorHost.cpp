/*
 * Maps the pane's layout coordinates onto its widget, taking any pane that is not a drawing view
 * as unscrolled and at scale 1.
 */
#include "views/editor/FieldEditorHost.h"

#include "controller/OutlineLayout.h"

#include <QWidget>

namespace ziv {

double FieldEditorHost::paneScale() const
{
    QWidget* pane = fieldEditorPane();
    const auto* view = dynamic_cast<const DrawingView*>(pane);
    const double width = view ? view->visibleRect().width() : 0.0;
    // An empty visible rectangle also gives 1, which avoids a division by zero.
    return width > 0 ? pane->width() / width : 1.0;
}

QRect FieldEditorHost::paneRectToWidget(const QRectF& rect) const
{
    QWidget* pane = fieldEditorPane();
    const auto* view = dynamic_cast<const DrawingView*>(pane);
    if (!view)
        return rect.toAlignedRect();
    const QRectF visible = view->visibleRect();
    const double scale = paneScale();
    // With 400 units visible from x = 100 in a widget 600 wide, the scale is 1.5 and x = 150 lands
    // at 75.
    return QRectF((rect.x() - visible.x()) * scale, (rect.y() - visible.y()) * scale, rect.width() * scale,
        rect.height() * scale)
        .toAlignedRect();
}

} // namespace ziv
