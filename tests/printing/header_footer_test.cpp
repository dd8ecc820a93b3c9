/*
 * Checks the text that the print manager makes of a header or footer template. Codes between
 * question marks become the file name, page number, title or date, and tab stops are scaled to the
 * page. The tests of expansion and scaling each build a fixture, set the outline, path or paper,
 * and read the result back as plain text or as stop positions. The defaults test needs no fixture,
 * as it reads the options straight from a static call.
 */
#include "print_test_support.h"
#include "support/qt_printers.h"

#include "platform/text/ParagraphStyle.h"

namespace ziv::test {
namespace {

using namespace print_keys;

QString expand(PrintFixture& f, const QString& format, int page = 1)
{
    return f.manager.makeUpHeaderFooterStringWith(*AttributedString::create(format), page)->string();
}

// Reads the paragraph style at the first character only, so stops set further on are not seen. A
// text with no style or no stops gives an empty vector.
std::vector<double> tabStopsOf(const AttributedString& text)
{
    std::vector<double> stops;
    auto style = text.attributeAtIndex(ParagraphStyleAttributeName, 0).as<ParagraphStyle>();
    if (style && style->tabStops())
        for (const Value& tab : *style->tabStops())
            stops.push_back(tab.as<TextTab>()->location());
    return stops;
}

TEST(HeaderFooter, CodesExpandToNamesPagesTitleAndDate)
{
    PrintFixture f;
    f.view.child("root", "First topic");
    f.view.show();
    f.document.path = QStringLiteral("/home/u/notes/Plan.ziv2");
    f.paginate();
    struct Case {
        const char* format;
        const char* expected;
    };
    // The page number is the argument as passed, not held to the page count, hence "page 5 of 1".
    // Unknown, empty and unclosed codes stay as written.
    const Case cases[] = {
        {"?fn?", "Plan.ziv2"}, {"?fe?", "Plan"}, {"?pt?", "/home/u/notes"},
        {"page ?pn? of ?tpc?", "page 5 of 1"}, {"?cti?", "First topic"},
        {"?cY?/?cm?/?cd? ?cH?:?cM?:?cS?", "2024/03/07 09:05:04"}, {"?cy? ?ce? ?cI? ?cp?", "24 7 09 AM"},
        {"?cB? ?cb? ?cA? ?ca?", "March Mar Thursday Thu"}, {"no codes ?xx? ?? ?pn", "no codes ?xx? ?? ?pn"},
        {"?Fn? ?pn?", "?Fn? 5"}, // codes are case-sensitive
    };
    for (const Case& c : cases)
        EXPECT_EQ(expand(f, QString::fromUtf8(c.format), 5), QString::fromUtf8(c.expected)) << c.format;

    // Without a file: the display name, and no folder.
    f.document.path.clear();
    EXPECT_EQ(expand(f, QStringLiteral("[?fn?|?fe?|?pt?]")), QStringLiteral("[Untitled|Untitled|]"));
}

// The inserted file name and title themselves contain codes. A second pass would turn the ?cti? of
// the file name into the title, and the title's ?pn? into 3.
TEST(HeaderFooter, TextPutInForACodeIsNotExpandedAgain)
{
    PrintFixture f;
    f.view.child("root", "?pn? and ?fn?");
    f.view.show();
    f.document.path = QStringLiteral("/tmp/?cti?.ziv2");
    EXPECT_EQ(expand(f, QStringLiteral("?fn? / ?cti? / ?pn?"), 3),
        QStringLiteral("?cti?.ziv2 / ?pn? and ?fn? / 3"));
}

TEST(HeaderFooter, TitleIsEmptyForAnEmptyOutline)
{
    PrintFixture f;
    f.view.show();
    // The brackets show that the code was replaced by nothing rather than left standing.
    EXPECT_EQ(expand(f, QStringLiteral("[?cti?]")), QStringLiteral("[]"));
}

TEST(HeaderFooter, TabStopsFollowThePageWidth)
{
    PrintFixture f(1000, 1000);
    f.fill(1);
    const Ref<AttributedString> header = f.options()->objectForKey(HeadersString).as<AttributedString>();
    ASSERT_TRUE(header);
    const double paperWidth = f.options()->doubleForKey(PaperWidth);
    const std::vector<double> stored = tabStopsOf(*header);
    ASSERT_EQ(stored.size(), 2u);
    // The stop went through a float, so the expected value is rounded the same way before the
    // exact comparison.
    EXPECT_DOUBLE_EQ(stored[0], float(paperWidth * 0.5));

    // Stops scale with the paper: on paper of half the width, a stop stored at 300 must come out
    // at 150.
    for (double factor : {1.0, 0.5}) {
        f.setPaper(paperWidth * factor, 1000);
        f.paginate();
        const std::vector<double> scaled = tabStopsOf(*f.manager.makeUpHeaderFooterStringWith(*header, 1));
        ASSERT_EQ(scaled.size(), 2u);
        EXPECT_NEAR(scaled[0], stored[0] * factor, 0.01);
        EXPECT_NEAR(scaled[1], stored[1] * factor, 0.01);
    }
    // The template itself is not changed.
    EXPECT_EQ(tabStopsOf(*header), stored);
}

TEST(HeaderFooter, DefaultsOfANewDocument)
{
    const Ref<Dictionary> defaults = QUR_documentPrintManager::defaultOptions(Dictionary::create());
    // Two tabs carry the date to the second stop, while the footer's single tab puts the page
    // number at the first.
    EXPECT_EQ(defaults->objectForKey(HeadersString).as<AttributedString>()->string(),
        QStringLiteral("?fn?\t\t?cY?/?cm?/?cd? ?cH?:?cM?:?cS?"));
    EXPECT_EQ(
        defaults->objectForKey(FootersString).as<AttributedString>()->string(), QStringLiteral("\t?pn?"));
    EXPECT_EQ(defaults->integerForKey(FrontPageNumber), 1);
    // Without "global.measurementUnits" the units are points.
    for (const QString& key : {MarginUnit, HeadersOffsetUnit, FootersOffsetUnit})
        EXPECT_EQ(defaults->integerForKey(key), 2) << key.toStdString();
    EXPECT_DOUBLE_EQ(defaults->doubleForKey(LeftMargin), PrintInfo::shared().leftMargin);
    const Ref<Dictionary> inches = QUR_documentPrintManager::defaultOptions(
        Dictionary::create({{QStringLiteral("global.measurementUnits"), Value(0)}}));
    EXPECT_EQ(inches->integerForKey(MarginUnit), 0);
}

} // namespace
} // namespace ziv::test
