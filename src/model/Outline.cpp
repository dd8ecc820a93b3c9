#include "model/Outline.h"

#include "model/AttributedItem.h"
#include "model/Document.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/ModelServices.h"
#include "model/OutlineLifetime.h"
#include "platform/services/ParallelWork.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/ThreadScope.h"
#include "toolbox/Utilities.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <system_error>
#include <utility>

namespace ziv {

namespace {

QString idString(std::uint64_t id)
{
    return QString::number(id);
}

bool removedIdsListedWhenRead = true;
bool addedIdsListedWhenRead = true;

// The outline whose left statistics this thread is counting: the count asks the items for their
// statistics too, and finds itself under way.
class StatisticsCounting : public ThreadScope<StatisticsCounting, const Outline> {
public:
    explicit StatisticsCounting(const Outline* outline)
        : ThreadScope(outline)
    {
    }
};

} // namespace

// ItemRecord ------------------------------------------------------------------------------------

bool ItemRecord::add(OutlineItem* item)
{
    ++_entriesWritten;
    const std::uint64_t id = item->uniqueIdValue();
    auto [position, inserted] = _index.emplace(id, std::uint32_t(_order.size()));
    if (!inserted) {
        _order[*position] = Ref<OutlineItem>(item);
        return false;
    }
    _order.emplace_back(item);
    return true;
}

bool ItemRecord::addIfAbsent(OutlineItem* item)
{
    ++_entriesWritten;
    const auto [position, inserted] = _index.emplace(item->uniqueIdValue(), std::uint32_t(_order.size()));
    if (inserted)
        _order.emplace_back(item);
    return inserted;
}

bool ItemRecord::remove(std::uint64_t id)
{
    const std::uint32_t* position = _index.find(id);
    if (!position)
        return false;
    ++_entriesRemoved;
    _order[*position] = nullptr;
    _index.erase(id);
    // Compact once half the slots are holes, keeping removal constant time on average.
    if (_order.size() > 32 && _index.size() < _order.size() / 2) {
        std::vector<Ref<OutlineItem>> order;
        order.reserve(_index.size());
        for (Ref<OutlineItem>& entry : _order)
            if (entry) {
                _index.assign(entry->uniqueIdValue(), std::uint32_t(order.size()));
                order.push_back(std::move(entry));
            }
        _order = std::move(order);
    }
    return true;
}

OutlineItem* ItemRecord::find(std::uint64_t id) const
{
    const std::uint32_t* position = _index.find(id);
    return position ? _order[*position].get() : nullptr;
}

void ItemRecord::findEach(std::vector<IdOrItem>& entries) const
{
    // Three steps a fixed distance apart: the id's table slot is loaded first, then read for the
    // position and the position's entry loaded, then the entry read. Each entry is replaced only
    // once both steps ahead of it have read their own ids.
    constexpr std::size_t ahead = 16;
    std::uint32_t positions[ahead];
    constexpr std::uint32_t absent = UINT32_MAX;
    const std::size_t count = entries.size();
    for (std::size_t i = 0; i < count + 2 * ahead; ++i) {
        if (i >= 2 * ahead && i - 2 * ahead < count) {
            const std::size_t at = i - 2 * ahead;
            const std::uint32_t position = positions[at % ahead];
            entries[at].item = position == absent ? nullptr : _order[position].get();
        }
        if (i >= ahead && i - ahead < count) {
            const std::size_t at = i - ahead;
            const std::uint32_t* position = _index.find(entries[at].id);
            positions[at % ahead] = position ? *position : absent;
            if (position)
                __builtin_prefetch(&_order[*position]);
        }
        if (i < count)
            if (const void* slot = _index.slotOf(entries[i].id))
                __builtin_prefetch(slot);
    }
}

void ItemRecord::clear()
{
    ++_entriesRemoved;
    _order.clear();
    _index.clear();
}

std::vector<OutlineItem*> ItemRecord::items() const
{
    std::vector<OutlineItem*> result;
    result.reserve(_index.size());
    forEach([&result](OutlineItem* item) { result.push_back(item); });
    return result;
}

// Outline ---------------------------------------------------------------------------------------

Outline::Outline(Document* document)
    : _document(document)
    , _removedItemsDict(Dictionary::create())
    , _modifiedItemsListForDifferentialSave(Dictionary::create())
{
}

namespace {
std::atomic<bool> gProcessIsEnding {false};
thread_local int gModificationRecordingPauses = 0; // pauses on this thread
bool modifiedIdsNotedOnAdding = true;
bool notingPendingWhileRebuilding = false;
} // namespace

void setModifiedIdsNotedOnAdding(bool noted)
{
    modifiedIdsNotedOnAdding = noted;
}

void setPendingNotedWhileListsAreStale(bool noted)
{
    notingPendingWhileRebuilding = noted;
}

ModificationRecordingPause::ModificationRecordingPause()
{
    ++gModificationRecordingPauses;
}

ModificationRecordingPause::~ModificationRecordingPause()
{
    --gModificationRecordingPauses;
}

bool isRecordingModifiedItems()
{
    return gModificationRecordingPauses == 0;
}

void setProcessIsEnding(bool ending)
{
    gProcessIsEnding.store(ending, std::memory_order_relaxed);
}

bool isProcessEnding()
{
    return gProcessIsEnding.load(std::memory_order_relaxed);
}

Outline::~Outline()
{
    if (isProcessEnding()) {
        // One more reference each, never given back: no item is freed, nor what it holds.
        _itemIdDictionary.forEach([](OutlineItem* item) { item->retain(); });
        for (const Ref<OutlineItem>& item : _removedItemsKept)
            item->retain();
        if (_topItem)
            _topItem->retain();
        return;
    }
    auto detach = [this](OutlineItem* item) {
        item->clearAllLinks();
        if (item->_outline == this)
            item->_outline = nullptr;
        if (item->observer() == this)
            item->setObserver(nullptr);
        if (item->_registeredIn == this)
            item->_registeredIn = nullptr;
        item->_levelTableLevel = item->_levelTableIndex = -1;
        item->_listState = OutlineItem::ListState::None;
    };
    _itemIdDictionary.forEach(detach);
    for (const Ref<OutlineItem>& item : _removedItemsKept)
        detach(item.get());
    if (_topItem)
        detach(_topItem.get());
}

void Outline::setTopItem(OutlineItem* item)
{
    if (item)
        _topItem = Ref<OutlineItem>(item);
}

const std::vector<OutlineItem*>& Outline::items()
{
    numberOrderedItems();
    return _items;
}

const std::vector<OutlineItem*>& Outline::itemsWithoutAttributes()
{
    numberOrderedItems();
    if (_withoutAttributesStale) {
        _itemsWithoutAttributes.clear();
        _itemsWithoutAttributes.reserve(_items.size());
        for (OutlineItem* item : _items)
            if (!item->isAttributeItem())
                _itemsWithoutAttributes.push_back(item);
        _withoutAttributesStale = false;
    }
    return _itemsWithoutAttributes;
}

Ref<Dictionary> Outline::itemsDictionary() const
{
    Ref<Dictionary> result = Dictionary::create();
    _itemIdDictionary.forEach([&result](OutlineItem* item) {
        result->setObject(item->copyOfItemDictionary(), idString(item->uniqueIdValue()));
    });
    return result;
}

void Outline::numberOrderedItems()
{
    if (!_listsNeedRebuild && !_pendingItems.empty())
        placePendingItems();
    if (_listsNeedRebuild)
        rebuildOrderedLists();
    else
        compactOrderedList();
}

int Outline::serialNumberOf(OutlineItem* item)
{
    numberOrderedItems();
    const std::ptrdiff_t index = item ? indexInList(item) : -1;
    return index < 0 ? 0 : int(index);
}

void Outline::countLeftStatisticsNow()
{
    if (StatisticsCounting::current() == this)
        return;
    std::lock_guard<std::mutex> hold(_statisticsCountLock);
    if (!hasStatisticsLeftForLater())
        return; // counted by the thread this one waited for
    const StatisticsCounting under(this);
    // As the opening would have counted them: the top item's family, attribute items left out.
    if (AttributedItem* top = _topItem ? _topItem->asAttributedItem() : nullptr)
        top->recursiveUpdateStatisticsFromItem(top);
    noteStatisticsCountedWhole();
}

std::ptrdiff_t Outline::indexInList(OutlineItem* item)
{
    if (item->_listState != OutlineItem::ListState::Listed || item->_registeredIn != this)
        return -1;
    const size_t cached = size_t(std::max(item->_serialNumber, 0));
    if (cached < _items.size() && _items[cached] == item)
        return std::ptrdiff_t(cached);
    // Entries below the mark carry their index, so the item lies above it: number on up to it.
    // A number set from elsewhere could hide an item below the mark; the second round catches it.
    for (int round = 0; round < 2; ++round) {
        for (size_t i = _numberedUpTo; i < _items.size(); ++i) {
            _numberedUpTo = i + 1;
            if (OutlineItem* entry = _items[i]) {
                entry->_serialNumber = int(i);
                if (entry == item)
                    return std::ptrdiff_t(i);
            }
        }
        _numberedUpTo = 0;
    }
    _numberedUpTo = _items.size();
    return -1;
}

void Outline::takeOutOfList(OutlineItem* item)
{
    if (item->_listState == OutlineItem::ListState::Pending) {
        std::erase(_pendingItems, item);
    } else if (item->_listState == OutlineItem::ListState::Listed) {
        const std::ptrdiff_t index = indexInList(item);
        if (index >= 0) {
            _items[size_t(index)] = nullptr;
            _firstHole = std::min(_firstHole, size_t(index));
            _withoutAttributesStale = true;
        }
    }
    item->_listState = OutlineItem::ListState::None;
}

void Outline::compactOrderedList()
{
    if (_firstHole >= _items.size()) {
        _firstHole = SIZE_MAX;
        return;
    }
    const auto first = _items.begin() + std::ptrdiff_t(_firstHole);
    _items.erase(std::remove(first, _items.end(), nullptr), _items.end());
    _numberedUpTo = std::min(_numberedUpTo, _firstHole);
    _firstHole = SIZE_MAX;
    _withoutAttributesStale = true;
}

namespace {

// The item that comes right before the item in outline order (an item, its attribute items, its
// children), found through the links; none for an item linked to nothing.
// The last item of the family in outline order: children come last, and attribute items may
// carry attribute items of their own.
OutlineItem* lastOfFamily(OutlineItem* item)
{
    for (;;) {
        if (OutlineItem* child = item->bottomChild())
            item = child;
        else if (OutlineItem* attribute = item->bottomAttribute())
            item = attribute;
        else
            return item;
    }
}

// The item that comes right before the item in outline order, found through the links; none for
// an item linked to nothing.
OutlineItem* predecessorInOutline(const OutlineItem* item)
{
    if (OutlineItem* parent = item->parent())
        return parent->bottomAttribute() ? lastOfFamily(parent->bottomAttribute()) : parent;
    if (OutlineItem* owner = item->attributeParent())
        return owner;
    OutlineItem* upper = item->upper();
    return upper ? lastOfFamily(upper) : nullptr;
}

} // namespace

void Outline::placePendingItems()
{
    std::vector<OutlineItem*> pending;
    pending.swap(_pendingItems);
    // Past a few hundred items (opening, a large paste) one walk of the tree costs less than the
    // splices.
    if (pending.size() > 256 || pending.size() * 8 > _items.size()) {
        _pendingItems.swap(pending);
        _listsNeedRebuild = true;
        return;
    }
    // Items that follow one another in outline order (a pasted family) go in as one block.
    std::vector<OutlineItem*> run;
    size_t runAt = 0;
    auto flush = [&] {
        if (run.empty())
            return;
        _items.insert(_items.begin() + std::ptrdiff_t(runAt), run.begin(), run.end());
        for (OutlineItem* item : run)
            item->_listState = OutlineItem::ListState::Listed;
        _numberedUpTo = std::min(_numberedUpTo, runAt);
        if (_firstHole != SIZE_MAX && _firstHole >= runAt)
            _firstHole += run.size();
        _withoutAttributesStale = true;
        ++_lastChangedTime;
        run.clear();
    };
    for (size_t next = 0; next < pending.size(); ++next) {
        OutlineItem* item = pending[next];
        if (item->_listState != OutlineItem::ListState::Pending || !isRegistered(item))
            continue;
        OutlineItem* behind = predecessorInOutline(item);
        if (behind && !run.empty() && behind == run.back()) {
            run.push_back(item);
            continue;
        }
        flush();
        const std::ptrdiff_t index = behind ? indexInList(behind) : -1;
        if (index < 0) {
            // Its place is not in the list (linked to nothing, or behind an item still to come):
            // the walk of the tree finds it.
            _pendingItems.assign(pending.begin() + std::ptrdiff_t(next), pending.end());
            _listsNeedRebuild = true;
            return;
        }
        runAt = size_t(index) + 1;
        run.push_back(item);
    }
    flush();
}

void Outline::rebuildOrderedLists()
{
    std::vector<OutlineItem*> walked;
    for (OutlineItem* item : _items)
        if (item)
            item->_listState = OutlineItem::ListState::None;
    for (OutlineItem* item : _pendingItems)
        item->_listState = OutlineItem::ListState::None;
    // Its room goes too: an opening notes every item read here, a word each.
    std::vector<OutlineItem*>().swap(_pendingItems);
    // Without loose items to put first, the walk fills the list itself: an opening's million
    // items are never listed twice at once.
    const bool walkIntoList = _looseItemsFirst.empty();
    if (walkIntoList) {
        _items.clear();
        _items.reserve(std::size_t(registeredCount()) + _looseItemsLast.size());
    }
    std::vector<OutlineItem*>& reached = walkIntoList ? _items : walked;
    if (_topItem) {
        if (!walkIntoList)
            walked.reserve(std::size_t(registeredCount()));
        _topItem->walkFamilies(_topItem.get(), true, [&](OutlineItem* item, bool) {
            if (isRegistered(item) && item->_listState != OutlineItem::ListState::Listed) {
                reached.push_back(item);
                item->_listState = OutlineItem::ListState::Listed; // marks it reached
            }
            return OutlineItem::WalkStep::Continue;
        });
    }
    if (!walkIntoList) {
        _items.clear();
        _items.reserve(walked.size() + _looseItemsFirst.size() + _looseItemsLast.size());
    }
    auto addLoose = [&](OutlineItem* item) {
        if (isRegistered(item) && item->_listState != OutlineItem::ListState::Listed) {
            item->_listState = OutlineItem::ListState::Listed;
            _items.push_back(item);
        }
    };
    for (auto it = _looseItemsFirst.rbegin(); it != _looseItemsFirst.rend(); ++it)
        addLoose(*it);
    if (!walkIntoList)
        _items.insert(_items.end(), walked.begin(), walked.end());
    for (OutlineItem* item : _looseItemsLast)
        addLoose(item);

    int serialNumber = 0;
    for (OutlineItem* item : _items)
        item->_serialNumber = serialNumber++;
    // Made when first asked for: a second list of a million items that nothing may read.
    std::vector<OutlineItem*>().swap(_itemsWithoutAttributes);
    _withoutAttributesStale = true;
    _numberedUpTo = _items.size();
    _firstHole = SIZE_MAX;
    _listsNeedRebuild = false;
}

void Outline::addItem(OutlineItem* item, bool notify, bool updateDatabase)
{
    if (!item || isRegistered(item))
        return;
    const std::uint64_t id = item->uniqueIdValue();
    // One lookup both checks the id and records the item: opening registers a million of them.
    const bool recorded = id != 0 && _itemIdDictionary.addIfAbsent(item);
    if (id != 0 && !recorded) {
        // Registering a second item under a taken id would drop one of the two from every
        // dictionary keyed by id, and from the saved items.
        const Value fresh = Value::unsignedInteger(randomIdWithObject(item, std::rand()));
        ADVANCED_LOG("*** addItem: the unique id %@ is already registered; the added item gets the new id %@",
            item->uniqueId(), fresh);
        item->setObjectNoValueChange(fresh, KeyUniqueId, FieldItem);
    }
    // Items read from a package are filed once their levels are known (every reading ends with
    // updateLevelTable): filed now, each would go under level 0 first, and that level's list
    // would keep room for all of them.
    if (!item->isAttributeItem() && !(_document && _document->isMakingStoredItems()))
        AddItemToLevelTable(item);
    if (!item->outline())
        item->setOutline(this);
    const bool hasId = item->uniqueIdValue() != 0;
    if (hasId) {
        item->_registeredIn = this;
        if (!recorded)
            _itemIdDictionary.add(item);
    }
    if (updateDatabase)
        insertItemToList(item);
    else if (hasId && item->_listState == OutlineItem::ListState::None)
        notePending(item);
    if (notify && hasId) {
        addAddedItem(item);
        // Noted as addModifiedItem notes an id, so that the item's next changes (its deletion by
        // an undo among them) find it listed without looking its text up.
        Dictionary& modified = *_modifiedItemsListForDifferentialSave;
        const std::uint64_t added = item->uniqueIdValue();
        if (!modifiedIdsNotedOnAdding) {
            listIdsNotedOnAdding();
            modified.setObject(item->uniqueId(), idString(added));
        } else {
            if (modified.changeCount() != _modifiedIdsRecordedAt)
                _modifiedIdsRecorded.clear();
            if (addedIdsListedWhenRead) {
                // Listed again when it was listed already, as setting the entry would leave it.
                _modifiedIdsToList.emplace_back(added, item->uniqueId());
            } else {
                listIdsNotedOnAdding();
                modified.setObject(item->uniqueId(), idString(added));
            }
            _modifiedIdsRecorded.emplace(added, 0);
            _modifiedIdsRecordedAt = modified.changeCount();
        }
    }
    item->setObserver(this);
    item->setAction(&ItemObserver::addValueChangedItem);
    item->setActionForModification(&ItemObserver::addModifiedItem);
}

const std::vector<OutlineItem*>& Outline::itemsHaveFamilyStylesheetRules()
{
    if (_familyRuleListingsStale) {
        // A listing stands while its item keeps that number: unlisting drops it, and listing
        // again gives the item a new one at the end.
        std::erase_if(_familyRuleListings, [this](const std::pair<OutlineItem*, std::uint64_t>& listing) {
            const auto found = _familyRuleItemPlaces.find(listing.first);
            return found == _familyRuleItemPlaces.end() || found->second != listing.second;
        });
        _itemsHaveFamilyStylesheetRules.clear();
        _itemsHaveFamilyStylesheetRules.reserve(_familyRuleListings.size());
        for (const auto& listing : _familyRuleListings)
            _itemsHaveFamilyStylesheetRules.push_back(listing.first);
        _familyRuleListingsStale = false;
    }
    return _itemsHaveFamilyStylesheetRules;
}

void Outline::noteFamilyStylesheetRules(OutlineItem* item, bool has)
{
    if (!has) {
        if (_familyRuleItemPlaces.erase(item))
            _familyRuleListingsStale = true;
        return;
    }
    const auto [found, added] = _familyRuleItemPlaces.try_emplace(item, _nextFamilyRuleListing);
    if (!added)
        return;
    _familyRuleListings.emplace_back(item, _nextFamilyRuleListing++);
    _familyRuleListingsStale = true;
}

void Outline::setRemovedIdsListedWhenRead(bool whenRead)
{
    removedIdsListedWhenRead = whenRead;
}

const Ref<Dictionary>& Outline::removedItemsIDs() const
{
    // Listed in the order of removal, each as its item's pointer dictionary names it.
    for (const Value& id : _removedIdsToList)
        _removedItemsDict->setObject(Dictionary::create({{PointerID, id}}), idString(id.toUInt64()));
    _removedIdsToList.clear();
    return _removedItemsDict;
}

void Outline::removeItem(OutlineItem* item, bool notify, bool updateDatabase)
{
    if (!isRegistered(item))
        return;
    Ref<OutlineItem> keep(item);
    if (notify) {
        if (removedIdsListedWhenRead)
            _removedIdsToList.push_back(item->uniqueId());
        else
            _removedItemsDict->setObject(item->pointerDictionary(), idString(item->uniqueIdValue()));
        if (OutlineItem* parent = item->parentStored()) {
            _changedItemsDict.add(parent);
            _removedItemsParentsDict.add(parent);
        }
    }
    removeItemFromLevelTable(item);
    // The lists hold registered items only, whatever the flag.
    takeOutOfList(item);
    if (updateDatabase) {
        std::erase(_looseItemsFirst, item);
        std::erase(_looseItemsLast, item);
        ++_lastChangedTime;
        noteFamilyStylesheetRules(item, false);
    }
    _itemIdDictionary.remove(item->uniqueIdValue());
    item->_registeredIn = nullptr;
    if (!item->_keptAfterRemoval) {
        item->_keptAfterRemoval = true;
        _removedItemsKept.push_back(keep);
    }
}

void Outline::insertItemToList(OutlineItem* item)
{
    if (!item)
        return;
    // The item is spliced in at the next read, behind the item that precedes it in outline order;
    // what is checked here is that this place can be found.
    if (isRegistered(item) && item->_listState == OutlineItem::ListState::None)
        notePending(item);
    if (OutlineItem* parent = item->parent()) {
        OutlineItem* behind = parent->bottomAttribute() ? parent->bottomAttribute() : parent;
        if (!isRegistered(behind)) {
            ADVANCED_LOG(parent->bottomAttribute() ? "*** insertItemToList: void bottom attribute parent"
                                                   : "*** insertItemToList: void parent");
            return;
        }
        if (parent->isAttributeItem()) {
            ADVANCED_LOG("*** insertItemToList: void parent without attribute");
            return;
        }
        ++_lastChangedTime;
    } else if (OutlineItem* owner = item->attributeParent()) {
        if (!isRegistered(owner)) {
            ADVANCED_LOG("*** insertItemToList: void attribute parent");
            return;
        }
        ++_lastChangedTime;
    } else if (OutlineItem* upper = item->upper()) {
        OutlineItem* last = upper;
        while (last->bottomChild())
            last = last->bottomChild();
        OutlineItem* behind = last->bottomAttribute() ? last->bottomAttribute() : last;
        const bool placed = isRegistered(behind);
        if (!placed)
            ADVANCED_LOG("*** insertItemToList: void upper");
        if (!item->isAttributeItem() && (!isRegistered(last) || last->isAttributeItem())) {
            ADVANCED_LOG("*** insertItemToList: void upper attribute");
            return;
        }
        if (placed)
            ++_lastChangedTime;
    } else {
        if (item->indentLevel() == 0) {
            _looseItemsFirst.push_back(item);
        } else {
            ADVANCED_LOG("*** insertItemToList: added something strange.");
            _looseItemsLast.push_back(item);
        }
        _listsNeedRebuild = true;
        ++_lastChangedTime;
    }
}

void Outline::reconstructSerializedItemsIDs()
{
    ++_lastChangedTime;
    _looseItemsFirst.clear();
    _looseItemsLast.clear();
    rebuildOrderedLists();
}

void Outline::updateOrderedLists()
{
    ++_lastChangedTime;
    numberOrderedItems();
}

void Outline::notePending(OutlineItem* item)
{
    // Lists that are rebuilt from the tree at their next read drop whatever was noted, so nothing
    // is: an opening registers a million items while its lists wait for the tree, and its list
    // of them took a word each, at the moment the opening held the most.
    if (_listsNeedRebuild && !notingPendingWhileRebuilding)
        return;
    item->_listState = OutlineItem::ListState::Pending;
    _pendingItems.push_back(item);
}

OutlineItem* Outline::itemWithUniqueID(const Value& uniqueId) const
{
    if (uniqueId.isNil())
        return nullptr;
    return _itemIdDictionary.find(uniqueId.toUInt64());
}

OutlineItem* Outline::itemWithPointer(const Ref<Dictionary>& pointer) const
{
    if (!pointer || pointer->isEmpty())
        return nullptr;
    if (OutlineItem* item = itemWithUniqueID(pointer->objectForKey(PointerID)))
        return item;
    Ref<Dictionary> fileInfo = pointer->dictionaryForKey(PointerFileInfo);
    if (!fileInfo)
        return nullptr;
    const QString path = model_services::pathFromResourceLocation(fileInfo);
    if (path.isEmpty() || !ModelHooks::openDocumentOutline())
        return nullptr;
    Outline* other = ModelHooks::openDocumentOutline()(path);
    if (!other || other == this)
        return nullptr;
    Ref<Dictionary> local = pointer->mutableCopy();
    local->removeObjectForKey(PointerFileInfo);
    return other->itemWithPointer(local);
}

Ref<Array> Outline::outlineArray() const
{
    Ref<Array> array = Array::create();
    if (_topItem)
        _topItem->recursiveCreateOutlineArray(*array);
    return array;
}

// Level table -----------------------------------------------------------------------------------

void Outline::levelTableRemove(OutlineItem* item)
{
    const int level = item->_levelTableLevel;
    const int index = item->_levelTableIndex;
    if (level < 0 || size_t(level) >= _itemListsInLevels.size())
        return;
    std::vector<OutlineItem*>& bucket = _itemListsInLevels[size_t(level)];
    if (index < 0 || size_t(index) >= bucket.size() || bucket[size_t(index)] != item)
        return;
    bucket[size_t(index)] = bucket.back();
    bucket[size_t(index)]->_levelTableIndex = index;
    bucket.pop_back();
    item->_levelTableLevel = item->_levelTableIndex = -1;
}

void Outline::AddItemToLevelTable(OutlineItem* item)
{
    if (!item || item->indentLevel() < 0)
        return;
    // An item is filed under one level only: entering it again moves it.
    levelTableRemove(item);
    const size_t level = size_t(item->indentLevel());
    if (_itemListsInLevels.size() <= level)
        _itemListsInLevels.resize(level + 1);
    item->_levelTableLevel = int(level);
    item->_levelTableIndex = int(_itemListsInLevels[level].size());
    _itemListsInLevels[level].push_back(item);
}

void Outline::removeItemFromLevelTable(OutlineItem* item)
{
    if (item)
        levelTableRemove(item);
}

namespace {

// Items a piece of the level table's rebuilding files, and the fewest items rebuilt in pieces:
// at an opening the table is rebuilt over every item, each met cold, which on one thread held the
// first rows up by a few hundredths of a second at a million items.
constexpr std::size_t kLevelTablePieceItems = 32768;

} // namespace

void Outline::updateLevelTable()
{
    for (auto& bucket : _itemListsInLevels) {
        for (OutlineItem* item : bucket)
            item->_levelTableLevel = item->_levelTableIndex = -1;
        bucket.clear();
    }
    // Attribute items stay out, as when they are registered and moved, so that a level's count
    // does not depend on whether the table was rebuilt. Each level gets its room at once, not
    // twice what it needs as it grows.
    const std::vector<OutlineItem*>& all = items();
    if (level_table::quickRoute() && all.size() >= 2 * kLevelTablePieceItems) {
        fileLevelTableInPieces(all);
        return;
    }
    std::vector<size_t> counts;
    for (OutlineItem* item : all)
        if (!item->isAttributeItem() && item->indentLevel() >= 0) {
            const size_t level = size_t(item->indentLevel());
            if (counts.size() <= level)
                counts.resize(level + 1);
            ++counts[level];
        }
    if (_itemListsInLevels.size() < counts.size())
        _itemListsInLevels.resize(counts.size());
    for (size_t level = 0; level < counts.size(); ++level)
        _itemListsInLevels[level].reserve(counts[level]);
    for (OutlineItem* item : all)
        if (!item->isAttributeItem())
            AddItemToLevelTable(item);
}

// The table filed as one pass in register order files it: each piece counts its items per level,
// the counts of the pieces before it give each of its items its place, and the pieces then file
// their items at those places at once. The register lists each item once, so no item is filed
// twice and the pieces write apart.
void Outline::fileLevelTableInPieces(const std::vector<OutlineItem*>& all)
{
    const std::size_t pieces = (all.size() + kLevelTablePieceItems - 1) / kLevelTablePieceItems;
    auto filed = [](const OutlineItem* item) { return !item->isAttributeItem() && item->indentLevel() >= 0; };
    std::vector<std::vector<std::size_t>> counts(pieces);
    runPiecesInParallel(pieces, [&](std::size_t piece) {
        std::vector<std::size_t>& own = counts[piece];
        const std::size_t end = std::min(all.size(), (piece + 1) * kLevelTablePieceItems);
        for (std::size_t at = piece * kLevelTablePieceItems; at < end; ++at)
            if (const OutlineItem* item = all[at]; filed(item)) {
                const std::size_t level = std::size_t(item->indentLevel());
                if (own.size() <= level)
                    own.resize(level + 1);
                ++own[level];
            }
    });
    // Each piece's counts become where its items of each level start.
    std::size_t levels = 0;
    for (const auto& own : counts)
        levels = std::max(levels, own.size());
    std::vector<std::size_t> totals(levels, 0);
    for (auto& own : counts) {
        own.resize(levels, 0);
        for (std::size_t level = 0; level < levels; ++level)
            totals[level] += std::exchange(own[level], totals[level]);
    }
    if (_itemListsInLevels.size() < levels)
        _itemListsInLevels.resize(levels);
    for (std::size_t level = 0; level < levels; ++level)
        _itemListsInLevels[level].resize(totals[level]);
    runPiecesInParallel(pieces, [&](std::size_t piece) {
        std::vector<std::size_t>& next = counts[piece];
        const std::size_t end = std::min(all.size(), (piece + 1) * kLevelTablePieceItems);
        for (std::size_t at = piece * kLevelTablePieceItems; at < end; ++at)
            if (OutlineItem* item = all[at]; filed(item)) {
                const std::size_t level = std::size_t(item->indentLevel());
                const std::size_t index = next[level]++;
                item->_levelTableLevel = int(level);
                item->_levelTableIndex = int(index);
                _itemListsInLevels[level][index] = item;
            }
    });
}

unsigned Outline::maxLevel() const
{
    unsigned level = 0;
    while (level < _itemListsInLevels.size() && !_itemListsInLevels[level].empty())
        ++level;
    return level;
}

unsigned Outline::countForLevel(int level) const
{
    if (level < 0 || size_t(level) >= _itemListsInLevels.size())
        return 0;
    return unsigned(_itemListsInLevels[size_t(level)].size());
}

std::vector<OutlineItem*> Outline::itemsForLevel(int level) const
{
    if (level < 0 || size_t(level) >= _itemListsInLevels.size())
        return {};
    return _itemListsInLevels[size_t(level)];
}

// Change records --------------------------------------------------------------------------------

void Outline::addChangedItems(const std::vector<OutlineItem*>& items)
{
    for (OutlineItem* item : items)
        if (item)
            _changedItemsDict.add(item);
}

void Outline::addAddedItems(const std::vector<OutlineItem*>& items)
{
    // A change of a top item's rules adds its whole family, 100,000 items at once, each a cache
    // miss for its id and one for its place in either table. The tables are sized once, so the
    // places stay put, and both are loaded a few items ahead.
    const bool many = items.size() > 64;
    if (many) {
        _addedItemsDict.reserve(std::size_t(_addedItemsDict.count()) + items.size());
        _changedItemsDict.reserve(std::size_t(_changedItemsDict.count()) + items.size());
    }
    constexpr std::size_t itemAhead = 16;
    constexpr std::size_t slotAhead = 8;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (many) {
            if (i + itemAhead < items.size() && items[i + itemAhead])
                __builtin_prefetch(items[i + itemAhead]);
            if (i + slotAhead < items.size())
                if (const OutlineItem* next = items[i + slotAhead]) {
                    const std::uint64_t id = next->uniqueIdValue();
                    __builtin_prefetch(_addedItemsDict.slotOf(id));
                    __builtin_prefetch(_changedItemsDict.slotOf(id));
                }
        }
        OutlineItem* item = items[i];
        if (!item)
            continue;
        if (_addedItemsDict.add(item))
            _addedItems.emplace_back(item);
        _changedItemsDict.add(item);
    }
}

void Outline::addAddedItem(OutlineItem* item)
{
    if (_addedItemsDict.add(item))
        _addedItems.emplace_back(item);
    _changedItemsDict.add(item);
}

void Outline::reserveForAddedItems(std::size_t count)
{
    // Callers reserve in loops (a family for each clone member): the lists keep growing by
    // doubling (as the tables do), where reserving the exact size would move them each time.
    const auto grow = [count](auto& list) {
        const std::size_t wanted = list.size() + count;
        if (wanted > list.capacity())
            list.reserve(std::max(wanted, 2 * list.capacity()));
    };
    _itemIdDictionary.reserve(std::size_t(_itemIdDictionary.count()) + count);
    _addedItemsDict.reserve(std::size_t(_addedItemsDict.count()) + count);
    grow(_addedItems);
    _changedItemsDict.reserve(std::size_t(_changedItemsDict.count()) + count);
    _modifiedIdsRecorded.reserve(_modifiedIdsRecorded.size() + count);
    if (addedIdsListedWhenRead)
        grow(_modifiedIdsToList);
}

void Outline::listIdsNotedOnAdding() const
{
    if (_modifiedIdsToList.empty())
        return;
    Dictionary& modified = *_modifiedItemsListForDifferentialSave;
    // The noted ids stand for entries already listed: listing them keeps them noted.
    const bool inStep = modified.changeCount() == _modifiedIdsRecordedAt;
    // Sized exactly when reserved: only a list at least doubling is, so that many small
    // listings never copy it over and over.
    if (qsizetype(_modifiedIdsToList.size()) >= std::max<qsizetype>(modified.count(), 64))
        modified.reserve(modified.count() + qsizetype(_modifiedIdsToList.size()));
    for (const auto& [id, value] : _modifiedIdsToList)
        modified.setObject(value, idString(id));
    std::vector<std::pair<std::uint64_t, Value>>().swap(_modifiedIdsToList);
    if (inStep)
        _modifiedIdsRecordedAt = modified.changeCount();
}

void Outline::setAddedIdsListedWhenRead(bool whenRead)
{
    addedIdsListedWhenRead = whenRead;
}

void Outline::addValueChangedItem(Item* item)
{
    if (!item)
        return;
    if (OutlineItem* registered = _itemIdDictionary.find(item->uniqueIdValue()); registered == item)
        _valueChangedItemsDict.add(registered);
}

void Outline::addModifiedItem(Item* item)
{
    if (!item || !isRecordingModifiedItems())
        return;
    const std::uint64_t id = item->uniqueIdValue();
    Dictionary& modified = *_modifiedItemsListForDifferentialSave;
    // Any change the dictionary took from elsewhere (a clear, a save putting entries back) may
    // have dropped recorded ids: they are looked up afresh.
    if (modified.changeCount() != _modifiedIdsRecordedAt)
        _modifiedIdsRecorded.clear();
    else if (_modifiedIdsRecorded.contains(id))
        return;
    if (_itemIdDictionary.find(id) != item)
        return;
    listIdsNotedOnAdding();
    modified.setObject(item->uniqueId(), idString(id));
    _modifiedIdsRecorded.emplace(id, 0);
    _modifiedIdsRecordedAt = modified.changeCount();
}

namespace {

// Lists of modified items at least this long are freed on a thread of their own.
constexpr qsizetype kModifiedListFreedAsideFrom = 65536;

// One list at a time: the next waits for the last to be gone, so that memory is never held for
// more than one. Held in a function's static, so the program's end waits for the last.
class ModifiedListsFreedAside {
public:
    ~ModifiedListsFreedAside() { wait(); }

    void free(Ref<Dictionary>&& list)
    {
        wait();
        try {
            _running = std::async(std::launch::async, [held = std::move(list)]() mutable { held = nullptr; });
        } catch (const std::system_error&) {
            // No thread to be had: the list was freed here, with the task that held it.
        }
    }

    void wait()
    {
        if (_running.valid())
            _running.get();
    }

private:
    std::future<void> _running;
};

ModifiedListsFreedAside& modifiedListsFreedAside()
{
    static ModifiedListsFreedAside freedAside;
    return freedAside;
}

} // namespace

void Outline::clearModifiedItemsList()
{
    std::vector<std::pair<std::uint64_t, Value>>().swap(_modifiedIdsToList);
    Ref<Dictionary>& list = _modifiedItemsListForDifferentialSave;
    if (list->count() < kModifiedListFreedAsideFrom || isProcessEnding()) {
        list->removeAllObjects();
        return;
    }
    // Nothing holds the list but the outline (readers copy it): a fresh one takes its place.
    Ref<Dictionary> full = std::exchange(list, Dictionary::create());
    if (full->referenceCount() > 1) {
        list = std::move(full);
        list->removeAllObjects();
        return;
    }
    modifiedListsFreedAside().free(std::move(full));
    // The ids noted as listed were of the list that went; the new one starts its count afresh,
    // and a count it reaches by other hands must not make them seem listed.
    _modifiedIdsRecorded.clear();
    _modifiedIdsRecordedAt = list->changeCount();
}

void Outline::markAllItemsAsModified()
{
    listIdsNotedOnAdding();
    for (OutlineItem* item : items())
        _modifiedItemsListForDifferentialSave->setObject(item->uniqueId(), idString(item->uniqueIdValue()));
}

void Outline::validateValueChangedItems()
{
    for (OutlineItem* item : _valueChangedItemsDict.items())
        if (!isRegistered(item))
            _valueChangedItemsDict.remove(item->uniqueIdValue());
}

std::uint64_t Outline::entriesForLayout() const
{
    return _changedItemsDict.entriesWritten() + _removedItemsParentsDict.entriesWritten()
        + _addedItemsDict.entriesWritten();
}

void Outline::noteChangedItemsLaidOut()
{
    _entriesLaidOut = entriesForLayout();
    _chainsReorderedKeepingLayout.clear();
}

void Outline::noteChainsReorderedKeepingLayout(std::vector<std::pair<const OutlineItem*, bool>> chains)
{
    std::sort(chains.begin(), chains.end());
    _chainsReorderedKeepingLayout = std::move(chains);
    _chainsNotedAt = entriesForLayout();
}

bool Outline::hasChainsReorderedKeepingLayout() const
{
    return !_chainsReorderedKeepingLayout.empty() && _chainsNotedAt == entriesForLayout();
}

bool Outline::keepsLayoutAfterReordering(const OutlineItem* item) const
{
    if (!item || !hasChainsReorderedKeepingLayout())
        return false;
    const OutlineItem* owner = item->parentStored();
    const bool attributes = !owner;
    if (!owner)
        owner = item->attributeParentStored();
    return owner
        && std::binary_search(_chainsReorderedKeepingLayout.begin(), _chainsReorderedKeepingLayout.end(),
            std::pair<const OutlineItem*, bool>(owner, attributes));
}

void Outline::clearChangedItemsList()
{
    _chainsReorderedKeepingLayout.clear();
    _changedItemsDict.clear();
    clearAddedItemsList();
    _removedItemsDict->removeAllObjects();
    _removedIdsToList.clear();
    _removedItemsParentsDict.clear();
    _entriesLaidOut = entriesForLayout();
}

void Outline::clearAddedItemsList()
{
    _addedItemsDict.clear();
    _addedItems.clear();
}

// Moves -----------------------------------------------------------------------------------------

void Outline::recordBeforeMove(OutlineItem* item)
{
    if (item->upper())
        _changedItemsDict.add(item->upper());
    _changedItemsDict.add(item);
    if (item->lower())
        _changedItemsDict.add(item->lower());
}

void Outline::recordAfterMove(OutlineItem* item, OutlineItem* oldParent)
{
    if (oldParent && item->parentStored() != oldParent)
        _removedItemsParentsDict.add(oldParent);
}

void Outline::relist(OutlineItem* item, bool wholeFamily)
{
    _listsNeedRebuild = true;
    if (wholeFamily) {
        std::vector<OutlineItem*> family;
        item->recursiveCollectFamilyIDsInArray(family, item);
        for (OutlineItem* member : family)
            insertItemToList(member);
    } else {
        insertItemToList(item);
    }
    ++_lastChangedTime;
}

bool Outline::moveItemAsChildOf(OutlineItem* item, OutlineItem* target, bool updateDatabase)
{
    if (!item || !target || item == target)
        return false;
    // Under its own descendant the subtree would hang from itself, cut off from the tree.
    if (target->isLinkedBelow(item)) {
        ADVANCED_LOG("*** moveItem:asChildOf: the target lies below the moved item");
        return false;
    }
    if (item->isTopItem() || target->isAttributeItem()) {
        ADVANCED_LOG("*** moveItem:asChildOf: refused for the top item or an attribute target");
        return false;
    }
    relinkFamily(item, updateDatabase, [&] {
        // An attribute item moved among children stops being one, or its parent link is refused.
        item->setAttributeParentStored(nullptr);
        target->insertChildItem(item);
    });
    return true;
}

void Outline::relinkFamily(OutlineItem* item, bool updateDatabase, const std::function<void()>& link)
{
    recordBeforeMove(item);
    OutlineItem* oldParent = item->parentStored();
    std::vector<OutlineItem*> family;
    item->recursiveCollectFamilyIDsInArray(family, item);
    for (OutlineItem* member : family)
        removeItemFromLevelTable(member);
    item->unlinkItem();
    // Listed items change places: the lists are rebuilt from the tree when next read.
    _listsNeedRebuild = true;
    link();
    // The whole family is filed again: its members' levels follow the item's new place.
    for (OutlineItem* member : family)
        if (isRegistered(member) && !member->isAttributeItem())
            AddItemToLevelTable(member);
    if (updateDatabase)
        relist(item, true);
    recordAfterMove(item, oldParent);
}

bool Outline::moveItemAsAttributeOf(OutlineItem* item, OutlineItem* target, bool updateDatabase)
{
    if (!item || !target || item == target || item->child() || item->attribute())
        return false;
    if (item->isTopItem() || target->isLinkedBelow(item)) {
        ADVANCED_LOG("*** moveItem:asAttributeOf: refused for the top item");
        return false;
    }
    recordBeforeMove(item);
    OutlineItem* oldParent = item->parentStored();
    removeItemFromLevelTable(item);
    item->unlinkItem();
    _listsNeedRebuild = true;
    item->setParentStored(nullptr);
    target->insertAttributeItem(item);
    if (updateDatabase)
        relist(item, false);
    recordAfterMove(item, oldParent);
    return true;
}

namespace {

// Whether the item may become a sibling of the target: the top item has no siblings, an item
// placed beside its own descendant would hang from itself, and attribute items have no children.
bool canMoveBeside(OutlineItem* item, OutlineItem* target)
{
    if (!item || !target || item == target)
        return false;
    if (item->isTopItem() || target->isTopItem() || target->isLinkedBelow(item))
        return false;
    return !target->isAttributeItem() || (!item->child() && !item->attribute());
}

} // namespace

bool Outline::moveItemAsUpperOf(OutlineItem* item, OutlineItem* target, bool updateDatabase)
{
    return moveItemBeside(item, target, true, updateDatabase);
}

bool Outline::moveItemAsLowerOf(OutlineItem* item, OutlineItem* target, bool updateDatabase)
{
    return moveItemBeside(item, target, false, updateDatabase);
}

bool Outline::moveItemBeside(OutlineItem* item, OutlineItem* target, bool asUpper, bool updateDatabase)
{
    if (!canMoveBeside(item, target)) {
        if (item && target && item != target)
            ADVANCED_LOG(asUpper ? "*** moveItem:asUpperOf: refused" : "*** moveItem:asLowerOf: refused");
        return false;
    }
    relinkFamily(item, updateDatabase, [&] {
        // The item takes the target's chain before it is linked, so that an attribute item moved
        // among children (or the reverse) is not refused its first-child link half-way.
        item->setParentStored(target->parentStored());
        item->setAttributeParentStored(target->attributeParentStored());
        if (asUpper)
            target->insertUpperItem(item);
        else
            target->insertLowerItem(item);
    });
    return true;
}

bool Outline::swapSibling(OutlineItem* a, OutlineItem* b, bool updateDatabase)
{
    if (!a || !b || a == b || a->parentStored() != b->parentStored())
        return false;
    // Without a stored parent both must be attribute items of one owner; otherwise the top item
    // or detached items would be spliced into a chain they are not on.
    if (!a->parentStored()
        && (!a->attributeParentStored() || a->attributeParentStored() != b->attributeParentStored()))
        return false;
    _changedItemsDict.add(a);
    _changedItemsDict.add(b);
    _listsNeedRebuild = true;
    OutlineItem* owner = a->parentStored() ? a->parentStored() : a->attributeParentStored();
    auto firstOfChain = [&]() { return a->parentStored() ? owner->child() : owner->attribute(); };
    if (a->lower() == b) {
        b->unlinkItem();
        a->insertUpperItem(b);
    } else if (b->lower() == a) {
        a->unlinkItem();
        b->insertUpperItem(a);
    } else {
        OutlineItem* upperOfA = a->upper();
        OutlineItem* upperOfB = b->upper();
        a->unlinkItem();
        b->unlinkItem();
        if (upperOfA)
            upperOfA->insertLowerItem(b);
        else
            firstOfChain()->insertUpperItem(b);
        if (upperOfB)
            upperOfB->insertLowerItem(a);
        else
            firstOfChain()->insertUpperItem(a);
    }
    if (updateDatabase) {
        relist(a, true);
        relist(b, true);
    }
    return true;
}

} // namespace ziv
