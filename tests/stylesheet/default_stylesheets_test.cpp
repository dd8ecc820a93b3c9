// The built-in stylesheet set, the rule lists per value type and the single default rules.
#include "StylesheetTestSupport.h"

#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "stylesheet/DefaultStylesheets.h"
#include "stylesheet/StyleSheetManager.h"
#include "stylesheet/StylesheetHooks.h"
#include "toolbox/TextAttributes.h"

#include <gtest/gtest.h>

namespace ziv {
namespace {

using namespace test;

// "format value [attr]" per rule, colours as their components, with the further keys that matter.
QStringList describe(const Ref<Array>& rules)
{
    QStringList out;
    // A null list gives no lines, so an entry without a stylesheet matches an empty expectation,
    // as ColumnOutline does in the table further down.
    if (!rules)
        return out;
    for (const Value& v : *rules) {
        auto r = v.toDictionary();
        // The levels are checked here and left out of the text, so this helper suits only rules
        // that span 0 to 999. The 2 to 5 rule further down has to be tested without it.
        EXPECT_EQ(r->integerForKey(RuleLevelFrom), 0);
        EXPECT_EQ(r->integerForKey(RuleLevelTo), 999);
        const Value& value = r->objectForKey(RuleValue);
        QString text = r->stringForKey(RuleFormat) + " ";
        // The kind of value picks its form: components for a colour, the string itself, the keys
        // alone for a dictionary, and a number for whatever is left.
        if (auto c = value.as<Color>())
            text += QStringLiteral("(%1,%2,%3,%4)")
                        .arg(c->redComponent())
                        .arg(c->greenComponent())
                        .arg(c->blueComponent())
                        .arg(c->alphaComponent());
        else if (value.isString())
            text += value.toString();
        else if (value.isDictionary())
            text += QStringLiteral("{%1}").arg(value.toDictionary()->allKeys().join(','));
        else
            text += QString::number(value.toDouble(), 'g', 12);
        // A key present with 0 still prints, while an absent one prints nothing. That tells
        // "margin-left 16 unit=2 origin=0" from "margin-top 0 unit=2". The order is fixed here,
        // whatever the order in the rule.
        for (const QString& key : {RuleUnit, RuleOrigin, RuleIndex, RuleDefaultState})
            if (r->containsKey(key))
                text += QStringLiteral(" %1=%2").arg(key).arg(r->objectForKey(key).toInt());
        if (r->boolForKey(RuleForAttribute))
            text += " attr";
        out << text;
    }
    return out;
}

// Replaces the shared hook that supplies the default font dictionary, so that the rules under test
// are built from known attributes. A test starts with the font alone and may switch dictionaries
// on the way.
class DefaultStylesheets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected "font-family-name DejaVu Sans" and "font-size 12" lines come from this
        // font, so a change here has to be made there too.
        font = Font::fontWithFamilyFace(QStringLiteral("DejaVu Sans"), QStringLiteral("Book"), 12);
        colour = Color::colorWithCalibratedRed(0.5, 0, 0, 1);
        withFontOnly = Dictionary::create({{FontAttributeName, Value(font)}});
        // Three entries: the font, the colour and a descriptor. The text-style checks depend on
        // that number and on the colour being the only one of the three that the type lists repeat
        // there.
        withColour = Dictionary::create(
            {{FontAttributeName, Value(font)}, {ForegroundColorAttributeName, Value(colour)},
                {FontDescriptorDictionaryAttributeName,
                    Value(Dictionary::create({{FontFamilyAttribute, Value("DejaVu Sans")}}))}});
        use(withFontOnly);
    }
    void TearDown() override
    {
        // The hook outlives the fixture, so it is set to return null here; otherwise later tests
        // in the same process would still get this test's font.
        StylesheetHooks::defaultFontDict() = [] { return Ref<Dictionary>(); };
    }
    void use(const Ref<Dictionary>& attributes)
    {
        // The reference is captured by value, which keeps the dictionary alive for as long as the
        // hook may be called.
        StylesheetHooks::defaultFontDict() = [attributes] { return attributes; };
    }
    // Asks the platform for the family instead of naming one, because the fixed-pitch font depends
    // on the machine.
    QString fixed(double size) { return Font::userFixedPitchFontOfSize(size)->familyName(); }

    Ref<Font> font;
    Ref<Color> colour;
    Ref<Dictionary> withFontOnly, withColour;
};

// Compares the whole set with a table, using the font-only dictionary. The rule lists are compared
// as string lists, so a missing, extra or reordered rule fails.
TEST_F(DefaultStylesheets, FourteenEntriesRuleByRule)
{
    Ref<Dictionary> set = defaultStylesheets();
    // With fourteen different fields in the table, each required to be present, this count leaves
    // no room for an entry that the table does not name.
    EXPECT_EQ(set->count(), 14);
    // Two font sizes are expected side by side: 12 from the default font, and 11 in a rule marked
    // as being for an attribute.
    const QStringList base = {"font-family-name DejaVu Sans", "font-size 12", "font-style 16777220",
        "font-size 11 attr", "text-color (0,0,1,1) attr", "background-color (0.75,1,1,1) attr"};
    // One field type and the six base rules make seven, the count that the next test expects for
    // the "text" type.
    const QStringList text = QStringList {"field-type text"} + base;
    // Shared by the level, word count and character count columns, which must therefore keep
    // identical rules.
    const QStringList counters = {"field-type number index=4", "font-family-name " + fixed(10),
        "font-size 10", "text-align 1", "text-color (0.4,0.4,0.4,1)", "font-style 16777220"};
    struct Case {
        QString field;
        QStringList rules;
    };
    const std::vector<Case> cases = {
        {FieldItem,
            {"checkbox 0 default state=0", "color-label 0", "bookmark 0", "page-break-before 0",
                "margin-left 16 unit=2 origin=0", "margin-right 0 unit=2 origin=0", "margin-top 0 unit=2",
                "margin-bottom 0 unit=2", "margin-left 32 unit=2 origin=0 attr",
                "background-color (0.75,1,1,1) attr"}},
        {FieldText, text},
        {FieldComment,
            text
                + QStringList {"margin-left 0 unit=2 origin=0", "margin-right 0 unit=2 origin=0",
                    "margin-top 0 unit=2", "margin-bottom 0 unit=2", "background-color (1,1,0.8,1)"}},
        {FieldLabel, {"list-style-type -1000", "text-align 2"}},
        {ColumnOutline, {}},
        {ColumnTag, text},
        {ColumnValue,
            {"font-family " + Font::userFixedPitchFontOfSize(12)->fontName(), "font-size 12",
                "font-size 11 attr", "text-color (0,0,1,1) attr", "background-color (0.75,1,1,1) attr"}},
        {ColumnLevel, counters},
        {ColumnWordCount, counters},
        {ColumnCharacterCount, counters},
        {ColumnSerialNumber,
            {"field-type number index=4", "font-family-name " + Font::userFontOfSize(12)->familyName(),
                "font-size 12", "font-style 2", "text-align 2", "background-color (0.9,0.9,0.9,1)",
                "text-color (0.4,0.4,0.4,1)"}},
        {ColumnCreationDate,
            {"field-type date index=10", "font-family-name " + fixed(10), "font-size 10",
                "font-style 16777220"}},
        {ColumnModificationDate,
            {"field-type date index=10", "font-family-name " + fixed(10), "font-size 10",
                "font-style 16777220"}},
        {ColumnLineNumber,
            {"field-type number index=4", "font-family " + fixed(9), "font-size 9", "text-align 1",
                "text-color (0.4,0.4,0.4,1)", "font-style 16777220"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        Ref<Dictionary> entry = set->dictionaryForKey(c.field);
        // Stops the test on a missing entry, since the lines after it read through the reference.
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->stringForKey(EntryField), c.field);
        EXPECT_FALSE(entry->containsKey(EntryName));
        EXPECT_FALSE(entry->containsKey(EntryType));
        EXPECT_EQ(describe(entry->arrayForKey(EntryStylesheet)), c.rules);
    }
    // The table cannot tell a missing list from an empty one, as both describe as no lines. This
    // line requires the key itself to be absent.
    EXPECT_FALSE(set->dictionaryForKey(ColumnOutline)->containsKey(EntryStylesheet));
    // The properties are not part of the described text, so those of the first rule, the field
    // type, are read separately.
    auto counterProps
        = rulesOf(set, ColumnLevel)->objectAtIndex(0).toDictionary()->dictionaryForKey(RuleProperties);
    EXPECT_EQ(counterProps->stringForKey("positive"), "0");
    // For a date column the same key holds a format string, where the number column above holds a
    // dictionary.
    EXPECT_EQ(rulesOf(set, ColumnCreationDate)->objectAtIndex(0).toDictionary()->stringForKey(RuleProperties),
        "%Y/%m/%d %H:%M:%S");
    // Fresh objects at every call.
    EXPECT_NE(defaultStylesheets().get(), set.get());
}

// Goes through three states of the hook in turn: font only, font with colour, and no dictionary.
// Each block relies on the state left by the one before it.
TEST_F(DefaultStylesheets, TypeListsAndTheRestOfTheDefaultFont)
{
    EXPECT_EQ(defaultStylesheetForType("bool")->count(), 1);
    auto boolRule = defaultStylesheetForType("bool")->objectAtIndex(0).toDictionary();
    EXPECT_TRUE(boolRule->boolForKey(RuleProperties));
    EXPECT_FALSE(boolRule->objectForKey(RuleDefaultState).isNil());

    struct Case {
        QString type;
        QString fieldType;
        qsizetype count;
    };
    // An empty or unknown type falls back to the text list. The number list is the short one, with
    // five rules instead of seven.
    for (const auto& c :
        std::vector<Case> {{"text", "text", 7}, {"", "text", 7}, {"whatever", "text", 7}, {"date", "date", 7},
            {"button", "button", 7}, {"duration", "duration", 7}, {"number", "number", 5}}) {
        SCOPED_TRACE(c.type.toStdString());
        Ref<Array> rules = defaultStylesheetForType(c.type);
        EXPECT_EQ(rules->count(), c.count);
        EXPECT_EQ(rules->objectAtIndex(0).toDictionary()->stringForKey(RuleValue), c.fieldType);
        // The dictionary in use holds nothing but the font, so there is nothing left over for a
        // text-style rule to carry.
        for (const Value& r : *rules)
            EXPECT_FALSE(r.toDictionary()->containsKey(RuleValue)
                && r.toDictionary()->stringForKey(RuleFormat) == FormatTextStyle);
    }
    // Held: the list is made for the call and would be freed before the loop read it.
    const Ref<Array> numberRules = defaultStylesheetForType("number");
    // Unlike the text rules, which include three for attributes, the number list must have none.
    for (const Value& r : *numberRules)
        EXPECT_FALSE(isRuleForAttribute(r.toDictionary()));
    auto list = defaultStylesheetForType("button")->objectAtIndex(0).toDictionary()->dictionaryForKey(
        RuleProperties);
    EXPECT_EQ(list->stringForKey("type"), "popup");
    EXPECT_EQ(list->arrayForKey("list")->count(), 3);
    EXPECT_EQ(list->arrayForKey("list")->objectAtIndex(2).toString(), "Item 3");

    // A colour beside the font: a final text-style holding just that colour.
    use(withColour);
    // The font and the descriptor must be dropped here, as comparing the full key list allows the
    // colour and nothing else.
    for (const QString& type : {QStringLiteral("text"), QStringLiteral("number")}) {
        Ref<Array> rules = defaultStylesheetForType(type);
        auto last = rules->lastObject().toDictionary();
        EXPECT_EQ(last->stringForKey(RuleFormat), FormatTextStyle);
        EXPECT_EQ(last->dictionaryForKey(RuleValue)->allKeys(), QStringList {ForegroundColorAttributeName});
    }
    // The colour is still in use, yet the bool list stays at its single rule.
    EXPECT_EQ(defaultStylesheetForType("bool")->count(), 1);

    // No default font dictionary: the user font at the system size, no text-style.
    StylesheetHooks::defaultFontDict() = [] { return Ref<Dictionary>(); };
    auto rules = defaultStylesheetForType("text");
    EXPECT_EQ(rules->count(), 7);
    // Index 2 is the font size, after the field type and the family name.
    EXPECT_EQ(rules->objectAtIndex(2).toDictionary()->doubleForKey(RuleValue), Font::systemFontSize());
}

// Asks for one rule at a time by format. These defaults need not equal those in the set: a
// checkbox alone has the value 1, while the item entry has 0.
TEST_F(DefaultStylesheets, SingleDefaultRules)
{
    struct Case {
        QString format;
        QString described; // "" when the rule has no value
    };
    const std::vector<Case> cases = {
        {FormatFieldType, "field-type text"},
        {FormatHandleHeight, "handle-height 16"},
        {FormatTextColor, "text-color (1,1,1,1)"},
        {FormatBackgroundColorRow, "background-color-row (1,1,1,1)"},
        {FormatColorLabel, "color-label 0"},
        {FormatCheckbox, "checkbox 1 default state=0"},
        {FormatPageBreakBefore, "page-break-before 0"},
        {FormatMarginLeft, "margin-left 16 unit=2 origin=0"},
        {FormatMarginRight, "margin-right 0 unit=2 origin=0"},
        {FormatTextIndent, "text-indent 0 unit=2"},
        {FormatBorderFamily, "border-family {top,bottom,left,right}"},
        {FormatFontFamilyName, "font-family-name DejaVu Sans"},
        {FormatFontFamily, "font-family " + font->fontName()},
        {FormatFontSize, "font-size 12"},
        {FormatFontStyle, "font-style 16777220"},
        {FormatFontWeight, "font-weight 5"},
        {FormatTextAlign, "text-align 0"},
        {FormatLineHeight, "line-height 0"},
        {FormatStyleTag, "style-tag (tag)"},
        {FormatSortChildren, "sort-children ascending"},
        {FormatSortChildrenItem, "sort-children-item ascending"},
        {FormatFilter, "filter {version,title,rules}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format.toStdString());
        auto r = defaultRuleWithTypeAndLevels(c.format, 0, 999);
        // Wrapping the rule in an array lets the list helper describe it, and the levels 0 to 999
        // passed above satisfy the check inside that helper.
        EXPECT_EQ(describe(Array::create({Value(r)})), QStringList {c.described});
    }
    // Uses levels other than 0 and 999 to show that the arguments reach the rule, and expects a
    // type but no value.
    auto listStyle = defaultRuleWithTypeAndLevels(FormatListStyleType, 2, 5);
    EXPECT_EQ(listStyle->stringForKey(RuleType), "handle");
    EXPECT_FALSE(listStyle->containsKey(RuleValue));
    EXPECT_EQ(listStyle->integerForKey(RuleLevelFrom), 2);
    EXPECT_EQ(listStyle->integerForKey(RuleLevelTo), 5);
    auto sortItem = defaultRuleWithTypeAndLevels(FormatSortChildrenItem, 0, 999);
    EXPECT_EQ(sortItem->stringForKey(RuleType), "checkbox state");
    EXPECT_EQ(sortItem->integerForKey(RulePriority), 1);
    // An unknown format still gives a rule, not null, but one with just three entries.
    auto unknown = defaultRuleWithTypeAndLevels("unknown", 1, 1);
    EXPECT_EQ(unknown->count(), 3);
    // The border value is nested by side, and each lookup goes one level deeper: the rule's value,
    // the top side, then its mode.
    EXPECT_EQ(defaultRuleWithTypeAndLevels(FormatBorder, 0, 999)
                  ->dictionaryForKey(RuleValue)
                  ->dictionaryForKey(BorderTop)
                  ->integerForKey("mode"),
        1);
    EXPECT_TRUE(defaultRuleWithTypeAndLevels(FormatFontFamily, 0, 999)->containsKey(RuleDescriptor));
    // Compares the number of tab stops with the platform's default paragraph style, so no fixed
    // count is written here.
    auto tabs = defaultRuleWithTypeAndLevels(FormatTabStops, 0, 999)->arrayForKey(RuleValue);
    EXPECT_EQ(tabs->count(), ParagraphStyle::defaultParagraphStyle()->tabStops()->count());

    use(withColour);
    // A text-style rule asked for by itself keeps all three entries, whereas the type lists above
    // keep only the colour.
    EXPECT_EQ(defaultRuleWithTypeAndLevels(FormatTextStyle, 0, 999)->dictionaryForKey(RuleValue)->count(), 3)
        << "the whole default font dictionary";

    auto title = defaultTextAttributesForColumnTitle();
    // The dictionary with the colour is still in use, so a single entry shows that the colour does
    // not reach the column title.
    EXPECT_EQ(title->count(), 1);
    EXPECT_EQ(title->objectForKey(FontAttributeName).as<Font>()->pointSize(), Font::smallSystemFontSize());
}

} // namespace
} // namespace ziv
