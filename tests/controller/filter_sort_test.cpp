// Sorting by each kind of column, the comparison's nil and tie rules, automatic sorting through
// the queued jobs, and filters (built-in, from a stored filter file, cancelled) hiding and showing
// exactly the matching rows, with undo.
#include "style_extras_fixture.h"

#include "controller/QueuedJobRules.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserEvent.h"
#include "platform/values/Archiver.h"
#include "stylesheet/FilterEvaluation.h"
#include "stylesheet/FilterKeys.h"
#include "stylesheet/FilterManager.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/StyleSheetManager.h"
#include "stylesheet/StylesheetKeys.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace ziv::test {

namespace {

// Column kinds as addColumn numbers them.
enum ColumnKind { Text = 0, Bool = 1, Date = 2, Number = 3, Button = 4, Duration = 5 };

Ref<Dictionary> sortRule(const QString& field, const QString& type, bool descending)
{
    Ref<Dictionary> rule = Dictionary::create();
    rule->setObject(field, QStringLiteral("field"));
    rule->setObject(type, QStringLiteral("type"));
    rule->setObject(
        descending ? QStringLiteral("descending") : QStringLiteral("ascending"), QStringLiteral("order"));
    return rule;
}

Ref<Array> rulesOf(const Ref<Dictionary>& rule)
{
    Ref<Array> rules = Array::create();
    rules->addObject(rule);
    return rules;
}

// Numbers drawn from a fixed seed, so that a failing order can be replayed.
struct SeededDraws {
    std::uint64_t seed;
    int operator()(int range)
    {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return int((seed >> 33) % std::uint64_t(range));
    }
};

std::string sortedNames(StylingFixture& f, const std::vector<OutlineItem*>& items)
{
    std::string names;
    for (OutlineItem* item : items)
        for (const auto& [name, named] : f.byName)
            if (named == item)
                names += (names.empty() ? "" : " ") + name;
    return names;
}

std::string childNames(StylingFixture& f, const std::string& parent);

// Sorts the children of "p" (the parent of "c1") by the rules and checks the order against a
// stable sort by the pairwise comparison, then undoes it; answers the names in the sorted order.
std::string sortAsPairwiseThenUndo(
    StylingFixture& f, const std::vector<OutlineItem*>& children, const Ref<Array>& rules)
{
    std::vector<OutlineItem*> expected = children;
    std::stable_sort(expected.begin(), expected.end(),
        [&](OutlineItem* a, OutlineItem* b) { return compareFieldValue(a, b, rules) < 0; });
    EXPECT_NE(sortedNames(f, expected), sortedNames(f, children)) << "the fixture is already in order";
    f.select({"c1"});
    bool sorted = false;
    f.userEvent([&] { sorted = f.controller->sortChildrenOfSelectedItems(1, rules, false); });
    EXPECT_TRUE(sorted);
    EXPECT_EQ(childNames(f, "p"), sortedNames(f, expected));
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(childNames(f, "p"), sortedNames(f, children));
    return sortedNames(f, expected);
}

std::string childNames(StylingFixture& f, const std::string& parent)
{
    // The displayed links follow the new order only once the view rebuilds its rows.
    f.relayout();
    std::string names;
    for (OutlineItem* child = f[parent]->child(); child; child = child->lower()) {
        for (const auto& [name, item] : f.byName)
            if (item == child)
                names += (names.empty() ? "" : " ") + name;
    }
    return names;
}

std::string displayedNames(StylingFixture& f)
{
    f.relayout();
    std::string names;
    for (ControllerItem* item : f.controller->displayedItemsArray())
        for (const auto& [name, named] : f.byName)
            if (named == item)
                names += (names.empty() ? "" : " ") + name;
    return names;
}

// A user column of the kind; for pop-up columns, the list "high", "medium", "low".
QString addColumnOfKind(StylingFixture& f, ColumnKind kind)
{
    const QStringList before = f.controller->customColumnIdentifiers();
    f.controller->addColumn(kind);
    QString added;
    for (const QString& id : f.controller->customColumnIdentifiers())
        if (!before.contains(id))
            added = id;
    if (kind == Button) {
        Ref<Array> rules = f.ownRules("root", added);
        for (const Value& value : *rules) {
            Ref<Dictionary> rule = value.toDictionary();
            if (rule->stringForKey(QStringLiteral("format")) != QStringLiteral("field-type"))
                continue;
            Ref<Dictionary> properties = rule->dictionaryForKey(QStringLiteral("properties"));
            properties = properties ? properties->mutableCopy() : Dictionary::create();
            Ref<Array> list = Array::create();
            for (const char* entry : {"high", "medium", "low"})
                list->addObject(AttributedString::create(QString::fromLatin1(entry)));
            properties->setObject(list, QStringLiteral("list"));
            rule->setObject(properties, QStringLiteral("properties"));
        }
    }
    return added;
}

Value cellValue(ColumnKind kind, const std::string& text)
{
    if (text.empty())
        return Value();
    if (kind == Date)
        return Value::date(QDateTime::fromString(QString::fromStdString(text), Qt::ISODate));
    return AttributedString::create(QString::fromStdString(text));
}

} // namespace

// --- The comparison ---

TEST(CompareFieldValue, ByColumnKindWithNilAndTieRules)
{
    struct Case {
        const char* name;
        ColumnKind kind;
        const char* type;
        std::string a;
        std::string b;
        int ascending; // a against b; descending must give the opposite unless noted
        int descending;
    };
    const Case cases[] = {
        {"numbers by value, not truncated", Number, "text", "2.9", "2.1", 1, -1},
        {"numbers, not text order", Number, "text", "10", "9", 1, -1},
        {"equal numbers keep outline order both ways", Number, "text", "2.5", "2.5", -1, -1},
        {"text in locale order", Text, "text", "apple", "Banana", -1, 1},
        {"text read as numbers", Text, "numerical value", "10", "9", 1, -1},
        {"text numbers by value, not truncated", Text, "numerical value", "2.9", "2.1", 1, -1},
        {"dates by value", Date, "text", "2024-03-01T10:00:00", "2023-12-31T23:00:00", 1, -1},
        {"dates within one day by time", Date, "text", "2024-03-01T10:00:00", "2024-03-01T09:59:00", 1, -1},
        {"bool: false first", Bool, "text", "true", "false", 1, -1},
        {"durations in seconds", Duration, "text", "1h", "30m", 1, -1},
        {"pop-up values by list position", Button, "text", "low", "high", 1, -1},
        {"pop-up values not listed count as first", Button, "text", "zzz", "medium", -1, 1},
        {"a missing value first ascending, last descending", Number, "text", "", "3", -1, 1},
        {"two missing values: outline order, reversed descending", Text, "text", "", "", -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StylingFixture f;
        f.child("root", "a");
        f.child("root", "b");
        const QString column = addColumnOfKind(f, c.kind);
        f.settle();
        if (Value v = cellValue(c.kind, c.a); !v.isNil())
            f["a"]->setObject(v, KeyValue, column);
        if (Value v = cellValue(c.kind, c.b); !v.isNil())
            f["b"]->setObject(v, KeyValue, column);
        const QString type = QString::fromLatin1(c.type);
        EXPECT_EQ(compareFieldValue(f["a"], f["b"], rulesOf(sortRule(column, type, false))), c.ascending);
        EXPECT_EQ(compareFieldValue(f["a"], f["b"], rulesOf(sortRule(column, type, true))), c.descending);
    }
}

TEST(CompareFieldValue, ItemStatesAndRuleChains)
{
    StylingFixture f;
    f.child("root", "a");
    f.child("root", "b");
    f.settle();
    f["a"]->setObjectDirectly(true, KeyCheck, FieldItem);
    f["b"]->setObjectDirectly(true, KeyInvisible, FieldItem);
    EXPECT_EQ(compareFieldValue(
                  f["a"], f["b"], rulesOf(sortRule(FieldItem, QStringLiteral("checkbox state"), false))),
        1)
        << "unchecked first";
    EXPECT_EQ(compareFieldValue(
                  f["a"], f["b"], rulesOf(sortRule(FieldItem, QStringLiteral("visible state"), false))),
        -1)
        << "visible first";
    // Equal under the first rule: the second decides.
    Ref<Array> chain = Array::create();
    chain->addObject(sortRule(FieldItem, QStringLiteral("lock state"), false));
    chain->addObject(sortRule(FieldItem, QStringLiteral("checkbox state"), true));
    EXPECT_EQ(compareFieldValue(f["a"], f["b"], chain), -1);
    EXPECT_EQ(compareFieldValue(nullptr, f["b"], chain), -1);
    EXPECT_EQ(compareFieldValue(f["a"], nullptr, chain), 1);
    EXPECT_EQ(compareFieldValue(nullptr, nullptr, chain), 0);
}

// --- Sorting children ---

TEST(SortChildren, EachColumnKindBothWaysStableWithUndo)
{
    struct Case {
        const char* name;
        ColumnKind kind;
        const char* type;
        std::vector<std::string> values; // of c1..c5
        const char* ascending;
        const char* descending;
    };
    const Case cases[] = {
        {"dates", Date, "text",
            {"2024-01-02T00:00:00", "2023-05-01T00:00:00", "2024-01-01T12:00:00", "2024-01-01T08:00:00", ""},
            "c5 c2 c4 c3 c1", "c1 c3 c4 c2 c5"},
        {"text", Text, "text", {"pear", "apple", "fig", "apple", "kiwi"}, "c2 c4 c3 c5 c1", "c1 c5 c3 c2 c4"},
        {"numbers", Number, "text", {"10", "2.9", "2.1", "", "2.9"}, "c4 c3 c2 c5 c1", "c1 c2 c5 c3 c4"},
        {"text as numbers", Text, "numerical value", {"10", "9", "9.5", "9", "1e1"}, "c2 c4 c3 c1 c5",
            "c1 c5 c3 c2 c4"},
        {"bools", Bool, "text", {"true", "false", "true", "false", "false"}, "c2 c4 c5 c1 c3",
            "c1 c3 c2 c4 c5"},
        {"durations", Duration, "text", {"1d", "2h", "90m", "1h", "2h"}, "c4 c3 c2 c5 c1", "c1 c2 c5 c3 c4"},
        {"pop-up values", Button, "text", {"low", "high", "medium", "high", "low"}, "c2 c4 c3 c1 c5",
            "c1 c5 c3 c2 c4"},
    };
    for (const Case& c : cases) {
        for (bool descending : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (descending ? " descending" : " ascending"));
            StylingFixture f;
            f.child("root", "p");
            f.children("p", "c", 5);
            const QString column = addColumnOfKind(f, c.kind);
            for (int i = 0; i < 5; ++i)
                if (Value v = cellValue(c.kind, c.values[size_t(i)]); !v.isNil())
                    f["c" + std::to_string(i + 1)]->setObject(v, KeyValue, column);
            f.settle();
            f.select({"c3"});
            bool sorted = false;
            f.userEvent([&] {
                sorted = f.controller->sortChildrenOfSelectedItems(
                    1, rulesOf(sortRule(column, QString::fromLatin1(c.type), descending)), false);
            });
            ASSERT_TRUE(sorted);
            EXPECT_EQ(childNames(f, "p"), descending ? c.descending : c.ascending);
            EXPECT_EQ(f.owner.undo.undoActionName(),
                localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Sort")));
            f.userEvent([&] { f.owner.undo.undo(); });
            EXPECT_EQ(childNames(f, "p"), "c1 c2 c3 c4 c5");
            f.userEvent([&] { f.owner.undo.redo(); });
            EXPECT_EQ(childNames(f, "p"), descending ? c.descending : c.ascending);
        }
    }
}

// The sort reads each child's keys once and each rule once; the comparison of two items reads
// them afresh. Over a chain of rules with ties, nils, case variants, item states and an entry
// that is no rule, the sort must give the order a stable sort by that comparison gives.
TEST(SortChildren, RuleChainOrdersAsThePairwiseComparison)
{
    StylingFixture f;
    f.child("root", "p");
    constexpr int Count = 48;
    f.children("p", "c", Count);
    const QString column = addColumnOfKind(f, Number);
    const char* const texts[] = {"apple", "Apple", "pear", "Pear", "fig", "b"};
    const char* const numbers[] = {"", "1", "2", "10", "2.0", "-3"};
    SeededDraws next {7};
    std::vector<OutlineItem*> children;
    for (int i = 1; i <= Count; ++i) {
        OutlineItem* child = f["c" + std::to_string(i)];
        children.push_back(child);
        child->setObject(AttributedString::create(QString::fromLatin1(texts[next(6)])), KeyValue, FieldText);
        if (const char* number = numbers[next(6)]; *number)
            child->setObject(AttributedString::create(QString::fromLatin1(number)), KeyValue, column);
        if (next(3) == 0)
            child->setBool(true, KeyBookmark, FieldItem);
    }
    f.settle();
    Ref<Array> rules = Array::create();
    rules->addObject(QStringLiteral("not a rule"));
    rules->addObject(sortRule(FieldItem, QStringLiteral("bookmark state"), true));
    rules->addObject(sortRule(column, QStringLiteral("text"), false));
    rules->addObject(sortRule(FieldText, QStringLiteral("text"), true));

    const std::string expected = sortAsPairwiseThenUndo(f, children, rules);
    f.userEvent([&] { f.owner.undo.redo(); });
    EXPECT_EQ(childNames(f, "p"), expected);
}

// A group sorted by one rule on a field every child reads as text takes a packed path of its own;
// other groups take the general one. Either must give the order a stable sort by the pairwise
// comparison gives: texts equal but for case, equal texts, empty texts, missing values (first
// ascending, last descending, among themselves in outline order or its reverse), letters outside
// ASCII and a pair of surrogates; and the numbers of a number column or a text read as a number.
TEST(SortChildren, OneRuleOrdersAsThePairwiseComparisonOnEveryPath)
{
    StylingFixture f;
    f.child("root", "p");
    constexpr int Count = 64;
    f.children("p", "c", Count);
    const QString textColumn = addColumnOfKind(f, Text);
    const QString numberColumn = addColumnOfKind(f, Number);
    const QString texts[] = {QStringLiteral("apple"), QStringLiteral("Apple"), QStringLiteral("APPLE pie"),
        QStringLiteral("pear"), QString(), QStringLiteral("\u00e9clair"), QStringLiteral("eclair"),
        QStringLiteral("Zebra"), QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("\U0001F34E fruit"),
        QStringLiteral("\uFB01g"), QStringLiteral("fig")};
    constexpr int TextCount = int(std::size(texts));
    SeededDraws next {11};
    std::vector<OutlineItem*> children;
    for (int i = 1; i <= Count; ++i) {
        OutlineItem* child = f["c" + std::to_string(i)];
        children.push_back(child);
        child->setObject(AttributedString::create(texts[next(TextCount)]), KeyValue, FieldText);
        // One child in four has no value in the text column; an empty text is a value.
        if (next(4) != 0)
            child->setObject(AttributedString::create(texts[next(TextCount)]), KeyValue, textColumn);
        if (next(4) != 0)
            child->setObject(
                AttributedString::create(QString::number(next(7) - 3)), KeyValue, numberColumn);
    }
    f.settle();
    struct Case {
        const char* name;
        QString field;
        const char* type;
    };
    const Case cases[] = {
        {"item text", FieldText, "text"},
        {"text column with missing values", textColumn, "text"},
        {"text column read as numbers", textColumn, "numerical value"},
        {"number column", numberColumn, "text"},
    };
    for (const Case& c : cases) {
        for (bool descending : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (descending ? " descending" : " ascending"));
            sortAsPairwiseThenUndo(f, children, rulesOf(sortRule(c.field, QString::fromLatin1(c.type), descending)));
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

TEST(SortChildren, AlreadyInOrderIsNoStep)
{
    StylingFixture f;
    f.child("root", "p");
    f.children("p", "c", 3);
    const QString column = addColumnOfKind(f, Number);
    f.settle();
    f.select({"c1"});
    EXPECT_FALSE(f.controller->sortChildrenOfSelectedItems(
        1, rulesOf(sortRule(column, QStringLiteral("text"), false)), false));
    EXPECT_FALSE(f.owner.undo.canUndo());
}

TEST(SortChildren, MenuCommandSortsTheCursoredColumnAndKeepsTheEditedSelection)
{
    StylingFixture f;
    f.child("root", "p");
    f.children("p", "c", 3);
    f["c1"]->setObject(AttributedString::create(QStringLiteral("zeta")), KeyValue, FieldText);
    f["c2"]->setObject(AttributedString::create(QStringLiteral("alpha")), KeyValue, FieldText);
    f["c3"]->setObject(AttributedString::create(QStringLiteral("mid")), KeyValue, FieldText);
    f.settle();
    f.controller->changeActiveTextTo(f["c3"], FieldText);
    f.owner.editor.ranges = {{1, 2}};
    f.owner.undo.removeAllActions();
    f.userEvent([&] { f.controller->sortItems(1); }); // descending text
    EXPECT_EQ(childNames(f, "p"), "c1 c3 c2");
    EXPECT_EQ(f.owner.editor.editing, f["c3"]);
    EXPECT_EQ(f.owner.editor.ranges, (std::vector<Range> {{1, 2}}));
}

TEST(SortChildren, AutomaticRuleKeepsChildrenSortedThroughTheQueuedJobs)
{
    StylingFixture f;
    f.child("root", "p");
    f.children("p", "c", 3);
    const QString column = addColumnOfKind(f, Number);
    f["c1"]->setObject(AttributedString::create(QStringLiteral("3")), KeyValue, column);
    f["c2"]->setObject(AttributedString::create(QStringLiteral("1")), KeyValue, column);
    f["c3"]->setObject(AttributedString::create(QStringLiteral("2")), KeyValue, column);
    f.settle();
    f.select({"p"});
    f.userEvent([&] {
        ASSERT_TRUE(f.controller->sortChildrenOfSelectedItems(
            0, rulesOf(sortRule(column, QStringLiteral("text"), false)), true));
    });
    ASSERT_TRUE(f.ownRule("p", column, QStringLiteral("sort-children")));
    f.userEvent([&] { f.controller->doProcessQueuedJobs(); });
    EXPECT_EQ(childNames(f, "p"), "c2 c3 c1");
    f.document->outline().clearValueChangedItemsList();
    f.userEvent([&] {
        f["c3"]->setObject(AttributedString::create(QStringLiteral("0.5")), KeyValue, column);
        f.controller->doProcessQueuedJobs();
    });
    EXPECT_EQ(childNames(f, "p"), "c3 c2 c1");
    EXPECT_TRUE(f.document->outline().valueChangedItems().empty());
    // Cancelling takes the rule away; manual sorting leaves items under a rule alone until then.
    f.controller->setCursoredItemPointer(f["p"]->pointerDictionary(), false);
    f.controller->deselectAllObjects();
    f.controller->setCursoredField(column);
    EXPECT_TRUE(f.controller->canCancelAutomaticSortChildren());
    f.userEvent([&] { f.controller->cancelAutomaticSortChildren(); });
    EXPECT_FALSE(f.ownRule("p", column, QStringLiteral("sort-children")));
    EXPECT_FALSE(f.controller->canCancelAutomaticSortChildren());
}

TEST(SortChildren, FieldsForSortListUserColumnsSortedAndTitlesUnique)
{
    StylingFixture f;
    addColumnOfKind(f, Text);
    addColumnOfKind(f, Text);
    const QStringList fields = f.controller->fieldsForSort();
    ASSERT_EQ(fields.size(), 12);
    EXPECT_EQ(fields.first(), FieldItem);
    EXPECT_TRUE(fields[10].startsWith(QStringLiteral("column_")));
    EXPECT_LT(fields[10].compare(fields[11], Qt::CaseInsensitive), 0);
    const QStringList titles = f.controller->sortFieldTitles();
    EXPECT_EQ(titles.size(), fields.size());
    EXPECT_EQ(QSet<QString>(titles.begin(), titles.end()).size(), titles.size());
}

// --- Filters ---

namespace {

// root: p (c1 checked, c2, c3 checked, c4 without a checkbox), q.
void checkboxOutline(StylingFixture& f)
{
    f.child("root", "p");
    f.children("p", "c", 4);
    f.child("root", "q");
    f.settle();
    f.controller->applyStyleSheetToShowCheckbox();
    f.settle();
    Ref<Array> requests = Array::create();
    Ref<Dictionary> rule = Dictionary::create();
    rule->setObject(QStringLiteral("checkbox"), QStringLiteral("format"));
    rule->setObject(0, QStringLiteral("level from"));
    rule->setObject(0, QStringLiteral("level to"));
    rule->setObject(false, QStringLiteral("value"));
    Ref<Dictionary> request = Dictionary::create();
    request->setObject(rule, QStringLiteral("rule"));
    request->setObject(FieldItem, PointerField);
    requests->addObject(request);
    Ref<Array> pointers = Array::create();
    pointers->addObject(f["c4"]->pointerDictionary());
    f.controller->changeStyleSheetRules(requests, pointers, nullptr);
    f["c1"]->setChecked(true);
    f["c3"]->setChecked(true);
    f.settle();
}

Ref<Dictionary> condition(const QString& type, const QString& test, const Value& value = Value())
{
    Ref<Dictionary> rule = Dictionary::create();
    rule->setObject(type, FilterRuleType);
    rule->setObject(test, FilterRuleCondition);
    if (!value.isNil())
        rule->setObject(value, FilterRuleValue);
    return rule;
}

Ref<Dictionary> filterRecord(const QString& title, const std::vector<Ref<Dictionary>>& conditions)
{
    Ref<Array> rules = Array::create();
    for (const Ref<Dictionary>& c : conditions)
        rules->addObject(c);
    Ref<Dictionary> filter = Dictionary::create();
    filter->setObject(title, FilterTitle);
    filter->setObject(rules, FilterRules);
    filter->setObject(2.0, FilterVersion);
    return filter;
}

} // namespace

TEST(Filter, BuiltInFiltersHideExactlyTheFailingChildrenWithUndo)
{
    struct Case {
        const char* name;
        int mode;
        unsigned flags;
        const char* shown;
    };
    const Case cases[] = {
        {"checked items keeps the unchecked with a checkbox", -2, 0, "p c2 q"},
        {"unchecked items keeps the checked", -3, 0, "p c1 c3 q"},
        {"Command alone: the item itself", -3, ModifierFlag::Command, "c1 c2 c3 c4 q"},
        {"Shift with Option counts as no key", -2, ModifierFlag::Shift | ModifierFlag::Option, "p c2 q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StylingFixture f;
        checkboxOutline(f);
        const std::string all = displayedNames(f);
        ASSERT_EQ(all, "p c1 c2 c3 c4 q");
        f.select({"p"});
        f.userEvent([&] { f.controller->selectDefaultFilterForItem(c.mode); },
            EventState {EventType::LeftMouseDown, c.flags});
        EXPECT_EQ(displayedNames(f), c.shown);
        EXPECT_EQ(f.controller->canCancelFilterItems(), c.flags == ModifierFlag::Command)
            << "p itself is covered";
        f.userEvent([&] { f.owner.undo.undo(); });
        EXPECT_EQ(displayedNames(f), all);
        f.userEvent([&] { f.owner.undo.redo(); });
        EXPECT_EQ(displayedNames(f), c.shown);
        EXPECT_EQ(differenceFromFreshApplication(f), "");
    }
}

namespace {

// A copy of the item's dictionary that leaves the item as it is, flat or not, and shares no field
// dictionary or text with it.
Ref<Dictionary> entriesCopy(OutlineItem* item)
{
    Ref<Dictionary> copy = item->copyOfItemDictionary();
    for (const QString& field : copy->allKeys()) {
        Ref<Dictionary> fieldCopy = copy->dictionaryForKey(field)->mutableCopy();
        for (const QString& key : fieldCopy->allKeys())
            if (Ref<AttributedString> text = fieldCopy->objectForKey(key).as<AttributedString>())
                fieldCopy->setObject(Value(text->copy()), key);
        copy->setObject(Value(fieldCopy), field);
    }
    return copy;
}

// Eight children of the root named c1 to c8, with fruit texts, c3 holding an empty field.
void addEightFruitChildren(StylingFixture& f)
{
    f.children("root", "c", 8);
    const char* const texts[] = {"apple pie", "pear", "grape", "fig", "apple", "kiwi", "crab apple", "plum"};
    for (int i = 0; i < 8; ++i)
        f["c" + std::to_string(i + 1)]->setObject(
            AttributedString::create(QString::fromLatin1(texts[i])), KeyValue, FieldText);
    f["c3"]->itemRawDictionary()->setObject(Dictionary::create(), QStringLiteral("_column_empty"));
}

// Every item's dictionary as text, without the counter that marks a text when it is shown.
std::vector<QString> everyItemText(StylingFixture& f)
{
    std::vector<QString> all;
    static const QRegularExpression mark(QStringLiteral("; ___ziv done to restore[^=;}]*= [0-9]+"));
    for (OutlineItem* item : f.controller->outline().items())
        all.push_back(Value(entriesCopy(item)).description().remove(mark));
    return all;
}

void expectItemTexts(StylingFixture& f, const std::vector<QString>& wanted, const char* when)
{
    const std::vector<QString> now = everyItemText(f);
    ASSERT_EQ(now.size(), wanted.size());
    for (size_t i = 0; i < now.size(); ++i)
        EXPECT_EQ(now[i], wanted[i]) << when << ": item " << i;
}

} // namespace

// A filter on the document records the dictionaries of the items it changed, read without
// unpacking the items kept flat. Undo and redo must give every item back its dictionary exactly,
// the order of fields and entries included: flat items (whose new entries come last in their
// run), unpacked ones, and one holding an empty field.
TEST(Filter, DocumentFilterUndoAndRedoGiveBackEveryItemDictionaryExactly)
{
    StylingFixture f;
    addEightFruitChildren(f);
    f.settle();
    // As items read from a package are.
    for (const char* name : {"c1", "c2", "c4", "c5"})
        f[name]->configureWithOwnDictionary(entriesCopy(f[name]));
    f.controller->document()->setAttribute(
        Value(Array::create({Value(filterRecord(QStringLiteral("apples"),
            {condition(TypeText, ConditionContains, QStringLiteral("apple"))}))})),
        QStringLiteral("document.filters"));
    f.settle();
    f.owner.undo.removeAllActions();

    auto everyDictionary = [&f] {
        std::vector<Ref<Dictionary>> all;
        for (OutlineItem* item : f.controller->outline().items())
            all.push_back(entriesCopy(item));
        return all;
    };
    // Showing a text marks it with a count that differs between copies: the mark is left out.
    auto described = [](const Ref<Dictionary>& dictionary) {
        static const QRegularExpression mark(QStringLiteral("; ___ziv done to restore[^=;}]*= [0-9]+"));
        return Value(dictionary).description().remove(mark);
    };
    auto expectDictionaries = [&](const std::vector<Ref<Dictionary>>& wanted, const char* when) {
        const std::vector<OutlineItem*> items = f.controller->outline().items();
        ASSERT_EQ(items.size(), wanted.size());
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(described(entriesCopy(items[i])), described(wanted[i])) << when << ": item " << i;
    };
    // Shown once first: showing a text marks it once, which would tell the states apart.
    ASSERT_EQ(displayedNames(f), "c1 c2 c3 c4 c5 c6 c7 c8");
    const std::vector<Ref<Dictionary>> before = everyDictionary();
    f.userEvent([&] { f.controller->selectDocumentFilterForDocument(0); });
    ASSERT_EQ(displayedNames(f), "c1 c5 c7");
    const std::vector<Ref<Dictionary>> after = everyDictionary();
    for (int round = 0; round < 2; ++round) {
        f.userEvent([&] { f.owner.undo.undo(); });
        EXPECT_EQ(displayedNames(f), "c1 c2 c3 c4 c5 c6 c7 c8");
        expectDictionaries(before, "undone");
        f.userEvent([&] { f.owner.undo.redo(); });
        EXPECT_EQ(displayedNames(f), "c1 c5 c7");
        expectDictionaries(after, "redone");
    }
}

// A set on the top item reads each item as the change reaches it and records only the items it
// changed, and of those, when their fields stay the same, only the fields that changed. Undo and
// redo must still give every item its whole dictionary back exactly, whether one field changed
// (the filtered flag), two (with a colour), a field was added (a named style's tag) or the item
// holds an empty field; items the change leaves alone must stay as they are.
TEST(Filter, DocumentSetUndoAndRedoGiveBackEveryItemWhateverFieldsChanged)
{
    auto itemRule = [](const QString& format, const Value& value) {
        Ref<Dictionary> rule = Dictionary::create();
        rule->setObject(format, QStringLiteral("format"));
        rule->setObject(1, QStringLiteral("level from"));
        rule->setObject(999, QStringLiteral("level to"));
        rule->setObject(value, QStringLiteral("value"));
        return rule;
    };
    auto filterRule = [&itemRule] {
        Ref<Dictionary> rule = itemRule(QStringLiteral("filter"),
            Value(filterRecord(QStringLiteral("apples"),
                {condition(TypeText, ConditionContains, QStringLiteral("apple"))})));
        rule->setObject(1, QStringLiteral("mode"));
        return rule;
    };
    struct Case {
        const char* name;
        std::vector<Ref<Dictionary>> rules;
        const char* shown;
    };
    const Case cases[] = {
        {"a filter", {filterRule()}, "c1 c5 c7"},
        {"a filter and a colour", {filterRule(), itemRule(QStringLiteral("background-color"), Color::blackColor())},
            "c1 c5 c7"},
        {"a named style's tag adds a field", {itemRule(QStringLiteral("style-tag"), QStringLiteral("Note"))},
            "c1 c2 c3 c4 c5 c6 c7 c8"},
        {"a tag and a filter", {itemRule(QStringLiteral("style-tag"), QStringLiteral("Note")), filterRule()},
            "c1 c5 c7"},
        {"a checkbox on every item", {itemRule(QStringLiteral("checkbox"), true)}, "c1 c2 c3 c4 c5 c6 c7 c8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StylingFixture f;
        addEightFruitChildren(f);
        // Already filtered out and already tagged: the change leaves some items' fields alone.
        f["c2"]->setBool(true, KeyFiltered, FieldItem);
        f["c6"]->setObject(AttributedString::create(QStringLiteral("Note")), KeyValue, ColumnTag);
        f.settle();
        for (const char* name : {"c1", "c2", "c4", "c5", "c6"})
            f[name]->configureWithOwnDictionary(entriesCopy(f[name]));
        f.settle();
        f.owner.undo.removeAllActions();

        displayedNames(f);
        const std::vector<QString> before = everyItemText(f);
        Ref<Array> rules = Array::create();
        for (const Ref<Dictionary>& rule : c.rules)
            rules->addObject(rule);
        f.userEvent([&] { f.controller->setStyleSheetForItemToRootItem(rules); });
        ASSERT_EQ(displayedNames(f), c.shown);
        const std::vector<QString> after = everyItemText(f);
        ASSERT_NE(after, before);
        for (int round = 0; round < 2; ++round) {
            f.userEvent([&] { f.owner.undo.undo(); });
            EXPECT_EQ(displayedNames(f), "c1 c2 c3 c4 c5 c6 c7 c8");
            expectItemTexts(f, before, "undone");
            f.userEvent([&] { f.owner.undo.redo(); });
            EXPECT_EQ(displayedNames(f), c.shown);
            expectItemTexts(f, after, "redone");
        }
    }
}

// Undo and redo list the items they give back for the queued jobs (filters, sorts, forbidden
// children) to test again, but not those whose filtered flag alone comes back: the record holds
// what the filter decided. An item whose text, checkbox or colour comes back with the flag is
// listed, as is one given back whole; the rows shown are the same either way.
TEST(Filter, UndoAndRedoListForTheQueuedJobsTheItemsWhoseValuesCameBack)
{
    auto rootRule = [](const QString& format, const Value& value) {
        Ref<Dictionary> rule = Dictionary::create();
        rule->setObject(format, QStringLiteral("format"));
        rule->setObject(1, QStringLiteral("level from"));
        rule->setObject(999, QStringLiteral("level to"));
        rule->setObject(value, QStringLiteral("value"));
        if (format == QStringLiteral("filter"))
            rule->setObject(1, QStringLiteral("mode"));
        return rule;
    };
    const Value apples(filterRecord(QStringLiteral("apples"), {condition(TypeText, ConditionContains, QStringLiteral("apple"))}));
    const std::string all = "c1 c2 c3 c4 c5 c6 c7 c8";
    struct Case {
        const char* name;
        std::vector<std::pair<Ref<Dictionary>, QString>> rules; // rule, field
        std::string listed;
        std::string shown;
    };
    const Case cases[] = {
        // c3's record holds its whole dictionary (its empty field keeps it from the flat form),
        // which is listed as any whole item given back.
        {"a filter", {{rootRule(QStringLiteral("filter"), apples), FieldItem}}, "c3", "c1 c5 c7"},
        {"a filter and a colour",
            {{rootRule(QStringLiteral("filter"), apples), FieldItem},
                {rootRule(QStringLiteral("background-color"), Color::blackColor()), FieldItem}},
            all, "c1 c5 c7"},
        {"a filter and bold texts",
            {{rootRule(QStringLiteral("filter"), apples), FieldItem}, {rootRule(QStringLiteral("font-weight"), 1), FieldText}},
            all, "c1 c5 c7"},
        {"a checkbox on every item", {{rootRule(QStringLiteral("checkbox"), true), FieldItem}}, all, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StylingFixture f;
        addEightFruitChildren(f);
        f.settle();
        // As items read from a package are.
        for (const char* name : {"c1", "c2", "c4", "c5"})
            f[name]->configureWithOwnDictionary(entriesCopy(f[name]));
        f.owner.undo.removeAllActions();
        const std::string shownBefore = displayedNames(f);
        Ref<Dictionary> set = stylesheetsForItem(f.root, f.controller->columnManager().columnsDictionary(), true);
        if (!set)
            set = Dictionary::create();
        for (const auto& [rule, field] : c.rules)
            addRuleForIdentifierToStylesheet(rule, field, set);
        Ref<Dictionary> pointer = f.pointer("root");
        pointer->setObject(set, QStringLiteral("stylesheet"));
        f.userEvent([&] { f.controller->setStylesheetsWithPointers(Array::create({Value(pointer)})); });
        f.controller->doProcessQueuedJobs();
        const std::string shownAfter = displayedNames(f);
        ASSERT_EQ(shownAfter, c.shown);
        Outline& outline = f.controller->outline();
        // The children listed, by name, in their order.
        auto listedChildren = [&] {
            const std::vector<OutlineItem*> listed = outline.valueChangedItems();
            std::string names;
            for (int i = 1; i <= 8; ++i) {
                const std::string name = "c" + std::to_string(i);
                if (std::find(listed.begin(), listed.end(), f[name]) != listed.end())
                    names += (names.empty() ? "" : " ") + name;
            }
            return names;
        };
        for (int round = 0; round < 2; ++round) {
            outline.clearValueChangedItemsList();
            f.userEvent([&] { f.owner.undo.undo(); });
            EXPECT_EQ(listedChildren(), c.listed) << "undone";
            f.controller->doProcessQueuedJobs();
            EXPECT_EQ(displayedNames(f), shownBefore);
            outline.clearValueChangedItemsList();
            f.userEvent([&] { f.owner.undo.redo(); });
            EXPECT_EQ(listedChildren(), c.listed) << "redone";
            f.controller->doProcessQueuedJobs();
            EXPECT_EQ(displayedNames(f), shownAfter);
        }
    }
}

// Sets on an item and on one of its ancestors in one step: the items between are reached by both
// families, changed by the first (their filtered flags) and again by the second (a colour). Undo
// and redo must give each its dictionary as it was before the first and after the second.
TEST(Filter, NestedSetsInOneStepGiveBackItemsChangedTwice)
{
    StylingFixture f;
    f.child("root", "p");
    f.children("p", "c", 4);
    f.child("root", "q");
    const char* const texts[] = {"apple pie", "pear", "crab apple", "plum"};
    for (int i = 0; i < 4; ++i)
        f["c" + std::to_string(i + 1)]->setObject(
            AttributedString::create(QString::fromLatin1(texts[i])), KeyValue, FieldText);
    f["q"]->setObject(AttributedString::create(QStringLiteral("apple")), KeyValue, FieldText);
    f["p"]->setObject(AttributedString::create(QStringLiteral("apples")), KeyValue, FieldText);
    f.settle();
    for (const char* name : {"c1", "c2", "q"})
        f[name]->configureWithOwnDictionary(entriesCopy(f[name]));
    f.settle();
    f.owner.undo.removeAllActions();

    auto withRule = [&f](const std::string& name, const QString& format, int from, const Value& value) {
        Ref<Dictionary> rule = Dictionary::create();
        rule->setObject(format, QStringLiteral("format"));
        rule->setObject(from, QStringLiteral("level from"));
        rule->setObject(999, QStringLiteral("level to"));
        rule->setObject(value, QStringLiteral("value"));
        if (format == QStringLiteral("filter"))
            rule->setObject(1, QStringLiteral("mode"));
        Ref<Dictionary> set
            = stylesheetsForItem(f[name], f.controller->columnManager().columnsDictionary(), true);
        if (!set)
            set = Dictionary::create();
        addRuleForIdentifierToStylesheet(rule, FieldItem, set);
        Ref<Dictionary> pointer = f.pointer(name);
        pointer->setObject(set, QStringLiteral("stylesheet"));
        return pointer;
    };
    ASSERT_EQ(displayedNames(f), "p c1 c2 c3 c4 q");
    const std::vector<QString> before = everyItemText(f);
    Ref<Array> pointers = Array::create();
    pointers->addObject(withRule("root", QStringLiteral("filter"), 1,
        Value(filterRecord(QStringLiteral("apples"), {condition(TypeText, ConditionContains, QStringLiteral("apple"))}))));
    pointers->addObject(withRule("p", QStringLiteral("background-color"), 1, Color::blackColor()));
    f.userEvent([&] { f.controller->setStylesheetsWithPointers(pointers); });
    ASSERT_EQ(displayedNames(f), "p c1 c3 q");
    EXPECT_EQ(f["c1"]->objectForKeyDirectly(QStringLiteral("background-color"), FieldItem), Value(Color::blackColor()));
    const std::vector<QString> after = everyItemText(f);
    for (int round = 0; round < 2; ++round) {
        f.userEvent([&] { f.owner.undo.undo(); });
        EXPECT_EQ(displayedNames(f), "p c1 c2 c3 c4 q");
        expectItemTexts(f, before, "undone");
        f.userEvent([&] { f.owner.undo.redo(); });
        EXPECT_EQ(displayedNames(f), "p c1 c3 q");
        expectItemTexts(f, after, "redone");
    }
}

TEST(Filter, StoredFilterFileOnTheDocumentAndTheValueJob)
{
    StylingFixture f;
    f.child("root", "p");
    f.children("p", "c", 3);
    f["c1"]->setObject(AttributedString::create(QStringLiteral("an apple pie")), KeyValue, FieldText);
    f["c2"]->setObject(AttributedString::create(QStringLiteral("a pear")), KeyValue, FieldText);
    f["c3"]->setObject(AttributedString::create(QStringLiteral("apple")), KeyValue, FieldText);
    f.settle();
    // The filter as the filter editor stores it, read back from its file.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("apples.ziv_filter"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(archivedDataWithRootObject(filterRecord(
            QStringLiteral("Apples"), {condition(TypeText, ConditionContains, QStringLiteral("apple"))})));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Ref<Dictionary> stored = filterRecordFromData(file.readAll());
    ASSERT_TRUE(stored);
    Ref<Array> filters = Array::create();
    filters->addObject(stored);
    f.document->setAttribute(filters, QStringLiteral("document.filters"));

    f.controller->selectDocumentFilterForDocument(1); // beyond the list: nothing
    EXPECT_FALSE(f.owner.undo.canUndo());
    f.userEvent([&] { f.controller->selectDocumentFilterForDocument(0); });
    EXPECT_TRUE(f.controller->canCancelFilterDocument());
    EXPECT_EQ(displayedNames(f), "c1 c3");

    // A value edit that stops matching hides the item in a step of its own; its undo leaves
    // nothing queued, so the job does not hide the item again.
    f.userEvent([&] {
        f["c3"]->setObject(AttributedString::create(QStringLiteral("plum")), KeyValue, FieldText);
        f.controller->doProcessQueuedJobs();
    });
    EXPECT_EQ(displayedNames(f), "c1");
    EXPECT_EQ(f.owner.undo.undoActionName(),
        localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Filter")));
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_TRUE(f.document->outline().valueChangedItems().empty());
    EXPECT_EQ(displayedNames(f), "c1 c3");

    // The document filter taken away by the mode-0 rule.
    f.userEvent([&] { f.controller->selectDefaultFilterForDocument(0); });
    EXPECT_FALSE(f.controller->canCancelFilterDocument());
    EXPECT_EQ(displayedNames(f), "p c1 c2 c3");
}

// The value job tests each edited item with its own filter: two parents filter their children by
// different lists, and values under both change in one event.
TEST(Filter, TheValueJobTestsEachItemWithItsOwnFilter)
{
    StylingFixture f;
    f.child("root", "p");
    f.children("p", "c", 3);
    f.child("root", "q");
    f.children("q", "d", 3);
    const auto setText = [&f](const std::string& name, const char* text) {
        f[name]->setObject(AttributedString::create(QString::fromLatin1(text)), KeyValue, FieldText);
    };
    for (const char* prefix : {"c", "d"}) {
        setText(std::string(prefix) + "1", "apple");
        setText(std::string(prefix) + "2", "pear");
        setText(std::string(prefix) + "3", "fig");
    }
    f.settle();
    Ref<Array> filters = Array::create();
    filters->addObject(
        filterRecord(QStringLiteral("Apples"), {condition(TypeText, ConditionContains, QStringLiteral("apple"))}));
    filters->addObject(
        filterRecord(QStringLiteral("Pears"), {condition(TypeText, ConditionContains, QStringLiteral("pear"))}));
    f.select({"p"});
    f.userEvent([&] { f.controller->selectFilterForItem(filters, 0); });
    f.select({"q"});
    f.userEvent([&] { f.controller->selectFilterForItem(filters, 1); });
    EXPECT_EQ(displayedNames(f), "p c1 q d2");

    f.userEvent([&] {
        setText("c1", "plum");
        setText("c2", "an apple");
        setText("c3", "a pear");
        setText("d1", "a pear");
        setText("d2", "plum");
        setText("d3", "an apple");
        f.controller->doProcessQueuedJobs();
    });
    EXPECT_EQ(displayedNames(f), "p c2 q d1");
}

namespace {

// A colour label rule of the item's own for its text, merged into its rules as the Format menu
// merges one: the item holds rules of its own from then on.
void labelRuleFor(StylingFixture& f, const std::string& name, int label)
{
    Ref<Dictionary> rule = Dictionary::create({{QStringLiteral("format"), QStringLiteral("color-label")},
        {QStringLiteral("level from"), 0}, {QStringLiteral("level to"), 0}, {QStringLiteral("value"), label}});
    Ref<Dictionary> request = Dictionary::create({{QStringLiteral("rule"), rule}, {PointerField, FieldText}});
    f.controller->changeStyleSheetRules(
        Array::create({Value(request)}), Array::create({Value(f.pointer(name, FieldItem))}), nullptr);
}

bool listedForQueuedJobs(StylingFixture& f, const std::string& name)
{
    const std::vector<OutlineItem*>& listed = f.document->outline().valueChangedItems();
    return std::find(listed.begin(), listed.end(), f[name]) != listed.end();
}

} // namespace

// A filter asking whether an item has a stylesheet answers otherwise once a style command gives an
// item its first rules, or its undo takes them away, though none of its values changed: the
// queued jobs test the item again then, and only then.
TEST(Filter, AFilterOnOwnRulesFollowsStyleCommandsTheirUndoAndRedo)
{
    const Ref<Dictionary> hasRules = condition(TypeStyleSheet, ConditionYes);
    const Ref<Dictionary> startsWithC = condition(TypeText, ConditionContains, QStringLiteral("c"));
    struct Case {
        const char* name;
        Ref<Dictionary> filter;
        std::string ruled; // the item given a rule
        bool listed;       // for the queued jobs, by the command, its undo and its redo
        const char* shown; // after the command and its redo (the undo shows "c1")
    };
    const Case cases[] = {
        {"its first rules", hasRules, "c3", true, "c1 c3"},
        {"a filter nested in a condition", condition(TypeCondition, ConditionAny, Value(Array::create({Value(hasRules)}))),
            "c2", true, "c1 c2"},
        {"rules where it had some: the same answer", hasRules, "c1", false, "c1"},
        {"a filter that asks nothing of rules", startsWithC, "c2", false, "c1 c2 c3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StylingFixture f;
        f.children("root", "c", 3);
        f.settle();
        labelRuleFor(f, "c1", 1);
        f.settle();
        f.document->setAttribute(Array::create({Value(filterRecord(QStringLiteral("Ruled"), {c.filter}))}),
            QStringLiteral("document.filters"));
        f.userEvent([&] { f.controller->selectDocumentFilterForDocument(0); });
        f.userEvent([&] { f.controller->doProcessQueuedJobs(); });
        const std::string before = displayedNames(f);
        ASSERT_EQ(before, c.filter == startsWithC ? "c1 c2 c3" : "c1");
        f.owner.undo.removeAllActions();
        f.document->outline().clearValueChangedItemsList();

        const std::function<void()> steps[] = {[&] { labelRuleFor(f, c.ruled, 2); }, [&] { f.owner.undo.undo(); },
            [&] { f.owner.undo.redo(); }};
        const char* const names[] = {"done", "undone", "redone"};
        for (size_t i = 0; i < std::size(steps); ++i) {
            SCOPED_TRACE(names[i]);
            f.userEvent([&] {
                steps[i]();
                EXPECT_EQ(listedForQueuedJobs(f, c.ruled), c.listed);
                f.controller->doProcessQueuedJobs();
            });
            EXPECT_EQ(displayedNames(f), i == 1 ? before : std::string(c.shown));
        }
    }
}

namespace {

// The document's named styles, each giving its items a colour label.
Ref<Array> labelNamedStyles(std::initializer_list<std::pair<const char*, int>> styles)
{
    Ref<Array> tags = Array::create();
    for (const auto& [name, label] : styles) {
        Ref<Dictionary> set = defaultEmptyStylesheets();
        addRuleForIdentifierToStylesheet(makeRule(QStringLiteral("color-label"), 0, 0, label), FieldItem, set);
        Ref<Dictionary> document = Dictionary::create(
            {{QStringLiteral("stylesheet"), set}, {QStringLiteral("title"), QString::fromLatin1(name)}});
        Ref<Dictionary> entry = Dictionary::create({{QStringLiteral("stylesheet document"), document}});
        tags->addObject(Dictionary::create({{QStringLiteral("name"), QString::fromLatin1(name)},
            {QStringLiteral("stylesheet"), Array::create({Value(entry)})}}));
    }
    return tags;
}

// A colour label rule of the item's own for one of its fields, as the Label menu gives one.
void labelRuleOfField(StylingFixture& f, const std::string& name, const QString& field, int label)
{
    Ref<Dictionary> request = Dictionary::create(
        {{QStringLiteral("rule"), makeRule(QStringLiteral("color-label"), 0, 0, label)}, {PointerField, field}});
    f.controller->changeStyleSheetRules(
        Array::create({Value(request)}), Array::create({Value(f.pointer(name, FieldItem))}), nullptr);
}

// The items whose filtered flag is not what their filter answers of them now.
std::string staleFilterAnswers(StylingFixture& f)
{
    std::string stale;
    for (const auto& [name, item] : f.byName) {
        const StyledItem* styled = item->asStyledItem();
        const Ref<Dictionary> compiled = styled ? styled->stylesheetArrayCache() : nullptr;
        const Ref<Dictionary> formats = compiled ? compiled->dictionaryForKey(FieldItem) : nullptr;
        const Ref<Dictionary> rule = formats ? formats->dictionaryForKey(FormatFilter) : nullptr;
        const Ref<Dictionary> value = rule ? rule->dictionaryForKey(RuleValue) : nullptr;
        const Ref<Array> conditions = value ? value->arrayForKey(QStringLiteral("rules")) : nullptr;
        const int mode = rule ? int(rule->integerForKey(RuleMode)) : -1;
        if (!conditions || conditions->isEmpty() || mode == -1)
            continue;
        const bool satisfied = isItemSatisfiedFilterRule(conditions, item, false, nullptr);
        if (styled->isFiltered() != (mode == 1 ? !satisfied : satisfied))
            stale += (stale.empty() ? "" : " ") + name;
    }
    return stale;
}

} // namespace

// A filter by colour label or by named styles answers otherwise once a style command gives an item
// a label or a named style, or a named style's rules change, though none of the item's values
// changed: after the command, its undo and its redo the rows shown are those a fresh filter pass
// shows.
TEST(Filter, FiltersByLabelOrNamedStylesFollowStyleCommandsTheirUndoAndRedo)
{
    const Ref<Dictionary> labelTwo = condition(TypeColorLabel, ConditionEqual, Value(1 << 2));
    const Ref<Dictionary> named = condition(TypeItem, ConditionNamedStyles, Value(true));
    struct Case {
        const char* name;
        Ref<Dictionary> filter;
        std::function<void(StyleExtrasFixture&)> command;
        const char* shown; // after the command and its redo
    };
    const Case cases[] = {
        {"a label of the item", labelTwo, [](StyleExtrasFixture& f) { labelRuleOfField(f, "c2", FieldItem, 2); },
            "c2"},
        {"a label of its text", labelTwo, [](StyleExtrasFixture& f) { labelRuleOfField(f, "c2", FieldText, 2); },
            "c2"},
        {"the label of a named style changed", labelTwo,
            [](StyleExtrasFixture& f) { f.controller->setDocumentTags(labelNamedStyles({{"Red", 2}, {"Blue", 3}})); },
            "c3"},
        {"a named style chosen from the menu", named,
            [](StyleExtrasFixture& f) {
                f.select({"c1"});
                f.controller->setNamedStyleToItem(1);
            },
            "c1 c3"},
        {"a named style typed as the item's rule", named,
            [](StyleExtrasFixture& f) { f.controller->setTagString(QStringLiteral("Blue"), f["c2"]); }, "c2 c3"},
        {"the named style taken from the list", named,
            [](StyleExtrasFixture& f) { f.controller->setDocumentTags(labelNamedStyles({{"Blue", 3}})); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StyleExtrasFixture f;
        f.children("root", "c", 3);
        f.settle();
        f.controller->setDocumentTags(labelNamedStyles({{"Red", 1}, {"Blue", 3}}));
        f.settle();
        f.select({"c3"});
        f.controller->setNamedStyleToItem(0);
        f.settle();
        f.document->setAttribute(Array::create({Value(filterRecord(QStringLiteral("Looks"), {c.filter}))}),
            QStringLiteral("document.filters"));
        f.userEvent([&] { f.controller->selectDocumentFilterForDocument(0); });
        f.userEvent([&] { f.controller->doProcessQueuedJobs(); });
        const std::string before = displayedNames(f);
        ASSERT_EQ(before, c.filter == named ? "c3" : "");
        ASSERT_EQ(differenceFromFreshApplication(f), "");
        f.owner.undo.removeAllActions();
        f.document->outline().clearValueChangedItemsList();

        const std::function<void()> steps[] = {[&] { c.command(f); }, [&] { f.owner.undo.undo(); },
            [&] { f.owner.undo.redo(); }};
        const char* const names[] = {"done", "undone", "redone"};
        for (size_t i = 0; i < std::size(steps); ++i) {
            SCOPED_TRACE(names[i]);
            f.userEvent([&] {
                steps[i]();
                f.controller->doProcessQueuedJobs();
            });
            EXPECT_EQ(displayedNames(f), i == 1 ? before : std::string(c.shown));
            EXPECT_EQ(staleFilterAnswers(f), "");
        }
        // A fresh compile and application of the whole outline shows the same (it rewrites the
        // items, so it comes last).
        EXPECT_EQ(differenceFromFreshApplication(f), "");
    }
}

TEST(Filter, CancelTakesTheRuleFromEveryOwnerWhateverTheSelectionOrder)
{
    // The top item filters all levels; p2's own filter covers its children. Cancelling with a
    // selection that meets the top item first must still remove p2's rule.
    for (bool topFirst : {true, false}) {
        SCOPED_TRACE(topFirst ? "top item met first" : "p2 met first");
        StylingFixture f;
        checkboxOutline(f);
        f.child("root", "p2");
        f.children("p2", "d", 2);
        f.settle();
        f.controller->applyStyleSheetToShowCheckbox();
        f.settle();
        f.select({"p2"});
        f.userEvent([&] { f.controller->selectDefaultFilterForItem(-3); });
        f.userEvent([&] { f.controller->selectDefaultFilterForDocument(-2); });
        ASSERT_TRUE(f.ownRule("p2", FieldItem, QStringLiteral("filter")));
        ASSERT_TRUE(f.controller->canCancelFilterDocument());
        f.select(topFirst ? std::vector<std::string> {"c2", "d1"} : std::vector<std::string> {"d1", "c2"});
        f.userEvent([&] { f.controller->cancelFilterItems(); });
        EXPECT_FALSE(f.ownRule("p2", FieldItem, QStringLiteral("filter")));
        EXPECT_FALSE(f.controller->canCancelFilterDocument());
        EXPECT_EQ(displayedNames(f), "p c1 c2 c3 c4 q p2 d1 d2");
        f.userEvent([&] { f.owner.undo.undo(); });
        EXPECT_TRUE(f.ownRule("p2", FieldItem, QStringLiteral("filter")));
        EXPECT_TRUE(f.controller->canCancelFilterDocument());
    }
}

TEST(Filter, CancelOnAGrandchildRemovesTheGrandparentsRule)
{
    StylingFixture f;
    checkboxOutline(f);
    f.child("c2", "g");
    f.settle();
    f.select({"p"});
    f.userEvent([&] { f.controller->selectDefaultFilterForItem(-2); },
        EventState {EventType::LeftMouseDown, ModifierFlag::Shift});
    Ref<Dictionary> rule = f.ownRule("p", FieldItem, QStringLiteral("filter"));
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->integerForKey(QStringLiteral("level to")), 999);
    f.select({"g"});
    f.userEvent([&] { f.controller->cancelFilterItems(); });
    EXPECT_FALSE(f.ownRule("p", FieldItem, QStringLiteral("filter")));
}

TEST(Filter, ListIndexesOutOfRangeDoNothing)
{
    StylingFixture f;
    checkboxOutline(f);
    f.select({"p"});
    Ref<Array> filters = Array::create();
    filters->addObject(
        filterRecord(QStringLiteral("x"), {condition(TypeBool, QStringLiteral("condition.checked"))}));
    for (unsigned index : {1u, 2u, unsigned(-1)}) {
        f.controller->selectFilterForItem(filters, index);
        f.controller->selectFilterForDocument(filters, index);
    }
    EXPECT_FALSE(f.owner.undo.canUndo());
    f.controller->selectDocumentFilterForItem(0); // no "document.filters"
    EXPECT_FALSE(f.owner.undo.canUndo());
}

} // namespace ziv::test

namespace ziv::test {

TEST(SortChildren, DisplayedChainEndsAtTheNewLastChild)
{
    StylingFixture f;
    f.child("root", "p");
    f.children("p", "c", 3);
    f["c1"]->setObject(AttributedString::create(QStringLiteral("c")), KeyValue, FieldText);
    f["c2"]->setObject(AttributedString::create(QStringLiteral("b")), KeyValue, FieldText);
    f["c3"]->setObject(AttributedString::create(QStringLiteral("a")), KeyValue, FieldText);
    f.settle();
    f.select({"c1"});
    f.userEvent([&] {
        f.controller->sortChildrenOfSelectedItems(
            1, rulesOf(sortRule(FieldText, QStringLiteral("text"), false)), false);
    });
    f.relayout();
    int shown = 0;
    for (OutlineItem* item = f["p"]->childDisplayed(); item && shown < 10; item = item->lowerDisplayed())
        ++shown;
    EXPECT_EQ(shown, 3) << "the old last child must not lead back into the chain";
}

} // namespace ziv::test

namespace ziv::test {

// Several sibling groups sorted in one step, with and without a cloned family among them: each
// group and every copy of a cloned one takes its new order, the links stored in the items follow
// it, and undo and redo give back each order exactly.
TEST(SortChildren, SeveralGroupsAndClonedFamiliesInOneStepWithExactUndo)
{
    for (const bool cloned : {false, true}) {
        SCOPED_TRACE(cloned ? "p cloned" : "no clones");
        StylingFixture f;
        f.child("root", "p");
        f.children("p", "c", 4);
        f.child("root", "q");
        f.children("q", "d", 3);
        const std::pair<const char*, const char*> texts[] = {
            {"c1", "d"}, {"c2", "b"}, {"c3", "a"}, {"c4", "c"}, {"d1", "z"}, {"d2", "x"}, {"d3", "y"}};
        for (const auto& [name, text] : texts)
            f[name]->setObject(AttributedString::create(QString::fromLatin1(text)), KeyValue, FieldText);
        f.settle();
        OutlineItem* copy = nullptr;
        if (cloned) {
            f.controller->setCursoredItemPointer(f["p"]->pointerDictionary(), false);
            f.userEvent([&] { f.controller->cloneSelectedItems(); });
            copy = f["p"]->lower();
            ASSERT_TRUE(static_cast<CloneItem*>(copy)->isCloneOf(f["p"]));
            f.settle();
        }
        f.owner.undo.removeAllActions();
        f.select({"p", "q"});
        // The copy's children, named by the child of p each is a clone of.
        auto copyNames = [&] {
            std::string names;
            for (OutlineItem* child = copy->child(); child; child = child->lower())
                for (const char* name : {"c1", "c2", "c3", "c4"})
                    if (static_cast<CloneItem*>(child)->isCloneOf(f[name]))
                        names += (names.empty() ? "" : " ") + std::string(name);
            return names;
        };
        auto expectOrder = [&](const char* p, const char* q) {
            EXPECT_EQ(childNames(f, "p"), p);
            EXPECT_EQ(childNames(f, "q"), q);
            if (copy)
                EXPECT_EQ(copyNames(), p);
            for (OutlineItem* parent : {static_cast<OutlineItem*>(f["p"]), static_cast<OutlineItem*>(f["q"]), copy}) {
                if (!parent)
                    continue;
                OutlineItem* last = nullptr;
                for (OutlineItem* child = parent->child(); child; child = child->lower()) {
                    EXPECT_EQ(child->upper(), last);
                    const Value upperId = child->objectForKeyDirectly(KeyUpperID, FieldItem);
                    const Value parentId = child->objectForKeyDirectly(KeyParentID, FieldItem);
                    EXPECT_EQ(upperId, last ? last->uniqueId() : Value()) << "the stored upper link";
                    EXPECT_EQ(parentId, last ? Value() : parent->uniqueId()) << "the stored parent link";
                    EXPECT_EQ(child->parent(), last ? nullptr : parent);
                    last = child;
                }
                EXPECT_EQ(parent->bottomChild(), last);
            }
        };
        bool sorted = false;
        f.userEvent([&] {
            sorted = f.controller->sortChildrenOfSelectedItems(
                2, rulesOf(sortRule(FieldText, QStringLiteral("text"), false)), false);
        });
        ASSERT_TRUE(sorted);
        expectOrder("c3 c2 c4 c1", "d2 d3 d1");
        f.userEvent([&] { f.owner.undo.undo(); });
        expectOrder("c1 c2 c3 c4", "d1 d2 d3");
        f.userEvent([&] { f.owner.undo.redo(); });
        expectOrder("c3 c2 c4 c1", "d2 d3 d1");
    }
}

} // namespace ziv::test

namespace ziv::test {

// The queued jobs read a rechecked item's filter and no-children rules once for each run of
// items that share a compiled stylesheet. Items with rules of their own stand between items
// without: each must be judged by its own, after the rules come, after a change of every text,
// and after its undo and its redo, as the route that reads every item's rules judges them.
TEST(Filter, QueuedJobsJudgeEachItemByItsOwnRulesBetweenItemsWithout)
{
    const auto ownRule = [](const QString& format, const Value& value) {
        Ref<Dictionary> rule = Dictionary::create();
        rule->setObject(format, QStringLiteral("format"));
        rule->setObject(0, QStringLiteral("level from"));
        rule->setObject(0, QStringLiteral("level to"));
        rule->setObject(value, QStringLiteral("value"));
        rule->setObject(1, QStringLiteral("mode"));
        return rule;
    };
    const Value apples(filterRecord(QStringLiteral("apples"), {condition(TypeText, ConditionContains, QStringLiteral("apple"))}));
    // c1 to c8 hold "apple pie", "pear", "grape", "fig", "apple", "kiwi", "crab apple", "plum".
    const std::vector<std::pair<const char*, QString>> rules = {{"c2", QStringLiteral("filter")},
        {"c4", QStringLiteral("filter")}, {"c6", QStringLiteral("filter")}, {"c5", QStringLiteral("no-children")},
        {"c7", QStringLiteral("no-children")}};
    // New texts: some ruled items change their answer, others keep it.
    const char* const moved[] = {"kiwi", "apple tart", "grape", "fig jam", "plum", "crab apple", "apple", "pear"};

    const auto run = [&](bool quick) {
        queued_job_rules::quickRoute.set(quick);
        StylingFixture f;
        addEightFruitChildren(f);
        f.settle();
        std::vector<std::string> states;
        // The jobs run in the step that changed the values, as the program runs them after each
        // user event.
        const auto step = [&](const std::function<void()>& change) {
            f.userEvent([&] {
                change();
                f.controller->doProcessQueuedJobs();
            });
        };
        const auto note = [&](const char* when) {
            std::string state = std::string(when) + ": filtered";
            for (int i = 1; i <= 8; ++i)
                if (f["c" + std::to_string(i)]->isFiltered())
                    state += " c" + std::to_string(i);
            state += "; no children";
            for (int i = 1; i <= 8; ++i)
                if (f["c" + std::to_string(i)]->noChildren())
                    state += " c" + std::to_string(i);
            state += "; shown " + displayedNames(f);
            states.push_back(state);
        };
        Ref<Array> pointers = Array::create();
        for (const auto& [name, format] : rules) {
            Ref<Dictionary> set
                = stylesheetsForItem(f[name], f.controller->columnManager().columnsDictionary(), true);
            if (!set)
                set = Dictionary::create();
            addRuleForIdentifierToStylesheet(ownRule(format, apples), FieldItem, set);
            Ref<Dictionary> pointer = f.pointer(name);
            pointer->setObject(set, QStringLiteral("stylesheet"));
            pointers->addObject(pointer);
        }
        step([&] { f.controller->setStylesheetsWithPointers(pointers); });
        note("ruled");
        Ref<Array> records = Array::create();
        for (int i = 1; i <= 8; ++i)
            records->addObject(ControllerDocument::fieldChangeRecord(f["c" + std::to_string(i)], FieldText, KeyValue,
                Value(AttributedString::create(QString::fromLatin1(moved[i - 1])))));
        f.owner.undo.removeAllActions();
        step([&] { f.controller->setCellObjectWithPointersAndObjects(records); });
        note("changed");
        const std::vector<QString> changed = everyItemText(f);
        step([&] { f.owner.undo.undo(); });
        note("undone");
        step([&] { f.owner.undo.redo(); });
        note("redone");
        expectItemTexts(f, changed, "redone");
        queued_job_rules::quickRoute.set(true);
        return states;
    };
    const std::vector<std::string> plain = run(false);
    const std::vector<std::string> quick = run(true);
    EXPECT_EQ(quick, plain);
    // The fixture tells the rules apart: each ruled item is judged, the others never.
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(plain[0], "ruled: filtered c2 c4 c6; no children c5 c7; shown c1 c3 c5 c7 c8");
    EXPECT_EQ(plain[1], "changed: filtered c4; no children c7; shown c1 c2 c3 c5 c6 c7 c8");
    EXPECT_EQ(plain[2], "undone: filtered c2 c4 c6; no children c5 c7; shown c1 c3 c5 c7 c8");
    EXPECT_EQ(plain[3], "redone: filtered c4; no children c7; shown c1 c2 c3 c5 c6 c7 c8");
}

} // namespace ziv::test
