// Where a field of an item lies in the editor panes, scrolling the focused pane to it (with
// undo), and redisplaying fields, rows and rectangles in every pane.
#include "controller/ControllerDocument.h"

#include "controller/ControllerInternal.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"

#include <algorithm>

namespace ziv {

namespace {

// Callers pass a column's x and the row's top, which turns a frame measured from the row's own
// corner into pane coordinates.
QRectF shifted(const QRectF& rect, qreal dx, qreal dy)
{
    return rect.translated(dx, dy);
}

// The platform's test of two rectangles having area in common (a zero-width or zero-height
// rectangle inside the other counts; edges that only touch do not).
bool meets(const QRectF& a, const QRectF& b)
{
    // QRectF::intersects would not do here, as it answers false once either rectangle has no width
    // or height. A caret-thin rectangle at x 5 inside 0 to 10 passes, since 5 < 10 and 5 > 0.
    return a.left() < b.right() && a.right() > b.left() && a.top() < b.bottom() && a.bottom() > b.top();
}
} // namespace

// The vertical extent comes from the item's row and the horizontal one from the field's column or
// frame. Without a layout or an item the result is a null rectangle, so callers need no check of
// their own before asking.
QRectF ControllerDocument::rectForField(const QString& field, ControllerItem* item) const
{
    OutlineLayout* layout = outlineLayout();
    if (!layout || !item)
        return {};
    const QRectF frame = layout->itemFrame(item);
    const qreal outlineX = layout->rectForIdentifier(ColumnOutline).x();
    if (field.isNull() || field == FieldItem)
        return shifted(layout->dragFrame(item).united(layout->textFrame(item)), outlineX, frame.y());
    // The serial number takes its x and width from what the focused pane shows, so makeItemVisible
    // finds it in view horizontally and scrolls for it only up or down. Without a pane the width
    // is 0, but the row's y and height still hold.
    if (field == ColumnSerialNumber) {
        DrawingView* view = _outliner_document ? _outliner_document->focusedBaseView() : nullptr;
        const QRectF visible = view ? view->visibleRect() : QRectF();
        return QRectF(visible.x(), frame.y(), visible.width(), frame.height());
    }
    if (field == FieldText)
        return shifted(layout->textFrame(item), outlineX, frame.y());
    // A comment that is not being shown has no frame of its own to offer, so the whole row stands
    // in for it and scrolling still reaches the item.
    if (field == FieldComment) {
        if (documentAttributes()->integerForKey(QStringLiteral("comment.display_mode")) != 0
            && item->boolForKey(kShow, FieldComment))
            return shifted(layout->commentFrame(item), outlineX, frame.y());
        return frame;
    }
    Ref<Dictionary> column = columnManager().columnsDictionaryForField(field);
    const QRectF columnRect = layout->rectForIdentifier(column ? column->stringForKey(kIdentifier) : QString());
    return QRectF(columnRect.x(), frame.y(), columnRect.width(), frame.height());
}

// Stricter than rectForField: where that falls back on the row, this gives a null rectangle when
// the cursor's field has no column or the layout has no cell for it. The x offset is the column's
// stored location.
QRectF ControllerDocument::cursoredFieldRectForItem(ControllerItem* item) const
{
    OutlineLayout* layout = outlineLayout();
    if (!layout || !item || _cursoredField.isNull())
        return {};
    Ref<Dictionary> column = columnManager().columnsDictionaryForField(_cursoredField);
    if (!column)
        return {};
    const QString identifier = column->stringForKey(kIdentifier);
    if (!layout->hasColumnCell(identifier))
        return {};
    return shifted(layout->cellRectForIdentifier(identifier, _cursoredField, item), column->doubleForKey(kLocation),
        layout->itemFrame(item).y());
}

// Fields drawn inside the outline column have no column of their own, so they are all looked up as
// FieldText. A field without a column gives 0.
float ControllerDocument::cursoredColumnOrigin() const
{
    const QString& field = _cursoredField;
    const bool outlineColumn = field.isNull() || field == FieldItem || field == FieldText || field == FieldComment
        || field == ColumnOutline;
    Ref<Dictionary> column = columnManager().columnsDictionaryForField(outlineColumn ? FieldText : field);
    return column ? column->floatForKey(kLocation) : 0.0f;
}

void ControllerDocument::makeItemVisible(ControllerItem* item)
{
    // Inhibited scrolling also skips the redisplay at the end, not just the scroll.
    if (_inhibitScrolling || !item || !_outliner_document)
        return;
    DrawingView* view = _outliner_document->focusedBaseView();
    if (view) {
        const QRectF field = rectForField(_cursoredField, item);
        QRectF visible = view->visibleRect();
        // A field already partly in view is not moved vertically: only one out of sight comes to
        // the middle of the pane.
        if (!visible.contains(field) && !meets(visible, field)) {
            // In a pane 600 high, a field at y 1000 scrolls to 700. One at y 200 would give -100
            // and is held at 0, the top of the outline.
            setScrollPoint(QPointF(visible.x(), std::max<qreal>(0.0, field.y() - visible.height() * 0.5)));
            // Read again, because the horizontal step below reuses this y and would otherwise take
            // the pane back to where it was.
            visible = view->visibleRect();
        }
        // Just the field's left edge is tested, so a column that starts in view but runs past the
        // right side stays put.
        if (field.x() < visible.x() || field.x() > visible.x() + visible.width())
            setScrollPoint(QPointF(field.x(), visible.y()));
    }
    displayInItem(item, _cursoredField);
}

void ControllerDocument::setScrollPoint(const QPointF& point)
{
    DrawingView* view = _outliner_document ? _outliner_document->focusedBaseView() : nullptr;
    if (!view)
        return;
    // Taken before the scroll, since it is what undo returns to. Undo runs this same method, which
    // records the place being left and so makes redo work; it scrolls whichever pane has the focus
    // at that time.
    const QPointF previous = view->visibleRect().topLeft();
    registerCursorUndo([this, previous] { setScrollPoint(previous); });
    view->smoothScrollPointIfNoRepeat(point);
}

void ControllerDocument::displayInItem(ControllerItem* item, const QString& field)
{
    OutlineLayout* layout = outlineLayout();
    if (!item || !layout)
        return;
    const QRectF frame = layout->itemFrame(item);
    QRectF rect;
    if (field == ColumnSerialNumber) {
        DrawingView* view = _outliner_document ? _outliner_document->focusedBaseView() : nullptr;
        rect = QRectF(0.0, frame.y(), view ? view->visibleRect().width() : 0.0, frame.height());
    } else {
        QString identifier = ColumnOutline;
        // No field, or the item as a whole, means the outline column. A field without a column
        // leaves the identifier null.
        if (!field.isNull() && field != FieldItem) {
            Ref<Dictionary> column = columnManager().columnsDictionaryForField(field);
            identifier = column ? column->stringForKey(kIdentifier) : QString();
        }
        const QRectF columnRect = layout->rectForIdentifier(identifier);
        rect = QRectF(columnRect.x(), frame.y(), columnRect.width(), frame.height());
    }
    // One unit more on each side: a row from y 40 to 60 is redrawn from 39 to 61, taking in what
    // is painted on its edges.
    displayInRectInAllViews(rect.adjusted(-1.0, -1.0, 1.0, 1.0));
}

void ControllerDocument::displayInRectInAllViews(const QRectF& rect)
{
    if (!_outliner_document)
        return;
    for (DrawingView* view : _outliner_document->drawingBaseViews()) {
        if (!view)
            continue;
        const QRectF visible = view->visibleRect();
        if (!visible.contains(rect) && !meets(visible, rect))
            continue;
        view->setNeedsDisplayInRect(rect);
        // A rectangle asked for twice in a row is only marked the second time.
        if (rect != _previousDrawingRect)
            view->displayIfNeededInRect(rect);
    }
    // Stored after the loop, so that the panes are all compared with the preceding request. Stored
    // inside it, the first pane would make the second look like a repeat.
    _previousDrawingRect = rect;
}

void ControllerDocument::redrawStatusIndicatorForItem(ControllerItem* item)
{
    OutlineLayout* layout = outlineLayout();
    if (!item || !layout)
        return;
    // Flushing is held so that handle and indicator change on screen together. The flag must reach
    // enableFlushWindowIf, so no return may come between the two calls.
    const bool flushDisabled = disableFlushWindowIfNeeded();
    const qreal outlineX = layout->rectForIdentifier(ColumnOutline).x();
    const qreal top = layout->itemFrame(item).y();
    displayInRectInAllViews(shifted(layout->handleFrame(item), outlineX, top));
    displayInRectInAllViews(shifted(layout->statusIndicatorFrame(item), outlineX, top));
    enableFlushWindowIf(flushDisabled);
}

} // namespace ziv
