// Gathering items at one destination (copied, moved or cloned after it, into it, into a new item
// after it, or before it), from the Gather sheet and from drops; and grouping the selected items
// under a new parent made in their place.
#include "controller/ControllerDocument.h"
#include "controller/ControllerInternal.h"
#include "controller/StructureSupport.h"

#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"

#include <algorithm>
#include <unordered_set>

namespace ziv {

// --- The Gather sheet ---

void ControllerDocument::gatherSelectedItems()
{
    if (!_outliner_document)
        return;
    // The choice is handed over as plain codes, and gatherSheetDidEnd does the work only after
    // runGatherSheet has returned.
    const GatherChoice choice = _outliner_document->runGatherSheet();
    gatherSheetDidEnd(choice.returnCode, choice.mode, choice.destination);
}

// A return code of 0 leaves the outline as it was. Otherwise the order matters: the items are
// filtered first, then editing stops and the selection is cleared, then the structure changes, and
// editing resumes last if the edited item is still there to take it.
void ControllerDocument::gatherSheetDidEnd(int returnCode, int mode, int destinationCode)
{
    ControllerItem* edited = editingItem();
    ControllerItem* destination = itemAtCursor();
    if (returnCode == 0 || !destination)
        return;
    // Taken while the selection still stands, since it is cleared before the gathering. An empty
    // result ends the command with editing and selection untouched.
    const std::vector<ControllerItem*> items
        = removeInvalidEntriesToMoveItems(_selectedItems, destination, destinationCode);
    if (items.empty())
        return;
    const bool flushDisabled = disableFlushWindowIfNeeded();
    if (edited)
        setEditing(false, edited->pointerDictionary());
    setSelectedObjectsWithUndo(Array::create());
    gatherItemsToDestinationMode(items, destination, destinationCode, mode);
    // With code 2 the new item has already been made the active text, so the earlier editing is
    // not resumed. In the other cases the edited item may have been deleted or hidden by the
    // gathering, hence both checks.
    if (destinationCode != 2 && edited && !edited->isDeleted() && edited->isShown())
        setEditing(true, edited->pointerDictionary());
    enableFlushWindowIf(flushDisabled);
    setUndoActionName(QStringLiteral("Gather..."));
}

bool ControllerDocument::canGather() const
{
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return false;
    ControllerItem* destination = itemAtCursor();
    if (!destination || destination == rootItem() || _selectedItems.empty())
        return false;
    // A selected item cannot be the destination as well, because it would have to be gathered to
    // itself.
    if (destination->isAttributeItem() || destination->noChildren() || isItemSelected(destination))
        return false;
    return !isItemHoisted(destination);
}

// --- The primitive ---

void ControllerDocument::gatherItemsToDestinationMode(
    const std::vector<ControllerItem*>& items, ControllerItem* destination, int destinationCode, int mode)
{
    if (items.empty() || !destination)
        return;
    // Each way out from here on must call the matching end, as the early return for a failed new
    // item does.
    beginChangeOutlineStructureOnlyLayoutChangedItems(false, true);
    ControllerItem* place = destination;
    // Code 2 first makes a new item after the destination. From then on that item is the place and
    // is treated as code 1 treats the destination.
    if (destinationCode == 2) {
        Ref<Array> created = Array::create();
        place = addItemTo(destination, created, 1);
        if (!place) {
            endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
            return;
        }
        // Registered before the undo steps of the gathering itself. Undo runs backwards, so the
        // gathered items are dealt with before the item that holds them is deleted.
        registerUndo([this, created] { deleteMultipleItems(created); });
    }
    const bool inside = destinationCode == 1 || destinationCode == 2;
    // Where the items go: after the last child, as the only children, before, or after.
    ControllerItem* target = place;
    // Mode 1 puts the items after the target, 2 makes them its children, 3 puts them before it.
    // For example, gathering into a place with children A and B gives target B with mode 1, while
    // a place without children is itself the target with mode 2.
    int targetMode = 1;
    if (inside) {
        if (OutlineItem* last = place->bottomChild())
            target = static_cast<ControllerItem*>(last);
        else
            targetMode = 2;
    } else if (destinationCode == 3) {
        targetMode = 3;
    }

    // The items are all collected into nodes before the first is pasted, so the paste cannot alter
    // what is being copied.
    if (mode == 0) {
        Ref<Array> nodes = Array::create();
        for (ControllerItem* item : items)
            item->recursiveItemArrayForCopy(*nodes, item, false, false, false);
        pasteItemsFromArray(nodes, target, targetMode);
    } else if (mode == 1) {
        moveMultipleItems(items, target, targetMode);
    } else if (mode == 2) {
        // The sources become cloned roots; undo takes that mark away again.
        const Ref<Array> previousStates = cloneStatesOf(structure_support::cloneStateScope(items));
        registerUndo([this, previousStates] { restoreCloneStates(previousStates); });
        Ref<Array> nodes = Array::create();
        for (ControllerItem* item : items) {
            item->setClonedState(true);
            item->recursiveItemArrayForCopy(*nodes, item, false, true, true);
            if (item->isClone())
                for (CloneItem* member : item->cloneItems())
                    member->setClonedState(true);
        }
        std::vector<ControllerItem*> placed;
        // Just one of these three is set, following targetMode, and it tells the creation where
        // the new items belong.
        OutlineItem* parent = targetMode == 2 ? target : nullptr;
        OutlineItem* sibling = targetMode == 1 ? target : nullptr;
        OutlineItem* upper = targetMode == 3 ? target : nullptr;
        recursiveCreateItemWithEnumerator(nodes, &placed, parent, sibling, upper, nullptr, false, true);
        outline().reconstructSerializedItemsIDs();
        std::vector<ControllerItem*> beside;
        // When the place lies under a clone, its counterparts under the other clones get the items
        // too. If the place is itself marked as cloned, only members with the same child number
        // count: for a place at child number 3, a member at 5 is passed over.
        if (auto* owner = static_cast<CloneItem*>(place->parentStored()); owner && owner->isClone())
            for (CloneItem* member : place->cloneItems())
                if (member != place && (!place->isCloned() || member->childNo() == place->childNo()))
                    recursiveCreateItemWithEnumerator(
                        nodes, &beside, nullptr, member, nullptr, nullptr, true, true);
        outline().reconstructSerializedItemsIDs();
        // Items made at the place and beside its counterparts go into one list, so a single undo
        // step deletes them together.
        Ref<Array> pointers = Array::create();
        for (const std::vector<ControllerItem*>* list : {&placed, &beside})
            for (ControllerItem* item : *list) {
                pointers->addObject(item->pointerDictionary());
                structure_support::applyStylesheetsToFamily(item, &columnManager());
            }
        registerUndo([this, pointers] { deleteMultipleItems(pointers); });
        for (ControllerItem* item : placed)
            item->recursiveMakeCloneWithLevelFromItem(item);
    }

    if (destinationCode == 2) {
        // The new item is expanded before the structure change ends, and becomes the active text
        // only once it has ended.
        setItemFlagWithUndo(place, kExpand, true);
        endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
        changeActiveTextTo(place);
    } else {
        if (destinationCode == 1 && !place->boolForKey(kExpand, FieldItem))
            setExpanded(true, Array::create({Value(place->pointerDictionary())}));
        endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
    }
}

void ControllerDocument::gatherItemsToModeDest(
    const std::vector<ControllerItem*>& given, ControllerItem* destination, int mode, int destinationCode)
{
    const std::vector<ControllerItem*> items
        = removeInvalidEntriesToMoveItems(given, destination, destinationCode);
    if (items.empty())
        return;
    // Built from the given items, not the filtered ones, so after a copy or clone even those left
    // out are unselected. A move (mode 1) leaves the selection alone.
    Ref<Array> pointers = Array::create();
    for (ControllerItem* item : given)
        pointers->addObject(item->pointerDictionary());
    gatherItemsToDestinationMode(items, destination, destinationCode, mode);
    if (mode != 1)
        unselectObjectsWithPointers(pointers);
}

void ControllerDocument::gatherSelectedItemsTo(ControllerItem* destination, int mode, int destinationCode)
{
    gatherItemsToModeDest(_selectedItems, destination, mode, destinationCode);
}

void ControllerDocument::copyItemsTo(
    const std::vector<ControllerItem*>& given, ControllerItem* destination, int destinationCode)
{
    ControllerItem* edited = editingItem();
    const std::vector<ControllerItem*> items
        = removeInvalidEntriesToMoveItems(given, destination, destinationCode);
    if (items.empty())
        return;
    const bool flushDisabled = disableFlushWindowIfNeeded();
    // Either editing ends or the selection is dropped, and neither is restored afterwards.
    if (edited)
        setEditing(false, edited->pointerDictionary());
    else if (!_selectedItems.empty())
        deselectAllObjects();
    gatherItemsToDestinationMode(items, destination, destinationCode, 0);
    enableFlushWindowIf(flushDisabled);
}

// --- Group ---

namespace {
// Group takes items of one level, wherever their parents are: items on two levels stay apart.
bool onOneLevel(const std::vector<ControllerItem*>& items)
{
    // The empty test must come first, because front() in the capture needs at least one item.
    return items.empty()
        || std::all_of(
            items.begin(), items.end(), [level = items.front()->indentLevel()](ControllerItem* item) {
                return item->indentLevel() == level;
            });
}
} // namespace

void ControllerDocument::groupSelectedItems()
{
    // A locked document takes no new items.
    if (!canGroupSelectedItems())
        return;
    // A copy, because deselectAllObjects empties the selection that the rest of the command still
    // needs.
    std::vector<ControllerItem*> items = _selectedItems;
    ControllerItem* edited = editingItem();
    const bool flushDisabled = disableFlushWindowIfNeeded();
    deselectAllObjects();
    // Selection order may differ from outline order: items with serial numbers 7, 3, 5 become 3,
    // 5, 7. The front one then decides where the group is made, and the rest follow in order.
    std::stable_sort(items.begin(), items.end(),
        [](ControllerItem* a, ControllerItem* b) { return a->serialNumber() < b->serialNumber(); });
    if (edited)
        setEditing(false, edited->pointerDictionary());
    beginChangeOutlineStructureOnlyLayoutChangedItems(false, true);
    Ref<Array> created = Array::create();
    ControllerItem* group = addItemTo(items.front(), created, 3);
    if (group) {
        registerUndo([this, created] { deleteMultipleItems(created); });
        // Mode 2 makes the items children of the group, which has none yet.
        moveMultipleItems(items, group, 2);
    }
    endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
    if (group) {
        changeActiveTextTo(group);
        FieldEditor* editor = textview();
        if (editor && editor->editingItem()) {
            editor->setSelectedRange({0, 0});
            Ref<Dictionary> attributes = group->textAttributesForField(_cursoredField);
            // A mutable copy, so that setting the line breaking mode does not reach the group's
            // own attributes. Without attributes the typing starts from an empty dictionary.
            Ref<Dictionary> typing = attributes ? attributes->mutableCopy() : Dictionary::create();
            setLineBreakingModeToTextAttributes(typing);
            editor->setTypingAttributes(typing);
        }
    }
    enableFlushWindowIf(flushDisabled);
    setUndoActionName(QStringLiteral("Group"));
}

bool ControllerDocument::canGroupSelectedItems() const
{
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return false;
    // The minimum of two also guarantees groupSelectedItems a front item to place the group by.
    if (_selectedItems.size() < 2 || !onOneLevel(_selectedItems))
        return false;
    return !_selectedItems.front()->isAttributeItem();
}

} // namespace ziv
