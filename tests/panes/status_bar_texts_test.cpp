// The texts the status bar writes from its figures.
#include "panes/StatusBar.h"

#include <gtest/gtest.h>

namespace ziv {
namespace {

// Checks the static text functions of the status bar on plain values, so neither a window nor an
// event loop is needed.
TEST(StatusBarTexts, OwnAndFamilyCounts)
{
    struct Case {
        int own;
        int family;
        const char* shown;
    };
    // The family count goes in brackets and is dropped when it is zero or equals the own count.
    const Case cases[] = {{0, 0, "0"}, {120, 0, "120"}, {0, 450, "(450)"}, {120, 120, "120"}, {120, 450, "120 (450)"}};
    for (const Case& c : cases)
        EXPECT_EQ(StatusBar::ownAndFamily(c.own, c.family), QString::fromLatin1(c.shown)) << c.own << " " << c.family;
}

TEST(StatusBarTexts, LevelsSortAsTextAndTagsCountTheirLines)
{
    // Compared as text, "10" comes before "2"; repeated levels are written once.
    EXPECT_EQ(StatusBar::levelsText({2, 10, 3}), QStringLiteral("10, 2, 3"));
    EXPECT_EQ(StatusBar::levelsText({}), QString());
    EXPECT_EQ(StatusBar::levelsText({1, 1}), QStringLiteral("1"));
    EXPECT_EQ(StatusBar::tagsText(QStringLiteral("a\nb")), QStringLiteral("(2) a, b"));
    EXPECT_EQ(StatusBar::tagsText(QStringLiteral("only")), QStringLiteral("only"));
    EXPECT_EQ(StatusBar::tagsText(QString()), QString());
}

} // namespace
} // namespace ziv
