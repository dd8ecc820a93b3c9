// Filter evaluation over a small outline: every rule type, field selection, nesting and the
// two modes, from a fixed now.
#include "StylesheetTestSupport.h"

#include "model/AttributedItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/StylesheetService.h"
#include "platform/text/AttributedString.h"
#include "stylesheet/FilterEvaluation.h"
#include "stylesheet/FilterKeys.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/StylesheetKeys.h"
#include "support/qt_printers.h"
#include "toolbox/Utilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <set>
#include <string>

using namespace ziv;

namespace {

const QString Due = QStringLiteral("_column_due");
const QString Count = QStringLiteral("_column_count");
const QString Done = QStringLiteral("_column_done");
const QString Time = QStringLiteral("_column_time");
const QString Notes = QStringLiteral("_column_notes");

QDateTime minuteAt(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

const QDateTime EvaluationNow = minuteAt(2024, 3, 13, 12);

Ref<Dictionary> r(const QString& type, const QString& condition, const Value& value = Value())
{
    Ref<Dictionary> rule = Dictionary::create({{FilterRuleType, type}, {FilterRuleCondition, condition}});
    if (!value.isNil())
        rule->setObject(value, FilterRuleValue);
    return rule;
}

Ref<Array> list(std::initializer_list<Ref<Dictionary>> rules)
{
    Ref<Array> array = Array::create();
    for (const auto& rule : rules)
        array->addObject(rule);
    return array;
}

Ref<Dictionary> typeRule(const QString& type)
{
    return Dictionary::create(
        {{RuleFormat, FormatFieldType}, {RuleValue, type}, {RuleLevelFrom, 0}, {RuleLevelTo, 999}});
}

// root (level 0) > a ("apple pie", comment "note about fruit") > a1 ("the cat sat"); root > b
// ("pineapple", bookmarked, notes "fruit salad").
class FilterEvaluationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installItemStylesheetService();
        root = make(nullptr, QStringLiteral("root"));
        model.outline().setTopItem(root);
        a = make(root, QStringLiteral("apple pie"));
        b = make(root, QStringLiteral("pineapple"));
        a1 = make(a, QStringLiteral("the cat sat"));
        names = {{root, "root"}, {a, "a"}, {b, "b"}, {a1, "a1"}};

        for (const auto& [column, title] : {std::pair {ColumnOutline, "Topic"}, {Due, "Due"},
                 {Count, "Count"}, {Done, "Done"}, {Time, "Time"}, {Notes, "Notes"}})
            model.columns().addColumnWithIdentifier(column, 80, QStringLiteral("text"), true, true, QString(),
                QString(), QString::fromLatin1(title));
        for (const auto& [field, type] :
            {std::pair {Due, "date"}, {Count, "number"}, {Done, "bool"}, {Time, "duration"}})
            root->setObjectDirectly(
                Array::create({typeRule(QString::fromLatin1(type))}), KeyStylesheet, field);

        set(a, FieldComment, "note about fruit");
        set(a, Due, "2024-03-12");
        set(a, Count, "12");
        set(a, Done, "true");
        set(a, Time, "1h");
        set(b, Due, "no date in these words");
        set(b, Count, "7");
        set(b, Done, "false");
        set(b, Time, "2d");
        set(b, Notes, "fruit salad");
        a1->setObject(Value::date(minuteAt(2024, 3, 20, 14, 30)), KeyValue, Due);
        b->setBool(true, KeyBookmark, FieldItem);
        b->setObject(2, QStringLiteral("color-label"), FieldItem);
        a1->setBool(true, KeyInvisible, FieldItem);
        a1->setBool(true, QStringLiteral("checkbox"), FieldItem);
        root->recursiveUpdateStylesheetArrayCacheWithColumns(&model.columns(), root);
        for (AttributedItem* item : {root, a, b, a1})
            item->updateStatistics();

        Ref<Dictionary> source = Dictionary::create({{PointerID, a->uniqueId()}, {PointerField, FieldText}});
        Ref<Dictionary> destination = Dictionary::create({{PointerID, b->uniqueId()}});
        model.setAttribute(Array::create({Dictionary::create({{QStringLiteral("source"), source},
                               {QStringLiteral("destination"), destination}})}),
            QStringLiteral("document.connection_description"));
    }
    void TearDown() override { StylesheetService::install(nullptr); }

    AttributedItem* make(AttributedItem* parent, const QString& text)
    {
        AttributedItem* item = test::addOutlineItem(model, held, parent);
        set(item, FieldText, text.toUtf8().constData());
        return item;
    }
    static void set(AttributedItem* item, const QString& field, const char* text)
    {
        item->setObject(AttributedString::create(QString::fromUtf8(text)), KeyValue, field);
    }

    QStringList selected(const Ref<Array>& rules, bool anyMode = false)
    {
        QStringList result;
        for (AttributedItem* item : {root, a, b, a1})
            if (isItemSatisfiedFilterRuleWithDocumentAttributes(
                    rules, item, anyMode, nullptr, nullptr, EvaluationNow))
                result.append(QString::fromLatin1(names[item]));
        return result;
    }

    Document model;
    std::vector<Ref<AttributedItem>> held;
    AttributedItem *root, *a, *b, *a1;
    std::map<AttributedItem*, const char*> names;
};

QStringList sel(std::initializer_list<const char*> names)
{
    QStringList result;
    for (const char* name : names)
        result.append(QString::fromLatin1(name));
    return result;
}

TEST_F(FilterEvaluationTest, RuleTypesAgainstItems)
{
    const Value allBits = Value::unsignedInteger(0xFFFFFFFFu);
    struct Case {
        const char* name;
        Ref<Array> rules;
        QStringList expected;
    } cases[] = {
        {"empty list", Array::create(), sel({"root", "a", "b", "a1"})},
        {"default filter", defaultFilter()->arrayForKey(FilterRules), sel({"root", "a", "b", "a1"})},
        {"field rule alone", list({r(TypeField, ConditionEqual, FieldText)}), sel({})},
        {"contains", list({r(TypeText, ConditionContains, "apple")}), sel({"a", "b"})},
        {"is a whole word", list({r(TypeText, ConditionIs, "apple")}), sel({"a"})},
        {"is: three letters", list({r(TypeText, ConditionIs, "cat")}), sel({"a1"})},
        {"begins a word", list({r(TypeText, ConditionBeginsWith, "apple")}), sel({"a"})},
        {"ends a word", list({r(TypeText, ConditionEndsWith, "apple")}), sel({"a", "b"})},
        {"case-insensitive begins", list({r(TypeText, ConditionCaseInsensitiveBeginsWith, "PI")}),
            sel({"a", "b"})},
        {"case-sensitive begins", list({r(TypeText, ConditionBeginsWith, "PI")}), sel({})},
        {"only inside a word", list({r(TypeText, ConditionCaseInsensitiveBeginsWith, "ea")}), sel({})},
        {"empty text finds nothing", list({r(TypeText, ConditionContains, "")}), sel({})},
        {"text in comments and columns", list({r(TypeText, ConditionContains, "fruit")}), sel({"a", "b"})},
        {"comments left out, rule after",
            list({r(TypeText, ConditionContains, "fruit"), r(TypeField, ConditionNotEqual, FieldComment)}),
            sel({"b"})},
        {"outline column only",
            list({r(TypeText, ConditionContains, "fruit"), r(TypeColumn, ConditionEqual, ColumnOutline)}),
            sel({"a"})},
        {"choosing a missing field chooses nothing",
            list({r(TypeField, ConditionEqual, QStringLiteral("_column_missing")),
                r(TypeText, ConditionContains, "fruit")}),
            sel({"a", "b"})},
        // An item without the named field keeps all its fields tested.
        {"field rule plus a rule",
            list({r(TypeField, ConditionEqual, Notes), r(TypeText, ConditionContains, "fruit")}),
            sel({"a", "b"})},
        {"field rule plus a rule, field present",
            list({r(TypeField, ConditionEqual, FieldText), r(TypeText, ConditionContains, "fruit")}),
            sel({})},
        {"column title",
            list({r(TypeColumnTitle, ConditionContains, "Notes"), r(TypeText, ConditionContains, "fruit")}),
            sel({"b"})},
        {"bookmark", list({r(TypeItem, ConditionBookmark, "Yes")}), sel({"b"})},
        {"visible No", list({r(TypeItem, ConditionVisible, "No")}), sel({"a1"})},
        {"clone No", list({r(TypeItem, ConditionClone, "No")}), sel({"root", "a", "b", "a1"})},
        {"children", list({r(TypeItem, ConditionChildren, 1)}), sel({"root", "a"})},
        {"checkbox", list({r(TypeItem, ConditionCheckbox, "Yes")}), sel({"a1"})},
        {"unknown item condition", list({r(TypeItem, QStringLiteral("condition.other"), "No")}), sel({})},
        {"first children", list({r(TypeIndex, ConditionEqual, 1)}), sel({"a", "a1"})},
        {"top level", list({r(TypeLevel, ConditionEqual, 1)}), sel({"a", "b"})},
        {"checked bool column", list({r(TypeBool, ConditionChecked)}), sel({"a"})},
        // The root holds the bool column (its rules) without a value: that counts as unchecked.
        {"unchecked", list({r(TypeBool, ConditionUnchecked)}), sel({"root", "b", "a1"})},
        {"number greater", list({r(TypeNumerical, ConditionGreater, 10)}), sel({"a"})},
        {"number less, absent is 0", list({r(TypeNumerical, ConditionLess, 10)}), sel({"root", "b"})},
        {"moment after", list({r(TypeDateTime, ConditionGreater, Value::date(minuteAt(2024, 3, 15)))}),
            sel({"a1"})},
        {"same day", list({r(TypeDate, ConditionEqual, Value::date(minuteAt(2024, 3, 12, 18)))}), sel({"a"})},
        {"time after 14:00", list({r(TypeTime, ConditionGreater, Value::date(minuteAt(2001, 1, 1, 14)))}),
            sel({"a1"})},
        {"within a day past", list({r(TypeDayFromNow, ConditionPastDateWithin, 1)}), sel({"a"})},
        {"within a week ahead", list({r(TypeDayFromNow, ConditionFutureDateWithin, 7)}), sel({"a1"})},
        {"hours ahead", list({r(TypeHourFromNow, ConditionFutureDateAfter, 24)}), sel({"a1"})},
        {"time from now", list({r(TypeTimeFromNow, ConditionPastDateWithin, "2d")}), sel({"a"})},
        {"this month", list({r(TypeMonthFromNow, ConditionPastDateWithin, 0)}), sel({"a", "a1"})},
        {"year", list({r(TypeYear, ConditionEqual, 2024)}), sel({"a", "a1"})},
        {"tuesday", list({r(TypeDayOfWeek, ConditionEqual, 2)}), sel({"a"})},
        {"hour", list({r(TypeHour, ConditionEqual, 14)}), sel({"a1"})},
        {"duration", list({r(TypeDuration, ConditionGreater, "1d")}), sel({"b"})},
        {"label mask 1", list({r(TypeColorLabel, ConditionEqual, 1)}), sel({"root", "a", "b", "a1"})},
        {"label mask 0", list({r(TypeColorLabel, ConditionEqual, 0)}), sel({})},
        {"label all bits", list({r(TypeColorLabel, ConditionEqual, allBits)}), sel({"root", "a", "b", "a1"})},
        {"label 2", list({r(TypeColorLabel, ConditionEqual, 4)}), sel({"b"})},
        {"not label 2", list({r(TypeColorLabel, ConditionNotEqual, 4)}), sel({"root", "a", "a1"})},
        {"has rules", list({r(TypeStyleSheet, ConditionYes)}), sel({"root"})},
        {"has a connection", list({r(TypeConnection, ConditionYes)}), sel({"a", "b"})},
        {"word count", list({r(TypeWordCount, ConditionEqual, 3)}), sel({"a", "a1"})},
        {"character count", list({r(TypeCharacterCount, ConditionEqual, 9)}), sel({"a", "b"})},
        {"nested any",
            list({r(TypeCondition, ConditionAny,
                list({r(TypeText, ConditionContains, "cat"), r(TypeItem, ConditionBookmark, "Yes")}))}),
            sel({"b", "a1"})},
        {"nested not any",
            list({r(TypeCondition, ConditionNotAny, list({r(TypeText, ConditionContains, "apple")}))}),
            sel({"root", "a1"})},
        {"nested not all",
            list({r(TypeCondition, ConditionNotAll,
                list({r(TypeText, ConditionContains, "apple"), r(TypeLevel, ConditionEqual, 2)}))}),
            sel({"root"})},
        {"nested empty all", list({r(TypeCondition, ConditionAll, Array::create())}),
            sel({"root", "a", "b", "a1"})},
        {"nested empty not any", list({r(TypeCondition, ConditionNotAny, Array::create())}), sel({})},
        {"nested lists see the outer field choice",
            list({r(TypeColumn, ConditionEqual, ColumnOutline),
                r(TypeCondition, ConditionAll, list({r(TypeText, ConditionContains, "fruit")}))}),
            sel({"a"})},
        {"unknown type", list({r(QStringLiteral("type.unknown"), ConditionEqual, 1)}), sel({})},
        {"rules without type are skipped",
            list({Dictionary::create(), r(QString(), ConditionEqual), r(TypeLevel, ConditionEqual, 2)}),
            sel({"a1"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selected(c.rules), c.expected) << c.name;
}

// A field's text kept as a plain string is shown as the same text, so every rule reading texts
// finds the items it finds when the texts are formatted.
TEST_F(FilterEvaluationTest, TextsKeptAsPlainStringsAreFoundAsWhenFormatted)
{
    const Ref<Array> rules[] = {
        list({r(TypeText, ConditionContains, "apple")}),
        list({r(TypeText, ConditionIs, "cat")}),
        list({r(TypeText, ConditionContains, "fruit"), r(TypeField, ConditionNotEqual, FieldComment)}),
        list({r(TypeBool, ConditionChecked)}),
        list({r(TypeBool, ConditionUnchecked)}),
    };
    std::vector<QStringList> formatted;
    for (const Ref<Array>& rule : rules)
        formatted.push_back(selected(rule));
    EXPECT_EQ(formatted[0], sel({"a", "b"}));
    EXPECT_EQ(formatted[3], sel({"a"}));

    for (AttributedItem* item : {root, a, b, a1})
        for (const QString& field : {FieldText, FieldComment, Done, Notes})
            if (const Ref<AttributedString> text = item->objectForKey(KeyValue, field).as<AttributedString>())
                item->setObject(Value(text->string()), KeyValue, field);
    for (size_t i = 0; i < std::size(rules); ++i)
        EXPECT_EQ(selected(rules[i]), formatted[i]) << "rule list " << i;
}

TEST_F(FilterEvaluationTest, AnyModeAndEdges)
{
    EXPECT_EQ(selected(list({r(TypeItem, ConditionBookmark, "Yes"), r(TypeLevel, ConditionEqual, 2)}), true),
        sel({"b", "a1"}));
    EXPECT_EQ(selected(list({r(TypeField, ConditionEqual, FieldText)}), true), sel({}));
    EXPECT_TRUE(isItemSatisfiedFilterRule(list({r(TypeLevel, ConditionEqual, 5)}), nullptr, false, nullptr));
    EXPECT_TRUE(isItemSatisfiedFilterRule(nullptr, a, false, nullptr));

    // A caller's list of fields limits what rules see.
    const Ref<Array> onlyText = Array::create({FieldText});
    EXPECT_FALSE(isItemSatisfiedFilterRuleWithDocumentAttributes(
        list({r(TypeText, ConditionContains, "fruit")}), a, false, onlyText, nullptr, EvaluationNow));

    // Without a document, connections and column titles come from the attributes given.
    Ref<AttributedItem> loose = makeRef<AttributedItem>();
    loose->configureWithDictionary(nullptr);
    set(loose.get(), FieldText, "x");
    Ref<Dictionary> attributes = Dictionary::create({{QStringLiteral("document.connection_description"),
        Array::create({Dictionary::create({{QStringLiteral("source"),
            Dictionary::create({{PointerID, loose->uniqueId()}, {PointerField, FieldText}})}})})}});
    EXPECT_TRUE(isItemSatisfiedFilterRuleWithDocumentAttributes(
        list({r(TypeConnection, ConditionYes), r(TypeField, ConditionEqual, FieldText)}), loose.get(), false,
        nullptr, attributes, EvaluationNow));
    EXPECT_FALSE(isItemSatisfiedFilterRuleWithDocumentAttributes(
        list({r(TypeConnection, ConditionYes), r(TypeField, ConditionEqual, FieldText)}), loose.get(), false,
        nullptr, nullptr, EvaluationNow));
}

TEST_F(FilterEvaluationTest, DeepNestingFromAFileDoesNotExhaustTheStack)
{
    Ref<Array> rules = list({r(TypeLevel, ConditionEqual, 1)});
    for (int i = 0; i < 2000; ++i)
        rules = list({r(TypeCondition, ConditionAll, rules)});
    EXPECT_EQ(selected(rules), sel({}));
}

// A program made once answers for every item as the rule list read afresh does: random lists of
// rules of every kind, nested in each condition and mixed with field choices, over the fixture's
// items in both modes; then the edges (empty and null lists, rules without type, nesting past the
// limit, no item).
TEST_F(FilterEvaluationTest, ProgramsAnswerAsTheRulesReadForEachItem)
{
    const Ref<Dictionary> atoms[] = {
        r(TypeText, ConditionContains, "apple"), r(TypeText, ConditionIs, "cat"),
        r(TypeText, ConditionBeginsWith, "pine"), r(TypeText, ConditionEndsWith, "sat"),
        r(TypeText, ConditionCaseInsensitiveContains, "FRUIT"), r(TypeText, ConditionCaseInsensitiveIs, "PIE"),
        r(TypeText, ConditionCaseInsensitiveBeginsWith, "No"), r(TypeText, ConditionCaseInsensitiveEndsWith, "AD"),
        r(TypeText, ConditionContains, ""), r(TypeItem, ConditionBookmark, "Yes"),
        r(TypeItem, ConditionVisible, "No"), r(TypeItem, ConditionCheckbox, "Yes"),
        r(TypeItem, ConditionChildren, 1), r(TypeIndex, ConditionEqual, 1), r(TypeLevel, ConditionGreater, 0),
        r(TypeBool, ConditionChecked), r(TypeBool, ConditionUnchecked), r(TypeNumerical, ConditionGreater, 10),
        r(TypeDuration, ConditionGreater, "1d"), r(TypeDate, ConditionEqual, Value::date(minuteAt(2024, 3, 12, 18))),
        r(TypeDateTime, ConditionGreater, Value::date(minuteAt(2024, 3, 15))),
        r(TypeDayFromNow, ConditionFutureDateWithin, 7), r(TypeYear, ConditionEqual, 2024),
        r(TypeColorLabel, ConditionEqual, 4), r(TypeColorLabel, ConditionNotEqual, 4),
        r(TypeStyleSheet, ConditionYes), r(TypeConnection, ConditionYes), r(TypeWordCount, ConditionEqual, 3),
        r(TypeCharacterCount, ConditionGreater, 8), r(QStringLiteral("type.unknown"), ConditionEqual, 1),
        r(QString(), ConditionEqual), Dictionary::create(),
        // Field choices.
        r(TypeField, ConditionEqual, FieldText), r(TypeField, ConditionNotEqual, FieldComment),
        r(TypeField, ConditionEqual, Notes), r(TypeColumn, ConditionEqual, ColumnOutline),
        r(TypeColumn, ConditionNotEqual, Due), r(TypeColumnTitle, ConditionContains, "Notes"),
        r(TypeColumnTitle, ConditionIs, "Due"), r(TypeField, ConditionEqual, QStringLiteral("_column_missing"))};
    const QString nestings[] = {ConditionAll, ConditionAny, ConditionNotAll, ConditionNotAny};
    std::uint64_t seed = 2026;
    const auto next = [&seed](std::uint64_t below) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return (seed >> 33) % below;
    };
    // A list of up to four rules, each an atom or (while shallow) a nested list.
    std::function<Ref<Array>(int)> randomList = [&](int depth) {
        Ref<Array> rules = Array::create();
        const std::uint64_t count = next(5);
        for (std::uint64_t i = 0; i < count; ++i) {
            if (depth < 3 && next(4) == 0)
                rules->addObject(r(TypeCondition, nestings[next(4)], randomList(depth + 1)));
            else
                rules->addObject(atoms[next(std::size(atoms))]);
        }
        return rules;
    };

    const auto compare = [&](const Ref<Array>& rules, const std::string& name) {
        for (const bool anyMode : {false, true}) {
            const FilterRuleProgram program(rules, anyMode);
            for (AttributedItem* item : {root, a, b, a1})
                EXPECT_EQ(program.isSatisfiedBy(item, EvaluationNow),
                    isItemSatisfiedFilterRuleWithDocumentAttributes(
                        rules, item, anyMode, nullptr, nullptr, EvaluationNow))
                    << name << (anyMode ? " (any)" : " (all)") << " on " << names[item];
        }
    };
    int holding = 0;
    int failing = 0;
    for (int round = 0; round < 600; ++round) {
        const Ref<Array> rules = randomList(0);
        compare(rules, "round " + std::to_string(round));
        // Lists that hold for some items and not others, or the comparison would prove little.
        for (AttributedItem* item : {root, a, b, a1})
            (isItemSatisfiedFilterRuleWithDocumentAttributes(rules, item, false, nullptr, nullptr, EvaluationNow)
                    ? holding
                    : failing)++;
    }
    EXPECT_GT(holding, 300);
    EXPECT_GT(failing, 300);

    Ref<Array> deep = list({r(TypeLevel, ConditionEqual, 1)});
    for (int i = 0; i < 300; ++i) {
        deep = list({r(TypeCondition, i % 2 ? ConditionAll : ConditionNotAny, deep)});
        if (i >= 250 && i <= 258)
            compare(deep, "nested " + std::to_string(i + 1) + " deep");
    }
    // A list shared by both rules of every level of sixty: read once per level, not 2^60 times,
    // where an evaluation stops at each level's first rule.
    Ref<Array> shared = list({r(TypeLevel, ConditionEqual, 1)});
    for (int i = 0; i < 60; ++i)
        shared = list({r(TypeLevel, ConditionEqual, 7), r(TypeCondition, ConditionAll, shared),
            r(TypeCondition, ConditionNotAny, shared)});
    compare(shared, "shared lists");
    compare(Array::create(), "empty list");
    compare(nullptr, "no list");
    compare(list({r(TypeCondition, ConditionNotAny, nullptr), r(TypeLevel, ConditionLess, 2)}), "null nested");
    EXPECT_TRUE(FilterRuleProgram(list({r(TypeLevel, ConditionEqual, 5)}), false).isSatisfiedBy(nullptr));
    // The program's own clock reading, as the plain call's.
    const Ref<Array> byLevel = list({r(TypeLevel, ConditionEqual, 1)});
    const FilterRuleProgram program(byLevel, false);
    for (AttributedItem* item : {root, a, b, a1})
        EXPECT_EQ(program.isSatisfiedBy(item), isItemSatisfiedFilterRule(byLevel, item, false, nullptr));
}

// A program tells whether any answer it gave depended on the time: an undo history keeps the
// answers of one that never did. Stored dates against a date operand, texts and date parts do not;
// a date typed in words (in the rule or the field), a time of day and a span from now do, whether
// the time was given or read from the clock.
TEST_F(FilterEvaluationTest, ProgramsTellWhetherAnAnswerDependedOnTheTime)
{
    const Ref<Dictionary> onDue = r(TypeField, ConditionEqual, Due);
    const Value march15 = Value::date(minuteAt(2024, 3, 15));
    const std::vector<AttributedItem*> storedDate {root, a1}; // a1 holds a date, root nothing
    const std::vector<AttributedItem*> every {root, a, b, a1}; // a and b hold texts
    const struct {
        const char* name;
        Ref<Array> rules;
        std::vector<AttributedItem*> items;
        bool byTime;
    } cases[] = {
        {"a text", list({r(TypeText, ConditionContains, "apple")}), every, false},
        {"stored dates against a date", list({r(TypeDate, ConditionGreater, march15), onDue}), storedDate, false},
        {"stored date and time against one", list({r(TypeDateTime, ConditionLess, march15), onDue}), storedDate,
            false},
        {"the year of a stored date", list({r(TypeYear, ConditionEqual, 2024), onDue}), storedDate, false},
        {"dates written as texts", list({r(TypeDate, ConditionGreater, march15), onDue}), every, true},
        {"a date in words", list({r(TypeDate, ConditionGreater, "today"), onDue}), storedDate, true},
        {"a time of day", list({r(TypeTime, ConditionGreater, march15), onDue}), storedDate, true},
        {"days from now", list({r(TypeDayFromNow, ConditionFutureDateWithin, 7), onDue}), storedDate, true},
        {"a nested date in words",
            list({r(TypeCondition, ConditionAny, list({r(TypeDate, ConditionEqual, "tomorrow"), onDue}))}),
            storedDate, true},
    };
    for (const auto& c : cases)
        for (const bool nowGiven : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (nowGiven ? ", the time given" : ", the clock read"));
            const FilterRuleProgram program(c.rules, false);
            EXPECT_FALSE(program.hasAnsweredByTime());
            for (AttributedItem* item : c.items)
                nowGiven ? program.isSatisfiedBy(item, EvaluationNow) : program.isSatisfiedBy(item);
            EXPECT_EQ(program.hasAnsweredByTime(), c.byTime);
        }
}

} // namespace

namespace {

// TZ set for the life of the object, the earlier value put back after.
struct ZoneScope {
    explicit ZoneScope(const char* zone)
        : had(qEnvironmentVariableIsSet("TZ"))
        , before(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope()
    {
        if (had)
            qputenv("TZ", before);
        else
            qunsetenv("TZ");
        tzset();
    }
    bool had;
    QByteArray before;
};

} // namespace

// A date condition compares local days: checked against Qt's own conversion of each value and
// operand over dates that repeat (remembered conversions), that fall either side of a local
// midnight in another day of UTC, across the changes of summer time, before 1970, and after a
// change of the time zone.
TEST_F(FilterEvaluationTest, DateConditionsCompareLocalDaysOfManyDates)
{
    std::vector<QDateTime> dates;
    for (const auto& [day, time] :
        {std::pair {QDate(2024, 3, 30), QTime(22, 30)}, {QDate(2024, 3, 30), QTime(23, 30)},
            {QDate(2024, 3, 31), QTime(0, 59)}, {QDate(2024, 3, 31), QTime(1, 0)},
            {QDate(2024, 3, 31), QTime(22, 15)}, {QDate(2024, 10, 26), QTime(22, 0)},
            {QDate(2024, 10, 26), QTime(23, 0)}, {QDate(2024, 10, 27), QTime(0, 59)},
            {QDate(2024, 10, 27), QTime(1, 0)}, {QDate(2024, 7, 1), QTime(21, 59)},
            {QDate(2024, 7, 1), QTime(22, 0)}, {QDate(1969, 12, 31), QTime(23, 30)},
            {QDate(1950, 6, 15), QTime(23, 0)}, {QDate(2040, 8, 1), QTime(22, 45)}})
        dates.push_back(QDateTime(day, time, Qt::UTC));
    std::uint64_t seed = 12345;
    for (int i = 0; i < 200; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        dates.push_back(
            QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qint64(seed >> 40) % (366LL * 86400)));
    }
    const std::vector<QDateTime> operands = {QDateTime(QDate(2024, 3, 31), QTime(0, 30), Qt::UTC),
        QDateTime(QDate(2024, 7, 1), QTime(23, 0)), QDateTime(QDate(2024, 10, 27), QTime(0, 30), Qt::UTC)};

    for (const char* zone : {"Europe/Berlin", "America/New_York", "Europe/Berlin"}) {
        ZoneScope scope(zone);
        for (int round = 0; round < 2; ++round)
            for (const QDateTime& date : dates) {
                a1->setObject(Value::date(date), KeyValue, Due);
                const qint64 day = date.toLocalTime().date().toJulianDay();
                for (const QDateTime& operand : operands) {
                    const qint64 wanted = operand.toLocalTime().date().toJulianDay();
                    for (const auto& [condition, holds] : {std::pair {ConditionEqual, day == wanted},
                             {ConditionGreater, day > wanted}, {ConditionLess, day < wanted}}) {
                        SCOPED_TRACE(
                            qPrintable(QStringLiteral("%1: %2 %3 %4")
                                           .arg(QString::fromLatin1(zone), date.toString(Qt::ISODate),
                                               condition, operand.toString(Qt::ISODate))));
                        EXPECT_EQ(isItemSatisfiedFilterRuleWithDocumentAttributes(
                                      list({r(TypeDate, condition, Value::date(operand)),
                                          r(TypeField, ConditionEqual, Due)}),
                                      a1, false, nullptr, nullptr, EvaluationNow),
                            holds);
                    }
                }
            }
    }
}

// A date operand is read in the time zone of the moment it is tested in, even when the zone
// changes between two tests within the same millisecond: the zones alternate quickly, with an
// operand whose local day differs between them, and each answer is Qt's own conversion's.
TEST_F(FilterEvaluationTest, DateOperandFollowsAChangeOfTheTimeZoneAtOnce)
{
    const QDateTime operand(QDate(2024, 7, 1), QTime(23, 30), Qt::UTC); // 2 July in Berlin, 1 July in New York
    a1->setObject(Value::date(QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC)), KeyValue, Due);
    const Ref<Array> sameDay = list({r(TypeDate, ConditionEqual, Value::date(operand)), r(TypeField, ConditionEqual, Due)});
    const FilterRuleProgram program(sameDay, false);
    for (int round = 0; round < 40; ++round) {
        const char* zone = round % 2 ? "America/New_York" : "Europe/Berlin";
        ZoneScope scope(zone);
        const bool wanted = round % 2 == 1;
        ASSERT_EQ(operand.toLocalTime().date() == QDate(2024, 7, 1), wanted) << zone;
        SCOPED_TRACE(zone);
        EXPECT_EQ(isItemSatisfiedFilterRuleWithDocumentAttributes(sameDay, a1, false, nullptr, nullptr, EvaluationNow),
            wanted);
        EXPECT_EQ(program.isSatisfiedBy(a1), wanted);
    }
}

// Local days kept for dates stored as dates answer as converting every value and operand anew:
// dates stored as dates (either side of local midnights and of the changes of summer time), dates
// typed as text, words with no date and no value at all, against operands either side of a local
// midnight, in two time zones, item by item and through a program.
TEST_F(FilterEvaluationTest, KeptLocalDaysAnswerAsConvertingEachDate)
{
    const std::vector<QDateTime> stored = {QDateTime(QDate(2024, 3, 30), QTime(23, 30), Qt::UTC),
        QDateTime(QDate(2024, 3, 31), QTime(0, 59), Qt::UTC),
        QDateTime(QDate(2024, 7, 1), QTime(21, 59), Qt::UTC),
        QDateTime(QDate(2024, 7, 1), QTime(22, 0), Qt::UTC),
        QDateTime(QDate(2024, 7, 2), QTime(3, 0), Qt::UTC),
        QDateTime(QDate(2024, 10, 27), QTime(0, 30), Qt::UTC),
        QDateTime(QDate(1969, 12, 31), QTime(23, 30), Qt::UTC)};
    const std::vector<QDateTime> operands = {QDateTime(QDate(2024, 7, 1), QTime(23, 30), Qt::UTC),
        QDateTime(QDate(2024, 7, 2), QTime(1, 0), Qt::UTC),
        QDateTime(QDate(2024, 3, 31), QTime(0, 30), Qt::UTC)};
    // The Due values of a1 in turn; a ("2024-03-12") and b (words) keep theirs, root has none.
    std::vector<Value> values;
    for (const QDateTime& date : stored)
        values.push_back(Value::date(date));
    values.push_back(Value(AttributedString::create(QStringLiteral("2024-07-01"))));

    const auto answers = [&](bool quick) {
        filter_dates::quickRoute.set(quick);
        std::vector<bool> result;
        for (const char* zone : {"Europe/Berlin", "America/New_York"}) {
            ZoneScope scope(zone);
            for (const Value& value : values) {
                a1->setObject(value, KeyValue, Due);
                for (const QDateTime& operand : operands)
                    for (const QString& condition : {ConditionEqual, ConditionGreater, ConditionLess}) {
                        const Ref<Array> rules = list({r(TypeDate, condition, Value::date(operand))});
                        const FilterRuleProgram program(rules, false);
                        for (AttributedItem* item : {root, a, b, a1}) {
                            result.push_back(isItemSatisfiedFilterRuleWithDocumentAttributes(
                                rules, item, false, nullptr, nullptr, EvaluationNow));
                            result.push_back(program.isSatisfiedBy(item, EvaluationNow));
                        }
                    }
            }
        }
        filter_dates::quickRoute.set(true);
        return result;
    };
    const std::vector<bool> plain = answers(false);
    ASSERT_NE(std::count(plain.begin(), plain.end(), true), 0);
    ASSERT_NE(std::count(plain.begin(), plain.end(), false), 0);
    EXPECT_EQ(answers(true), plain);
}

// Field types kept by compiled stylesheet and field answer as reading each item's stylesheet:
// items sharing their compiled rules and items with rules of their own, types changed and
// taken away between the readings (new compiled stylesheets each time), more stylesheets and
// fields at once than the kept types hold; each field's type and each typed rule's answers.
TEST_F(FilterEvaluationTest, KeptFieldTypesAnswerAsReadingEachStylesheet)
{
    const QStringList fields {FieldItem, FieldText, FieldComment, ColumnOutline, Due, Count, Done, Time, Notes,
        QStringLiteral("_column_missing"), QString()};
    const std::vector<Ref<Array>> rules {list({r(TypeText, ConditionContains, "fruit")}),
        list({r(TypeText, ConditionContains, "2")}), list({r(TypeNumerical, ConditionGreater, 5)}),
        list({r(TypeBool, ConditionChecked)}), list({r(TypeBool, ConditionUnchecked)}),
        list({r(TypeDuration, ConditionGreater, "30m")}),
        list({r(TypeDate, ConditionLess, Value::date(minuteAt(2024, 3, 25)))}),
        list({r(TypeDateTime, ConditionGreater, Value::date(minuteAt(2024, 3, 1)))}),
        list({r(TypeCharacterCount, ConditionGreater, 1)}), list({r(TypeColorLabel, ConditionEqual, 1)})};
    const auto own = [](AttributedItem* item, const QString& field, const char* type) {
        item->setObjectDirectly(Array::create({typeRule(QString::fromLatin1(type))}), KeyStylesheet, field);
    };
    // Each step changes the rules, then the outline is compiled again.
    const std::vector<std::function<void()>> steps {
        [] {},
        [&] { own(b, Count, "text"); },
        [&] {
            own(root, Due, "number");
            own(a1, Done, "date");
        },
        [&] {
            // Every item with rules of its own: more stylesheets and fields than are kept.
            for (AttributedItem* item : {root, a, b, a1})
                for (const QString& field : {Notes, FieldComment, Time})
                    own(item, field, item == a ? "bool" : "duration");
        },
        [&] {
            for (AttributedItem* item : {root, a, b, a1})
                for (const QString& field : {Due, Count, Done, Time, Notes, FieldComment})
                    item->setObjectDirectly(Value(), KeyStylesheet, field);
        },
    };
    const auto answers = [&](bool quick) {
        field_types::quickRoute.set(quick);
        std::vector<QString> types;
        std::vector<QStringList> selections;
        for (AttributedItem* item : {root, a, b, a1})
            for (const QString& field : fields)
                types.push_back(fieldTypeForItem(item, field));
        for (const Ref<Array>& list : rules)
            selections.push_back(selected(list));
        field_types::quickRoute.set(true);
        return std::pair {types, selections};
    };
    std::set<QString> typesSeen;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        steps[i]();
        root->recursiveUpdateStylesheetArrayCacheWithColumns(&model.columns(), root);
        const auto plain = answers(false);
        typesSeen.insert(plain.first.begin(), plain.first.end());
        // Twice, so that the second reading meets the types the first one kept.
        for (int reading = 0; reading < 2; ++reading) {
            const auto quick = answers(true);
            EXPECT_EQ(quick.first, plain.first);
            EXPECT_EQ(quick.second, plain.second);
        }
    }
    EXPECT_EQ(typesSeen, (std::set<QString> {QStringLiteral("text"), QStringLiteral("number"),
                             QStringLiteral("bool"), QStringLiteral("date"), QStringLiteral("duration")}));
}

// A program testing every field of an item takes the names of its fields from those kept for the
// last items numbered alike: items with the same fields in another order, with a field more or
// less, with a field named by a text numbered apart, and one kept as a dictionary, met in turn
// more often than the names are kept for, must be answered as naming each item's fields does.
TEST_F(FilterEvaluationTest, KeptFieldNamesAnswerAsNamingEachItemsFields)
{
    // As a but its fields set in another order; with a field more; named apart; a dictionary.
    AttributedItem* reordered = make(root, QStringLiteral("reordered"));
    set(reordered, Notes, "fruit and apple");
    set(reordered, Count, "3");
    set(reordered, FieldComment, "a comment with 12");
    AttributedItem* more = make(root, QStringLiteral("more"));
    set(more, Due, "2024-03-14");
    set(more, Notes, "cat notes");
    set(more, Count, "30");
    AttributedItem* apart = make(root, QStringLiteral("apart"));
    apart->setObject(AttributedString::create(QStringLiteral("fruit apart")), QString::fromUtf8("value"),
        QString::fromUtf8("_column_notes"));
    AttributedItem* dictionary = make(root, QStringLiteral("kept as a dictionary, fruit"));
    set(dictionary, Notes, "apple");
    const std::vector<AttributedItem*> items {root, a, b, a1, reordered, more, apart, dictionary};
    // Flat, as items read from a package are, but the one kept as a dictionary.
    for (AttributedItem* item : items)
        item->configureWithOwnDictionary(item->copyOfItemDictionary());
    dictionary->itemRawDictionary();
    for (AttributedItem* item : items)
        ASSERT_EQ(item->keepsFieldsFlat(), item != dictionary);
    root->recursiveUpdateStylesheetArrayCacheWithColumns(&model.columns(), root);
    const std::vector<Ref<Array>> rules {list({r(TypeText, ConditionContains, "fruit")}),
        list({r(TypeText, ConditionContains, "apple")}), list({r(TypeText, ConditionContains, "12")}),
        list({r(TypeNumerical, ConditionGreater, 5)}), list({r(TypeBool, ConditionChecked)}),
        list({r(TypeDate, ConditionLess, Value::date(minuteAt(2024, 3, 25)))}),
        list({r(TypeText, ConditionContains, "cat"), r(TypeStyleSheet, ConditionYes)}),
        list({r(TypeField, ConditionEqual, Notes), r(TypeText, ConditionContains, "fruit")}),
        list({r(TypeCondition, ConditionAny,
            list({r(TypeText, ConditionIs, "apple"),
                r(TypeText, ConditionCaseInsensitiveContains, "NOTE")}))})};
    const auto answers = [&](bool quick) {
        filter_fields::quickRoute.set(quick);
        std::vector<std::string> result;
        // Each item twice in a row, then all of them again: kept names met again and pushed out.
        for (const Ref<Array>& rules : rules) {
            const FilterRuleProgram program(rules, false);
            std::string answer;
            for (int round = 0; round < 2; ++round)
                for (AttributedItem* item : items)
                    for (int again = 0; again < 2 - round; ++again)
                        answer += program.isSatisfiedBy(item, EvaluationNow) ? '1' : '0';
            result.push_back(answer);
        }
        filter_fields::quickRoute.set(true);
        return result;
    };
    const std::vector<std::string> plain = answers(false);
    int holding = 0;
    for (const std::string& answer : plain)
        holding += int(std::count(answer.begin(), answer.end(), '1'));
    EXPECT_GT(holding, 20);
    EXPECT_EQ(answers(true), plain);
}
