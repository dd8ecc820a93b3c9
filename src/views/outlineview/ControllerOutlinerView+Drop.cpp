// Where dragged items would land: the row under the pointer, its upper or lower half, and how far
// right the pointer is against the rows' text starts and drag handles, which chooses the depth.
#include "views/outlineview/ControllerOutlinerView.h"

#include "controller/ControllerDocument.h"
#include "model/ControllerItem.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/OutlineViewDocument.h"
#include "views/outlineview/YX_baseView.h"

#include <algorithm>

namespace ziv {

namespace {

// One examination over the displayed rows; `decided` once a rule set a mode or ended it.
class MountingExamination {
public:
    MountingExamination(ControllerOutlinerView& view, OutlineViewDocument& window,
        const std::vector<ControllerItem*>& displayed, double front)
        : _window(window)
        , _displayed(displayed)
        , _front(front)
    {
        (void)view;
    }

    // Returns true once a target is set in the window, which ends the caller's search; false lets
    // it try the next row.
    bool examine(ControllerItem* x, const std::vector<ControllerItem*>& dragged, double px, double py);

private:
    OutlineViewItemCell* cellOf(ControllerItem* item) const { return OutlineViewItemCell::cellOf(item); }
    double textStart(ControllerItem* item) const { return _front + cellOf(item)->textFrame().x(); }
    // With front columns 40 wide, a text start of 30 and a drag frame 100 wide, the band runs from
    // 70 up to but not including 170.
    double bandEnd(ControllerItem* item) const { return textStart(item) + cellOf(item)->dragFrame().width(); }
    bool inBand(ControllerItem* item, double px) const { return px >= textStart(item) && px < bandEnd(item); }
    static bool acceptsChildren(ControllerItem* item)
    {
        // An attribute item never takes children, whatever its noChildren setting.
        return !item->attributeParentStored() && !item->noChildren();
    }
    int indexOf(ControllerItem* item) const { return item->visibleSerialNumber(); }
    ControllerItem* at(int index) const
    {
        // Gives null outside the array, which is how the rows before the first and after the last
        // are recognised.
        return index >= 0 && size_t(index) < _displayed.size() ? _displayed[size_t(index)] : nullptr;
    }
    // The kind of step follows the examined row, not the row stepped from.
    static ControllerItem* upward(ControllerItem* from, ControllerItem* examined)
    {
        OutlineItem* up = examined->attributeParentStored() ? from->attributeParentStoredDisplayed()
                                                            : from->parentStoredDisplayed();
        return static_cast<ControllerItem*>(up);
    }
    // Always returns true, so a rule can set the target and leave in one statement.
    bool decide(ControllerItem* target, int mode)
    {
        _window.setDestItem(target);
        _window.setDestMode(mode);
        return true;
    }
    // After `from`'s upward steps, the first row at or below `level` whose drag band holds px.
    bool outdent(ControllerItem* from, ControllerItem* examined, int level, double px)
    {
        // The level is a lower limit: with level 2, a climb from level 4 tests levels 4, 3 and 2,
        // then stops.
        for (ControllerItem* y = from; y && y->indentLevel() >= level; y = upward(y, examined))
            if (inBand(y, px))
                return decide(y, 1);
        return false;
    }
    bool fallback(ControllerItem* x, ControllerItem* next, double px);

    OutlineViewDocument& _window;
    const std::vector<ControllerItem*>& _displayed;
    double _front;
};

// Picks the target from the half of the row under the pointer and from px. Dragged rows take no
// part in the half rules and reach only the fallback.
bool MountingExamination::examine(
    ControllerItem* x, const std::vector<ControllerItem*>& dragged, double px, double py)
{
    const int index = indexOf(x);
    // The neighbours are found by index, so a row whose serial number does not match its place in
    // the array is refused.
    if (index < 0 || at(index) != x)
        return false;
    const bool isDragged = std::find(dragged.begin(), dragged.end(), x) != dragged.end();
    const QRectF frame = cellOf(x)->itemFrame();
    const double fy = frame.y();
    const double fh = frame.height();
    const double tx = textStart(x);
    ControllerItem* prev = at(index - 1);
    ControllerItem* next = at(index + 1);
    const bool last = !next;

    // A row at y 100 with height 20 has its upper half from 100 to 110 and its lower half from 110
    // to 120. The last row has no upper half: all of it and the space beneath count as lower.
    const bool lowerHalf = !isDragged && px >= tx
        && ((!last && fy + fh / 2 <= py && py < fy + fh) || (last && py >= fy));
    const bool upperHalf = !last && !isDragged && px >= tx && fy <= py && py < fy + fh / 2;

    if (lowerHalf) {
        if (next && next->indentLevel() == x->indentLevel()) {
            if (px < bandEnd(x))
                return decide(x, 1);
            return decide(x, acceptsChildren(x) ? 2 : 0);
        }
        // The row below is this row's first child, so the drop goes inside whatever px is.
        if (next && next == x->child())
            return decide(x, 2);
        if (px < bandEnd(x))
            return decide(x, 1);
        if (px > bandEnd(x) && acceptsChildren(x))
            return decide(x, 2);
        if (next && px < textStart(next))
            return decide(next, 3);
        // The branch ends below this row, so moving left picks an ancestor, but none shallower
        // than the next row, or than level 1 at the end of the list.
        if (outdent(upward(x, x), x, next ? next->indentLevel() : 1, px))
            return true;
        return fallback(x, next, px) || false;
    }
    if (upperHalf) {
        // The first row has no row above it; past this point prev is not null.
        if (index == 0)
            return decide(x, 3);
        if (prev->indentLevel() == x->indentLevel()) {
            // Between two rows of one level the target is normally the row above; a row with an
            // attribute parent is targeted itself, with mode 3.
            if (px < bandEnd(x))
                return x->attributeParent() ? decide(x, 3) : decide(prev, 1);
            return decide(prev, acceptsChildren(prev) ? 2 : 0);
        }
        if (x->parent() == prev && acceptsChildren(prev))
            return decide(prev, 2);
        // The first displayed row is not accepted as a target by this rule.
        if (inBand(prev, px))
            return indexOf(prev) == 0 ? false : decide(prev, 1);
        if (px > bandEnd(prev))
            return acceptsChildren(prev) ? decide(prev, 2) : false;
        // The climb starts above prev, yet follows the kind of the examined row.
        return outdent(upward(prev, x), x, x->indentLevel(), px);
    }
    const bool fallsBack = (last && py >= fy) || (isDragged && fy <= py && py < fy + fh);
    return fallsBack && fallback(x, next, px);
}

// Used for dragged rows and for the end of the list. It starts at the row above x and climbs, so a
// dragged row can be moved out to an ancestor's level.
bool MountingExamination::fallback(ControllerItem* x, ControllerItem* next, double px)
{
    const int index = indexOf(x);
    ControllerItem* prev = at(index - 1);
    if (!prev)
        return false;
    const int level = next ? next->indentLevel() : 1;
    for (ControllerItem* y = prev; y && y->indentLevel() >= level; y = upward(y, x)) {
        if (indexOf(y) + 1 == index) {
            // The row directly above a dragged row takes children whatever its kind.
            if (inBand(y, px))
                return decide(y, 1);
            if (px >= bandEnd(y))
                return decide(y, 2);
        } else if (inBand(y, px)) {
            return decide(y, 1);
        }
    }
    return false;
}

} // namespace

// Turns the pointer position into a target item and mode on the window. Rows are tried in the
// order given and the first that decides wins.
void ControllerOutlinerView::examineMountingItemWithPoint(
    QPointF windowPoint, const std::vector<ControllerItem*>& items)
{
    if (!_ns_document || !_document_controller)
        return;
    // Cleared first, so a pointer that matches no row leaves no target item behind.
    _ns_document->setDestItem(nullptr);
    MountingExamination examination(
        *this, *_ns_document, _document_controller->displayedItemsArray(), frontColumnsWidth());
    ControllerItem* hoisted = _document_controller->hoistedItem();
    ControllerItem* top = _document_controller->rootItem();
    for (YX_baseView* view : _drawingBaseViews) {
        QWidget* window = view->window();
        // The point goes from window to widget coordinates and then through the pane's own
        // conversion, to match the row frames.
        const QPointF p = view->convertPoint(window ? view->mapFrom(window, windowPoint) : windowPoint);
        if (!view->visibleRect().contains(p))
            continue;
        for (ControllerItem* x : items) {
            // The hoisted item and the root are never examined as the row under the pointer.
            if (!x || x == hoisted || x == top)
                continue;
            if (examination.examine(x, view->dragSourceItems(), p.x(), p.y()))
                return;
        }
    }
}

} // namespace ziv
