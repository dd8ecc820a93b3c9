// What the outline cell paints: background, band and border rectangles (on screen and in print),
// handle shapes, status indicators and the row's pictures.
#include "cell_test_support.h"

#include "platform/text/Color.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace ziv;
using namespace ziv::test;

namespace {

Ref<Color> rgb(double r, double g, double b)
{
    return Color::colorWithCalibratedRed(r, g, b, 1);
}

// The position in this list is the label number: 0 is black and stands for no label, 1 is red and
// 2 is blue. Numbers from 3 on are outside the list, which the tests use on purpose.
Ref<Array> labels()
{
    return Array::create({Value(Dictionary::create({{QStringLiteral("color"), Value(rgb(0, 0, 0))}})),
        Value(Dictionary::create({{QStringLiteral("color"), Value(rgb(1, 0, 0))}})),
        Value(Dictionary::create({{QStringLiteral("color"), Value(rgb(0, 0, 1))}}))});
}

// Drops the colours but keeps the order, so one comparison of vectors checks the rectangles, their
// number and the order in which they are painted.
std::vector<QRectF> rects(const std::vector<CellFill>& fills)
{
    std::vector<QRectF> result;
    for (const CellFill& fill : fills)
        result.push_back(fill.rect);
    return result;
}

std::vector<QRectF> rects(const std::vector<CellBorder>& borders)
{
    std::vector<QRectF> result;
    for (const CellBorder& border : borders)
        result.push_back(border.rect);
    return result;
}

// The white ground is what `inked` compares against, so a picture meant for counting has to start
// from here.
QImage blank(int w = 200, int h = 60)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

// Counts the pixels that differ from white, however faintly. The area should lie inside the image,
// because Qt returns an invalid colour for a position outside it and that would count as ink.
int inked(const QImage& image, const QRect& area)
{
    int count = 0;
    // `QRect::bottom()` and `right()` name the last row and column inside the rectangle, hence
    // `<=`.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                ++count;
    return count;
}

// A parent with one child and a leaf below, laid out 300 wide with the parent expanded.
struct Family {
    // The layout comes last because the tests read frames from the cells, and those depend on the
    // children and on the expanded state set before it.
    Family()
    {
        tree.host.labels = labels();
        tree.child("root", "parent")->setBool(true, QStringLiteral("expand"), FieldItem);
        tree.child("parent", "child");
        tree.child("root", "leaf");
        tree.layout(300);
    }
    OutlineCellItem* parent() { return tree["parent"]; }
    OutlineViewItemCell* cell() { return tree.cell("parent"); }
    CellTree tree;
};

} // namespace

TEST(OutlineCellPainting, ItemBackgroundsWithColourLabelsAndComments)
{
    Family f;
    OutlineCellItem* item = f.parent();
    OutlineViewItemCell* cell = f.cell();
    const QPointF p(10, 100);
    // `R` is a right edge in the cell's own coordinates, before the shift by `p`. A fill that
    // starts at x inside the cell is therefore `R - x` wide.
    const double R = cell->cellFrame().right(), h = cell->itemFrame().height();
    const QRectF textRect = cell->textFrame().translated(p);
    EXPECT_TRUE(cell->backgroundFills(p, false).empty()) << "nothing applied, nothing painted";

    item->setObjectDirectly(Value(rgb(0, 1, 0)), QStringLiteral("background-color"), ColumnOutline);
    item->setObjectDirectly(Value(rgb(0, 0, 1)), QStringLiteral("background-color"), FieldItem);
    item->setObjectDirectly(Value(rgb(1, 1, 0)), QStringLiteral("background-color"), FieldText);
    // The order is column, item, text, so the narrower fills lie over the wider ones. With a
    // checkbox at x 30 and `R` at 290, for example, the item's fill would start at 40 and be 260
    // wide.
    const std::vector<QRectF> expected {QRectF(10, 100, R, h),
        QRectF(10 + cell->checkboxFrame().x(), 100, R - cell->checkboxFrame().x(), h), textRect};
    EXPECT_EQ(rects(cell->backgroundFills(p, false)), expected);

    // The field colours set above stay in place during these cases, so a label that gives no
    // colour uncovers green for the column and yellow for the text. The item's own fill,
    // `fills[1]`, has no label here.
    struct Case {
        const char* name;
        int outlineLabel, textLabel;
        QColor column, text;
    } cases[] = {
        {"labels of 0 fall back to the field colours", 0, 0, QColor(0, 255, 0), QColor(255, 255, 0)},
        {"labels win", 1, 2, QColor(255, 0, 0), QColor(0, 0, 255)},
        {"a label the user's list does not hold draws as no label", 7, 9, QColor(0, 255, 0),
            QColor(255, 255, 0)},
    };
    for (const Case& c : cases) {
        item->setObjectDirectly(Value(c.outlineLabel), QStringLiteral("color-label"), ColumnOutline);
        item->setObjectDirectly(Value(c.textLabel), QStringLiteral("color-label"), FieldText);
        const std::vector<CellFill> fills = cell->backgroundFills(p, false);
        // This has to stop the test on failure, since the next lines index up to `fills[2]`.
        ASSERT_EQ(fills.size(), 3u) << c.name;
        EXPECT_EQ(fills[0].color->toQColor(), c.column) << c.name;
        EXPECT_EQ(fills[2].color->toQColor(), c.text) << c.name;
    }

    // An inline comment is coloured on screen only by the comment's own colour.
    item->setObjectDirectly(Value(0), QStringLiteral("color-label"), FieldText);
    item->setObject(text(QStringLiteral("note")), KeyValue, FieldComment);
    item->setBool(true, QStringLiteral("show"), FieldComment);
    f.tree.host.attributes->setInteger(1, QStringLiteral("comment.display_mode"));
    // Showing the comment changes the frames, so the tree is laid out again before the fills are
    // read. The expected rectangles from before this point are not used again.
    f.tree.layout(300);
    // The comment is visible but has no colour yet, so it adds no fourth fill to those of column,
    // item and text.
    EXPECT_EQ(cell->backgroundFills(p, false).size(), 3u);
    item->setObjectDirectly(Value(rgb(0.5, 0.5, 0.5)), QStringLiteral("background-color"), FieldComment);
    const std::vector<CellFill> withComment = cell->backgroundFills(p, false);
    ASSERT_EQ(withComment.size(), 4u);
    // The comment's fill comes after the other three and covers the comment frame alone.
    EXPECT_EQ(withComment[3].rect, cell->commentFrame().translated(p));
}

// Follows one item through expanded, collapsed and printed states and compares the bands of its
// family, which cover its row and descendants, with the bands of the descendants alone.
TEST(OutlineCellPainting, FamilyBandsAndBordersWithPrintShifts)
{
    Family f;
    OutlineCellItem* item = f.parent();
    OutlineViewItemCell* cell = f.cell();
    f.tree.host.options = Dictionary::create({{QStringLiteral("handles"), true}});
    const QPointF p(0, cell->itemFrame().y());
    const double h = cell->itemFrame().height();
    const QRectF D = cell->descendantsFrame();
    const double R = cell->cellFrame().right();
    // With an empty descendants frame the family bands would equal the row and the descendants
    // bands would have no height, so the comparisons below would show little.
    ASSERT_GT(D.height(), 0);
    // Two rules on two levels give four bands, in the order column family, column descendants,
    // item family, item descendants. The indexes used below depend on that order.
    for (const char* key : {"background-color-family", "background-color-descendants"}) {
        item->setObjectDirectly(Value(rgb(1, 0, 0)), QString::fromLatin1(key), ColumnOutline);
        item->setObjectDirectly(Value(rgb(0, 1, 0)), QString::fromLatin1(key), FieldItem);
    }
    const double bx = cell->checkboxFrame().x();
    // The family bands are as wide as the wider of row and descendants. The item's family band
    // starts at the checkbox or the descendants, whichever is further left, but not left of 0: a
    // checkbox at 30 and descendants at 46 give 30.
    const std::vector<QRectF> screen {QRectF(0, p.y(), std::max(D.right(), R), h + D.height()),
        QRectF(0, p.y() + h, D.right(), D.height()),
        QRectF(std::max(0.0, std::min(bx, D.x())), p.y(),
            std::max(D.right(), R) - std::max(0.0, std::min(bx, D.x())), h + D.height()),
        QRectF(D.x(), p.y() + h, D.width(), D.height())};
    EXPECT_EQ(rects(cell->familyBandFills(p, false)), screen);

    // Collapsed: no descendants bands on screen; in print they stay, the column bands start at the
    // printed column (no status indicators) and the item band moves by a tab without handles.
    item->setBool(false, QStringLiteral("expand"), FieldItem);
    // The two that remain are the family bands. The tree is not laid out again after the collapse,
    // so the printed rectangles below can still be expressed with `D`.
    EXPECT_EQ(cell->familyBandFills(p, false).size(), 2u);
    f.tree.host.options = Dictionary::create({{QStringLiteral("handles"), false}});
    f.tree.host.minOffset = 12;
    const std::vector<CellFill> printed = cell->familyBandFills(p, true);
    ASSERT_EQ(printed.size(), 4u);
    // The offset of 12 moves the left edge and takes 12 off the width, so the right edge stays
    // where it was.
    EXPECT_EQ(printed[0].rect, QRectF(12, p.y(), std::max(D.right(), R) - 12, h + D.height()));
    EXPECT_EQ(printed[1].rect, QRectF(12, p.y() + h, D.right() - 12, D.height()));
    // The left edge of the item's band moves right by 16 and the width shrinks by 16, which again
    // leaves the right edge in place.
    EXPECT_EQ(printed[3].rect, QRectF(D.x() + 16, p.y() + h, D.width() - 16, D.height()));
    f.tree.host.options->setBool(true, QStringLiteral("status indicators"));
    EXPECT_EQ(cell->familyBandFills(p, true)[0].rect.left(), 0)
        << "with status indicators the column starts at p";

    // Borders: descendants borders need the item expanded, also in print.
    const Ref<Dictionary> line = Dictionary::create(
        {{QStringLiteral("top"), Dictionary::create({{QStringLiteral("style"), QStringLiteral("solid")}})}});
    for (const char* key : {"border-family", "border-descendants"}) {
        item->setObjectDirectly(Value(line), QString::fromLatin1(key), ColumnOutline);
        item->setObjectDirectly(Value(line), QString::fromLatin1(key), FieldItem);
    }
    // The item is still collapsed here. Printing gave four background bands in this state, but it
    // gives two borders, those of the family.
    EXPECT_EQ(cell->familyBorders(p, true).size(), 2u);
    item->setBool(true, QStringLiteral("expand"), FieldItem);
    const std::vector<QRectF> borders = rects(cell->familyBorders(p, false));
    ASSERT_EQ(borders.size(), 4u);
    EXPECT_EQ(borders[3], QRectF(D.x(), p.y() + h, D.width(), D.height()));
    // A family border may start left of 0 when the descendants do, while the item's family band
    // above is held at 0.
    EXPECT_EQ(borders[0].left(), std::min(0.0, D.x()));

    // A leaf's family rules cover its own row only.
    OutlineViewItemCell* leaf = f.tree.cell("leaf");
    // Both rules are set on the leaf, but a single band comes back, as high as the row. The
    // descendants rule has nothing to cover and adds no empty rectangle.
    f.tree["leaf"]->setObjectDirectly(
        Value(rgb(1, 0, 0)), QStringLiteral("background-color-family"), ColumnOutline);
    f.tree["leaf"]->setObjectDirectly(
        Value(rgb(1, 0, 0)), QStringLiteral("background-color-descendants"), ColumnOutline);
    const QPointF lp(0, leaf->itemFrame().y());
    EXPECT_EQ(rects(leaf->familyBandFills(lp, false)),
        std::vector<QRectF>({QRectF(0, lp.y(), leaf->cellFrame().right(), leaf->itemFrame().height())}));

    // Straight border lines are crisp at 100 % and in the preview, smooth at other zooms.
    f.tree.host.attributes->setDouble(1.0, QStringLiteral("editor.scaling_factor"));
    EXPECT_FALSE(cell->bordersKeepAntialiasing());
    f.tree.host.attributes->setDouble(2.0, QStringLiteral("editor.scaling_factor"));
    EXPECT_TRUE(cell->bordersKeepAntialiasing());
    // The scaling factor is still 2.0 at this point, so the answer changes because of the pane
    // alone: outside the outliner the zoom does not matter.
    f.tree.host.outliner = false;
    EXPECT_FALSE(cell->bordersKeepAntialiasing());
}

TEST(OutlineCellPainting, HandleShapes)
{
    CellTree tree;
    tree.host.labels = labels();
    tree.child("root", "leaf");
    tree.child("root", "branch");
    tree.child("branch", "inside");
    // This node has a child of its own and still gets the dot of a leaf, as checked further down.
    // Having children is thus not enough for a triangle.
    tree.attribute("branch", "attribute");
    tree.child("attribute", "below");
    tree.layout(300);
    // `value(0)` gives an empty polygon when the path has no subpath, so a missing shape fails the
    // comparison instead of reading past the list.
    auto polygon = [](const QPainterPath& path) { return path.toSubpathPolygons().value(0); };
    OutlineViewItemCell* branch = tree.cell("branch");

    // The dot is 4.8 wide and centred in the 16 square: 5.6 + 2.4 = 8.
    EXPECT_EQ(tree.cell("leaf")->handlePath({0, 0}, 16, false).boundingRect(), QRectF(5.6, 5.6, 4.8, 4.8));
    // Collapsed, the triangle points right with its tip at (12, 8). Expanded, it points down with
    // its tip at (8, 12). The first point is repeated because the subpath is closed.
    EXPECT_EQ(polygon(branch->handlePath({0, 0}, 16, false)), QPolygonF({{4, 4}, {4, 12}, {12, 8}, {4, 4}}));
    tree["branch"]->setBool(true, QStringLiteral("expand"), FieldItem);
    EXPECT_EQ(polygon(branch->handlePath({0, 0}, 16, false)), QPolygonF({{4, 4}, {12, 4}, {8, 12}, {4, 4}}));
    tree["branch"]->setBool(false, QStringLiteral("expand"), FieldItem);
    // A hoisted item gets a second, smaller triangle inside the first. The host keeps this item
    // hoisted for the rest of the test, which the rendered checks below need.
    tree.host.hoisted = tree["branch"];
    const QList<QPolygonF> hoisted = branch->handlePath({0, 0}, 16, false).toSubpathPolygons();
    ASSERT_EQ(hoisted.size(), 2);
    EXPECT_EQ(hoisted[1], QPolygonF({{5.6, 6.4}, {5.6, 9.6}, {8.8, 8}, {5.6, 6.4}}));
    EXPECT_EQ(branch->handlePath({0, 0}, 16, true).toSubpathPolygons().size(), 1)
        << "printed: a full triangle";
    tree.host.options = Dictionary::create({{QStringLiteral("expand all items"), true}});
    // The item itself is collapsed, yet the printed triangle points down: the print option decides
    // the shape here, not the item's own state.
    EXPECT_EQ(polygon(branch->handlePath({0, 0}, 16, true)), QPolygonF({{4, 4}, {12, 4}, {8, 12}, {4, 4}}));
    EXPECT_EQ(
        tree.cell("attribute")->handlePath({0, 0}, 16, false).boundingRect(), QRectF(5.6, 5.6, 4.8, 4.8));

    // Rendered: a red-labelled hollow triangle shows red around an empty middle; a label the
    // list does not hold draws in the no-label colour.
    tree["branch"]->setLabelNumber(1);
    QImage image = blank(32, 32);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read. The other drawing blocks in these tests do the same.
        QPainter painter(&image);
        branch->drawHandleAtPoint(painter, {0, 0}, 32, 1.0f, true, false);
    }
    // At size 32 the shapes are twice those checked above: the outer triangle starts at x 8 and
    // the hole runs from 11.2 to 17.6. Pixel 9 is therefore on the coloured rim and pixel 14 in
    // the hole.
    const QColor edge = image.pixelColor(9, 16);
    EXPECT_GT(edge.red(), 150);
    EXPECT_LT(edge.green(), 60);
    EXPECT_EQ(image.pixelColor(14, 16), QColor(Qt::white)) << "the hole of the hoisted item";
    tree["branch"]->setLabelNumber(7); // a document made with more labels than this list holds
    image = blank(32, 32);
    {
        QPainter painter(&image);
        branch->drawHandleAtPoint(painter, {0, 0}, 32, 1.0f, true, false);
    }
    // Label 7 is past the end of the list, so the rim takes the black of entry 0 and the red part
    // of the pixel is low.
    EXPECT_LT(image.pixelColor(9, 16).red(), 60);
    // Dimmed: 40 % opacity.
    image = blank(32, 32);
    {
        QPainter painter(&image);
        tree.cell("leaf")->drawHandleAtPoint(painter, {0, 0}, 32, 0.4f, true, false);
    }
    // Black at 0.4 over white gives about 255 * 0.6 = 153, which lies between the two limits. Full
    // opacity would give about 0 and a missing dot 255.
    EXPECT_GT(qGray(image.pixel(16, 16)), 100);
    EXPECT_LT(qGray(image.pixel(16, 16)), 200);
}

TEST(OutlineCellPainting, RenderedRowsShowBackgroundTextAndBlink)
{
    CellTree tree;
    tree.host.labels = labels();
    OutlineCellItem* item = tree.child("root", "row");
    item->setObject(text(QStringLiteral("Selected row")), KeyValue, FieldText);
    item->setObjectDirectly(Value(rgb(0.2, 0.4, 0.9)), QStringLiteral("background-color"), ColumnOutline);
    tree.layout(200);
    OutlineViewItemCell* cell = item->outlineCell();
    QImage image = blank(200, 40);
    {
        QPainter painter(&image);
        // Background and content are separate calls, and the background has to come first or it
        // would cover the text.
        cell->drawOutlineCellBgAt(painter, {0, 0}, false);
        cell->drawOutlineCellAt(painter, {0, 0}, false);
    }
    // The pixel is taken near the right edge and the top of the row, away from the short text, so
    // it shows the plain column colour.
    EXPECT_EQ(image.pixel(int(cell->cellFrame().right()) - 2, 2), QColor::fromRgbF(0.2f, 0.4f, 0.9f).rgb());
    const QRect text = cell->textFrame().toAlignedRect();
    int dark = 0;
    // The blue ground has a grey value of about 104, so the limit of 60 counts the dark strokes of
    // the text and leaves out the background.
    for (int y = text.top(); y < text.bottom(); ++y)
        for (int x = text.left(); x < text.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 60;
    EXPECT_GT(dark, 30) << "the text is drawn over the background";

    // The drag-over blink follows bit 1 of the hover count.
    for (int count : {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
        // Each count gets a fresh picture, since ink left from an earlier one would look like a
        // blink.
        QImage picture = blank(200, 40);
        cell->setDraggedCount(count);
        {
            QPainter painter(&picture);
            cell->drawOutlineCellAt(painter, {0, 0}, false);
        }
        // The frame is shrunk by 2 on each side to keep clear of its edges. A blink has to fill
        // more than half of what is left, so a small mark inside the frame does not pass for one.
        const QRect drag = cell->dragFrame().toAlignedRect().adjusted(2, 2, -2, -2);
        const bool blinks = inked(picture, drag) > drag.width() * drag.height() / 2;
        // Bit 1 is worth 2, so the blink is on for two counts and off for two: 2 and 3 have it, 4
        // and 5 do not, 6 and 7 have it again, and 8 does not.
        EXPECT_EQ(blinks, count == 2 || count == 3 || count == 6 || count == 7) << count;
    }
}

TEST(OutlineCellPainting, StatusIndicatorsShowBySettingAndHover)
{
    CellTree tree;
    tree.host.labels = labels();
    OutlineCellItem* item = tree.child("root", "a");
    tree.host.attributes->setBool(true, QStringLiteral("document.show_status_indicators"));
    tree.layout(300);
    OutlineViewItemCell* cell = item->outlineCell();
    // Draws the indicators at the origin, so the cell's frames can be used as image positions, and
    // counts ink in the bookmark's frame alone. Ink from the other indicators stays out of the
    // result.
    auto bookmarkInk = [&] {
        QImage image = blank(100, 40);
        {
            QPainter painter(&image);
            cell->drawStatusIndicatorsAt(painter, {0, 0}, false);
        }
        return inked(image, cell->bookmarkIndicatorFrame().toAlignedRect());
    };
    // The setting is on but the item has no bookmark, so its place stays empty.
    EXPECT_EQ(bookmarkInk(), 0);
    item->setBool(true, KeyBookmark, FieldItem);
    EXPECT_GT(bookmarkInk(), 0);
    item->setBool(false, KeyBookmark, FieldItem);
    // Hover-click mode: the mark shows faded for every item under the mouse.
    tree.host.attributes->setBool(false, QStringLiteral("document.show_status_indicators"));
    // With the setting off and no hover there is nothing to show, which gives the hover check
    // below a clean starting point.
    EXPECT_EQ(bookmarkInk(), 0);
    tree.host.hover = true;
    // The point lies on the row. The bookmark was switched off above, so the ink counted next
    // comes from hovering and not from the item's state.
    tree.host.mouse = QPointF(5, 5);
    const int faded = bookmarkInk();
    EXPECT_GT(faded, 0) << "shown while the pane wants hover marks and the mouse is on the row";
    // Hover and mouse position stay as they were, so this preference alone is enough to hide the
    // marks.
    tree.host.preferences->setBool(
        false, QStringLiteral("global.showHandlesAndStatusIndicatorsWhileMouseInOn"));
    EXPECT_EQ(bookmarkInk(), 0);
}

TEST(OutlineCellPainting, PrintedRowsFollowTheirFirstLineAndGiveHandleRoomToText)
{
    CellTree tree;
    OutlineCellItem* item = tree.child("root", "a");
    item->setHasCheckbox(true);
    item->setObject(text(QStringLiteral("one\ntwo\nthree")), KeyValue, FieldText);
    tree.layout(200);
    OutlineViewItemCell* cell = item->outlineCell();
    const QRectF box = cell->checkboxFrame();
    ASSERT_GT(box.width(), 0);
    // Prints the same row for a page that covers the heights between the two edges and counts the
    // ink in the checkbox. The options are rebuilt on every call, so one page leaves nothing
    // behind for the next.
    auto printedBoxInk = [&](double topEdge, double bottomEdge) {
        tree.host.options = Dictionary::create({{QStringLiteral("items"), true},
            {QStringLiteral("level to"), 999}, {QStringLiteral("handles"), true},
            {QStringLiteral("top edge"), topEdge}, {QStringLiteral("bottom edge"), bottomEdge}});
        QImage image = blank(200, 80);
        {
            QPainter painter(&image);
            cell->drawOutlineCellAt(painter, {0, 0}, true);
        }
        return inked(image, box.toAlignedRect());
    };
    EXPECT_GT(printedBoxInk(0, 500), 0) << "the page that holds the first line";
    // A top edge 16 below the top of the text puts the first line on the page before. The
    // remaining lines belong to this page, but the checkbox goes with the first line and must not
    // be drawn twice.
    EXPECT_EQ(printedBoxInk(cell->textFrame().y() + 16, 500), 0)
        << "continued on the next page without the box";

    // Without printed handles, a handle item's text takes the handle's room.
    item->setObjectDirectly(Value(rgb(1, 1, 0)), QStringLiteral("background-color"), FieldText);
    tree.host.options = Dictionary::create({{QStringLiteral("items"), true},
        {QStringLiteral("level to"), 999}, {QStringLiteral("handles"), false}});
    // Of the possible backgrounds just the text has a colour, so exactly one fill is expected and
    // it can be checked by index.
    const std::vector<CellFill> printed = cell->backgroundFills({0, 0}, true);
    ASSERT_EQ(printed.size(), 1u);
    // The left edge moves out by the width of the label frame while the right edge stays, so the
    // fill grows wider instead of moving.
    EXPECT_EQ(printed[0].rect.left(), cell->textFrame().x() - cell->labelFrame().width());
    EXPECT_EQ(printed[0].rect.right(), cell->textFrame().right());
    tree.host.options->setBool(false, QStringLiteral("items"));
    EXPECT_TRUE(cell->backgroundFills({0, 0}, true).empty()) << "rows not printed paint no background";
}

// Compares the text, column border and item border rectangles for one row under different print
// options. The frames stay the same throughout, so every difference comes from the options.
TEST(OutlineCellPainting, CellRectanglesWithPrintShifts)
{
    CellTree tree;
    OutlineCellItem* item = tree.child("root", "a", handled());
    item->setHasCheckbox(true);
    tree.layout(300);
    OutlineViewItemCell* cell = item->outlineCell();
    tree.host.minOffset = 20;
    const QPointF p(5, 50);
    // The expected rectangles are worked out from the cell's frames plus `p`, so the cases below
    // state just the shift that each option adds.
    const QRectF text = cell->textFrame().translated(p);
    const double labelWidth = cell->labelFrame().width();
    const double right = cell->cellFrame().right(), h = cell->itemFrame().height();
    // The item border has no column in the case table because it is the same in every case:
    // neither missing handles nor missing indicators move it.
    const QRectF itemBorder(cell->checkboxFrame().x() + 5, 50, right - cell->checkboxFrame().x(), h);
    // `options` is null for the screen case, which has no print settings. In the last case the
    // column border starts at 5 + 20 = 25 and loses 20 in width, so its right edge stays put.
    struct Case {
        const char* name;
        bool printing;
        Ref<Dictionary> options;
        QRectF text, columnBorder;
    } cases[] = {
        {"screen", false, nullptr, text, QRectF(5, 50, right, h)},
        {"printed with handles and indicators", true,
            Dictionary::create(
                {{QStringLiteral("handles"), true}, {QStringLiteral("status indicators"), true}}),
            text, QRectF(5, 50, right, h)},
        {"printed without handles: the text takes their room", true,
            Dictionary::create({{QStringLiteral("status indicators"), true}}),
            text.adjusted(-labelWidth, 0, 0, 0), QRectF(5, 50, right, h)},
        {"printed without indicators: the column starts at the printed column", true,
            Dictionary::create({{QStringLiteral("handles"), true}}), text, QRectF(25, 50, right - 20, h)},
    };
    // If the label frame had no width, the text with and without handles would be the same
    // rectangle and the third case would prove nothing.
    ASSERT_GT(labelWidth, 0) << "a handle item's label frame is the handle's square";
    for (const Case& c : cases) {
        tree.host.options = c.options;
        const OutlineViewItemCell::CellRects r = cell->cellRects(p, c.printing);
        EXPECT_EQ(r.text, c.text) << c.name;
        EXPECT_EQ(r.columnBorder, c.columnBorder) << c.name;
        EXPECT_EQ(r.itemBorder, itemBorder) << c.name;
    }
}

TEST(OutlineCellPainting, TypedFieldsDrawWhatTheyCanRead)
{
    const QString column = QStringLiteral("column_1");
    // Makes a new sheet on each call, so the type set for one case cannot leak into the next.
    auto sheetOf = [&](const QString& type) {
        auto sheet = compiledStylesheet();
        sheet->setObject(
            Dictionary::create({{QStringLiteral("field-type"), Dictionary::create({{KeyValue, type}})},
                {QStringLiteral("font"), Dictionary::create({{KeyValue, fontAttributes()}})}}),
            column);
        return sheet;
    };
    // A number is read past leading blanks and a trailing unit, so "  12.5 kg" is drawn. Text that
    // cannot be read as its type leaves the field empty, although sizing a number field with "abc"
    // still measures those letters.
    struct Case {
        const char* type;
        const char* value;
        bool drawn;
    } cases[] = {
        {"number", "  12.5 kg", true},
        {"number", "abc", false},
        {"date", "2024/03/05", true},
        {"date", "not a date at all", false},
        {"bool", "true", true},
        {"text", "words", true},
    };
    for (const Case& c : cases) {
        CellTree tree;
        OutlineCellItem* item = tree.child("root", "a", sheetOf(QString::fromLatin1(c.type)));
        item->setObject(text(QString::fromLatin1(c.value)), KeyValue, column);
        tree.layout(200);
        QImage image = blank(160, 30);
        {
            QPainter painter(&image);
            // The field is drawn into the rectangle passed in, here the whole image, and not into
            // a frame from the layout. Ink anywhere in the picture therefore means that the value
            // was drawn.
            item->outlineCell()->drawField(painter, column, QRectF(0, 0, 160, 30), false);
        }
        EXPECT_EQ(inked(image, image.rect()) > 0, c.drawn) << c.type << " " << c.value;
    }
}
