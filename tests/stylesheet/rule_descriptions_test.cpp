// The display records of rules for the rule lists: format names, value renderings per format and
// row colours.
#include "StylesheetTestSupport.h"

#include "model/ModelDefaults.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "stylesheet/RuleDescriptions.h"
#include "toolbox/Colors.h"

#include <gtest/gtest.h>

namespace ziv {
namespace {

using namespace test;

// Sets the keys on the dictionary passed in and hands the same one back, so a rule can be built
// and extended inside one expression. No copy is made, and a key that is already there takes the
// new value.
Ref<Dictionary> with(Ref<Dictionary> r, std::initializer_list<std::pair<QString, Value>> keys)
{
    for (const auto& [key, value] : keys)
        r->setObject(value, key);
    return r;
}

// The text of the rendering, plain or attributed.
QString valueText(const Ref<Dictionary>& record)
{
    // A record without a value must come out as empty text here, because the tests for rules that
    // have no rendering compare it with an empty string.
    const Value value = record->objectForKey(QStringLiteral("value"));
    if (auto text = value.as<AttributedString>())
        return text->string();
    return value.toString();
}

// One stop of each alignment type, so that each of the four marker characters appears once in the
// expected text. The location 56.25 lies halfway between two one-decimal figures and is expected
// as 56.2.
Ref<Array> tabStops()
{
    return Array::create({TextTab::create(TextTabType::Left, 28), TextTab::create(TextTabType::Right, 56.25),
        TextTab::create(TextTabType::Center, 100), TextTab::create(TextTabType::Decimal, 7)});
}

TEST(RuleDescriptions, PlainRenderingsByFormat)
{
    // Lengths are stored in points and converted by the unit code: 0 is inch, 1 cm, 2 point, 3
    // pica, and the unknown code 9 falls back to point. So 16 points in cm are 16 / 72 * 2.54 =
    // 0.56, shown as 0.6, and 18 points are 18 / 12 = 1.5 pica. The origin adds a suffix, 0 for
    // Parent and -1 for Margin; a rule without an origin gets none.
    struct Case {
        const char* name;
        // A code without a name, such as weight 14 or list style 12, gives empty text and not the
        // bare number. A list style with no value at all is different: it reads as none.
        Ref<Dictionary> rule;
        // Compared character for character, so the two spaces before "(On by default)" count.
        // Number formats differ too: a font size of 12.0 loses its decimals, while a handle height
        // of 16 gains one and becomes 16.0.
        QString expected;
    } cases[] = {
        {"default left margin", with(rule(FormatMarginLeft, 16.0), {{RuleUnit, 2}, {RuleOrigin, 0}}),
            "16 point (Parent)"},
        {"left margin in centimetres", with(rule(FormatMarginLeft, 16.0), {{RuleUnit, 1}, {RuleOrigin, 0}}),
            "0.6 cm (Parent)"},
        {"right margin from the margin",
            with(rule(FormatMarginRight, 72.0), {{RuleUnit, 0}, {RuleOrigin, -1}}), "1 inch (Margin)"},
        {"top margin in picas", with(rule(FormatMarginTop, 18.0), {{RuleUnit, 3}}), "1.5 pica"},
        {"indent with an unknown unit", with(rule(FormatTextIndent, 5.0), {{RuleUnit, 9}}), "5 point"},
        {"whole font size", rule(FormatFontSize, 12.0), "12 point"},
        {"fractional font size", rule(FormatFontSize, 10.5), "10.5 point"},
        {"line height", rule(FormatLineHeight, 1.25), "1.2 line"},
        {"handle height", rule(FormatHandleHeight, 16), "16.0 pt"},
        {"font-style mask 5 has no name", rule(FormatFontStyle, 5), ""},
        {"plain", rule(FormatFontStyle, PlainFontStyle), "plain"},
        {"bold & italic", rule(FormatFontStyle, 3), "bold & italic"},
        {"weight 11", rule(FormatFontWeight, 11), "HeavyBlack"},
        {"weight 14 has no name", rule(FormatFontWeight, 14), ""},
        {"alignment", rule(FormatTextAlign, 2), "Center"},
        {"list style without a value", rule(FormatListStyleType, Value()), "none"},
        {"handle list style", rule(FormatListStyleType, -1000), "handle"},
        {"custom list style", rule(FormatListStyleType, -1), "custom"},
        {"unknown list style", rule(FormatListStyleType, 12), ""},
        {"bookmark", rule(FormatBookmark, true), "Yes"},
        {"page break", rule(FormatPageBreakBefore, false), "No"},
        {"checkbox on by default", with(rule(FormatCheckbox, true), {{RuleDefaultState, true}}),
            "Yes  (On by default)"},
        {"checkbox", rule(FormatCheckbox, false), "No"},
        {"tab stops", rule(FormatTabStops, tabStops()),
            QStringLiteral("\u25B628.0 pt, \u25C056.2 pt, \u25C6100.0 pt, \u25CF7.0 pt")},
        {"named styles", rule(FormatStyleTag, "Heading\nQuote"), "Heading\nQuote"},
        {"sort rule", with(rule(FormatSortChildren, "ascending"), {{RulePriority, 2}, {RuleType, "text"}}),
            "[2] ascending (text)"},
        {"filter with a title", rule(FormatFilter, Dictionary::create({{QStringLiteral("title"), "Open"}})),
            "Open"},
        {"filter without a title", rule(FormatNoChildren, Dictionary::create()), "Untitled"},
        {"text style", rule(FormatTextStyle, Dictionary::create({{UnderlineStyleAttributeName, 1}})),
            QStringLiteral("1 items (Underline)")},
        {"no rendering for other formats", rule(FormatSortChildrenItem + "x", 1), ""},
    };
    // The rows do not stop at the first mismatch, and the name tells which one failed. An expected
    // "" also matches a null string, since Qt treats the two as equal in a comparison.
    for (const Case& c : cases)
        EXPECT_EQ(valueText(formattedDictionaryForRule(c.rule, 12)), c.expected) << c.name;
}

TEST(RuleDescriptions, FormatNameAndRowColour)
{
    // The format entry holds the format constant itself, not a translated title. The row colour
    // depends on the attribute flag: 0.8, 1, 1 for an ordinary rule and 1, 0.8, 1 for an attribute
    // rule, which is what the last argument of the second rule turns on.
    const Ref<Dictionary> ordinary = formattedDictionaryForRule(rule(FormatBookmark, true), 12);
    EXPECT_EQ(ordinary->stringForKey(QStringLiteral("format")), FormatBookmark);
    EXPECT_TRUE(isSameColor(ordinary->objectForKey(QStringLiteral("color")).as<Color>(),
        Color::colorWithCalibratedRed(0.8, 1, 1, 1)));
    const Ref<Dictionary> attribute = formattedDictionaryForRule(rule(FormatFontSize, 9, 0, 999, true), 12);
    EXPECT_TRUE(isSameColor(attribute->objectForKey(QStringLiteral("color")).as<Color>(),
        Color::colorWithCalibratedRed(1, 0.8, 1, 1)));
    // A rule without a format, and even a null rule, must still give a record: both results are
    // dereferenced below without a check. Their format and value are simply empty.
    const Ref<Dictionary> none = formattedDictionaryForRule(Dictionary::create(), 12);
    EXPECT_EQ(none->stringForKey(QStringLiteral("format")), QString());
    EXPECT_EQ(valueText(none), QString());
    EXPECT_EQ(valueText(formattedDictionaryForRule(nullptr, 12)), QString());
}

TEST(RuleDescriptions, FieldTypes)
{
    // Builds a field-type rule with the type as its value and the extra keys beside it, then
    // returns only the text. Tests that need the attributes of the rendering have to build the
    // rule themselves.
    auto fieldType = [](const char* type, std::initializer_list<std::pair<QString, Value>> keys) {
        return valueText(formattedDictionaryForRule(with(rule(FormatFieldType, type), keys), 12));
    };
    EXPECT_EQ(fieldType("text", {}), QStringLiteral("text"));
    EXPECT_EQ(fieldType("bool", {{RuleProperties, true}}), QStringLiteral("bool (Show Checkbox)"));
    EXPECT_EQ(fieldType("bool", {{RuleProperties, true}, {RuleDefaultState, true}}),
        QStringLiteral("bool (Show Checkbox (On By Default))"));
    // The default state is mentioned only when the checkbox is shown. With the properties set to
    // false it is left out, although it is true here.
    EXPECT_EQ(fieldType("bool", {{RuleProperties, false}, {RuleDefaultState, true}}),
        QStringLiteral("bool (Hide Checkbox)"));
    // An empty list still reports its count, but without the parentheses that would enclose the
    // entries.
    EXPECT_EQ(fieldType("button",
                  {{RuleProperties, Dictionary::create({{QStringLiteral("list"), Array::create()}})}}),
        QStringLiteral("button, 0 items"));
    const Ref<AttributedString> red = AttributedString::create(QStringLiteral("Red"),
        Dictionary::create(
            {{ForegroundColorAttributeName, Value(Color::colorWithCalibratedRed(1, 0, 0, 1))}}));
    // Mixes a plain string with an attributed one, to check that joining the entries into one text
    // does not flatten the attributed entry.
    const Ref<Dictionary> popUp = with(rule(FormatFieldType, "button"),
        {{RuleProperties,
            Dictionary::create({{QStringLiteral("list"), Array::create({"Plain", red})},
                {QStringLiteral("allow multiple selection"), true}})}});
    const Ref<AttributedString> rendered
        = formattedDictionaryForRule(popUp, 12)->objectForKey(QStringLiteral("value")).as<AttributedString>();
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->string(), QStringLiteral("button, Allow Multiple Selection, 2 items (Plain, Red)"));
    // The text ends in "Red)", so length - 2 is the index of the "d", the last character that
    // belongs to the coloured entry; length - 1 would be the closing parenthesis.
    EXPECT_TRUE(rendered->attributeAtIndex(ForegroundColorAttributeName, rendered->length() - 2).as<Color>())
        << "an attributed entry keeps its colours";
    // Two separators mean three sample numbers. Their digits are not compared, only how the text
    // begins and how many parts it has.
    const QString number = fieldType("number", {{RuleProperties, Dictionary::create()}});
    EXPECT_TRUE(number.startsWith(QStringLiteral("number (")));
    EXPECT_EQ(number.count(QStringLiteral(" : ")), 2);
    // The date format is applied to the current date, so the expected year is worked out at run
    // time.
    EXPECT_TRUE(
        fieldType("date", {{RuleProperties, "%Y"}}).contains(QString::number(QDate::currentDate().year())));
}

TEST(RuleDescriptions, PicturesForColoursBordersAndLabels)
{
    for (const QString& format : {FormatBackgroundColor, FormatTextColor, FormatBackgroundColorRow}) {
        const Ref<AttributedString> text
            = formattedDictionaryForRule(rule(format, Color::colorWithCalibratedRed(0, 0, 1, 1)), 12)
                  ->objectForKey(QStringLiteral("value"))
                  .as<AttributedString>();
        // Ends the test at once, because the next checks dereference the text.
        ASSERT_TRUE(text) << format.toStdString();
        // A colour is rendered as a single attachment character with no text beside it. The
        // baseline offset of -1 sits on that character and lowers the picture slightly.
        EXPECT_EQ(text->string(), QString(QChar(AttachmentCharacter)));
        EXPECT_EQ(text->attributeAtIndex(BaselineOffsetAttributeName, 0).toDouble(), -1);
    }
    const Ref<AttributedString> sample
        = formattedDictionaryForRule(rule(FormatBorder, border({{BorderTop, Value(side(1))}})), 12)
              ->objectForKey(QStringLiteral("value"))
              .as<AttributedString>();
    ASSERT_TRUE(sample);
    // The border sample is also one attachment character, but a space follows it, unlike the
    // colour pictures.
    EXPECT_EQ(sample->string(), QString(QChar(AttachmentCharacter)) + QStringLiteral(" "));

    const Ref<Array> labels = model_defaults::labelArray();
    // The labels come from the model defaults, so this part runs only if there is a second one.
    // The rule value 1 selects the label at index 1, counted from zero.
    if (labels && labels->count() > 1) {
        const QString name = labels->objectAtIndex(1).toDictionary()->stringForKey(QStringLiteral("label"));
        const Ref<AttributedString> label = formattedDictionaryForRule(rule(FormatColorLabel, 1), 15)
                                                ->objectForKey(QStringLiteral("value"))
                                                .as<AttributedString>();
        ASSERT_TRUE(label);
        EXPECT_EQ(label->string(), QString(QChar(AttachmentCharacter)) + name);
        // Index 0 is the picture, so index 1 is the first letter of the name. It must carry the
        // size passed to the call, 15 here, and no baseline offset, or the name would not sit on
        // the line.
        EXPECT_EQ(label->attributeAtIndex(FontAttributeName, 1).as<Font>()->pointSize(), 15);
        EXPECT_TRUE(label->attributeAtIndex(BaselineOffsetAttributeName, 1).isNil());
    }
    // Stands outside the condition, so a label number beyond the list is tested even when the
    // defaults hold no labels; it gives empty text.
    EXPECT_EQ(valueText(formattedDictionaryForRule(rule(FormatColorLabel, 1000), 12)), QString());
}

} // namespace
} // namespace ziv
