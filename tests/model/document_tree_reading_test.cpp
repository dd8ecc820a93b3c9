// Rebuilding a document's tree from stored items and outline nodes, with damaged inputs.
#include "model/AttributedItem.h"
#include "model/Document.h"
#include "model_test_support.h"
#include "platform/values/Array.h"

#include <gtest/gtest.h>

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
        {"a node without an id ends its chain",
            Array::create({node(1, Array::create({node(2), Dictionary::create(), node(3)}))}), {1, 2}, ""},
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
