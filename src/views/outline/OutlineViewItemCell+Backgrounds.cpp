// The backgrounds an item paints in the outline column (its own, and the bands its stylesheet
// gives its family and descendants) and the borders around the family and descendants. The
// rectangles come from pure functions, so the geometry is tested as data.
#include "views/outline/OutlineViewItemCell.h"

#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/text/Color.h"
#include "toolbox/Drawing.h"
#include "views/outline/OutlineCellHost.h"
#include "views/ViewsShared.h"

#include <QPainter>

namespace ziv {

namespace {

// Its integer is an index for labelColor, not a colour. backgroundFills reads it for the column
// and for the text.
const QString KeyColorLabelStyle = QStringLiteral("color-label");

// A zero or negative side counts as no area, so a shift or clamp that turns a band inside out
// drops the band.
bool hasArea(const QRectF& r)
{
    return r.width() > 0 && r.height() > 0;
}

// Both fill lists are built through this, so a missing colour or an empty rectangle never reaches
// the painter, and the drawing loops can use fill.color without a null check.
void push(std::vector<CellFill>& fills, const QRectF& rect, const Ref<Color>& color)
{
    if (color && hasArea(rect))
        fills.push_back({rect, color});
}

} // namespace

// Looks a label number up in the document's label array. Zero, a negative number and a missing
// document give null, so entry 0 is never returned here: with 8 entries, only the numbers 1 to 7
// can yield a colour.
Ref<Color> OutlineViewItemCell::labelColor(int number) const
{
    if (number <= 0 || !_theDocument)
        return nullptr;
    // A document made with more labels than this user's list shows the item without a label.
    const Ref<Array> labels = _theDocument->labelArray();
    if (!labels || number >= labels->count())
        return nullptr;
    Ref<Dictionary> entry = labels->objectAtIndex(number).toDictionary();
    return entry ? entry->objectForKey(QStringLiteral("color")).as<Color>() : nullptr;
}

// Returns the item's own fills in painting order: column, item band, text, comment.
// drawOutlineCellBgAt paints them as they come and later ones cover earlier ones, so the order is
// part of the result. The cell's frames are stored relative to p.
std::vector<CellFill> OutlineViewItemCell::backgroundFills(QPointF p, bool inPrinting) const
{
    std::vector<CellFill> fills;
    ControllerItem* item = _theItem;
    if (!item)
        return fills;
    // There are options only while printing with a document. In the other cases the lambda below
    // hands back a default Value.
    const Ref<Dictionary> options = inPrinting && _theDocument ? _theDocument->printOptions() : nullptr;
    auto option = [&](const char* key) {
        return options ? options->objectForKey(QString::fromLatin1(key)) : Value();
    };
    // Levels are compared relative to the base level: with a base of 2, an item indented 5 deep is
    // tested as level 3.
    const int level = item->indentLevel() - option("base level").toInt();
    // The cell's right edge as a distance from p. A rectangle that starts further in subtracts its
    // own offset from R to get its width.
    const double R = _cellFrame.x() + _cellFrame.width();
    const double itemHeight = _itemFrame.height();
    const double m = _theDocument ? _theDocument->minOffsetToOutline() : 0;

    QRectF text = measured().textFrame.translated(p);
    QRectF comment = measured().commentFrame.translated(p);
    // With handles left out, the text and comment take the label's width by moving their left
    // edges only; an indent mode of -1 keeps that field where it is. cellRects makes the same
    // change for the drawing, and the two must agree or the text leaves its background.
    if (inPrinting && item->numberingSystem() == HandleLabelType && !option("handles").toBool()) {
        if (_metrics->leftIndentModeForItem != -1)
            text.adjust(-_labelFrame.width(), 0, 0, 0);
        if (_metrics->leftIndentModeForComment != -1)
            comment.adjust(-_labelFrame.width(), 0, 0, 0);
    }
    auto color = [&](const QString& key, const QString& field) {
        return item->objectForKey(key, field).as<Color>();
    };
    auto labelled = [&](const QString& field) {
        return labelColor(item->objectForKey(KeyColorLabelStyle, field).toInt());
    };

    // On screen the item always paints. In print the items option must be on and the level within
    // the range, both ends included.
    const bool printsItem = !inPrinting
        || (option("items").toBool() && option("level from").toInt() <= level
            && level <= option("level to").toInt());
    if (printsItem) {
        // A colour label wins over the plain background colour, which is read only when the label
        // gives none.
        Ref<Color> column = labelled(ColumnOutline);
        if (!column)
            column = color(KeyBackgroundColor, ColumnOutline);
        QRectF columnRect(p.x(), p.y(), R, itemHeight);
        // Without printed status indicators their room is cut from the left while the right edge
        // stays: a band 300 wide with an offset of 20 starts 20 further right and is 280 wide.
        if (inPrinting && !option("status indicators").toBool())
            columnRect.adjust(m, 0, 0, 0);
        push(fills, columnRect, column);

        // Starts at the checkbox and ends at the cell's right edge: with R at 400 and the checkbox
        // at 60 the band is 340 wide.
        push(fills, QRectF(p.x() + _checkboxFrame.x(), p.y(), R - _checkboxFrame.x(), itemHeight),
            color(KeyBackgroundColor, FieldItem));

        // A labelled text is painted as one rectangle that takes in the label in front of it,
        // except for handles and attribute items. A plain background covers the text frame alone.
        if (Ref<Color> label = labelled(FieldText)) {
            QRectF area = text;
            if (item->labelType() != HandleLabelType && !item->isAttributeItem())
                area = area.united(_labelFrame.translated(p));
            push(fills, area, label);
        } else {
            push(fills, text, color(KeyBackgroundColor, FieldText));
        }
    }

    const Ref<Dictionary> attributes = this->attributes();
    const int displayMode
        = attributes ? attributes->integerForKey(QStringLiteral("comment.display_mode")) : 0;
    const bool shown = item->boolForKey(QStringLiteral("show"), FieldComment);
    bool commentPainted;
    if (inPrinting) {
        // A printed comment needs text, the comments option and a level within the comments' own
        // range. One that is not shown on screen still prints when all comments are asked for or
        // the display mode is 0.
        const Ref<AttributedString> value = item->objectForKey(KeyValue, FieldComment).as<AttributedString>();
        commentPainted = option("comments").toBool() && value && value->length() > 0
            && option("comments level from").toInt() <= level && level <= option("comments level to").toInt()
            && (option("show all comments").toBool() || displayMode == 0 || shown);
    } else if (!_theDocument || _theDocument->isOutlinerDocument()) {
        // On screen the comment field's own colour decides, even under a text colour label.
        commentPainted = displayMode != 0 && shown && color(KeyBackgroundColor, FieldComment)
            && measured().commentFrame.height() > 0;
    } else {
        // In a document that is not an outliner, the one case refused is an item without a parent
        // whose indent level is not 0.
        commentPainted = item->parent() || item->indentLevel() == 0;
    }
    if (commentPainted) {
        // The text field's colour label extends to the comment; the comment's own background is
        // the fallback.
        Ref<Color> label = labelled(FieldText);
        push(fills, comment, label ? label : color(KeyBackgroundColor, FieldComment));
    }
    return fills;
}

// Returns the bands behind the item and its descendants: family and descendants over the column,
// then the same pair for the item field. Each may cover part of the one before it, so the order
// matters here too.
std::vector<CellFill> OutlineViewItemCell::familyBandFills(QPointF p, bool inPrinting) const
{
    std::vector<CellFill> fills;
    ControllerItem* item = _theItem;
    if (!item)
        return fills;
    const Ref<Dictionary> options = inPrinting && _theDocument ? _theDocument->printOptions() : nullptr;
    auto option = [&](const char* key) {
        return options ? options->objectForKey(QString::fromLatin1(key)) : Value();
    };
    // Only the two column bands use this shift. The item field's bands start from the checkbox or
    // the descendants' frame instead.
    const bool shiftColumn = inPrinting && !option("status indicators").toBool();
    const double m = _theDocument ? _theDocument->minOffsetToOutline() : 0;
    const double R = _cellFrame.x() + _cellFrame.width();
    const double itemHeight = _itemFrame.height();
    // Only x, width and height of this frame are used. Its y is not read: the bands take the
    // descendants to begin at the item's bottom edge.
    const QRectF D = descendantsFrame();
    const bool hasDescendants = D.height() > 0;
    const double px = p.x(), py = p.y();
    auto color = [&](const QString& key, const QString& field) {
        return item->objectForKey(key, field).as<Color>();
    };
    // On screen a collapsed item has no descendants' band. In print the expanded state is not
    // asked for, only a child and some height.
    const bool descendantsShown = item->child() && hasDescendants
        && (inPrinting || item->boolForKey(QStringLiteral("expand"), FieldItem));

    if (Ref<Color> c = color(QStringLiteral("background-color-family"), ColumnOutline)) {
        double right = px + R, height = itemHeight;
        if (hasDescendants) {
            // The band reaches to whichever right edge lies further out. With an item 20 high, R
            // at 400 and descendants at x 150, 300 wide and 80 high, it becomes 450 wide and 100
            // high.
            right = std::max(px + D.x() + D.width(), px + R);
            height = itemHeight + D.height();
        }
        QRectF r(px, py, right - px, height);
        if (hasArea(r) && shiftColumn)
            r.adjust(m, 0, 0, 0);
        push(fills, r, c);
    }
    if (Ref<Color> c = color(QStringLiteral("background-color-descendants"), ColumnOutline);
        c && descendantsShown) {
        // Begins at the column's left edge, so the indentation in front of the descendants is
        // coloured as well.
        QRectF r(px, py + itemHeight, D.x() + D.width(), D.height());
        if (hasArea(r) && shiftColumn)
            r.adjust(m, 0, 0, 0);
        push(fills, r, c);
    }
    if (Ref<Color> c = color(QStringLiteral("background-color-family"), FieldItem)) {
        QRectF r(px + _checkboxFrame.x(), py, R - _checkboxFrame.x(), itemHeight);
        if (hasDescendants) {
            // The left edge is the leftmost of checkbox and descendants, but never left of the
            // column: with the checkbox at 60 and the descendants at -10, the inner minimum is px
            // - 10 and the outer maximum brings it back to px.
            const double left = std::max(px, std::min(px + _checkboxFrame.x(), px + D.x()));
            const double right = std::max(px + D.x() + D.width(), px + R);
            r = QRectF(left, py, right - left, itemHeight + D.height());
        }
        push(fills, r, c);
    }
    if (Ref<Color> c = color(QStringLiteral("background-color-descendants"), FieldItem);
        c && descendantsShown) {
        QRectF r(px + D.x(), py + itemHeight, D.width(), D.height());
        // setLeft moves the left edge alone, so the part outside the column is cut off and the
        // right edge stays put.
        if (r.x() < px)
            r.setLeft(px);
        // Printed without handles, the band gives up one tab on its left and keeps its right edge.
        if (hasArea(r) && inPrinting && !option("handles").toBool())
            r.adjust(_metrics->tabSize, 0, 0, 0);
        push(fills, r, c);
    }
    return fills;
}

// Returns up to four borders in the order they are stroked, the column's pair before the item
// field's and the family before the descendants in each. An entry without a border dictionary is
// left out.
std::vector<CellBorder> OutlineViewItemCell::familyBorders(QPointF p, bool inPrinting) const
{
    std::vector<CellBorder> borders;
    ControllerItem* item = _theItem;
    if (!item)
        return borders;
    const Ref<Dictionary> options = inPrinting && _theDocument ? _theDocument->printOptions() : nullptr;
    const bool shiftColumn
        = inPrinting && !(options && options->boolForKey(QStringLiteral("status indicators")));
    const double m = _theDocument ? _theDocument->minOffsetToOutline() : 0;
    const double R = _cellFrame.x() + _cellFrame.width();
    const double itemHeight = _itemFrame.height();
    const QRectF D = descendantsFrame();
    const bool hasDescendants = D.height() > 0;
    const double px = p.x(), py = p.y();
    // Unlike the descendants' bands, these borders ask for the expanded state in print as well.
    const bool descendantsShown
        = item->child() && hasDescendants && item->boolForKey(QStringLiteral("expand"), FieldItem);
    // The area is tested again after the shift, since cutting m off a narrow rectangle can leave
    // nothing: 15 wide less 20 is dropped.
    auto add = [&](const QString& key, const QString& field, QRectF r, bool shift) {
        Ref<Dictionary> border = item->objectForKey(key, field).toDictionary();
        if (!border || !hasArea(r))
            return;
        if (shift)
            r.adjust(m, 0, 0, 0);
        if (hasArea(r))
            borders.push_back({r, border});
    };

    QRectF columnFamily(px, py, R, itemHeight);
    if (hasDescendants) {
        // The border encloses descendants that begin left of px, where the matching column band
        // starts at px itself.
        const double left = std::min(px, px + D.x());
        const double right = std::max(px + D.x() + D.width(), px + R);
        columnFamily = QRectF(left, py, right - left, itemHeight + D.height());
    }
    add(QStringLiteral("border-family"), ColumnOutline, columnFamily, shiftColumn);
    if (descendantsShown)
        add(QStringLiteral("border-descendants"), ColumnOutline,
            QRectF(px, py + itemHeight, D.x() + D.width(), D.height()), shiftColumn);
    QRectF fieldFamily(px + _checkboxFrame.x(), py, R - _checkboxFrame.x(), itemHeight);
    if (hasDescendants) {
        // Encloses both the checkbox and the descendants, again without the limit at px that the
        // matching fill has.
        const double left = std::min(px + D.x(), px + _checkboxFrame.x());
        const double right = std::max(px + D.x() + D.width(), px + R);
        fieldFamily = QRectF(left, py, right - left, itemHeight + D.height());
    }
    add(QStringLiteral("border-family"), FieldItem, fieldFamily, false);
    if (descendantsShown)
        add(QStringLiteral("border-descendants"), FieldItem,
            QRectF(px + D.x(), py + itemHeight, D.width(), D.height()), false);
    return borders;
}

// True only in an outliner document with a scaling factor other than 1.0; a missing factor counts
// as unscaled. drawOutlineCellAt passes the same answer on for its own borders, so the lines of an
// item and of its family are treated alike.
bool OutlineViewItemCell::bordersKeepAntialiasing() const
{
    if (!_theDocument || !_theDocument->isOutlinerDocument())
        return false;
    const Ref<Dictionary> attributes = this->attributes();
    const Value zoom
        = attributes ? attributes->objectForKey(QStringLiteral("editor.scaling_factor")) : Value();
    return !zoom.isNil() && zoom.toDouble() != 1.0;
}

void OutlineViewItemCell::drawOutlineCellBgAt(QPainter& painter, QPointF p, bool inPrinting) const
{
    for (const CellFill& fill : backgroundFills(p, inPrinting))
        painter.fillRect(fill.rect, fill.color->toQColor());
}

void OutlineViewItemCell::drawOutlineBGforFamilyAt(QPainter& painter, QPointF p, bool inPrinting) const
{
    for (const CellFill& fill : familyBandFills(p, inPrinting))
        painter.fillRect(fill.rect, fill.color->toQColor());
}

void OutlineViewItemCell::drawOutlineBorderlineAt(QPainter& painter, QPointF p, bool inPrinting) const
{
    const bool smooth = bordersKeepAntialiasing();
    for (const CellBorder& border : familyBorders(p, inPrinting))
        drawLinesAroundRect(painter, border.rect, border.border, smooth);
}

} // namespace ziv
