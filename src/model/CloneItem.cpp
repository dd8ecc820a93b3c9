/*
 * Joins outline items into clone groups and keeps their membership in step. A member holds a list
 * of pointer dictionaries under "clones"; registerClone and unregisterClone edit just the
 * receiver's list, so a two-sided link needs registerNewCloneToClones. The flag _isClone goes with
 * that list, while _isCloned mirrors the stored "clone" field. The recursive methods apply a small
 * step per item through walkFamilies. For pasted copies, recursiveCollectCloneOriginalId must have
 * filled the id map before reconstructClonesWithPreviousIds reads it;
 * recursiveMakeCloneWithLevelFromItem joins a copy to the original it still names.
 */
#include "model/CloneItem.h"

#include "model/ModelKeys.h"
#include "model/Outline.h"

namespace ziv {

namespace {

CloneItem* asClone(OutlineItem* item)
{
    return item ? item->asCloneItem() : nullptr;
}

// Whether target is met climbing from's stored parents; the climb ends at the first clone root
// (the root itself is still looked at), which bounds it to one cloned subtree.
bool metClimbing(OutlineItem* from, const OutlineItem* target)
{
    // A start that is itself a clone root has nothing above it inside its own subtree, so the
    // climb must not begin. The start is not compared with target; correspondingCloneOf tests that
    // case itself.
    if (CloneItem* start = asClone(from); start && start->isCloned())
        return false;
    for (OutlineItem* it = from->parentStored(); it; it = it->parentStored()) {
        if (it == target)
            return true;
        if (CloneItem* clone = asClone(it); clone && clone->isCloned())
            return false;
    }
    return false;
}

// The "clones" list is changed in place, past the notifying setter; without this report a
// differential save would write the member's old list.
void reportCloneListChanged(Item* item)
{
    if (item->observer() && item->actionForModification())
        (item->observer()->*item->actionForModification())(item);
}

} // namespace

// The item's own id is answered first, without the outline, so an item outside any outline still
// finds itself in its list. Other pointers need the outline; the result is null without one, or
// for a value that is no dictionary.
CloneItem* CloneItem::resolve(const Value& pointer) const
{
    Ref<Dictionary> dictionary = pointer.toDictionary();
    if (!dictionary)
        return nullptr;
    if (dictionary->objectForKey(PointerID).toUInt64() == uniqueIdValue())
        return const_cast<CloneItem*>(this);
    return outline() ? asClone(outline()->itemWithPointer(dictionary)) : nullptr;
}

void CloneItem::setClonedState(bool value)
{
    if (value == _isCloned)
        return;
    _isCloned = value;
    setObject(Value(value), KeyClone, FieldItem);
}

Ref<Array> CloneItem::cloneItemPointers() const
{
    return objectForKeyDirectly(KeyClones, FieldItem).toArray();
}

// Returns a vector of its own, so callers may register or unregister members while looping over
// it. Pointers that do not resolve are left out, so it can be shorter than the stored list.
std::vector<CloneItem*> CloneItem::cloneItems() const
{
    std::vector<CloneItem*> members;
    if (Ref<Array> pointers = cloneItemPointers())
        for (const Value& pointer : *pointers)
            if (CloneItem* member = resolve(pointer))
                members.push_back(member);
    return members;
}

bool CloneItem::containsCloneWithUniqueID(const Value& uniqueId) const
{
    Ref<Array> pointers = cloneItemPointers();
    if (!pointers || uniqueId.isNil())
        return false;
    const std::uint64_t id = uniqueId.toUInt64();
    for (const Value& pointer : *pointers)
        if (Ref<Dictionary> dictionary = pointer.toDictionary();
            dictionary && dictionary->objectForKey(PointerID).toUInt64() == id)
            return true;
    return false;
}

bool CloneItem::isCloneOf(const OutlineItem* item) const
{
    return item && containsCloneWithUniqueID(item->uniqueId());
}

// Adds item to the receiver's list and leaves item's own list alone. False means nothing changed:
// item was null, deleted or already listed. Refusing known ids keeps duplicates out and lets
// callers register the same pair repeatedly.
bool CloneItem::registerClone(CloneItem* item)
{
    if (!item || containsCloneWithUniqueID(item->uniqueId()) || item->isDeleted())
        return false;
    Ref<Array> pointers = cloneItemPointers();
    if (!pointers) {
        pointers = Array::create();
        setObject(pointers, KeyClones, FieldItem);
    }
    pointers->addObject(item->pointerDictionary());
    reportCloneListChanged(this);
    _isClone = true;
    return true;
}

// Takes item off the receiver's list and dissolves the membership when no other member is left. If
// A lists A and B, removing B leaves just A, so both flags are cleared and the field is set to
// nil. With A, B and C, removing C leaves two entries and the flags stay.
bool CloneItem::unregisterClone(CloneItem* item)
{
    if (!item || !containsCloneWithUniqueID(item->uniqueId()))
        return false;
    removeCloneWithPointer(item->pointerDictionary());
    Ref<Array> pointers = cloneItemPointers();
    const bool onlySelf = pointers && pointers->count() == 1 && pointers->objectAtIndex(0).toDictionary()
        && pointers->objectAtIndex(0).toDictionary()->objectForKey(PointerID).toUInt64() == uniqueIdValue();
    if (!pointers || pointers->isEmpty() || onlySelf) {
        setClonedState(false);
        _isClone = false;
        setObject(Value(), KeyClones, FieldItem);
    }
    return true;
}

// Stops at the first match: registerClone admits an id once, and going on after the removal would
// skip the entry that moved into position i. The flags are left to unregisterClone.
void CloneItem::removeCloneWithPointer(const Ref<Dictionary>& pointer)
{
    Ref<Array> pointers = cloneItemPointers();
    if (!pointers || !pointer)
        return;
    const std::uint64_t id = pointer->objectForKey(PointerID).toUInt64();
    for (qsizetype i = 0; i < pointers->count(); ++i)
        if (Ref<Dictionary> entry = pointers->objectAtIndex(i).toDictionary();
            entry && entry->objectForKey(PointerID).toUInt64() == id) {
            pointers->removeObjectAtIndex(i);
            reportCloneListChanged(this);
            return;
        }
}

// Joins item to the receiver's whole group in both directions. With A and B in a group, A taking
// in C first extends A's list to A, B, C; the loop then adds C to B's list, and A, B and C to C's.
// The receiver registers itself too, so that the loop reaches it.
void CloneItem::registerNewCloneToClones(CloneItem* item)
{
    if (!item)
        return;
    registerClone(this);
    registerClone(item);
    // The members as they now stand, the receiver and the new one included.
    for (CloneItem* member : cloneItems()) {
        member->registerClone(item);
        item->registerClone(member);
    }
}

// Finds the member of item's group that is the receiver, or lies above or below it within one
// cloned subtree. The climb is tried from both ends because either may be the deeper one; a member
// on a side branch is not met.
CloneItem* CloneItem::correspondingCloneOf(CloneItem* item)
{
    if (!item)
        return nullptr;
    for (CloneItem* member : item->cloneItems())
        if (member == this || metClimbing(this, member) || metClimbing(member, this))
            return member;
    return nullptr;
}

CloneItem* CloneItem::siblingInClonesOf(CloneItem* item)
{
    if (!item)
        return nullptr;
    for (CloneItem* member : item->cloneItems())
        if (member->parentStored() == parentStored())
            return member;
    return nullptr;
}

void CloneItem::configureWithDictionary(const Ref<Dictionary>& dictionary)
{
    StyledItem::configureWithDictionary(dictionary);
    const Value clone = objectForKeyDirectly(KeyClone, FieldItem);
    if (!clone.isNil())
        _isCloned = clone.toBool();
    const Ref<Dictionary>& raw = itemRawDictionary();
    if (Ref<Dictionary> original = raw->dictionaryForKey(KeyCloneOriginalItem)) {
        pasted().originalItemDict = original->mutableCopy();
        raw->removeObjectForKey(KeyCloneOriginalItem);
    }
    if (Ref<Dictionary> info = raw->dictionaryForKey(KeyCloneDescendantInfo)) {
        pasted().descendantInfo = info->mutableCopy();
        raw->removeObjectForKey(KeyCloneDescendantInfo);
    }
    Ref<Array> pointers = cloneItemPointers();
    _isClone = pointers && !pointers->isEmpty();
}

void CloneItem::recursiveCollectCloneInfoTo(Array& records, OutlineItem* stopItem)
{
    walkFamilies(stopItem, false, [&](OutlineItem* visited, bool) {
        CloneItem* item = asClone(visited);
        if (!item)
            return WalkStep::Continue;
        Ref<Array> pointers = item->cloneItemPointers();
        const bool hasClones = pointers && !pointers->isEmpty();
        if (item->_isClone || item->_isCloned || hasClones) {
            Ref<Dictionary> record
                = Dictionary::create({{QStringLiteral("item"), item->pointerDictionary()}});
            if (item->_isClone)
                record->setObject(Value(true), QStringLiteral("isClone"));
            if (item->_isCloned)
                record->setObject(Value(true), QStringLiteral("isCloned"));
            if (hasClones)
                record->setObject(pointers->mutableCopy(), KeyClones);
            records.addObject(record);
        }
        return WalkStep::Continue;
    });
}

void CloneItem::recursiveUnlinkAndFlushClonesWithItem(OutlineItem* stopItem)
{
    walkFamilies(stopItem, true, [&](OutlineItem* visited, bool) {
        CloneItem* item = asClone(visited);
        if (!item)
            return WalkStep::Continue;
        CloneItem* parent = asClone(item->parentStored());
        // The parent's flag is read as it stands at this moment, so a parent flushed earlier in
        // the same walk no longer keeps its children from being flushed.
        if (!parent || !parent->_isClone) {
            for (CloneItem* member : item->cloneItems())
                if (member != item)
                    member->unregisterClone(item);
            if (Ref<Array> pointers = item->cloneItemPointers(); pointers && !pointers->isEmpty()) {
                pointers->removeAllObjects();
                reportCloneListChanged(item);
            }
            // Flag and field are written directly, because setClonedState returns early when the
            // flag is already false and would leave the field unwritten.
            item->_isCloned = false;
            item->setObject(Value(false), KeyClone, FieldItem);
            item->_isClone = false;
        } else if (item == stopItem && item->_isCloned) {
            item->setClonedState(false);
        }
        return WalkStep::Continue;
    });
}

// Removes the item from its members' lists but lets its own list go on naming the others. If A and
// B each list both, unlinking A leaves B without a list and A still listing B, from which
// reconstructCloneDatabeseWithLinks can join them again.
void CloneItem::recursiveUnlinkClonesWithItem(OutlineItem* stopItem)
{
    walkFamilies(stopItem, true, [&](OutlineItem* visited, bool) {
        if (CloneItem* item = asClone(visited))
            for (CloneItem* member : item->cloneItems())
                member->unregisterClone(item);
        return WalkStep::Continue;
    });
}

int CloneItem::recursiveNumberOfClonedItemsWithItem(OutlineItem* stopItem)
{
    int count = 0;
    walkFamilies(stopItem, false, [&](OutlineItem* visited, bool) {
        if (CloneItem* item = asClone(visited); item && item->_isCloned)
            ++count;
        return WalkStep::Continue;
    });
    return count;
}

int CloneItem::recursiveCheckCloneDescendantOf(OutlineItem* target, OutlineItem* stopItem)
{
    int count = 0;
    walkFamilies(stopItem, false, [&](OutlineItem* visited, bool) {
        CloneItem* item = asClone(visited);
        if (item && item->_isClone && item->isCloneOf(target)) {
            ++count;
            return WalkStep::EndChain;
        }
        return WalkStep::Continue;
    });
    return count;
}

// Counts cloned roots that would end up within their own clone. For a visited root R with a clone
// S and a target somewhere under S, the climb from target reaches S, isCloneOf holds, and R adds
// one, however many of target's parents match.
int CloneItem::recursiveCheckConflictClonedMoveTo(OutlineItem* target, OutlineItem* stopItem)
{
    int count = 0;
    walkFamilies(stopItem, false, [&](OutlineItem* visited, bool) {
        CloneItem* item = asClone(visited);
        if (!item || !item->_isCloned)
            return WalkStep::Continue;
        for (OutlineItem* it = target; it; it = it->parentStored())
            if (item->isCloneOf(it)) {
                ++count;
                return WalkStep::EndChain;
            }
        return WalkStep::Continue;
    });
    return count;
}

// Maps the id an item had where it was copied to its new pointer. The old id sits one level down,
// in a dictionary stored under PointerID. A source with id 7 pasted as 52 puts the pointer of 52
// under idString(7).
void CloneItem::recursiveCollectCloneOriginalId(Dictionary& previousIds, OutlineItem* stopItem)
{
    walkFamilies(stopItem, true, [&](OutlineItem* visited, bool) {
        CloneItem* item = asClone(visited);
        if (item && item->cloneDescendantInfo())
            if (Ref<Dictionary> old = item->cloneDescendantInfo()->dictionaryForKey(PointerID);
                old && old->containsKey(PointerID))
                previousIds.setObject(
                    item->pointerDictionary(), idString(old->objectForKey(PointerID).toUInt64()));
        return WalkStep::Continue;
    });
}

// Rewrites the copied lists from old ids to new ones. If a source list named 7 and 9, pasted as 52
// and 60, the new list names 52 and 60; if 9 was not pasted, one entry is left and no group is
// made.
void CloneItem::reconstructClonesWithPreviousIds(const Dictionary& previousIds, OutlineItem* stopItem)
{
    walkFamilies(stopItem, true, [&](OutlineItem* visited, bool) {
        CloneItem* item = asClone(visited);
        if (!item || !item->cloneDescendantInfo())
            return WalkStep::Continue;
        // Most made items name no clones: no list is made for them.
        Ref<Array> translated;
        if (Ref<Array> old = item->cloneDescendantInfo()->arrayForKey(KeyClones); old && !old->isEmpty()) {
            translated = Array::create();
            for (const Value& pointer : *old) {
                Ref<Dictionary> dictionary = pointer.toDictionary();
                if (!dictionary)
                    continue;
                const Value mapped
                    = previousIds.objectForKey(idString(dictionary->objectForKey(PointerID).toUInt64()));
                if (item->resolve(mapped))
                    translated->addObject(mapped.toDictionary()->mutableCopy());
            }
        }
        if (translated && translated->count() > 1) {
            item->setObject(translated, KeyClones, FieldItem);
            item->setClonedState(item->cloneDescendantInfo()->boolForKey(KeyClone));
            // Copies joined among themselves must not join the original as well: without this
            // entry recursiveMakeCloneWithLevelFromItem passes them over.
            if (PastedCloneInfo* info = item->pastedIfAny())
                info->originalItemDict = nullptr;
            item->setObject(Value(), KeyCloneOriginalItem, FieldItem);
        } else if (!item->objectForKeyDirectly(KeyClones, FieldItem).isNil()) {
            // Only made items come here, each noted as modified when it was registered: a list
            // that is not there has nothing to report, and a paste of many items spent much of
            // its time reporting that.
            item->setObject(Value(), KeyClones, FieldItem);
        }
        return WalkStep::Continue;
    });
}

// Joins a pasted item to the original it names, if that can be resolved. The original's dictionary
// is dropped in either case, so a second walk skips the item, while originalItem stays set.
void CloneItem::recursiveMakeCloneWithLevelFromItem(OutlineItem* stopItem)
{
    walkFamilies(stopItem, true, [&](OutlineItem* visited, bool) {
        CloneItem* item = asClone(visited);
        if (!item || !item->cloneOriginalItemDict())
            return WalkStep::Continue;
        if (CloneItem* original = item->resolve(item->cloneOriginalItemDict())) {
            item->pasted().originalItem = original;
            original->registerNewCloneToClones(item);
            for (CloneItem* member : original->cloneItems())
                item->registerClone(member);
        }
        Ref<Array> pointers = item->cloneItemPointers();
        item->_isClone = pointers && !pointers->isEmpty();
        if (PastedCloneInfo* info = item->pastedIfAny())
            info->originalItemDict = nullptr;
        return WalkStep::Continue;
    });
}

void CloneItem::reconstructCloneDatabeseWithLinks(bool, OutlineItem* stopItem)
{
    walkFamilies(stopItem, true, [&](OutlineItem* visited, bool) {
        if (CloneItem* item = asClone(visited))
            item->reconstructCloneDatabeseWithLinks();
        return WalkStep::Continue;
    });
}

void CloneItem::reconstructCloneDatabeseWithLinks()
{
    // Nearly every item made from a copy names no clones: one look at its field settles it.
    if (!cloneItemPointers()) {
        _isClone = false;
        return;
    }
    if (Ref<Array> pointers = cloneItemPointers()) {
        // A copy: registering changes the list in place.
        const Ref<Array> snapshot = pointers->mutableCopy();
        for (const Value& pointer : *snapshot)
            if (CloneItem* member = resolve(pointer)) {
                registerClone(member);
                member->registerNewCloneToClones(this);
            }
    }
    Ref<Array> pointers = cloneItemPointers();
    if (pointers && !pointers->isEmpty()) {
        _isClone = true;
        // The root mark spreads from this item to its members, not the other way: an unmarked item
        // takes no mark from a marked member.
        if (_isCloned)
            for (CloneItem* member : cloneItems())
                if (!member->_isCloned)
                    member->setClonedState(true);
    } else {
        _isClone = false;
    }
    pointers = cloneItemPointers();
    const bool onlySelf = pointers && pointers->count() == 1 && resolve(pointers->objectAtIndex(0)) == this;
    // A list naming just the item itself is no group. It is emptied in place here, whereas
    // unregisterClone sets the field to nil.
    if (!pointers || pointers->isEmpty() || onlySelf) {
        if (pointers && !pointers->isEmpty()) {
            pointers->removeAllObjects();
            reportCloneListChanged(this);
        }
        _isClone = false;
    }
}

} // namespace ziv
