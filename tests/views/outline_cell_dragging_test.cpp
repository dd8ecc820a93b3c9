// The handle's hot zones, the expansion of a collapsed item under a hovering drag, and the
// layout record of the document preview.
#include "cell_test_support.h"

#include "model/AttributedItem.h"
#include "platform/text/Color.h"

#include <gtest/gtest.h>

using namespace ziv;
using namespace ziv::test;

// An unlabelled item is dragged by its handle, a labelled one by its label. The zones then follow
// from two questions: whether the item has a label, which empties the zone that selects, and
// whether it has children, without which the zone that expands is empty.
TEST(OutlineCellDragging, HotZonesOfTheHandle)
{
    CellTree tree;
    tree.child("root", "leaf");
    tree.child("root", "branch");
    tree.child("branch", "inside");
    tree.child("root", "labelledLeaf", labelled());
    tree.child("root", "labelledBranch", labelled());
    tree.child("labelledBranch", "inside2");
    tree.layout(300);
    struct Case {
        const char* item;
        bool dragIsLabel, selectEmpty, expandEmpty;
    } cases[] = {
        {"leaf", false, false, true},
        {"branch", false, false, false},
        {"labelledLeaf", true, true, true},
        {"labelledBranch", true, false, true},
    };
    for (const Case& c : cases) {
        OutlineViewItemCell* cell = tree.cell(c.item);
        const QRectF h = cell->handleFrame();
        EXPECT_EQ(cell->dragFrame() == cell->labelFrame(), c.dragIsLabel) << c.item;
        EXPECT_EQ(cell->handleFrameToSelect().width() == 0, c.selectEmpty) << c.item;
        EXPECT_EQ(cell->handleFrameToExpand().width() == 0, c.expandEmpty) << c.item;
        // Holds for the empty zones too: a zone without width still starts at the handle.
        EXPECT_EQ(cell->handleFrameToSelect().x(), h.x()) << c.item;
    }
    const QRectF h = tree.cell("branch")->handleFrame();
    // The handle of an unlabelled branch is 32 points wide and split in two: the left 16 drag, the
    // right 16 expand. The halves must not overlap, or one press would mean both.
    EXPECT_EQ(tree.cell("branch")->handleFrameToExpand(), QRectF(h.x() + 16, h.y(), 16, h.height()));
    EXPECT_EQ(tree.cell("branch")->dragFrame(), QRectF(h.x(), h.y(), 16, h.height()));
}

TEST(OutlineCellDragging, HoveringExpandsOnTheNinthHitAndFinishingCollapsesOnce)
{
    CellTree tree;
    // The offset of the outline within the view. Positions given to draggingOn include it, so hit
    // and miss below add 30 to the cell's own coordinates.
    tree.host.front = 30;
    tree.child("root", "branch");
    tree.child("branch", "inside");
    tree.child("root", "leaf");
    tree.layout(300);
    OutlineCellItem* branch = tree["branch"];
    OutlineViewItemCell* cell = branch->outlineCell();
    const QRectF d = cell->dragFrame();
    // The drag frame is 16 wide, which puts the hit 0.75 * 16 + 1 = 13 points into it, while the
    // miss is at its left edge. Being inside the frame is therefore not enough; the pointer has to
    // be towards the right.
    const QPointF hit(30 + d.x() + 0.75 * d.width() + 1, cell->itemFrame().y() + d.y() + 1);
    const QPointF miss(30 + d.x(), cell->itemFrame().y() + d.y() + 1);

    // Starts a new drag, so the eight hits that follow are counted from zero.
    cell->prepareDragging();
    for (int i = 1; i <= 8; ++i)
        EXPECT_FALSE(cell->draggingOn(hit)) << i;
    EXPECT_FALSE(cell->draggingOn(miss));
    EXPECT_EQ(cell->draggedCount(), 8) << "a miss neither counts nor resets";
    // The ninth hit: eight were counted before the miss, and the miss left them standing.
    EXPECT_TRUE(cell->draggingOn(hit));
    EXPECT_TRUE(branch->boolForKey(QStringLiteral("expand"), FieldItem));
    EXPECT_FALSE(cell->draggingOn(hit)) << "an expanded item never counts";

    // Returns true only when this drag had opened the item, and forgets that on the way. That is
    // why the second call below returns false and leaves an item opened by hand as it is.
    EXPECT_TRUE(cell->finishDragging());
    EXPECT_FALSE(branch->boolForKey(QStringLiteral("expand"), FieldItem));
    // The user expands it by hand; a later drag that ends must leave it open.
    branch->setBool(true, QStringLiteral("expand"), FieldItem);
    EXPECT_FALSE(cell->finishDragging());
    EXPECT_TRUE(branch->boolForKey(QStringLiteral("expand"), FieldItem));
    EXPECT_FALSE(cell->isExpandedByDragged());

    OutlineViewItemCell* leaf = tree.cell("leaf");
    leaf->prepareDragging();
    // Twelve hovers are more than the nine that open a branch, so a leaf is shown not to expand at
    // all.
    for (int i = 0; i < 12; ++i)
        EXPECT_FALSE(
            leaf->draggingOn(QPointF(30 + leaf->dragFrame().center().x(), leaf->itemFrame().y() + 2)));
}

TEST(OutlineCellPreview, RecordsFramesShapesAndCheckStates)
{
    CellTree tree;
    Columns columns;
    columns.addColumnWithIdentifier(QStringLiteral("column_1"), 80, QStringLiteral("text"), true, true,
        QString(), QString(), Value(QStringLiteral("One")));
    tree.host.columns = &columns;
    // Two label entries, the second one with a colour; the branch is given label number 1. The
    // test asks only that a handle colour is recorded, not which one.
    tree.host.labels = Array::create({Value(Dictionary::create()),
        Value(Dictionary::create(
            {{QStringLiteral("color"), Value(Color::colorWithCalibratedRed(1, 0, 0, 1))}}))});
    OutlineCellItem* branch = tree.child("root", "branch");
    tree.child("branch", "leaf");
    tree.attribute("branch", "attribute");
    branch->setObject(text(QStringLiteral("v")), KeyValue, QStringLiteral("column_1"));
    branch->setObject(text(QStringLiteral("c")), KeyValue, ColumnCheckbox);
    branch->setLabelNumber(1);
    tree.layout(300);

    const Ref<Dictionary> record = branch->outlineCell()->dictionaryForPreview();
    const Ref<Dictionary> item = record->dictionaryForKey(FieldItem);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->stringForKey(QStringLiteral("handle shape")), QStringLiteral("collapse"));
    EXPECT_EQ(
        item->objectForKey(QStringLiteral("text frame")).toRect(), branch->outlineCell()->textFrameNoBias());
    EXPECT_TRUE(item->objectForKey(QStringLiteral("handle color")).as<Color>());
    EXPECT_TRUE(
        record->dictionaryForKey(QStringLiteral("column_1"))->containsKey(QStringLiteral("cell frame")));
    // The item has a checkbox value, but that column is not among the columns. Its record may be
    // absent or present, as long as it holds no cell frame.
    EXPECT_FALSE(record->dictionaryForKey(ColumnCheckbox)
        && record->dictionaryForKey(ColumnCheckbox)->containsKey(QStringLiteral("cell frame")));
    branch->setBool(true, QStringLiteral("expand"), FieldItem);
    // The shape names the present state, not what a click would do: "collapse" while closed,
    // "expand" once open.
    EXPECT_EQ(branch->outlineCell()->handleShape(), QStringLiteral("expand"));
    EXPECT_EQ(tree.cell("leaf")->handleShape(), QStringLiteral("dot"));
    EXPECT_EQ(tree.cell("attribute")->handleShape(), QStringLiteral("square"));

    // The item's own check wins and gives 1. Without it, 3 checks in 5 boxes give the mixed state
    // -1, while 5 in 5 and 0 in 0 give 0: equal counts are not mixed.
    struct Case {
        bool check;
        int boxes, checks, state;
    } cases[] = {{false, 5, 3, -1}, {false, 5, 5, 0}, {true, 5, 3, 1}, {false, 0, 0, 0}};
    for (const Case& c : cases) {
        branch->setBool(c.check, KeyCheck, FieldItem);
        // The counts are written straight into the statistics, so no descendants with checkboxes
        // are needed.
        branch->setStatisticsObject(Value(c.boxes), StatCheckboxCount, FieldItem);
        branch->setStatisticsObject(Value(c.checks), StatCheckCount, FieldItem);
        EXPECT_EQ(branch->outlineCell()->checkboxState(), c.state) << c.boxes << " " << c.checks;
    }
}

TEST(OutlineCellCss, RightMarginFollowsTheLaidOutCellInNarrowAndWideColumns)
{
    CellTree tree;
    auto sheet = compiledStylesheet(Dictionary::create({{QStringLiteral("margin-right"), rule(30.0)}}));
    OutlineCellItem* item = tree.child("root", "a", sheet);
    auto columnsFor = [](double width) {
        return Dictionary::create({{ColumnOutline,
            Dictionary::create({{QStringLiteral("width"), width}, {QStringLiteral("visible"), true}})}});
    };
    // The margin is derived from the cell's last layout as well as from the width given here, so
    // the tree has to be laid out at the same width first.
    auto css = [&](double width) {
        return item->cssStringForClassName(
            QStringLiteral("k"), item->stylesheetArrayCache(), columnsFor(width));
    };
    tree.layout(400);
    EXPECT_TRUE(css(400).contains(QStringLiteral("margin-right: 30px;"))) << css(400).toStdString();
    // In a narrow column the text keeps 1.5 times its font size and pushes into the margin.
    tree.layout(60);
    // The text starts at 32, leaving 28 of the 60 points, less than the margin of 30. It keeps 1.5
    // * 12 = 18 points, ends at 50, and 10 are left for the margin.
    EXPECT_TRUE(css(60).contains(QStringLiteral("margin-right: 10px;"))) << css(60).toStdString();
}
