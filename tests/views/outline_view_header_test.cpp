// The column header: its zones, clicks by modifier, moving a column by its title and resizing two
// columns by their boundary.
#include "outline_view_support.h"

#include <gtest/gtest.h>

#include <QLineEdit>

namespace ziv::test {
namespace {

// Serial number (40) | outline | "a" (100) | "b" (80), header shown.
struct HeaderFixture : ViewFixture {
    HeaderFixture()
        : ViewFixture(QSize(600, 300))
    {
        // The two identifiers after the flags place the new column: the first names the column it
        // goes before, the second the one it goes after. The serial number therefore lands left of
        // the outline, and the double-click test relies on it not being editable.
        columns()->addColumnWithIdentifier(ColumnSerialNumber, 40, QStringLiteral("text"), false, true,
            ColumnOutline, QString(), Value(QStringLiteral("#")));
        // "b" is added ahead of "a" because "a" names it as its right neighbour in the next call.
        columns()->addColumnWithIdentifier(QStringLiteral("b"), 80, QStringLiteral("text"), true, true,
            QString(), ColumnOutline, Value(QStringLiteral("B")));
        columns()->addColumnWithIdentifier(QStringLiteral("a"), 100, QStringLiteral("text"), true, true,
            QStringLiteral("b"), ColumnOutline, Value(QStringLiteral("A")));
        columns()->showColumnHeader(true);
        for (int i = 0; i < 5; ++i)
            child("root", std::to_string(i));
        show();
        // Run after show(), so that the tests find the header already in place with its height.
        view->paneOf(pane())->updateColumnHeaderVisibility();
    }
    QUR_columnHeaderView* header() const { return view->paneOf(pane())->columnHeaderView(); }
    double x(const char* identifier) const
    {
        return columns()->rectForIdentifier(QString::fromLatin1(identifier)).x();
    }
    double right(const char* identifier) const
    {
        return columns()->rectForIdentifier(QString::fromLatin1(identifier)).right();
    }
    // Column positions can be fractional but mouse events take whole pixels. Rounding down moves a
    // point left by less than one, so offsets from an edge must leave that much room.
    QPoint at(double x) const { return QPoint(int(std::floor(x)), header()->height() / 2); }
};

TEST(OutlineViewHeader, ZonesAroundColumnBoundaries)
{
    HeaderFixture f;
    ASSERT_EQ(f.columns()->visibleColumnsIdentifiers(),
        (QStringList {ColumnSerialNumber, ColumnOutline, QStringLiteral("a"), QStringLiteral("b")}));
    const double a = f.x("a");
    using Zone = QUR_columnHeaderView::Zone;
    // The edge zones are 4 wide. The left one excludes its far end (a + 3.9 is in, a + 4 is not),
    // while the right one includes it (right - 4 is in). Just left of "a" is the right edge of the
    // outline column, so both sides of a boundary can be grabbed.
    const struct {
        double x;
        Zone zone;
    } cases[] = {{a + 3.9, Zone::LeftEdge}, {a + 4, Zone::Middle}, {a - 0.1, Zone::RightEdge},
        {f.right("b") - 4, Zone::RightEdge}, {f.right("b") + 1, Zone::None}, {-1, Zone::None}};
    for (const auto& c : cases)
        EXPECT_EQ(f.header()->zoneAtX(c.x), c.zone) << c.x;
    EXPECT_EQ(f.header()->changeMouseCursorAt(QPointF(a + 10, 5)), ViewCursor::ClosedHand);
    EXPECT_EQ(f.header()->changeMouseCursorAt(QPointF(a + 1, 5)), ViewCursor::ResizeLeftRight);
    EXPECT_EQ(f.header()->changeMouseCursorAt(QPointF(f.right("b") + 5, 5)), ViewCursor::Arrow);
}

TEST(OutlineViewHeader, ClicksSelectByModifier)
{
    HeaderFixture f;
    // "a" is 100 wide, so 50 is far from both edge zones.
    const double middle = f.x("a") + 50;
    // A null call means that the click must do nothing, as with Shift and Control together. The
    // last two rows fix the precedence: Meta wins over Shift, but Control wins over Meta.
    const struct {
        Qt::KeyboardModifiers modifiers;
        const char* call;
    } cases[] = {{{}, "set"}, {Qt::ControlModifier, "add"}, {Qt::ShiftModifier, "range"},
        {Qt::ShiftModifier | Qt::ControlModifier, nullptr}, {Qt::MetaModifier, "menu"},
        {Qt::MetaModifier | Qt::ShiftModifier, "menu"}, {Qt::MetaModifier | Qt::ControlModifier, "add"}};
    for (const auto& c : cases) {
        // Cleared for each case, so that the count below belongs to this click alone.
        f.window.columnCalls.clear();
        QTest::mouseClick(f.header(), Qt::LeftButton, c.modifiers, f.at(middle));
        SCOPED_TRACE(int(c.modifiers));
        if (c.call) {
            ASSERT_EQ(f.window.columnCalls.size(), 1u);
            EXPECT_TRUE(f.window.columnCalls.front().startsWith(QString::fromLatin1(c.call)));
        } else {
            EXPECT_TRUE(f.window.columnCalls.empty());
        }
    }
    // The right edge of the last column has no neighbour: the press is a click.
    f.window.columnCalls.clear();
    // 2 from the end is inside the 4-wide right edge zone, even after at() rounds down.
    QTest::mousePress(f.header(), Qt::LeftButton, {}, f.at(f.right("b") - 2));
    QTest::mouseRelease(f.header(), Qt::LeftButton, {}, f.at(f.right("b") - 2));
    EXPECT_EQ(f.window.columnCalls.size(), 1u);
    EXPECT_EQ(f.header()->draggingMode(), QUR_columnHeaderView::NoDrag);
}

TEST(OutlineViewHeader, DraggingATitleMovesItsColumn)
{
    HeaderFixture f;
    const QPoint start = f.at(f.x("a") + 50);
    QTest::mousePress(f.header(), Qt::LeftButton, {}, start);
    // The press alone sets the mode; whether it ends as a move or a click is settled by the
    // release.
    EXPECT_EQ(f.header()->draggingMode(), QUR_columnHeaderView::Moving);
    // Over the right half of "b": the drop goes after it.
    QTest::mouseMove(f.header(), f.at(f.right("b") - 10));
    // "b" is 80 wide and the pointer is 70 into it, past its middle at 40.
    ASSERT_TRUE(f.header()->moveDestColumnDict());
    EXPECT_TRUE(f.header()->moveToBackOfColumn());
    // Over the left half of the serial-number column no drop is offered.
    QTest::mouseMove(f.header(), f.at(f.x(ColumnSerialNumber.toLatin1().constData()) + 5));
    // 5 into a 40-wide column is in its left half. The drag itself goes on: moving back over "b"
    // offers the drop again.
    EXPECT_FALSE(f.header()->moveDestColumnDict());
    QTest::mouseMove(f.header(), f.at(f.right("b") - 10));
    QTest::mouseRelease(f.header(), Qt::LeftButton, {}, f.at(f.right("b") - 10));
    ASSERT_EQ(f.window.moves.size(), 1u);
    EXPECT_EQ(f.window.moves[0].column->stringForKey(ColumnKeyIdentifier), QStringLiteral("a"));
    EXPECT_EQ(f.window.moves[0].destination->stringForKey(ColumnKeyIdentifier), QStringLiteral("b"));
    EXPECT_TRUE(f.window.moves[0].after);
    // A completed move must not also count as a click on the title.
    EXPECT_TRUE(f.window.columnCalls.empty());
    // A title dropped on its own edges changes nothing; a press without a move is a click.
    QTest::mousePress(f.header(), Qt::LeftButton, {}, start);
    QTest::mouseMove(f.header(), f.at(f.x("b") + 10));
    QTest::mouseRelease(f.header(), Qt::LeftButton, {}, f.at(f.x("b") + 10));
    // 10 into "b" is its left half, so the drop would go before "b", where "a" already stands. The
    // count is still the one from the first drag.
    EXPECT_EQ(f.window.moves.size(), 1u);
    QTest::mousePress(f.header(), Qt::LeftButton, {}, start);
    QTest::mouseRelease(f.header(), Qt::LeftButton, {}, start);
    // The calls were never cleared in this test, so a count of one also shows that the drop
    // without effect made none.
    EXPECT_EQ(f.window.columnCalls.size(), 1u);
}

TEST(OutlineViewHeader, DraggingABoundaryResizesWithinTheLimits)
{
    HeaderFixture f;
    const double boundary = f.x("b");
    // Just left of the boundary is the right edge zone of "a", which has "b" as its neighbour, so
    // this press starts a resize.
    QTest::mousePress(f.header(), Qt::LeftButton, {}, f.at(boundary - 1));
    EXPECT_EQ(f.header()->draggingMode(), QUR_columnHeaderView::Resizing);
    // 200 is twice the width of "a", so without a limit the marker would end 100 left of the
    // column's own start.
    QTest::mouseMove(f.header(), f.at(boundary - 200));
    // "a" cannot become narrower than 16 points.
    EXPECT_DOUBLE_EQ(f.header()->resizeMarkerLoc().x(), f.x("a") + 16);
    // The array holds an entry for each of the four columns while the drag lasts, and is empty
    // again after the release.
    EXPECT_EQ(f.columns()->serializedColumnsArrayForResizing()->count(), 4);
    QTest::mouseRelease(f.header(), Qt::LeftButton, {}, f.at(boundary - 200));
    EXPECT_EQ(f.window.resizes, 1);
    EXPECT_EQ(f.columns()->serializedColumnsArrayForResizing()->count(), 0);
    EXPECT_EQ(f.header()->draggingMode(), QUR_columnHeaderView::NoDrag);
}

TEST(OutlineViewHeader, DoubleClickEditsTheTitleOfAnEditableColumnInPlace)
{
    HeaderFixture f;
    // The serial-number column is not editable.
    QTest::mouseDClick(
        f.header(), Qt::LeftButton, {}, f.at(f.x(ColumnSerialNumber.toLatin1().constData()) + 20));
    EXPECT_FALSE(f.header()->editingColumnDict());
    EXPECT_FALSE(f.header()->titleEditor()->isVisible());
    QTest::mouseDClick(f.header(), Qt::LeftButton, {}, f.at(f.x("a") + 50));
    ASSERT_TRUE(f.header()->editingColumnDict());
    EXPECT_EQ(f.header()->editingColumnDict()->stringForKey(ColumnKeyIdentifier), QStringLiteral("a"));
    // The editor covers the title cell less 1 at the top and bottom; toAlignedRect() rounds
    // fractional edges outwards to whole pixels.
    EXPECT_EQ(f.header()->titleEditor()->geometry(),
        QRectF(f.x("a"), 1, 100, f.columns()->headerHeight() - 2).toAlignedRect());
    EXPECT_EQ(f.header()->titleEditor()->text(), QStringLiteral("A"));
    f.header()->titleEditor()->setText(QStringLiteral("Amount"));
    f.header()->endEditColumnTitle();
    EXPECT_EQ(f.window.titleChanges, 1);
    // Read back from the columns' own dictionary, not from the header, to show that the edit
    // reached the stored title.
    Ref<AttributedString> title = f.columns()
                                      ->columnsDictionary()
                                      ->dictionaryForKey(QStringLiteral("a"))
                                      ->objectForKey(ColumnKeyTitle)
                                      .as<AttributedString>();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->string(), QStringLiteral("Amount"));
    EXPECT_FALSE(f.header()->editingColumnDict());
}

TEST(OutlineViewHeader, RendersTitlesAndSelectedColumns)
{
    HeaderFixture f;
    // The selection is written straight into the controller's dictionary, keyed by identifier,
    // without a click.
    f.controller->selectedColumnIdentifiers()->setObject(
        f.columns()->columnsDictionary()->objectForKey(QStringLiteral("a")), QStringLiteral("a"));
    f.split()->repaint();
    QImage image(f.split()->size(), QImage::Format_ARGB32);
    f.split()->render(&image);
    image.save(QStringLiteral("/tmp/outline_view_header.png"));
    // The header's coordinates are used on an image of the whole split, which holds only while the
    // header lies at its top left.
    const int y = f.header()->height() / 2;
    // Both samples are 10 short of their column's right end (70 of 80, 90 of 100). A sample that
    // hit a title's letters could differ without any selection.
    const QColor plain = image.pixelColor(int(f.x("b") + 70), y);
    const QColor selected = image.pixelColor(int(f.x("a") + 90), y);
    EXPECT_NE(plain, selected);
}

} // namespace
} // namespace ziv::test
