// Layout of one outline row: metrics from the stylesheet, the places of status indicators,
// handle, checkbox, label and text, text and comment widths, shared sibling widths, minimum
// offsets, row and descendants frames and line numbers.
#include "cell_test_support.h"

#include "model/ModelKeys.h"
#include "views/outline/OutlineCellFrames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace ziv;
using namespace ziv::test;

namespace {

Ref<Dictionary> formats(std::initializer_list<std::pair<QString, Value>> entries)
{
    return Dictionary::create(entries);
}

} // namespace

TEST(OutlineCellLayout, MetricsComeFromTheStylesheetWithDefaultsAndClamping)
{
    // The second argument of rule is the origin that a margin is measured from; left out, it reads
    // as 0. The last two origins are chosen because 65535 and -65537 would both turn into -1 if
    // they were simply cut to 16 bits. They end at the limits of that range, 32767 and -32768.
    struct Case {
        const char* name;
        Ref<Dictionary> item;
        float tab, left;
        int leftMode;
        float right, before;
    } cases[] = {
        {"no rules", nullptr, 16, 16, 0, 0, 0},
        {"handle height and margins",
            formats({{QStringLiteral("handle-height"), rule(20.0)},
                {QStringLiteral("margin-left"), rule(30.0, -1)}, {QStringLiteral("margin-right"), rule(5.0)},
                {QStringLiteral("margin-top"), rule(3.0)}}),
            20, 30, -1, 5, 3},
        {"negative lengths become 0",
            formats({{QStringLiteral("margin-left"), rule(-4.0)},
                {QStringLiteral("margin-right"), rule(-1.0)}, {QStringLiteral("margin-top"), rule(-2.0)}}),
            16, 0, 0, 0, 0},
        // An origin is only ever told apart as -1 or not: one beyond what the cell keeps is held
        // at the nearest it can, never wrapped round to -1.
        {"origin 65535", formats({{QStringLiteral("margin-left"), rule(30.0, 65535)}}), 16, 30, 32767, 0, 0},
        {"origin -65537", formats({{QStringLiteral("margin-left"), rule(30.0, -65537)}}), 16, 30, -32768, 0, 0},
    };
    for (const Case& c : cases) {
        CellTree tree;
        // No layout is run: the metrics are there as soon as the item has been created with its
        // stylesheet.
        OutlineViewItemCell* cell = tree.child("root", "a", compiledStylesheet(c.item))->outlineCell();
        EXPECT_EQ(cell->tabSize(), c.tab) << c.name;
        EXPECT_EQ(cell->leftIndent(), c.left) << c.name;
        EXPECT_EQ(cell->leftIndentModeForItem(), c.leftMode) << c.name;
        EXPECT_EQ(cell->rightInset(), c.right) << c.name;
        EXPECT_EQ(cell->spaceBefore(), c.before) << c.name;
    }
}

TEST(OutlineCellLayout, TopItemPartsStandLeftToRight)
{
    struct Case {
        // The parts stand edge to edge, so each x is the sum of the widths before it. In the first
        // row the indicators take 24, the handle 16 (to 40), the checkbox 16 (to 56) and the label
        // 20 (to 76). A leaf without label leaves 16 empty before its handle, where a branch has
        // the left half of its double handle; both end at 56. The connection lane takes 70, and
        // only when it is switched on and there are connections.
        const char* name;
        bool indicators, connections, showConnections, labelled, checkbox, children;
        double s, h, hw, b, l, x;
    } cases[] = {
        // S.x, H.x, H.width, B.x, L.x, X.x
        {"labelled, own checkbox, parent's widest label 20", true, false, false, true, true, false, 0, 24, 16,
            40, 56, 76},
        {"leaf without label keeps an empty slot", true, false, false, false, false, false, 0, 40, 16, 56, 56,
            56},
        {"branch without label has a double handle", true, false, false, false, false, true, 0, 24, 32, 56,
            56, 56},
        {"indicators hidden", false, false, false, true, false, false, 0, 0, 16, 16, 16, 36},
        {"connection lane only with connections", false, true, true, true, false, false, 0, 70, 16, 86, 86,
            106},
        {"lane switched on without connections", false, false, true, true, false, false, 0, 0, 16, 16, 16,
            36},
    };
    for (const Case& c : cases) {
        CellTree tree;
        tree.host.attributes->setBool(c.indicators, QStringLiteral("document.show_status_indicators"));
        tree.host.attributes->setBool(c.showConnections, QStringLiteral("window.show_connection"));
        tree.host.connections = c.connections;
        OutlineCellItem* item = tree.child("root", "a", c.labelled ? labelled() : compiledStylesheet());
        if (c.checkbox)
            item->setHasCheckbox(true);
        // A single child is enough to turn the item into a branch with the double handle.
        if (c.children)
            tree.child("a", "a1");
        tree.layout(400);
        OutlineViewItemCell* cell = item->outlineCell();
        if (c.labelled) {
            // The widest label among the siblings is what every sibling reserves.
            tree.root->outlineCell()->setMaxLabelWidth(20);
            // Only this row is laid out again, so that it picks up the width of 20 just set on its
            // parent. The expected positions then do not depend on how wide the font draws the
            // label.
            cell->layoutOutlineCellWithWidth(400, nullptr, false, item, tree.root);
        }
        EXPECT_EQ(cell->statusIndicatorFrame().x(), c.s) << c.name;
        EXPECT_EQ(cell->handleFrame().x(), c.h) << c.name;
        EXPECT_EQ(cell->handleFrame().width(), c.hw) << c.name;
        EXPECT_EQ(cell->checkboxFrame().x(), c.b) << c.name;
        EXPECT_EQ(cell->labelFrame().x(), c.l) << c.name;
        EXPECT_EQ(cell->textFrame().x(), c.x) << c.name;
    }
}

// The switches are read from the document's attributes as they are at each layout: a change made
// in the same attributes shows at the next layout, whichever rows were laid out before it.
TEST(OutlineCellLayout, SwitchesChangedInPlaceShowAtTheNextLayout)
{
    CellTree tree;
    tree.host.connections = true;
    OutlineCellItem* item = tree.child("root", "a", labelled());
    // The indicators add 24 and the lane 70, together 94. The text follows 32 later in each step,
    // 16 for the handle and 16 for the label, so only the switches move it.
    struct Step {
        const char* name;
        bool indicators, showConnections;
        double h, x;
    } steps[] = {
        {"indicators shown", true, false, 24, 56},
        {"indicators hidden", false, false, 0, 32},
        {"connection lane on", false, true, 70, 102},
        {"both", true, true, 94, 126},
        {"both off again", false, false, 0, 32},
    };
    // One tree goes through all the steps, and the last repeats the second: a value kept from an
    // earlier layout would show as a wrong position.
    for (const Step& step : steps) {
        tree.host.attributes->setBool(step.indicators, QStringLiteral("document.show_status_indicators"));
        tree.host.attributes->setBool(step.showConnections, QStringLiteral("window.show_connection"));
        tree.layout(400);
        OutlineViewItemCell* cell = item->outlineCell();
        EXPECT_EQ(cell->handleFrame().x(), step.h) << step.name;
        EXPECT_EQ(cell->textFrame().x(), step.x) << step.name;
    }
    // Another document's attributes, with other switches, are read as its own.
    CellTree other;
    other.host.attributes->setBool(true, QStringLiteral("document.show_status_indicators"));
    OutlineCellItem* otherItem = other.child("root", "b", labelled());
    other.layout(400);
    EXPECT_EQ(otherItem->outlineCell()->handleFrame().x(), 24);
    // Laying out the first tree after the other must give 0 again, not the 24 that the other
    // document's switches produce.
    tree.layout(400);
    EXPECT_EQ(item->outlineCell()->handleFrame().x(), 0);
}

// A right margin is measured from the parent's text, or from the column's edge when its origin is
// -1. With a column of 300 the top row ends at 290, its child at 290 - 25 = 265, and the row with
// the other origin at 295, beyond its own parent.
TEST(OutlineCellLayout, TextWidthsFollowTheColumnOrTheParent)
{
    CellTree tree;
    tree.child("root", "top", compiledStylesheet(formats({{QStringLiteral("margin-right"), rule(10.0)}})));
    tree.child("top", "child", compiledStylesheet(formats({{QStringLiteral("margin-right"), rule(25.0)}})));
    tree.child(
        "top", "outer", compiledStylesheet(formats({{QStringLiteral("margin-right"), rule(5.0, -1)}})));
    tree.layout(300);
    const QRectF top = tree.cell("top")->textFrame();
    const QRectF child = tree.cell("child")->textFrame();
    EXPECT_EQ(top.right(), 300 - 10) << "a top row ends at the column's edge less its margin";
    EXPECT_EQ(child.x(), top.x() + 16) << "a child's text starts its left margin in from its parent's";
    EXPECT_EQ(child.right(), top.right() - 25) << "a child ends where its parent ends, less its margin";
    EXPECT_EQ(tree.cell("outer")->textFrame().right(), 300 - 5) << "a right margin from the outline's edge";

    // Never narrower than one and a half times the font size.
    tree.layout(40);
    // The default font size is 12, so the least width is 1.5 * 12 = 18. It holds even where the
    // margins leave less than that, and the text then runs past them.
    EXPECT_EQ(tree.cell("child")->textFrame().width(), 18);
    EXPECT_EQ(tree.cell("top")->textFrame().width(), 18);
}

TEST(OutlineCellLayout, ZoomDoesNotChangeTheUnzoomedFrames)
{
    CellTree tree;
    tree.child("root", "a")
        ->setObject(text(QStringLiteral("a text that wraps over several lines here")), KeyValue, FieldText);
    tree.layout(120);
    const QRectF before = tree.cell("a")->textFrame();
    // Changed in the same attributes that the first layout read, with the column width left alone,
    // so the zoom is the only difference between the two layouts.
    tree.host.attributes->setDouble(2.0, QStringLiteral("editor.scaling_factor"));
    tree.layout(120);
    EXPECT_EQ(tree.cell("a")->textFrame(), before);
    // Shows that the text really wrapped. On a single line the comparison above would say nothing
    // about line breaks moving with the zoom.
    EXPECT_GT(before.height(), 30);
}

TEST(OutlineCellLayout, SiblingsShareTheWidestLabelAndCheckbox)
{
    CellTree tree;
    // Ten numbered siblings: "10." is wider than "1." and all take its width.
    OutlineCellItem* a = tree.child("root", "a", labelled());
    for (int i = 2; i <= 10; ++i)
        tree.child("root", "b" + std::to_string(i), labelled());
    // Only the first sibling has a checkbox, yet the text of all of them must move by its width to
    // stay aligned.
    a->setHasCheckbox(true);
    tree.layout(400);
    // The layout writes the numbers into the label field, so the text can be read only after it.
    EXPECT_EQ(tree["b10"]->objectForKeyDirectly(KeyValue, FieldLabel).as<AttributedString>()->string(),
        QStringLiteral("10."));
    EXPECT_GT(tree.cell("a")->labelFrame().width(), 20);
    EXPECT_EQ(tree.cell("a")->labelFrame().width(), tree.cell("b10")->labelFrame().width());
    EXPECT_EQ(tree.cell("a")->textFrame().x(), tree.cell("b5")->textFrame().x());

    EXPECT_EQ(tree.cell("a")->checkboxFrame().size(), QSizeF(16, 16));
    // The width is reserved but the height is 0, so a sibling without a checkbox lines up and
    // still has nothing to draw there.
    EXPECT_EQ(tree.cell("b2")->checkboxFrame().size(), QSizeF(16, 0)) << "room without a box";

    // With the checkbox column shown, no item reserves room in the outline column.
    Columns columns;
    columns.addColumnWithIdentifier(ColumnCheckbox, 20, QStringLiteral("checkbox"), false, true, QString(),
        QString(), Value(QStringLiteral("")));
    // Takes effect at the next layout, which reads the columns from the host. The same item that
    // had a box 16 wide now gets none in the outline column.
    tree.host.columns = &columns;
    tree.layout(400);
    EXPECT_EQ(tree.cell("a")->checkboxFrame().width(), 0);
    // The stylesheet preview never shows one.
    tree.host.columns = nullptr;
    // With this off the tree is laid out as a preview. The columns are taken away first, so that
    // it is not the checkbox column that removes the box.
    tree.host.outliner = false;
    tree.layout(400);
    EXPECT_EQ(tree.cell("a")->checkboxFrame().width(), 0);
}

// With origin -1 the text stands 4 points from the outline's edge, and the parts before it would
// begin at a negative x. The raw frame keeps that position; the root remembers the smallest
// origin, and the displayed frames are shifted by it.
TEST(OutlineCellLayout, LeftMarginFromTheOutlineEdgeIsShiftedIntoView)
{
    CellTree tree;
    tree.child("root", "top");
    OutlineCellItem* child = tree.child("top", "child",
        compiledStylesheet(formats({{QStringLiteral("margin-left"), rule(4.0, -1)}}), nullptr, 12, 2));
    tree.layout(400);
    OutlineViewItemCell* cell = child->outlineCell();
    EXPECT_LT(cell->handleFrameNoBias().x(), 0) << "handle and label stand left of the margin";
    EXPECT_LT(tree.root->outlineCell()->minOutlineOrigin(), 0);
    // The indicators are the leftmost part, so they are the first to leave the view if the shift
    // is too small.
    EXPECT_GE(cell->statusIndicatorFrame().x(), 0);
    EXPECT_GE(cell->handleFrame().x(), 0) << "the displayed layout shifts everything into view";
}

TEST(OutlineCellLayout, RowsGrowTheirAncestorsDescendantsFramesAndCountLines)
{
    CellTree tree;
    tree.child("root", "parent");
    tree.child("parent", "child")->setObject(text(QStringLiteral("one\ntwo\nthree")), KeyValue, FieldText);
    tree.child("child", "grandchild");
    tree.layout(300);
    OutlineViewItemCell* parent = tree.cell("parent");
    OutlineViewItemCell* child = tree.cell("child");
    OutlineViewItemCell* grandchild = tree.cell("grandchild");
    // The frame runs from the first descendant's top to the last one's bottom, over all levels:
    // the parent's ends with the grandchild, not with its own child.
    EXPECT_EQ(parent->descendantsFrame().top(), child->itemFrame().top());
    EXPECT_EQ(parent->descendantsFrame().bottom(), grandchild->itemFrame().bottom());
    // The left edge is taken from the checkbox's place, not from the handle, which stands further
    // left.
    EXPECT_EQ(parent->descendantsFrame().left(), child->checkboxFrame().x());
    EXPECT_EQ(child->descendantsFrame().top(), grandchild->itemFrame().top());

    // A reset parent frame is empty until a child's row arrives.
    parent->setItemFrame(parent->itemFrame());
    // Setting a row's own frame, even to the same value, drops what its descendants had added. A
    // row must therefore get its frame before its children's rows are laid out, or their part is
    // lost.
    EXPECT_LE(parent->descendantsFrame().width(), 0);

    EXPECT_EQ(tree.cell("parent")->startLineNumber(), 0);
    // Lines count from 0 and run on through the displayed rows: the parent has one, so its child
    // starts at 1 and the grandchild at 1 + 3 = 4.
    EXPECT_EQ(child->startLineNumber(), 1);
    EXPECT_EQ(grandchild->startLineNumber(), 4) << "three lines of the child";
    // Returns the number for the next row, the given start plus the item's own lines: 10 + 3 = 13.
    // The grandchild's line is not included.
    EXPECT_EQ(child->setLineNumberWith(10), 13);
}

TEST(OutlineCellLayout, CommentsShowInlineByDisplayModeAndFlag)
{
    CellTree tree;
    OutlineCellItem* item = tree.child("root", "a");
    item->setObject(text(QStringLiteral("a comment")), KeyValue, FieldComment);
    // The flag alone is not enough. While comments are displayed in the pane, the inline frame
    // stays at height 0 even with it set.
    item->setBool(true, QStringLiteral("show"), FieldComment);
    tree.layout(300);
    EXPECT_EQ(tree.cell("a")->commentFrame().height(), 0) << "comments in the pane";
    tree.host.attributes->setInteger(1, QStringLiteral("comment.display_mode"));
    tree.layout(300);
    const OutlineViewItemCell* cell = tree.cell("a");
    EXPECT_GT(cell->commentFrame().height(), 10);
    // The comment begins exactly where the text ends, and the row's cell grows to its end; a gap
    // or overlap here would misplace the rows that follow.
    EXPECT_EQ(cell->commentFrame().top(), cell->textFrame().bottom());
    EXPECT_EQ(cell->cellFrame().bottom(), cell->commentFrame().bottom());
}

TEST(OutlineCellLayout, PrintingWithoutItemsKeepsOnlyTheComment)
{
    CellTree tree;
    OutlineCellItem* item = tree.child("root", "a");
    item->setObject(text(QStringLiteral("a comment")), KeyValue, FieldComment);
    // Both level limits are far above the depth of this tree, so neither hides anything; what
    // disappears is due to "items" being off. "show all comments" stands in for the item's own
    // show flag, which this test does not set.
    tree.host.options = Dictionary::create({{QStringLiteral("items"), false},
        {QStringLiteral("comments"), true}, {QStringLiteral("comments level to"), 999},
        {QStringLiteral("level to"), 999}, {QStringLiteral("show all comments"), true}});
    tree.layout(300);
    std::vector<QRectF> segments;
    OutlineViewItemCell* cell = item->outlineCell();
    // The third argument lays the row out for printing, and the vector receives the segments of
    // the row. Text and handle shrink to height 0, but the comment must still yield a segment.
    cell->layoutOutlineCellWithWidth(300, &segments, true, item, tree.root);
    EXPECT_EQ(cell->textFrame().height(), 0);
    EXPECT_EQ(cell->handleFrame().height(), 0);
    EXPECT_GT(cell->commentFrame().height(), 10);
    EXPECT_FALSE(segments.empty());
}

TEST(OutlineCellLayout, TheControllersLayoutInterfaceReadsTheCells)
{
    // The frame lookups under test are inherited. Only the three members about column cells need a
    // body before the struct can be created, and empty answers do since no columns take part.
    struct Frames : OutlineCellFrames {
        QRectF rectForIdentifier(const QString&) const override { return {}; }
        bool hasColumnCell(const QString&) const override { return false; }
        QRectF cellRectForIdentifier(const QString&, const QString&, ControllerItem*) const override
        {
            return {};
        }
    } frames;
    CellTree tree;
    OutlineCellItem* a = tree.child("root", "a", labelled());
    tree.child("root", "b", labelled());
    tree.layout(300);
    EXPECT_EQ(frames.textFrame(a), a->outlineCell()->textFrame());
    EXPECT_EQ(frames.itemFrame(a), a->outlineCell()->itemFrame());
    EXPECT_EQ(frames.dragFrame(a), a->outlineCell()->labelFrame())
        << "a labelled item is dragged by its label";

    // The controller's rescan after a change: the parent's widest label from its children again.
    frames.setMaxLabelWidth(tree.root, 0);
    // The width is set to 0 first because an update only raises it: starting from the old value, a
    // label that had become narrower would go unnoticed. The loop goes from the first child down
    // through its siblings.
    for (OutlineItem* child = tree.root->child(); child; child = child->lower())
        frames.updateMaxLabelWidth(
            tree.root, float(frames.labelFrame(static_cast<ControllerItem*>(child)).width()));
    EXPECT_EQ(frames.maxLabelWidth(tree.root), float(a->outlineCell()->labelFrame().width()));
    // The number counts from 0, so 4 is written into the label as "5.".
    frames.recursiveUpdateLabelSizeWithNumber(a, 4, QString(), true);
    EXPECT_EQ(
        a->objectForKeyDirectly(KeyValue, FieldLabel).as<AttributedString>()->string(), QStringLiteral("5."));

    // An item without a cell answers nothing.
    Ref<ControllerItem> plain = ControllerItem::initWithDocument(tree.document.get());
    // Items may exist in the model without a row on screen. The interface answers them with an
    // empty frame and a width of 0 instead of reaching for a cell.
    EXPECT_EQ(frames.textFrame(plain.get()), QRectF());
    EXPECT_EQ(frames.maxLabelWidth(plain.get()), 0.0f);
}

namespace {

// A copy of all thirteen metrics as plain values, so that results read at different times can be
// compared as a whole, after the cell itself has moved on.
struct CellMetrics {
    float tab, left, right, before, after, commentLeft, commentRight, commentBefore, commentAfter;
    int leftMode, rightMode, commentLeftMode, commentRightMode;
    bool operator==(const CellMetrics&) const = default;
};

CellMetrics metricsOf(const OutlineViewItemCell* cell)
{
    // The values are matched to the fields by position: nine floats, then four modes. Swapping two
    // of the same type would still compile, so a new metric has to be added at the same place in
    // both.
    return {cell->tabSize(), cell->leftIndent(), cell->rightInset(), cell->spaceBefore(), cell->spaceAfter(),
        cell->leftIndentForComment(), cell->rightInsetForComment(), cell->spaceBeforeForComment(),
        cell->spaceAfterForComment(), cell->leftIndentModeForItem(), cell->rightInsetModeForItem(),
        cell->leftIndentModeForComment(), cell->rightInsetModeForComment()};
}

} // namespace

TEST(OutlineCellLayout, CellsReadingThroughTheMarginsMemoGetWhatEachReadsAlone)
{
    // The two sheets set different metrics for item and comment. If the memo mixed them up, or
    // kept a value from the sheet read before, a comparison below would fail.
    const Ref<Dictionary> wide = compiledStylesheet(
        formats({{QStringLiteral("handle-height"), rule(20.0)}, {QStringLiteral("margin-left"), rule(30.0, -1)},
            {QStringLiteral("margin-right"), rule(5.0, 1)}, {QStringLiteral("margin-bottom"), rule(2.0)}}),
        formats({{QStringLiteral("margin-left"), rule(7.0, -1)}, {QStringLiteral("margin-top"), rule(4.0)}}));
    const Ref<Dictionary> narrow = compiledStylesheet(formats({{QStringLiteral("margin-top"), rule(3.0)}}),
        formats({{QStringLiteral("margin-right"), rule(9.0, -1)}, {QStringLiteral("margin-bottom"), rule(1.0)}}));
    CellTree tree;
    // Items sharing one compiled stylesheet, others with their own or with none of the formats.
    tree.child("root", "a", wide);
    tree.child("a", "a1", wide);
    tree.child("a", "a2", narrow);
    tree.child("root", "b");
    tree.child("b", "b1", narrow);
    tree.child("root", "c", compiledStylesheet(formats({{QStringLiteral("margin-left"), rule(-3.0)}})));
    // Read before any memo exists in this test, so these are the values each cell finds by itself.
    // The two inequalities that follow make sure that a mix-up would be visible.
    std::map<std::string, CellMetrics> alone;
    for (const auto& [name, item] : tree.byName)
        alone[name] = metricsOf(item->outlineCell());
    EXPECT_NE(alone.at("a1"), alone.at("a2"));
    EXPECT_NE(alone.at("a2"), alone.at("b"));

    {
        const OutlineViewItemCell::MarginsMemo memo;
        const OutlineViewItemCell::MarginsMemo inner; // nested passes share the outer memo
        // The order jumps between the shared sheet, the others and cells without formats of their
        // own, and "a" comes twice, so both the first reading of a sheet and its reuse are
        // covered.
        for (const char* name : {"b1", "a", "c", "a2", "root", "a1", "b", "a"}) {
            // Forces the cell to take its metrics anew; without this call the comparison would
            // only see those from its creation.
            tree.cell(name)->updateStylesheetArrayCacheWithColumns();
            EXPECT_EQ(metricsOf(tree.cell(name)), alone.at(name)) << name;
        }
        // A stylesheet first met while the memo lives is read, not taken for another's.
        OutlineViewItemCell* late = tree.child("c", "late", compiledStylesheet(formats(
            {{QStringLiteral("handle-height"), rule(12.0)}, {QStringLiteral("margin-left"), rule(11.0, -1)}})))
                                        ->outlineCell();
        EXPECT_EQ(late->tabSize(), 12);
        EXPECT_EQ(late->leftIndent(), 11);
        EXPECT_EQ(late->leftIndentModeForItem(), -1);
    }
    // Without a memo, a cell reads its stylesheet again.
    tree.cell("a1")->updateStylesheetArrayCacheWithColumns();
    EXPECT_EQ(metricsOf(tree.cell("a1")), alone.at("a1"));
}

TEST(OutlineCellLayout, CellsWithAlikeMetricsShareOneKeptSetAndARestyledCellLeavesTheOthersAlone)
{
    using Metrics = OutlineViewItemCell::Metrics;
    Metrics base;
    base.tabSize = 16;
    base.leftIndent = 30;
    base.leftIndentModeForItem = -1;
    // The address is what matters from here on: equal metrics must lead to the same kept set,
    // whichever object asks for them. Metrics left at their defaults lead to noMetrics.
    const Metrics* kept = OutlineViewItemCell::sharedMetrics(base);
    EXPECT_EQ(OutlineViewItemCell::sharedMetrics(Metrics(base)), kept);
    EXPECT_EQ(OutlineViewItemCell::sharedMetrics(Metrics()), &OutlineViewItemCell::noMetrics);
    // Each metric tells sets apart, and a metric that is not a number finds its set again.
    const std::pair<const char*, void (*)(Metrics&)> changes[] = {
        {"tab", [](Metrics& m) { m.tabSize = 17; }},
        {"left", [](Metrics& m) { m.leftIndent = 31; }},
        {"left mode", [](Metrics& m) { m.leftIndentModeForItem = 0; }},
        {"right", [](Metrics& m) { m.rightInset = 1; }},
        {"right mode", [](Metrics& m) { m.rightInsetModeForItem = -1; }},
        {"before", [](Metrics& m) { m.spaceBefore = 1; }},
        {"after", [](Metrics& m) { m.spaceAfter = 1; }},
        {"comment left", [](Metrics& m) { m.leftIndentForComment = 1; }},
        {"comment left mode", [](Metrics& m) { m.leftIndentModeForComment = -1; }},
        {"comment right", [](Metrics& m) { m.rightInsetForComment = 1; }},
        {"comment right mode", [](Metrics& m) { m.rightInsetModeForComment = -1; }},
        {"comment before", [](Metrics& m) { m.spaceBeforeForComment = 1; }},
        {"comment after", [](Metrics& m) { m.spaceAfterForComment = 1; }},
        {"not a number", [](Metrics& m) { m.spaceAfter = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (const auto& [name, change] : changes) {
        // Each case starts from the base and changes a single metric, so a lookup that overlooked
        // that metric would return the base's own set and fail the first check.
        Metrics other = base;
        change(other);
        const Metrics* set = OutlineViewItemCell::sharedMetrics(other);
        EXPECT_NE(set, kept) << name;
        // The bytes are compared because a NaN is not equal to itself; comparing by value would
        // fail the last case although the set is right. The lookup has the same need: by value it
        // could not find the NaN set again, and the check after this one would get another
        // address.
        EXPECT_EQ(std::memcmp(set, &other, sizeof(Metrics)), 0) << name;
        EXPECT_EQ(OutlineViewItemCell::sharedMetrics(other), set) << name;
    }

    // Cells read from alike stylesheets (not the same object) share a set; giving one of them
    // another stylesheet changes its metrics alone.
    const auto wide = [] {
        // Builds a new object on each call, so "a" and "b" can share a set only through alike
        // contents, not through a common stylesheet.
        return compiledStylesheet(formats({{QStringLiteral("handle-height"), rule(20.0)},
            {QStringLiteral("margin-left"), rule(30.0, -1)}, {QStringLiteral("margin-top"), rule(3.0)}}));
    };
    CellTree tree;
    tree.child("root", "a", wide());
    tree.child("root", "b", wide());
    const CellMetrics before = metricsOf(tree.cell("b"));
    EXPECT_EQ(metricsOf(tree.cell("a")), before);
    EXPECT_EQ(before.tab, 20);
    EXPECT_EQ(before.left, 30);
    // The raw dictionary is copied, changed and given back, then the cell is told to read its
    // stylesheet again; until that last step it would still show the old metrics.
    auto dictionary = tree.byName.at("a")->itemRawDictionary()->mutableCopy();
    dictionary->setObject(Value(compiledStylesheet(formats({{QStringLiteral("margin-left"), rule(5.0)}}))),
        QStringLiteral("style sheet array cache"));
    tree.byName.at("a")->configureWithDictionary(dictionary);
    tree.cell("a")->updateStylesheetArrayCacheWithColumns();
    EXPECT_EQ(tree.cell("a")->leftIndent(), 5);
    // The new rule has no origin, so the -1 of the former sheet must go too, along with its
    // indent.
    EXPECT_EQ(tree.cell("a")->leftIndentModeForItem(), 0);
    // Restyling must move "a" to another set. Writing into the shared one would have changed "b"
    // as well.
    EXPECT_EQ(metricsOf(tree.cell("b")), before);
}

TEST(OutlineCellLayout, RowsLaidOutThroughTheMarginsMemoTakeEachStylesheetsFontSizes)
{
    // A column too narrow for any text: every text and comment frame takes the width its own
    // fonts give it (the stand-in pass of the minima always reads through a memo, so each row's
    // narrowest outline width must follow its own text font too).
    CellTree tree;
    // Sizes 9, 30 and the default 12 are mixed between parents and children, so a font size
    // carried over from another row shows up in the widths.
    tree.child("root", "small", compiledStylesheet(nullptr, nullptr, 9));
    tree.child("small", "large", compiledStylesheet(nullptr, nullptr, 30));
    tree.child("root", "default");
    tree.child("default", "small too", compiledStylesheet(nullptr, nullptr, 9));
    // What one pass leaves in a row. Compared exactly, since both passes do the same arithmetic.
    struct Laid {
        QRectF text, comment;
        float minWidth;
        bool operator==(const Laid&) const = default;
    };
    auto layOut = [&] {
        std::map<std::string, Laid> rows;
        // The minima have to be known before the rows are laid out, as the rows are placed by
        // them.
        tree.root->outlineCell()->recursiveUpdateMinOffsetsToCalculateLayout(tree.root);
        for (const auto& [name, item] : tree.byName) {
            // The root has no displayed row of its own; it is only passed as the parent of the
            // layout.
            if (item == tree.root)
                continue;
            OutlineViewItemCell* cell = item->outlineCell();
            cell->layoutOutlineCellWithWidth(10, nullptr, false, tree.displayed().front(), tree.root);
            rows[name] = {cell->textFrame(), cell->commentFrame(), cell->minWidthOfOutline()};
        }
        return rows;
    };
    layOut(); // children take their widths from their parents' rows laid out before
    const std::map<std::string, Laid> alone = layOut();
    // At a column width of 10 no row has room, so each falls back to its least width: 1.5 * 9 =
    // 13.5 here and 1.5 * 12 = 18 for the default font.
    EXPECT_EQ(alone.at("small").text.width(), 1.5 * 9);
    EXPECT_EQ(alone.at("default").text.width(), 1.5 * 12);
    // Taking off where the text starts leaves the part of the minimum that depends on the font,
    // which has to differ between sizes 9 and 30.
    EXPECT_NE(alone.at("small").minWidth - alone.at("small").text.x(),
        alone.at("large").minWidth - alone.at("large").text.x());
    // Lives to the end of the test, so the whole pass below, minima and rows, reads through it and
    // must match the pass without it.
    const OutlineViewItemCell::MarginsMemo memo;
    EXPECT_EQ(layOut(), alone);
}
