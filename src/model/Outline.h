// The register of one document's items: owns them, knows the top item, keeps them in outline
// order, finds them by id and pointer dictionary in constant time, groups them by indent level,
// records what changed for saving and redrawing, and moves items within the tree.
//
// The ordered lists follow the tree. Items added and removed one by one are spliced in and out
// of the list (a burst of them at the next read, as one pass), and serial numbers are renumbered
// only from the first splice up to the item asked for; moves and changes the register cannot
// follow make it rebuild the lists in one walk the next time they are read.
#pragma once

#include "model/IdTable.h"
#include "model/OutlineItem.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "toolbox/RouteSwitch.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ziv {

class Document;

// Items keyed by unique id, in order of first entry; the shape of every record of the register.
class ItemRecord {
public:
    // Answers false when the id is already recorded (the entry then points at the given item).
    bool add(OutlineItem* item);
    // Answers false, changing nothing, when the id is already recorded.
    bool addIfAbsent(OutlineItem* item);
    bool remove(std::uint64_t id);
    OutlineItem* find(std::uint64_t id) const;
    // find() for each of the ids at once, in place: each entry's id is replaced by the item it
    // names, or null. The lookups overlap their cache misses (a million of them, one after
    // another, were most of the time to link an opened outline).
    union IdOrItem {
        std::uint64_t id;
        OutlineItem* item;
    };
    void findEach(std::vector<IdOrItem>& entries) const;
    // Where adding or finding the id starts (see IdTable::slotOf).
    const void* slotOf(std::uint64_t id) const { return _index.slotOf(id); }
    bool contains(std::uint64_t id) const { return _index.contains(id); }
    // Room for this many entries, so that a register filled from a file does not rehash as it grows.
    void reserve(std::size_t count)
    {
        _index.reserve(count);
        _order.reserve(count);
    }
    qsizetype count() const { return qsizetype(_index.size()); }
    bool isEmpty() const { return _index.empty(); }
    void clear();
    // Entries written since the record was made, whether new or again, never reset: a reader
    // noting it knows whether anything was written since.
    std::uint64_t entriesWritten() const { return _entriesWritten; }
    // Entries removed (emptying counts as one), never reset either.
    std::uint64_t entriesRemoved() const { return _entriesRemoved; }
    std::vector<OutlineItem*> items() const;
    const IdTable& idTable() const { return _index; }
    template<class F> void forEach(F&& f) const
    {
        for (const Ref<OutlineItem>& item : _order)
            if (item)
                f(item.get());
    }

private:
    std::vector<Ref<OutlineItem>> _order; // null marks an entry removed, awaiting compaction
    IdTable _index; // id -> position in _order
    std::uint64_t _entriesWritten = 0;
    std::uint64_t _entriesRemoved = 0;
};

class Outline : public ItemObserver {
public:
    explicit Outline(Document* document = nullptr);
    // Items still held elsewhere (undo, the clipboard) lose their links, register and observer.
    ~Outline() override;
    Outline(const Outline&) = delete;
    Outline& operator=(const Outline&) = delete;

    Document* document() const { return _document; }
    // Room for this many registered items (opening knows how many it reads).
    void reserveItems(qsizetype count) { _itemIdDictionary.reserve(std::size_t(std::max<qsizetype>(count, 0))); }
    OutlineItem* topItem() const { return _topItem.get(); }
    void setTopItem(OutlineItem* item);
    const std::vector<OutlineItem*>& items();
    const std::vector<OutlineItem*>& itemsWithoutAttributes();
    // id string -> the live item dictionary of every registered item: what the package stores.
    Ref<Dictionary> itemsDictionary() const;
    int lastChangedTime() const { return _lastChangedTime; }
    int count() { return int(items().size()); }
    // The items whose compiled stylesheet draws over their family, in the order they came to
    // (families drawn later paint over those drawn before).
    const std::vector<OutlineItem*>& itemsHaveFamilyStylesheetRules();
    bool hasFamilyStylesheetRules(OutlineItem* item) const { return _familyRuleItemPlaces.contains(item); }
    // Listed last unless listed already; unlisted. Both are constant time: a style change on
    // 100,000 items with family borders searched the list once per item.
    void noteFamilyStylesheetRules(OutlineItem* item, bool has);

    // Registration and lookup.
    void addItem(OutlineItem* item, bool notify, bool updateDatabase);
    void removeItem(OutlineItem* item, bool notify, bool updateDatabase);
    void insertItemToList(OutlineItem* item);
    void reconstructSerializedItemsIDs();
    // After items were added or removed through the register (linked first, then registered):
    // splices them into or out of the ordered lists instead of rebuilding them from the tree.
    void updateOrderedLists();
    bool isRegistered(const OutlineItem* item) const { return item && item->_registeredIn == this; }
    // Every registered item, linked or not, in order of registration.
    std::vector<OutlineItem*> registeredItems() const { return _itemIdDictionary.items(); }
    // How many items are registered, without building the ordered list.
    qsizetype registeredCount() const { return _itemIdDictionary.count(); }
    // Grows whenever an item is registered or removed (never reset): lookups by id noted at one
    // value answer the same while it stays.
    std::uint64_t registrationChanges() const
    {
        return _itemIdDictionary.entriesWritten() + _itemIdDictionary.entriesRemoved();
    }
    // The register's table of ids, for checks of how it was made.
    const IdTable& registeredIdTable() const { return _itemIdDictionary.idTable(); }
    OutlineItem* itemWithUniqueID(const Value& uniqueId) const;
    OutlineItem* itemWithUniqueID(std::uint64_t uniqueId) const { return _itemIdDictionary.find(uniqueId); }
    // itemWithUniqueID for many ids at once (see ItemRecord::findEach).
    void itemsWithUniqueIDs(std::vector<ItemRecord::IdOrItem>& entries) const
    {
        _itemIdDictionary.findEach(entries);
    }
    // Where registering an item of this id starts, for a loop adding a million items to load
    // ahead (see IdTable::slotOf).
    const void* registrationSlotOf(std::uint64_t uniqueId) const { return _itemIdDictionary.slotOf(uniqueId); }
    OutlineItem* itemWithPointer(const Ref<Dictionary>& pointer) const;
    Ref<Array> outlineArray() const;

    // Level table: the registered items (attribute items left out) by the level they were
    // entered under.
    void AddItemToLevelTable(OutlineItem* item);
    void removeItemFromLevelTable(OutlineItem* item);
    void updateLevelTable();
    unsigned maxLevel() const;
    unsigned countForLevel(int level) const;
    std::vector<OutlineItem*> itemsForLevel(int level) const;

    // Change records, kept until their consumers clear them.
    void addChangedItems(const std::vector<OutlineItem*>& items);
    void addAddedItems(const std::vector<OutlineItem*>& items);
    void addValueChangedItem(Item* item) override;
    void addModifiedItem(Item* item) override;
    void markAllItemsAsModified();
    void validateValueChangedItems();
    std::vector<OutlineItem*> changedItems() const { return _changedItemsDict.items(); }
    // Whether an entry was written to a record the layout reads (changed items, removed items'
    // parents, added items) since the layout last read them, or since they were cleared. Counted
    // by the records themselves, so a new way of recording a change cannot leave it out.
    bool changesAwaitLayout() const { return _entriesLaidOut != entriesForLayout(); }
    void noteChangedItemsLaidOut();
    // Chains (an owner's children, or its attribute items) whose members were only put in
    // another order while nothing else awaited the layout, each member's row laid out as in its
    // old place: the layout may keep their minima. They hold only while no entry is written to
    // those records after them.
    void noteChainsReorderedKeepingLayout(std::vector<std::pair<const OutlineItem*, bool>> chains);
    bool keepsLayoutAfterReordering(const OutlineItem* item) const;
    bool hasChainsReorderedKeepingLayout() const;
    std::vector<OutlineItem*> valueChangedItems() const { return _valueChangedItemsDict.items(); }
    std::vector<OutlineItem*> removedItemsParents() const { return _removedItemsParentsDict.items(); }
    const std::vector<Ref<OutlineItem>>& addedItems() const { return _addedItems; }
    // id string -> pointer dictionary of each removed item.
    const Ref<Dictionary>& removedItemsIDs() const;
    bool hasRemovedItems() const { return !_removedIdsToList.empty() || !_removedItemsDict->isEmpty(); }
    // Whether the dictionary above is made when it is first read after removals (as it is) or
    // as each item is removed; tests compare the two.
    static void setRemovedIdsListedWhenRead(bool whenRead);
    // Whether the ids of items registered with notice enter the modified list when it is next
    // read or written (as they do) or as each item is registered; tests compare the two.
    static void setAddedIdsListedWhenRead(bool whenRead);
    // id string -> unique id of each item to write at the next incremental save.
    const Ref<Dictionary>& modifiedItems() const
    {
        listIdsNotedOnAdding();
        return _modifiedItemsListForDifferentialSave;
    }
    // Room for this many items registered with notice, as an undone deletion restores them: the
    // records they enter grow once, not step by step.
    void reserveForAddedItems(std::size_t count);
    void clearChangedItemsList();
    void clearAddedItemsList();
    void clearValueChangedItemsList() { _valueChangedItemsDict.clear(); }
    // A long list (every item, after a whole save) is handed to a thread of its own to be freed:
    // its million id texts took a fifth of a second of the save at a million items.
    void clearModifiedItemsList();

    // Moves of an item with its subtree; each answers whether it moved. Moves that would make a
    // cycle or detach the tree from its top item are refused.
    bool moveItemAsChildOf(OutlineItem* item, OutlineItem* target, bool updateDatabase);
    bool moveItemAsAttributeOf(OutlineItem* item, OutlineItem* target, bool updateDatabase);
    bool moveItemAsUpperOf(OutlineItem* item, OutlineItem* target, bool updateDatabase);
    bool moveItemAsLowerOf(OutlineItem* item, OutlineItem* target, bool updateDatabase);
    bool swapSibling(OutlineItem* a, OutlineItem* b, bool updateDatabase);

    // Items removed from the tree that undo may still bring back.
    const std::vector<Ref<OutlineItem>>& removedItemsKept() const { return _removedItemsKept; }

    // Brings the ordered lists up to date with the items added and removed since they were last
    // read: spliced where the register knows every change, rebuilt from the tree otherwise.
    void numberOrderedItems();
    // The item's index in the ordered list, 0 when it is not there (serialNumber).
    int serialNumberOf(OutlineItem* item);

    // Statistics an opening left uncounted: the first rows of a large outline need not wait for
    // them. The first that reads or writes any item's statistics counts the whole outline first
    // (items ask before every statistics access), as does the window once its rows are shown.
    void leaveStatisticsForLater() { _statisticsLeftForLater.store(true, std::memory_order_release); }
    bool hasStatisticsLeftForLater() const { return _statisticsLeftForLater.load(std::memory_order_acquire); }
    void countStatisticsLeftForLater()
    {
        if (hasStatisticsLeftForLater())
            countLeftStatisticsNow();
    }
    // A count of the whole outline's statistics is under way: none is left for later.
    void noteStatisticsCountedWhole() { _statisticsLeftForLater.store(false, std::memory_order_release); }
    // Whether any item of the tree held a page break when the statistics were left for later:
    // the first rows ask whether their collapsed families hold one, which without any is known
    // without counting.
    void setHadPageBreaksWhenLeft(bool any) { _hadPageBreaksWhenLeft = any; }
    bool hadPageBreaksWhenLeft() const { return _hadPageBreaksWhenLeft; }

private:
    void countLeftStatisticsNow();
    // Items registered with notice are listed as modified in the order they came, but their id
    // texts are made only when the list is read or written otherwise: an undone deletion of
    // 100,000 items spent a tenth of its time making texts that only the next save reads.
    void listIdsNotedOnAdding() const;
    void addAddedItem(OutlineItem* item);
    void rebuildOrderedLists();
    void placePendingItems();
    void compactOrderedList();
    // The raw index of a listed item in _items (holes counted), -1 when it is not there.
    std::ptrdiff_t indexInList(OutlineItem* item);
    void takeOutOfList(OutlineItem* item);
    void notePending(OutlineItem* item);
    bool moveItemBeside(OutlineItem* item, OutlineItem* target, bool asUpper, bool updateDatabase);
    // The common steps of a move: the family leaves the level table and the tree, `link` places
    // the item, and the family is filed and recorded again.
    void relinkFamily(OutlineItem* item, bool updateDatabase, const std::function<void()>& link);
    void recordBeforeMove(OutlineItem* item);
    void recordAfterMove(OutlineItem* item, OutlineItem* oldParent);
    void relist(OutlineItem* item, bool wholeFamily);
    void levelTableRemove(OutlineItem* item);
    void fileLevelTableInPieces(const std::vector<OutlineItem*>& all);

    Document* _document; // not owned
    Ref<OutlineItem> _topItem;
    // Null entries are items removed since the last read, taken out in one pass at the next.
    std::vector<OutlineItem*> _items;
    std::vector<OutlineItem*> _itemsWithoutAttributes; // derived from _items when read
    bool _withoutAttributesStale = false;
    // Registered and linked, to be spliced into _items at the next read, in order of entry.
    std::vector<OutlineItem*> _pendingItems;
    bool _listsNeedRebuild = true; // the tree changed in a way the lists cannot follow
    size_t _numberedUpTo = 0; // every entry of _items below this index carries its index
    size_t _firstHole = SIZE_MAX;
    ItemRecord _itemIdDictionary; // owns the registered items
    int _lastChangedTime = -12345;
    // Linked to nothing when entered: shown before (level 0) or after the tree.
    std::vector<OutlineItem*> _looseItemsFirst;
    std::vector<OutlineItem*> _looseItemsLast;
    std::vector<std::vector<OutlineItem*>> _itemListsInLevels;
    ItemRecord _changedItemsDict;
    std::uint64_t entriesForLayout() const;
    // Until the layout first reads the records, everything in them awaits it.
    std::uint64_t _entriesLaidOut = UINT64_MAX;
    std::vector<std::pair<const OutlineItem*, bool>> _chainsReorderedKeepingLayout; // sorted
    std::uint64_t _chainsNotedAt = 0;
    ItemRecord _addedItemsDict;
    std::vector<Ref<OutlineItem>> _addedItems;
    Ref<Dictionary> _removedItemsDict;
    // The ids of items removed since the dictionary above was last read, in order: only a pane
    // or two read it, and a large deletion spent a tenth of its time filling it for no one.
    mutable std::vector<Value> _removedIdsToList;
    ItemRecord _removedItemsParentsDict;
    ItemRecord _valueChangedItemsDict;
    Ref<Dictionary> _modifiedItemsListForDifferentialSave;
    // Ids already in the dictionary above as of its change count: a command storing several
    // values of each of many items records each item once, not once per value. A flat table: a
    // node per id cost a cache miss or two at every look-up, and every command on 100,000 items
    // looks each one up.
    IdTable _modifiedIdsRecorded;
    mutable std::uint64_t _modifiedIdsRecordedAt = 0;
    // Ids (with the id values to list) noted on adding and not yet in the list, in order.
    mutable std::vector<std::pair<std::uint64_t, Value>> _modifiedIdsToList;
    // Each listed item with the number of its listing; _familyRuleListings keeps every listing
    // in order, unlisted ones too until the list is next read.
    std::unordered_map<OutlineItem*, std::uint64_t> _familyRuleItemPlaces;
    std::vector<std::pair<OutlineItem*, std::uint64_t>> _familyRuleListings;
    std::uint64_t _nextFamilyRuleListing = 0;
    bool _familyRuleListingsStale = false;
    std::vector<OutlineItem*> _itemsHaveFamilyStylesheetRules;
    // Removed items stay alive as long as the register, so that links left on them and to them
    // (undo keeps removed items with their links) never dangle.
    std::vector<Ref<OutlineItem>> _removedItemsKept;
    std::atomic<bool> _statisticsLeftForLater {false};
    bool _hadPageBreaksWhenLeft = true;
    // Held while statistics left for later are counted: another thread asking then waits for them.
    std::mutex _statisticsCountLock;
};

namespace level_table {
// Whether a large register's level table is rebuilt in pieces on several cores (the quick route)
// or in one pass (the plain one). For tests.
inline RouteSwitch quickRoute;
} // namespace level_table

} // namespace ziv
