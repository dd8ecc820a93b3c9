// Where fields lie, scrolling an item into view (with undo), and redisplay in every pane.
#include "undo_harness.h"

namespace ziv::test {

namespace {

// Forty items, rows 20 points tall; the pane shows 200 points.
void fortyItems(ControllerFixture& f)
{
    f.children("root", "a", 40);
    f.relayout();
}

} // namespace

TEST(FieldGeometry, RectanglesOfFields)
{
    ControllerFixture f;
    fortyItems(f);
    auto& c = *f.controller;
    ControllerItem* item = f["a3"]; // row at y 40; outline column from x 40
    EXPECT_EQ(c.rectForField(FieldText, item), QRectF(56.0, 40.0, 300.0, 20.0));
    EXPECT_EQ(c.rectForField(QString(), item), QRectF(42.0, 40.0, 314.0, 20.0)); // handle and text
    EXPECT_EQ(c.rectForField(QStringLiteral("_column_note"), item), QRectF(440.0, 40.0, 120.0, 20.0));
    f.owner.pane.visible = QRectF(10.0, 0.0, 300.0, 200.0);
    EXPECT_EQ(c.rectForField(ColumnSerialNumber, item), QRectF(10.0, 40.0, 300.0, 20.0));
    // Comments in the comment pane: the comment is the whole row.
    EXPECT_EQ(c.rectForField(FieldComment, item), QRectF(0.0, 40.0, RowWidth, 20.0));
    f.document->setAttribute(1, QStringLiteral("comment.display_mode"));
    item->setObjectDirectly(true, QStringLiteral("show"), FieldComment);
    EXPECT_EQ(c.rectForField(FieldComment, item), QRectF(56.0, 60.0, 300.0, 0.0));

    // The column at the cursor: the outline column without a cursored field.
    EXPECT_EQ(c.cursoredColumnOrigin(), 40.0f);
    c.setCursoredItemPointer(f.pointer("a3"), false);
    c.setCursoredField(QStringLiteral("_column_note"));
    EXPECT_EQ(c.cursoredColumnOrigin(), 440.0f);
    EXPECT_EQ(c.cursoredFieldRectForItem(item), QRectF(442.0, 41.0, 116.0, 18.0));
    c.setCursoredField(QString());
    EXPECT_EQ(c.cursoredFieldRectForItem(item), QRectF());
}

// A field out of sight comes to the middle of the pane, with undo; one partly in sight is not
// moved vertically; while scrolling is inhibited nothing happens, not even a redisplay.
TEST(FieldGeometry, MakingAnItemVisible)
{
    ControllerFixture f;
    fortyItems(f);
    auto& c = *f.controller;
    c.setCursoredItemPointer(f.pointer("a1"), false);
    c.setCursoredField(FieldText);
    FakeDrawingView& pane = f.owner.pane;
    f.owner.undo.removeAllActions();

    pane.visible = QRectF(0.0, 400.0, RowWidth, 200.0);
    f.userEvent([&] { c.makeItemVisible(f["a3"]); }); // row at 40, above the view
    ASSERT_EQ(pane.scrolledTo.size(), 1u);
    EXPECT_EQ(pane.scrolledTo.back(), QPointF(0.0, 0.0)) << "40 - 100 clamps at 0";
    f.userEvent([&] { c.makeItemVisible(f["a31"]); }); // row at 600
    EXPECT_EQ(pane.scrolledTo.back(), QPointF(0.0, 500.0));
    f.owner.undo.undo();
    EXPECT_EQ(pane.visible.topLeft(), QPointF(0.0, 0.0));

    pane.visible = QRectF(0.0, 50.0, RowWidth, 200.0);
    pane.scrolledTo.clear();
    c.makeItemVisible(f["a3"]); // 40-60 meets 50-250
    EXPECT_TRUE(pane.scrolledTo.empty());

    ControllerFixture g;
    fortyItems(g);
    g.controller->setCursoredField(FieldText);
    g.controller->changeActiveTextTo(g["a2"], FieldText);
    g.controller->setEditing(false, g.pointer("a2"));
    g.owner.pane.visible = QRectF(0.0, 400.0, RowWidth, 200.0);
    g.owner.pane.scrolledTo.clear();
    g.controller->reactivatePreviousEditingText();
    EXPECT_TRUE(g.owner.pane.scrolledTo.empty()) << "reactivating an edit never scrolls";
}

TEST(FieldGeometry, RedisplayInAllPanes)
{
    ControllerFixture f;
    fortyItems(f);
    auto& c = *f.controller;
    FakeDrawingView second;
    second.visible = QRectF(0.0, 600.0, RowWidth, 200.0);
    f.owner.panes.push_back(&second);
    f.owner.pane.visible = QRectF(0.0, 0.0, 320.0, 200.0);

    c.displayInItem(f["a2"], ColumnSerialNumber); // the whole visible row, grown by a point
    ASSERT_EQ(f.owner.pane.marked.size(), 1u);
    EXPECT_EQ(f.owner.pane.marked.back(), QRectF(-1.0, 19.0, 322.0, 22.0));
    EXPECT_TRUE(second.marked.empty()) << "a pane that does not show the row is left alone";
    EXPECT_EQ(f.owner.pane.drawn.size(), 1u);

    // The same rectangle again is only marked.
    c.displayInItem(f["a2"], ColumnSerialNumber);
    EXPECT_EQ(f.owner.pane.marked.size(), 2u);
    EXPECT_EQ(f.owner.pane.drawn.size(), 1u);

    c.displayInItem(f["a31"], QStringLiteral("_column_note"));
    EXPECT_EQ(second.marked.back(), QRectF(439.0, 599.0, 122.0, 22.0));
    c.displayInItem(nullptr, FieldText);
    EXPECT_EQ(second.marked.size(), 1u);

    const int disables = f.owner.flushDisables;
    c.redrawStatusIndicatorForItem(f["a1"]);
    EXPECT_EQ(f.owner.flushDisables, disables + 1);
    EXPECT_FALSE(f.owner.flushDisabled);
}

} // namespace ziv::test
