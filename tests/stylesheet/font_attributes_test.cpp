// Fonts and colours made from the text rules of one field, and the weight algorithm.
#include "StylesheetTestSupport.h"

#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "stylesheet/FontAttributes.h"

#include <gtest/gtest.h>

namespace ziv {
namespace {

using namespace test;

// A second family with a narrower choice of weights, used to reach the ends of the scale where no
// heavier or lighter face can be found.
const QString Mono = QStringLiteral("DejaVu Sans Mono");

Ref<Font> face(const QString& family, const QString& style, double size = 12)
{
    return Font::fontWithFamilyFace(family, style, size);
}

// The rules are applied to the dictionary in place, so the result is read back from it. A null
// start leaves the font key out, letting the composer supply its own font.
Ref<Font> composedFont(const Ref<Dictionary>& rules, const Ref<Font>& start)
{
    auto attributes = Dictionary::create();
    if (start)
        attributes->setObject(Value(start), FontAttributeName);
    composeFontAttributesWithRules(rules, attributes);
    return attributes->objectForKey(FontAttributeName).as<Font>();
}

class FontRules : public ::testing::Test {
protected:
    // Expected faces and traits hold for these fonts alone, so the tests are skipped where they
    // are missing. The minimum of five matches the Sans faces used below: Book, Bold, ExtraLight,
    // Oblique and Bold Oblique.
    void SetUp() override
    {
        if (FontManager::sharedFontManager().availableMembersOfFontFamily(Sans).size() < 5
            || FontManager::sharedFontManager().availableMembersOfFontFamily(Mono).isEmpty())
            GTEST_SKIP() << "the DejaVu fonts are not installed";
    }
};

TEST_F(FontRules, WeightAlgorithm)
{
    struct Case {
        const char* name;
        Ref<Font> start;
        int weight;
        QString expectedFace;
    };
    // Book counts as weight 5 and Bold as 9. Asking Book for 6 has Book itself as the nearest
    // face, so the search moves on to Bold and the request isn't lost. At the ends, Mono Bold
    // asked for 12 stays Bold, and Mono Book asked for 2 stays Book.
    const std::vector<Case> cases = {
        {"exact weight found", face(Sans, "Book"), 9, "Bold"},
        {"exact lighter weight found", face(Sans, "Book"), 3, "ExtraLight"},
        {"a step heavier when the nearest face is the same", face(Sans, "Book"), 6, "Bold"},
        {"a step lighter from bold", face(Sans, "Bold"), 5, "Book"},
        {"no heavier face: bold trait", face(Mono, "Bold"), 12, "Bold"},
        {"no lighter face: not bold", face(Mono, "Book"), 2, "Book"},
        {"same weight keeps the font", face(Sans, "Oblique"), 5, "Oblique"},
        {"italic is kept while stepping", face(Sans, "Bold Oblique"), 5, "Oblique"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Font> result = fontWithWeight(c.start, c.weight);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->faceName(), c.expectedFace);
        // Changing the weight must not switch family or size; 12 is the default size that face()
        // gives every starting font.
        EXPECT_EQ(result->familyName(), c.start->familyName());
        EXPECT_EQ(result->pointSize(), 12);
    }
    // A missing font is passed through as null, so callers needn't test before asking for a
    // weight.
    EXPECT_FALSE(fontWithWeight(nullptr, 5));
}

TEST_F(FontRules, ComposeTable)
{
    struct Case {
        const char* name;
        Ref<Dictionary> rules;
        Ref<Font> start;
        QString family; // empty: not checked
        bool bold, italic;
        double size;
    };
    // The mask is a set of bits: 1 is italic and 2 is bold, so 3 is both. In the family case
    // below, italic is carried over from the Oblique start and mask 2 adds bold.
    auto style = [](unsigned mask) { return rule(FormatFontStyle, Value(mask)); };
    // Sizes are cut to whole points: 11.5 gives 11 and 10.8 gives 10. A size of 0.5 would become
    // 0, so it is ignored and 12 stays. A face rule takes precedence over style and weight:
    // DejaVuSans-Bold remains upright and bold despite style 1 and weight 3, and keeps the
    // starting size of 10.
    const std::vector<Case> cases = {
        {"style 3 is bold and italic", fieldRules({style(3)}), face(Sans, "Book"), Sans, true, true, 12},
        {"plain removes bold and italic", fieldRules({style(PlainFontStyle)}), face(Sans, "Bold Oblique"),
            Sans, false, false, 12},
        {"face rule ignores style and weight",
            fieldRules({rule(FormatFontFamily, Value("DejaVuSans-Bold")), style(1),
                rule(FormatFontWeight, Value(3))}),
            face(Mono, "Book", 10), Sans, true, false, 10},
        {"family then style then size",
            fieldRules(
                {rule(FormatFontFamilyName, Value(Mono)), style(2), rule(FormatFontSize, Value(11.5))}),
            face(Sans, "Oblique"), Mono, true, true, 11},
        {"weight rule", fieldRules({rule(FormatFontWeight, Value(9))}), face(Sans, "Book"), Sans, true, false,
            12},
        {"size truncates", fieldRules({rule(FormatFontSize, Value(10.8))}), face(Sans, "Book"), Sans, false,
            false, 10},
        {"a size below one point is ignored", fieldRules({rule(FormatFontSize, Value(0.5))}),
            face(Sans, "Book"), Sans, false, false, 12},
        {"family not installed keeps the font",
            fieldRules({rule(FormatFontFamilyName, Value("No Such Family Anywhere"))}), face(Sans, "Bold"),
            Sans, true, false, 12},
        {"no rules leave the font", fieldRules({}), face(Mono, "Oblique", 13), Mono, false, true, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Font> font = composedFont(c.rules, c.start);
        // A font must come out of every case, including the one without rules and the one naming
        // an unknown family.
        ASSERT_TRUE(font);
        if (!c.family.isEmpty()) {
            EXPECT_EQ(font->familyName(), c.family);
        }
        EXPECT_EQ(font->isBold(), c.bold);
        EXPECT_EQ(font->isItalic(), c.italic);
        EXPECT_EQ(font->pointSize(), c.size);
    }
}

TEST_F(FontRules, MissingFontsFallBackAndRulesKeepTheirNames)
{
    // A face name nobody has: the system font at the starting size.
    auto faceRule = rule(FormatFontFamily, Value("NoSuchFont-Regular"));
    Ref<Font> font = composedFont(fieldRules({faceRule}), face(Sans, "Book", 15));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->pointSize(), 15);
    // Which family the system font has differs between machines, so the check is that it is
    // installed, not what it is called.
    EXPECT_FALSE(FontManager::sharedFontManager().availableMembersOfFontFamily(font->familyName()).isEmpty());
    // The fallback affects the composed font alone. The rule still holds the name it asked for, so
    // a document doesn't lose it by being opened where the font is missing.
    EXPECT_EQ(faceRule->stringForKey(RuleValue), "NoSuchFont-Regular");

    // A text style carrying a font of a family not installed here (a document from elsewhere).
    Ref<Font> foreign
        = Font::fontWithFamilyFace(QStringLiteral("Foreign Family"), QStringLiteral("Bold"), 13);
    auto styleRule = rule(FormatTextStyle, Value(Dictionary::create({{FontAttributeName, Value(foreign)}})));
    font = composedFont(fieldRules({styleRule}), face(Sans, "Book"));
    ASSERT_TRUE(font);
    EXPECT_NE(font->familyName(), "Foreign Family");
    EXPECT_FALSE(FontManager::sharedFontManager().availableMembersOfFontFamily(font->familyName()).isEmpty());
    // The size comes from the font in the text style, 13, and not from the starting font, which
    // has 12.
    EXPECT_EQ(font->pointSize(), 13);
    // Looks inside the rule's own dictionary: the replacement has to be a new font, because
    // changing the shared one would rewrite the style.
    EXPECT_EQ(
        styleRule->dictionaryForKey(RuleValue)->objectForKey(FontAttributeName).as<Font>()->familyName(),
        "Foreign Family");

    // A descriptor naming no installed family gives the user font at its own size.
    auto described = rule(FormatFontFamilyName, Value(Sans));
    // The value names an installed family while the descriptor doesn't. The descriptor decides, so
    // the expected size is that of the user font and not the starting 20.
    described->setObject(
        Value(Dictionary::create({{FontFamilyAttribute, Value("Foreign Family")}})), RuleDescriptor);
    font = composedFont(fieldRules({described}), face(Sans, "Book", 20));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->pointSize(), Font::userFontOfSize(0)->pointSize());
}

TEST_F(FontRules, ColoursAndTextStyle)
{
    auto red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    auto attributes = Dictionary::create({{FontAttributeName, Value(face(Sans, "Book"))}});
    // Three kinds of rule in one pass: a colour, a colour rule without a value, and a text style
    // whose attributes are merged into the dictionary, here the kerning.
    composeFontAttributesWithRules(
        fieldRules({rule(FormatTextColor, Value(red)), rule(FormatTextBackgroundColor, {}),
            rule(FormatTextStyle, Value(Dictionary::create({{KernAttributeName, Value(2.0)}})))}),
        attributes);
    EXPECT_TRUE(attributes->objectForKey(ForegroundColorAttributeName) == Value(red));
    EXPECT_FALSE(attributes->containsKey(BackgroundColorAttributeName))
        << "a value-less rule changes nothing";
    EXPECT_EQ(attributes->doubleForKey(KernAttributeName), 2.0);

    // Without a font at all the user font at the system font size is set.
    auto empty = Dictionary::create();
    // Null rules are accepted, and the dictionary still ends up with a font, so code reading the
    // attributes afterwards can count on finding one.
    composeFontAttributesWithRules(nullptr, empty);
    Ref<Font> font = empty->objectForKey(FontAttributeName).as<Font>();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->pointSize(), Font::systemFontSize());
}

} // namespace
} // namespace ziv
