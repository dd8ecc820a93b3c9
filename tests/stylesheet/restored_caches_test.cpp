// Opening rebuilds every item's compiled stylesheet and statistics in one walk over the read
// tree. On a mixed outline (own rules at two depths, an attribute item, a user text column,
// checkboxes, hidden items and page breaks) the walk must give what each item computes alone.
#include "StylesheetTestSupport.h"
#include "model/AttributedItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "stylesheet/DefaultStylesheets.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/StylesheetKeys.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

using namespace ziv;
using ziv::test::rule;

namespace {

const QString kUserColumn = QStringLiteral("column_notes");
const QString kCheckbox = QStringLiteral("checkbox"); // whether the item shows a checkbox

void addUserColumn(Document& document)
{
    document.columns().addColumnWithIdentifier(kUserColumn, 60, QStringLiteral("text"), true, true, QString(),
        QString(), Value(QStringLiteral("Notes")));
}

// The stored form (item dictionaries and outline nodes) of a mixed outline of 60 items.
std::pair<Ref<Dictionary>, Ref<Array>> mixedOutline(bool withPageBreaks = true)
{
    Document written;
    addUserColumn(written);
    Outline& outline = written.outline();
    std::mt19937 random(7);
    std::vector<Ref<AttributedItem>> held;
    auto make = [&](int i) {
        Ref<AttributedItem> item = makeRef<AttributedItem>();
        item->configureWithDictionary(nullptr);
        item->setObject(AttributedString::create(QStringLiteral("item %1 with words").arg(i).repeated(1 + i % 3)),
            KeyValue, FieldText);
        if (i % 4 == 1)
            item->setObject(AttributedString::create(QStringLiteral("a comment")), KeyValue, FieldComment);
        if (i % 5 == 2)
            item->setObject(AttributedString::create(QStringLiteral("column text %1").arg(i)), KeyValue, kUserColumn);
        if (i % 6 == 3) {
            item->setObject(Value(true), kCheckbox, FieldItem);
            item->setObject(Value(i % 12 == 3), KeyCheck, FieldItem);
        }
        if (i % 7 == 4)
            item->setObject(Value(true), KeyInvisible, FieldItem);
        if (i % 9 == 5 && withPageBreaks)
            item->setObject(Value(true), KeyPageBreak, FieldItem);
        held.push_back(item);
        return item.get();
    };
    AttributedItem* top = make(0);
    defaultStylesheets()->forEach([&](const QString& field, const Value& entry) {
        if (Ref<Dictionary> set = entry.toDictionary())
            top->setObjectDirectly(set->objectForKey(KeyStylesheet), KeyStylesheet, field);
    });
    outline.addItem(top, false, true);
    outline.setTopItem(top);
    std::vector<OutlineItem*> path {top};
    for (int i = 1; i < 60; ++i) {
        AttributedItem* item = make(i);
        const size_t depth = std::uniform_int_distribution<size_t>(1, std::min<size_t>(path.size(), 5))(random);
        path.resize(depth);
        OutlineItem* parent = path.back();
        if (OutlineItem* last = parent->bottomChild())
            last->insertLowerItem(item);
        else
            parent->insertChildItem(item);
        outline.addItem(item, false, true);
        path.push_back(item);
        // Own rules on a shallow and a deeper item: their subtrees stop sharing the level caches.
        if (i == 5)
            item->setObjectDirectly(Array::create({rule(FormatColorLabel, 3, 0, 2)}), KeyStylesheet, FieldItem);
        if (i == 23)
            item->setObjectDirectly(
                Array::create({rule(FormatColorLabel, 5, 1, 999)}), KeyStylesheet, kUserColumn);
        // An attribute item with a text of its own: never counted in the family statistics.
        if (i == 11) {
            AttributedItem* attribute = make(100);
            item->insertAttributeItem(attribute);
            outline.addItem(attribute, false, true);
        }
    }
    outline.reconstructSerializedItemsIDs();
    return {outline.itemsDictionary(), outline.outlineArray()};
}

void read(Document& document, const std::pair<Ref<Dictionary>, Ref<Array>>& stored)
{
    addUserColumn(document);
    document.itemsFromItemsDictionary(Value(stored.first).deepCopy().toDictionary(), nullptr, true);
    document.outlinesFromOutlineArray(stored.second);
    document.outline().updateLevelTable();
}

std::map<std::uint64_t, AttributedItem*> byId(Document& document)
{
    std::map<std::uint64_t, AttributedItem*> items;
    for (OutlineItem* item : document.outline().items())
        items[item->uniqueIdValue()] = item->asAttributedItem();
    return items;
}

int textLength(AttributedItem* item, const QString& field)
{
    Ref<AttributedString> text = item->objectForKeyDirectly(KeyValue, field).as<AttributedString>();
    return text ? int(text->length()) : 0;
}

} // namespace

TEST(RestoredCaches, OneWalkGivesWhatEachItemComputesAlone)
{
    installItemStylesheetService();
    const auto stored = mixedOutline();

    Document restored;
    read(restored, stored);
    restored.rebuildStyleSheetCacheFromItem(restored.outline().topItem());

    // The same outline with every cache made item by item, ancestors first.
    Document fresh;
    read(fresh, stored);
    std::function<void(OutlineItem*)> rebuild = [&](OutlineItem* item) {
        for (; item; item = item->lower()) {
            item->asStyledItem()->updateStylesheetArrayCacheWithColumns(&fresh.columns());
            rebuild(item->attribute());
            rebuild(item->child());
        }
    };
    rebuild(fresh.outline().topItem());

    const auto restoredItems = byId(restored), freshItems = byId(fresh);
    ASSERT_EQ(restoredItems.size(), 61u);
    const Ref<Dictionary> columns = restored.columns().columnsDictionary();
    int withOwnRules = 0;
    for (const auto& [id, item] : restoredItems) {
        AttributedItem* other = freshItems.at(id);
        ASSERT_TRUE(item->stylesheetArrayCache()) << id;
        EXPECT_EQ(Value(item->stylesheetArrayCache()), Value(other->stylesheetArrayCache())) << id;
        EXPECT_EQ(item->hasItemStyleSheets(), other->hasItemStyleSheets()) << id;
        // Whether the item has rules of its own, field by field as the rule fields are listed.
        bool own = false;
        for (const QString& field : {FieldItem, FieldText, FieldComment, FieldLabel, ColumnLineNumber})
            own = own || item->objectForKeyDirectly(KeyStylesheet, field).toArray();
        columns->forEach([&](const QString& field, const Value&) {
            own = own || (field != ColumnCheckbox && item->objectForKeyDirectly(KeyStylesheet, field).toArray());
        });
        EXPECT_EQ(doesItemHaveStylesheets(item, columns), own) << id;
        withOwnRules += own ? 1 : 0;
    }
    EXPECT_EQ(withOwnRules, 3); // the top item and the two given rules

    // Statistics against sums made here: own counts over the text fields and the user column,
    // family counts over the children (not the attribute items), nothing for attribute items.
    struct Expected {
        int characters = 0, items = 0, checkboxes = 0, checks = 0, invisible = 0, pageBreaks = 0, text = 0;
    };
    std::function<Expected(AttributedItem*)> expect = [&](AttributedItem* item) {
        Expected e;
        e.characters = textLength(item, FieldText) + textLength(item, FieldComment) + textLength(item, kUserColumn);
        e.text = textLength(item, FieldText);
        e.items = 1;
        const bool checkbox = item->objectForKeyDirectly(kCheckbox, FieldItem).toBool();
        e.checkboxes = checkbox ? 1 : 0;
        e.checks = checkbox && item->objectForKeyDirectly(KeyCheck, FieldItem).toBool() ? 1 : 0;
        e.invisible = item->objectForKeyDirectly(KeyInvisible, FieldItem).toBool() ? 1 : 0;
        e.pageBreaks = item->objectForKeyDirectly(KeyPageBreak, FieldItem).toBool() ? 1 : 0;
        for (OutlineItem* child = item->child(); child; child = child->lower()) {
            const Expected c = expect(child->asAttributedItem());
            e.characters += c.characters;
            e.text += c.text;
            e.items += c.items;
            e.checkboxes += c.checkboxes;
            e.checks += c.checks;
            e.invisible += c.invisible;
            e.pageBreaks += c.pageBreaks;
        }
        const int ownCharacters
            = textLength(item, FieldText) + textLength(item, FieldComment) + textLength(item, kUserColumn);
        EXPECT_EQ(item->statistic(StatCharacterCount, FieldItem), ownCharacters) << item->uniqueIdValue();
        EXPECT_EQ(item->statistic(StatFamilyCharacterCount, FieldItem), e.characters) << item->uniqueIdValue();
        EXPECT_EQ(item->statistic(StatFamilyCharacterCount, FieldText), e.text) << item->uniqueIdValue();
        EXPECT_EQ(item->statistic(StatFamilyItemCount, FieldItem), e.items) << item->uniqueIdValue();
        EXPECT_EQ(item->statistic(StatCheckboxCount, FieldItem), e.checkboxes) << item->uniqueIdValue();
        EXPECT_EQ(item->statistic(StatCheckCount, FieldItem), e.checks) << item->uniqueIdValue();
        EXPECT_EQ(item->statistic(StatInvisibleItemCount, FieldItem), e.invisible) << item->uniqueIdValue();
        EXPECT_EQ(item->statistic(StatPageBreakCount, FieldItem), e.pageBreaks) << item->uniqueIdValue();
        EXPECT_EQ(item->statistic(StatWordCount, FieldText) > 0, e.text > 0 && textLength(item, FieldText) > 0);
        return e;
    };
    AttributedItem* top = restored.outline().topItem()->asAttributedItem();
    EXPECT_EQ(expect(top).items, 60);
    for (const auto& [id, item] : restoredItems)
        if (item->isAttributeItem()) {
            EXPECT_TRUE(item->statisticsObjectForKey(StatFamilyItemCount, FieldItem).isNil()) << id;
        }

    // Counting the statistics again item by item changes none of them.
    std::map<std::uint64_t, std::vector<int>> before;
    const QStringList keys {StatCharacterCount, StatWordCount, StatFamilyCharacterCount, StatFamilyWordCount,
        StatFamilyItemCount, StatInvisibleItemCount, StatPageBreakCount, StatCheckboxCount, StatCheckCount};
    auto snapshot = [&](AttributedItem* item) {
        std::vector<int> values;
        for (const QString& field : {FieldItem, FieldText, FieldComment, kUserColumn})
            for (const QString& key : keys)
                values.push_back(item->statisticsObjectForKey(key, field).isNil() ? -1 : item->statistic(key, field));
        return values;
    };
    for (const auto& [id, item] : restoredItems)
        before[id] = snapshot(item);
    std::function<void(OutlineItem*)> recount = [&](OutlineItem* item) {
        for (OutlineItem* child = item->child(); child; child = child->lower())
            recount(child);
        item->asAttributedItem()->updateStatisticsForFamily();
    };
    recount(top);
    for (const auto& [id, item] : restoredItems)
        if (!item->isAttributeItem()) {
            EXPECT_EQ(snapshot(item), before[id]) << id;
        }
}

namespace {

// Every statistic of every item (-1 where none is kept), by id.
std::map<std::uint64_t, std::vector<int>> statisticsOf(Document& document)
{
    const QStringList keys {StatCharacterCount, StatWordCount, StatFamilyCharacterCount, StatFamilyWordCount,
        StatFamilyItemCount, StatInvisibleItemCount, StatPageBreakCount, StatCheckboxCount, StatCheckCount};
    std::map<std::uint64_t, std::vector<int>> all;
    for (const auto& [id, item] : byId(document))
        for (const QString& field : {FieldItem, FieldText, FieldComment, kUserColumn})
            for (const QString& key : keys) {
                const Value value = item->statisticsObjectForKey(key, field);
                all[id].push_back(value.isNil() ? -1 : value.toInt());
            }
    return all;
}

// The first item met below the top at the given depth (1: a child of the top).
AttributedItem* itemAtDepth(Document& document, int depth)
{
    OutlineItem* item = document.outline().topItem();
    for (int i = 0; i < depth && item && item->child(); ++i)
        item = item->child();
    return item ? item->asAttributedItem() : nullptr;
}

} // namespace

// Opening may leave the statistics for later: whatever first reads or writes any of them, on any
// item, gets what counting them at the opening gives, and so does every item after it.
TEST(RestoredCaches, StatisticsLeftForLaterAreCountedByTheFirstThatAsks)
{
    installItemStylesheetService();
    const auto stored = mixedOutline();
    struct FirstAsking {
        const char* name;
        std::function<void(Document&)> ask;
    };
    const std::vector<FirstAsking> cases {
        {"a leaf's count read",
            [](Document& d) { (void)itemAtDepth(d, 4)->statistic(StatCharacterCount, FieldText); }},
        {"the top's family counts read",
            [](Document& d) { (void)d.outline().topItem()->asAttributedItem()->tableFamilyCounts(); }},
        {"a count column's text", [](Document& d) { (void)itemAtDepth(d, 2)->attributedStringForIdentifier(ColumnWordCount); }},
        {"an edit's own counts written",
            [](Document& d) {
                itemAtDepth(d, 3)->setStatisticsObject(Value(1234), StatCharacterCount, FieldText);
                itemAtDepth(d, 2)->updateStatisticsForFamily();
            }},
        {"a child's family recounted", [](Document& d) { itemAtDepth(d, 1)->updateStatisticsForFamily(); }},
        {"a pass over one family",
            [](Document& d) {
                AttributedItem* child = itemAtDepth(d, 1);
                child->recursiveUpdateStatisticsFromItem(child);
            }},
    };
    for (const FirstAsking& first : cases) {
        SCOPED_TRACE(first.name);
        Document counted;
        read(counted, stored);
        counted.rebuildStyleSheetCacheFromItem(counted.outline().topItem());
        EXPECT_FALSE(counted.outline().hasStatisticsLeftForLater());

        Document later;
        read(later, stored);
        later.rebuildStyleSheetCacheFromItem(later.outline().topItem(), nullptr, Document::Statistics::LeaveForLater);
        ASSERT_TRUE(later.outline().hasStatisticsLeftForLater());
        // The caches are made at once all the same.
        const auto countedItems = byId(counted);
        for (const auto& [id, item] : byId(later)) {
            ASSERT_TRUE(item->stylesheetArrayCache()) << id;
            EXPECT_EQ(Value(item->stylesheetArrayCache()), Value(countedItems.at(id)->stylesheetArrayCache())) << id;
        }

        first.ask(counted);
        first.ask(later);
        EXPECT_FALSE(later.outline().hasStatisticsLeftForLater());
        EXPECT_EQ(statisticsOf(later), statisticsOf(counted));
    }
}

// Left for later, the statistics are those of the tree as it is when first asked for, not as it
// was read: items moved or taken out meanwhile are counted where they are.
TEST(RestoredCaches, StatisticsLeftForLaterFollowTheTreeChangedMeanwhile)
{
    installItemStylesheetService();
    const auto stored = mixedOutline();
    auto change = [](Document& d) {
        Outline& outline = d.outline();
        AttributedItem* deep = itemAtDepth(d, 3);
        AttributedItem* lastChild = outline.topItem()->bottomChild()->asAttributedItem();
        ASSERT_TRUE(outline.moveItemAsChildOf(deep, lastChild, false));
        AttributedItem* gone = itemAtDepth(d, 2);
        gone->unlinkItem();
        outline.removeItem(gone, false, false);
    };
    Document later;
    read(later, stored);
    later.rebuildStyleSheetCacheFromItem(later.outline().topItem(), nullptr, Document::Statistics::LeaveForLater);
    change(later);
    ASSERT_TRUE(later.outline().hasStatisticsLeftForLater());

    // The same changes, then the whole outline counted afresh.
    Document fresh;
    read(fresh, stored);
    fresh.rebuildStyleSheetCacheFromItem(fresh.outline().topItem(), nullptr, Document::Statistics::LeaveForLater);
    change(fresh);
    fresh.outline().noteStatisticsCountedWhole();
    AttributedItem* top = fresh.outline().topItem()->asAttributedItem();
    top->recursiveUpdateStatisticsFromItem(top);

    const auto counts = statisticsOf(later);
    EXPECT_EQ(counts, statisticsOf(fresh));
    EXPECT_EQ(later.outline().topItem()->asAttributedItem()->statistic(StatFamilyItemCount, FieldItem),
        top->statistic(StatFamilyItemCount, FieldItem));
    EXPECT_LT(top->statistic(StatFamilyItemCount, FieldItem), 60);
}

// The first rows drawn ask whether each collapsed family holds a page break. With none in the
// outline the answer is the count's without counting; with any, they are counted first.
TEST(RestoredCaches, PageBreakCountsLeftForLaterAnswerAsCounted)
{
    installItemStylesheetService();
    for (const bool withPageBreaks : {false, true}) {
        SCOPED_TRACE(withPageBreaks ? "with page breaks" : "without page breaks");
        const auto stored = mixedOutline(withPageBreaks);
        Document counted;
        read(counted, stored);
        counted.rebuildStyleSheetCacheFromItem(counted.outline().topItem());
        Document later;
        read(later, stored);
        later.rebuildStyleSheetCacheFromItem(later.outline().topItem(), nullptr, Document::Statistics::LeaveForLater);

        const auto countedItems = byId(counted);
        int families = 0;
        for (const auto& [id, item] : byId(later)) {
            for (const QString& field : {FieldItem, FieldText})
                EXPECT_EQ(item->statisticsObjectForKey(StatPageBreakCount, field),
                    countedItems.at(id)->statisticsObjectForKey(StatPageBreakCount, field))
                    << id;
            families += countedItems.at(id)->statistic(StatPageBreakCount, FieldItem) > 0 ? 1 : 0;
        }
        EXPECT_EQ(families > 0, withPageBreaks);
        EXPECT_EQ(later.outline().hasStatisticsLeftForLater(), !withPageBreaks);
        // Any other statistic still counts them all.
        (void)itemAtDepth(later, 1)->statistic(StatFamilyItemCount, FieldItem);
        EXPECT_FALSE(later.outline().hasStatisticsLeftForLater());
        EXPECT_EQ(statisticsOf(later), statisticsOf(counted));
    }
}
