/*
 * Checks how colours are written as text and read back, how they compare, and what the web colour
 * table holds. Text that can't be read as components still has to give a colour, and table indexes
 * out of range have to give 0, so callers get a usable value either way.
 */
#include "toolbox/Colors.h"

#include <gtest/gtest.h>
#include <set>

using namespace ziv;

TEST(Colors, TextFormAndComparison)
{
    EXPECT_EQ(stringFromColor(Color::colorWithCalibratedRed(1, 1, 1, 1)),
        QStringLiteral("[1.000000] [1.000000] [1.000000] [1.000000]"));
    EXPECT_EQ(stringFromColor(Color::colorWithCalibratedRed(1, 0, 0, 0.5)),
        QStringLiteral("[1.000000] [0.000000] [0.000000] [0.500000]"));
    EXPECT_EQ(stringFromColor(nullptr), QStringLiteral("[0.0] [0.0] [0.0] [0.0]"));
    // A pattern image has no colour components to print, so all four come out as zero, alpha
    // included.
    EXPECT_EQ(stringFromColor(Color::colorWithPatternImage(QImage(1, 1, QImage::Format_RGB32))),
        QStringLiteral("[0.000000] [0.000000] [0.000000] [0.000000]"));
    EXPECT_EQ(stringFromColor(Color::colorWithDeviceWhite(0.5, 1)),
        QStringLiteral("[0.500000] [0.500000] [0.500000] [1.000000]"));

    EXPECT_TRUE(isSameColor(
        colorFromString(QStringLiteral("[1.000000] [1.000000] [1.000000] [1.000000]")), Color::whiteColor()));
    auto clear = colorFromString(QStringLiteral("[0.0] [0.0] [0.0] [0.0]"));
    EXPECT_EQ(clear->alphaComponent(), 0.0);
    // The written alpha of 0.0 is not taken over: text this short gives opaque black, just as the
    // empty string does below.
    auto black = colorFromString(QStringLiteral("[0][0][0][0.0]")); // 14 characters
    EXPECT_EQ(black->alphaComponent(), 1.0);
    EXPECT_TRUE(isSameColor(colorFromString(QString()), Color::blackColor()));
    EXPECT_TRUE(colorFromString(QStringLiteral("not a colour at all")));

    EXPECT_TRUE(isSameColor(
        Color::colorWithDeviceWhite(0.25, 1), Color::colorWithCalibratedRed(0.25, 0.25, 0.25, 1)));
    EXPECT_FALSE(isSameColor(Color::blackColor(), nullptr));
    EXPECT_FALSE(isSameColor(Color::blackColor(), Color::clearColor()));
}

TEST(Colors, WebColorTable)
{
    struct Case {
        int entry, r, g, b;
    };
    // The last two entries lie just outside the valid range of 0 to 215 and read as 0.
    const Case cases[] = {{0, 255, 255, 255}, {5, 0, 0, 0}, {18, 255, 0, 0}, {80, 0, 51, 0}, {158, 0, 0, 255},
        {215, 153, 0, 51}, {216, 0, 0, 0}, {-1, 0, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(webColorTable(c.entry, 0), c.r) << c.entry;
        EXPECT_EQ(webColorTable(c.entry, 1), c.g) << c.entry;
        EXPECT_EQ(webColorTable(c.entry, 2), c.b) << c.entry;
    }
    EXPECT_EQ(webColorTable(0, 3), 0);
    // Every combination occurs once.
    std::set<int> seen;
    // Packs the three components into one number, so 153, 0, 51 becomes 10027059 and two entries
    // collide only if all components agree. 216 distinct values are 6 * 6 * 6.
    for (int i = 0; i < 216; ++i)
        seen.insert(webColorTable(i, 0) * 65536 + webColorTable(i, 1) * 256 + webColorTable(i, 2));
    EXPECT_EQ(seen.size(), 216u);
}
