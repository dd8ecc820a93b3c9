// Item flags carried across clone groups by their sharing settings, colour labels, selections,
// hyphenation from the preferences, and the family statistics.
#include "item_chain_support.h"
#include "model/HeadSums.h"
#include "model/ModelDefaults.h"
#include "platform/services/UserDefaults.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include <gtest/gtest.h>

using namespace ziv;
using namespace ziv::test;

namespace {

// Every count an item keeps for a field.
QStringList everyCountKey()
{
    return {StatCharacterCount, StatWordCount, StatFamilyCharacterCount, StatFamilyWordCount, StatFamilyItemCount,
        StatInvisibleItemCount, StatPageBreakCount, StatCheckboxCount, StatCheckCount};
}

// An item's counts of the fields, key by key, to compare whole.
std::vector<Value> countsOf(AttributedItem* item, const QStringList& fields)
{
    std::vector<Value> all;
    for (const QString& field : fields)
        for (const QString& key : everyCountKey())
            all.push_back(item->statisticsObjectForKey(key, field));
    return all;
}

// root > (x > x1, y > y1); x and y are cloned subtrees, x1 and y1 their counterparts.
ItemTree cloned(const Value& cloneCheck)
{
    ItemTree tree;
    for (auto [parent, name] : std::vector<std::pair<std::string, std::string>> {
             {"root", "x"}, {"x", "x1"}, {"root", "y"}, {"y", "y1"}, {"root", "z"}})
        tree.child(parent, name);
    tree["x"]->registerNewCloneToClones(tree["y"]);
    tree["x1"]->registerNewCloneToClones(tree["y1"]);
    for (const char* root : {"x", "y"}) {
        tree[root]->setClonedState(true);
        tree[root]->setObject(cloneCheck, KeyCloneCheck, FieldItem);
    }
    return tree;
}

TEST(ItemFlags, CheckPropagationAcrossCloneGroups)
{
    struct Case {
        const char* name;
        Value cloneCheck;
        bool shared;
    } cases[] = {{"setting absent", Value(), true}, {"shared", Value(true), true},
        {"not shared", Value(false), false}};
    for (const Case& c : cases) {
        ItemTree tree = cloned(c.cloneCheck);
        tree["x1"]->setChecked(true);
        EXPECT_TRUE(tree["x1"]->boolForKey(KeyCheck, FieldItem)) << c.name;
        EXPECT_EQ(tree["y1"]->boolForKey(KeyCheck, FieldItem), c.shared) << c.name;
        EXPECT_EQ(tree["x1"]->cloneCheckedState(), c.shared) << c.name;
        EXPECT_FALSE(tree["z"]->cloneCheckedState()) << c.name; // not a member
    }
    // Turning sharing on takes the check state of the first member that shares it.
    ItemTree tree = cloned(Value(false));
    tree["y1"]->setChecked(true);
    tree["y"]->setObject(Value(true), KeyCloneCheck, FieldItem);
    tree["x1"]->setCloneCheckedState(true);
    EXPECT_TRUE(tree["x1"]->objectForKeyDirectly(KeyCloneCheck, FieldItem).toBool());
    EXPECT_TRUE(tree["x1"]->boolForKey(KeyCheck, FieldItem));
}

TEST(ItemFlags, LockAndModifiedDateReachEveryMember)
{
    ItemTree tree = cloned(Value(false));
    tree["y1"]->setBool(true, KeyLock, FieldItem); // already matching
    tree["x1"]->setLock(true);
    for (const char* name : {"x1", "y1"})
        EXPECT_TRUE(tree[name]->boolForKey(KeyLock, FieldItem)) << name;
    EXPECT_FALSE(tree["x"]->boolForKey(KeyLock, FieldItem));
    tree["z"]->setLock(true);
    EXPECT_TRUE(tree["z"]->boolForKey(KeyLock, FieldItem));

    const QDateTime date = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
    tree["y1"]->setModifiedDate(date);
    for (const char* name : {"x1", "y1"})
        EXPECT_EQ(tree[name]->objectForKeyDirectly(KeyValue, ColumnModificationDate), Value::date(date))
            << name;
    EXPECT_TRUE(tree["x"]->objectForKeyDirectly(KeyValue, ColumnModificationDate).isNil());
}

TEST(ItemFlags, FieldStylesheetsFollowTheStylesheetSharing)
{
    for (bool shared : {true, false}) {
        ItemTree tree = cloned(Value());
        tree["x"]->setObject(Value(shared), KeyCloneStylesheets, FieldItem);
        tree["y"]->setObject(Value(shared), KeyCloneStylesheets, FieldItem);
        Ref<Array> rules
            = Array::create({Dictionary::create({{QStringLiteral("format"), QStringLiteral("bookmark")}})});
        tree["x1"]->setFieldStylesheet(rules, FieldText);
        EXPECT_EQ(tree["y1"]->objectForKeyDirectly(KeyStylesheet, FieldText).isNil(), !shared);
    }
}

TEST(ItemFlags, ColourLabelsSelectionsAndDates)
{
    ItemTree tree;
    AttributedItem* item = tree.child("root", "a");
    struct Case {
        int set;
        int expected;
    } cases[] = {{3, 3}, {8, 3}, {-1, 3}, {0, 0}, {7, 7}};
    for (const Case& c : cases) {
        item->setLabelNumber(c.set);
        EXPECT_EQ(item->labelNumber(), c.expected) << c.set;
    }
    // An older "label" entry moves to "color-label".
    item->setObject(Value(5), KeyOldLabel, FieldItem);
    EXPECT_EQ(item->labelNumber(), 5);
    EXPECT_FALSE(item->itemRawDictionary()->dictionaryForKey(FieldItem)->containsKey(KeyOldLabel));

    item->setSelectedRanges(Array::create({Value::range(MakeRange(1, 2))}), FieldText);
    EXPECT_EQ(item->selectedRangesForIdentifier(FieldText)->count(), 1);
    item->setSelectedRanges(Array::create(), FieldText);
    EXPECT_TRUE(item->objectForKeyDirectly(KeySelectedRanges, FieldText).isNil());
    EXPECT_TRUE(item->selectedRangesForIdentifier(FieldText)->isEmpty());
    EXPECT_TRUE(item->selectedRangesForIdentifier(QString())->isEmpty());

    const std::uint64_t oldId = item->uniqueIdValue();
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1600000000, QTimeZone::utc());
    item->setCreatedDate(date);
    EXPECT_EQ(item->objectForKeyDirectly(KeyValue, ColumnCreationDate), Value::date(date));
    EXPECT_EQ(item->objectForKeyDirectly(KeyValue, ColumnModificationDate), Value::date(date));
    EXPECT_NE(item->uniqueIdValue(), oldId);
}

TEST(ItemFlags, HyphenationFollowsThePreferenceUnlessStored)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("test.defaults")));
    model_defaults::setUserDefaults(&defaults);
    ItemTree tree;
    AttributedItem* item = tree.child("root", "a");
    EXPECT_FALSE(item->boolForKey(KeyHyphenation, FieldText));
    defaults.setBool(true, QStringLiteral("global.allowHyphenation"));
    EXPECT_TRUE(item->boolForKey(KeyHyphenation, FieldText));
    item->setBool(false, KeyHyphenation, FieldText);
    EXPECT_FALSE(item->boolForKey(KeyHyphenation, FieldText));
    EXPECT_FALSE(item->boolForKey(QStringLiteral("other"), FieldComment));
    model_defaults::setUserDefaults(nullptr);
}

TEST(ItemStatistics, FamilySumsAfterChanges)
{
    ItemTree tree;
    for (auto [parent, name] : std::vector<std::pair<std::string, std::string>> {
             {"root", "a"}, {"a", "a1"}, {"a", "a2"}, {"root", "b"}})
        tree.child(parent, name);
    tree["a"]->setObject(text(QStringLiteral("one two")), KeyValue, FieldText); // 7 chars, 2 words
    tree["a1"]->setObject(text(QStringLiteral("three")), KeyValue, FieldText); // 5, 1
    tree["a1"]->setObject(text(QStringLiteral("note here")), KeyValue, FieldComment); // 9, 2
    tree["a2"]->setBool(true, KeyCheck, FieldItem);
    tree["a2"]->setHasCheckbox(true);
    tree["b"]->setBool(true, KeyCheck, FieldItem); // checked but shows no checkbox
    tree["b"]->setInvisible(true);
    tree["b"]->setBool(true, KeyPageBreak, FieldItem);
    tree.root->recursiveUpdateStatisticsFromItem(tree.root);

    struct Case {
        const char* item;
        const QString& key;
        const QString& field;
        int expected;
    } cases[] = {
        {"a", StatFamilyCharacterCount, FieldItem, 21},
        {"a", StatFamilyWordCount, FieldItem, 5},
        {"a", StatCharacterCount, FieldItem, 7},
        {"a", StatFamilyCharacterCount, FieldText, 12},
        {"a", StatFamilyCharacterCount, FieldComment, 9},
        {"a", StatFamilyItemCount, FieldItem, 3},
        {"a", StatCheckCount, FieldItem, 1},
        {"a", StatCheckboxCount, FieldItem, 1},
        {"b", StatCheckCount, FieldItem, 0},
        {"root", StatFamilyItemCount, FieldItem, 5},
        {"root", StatInvisibleItemCount, FieldItem, 1},
        {"root", StatPageBreakCount, FieldItem, 1},
        {"root", StatFamilyWordCount, FieldItem, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree[c.item]->statistic(c.key, c.field), c.expected) << c.item << " " << qPrintable(c.key);

    // A change: the writer drops the stale count; one walk again gives correct sums.
    tree["a2"]->setObject(text(QStringLiteral("four five six")), KeyValue, FieldText);
    tree["a2"]->setStatisticsObject(Value(), StatCharacterCount, FieldText);
    tree["a2"]->setStatisticsObject(Value(), StatWordCount, FieldText);
    tree["a2"]->setChecked(false);
    tree.root->recursiveUpdateStatisticsFromItem(tree.root);
    EXPECT_EQ(tree["a"]->statistic(StatFamilyCharacterCount, FieldItem), 34);
    EXPECT_EQ(tree["a"]->statistic(StatFamilyWordCount, FieldItem), 8);
    EXPECT_EQ(tree.root->statistic(StatCheckCount, FieldItem), 0);

    // Counts that fall to zero: a zero is not kept, so the stale number must not survive.
    tree["a1"]->setObject(Value(), KeyValue, FieldComment);
    tree["a1"]->setStatisticsObject(Value(), StatCharacterCount, FieldComment);
    tree["a1"]->setStatisticsObject(Value(), StatWordCount, FieldComment);
    tree.root->recursiveUpdateStatisticsFromItem(tree.root);
    for (const char* name : {"a1", "a", "root"}) {
        EXPECT_EQ(tree[name]->statistic(StatFamilyCharacterCount, FieldComment), 0) << name;
        EXPECT_EQ(tree[name]->statistic(StatFamilyWordCount, FieldComment), 0) << name;
    }
    EXPECT_EQ(tree["a"]->statistic(StatFamilyCharacterCount, FieldItem), 25);
    EXPECT_EQ(tree["a"]->statistic(StatFamilyWordCount, FieldItem), 6);
    tree["a1"]->setObject(text(QStringLiteral("note here")), KeyValue, FieldComment);
    tree.root->recursiveUpdateStatisticsFromItem(tree.root);

    // The family update of one item sums its children's current family counts.
    tree["a"]->updateStatisticsForFamily();
    EXPECT_EQ(tree["a"]->statistic(StatFamilyItemCount, FieldItem), 3);
    EXPECT_EQ(tree["a"]->statistic(StatFamilyCharacterCount, FieldItem), 34);
}

// A parent's family counts come from its own and its children's current counts: summed from the
// tables in one walk, or child by child where a count is kept outside them; both leave what adding
// each child's counts in turn leaves.
TEST(ItemStatistics, AFamilyUpdateSumsTheChildrenAsAddingEachInTurnDoes)
{
    const QStringList fields {FieldItem, FieldText, FieldComment, FieldSpeakersNote};
    auto counts = [&](AttributedItem* item) { return countsOf(item, fields); };
    enum class Outside { None, Child, Parent };
    for (Outside outside : {Outside::None, Outside::Child, Outside::Parent}) {
        ItemTree tree;
        AttributedItem* parent = tree.child("root", "p");
        parent->setObject(text(QStringLiteral("the parent")), KeyValue, FieldText);
        const char* const words[] = {"", "a", "two words", "three more words", "x y"};
        for (int i = 0; i < 40; ++i) {
            AttributedItem* item = tree.child("p", "c" + std::to_string(i));
            item->setObject(text(QString::fromLatin1(words[i % 5])), KeyValue, FieldText);
            if (i % 3 == 0)
                item->setObject(text(QString::fromLatin1(words[(i / 3) % 5])), KeyValue, FieldComment);
            if (i % 4 == 1) {
                item->setHasCheckbox(true);
                item->setBool(i % 8 == 1, KeyCheck, FieldItem);
            }
            if (i % 7 == 2)
                item->setInvisible(true);
            if (i % 11 == 3)
                item->setBool(true, KeyPageBreak, FieldItem);
            if (i % 5 == 4)
                tree.child("c" + std::to_string(i), "g" + std::to_string(i))
                    ->setObject(text(QStringLiteral("grandchild")), KeyValue, FieldText);
        }
        tree.root->recursiveUpdateStatisticsFromItem(tree.root);
        // A count that is not a whole number is kept outside the tables.
        if (outside == Outside::Child)
            tree["c7"]->setStatisticsObject(Value(2.5), StatCharacterCount, FieldSpeakersNote);
        if (outside == Outside::Parent)
            parent->setStatisticsObject(Value(2.5), StatCharacterCount, FieldSpeakersNote);
        // A child's text changes after the last whole pass, as an edit leaves it.
        tree["c12"]->setObject(text(QStringLiteral("an edited text of six words")), KeyValue, FieldText);
        tree["c12"]->setStatisticsObject(Value(), StatCharacterCount, FieldText);
        tree["c12"]->setStatisticsObject(Value(), StatWordCount, FieldText);
        tree["c12"]->updateStatistics();

        parent->updateStatistics();
        for (OutlineItem* child = parent->child(); child; child = child->lower())
            static_cast<AttributedItem*>(child)->addStatisticsToItem(parent);
        const std::vector<Value> expected = counts(parent);
        parent->updateStatisticsForFamily();
        EXPECT_EQ(counts(parent), expected) << int(outside);
        EXPECT_EQ(parent->statistic(StatFamilyItemCount, FieldItem), 49) << int(outside);
    }
}

// An item's own counts are written into its packed table directly, or through the general path
// where the item keeps some count outside the table. From any counts stored before (stale,
// missing, zero, records of the fields in any order), both leave the same numbers.
TEST(ItemStatistics, OwnCountsAreTheSameInTheTableAndOutsideIt)
{
    const QStringList keys = everyCountKey();
    const QStringList fields {FieldItem, FieldText, FieldComment, FieldSpeakersNote};
    const char* const words[] = {"", "a", "two words", "three more words", "x y"};
    std::mt19937 random(11);
    ItemTree tree;
    for (int i = 0; i < 300; ++i) {
        AttributedItem* pair[2] = {
            tree.child("root", "table" + std::to_string(i)), tree.child("root", "outside" + std::to_string(i))};
        const QString written = QString::fromLatin1(words[random() % 5]);
        const QString comment = QString::fromLatin1(words[random() % 5]);
        const bool box = random() % 3 == 0, check = random() % 2 == 0, invisible = random() % 5 == 0,
                   pageBreak = random() % 7 == 0;
        struct Stored {
            int field, key, value;
        };
        std::vector<Stored> stored;
        for (int n = int(random() % 10); n > 0; --n)
            stored.push_back({int(random() % 4), int(random() % 9), random() % 3 == 0 ? 0 : int(random() % 50)});
        for (AttributedItem* item : pair) {
            item->setObject(text(written), KeyValue, FieldText);
            if (!comment.isEmpty())
                item->setObject(text(comment), KeyValue, FieldComment);
            if (box) {
                item->setHasCheckbox(true);
                item->setBool(check, KeyCheck, FieldItem);
            }
            if (invisible)
                item->setInvisible(true);
            if (pageBreak)
                item->setBool(true, KeyPageBreak, FieldItem);
            for (const Stored& each : stored)
                item->setStatisticsObject(Value(each.value), keys[each.key], fields[each.field]);
        }
        pair[1]->setStatisticsObject(Value(QStringLiteral("kept outside")), QStringLiteral("custom count"), FieldComment);
        for (AttributedItem* item : pair)
            item->updateStatistics();
        for (const QString& field : fields)
            for (const QString& key : keys)
                ASSERT_EQ(pair[0]->statisticsObjectForKey(key, field), pair[1]->statisticsObjectForKey(key, field))
                    << "item " << i << " " << qPrintable(key) << " " << qPrintable(field);
    }
}

// A field's text kept as a plain string is shown as the same text, so it is counted as the text
// formatted: on the table route and where a count is kept outside the table.
TEST(ItemStatistics, TextsKeptAsPlainStringsAreCountedAsWhenFormatted)
{
    ItemTree tree;
    const QString written = QStringLiteral("three plain words");
    const QString comment = QStringLiteral("a note");
    for (const bool outside : {false, true}) {
        const std::string suffix = outside ? "outside" : "table";
        AttributedItem* formatted = tree.child("root", "formatted " + suffix);
        AttributedItem* plain = tree.child("root", "plain " + suffix);
        formatted->setObject(text(written), KeyValue, FieldText);
        formatted->setObject(text(comment), KeyValue, FieldComment);
        plain->setObject(Value(written), KeyValue, FieldText);
        plain->setObject(Value(comment), KeyValue, FieldComment);
        for (AttributedItem* item : {formatted, plain}) {
            if (outside)
                item->setStatisticsObject(Value(QStringLiteral("kept outside")), QStringLiteral("custom count"), FieldComment);
            item->updateStatistics();
        }
        EXPECT_EQ(plain->statistic(StatCharacterCount, FieldText), 17) << suffix;
        EXPECT_EQ(plain->statistic(StatWordCount, FieldItem), 5) << suffix;
        for (const QString& field : {FieldItem, FieldText, FieldComment})
            for (const QString& key : everyCountKey())
                EXPECT_EQ(plain->statisticsObjectForKey(key, field), formatted->statisticsObjectForKey(key, field))
                    << suffix << " " << qPrintable(key) << " " << qPrintable(field);
    }
}

// Now and then a checkbox (checked or not), invisible, or a page break before the item.
void flagAtRandom(AttributedItem* item, std::mt19937& random)
{
    if (random() % 6 == 0) {
        item->setHasCheckbox(true);
        item->setBool(random() % 2 == 0, KeyCheck, FieldItem);
    }
    if (random() % 9 == 0)
        item->setInvisible(true);
    if (random() % 13 == 0)
        item->setBool(true, KeyPageBreak, FieldItem);
}

// A large pass sums the families of the first item's children side by side; what it leaves in
// every item must be what adding one item after another leaves. The same random outline is built
// twice: under the top item, whose many children's families are summed side by side, and under
// the only child of an item, whose pass has one family to sum, one item after another. Every
// item's counts are compared, and the first item's sums reach its parent.
TEST(ItemStatistics, AWholeOutlinePassLeavesWhatOneByOneLeaves)
{
    const QStringList fields {FieldItem, FieldText, FieldComment};
    auto counts = [&](AttributedItem* item) { return countsOf(item, fields); };
    // Families small and large, some with attribute items, flags here and there.
    auto build = [](ItemTree& tree, const std::string& base) {
        std::mt19937 random(99);
        const char* const words[] = {"", "a", "two words", "three more words", "x  y ", "one"};
        std::vector<std::string> path {base};
        std::vector<std::string> names;
        for (int i = 0; i < 20000; ++i) {
            const std::string name = "i" + std::to_string(i);
            if (!names.empty() && random() % 29 == 0) {
                tree.attribute(names[random() % names.size()], name)
                    ->setObject(text(QString::fromLatin1(words[random() % 6])), KeyValue, FieldText);
                continue;
            }
            path.resize(std::uniform_int_distribution<size_t>(1, std::min<size_t>(path.size(), 9))(random));
            AttributedItem* item = tree.child(path.back(), name);
            names.push_back(name);
            path.push_back(name);
            item->setObject(text(QString::fromLatin1(words[random() % 6])), KeyValue, FieldText);
            if (random() % 4 == 0)
                item->setObject(text(QString::fromLatin1(words[random() % 6])), KeyValue, FieldComment);
            flagAtRandom(item, random);
        }
    };
    ItemTree wide, deep;
    wide.root->setObject(text(QStringLiteral("the top")), KeyValue, FieldText);
    AttributedItem* base = deep.child("root", "base");
    AttributedItem* hub = deep.child("base", "hub");
    hub->setObject(text(QStringLiteral("the top")), KeyValue, FieldText);
    build(wide, "root");
    build(deep, "hub");
    wide.root->recursiveUpdateStatisticsFromItem(wide.root);
    base->recursiveUpdateStatisticsFromItem(base);
    ASSERT_GT(wide.root->statistic(StatFamilyItemCount, FieldItem), 16384);
    EXPECT_EQ(counts(wide.root), counts(hub));
    EXPECT_EQ(base->statistic(StatFamilyItemCount, FieldItem), hub->statistic(StatFamilyItemCount, FieldItem) + 1);
    EXPECT_EQ(deep.root->statistic(StatFamilyItemCount, FieldItem), base->statistic(StatFamilyItemCount, FieldItem));
    for (int i = 0; i < 20000; ++i) {
        const std::string name = "i" + std::to_string(i);
        ASSERT_EQ(counts(wide[name]), counts(deep[name])) << name;
    }
}

TEST(ItemStatistics, ComputedColumnsAndStatisticsStorage)
{
    ItemTree tree;
    for (int i = 0; i < 5; ++i)
        tree.child("root", "i" + std::to_string(i));
    AttributedItem* fifth = tree["i3"]; // index 4 of the register's list (root is 0)
    EXPECT_EQ(fifth->attributedStringForIdentifier(ColumnSerialNumber)->string(), QStringLiteral("5"));
    fifth->updateStatistics();
    EXPECT_FALSE(fifth->attributedStringForIdentifier(ColumnCharacterCount));
    EXPECT_TRUE(fifth->objectForKeyDirectly(KeyValue, ColumnCharacterCount).isNil());
    fifth->setObject(text(QStringLiteral("abc de")), KeyValue, FieldText);
    fifth->setStatisticsObject(Value(), StatCharacterCount, FieldText);
    fifth->setStatisticsObject(Value(), StatWordCount, FieldText);
    fifth->updateStatistics();
    EXPECT_EQ(fifth->attributedStringForIdentifier(ColumnCharacterCount)->string(), QStringLiteral("6"));
    EXPECT_EQ(fifth->attributedStringForIdentifier(ColumnWordCount)->string(), QStringLiteral("2"));
    EXPECT_FALSE(fifth->attributedStringForIdentifier(QString()));

    // Removing the last statistic of a field removes the field's dictionary.
    fifth->setStatisticsObject(Value(), StatCharacterCount, FieldComment);
    for (const QString& key :
        {StatCharacterCount, StatWordCount, StatFamilyCharacterCount, StatFamilyWordCount})
        fifth->setStatisticsObject(Value(), key, FieldComment);
    EXPECT_TRUE(fifth->statisticsObjectForKey(StatWordCount, FieldComment).isNil());

    // setNumber reaches the other members of the group.
    tree["i0"]->registerNewCloneToClones(tree["i1"]);
    tree["i0"]->setNumber(9, StatWordCount, FieldText);
    EXPECT_EQ(tree["i1"]->statistic(StatWordCount, FieldText), 9);
}

// Counts are kept compactly, but any number under any key reads back as it was stored, and a
// later store of another kind replaces it.
TEST(ItemStatistics, EveryKindOfNumberReadsBackAsStored)
{
    ItemTree tree;
    AttributedItem* item = tree.child("root", "a");
    const QString custom = QStringLiteral("custom count");
    struct Case {
        const QString* key;
        Value stored;
    };
    const Case cases[] = {{&StatCharacterCount, Value(12)}, {&StatCharacterCount, Value(2.5)},
        {&StatCharacterCount, Value(7)}, {&StatCheckCount, Value::integer(1ll << 40, NumberKind::Int64)},
        {&StatCheckCount, Value(3)}, {&custom, Value(4)}, {&custom, Value(QStringLiteral("text"))}};
    for (const Case& c : cases) {
        item->setStatisticsObject(c.stored, *c.key, FieldComment);
        const Value read = item->statisticsObjectForKey(*c.key, FieldComment);
        EXPECT_EQ(read, c.stored) << c.key->toStdString() << " " << c.stored.description().toStdString();
        EXPECT_EQ(read.type(), c.stored.type());
        EXPECT_EQ(read.numberKind(), c.stored.numberKind());
    }
    EXPECT_EQ(item->statistic(StatCharacterCount, FieldComment), 7);
    for (const QString* key : {&StatCharacterCount, &StatCheckCount, &custom}) {
        item->setStatisticsObject(Value(), *key, FieldComment);
        EXPECT_TRUE(item->statisticsObjectForKey(*key, FieldComment).isNil()) << key->toStdString();
    }
    EXPECT_TRUE(item->statisticsObjectForKey(StatCharacterCount, FieldText).isNil());
}

// The packed table grows, shrinks and moves its records as counts of many fields come and go;
// every count reads back as a plain map of the same stores says, through growth well past the
// first block.
TEST(ItemStatistics, ManyFieldsOfCountsReadBackThroughGrowthAndRemoval)
{
    ItemTree tree;
    AttributedItem* item = tree.child("root", "a");
    const QString* const keys[] = {&StatCharacterCount, &StatWordCount, &StatFamilyCharacterCount,
        &StatFamilyWordCount, &StatFamilyItemCount, &StatInvisibleItemCount, &StatPageBreakCount,
        &StatCheckboxCount, &StatCheckCount};
    QStringList fields {FieldText, FieldComment};
    for (int i = 0; i < 40; ++i)
        fields.append(QStringLiteral("column_counted_%1").arg(i));
    std::map<std::pair<int, int>, int> expected; // (field, key) -> count; absent reads as nil
    std::mt19937 random(2024);
    auto check = [&](int step) {
        for (int f = 0; f < int(fields.size()); ++f)
            for (int k = 0; k < int(std::size(keys)); ++k) {
                const auto found = expected.find({f, k});
                const Value read = item->statisticsObjectForKey(*keys[k], fields[f]);
                if (found == expected.end())
                    ASSERT_TRUE(read.isNil() || read == Value(0)) << step << " " << f << " " << k;
                else
                    ASSERT_EQ(read, Value(found->second)) << step << " " << f << " " << k;
            }
    };
    for (int step = 0; step < 3000; ++step) {
        const int f = std::uniform_int_distribution<int>(0, int(fields.size()) - 1)(random);
        const int k = std::uniform_int_distribution<int>(0, int(std::size(keys)) - 1)(random);
        // Mostly stores while filling, mostly removals in the last third, so the table grows
        // past its first block and then empties record by record.
        const bool remove = std::uniform_int_distribution<int>(0, 9)(random) < (step < 2000 ? 2 : 8);
        if (remove) {
            item->setStatisticsObject(Value(), *keys[k], fields[f]);
            expected.erase({f, k});
        } else {
            const int value = std::uniform_int_distribution<int>(1, 1 << 30)(random);
            item->setStatisticsObject(Value(value), *keys[k], fields[f]);
            expected[{f, k}] = value;
        }
        if (step % 250 == 0 || step == 2999)
            check(step);
    }
}

} // namespace

// A whole outline's pass lets items of the same counts share one table. Each item's counts must
// still be those it would have alone, and a change of one item, by any route that writes its
// table (a count replaced, added, removed, or recounted from its text), must leave the items
// that shared the table as they were.
TEST(ItemStatistics, ItemsSharingAlikeCountsChangeAlone)
{
    const QStringList fields {FieldItem, FieldText};
    const QString words[]
        = {QStringLiteral("a"), QStringLiteral("two words"), QStringLiteral("three more words")};
    ItemTree tree;
    constexpr int count = 6000; // more than a pass shares tables for
    std::vector<AttributedItem*> leaves;
    for (int i = 0; i < count; ++i) {
        AttributedItem* item = tree.child("root", "i" + std::to_string(i));
        item->setObject(text(words[i % 3]), KeyValue, FieldText);
        if (i % 5 == 0)
            item->setBool(true, KeyPageBreak, FieldItem);
        leaves.push_back(item);
    }
    tree.root->recursiveUpdateStatisticsFromItem(tree.root);
    // What each kind of leaf counts alone, in a pass too small to share.
    std::map<std::pair<int, bool>, std::vector<Value>> alone;
    for (int w = 0; w < 3; ++w)
        for (bool pageBreak : {false, true}) {
            ItemTree single;
            AttributedItem* item = single.child("root", "only");
            item->setObject(text(words[w]), KeyValue, FieldText);
            if (pageBreak)
                item->setBool(true, KeyPageBreak, FieldItem);
            single.root->recursiveUpdateStatisticsFromItem(single.root);
            alone[{w, pageBreak}] = countsOf(item, fields);
        }
    std::vector<std::vector<Value>> before;
    for (int i = 0; i < count; ++i) {
        before.push_back(countsOf(leaves[size_t(i)], fields));
        ASSERT_EQ(before.back(), (alone[{i % 3, i % 5 == 0}])) << i;
    }
    ASSERT_EQ(tree.root->statistic(StatFamilyItemCount, FieldItem), count + 1); // the root counts itself

    struct Change {
        const char* name;
        int item;
        std::function<void(AttributedItem*)> change;
        QString key, field;
        Value expected;
    };
    const Change changes[] = {
        {"a count replaced", 3,
            [](AttributedItem* item) { item->setStatisticsObject(Value(77), StatWordCount, FieldText); },
            StatWordCount, FieldText, Value(77)},
        {"a count added", 6,
            [](AttributedItem* item) { item->setStatisticsObject(Value(5), StatCheckCount, FieldItem); },
            StatCheckCount, FieldItem, Value(5)},
        {"a count added before others", 7,
            [](AttributedItem* item) { item->setStatisticsObject(Value(6), StatCheckCount, FieldText); },
            StatCheckCount, FieldText, Value(6)},
        {"a count removed", 9,
            [](AttributedItem* item) { item->setStatisticsObject(Value(), StatCharacterCount, FieldText); },
            StatCharacterCount, FieldText, Value()},
        {"a record removed", 10,
            [](AttributedItem* item) { item->setStatisticsObject(Value(), StatPageBreakCount, FieldItem); },
            StatPageBreakCount, FieldItem, Value()},
        {"recounted from its text", 12,
            [](AttributedItem* item) {
                // As a writer does: the stale counts dropped, then counted again.
                item->setObject(text(QStringLiteral("four words in all")), KeyValue, FieldText);
                item->setStatisticsObject(Value(), StatCharacterCount, FieldText);
                item->setStatisticsObject(Value(), StatWordCount, FieldText);
                item->updateStatistics();
            },
            StatWordCount, FieldText, Value(4)},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        AttributedItem* changed = leaves[size_t(change.item)];
        change.change(changed);
        EXPECT_EQ(changed->statisticsObjectForKey(change.key, change.field).toInt(), change.expected.toInt());
        before[size_t(change.item)] = countsOf(changed, fields);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(countsOf(leaves[size_t(i)], fields), before[size_t(i)]) << i;
    }
    // A second whole pass finds the tables shared: the items it leaves alike keep them, and each
    // unchanged item still counts as it did alone.
    tree.root->recursiveUpdateStatisticsFromItem(tree.root);
    for (int i = 0; i < count; ++i)
        if (std::none_of(std::begin(changes), std::end(changes), [i](const Change& c) { return c.item == i; }))
            ASSERT_EQ(countsOf(leaves[size_t(i)], fields), (alone[{i % 3, i % 5 == 0}])) << i;
    EXPECT_EQ(tree.root->statistic(StatFamilyItemCount, FieldItem), count + 1);
}

namespace {

// A large random outline under `base` (families wide and deep, attribute items, flags), built
// alike for the same seed; answers the names of its items.
std::vector<std::string> buildFamiliesForRoutes(ItemTree& tree, const std::string& base, unsigned seed, int count)
{
    std::mt19937 random(seed);
    const char* const words[] = {"", "a", "two words", "three more words", "x  y ", "one", "é ü"};
    std::vector<std::string> path {base};
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        const std::string name = "f" + std::to_string(i);
        if (!names.empty() && random() % 31 == 0) {
            tree.attribute(names[random() % names.size()], name)
                ->setObject(text(QString::fromUtf8(words[random() % 7])), KeyValue, FieldText);
            continue;
        }
        // Mostly shallow families of a few children, now and then a long chain.
        const size_t depth = random() % 50 == 0 ? path.size()
                                                : std::uniform_int_distribution<size_t>(1, std::min<size_t>(path.size(), 4))(random);
        path.resize(depth);
        AttributedItem* item = tree.child(path.back(), name);
        names.push_back(name);
        path.push_back(name);
        item->setObject(text(QString::fromUtf8(words[random() % 7])), KeyValue, FieldText);
        if (random() % 5 == 0)
            item->setObject(text(QString::fromUtf8(words[random() % 7])), KeyValue, FieldComment);
        if (random() % 11 == 0)
            item->setObject(text(QString::fromUtf8(words[random() % 7])), KeyValue, FieldSpeakersNote);
        flagAtRandom(item, random);
    }
    return names;
}

// Restores the route of the statistics pass when a test leaves.
struct StatisticsRouteRestorer {
    ~StatisticsRouteRestorer() { AttributedItem::StatisticsPass::quickRoute.set(true); }
};

} // namespace

TEST(ItemStatistics, WritingEachParentsTableOnceLeavesWhatSummingInTheTablesLeaves)
{
    StatisticsRouteRestorer restore;
    const QStringList fields {FieldItem, FieldText, FieldComment, FieldSpeakersNote};
    constexpr int count = 24000; // a pass large enough to take the route
    ItemTree quick, plain;
    AttributedItem* quickBase = quick.child("root", "base");
    AttributedItem* plainBase = plain.child("root", "base");
    const std::vector<std::string> names = buildFamiliesForRoutes(quick, "base", 7, count);
    buildFamiliesForRoutes(plain, "base", 7, count);
    // Every item of both trees alike, key by key (a parent's table shared with alike parents
    // reads as its own).
    auto expectAlike = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(countsOf(quick.root, fields), countsOf(plain.root, fields));
        ASSERT_EQ(countsOf(quickBase, fields), countsOf(plainBase, fields));
        for (const std::string& name : names)
            ASSERT_EQ(countsOf(quick[name], fields), countsOf(plain[name], fields)) << name;
    };
    // `step` runs on both trees, the quick one with the route on.
    auto both = [&](const std::function<void(ItemTree&, AttributedItem*)>& step) {
        AttributedItem::StatisticsPass::quickRoute.set(true);
        step(quick, quickBase);
        AttributedItem::StatisticsPass::quickRoute.set(false);
        step(plain, plainBase);
        AttributedItem::StatisticsPass::quickRoute.set(true);
    };
    // A whole outline, then a family whose head's parent is outside the pass.
    both([](ItemTree& tree, AttributedItem*) { tree.root->recursiveUpdateStatisticsFromItem(tree.root); });
    ASSERT_GT(quickBase->statistic(StatFamilyItemCount, FieldItem), 16384);
    expectAlike("after the whole pass");
    both([](ItemTree&, AttributedItem* base) { base->recursiveUpdateStatisticsFromItem(base); });
    expectAlike("after a pass over the base's family");

    // Edits, each recounted as a command does, then undone: parents whose tables are shared with
    // alike parents change alone.
    struct Edit {
        const char* name;
        std::function<void(AttributedItem*)> apply;
        std::function<void(AttributedItem*)> undo;
    };
    const Edit edits[] = {
        {"new text",
            [](AttributedItem* item) {
                item->setObject(text(QStringLiteral("four words in all")), KeyValue, FieldText);
                item->setStatisticsObject(Value(), StatCharacterCount, FieldText);
                item->setStatisticsObject(Value(), StatWordCount, FieldText);
            },
            [](AttributedItem* item) {
                item->setObject(text(QStringLiteral("a")), KeyValue, FieldText);
                item->setStatisticsObject(Value(), StatCharacterCount, FieldText);
                item->setStatisticsObject(Value(), StatWordCount, FieldText);
            }},
        {"checked", [](AttributedItem* item) { item->setHasCheckbox(true); item->setBool(true, KeyCheck, FieldItem); },
            [](AttributedItem* item) { item->setHasCheckbox(false); }},
        {"a count set by hand", [](AttributedItem* item) { item->setStatisticsObject(Value(41), StatFamilyWordCount, FieldText); },
            [](AttributedItem* item) { item->setStatisticsObject(Value(), StatFamilyWordCount, FieldText); }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        // Parents: the tables written once.
        std::vector<std::string> parents;
        for (const std::string& name : names)
            if (quick[name]->child() && parents.size() < 40)
                parents.push_back(name);
        ASSERT_EQ(parents.size(), 40u);
        auto recount = [&](ItemTree& tree) {
            for (const std::string& name : parents) {
                tree[name]->updateStatisticsForFamily();
                tree[name]->recursiveUpdateStatisticsFromItem(tree[name]);
            }
        };
        both([&](ItemTree& tree, AttributedItem*) {
            for (const std::string& name : parents)
                edit.apply(tree[name]);
            recount(tree);
        });
        expectAlike("after the edit");
        both([&](ItemTree& tree, AttributedItem*) {
            for (const std::string& name : parents)
                edit.undo(tree[name]);
            recount(tree);
        });
        expectAlike("after its undo");
        both([](ItemTree& tree, AttributedItem*) { tree.root->recursiveUpdateStatisticsFromItem(tree.root); });
        expectAlike("after a whole pass again");
    }
}

namespace {

// Restores both routes a large pass over a family may take when a test leaves.
struct HeadSumsRoutesRestorer {
    ~HeadSumsRoutesRestorer()
    {
        head_sums::quickRoute.set(true);
        AttributedItem::StatisticsPass::quickRoute.set(true);
        head_sums::siblingFamiliesRoute.set(true);
    }
};

// Adds `count` items named prefix0, prefix1, ... under `head`: most of them its children, some
// with a child of their own or an attribute item, texts empty and not, flags; with `outsideTable`,
// the last child keeps a count outside the table. The names of the items that are no attribute
// items, in order.
std::vector<std::string> addRandomFamilies(
    ItemTree& tree, const std::string& head, const std::string& prefix, int count, bool outsideTable)
{
    std::mt19937 random(5);
    const char* const words[] = {"", "a", "two words", "three more words", "x  y ", "one"};
    std::vector<std::string> names;
    std::string last;
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        if (!last.empty() && random() % 23 == 0) {
            tree.attribute(last, name)->setObject(text(QString::fromLatin1(words[random() % 6])), KeyValue, FieldText);
            continue;
        }
        const bool nested = !last.empty() && random() % 7 == 0;
        AttributedItem* item = tree.child(nested ? last : head, name);
        if (!nested)
            last = name;
        names.push_back(name);
        item->setObject(text(QString::fromLatin1(words[random() % 6])), KeyValue, FieldText);
        if (random() % 4 == 0)
            item->setObject(text(QString::fromLatin1(words[random() % 6])), KeyValue, FieldComment);
        flagAtRandom(item, random);
    }
    if (outsideTable)
        tree[last]->setStatisticsObject(Value(QStringLiteral("kept aside")), QStringLiteral("a key of its own"), FieldComment);
    return names;
}

} // namespace

// A flat family of 20,000 children (some with a child of their own or an attribute item, texts
// empty and not, flags) has its children's sums added to its head run by run, side by side, or
// one child after another: every item's counts are the same, the head's and its parent's above
// all. A child that keeps a count outside the table leaves the head summed one by one.
TEST(ItemStatistics, AFlatFamilysHeadSummedRunByRunCountsAsSummedChildByChild)
{
    HeadSumsRoutesRestorer restore;
    // The route that writes each parent's table once does not sum into the head: the one taken
    // with user columns does.
    AttributedItem::StatisticsPass::quickRoute.set(false);
    const QStringList fields {FieldItem, FieldText, FieldComment};
    auto build = [](ItemTree& tree, bool outsideTable) { return addRandomFamilies(tree, "head", "h", 20000, outsideTable); };
    for (const bool outsideTable : {false, true}) {
        SCOPED_TRACE(outsideTable ? "a count kept outside the table" : "every count in the tables");
        ItemTree quick, plain;
        for (ItemTree* tree : {&quick, &plain})
            tree->child("root", "head")->setObject(text(QStringLiteral("the head")), KeyValue, FieldText);
        const std::vector<std::string> names = build(quick, outsideTable);
        build(plain, outsideTable);
        auto expectAlike = [&](const char* when) {
            SCOPED_TRACE(when);
            ASSERT_EQ(countsOf(quick.root, fields), countsOf(plain.root, fields));
            ASSERT_EQ(countsOf(quick["head"], fields), countsOf(plain["head"], fields));
            for (const std::string& name : names)
                ASSERT_EQ(countsOf(quick[name], fields), countsOf(plain[name], fields)) << name;
        };
        for (const char* first : {"head", "root"}) {
            head_sums::quickRoute.set(true);
            quick[first]->recursiveUpdateStatisticsFromItem(quick[first]);
            head_sums::quickRoute.set(false);
            plain[first]->recursiveUpdateStatisticsFromItem(plain[first]);
            head_sums::quickRoute.set(true);
            expectAlike(first);
        }
        EXPECT_GT(quick["head"]->statistic(StatFamilyItemCount, FieldItem), 16384);
        EXPECT_EQ(quick.root->statistic(StatFamilyItemCount, FieldItem),
            quick["head"]->statistic(StatFamilyItemCount, FieldItem) + 1);
    }
}

// A pass that meets only 20,000 new items' families under an item it does not meet, as the
// recount after a paste of them in one place does, adds them to that item run by run, side by
// side, or one item after another: every item's counts are the same, the item's above all,
// whose earlier children's counts stay in its sums. A new item, or the item itself, that keeps a
// count outside the table leaves the item summed one by one.
TEST(ItemStatistics, NewFamiliesSummedIntoAnUnmetParentRunByRunCountAsOneByOne)
{
    HeadSumsRoutesRestorer restore;
    const QStringList fields {FieldItem, FieldText, FieldComment};
    for (const char* outside : {"nowhere", "a new item", "the parent"}) {
        SCOPED_TRACE(std::string("a count kept outside the table: ") + outside);
        ItemTree quick, plain;
        std::vector<std::string> names;
        for (ItemTree* tree : {&quick, &plain}) {
            tree->child("root", "head")->setObject(text(QStringLiteral("the head")), KeyValue, FieldText);
            addRandomFamilies(*tree, "head", "old", 300, false);
            if (std::string(outside) == "the parent")
                (*tree)["head"]->setStatisticsObject(Value(QStringLiteral("kept aside")), QStringLiteral("a key of its own"), FieldComment);
            tree->root->recursiveUpdateStatisticsFromItem(tree->root);
            const size_t before = tree->byName.size();
            names = addRandomFamilies(*tree, "head", "new", 20000, std::string(outside) == "a new item");
            ASSERT_GT(tree->byName.size(), before);
        }
        // The new items' families, each walked as the recount after a paste walks them.
        auto recount = [&](ItemTree& tree) {
            std::vector<OutlineItem*> met;
            for (OutlineItem* item = tree["new0"]; item; item = item->lower())
                item->recursiveCollectFamilyIDsInArrayWithoutAttributes(met, item);
            AttributedItem::StatisticsPass pass(tree.outline.get());
            for (OutlineItem* item : met)
                pass.update(item->asAttributedItem());
            pass.finish();
        };
        head_sums::siblingFamiliesRoute.set(true);
        recount(quick);
        head_sums::siblingFamiliesRoute.set(false);
        recount(plain);
        head_sums::siblingFamiliesRoute.set(true);
        ASSERT_EQ(countsOf(quick["head"], fields), countsOf(plain["head"], fields));
        ASSERT_EQ(countsOf(quick.root, fields), countsOf(plain.root, fields));
        for (const std::string& name : names)
            ASSERT_EQ(countsOf(quick[name], fields), countsOf(plain[name], fields)) << name;
        // The new families were added to what the earlier children had summed.
        EXPECT_GT(quick["head"]->statistic(StatFamilyItemCount, FieldItem), 16384 + 250);
    }
}
