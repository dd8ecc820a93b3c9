// Putting existing content at a new place: pasting re-creates items from copy nodes (in every
// clone of a cloned destination), moving relinks live items, and moving a set chooses item by
// item between the two, since a member of a clone group cannot always simply be relinked. The
// rules of which items may go where are the free functions at the end.
#include "controller/ControllerDocument.h"

#include "controller/CloneReferenceScan.h"
#include "controller/ItemLookup.h"
#include "controller/StructureSupport.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/ParallelWork.h"
#include "platform/services/StringTables.h"
#include "stylesheet/ApplyStylesheet.h"

#include <map>
#include <unordered_map>
#include <unordered_set>

namespace ziv {

using namespace structure_support;

namespace {

void applyStylesheetsToSubtree(OutlineItem* item, Columns* columns)
{
    item->walkFamilies(item, true, [columns](OutlineItem* member, bool) {
        static_cast<StyledItem*>(member)->applyStylesheetArrayWithColumns(columns);
        return OutlineItem::WalkStep::Continue;
    });
}

// Whether the stylesheet an item's data came with is the one it compiles to now: the same object
// (an item given back by undo, in the place it left), or an equal one (copied items, read back
// from the pasteboard). Compared once per pair: the items of one copy share a few of them.
class SameStylesheets {
public:
    bool operator()(const Ref<Dictionary>& cameWith, const Ref<Dictionary>& compiled)
    {
        if (!cameWith || cameWith->isEmpty() || !compiled)
            return false;
        if (cameWith == compiled)
            return true;
        const auto key = std::make_pair(cameWith.get(), compiled.get());
        if (const auto known = _answers.find(key); known != _answers.end())
            return known->second;
        // Both held while the answer is kept, so that no other stylesheet takes their addresses.
        _held.push_back(cameWith);
        _held.push_back(compiled);
        return _answers.emplace(key, cameWith->isEqual(*compiled)).first->second;
    }

private:
    std::map<std::pair<const Dictionary*, const Dictionary*>, bool> _answers;
    std::vector<Ref<Dictionary>> _held;
};

// Made items compile their stylesheets where they now stand. An item whose data came with the
// stylesheet it compiles to was styled by it already and keeps its values, as a moved item does;
// any other is styled anew.
void applyStylesheetsToMadeSubtree(OutlineItem* item, Columns* columns, SameStylesheets& same)
{
    item->walkFamilies(item, true, [columns, &same](OutlineItem* member, bool) {
        auto* styled = static_cast<StyledItem*>(member);
        const Ref<Dictionary> cameWith = styled->stylesheetArrayCache();
        styled->updateStylesheetArrayCacheWithColumns(columns);
        if (!same(cameWith, styled->stylesheetArrayCache()))
            applyCompiledStylesheet(styled);
        return OutlineItem::WalkStep::Continue;
    });
}

// Rewrites, joins and registers the clone links of created subtrees; `links` decides per item
// whether the registry is rebuilt with links.
template<class Links> void rebuildCloneLinks(const std::vector<ControllerItem*>& created, Columns* columns, Links links)
{
    // The table of previous ids is read only for made items whose copies name clones. Without
    // one (a plain copy: every item), it is never read, and only whether it would hold an id
    // counts: it is not built.
    // Where no copy names clones, the rewrite with previous ids only drops the clone lists the
    // made items' own fields hold: where none holds one it changes nothing, and walking every
    // item of a large paste again for it was a part of the paste.
    bool namesClones = false;
    bool namesPreviousIds = false;
    bool holdsCloneLists = false;
    for (ControllerItem* item : created)
        item->walkFamilies(item, true, [&](OutlineItem* member, bool) {
            CloneItem* clone = member->asCloneItem();
            if (const Ref<Dictionary> info = clone ? clone->cloneDescendantInfo() : nullptr) {
                const Ref<Array> clones = info->arrayForKey(KeyClones);
                namesClones = namesClones || (clones && !clones->isEmpty());
                const Ref<Dictionary> old = info->dictionaryForKey(PointerID);
                namesPreviousIds = namesPreviousIds || (old && old->containsKey(PointerID));
                holdsCloneLists = holdsCloneLists || !clone->objectForKeyDirectly(KeyClones, FieldItem).isNil();
            }
            return OutlineItem::WalkStep::Continue;
        });
    Ref<Dictionary> previousIds = Dictionary::create();
    if (namesClones) {
        for (ControllerItem* item : created)
            item->recursiveCollectCloneOriginalId(*previousIds, item);
        namesPreviousIds = !previousIds->isEmpty();
    }
    if (namesPreviousIds && (namesClones || holdsCloneLists))
        for (ControllerItem* item : created)
            item->reconstructClonesWithPreviousIds(*previousIds, item);
    SameStylesheets same;
    // Every made item asks for the document's tag set as its stylesheets compile: looked up once
    // for all, where each of the 100,000 items of an undone deletion looked it up again.
    const StyledItem::TagSetHeld tags(created.empty() ? nullptr : created.front()->outline());
    for (ControllerItem* item : created) {
        item->recursiveMakeCloneWithLevelFromItem(item);
        item->reconstructCloneDatabeseWithLinks(links(item), item);
        applyStylesheetsToMadeSubtree(item, columns, same);
    }
}

// The clone pointers one node's data holds, in the order they are looked up, and the nested
// chains (children, then attribute items) it holds, in the order they are taken up. Read on
// several threads at once, and a dictionary may be shared by nodes that different threads read
// (records from elsewhere, field dictionaries of clones): the lookups make nothing they keep.
void readCloneReferencesOfNode(
    const Value& value, std::vector<Value>& pointers, std::vector<Ref<Array>>& nested)
{
    const auto read
        = [](const Dictionary& d, const QString& key) { return d.objectForKeyMakingNothing(key); };
    Ref<Dictionary> node = value.toDictionary();
    Ref<Dictionary> data = node ? read(*node, CopyNodeData).toDictionary() : nullptr;
    if (!data)
        return;
    // Most nodes name no clone: an absent key is passed over before any lookup.
    auto note = [&pointers](Value pointer) {
        if (!pointer.isNil())
            pointers.push_back(std::move(pointer));
    };
    note(read(*data, KeyCloneOriginalItem));
    if (Ref<Dictionary> itemField = read(*data, FieldItem).toDictionary()) {
        note(read(*itemField, KeyCloneOriginalItem));
        if (Ref<Array> clones = read(*itemField, KeyClones).toArray())
            for (const Value& pointer : *clones)
                note(pointer);
    }
    if (Ref<Dictionary> info = read(*data, KeyCloneDescendantInfo).toDictionary())
        if (Ref<Array> clones = read(*info, KeyClones).toArray())
            for (const Value& pointer : *clones)
                note(pointer);
    for (const QString& key : {CopyNodeChild, CopyNodeAttributes})
        if (Ref<Array> more = read(*node, key).toArray(); more && !more->isEmpty())
            nested.push_back(more);
}

constexpr size_t kCloneReferencePieces = 4;

} // namespace

void structure_support::collectCloneReferences(
    const Ref<Array>& nodes, Outline& outline, std::vector<CloneItem*>& found)
{
    std::vector<Ref<Array>> pending;
    auto note = [&](const Value& pointer) {
        if (CloneItem* item = asClone(outline.itemWithPointer(pointer.toDictionary()))) {
            found.push_back(item);
            for (CloneItem* member : item->cloneItems())
                found.push_back(member);
        }
    };
    std::vector<Value> pointers;
    const size_t count = size_t(nodes->count());
    if (clone_reference_scan::quickRoute() && count >= clone_reference_scan::quickRoute.least()) {
        // The top-level nodes read on several cores, each piece's in order; only reading, each
        // node by one piece. Looked up and taken up after, in the order one pass would.
        struct Piece {
            std::vector<Value> pointers;
            std::vector<Ref<Array>> nested;
        };
        const size_t pieces = std::min(kCloneReferencePieces, count);
        std::vector<Piece> read(pieces);
        runPiecesInParallel(pieces, [&](size_t piece) {
            const size_t end = count * (piece + 1) / pieces;
            for (size_t i = count * piece / pieces; i < end; ++i)
                readCloneReferencesOfNode(
                    nodes->objectAtIndex(qsizetype(i)), read[piece].pointers, read[piece].nested);
        });
        for (Piece& piece : read) {
            for (const Value& pointer : piece.pointers)
                note(pointer);
            for (Ref<Array>& more : piece.nested)
                pending.push_back(std::move(more));
        }
    } else {
        pending.push_back(nodes);
    }
    while (!pending.empty()) {
        Ref<Array> chain = pending.back();
        pending.pop_back();
        for (const Value& value : *chain) {
            pointers.clear();
            std::vector<Ref<Array>> nested;
            readCloneReferencesOfNode(value, pointers, nested);
            for (const Value& pointer : pointers)
                note(pointer);
            for (Ref<Array>& more : nested)
                pending.push_back(std::move(more));
        }
    }
}

std::vector<ControllerItem*> ControllerDocument::pasteItemsFromArray(
    const Ref<Array>& nodes, ControllerItem* destination, int mode, bool nodesOwned)
{
    if (!nodes || nodes->isEmpty())
        return {};
    Outline& register_ = outline();
    Columns* columns = &columnManager();
    const bool replaying = isReplayingUndo();
    const bool clones = destination && becomeCloneTo(destination, mode);
    if (mode == 4 && destination)
        destination = asController(destination->parentStored());
    ControllerItem* top = rootItem();
    // Without a place (or beside the top item, which has no siblings) the items go after the last
    // top-level item: items linked to nothing would vanish from the tree and stay in the register.
    if (!destination || (destination == top && mode != 2 && mode != 5)) {
        if (OutlineItem* last = top ? top->bottomChild() : nullptr) {
            destination = asController(last);
            mode = 1;
        } else {
            destination = top;
            mode = 2;
        }
    }
    if (!destination)
        return {};

    std::vector<CloneItem*> referenced;
    collectCloneReferences(nodes, register_, referenced);
    const Ref<Array> cloneStates = cloneStatesOf(referenced);
    auto registerDeletion = [&](const std::vector<ControllerItem*>& created) {
        // The items by their ids, as pointers to them name them: a pointer dictionary made for
        // each of 100,000 restored items was a thirtieth of an undone deletion, and its redo
        // read each id back out of it. An item without an id is named by none.
        std::vector<std::uint64_t> ids;
        ids.reserve(created.size());
        for (ControllerItem* item : created)
            if (const std::uint64_t id = item->uniqueIdValue())
                ids.push_back(id);
        // Replayed in reverse: the deletion first, then the referenced groups as they were.
        if (!cloneStates->isEmpty())
            registerUndo([this, cloneStates] { restoreCloneStates(cloneStates); });
        registerUndo([this, ids = std::move(ids)] { deleteMultipleItemsFound(itemsWithIds(*this, ids)); });
    };
    // `given`: the nodes are made into items this once, and may become theirs.
    Ref<Array> nodesToMake = nodes;
    auto createAt = [&](ControllerItem* place, std::vector<ControllerItem*>& created, bool updateID, bool makeClone,
                        bool given = false) {
        switch (mode) {
        case 2:
            recursiveCreateItemWithEnumerator(
                nodesToMake, &created, place, nullptr, nullptr, nullptr, updateID, makeClone, given);
            break;
        case 3:
            recursiveCreateItemWithEnumerator(
                nodesToMake, &created, nullptr, nullptr, place, nullptr, updateID, makeClone, given);
            break;
        case 5:
            recursiveCreateItemWithEnumerator(
                nodesToMake, &created, nullptr, nullptr, nullptr, place, updateID, makeClone, given);
            break;
        default:
            recursiveCreateItemWithEnumerator(
                nodesToMake, &created, nullptr, place, nullptr, nullptr, updateID, makeClone, given);
            break;
        }
    };
    // Restoring gives back the flags the command changed through their own records.
    auto expand = [&](ControllerItem* place) {
        if (!replaying && mode == 2 && !place->boolForKey(kExpand, FieldItem))
            setItemFlagWithUndo(place, kExpand, true);
    };

    // Copied text keeps the anchors of its connections: the copies get connections of their own,
    // and anchors that no connection names any more are dropped.
    auto relinkConnections = [&](const std::vector<ControllerItem*>& created) {
        if (replaying)
            return;
        std::vector<ControllerItem*> family;
        for (ControllerItem* item : created)
            item->walkFamilies(item, true, [&family](OutlineItem* member, bool) {
                family.push_back(asController(member));
                return OutlineItem::WalkStep::Continue;
            });
        relinkConnectionsInTextsOfItem(family);
        for (ControllerItem* item : family)
            removeInvalidConnectionsFromTextsOfItem(item);
    };

    if (replaying || !clones) {
        std::vector<ControllerItem*> created;
        createAt(destination, created, false, false, nodesOwned);
        // The new items were linked, then registered: they are spliced into the lists.
        register_.updateOrderedLists();
        registerDeletion(created);
        rebuildCloneLinks(created, columns, [](ControllerItem*) { return true; });
        relinkConnections(created);
        if (!created.empty())
            expand(destination);
        return created;
    }

    // Every member of the destination's group gets the items; the j-th items of all members form
    // one new group. The destination keeps the copied ids, the other members get fresh ones.
    // The destination's items take the nodes' data as their own, changing it: nodes others hold
    // (the records a copy keeps for every paste of it) are copied for them first.
    if (!nodesOwned)
        nodesToMake = Value(nodes).deepCopy().toArray();
    const std::vector<CloneItem*> members = destination->cloneItems();
    const int position = indexAmongSiblings(destination);
    struct MemberItems {
        size_t index;
        std::vector<ControllerItem*> items;
    };
    std::vector<MemberItems> pairable;
    std::vector<ControllerItem*> result;
    for (size_t i = 0; i < members.size(); ++i) {
        auto* member = asController(members[i]);
        if (destination->isCloned() && mode != 2 && indexAmongSiblings(member) != position)
            continue;
        if (!register_.isRegistered(member) || member->isDeleted())
            continue;
        std::vector<ControllerItem*> created;
        createAt(member, created, member != destination, true);
        if (!created.empty())
            expand(member);
        Ref<Array> ownList = created.empty() ? nullptr : created.front()->cloneItemPointers();
        if (!created.empty() && (!ownList || ownList->isEmpty()))
            pairable.push_back({i, created});
        result.insert(result.end(), created.begin(), created.end());
    }
    register_.updateOrderedLists();
    rebuildCloneLinks(result, columns, [destination](ControllerItem* item) { return item->isUnderSameRootOf(destination); });
    // Paired after the links are rebuilt, which would otherwise clear the lists of copies that
    // carried no clone lists of their own.
    std::vector<ControllerItem*> reference;
    for (const MemberItems& member : pairable) {
        if (member.index == 0 || reference.empty()) {
            reference = member.items;
            for (ControllerItem* item : member.items)
                item->registerNewCloneToClones(item);
        } else {
            for (size_t j = 0; j < member.items.size() && j < reference.size(); ++j)
                reference[j]->registerNewCloneToClones(member.items[j]);
        }
    }
    sortBySerial(result);
    relinkConnections(result);
    registerDeletion(result);
    return result;
}

std::vector<ControllerItem*> ControllerDocument::moveItemsWithPointers(const Ref<Array>& records)
{
    if (!records || records->isEmpty())
        return {};
    const bool flushDisabled = disableFlushWindowIfNeeded();
    const bool replaying = isReplayingUndo();
    Outline& register_ = outline();
    Columns* columns = &columnManager();

    // Where each item stands now, noted before anything moves.
    struct Move {
        ControllerItem* item;
        ControllerItem* destination;
        int mode;
        Ref<Dictionary> back;
    };
    std::vector<Move> moves;
    for (const Value& value : *records) {
        Ref<Dictionary> record = value.toDictionary();
        ControllerItem* item = record ? itemWithPointer(record->dictionaryForKey(kRecordItem)) : nullptr;
        if (!item)
            continue;
        Ref<Dictionary> back;
        auto backTo = [&](OutlineItem* place, int backMode) {
            back = Dictionary::create({{kRecordItem, item->pointerDictionary()},
                {kRecordDestination, place->pointerDictionary()}, {kRecordMode, backMode}});
        };
        if (OutlineItem* parent = item->parent())
            backTo(parent, 2);
        else if (OutlineItem* owner = item->attributeParent())
            backTo(owner, 5);
        else if (OutlineItem* upper = item->upper())
            backTo(upper, 1);
        else if (OutlineItem* lower = item->lower())
            backTo(lower, 3);
        moves.push_back({item, itemWithPointer(record->dictionaryForKey(kRecordDestination)),
            int(record->integerForKey(kRecordMode)), back});
    }

    // The batch's earlier value changes wait for the queued jobs; only what the moves add is
    // dropped when nothing changed parents.
    const std::vector<OutlineItem*> valueChangedBefore = register_.valueChangedItems();
    std::unordered_map<const ControllerItem*, OutlineItem*> previousOwner;
    std::unordered_map<const ControllerItem*, const Dictionary*> previousCache;
    Ref<Array> undoRecords = Array::create();
    std::vector<ControllerItem*> moved;
    for (const Move& move : moves) {
        ControllerItem* item = move.item;
        ControllerItem* destination = move.destination;
        if (!destination || item->isDeleted() || destination->isDeleted())
            continue;
        previousOwner[item] = ownerOf(item);
        previousCache[item] = item->stylesheetArrayCache().get();
        bool done = false;
        switch (move.mode) {
        case 3:
            done = register_.moveItemAsUpperOf(item, destination, false);
            break;
        case 5:
            done = register_.moveItemAsAttributeOf(item, destination, false);
            break;
        case 2:
            done = register_.moveItemAsChildOf(item, destination, false);
            if (done && !replaying && !destination->boolForKey(kExpand, FieldItem))
                setItemFlagWithUndo(destination, kExpand, true);
            break;
        default:
            done = register_.moveItemAsLowerOf(item, destination, false);
            break;
        }
        if (!done)
            continue;
        moved.push_back(item);
        if (move.back)
            undoRecords->addObject(move.back);
    }
    register_.reconstructSerializedItemsIDs();
    if (_outliner_document)
        _outliner_document->setProgressMessage(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Applying Stylesheet")));

    sortBySerial(moved);
    bool ownerChanged = false;
    for (ControllerItem* item : moved) {
        if (ownerOf(item) == previousOwner[item])
            continue;
        ownerChanged = true;
        if (!previousCache[item])
            continue; // never compiled: compiled when it is first styled
        item->updateStylesheetArrayCacheWithColumns(columns);
        if (item->stylesheetArrayCache().get() != previousCache[item]) {
            applyCompiledStylesheet(item);
            applyStylesheetsToSubtree(item, columns);
        } else {
            item->recursiveUpdateStylesheetArrayCacheWithColumns(columns, item);
        }
    }
    if (!ownerChanged && !moved.empty()) {
        // A reordering among siblings changes no statistics.
        register_.clearValueChangedItemsList();
        for (OutlineItem* item : valueChangedBefore)
            register_.addValueChangedItem(item);
    }
    if (!undoRecords->isEmpty())
        registerUndo([this, undoRecords] { moveItemsWithPointers(undoRecords); });
    enableFlushWindowIf(flushDisabled);
    return moved;
}

std::vector<ControllerItem*> ControllerDocument::moveMultipleItems(
    std::vector<ControllerItem*> items, ControllerItem* destination, int mode)
{
    if (mode == 5)
        std::erase_if(items, [](ControllerItem* item) { return item->child() || item->attribute(); });
    if (items.empty() || !destination)
        return {};
    if (items.size() > 1)
        sortBySerial(items);
    if (mode == 4) {
        destination = asController(destination->parentStored());
        mode = 1;
        if (!destination)
            return {};
    }
    const bool clones = becomeCloneTo(destination, mode);
    size_t movable = 0;
    for (ControllerItem* item : items)
        movable += canMoveItemWithoutCopy(item, destination, clones, mode) ? 1 : 0;

    std::unordered_set<std::uint64_t> handled;
    // The records that relink one item and, into cloned places, its counterparts.
    auto relinkRecords = [&](ControllerItem* item, ControllerItem* place, int placeMode, const Ref<Array>& records) {
        auto record = [&](OutlineItem* what, OutlineItem* where) {
            records->addObject(Dictionary::create({{kRecordItem, what->pointerDictionary()},
                {kRecordDestination, where->pointerDictionary()}, {kRecordMode, placeMode}}));
            handled.insert(what->uniqueIdValue());
        };
        record(item, place);
        CloneItem* parent = asClone(item->parentStored());
        if (!clones || !item->isClone() || !parent || !parent->isClone())
            return;
        for (CloneItem* member : item->cloneItems())
            if (!handled.count(member->uniqueIdValue()))
                if (CloneItem* counterpart = member->correspondingCloneOf(place))
                    record(member, counterpart);
    };
    auto copyAndPaste = [&](const std::vector<ControllerItem*>& group, ControllerItem* place, int placeMode) {
        Ref<Array> copy = Array::create();
        for (ControllerItem* item : group) {
            const bool withClones = clones || item->isCloned();
            item->recursiveItemArrayForCopy(*copy, item, true, withClones, withClones);
        }
        Ref<Array> pointers = Array::create();
        for (ControllerItem* item : deleteItems(group))
            pointers->addObject(item->pointerDictionary());
        deleteMultipleItems(pointers);
        return pasteItemsFromArray(copy, place, placeMode);
    };

    if (movable == items.size()) {
        Ref<Array> records = Array::create();
        for (ControllerItem* item : items) {
            if (handled.count(item->uniqueIdValue()))
                continue;
            relinkRecords(item, destination, mode, records);
            destination = item;
            mode = 1;
        }
        return moveItemsWithPointers(records);
    }
    if (movable == 0)
        return copyAndPaste(items, destination, mode);

    std::vector<ControllerItem*> result;
    std::vector<Ref<Dictionary>> pointers;
    for (ControllerItem* item : items)
        pointers.push_back(item->pointerDictionary());
    for (const Ref<Dictionary>& pointer : pointers) {
        ControllerItem* item = itemWithPointer(pointer);
        if (!item || handled.count(item->uniqueIdValue()))
            continue;
        if (canMoveItemWithoutCopy(item, destination, clones, mode)) {
            Ref<Array> records = Array::create();
            relinkRecords(item, destination, mode, records);
            const std::vector<ControllerItem*> moved = moveItemsWithPointers(records);
            result.insert(result.end(), moved.begin(), moved.end());
        } else {
            handled.insert(item->uniqueIdValue());
            const std::vector<ControllerItem*> pasted = copyAndPaste({item}, destination, mode);
            result.insert(result.end(), pasted.begin(), pasted.end());
            // The pasted copy carries the same id.
            item = itemWithPointer(pointer);
        }
        if (item) {
            destination = item;
            mode = 1;
        }
    }
    return result;
}

std::vector<ControllerItem*> ControllerDocument::removeInvalidEntriesToMoveItems(
    const std::vector<ControllerItem*>& items, ControllerItem* destination, int gatherMode) const
{
    std::vector<ControllerItem*> kept;
    for (ControllerItem* item : items) {
        if (!item || item == destination)
            continue;
        if (destination && destination->isLinkedBelow(item))
            continue;
        if (gatherMode == 1) {
            if (destination && (item->parentStored() == destination || item->attributeParentStored() == destination))
                continue;
            if (cantMoveItemTo(item, destination, 2))
                continue;
        } else if (cantMoveItemTo(item, destination, 1)) {
            continue;
        }
        kept.push_back(item);
    }
    return removeRedundantEntriesFrom(kept);
}

// --- Rules of where items may go ---

bool canMoveItemWithoutCopy(OutlineItem* item, OutlineItem* destination, bool cloneContext, int mode)
{
    CloneItem* clone = asClone(item);
    if (!clone || !destination)
        return false;
    auto ownersAreNoClones = [item] {
        CloneItem* parent = asClone(item->parentStored());
        CloneItem* owner = asClone(item->attributeParentStored());
        return !(parent && parent->isClone()) && !(owner && owner->isClone());
    };
    if (!cloneContext) {
        if (!clone->isClone())
            return true;
        return clone->isCloned() && ownersAreNoClones();
    }
    OutlineItem* targetOwner = (mode == 1 || mode == 3) ? destination->parentStored()
        : mode == 5                                     ? destination->attributeParentStored()
                                                        : destination;
    if (!clone->isClone() || !targetOwner || !clone->correspondingCloneOf(asClone(targetOwner)))
        return false;
    return !clone->isCloned() || ownersAreNoClones();
}

bool cantMoveItemTo(OutlineItem* item, OutlineItem* target, int mode)
{
    CloneItem* clone = asClone(item);
    CloneItem* targetClone = asClone(target);
    if (!clone || !targetClone)
        return true;
    const int cloned = clone->recursiveNumberOfClonedItemsWithItem(item);
    if (targetClone->isCloned() && cloned > 0 && mode != 2 && mode != 5) {
        const bool noConflict = !target->parentStored()
            || clone->recursiveCheckConflictClonedMoveTo(target->parentStored(), item) == 0;
        if ((noConflict || clone->isCloneOf(target)) && clone->recursiveCheckCloneDescendantOf(target, item) > 0)
            return false;
    }
    if (cloned > 0 && clone->recursiveCheckConflictClonedMoveTo(target, item) > 0)
        return true; // a clone would hang inside itself
    if (!clone->isClone()) {
        return item->indentLevel() <= target->indentLevel() && item->isInSameFamilyOf(target);
    }
    return clone->recursiveCheckCloneDescendantOf(target, item) > 0;
}

} // namespace ziv
