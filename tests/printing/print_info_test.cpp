#include "printing/PrintInfo.h"

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

TEST(PrintInfo, PageRangeOfAJob)
{
    struct Case {
        bool all;
        int first, last, pages;
        PageRange expected;
    };
    const Case cases[] = {
        {true, 3, 4, 5, {1, 5}}, {false, 2, 3, 5, {2, 2}}, // pages 2 to 3 of five
        {false, 2, 9, 5, {2, 4}}, // cut at the page count
        {false, 0, 2, 5, {1, 2}}, // the first page raised to 1
        {false, -3, 1, 5, {1, 1}}, {false, 4, 2, 5, {2, 3}}, // swapped
        {false, 7, 9, 5, {7, 0}}, // beyond the layout: nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(pageRangeForJob(c.all, c.first, c.last, c.pages), c.expected)
            << c.first << "-" << c.last << " of " << c.pages;
}

TEST(PrintInfo, RoundTripsThroughItsDictionaryAndIgnoresDamage)
{
    PrintInfo info;
    info.paperSize = QSizeF(612, 792);
    info.topMargin = 10;
    info.leftMargin = 20.5;
    info.scalingFactor = 0.5;
    info.landscape = true;
    EXPECT_EQ(PrintInfo::fromValue(Value(info.toDictionary())), info);

    // Not a dictionary, or wrong kinds: the shared set-up's values.
    EXPECT_EQ(PrintInfo::fromValue(Value(QStringLiteral("junk"))), PrintInfo::shared());
    Ref<Dictionary> damaged
        = Dictionary::create({{QStringLiteral("paper width"), Value(QStringLiteral("wide"))},
            {QStringLiteral("paper height"), Value(-4.0)}});
    EXPECT_EQ(PrintInfo::fromValue(Value(damaged)).paperSize, PrintInfo::shared().paperSize);
}

} // namespace
} // namespace ziv::test
