// Editor panes: splitting, collapsing by button, by dragging a divider to nothing and by double
// clicks on a divider; pane heights; the column holder's placement; zoom factors.
#include "outline_view_support.h"

#include <gtest/gtest.h>

#include <QSplitterHandle>
#include <QToolButton>

namespace ziv::test {
namespace {

// The tests drive the outline's splitter and its panes through buttons, direct calls and mouse
// events, then compare the list of panes, their geometry and their scroll ranges. PaneFixture
// fills the outline with sixty rows, enough for a pane to be scrolled. A pane here is the viewport
// of its scroll view: height() is the part on screen, while frameSize() is the whole zoomed
// document behind it. After a split or a collapse, settle() has to run before the panes are
// counted or indexed again.
struct PaneFixture : ViewFixture {
    PaneFixture()
        : ViewFixture(QSize(500, 600))
    {
        for (int i = 0; i < 60; ++i)
            child("root", std::to_string(i));
        show();
    }
    // Runs the events that a split or a collapse has queued, so that layout and button states are
    // up to date.
    void settle() { QApplication::processEvents(); }
};

TEST(OutlineViewPanes, SplitAndCollapseByButton)
{
    PaneFixture f;
    ASSERT_EQ(f.view->drawingBaseViews().size(), 1u);
    // With a single pane there is nothing to collapse into, so the button stays disabled until a
    // split.
    EXPECT_FALSE(f.pane()->scrollView()->collapseButton()->isEnabled());
    f.pane()->scrollView()->splitButton()->click();
    f.settle();
    ASSERT_EQ(f.view->drawingBaseViews().size(), 2u);
    EXPECT_EQ(f.split()->count(), 2);
    // The pane added by the split takes the focus. When it is collapsed further down, the focus
    // has to return to the pane that remains.
    EXPECT_EQ(f.view->focusedBaseView(), f.pane(1));
    for (YX_baseView* pane : f.view->drawingBaseViews())
        EXPECT_TRUE(pane->scrollView()->collapseButton()->isEnabled());
    // Both panes show the same outline, each scrolled on its own.
    f.pane(1)->directScrollPoint(QPointF(0, 200));
    EXPECT_EQ(f.pane(0)->visibleRect().y(), 0);
    EXPECT_NEAR(f.pane(1)->visibleRect().y(), 200, 1);
    f.pane(1)->scrollView()->collapseButton()->click();
    f.settle();
    ASSERT_EQ(f.view->drawingBaseViews().size(), 1u);
    EXPECT_FALSE(f.pane()->scrollView()->collapseButton()->isEnabled());
    EXPECT_EQ(f.view->focusedBaseView(), f.pane());
    // The last pane cannot be collapsed.
    f.view->collapseEditor(f.pane()->scrollView()->collapseButton());
    // A disabled button ignores click(), so collapseEditor is called directly to show that it
    // refuses the last pane by itself.
    EXPECT_EQ(f.view->drawingBaseViews().size(), 1u);
}

TEST(OutlineViewPanes, DividerDraggedToNothingOrDoubleClickedRemovesThePaneBelow)
{
    PaneFixture f;
    f.view->splitEditor();
    f.view->splitEditor();
    f.settle();
    ASSERT_EQ(f.view->drawingBaseViews().size(), 3u);
    // Kept only to compare addresses later. The pane may be gone by then, so the pointer must not
    // be dereferenced.
    YX_baseView* middle = f.pane(1);
    // A drag of the divider to the top collapses the pane the splitter leaves without height.
    QList<int> sizes = f.split()->sizes();
    // The middle pane's height goes to the one above, so the total is unchanged and the splitter
    // has nothing to redistribute: 200, 200, 200 would become 400, 0, 200.
    f.split()->setSizes({sizes[0] + sizes[1], 0, sizes[2]});
    // setSizes() does not emit the splitterMoved signal that a real drag sends, so the update is
    // called by hand.
    f.view->updateSplitViewsSizes();
    f.settle();
    ASSERT_EQ(f.view->drawingBaseViews().size(), 2u);
    EXPECT_EQ(std::count(f.view->drawingBaseViews().begin(), f.view->drawingBaseViews().end(), middle), 0);
    YX_baseView* lower = f.pane(1);
    // Handle 1 lies between the first and the second pane. QSplitter keeps handle 0 hidden, so it
    // cannot be used.
    QSplitterHandle* divider = f.split()->handle(1);
    QTest::mouseDClick(divider, Qt::LeftButton, {}, divider->rect().center());
    f.settle();
    ASSERT_EQ(f.view->drawingBaseViews().size(), 1u);
    // The pane above the divider is the one that stays.
    EXPECT_NE(f.pane(), lower);
    EXPECT_FALSE(f.pane()->scrollView()->collapseButton()->isEnabled());
}

TEST(OutlineViewPanes, PaneViewIsNeverShorterThanItsClipViewAndCoversTheOutline)
{
    ViewFixture one(QSize(400, 300));
    one.child("root", "only");
    one.show();
    // One row is far shorter than 300 points, so the document view has to be stretched to fill the
    // pane.
    EXPECT_GE(one.pane()->frameSize().height(), one.pane()->height());
    PaneFixture f;
    EXPECT_GE(f.pane()->frameSize().height(), f.view->documentHeight() - 1);
    QScrollBar* bar = f.pane()->scrollView()->verticalScrollBar();
    // The document height is rounded up before the visible height is taken off, so the last
    // fraction of a point can still be reached: 1200.4 in a pane of 580 gives 1201 - 580 = 621.
    EXPECT_EQ(bar->maximum(), int(std::ceil(f.pane()->frameSize().height())) - f.pane()->height());
}

TEST(OutlineViewPanes, HolderPlacesTheHeaderAtTheZoomedHeight)
{
    PaneFixture f;
    f.columns()->showColumnHeader(true);
    QUR_columnView* holder = f.view->paneOf(f.pane());
    f.view->setEditorScalingFactor(1.5);
    // The holder is told to lay out again after the zoom has changed, and the heights below are
    // read from that layout.
    holder->updateColumnHeaderVisibility();
    // The strip is rounded up to whole pixels: a header of 17 points at 1.5 is 25.5 and takes 26.
    // The scroll view has to start exactly where the strip ends.
    const int strip = int(std::ceil(f.columns()->headerHeight() * 1.5));
    EXPECT_EQ(holder->headerHeightOnScreen(), strip);
    EXPECT_EQ(holder->docScrollView()->y(), strip);
    EXPECT_EQ(holder->columnHeaderView()->height(), strip);
    // The header never reaches over the vertical scroller.
    EXPECT_EQ(holder->columnHeaderView()->width(), holder->docScrollView()->viewport()->width());
    // Hidden: the topmost pane's scroll view starts a point above and is a point taller.
    f.columns()->showColumnHeader(false);
    holder->updateColumnHeaderVisibility();
    EXPECT_EQ(holder->docScrollView()->geometry(), QRect(0, -1, holder->width(), holder->height() + 1));
    // A hidden header is parked well above the holder, out of sight.
    EXPECT_LT(holder->columnHeaderView()->y(), -100);
}

TEST(OutlineViewPanes, PanesThatOutliveTheirViewControllerDrawNothingOfIt)
{
    PaneFixture f;
    f.columns()->showColumnHeader(true);
    QSplitter* split = f.split();
    QWidget window;
    // The new parent takes ownership of the splitter and its panes. This has to come before the
    // view controller is reset, so that they outlive it.
    split->setParent(&window);
    f.view.reset();
    // The window still holds the panes: painting and pointing at them is harmless.
    window.resize(400, 300);
    window.show();
    QApplication::processEvents();
    // Rendering into an image makes the panes paint now, without relying on the platform to expose
    // the window.
    QImage image(window.size(), QImage::Format_ARGB32);
    window.render(&image);
    QWidget* pane = static_cast<QUR_columnView*>(split->widget(0))->docScrollView()->viewport();
    QTest::mouseClick(pane, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseClick(pane, Qt::RightButton, {}, QPoint(20, 10));
    pane->repaint();
    // A null document is how a pane shows that its view controller is gone.
    EXPECT_EQ(static_cast<YX_baseView*>(pane)->document(), nullptr);
}

TEST(OutlineViewPanes, ZoomFactors)
{
    PaneFixture f;
    // A factor of zero or less is stored as 1.0. The button image follows the stored factor: above
    // 1 it is the zoom-in image, below 1 the zoom-out image, and at 1 the plain one.
    const struct {
        double asked, stored;
        const char* image;
    } cases[] = {{0, 1.0, "zoom_button"}, {-2, 1.0, "zoom_button"}, {2.0, 2.0, "zoom_in_button"},
        {0.5, 0.5, "zoom_out_button"}, {1.0, 1.0, "zoom_button"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        f.view->setEditorScalingFactor(c.asked);
        EXPECT_EQ(f.document->attributeForKey(QStringLiteral("editor.scaling_factor")).toDouble(), c.stored);
        EXPECT_EQ(f.pane()->scrollView()->zoomImageName(), QString::fromLatin1(c.image));
        // Item frames stay unzoomed; the pane's document view scales.
        EXPECT_EQ(f.view->itemFrame(f["1"]).height(), f.view->itemFrame(f["0"]).height());
        // The document view holds the whole outline at the zoom.
        EXPECT_GE(f.pane()->frameSize().height(), f.view->documentHeight() * c.stored - 1);
        // The visible rectangle is in unzoomed document units, so a pane 580 pixels high shows 290
        // of them at 2.0 and 1160 at 0.5.
        EXPECT_NEAR(f.pane()->visibleRect().height(), f.pane()->height() / c.stored, 0.01);
    }
    // Tags are percentages, and 0 is the answer for a factor without an entry: 1.25 would need
    // 125, which is not in the list.
    const QList<int> tags {0, 50, 75, 100, 150, 200};
    EXPECT_EQ(ControllerOutlinerView::zoomMenuTagForFactor(1.0, tags), 100);
    EXPECT_EQ(ControllerOutlinerView::zoomMenuTagForFactor(1.25, tags), 0);
    EXPECT_EQ(ControllerOutlinerView::zoomMenuTagForFactor(0.5, tags), 50);
}

TEST(OutlineViewPanes, ZoomedClicksLandOnTheRowUnderThePointer)
{
    PaneFixture f;
    f.view->setEditorScalingFactor(2.0);
    f.pane()->repaint();
    OutlineViewItemCell* cell = f["3"]->outlineCell();
    // The point is in unzoomed document coordinates, and widgetPoint has to apply the zoom. With
    // rows of equal height h stacked from 0, the centre of "3" is at 3.5h and appears at 7h on
    // screen, so a pane that did not divide by the zoom would pick a row much further down.
    const QPointF handle(cell->handleFrame().x() + 4, cell->itemFrame().center().y());
    QTest::mouseClick(f.pane(), Qt::LeftButton, {}, f.widgetPoint(handle));
    EXPECT_EQ(f.controller->selectedItems(), (std::vector<ControllerItem*> {f["3"]}));
}

} // namespace
} // namespace ziv::test
