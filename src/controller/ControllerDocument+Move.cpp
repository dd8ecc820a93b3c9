// Moving the chosen items with their whole families one step left, right, up or down. Unlike
// indent and outdent, a moved item keeps its children and the siblings left behind keep theirs.
#include "controller/ControllerDocument.h"

#include "controller/PointerSet.h"
#include "controller/StructureSupport.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"

#include <unordered_set>

namespace ziv {

using namespace structure_support;

namespace {

// The commands keep pointers across moves and resolve each one again just before use, so that they
// act on the outline as the previous move left it.
std::vector<Ref<Dictionary>> pointersOf(const std::vector<ControllerItem*>& items)
{
    std::vector<Ref<Dictionary>> pointers;
    pointers.reserve(items.size());
    for (ControllerItem* item : items)
        pointers.push_back(item->pointerDictionary());
    return pointers;
}

// A document without an owner counts as unlocked.
bool isDocumentLocked(ControllerOwner* owner)
{
    return owner && owner->isDocumentLocked();
}

} // namespace

// The four commands and their four checks all start from this list, so a menu state and the
// command behind it judge the same items.
std::vector<ControllerItem*> ControllerDocument::movableItems() const
{
    std::vector<ControllerItem*> items = selectedItemsIncludingItemAtCursor();
    return excludeTopAndHoist(items);
}

bool ControllerDocument::isDeepEnoughToMoveLeft(const OutlineItem* item) const
{
    // Moving left puts the item beside its parent, which must not carry it out of the root or the
    // hoisted item. Unhoisted, an item at level 2 may go and one at level 1 may not; under a hoist
    // the limit rises to one more than _hoistItemIndentLevel.
    return _hoistHistoryArray->isEmpty() ? item->indentLevel() > 1 : item->indentLevel() > _hoistItemIndentLevel + 1;
}

// --- Left ---

void ControllerDocument::moveItemToLeft()
{
    std::vector<ControllerItem*> items = movableItems();
    sortByLevel(items);
    std::vector<ControllerItem*> candidates;
    for (ControllerItem* item : items)
        if (OutlineItem* parent = item->parentStored();
            parent && !cantMoveItemTo(item, parent, 1) && isDeepEnoughToMoveLeft(item))
            candidates.push_back(item);
    if (candidates.empty())
        return;
    std::vector<Ref<Dictionary>> pending = pointersOf(candidates);
    runStructureCommand(QStringLiteral("Move Left"), [&] {
        // Each round takes the parent of the first pending item, moves all pending items of that
        // parent together and leaves the others for later rounds. For a1, b1, a2 under A, B, A,
        // the first round moves a1 and a2, the second b1. Parents are read anew in each round,
        // since an earlier move may have changed them.
        while (!pending.empty()) {
            ControllerItem* first = itemWithPointer(pending.front());
            OutlineItem* parent = first ? first->parentStored() : nullptr;
            std::vector<ControllerItem*> group;
            std::vector<Ref<Dictionary>> rest;
            for (const Ref<Dictionary>& pointer : pending) {
                ControllerItem* item = itemWithPointer(pointer);
                if (item && parent && item->parentStored() == parent)
                    group.push_back(item);
                else if (item && parent)
                    rest.push_back(pointer);
            }
            pending = rest;
            if (!parent || group.empty())
                continue;
            // The group goes in outline order and in a single call. Moving a1 and then a2
            // separately to just below A would leave a2 above a1.
            sortBySerial(group);
            moveMultipleItems(group, asController(parent), 1);
        }
    });
}

bool ControllerDocument::canMoveItemToLeft() const
{
    if (isDocumentLocked(_outliner_document))
        return false;
    // One item that can move is enough for a yes, as the command itself leaves out those that
    // cannot.
    for (ControllerItem* item : movableItems()) {
        if (item->isAttributeItem())
            return false;
        // The depth first: it is read off the item, where the clone checks walk its family, and
        // on items at the top level (100,000 of them selected) it alone decides.
        if (OutlineItem* parent = item->parentStored();
            parent && isDeepEnoughToMoveLeft(item) && !cantMoveItemTo(item, parent, 1))
            return true;
    }
    return false;
}

// --- Right ---

void ControllerDocument::moveItemToRight()
{
    std::vector<ControllerItem*> items = movableItems();
    sortByLevel(items);
    // An item without an upper sibling has nothing to move under. It is removed before moveSet is
    // built, so it counts as staying: with the first two siblings A and B chosen, B still goes
    // under A.
    std::erase_if(items, [](ControllerItem* item) { return !item->upper(); });
    std::unordered_set<std::uint64_t> moveSet;
    for (ControllerItem* item : items)
        moveSet.insert(item->uniqueIdValue());
    // A head is a moving item whose upper sibling stays, and that sibling becomes the parent of
    // the whole run below the head. With B and C chosen among A, B, C, D, the one head is B, and
    // both go under A.
    std::vector<ControllerItem*> heads;
    for (ControllerItem* item : items)
        if (!moveSet.count(item->upper()->uniqueIdValue()))
            heads.push_back(item);
    if (heads.empty())
        return;
    const std::vector<Ref<Dictionary>> headPointers = pointersOf(heads);
    runStructureCommand(QStringLiteral("Move Right"), [&] {
        for (auto it = headPointers.rbegin(); it != headPointers.rend(); ++it) {
            ControllerItem* head = itemWithPointer(*it);
            if (!head || !head->upper())
                continue;
            auto* parent = asController(head->upper());
            std::vector<ControllerItem*> run;
            // The run is collected in full before it is moved, because moving relinks the lower
            // chain. A sibling that may not go under the parent is left out without ending the
            // run.
            for (OutlineItem* sibling = head; sibling && moveSet.count(sibling->uniqueIdValue());
                 sibling = sibling->lower())
                if (!cantMoveItemTo(sibling, parent, 2))
                    run.push_back(asController(sibling));
            if (run.empty())
                continue;
            moveToEndOfChildren(run, parent);
        }
    });
}

// Adds the items after the last child, which needs place 1 below that child. Place 2, inside the
// parent, is used for a childless parent, where first and last child are the same place. A
// collapsed parent is expanded first so that the items do not vanish from view.
void ControllerDocument::moveToEndOfChildren(const std::vector<ControllerItem*>& items, ControllerItem* parent)
{
    if (OutlineItem* bottom = parent->bottomChild()) {
        if (!isExpanded(parent))
            setExpanded(true, Array::create({parent->pointerDictionary()}));
        moveMultipleItems(items, asController(bottom), 1);
    } else {
        moveMultipleItems(items, parent, 2);
    }
}

bool ControllerDocument::canMoveItemToRight() const
{
    if (isDocumentLocked(_outliner_document))
        return false;
    const std::vector<ControllerItem*> items = movableItems();
    // A single attribute item among the chosen ones rules the command out, whatever the others
    // could do.
    if (std::any_of(items.begin(), items.end(), [](ControllerItem* item) { return item->isAttributeItem(); }))
        return false;
    // An item moves under the item above it, which must take children; an item above that moves
    // too is passed over. Whether one moves is asked only of the items passed over: asked of every
    // chosen item first, with a node table of them all, it cost a part of the check after every
    // command on many selected items.
    PointerSet chosen(items.size());
    // Entries and lookups both use the OutlineItem address, so that the same item compares equal
    // whichever pointer type it was reached through.
    for (ControllerItem* item : items)
        chosen.insert(static_cast<const OutlineItem*>(item));
    auto movesRight = [&chosen](OutlineItem* item) {
        if (!chosen.contains(static_cast<const OutlineItem*>(item)))
            return false;
        auto* upper = asController(item->upperDisplayed());
        return upper && !upper->noChildren();
    };
    for (ControllerItem* item : items) {
        auto* upper = asController(item->upperDisplayed());
        if (!upper || upper->noChildren())
            continue;
        // Climbs past the items that will move themselves to the first one that stays, the future
        // parent. With B and C chosen below A, the climb for C starts at B, passes it and asks
        // whether C may go under A. Running out of siblings means this item gives no yes.
        OutlineItem* walk = upper;
        while (walk && movesRight(walk))
            walk = walk->upper();
        if (walk && !cantMoveItemTo(item, walk, 2))
            return true;
    }
    return false;
}

// --- Up ---

ControllerItem* ControllerDocument::displayedUpperOfParent(ControllerItem* item) const
{
    OutlineItem* parent = item->parentStored();
    // Applies to a first child only, as other children have a sibling of their own to move above.
    // For B's first child b1, with A above B, the result is A; the hoisted item is not accepted as
    // a target.
    if (!parent || parent->child() != item)
        return nullptr;
    auto* upper = asController(parent->upperDisplayed());
    return upper && upper != hoistedItem() ? upper : nullptr;
}

void ControllerDocument::moveItemToAbove()
{
    std::vector<ControllerItem*> items = movableItems();
    sortBySerial(items);
    std::vector<ControllerItem*> candidates;
    // An item with an upper sibling goes above it, place 3. A first child leaves its parent and
    // goes into the parent's upper sibling, so the permission is asked for place 2.
    for (ControllerItem* item : items) {
        if (OutlineItem* upper = item->upper()) {
            if (!cantMoveItemTo(item, upper, 3))
                candidates.push_back(item);
        } else if (ControllerItem* target = displayedUpperOfParent(item); target && !cantMoveItemTo(item, target, 2)) {
            candidates.push_back(item);
        }
    }
    if (candidates.empty())
        return;
    // The parent's upper sibling of each candidate that leaves its parent, noted before any move.
    std::vector<std::pair<Ref<Dictionary>, Ref<Dictionary>>> moves;
    for (ControllerItem* item : candidates) {
        ControllerItem* target = item->upper() ? nullptr : displayedUpperOfParent(item);
        moves.emplace_back(item->pointerDictionary(), target ? target->pointerDictionary() : nullptr);
    }
    runStructureCommand(QStringLiteral("Move Up"), [&] {
        // Working from the top keeps a run together: with B and C chosen in A, B, C, the first
        // move gives B, A, C and the second B, C, A. The upper sibling is therefore read at the
        // time of the move.
        for (const auto& [pointer, targetPointer] : moves) {
            ControllerItem* item = itemWithPointer(pointer);
            if (!item)
                continue;
            if (OutlineItem* upper = item->upper()) {
                moveMultipleItems({item}, asController(upper), 3);
                continue;
            }
            ControllerItem* target = itemWithPointer(targetPointer);
            if (!target)
                continue;
            // The item becomes the last child of the target, which is the nearest place above its
            // old one.
            if (OutlineItem* bottom = target->bottomChild())
                moveMultipleItems({item}, asController(bottom), 1);
            else
                moveMultipleItems({item}, target, 2);
        }
    });
    // The target family may be collapsed, so the item at the cursor is brought back into view.
    if (_cursoredItemDict)
        if (ControllerItem* item = itemAtCursor())
            makeItemVisible(item);
}

bool ControllerDocument::canMoveItemToAbove() const
{
    if (isDocumentLocked(_outliner_document))
        return false;
    for (ControllerItem* item : movableItems()) {
        // Serial numbers count rows from 0, so the item in the first row is not offered a move
        // above a sibling.
        if (OutlineItem* upper = item->upperDisplayed();
            upper && item->visibleSerialNumber() > 0 && !cantMoveItemTo(item, upper, 3))
            return true;
        if (ControllerItem* target = displayedUpperOfParent(item); target && !cantMoveItemTo(item, target, 2))
            return true;
    }
    return false;
}

// --- Down ---

ControllerItem* ControllerDocument::displayedLowerOfParent(ControllerItem* item) const
{
    OutlineItem* parent = item->parentStored();
    // The counterpart for moving down: only the last displayed child leaves its parent. The
    // parent's lower sibling must also be among the displayed rows; that search is linear, so it
    // comes after the cheaper tests.
    if (!parent || parent->bottomChildDisplayed() != item)
        return nullptr;
    auto* lower = asController(parent->lowerDisplayed());
    if (!lower || std::find(_displayedItemsArray.begin(), _displayedItemsArray.end(), lower) == _displayedItemsArray.end())
        return nullptr;
    return lower;
}

void ControllerDocument::moveItemToBelow()
{
    std::vector<ControllerItem*> items = movableItems();
    sortBySerial(items);
    const int rows = int(_displayedItemsArray.size());
    std::vector<std::pair<Ref<Dictionary>, Ref<Dictionary>>> moves;
    for (ControllerItem* item : items) {
        if (OutlineItem* lower = item->lower()) {
            // The last row has nothing below it: with 5 rows, number 4 fails because 4 + 1 < 5 is
            // false. The null second pointer marks a move among siblings, with no new parent.
            if (item->visibleSerialNumber() + 1 < rows && !cantMoveItemTo(item, lower, 1))
                moves.emplace_back(item->pointerDictionary(), nullptr);
        } else if (ControllerItem* target = displayedLowerOfParent(item); target && !cantMoveItemTo(item, target, 2)) {
            moves.emplace_back(item->pointerDictionary(), target->pointerDictionary());
        }
    }
    if (moves.empty())
        return;
    runStructureCommand(QStringLiteral("Move Down"), [&] {
        // The bottom one first, so that a run of items all moves down by one place.
        for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
            ControllerItem* item = itemWithPointer(it->first);
            if (!item)
                continue;
            // With A and B chosen in A, B, C, moving B gives A, C, B, and A, whose lower sibling
            // is now C, then gives C, A, B. Starting with A would swap the two twice and change
            // nothing.
            if (OutlineItem* lower = item->lower()) {
                moveMultipleItems({item}, asController(lower), 1);
                continue;
            }
            if (ControllerItem* target = itemWithPointer(it->second))
                moveMultipleItems({item}, target, 2);
        }
    });
    if (_cursoredItemDict)
        if (ControllerItem* item = itemAtCursor())
            makeItemVisible(item);
}

bool ControllerDocument::canMoveItemToBelow() const
{
    if (isDocumentLocked(_outliner_document))
        return false;
    // Repeats the conditions of moveItemToBelow but asks for the displayed lower sibling, and
    // stops at the first item that can move.
    const int rows = int(_displayedItemsArray.size());
    for (ControllerItem* item : movableItems()) {
        if (OutlineItem* lower = item->lowerDisplayed();
            lower && item->visibleSerialNumber() + 1 < rows && !cantMoveItemTo(item, lower, 1))
            return true;
        if (ControllerItem* target = displayedLowerOfParent(item); target && !cantMoveItemTo(item, target, 2))
            return true;
    }
    return false;
}

} // namespace ziv
