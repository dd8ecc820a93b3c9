/*
 * Checks how fonts are found by family, face or full name and how the font manager converts them
 * by trait, weight, size and family. Conversions are chained, each result feeding the next, and
 * the outcome is mostly read back from the face name and the bold and italic flags. Expected faces
 * are those of DejaVu Sans and DejaVu Serif, so both families must be installed. Families that are
 * not installed are covered too, as are the desktop's generic names, which stand for whatever
 * family is drawn for them.
 */
#include "platform/text/Font.h"

#include <QFontInfo>

#include <gtest/gtest.h>

using namespace ziv;

TEST(Font, NamesAndConversions)
{
    FontManager& fm = FontManager::sharedFontManager();
    auto book = Font::fontWithName(QStringLiteral("DejaVu Sans"), 12);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->faceName(), QStringLiteral("Book"));
    EXPECT_EQ(book->weight(), 5);
    // The font's own full name must lead back to the same face, not just to the family.
    EXPECT_EQ(Font::fontWithName(book->fontName(), 12)->faceName(), QStringLiteral("Book"));
    // An unknown name gives a null reference, unlike fontWithFamilyFace(), which still makes a
    // font for a missing family.
    EXPECT_FALSE(Font::fontWithName(QStringLiteral("No Such Font"), 12));

    auto bold = fm.convertFontToHaveTrait(book, BoldFontMask);
    EXPECT_EQ(bold->faceName(), QStringLiteral("Bold"));
    EXPECT_EQ(bold->weight(), 9);
    EXPECT_TRUE(bold->isBold());
    auto boldItalic = fm.convertFontToHaveTrait(bold, ItalicFontMask);
    EXPECT_EQ(boldItalic->faceName(), QStringLiteral("Bold Oblique"));
    // Removing one trait keeps the other: Bold Oblique becomes Oblique without bold and Bold
    // without italic.
    EXPECT_EQ(fm.convertFontToHaveTrait(boldItalic, UnboldFontMask)->faceName(), QStringLiteral("Oblique"));
    EXPECT_EQ(fm.convertFontToHaveTrait(boldItalic, UnitalicFontMask)->faceName(), QStringLiteral("Bold"));
    EXPECT_EQ(fm.convertFontToSize(book, 20)->pointSize(), 20);
    auto serif = fm.convertFontToFamily(boldItalic, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(serif->familyName(), QStringLiteral("DejaVu Serif"));
    // The sans family calls its slanted face Oblique and the serif one Italic, so the match must
    // go by traits; looking for a face named "Bold Oblique" would find nothing here.
    EXPECT_EQ(serif->faceName(), QStringLiteral("Bold Italic"));
    // When the target family doesn't exist the font keeps its own family.
    EXPECT_EQ(
        fm.convertFontToFamily(book, QStringLiteral("Missing"))->familyName(), QStringLiteral("DejaVu Sans"));
}

TEST(Font, WeightStepping)
{
    FontManager& fm = FontManager::sharedFontManager();
    auto book = Font::fontWithName(QStringLiteral("DejaVu Sans"), 12);
    struct Case {
        bool up;
        const char* from;
        const char* to;
    };
    // Faces of DejaVu Sans by weight: ExtraLight (3), Book (5), Bold (9).
    const Case cases[] = {{true, "ExtraLight", "Book"}, {true, "Book", "Bold"}, {true, "Bold", "Bold"},
        {false, "Bold", "Book"}, {false, "Book", "ExtraLight"}, {false, "ExtraLight", "ExtraLight"}};
    // Each step moves to the next installed face, not by one unit of weight: up from Book (5)
    // lands on Bold (9). At either end the font stays as it is.
    for (const Case& c : cases) {
        auto from = Font::fontWithFamilyFace(QStringLiteral("DejaVu Sans"), QString::fromLatin1(c.from), 12);
        EXPECT_EQ(fm.convertWeight(c.up, from)->faceName(), QString::fromLatin1(c.to))
            << c.from << (c.up ? " up" : " down");
    }
    EXPECT_EQ(
        fm.fontWithFamily(QStringLiteral("DejaVu Sans"), 0, 3, 12)->faceName(), QStringLiteral("ExtraLight"));
    // Weight 3 alone picks ExtraLight above; with the bold trait asked for as well, the trait wins
    // over the weight.
    EXPECT_EQ(fm.fontWithFamily(QStringLiteral("DejaVu Sans"), BoldFontMask, 3, 12)->faceName(),
        QStringLiteral("Bold"));
    // Qt's 400 and 700 correspond to 5 and 9 on this scale.
    EXPECT_EQ(fontWeightFromQtWeight(400), 5);
    EXPECT_EQ(fontWeightFromQtWeight(700), 9);
    EXPECT_EQ(qtWeightFromFontWeight(9), 700);
    (void)book;
}

TEST(Font, DescriptorAndDefaults)
{
    auto font = Font::fontWithName(QStringLiteral("DejaVuSans-Bold"), 14);
    ASSERT_TRUE(font);
    // The size passed here, 9, replaces the 14 of the font the descriptor came from.
    auto again = Font::fontWithDescriptor(*font->fontDescriptor(), 9);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->faceName(), QStringLiteral("Bold"));
    EXPECT_EQ(again->pointSize(), 9);
    EXPECT_GT(Font::systemFontSize(), Font::smallSystemFontSize());
    EXPECT_TRUE(Font::userFontOfSize(0));
    EXPECT_EQ(Font::userFontOfSize(11)->pointSize(), 11);
    EXPECT_TRUE(Font::userFixedPitchFontOfSize(0));
    // An uninstalled family keeps its names.
    auto missing = Font::fontWithFamilyFace(QStringLiteral("Gone Sans"), QStringLiteral("Bold Italic"), 10);
    // There is no installed face to ask, so the traits can only come from the words of the face
    // name. The full name joins family and face with a hyphen and drops the spaces.
    EXPECT_TRUE(missing->isBold() && missing->isItalic());
    EXPECT_EQ(missing->fontName(), QStringLiteral("GoneSans-BoldItalic"));
}

// The desktop's generic names ("Sans Serif" is the usual default font) are listed by the font
// database with faces of their own that include no bold, so the traits must come from the
// family each name draws with.
TEST(Font, GenericFamiliesTakeTraits)
{
    FontManager& fm = FontManager::sharedFontManager();
    for (const char* name : {"Sans Serif", "Serif", "Monospace"}) {
        SCOPED_TRACE(name);
        // QFontInfo resolves the generic name to the family actually drawn, and that family's
        // faces decide which traits can be expected.
        const QString family = QString::fromLatin1(name);
        // Which traits there are to take depends on the faces installed for the family drawn.
        const QStringList drawnFaces = fm.availableMembersOfFontFamily(QFontInfo(QFont(family)).family());
        const bool hasItalic = drawnFaces.filter(QStringLiteral("Italic")).size() + drawnFaces.filter(QStringLiteral("Oblique")).size() > 0;
        ASSERT_FALSE(drawnFaces.filter(QStringLiteral("Bold")).isEmpty()) << "the font database has faces for it";
        // Made the ways a document gets it: from the desktop's font, by name, and as stored.
        const Ref<Font> fonts[] = {Font::fontWithQFont(QFont(family, 12)), Font::fontWithName(family, 12),
            Font::fontWithFamilyFace(family, QStringLiteral("Normal"), 12)};
        for (const Ref<Font>& font : fonts) {
            ASSERT_TRUE(font);
            EXPECT_FALSE(font->isBold());
            auto bold = fm.convertFontToHaveTrait(font, BoldFontMask);
            EXPECT_TRUE(bold->isBold()) << qPrintable(font->displayName());
            EXPECT_FALSE(fm.convertFontToHaveTrait(bold, UnboldFontMask)->isBold());
            // Without a slanted face the conversion must not claim italic, so the expectation
            // follows hasItalic. Bold has no such allowance because the assertion above requires a
            // bold face.
            EXPECT_EQ(fm.convertFontToHaveTrait(font, ItalicFontMask)->isItalic(), hasItalic);
            EXPECT_TRUE(fm.convertWeight(true, font)->isBold());
        }
    }
    auto missing = Font::fontWithFamilyFace(QStringLiteral("Gone Sans"), QStringLiteral("Regular"), 10);
    // A missing family has no bold face to convert to, so the font comes back without the trait.
    EXPECT_FALSE(fm.convertFontToHaveTrait(missing, BoldFontMask)->isBold());
    EXPECT_FALSE(fm.availableFontFamilies().contains(QStringLiteral("Sans Serif")));
}
