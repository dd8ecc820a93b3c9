#include "print_test_support.h"

#include "platform/text/Color.h"
#include "printing/PreviewViews.h"
#include "printing/PrintJob.h"

#include <QDir>
#include <QPainter>

namespace ziv::test {
namespace {

using namespace print_keys;

// Whether any pixel of the rectangle differs from white; with a colour, whether it shows that colour.
bool inks(const QImage& image, const QRect& area, QColor color = QColor())
{
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (color.isValid() ? pixel == color : pixel != QColor(Qt::white))
                return true;
        }
    return false;
}

void keep(const QImage& image, const QString& name)
{
    const QString folder = QStringLiteral(ZIV_SOURCE_DIR "/build/artifacts");
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name);
}

struct DrawnFixture : PrintFixture {
    DrawnFixture()
        : PrintFixture(400, 300)
    {
        fill(30);
        for (const QString& key : {TopMargin, BottomMargin, LeftMargin, RightMargin})
            options()->setObject(Value(20.0), key);
        options()->setObject(Value(true), PrintHeaders);
        options()->setObject(Value(true), PrintFooters);
        options()->setObject(Value(true), ColumnHeaders);
        options()->setObject(Value(1), PageFittingMode);
        paginate();
    }
};

TEST(PageDrawing, HeaderFooterColumnHeadersAndRowsLandInTheirBands)
{
    DrawnFixture f;
    ASSERT_GE(f.manager.numberOfPages(), 2);
    const QImage page = pageImage(f.manager, 1);
    keep(page, QStringLiteral("print_page_1.png"));
    // Margins stay white; the header's text starts at the top margin, the footer's ends at the
    // bottom one, and rows fill the page between.
    EXPECT_FALSE(inks(page, QRect(0, 0, 400, 19)));
    EXPECT_FALSE(inks(page, QRect(0, 0, 19, 300)));
    EXPECT_TRUE(inks(page, QRect(20, 20, 360, 16)));
    EXPECT_TRUE(inks(page, QRect(20, 300 - 20 - 16, 360, 16)));
    EXPECT_TRUE(inks(page, QRect(20, 150, 360, 40)));
    EXPECT_FALSE(inks(page, QRect(0, 281, 400, 19)));

    // The page's band edges go into the options the cells read: page 2 starts drawing its
    // lines where page 1 ended.
    pageImage(f.manager, 2);
    EXPECT_DOUBLE_EQ(f.options()->doubleForKey(TopEdge), f.manager.pageBreakRanges()[0].bottom);
    EXPECT_DOUBLE_EQ(f.options()->doubleForKey(BottomEdge), f.manager.pageBreakRanges()[1].bottom);
}

TEST(PageDrawing, BackgroundColoursFollowTheirSwitch)
{
    DrawnFixture f;
    const QColor red(255, 0, 0);
    f.view.document->attributes()->setObject(
        Value(Color::colorWithCalibratedRed(1, 0, 0, 1)), QStringLiteral("document.background_color"));
    f.options()->setObject(Value(Color::colorWithCalibratedRed(0, 1, 0, 0.15)), HeadersBackgroundColor);
    auto side = [] {
        return Dictionary::create({{QStringLiteral("style"), Value(QStringLiteral("solid"))}});
    };
    f.options()->setObject(
        Value(Dictionary::create({{QStringLiteral("top"), side()}, {QStringLiteral("bottom"), side()},
            {QStringLiteral("left"), side()}, {QStringLiteral("right"), side()}})),
        FootersBorderStyle);
    f.paginate();
    const QImage colored = pageImage(f.manager, 1);
    keep(colored, QStringLiteral("print_page_backgrounds.png"));
    EXPECT_TRUE(inks(colored, QRect(20, 100, 360, 100), red));
    // A header colour of any alpha is drawn opaque.
    EXPECT_TRUE(inks(colored, QRect(20, 20, 360, 10), QColor(0, 255, 0)));
    // The footer's box: its left side runs down the page's left edge at the bottom.
    int dark = 0;
    for (int y = 262; y < 281; ++y)
        for (int x = 18; x < 23; ++x)
            dark += colored.pixelColor(x, y).lightness() < 128 ? 1 : 0;
    EXPECT_GE(dark, 8);

    f.options()->setObject(Value(false), BackgroundColors);
    const QImage plain = pageImage(f.manager, 1);
    EXPECT_FALSE(inks(plain, QRect(20, 40, 360, 220), red));
}

// Rows below the screen's visible rectangle were never laid out before the first printout; it
// must still place the outline where every later printout does.
TEST(PageDrawing, TheFirstPrintoutIsTheSameAsTheNext)
{
    DrawnFixture f;
    const float offset = f.manager.minOffsetToOutline();
    const QImage first = pageImage(f.manager, 2);
    f.paginate();
    EXPECT_EQ(f.manager.minOffsetToOutline(), offset);
    EXPECT_EQ(pageImage(f.manager, 2), first);
}

TEST(PageDrawing, NothingPrintedDrawsAWhitePage)
{
    DrawnFixture f;
    f.options()->setObject(Value(false), Items);
    f.options()->setObject(Value(false), Comments);
    f.paginate();
    EXPECT_EQ(f.manager.numberOfPages(), 1);
    EXPECT_FALSE(inks(pageImage(f.manager, 1), QRect(0, 0, 400, 300)));
}

} // namespace
} // namespace ziv::test

namespace ziv::test {
namespace {

TEST(PreviewViews, ThePageViewDrawsTheManagersPageAndReportsTheJobsRange)
{
    QUR_previewDocumentView alone;
    alone.resize(50, 50);
    // Without a manager: white only, and no pages.
    EXPECT_FALSE(inks(alone.grab().toImage(), QRect(0, 0, 50, 50)));
    EXPECT_EQ(alone.knowsPageRange(PrintInfo()).count, 0);

    DrawnFixture f;
    QUR_previewPaperView paper;
    paper.pageView()->setPrintManager(&f.manager);
    paper.setLayout(f.manager.paperSize(), QPointF(20, 20), f.manager.pageSize(), 1.0);
    EXPECT_EQ(paper.pageView()->geometry(), QRect(20, 20, 360, 260));
    // The page asked for is the one drawn next; its rectangle is the page view's, unscaled.
    EXPECT_EQ(paper.pageView()->rectForPage(2), QRectF(0, 0, 360, 260));
    EXPECT_EQ(paper.pageView()->pageNumber(), 2);
    // The same page as the printout draws, inside the paper's outline.
    const QImage shown = paper.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(1, 1, 398, 298);
    const QImage printed = pageImage(f.manager, 2).convertToFormat(QImage::Format_RGB32).copy(1, 1, 398, 298);
    EXPECT_EQ(shown, printed);

    PrintInfo job;
    job.allPages = false;
    job.firstPage = 2;
    job.lastPage = 3;
    EXPECT_EQ(paper.pageView()->knowsPageRange(job), (PageRange {2, 1}));
}

} // namespace
} // namespace ziv::test
