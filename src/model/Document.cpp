#include "model/Document.h"

#include "model/ControllerItem.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "platform/values/Array.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Utilities.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ziv {

namespace {

// A set of items in one flat open-addressed table: two words a member where a node set takes
// four, and a reading holds every item of the outline in it.
class ItemSet {
public:
    size_t count(const OutlineItem* item) const
    {
        if (_table.empty() || !item)
            return 0;
        for (size_t s = slotOf(item);; s = (s + 1) & (_table.size() - 1)) {
            if (_table[s] == item)
                return 1;
            if (!_table[s])
                return 0;
        }
    }
    void insert(const OutlineItem* item)
    {
        if (!item || count(item))
            return;
        if ((_size + 1) * 2 > _table.size())
            rehash(std::max<size_t>(64, _table.size() * 2));
        place(item);
        ++_size;
    }

private:
    size_t slotOf(const OutlineItem* item) const
    {
        auto bits = std::uintptr_t(item);
        bits ^= bits >> 21;
        bits *= 0x9E3779B97F4A7C15ull;
        return size_t(bits >> 17) & (_table.size() - 1);
    }
    void place(const OutlineItem* item)
    {
        size_t s = slotOf(item);
        while (_table[s])
            s = (s + 1) & (_table.size() - 1);
        _table[s] = item;
    }
    void rehash(size_t capacity)
    {
        std::vector<const OutlineItem*> old(capacity, nullptr);
        old.swap(_table);
        for (const OutlineItem* item : old)
            if (item)
                place(item);
    }
    std::vector<const OutlineItem*> _table;
    size_t _size = 0;
};

} // namespace

struct Document::TreeReading {
    std::vector<OutlineItem*> list;
    // Items already linked by this reading: a damaged file may name one item in two nodes.
    ItemSet linked;
    std::uint64_t* counter = nullptr;
};

Document::Document(DocumentController* controller, ColumnsFactory columnsFactory, ItemFactory itemFactory)
    : _controller(controller)
    , _attributes(Dictionary::create())
    , _outline(std::make_unique<Outline>(this))
    , _itemFactory(itemFactory ? std::move(itemFactory)
                               : [](Document&) { return Ref<OutlineItem>(makeRef<ControllerItem>()); })
{
    if (_controller)
        _filename = _controller->documentFileName();
    _columnsFactory = std::move(columnsFactory);
    _columns = _columnsFactory ? _columnsFactory(*this) : std::make_unique<Columns>(this);
}

Value Document::notificationSender() const
{
    return Value::pointer(_controller ? _controller->notificationSenderIdentity() : static_cast<const void*>(this));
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

void Document::itemsFromItemsDictionary(const Ref<Dictionary>& items, std::uint64_t* progressionCount, bool takeOver)
{
    if (!items)
        return;
    auto make = [&](const Value& stored) {
        Ref<Dictionary> dictionary = stored.toDictionary();
        if (!dictionary)
            return;
        Ref<OutlineItem> item = newItem();
        if (takeOver)
            item->configureWithOwnDictionary(dictionary);
        else
            item->configureWithDictionary(dictionary);
        _outline->addItem(item.get(), false, false);
        if (progressionCount)
            ++*progressionCount;
    };
    // A container given up is emptied as the items take their dictionaries, so that its keys and
    // entries make room for the items.
    if (takeOver)
        items->takeEach([&](const QString&, Value&& stored) { make(stored); });
    else
        items->forEach([&](const QString&, const Value& stored) { make(stored); });
}

OutlineItem* Document::itemForNode(TreeReading& reading, const Value& id)
{
    if (reading.counter)
        ++*reading.counter;
    OutlineItem* item = _outline->itemWithUniqueID(id);
    if (!item) {
        ADVANCED_LOG("*** item dictionary [%@] is missing.", id);
        Ref<OutlineItem> created = newItem();
        created->setObjectNoValueChange(Value::unsignedInteger(id.toUInt64()), KeyUniqueId, FieldItem);
        _outline->addItem(created.get(), false, false);
        item = created.get();
    }
    return item;
}

// Siblings are read in a loop and only levels recurse: a long sibling chain must not exhaust the
// stack, and the archive reader already bounds the depth.
void Document::readNodes(
    TreeReading& reading, const Ref<Array>& nodes, OutlineItem* parent, OutlineItem* owner)
{
    if (!nodes)
        return;
    OutlineItem* sibling = nullptr;
    if (parent)
        sibling = parent->bottomChild();
    else if (owner)
        sibling = owner->bottomAttribute();
    for (const Value& value : *nodes) {
        Ref<Dictionary> node = value.toDictionary();
        const Value& id = node ? node->objectForKey(QStringLiteral("ID")) : Value();
        if (id.isNil())
            return; // a node without an id ends its chain
        OutlineItem* item = itemForNode(reading, id);
        if (reading.linked.count(item)) {
            // Linking it again would tie the tree into a knot; its nodes' contents join the
            // first place the item stands, so nothing below them is lost.
            ADVANCED_LOG(
                "*** outline node [%@] names an item that is already in the outline; the node is skipped.",
                id);
            readNodes(reading, node->arrayForKey(QStringLiteral("attributes")), nullptr, item);
            readNodes(reading, node->arrayForKey(QStringLiteral("descendants")), item, nullptr);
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
        } else if (!reading.linked.count(_outline->topItem())) {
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
                "*** outline node [%@] stands beside the top item; it is read as its last child.", id);
            OutlineItem* top = _outline->topItem();
            if (OutlineItem* last = top->bottomChild())
                last->insertLowerItem(item);
            else
                top->insertChildItem(item);
        }
        reading.linked.insert(item);
        reading.list.push_back(item);
        readNodes(reading, node->arrayForKey(QStringLiteral("attributes")), nullptr, item);
        readNodes(reading, node->arrayForKey(QStringLiteral("descendants")), item, nullptr);
        if (!parent && !owner && !sibling && item == _outline->topItem())
            continue; // further outermost nodes are handled above
        sibling = item;
    }
}

void Document::outlinesFromOutlineArray(const Ref<Array>& outlineArray, std::uint64_t* progressionCount)
{
    TreeReading reading;
    reading.counter = progressionCount;
    readNodes(reading, outlineArray, nullptr, nullptr);
    _outline->reconstructSerializedItemsIDs();
    if (!reading.list.empty())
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

void Document::rebuildStyleSheetCacheFromItem(OutlineItem* item, std::uint64_t* progressionCount)
{
    if (!item)
        return;
    // Depth first with an explicit stack, each item before its attribute items and children, so
    // that every item finds its ancestors' caches already rebuilt.
    std::vector<OutlineItem*> pending {item};
    while (!pending.empty()) {
        OutlineItem* at = pending.back();
        pending.pop_back();
        if (progressionCount)
            ++*progressionCount;
        if (auto* styled = dynamic_cast<StyledItem*>(at))
            styled->updateStylesheetArrayCacheWithColumns(_columns.get());
        if (at->lower())
            pending.push_back(at->lower());
        if (at->child())
            pending.push_back(at->child());
        if (at->attribute())
            pending.push_back(at->attribute());
    }
    if (auto* attributed = dynamic_cast<AttributedItem*>(item))
        attributed->recursiveUpdateStatisticsFromItem(item);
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
