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

QRectF OutlineViewItemCell::dragFrame() const
{
    const QRectF& h = _handleFrame;
    const bool hasChild = _theItem && _theItem->child();
    if (_labelFrame.height() > 0)
        return _labelFrame;
    if (hasChild)
        return QRectF(h.x(), h.y(), 0.5 * h.width(), h.height());
    return h;
}

QRectF OutlineViewItemCell::handleFrameToSelect() const
{
    const QRectF& h = _handleFrame;
    const bool hasChild = _theItem && _theItem->child();
    if (_labelFrame.height() > 0 && !hasChild)
        return QRectF(h.x(), h.y(), 0, h.height());
    return h;
}

QRectF OutlineViewItemCell::handleFrameToExpand() const
{
    const QRectF& h = _handleFrame;
    const bool hasChild = _theItem && _theItem->child();
    if (_labelFrame.height() <= 0 && hasChild)
        return QRectF(h.x() + _tabSize, h.y(), _tabSize, h.height());
    return QRectF(h.x(), h.y(), 0, h.height());
}

void OutlineViewItemCell::prepareDragging()
{
    _draggedCount = 0;
    _isExpandedByDragged = false;
}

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
    if (++_draggedCount > 8) {
        _isExpandedByDragged = true;
        _theItem->setBool(true, KeyExpand, FieldItem);
        _draggedCount = 0;
        return true;
    }
    return false;
}

bool OutlineViewItemCell::finishDragging()
{
    _draggedCount = 0;
    if (!_isExpandedByDragged)
        return false;
    // Cleared here: a later drag must not collapse an item the user has expanded since.
    _isExpandedByDragged = false;
    _theItem->setBool(false, KeyExpand, FieldItem);
    return true;
}

} // namespace ziv
