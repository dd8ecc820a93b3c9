// The handle's hot zones (drag, select, expand) and the expansion of a collapsed item under a
// hovering drag.
#include "views/outline/OutlineViewItemCell.h"

#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "views/outline/OutlineCellHost.h"
#include "views/ViewsShared.h"

namespace ziv {

namespace {
}

// The area that starts a drag: the whole label if there is one, the left half of the handle for an
// item with children, else the whole handle. draggingOn derives its zone from it.
QRectF OutlineViewItemCell::dragFrame() const
{
    const QRectF h = measured().handleFrame;
    const bool hasChild = _theItem && _theItem->child();
    if (_labelFrame.height() > 0)
        return _labelFrame;
    if (hasChild)
        return QRectF(h.x(), h.y(), 0.5 * h.width(), h.height());
    return h;
}

// For a labelled item without children the width is 0, so no point lies inside.
QRectF OutlineViewItemCell::handleFrameToSelect() const
{
    const QRectF h = measured().handleFrame;
    const bool hasChild = _theItem && _theItem->child();
    if (_labelFrame.height() > 0 && !hasChild)
        return QRectF(h.x(), h.y(), 0, h.height());
    return h;
}

// Only an unlabelled item with children can be expanded here, in a strip one tab wide that starts
// one tab in.
QRectF OutlineViewItemCell::handleFrameToExpand() const
{
    const QRectF h = measured().handleFrame;
    const bool hasChild = _theItem && _theItem->child();
    if (_labelFrame.height() <= 0 && hasChild)
        return QRectF(h.x() + _metrics->tabSize, h.y(), _metrics->tabSize, h.height());
    return QRectF(h.x(), h.y(), 0, h.height());
}

void OutlineViewItemCell::prepareDragging()
{
    // Rows never dragged over keep nothing to reset.
    if (_measured) {
        _measured->draggedCount = 0;
        _measured->isExpandedByDragged = false;
    }
}

// Returns true only on the call that expands the item. The zone starts three quarters into the
// drag frame and is a full frame wide: a frame at 10, 20 wide, gives 25 to 45.
bool OutlineViewItemCell::draggingOn(QPointF point)
{
    if (!_theItem)
        return false;
    const QRectF d = dragFrame();
    const double front = _theDocument ? _theDocument->frontColumnsWidth() : 0;
    const QPointF local(point.x() - front, point.y() - itemFrame().y());
    const QRectF zone(d.x() + 0.75 * d.width(), d.y(), d.width(), d.height());
    if (!_theItem->child() || !zone.contains(local) || _theItem->boolForKey(KeyExpand, FieldItem))
        return false;
    Measured& row = measuredRow();
    // Eight calls in the zone only count and the ninth expands. Leaving the zone does not reset
    // the count.
    if (++row.draggedCount > 8) {
        row.isExpandedByDragged = true;
        _theItem->setBool(true, KeyExpand, FieldItem);
        _theItem->updateMadeHandleAfterExpansion();
        row.draggedCount = 0;
        return true;
    }
    return false;
}

// Folds the item again only if draggingOn had expanded it, and returns true only then.
bool OutlineViewItemCell::finishDragging()
{
    if (!_measured)
        return false;
    _measured->draggedCount = 0;
    if (!_measured->isExpandedByDragged)
        return false;
    // Cleared here: a later drag must not collapse an item the user has expanded since.
    _measured->isExpandedByDragged = false;
    _theItem->setBool(false, KeyExpand, FieldItem);
    _theItem->updateMadeHandleAfterExpansion();
    return true;
}

} // namespace ziv
