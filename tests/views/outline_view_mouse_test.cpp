// Presses in a pane: selecting rows by click, shift-click, command-click (Ctrl) and by dragging a
// rectangle; rows found at their edges; expanding and collapsing by the handle; clicks deferred
// while a field is edited; context menus.
#include "outline_view_support.h"

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

// Each test builds a small outline, sends it mouse events or calls the pane's hit testing
// directly, and then reads the result back from the controller, the pane or the recording test
// window. MouseFixture lays out rows "0" to "7" with "2.a" and "2.b" below "2", so ten rows are
// displayed while "2" is expanded. Its helpers take a cell's frames, turn them into document
// coordinates and pass them through widgetPoint to get the position to press. Every test has its
// own fixture, but within a test the clicks build on each other, because the selection and the
// expanded state carry over from one step to the next.
struct MouseFixture : ViewFixture {
    MouseFixture()
        : ViewFixture(QSize(500, 400))
    {
        for (int i = 0; i < 8; ++i)
            child("root", std::to_string(i));
        child("2", "2.a");
        child("2", "2.b");
        show();
    }
    // A point on the left of the row's handle (selects the row, also for a parent).
    QPoint onHandle(const std::string& name) const
    {
        // The handle frame's x counts from the left of the outline column, so the column's x has
        // to be added. The y comes from the item frame, which is already in document coordinates.
        OutlineViewItemCell* cell = (*this)[name]->outlineCell();
        const double outlineX = columns()->rectForIdentifier(ColumnOutline).x();
        const QRectF frame = cell->itemFrame();
        return widgetPoint(QPointF(outlineX + cell->handleFrame().x() + 4, frame.center().y()));
    }
    QPoint onExpander(const std::string& name) const
    {
        OutlineViewItemCell* cell = (*this)[name]->outlineCell();
        // This frame is relative to the column in x and to the row in y, so both offsets are added
        // before the centre is taken. The frames are read anew on every call, which keeps the
        // point right after rows above have been expanded or collapsed.
        const QRectF expander = cell->handleFrameToExpand().translated(
            columns()->rectForIdentifier(ColumnOutline).x(), cell->itemFrame().y());
        return widgetPoint(expander.center());
    }
    void click(QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(pane(), Qt::LeftButton, modifiers, at);
        // Events queued by the click are run here, so the expectations that follow see their
        // effects.
        QApplication::processEvents();
    }
    // Comparisons against this vector are exact: an extra row or a different order fails them too.
    std::vector<ControllerItem*> selected() const { return controller->selectedItems(); }
    // The platform's double click: press, release, double-click press, release.
    void doubleClick(QPoint at)
    {
        // The row has already handled a complete single click when the double-click press arrives,
        // so a test using this sees the effects of both.
        click(at);
        QTest::mouseDClick(pane(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(pane(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
};

TEST(OutlineViewMouse, ClickShiftClickAndCommandClickSelectRows)
{
    MouseFixture f;
    f.click(f.onHandle("1"));
    EXPECT_EQ(f.selected(), (std::vector<ControllerItem*> {f["1"]}));
    EXPECT_EQ(f.controller->itemAtCursor(), f["1"]);
    // Shift extends the selection in display order, through the children of "2".
    f.click(f.onHandle("3"), Qt::ShiftModifier);
    // Rows "1", "2", "2.a", "2.b" and "3" make five. A range over top-level rows alone would give
    // three.
    EXPECT_EQ(f.selected().size(), 5u);
    // Command (Ctrl) toggles one row.
    f.click(f.onHandle("6"), Qt::ControlModifier);
    // The toggled row lies apart from the range, since "4" and "5" stay unselected: five rows plus
    // "6" make six, and the second click takes it back to five.
    EXPECT_EQ(f.selected().size(), 6u);
    f.click(f.onHandle("6"), Qt::ControlModifier);
    EXPECT_EQ(f.selected().size(), 5u);
    // A plain click on a single selected row's kind of entry starts a new selection.
    f.click(f.onHandle("5"));
    EXPECT_EQ(f.selected(), (std::vector<ControllerItem*> {f["5"]}));
    // A plain click on the only selected row deselects it.
    f.click(f.onHandle("5"));
    EXPECT_TRUE(f.selected().empty());
}

TEST(OutlineViewMouse, ClickOnEmptySpaceClearsSelectionUnlessShiftOrCommandIsHeld)
{
    MouseFixture f;
    f.click(f.onHandle("1"));
    const QRectF last = f.view->itemFrame(f.controller->displayedItemsArray().back());
    // 30 points below the last displayed row no item is hit, yet the point is still inside the
    // pane.
    const QPoint below = f.widgetPoint(QPointF(100, last.bottom() + 30));
    f.click(below, Qt::ShiftModifier);
    f.click(below, Qt::ControlModifier);
    // Both modified clicks have to leave row "1" selected. Checking only after the second is
    // enough, because a selection lost to the first could not come back from a click that hits no
    // row.
    EXPECT_EQ(f.selected().size(), 1u);
    f.click(below);
    EXPECT_TRUE(f.selected().empty());
    // The cursor goes together with the selection, so no item is left as the target of later
    // commands.
    EXPECT_FALSE(f.controller->cursoredItemPointer());
}

TEST(OutlineViewMouse, ClickOnTextPutsTheCursorOnTheTextField)
{
    MouseFixture f;
    // The point lies on the text instead of the handle, so the press concerns the field and not
    // the row as a whole.
    f.click(f.textPoint("4"));
    EXPECT_EQ(f.controller->itemAtCursor(), f["4"]);
    EXPECT_EQ(f.controller->cursoredField(), FieldText);
}

TEST(OutlineViewMouse, DraggingARectangleSelectsTheRowsItMeets)
{
    MouseFixture f;
    const QRectF last = f.view->itemFrame(f.controller->displayedItemsArray().back());
    // From below the last row up over rows "5" and "6".
    const QPoint start = f.widgetPoint(QPointF(20, last.bottom() + 20));
    const QPoint end = f.widgetPoint(QPointF(200, f.view->itemFrame(f["5"]).center().y()));
    QTest::mousePress(f.pane(), Qt::LeftButton, {}, start);
    // The first move of 20 points is there to get past the click tolerance. Only then does the
    // pane report a rectangle, before any row has to be reached.
    QTest::mouseMove(f.pane(), start + QPoint(0, -20));
    EXPECT_TRUE(f.pane()->isSelectingByDragging());
    // The rectangle now runs upwards, with its end above its start, so it has to be normalized
    // before it is compared with the row frames.
    QTest::mouseMove(f.pane(), end);
    QTest::mouseRelease(f.pane(), Qt::LeftButton, {}, end);
    EXPECT_FALSE(f.pane()->isSelectingByDragging());
    std::vector<ControllerItem*> selected = f.selected();
    // Both ends of the range are checked: "5" is met only down to its centre, which is enough to
    // select it, and "7" is the row nearest the start. Row "4" ends above the rectangle and must
    // stay out.
    EXPECT_NE(std::find(selected.begin(), selected.end(), f["5"]), selected.end());
    EXPECT_NE(std::find(selected.begin(), selected.end(), f["7"]), selected.end());
    EXPECT_EQ(std::find(selected.begin(), selected.end(), f["4"]), selected.end());
}

TEST(OutlineViewMouse, RectangleDraggedToTheBottomEdgeScrollsAndGrowsAcrossTheScrolledRows)
{
    // Sixty rows in a view 200 points high leave plenty of room to scroll, which the eight-row
    // fixture would not.
    ViewFixture f(QSize(400, 200));
    for (int i = 0; i < 60; ++i)
        f.child("root", std::to_string(i));
    f.show();
    QScrollBar* bar = f.pane()->scrollView()->verticalScrollBar();
    const QPoint start(200, 20);
    // Shift is held because the press lands on a row, and a Shift drag there draws a rectangle.
    QTest::mousePress(f.pane(), Qt::LeftButton, Qt::ShiftModifier, start);
    f.dragTo(QPoint(200, 60), Qt::ShiftModifier);
    ASSERT_TRUE(f.pane()->isSelectingByDragging());
    // Four points above the bottom of the pane the pointer is still inside it but near enough to
    // the edge to scroll.
    const QPoint edge(200, f.pane()->height() - 4);
    for (int i = 0; i < 5; ++i)
        f.dragTo(edge, Qt::ShiftModifier);
    // Each of the five moves at the edge scrolls by 40 points, 200 in all, although the pointer
    // itself stays in place. The earlier move to y 60 must add nothing.
    EXPECT_EQ(bar->value(), 5 * 4 * 10);
    QTest::mouseRelease(f.pane(), Qt::LeftButton, {}, edge);
    // Rows from the start point down to the pointer in the scrolled view are selected.
    const QRectF band = f.pane()->rectForSelectingByDragging();
    // The band is kept in document coordinates, so its top stays at the pressed y of 20 while the
    // view scrolls. Its bottom is the scroll offset plus the pointer's y: with a pane 200 points
    // high that would be 200 + 196 = 396. The band can still be read after the release.
    EXPECT_NEAR(band.top(), 20, 0.5);
    EXPECT_NEAR(band.bottom(), bar->value() + edge.y(), 0.5);
    EXPECT_GT(f.controller->selectedItems().size(), 15u);
}

TEST(OutlineViewMouse, ElevenPointsIsStillAClickAndShiftDragOnARowDrawsARectangle)
{
    MouseFixture f;
    const QPoint at = f.onHandle("1");
    QTest::mousePress(f.pane(), Qt::LeftButton, {}, at);
    // The offset is 11 on both axes, about 15.6 points in a straight line. A check on straight
    // distance with a limit of 12 would already take this for a drag.
    QTest::mouseMove(f.pane(), at + QPoint(11, 11));
    EXPECT_FALSE(f.pane()->isSelectingByDragging());
    QTest::mouseRelease(f.pane(), Qt::LeftButton, {}, at + QPoint(11, 11));
    // The release is 11 points away from the press but still completes a click on the pressed row.
    EXPECT_EQ(f.selected(), (std::vector<ControllerItem*> {f["1"]}));
    QTest::mousePress(f.pane(), Qt::LeftButton, Qt::ShiftModifier, at);
    // Twelve points along one axis are enough to start the rectangle, one more than the move
    // above.
    f.dragTo(at + QPoint(0, 12), Qt::ShiftModifier);
    EXPECT_TRUE(f.pane()->isSelectingByDragging());
    QTest::mouseRelease(f.pane(), Qt::LeftButton, Qt::ShiftModifier, at + QPoint(0, 12));
}

TEST(OutlineViewMouse, RowsAreFoundAtTheirEdges)
{
    MouseFixture f;
    const QRectF one = f.view->itemFrame(f["1"]);
    // A row owns its top edge but not its bottom edge, so the y shared by "1" and "2" belongs to
    // "2". With includeBottom the same y belongs to "1". A y above the first row finds nothing.
    const struct {
        double y;
        bool includeBottom;
        const char* row;
    } cases[] = {{one.top(), false, "1"}, {one.bottom() - 0.01, false, "1"}, {one.bottom(), false, "2"},
        {one.bottom(), true, "1"}, {-1, false, nullptr}};
    for (const auto& c : cases) {
        // The trace adds the y to a failure message, since all cases share one expectation.
        SCOPED_TRACE(c.y);
        ControllerItem* found = f.pane()->itemAtY(c.y, c.includeBottom);
        EXPECT_EQ(found, c.row ? static_cast<ControllerItem*>(f[c.row]) : nullptr);
    }
}

TEST(OutlineViewMouse, HitTestForDropsFindsTheFieldAndTheCharacter)
{
    MouseFixture f;
    OutlineViewItemCell* cell = f["4"]->outlineCell();
    // The text frame's y counts from the top of its row, so the row's y is added to get document
    // coordinates, which itemAtPoint takes.
    const QRectF text = cell->textFrame().translated(0, cell->itemFrame().y());
    YX_baseView::HitResult hit;
    // Right of the single character "4": index 1, caret one point wide at the text's end.
    EXPECT_EQ(f.pane()->itemAtPoint(QPointF(text.x() + 60, text.center().y()), hit), f["4"]);
    EXPECT_EQ(hit.field, FieldText);
    EXPECT_EQ(hit.column, ColumnOutline);
    EXPECT_EQ(hit.characterIndex, 1);
    EXPECT_EQ(f.pane()->dragDestCursorRect().width(), 1);
    EXPECT_GT(f.pane()->dragDestCursorRect().x(), text.x());
    // Left of the text (the handle) names no field; the row's bottom edge still answers the row.
    YX_baseView::HitResult beside;
    // The bottom edge of "4" is also the top edge of "5", so this point follows the inclusive rule
    // that itemAtY applies when includeBottom is true.
    EXPECT_EQ(f.pane()->itemAtPoint(QPointF(cell->handleFrame().x() + 1, cell->itemFrame().bottom()), beside),
        f["4"]);
    EXPECT_TRUE(beside.field.isNull());
    EXPECT_EQ(beside.characterIndex, -1);
    // With no field under the point, the rectangle reported is that of the whole row.
    EXPECT_EQ(beside.rect, cell->itemFrame());
    YX_baseView::HitResult nothing;
    const QRectF last = f.view->itemFrame(f.controller->displayedItemsArray().back());
    EXPECT_EQ(f.pane()->itemAtPoint(QPointF(10, last.bottom() + 10), nothing), nullptr);
}

TEST(OutlineViewMouse, HoverTracksTheHandleZoneAndPicksTheCursor)
{
    MouseFixture f;
    OutlineViewItemCell* two = f["2"]->outlineCell();
    // changeMouseCursor takes document coordinates, so the point is passed on without widgetPoint.
    const QPointF expander = two->handleFrameToExpand().center() + QPointF(0, two->itemFrame().y());
    f.pane()->changeMouseCursor(expander, {});
    EXPECT_TRUE(f.pane()->isMouseCursorOnHandle());
    EXPECT_TRUE(f.pane()->shouldDrawHandlesAndStatusIndicators());
    // A parent's handle zone is remembered, to be redrawn when the mouse leaves it.
    EXPECT_EQ(f.pane()->prevOnMouseRect(),
        QRectF(0, two->itemFrame().y(), two->checkboxFrame().x(), two->itemFrame().height()));
    // The cursor shows what a press would do, and "2" is expanded at this point.
    EXPECT_EQ(f.pane()->currentCursor(), ViewCursor::Collapse);
    OutlineViewItemCell* four = f["4"]->outlineCell();
    f.pane()->changeMouseCursor(four->textFrame().center() + QPointF(0, four->itemFrame().y()), {});
    EXPECT_FALSE(f.pane()->isMouseCursorOnHandle());
    EXPECT_EQ(f.pane()->currentCursor(), ViewCursor::IBeam);
    // Moving onto the text clears the remembered zone, so a null rectangle means that no handle
    // zone is waiting to be redrawn.
    EXPECT_TRUE(f.pane()->prevOnMouseRect().isNull());
    // Beside every row: the crosshair.
    const QRectF last = f.view->itemFrame(f.controller->displayedItemsArray().back());
    f.pane()->changeMouseCursor(QPointF(50, last.bottom() + 20), {});
    f.pane()->changeMouseCursor(
        four->textFrame().center() + QPointF(0, four->itemFrame().y()), Qt::ShiftModifier);
    EXPECT_EQ(f.pane()->currentCursor(), ViewCursor::Crosshair);
    EXPECT_EQ(f.pane()->currentCursor(), ViewCursor::Crosshair);
    // Going back to the expander puts the pane in the state where it draws the handles, as checked
    // above, so the hiding call has something to turn off.
    f.pane()->changeMouseCursor(expander, {});
    f.pane()->hideHandlesAndStatusIndicatorsIfNecessary();
    EXPECT_FALSE(f.pane()->shouldDrawHandlesAndStatusIndicators());
}

TEST(OutlineViewMouse, HandleExpandsAndCollapses)
{
    MouseFixture f;
    // Eight top-level rows and the two children of "2". Collapsing "2" takes away exactly the two
    // children, which gives the 8 below.
    ASSERT_EQ(f.controller->displayedItemsArray().size(), 10u);
    f.click(f.onExpander("2"));
    EXPECT_FALSE(f["2"]->boolForKey(QStringLiteral("expand"), FieldItem));
    EXPECT_EQ(f.controller->displayedItemsArray().size(), 8u);
    // The window records action names in order, so the last entry belongs to the click just made.
    EXPECT_EQ(f.window.actionNames.back(), QStringLiteral("Collapse"));
    f.click(f.onExpander("2"));
    EXPECT_TRUE(f["2"]->boolForKey(QStringLiteral("expand"), FieldItem));
    EXPECT_EQ(f.controller->displayedItemsArray().size(), 10u);
    EXPECT_EQ(f.window.actionNames.back(), QStringLiteral("Expand"));
    // With double clicks to expand, a single press only selects.
    f.window.preferences->setObject(Value(true), QStringLiteral("global.doubleClickToExpandParent"));
    f.click(f.onExpander("2"));
    EXPECT_TRUE(f["2"]->boolForKey(QStringLiteral("expand"), FieldItem));
    f.doubleClick(f.onExpander("2"));
    // "2" was still expanded after the single click, so one toggle by the double click leaves it
    // collapsed. If the first press of the pair toggled it as well, it would end up expanded
    // again.
    EXPECT_FALSE(f["2"]->boolForKey(QStringLiteral("expand"), FieldItem));
}

TEST(OutlineViewMouse, DeferredClickWhileEditingReachesTheCellOutsideTheFieldEditor)
{
    MouseFixture f;
    // No field is really opened for editing. The test window reports an edit of "0" through these
    // members, with the editor's frame lying over the text of that row in document coordinates.
    f.window.withEditor = true;
    f.window.editor.editing = f["0"];
    OutlineViewItemCell* cell = f["0"]->outlineCell();
    f.window.editorFrame = cell->textFrame().translated(0, cell->itemFrame().y());
    // A release inside the field editor is the editor's.
    QTest::mouseClick(f.pane(), Qt::LeftButton, Qt::ControlModifier, f.textPoint("0"));
    EXPECT_TRUE(f.selected().empty());
    // Elsewhere the deferred (command) click is delivered.
    QTest::mouseClick(f.pane(), Qt::LeftButton, Qt::ControlModifier, f.onHandle("4"));
    // Only "4" is selected, so the earlier click inside the editor's frame was not kept and
    // delivered late.
    EXPECT_EQ(f.selected(), (std::vector<ControllerItem*> {f["4"]}));
}

TEST(OutlineViewMouse, StatusIndicatorsActOrFallBackToSelection)
{
    ViewFixture f(QSize(500, 300));
    // The indicators are switched on and "1" is locked before show(), so the first layout already
    // reserves their space.
    f.document->setAttribute(Value(true), QStringLiteral("document.show_status_indicators"));
    for (int i = 0; i < 3; ++i)
        f.child("root", std::to_string(i));
    f["1"]->setObject(Value(true), KeyLock, FieldItem);
    f.show();
    OutlineViewItemCell* cell = f["1"]->outlineCell();
    // Without any width the indicator frames would be empty and the presses below would not test
    // them, so the test stops here.
    ASSERT_GT(cell->statusIndicatorFrame().width(), 0);
    const double outlineX = f.columns()->rectForIdentifier(ColumnOutline).x();
    auto press = [&](const QRectF& indicator) {
        // Indicator frames count from the column in x and from the row in y, like the expander's
        // frame, so both offsets are added.
        const QPointF at = indicator.center() + QPointF(outlineX, cell->itemFrame().y());
        QTest::mouseClick(f.pane(), Qt::LeftButton, {}, f.widgetPoint(at));
    };
    press(cell->lockIndicatorFrame());
    press(cell->bookmarkIndicatorFrame());
    press(cell->speakersNoteIndicatorFrame());
    // The lock press asks for "unlock" because the row was locked during setup. The calls are
    // compared in the order of the presses.
    EXPECT_EQ(f.window.flagCalls,
        (std::vector<QString> {QStringLiteral("unlock"), QStringLiteral("bookmark Bookmark"),
            QStringLiteral("speaker's note")}));
    // Of the three presses only the unlocking leaves an action name in the window.
    EXPECT_EQ(f.window.actionNames, (std::vector<QString> {QStringLiteral("Unlock")}));
    // An item without attribute items: the attribute indicator selects the row.
    press(cell->attributeIndicatorFrame());
    // The count stays at three, so the fourth press reached no flag command and ended as a
    // selection.
    EXPECT_EQ(f.window.flagCalls.size(), 3u);
    EXPECT_EQ(f.controller->selectedItems(), (std::vector<ControllerItem*> {f["1"]}));
}

TEST(OutlineViewMouse, ControlClickOpensTheMenuOfWhatIsUnderThePointer)
{
    MouseFixture f;
    // On macOS Qt reports the Control key as MetaModifier and Command as ControlModifier, so this
    // is the Control-click that stands for a right click.
    QTest::mouseClick(f.pane(), Qt::LeftButton, Qt::MetaModifier, f.textPoint("3"));
    ASSERT_EQ(f.window.menus.size(), 1u);
    EXPECT_EQ(f.window.menus.back(), OutlineMenu::Item);
    // Opening the menu also moves the cursor to the text that was pressed.
    EXPECT_EQ(f.controller->cursoredField(), FieldText);
    QTest::mouseClick(f.pane(), Qt::RightButton, {}, f.onExpander("2"));
    // The menu depends on the part of the row that was pressed: the text above gave the item menu,
    // the handle gives the tab menu, and the space below the rows gives the window menu.
    EXPECT_EQ(f.window.menus.back(), OutlineMenu::Tab);
    const QRectF last = f.view->itemFrame(f.controller->displayedItemsArray().back());
    QTest::mouseClick(f.pane(), Qt::RightButton, {}, f.widgetPoint(QPointF(50, last.bottom() + 30)));
    EXPECT_EQ(f.window.menus.back(), OutlineMenu::Window);
}

} // namespace
} // namespace ziv::test
