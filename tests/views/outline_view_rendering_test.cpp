// What a pane shows: rows with their cells, alternating row colours, the column header, and the
// marks of selected items and the cursor, checked on rendered pictures.
#include "outline_view_support.h"

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

// Pixels of a colour close to the given one inside a rectangle.
int countNear(const QImage& image, const QRect& rect, const QColor& color, int tolerance = 24)
{
    // Counts the pixels whose red, green and blue each lie within the tolerance, both ends
    // included; alpha is not compared. With 237, 243, 254 and a tolerance of 4, red may run from
    // 233 to 241.
    int n = 0;
    // Clipping keeps pixelColor inside the picture. A rectangle wholly outside it becomes empty,
    // the loops do not run and the count is 0.
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) <= tolerance
                && std::abs(c.green() - color.green()) <= tolerance
                && std::abs(c.blue() - color.blue()) <= tolerance)
                ++n;
        }
    return n;
}

// Dark means a grey value under 128, and alpha is ignored: a pixel left fully transparent reads as
// black and counts. The rectangle therefore has to lie where the pane has painted its background.
int darkPixels(const QImage& image, const QRect& rect)
{
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++n;
    return n;
}

TEST(OutlineViewRendering, PaintsTheRowsOnScreenWithTheirCells)
{
    ViewFixture f(QSize(500, 300));
    f.columns()->addColumnWithIdentifier(ColumnCheckbox, 30, QStringLiteral("checkbox"), true, true,
        ColumnOutline, QString(), Value(QStringLiteral("Done")));
    f.columns()->showColumnHeader(true);
    for (int i = 0; i < 40; ++i)
        f.child("root", "row " + std::to_string(i));
    f.child("row 1", "child of row 1");
    f["row 2"]->setObject(Value(true), KeyCheck, FieldItem);
    f.document->setAttribute(Value(true), QStringLiteral("document.use_alternating_row_colors"));
    f.show();
    // Brings the pane's header into line with the columns' setting before the pictures are taken;
    // a shown header pushes the scroll view down, which the last check relies on.
    f.view->paneOf(f.pane())->updateColumnHeaderVisibility();
    f.split()->repaint();
    QImage pane = f.render();
    // The picture of the whole splitter is saved for looking at; the pixel checks read the pane's
    // picture.
    QImage whole(f.split()->size(), QImage::Format_ARGB32);
    f.split()->render(&whole);
    whole.save(QStringLiteral("/tmp/outline_view_pane.png"));
    // Text is drawn in the first row's text frame and none below the last row.
    OutlineViewItemCell* first = f["row 0"]->outlineCell();
    // The text frame is relative to its cell, so the column's left edge and the row's top are
    // added. The result is used as widget coordinates without widgetPoint, which holds while the
    // pane is unscrolled and at scale 1.
    const QRectF text = first->textFrame().translated(
        f.columns()->rectForIdentifier(ColumnOutline).x(), first->itemFrame().y());
    EXPECT_GT(darkPixels(pane, text.toAlignedRect()), 10);
    // Alternate rows are tinted.
    const QRectF second = f.view->itemFrame(f.controller->displayedItemsArray()[1]);
    // Samples a patch of 10 by 4 pixels near the right end of the outline column and wants more
    // than 20 of its 40 pixels tinted. The tolerance is 4 rather than the default 24 because white
    // differs from the tint by just 18, 12 and 1 and would otherwise pass as tinted.
    EXPECT_GT(countNear(pane,
                  QRect(f.widgetPoint(second.topLeft()
                            + QPointF(f.columns()->rectForIdentifier(ColumnOutline).right() - 20, 2)),
                      QSize(10, 4)),
                  QColor(237, 243, 254), 4),
        20);
    // The header is shown above the pane.
    EXPECT_GT(f.view->paneOf(f.pane())->headerHeightOnScreen(), 10);
    EXPECT_EQ(f.pane()->scrollView()->y(), f.view->paneOf(f.pane())->headerHeightOnScreen());
}

TEST(OutlineViewRendering, SelectedRowsAreBandedAndTheCursorIsFramed)
{
    ViewFixture f(QSize(500, 300));
    for (int i = 0; i < 5; ++i)
        f.child("root", std::to_string(i));
    f.window.preferences->setObject(Value(true), QStringLiteral("global.highlightWholeAreaOfSelectedItem"));
    f.show();
    const QImage before = f.render();
    f.controller->setCursoredItemPointer(f["1"]->pointerDictionary(), false);
    // An empty field name selects the row itself; the tests below pass a column's identifier to
    // select one field of a row.
    f.controller->selectFieldOneByOne(QString(), f["1"]);
    f.pane()->repaint();
    const QImage after = f.render();
    const QRectF row = f.view->itemFrame(f["1"]);
    // A QRect built from two corners includes both corner pixels, so one pixel row is dropped at
    // the top and bottom to keep clear of the neighbours' edges. Clipping also keeps the area in
    // the threshold equal to the pixels compared.
    const QRect band = QRect(f.widgetPoint(row.topLeft()), f.widgetPoint(row.bottomRight()))
                           .adjusted(0, 1, 0, -1)
                           .intersected(after.rect());
    int changed = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y);
    // For a band of 400 by 20 pixels the threshold is 4000, so a one-pixel frame, about 840
    // pixels, would not pass for a filled band.
    EXPECT_GT(changed, band.width() * band.height() / 2);
    // The other rows stay as they were.
    const QRectF other = f.view->itemFrame(f["3"]);
    const QRect untouched
        = QRect(f.widgetPoint(other.topLeft()), f.widgetPoint(other.bottomRight())).intersected(after.rect());
    // Edge pixels are left out because a neighbouring row may share them. ASSERT stops at the
    // first difference instead of reporting one failure per pixel.
    for (int y = untouched.top() + 1; y < untouched.bottom(); ++y)
        for (int x = untouched.left(); x < untouched.right(); ++x)
            ASSERT_EQ(before.pixel(x, y), after.pixel(x, y));
    after.save(QStringLiteral("/tmp/outline_view_selection.png"));
}

// How many pixels of a rectangle of the view differ between two renderings.
int pixelsChangedIn(ViewFixture& f, const QImage& before, const QImage& after, const QRectF& viewRect)
{
    // Both corner pixels belong to the rectangle, so at scale 1 a strip from y 22 with height 1
    // covers pixel rows 22 and 23. Both pictures must have the same size, as the clipping looks at
    // the second one alone.
    const QRect r
        = QRect(f.widgetPoint(viewRect.topLeft()), f.widgetPoint(viewRect.bottomRight())).intersected(after.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += before.pixel(x, y) != after.pixel(x, y);
    return n;
}

TEST(OutlineViewRendering, SelectedFieldIsOutlinedInsideItsCellAndHiddenOnesUnderTheirParent)
{
    ViewFixture f(QSize(500, 300));
    f.columns()->addColumnWithIdentifier(QStringLiteral("notes"), 120, QStringLiteral("text"), true, true,
        QString(), ColumnOutline, Value(QStringLiteral("Notes")));
    for (int i = 0; i < 5; ++i)
        f.child("root", std::to_string(i));
    f.child("2", "2.a");
    f.show();
    // Collapsed before the first picture, so that the rows moving up do not count as changed
    // pixels.
    f.window.setExpansionState(false, {f["2"]});
    const QImage before = f.render();
    f.controller->selectFieldOneByOne(QStringLiteral("notes"), f["1"]);
    // This row is not displayed, yet its field can still be selected through the controller.
    f.controller->selectFieldOneByOne(QStringLiteral("notes"), f["2.a"]);
    f.pane()->repaint();
    const QImage after = f.render();
    auto changedIn = [&](const QRectF& viewRect) { return pixelsChangedIn(f, before, after, viewRect); };
    const QRectF column = f.columns()->rectForIdentifier(QStringLiteral("notes"));
    const QRectF one = f.view->itemFrame(f["1"]);
    // A dashed frame 2 points inside the cell: its top edge changes, its middle does not.
    EXPECT_GT(changedIn(QRectF(column.x() + 2, one.y() + 2, column.width() - 4, 1)), 40);
    EXPECT_EQ(changedIn(QRectF(column.x() + 10, one.y() + 5, column.width() - 20, one.height() - 10)), 0);
    // The field of a row hidden in a collapsed parent is marked by a line under the parent's row.
    const QRectF two = f.view->itemFrame(f["2"]);
    EXPECT_GT(changedIn(QRectF(column.x(), two.bottom() - 1, column.width(), 2)), 20);
}

// The rows at both ends of the screen are as much on screen as the others: their selected
// fields are outlined in place, and a field two levels down in a collapsed row is marked under it.
TEST(OutlineViewRendering, SelectedFieldsOfTheFirstAndLastRowsOnScreenAndDeepInACollapsedOneAreMarked)
{
    ViewFixture f(QSize(500, 300));
    f.columns()->addColumnWithIdentifier(QStringLiteral("notes"), 120, QStringLiteral("text"), true, true,
        QString(), ColumnOutline, Value(QStringLiteral("Notes")));
    for (int i = 0; i < 5; ++i)
        f.child("root", std::to_string(i));
    f.child("4", "4.a");
    f.child("4.a", "4.a.i");
    f.show();
    // Adding 4.a expanded row 4 again, so the collapse has to come after the rows are built.
    f.window.setExpansionState(false, {f["4"]});
    const QImage before = f.render();
    f.controller->selectFieldOneByOne(QStringLiteral("notes"), f["0"]);
    f.controller->selectFieldOneByOne(QStringLiteral("notes"), f["4"]);
    // The direct parent 4.a is hidden as well, so the mark has to go to the nearest ancestor on
    // screen, row 4.
    f.controller->selectFieldOneByOne(QStringLiteral("notes"), f["4.a.i"]);
    f.pane()->repaint();
    const QImage after = f.render();
    auto changedIn = [&](const QRectF& viewRect) { return pixelsChangedIn(f, before, after, viewRect); };
    const QRectF column = f.columns()->rectForIdentifier(QStringLiteral("notes"));
    for (const char* row : {"0", "4"}) {
        SCOPED_TRACE(row);
        const QRectF frame = f.view->itemFrame(f[row]);
        EXPECT_GT(changedIn(QRectF(column.x() + 2, frame.y() + 2, column.width() - 4, 1)), 40);
    }
    const QRectF four = f.view->itemFrame(f["4"]);
    // The strip begins 1 point above the row's bottom edge, outside the dashed frame of row 4's
    // own selected field, which sits 2 points inside the cell.
    EXPECT_GT(changedIn(QRectF(column.x(), four.bottom() - 1, column.width(), 2)), 20);
}

TEST(OutlineViewRendering, QueuedJobsRunOnceDrawingHasSettled)
{
    ViewFixture f(QSize(400, 200));
    f.child("root", "one");
    f.show();
    // Lets the jobs queued by showing the pane run first, so that the count taken next is stable.
    QTest::qWait(150);
    const int before = f.window.queuedJobRuns;
    f.pane()->repaint();
    f.pane()->repaint();
    // repaint paints at once without returning to the event loop, so nothing queued has run yet.
    // The two repaints together then lead to a single run.
    EXPECT_EQ(f.window.queuedJobRuns, before);
    QTest::qWait(150);
    EXPECT_EQ(f.window.queuedJobRuns, before + 1);
}

TEST(OutlineViewRendering, HeaderFollowsHorizontalScrollingOnly)
{
    ViewFixture f(QSize(400, 200));
    f.columns()->addColumnWithIdentifier(QStringLiteral("wide"), 900, QStringLiteral("text"), true, true,
        QString(), ColumnOutline, Value(QStringLiteral("Wide")));
    f.columns()->showColumnHeader(true);
    for (int i = 0; i < 30; ++i)
        f.child("root", std::to_string(i));
    f.show();
    QUR_columnHeaderView* header = f.view->paneOf(f.pane())->columnHeaderView();
    QScrollBar* horizontal = f.pane()->scrollView()->horizontalScrollBar();
    // The columns, 200 and 900 wide, exceed the 400 of the view. Without a range the bar would
    // clamp 120 to 0 and the checks below would mean nothing.
    ASSERT_GT(horizontal->maximum(), 0);
    horizontal->setValue(120);
    f.pane()->repaint();
    EXPECT_EQ(header->scrollX(), 120);
    f.pane()->scrollView()->verticalScrollBar()->setValue(100);
    f.pane()->repaint();
    EXPECT_EQ(header->scrollX(), 120);
}

} // namespace
} // namespace ziv::test
