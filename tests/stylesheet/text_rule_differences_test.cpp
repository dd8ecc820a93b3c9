// Differences between the text rules of one field before and after a change, and their
// application to stored text: only runs that still carry the previous defaults change.
#include "StylesheetTestSupport.h"

#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "stylesheet/TextRuleDifferences.h"
#include "toolbox/Colors.h"

#include <gtest/gtest.h>

namespace ziv {
namespace {

using namespace test;

// Looks the font up by family and face name, so a test can pick bold and oblique separately. Fonts
// made without a size are all 12 point and differ in face alone.
Ref<Font> sansFace(const QString& style, double size = 12)
{
    return Font::fontWithFamilyFace(Sans, style, size);
}

// Changes the dictionary passed in and returns that same object, so give it a freshly made rule. A
// rule used elsewhere would gain the key there too.
Ref<Dictionary> withKey(Ref<Dictionary> r, const QString& key, const Value& value)
{
    r->setObject(value, key);
    return r;
}

// Each call makes new tab objects in a new array. The case with the same tab stops on both sides
// therefore passes only if stops compare by type and location and not by identity.
Ref<Array> tabs(std::initializer_list<double> locations)
{
    auto array = Array::create();
    for (double location : locations)
        array->addObject(Value(TextTab::create(TextTabType::Left, location)));
    return array;
}

// Each row compares two sets of rules for one field and lists exactly the entries that must come
// out. An entry holds what has to be applied to text, which is not always the new rule's own
// value: a removed colour turns into a clear one, and a style change also carries what must be
// taken off.
TEST(TextRuleDifference, Comparisons)
{
    // Black is built from white 0 here, while the first case has Color::blackColor() on the other
    // side. That row holds only if colours compare by how they look.
    const Ref<Color> black = Color::colorWithCalibratedWhite(0, 1);
    const Ref<Color> blue = Color::colorWithCalibratedRed(0, 0, 1, 1);
    // The style rows show how a change is encoded. Going from 2 (bold) to 1 (italic) gives 5,
    // which is 1 plus 4 for taking bold off. Going from 3 to 2 gives 2 + 16777216, where the large
    // bit takes italic off. A change to plain needs no such bits and gives PlainFontStyle itself.
    struct Case {
        const char* name;
        // The new rules come first, as in the call below. The order matters: a size of 14 only on
        // the new side gives an entry, but only on the previous side it gives none.
        Ref<Dictionary> newRules, previousRules;
        // format -> expected "value" (nil: the entry must be absent); empty: no difference at all
        std::vector<std::pair<QString, Value>> expected;
    } cases[] = {
        {"equal rules give none", fieldRules({rule(FormatFontSize, 12), rule(FormatTextColor, black)}),
            fieldRules({rule(FormatFontSize, 12.0), rule(FormatTextColor, Color::blackColor())}), {}},
        {"nothing on either side", nullptr, nullptr, {}},
        {"a new rule", fieldRules({rule(FormatFontSize, 14)}), nullptr, {{FormatFontSize, Value(14)}}},
        {"a changed size", fieldRules({rule(FormatFontSize, 14)}), fieldRules({rule(FormatFontSize, 12)}),
            {{FormatFontSize, Value(14)}}},
        {"a size that is no number", fieldRules({rule(FormatFontSize, "12")}),
            fieldRules({rule(FormatFontSize, 12)}), {{FormatFontSize, Value("12")}}},
        {"a removed size needs nothing", nullptr, fieldRules({rule(FormatFontSize, 12)}), {}},
        {"a removed colour becomes transparent", nullptr, fieldRules({rule(FormatTextColor, blue)}),
            {{FormatTextColor, Value(Color::clearColor())}}},
        {"a removed style becomes plain", nullptr, fieldRules({rule(FormatFontStyle, 2)}),
            {{FormatFontStyle, Value(PlainFontStyle)}}},
        {"a removed face falls back to the previous family",
            fieldRules({rule(FormatFontFamilyName, "Serif")}),
            fieldRules(
                {rule(FormatFontFamily, "DejaVuSans-Bold"), rule(FormatFontFamilyName, "DejaVu Sans")}),
            {{FormatFontFamily, Value("DejaVu Sans")}, {FormatFontFamilyName, Value("Serif")}}},
        {"bold to italic takes bold off", fieldRules({rule(FormatFontStyle, 1)}),
            fieldRules({rule(FormatFontStyle, 2)}), {{FormatFontStyle, Value(5)}}},
        {"italic to bold takes italic off", fieldRules({rule(FormatFontStyle, 2)}),
            fieldRules({rule(FormatFontStyle, 3)}), {{FormatFontStyle, Value(2 + 16777216)}}},
        {"bold to plain", fieldRules({rule(FormatFontStyle, PlainFontStyle)}),
            fieldRules({rule(FormatFontStyle, 2)}), {{FormatFontStyle, Value(PlainFontStyle)}}},
        {"a face in both hides a family change",
            fieldRules({rule(FormatFontFamily, "DejaVuSans"), rule(FormatFontFamilyName, "B")}),
            fieldRules({rule(FormatFontFamily, "DejaVuSans"), rule(FormatFontFamilyName, "A")}), {}},
        {"a family change brings the style along",
            fieldRules({rule(FormatFontFamilyName, "B"), rule(FormatFontStyle, 2)}),
            fieldRules({rule(FormatFontFamilyName, "A"), rule(FormatFontStyle, 2)}),
            {{FormatFontFamilyName, Value("B")}, {FormatFontStyle, Value(2)}}},
        {"the same indent in another unit",
            fieldRules({withKey(rule(FormatTextIndent, 36.0), RuleUnit, Value(0))}),
            fieldRules({withKey(rule(FormatTextIndent, 36.0), RuleUnit, Value(2))}),
            {{FormatTextIndent, Value(36.0)}}},
        {"weights compare as integers", fieldRules({rule(FormatFontWeight, 9.4)}),
            fieldRules({rule(FormatFontWeight, 9)}), {}},
        {"same tab stops", fieldRules({rule(FormatTabStops, tabs({28, 56}))}),
            fieldRules({rule(FormatTabStops, tabs({28, 56}))}), {}},
        {"other tab stops", fieldRules({rule(FormatTabStops, tabs({30}))}),
            fieldRules({rule(FormatTabStops, tabs({28, 56}))}), {{FormatTabStops, Value(tabs({30}))}}},
        {"equal text styles",
            fieldRules({rule(FormatTextStyle, Dictionary::create({{UnderlineStyleAttributeName, 1}}))}),
            fieldRules({rule(FormatTextStyle, Dictionary::create({{UnderlineStyleAttributeName, 1}}))}), {}},
        {"other colour", fieldRules({rule(FormatTextBackgroundColor, blue)}),
            fieldRules({rule(FormatTextBackgroundColor, black)}), {{FormatTextBackgroundColor, Value(blue)}}},
    };
    for (const Case& c : cases) {
        const Ref<Dictionary> difference = diffBetweenTwoTextAttributes(c.newRules, c.previousRules);
        // No difference is reported as a null dictionary, not as an empty one, so callers can test
        // the result itself.
        if (c.expected.empty()) {
            EXPECT_FALSE(difference) << c.name;
            continue;
        }
        // The lines below dereference the result, so a null one has to end the test here. The
        // later rows then go unchecked, unlike after a failed EXPECT.
        ASSERT_TRUE(difference) << c.name;
        // The loop below looks up only the expected formats, so an extra entry would go unnoticed
        // without this count.
        EXPECT_EQ(difference->count(), qsizetype(c.expected.size())) << c.name;
        for (const auto& [format, value] : c.expected) {
            // A missing entry becomes a nil value, so it is reported as a mismatch with the case's
            // name instead of crashing the test.
            const Value got = difference->dictionaryForKey(format)
                ? difference->dictionaryForKey(format)->objectForKey(RuleValue)
                : Value();
            // The type of the expected value picks the comparison. Colours go through isSameColor
            // because equal-looking ones may be built in different ways; all other values must be
            // equal as they stand.
            if (auto colour = value.as<Color>())
                EXPECT_TRUE(isSameColor(got.as<Color>(), colour)) << c.name;
            else
                EXPECT_EQ(got, value) << c.name << " " << format.toStdString();
        }
    }
}

// A removed colour rule needs an entry with a clear colour. That entry must be a new dictionary,
// because writing the clear colour into the previous rule would change the stylesheet it belongs
// to.
TEST(TextRuleDifference, ResetRulesAreCopiesOfThePreviousRule)
{
    // The last two arguments are the levels the rule runs from and to. The upper one, 3, is looked
    // for in the copy below.
    const Ref<Dictionary> previous = rule(FormatTextColor, Color::blackColor(), 1, 3);
    const Ref<Dictionary> difference = diffBetweenTwoTextAttributes(nullptr, fieldRules({previous}));
    ASSERT_TRUE(difference);
    const Ref<Dictionary> reset = difference->dictionaryForKey(FormatTextColor);
    EXPECT_NE(reset.get(), previous.get());
    // Only the value is replaced in the copy; the other keys, such as the level range, come along
    // from the previous rule.
    EXPECT_EQ(reset->integerForKey(RuleLevelTo), 3);
    EXPECT_EQ(reset->objectForKey(RuleValue).as<Color>()->alphaComponent(), 0);
    EXPECT_TRUE(isSameColor(previous->objectForKey(RuleValue).as<Color>(), Color::blackColor()))
        << "the stored rule is untouched";
}

// Applies differences to real attributed strings. The tests pass the text, the differences, the
// new defaults and then the previous defaults, and afterwards read single characters to see which
// runs changed.
class TextRestyling : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests need four faces: Book, Oblique, Bold and Bold Oblique. Without them a lookup
        // could not give the fonts the checks compare, so the test is skipped before its body
        // runs.
        if (FontManager::sharedFontManager().availableMembersOfFontFamily(Sans).size() < 4)
            GTEST_SKIP() << "the DejaVu fonts are not installed";
    }
    // Makes the attributes that text of a field has by default. The extra pairs are set after the
    // font, so a font among them would replace the first argument.
    static Ref<Dictionary> defaults(
        const Ref<Font>& font, std::initializer_list<std::pair<QString, Value>> more = {})
    {
        auto attributes = Dictionary::create({{FontAttributeName, Value(font)}});
        for (const auto& [key, value] : more)
            attributes->setObject(value, key);
        return attributes;
    }
    // Four runs: "aa" without font, "bb" in the given font, "cc" and "dd" in the others given.
    static Ref<AttributedString> text(const Ref<Font>& b, const Ref<Font>& c, const Ref<Font>& d)
    {
        // Ranges are a start and a length, so {2, 2} covers characters 2 and 3. The tests read
        // indexes 0, 2, 4 and 6, the first character of each run.
        auto string = AttributedString::create(QStringLiteral("aabbccdd"));
        string->addAttribute(FontAttributeName, Value(b), {2, 2});
        string->addAttribute(FontAttributeName, Value(c), {4, 2});
        string->addAttribute(FontAttributeName, Value(d), {6, 2});
        return string;
    }
    // The result is null where a run has no font. Index 0 may be dereferenced only after a change
    // that gives the first run one.
    static Ref<Font> fontAt(const AttributedString& string, qsizetype index)
    {
        return string.attributeAtIndex(FontAttributeName, index).as<Font>();
    }
};

TEST_F(TextRestyling, FontsFollowOnlyWhereTheyStillLookLikeThePreviousDefaults)
{
    // Sizes: runs of exactly the previous size change; 18 set by hand stays; the fontless run
    // counts as the new defaults' font.
    {
        auto string = text(sansFace("Book", 12), sansFace("Book", 18), sansFace("Bold", 12));
        // Both defaults are 12 point, so the 14 can come only from the rule. The fontless run is
        // taken as Book 12, equals the previous size and becomes 14 too.
        changeTextAttributesWithDiffDict(*string, fieldRules({rule(FormatFontSize, 14)}),
            defaults(sansFace("Book", 12)), defaults(sansFace("Book", 12)));
        EXPECT_EQ(fontAt(*string, 0)->pointSize(), 14);
        EXPECT_EQ(fontAt(*string, 2)->pointSize(), 14);
        EXPECT_EQ(fontAt(*string, 4)->pointSize(), 18);
        EXPECT_EQ(fontAt(*string, 6)->pointSize(), 14);
        // A new size keeps the face. The bold run matched by its size alone, although its face is
        // not the default one.
        EXPECT_TRUE(fontAt(*string, 6)->isBold());
    }
    // A fractional size is kept; a size below one point becomes one point.
    for (const auto& [value, expected] : std::vector<std::pair<double, double>> {{10.5, 10.5}, {0.2, 1}}) {
        auto string = text(sansFace("Book", 12), sansFace("Book", 12), sansFace("Book", 12));
        // There are no previous defaults here, and the 12 point runs still change. The size 0.2 is
        // raised to 1, while 10.5 is applied without rounding.
        changeTextAttributesWithDiffDict(
            *string, fieldRules({rule(FormatFontSize, value)}), defaults(sansFace("Book", 12)), nullptr);
        EXPECT_DOUBLE_EQ(fontAt(*string, 2)->pointSize(), expected);
    }
    // Bold to italic (mask 5): runs at least bold lose bold and gain italic; plain runs stay plain.
    {
        auto string = text(sansFace("Bold"), sansFace("Book"), sansFace("Bold Oblique"));
        // The 5 is the value that the comparison above gives for bold to italic.
        changeTextAttributesWithDiffDict(*string, fieldRules({rule(FormatFontStyle, 5)}),
            defaults(sansFace("Oblique")), defaults(sansFace("Bold")));
        EXPECT_FALSE(fontAt(*string, 2)->isBold());
        EXPECT_TRUE(fontAt(*string, 2)->isItalic());
        EXPECT_FALSE(fontAt(*string, 4)->isBold());
        EXPECT_FALSE(fontAt(*string, 4)->isItalic());
        // The previous default is plain bold, yet the bold oblique run changes as well. Styles
        // match when the run has at least the previous traits, whereas sizes must be equal.
        EXPECT_FALSE(fontAt(*string, 6)->isBold());
        EXPECT_TRUE(fontAt(*string, 6)->isItalic());
    }
    // Bold to plain takes bold and italic off every run that is at least bold.
    {
        auto string = text(sansFace("Bold"), sansFace("Oblique"), sansFace("Bold Oblique"));
        changeTextAttributesWithDiffDict(*string, fieldRules({rule(FormatFontStyle, PlainFontStyle)}),
            defaults(sansFace("Book")), defaults(sansFace("Bold")));
        EXPECT_EQ(fontAt(*string, 2)->faceName(), QStringLiteral("Book"));
        EXPECT_TRUE(fontAt(*string, 4)->isItalic()) << "not bold: left alone";
        // This run had italic on top of the default's bold and loses both, because plain removes
        // every trait from a run that matches.
        EXPECT_FALSE(fontAt(*string, 6)->isBold());
        EXPECT_FALSE(fontAt(*string, 6)->isItalic());
    }
    // Weight: runs of exactly the previous weight.
    {
        auto string = text(sansFace("Book"), sansFace("Bold"), sansFace("Book"));
        changeTextAttributesWithDiffDict(
            *string, fieldRules({rule(FormatFontWeight, 9)}), defaults(sansFace("Bold")), defaults(sansFace("Book")));
        // Weight 9 is heavy enough to select the Bold face. The middle run is bold from the start,
        // so it would show nothing and is not checked.
        EXPECT_TRUE(fontAt(*string, 2)->isBold());
        EXPECT_TRUE(fontAt(*string, 6)->isBold());
    }
    // A new face replaces runs in the previous face only, and skips the style step.
    {
        auto string = text(sansFace("Book"), sansFace("Oblique"), sansFace("Book"));
        // The style rule of 1 is there to be ignored. If it were applied after the face, the first
        // run would come out bold and italic, which the check for not italic would catch.
        changeTextAttributesWithDiffDict(*string,
            fieldRules({rule(FormatFontFamily, "DejaVuSans-Bold"), rule(FormatFontStyle, 1)}),
            defaults(sansFace("Bold")), defaults(sansFace("Book")));
        EXPECT_EQ(fontAt(*string, 2)->faceName(), QStringLiteral("Bold"));
        EXPECT_FALSE(fontAt(*string, 2)->isItalic());
        // An Oblique run is not in the previous face, Book, so the new face leaves it alone.
        EXPECT_EQ(fontAt(*string, 4)->faceName(), QStringLiteral("Oblique"));
    }
}

TEST_F(TextRestyling, ColoursFollowTheirReferenceAndResetsRemoveThem)
{
    const Ref<Color> red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    const Ref<Color> blue = Color::colorWithCalibratedRed(0, 0, 1, 1);
    // The string has three runs: characters 0 to 4 have no colour, 5 to 7 are red and 8 to 12 are
    // black. The checks read the first character of each, at 0, 5 and 8.
    auto colouredText = [&] {
        auto string = AttributedString::create(QStringLiteral("plainredblack"));
        string->addAttribute(ForegroundColorAttributeName, Value(red), {5, 3});
        string->addAttribute(
            ForegroundColorAttributeName, Value(Color::colorWithCalibratedWhite(0, 1)), {8, 5});
        return string;
    };
    // Gives null where a run has no colour attribute, which is what the checks after the reset
    // look for.
    auto colourAt = [](const AttributedString& s, qsizetype i) {
        return s.attributeAtIndex(ForegroundColorAttributeName, i).as<Color>();
    };
    // Black to blue, previous defaults without a colour: uncoloured and black runs follow, red stays.
    auto string = colouredText();
    changeTextAttributesWithDiffDict(
        *string, fieldRules({rule(FormatTextColor, blue)}), defaults(sansFace("Book")), defaults(sansFace("Book")));
    EXPECT_TRUE(isSameColor(colourAt(*string, 0), blue));
    EXPECT_TRUE(isSameColor(colourAt(*string, 5), red));
    EXPECT_TRUE(isSameColor(colourAt(*string, 8), blue));
    // Removing the rule: runs of the previous default colour lose the attribute.
    const Ref<Dictionary> reset
        = diffBetweenTwoTextAttributes(nullptr, fieldRules({rule(FormatTextColor, blue)}));
    // The same string goes on from the step above, so its runs are now blue, red and blue. The
    // previous defaults must name blue for the first and last to match.
    changeTextAttributesWithDiffDict(*string, reset, defaults(sansFace("Book")),
        defaults(sansFace("Book"), {{ForegroundColorAttributeName, Value(blue)}}));
    // The clear colour in the difference means removal. Storing it in the text instead would leave
    // these characters invisible.
    EXPECT_FALSE(colourAt(*string, 0));
    EXPECT_TRUE(isSameColor(colourAt(*string, 5), red));
    EXPECT_FALSE(colourAt(*string, 8));
    // Background colours count a run without one as clear.
    auto background = AttributedString::create(QStringLiteral("abc"));
    // The text has no attributes at all and there are no previous defaults. Its missing background
    // counts as clear, which is also the reference, so the run turns red.
    changeTextAttributesWithDiffDict(
        *background, fieldRules({rule(FormatTextBackgroundColor, red)}), defaults(sansFace("Book")), nullptr);
    EXPECT_TRUE(isSameColor(background->attributeAtIndex(BackgroundColorAttributeName, 1).as<Color>(), red));
}

TEST_F(TextRestyling, ParagraphSettings)
{
    // Makes a paragraph style value from a function that fills it in. The style is locked only
    // after the function has run, since the function writes to it.
    auto styled = [](auto set) {
        Ref<ParagraphStyle> style = ParagraphStyle::create();
        set(*style);
        style->setMutable(false);
        return Value(style);
    };
    auto styleAt = [](const AttributedString& s, qsizetype i) {
        return s.attributeAtIndex(ParagraphStyleAttributeName, i).as<ParagraphStyle>();
    };
    // "ab" has no paragraph style, "cd" an indent of 10 and alignment centre, "ef" the defaults.
    auto paragraphText = [&] {
        // The line breaks count as characters: "cd" starts at 3 and its range of 3 includes the
        // break after it, and "ef" starts at 6. The break at 2 belongs to the run without a style.
        auto string = AttributedString::create(QStringLiteral("ab\ncd\nef"));
        string->addAttribute(ParagraphStyleAttributeName, styled([](ParagraphStyle& s) {
            s.setFirstLineHeadIndent(10);
            s.setAlignment(TextAlignment::Center);
        }),
            {3, 3});
        string->addAttribute(ParagraphStyleAttributeName, styled([](ParagraphStyle&) {}), {6, 2});
        return string;
    };
    {
        auto string = paragraphText();
        // The defaults carry no paragraph style, so the reference is the indent of a fresh one.
        // The runs at 0 and 6 match it and go to 20, while the 10 at index 3 differs and stays.
        changeTextAttributesWithDiffDict(*string, fieldRules({rule(FormatTextIndent, 20.0)}),
            defaults(sansFace("Book")), defaults(sansFace("Book")));
        // The first run had no style, so the change has to give it one before the next line can
        // read its indent.
        ASSERT_TRUE(styleAt(*string, 0));
        EXPECT_EQ(styleAt(*string, 0)->firstLineHeadIndent(), 20) << "no style counts as the default";
        EXPECT_EQ(styleAt(*string, 3)->firstLineHeadIndent(), 10);
        EXPECT_EQ(styleAt(*string, 3)->alignment(), TextAlignment::Center) << "other properties kept";
        EXPECT_EQ(styleAt(*string, 6)->firstLineHeadIndent(), 20);
    }
    {
        // Alignment: the reference is the default's (natural), but a run without a style counts as left.
        auto string = paragraphText();
        changeTextAttributesWithDiffDict(
            *string, fieldRules({rule(FormatTextAlign, 3)}), defaults(sansFace("Book")), defaults(sansFace("Book")));
        // Left is not natural, so the run without a style does not match and must not gain a style
        // either. The run at 6 has a style with natural alignment and becomes justified.
        EXPECT_FALSE(styleAt(*string, 0));
        EXPECT_EQ(styleAt(*string, 3)->alignment(), TextAlignment::Center);
        EXPECT_EQ(styleAt(*string, 6)->alignment(), TextAlignment::Justified);
    }
    {
        auto string = paragraphText();
        // Two settings in one call must both reach the text, so the second may not drop what the
        // first has put into a run's style.
        changeTextAttributesWithDiffDict(*string,
            fieldRules({rule(FormatTabStops, tabs({50})), rule(FormatLineHeight, 1.5)}),
            defaults(sansFace("Book")), nullptr);
        EXPECT_EQ(styleAt(*string, 0)->tabStops()->count(), 1);
        // Each setting is compared on its own. This run has its own indent and alignment, but its
        // tab stops are still the default ones, so they are replaced.
        EXPECT_EQ(styleAt(*string, 3)->tabStops()->count(), 1);
        EXPECT_EQ(styleAt(*string, 6)->lineHeightMultiple(), 1.5);
    }
    {
        // The same indent in another unit is a difference that changes no run.
        auto string = paragraphText();
        const Ref<Dictionary> difference = diffBetweenTwoTextAttributes(
            fieldRules({withKey(rule(FormatTextIndent, 10.0), RuleUnit, Value(1))}),
            fieldRules({withKey(rule(FormatTextIndent, 10.0), RuleUnit, Value(2))}));
        ASSERT_TRUE(difference);
        // The previous indent of 10 equals that of "cd", so this run matches and is given 10
        // again. The run without a style must stay without one.
        Ref<ParagraphStyle> previous = ParagraphStyle::create();
        previous->setFirstLineHeadIndent(10);
        changeTextAttributesWithDiffDict(*string, difference, defaults(sansFace("Book")),
            defaults(sansFace("Book"), {{ParagraphStyleAttributeName, Value(previous)}}));
        EXPECT_EQ(styleAt(*string, 3)->firstLineHeadIndent(), 10);
        EXPECT_FALSE(styleAt(*string, 0));
    }
}

// A text style covers many attributes at once, so it replaces a run only if the run's attributes
// equal the previous defaults as a whole. One attribute set by hand is enough to keep a run as it
// is.
TEST_F(TextRestyling, TextStyleReplacesRunsThatEqualThePreviousDefaults)
{
    const Ref<Dictionary> previous = defaults(sansFace("Book"));
    // All 11 characters start with the defaults. The underline then covers 7 to 10, the word
    // "mine", and makes that run differ.
    auto string = AttributedString::create(QStringLiteral("defaultmine"), previous);
    string->addAttribute(UnderlineStyleAttributeName, Value(2), {7, 4});
    const Ref<Dictionary> style = Dictionary::create(
        {{FontAttributeName, Value(sansFace("Book"))}, {StrikethroughStyleAttributeName, Value(1)}});
    changeTextAttributesWithDiffDict(*string, fieldRules({rule(FormatTextStyle, style)}), previous, previous);
    EXPECT_EQ(string->attributeAtIndex(StrikethroughStyleAttributeName, 0).toInt(), 1);
    // Index 8 lies in the underlined run. It must neither gain the strikethrough nor lose its
    // underline.
    EXPECT_TRUE(string->attributeAtIndex(StrikethroughStyleAttributeName, 8).isNil());
    EXPECT_EQ(string->attributeAtIndex(UnderlineStyleAttributeName, 8).toInt(), 2);
}

} // namespace
} // namespace ziv
