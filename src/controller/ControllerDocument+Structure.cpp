// The parts every change of the outline's shape is built from: the bracket that recomputes
// statistics and layout once per command and registers its own opposite, deleting items with
// the records that put them back, new empty items (in every clone of their place), items
// re-created from copy nodes, and the clone counterparts that must go with a deletion.
#include "controller/RecordsFreedAside.h"
#include "controller/ControllerDocument.h"

#include "controller/CopyRecords.h"
#include "controller/ItemLookup.h"
#include "controller/RestoredRuns.h"
#include "controller/SelectionAfterChange.h"
#include "controller/SelectionEntries.h"
#include "controller/StructureSupport.h"

#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/CopyRecordData.h"
#include "model/Document.h"
#include "model/LeavingTogether.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/ParallelWork.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/text/SharedTextRuns.h"
#include "platform/values/Archiver.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/StyleSheetManager.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/Utilities.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <memory>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ziv {

using namespace structure_support;

namespace {

// A deletion's records are a private copy of the deleted items, made for its undo alone: the
// items they restore take their values as they are instead of a second copy of them (each item
// in a flat run of its own, the records keeping their dictionaries). Once given, the records hold
// values those items hold. Another part of the step can still fail after them, and the step is
// then rolled back and kept: before the rollback deletes the restored items again, the records
// are made anew from the items just as they were restored.
// Once the step that holds them is gone (replayed or dropped), the records of a large deletion
// are freed on a thread of their own: see RecordsFreedAside.
struct DeletionRecords {
    Ref<Array> records;
    bool spent = false; // given and not made anew: copied as any others from then on
    size_t items = 0; // the items the records hold

    ~DeletionRecords();
};

// The keys of every deletion's records, five to each deleted item, kept as the program's own
// texts: each record entry made and freed a copy of its key, a tenth of a large deletion.
const bool structureRecordKeysRegistered = [] {
    registerDictionaryKeys({kRecordItem, kRecordParent, kRecordAttributeParent, kRecordUpper, kRecordLower,
        kRecordTop, kRecordPositionParent, kRecordPositionIndex, kRecordPositionAttribute, kRecordDestination,
        kRecordMode});
    return true;
}();

bool structureRecordsGiven = true;

bool structureRecordsFreedAside = true;

// Below this many items a deletion's records are freed where their step goes: a thread would
// cost more.
constexpr size_t kRecordsFreedAsideFrom = 256;

// Freeing the records of 100,000 deleted items (their dictionaries, texts and the values the
// restored items no longer share) cost the main thread a tenth of the undo that restored them.
DeletionRecords::~DeletionRecords()
{
    if (!structureRecordsFreedAside || items < kRecordsFreedAsideFrom || !records || RecordsFreedAside::gone)
        return;
    static RecordsFreedAside freer;
    freer.free(std::move(records));
}

bool structureMadeItemsFlat = true;

bool structureSelectionKept = true;

bool structureShownSelectionKeptAgain = true;

bool structureOwnFieldsMadeAsStored = true;

bool structureGivenEntriesMadeFlat = true;

bool structureLeavingLinksLeft = true;

bool structureCopiedEntriesMadeFlat = true;

bool structureDeletionDataMadeAlongside = true;

bool structureGivenItemsMadeAlongside = true;

bool structureCopiedItemsMadeAlongside = true;

// Below this many items a deletion's data are made as its records are: threads would cost more.
constexpr size_t kDeletionDataAlongsideFrom = 256;
constexpr size_t kDeletionDataPerPiece = 256;
constexpr size_t kDeletionDataPieces = 4;

// The data of every item the records of `tops` will hold, made on several cores, in the order
// the records take them. Making an item's data only reads the item and what it shares with
// others (its compiled stylesheet, made ready for readers on several threads here first), and
// each copy is held by the thread that makes it until all are done. Empty when there are too
// few to be worth it.
struct DeletionData {
    std::vector<StyledItem*> items;
    std::vector<Ref<Dictionary>> data;
    size_t next = 0;

    // The data made for `item`, which must be the next item in order; made here otherwise.
    Ref<Dictionary> take(StyledItem* item, const Value& now)
    {
        if (next < items.size() && items[next] == item)
            return std::move(data[next++]);
        next = items.size(); // out of step: the rest are made as they come
        return copyRecordDataOfItem(item, true, true, true, now);
    }
};

void makeDeletionDataAlongside(const std::vector<ControllerItem*>& tops, DeletionData& made, const Value& now)
{
    if (!structureDeletionDataMadeAlongside)
        return;
    for (ControllerItem* top : tops)
        top->itemsForCopy(made.items, top);
    if (made.items.size() < kDeletionDataAlongsideFrom) {
        made.items.clear();
        return;
    }
    (void)prepareCopyRecordsOfItems(tops);
    made.data.resize(made.items.size());
    // A few long runs: the data share counted objects (compiled stylesheets, text runs, key
    // texts), and more threads counting them at once spent more on the counts than they saved.
    const size_t n = made.items.size();
    const size_t pieces = std::min<size_t>(kDeletionDataPieces, (n + kDeletionDataPerPiece - 1) / kDeletionDataPerPiece);
    runPiecesInParallel(pieces, [&](size_t piece) {
        // Kept in memory for the undo: the texts' runs are shared with the deleted items.
        SharedTextRunsScope sharedRuns;
        const size_t end = n * (piece + 1) / pieces;
        for (size_t i = n * piece / pieces; i < end; ++i)
            made.data[i] = copyRecordDataOfItem(made.items[i], true, true, true, now);
    });
}

// The item dictionary an item made from given data takes for its own: the same fields, each in a
// new dictionary of the same entries (values shared), so that the item can keep them flat while
// the record keeps its own. What the item classes take out of the data goes as it is. Null when
// some field could not be kept flat anyway: the item then takes the data as it always did.
Ref<Dictionary> ownFieldsOfGivenData(const Dictionary& data)
{
    Ref<Dictionary> own = Dictionary::create();
    bool plain = data.isMutable();
    data.forEach([&](const QString& field, const Value& value) {
        if (!plain)
            return;
        if (field == KeyStyleSheetArrayCache || field == KeyCloneOriginalItem || field == KeyCloneDescendantInfo) {
            own->setObject(value, field);
            return;
        }
        const auto* entries = value.isDictionary() ? static_cast<const Dictionary*>(value.toObjectPointer()) : nullptr;
        plain = entries && entries->isMutable() && !entries->isEmpty();
        if (plain)
            own->setObject(Dictionary::dictionaryWithDictionary(*entries), field);
    });
    return plain ? own : nullptr;
}

// The item made, when it is of the document's own class, placed in the document's outline.
Ref<ControllerItem> structureControllerItemIn(Document* document, const Ref<OutlineItem>& made)
{
    auto* item = dynamic_cast<ControllerItem*>(made.get());
    if (!item)
        return nullptr;
    if (!item->outline())
        item->setOutline(&document->outline());
    return Ref<ControllerItem>(item);
}

// An item made from its entries as a stored one is, handed the compiled stylesheet it came with
// (none when nil) as it is: one is never changed in place.
Ref<ControllerItem> structureItemMadeFromEntries(
    Document* document, std::vector<ArchiveFieldEntry>& entries, const Value& cache)
{
    Ref<OutlineItem> made = document->itemFromStoredEntries(entries);
    if (!cache.isNil()) {
        auto* styled = made ? made->asStyledItem() : nullptr;
        if (!styled)
            return nullptr;
        styled->takeStylesheetArrayCache(cache.toDictionary());
    }
    return structureControllerItemIn(document, made);
}

// An item of the document's own class taking fields no one else holds for its own. A new item's
// dates and id would go at once with the fields it was made with: the item is made bare, as a
// stored one is, when the switch is on (as it is; tests compare the two).
Ref<ControllerItem> structureItemTakingOwnFields(Document* document, Ref<Dictionary>&& own)
{
    if (structureOwnFieldsMadeAsStored && document) {
        Ref<OutlineItem> made = document->itemFromStoredDictionary(std::move(own));
        if (Ref<ControllerItem> item = structureControllerItemIn(document, made))
            return item;
        // Not an item of ours (a factory of another class): the fields go into one that is.
        own = made ? made->copyOfItemDictionary() : nullptr;
    }
    Ref<ControllerItem> item = ControllerItem::initWithDocument(document);
    item->configureWithOwnDictionary(std::move(own));
    return item;
}

// An item made from given data in its flat form at once, as an item read from a file is made
// from its entries: no dictionary of each field is made only to be flattened again. The values
// are shared with the data, which keeps its dictionaries. The compiled stylesheet is handed to
// the item as it is, as configuring it from a dictionary would take it (going through one cost
// more than making the item from its entries). Null where the data holds anything else besides
// fields, a clone's lists, or a field that could not be flat: the caller then makes the item from
// own fields.
// `entries` is room the caller keeps from one item to the next.
Ref<ControllerItem> structureItemFromGivenEntries(
    Document* document, const Dictionary& data, std::vector<ArchiveFieldEntry>& entries)
{
    if (!structureGivenEntriesMadeFlat || !structureOwnFieldsMadeAsStored || !document || !data.isMutable())
        return nullptr;
    entries.clear();
    Value cache;
    Value id;
    bool plain = true;
    data.forEach([&](const QString& field, const Value& value) {
        if (!plain)
            return;
        if (field == KeyStyleSheetArrayCache) {
            cache = value;
            plain = value.isDictionary();
            return;
        }
        const auto* fieldEntries = value.isDictionary() ? static_cast<const Dictionary*>(value.toObjectPointer()) : nullptr;
        plain = field != KeyCloneOriginalItem && field != KeyCloneDescendantInfo && fieldEntries
            && fieldEntries->isMutable() && !fieldEntries->isEmpty();
        if (!plain)
            return;
        fieldEntries->forEach([&](const QString& key, const Value& entry) {
            if (field == FieldItem) {
                // A clone's lists are read by its class while it is configured.
                plain = plain && key != KeyClones && key != KeyClone;
                if (key == KeyUniqueId)
                    id = entry;
            }
            entries.push_back({field, key, entry});
        });
    });
    if (!plain || id.isNil())
        return nullptr;
    return structureItemMadeFromEntries(document, entries, cache);
}

// The items of a large run of given nodes (an undone deletion's records; copied ones too, see
// makeCopiedItemsAlongside), made from their data on several cores before they are placed, in the order the placing walk takes the nodes: making
// an item only reads its data and shares its values, which are counted atomically, as the
// workers that decode a package make its items. Placing and registering them stays on the
// calling thread. Empty when there are too few to be worth it.
struct GivenItemsMade {
    std::vector<Dictionary*> data;
    std::vector<Ref<ControllerItem>> items;
    // What placing each item made ahead reads of it, read beside making it: whether it is
    // bookmarked. A byte each, not bits, so that the makers write apart.
    std::vector<char> bookmarked;
    // Each item's id, read beside making it (0 where none was made): the placing walk loads the
    // register's slot for an id some items ahead, where checking the id and registering the
    // item each missed the cache for every one of 100,000 items an undone deletion brings back.
    std::vector<std::uint64_t> ids;
    size_t next = 0;

    // Loads the register's slot of the item made ahead `distance` items further on, and that
    // item itself half as far on: it was made on another core, and placing it reads and links it.
    void prefetchRegistration(const Outline& register_, size_t distance) const
    {
        const size_t ahead = next + distance;
        if (ahead < ids.size() && ids[ahead])
            if (const void* slot = register_.registrationSlotOf(ids[ahead]))
                __builtin_prefetch(slot);
        const size_t near = next + distance / 2;
        if (near < items.size() && items[near]) {
            const char* const bytes = reinterpret_cast<const char*>(items[near].get());
            for (size_t at = 0; at < sizeof(ControllerItem); at += 64)
                __builtin_prefetch(bytes + at, 1);
        }
    }

    // Whether the item for `given` was made ahead (null when its data could not be made flat);
    // `given` must be the next data in order, or the rest are made as they come. `bookmark` is
    // set to whether the item made ahead is bookmarked.
    bool take(const Dictionary* given, Ref<ControllerItem>& item, bool& bookmark)
    {
        if (next < data.size() && data[next] == given) {
            bookmark = bookmarked[next] != 0;
            item = std::move(items[next++]);
            return true;
        }
        next = data.size();
        return false;
    }
};

// Whether items made ahead leave their clone originals out and are read for their bookmarks on
// the cores that make them (as they do), or on the placing thread; tests compare the two.
bool structureGivenItemsReadAlongside = true;

// The data leaves its clone original out, as the placing walk leaves it out of an item that is no
// clone before making it.
void leaveCloneOriginalOut(Dictionary& data)
{
    data.removeObjectForKey(KeyCloneOriginalItem);
    if (const Ref<Dictionary> itemField = data.dictionaryForKey(FieldItem))
        itemField->removeObjectForKey(KeyCloneOriginalItem);
}

// As recursiveCreateItemWithEnumerator walks the nodes: each node, then its attribute items,
// then its children, then its next sibling. With `leaveOut` (given data off the quick route),
// each data leaves its clone original out here; on it, the cores that make the items do.
void collectNodeData(const Ref<Array>& nodes, std::vector<Dictionary*>& data, bool leaveOut)
{
    std::vector<std::pair<const Array*, qsizetype>> frames {{nodes.get(), 0}};
    while (!frames.empty()) {
        auto& [array, index] = frames.back();
        if (index >= array->count()) {
            frames.pop_back();
            continue;
        }
        const Value& value = array->objectAtIndex(index++);
        const auto* node = value.isDictionary() ? static_cast<const Dictionary*>(value.toObjectPointer()) : nullptr;
        const Ref<Dictionary> nodeData = node ? node->dictionaryForKey(CopyNodeData) : nullptr;
        if (!nodeData)
            continue;
        if (leaveOut)
            leaveCloneOriginalOut(*nodeData);
        data.push_back(nodeData.get());
        const Ref<Array> children = node->arrayForKey(CopyNodeChild);
        const Ref<Array> attributes = node->arrayForKey(CopyNodeAttributes);
        if (children && !children->isEmpty())
            frames.emplace_back(children.get(), 0);
        if (attributes && !attributes->isEmpty())
            frames.emplace_back(attributes.get(), 0);
    }
}

// Below this many nodes the items are made as they are placed: threads would cost more.
constexpr size_t kGivenItemsAlongsideFrom = 256;
constexpr size_t kGivenItemsPerPiece = 256;
constexpr size_t kGivenItemsPieces = 4;

void makeGivenItemsAlongside(Document* document, const Ref<Array>& nodes, GivenItemsMade& made)
{
    if (!structureGivenItemsMadeAlongside || !document)
        return;
    collectNodeData(nodes, made.data, !structureGivenItemsReadAlongside);
    const size_t n = made.data.size();
    if (n < kGivenItemsAlongsideFrom) {
        // Made as they are placed, which leaves each clone original out first.
        made.data.clear();
        return;
    }
    made.items.resize(n);
    made.bookmarked.assign(n, 0);
    made.ids.assign(n, 0);
    const bool readAlongside = structureGivenItemsReadAlongside;
    // A few long runs: the items share counted objects (compiled stylesheets, texts), and more
    // threads counting them at once spend more on the counts than they save.
    const size_t pieces = std::min<size_t>(kGivenItemsPieces, (n + kGivenItemsPerPiece - 1) / kGivenItemsPerPiece);
    runPiecesInParallel(pieces, [&](size_t piece) {
        std::vector<ArchiveFieldEntry> entries;
        const size_t end = n * (piece + 1) / pieces;
        for (size_t i = n * piece / pieces; i < end; ++i) {
            // Each data is a node's own: the piece that makes its item alone changes it.
            if (readAlongside)
                leaveCloneOriginalOut(*made.data[i]);
            made.items[i] = structureItemFromGivenEntries(document, *made.data[i], entries);
            // Only the item's own entries are read: no one else holds it yet.
            if (readAlongside && made.items[i])
                made.bookmarked[i] = made.items[i]->boolForKey(KeyBookmark, FieldItem) ? 1 : 0;
            if (made.items[i])
                made.ids[i] = made.items[i]->uniqueIdValue();
        }
    });
}

// An item made in its flat form at once from a copy of data others hold (the pasteboard's
// records): each value is copied on its way into the item's entries, where a copy of the whole
// data made a dictionary of each field only for the item to flatten it again. The id and the
// clone original are left out as the copy would have them removed; the compiled stylesheet and
// the clone records go through a dictionary, as the item classes take them out of one. Null
// where the data holds anything else that only a dictionary keeps (a clone's lists, a field that
// is no dictionary or is empty or would be): the caller then copies the data whole. An item that
// needs a new id takes `drawnId` when it is given, drawn by the caller in the order of the items.
Ref<ControllerItem> structureItemFromCopiedEntries(Document* document, const Dictionary& data, bool updateID,
    bool makeClone, std::vector<ArchiveFieldEntry>& entries, const Value& drawnId = Value())
{
    if (!structureCopiedEntriesMadeFlat || !structureOwnFieldsMadeAsStored || !document)
        return nullptr;
    entries.clear();
    Value cache;
    Value id;
    // What the item classes take out of the dictionary an item is made with.
    std::vector<std::pair<QString, Value>> taken;
    bool plain = true;
    size_t itemFieldEnd = SIZE_MAX; // where the item field's entries end
    {
        // As the copy of the whole data shares the texts' runs.
        SharedTextRunsScope sharedRuns;
        data.forEach([&](const QString& field, const Value& value) {
            if (!plain)
                return;
            if (field == KeyStyleSheetArrayCache) {
                // Frozen and shared by identity, as the whole copy keeps it.
                cache = value;
                plain = value.isDictionary();
                return;
            }
            if (field == KeyCloneOriginalItem && !makeClone)
                return;
            if (field == KeyCloneOriginalItem || field == KeyCloneDescendantInfo) {
                taken.emplace_back(field, value.deepCopy());
                return;
            }
            const auto* fieldEntries
                = value.isDictionary() ? static_cast<const Dictionary*>(value.toObjectPointer()) : nullptr;
            plain = fieldEntries != nullptr;
            if (!plain)
                return;
            const size_t fieldStart = entries.size();
            const bool isItemField = field == FieldItem;
            fieldEntries->forEach([&](const QString& key, const Value& entry) {
                if (isItemField) {
                    plain = plain && key != KeyClones && key != KeyClone;
                    if (key == KeyUniqueId) {
                        if (updateID)
                            return;
                        id = entry;
                    }
                    if (key == KeyCloneOriginalItem && !makeClone)
                        return;
                }
                entries.push_back({field, key, entry.deepCopy()});
            });
            plain = plain && entries.size() > fieldStart;
            if (isItemField)
                itemFieldEnd = entries.size();
        });
    }
    if (!plain || itemFieldEnd == SIZE_MAX)
        return nullptr;
    if (id.isNil()) {
        // Drawn as a new item draws it, and last among the item field's entries, where setting
        // it on the copied fields put it.
        id = drawnId.isNil() ? Value::unsignedInteger(randomIdWithObject(nullptr, std::rand())) : drawnId;
        entries.insert(entries.begin() + qsizetype(itemFieldEnd), {FieldItem, KeyUniqueId, id});
    }
    if (taken.empty())
        return structureItemMadeFromEntries(document, entries, cache);
    // The item takes the clone records (and the stylesheet) out of the dictionary it is made
    // with; its entries then replace what is left of that dictionary.
    Ref<Dictionary> start = Dictionary::create({{FieldItem, Value(Dictionary::create({{KeyUniqueId, id}}))}});
    if (!cache.isNil())
        start->setObject(cache, KeyStyleSheetArrayCache);
    for (const auto& [field, value] : taken)
        start->setObject(value, field);
    Ref<OutlineItem> made = document->itemFromStoredDictionary(std::move(start));
    auto* styled = made ? made->asStyledItem() : nullptr;
    if (!styled || (!cache.isNil() && styled->stylesheetArrayCache().get() != cache.toObjectPointer())
        || !made->configureWithStoredEntries(entries))
        return nullptr;
    return structureControllerItemIn(document, made);
}

// The items of a large paste of data others hold (the pasteboard's records), made flat from
// copies of the data's values on several cores before they are placed, in the order the placing
// walk takes the nodes: making one only reads its data, shares what the copy shares by identity
// (counted atomically) and copies the rest. The new ids are drawn here first, in that order, as
// placing the items one by one draws them. An item whose data cannot be made flat is left null
// and made as it is placed. Empty when there are too few to be worth it.
void makeCopiedItemsAlongside(
    Document* document, const Ref<Array>& nodes, bool updateID, bool makeClone, GivenItemsMade& made)
{
    if (!structureCopiedItemsMadeAlongside || !structureCopiedEntriesMadeFlat || !structureOwnFieldsMadeAsStored
        || !document)
        return;
    collectNodeData(nodes, made.data, false);
    const size_t n = made.data.size();
    if (n < kGivenItemsAlongsideFrom) {
        made.data.clear();
        return;
    }
    // Null for data made from a copy of it whole as it is placed (no item field, or a clone's
    // list): the cores leave those alone.
    std::vector<const Dictionary*> itemFields(n, nullptr);
    std::vector<Value> drawn(n);
    for (size_t i = 0; i < n; ++i) {
        const Ref<Dictionary> original = made.data[i]->dictionaryForKey(FieldItem);
        if (!original || original->containsKey(KeyClones))
            continue;
        itemFields[i] = original.get();
        if (updateID || original->objectForKey(KeyUniqueId).isNil())
            drawn[i] = Value::unsignedInteger(randomIdWithObject(nullptr, std::rand()));
    }
    made.items.resize(n);
    made.bookmarked.assign(n, 0);
    const size_t pieces = std::min<size_t>(kGivenItemsPieces, (n + kGivenItemsPerPiece - 1) / kGivenItemsPerPiece);
    runPiecesInParallel(pieces, [&](size_t piece) {
        std::vector<ArchiveFieldEntry> entries;
        const size_t end = n * (piece + 1) / pieces;
        for (size_t i = n * piece / pieces; i < end; ++i) {
            if (!itemFields[i])
                continue;
            made.items[i] = structureItemFromCopiedEntries(document, *made.data[i], updateID, makeClone, entries, drawn[i]);
            // Only the item's own entries are read: no one else holds it yet.
            if (made.items[i])
                made.bookmarked[i] = made.items[i]->boolForKey(KeyBookmark, FieldItem) ? 1 : 0;
        }
    });
}

// The dictionary or array a value holds, and one held under a key, looked at without a handle:
// valid while their holder is left as it is.
const Dictionary* heldDictionary(const Value& value)
{
    return value.isDictionary() ? static_cast<const Dictionary*>(value.toObjectPointer()) : nullptr;
}

const Dictionary* dictionaryIn(const Dictionary& holder, const QString& key)
{
    return holder.readObjectForKey(key, [](const Value& held) { return heldDictionary(held); });
}

const Array* arrayIn(const Dictionary& holder, const QString& key)
{
    return holder.readObjectForKey(key, [](const Value& held) {
        return held.isArray() ? static_cast<const Array*>(held.toObjectPointer()) : nullptr;
    });
}

// The unique id of a copy node, as the item made from it has it.
Value structureNodeId(const Value& node)
{
    const Dictionary* dictionary = heldDictionary(node);
    const Dictionary* data = dictionary ? dictionaryIn(*dictionary, CopyNodeData) : nullptr;
    const Dictionary* itemField = data ? dictionaryIn(*data, FieldItem) : nullptr;
    return itemField ? itemField->objectForKey(KeyUniqueId) : Value();
}

// The records whose items stand restored are made anew from them; the others were never reached
// and are as they were.
void remakeGivenRecords(const Outline& register_, DeletionRecords& state)
{
    for (const Value& value : *state.records) {
        const Ref<Dictionary> record = value.toDictionary();
        const Ref<Array> nodes = record ? record->arrayForKey(kRecordItem) : nullptr;
        if (!nodes || nodes->isEmpty())
            continue;
        std::vector<ControllerItem*> items;
        for (const Value& node : *nodes) {
            const Value id = structureNodeId(node);
            auto* item = id.isNil() ? nullptr : static_cast<ControllerItem*>(register_.itemWithUniqueID(id));
            if (item && !item->isDeleted())
                items.push_back(item);
        }
        if (items.empty())
            continue;
        if (qsizetype(items.size()) != nodes->count()) {
            state.spent = true;
            continue;
        }
        Ref<Array> fresh = Array::create();
        {
            SharedTextRunsScope sharedRuns;
            for (ControllerItem* item : items)
                item->recursiveItemArrayForCopy(*fresh, item, true, true, true);
        }
        record->setObject(fresh, kRecordItem);
    }
}

} // namespace

void structure_support::setDeletionRecordsGiven(bool given)
{
    structureRecordsGiven = given;
}

void structure_support::setGivenItemsMadeAlongside(bool alongside)
{
    structureGivenItemsMadeAlongside = alongside;
}

void structure_support::setCopiedItemsMadeAlongside(bool alongside)
{
    structureCopiedItemsMadeAlongside = alongside;
}

void structure_support::setGivenItemsReadAlongside(bool alongside)
{
    structureGivenItemsReadAlongside = alongside;
}

void structure_support::setDeletionRecordsFreedAside(bool aside)
{
    structureRecordsFreedAside = aside;
}

void structure_support::setDeletionDataMadeAlongside(bool alongside)
{
    structureDeletionDataMadeAlongside = alongside;
}

void structure_support::setMadeItemsFlat(bool flat)
{
    structureMadeItemsFlat = flat;
}

void structure_support::setUnchangedSelectionKept(bool kept)
{
    structureSelectionKept = kept;
}

void structure_support::setShownSelectionKeptAgain(bool kept)
{
    structureShownSelectionKeptAgain = kept;
}

void structure_support::setOwnFieldsMadeAsStored(bool stored)
{
    structureOwnFieldsMadeAsStored = stored;
}

void structure_support::setGivenEntriesMadeFlat(bool flat)
{
    structureGivenEntriesMadeFlat = flat;
}

void structure_support::setLeavingItemsLinksLeft(bool left)
{
    structureLeavingLinksLeft = left;
}

void structure_support::setCopiedEntriesMadeFlat(bool flat)
{
    structureCopiedEntriesMadeFlat = flat;
}

namespace {
bool structureSerialsReadOnce = true;
} // namespace

bool structure_support::serialsReadOnce()
{
    return structureSerialsReadOnce;
}

void structure_support::setSerialsReadOnce(bool once)
{
    structureSerialsReadOnce = once;
}

// --- Small helpers of the structure groups ---

bool ControllerDocument::isReplayingUndo() const
{
    UndoManager* manager = undoManager();
    return manager && (manager->isUndoing() || manager->isRedoing());
}

ControllerItem* ControllerDocument::hoistedItem() const
{
    return _hoistHistoryArray->isEmpty() ? nullptr : itemWithPointer(_hoistHistoryArray->lastObject());
}

void ControllerDocument::setItemFlagWithUndo(ControllerItem* item, const QString& key, bool value)
{
    if (!item)
        return;
    setItemValueWithUndo(item->pointerDictionary(), key, Value(value));
}

void ControllerDocument::setItemValueWithUndo(const Ref<Dictionary>& pointer, const QString& key, const Value& value)
{
    ControllerItem* item = itemWithPointer(pointer);
    if (!item)
        return;
    // The value itself, absent included, so that undo gives back exactly what was stored.
    const Value previous = item->objectForKeyDirectly(key, FieldItem);
    registerUndo([this, pointer, key, previous] { setItemValueWithUndo(pointer, key, previous); });
    item->setObject(value, key, FieldItem);
}

Ref<Array> ControllerDocument::cloneStatesOf(const std::vector<CloneItem*>& items) const
{
    Ref<Array> states = Array::create();
    std::unordered_set<const CloneItem*> seen;
    for (CloneItem* item : items) {
        if (!item || !seen.insert(item).second || !outline().isRegistered(item))
            continue;
        Ref<Dictionary> state = item->pointerDictionary();
        const Value clones = item->objectForKeyDirectly(KeyClones, FieldItem);
        state->setObject(clones.deepCopy(), KeyClones);
        state->setObject(item->objectForKeyDirectly(KeyClone, FieldItem), KeyClone);
        states->addObject(state);
    }
    return states;
}

void ControllerDocument::restoreCloneStates(const Ref<Array>& states)
{
    if (!states || states->isEmpty())
        return;
    std::vector<CloneItem*> items;
    for (const Value& value : *states)
        if (ControllerItem* item = itemWithPointer(value.toDictionary()))
            items.push_back(item);
    const Ref<Array> current = cloneStatesOf(items);
    registerUndo([this, current] { restoreCloneStates(current); });
    for (const Value& value : *states) {
        Ref<Dictionary> state = value.toDictionary();
        ControllerItem* item = itemWithPointer(state);
        if (!item)
            continue;
        const Value clones = state->objectForKey(KeyClones).deepCopy();
        const Value clone = state->objectForKey(KeyClone);
        item->setClonedState(clone.toBool());
        item->setObjectDirectly(clone, KeyClone, FieldItem);
        item->setObjectDirectly(clones, KeyClones, FieldItem);
        item->setCloneState(clones.isArray() && !clones.toArray()->isEmpty());
        outline().addModifiedItem(item);
    }
}

ControllerItem* ControllerDocument::endEditingForStructureChange()
{
    ControllerItem* edited = editingItem();
    if (edited)
        setEditing(false, edited->pointerDictionary());
    return edited;
}

void ControllerDocument::resumeEditingAfterStructureChange(ControllerItem* item, bool scrolling)
{
    if (!item || item->isDeleted())
        return;
    setEditing(true, item->pointerDictionary());
    FieldEditor* editor = textview();
    if (!editor || editor->editingItem() != item || _cursoredField.isNull())
        return;
    std::vector<Range> ranges;
    // Held: without a stored list the answer is a new one, gone before the loop's body.
    const Ref<Array> stored = item->selectedRangesForIdentifier(_cursoredField);
    for (const Value& value : *stored)
        ranges.push_back(value.toRange());
    if (scrolling)
        editor->setSelectedRanges(ranges);
    else
        editor->setSelectedRangesWithoutScroll(ranges);
}

void ControllerDocument::runStructureCommand(const QString& undoKey, const std::function<void()>& moves)
{
    const bool flushDisabled = disableFlushWindowIfNeeded();
    ControllerItem* edited = endEditingForStructureChange();
    const Ref<Dictionary> editedPointer = edited ? edited->pointerDictionary() : nullptr;
    beginChangeOutlineStructureOnlyLayoutChangedItems(true, true);
    moves();
    endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
    if (editedPointer)
        resumeEditingAfterStructureChange(itemWithPointer(editedPointer), true);
    enableFlushWindowIf(flushDisabled);
    setUndoActionName(undoKey);
}

// --- The bracket ---

void ControllerDocument::beginChangeOutlineStructureOnlyLayoutChangedItems(
    bool onlyLayoutChangedItems, bool reconstructDisplayedItems)
{
    outline().clearChangedItemsList();
    _deletionsInChange = 0;
    _singleRemovedRow = {};
    _singleRemovedKeep = nullptr;
    // Registered before the end's undo, so replayed after it: the selection the end empties (a
    // deletion of every selected item) comes back once its items are back. Put back first, each
    // entry was looked up as missing, and the end set the whole selection again as it was shown.
    _selectionAfterChange = nullptr;
    if (UndoManager* manager = undoManager(); selection_after_change::quickRoute() && !_selectedObjects->isEmpty()
        && manager && manager->isUndoRegistrationEnabled()) {
        auto emptied = std::make_shared<Ref<Array>>();
        registerUndo([this, emptied] {
            if (const Ref<Array> entries = *emptied) {
                // As the end of the change would have set them: the entries still shown.
                std::vector<ControllerItem*> shownItems;
                const Ref<Array> shown = displayedEntriesOf(*entries, &shownItems);
                setSelectedObjectsFound(shown, &shownItems);
            }
        });
        _selectionAfterChange = std::move(emptied);
    }
    registerUndo([this, onlyLayoutChangedItems, reconstructDisplayedItems] {
        endChangeOutlineStructureOnlyLayoutChangedItems(onlyLayoutChangedItems, reconstructDisplayedItems);
    });
}

void ControllerDocument::endChangeOutlineStructureOnlyLayoutChangedItems(bool, bool reconstructDisplayedItems)
{
    const std::shared_ptr<Ref<Array>> emptiedSelection = std::exchange(_selectionAfterChange, nullptr);
    Outline& register_ = outline();
    const std::vector<OutlineItem*> changed = register_.changedItems();
    std::vector<OutlineItem*> addedList;
    for (const Ref<OutlineItem>& item : register_.addedItems())
        addedList.push_back(item.get());
    const std::vector<OutlineItem*>& added = addedList;
    const std::vector<OutlineItem*> valueChanged = register_.valueChangedItems();
    const std::vector<OutlineItem*> removedParents = register_.removedItemsParents();

    auto progress = [this](const char* key) {
        if (_outliner_document)
            _outliner_document->setProgressMessage(localizedString(QStringLiteral("GUIStrings"), QLatin1String(key)));
    };
    progress("Updating Statistics");
    std::vector<ControllerItem*> statistics;
    statistics.reserve(added.size() + valueChanged.size() + removedParents.size());
    for (const std::vector<OutlineItem*>* list : {&added, &valueChanged, &removedParents})
        for (OutlineItem* item : *list)
            if (register_.isRegistered(item))
                statistics.push_back(static_cast<ControllerItem*>(item));
    updateStatisticsForChangedItems(statistics);

    std::vector<ControllerItem*> layoutList;
    layoutList.reserve(changed.size() + removedParents.size());
    for (const std::vector<OutlineItem*>* list : {&changed, &removedParents})
        for (OutlineItem* item : *list)
            if (register_.isRegistered(item))
                layoutList.push_back(static_cast<ControllerItem*>(item));
    progress("Updating Layout");
    const bool onlyChanged = updateLayoutForChangedItems(layoutList);
    const RemovedRow removedRow = std::exchange(_singleRemovedRow, RemovedRow {});
    const Ref<OutlineItem> removedKeep = std::exchange(_singleRemovedKeep, nullptr);
    const bool oneRemoval = std::exchange(_deletionsInChange, 0) == 1 && removedRow.item && reconstructDisplayedItems
        && added.empty() && !_singleInsertedItem
        && std::all_of(removedParents.begin(), removedParents.end(), [&](OutlineItem* parent) {
               // A collapsed item's own descendants name it, deleted with them.
               return parent == removedRow.parent || static_cast<ControllerItem*>(parent)->isDeleted();
           });
    registerUndo([this, onlyChanged, reconstructDisplayedItems] {
        beginChangeOutlineStructureOnlyLayoutChangedItems(onlyChanged, reconstructDisplayedItems);
    });
    progress("Updating Layout");
    // One new item and nothing else moved: its row alone goes into the displayed items.
    ControllerItem* inserted = std::exchange(_singleInsertedItem, nullptr);
    if (inserted
        && (!reconstructDisplayedItems || added.size() != 1 || added.front() != inserted
            || !removedParents.empty()))
        inserted = nullptr;
    if (_outliner_document) {
        if (inserted)
            _outliner_document->recalculateOutlineLayoutAfterInsertionOf(inserted, onlyChanged);
        else if (oneRemoval)
            _outliner_document->recalculateOutlineLayoutAfterRemovalOf(removedRow, onlyChanged);
        else
            _outliner_document->recalculateOutlineLayoutOnlyForChangedItems(onlyChanged, reconstructDisplayedItems);
    }
    postNotification(ZiVOutlineChangeNotification);
    register_.clearChangedItemsList();

    // Setting the shown selection again rebuilds every list derived from it and, for a command
    // on 100,000 fields, cost more than the command's own refresh, in the command, its undo and
    // its redo alike. Mostly the entries are all still shown and name the items the lists
    // hold, in the order they hold them: a set would give the lists back as they are, so only
    // what a set does beyond them is done (its undo record, the flags that read the cursor, the
    // panes told). Local, so that its functions reach the selection's own lists.
    struct UnchangedSelection {
        // Whether setting the list would leave the derived lists as they are; if so, does the
        // rest of the set and answers true.
        static bool keep(ControllerDocument& c, const Ref<Array>& list)
        {
            using namespace selection_entries;
            const Array& entries = *c._selectedObjects;
            const qsizetype n = entries.count();
            if (!structureSelectionKept || n == 0 || !list || list->count() != n || c._selectedFields->count() != n
                || c._selectedItems.size() != size_t(n) || !c._selectedRows.empty() || c._selectedTexts->count() != 0)
                return false;
            if (FieldEditor* editor = c.textview(); editor && editor->editingItem())
                return false;
            QString visibleField; // the last field found shown
            QString firstField;
            bool multiFields = false;
            size_t itemFields = 0;
            int previousSerial = -1;
            // After a deletion the first entry already names no item: it is looked up alone
            // before the whole selection is, which each redo of a large deletion did for nothing.
            if (const Value& first = entries.objectAtIndex(0); first.isDictionary()) {
                ControllerItem* item = c.itemWithPointer(first.toDictionary());
                if (!item || item != c._selectedItems.front() || !item->isShown())
                    return false;
            }
            // Looked up together: one by one, the walk waits for each item's own cache misses.
            const std::vector<ControllerItem*> found = itemsWithPointers(c, entries);
            for (qsizetype i = 0; i < n; ++i) {
                if (i + 16 < n)
                    __builtin_prefetch(found[size_t(i + 16)]);
                const Value& held = entries.objectAtIndex(i);
                if (!held.isDictionary() || !held.isIdenticalTo(list->objectAtIndex(i))
                    || !held.isIdenticalTo(c._selectedFields->objectAtIndex(i)))
                    return false;
                const Ref<Dictionary> entry = held.toDictionary();
                if (entry->containsKey(TextRange) || hasTextId(*entry) || isRowEntry(*entry))
                    return false;
                ControllerItem* item = found[size_t(i)];
                if (!item || item != c._selectedItems[size_t(i)] || !item->isShown())
                    return false;
                // In outline order now as when the lists were sorted, so a sort keeps them.
                const int serial = item->serialNumber();
                if (serial <= previousSerial)
                    return false;
                previousSerial = serial;
                const QString field = fieldOf(*entry);
                if (field != visibleField) {
                    if (!c.isSelectedFieldShown(field))
                        return false;
                    visibleField = field;
                }
                const QString named = field.isNull() ? FieldItem : field;
                if (i == 0)
                    firstField = named;
                else if (named != firstField)
                    multiFields = true;
                if (named == FieldItem
                    && (itemFields >= c._selectedItemFields.size() || c._selectedItemFields[itemFields++] != item))
                    return false;
            }
            if (itemFields != c._selectedItemFields.size())
                return false;

            const Ref<Array> undoCopy = entries.mutableCopy();
            c.registerUndo([&c, undoCopy] { keepOrSet(c, undoCopy); });
            c._selectedFieldKeys.clear();
            c._isMultiFieldsSelected = multiFields;
            c._isMultiLevelItemsSelected = c.isMultiLevelSelection();
            c._kindOfSelection = c.kindOfSelection();
            c.setNeedsReloadFontConfigurerText();
            if (c._outliner_document) {
                c._outliner_document->enableKeyboardNavigationIfNeeded();
                c._outliner_document->validatePanelButtons();
                c._outliner_document->setBaseSplitViewNeedsDisplay();
            }
            return true;
        }
        static void keepOrSet(ControllerDocument& c, const Ref<Array>& list)
        {
            if (!keep(c, list))
                c.setSelectedObjectsWithUndo(list);
        }
    };
    if (!_selectedObjects->isEmpty() && !UnchangedSelection::keep(*this, _selectedObjects)) {
        UndoManager* manager = undoManager();
        FieldEditor* editor = textview();
        const auto wholeEntry = [](const Value& value) {
            const Ref<Dictionary> entry = value.toDictionary();
            return entry && !entry->containsKey(TextRange) && !selection_entries::hasTextId(*entry);
        };
        const bool keptAgain = structureShownSelectionKeptAgain && manager && manager->isUndoRegistrationEnabled()
            && !(editor && editor->editingItem());
        // Where the entries may be kept again, the items they name are looked up once, for the
        // shown entries and the set alike: twice, the lookups were a third of the set (the undo
        // of a deletion of 100,000 items sets them all).
        std::vector<ControllerItem*> shownItems;
        const Ref<Array> shown = displayedSelectedObjects(keptAgain ? &shownItems : nullptr);
        // Every entry still shown, whole fields or items: the set renews the derived lists alone,
        // and its undo would set the same entries again where a redo replays it, with the lists
        // as this set leaves them (after an undone deletion of 100,000 items, a set as long as
        // the rest of the redo). There the same entries are kept as they are, as above.
        if (keptAgain && shown->count() == _selectedObjects->count()
            && std::all_of(shown->begin(), shown->end(), wholeEntry)) {
            manager->disableUndoRegistration();
            setSelectedObjectsFound(shown, &shownItems);
            manager->enableUndoRegistration();
            // The set copied the entries: the list is the record's alone.
            registerUndo([this, shown] { UnchangedSelection::keepOrSet(*this, shown); });
        } else if (emptiedSelection && shown->isEmpty() && manager && manager->isUndoRegistrationEnabled()) {
            // Put back by the step registered as the change began.
            setSelectedObjectsFound(shown, nullptr, emptiedSelection.get());
        } else {
            setSelectedObjectsWithUndo(shown);
        }
    }
    removeInvalidConnections();
    if (_outliner_document) {
        if (documentAttributes()->boolForKey(QStringLiteral("window.show_map")))
            _outliner_document->setMapViewNeedsDisplay();
        _outliner_document->validatePanelButtons();
    }
}

// --- Deleting and restoring ---

void ControllerDocument::deleteMultipleItems(const Ref<Array>& pointers)
{
    if (!pointers || pointers->isEmpty())
        return;
    // Looked up together: one by one, each of 100,000 lookups waited for its own cache misses.
    deleteMultipleItemsFound(itemsWithPointers(*this, *pointers));
}

void ControllerDocument::deleteMultipleItemsFound(const std::vector<ControllerItem*>& found)
{
    std::vector<ControllerItem*> items;
    std::unordered_set<const OutlineItem*> listed;
    listed.reserve(found.size());
    for (ControllerItem* item : found)
        if (item && !item->isDeleted())
            if (listed.insert(item).second)
                items.push_back(item);
    if (items.empty())
        return;

    ControllerItem* first = items.front();
    ControllerItem* last = items.back();
    const bool normal = first->parent() || first->attributeParent() || first->upper();
    const bool byLower = !normal && last->lower();
    SiblingIndexes siblingIndexes;
    // Siblings deleted together name the same parent: one pointer to it serves all their records,
    // which are only read.
    const OutlineItem* pointed = nullptr;
    Ref<Dictionary> pointedPointer;
    auto sharedPointerTo = [&](const OutlineItem* owner) {
        if (owner != pointed || !pointedPointer) {
            pointed = owner;
            pointedPointer = owner->pointerDictionary();
        }
        return pointedPointer;
    };
    std::vector<ControllerItem*> recordOrder(items.begin(), items.end());
    if (byLower)
        std::reverse(recordOrder.begin(), recordOrder.end());
    const Value now = copyRecordTimestamp();
    DeletionData made;
    makeDeletionDataAlongside(recordOrder, made, now);
    auto recordFor = [&](ControllerItem* item) {
        Ref<Array> copy = Array::create();
        if (!made.items.empty()) {
            item->recursiveItemArrayForCopy(*copy, item, [&](StyledItem* member) { return made.take(member, now); });
        } else {
            // Kept in memory for the undo: the texts' runs are shared with the deleted items.
            SharedTextRunsScope sharedRuns;
            item->recursiveItemArrayForCopy(*copy, item, true, true, true);
        }
        // At most five entries: room for them at once, where growing a dictionary entry by
        // entry cost a tenth of a large deletion.
        Ref<Dictionary> record = Dictionary::create();
        record->reserve(5);
        record->setObject(copy, kRecordItem);
        if (byLower) {
            if (OutlineItem* lower = item->lower())
                record->setObject(lower->pointerDictionary(), kRecordLower);
        } else if (OutlineItem* parent = item->parent()) {
            record->setObject(sharedPointerTo(parent), kRecordParent);
        } else if (OutlineItem* owner = item->attributeParent()) {
            record->setObject(sharedPointerTo(owner), kRecordAttributeParent);
        } else if (OutlineItem* upper = item->upper()) {
            record->setObject(upper->pointerDictionary(), kRecordUpper);
        } else if (!normal) {
            record->setObject(kRecordTop, kRecordTop);
        }
        // Where the item stood, by its owner and place among its siblings: restoring never
        // depends on a neighbour alone, and never leaves an item linked to nothing.
        if (OutlineItem* owner = item->parentStored() ? item->parentStored() : item->attributeParentStored()) {
            record->setObject(sharedPointerTo(owner), kRecordPositionParent);
            record->setObject(siblingIndexes.indexOf(item), kRecordPositionIndex);
            record->setObject(item->isAttributeItem(), kRecordPositionAttribute);
        }
        return record;
    };
    Ref<Array> records = Array::create();
    for (ControllerItem* item : recordOrder)
        records->addObject(recordFor(item));
    made = {};

    // The members of the deleted items' clone groups that stay: deleting rewrites their lists,
    // and restoring appends to them, so their exact lists are put back after the restore.
    std::vector<OutlineItem*> family;
    for (ControllerItem* item : items)
        item->recursiveCollectFamilyIDsInArray(family, item);
    // Only a clone has members that may stay: without one (most deletions) no set of the
    // deleted items is made, which for 100,000 of them cost each deletion and redo a fiftieth.
    std::vector<CloneItem*> survivors;
    const auto isClone = [](OutlineItem* member) { return static_cast<ControllerItem*>(member)->isClone(); };
    if (std::any_of(family.begin(), family.end(), isClone)) {
        const std::unordered_set<const OutlineItem*> deleted(family.begin(), family.end());
        for (OutlineItem* member : family)
            if (isClone(member))
                for (CloneItem* other : static_cast<ControllerItem*>(member)->cloneItems())
                    if (!deleted.count(other))
                        survivors.push_back(other);
    }
    const Ref<Array> survivorStates = cloneStatesOf(survivors);
    if (!survivorStates->isEmpty())
        registerUndo([this, survivorStates] { restoreCloneStates(survivorStates); });
    auto deletion = std::make_shared<DeletionRecords>();
    deletion->records = records;
    deletion->items = family.size();
    registerUndo([this, state = std::move(deletion)] {
        const bool owned = structureRecordsGiven && !state->spent;
        outline().reserveForAddedItems(state->items);
        insertMultipleItems(state->records, owned);
        if (!owned)
            return;
        // Replayed only if the step is rolled back, while the step (and the records with it) is
        // alive to be kept; after a replay that succeeds, its records are gone with it.
        registerUndo([this, kept = std::weak_ptr<DeletionRecords>(state)] {
            UndoManager* manager = undoManager();
            if (const std::shared_ptr<DeletionRecords> rolledBack = kept.lock();
                rolledBack && manager && !manager->isUndoRegistrationEnabled())
                remakeGivenRecords(outline(), *rolledBack);
        });
    });

    // One shown row whose siblings stay: its neighbours are noted before it is unlinked, so
    // that the view may close its gap alone.
    if (++_deletionsInChange == 1 && items.size() == 1) {
        ControllerItem* item = items.front();
        auto* parent = static_cast<ControllerItem*>(item->parentStored());
        if (parent && !item->attributeParentStored() && item->isShown() && (item->upper() || item->lower())) {
            _singleRemovedRow = {item, parent, static_cast<ControllerItem*>(item->upperDisplayed()),
                static_cast<ControllerItem*>(item->lowerDisplayed()), item->visibleSerialNumber()};
            _singleRemovedKeep = Ref<OutlineItem>(item);
        }
    } else {
        _singleRemovedRow = {};
        _singleRemovedKeep = nullptr;
    }

    std::vector<ControllerItem*> collected;
    {
        // A run of siblings deleted one by one would make each next one the first or the lower
        // of the one above, and write that into its fields, just before it goes too.
        const LeavingTogether leaving(structureLeavingLinksLeft ? &listed : nullptr);
        for (ControllerItem* item : items)
            if (!item->isDeleted())
                item->deleteItem(collected);
    }
    // Every collected item is marked deleted; the displayed list is scanned only when one of
    // them was shown.
    auto isGone = [](ControllerItem* item) { return item->isDeleted(); };
    std::vector<ControllerItem*> shownGone;
    for (ControllerItem* item : collected)
        if (item->isShown())
            shownGone.push_back(item);
    // A few rows are looked up by address, which reads no item of a long list.
    if (_singleRemovedRow.item && (shownGone.size() != 1 || shownGone.front() != _singleRemovedRow.item)) {
        _singleRemovedRow = {};
        _singleRemovedKeep = nullptr;
    }
    // Rows that lag behind a splice find their places through the list as it is.
    if (!shownGone.empty())
        ControllerItem::settleLaggingRows();
    if (shownGone.size() <= 16) {
        for (ControllerItem* item : shownGone)
            if (auto found = std::find(_displayedItemsArray.begin(), _displayedItemsArray.end(), item);
                found != _displayedItemsArray.end())
                _displayedItemsArray.erase(found);
    } else {
        std::erase_if(_displayedItemsArray, isGone);
    }
    if (_outliner_document)
        for (DrawingView* view : _outliner_document->drawingBaseViews())
            if (view)
                std::erase_if(view->onScreenItems(), isGone);
    Outline& register_ = outline();
    // Only a listed item leaves the bookmarks list: with none listed, no item's flag is read.
    const bool anyBookmarked = !_bookmarkedItemsList.empty();
    for (ControllerItem* item : collected) {
        if (anyBookmarked && item->boolForKey(KeyBookmark, FieldItem))
            removeFromBookmarksListWith(item);
        register_.removeItem(item, true, true);
    }
    // Every deleted item left the lists as it was removed: nothing else moved.
    register_.updateOrderedLists();
    // The pane must not go on showing (and pointing at) a deleted item's comment.
    resetNoteEditorText();
}

namespace {

// The unique id of the last top-level node of a copy, as the item made from it will have it.
Value lastNodeIdIn(const Array& nodes)
{
    return nodes.isEmpty() ? Value() : structureNodeId(nodes.lastObject());
}

Value lastNodeId(const Ref<Array>& nodes)
{
    return nodes ? lastNodeIdIn(*nodes) : Value();
}

} // namespace

qsizetype ControllerDocument::gatherRestoredRun(
    const Array& records, qsizetype first, Ref<Array>& nodes) const
{
    // Each record's last id is read once, as the id the next record's upper must name; the run's
    // nodes are put together once its end is known. The records are only looked at, in place: a
    // handle taken of each record, pointer and node (two atomic counts on memory read nowhere
    // else) cost more than the comparisons.
    const qsizetype count = records.count();
    Value id = lastNodeId(nodes);
    std::vector<const Array*> following;
    qsizetype last = first;
    for (; last + 1 < count; ++last) {
        const Dictionary* next = heldDictionary(records.objectAtIndex(last + 1));
        const Dictionary* upper = next ? dictionaryIn(*next, kRecordUpper) : nullptr;
        const Array* nextNodes = next ? arrayIn(*next, kRecordItem) : nullptr;
        if (!upper || !nextNodes || nextNodes->isEmpty() || id.isNil()
            || !upper->readObjectForKey(PointerID, [&id](const Value& named) { return named == id; }))
            break;
        // As itemWithPointer(upper) finds it: by the id just compared, or through the file it names.
        if (outline().itemWithUniqueID(id)
            || (upper->containsKey(PointerFileInfo)
                && itemWithPointer(Ref<Dictionary>(const_cast<Dictionary*>(upper)))))
            break;
        id = lastNodeIdIn(*nextNodes);
        following.push_back(nextNodes);
    }
    if (following.empty())
        return first;
    qsizetype total = nodes->count();
    for (const Array* more : following)
        total += more->count();
    Ref<Array> run = Array::create();
    run->reserve(total);
    run->addObjectsFromArray(*nodes);
    for (const Array* more : following)
        run->addObjectsFromArray(*more);
    nodes = run;
    return last;
}

bool ControllerDocument::insertMultipleItems(const Ref<Array>& records, bool owned)
{
    if (!records)
        return true;
    for (qsizetype r = 0; r < records->count(); ++r) {
        Ref<Dictionary> record = records->objectAtIndex(r).toDictionary();
        Ref<Array> nodes = record ? record->arrayForKey(kRecordItem) : nullptr;
        if (!nodes || nodes->isEmpty())
            continue;
        // A run of records each placed after the item the one before restores (siblings deleted
        // together) is made in one pass: one relayout and one undo step, not one per item.
        if (restored_runs::quickRoute())
            r = gatherRestoredRun(*records, r, nodes);
        else
            for (Ref<Array> run; r + 1 < records->count(); ++r) {
                const Ref<Dictionary> next = records->objectAtIndex(r + 1).toDictionary();
                const Ref<Dictionary> upper = next ? next->dictionaryForKey(kRecordUpper) : nullptr;
                const Ref<Array> nextNodes = next ? next->arrayForKey(kRecordItem) : nullptr;
                const Value id = run ? lastNodeId(run) : lastNodeId(nodes);
                if (!upper || !nextNodes || nextNodes->isEmpty() || id.isNil()
                    || upper->objectForKey(PointerID) != id || itemWithPointer(upper))
                    break;
                if (!run) {
                    run = nodes->mutableCopy();
                    nodes = run;
                }
                run->addObjectsFromArray(*nextNodes);
            }
        ControllerItem* destination = nullptr;
        int mode = 0;
        const std::pair<QString, int> keys[] {{kRecordParent, 2}, {kRecordAttributeParent, 5}, {kRecordUpper, 1},
            {kRecordLower, 3}};
        for (const auto& [key, keyMode] : keys)
            if (Ref<Dictionary> pointer = record->dictionaryForKey(key)) {
                destination = itemWithPointer(pointer);
                mode = keyMode;
                break;
            }
        if (!destination && !placeByPosition(record, destination, mode)) {
            // Skipping the record would lose its items; the whole step is taken back instead.
            ADVANCED_LOG("insertMultipleItems: dunno where to insert.");
            if (UndoManager* manager = undoManager())
                manager->failReplay();
            return false;
        }
        pasteItemsFromArray(nodes, destination, mode, owned);
    }
    return true;
}

bool ControllerDocument::placeByPosition(const Ref<Dictionary>& record, ControllerItem*& destination, int& mode) const
{
    ControllerItem* owner = itemWithPointer(record->dictionaryForKey(kRecordPositionParent));
    if (!owner || owner->isDeleted())
        return false;
    const bool attribute = record->boolForKey(kRecordPositionAttribute);
    const qint64 index = record->integerForKey(kRecordPositionIndex);
    OutlineItem* chain = attribute ? owner->attribute() : owner->child();
    if (index <= 0 || !chain) {
        if (!attribute && owner->attributeParentStored())
            return false; // attribute items have no children
        destination = owner;
        mode = attribute ? 5 : 2;
        return true;
    }
    OutlineItem* before = chain;
    for (qint64 i = 1; i < index && before->lower(); ++i)
        before = before->lower();
    destination = static_cast<ControllerItem*>(before);
    mode = 1;
    return true;
}

std::vector<ControllerItem*> ControllerDocument::deleteItems(const std::vector<ControllerItem*>& items) const
{
    std::vector<ControllerItem*> result = items;
    std::unordered_set<const ControllerItem*> listed(items.begin(), items.end());
    auto add = [&](CloneItem* member) {
        auto* item = static_cast<ControllerItem*>(member);
        if (listed.insert(item).second)
            result.push_back(item);
    };
    for (ControllerItem* item : items) {
        if (!item->isClone())
            continue;
        if (!item->isCloned()) {
            for (CloneItem* member : item->cloneItems())
                if (member != item)
                    add(member);
            continue;
        }
        const int position = indexAmongSiblings(item);
        for (CloneItem* member : item->cloneItems()) {
            if (member == item || indexAmongSiblings(member) != position)
                continue;
            auto* memberParent = asClone(member->parentStored());
            auto* memberOwner = asClone(member->attributeParentStored());
            if ((memberParent && memberParent->isCloneOf(item->parentStored()))
                || (memberOwner && memberOwner->isCloneOf(item->attributeParentStored())))
                add(member);
        }
    }
    sortBySerial(result);
    return result;
}

// --- New items ---

ControllerItem* ControllerDocument::addItemTo(ControllerItem* destination, const Ref<Array>& createdPointers, int mode)
{
    if (!destination || mode < 1 || mode > 5)
        return nullptr;
    const bool clones = becomeCloneTo(destination, mode);
    const int originalMode = mode;
    if (mode == 4) {
        destination = static_cast<ControllerItem*>(destination->parentStored());
        mode = 1;
    }
    ControllerItem* top = rootItem();
    if (!destination || ((mode == 1 || mode == 3) && destination == top)
        || (mode == 2 && destination->isAttributeItem()))
        return nullptr;
    Outline& register_ = outline();
    Columns* columns = &columnManager();
    const QDateTime now = QDateTime::currentDateTime();

    auto createAt = [&](ControllerItem* place) -> ControllerItem* {
        Ref<ControllerItem> item = ControllerItem::initWithDocument(_document);
        item->setCreatedDate(now);
        switch (mode) {
        case 2:
            place->insertChildItem(item.get());
            if (!place->boolForKey(kExpand, FieldItem))
                setItemFlagWithUndo(place, kExpand, true);
            break;
        case 3:
            place->insertUpperItem(item.get());
            break;
        case 5:
            place->insertAttributeItem(item.get());
            if (!place->boolForKey(kShowAttributes, FieldItem))
                setItemFlagWithUndo(place, kShowAttributes, true);
            break;
        default:
            place->insertLowerItem(item.get());
            break;
        }
        register_.addItem(item.get(), true, true);
        if (createdPointers)
            createdPointers->addObject(item->pointerDictionary());
        copyBordersAndBackgroundColorFromUpperItem(item.get());
        item->applyStylesheetArrayWithColumns(columns);
        turnOnCheckboxOfItem(item.get());
        return item.get();
    };

    if (!clones)
        return createAt(destination);

    const std::vector<CloneItem*> members = destination->cloneItems();
    const int position = indexAmongSiblings(destination);
    std::vector<ControllerItem*> created;
    ControllerItem* atDestination = nullptr;
    for (size_t i = 0; i < members.size(); ++i) {
        auto* member = static_cast<ControllerItem*>(members[i]);
        if (destination->isCloned() && originalMode != 2 && originalMode != 5 && indexAmongSiblings(member) != position)
            continue;
        if (!register_.isRegistered(member) || member->isDeleted()) {
            ADVANCED_LOG("*** addItemTo: void clone %d / %d", int(i), int(members.size()));
            continue;
        }
        ControllerItem* item = createAt(member);
        created.push_back(item);
        if (member == destination)
            atDestination = item;
    }
    for (ControllerItem* a : created)
        for (ControllerItem* b : created)
            a->registerClone(b);
    return atDestination;
}

void ControllerDocument::copyBordersAndBackgroundColorFromUpperItem(ControllerItem* item)
{
    if (!item)
        return;
    // The neighbours in document order, found through the tree rather than the ordered list, so
    // that adding an item costs no walk of the outline.
    OutlineItem* upperItem = previousInDocumentOrder(item);
    OutlineItem* lowerItem = nextInDocumentOrder(item);
    if (!upperItem || !lowerItem || upperItem == rootItem())
        return;
    auto* upper = static_cast<StyledItem*>(upperItem);
    auto* lower = static_cast<StyledItem*>(lowerItem);
    const Ref<Dictionary>& upperCache = upper->stylesheetArrayCache();
    const Ref<Dictionary>& lowerCache = lower->stylesheetArrayCache();
    if (!upperCache || !lowerCache)
        return;
    const Ref<Dictionary> columnsDictionary = columnManager().columnsDictionary();
    QStringList fields = columnsDictionary->allKeys();
    fields.removeAll(FieldLabel);
    fields.removeAll(ColumnSerialNumber);
    fields.append(FieldItem);
    auto shown = [](const Ref<Dictionary>& cache, const QString& field, const QString& format) -> Value {
        Ref<Dictionary> formats = cache->dictionaryForKey(field);
        Ref<Dictionary> compiled = formats ? formats->dictionaryForKey(format) : nullptr;
        return compiled ? compiled->objectForKey(KeyValue) : Value();
    };
    Ref<Dictionary> upperSet;
    Ref<Dictionary> newSet;
    bool changed = false;
    auto ensureSets = [&] {
        if (!upperSet)
            upperSet = stylesheetsForItem(upper, columnsDictionary, true);
        if (!newSet)
            newSet = stylesheetsForItem(item, columnsDictionary, true);
        return upperSet && newSet;
    };
    for (const QString& field : fields) {
        const QString format = field == FieldItem ? QStringLiteral("background-color-row") : QStringLiteral("background-color");
        if (shown(upperCache, field, format).isNil() || shown(lowerCache, field, format).isNil() || !ensureSets())
            continue;
        if (Ref<Dictionary> rule = ruleForFormatInLevel(format, 0, 0, field, upperSet, true, false)) {
            addRuleForIdentifierToStylesheet(rule->mutableCopy(), field, newSet);
            changed = true;
        }
    }
    for (const QString& field : fields) {
        const QString format = field == FieldItem ? QStringLiteral("border-row") : QStringLiteral("border");
        const Value upperBorder = shown(upperCache, field, format);
        const Value lowerBorder = shown(lowerCache, field, format);
        if (upperBorder.isNil() || lowerBorder.isNil() || !ensureSets())
            continue;
        Ref<Dictionary> rule = ruleForFormatInLevel(format, 0, 0, field, upperSet, true, false);
        Ref<Dictionary> box = rule ? rule->dictionaryForKey(KeyValue) : nullptr;
        if (!box)
            continue;
        box = box->mutableCopy();
        const Ref<Dictionary> lowerBox = lowerBorder.toDictionary();
        const Ref<Dictionary> upperBox = upperBorder.toDictionary();
        if (!lowerBox || !lowerBox->containsKey(QStringLiteral("top")))
            box->removeObjectForKey(QStringLiteral("bottom"));
        if (!upperBox || !upperBox->containsKey(QStringLiteral("bottom")))
            box->removeObjectForKey(QStringLiteral("top"));
        if (box->isEmpty())
            continue;
        Ref<Dictionary> copy = rule->mutableCopy();
        copy->setObject(box, KeyValue);
        addRuleForIdentifierToStylesheet(copy, field, newSet);
        changed = true;
    }
    if (changed)
        setStylesheets(newSet, item);
}

// --- Items from copy nodes ---

void ControllerDocument::recursiveCreateItemWithEnumerator(const Ref<Array>& nodes,
    std::vector<ControllerItem*>* resultedItems, OutlineItem* parent, OutlineItem* sibling, OutlineItem* upper,
    OutlineItem* attributeParent, bool updateID, bool makeClone, bool nodesOwned)
{
    if (!nodes)
        return;
    // One frame per chain of sibling nodes: no depth of outline can exhaust the stack.
    struct Frame {
        Ref<Array> nodes;
        qsizetype index = 0;
        OutlineItem* parent;
        OutlineItem* sibling;
        OutlineItem* upper;
        OutlineItem* attributeParent;
        bool topLevel;
    };
    std::vector<Frame> frames {{nodes, 0, parent, sibling, upper, attributeParent, true}};
    Outline& register_ = outline();
    std::vector<ArchiveFieldEntry> givenEntries;
    GivenItemsMade madeAhead;
    // Only items that are no clones, keeping their ids, as an undone deletion restores them.
    if (nodesOwned && !updateID && !makeClone && structureMadeItemsFlat && structureGivenEntriesMadeFlat
        && structureOwnFieldsMadeAsStored)
        makeGivenItemsAlongside(_document, nodes, madeAhead);
    else if ((updateID || !makeClone) && !nodesOwned && structureMadeItemsFlat) {
        makeCopiedItemsAlongside(_document, nodes, updateID, makeClone, madeAhead);
        // The register's tables take the pasted items at once: grown item by item, they were
        // moved to larger tables several times on the way to 100,000.
        if (!madeAhead.data.empty())
            register_.reserveForAddedItems(madeAhead.data.size());
    }
    while (!frames.empty()) {
        if (frames.back().index >= frames.back().nodes->count()) {
            frames.pop_back();
            continue;
        }
        Frame& frame = frames.back();
        // The node and its data are read in place, held by the frame's nodes: a handle taken of
        // each (two atomic counts on memory the cores that made the items ahead last wrote) cost
        // more than reading them. The data is held only where an item is made from it here.
        const Dictionary* const node = heldDictionary(frame.nodes->objectAtIndex(frame.index++));
        const Dictionary* const nodeData = node ? dictionaryIn(*node, CopyNodeData) : nullptr;
        if (!nodeData)
            continue;
        const bool copying = (updateID || !makeClone) && !nodesOwned;
        Ref<ControllerItem> item;
        // An item made ahead from this data was made flat: its data had no clone original (left
        // out before it was made), no clone list and an id. Only the id is checked again here.
        bool bookmarkedAhead = false;
        madeAhead.prefetchRegistration(register_, 16);
        const bool triedAhead
            = nodesOwned && structureMadeItemsFlat && madeAhead.take(nodeData, item, bookmarkedAhead);
        // Copied items made ahead were made flat where they could be; the others are copied whole.
        const bool copiedAhead
            = copying && structureMadeItemsFlat && madeAhead.take(nodeData, item, bookmarkedAhead);
        Ref<Dictionary> data = item ? Ref<Dictionary>() : Ref<Dictionary>(const_cast<Dictionary*>(nodeData));
        // Read beside making it, on the quick route, for an item made ahead.
        const bool bookmarkKnown = (triedAhead && item && structureGivenItemsReadAlongside) || (copiedAhead && item);
        if (triedAhead || (copiedAhead && item)) {
            if (item && register_.itemWithUniqueID(item->uniqueIdValue())) {
                ADVANCED_LOG("*** Unique ID %@ is corrupted.", item->uniqueId());
                continue;
            }
        }
        if (copying && structureMadeItemsFlat && !copiedAhead) {
            // The checks below, read from the data as it is: only the copied item's fields go
            // without a clone list.
            const Ref<Dictionary> original = data->dictionaryForKey(FieldItem);
            const Value id = original && !updateID ? original->objectForKey(KeyUniqueId) : Value();
            if (!id.isNil() && register_.itemWithUniqueID(id)) {
                ADVANCED_LOG("*** Unique ID %@ is corrupted.", id);
                continue;
            }
            if (original && !original->containsKey(KeyClones))
                item = structureItemFromCopiedEntries(_document, *data, updateID, makeClone, givenEntries);
        }
        // Owned data becomes the item's as it is. Where its compiled stylesheet stands among its
        // keys does not matter: the item takes the stylesheet out of its dictionary.
        bool copied = false;
        if (copying && !item) {
            copied = true;
            // The compiled stylesheet is frozen and shared by identity: the item takes it as it
            // is, and copying it again for every item would cost more than the rest of the copy.
            const Value cache = data->objectForKey(KeyStyleSheetArrayCache);
            if (!cache.isNil()) {
                data = data->mutableCopy();
                data->removeObjectForKey(KeyStyleSheetArrayCache);
            }
            {
                SharedTextRunsScope sharedRuns;
                data = MakePlistMutableByCopying(Value(data)).toDictionary();
            }
            if (!cache.isNil())
                data->setObject(cache, KeyStyleSheetArrayCache);
        }
        // The data made into an item here was copied above or is given: only then is it changed.
        Ref<Dictionary> itemField = item ? nullptr : data->dictionaryForKey(FieldItem);
        if (!item && !itemField) {
            itemField = Dictionary::create();
            data->setObject(itemField, FieldItem);
        }
        if (!item && updateID)
            itemField->removeObjectForKey(KeyUniqueId);
        if (!item && !makeClone) {
            data->removeObjectForKey(KeyCloneOriginalItem);
            itemField->removeObjectForKey(KeyCloneOriginalItem);
        }
        // A skipped node leaves the frame's place as it was: the next node goes after the last
        // one placed, or where the first was to go.
        const Value id = item ? Value() : itemField->objectForKey(KeyUniqueId);
        if (!id.isNil() && register_.itemWithUniqueID(id)) {
            ADVANCED_LOG("*** Unique ID %@ is corrupted.", id);
            continue;
        }
        OutlineItem* owner = frame.parent ? frame.parent
            : frame.sibling                ? ownerOf(frame.sibling)
            : frame.upper                  ? ownerOf(frame.upper)
                                           : frame.attributeParent;
        if (Ref<Array> clones = itemField ? itemField->arrayForKey(KeyClones) : nullptr; clones && owner) {
            bool nested = false;
            for (const Value& pointer : *clones) {
                OutlineItem* member = register_.itemWithPointer(pointer.toDictionary());
                for (OutlineItem* it = owner; member && it && !nested; it = ownerOf(it))
                    nested = it == member;
            }
            if (nested) {
                ADVANCED_LOG("*** Found clone ancestor.");
                continue;
            }
        }
        // The item keeps its fields in one flat run, as an item read from a file does, which its
        // deletion, layout and later commands read faster: a copy no one else holds becomes the
        // run, given data gives its values.
        Ref<Dictionary> own;
        if (item) {
            // Made from copies of the data's values above.
        } else if (structureMadeItemsFlat && copied) {
            itemField = nullptr;
            own = std::move(data);
        } else if (structureMadeItemsFlat && nodesOwned) {
            // Not made ahead: made here; made ahead and found not flat: from own fields.
            if (!triedAhead)
                item = structureItemFromGivenEntries(_document, *data, givenEntries);
            if (!item)
                own = ownFieldsOfGivenData(*data);
        }
        if (own) {
            item = structureItemTakingOwnFields(_document, std::move(own));
        } else if (!item) {
            item = ControllerItem::initWithDocument(_document);
            item->configureWithDictionary(data);
        }
        if (frame.topLevel && resultedItems)
            resultedItems->push_back(item.get());
        if (frame.parent)
            frame.parent->insertChildItem(item.get());
        else if (frame.sibling)
            frame.sibling->insertLowerItem(item.get());
        else if (frame.upper)
            frame.upper->insertUpperItem(item.get());
        else if (frame.attributeParent)
            frame.attributeParent->insertAttributeItem(item.get());
        register_.addItem(item.get(), true, false);
        if (bookmarkKnown ? bookmarkedAhead : item->boolForKey(KeyBookmark, FieldItem))
            addToBookmarksListWith(item.get());
        frame.parent = frame.upper = frame.attributeParent = nullptr;
        frame.sibling = item.get();
        const Array* const children = arrayIn(*node, CopyNodeChild);
        const Array* const attributes = arrayIn(*node, CopyNodeAttributes);
        // Pushed last, taken first: attribute items are made before children. (The push may move
        // `frame`, which is not read after it.)
        if (children && !children->isEmpty())
            frames.push_back({Ref<Array>(const_cast<Array*>(children)), 0, item.get(), nullptr, nullptr, nullptr, false});
        if (attributes && !attributes->isEmpty())
            frames.push_back(
                {Ref<Array>(const_cast<Array*>(attributes)), 0, nullptr, nullptr, nullptr, item.get(), false});
    }
}

// --- Free functions ---

bool becomeCloneTo(OutlineItem* destination, int mode)
{
    if (!destination)
        return false;
    OutlineItem* owner = ownerOf(destination);
    if (mode == 4) {
        destination = owner;
        owner = destination ? ownerOf(destination) : nullptr;
    }
    if (mode == 2 || mode == 5) {
        CloneItem* clone = asClone(destination);
        return clone && clone->isClone();
    }
    CloneItem* clone = asClone(owner);
    return clone && clone->isClone();
}

} // namespace ziv
