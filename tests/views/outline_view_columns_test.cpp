// The column manager: the layout across a pane, the column under an x, the limits of a boundary
// drag, and the header's visibility after columns go.
#include "outline_view_support.h"

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

// Checks how the column manager divides a width among its columns, finds them by x or identifier,
// limits a boundary drag and reports the header's visibility. The three helpers read a column's
// dictionary, where the manager keeps the location and width that the tests compare. Locations
// depend on a layout pass, so tests that rely on them run one of the header size updates first. A
// drag is worked out in a separate array, which leaves these dictionaries as they were.
Ref<Dictionary> column(OutlineViewColumns* columns, const QString& identifier)
{
    return columns->columnsDictionary()->dictionaryForKey(identifier);
}

double location(OutlineViewColumns* columns, const QString& identifier)
{
    // The identifier must name an existing column, because the dictionary found is used without a
    // null check; width() has the same precondition.
    return column(columns, identifier)->doubleForKey(ColumnKeyLocation);
}

double width(OutlineViewColumns* columns, const QString& identifier)
{
    return column(columns, identifier)->doubleForKey(ColumnKeyWidth);
}

// A front column "front" (60), the outline column, and a back column "back" (80).
struct ThreeColumns : ViewFixture {
    // The outline column comes with the base fixture, which makes three in all. The view is not
    // shown here, so each test that needs a layout passes its own width.
    ThreeColumns()
    {
        columns()->addColumnWithIdentifier(QStringLiteral("front"), 60, QStringLiteral("text"), true, true,
            ColumnOutline, QString(), Value(QStringLiteral("Front")));
        columns()->addColumnWithIdentifier(QStringLiteral("back"), 80, QStringLiteral("text"), true, true,
            QString(), ColumnOutline, Value(QStringLiteral("Back")));
    }
};

TEST(OutlineViewColumns, LaysOutFrontOutlineAndBackColumnsAtTheZoomedWidth)
{
    ThreeColumns f;
    ASSERT_EQ(f.columns()->numberOfColumns(), 3);
    f.document->setAttribute(Value(2.0), QStringLiteral("editor.scaling_factor"));
    // The width is handed over already divided by the zoom, so 800 points at a factor of 2 become
    // 400. The outline column takes what the others leave, 400 - 60 - 80 = 260, and the back
    // column starts at 60 + 260 = 320.
    f.columns()->updateColumnHeaderSizeWithWidth(800 / 2.0);
    EXPECT_EQ(location(f.columns(), QStringLiteral("front")), 0);
    EXPECT_EQ(location(f.columns(), ColumnOutline), 60);
    EXPECT_EQ(location(f.columns(), QStringLiteral("back")), 320);
    EXPECT_EQ(width(f.columns(), ColumnOutline), 260);
    EXPECT_EQ(f.columns()->frontColumnsWidth(), 60);
    EXPECT_EQ(f.columns()->backColumnsWidth(), 80);
    EXPECT_GT(f.columns()->headerHeight(), 2);
    // These are the left edges in display order; the right end, 400, is not among them.
    EXPECT_EQ(f.columns()->columnsXs(), (QList<double> {0, 60, 320}));
}

TEST(OutlineViewColumns, HeaderHeightIsTheTallestTitlePlusTwo)
{
    ThreeColumns f;
    column(f.columns(), QStringLiteral("front"))
        ->setObject(Value(text(QStringLiteral("A"), 10)), ColumnKeyTitle);
    column(f.columns(), QStringLiteral("back"))
        ->setObject(Value(text(QStringLiteral("A"), 20)), ColumnKeyTitle);
    // The outline column's title is replaced as well, so that the 20-point title of the back
    // column is sure to be the tallest.
    column(f.columns(), ColumnOutline)->setObject(Value(text(QStringLiteral("A"), 10)), ColumnKeyTitle);
    f.columns()->updateColumnHeaderSizeWithWidth(400);
    Ref<AttributedString> tallest = text(QStringLiteral("A"), 20);
    // The expected height is measured at 80, the back column's width, with a height limit too
    // large to matter.
    const double tall = TextGeometryManagerCluster::sharedTextGeometryManagerCluster()
                            .requiredSize(tallest.get(), QSizeF(80, 100000), nullptr, false, false, nullptr)
                            .height();
    EXPECT_FLOAT_EQ(f.columns()->headerHeight(), float(tall + 2));
}

TEST(OutlineViewColumns, ColumnAtXTakesRightEdgesToTheNextColumn)
{
    ThreeColumns f;
    f.columns()->updateColumnHeaderSizeWithWidth(400);
    // A column owns its left edge but not its right one: 59.9 is still the front column, 60 is
    // already the outline column, and 400, the end of the layout, belongs to none. A null pointer
    // stands for no column.
    const struct {
        double x;
        const char* expected;
    } cases[] = {{-1, nullptr}, {0, "front"}, {59.9, "front"}, {60, "_column_outline"},
        {319.9, "_column_outline"}, {320, "back"}, {399.9, "back"}, {400, nullptr}, {1000, nullptr}};
    for (const auto& c : cases) {
        Ref<Dictionary> found = f.columns()->columnDictionaryAtX(float(c.x));
        SCOPED_TRACE(c.x);
        if (!c.expected)
            EXPECT_FALSE(found);
        else
            EXPECT_EQ(found ? found->stringForKey(ColumnKeyIdentifier) : QString(),
                QString::fromLatin1(c.expected));
    }
}

TEST(OutlineViewColumns, CellsAndRectanglesByIdentifier)
{
    ThreeColumns f;
    f.columns()->updateColumnHeaderSizeWithWidth(400);
    EXPECT_TRUE(f.columns()->columnCellForIdentifier(ColumnOutline));
    EXPECT_TRUE(f.columns()->columnCellForIdentifier(QStringLiteral("front")));
    // An empty or unknown identifier yields no cell, so a caller has to test the result before
    // using it.
    EXPECT_FALSE(f.columns()->columnCellForIdentifier(QString()));
    EXPECT_FALSE(f.columns()->columnCellForIdentifier(QStringLiteral("nothing")));
    EXPECT_EQ(f.columns()->rectForIdentifier(QStringLiteral("back")), QRectF(320, 0, 80, 0));
    EXPECT_EQ(f.columns()->rectForIdentifier(QString()), QRectF());
    // A hidden column keeps its last location and width.
    f.columns()->setColumnVisible(false, column(f.columns(), QStringLiteral("back")));
    // A rectangle with a width is therefore no proof that the column is visible.
    EXPECT_EQ(f.columns()->rectForIdentifier(QStringLiteral("back")), QRectF(320, 0, 80, 0));
}

TEST(OutlineViewColumns, BoundaryDraggedLeftStopsAtTheMinimumWidth)
{
    // Columns 40 | outline | 80 | 100 in 500 points; the boundary right of the 40-point column
    // moves 30 points left.
    ViewFixture f;
    f.columns()->addColumnWithIdentifier(QStringLiteral("a"), 40, QStringLiteral("text"), true, true,
        ColumnOutline, QString(), Value(QStringLiteral("A")));
    f.columns()->addColumnWithIdentifier(QStringLiteral("b"), 80, QStringLiteral("text"), true, true,
        QString(), ColumnOutline, Value(QStringLiteral("B")));
    f.columns()->addColumnWithIdentifier(QStringLiteral("c"), 100, QStringLiteral("text"), true, true,
        QString(), QStringLiteral("b"), Value(QStringLiteral("C")));
    f.show();
    const float paneWidth = f.view->focusedPaneWidth();
    // Rounding down to whole points keeps the outline column's width whole, as it is what remains
    // after 40 + 80 + 100.
    f.columns()->updateColumnHeaderSizeWithWidth(std::floor(paneWidth));
    // The arguments are the wanted x, the present x, and the columns left and right of the
    // boundary. Column a may shrink to 16, so the wanted 10 is raised to 16.
    const float accepted = f.columns()->limitResizingOriginX(
        10, 40, column(f.columns(), QStringLiteral("a")), column(f.columns(), ColumnOutline));
    EXPECT_EQ(accepted, 16);
    const Ref<Array>& resizing = f.columns()->serializedColumnsArrayForResizing();
    ASSERT_EQ(resizing->count(), 4);
    EXPECT_EQ(resizing->objectAtIndex(0).toDictionary()->doubleForKey(ColumnKeyWidth), 16);
    // The 24 points that column a gives up, 40 - 16, go to the last column: 100 + 24 = 124.
    EXPECT_EQ(resizing->lastObject().toDictionary()->doubleForKey(ColumnKeyWidth), 124);
    // The real columns are untouched until the controller applies the drag.
    EXPECT_EQ(width(f.columns(), QStringLiteral("a")), 40);
}

TEST(OutlineViewColumns, BoundaryDraggedRightTakesFromTheColumnsToTheRight)
{
    // a (100) | b (66: 50 to spare) | c (46: 30 to spare); the outline column is first.
    ViewFixture f;
    f.columns()->addColumnWithIdentifier(QStringLiteral("c"), 46, QStringLiteral("text"), true, true,
        QString(), ColumnOutline, Value(QStringLiteral("C")));
    // Each new column is inserted between the outline column and the one added before it, so
    // adding c, b, a gives the order a, b, c.
    f.columns()->addColumnWithIdentifier(QStringLiteral("b"), 66, QStringLiteral("text"), true, true,
        QStringLiteral("c"), ColumnOutline, Value(QStringLiteral("B")));
    f.columns()->addColumnWithIdentifier(QStringLiteral("a"), 100, QStringLiteral("text"), true, true,
        QStringLiteral("b"), ColumnOutline, Value(QStringLiteral("A")));
    f.show();
    f.columns()->updateColumnHeaderSize();
    // The order is asserted because the figures below hold only if b and c lie to the right of the
    // boundary.
    ASSERT_EQ(f.columns()->visibleColumnsIdentifiers(),
        (QStringList {ColumnOutline, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    const double boundary = location(f.columns(), QStringLiteral("b"));
    // With a minimum of 16, b can give 66 - 16 = 50 and c 46 - 16 = 30. Of the 100 points asked
    // for, 80 are granted, so the boundary stops 20 short and a grows from 100 to 180.
    const float accepted = f.columns()->limitResizingOriginX(float(boundary + 100), float(boundary),
        column(f.columns(), QStringLiteral("a")), column(f.columns(), QStringLiteral("b")));
    EXPECT_EQ(accepted, float(boundary + 100 - 20));
    const Ref<Array>& resizing = f.columns()->serializedColumnsArrayForResizing();
    auto widthIn = [&](const QString& identifier) {
        for (qsizetype i = 0; i < resizing->count(); ++i)
            if (resizing->objectAtIndex(i).toDictionary()->stringForKey(ColumnKeyIdentifier) == identifier)
                return resizing->objectAtIndex(i).toDictionary()->doubleForKey(ColumnKeyWidth);
        // No expected width is negative, so a column absent from the array fails the comparison.
        return -1.0;
    };
    EXPECT_EQ(widthIn(QStringLiteral("a")), 180);
    EXPECT_EQ(widthIn(QStringLiteral("b")), 16);
    EXPECT_EQ(widthIn(QStringLiteral("c")), 16);
}

TEST(OutlineViewColumns, HeaderStatusAfterRemovingOrHidingColumns)
{
    ThreeColumns f;
    std::vector<bool> statuses;
    // The callback is set after the fixture has added its columns, so the list holds just the
    // reports caused by the calls below.
    f.columns()->setColumnHeaderStatus = [&](bool shown) { statuses.push_back(shown); };
    f.columns()->removeColumnWithIdentifier(QStringLiteral("front"));
    f.columns()->removeColumnWithIdentifier(QStringLiteral("back"));
    // Only the outline column is left: removing keeps the header shown.
    EXPECT_EQ(statuses, (std::vector<bool> {true, true}));
    ThreeColumns g;
    statuses.clear();
    g.columns()->setColumnHeaderStatus = [&](bool shown) { statuses.push_back(shown); };
    // The back column is still visible at this point, so the first report is true; hiding that one
    // as well brings the false.
    g.columns()->setColumnVisible(false, column(g.columns(), QStringLiteral("front")));
    g.columns()->setColumnVisible(false, column(g.columns(), QStringLiteral("back")));
    // Hiding down to the outline column hides it.
    EXPECT_EQ(statuses, (std::vector<bool> {true, false}));
    statuses.clear();
    // A null column is accepted and makes no report.
    g.columns()->setColumnVisible(true, nullptr);
    EXPECT_TRUE(statuses.empty());
}

} // namespace
} // namespace ziv::test
