// The swatch grid: what it draws, which colour a click or the pointer finds, and the web-safe
// table behind the grids.
#include "palettes/QUR_view_color_matrix.h"
#include "palettes/WebColors.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace ziv {
namespace {

// Each vector keeps the colours in the order they arrive: clicks come through the action, pointer
// reports through showColorValue, so a test can check one without the other.
struct Recorder : ColorMatrixTarget {
    std::vector<Ref<Color>> clicked;
    std::vector<Ref<Color>> shown;
    void showColorValue(const Ref<Color>& color) override { shown.push_back(color); }
    // The returned lambda holds this recorder's address, so the recorder must stay in place for as
    // long as a grid can still send a click.
    auto action()
    {
        return [this](const Ref<Color>& color) { clicked.push_back(color); };
    }
};

// The colours differ only in red, i / 10, so index 0 is black and index 3 has red 0.3. That lets
// isEqual tell which cell was hit. A count of 0 gives an empty list, not null.
Ref<Array> colors(int count)
{
    Ref<Array> list = Array::create();
    for (int i = 0; i < count; ++i)
        list->addObject(Color::colorWithCalibratedRed(i / 10.0, 0, 0, 1));
    return list;
}

// A 3 x 2 grid of 10 x 10 cells holding five colours.
void setUp(QUR_view_color_matrix& grid, Recorder& recorder, int count = 5)
{
    grid.setTarget(&recorder);
    grid.setAction(recorder.action());
    grid.setNumberOfColumns(3);
    grid.setNumberOfRows(2);
    grid.setCellSize(QSizeF(10, 10));
    grid.setColorList(colors(count));
    // This has to follow the columns, rows and cell size, because the hint depends on them: 3 x 10
    // by 2 x 10 gives 30 x 20.
    grid.resize(grid.sizeHint());
    grid.show();
}

QImage render(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // Starting from transparent means that a pixel the grid does not paint keeps alpha 0, which
    // isBlank and the edge checks rely on.
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the widget's window background out of the
    // image.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool isBlank(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

TEST(ColorSwatchMatrix, ClicksFindTheColourOfTheCellAndNothingBeyondTheList)
{
    QUR_view_color_matrix grid(QStringLiteral("grid"));
    Recorder recorder;
    setUp(grid, recorder);
    ASSERT_EQ(grid.size(), QSize(30, 20));
    struct Case {
        QPoint point;
        int index; // -1: nothing sent
    };
    // Cells count row by row: (15, 15) is column 1 of row 1, so 1 x 3 + 1 = 4, and (25, 15) gives
    // 5. (29, 9) is the last pixel of cell 2.
    const Case cases[] = {{{1, 1}, 0}, {{15, 5}, 1}, {{29, 9}, 2}, {{5, 15}, 3}, {{15, 15}, 4},
        {{25, 15}, -1} /* index 5, past the five colours */, {{31, 5}, -1} /* outside */};
    for (const Case& c : cases) {
        recorder.clicked.clear();
        QTest::mouseClick(&grid, Qt::LeftButton, {}, c.point);
        if (c.index < 0) {
            EXPECT_TRUE(recorder.clicked.empty()) << c.point.x() << "," << c.point.y();
            continue;
        }
        // A fatal check, because the next line reads the first element.
        ASSERT_EQ(recorder.clicked.size(), 1u) << c.point.x() << "," << c.point.y();
        EXPECT_TRUE(recorder.clicked[0]->isEqual(*grid.colorList()->objectAtIndex(c.index).as<Color>()));
    }
}

TEST(ColorSwatchMatrix, WithoutTargetOrActionOrColoursAClickSendsNothing)
{
    Recorder recorder;
    QUR_view_color_matrix noTarget(QStringLiteral("grid"));
    setUp(noTarget, recorder);
    // setUp installs both a target and an action, so each grid here loses just one of the things a
    // click needs.
    noTarget.setTarget(nullptr);
    noTarget.mouseDown(QPointF(1, 1));
    QUR_view_color_matrix noAction(QStringLiteral("grid"));
    setUp(noAction, recorder);
    noAction.setAction(nullptr);
    noAction.mouseDown(QPointF(1, 1));
    QUR_view_color_matrix empty(QStringLiteral("grid"));
    setUp(empty, recorder, 0);
    empty.mouseDown(QPointF(1, 1));
    // The three grids share one recorder, so this single check covers them all.
    EXPECT_TRUE(recorder.clicked.empty());
    // nil empties the list.
    QUR_view_color_matrix cleared(QStringLiteral("grid"));
    setUp(cleared, recorder);
    cleared.setColorList(nullptr);
    EXPECT_EQ(cleared.colorList()->count(), 0);
}

TEST(ColorSwatchMatrix, ThePointerOverASwatchIsReportedAndOutlined)
{
    QUR_view_color_matrix grid(QStringLiteral("grid"));
    Recorder recorder;
    setUp(grid, recorder);
    // Taken before the pointer moves, so the same pixel can be compared without and with the
    // frame. Cell 1 spans x 10 to 19, which makes (19, 5) its right edge.
    const QImage before = render(grid);
    QTest::mouseMove(&grid, QPoint(15, 5));
    ASSERT_FALSE(recorder.shown.empty());
    EXPECT_TRUE(recorder.shown.back()->isEqual(*grid.colorList()->objectAtIndex(1).as<Color>()));
    const QImage after = render(grid);
    // The frame is drawn on the cell's edge, which the swatch (one point smaller) leaves bare.
    EXPECT_EQ(qAlpha(before.pixel(19, 5)), 0);
    // qRgb carries alpha 255, so this asks for opaque black and not merely for a dark pixel.
    EXPECT_EQ(after.pixel(19, 5), qRgb(0, 0, 0));
    grid.mouseMoved(QPointF(25, 15)); // a cell without a colour
    EXPECT_EQ(recorder.shown.size(), 1u);
}

TEST(ColorSwatchMatrix, AnEmptyGridOrOneWithoutRowsOrColumnsDrawsNothing)
{
    Recorder recorder;
    QUR_view_color_matrix empty(QStringLiteral("grid"));
    setUp(empty, recorder, 0);
    EXPECT_TRUE(isBlank(render(empty)));
    QUR_view_color_matrix noRows(QStringLiteral("grid"));
    setUp(noRows, recorder);
    noRows.setNumberOfRows(0);
    EXPECT_TRUE(isBlank(render(noRows)));
    QUR_view_color_matrix noColumns(QStringLiteral("grid"));
    setUp(noColumns, recorder);
    noColumns.setNumberOfColumns(0);
    EXPECT_TRUE(isBlank(render(noColumns)));
    QUR_view_color_matrix full(QStringLiteral("grid"));
    setUp(full, recorder);
    // The control for the checks above: it shows that the same set-up does paint when nothing is
    // missing.
    EXPECT_FALSE(isBlank(render(full)));
    // Cells past the list stay empty.
    EXPECT_EQ(qAlpha(render(full).pixel(25, 15)), 0);
}

TEST(ColorSwatchMatrix, WebSafeTableAndComponentBytes)
{
    const auto& table = webSafeColors();
    EXPECT_EQ(table[0], (WebColor {0x00, 0x00, 0x00}));
    EXPECT_EQ(table[5], (WebColor {0xFF, 0x00, 0xFF}));
    EXPECT_EQ(table[191], (WebColor {0xFF, 0xCC, 0xCC})); // the last one the palette shows
    EXPECT_EQ(table[215], (WebColor {0xFF, 0x00, 0x00}));
    // Each component is a step of 0x33 from 0x00 to 0xFF. Six steps in three components give 6 x 6
    // x 6 = 216 entries, the count expected below.
    for (const WebColor& color : table)
        for (std::uint8_t component : color)
            EXPECT_EQ(component % 0x33, 0);
    EXPECT_EQ(webSafeColorList()->count(), 216);
    EXPECT_EQ(webSafeColorList(192)->count(), 192);

    struct Case {
        Ref<Color> color;
        std::array<int, 4> bytes;
    };
    // The bytes run red, green, blue, alpha. 0.5 x 255 is 127.5 and 127 is expected, so the
    // fraction is dropped, not rounded up. A null colour gives the same four zeros as the clear
    // one.
    const Case cases[] = {{Color::whiteColor(), {255, 255, 255, 255}}, {Color::clearColor(), {0, 0, 0, 0}},
        {Color::colorWithCalibratedRed(0.5, 0.2, 1.0, 0.5), {127, 51, 255, 127}},
        {Color::colorWithCalibratedWhite(0.6, 1.0), {153, 153, 153, 255}}, {nullptr, {0, 0, 0, 0}}};
    for (const Case& c : cases)
        EXPECT_EQ(colorComponentBytes(c.color), c.bytes);
}

} // namespace
} // namespace ziv
