#include "model/Document.h"

#include "model/ControllerItem.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/StoredOutlineNodes.h"
#include "platform/services/ParallelWork.h"
#include "platform/values/Archiver.h"
#include "platform/values/Array.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Utilities.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <typeinfo>
#include <vector>

namespace ziv {

struct Document::TreeReading {
    // Items already linked by this reading: a damaged file may name one item in two nodes. An
    // item linked below another knows its parent or owner, so only the outermost item needs
    // remembering; a table of every item read cost 32 MB at a million items.
    const OutlineItem* linkedTop = nullptr;
    std::size_t linkedCount = 0;
    bool isLinked(const OutlineItem* item) const
    {
        return item->parentStored() || item->attributeParentStored() || item == linkedTop;
    }
    void link(const OutlineItem* item)
    {
        if (!item->parentStored() && !item->attributeParentStored())
            linkedTop = item;
        ++linkedCount;
    }
    std::uint64_t* counter = nullptr;

    // The item of every node, looked up before the reading in the order it meets the nodes (null
    // where none was registered), and how many nodes it has met.
    std::vector<ItemRecord::IdOrItem> itemsAhead;
    std::size_t nodesMet = 0;
    // The item looked up ahead for the node met now, if it still answers for the id: the reading
    // itself may have registered an item since (one made for a missing item dictionary, or the
    // top item taking a node's place, which unregisters the node's item). An item still registered
    // under its id is what the register would answer, since it holds one item per id.
    OutlineItem* itemFoundAhead(const Outline& outline, std::uint64_t id)
    {
        constexpr std::size_t itemsLoadedAhead = 8;
        if (nodesMet >= itemsAhead.size())
            return nullptr;
        if (nodesMet + itemsLoadedAhead < itemsAhead.size())
            if (const OutlineItem* later = itemsAhead[nodesMet + itemsLoadedAhead].item) {
                // Its links, its register and its id, which linking it reads and writes.
                const char* bytes = reinterpret_cast<const char*>(later);
                for (std::size_t offset = 0; offset < 256; offset += 64)
                    __builtin_prefetch(bytes + offset);
            }
        OutlineItem* item = itemsAhead[nodesMet++].item;
        return item && outline.isRegistered(item) && item->uniqueIdValue() == id ? item : nullptr;
    }
};

namespace {

// The ids of the nodes in the order readNodes meets them: each node, then its attribute nodes,
// then its descendants. A block of stored nodes already lists its nodes in that order.
void collectIdsInReadingOrder(const OutlineNodeList& nodes, std::vector<ItemRecord::IdOrItem>& ids)
{
    if (nodes.stored) {
        const std::vector<StoredOutlineNodes::Node>& stored = nodes.stored->nodes();
        for (std::uint32_t at = nodes.begin; at < nodes.end && at < stored.size(); ++at)
            ids.push_back({stored[at].id});
        return;
    }
    forEachOutlineNode(nodes, [&](const Value& id, const OutlineNodeList& attributes,
                                  const OutlineNodeList& descendants) {
        ids.push_back({id.toUInt64()});
        collectIdsInReadingOrder(attributes, ids);
        collectIdsInReadingOrder(descendants, ids);
        return true;
    });
}

// The copies of links and levels left by a reading under OutlineItem::LinkCopiesLeftForLater,
// stored where they differ: checked side by side, stored in the order of the list on this thread.
void storeLinkCopiesLeft(const std::vector<OutlineItem*>& items)
{
    constexpr std::size_t pieceItems = 16384;
    const std::size_t pieces = (items.size() + pieceItems - 1) / pieceItems;
    std::vector<std::vector<std::size_t>> differing(pieces);
    runPiecesInParallel(pieces, [&](std::size_t piece) {
        const std::size_t end = std::min(items.size(), (piece + 1) * pieceItems);
        for (std::size_t at = piece * pieceItems; at < end; ++at)
            if (const OutlineItem* item = items[at]; item && !item->linkCopiesHold())
                differing[piece].push_back(at);
    });
    for (const std::vector<std::size_t>& piece : differing)
        for (const std::size_t at : piece)
            items[at]->storeLinkCopies();
}

// Whether the top item or an item of its family (its children and their descendants, no
// attribute items) has a page break, as the walk of the caches asks each: the items are asked
// side by side, each waiting for its own block of entries. An item is of the family when its
// chain of parents reaches the top item.
bool anyPageBreakInFamily(const std::vector<OutlineItem*>& items, const OutlineItem* top)
{
    constexpr std::size_t pieceItems = 16384;
    const std::size_t pieces = (items.size() + pieceItems - 1) / pieceItems;
    std::atomic<bool> found = false;
    runPiecesInParallel(pieces, [&](std::size_t piece) {
        const std::size_t end = std::min(items.size(), (piece + 1) * pieceItems);
        for (std::size_t at = piece * pieceItems; at < end && !found.load(std::memory_order_relaxed); ++at) {
            OutlineItem* item = items[at];
            const AttributedItem* attributed = item ? item->asAttributedItem() : nullptr;
            if (!attributed || !attributed->boolForKey(KeyPageBreak, FieldItem))
                continue;
            const OutlineItem* up = item;
            while (up != top && up->parentStored())
                up = up->parentStored();
            if (up == top)
                found.store(true, std::memory_order_relaxed);
        }
    });
    return found.load();
}

} // namespace

Document::Document(DocumentController* controller, ColumnsFactory columnsFactory, ItemFactory itemFactory,
    ItemFactory storedItemFactory)
    : _controller(controller)
    , _attributes(Dictionary::create())
    , _outline(std::make_unique<Outline>(this))
    , _itemFactory(itemFactory ? std::move(itemFactory)
                               : [](Document&) { return Ref<OutlineItem>(makeRef<ControllerItem>()); })
    , _storedItemFactory(std::move(storedItemFactory))
{
    if (_controller)
        _filename = _controller->documentFileName();
    _columnsFactory = std::move(columnsFactory);
    _columns = _columnsFactory ? _columnsFactory(*this) : std::make_unique<Columns>(this);
}

Value Document::notificationSender() const
{
    return Value::pointer(
        _controller ? _controller->notificationSenderIdentity() : static_cast<const void*>(this));
}

void Document::resetContents()
{
    // The columns refer to the register: they go first, and the register last of all.
    _columns.reset();
    _outline = std::make_unique<Outline>(this);
    _columns = _columnsFactory ? _columnsFactory(*this) : std::make_unique<Columns>(this);
    _attributes = Dictionary::create();
}

void Document::setAttributes(const Ref<Dictionary>& attributes)
{
    if (!attributes)
        return;
    _attributes = MakeMutableDictionaryCopy(attributes);
    if (Ref<Dictionary> columns = _attributes->dictionaryForKey(QStringLiteral("document.columns")))
        _columns->setColumnsDictionary(columns);
    if (Ref<Array> visible = _attributes->arrayForKey(QStringLiteral("document.visible_columns")))
        _columns->setSerializedColumnDictWithIdentifiersArray(visible);
}

QString Document::documentFileName() const
{
    return _controller ? _controller->documentFileName() : _filename;
}

void Document::itemsFromItemsDictionary(
    const Ref<Dictionary>& items, std::uint64_t* progressionCount, bool takeOver)
{
    if (!items)
        return;
    struct MakingStoredItems {
        bool& flag;
        explicit MakingStoredItems(bool& f)
            : flag(f)
        {
            flag = true;
        }
        ~MakingStoredItems() { flag = false; }
    } making(_makingStoredItems);
    _outline->reserveItems(_outline->registeredCount() + items->count());
    // The item the package's workers made of a stored value, if they made one. A million values
    // are of one class or a few: the cast, which compares the names of every class on the way,
    // is made once for each class met in a row, and its answer (where the item part lies in the
    // object, or that there is none) holds for every object of that class.
    const std::type_info* castType = nullptr;
    std::optional<std::ptrdiff_t> castOffset;
    auto madeItem = [&](const Value& stored) -> OutlineItem* {
        if (stored.type() != Value::Type::Object)
            return nullptr;
        auto* object = const_cast<Object*>(stored.toObjectPointer());
        const std::type_info& type = typeid(*object);
        if (!castType || type != *castType) {
            OutlineItem* item = dynamic_cast<OutlineItem*>(object);
            castType = &type;
            castOffset = item ? std::optional<std::ptrdiff_t>(reinterpret_cast<char*>(item) - reinterpret_cast<char*>(object))
                              : std::nullopt;
            return item;
        }
        return castOffset ? reinterpret_cast<OutlineItem*>(reinterpret_cast<char*>(object) + *castOffset) : nullptr;
    };
    auto make = [&](Value stored, OutlineItem* made) {
        // Made while the package was read: it only needs registering.
        if (made) {
            // The outline it was made beside may have been replaced since (a revert).
            made->setOutline(_outline.get());
            _outline->addItem(made, false, false);
            if (progressionCount)
                ++*progressionCount;
            return;
        }
        Ref<Dictionary> dictionary = stored.toDictionary();
        stored = Value(); // an item given a dictionary no one else holds keeps its fields flat
        if (!dictionary)
            return;
        Ref<OutlineItem> item = newItem();
        if (takeOver)
            item->configureWithOwnDictionary(std::move(dictionary));
        else
            item->configureWithDictionary(dictionary);
        _outline->addItem(item.get(), false, false);
        if (progressionCount)
            ++*progressionCount;
    };
    // A container given up is emptied as the items take their dictionaries, so that its keys and
    // entries make room for the items.
    if (takeOver) {
        // Each item is registered a few entries after it is taken, its register entry loaded
        // meanwhile (taken in one order, registered in the same).
        constexpr std::size_t ahead = 16;
        struct Taken {
            Value stored;
            OutlineItem* made = nullptr;
        };
        std::array<Taken, ahead> taken;
        std::size_t count = 0;
        // The keys are not read: the items are registered under their own ids.
        items->takeEachValue([&](Value&& stored) {
            OutlineItem* made = madeItem(stored);
            if (made) {
                if (const void* slot = _outline->registrationSlotOf(made->uniqueIdValue()))
                    __builtin_prefetch(slot);
                // Registering writes the item beyond the line its class and id were read from.
                const char* bytes = reinterpret_cast<const char*>(made);
                for (std::size_t offset = 64; offset < 256; offset += 64)
                    __builtin_prefetch(bytes + offset);
            }
            Taken& slot = taken[count++ % ahead];
            if (count > ahead)
                make(std::move(slot.stored), slot.made);
            slot = {std::move(stored), made};
        });
        for (std::size_t i = count > ahead ? count - ahead : 0; i < count; ++i)
            make(std::move(taken[i % ahead].stored), taken[i % ahead].made);
    } else
        items->forEach([&](const QString&, const Value& stored) { make(stored, madeItem(stored)); });
}

Ref<OutlineItem> Document::itemFromStoredDictionary(Ref<Dictionary>&& dictionary)
{
    Ref<OutlineItem> item = _storedItemFactory ? _storedItemFactory(*this) : _itemFactory(*this);
    item->configureWithOwnDictionary(std::move(dictionary));
    return item;
}

Ref<OutlineItem> Document::itemFromStoredEntries(std::vector<ArchiveFieldEntry>& entries)
{
    // What canMakeItemAhead asks of a dictionary, and nothing that the configuring of the item
    // classes would take out of it: those items are made of their dictionaries.
    bool numbered = false;
    for (const ArchiveFieldEntry& entry : entries) {
        if (entry.field == KeyStyleSheetArrayCache || entry.field == KeyCloneOriginalItem
            || entry.field == KeyCloneDescendantInfo)
            return {};
        if (entry.field != FieldItem)
            continue;
        if (entry.key == KeyClones || entry.key == KeyClone)
            return {};
        numbered = numbered || entry.key == KeyUniqueId;
    }
    if (!numbered)
        return {};
    Ref<OutlineItem> item = _storedItemFactory ? _storedItemFactory(*this) : _itemFactory(*this);
    if (!item->configureWithStoredEntries(entries))
        return {};
    return item;
}

OutlineItem* Document::itemForNode(TreeReading& reading, const Value& id)
{
    if (reading.counter)
        ++*reading.counter;
    OutlineItem* item = reading.itemFoundAhead(*_outline, id.toUInt64());
    if (!item)
        item = _outline->itemWithUniqueID(id);
    if (!item) {
        ADVANCED_LOG("*** item dictionary [%@] is missing.", id);
        Ref<OutlineItem> created = newItem();
        // The number 0 names no item: the register would not hold an item under it, and the item
        // made here would be freed while linked into the tree. It gets a number of its own.
        const std::uint64_t number
            = id.toUInt64() != 0 ? id.toUInt64() : randomIdWithObject(created.get(), std::rand());
        created->setObjectNoValueChange(Value::unsignedInteger(number), KeyUniqueId, FieldItem);
        _outline->addItem(created.get(), false, false);
        item = created.get();
    }
    return item;
}

// Read in a loop over lists of its own, in the order a walk down each node's attributes and
// descendants before its next sibling gives: an outline thousands of levels deep, opened, must
// not take a frame of the main thread's stack for each level. A node without an id is passed over.
void Document::readNodes(
    TreeReading& reading, const OutlineNodeList& nodes, OutlineItem* parent, OutlineItem* owner)
{
    struct Node {
        Value id;
        OutlineNodeList attributes, descendants;
    };
    // A list of nodes read under a parent (children) or an owner (attribute items). Its nodes
    // are listed, and its first sibling found, when its reading starts: what was read before it
    // may have added to the same family.
    struct List {
        OutlineNodeList nodes;
        OutlineItem* parent;
        OutlineItem* owner;
        bool started = false;
        std::vector<Node> members;
        std::size_t next = 0;
        OutlineItem* sibling = nullptr;
    };
    std::vector<List> lists;
    // Pushed last, read first: attribute items before descendants, as they were read.
    const auto readBelow = [&lists](const OutlineNodeList& attributes, OutlineItem* attributesOwner,
                               const OutlineNodeList& descendants, OutlineItem* descendantsParent) {
        lists.push_back({descendants, descendantsParent, nullptr});
        lists.push_back({attributes, nullptr, attributesOwner});
    };
    lists.push_back({nodes, parent, owner});
    while (!lists.empty()) {
        List& list = lists.back();
        if (!list.started) {
            list.started = true;
            if (!list.nodes.array && (!list.nodes.stored || list.nodes.begin == list.nodes.end)) {
                lists.pop_back();
                continue;
            }
            if (list.parent)
                list.sibling = list.parent->bottomChild();
            else if (list.owner)
                list.sibling = list.owner->bottomAttribute();
            forEachOutlineNode(list.nodes, [&list](const Value& id, const OutlineNodeList& attributes,
                                               const OutlineNodeList& descendants) {
                list.members.push_back({id, attributes, descendants});
                return true;
            });
        }
        if (list.next == list.members.size()) {
            lists.pop_back();
            continue;
        }
        const Node node = list.members[list.next++];
        OutlineItem* const parent = list.parent;
        OutlineItem* const owner = list.owner;
        OutlineItem* const sibling = list.sibling;
        OutlineItem* item = itemForNode(reading, node.id);
        if (reading.isLinked(item)) {
            // Linking it again would tie the tree into a knot; its nodes' contents join the
            // first place the item stands, so nothing below them is lost.
            ADVANCED_LOG(
                "*** outline node [%@] names an item that is already in the outline; the node is skipped.",
                node.id);
            // An attribute item has no children: those its second node gives join its owner's.
            OutlineItem* itemOwner = item->attributeParentStored();
            readBelow(node.attributes, item, node.descendants, itemOwner ? itemOwner : item);
            continue;
        }
        if (sibling) {
            sibling->insertLowerItem(item);
        } else if (parent) {
            parent->insertChildItem(item);
        } else if (owner) {
            owner->insertAttributeItem(item);
        } else if (!_outline->topItem() || _outline->topItem() == item) {
            _outline->setTopItem(item);
        } else if (!reading.isLinked(_outline->topItem())) {
            // The register was given a top item before reading: it takes the node's place and
            // contents, so that holders of the existing top item stay valid.
            OutlineItem* top = _outline->topItem();
            Ref<OutlineItem> keepNode(item), keepTop(top);
            Ref<Dictionary> copy = Value(item->itemRawDictionary()).deepCopy().toDictionary();
            _outline->removeItem(item, false, false);
            _outline->removeItem(top, false, false);
            top->configureWithDictionary(copy);
            _outline->addItem(top, false, false);
            item = top;
        } else {
            // A second outermost node: the top item has no siblings, so it is read as the top
            // item's last child rather than dropped.
            ADVANCED_LOG(
                "*** outline node [%@] stands beside the top item; it is read as its last child.", node.id);
            OutlineItem* top = _outline->topItem();
            if (OutlineItem* last = top->bottomChild())
                last->insertLowerItem(item);
            else
                top->insertChildItem(item);
        }
        reading.link(item);
        // Further outermost nodes are handled above: the top item is no sibling of theirs.
        if (parent || owner || sibling || item != _outline->topItem())
            list.sibling = item;
        readBelow(node.attributes, item, node.descendants, item);
    }
}

void Document::outlinesFromOutlineArray(const Ref<Array>& outlineArray, std::uint64_t* progressionCount)
{
    TreeReading reading;
    reading.counter = progressionCount;
    reading.itemsAhead.reserve(std::size_t(_outline->registeredCount()));
    collectIdsInReadingOrder(OutlineNodeList::of(outlineArray), reading.itemsAhead);
    _outline->itemsWithUniqueIDs(reading.itemsAhead);
    // A million items each waited for its block of entries to check two copies as it was linked.
    const bool copiesLeft = link_copies::quickRoute() && reading.itemsAhead.size() >= link_copies::quickRoute.least();
    {
        std::optional<OutlineItem::LinkCopiesLeftForLater> left;
        if (copiesLeft)
            left.emplace();
        readNodes(reading, OutlineNodeList::of(outlineArray), nullptr, nullptr);
    }
    // Gone before the ordered list is made, which can take its room.
    std::vector<ItemRecord::IdOrItem>().swap(reading.itemsAhead);
    _outline->reconstructSerializedItemsIDs();
    // The list holds every item linked, each registered.
    if (copiesLeft)
        storeLinkCopiesLeft(_outline->items());
    if (reading.linkedCount > 0)
        return;
    if (ModelHooks::beep())
        ModelHooks::beep()();
    ADVANCED_LOG("****** Outline structure is damaged.");
    // Every registered item is recovered, not only those of the ordered list: that list follows
    // the tree, which is what was lost, so it would recover nothing.
    std::vector<OutlineItem*> items = _outline->registeredItems();
    if (items.empty())
        return;
    ADVANCED_LOG("Trying to recover...");
    std::stable_sort(items.begin(), items.end(),
        [](const OutlineItem* a, const OutlineItem* b) { return compareModifiedDate(a, b) < 0; });
    if (!_outline->topItem()) {
        Ref<OutlineItem> root = newItem();
        root->configureWithDictionary(nullptr);
        _outline->addItem(root.get(), false, false);
        _outline->setTopItem(root.get());
    }
    OutlineItem* top = _outline->topItem();
    OutlineItem* previous = nullptr;
    for (OutlineItem* item : items) {
        if (item == top)
            continue;
        if (previous)
            previous->insertLowerItem(item);
        else
            top->insertChildItem(item);
        previous = item;
    }
    _outline->reconstructSerializedItemsIDs();
}

void Document::rebuildStyleSheetCacheFromItem(
    OutlineItem* item, std::uint64_t* progressionCount, Statistics counting)
{
    if (!item)
        return;
    // Depth first with an explicit stack, each item before its attribute items and children, so
    // that every item finds its ancestors' caches already rebuilt. The statistics of the item's
    // family (its children and their descendants, not its attribute items nor its following
    // siblings) are counted in the same walk, each item right after its cache: a second walk
    // over a large outline would meet every item cold again.
    struct Pending {
        OutlineItem* item;
        bool counted;
    };
    std::optional<AttributedItem::StatisticsPass> statistics;
    const bool whole = item == _outline->topItem();
    const bool leaving = whole && counting == Statistics::LeaveForLater;
    bool pageBreaks = false;
    if (leaving) {
        _outline->leaveStatisticsForLater();
    } else if (item->asAttributedItem()) {
        // Counted whole here: any count left for later would be done twice.
        if (whole)
            _outline->noteStatisticsCountedWhole();
        statistics.emplace(item->outline());
        if (whole)
            statistics->reserve(std::size_t(_outline->registeredCount()));
    }
    // The page breaks are asked of the items on the cores once the walk is done.
    const bool pageBreaksOnCores = leaving && page_breaks_left::quickRoute();
    const StyledItem::TagSetHeld tags(_outline.get());
    std::vector<Pending> pending {{item, true}};
    while (!pending.empty()) {
        const Pending at = pending.back();
        pending.pop_back();
        if (progressionCount)
            ++*progressionCount;
        if (StyledItem* styled = at.item->asStyledItem())
            styled->updateStylesheetArrayCacheWithColumns(_columns.get());
        if (at.counted && statistics)
            if (AttributedItem* attributed = at.item->asAttributedItem())
                statistics->update(attributed);
        // Asked as the count asks it; the item is at hand.
        if (leaving && !pageBreaksOnCores && at.counted && !pageBreaks)
            if (AttributedItem* attributed = at.item->asAttributedItem())
                pageBreaks = attributed->boolForKey(KeyPageBreak, FieldItem);
        if (at.item->lower())
            pending.push_back({at.item->lower(), at.counted && at.item != item});
        if (at.item->child())
            pending.push_back({at.item->child(), at.counted});
        if (at.item->attribute())
            pending.push_back({at.item->attribute(), false});
    }
    if (statistics)
        statistics->finish();
    if (pageBreaksOnCores)
        pageBreaks = anyPageBreakInFamily(_outline->items(), item);
    if (leaving)
        _outline->setHadPageBreaksWhenLeft(pageBreaks);
    _outline->updateLevelTable();
}

int compareModifiedDate(const OutlineItem* a, const OutlineItem* b)
{
    static const QString field = QStringLiteral("_column_modification_date");
    const Value da = a->objectForKeyDirectly(QStringLiteral("value"), field);
    const Value db = b->objectForKeyDirectly(QStringLiteral("value"), field);
    const bool hasA = da.type() == Value::Type::Date, hasB = db.type() == Value::Type::Date;
    if (!hasA || !hasB)
        return hasA == hasB ? 0 : (hasA ? -1 : 1);
    if (da.toDateSeconds() == db.toDateSeconds())
        return 0;
    return da.toDateSeconds() < db.toDateSeconds() ? -1 : 1;
}

} // namespace ziv
