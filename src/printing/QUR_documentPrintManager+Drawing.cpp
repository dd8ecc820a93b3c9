// Page drawing: a page's header and footer, then its slice of the column-header row and of the
// content, both drawn in unscaled content coordinates under the print scale and clipped to the
// page's band. The preview and the print job draw through here alike.
#include "printing/QUR_documentPrintManager.h"

#include "controller/ControllerDocument.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "printing/PrintDocument.h"
#include "toolbox/Drawing.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/OutlineViewColumns.h"
#include "views/outlineview/QUR_column_cell.h"
#include "views/text/TextDrawingManager.h"
#include "views/text/TextGeometryManager.h"

#include <QPainter>

#include <algorithm>
#include <unordered_set>

namespace ziv {

using namespace print_keys;

namespace {

// Gives an invalid colour when the value holds none, which callers test to move on to their next
// fallback. Alpha is forced to full, so a half-transparent background prints solid.
QColor opaqueColorOf(const Value& value)
{
    Ref<Color> color = value.as<Color>();
    if (!color)
        return {};
    QColor c = color->toQColor();
    c.setAlphaF(1.0f);
    return c;
}

// Looks up field, then format, then the value inside that rule. A gap at any level gives an empty
// value, which the callers treat as no rule.
Value ruleValueOf(ControllerItem* item, const QString& field, const QString& format)
{
    const Ref<Dictionary>& compiled = item->stylesheetArrayCache();
    Ref<Dictionary> entry = compiled ? compiled->dictionaryForKey(field) : Ref<Dictionary>();
    Ref<Dictionary> rule = entry ? entry->dictionaryForKey(format) : Ref<Dictionary>();
    return rule ? rule->objectForKey(KeyValue) : Value();
}

// Grid lines are hairlines in the grid's colour (black when none), dashed by the style's first
// number when it has one.
QPen gridPen(const Dictionary& attributes, const QString& colorKey, const QString& styleKey)
{
    Ref<Color> own = attributes.objectForKey(colorKey).as<Color>();
    QPen pen(own ? own->toQColor() : QColor(Qt::black));
    // Width 0 with a cosmetic pen stays one device pixel wide whatever the print scale; an
    // ordinary pen would thicken and thin with it.
    pen.setWidthF(0);
    pen.setCosmetic(true);
    Ref<Array> style = attributes.objectForKey(styleKey).toArray();
    // A first number of 3 gives dashes of 3 and gaps of 3. An empty style, 0 or a negative number
    // leaves the line solid.
    if (style && style->count() > 0 && style->objectAtIndex(0).toDouble() > 0)
        pen.setDashPattern({style->objectAtIndex(0).toDouble(), style->objectAtIndex(0).toDouble()});
    return pen;
}

// One column as laid out for paper. The left edge is the sum of the widths before it, in unscaled
// content coordinates.
struct PrintedColumn {
    Ref<Dictionary> dict;
    QString identifier;
    double x = 0;
    double width = 0;
};

} // namespace

// Returns the zero-based band and strip of a 1-based page number. Pages run down one strip before
// the next begins: with 6 pages in 2 columns a strip has 3, so page 5 has index 4 and gives band 4
// % 3 = 1, strip 4 / 3 = 1. Numbers below 1 count as page 1.
std::pair<int, int> QUR_documentPrintManager::pageAndStripOf(int pageNumber) const
{
    const int columns = std::max(1, _numberOfColumns);
    const int vertical = std::max(1, _numberOfPages / columns);
    const int index = std::max(0, pageNumber - 1);
    return {index % vertical, columns == 1 ? 0 : index / vertical};
}

// Draws one page in points from the corner of the printable area. The running y carries the layout
// downwards: header, header offset, column headers, content; the footer is set from the bottom
// edge instead. Drawing is not free of side effects: it writes the page's edges into the options
// in force and removes header and footer sizes that do not fit.
void QUR_documentPrintManager::drawPage(QPainter& painter, int pageNumber)
{
    if (_pageBreakRanges.empty() || !_theDocument)
        return;
    Dictionary& o = *_printOptions;
    const auto [v, s] = pageAndStripOf(pageNumber);
    // A band index past the end is held at the last band, so the lookup below stays in range.
    const int vertical = std::min(v, int(_pageBreakRanges.size()) - 1);
    const PageBand band = _pageBreakRanges[size_t(vertical)];
    // The top edge told to the cells is where the previous page stopped, which need not equal this
    // band's top. The first page has no predecessor and uses its own.
    const double topEdge = vertical == 0 ? band.top : _pageBreakRanges[size_t(vertical - 1)].bottom;
    // Outline cells read the document's options in force, which may be another dictionary than the
    // manager's own, so the edges go there. They must be set before any content is drawn.
    if (Ref<Dictionary> inForce = _theDocument->printOptions()) {
        inForce->setObject(Value(topEdge), TopEdge);
        inForce->setObject(Value(band.bottom), BottomEdge);
    }
    const double pageWidth = _pageSize.width(), pageHeight = _pageSize.height();
    // With a front page number of 5, page 3 is printed as 3 + 5 - 1 = 7.
    const int printedNumber = pageNumber + o.integerForKey(FrontPageNumber) - 1;
    TextDrawingManager& drawer = TextDrawingManager::sharedInstance();
    TextGeometryManagerCluster& measure = TextGeometryManagerCluster::sharedTextGeometryManagerCluster();
    auto expanded = [&](const QString& key) {
        Ref<AttributedString> format = o.objectForKey(key).as<AttributedString>();
        if (!format)
            format = AttributedString::create();
        return makeUpHeaderFooterStringWith(*format, printedNumber);
    };
    // A custom height counts only when its flag is on and its value is stored. One at or above the
    // limit is removed together with its flag, so later pages no longer see it either: with a
    // limit of 662, a height of 700 goes and the text is measured instead. A stored 0 also falls
    // back to the measured height but stays in the options.
    auto bandHeight = [&](const AttributedString& text, const QString& customKey, const QString& heightKey,
                          double limit) {
        if (o.boolForKey(customKey) && o.containsKey(heightKey)) {
            const double h = o.doubleForKey(heightKey);
            if (h >= limit) {
                o.removeObjectForKey(customKey);
                o.removeObjectForKey(heightKey);
            } else if (h != 0) {
                return h;
            }
        }
        return measure.requiredSize(&text, QSizeF(pageWidth, 10000000), nullptr, false, false, nullptr)
            .height();
    };
    // The order matters: the fill would hide the text, and the border has to lie over both.
    auto drawBand = [&](const AttributedString& text, double y, double h, const QString& colorKey,
                        const QString& borderKey) {
        const QColor background = opaqueColorOf(o.objectForKey(colorKey));
        if (background.isValid())
            painter.fillRect(QRectF(0, y, pageWidth, h), background);
        drawer.drawText(painter, &text, QSizeF(pageWidth, 100000), QPointF(0, y), false, false);
        if (Ref<Dictionary> border = o.dictionaryForKey(borderKey))
            drawLinesAroundRect(painter, QRectF(0, y, pageWidth, h), border, true);
    };

    // Header.
    double y = 0;
    // Stays 0 when no headers are printed; the footer's limits below subtract it in either case.
    double h = 0;
    if (o.boolForKey(PrintHeaders)) {
        const Ref<AttributedString> text = expanded(HeadersString);
        h = bandHeight(*text, CustomHeadersHeight, HeadersHeight, pageHeight);
        drawBand(*text, 0, h, HeadersBackgroundColor, HeadersBorderStyle);
        double offset = o.doubleForKey(HeadersOffset);
        // An offset that would leave no room under the header is dropped from the options and
        // counts as 0. On a page 662 high with a header of 30, that is any offset from 632 up.
        if (offset >= pageHeight - h && o.containsKey(HeadersOffset)) {
            o.removeObjectForKey(HeadersOffset);
            offset = 0;
        }
        y = offset + h;
    }
    // Footer; its offset was kept free by the pagination.
    if (o.boolForKey(PrintFooters)) {
        const Ref<AttributedString> text = expanded(FootersString);
        // The limit is what the header leaves, so a custom footer height cannot reach up into the
        // header.
        const double f = bandHeight(*text, CustomFootersHeight, FootersHeight, pageHeight - h);
        drawBand(*text, pageHeight - f, f, FootersBackgroundColor, FootersBorderStyle);
        // The offset plays no part in placing the footer here; it is only removed when header and
        // footer leave no room for it.
        if (o.containsKey(FootersOffset) && o.doubleForKey(FootersOffset) >= pageHeight - h - f)
            o.removeObjectForKey(FootersOffset);
    }

    const double scale = _scalingFactor > 0 ? _scalingFactor : 1.0;
    // A strip covers the page width divided by the scale. At 0.5 a page 451 wide shows 902 points
    // of content, so the second strip starts at 902.
    const double stripX = pageWidth / scale * s;
    // Column headers.
    if (o.boolForKey(ColumnHeaders) && _columnHeadersHeight > 0) {
        const double c = _columnHeadersHeight * scale;
        painter.save();
        // The clip is set before the transforms and so is in page points. After them a content
        // coordinate first loses stripX, is then scaled and last moved down to y; another order
        // would scale the offsets wrongly.
        painter.setClipRect(QRectF(0, y, pageWidth, c), Qt::IntersectClip);
        painter.translate(0, y);
        painter.scale(scale, scale);
        painter.translate(-stripX, 0);
        painter.fillRect(QRectF(stripX, 0, pageWidth / scale, _columnHeadersHeight), Qt::white);
        drawColumnHeaders(painter);
        painter.restore();
        y += c;
    }
    // Content: the band from its top to its bottom; what lies below is clipped.
    const double height = (band.bottom - band.top) * scale;
    painter.save();
    painter.setClipRect(QRectF(0, y, pageWidth, height), Qt::IntersectClip);
    painter.translate(0, y);
    painter.scale(scale, scale);
    // Brings the band's top and the strip's left edge to the origin, so the drawing below can use
    // plain content coordinates on every page.
    painter.translate(-stripX, -band.top);
    const QRectF visible(stripX, band.top, pageWidth / scale, band.bottom - band.top);
    painter.fillRect(visible, Qt::white);
    drawContent(painter, visible);
    painter.restore();
}

// Draws the titles of all printed columns from x = 0 in unscaled coordinates; the caller's shift
// and clip pick the strip that shows. Widths are worked out just as in drawContent(), and the two
// must stay alike or titles drift off their columns.
void QUR_documentPrintManager::drawColumnHeaders(QPainter& painter)
{
    ControllerDocument* controller = _theDocument ? _theDocument->documentController() : nullptr;
    if (!controller)
        return;
    const Dictionary& attributes = *controller->documentAttributes();
    const Dictionary& o = *_printOptions;
    // The header's own colour comes first, then the document's background, then white. It serves
    // columns without a colour of their own, and only when background colours are printed.
    QColor headerBackground
        = opaqueColorOf(attributes.objectForKey(QStringLiteral("document.column_header_background_color")));
    if (!headerBackground.isValid())
        headerBackground
            = opaqueColorOf(attributes.objectForKey(QStringLiteral("document.background_color")));
    if (!headerBackground.isValid())
        headerBackground = Qt::white;
    const bool backgrounds = o.boolForKey(BackgroundColors);
    const bool verticalGrid
        = attributes.boolForKey(QStringLiteral("document.is_vertical_grid_on_column_header_shown"));
    const QPen verticalPen
        = gridPen(attributes, QStringLiteral("document.vertical_grid_on_column_header_color"),
            QStringLiteral("document.vertical_grid_on_column_header_style"));
    const float H = _columnHeadersHeight;
    const bool shifted = isOutlineShifted();
    TextDrawingManager& drawer = TextDrawingManager::sharedInstance();

    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    double x = 0;
    const Ref<Array> printed = printColumnsDictArray();
    for (const Value& entry : *printed) {
        Ref<Dictionary> column = entry.toDictionary();
        if (!column)
            continue;
        double w = printWidthOf(column) * _scalingFactorForWidth;
        // An outline that is not shifted gives up its minimum offset, so the columns after it move
        // left by that much.
        if (column->stringForKey(QStringLiteral("identifier")) == ColumnOutline && !shifted)
            w -= _minOffsetToOutline;
        // Smoothing is off for fills and lines so that neighbouring columns meet without a blurred
        // seam, and goes back to the caller's setting for the title.
        painter.setRenderHint(QPainter::Antialiasing, false);
        QColor fill = Qt::white;
        if (backgrounds) {
            const QColor own = opaqueColorOf(column->objectForKey(QStringLiteral("header background color")));
            fill = own.isValid() ? own : headerBackground;
        }
        painter.fillRect(QRectF(x, 0, w, H), fill);
        if (verticalGrid) {
            painter.setPen(verticalPen);
            painter.drawLine(QPointF(x, 0), QPointF(x, H));
        }
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
        // A title may be styled text or a plain string, which gets the small system font. Anything
        // else prints no title, but the column still takes its width.
        const Value& title = column->objectForKey(QStringLiteral("title"));
        Ref<AttributedString> text = title.as<AttributedString>();
        if (!text && title.isString())
            text = AttributedString::create(title.toString(),
                Dictionary::create(
                    {{FontAttributeName, Value(Font::userFontOfSize(Font::smallSystemFontSize()))}}));
        if (text)
            drawer.drawText(painter, text.get(), QSizeF(w, H), QPointF(x, 1.0), false, false);
        x += w;
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (verticalGrid) {
        painter.setPen(verticalPen);
        // Each column draws only its left edge, so the last one needs this closing line, drawn
        // 0.01 inside so that it does not fall beyond the columns.
        painter.drawLine(QPointF(x - 0.01, 0), QPointF(x - 0.01, H));
    }
    if (attributes.boolForKey(QStringLiteral("document.is_horizontal_grid_on_column_header_shown"))) {
        painter.setPen(gridPen(attributes, QStringLiteral("document.horizontal_grid_on_column_header_color"),
            QStringLiteral("document.horizontal_grid_on_column_header_style")));
        painter.drawLine(QPointF(0, 0.01), QPointF(_contentSize.width(), 0.01));
        painter.drawLine(QPointF(0, H - 0.1), QPointF(_contentSize.width(), H - 0.1));
    }
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
}

// Paints in passes from back to front: white ground, backgrounds, grid, then cells with their
// borders. The rectangle is the page's part of the content, unscaled. It limits which rows are
// visited; what sticks out of it sideways is left to the clip drawPage() has set.
void QUR_documentPrintManager::drawContent(QPainter& painter, const QRectF& R)
{
    ControllerDocument* controller = _theDocument ? _theDocument->documentController() : nullptr;
    OutlineViewColumns* columns = columnManager();
    if (!controller || !columns)
        return;
    const Dictionary& attributes = *controller->documentAttributes();
    const Dictionary& o = *_printOptions;
    const bool shifted = isOutlineShifted();
    const double m = _minOffsetToOutline;

    // 1. Columns, the family-rule items that belong to this printout, the attributes.
    std::vector<PrintedColumn> printed;
    double x = 0;
    const Ref<Array> columnList = printColumnsDictArray();
    for (const Value& entry : *columnList) {
        Ref<Dictionary> column = entry.toDictionary();
        if (!column)
            continue;
        PrintedColumn c {column, column->stringForKey(QStringLiteral("identifier")), x, 0};
        c.width = printWidthOf(column) * _scalingFactorForWidth;
        if (c.identifier == ColumnOutline && !shifted)
            c.width -= m;
        // Advances by the reduced width, so the next column closes up to the outline.
        x += c.width;
        printed.push_back(c);
    }
    // Items outside the printout keep their screen frames; only the printed rows and the first
    // row's ancestors (laid out for paper by the pagination) draw family bands.
    std::unordered_set<const OutlineItem*> onPaper;
    for (const Ref<ControllerItem>& item : _printItems)
        onPaper.insert(item.get());
    if (!_printItems.empty())
        for (OutlineItem* up = _printItems.front()->parentStored(); up; up = up->parentStored())
            onPaper.insert(up);
    std::vector<OutlineViewItemCell*> families;
    // The outline's list sets the painting order, so where two families overlap the later one ends
    // up on top.
    for (OutlineItem* item : controller->outline().itemsHaveFamilyStylesheetRules())
        if (onPaper.count(item))
            if (OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item))
                families.push_back(cell);
    // Row borders start to the right of the serial number column; 0 when that column is hidden.
    const double serialWidth = columns->isColumnForIdentifierVisible(ColumnSerialNumber)
        ? columns->columnsDictionary()
              ->dictionaryForKey(ColumnSerialNumber)
              ->doubleForKey(QStringLiteral("width"))
        : 0;
    QColor documentBackground
        = opaqueColorOf(attributes.objectForKey(QStringLiteral("document.background_color")));
    if (!documentBackground.isValid())
        documentBackground = Qt::white;

    // Rows that overlap the rectangle vertically.
    struct Row {
        ControllerItem* item;
        OutlineViewItemCell* cell;
        QRectF frame;
    };
    // The rows stack downwards in print order: the first one that reaches the rectangle is
    // found by bisection, so a page costs its own rows, not the whole printout.
    std::vector<Row> rows;
    auto frameOf = [](const Ref<ControllerItem>& item) {
        OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item.get());
        return cell ? cell->itemFrame() : QRectF();
    };
    // The comparison is strict, so a row ending exactly at the rectangle's top is kept: a bottom
    // of 1000 against a top of 1000 stops the search there. Its bottom grid line lies on the
    // page's edge and would otherwise be lost.
    auto it
        = std::partition_point(_printItems.begin(), _printItems.end(), [&](const Ref<ControllerItem>& item) {
              const QRectF F = frameOf(item);
              return F.y() + F.height() < R.y();
          });
    for (; it != _printItems.end(); ++it) {
        OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(it->get());
        if (!cell)
            continue;
        const QRectF F = cell->itemFrame();
        // Because rows stack downwards, nothing after the first row below the rectangle can
        // overlap it, and the loop can end.
        if (F.y() > R.y() + R.height())
            break;
        if (R.y() <= F.y() + F.height())
            rows.push_back({it->get(), cell, F});
    }

    // 2. White ground.
    painter.fillRect(QRectF(0, 0, _contentSize.width(), _contentSize.height()).united(R), Qt::white);

    // 3. Backgrounds.
    if (o.boolForKey(BackgroundColors)) {
        const bool alternating = attributes.boolForKey(QStringLiteral("document.use_alternating_row_colors"));
        const Ref<Array> alternates = alternating ? controller->alternatingRowColors() : Ref<Array>();
        // Within a column the layers are row fills, family bands, cell backgrounds. Each needs its
        // own loop over the rows: in a single loop, the fill of a later row would cover a family
        // band that reaches down over it.
        for (const PrintedColumn& c : printed) {
            QUR_column_cell* cell = columns->columnCellForIdentifier(c.identifier);
            // The outline's cells are placed m to the left of the printed column's edge, while the
            // row fill starts at the edge itself.
            const double cellX = c.identifier == ColumnOutline ? c.x - m : c.x;
            for (const Row& row : rows) {
                const QRectF rect(c.x, row.frame.y(), c.width, row.frame.height());
                // Rows that merely touch the rectangle's edge were gathered above but do not
                // intersect it, so they are skipped here, as are columns in another strip.
                if (!(rect.contains(R) || rect.intersects(R)))
                    continue;
                QColor color
                    = opaqueColorOf(ruleValueOf(row.item, FieldItem, QStringLiteral("background-color-row")));
                // Without a row rule, the colour alternates by visible serial number: 7 % 2 = 1
                // takes the second colour. A negative serial counts as 0, and fewer than two
                // colours means no alternation.
                if (!color.isValid() && alternates && alternates->count() >= 2) {
                    const int serial = std::max(0, row.item->visibleSerialNumber());
                    color = opaqueColorOf(alternates->objectAtIndex(serial % 2));
                }
                if (!color.isValid())
                    color = documentBackground;
                painter.fillRect(rect, color);
            }
            // Families are drawn whole from their own top, even when that lies on an earlier page;
            // the clip leaves this page's part.
            if (c.identifier == ColumnOutline)
                for (OutlineViewItemCell* family : families)
                    family->drawOutlineBGforFamilyAt(
                        painter, QPointF(c.x - m, family->itemFrame().y()), true);
            // A second pass over the rows, so that cell backgrounds lie on the family bands.
            if (cell)
                for (const Row& row : rows) {
                    const QRectF rect(c.x, row.frame.y(), c.width, row.frame.height());
                    if (rect.contains(R) || rect.intersects(R))
                        cell->drawCellBgWithItem(painter, row.item,
                            QRectF(cellX, row.frame.y(), c.width, row.frame.height()), c.dict, true);
                }
        }
    }

    // 4. Grid.
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    // Unsmoothed lines stay crisp. The old setting is put back after the grid because the cells
    // draw text next.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A single column gets no vertical lines, not even at its outer edges.
    if (attributes.boolForKey(QStringLiteral("document.is_vertical_grid_on_column_shown"))
        && printed.size() > 1) {
        painter.setPen(gridPen(attributes, QStringLiteral("document.vertical_grid_on_column_color"),
            QStringLiteral("document.vertical_grid_on_column_style")));
        for (const PrintedColumn& c : printed)
            painter.drawLine(QPointF(c.x, 0), QPointF(c.x, _contentSize.height()));
        const double right = printed.back().x + printed.back().width - 0.01;
        painter.drawLine(QPointF(right, 0), QPointF(right, _contentSize.height()));
    }
    // Each row draws its bottom edge only, so the very first printed row has no line above it.
    if (attributes.boolForKey(QStringLiteral("document.is_horizontal_grid_on_column_shown"))) {
        painter.setPen(gridPen(attributes, QStringLiteral("document.horizontal_grid_on_column_color"),
            QStringLiteral("document.horizontal_grid_on_column_style")));
        // Lines of rows outside the rectangle would be clipped away.
        for (const Row& row : rows)
            painter.drawLine(
                QPointF(0, row.frame.bottom()), QPointF(_contentSize.width(), row.frame.bottom()));
    }
    painter.setRenderHint(QPainter::Antialiasing, antialiased);

    // 5. Cells, row borders, family borders.
    for (const PrintedColumn& c : printed) {
        QUR_column_cell* cell = columns->columnCellForIdentifier(c.identifier);
        if (!cell)
            continue;
        const bool outline = c.identifier == ColumnOutline;
        const double cellX = outline ? c.x - m : c.x;
        for (const Row& row : rows) {
            // Uses the same shifted position as the cell background above; the two must agree or
            // text and background part.
            cell->drawCellWithItem(
                painter, row.item, QRectF(cellX, row.frame.y(), c.width, row.frame.height()), c.dict, true);
            // The row border is drawn once, with the outline column, although it runs from the
            // serial number column to the row's right end. Columns after the outline draw their
            // cells over it, and a printout without the outline column has no row borders.
            if (outline)
                if (Ref<Dictionary> border
                    = ruleValueOf(row.item, FieldItem, QStringLiteral("border-row")).toDictionary())
                    drawLinesAroundRect(painter,
                        QRectF(
                            serialWidth, row.frame.y(), row.frame.width() - serialWidth, row.frame.height()),
                        border, true);
        }
        // Family borders wait until every row of the outline is drawn; inside the row loop, later
        // rows could paint over them.
        if (outline)
            for (OutlineViewItemCell* family : families)
                family->drawOutlineBorderlineAt(painter, QPointF(c.x - m, family->itemFrame().y()), true);
    }
}

} // namespace ziv
