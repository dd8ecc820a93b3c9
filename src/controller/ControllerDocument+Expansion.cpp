// Expansion flags: of the selected items with or without their families, of every item, of the
// cursored item's parent and down to a level. Not structure changes: the flags change, the
// inverse is registered and the changed rows are laid out; the cursor and the edit survive their
// item being hidden by moving to the nearest shown ancestor.
#include "controller/ControllerDocument.h"

#include "controller/StructureSupport.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelDefaults.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/StringTables.h"
#include "toolbox/NotificationBus.h"

#include <unordered_set>

namespace ziv {

using namespace structure_support;

namespace {

// Changes which items are expanded and keeps layout, cursor and open edit consistent with the rows
// that remain. The commands gather pointer dictionaries of items whose flag has to change and pass
// them to setExpanded, which sets the flags, registers the inverse and lays out the affected rows.
// Around that call they close the open edit, then reopen it on its item or on an ancestor if the
// item was hidden. Edited item and cursor item are therefore read first, before any flag changes.
// The queries at the end count or look up flags without changing them.
const QString kShowInvisible = QStringLiteral("document.show_invisible_items");

// The nearest ancestor (through the owner of an attribute item first) that is shown.
ControllerItem* nearestShownAncestor(ControllerItem* item)
{
    OutlineItem* up = item ? ownerOf(item) : nullptr;
    // The starting item is tested as well, so an owner that is itself shown is returned at once.
    // The result is null when nothing up to the top is shown, and callers then leave the cursor
    // where it is.
    while (up && !asController(up)->isShown())
        up = up->parentStored();
    return up ? asController(up) : nullptr;
}

} // namespace

// Sets the flag on the items named and is its own inverse: the undo calls it with the opposite
// state and just the pointers whose flag changed. Pointer dictionaries are used instead of item
// addresses, so an entry whose item has gone is skipped. An item listed twice is recorded once,
// since its flag already matches the second time.
void ControllerDocument::setExpanded(bool state, const Ref<Array>& pointers)
{
    if (!pointers || pointers->isEmpty())
        return;
    ControllerItem* top = rootItem();
    // Only flags that changed are recorded: the top item, always listed so that the whole
    // outline is laid out, would otherwise be set to the opposite state by undo whatever it was.
    Ref<Array> recorded = Array::create();
    std::vector<ControllerItem*> changed;
    bool topListed = false;
    for (const Value& value : *pointers) {
        Ref<Dictionary> pointer = value.toDictionary();
        ControllerItem* item = itemWithPointer(pointer);
        if (!item)
            continue; // names no item any more: nothing to set
        if (item == top && !topListed) {
            topListed = true;
            changed.push_back(item);
        }
        if (item->boolForKey(kExpand, FieldItem) != state) {
            item->setBool(state, kExpand, FieldItem);
            item->updateMadeHandleAfterExpansion();
            recorded->addObject(pointer);
            changed.push_back(item);
        }
    }
    std::vector<OutlineItem*> toLayOut;
    // Picks the rows to lay out. With the top item among the changed ones, expanding leaves the
    // list empty and collapsing lists the top alone. Otherwise expanding needs the rows that come
    // into view below the changed items, while collapsing needs only the changed items themselves.
    if (std::find(changed.begin(), changed.end(), top) != changed.end()) {
        if (!state)
            toLayOut.push_back(top);
    } else if (state) {
        const bool showInvisible = documentAttributes()->boolForKey(kShowInvisible);
        std::vector<ControllerItem*> shown;
        // Entries lying below other entries are removed first, so no branch is collected twice: if
        // A and its descendant B both open, walking A already reaches the rows of B.
        for (ControllerItem* item : changed.size() > 1 ? removeRedundantEntriesFrom(changed) : changed)
            item->recursiveCollectDisplayedItemsArray(shown, item, showInvisible);
        toLayOut.assign(shown.begin(), shown.end());
    } else {
        toLayOut.assign(changed.begin(), changed.end());
    }
    // A listed top item lets the layout run even though no flag changed; in that case no undo is
    // registered.
    if (recorded->isEmpty() && !topListed)
        return;
    if (!recorded->isEmpty())
        registerUndo([this, state, recorded] { setExpanded(!state, recorded); });
    // The rows are put on the outline's list of changes for the layout call that follows, and the
    // list is cleared only after it. Clearing earlier would take them away before the layout could
    // use them.
    if (!toLayOut.empty())
        outline().addAddedItems(toLayOut);
    if (_outliner_document)
        _outliner_document->recalculateOutlineLayoutAfterExpansionOf(changed, !toLayOut.empty());
    if (!toLayOut.empty())
        outline().clearChangedItemsList();
    if (_outliner_document)
        _outliner_document->validatePanelButtons();
}

void ControllerDocument::refreshMapAfterExpansion()
{
    // Does nothing unless the map is shown; the notification is sent even without an outliner
    // document.
    if (!documentAttributes()->boolForKey(QStringLiteral("window.show_map")))
        return;
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
    postNotification(ZiVHiddenItemsChangeNotification);
}

// Reduces the items to those with children whose flag differs, so an empty result returns before
// the edit is disturbed. After expanding, the edit resumes on its own item. After collapsing, it
// does so only if the cursor item is still shown; otherwise cursor and edit move to the nearest
// shown ancestor.
void ControllerDocument::setExpansionState(bool state, const std::vector<ControllerItem*>& items)
{
    ControllerItem* edited = editingItem();
    ControllerItem* cursorItem = itemAtCursor();
    Ref<Array> pointers = Array::create();
    for (ControllerItem* item : items)
        if (item && item->child() && isExpanded(item) != state)
            pointers->addObject(item->pointerDictionary());
    if (pointers->isEmpty())
        return;
    const bool flushDisabled = disableFlushWindowIfNeeded();
    if (edited)
        setEditing(false, edited->pointerDictionary());
    // The edit is closed by now, so no editor is open on a row that this call may hide.
    setExpanded(state, pointers);
    if (state || !cursorItem) {
        if (state && edited)
            resumeEditingAfterStructureChange(edited, false);
    } else if (cursorItem->isShown()) {
        if (edited)
            resumeEditingAfterStructureChange(edited, false);
    } else if (ControllerItem* ancestor = nearestShownAncestor(cursorItem)) {
        setCursoredItemPointer(ancestor->pointerDictionary(), false);
        if (edited) {
            // An inline comment being edited moves to the ancestor's comment, shown for it.
            if (_cursoredField == FieldComment && documentAttributes()->integerForKey(QStringLiteral("comment.display_mode")) == 1)
                openNoteEditor();
            setEditing(true, ancestor->pointerDictionary());
        }
    }
    enableFlushWindowIf(flushDisabled);
    refreshMapAfterExpansion();
}

void ControllerDocument::setExpansionState(bool state, bool family, const QString& undoKey)
{
    setExpansionState(state, family ? selectedItemsFamilyIncludingItemAtCursor(true) : selectedItemsIncludingItemAtCursor());
    setUndoActionName(undoKey);
    if (_outliner_document)
        _outliner_document->validatePanelButtons();
}

void ControllerDocument::expandSelectedItems()
{
    expandSelectedItemsWithFamily(false);
}

void ControllerDocument::expandSelectedItemsAndFamily()
{
    expandSelectedItemsWithFamily(true);
}

void ControllerDocument::expandSelectedItemsWithFamily(bool family)
{
    setExpansionState(true, family, QStringLiteral("Expand"));
}

void ControllerDocument::collapseSelectedItems()
{
    collapseSelectedItemsWithFamily(false);
}

void ControllerDocument::collapseSelectedItemsAndFamily()
{
    collapseSelectedItemsWithFamily(true);
}

void ControllerDocument::collapseSelectedItemsWithFamily(bool family)
{
    // The global setting can widen a plain collapse to the whole family, but never narrows one.
    // Expanding does not consult it.
    if (model_defaults::copiedDefaults()->boolForKey(QStringLiteral("global.collapse_descendants_with_parent")))
        family = true;
    setExpansionState(false, family, QStringLiteral("Collapse"));
}

void ControllerDocument::toggleExpansionStateOfSelectedItems(int tag)
{
    const bool family = tag != 0;
    // Only a fully expanded selection collapses. If two of three items with children are expanded,
    // the state is -1 and the command expands the third; a selection without children gives 0 and
    // also goes to expand.
    if (expansionStateWithFamily(family) == 1)
        collapseSelectedItemsWithFamily(family);
    else
        expandSelectedItemsWithFamily(family);
}

// Under a hoist, only the descendants of the hoisted item are considered, and nothing happens if
// all of them have the state already. Without a hoist the top item is listed whatever its flag, so
// the layout is redone even when no other item qualifies.
void ControllerDocument::setExpansionStateOfAll(bool state, const QString& undoKey)
{
    ControllerItem* edited = editingItem();
    ControllerItem* cursorItem = itemAtCursor();
    Ref<Array> pointers = Array::create();
    if (ControllerItem* hoisted = hoistedItem()) {
        std::vector<OutlineItem*> family;
        hoisted->recursiveCollectFamilyIDsInArray(family, hoisted);
        // The hoisted item's own flag is left alone.
        for (OutlineItem* member : family)
            if (member != hoisted && member->child() && isExpanded(member) != state)
                pointers->addObject(member->pointerDictionary());
        if (pointers->isEmpty())
            return;
    } else {
        ControllerItem* top = rootItem();
        if (top)
            pointers->addObject(top->pointerDictionary());
        for (OutlineItem* item : outline().items())
            if (item != top && item->child() && isExpanded(item) != state)
                pointers->addObject(item->pointerDictionary());
    }
    if (_outliner_document)
        _outliner_document->setProgressMessage(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Updating Layout")));
    const bool flushDisabled = disableFlushWindowIfNeeded();
    if (edited)
        setEditing(false, edited->pointerDictionary());
    setExpanded(state, pointers);
    if (!state) {
        // Only collapsing can hide the cursor item, so the search for an ancestor is limited to
        // this branch. An edit follows the cursor to that ancestor, or reopens where it was if the
        // row is still shown.
        if (cursorItem && !cursorItem->isShown()) {
            if (ControllerItem* ancestor = nearestShownAncestor(cursorItem)) {
                setCursoredItemPointer(ancestor->pointerDictionary(), false);
                if (edited)
                    setEditing(true, ancestor->pointerDictionary());
            }
        } else if (cursorItem && edited) {
            setEditing(true, edited->pointerDictionary());
        }
    } else if (edited) {
        setEditing(true, edited->pointerDictionary());
    }
    enableFlushWindowIf(flushDisabled);
    setUndoActionName(undoKey);
    refreshMapAfterExpansion();
    if (_outliner_document)
        _outliner_document->validatePanelButtons();
}

void ControllerDocument::collapseAllItems()
{
    setExpansionStateOfAll(false, QStringLiteral("Collapse All"));
    // The cursor item is asked for again because the collapse may have moved the cursor to an
    // ancestor.
    if (ControllerItem* item = itemAtCursor())
        makeItemVisible(item);
}

void ControllerDocument::expandAllItems()
{
    setExpansionStateOfAll(true, QStringLiteral("Expand All"));
}

void ControllerDocument::collapseToParent()
{
    if (!canCollapseToParent())
        return;
    // No null checks are needed: canCollapseToParent has established that there is a cursor item
    // and that it has an expanded parent.
    auto* parent = asController(itemAtCursor()->parentStored());
    setExpansionState(false, std::vector<ControllerItem*> {parent});
    makeItemVisible(parent);
    setUndoActionName(QStringLiteral("Collapse"));
    if (_outliner_document)
        _outliner_document->validatePanelButtons();
}

// Opens the outline down to a level and closes the items on it. Levels count from the top, from
// the hoisted item, or from the cursor item when relative is set; base holds the indent level of
// that reference. Both lists are complete before any flag is changed, and the edit is not closed
// if both are empty.
void ControllerDocument::showNthLevel(int level, bool relative)
{
    ControllerItem* edited = editingItem();
    ControllerItem* cursorItem = itemAtCursor();
    Ref<Array> toExpand = Array::create();
    Ref<Array> toCollapse = Array::create();
    int base = 0;
    if (!relative && _hoistHistoryArray->isEmpty()) {
        Outline& register_ = outline();
        if (ControllerItem* top = rootItem(); top && top->child() && !isExpanded(top))
            toExpand->addObject(top->pointerDictionary());
        // For level 3, items on levels 1 and 2 are expanded and those on level 3 collapsed. For
        // level 1 the loop does not run, and only the top item is opened. Flags deeper than the
        // level stay as they are, as their rows are hidden anyway.
        for (int l = 1; l < level; ++l)
            for (OutlineItem* item : register_.itemsForLevel(l))
                if (item->child() && !isExpanded(item))
                    toExpand->addObject(item->pointerDictionary());
        for (OutlineItem* item : register_.itemsForLevel(level))
            if (item->child() && isExpanded(item))
                toCollapse->addObject(item->pointerDictionary());
    } else {
        ControllerItem* reference = nullptr;
        if (!relative) {
            reference = hoistedItem();
            base = _hoistItemIndentLevel;
        } else {
            reference = cursorItem;
            base = cursorItem ? cursorItem->indentLevel() : 0;
        }
        if (!reference)
            return;
        std::vector<OutlineItem*> family;
        reference->recursiveCollectFamilyIDsInArray(family, reference);
        for (OutlineItem* member : family) {
            if (!member->child())
                continue;
            // Depth is relative to the reference. With base 2 and level 1, an item at indent 2 has
            // depth 0 and is expanded, while one at indent 3 has depth 1 and is collapsed. Unlike
            // the branch above, this one also collapses everything deeper.
            const int depth = member->indentLevel() - base;
            if (!isExpanded(member) && depth < level)
                toExpand->addObject(member->pointerDictionary());
            else if (isExpanded(member) && depth >= level)
                toCollapse->addObject(member->pointerDictionary());
        }
    }
    if (toExpand->isEmpty() && toCollapse->isEmpty())
        return;
    const bool flushDisabled = disableFlushWindowIfNeeded();
    if (edited)
        setEditing(false, edited->pointerDictionary());
    // Each call registers its own inverse, holding only the flags it changed.
    if (!toExpand->isEmpty())
        setExpanded(true, toExpand);
    if (!toCollapse->isEmpty())
        setExpanded(false, toCollapse);
    if (cursorItem) {
        // An item at or above the target level keeps its cursor. A deeper one hands it to its
        // ancestor on exactly that level: with base 0 and level 2, a cursor at indent 5 climbs to
        // indent 2. If the climb finds no such ancestor, the cursor stays.
        if (cursorItem->indentLevel() <= base + level) {
            if (edited)
                resumeEditingAfterStructureChange(edited, true);
        } else {
            OutlineItem* up = ownerOf(cursorItem);
            while (up && up->indentLevel() != base + level)
                up = up->parentStored();
            if (up) {
                setCursoredItemPointer(up->pointerDictionary(), false);
                if (edited)
                    setEditing(true, up->pointerDictionary());
            }
        }
    }
    if (ControllerItem* now = editingItem(); now && _outliner_document && outlineLayout())
        if (DrawingView* view = _outliner_document->focusedBaseView()) {
            const QRectF frame = outlineLayout()->itemFrame(now);
            const QRectF visible = view->visibleRect();
            // Scrolls when the row starts above the visible area or its first 16 units do not fit.
            // With a visible range from 0 to 400, a row at 390 reaches 406 and scrolls, while one
            // at 380 reaches 396 and does not.
            if (frame.y() < visible.y() || frame.y() + 16.0 > visible.y() + visible.height())
                makeItemVisible(now);
        }
    enableFlushWindowIf(flushDisabled);
    setUndoActionName(QStringLiteral("Expand To Level"));
    refreshMapAfterExpansion();
    if (_outliner_document)
        _outliner_document->validatePanelButtons();
}

// Returns 1 when all items with children are expanded, 0 when none is, and -1 for a mixture.
// Childless items are not counted, so a selection made up of them gives 0, not 1.
int ControllerDocument::expansionStateWithFamily(bool family) const
{
    const std::vector<ControllerItem*> items = selectedItemsFamilyIncludingItemAtCursor(family);
    int withChildren = 0;
    int expanded = 0;
    for (ControllerItem* item : items)
        if (item->child()) {
            ++withChildren;
            expanded += isExpanded(item) ? 1 : 0;
        }
    if (expanded == 0)
        return 0;
    return expanded == withChildren ? 1 : -1;
}

bool ControllerDocument::canExpansionState(bool state, bool family) const
{
    for (ControllerItem* item : selectedItemsFamilyIncludingItemAtCursor(family))
        if (item->child() && isExpanded(item) == state)
            return true;
    return false;
}

bool ControllerDocument::canExpansionState(bool state) const
{
    for (ControllerItem* item : selectedItemsFamilyIncludingItemAtCursor())
        if (item->child() && isExpanded(item) == state)
            return true;
    return false;
}

bool ControllerDocument::canCollapseToParent() const
{
    ControllerItem* item = itemAtCursor();
    // The first displayed row has no parent row to collapse into.
    if (!item || _displayedItemsArray.empty() || _displayedItemsArray.front() == item)
        return false;
    auto* parent = asController(item->parentStored());
    if (!parent || !isExpanded(parent))
        return false;
    // An expanded parent is not enough, it must be displayed too: collapseToParent moves the
    // cursor there and scrolls to it.
    return std::find(_displayedItemsArray.begin(), _displayedItemsArray.end(), parent) != _displayedItemsArray.end();
}

} // namespace ziv
