#include "print_test_support.h"

#include <cmath>

namespace ziv::test {
namespace {

using namespace print_keys;

// The height of one printed row of the fixture's items.
double rowHeight()
{
    PrintFixture f;
    f.fill(1);
    f.paginate();
    return f.frameOf("item 1").height();
}

TEST(Pagination, RowsStackIntoTheContentAndPagesCutIt)
{
    const double R = rowHeight();
    ASSERT_GT(R, 5);

    struct Case {
        const char* what;
        int rows;
        double room; // content points per page, in rows
        std::vector<int> firstRowOfPage; // the row (1-based) each page's band starts in
        int moved; // the second page starts above the first page's bottom: 1 yes, 0 no, -1 either
    };
    const Case cases[] = {
        {"all rows fit one page", 5, 10.0, {1}, -1},
        // Ten rows fill the page (the rounding up may leave a sliver of the eleventh).
        {"ten rows a page", 20, 10.0, {1, 11}, -1},
        // Half a row on the page is less than a tenth of ten rows: the line goes to the next page.
        {"a sliver of a line moves on", 25, 10.5, {1, 11, 21}, 1},
        // Half a row of three and a half is more than a tenth: the page keeps its part.
        {"a large part of a line stays", 8, 3.5, {1, 4, 8}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double paper = std::ceil(c.room * R);
        PrintFixture f(1000, paper);
        f.fill(c.rows);
        f.paginate();
        const auto& pages = f.manager.pageBreakRanges();
        ASSERT_EQ(pages.size(), c.firstRowOfPage.size());
        EXPECT_EQ(f.manager.numberOfPages(), int(pages.size()));
        // The rows stack from 0; the content is one point more than their rounded-up sum.
        double y = 0;
        for (int i = 1; i <= c.rows; ++i) {
            const QRectF frame = f.frameOf("item " + std::to_string(i));
            EXPECT_DOUBLE_EQ(frame.y(), y);
            y += frame.height();
        }
        EXPECT_DOUBLE_EQ(f.manager.contentSize().height(), std::ceil(float(y)) + 1.0);
        for (size_t p = 0; p < pages.size(); ++p) {
            const QRectF row = f.frameOf("item " + std::to_string(c.firstRowOfPage[p]));
            EXPECT_GE(pages[p].top, row.y()) << "page " << p + 1;
            EXPECT_LT(pages[p].top, row.bottom()) << "page " << p + 1;
            EXPECT_DOUBLE_EQ(
                pages[p].bottom, std::min(pages[p].top + paper, f.manager.contentSize().height()));
        }
        if (pages.size() > 1 && c.moved >= 0)
            EXPECT_EQ(pages[1].top < pages[0].bottom, c.moved == 1);
    }
}

TEST(Pagination, ATallRowIsSplitBetweenItsLines)
{
    // One row of ten lines on pages of about six lines: the first page ends inside the row with a
    // sliver of a line, and that line starts the next page.
    PrintFixture probe;
    probe.fill(1);
    probe.paginate();
    const double line = probe.frameOf("item 1").height();
    PrintFixture f(1000, std::ceil(5.5 * line));
    f.view.child("root", "tall");
    f.view["tall"]->setObject(text(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10")), KeyValue, FieldText);
    f.view.show();
    f.paginate();
    const QRectF row = f.frameOf("tall");
    const auto& pages = f.manager.pageBreakRanges();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_GT(pages[1].top, row.y());
    EXPECT_LT(pages[1].top, pages[0].bottom);
    // The next page starts at the top of the line that crosses the first page's bottom.
    const double L = row.height() / 10;
    EXPECT_NEAR(pages[1].top - row.y(), std::floor((pages[0].bottom - row.y()) / L) * L, 1.0);
}

TEST(Pagination, ForcedPageBreaksEndThePageAboveTheItem)
{
    PrintFixture f;
    f.fill(6);
    // On the first printed item the break is ignored; on item 4 it ends page 1 at the item's top.
    f.view["item 1"]->setObject(Value(true), QStringLiteral("page break"), FieldItem);
    f.view["item 4"]->setObject(Value(true), QStringLiteral("page break"), FieldItem);
    f.paginate();
    const auto& pages = f.manager.pageBreakRanges();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_DOUBLE_EQ(pages[0].top, 0);
    EXPECT_DOUBLE_EQ(pages[0].bottom, f.frameOf("item 4").y());
    EXPECT_DOUBLE_EQ(pages[1].top, f.frameOf("item 4").y());
}

TEST(Pagination, LevelsAndTheItemAtTheCursorChooseThePrintedItems)
{
    struct Case {
        const char* what;
        std::function<void(PrintFixture&)> set;
        std::vector<std::string> printed;
    };
    auto set = [](const QString& key, const Value& value) {
        return [key, value](PrintFixture& f) { f.options()->setObject(value, key); };
    };
    auto both = [](auto a, auto b) { return [a, b](PrintFixture& f) { a(f), b(f); }; };
    const std::function<void(PrintFixture&)> collapseA = [](PrintFixture& f) {
        f.view["a"]->setObject(Value(false), QStringLiteral("expand"), FieldItem);
        f.view.view->recalculateOutlineLayoutOnlyForChangedItems(false, true);
    };
    const Case cases[] = {
        {"everything shown", [](PrintFixture&) {}, {"a", "a1", "a11", "b"}},
        {"level from 2, items only", both(set(LevelFrom, Value(2)), set(Comments, Value(false))), {"a11"}},
        // With comments from level 0 the range widens back.
        {"level from 2 with comments", set(LevelFrom, Value(2)), {"a", "a1", "a11", "b"}},
        {"neither items nor comments", both(set(Items, Value(false)), set(Comments, Value(false))), {}},
        {"item at the cursor: its family",
            both(set(ItemAtCursorOnly, Value(true)),
                [](PrintFixture& f) {
                    f.view.controller->setCursoredItemPointer(
                        f.view.controller->pointerDictionaryWithItem(f.view["a1"]), false);
                }),
            {"a1", "a11"}},
        {"item at the cursor without a cursor", set(ItemAtCursorOnly, Value(true)), {}},
        {"a collapsed parent", collapseA, {"a", "b"}},
        {"a collapsed parent, all items expanded", both(collapseA, set(ExpandAllItems, Value(true))),
            {"a", "a1", "a11", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintFixture f;
        f.view.child("root", "a");
        f.view.child("a", "a1");
        f.view.child("a1", "a11");
        f.view.child("root", "b");
        f.view.show();
        c.set(f);
        f.paginate();
        std::vector<std::string> printed;
        for (const Ref<ControllerItem>& item : f.manager.printItems())
            printed.push_back(item->attributedStringForIdentifier(FieldText)->string().toStdString());
        EXPECT_EQ(printed, c.printed);
        if (c.printed.empty()) {
            // One empty page and no page range.
            EXPECT_EQ(f.manager.numberOfPages(), 1);
            EXPECT_TRUE(f.manager.pageBreakRanges().empty());
        }
    }
}

TEST(Pagination, FittingModesDecideScaleAndPagesSideBySide)
{
    struct Case {
        int mode;
        double scaling; // the page set-up's scale
        double outlineWidth;
        int across;
        double scale;
    };
    const Case cases[] = {
        {1, 1.0, 800, 1, 0}, // fitted into one page across (scale 0: page width / content width)
        {0, 1.0, 800, 2, 1.0}, // twice as wide as the page: two strips
        {0, 0.5, 800, 1, 0.5}, // the user's scale
        {0, 0.0, 800, 2, 1.0}, // no scale counts 1.0
        {2, 1.0, 800, 1, 1.0}, // the outline column takes the page's width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        PrintFixture f(400, 1000);
        f.fill(3);
        // Under one page's width unless a case widens it.
        f.document.info.scalingFactor = c.scaling;
        f.view.columns()
            ->columnsDictionary()
            ->dictionaryForKey(ColumnOutline)
            ->setObject(Value(c.outlineWidth), QStringLiteral("width"));
        f.options()->setObject(Value(c.mode), PageFittingMode);
        f.paginate();
        EXPECT_EQ(f.manager.numberOfColumns(), c.across);
        EXPECT_FLOAT_EQ(f.manager.scalingFactor(),
            float(c.scale != 0 ? c.scale : 400.0 / f.manager.contentSize().width()));
        EXPECT_EQ(f.manager.numberOfPages(), c.across);
        if (c.mode == 2)
            EXPECT_DOUBLE_EQ(f.manager.contentSize().width(), 400);
        else
            EXPECT_FALSE(f.view.columns()
                             ->columnsDictionary()
                             ->dictionaryForKey(ColumnOutline)
                             ->containsKey(ColumnPrintWidthForActualTextSize));
    }
}

TEST(Pagination, PagesAreNumberedStripByStrip)
{
    PrintFixture f(400, 100);
    f.fill(20);
    f.view.columns()
        ->columnsDictionary()
        ->dictionaryForKey(ColumnOutline)
        ->setObject(Value(800.0), QStringLiteral("width"));
    f.options()->setObject(Value(0), PageFittingMode);
    f.paginate();
    const int vertical = int(f.manager.pageBreakRanges().size());
    ASSERT_GE(vertical, 3);
    EXPECT_EQ(f.manager.numberOfPages(), 2 * vertical);
    EXPECT_EQ(f.manager.pageAndStripOf(1), std::make_pair(0, 0));
    EXPECT_EQ(f.manager.pageAndStripOf(vertical), std::make_pair(vertical - 1, 0));
    EXPECT_EQ(f.manager.pageAndStripOf(vertical + 1), std::make_pair(0, 1));
}

TEST(Pagination, HeadersFootersAndColumnHeadersTakeTheirRoomFromEveryPage)
{
    PrintFixture f(400, 300);
    f.fill(40);
    f.paginate();
    const double bare = f.manager.pageBreakRanges().front().bottom;

    f.options()->setObject(Value(true), PrintHeaders);
    f.options()->setObject(Value(true), PrintFooters);
    f.options()->setObject(Value(12.0), HeadersOffset);
    f.paginate();
    const double withBands = f.manager.pageBreakRanges().front().bottom;
    EXPECT_LT(withBands, bare - 12 - 2 * 10);

    // A fixed height that does not fit is dropped, and an offset that leaves no room too.
    f.options()->setObject(Value(true), CustomHeadersHeight);
    f.options()->setObject(Value(300.0), HeadersHeight);
    f.options()->setObject(Value(290.0), FootersOffset);
    f.paginate();
    EXPECT_FALSE(f.options()->containsKey(CustomHeadersHeight));
    EXPECT_FALSE(f.options()->containsKey(HeadersHeight));
    EXPECT_FALSE(f.options()->containsKey(FootersOffset));
    EXPECT_DOUBLE_EQ(f.manager.pageBreakRanges().front().bottom, withBands);

    // A fixed header height is used as it is.
    f.options()->setObject(Value(true), CustomHeadersHeight);
    f.options()->setObject(Value(100.0), HeadersHeight);
    f.options()->setObject(Value(0.0), HeadersOffset);
    f.paginate();
    const double footer = bare - withBands - 12; // what the measured header and footer took together
    EXPECT_NEAR(f.manager.pageBreakRanges().front().bottom, std::floor(300.0 - 100.0 - (footer / 2)), 2.0);

    f.options()->setObject(Value(true), ColumnHeaders);
    const double before = f.manager.pageBreakRanges().front().bottom;
    f.paginate();
    EXPECT_GT(f.manager.columnHeadersHeight(), 2.0);
    EXPECT_NEAR(f.manager.pageBreakRanges().front().bottom, before - f.manager.columnHeadersHeight(), 1.0);
}

TEST(Pagination, ContentWithoutRoomStillAdvancesPageByPage)
{
    // The header's offset and height leave less than a point: each page takes one row.
    PrintFixture f(400, 60);
    f.fill(4);
    f.options()->setObject(Value(true), PrintHeaders);
    f.options()->setObject(Value(true), CustomHeadersHeight);
    f.options()->setObject(Value(59.5), HeadersHeight);
    f.paginate();
    EXPECT_EQ(f.manager.pageBreakRanges().size(), 4u);
}

} // namespace
} // namespace ziv::test
