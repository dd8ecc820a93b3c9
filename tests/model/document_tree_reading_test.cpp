// Rebuilding a document's tree from stored items and outline nodes, with damaged inputs.
#include "model/AttributedItem.h"
#include "model/Document.h"
#include "model/StoredOutlineNodes.h"
#include "model_test_support.h"
#include "platform/text/AttributedString.h"
#include "platform/values/Array.h"

#include <gtest/gtest.h>

#include <random>

using namespace ziv;
using namespace ziv::test;

namespace {

Ref<Dictionary> node(std::uint64_t id, Ref<Array> descendants = {}, Ref<Array> attributes = {})
{
    Ref<Dictionary> n = Dictionary::create({{"ID", Value::unsignedInteger(id)}});
    if (descendants)
        n->setObject(descendants, "descendants");
    if (attributes)
        n->setObject(attributes, "attributes");
    return n;
}

Ref<Dictionary> storedItems(std::initializer_list<std::uint64_t> ids)
{
    Ref<Dictionary> items = Dictionary::create();
    for (std::uint64_t id : ids)
        items->setObject(
            Dictionary::create({{FieldItem, Dictionary::create({{KeyUniqueId, Value::unsignedInteger(id)}})},
                {"_field_text", Dictionary::create({{"value", QString::number(id)}})}}),
            QString::number(id));
    return items;
}

std::vector<std::uint64_t> orderedIds(Outline& outline)
{
    std::vector<std::uint64_t> ids;
    for (OutlineItem* item : outline.items())
        ids.push_back(item->uniqueIdValue());
    return ids;
}

} // namespace

TEST(DocumentTreeReading, StoredShapeComesBackAndWritesTheSameNodes)
{
    Document document;
    Ref<Array> outline = Array::create(
        {node(1, Array::create({node(2, Array::create({node(3)})), node(4)}), Array::create({node(5)}))});
    std::uint64_t progress = 0;
    document.itemsFromItemsDictionary(storedItems({1, 2, 3, 4, 5}), &progress);
    document.outlinesFromOutlineArray(outline, &progress);
    document.outline().updateLevelTable(); // as the cache rebuild that follows opening does
    EXPECT_EQ(progress, 10u);
    EXPECT_EQ(validateTree(document.outline()), "");
    EXPECT_EQ(document.outline().topItem()->uniqueIdValue(), 1u);
    EXPECT_EQ(orderedIds(document.outline()), (std::vector<std::uint64_t> {1, 5, 2, 3, 4}));
    EXPECT_EQ(document.outline().itemWithUniqueID(3)->indentLevel(), 2);
    EXPECT_TRUE(document.outline().outlineArray()->isEqual(*outline));
}

TEST(DocumentTreeReading, DamagedOutlinesLoseNoItemAndLinkNoneTwice)
{
    struct Case {
        const char* name;
        Ref<Array> outline;
        std::vector<std::uint64_t> order;
        const char* logged;
    };
    const Case cases[] = {
        {"a node naming an item already linked",
            Array::create({node(1, Array::create({node(2), node(3), node(2, Array::create({node(4)}))}))}),
            {1, 2, 4, 3},
            "*** outline node [2] names an item that is already in the outline; the node is skipped."},
        {"an item named as its own descendant",
            Array::create({node(1, Array::create({node(2, Array::create({node(1), node(3)}))}))}), {1, 2, 3},
            "names an item that is already in the outline"},
        // An attribute item has no children: those of its second node join its owner's (the tree
        // was left broken).
        {"an attribute item named again as a child",
            Array::create({node(1, Array::create({node(2), node(3, Array::create({node(4)}))}),
                Array::create({node(3)}))}),
            {1, 3, 2, 4}, "*** outline node [3] names an item that is already in the outline"},
        {"the top item named again below an attribute item",
            Array::create({node(1, Array::create({node(2)}), Array::create({node(3, {}, Array::create({node(1)}))}))}),
            {1, 3, 2}, "*** outline node [1] names an item that is already in the outline"},
        {"a missing item dictionary", Array::create({node(1, Array::create({node(9)}))}), {1, 9},
            "*** item dictionary [9] is missing."},
        {"a second outermost node", Array::create({node(1), node(2)}), {1, 2}, "stands beside the top item"},
        // The entries after a damaged one are still placed.
        {"a node without an id is passed over",
            Array::create({node(1, Array::create({node(2), Dictionary::create(), node(3)}))}), {1, 2, 3}, ""},
        {"an entry that is no node is passed over",
            Array::create({node(1, Array::create({node(2), Value(QStringLiteral("x")), node(3)}))}), {1, 2, 3}, ""},
    };
    for (const Case& c : cases) {
        LogCatcher log;
        Document document;
        document.itemsFromItemsDictionary(storedItems({1, 2, 3, 4}));
        document.outlinesFromOutlineArray(c.outline);
        document.outline().updateLevelTable();
        EXPECT_EQ(validateTree(document.outline(), false), "") << c.name;
        EXPECT_EQ(orderedIds(document.outline()), c.order) << c.name;
        if (*c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << c.name << "\n" << log.lines().join('\n').toStdString();
        }
    }
}

// A node numbered 0 names no item: the item made in its place gets a number of its own, so that
// the register holds it (it was freed while still linked into the tree).
TEST(DocumentTreeReading, ANodeNumberedZeroGetsAnItemOfItsOwn)
{
    LogCatcher log;
    Document document;
    document.itemsFromItemsDictionary(storedItems({1, 2}));
    document.outlinesFromOutlineArray(Array::create({node(1, Array::create({node(0), node(2)}))}));
    document.outline().updateLevelTable();
    EXPECT_EQ(validateTree(document.outline(), false), "");
    const std::vector<std::uint64_t> order = orderedIds(document.outline());
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], 1u);
    EXPECT_NE(order[1], 0u);
    EXPECT_EQ(order[2], 2u);
}

TEST(DocumentTreeReading, AnEmptyOutlineIsRecoveredByModificationDate)
{
    LogCatcher log;
    Document document;
    Ref<Dictionary> items = storedItems({1, 2, 3});
    items->dictionaryForKey("2")->setObject(
        Dictionary::create({{"value", Value::date(100)}}), "_column_modification_date");
    items->dictionaryForKey("3")->setObject(
        Dictionary::create({{"value", Value::date(50)}}), "_column_modification_date");
    document.itemsFromItemsDictionary(items);
    document.outlinesFromOutlineArray(Array::create());
    document.outline().updateLevelTable();
    EXPECT_TRUE(log.contains("****** Outline structure is damaged."));
    EXPECT_TRUE(log.contains("Trying to recover..."));
    // A new top item holds every stored item, oldest change first, undated ones last.
    const std::vector<std::uint64_t> order = orderedIds(document.outline());
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(
        std::vector<std::uint64_t>(order.begin() + 1, order.end()), (std::vector<std::uint64_t> {3, 2, 1}));
    EXPECT_EQ(validateTree(document.outline()), "");
}

TEST(DocumentTreeReading, OpeningRebuildsCachesStatisticsAndLevels)
{
    Document document;
    Ref<Array> outline
        = Array::create({node(1, Array::create({node(2, Array::create({node(3)})), node(4)}))});
    document.itemsFromItemsDictionary(storedItems({1, 2, 3, 4}));
    document.outlinesFromOutlineArray(outline);
    std::uint64_t progress = 0;
    document.rebuildStyleSheetCacheFromItem(document.outline().topItem(), &progress);
    EXPECT_EQ(progress, 4u);
    EXPECT_EQ(validateTree(document.outline()), "");
    EXPECT_EQ(document.outline().countForLevel(1), 2u);
    EXPECT_EQ(document.outline().countForLevel(2), 1u);
    auto* top = dynamic_cast<AttributedItem*>(document.outline().topItem());
    ASSERT_TRUE(top);
    EXPECT_EQ(top->statistic(QStringLiteral("family item count"), FieldItem),
        4); // the item and its three descendants
}

TEST(DocumentAttributes, ColumnKeysConfigureTheColumnsAndTheFileNameFallsBack)
{
    Document document;
    document.setFileName("notes.ziv2");
    EXPECT_EQ(document.documentFileName(), "notes.ziv2");
    const QStringList before = document.columns().identifiers();
    document.setAttributes(Dictionary::create({{"document.use_compression", true}}));
    EXPECT_EQ(document.columns().identifiers(), before);
    EXPECT_TRUE(document.attributeForKey("document.use_compression").toBool());
    document.setAttributes(nullptr);
    EXPECT_TRUE(document.attributeForKey("document.use_compression").toBool());
}

// A saved item already holds its link ids and level: linking it as read changes nothing, so
// nothing is reported (a million items reported modified and value-changed at every opening).
// Items stored without them get them, and are reported.
TEST(DocumentTreeReading, ReadingWhatWasSavedReportsNoChanges)
{
    Document written;
    written.itemsFromItemsDictionary(storedItems({1, 2, 3, 4, 5}));
    const Ref<Array> nodes = Array::create(
        {node(1, Array::create({node(2, Array::create({node(3)})), node(4)}), Array::create({node(5)}))});
    written.outlinesFromOutlineArray(nodes);
    EXPECT_EQ(written.outline().modifiedItems()->count(), 4); // all but the top item, which is linked to nothing

    Document read;
    read.itemsFromItemsDictionary(Value(written.outline().itemsDictionary()).deepCopy().toDictionary());
    read.outlinesFromOutlineArray(written.outline().outlineArray());
    read.outline().updateLevelTable();
    EXPECT_EQ(validateTree(read.outline()), "");
    EXPECT_EQ(read.outline().modifiedItems()->count(), 0);
    EXPECT_TRUE(read.outline().valueChangedItems().empty());
    EXPECT_EQ(Value(read.outline().itemsDictionary()), Value(written.outline().itemsDictionary()));
}

namespace {

// The nodes as the decoding keeps them: one block of stored nodes for the outermost siblings.
Ref<Array> storedForm(const Ref<Array>& nodes)
{
    return Array::create({Value(Ref<Object>(StoredOutlineNodes::fromNodeDictionaries(*nodes)))});
}

} // namespace

// Reading looks every node's item up before it links any. A random outline of many more nodes
// than it looks ahead, in both forms, links as it was written; so do the damaged outlines above in
// the stored form.
TEST(DocumentTreeReading, OutlinesInBothFormsLinkAsWritten)
{
    std::mt19937_64 random(31);
    Ref<Dictionary> items = Dictionary::create();
    const Ref<Array> outline = Array::create();
    auto listOf = [](const Ref<Dictionary>& owner, const QString& key) {
        Ref<Array> list = owner->arrayForKey(key);
        if (!list) {
            list = Array::create();
            owner->setObject(list, key);
        }
        return list;
    };
    std::vector<Ref<Dictionary>> path; // from the top item's node down to the last one read
    for (int i = 0; i < 3000; ++i) {
        const std::uint64_t id = random() >> 1;
        items->setObject(Dictionary::create({{FieldItem, Dictionary::create({{KeyUniqueId, Value::unsignedInteger(id)}})}}),
            QString::number(id));
        const Ref<Dictionary> read = node(id);
        if (path.empty()) {
            outline->addObject(read);
        } else if (path.size() > 1 && random() % 10 == 0) {
            // One item in ten is an attribute item of the last item read.
            listOf(path.back(), "attributes")->addObject(read);
            continue;
        } else {
            path.resize(std::uniform_int_distribution<size_t>(1, std::min<size_t>(path.size(), 8))(random));
            listOf(path.back(), "descendants")->addObject(read);
        }
        path.push_back(read);
    }
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored);
        Document document;
        document.itemsFromItemsDictionary(Value(items).deepCopy().toDictionary());
        document.outlinesFromOutlineArray(stored ? storedForm(outline) : outline);
        document.outline().updateLevelTable();
        EXPECT_EQ(validateTree(document.outline()), "");
        EXPECT_EQ(document.outline().count(), 3000);
        EXPECT_TRUE(document.outline().outlineArray()->isEqual(*outline));
    }
}

// Items found before the reading began no longer stand once the reading has changed the register:
// the top item the register was given takes the place of the first node's item, which leaves the
// register, so a second node of that id names the top item; a second node of a missing item names
// the item made for the first.
TEST(DocumentTreeReading, NodesReadAfterTheRegisterChangedNameItsCurrentItems)
{
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored);
        LogCatcher log;
        Document document;
        Ref<OutlineItem> top = newItemWithId(100);
        document.outline().addItem(top.get(), false, false);
        document.outline().setTopItem(top.get());
        document.itemsFromItemsDictionary(storedItems({1, 2, 3}));
        OutlineItem* first = document.outline().itemWithUniqueID(1);
        const Ref<Array> nodes = Array::create({node(1,
            Array::create({node(2), node(9), node(1, Array::create({node(3)})), node(9, Array::create({node(4)}))}))});
        document.outlinesFromOutlineArray(stored ? storedForm(nodes) : nodes);
        document.outline().updateLevelTable();
        EXPECT_EQ(validateTree(document.outline(), false), "");
        EXPECT_EQ(document.outline().topItem(), top.get());
        EXPECT_EQ(top->uniqueIdValue(), 1u);
        EXPECT_EQ(document.outline().itemWithUniqueID(1), top.get());
        EXPECT_FALSE(document.outline().isRegistered(first));
        EXPECT_EQ(orderedIds(document.outline()), (std::vector<std::uint64_t> {1, 2, 9, 4, 3}));
        EXPECT_TRUE(log.contains("*** outline node [1] names an item that is already in the outline"));
        EXPECT_TRUE(log.contains("*** outline node [9] names an item that is already in the outline"));
    }
}

// Items the decoding made are registered a few entries after they are taken from the container:
// every one is registered, in the container's order, whether made or still a dictionary.
TEST(DocumentTreeReading, ItemsTakenOverAreRegisteredInTheirStoredOrder)
{
    for (const std::size_t count : {0, 1, 15, 16, 17, 40}) {
        SCOPED_TRACE(count);
        Document document;
        Ref<Dictionary> items = Dictionary::create();
        std::vector<std::uint64_t> expected;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t id = 1000 - i * 7;
            expected.push_back(id);
            Ref<Dictionary> fields
                = Dictionary::create({{FieldItem, Dictionary::create({{KeyUniqueId, Value::unsignedInteger(id)}})}});
            if (i % 3 == 0)
                items->setObject(fields, QString::number(id));
            else
                items->setObject(Value(Ref<Object>(document.itemFromStoredDictionary(std::move(fields)))),
                    QString::number(id));
        }
        std::uint64_t progress = 0;
        document.itemsFromItemsDictionary(items, &progress, true);
        EXPECT_EQ(progress, count);
        EXPECT_TRUE(items->isEmpty());
        std::vector<std::uint64_t> registered;
        for (OutlineItem* item : document.outline().registeredItems())
            registered.push_back(item->uniqueIdValue());
        EXPECT_EQ(registered, expected);
    }
}

// Values made ahead are told apart from dictionaries and from other objects as their classes
// change from one value to the next: items of either class are registered as themselves, in
// order, and an object that is no item is dropped.
TEST(DocumentTreeReading, ItemsTakenOverOfSeveralClassesAmongOtherObjects)
{
    Document document;
    Ref<Dictionary> items = Dictionary::create();
    std::vector<const OutlineItem*> expected;
    for (std::uint64_t i = 0; i < 60; ++i) {
        const std::uint64_t id = 5000 + i;
        Ref<Dictionary> fields
            = Dictionary::create({{FieldItem, Dictionary::create({{KeyUniqueId, Value::unsignedInteger(id)}})}});
        Value stored;
        switch ((i * 7 / 3) % 5) {
        case 0:
            stored = Value(fields);
            break;
        case 1:
        case 2: {
            const Ref<OutlineItem> item = document.itemFromStoredDictionary(std::move(fields));
            expected.push_back(item.get());
            stored = Value(Ref<Object>(item));
            break;
        }
        case 3: {
            const Ref<AttributedItem> item = makeRef<AttributedItem>();
            item->configureWithDictionary(fields);
            expected.push_back(item.get());
            stored = Value(Ref<Object>(item));
            break;
        }
        default:
            stored = Value(Ref<Object>(AttributedString::create(QStringLiteral("no item"))));
        }
        items->setObject(stored, QString::number(id));
    }
    document.itemsFromItemsDictionary(items, nullptr, true);
    std::vector<const OutlineItem*> registered;
    for (const OutlineItem* item : document.outline().registeredItems())
        if (std::find(expected.begin(), expected.end(), item) != expected.end())
            registered.push_back(item);
    EXPECT_EQ(registered, expected);
    // The dictionaries became items too; the other objects did not.
    EXPECT_EQ(document.outline().registeredItems().size(), expected.size() + 12);
}
