// The tree mode's cell beside the outline mode's cell of the same item: the status-indicator
// column in every row, labels set edge to edge with their text, the space below a comment in
// the comment's frame, and the item's columns stacked below each other.
#include "cell_test_support.h"
#include "model/Columns.h"
#include "model/ModelKeys.h"
#include "views/tree/TreeViewItemCell.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ziv::test {
namespace {

// The tree cell of an item of the tree, laid out as the first row under the root.
QSizeF layOutTreeRow(CellTree& tree, TreeViewItemCell& cell, float width)
{
    cell.updateStylesheetArrayCacheWithColumns();
    cell.recursiveUpdateCheckboxSizeWithItem(cell.item());
    // The parent's widest label is the tree mode's own: the outline mode's layout set it before.
    tree.root->outlineCell()->setMaxLabelWidth(0);
    cell.updateLabelSizeWithNumber(1, QString());
    cell.updateLayoutOfCellWithoutBias();
    return cell.layoutOutlineCellWithWidth(width, nullptr, false, cell.item(), tree.root);
}

TEST(TreeViewItemCell, KeepsTheStatusColumnAndSetsTheLabelAgainstTheText)
{
    CellTree tree;
    tree.host.attributes->setObject(Value(false), QStringLiteral("document.show_status_indicators"));
    OutlineCellItem* a = tree.child("root", "a", labelled());
    tree.layout(400);
    OutlineViewItemCell* outline = tree.cell("a");
    ASSERT_EQ(outline->statusIndicatorFrame().width(), 0);

    TreeViewItemCell cell(&tree.host, a);
    EXPECT_TRUE(cell.isTreeCell());
    EXPECT_EQ(a->outlineCell(), outline) << "the window, not the tree cell, points the item at it";
    layOutTreeRow(tree, cell, 400);
    const double t = cell.tabSize();
    EXPECT_EQ(cell.statusIndicatorFrame(), QRectF(0, 0, std::ceil(1.5 * t), t));
    EXPECT_DOUBLE_EQ(cell.handleFrame().x(), std::ceil(1.5 * t));
    // The outline mode leaves 4 points between a label and its text.
    EXPECT_DOUBLE_EQ(cell.labelFrame().width(), outline->labelFrame().width() - 4);
    EXPECT_DOUBLE_EQ(cell.textFrame().x(), cell.labelFrame().x() + cell.labelFrame().width());
    EXPECT_DOUBLE_EQ(cell.textFrame().x() + cell.textFrame().width(), 400);
}

TEST(TreeViewItemCell, TheCommentFrameTakesTheSpaceBelowTheComment)
{
    Ref<Dictionary> comment = Dictionary::create({{QStringLiteral("margin-bottom"), rule(7)}});
    CellTree tree;
    tree.host.attributes->setObject(Value(1), QStringLiteral("comment.display_mode"));
    OutlineCellItem* a = tree.child("root", "a", compiledStylesheet(nullptr, comment));
    a->setObject(text(QStringLiteral("a comment")), KeyValue, FieldComment);
    a->setBool(true, QStringLiteral("show"), FieldComment);
    tree.layout(400);
    OutlineViewItemCell* outline = tree.cell("a");
    ASSERT_GT(outline->commentFrame().height(), 0);

    TreeViewItemCell cell(&tree.host, a);
    const QSizeF size = layOutTreeRow(tree, cell, 400);
    EXPECT_DOUBLE_EQ(cell.commentFrame().height(), outline->commentFrame().height() + 7);
    EXPECT_DOUBLE_EQ(size.height(), outline->cellFrame().height()) << "the row is as high in both modes";
}

TEST(TreeViewItemCell, StacksTheColumnsBelowEachOtherRightOfTheLabel)
{
    CellTree tree;
    OutlineCellItem* a = tree.child("root", "a", compiledStylesheet(
        Dictionary::create({{QStringLiteral("margin-top"), rule(3)}})));
    TreeViewItemCell cell(&tree.host, a);
    layOutTreeRow(tree, cell, 400);
    const Ref<Array>& columns = tree.document->columns().columns();
    const QStringList identifiers {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
    for (const QString& name : identifiers)
        columns->addObject(Dictionary::create({{QStringLiteral("identifier"), name}}));
    auto identifier = [&](qsizetype i) { return identifiers.at(i); };
    cell.setColumnSize(identifier(0), QSizeF(100, 20));
    cell.setColumnSize(identifier(1), QSizeF(50, 10));

    OutlineViewItemCell::PartFrames f;
    cell.calculateLayoutInsideWithDocument(tree.document.get(), f);
    const double t = cell.tabSize();
    EXPECT_EQ(f.statusIndicator, QRectF(0, 3, std::ceil(1.5 * t), t));
    EXPECT_DOUBLE_EQ(f.handle.x(), f.statusIndicator.width() + (cell.isLabelled() ? 0 : t));
    EXPECT_DOUBLE_EQ(f.checkbox.x(), f.handle.x() + f.handle.width());
    EXPECT_DOUBLE_EQ(f.text.x(), f.label.x() + f.label.width());
    EXPECT_DOUBLE_EQ(f.comment.x(), f.text.x());
    const QHash<QString, QRectF>& stacked = cell.layoutDictionaryTree();
    EXPECT_EQ(stacked.value(identifier(0)), QRectF(f.text.x(), 3, 100, 20));
    EXPECT_EQ(stacked.value(identifier(1)), QRectF(f.text.x(), 26, 50, 10));
    // A column without a size stored takes no room.
    EXPECT_EQ(stacked.value(identifier(2)), QRectF(f.text.x(), 39, 0, 0));
}

} // namespace
} // namespace ziv::test
