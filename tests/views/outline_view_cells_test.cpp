// The cells beside the outline column: the check box (its state, its box and the larger area a
// press toggles it in) and text columns (which presses select, move the cursor or edit).
#include "outline_view_support.h"

#include "views/outlineview/ColumnCells.h"

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

// Checks how the cells beside the outline column answer to item state and to mouse presses. The
// first test gives an item a check flag and two counts and reads the state back without a mouse.
// The two fixtures then put columns next to the outline column, create four rows and show the
// view, so that clicks can be sent to points worked out from a column's rectangle and a row's
// frame. Outcomes are read from the item's flag, the window's action names, and the controller's
// cursor and selection.
TEST(OutlineViewCells, CheckboxStateFromTheFlagAndTheFamilyCounts)
{
    ViewFixture f;
    OutlineCellItem* item = f.child("root", "x");
    // A set flag gives 1 whatever the counts say. Without it, 2 checks among 4 boxes give the
    // mixed state -1, while 4 of 4 still gives 0: a complete count does not stand in for the
    // item's own flag. No boxes with 3 checks also gives 0.
    const struct {
        bool checked;
        int boxes, checks, state;
    } cases[] = {{true, 4, 2, 1}, {true, 0, 0, 1}, {false, 4, 2, -1}, {false, 4, 4, 0}, {false, 0, 3, 0},
        {false, 4, 0, 0}};
    for (const auto& c : cases) {
        item->setObject(Value(c.checked), KeyCheck, FieldItem);
        item->setStatisticsObject(Value(c.boxes), QStringLiteral("checkbox count"), FieldItem);
        item->setStatisticsObject(Value(c.checks), QStringLiteral("check count"), FieldItem);
        EXPECT_EQ(QUR_column_cell_checkbox::checkboxState(item), c.state) << c.checked << c.boxes << c.checks;
    }
}

struct CheckboxColumn : ViewFixture {
    CheckboxColumn()
        : ViewFixture(QSize(500, 300))
    {
        columns()->addColumnWithIdentifier(ColumnCheckbox, 30, QStringLiteral("checkbox"), true, true,
            ColumnOutline, QString(), Value(QStringLiteral("Done")));
        for (int i = 0; i < 4; ++i)
            child("root", std::to_string(i));
        show();
    }
    // A point of the cell, measured from the cell's top-left corner.
    QPoint inCell(const std::string& name, QPointF local) const
    {
        // The column's rectangle supplies just the x, since its y and height are 0; the y has to
        // come from the row's frame.
        const QRectF column = columns()->rectForIdentifier(ColumnCheckbox);
        return widgetPoint(QPointF(column.x(), view->itemFrame((*this)[name]).y()) + local);
    }
};

TEST(OutlineViewCells, CheckboxTogglesInsideItsPressAreaOnly)
{
    CheckboxColumn f;
    OutlineViewItemCell* cell = f["1"]->outlineCell();
    const double t = cell->tabSize();
    const QRectF box = QUR_column_cell_checkbox::boxRect(f["1"], 30);
    // The box is a square of the tab size, centred in the 30-point column: a tab size of 16 would
    // put it from x 7 to 23.
    EXPECT_EQ(box, QRectF((30 - t) * 0.5, cell->spaceBefore(), t, t));
    // 3 points outside the box still toggles; 5 points outside does not.
    QTest::mouseClick(
        f.pane(), Qt::LeftButton, {}, f.inCell("1", box.topLeft() - QPointF(3, 0) + QPointF(0, t / 2)));
    EXPECT_TRUE(f["1"]->boolForKey(KeyCheck, FieldItem));
    EXPECT_EQ(f.window.actionNames.back(), QStringLiteral("Check"));
    QTest::mouseClick(f.pane(), Qt::LeftButton, {}, f.inCell("1", box.center()));
    EXPECT_FALSE(f["1"]->boolForKey(KeyCheck, FieldItem));
    EXPECT_EQ(f.window.actionNames.back(), QStringLiteral("Uncheck"));
    // The flag is already clear, so the count of action names is kept too: an ignored press must
    // not register an action either.
    const size_t names = f.window.actionNames.size();
    QTest::mouseClick(f.pane(), Qt::LeftButton, {}, f.inCell("1", QPointF(box.x() - 5, box.center().y())));
    EXPECT_FALSE(f["1"]->boolForKey(KeyCheck, FieldItem));
    EXPECT_EQ(f.window.actionNames.size(), names);
    // The pointing hand shows over the box itself, not over the larger press area.
    CheckboxColumn& g = f;
    QUR_column_cell* checkbox = g.columns()->columnCellForIdentifier(ColumnCheckbox);
    Ref<Dictionary> column = g.columns()->columnsDictionary()->dictionaryForKey(ColumnCheckbox);
    EXPECT_EQ(checkbox->mouseCursorForItem(f["1"], box.center(), column, {}), ViewCursor::PointingHand);
    // Two points left of the box is inside the press area, as 3 points still toggled above, yet
    // the cursor there is not the hand.
    EXPECT_EQ(
        checkbox->mouseCursorForItem(f["1"], box.topLeft() - QPointF(2, 0), column, {}), ViewCursor::Rev);
    EXPECT_EQ(checkbox->mouseCursorForItem(f["1"], QPointF(1, 1), column, Qt::ShiftModifier),
        ViewCursor::Crosshair);
}

TEST(OutlineViewCells, CheckboxPressesAreIgnoredInALockedDocument)
{
    CheckboxColumn f;
    struct LockedWindow : TestWindow {
        bool isDocumentLocked() const override { return true; }
    };
    // A view over the same document in a locked window: the press changes nothing.
    LockedWindow locked;
    QUR_column_cell* checkbox = f.columns()->columnCellForIdentifier(ColumnCheckbox);
    ControllerOutlinerView lockedView(f.controller.get(), &locked, &f.host);
    // The cell is called directly with the box's centre, a point that toggles in an unlocked
    // window, so an unchanged flag can be put down to the lock.
    checkbox->clickItem(f["2"], QUR_column_cell_checkbox::boxRect(f["2"], 30).center(),
        f.columns()->columnsDictionary()->dictionaryForKey(ColumnCheckbox), CellEvent {});
    EXPECT_FALSE(f["2"]->boolForKey(KeyCheck, FieldItem));
    // Locals are destroyed in reverse order, so lockedView goes before the fixture; the columns
    // are handed back to the fixture's own view first.
    f.columns()->setViewController(f.view.get());
}

struct TextColumns : ViewFixture {
    TextColumns()
        : ViewFixture(QSize(600, 300))
    {
        // The serial number goes to the left of the outline column and the level to its right: the
        // first neighbour argument names the column to the right, the second the one to the left.
        columns()->addColumnWithIdentifier(ColumnSerialNumber, 40, QStringLiteral("text"), false, true,
            ColumnOutline, QString(), Value(QStringLiteral("#")));
        columns()->addColumnWithIdentifier(ColumnLevel, 40, QStringLiteral("text"), false, true, QString(),
            ColumnOutline, Value(QStringLiteral("Level")));
        for (int i = 0; i < 4; ++i)
            child("root", std::to_string(i));
        show();
    }
    QPoint inColumn(const QString& identifier, const std::string& name) const
    {
        const QRectF column = columns()->rectForIdentifier(identifier);
        return widgetPoint(QPointF(column.center().x(), view->itemFrame((*this)[name]).center().y()));
    }
};

TEST(OutlineViewCells, NonEditableColumnsMoveTheCursorAndTheSerialNumberSelectsTheRow)
{
    TextColumns f;
    // Row 0 is selected first, so that the next press can be seen to move the cursor to row 2
    // while the selection stays behind.
    f.controller->selectFieldOneByOne(QString(), f["0"]);
    QTest::mouseClick(f.pane(), Qt::LeftButton, {}, f.inColumn(ColumnLevel, "2"));
    EXPECT_EQ(f.controller->itemAtCursor(), f["2"]);
    EXPECT_EQ(f.controller->cursoredField(), ColumnLevel);
    EXPECT_EQ(f.controller->selectedItems(), (std::vector<ControllerItem*> {f["0"]}));
    QTest::mouseClick(f.pane(), Qt::LeftButton, {}, f.inColumn(ColumnSerialNumber, "3"));
    EXPECT_EQ(f.controller->selectedItems(), (std::vector<ControllerItem*> {f["3"]}));
    EXPECT_EQ(f.controller->itemAtCursor(), f["3"]);
    // Command toggles the cell's entry, in any column.
    QTest::mouseClick(f.pane(), Qt::LeftButton, Qt::ControlModifier, f.inColumn(ColumnLevel, "1"));
    // Qt reports the Command key as ControlModifier on macOS. The first such press selects the
    // Level field of row 1, the second deselects it.
    EXPECT_TRUE(f.controller->isFieldSelected(ColumnLevel, f["1"]));
    QTest::mouseClick(f.pane(), Qt::LeftButton, Qt::ControlModifier, f.inColumn(ColumnLevel, "1"));
    EXPECT_FALSE(f.controller->isFieldSelected(ColumnLevel, f["1"]));
}

} // namespace
} // namespace ziv::test
