// Pagination: the items to print, every printed row laid out again for paper with the outline
// view's column cells, the rows stacked into one content area, the scale and the pages side by
// side the content's width needs, and the cut into vertical pages, which keeps a line from being
// split when only a sliver of it would stay on the page.
#include "printing/QUR_documentPrintManager.h"

#include "controller/ControllerDocument.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/text/Font.h"
#include "printing/PrintDocument.h"
#include "printing/QUR_printOptionsSheet.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/OutlineViewColumns.h"
#include "views/outlineview/QUR_column_cell.h"
#include "views/text/TextGeometryManager.h"

#include <algorithm>
#include <cmath>

namespace ziv {

using namespace print_keys;

namespace {

Ref<AttributedString> titleOf(const Ref<Dictionary>& column)
{
    const Value& title = column->objectForKey(QStringLiteral("title"));
    if (Ref<AttributedString> text = title.as<AttributedString>())
        return text;
    if (title.isString())
        return AttributedString::create(title.toString());
    return nullptr;
}

} // namespace

double QUR_documentPrintManager::headerFooterHeight(const QString& stringKey, int pageNumber) const
{
    Ref<AttributedString> format = _printOptions->objectForKey(stringKey).as<AttributedString>();
    if (!format)
        format = AttributedString::create();
    const Ref<AttributedString> text = makeUpHeaderFooterStringWith(*format, pageNumber);
    return TextGeometryManagerCluster::sharedTextGeometryManagerCluster()
        .requiredSize(text.get(), QSizeF(_pageSize.width(), 10000000), nullptr, false, false, nullptr)
        .height();
}

void QUR_documentPrintManager::calculateLayout()
{
    ControllerDocument* controller = _theDocument ? _theDocument->documentController() : nullptr;
    OutlineViewColumns* columns = columnManager();
    if (!controller || !columns)
        return;
    // Pages set the rows' frames themselves.
    ControllerItem::settleLaggingRows();
    Dictionary& o = *_printOptions;

    // 1. Page.
    const PrintInfo& info = _theDocument->printInfo();
    _paperSize = info.paperSize;
    const double pageWidth = _paperSize.width() - o.doubleForKey(LeftMargin) - o.doubleForKey(RightMargin);
    const double pageHeight = _paperSize.height() - o.doubleForKey(TopMargin) - o.doubleForKey(BottomMargin);
    _pageSize = QSizeF(float(pageWidth), float(pageHeight));

    // 2. Top item and the boundary whose next sibling ends the walk.
    _printItems.clear();
    ControllerItem* top = nullptr;
    OutlineItem* boundary = nullptr;
    const Ref<Array>& hoist = controller->hoistHistoryArray();
    if (o.boolForKey(ItemAtCursorOnly)) {
        top = controller->itemAtCursor();
        boundary = top;
    } else if (hoist && hoist->count() > 0) {
        top = controller->itemWithPointer(hoist->lastObject());
        boundary = top;
    } else if (controller->documentAttributes()->boolForKey(QStringLiteral("document.show_root_item"))) {
        top = controller->rootItem();
        boundary = top;
    } else {
        ControllerItem* root = controller->rootItem();
        top = root ? static_cast<ControllerItem*>(root->child()) : nullptr;
        boundary = top ? top->parentStored() : nullptr;
    }

    // 3. Collect.
    std::vector<ControllerItem*> collected;
    if (!top) {
        o.setObject(Value(0), BaseLevel);
    } else {
        if (o.boolForKey(ExpandAllItems)) {
            std::vector<OutlineItem*> family;
            top->recursiveCollectFamilyIDsInArray(family, boundary);
            collected.reserve(family.size());
            for (OutlineItem* item : family)
                collected.push_back(static_cast<ControllerItem*>(item));
        } else {
            top->recursiveCollectDisplayedItemsArray(collected, boundary,
                controller->documentAttributes()->boolForKey(
                    QStringLiteral("document.show_invisible_items")));
        }
        o.setObject(Value(top->indentLevel()), BaseLevel);
    }

    // 4. Levels.
    const bool items = o.boolForKey(Items), comments = o.boolForKey(Comments);
    if (!items && !comments) {
        collected.clear();
    } else if (!collected.empty()) {
        int from = items ? o.integerForKey(LevelFrom) : 1000000;
        int to = items ? o.integerForKey(LevelTo) : -1000000;
        if (comments) {
            from = std::min(from, o.integerForKey(CommentsLevelFrom));
            to = std::max(to, o.integerForKey(CommentsLevelTo));
        }
        const int base = collected.front()->indentLevel();
        o.setObject(Value(base), BaseLevel);
        std::erase_if(collected, [&](ControllerItem* item) {
            const int level = item->indentLevel() - base;
            return level < from || level > to;
        });
    }

    // 5. Outline offset: the leftmost printed frame falls on the column's left edge. The frames
    // are those of the rows' last layout; rows that were never laid out (off screen in the
    // incremental screen layout) have none yet, so when the rows' print layout moves the offset
    // the rows are laid out once more with the offset their frames now give.
    const bool indicators = o.boolForKey(StatusIndicators);
    auto outlineOffset = [&] {
        float minOffset = 1000000;
        for (ControllerItem* item : collected)
            if (OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item)) {
                const double x
                    = cell->statusIndicatorFrame().x() + (indicators ? 0.0 : cell->checkboxFrame().x());
                minOffset = std::min(minOffset, float(x));
            }
        return collected.empty() ? 0.0f : minOffset;
    };
    const Ref<Array> printed = printColumnsDictArray();
    const int mode = o.integerForKey(PageFittingMode);
    std::vector<Ref<Dictionary>> cols;
    for (const Value& entry : *printed)
        if (Ref<Dictionary> column = entry.toDictionary())
            cols.push_back(column);
    auto isOutline = [](const Ref<Dictionary>& c) {
        return c->stringForKey(QStringLiteral("identifier")) == ColumnOutline;
    };
    double contentWidth = 0;
    double scale = 1;
    std::vector<QRectF> rowSegments;
    // Where each row's segments begin in rowSegments, and the rows' tops, for the straddling rule.
    std::vector<size_t> rowSegmentStart;
    std::vector<double> rowTops;
    std::vector<double> forcedBreaks;
    double contentHeight = 0;
    const size_t n = collected.size();
    _minOffsetToOutline = outlineOffset();
    const bool shifted = isOutlineShifted();
    for (int round = 0; round < 2; ++round) {
        _diffWidthForOutline = shifted ? _minOffsetToOutline : 0;

        // 6. Columns and widths.
        for (const Ref<Dictionary>& column : cols)
            column->removeObjectForKey(ColumnPrintWidthForActualTextSize);
        if (mode == 2 && !cols.empty()) {
            double others = 0;
            for (const Ref<Dictionary>& column : cols)
                if (!isOutline(column)) {
                    const double w = printWidthOf(column);
                    column->setObject(Value(w), ColumnPrintWidthForActualTextSize);
                    others += w;
                }
            for (const Ref<Dictionary>& column : cols)
                if (isOutline(column)) {
                    double w = pageWidth - others + (shifted ? 0.0 : _minOffsetToOutline);
                    w = std::max(w, _theDocument->outlineMinWidth());
                    column->setObject(Value(w), ColumnPrintWidthForActualTextSize);
                }
        }
        double front = 0;
        for (const Ref<Dictionary>& column : cols) {
            if (isOutline(column))
                break;
            front += printWidthOf(column);
        }
        // Without an outline column every column stands before it.
        o.setObject(Value(float(front)), FrontColumnWidth);
        auto contentWidthOf = [&](const Ref<Dictionary>& column) {
            return printWidthOf(column) - (isOutline(column) && !shifted ? _minOffsetToOutline : 0.0);
        };
        contentWidth = 0;
        for (const Ref<Dictionary>& column : cols)
            contentWidth += contentWidthOf(column);
        int sideBySide;
        if (mode == 0 || mode == 2) {
            scale = info.scalingFactor == 0 ? 1.0 : info.scalingFactor;
            sideBySide = pageWidth > 0 ? int(std::ceil(float(contentWidth * scale / pageWidth))) : 1;
        } else {
            // Nothing to fit prints at full size.
            scale = contentWidth > 0 && pageWidth > 0 ? pageWidth / contentWidth : 1.0;
            sideBySide = 1;
        }
        // At least one page across, or the page numbering would have no divisor.
        sideBySide = std::max(sideBySide, 1);
        _scalingFactor = float(scale);
        _numberOfColumns = sideBySide;

        // 7. Column headers.
        _columnHeadersHeight = 0;
        if (o.boolForKey(ColumnHeaders)) {
            const Ref<Dictionary> font = Dictionary::create(
                {{FontAttributeName, Value(Font::userFontOfSize(Font::smallSystemFontSize()))}});
            double tallest = 0;
            TextGeometryManagerCluster& measure
                = TextGeometryManagerCluster::sharedTextGeometryManagerCluster();
            for (const Ref<Dictionary>& column : cols) {
                const Ref<AttributedString> title = titleOf(column);
                tallest = std::max(tallest,
                    measure
                        .requiredSize(title.get(), QSizeF(contentWidthOf(column), 100000), nullptr, false,
                            false, font.get())
                        .height());
            }
            _columnHeadersHeight = float(2.0 + tallest);
        }

        // 9. Rows. Again on the second round only where the offset changes the outline's width
        // (mode 2); otherwise the rows keep their heights and take the new content width.
        if (round == 1 && mode != 2) {
            for (ControllerItem* item : collected)
                if (OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item)) {
                    const QRectF frame = cell->itemFrame();
                    cell->setItemFrame(QRectF(0, frame.y(), contentWidth, frame.height()));
                }
        } else {
            rowSegments.clear();
            rowSegmentStart.clear();
            rowTops.clear();
            forcedBreaks.clear();
            contentHeight = 0;
            for (size_t i = 0; i < n; ++i) {
                ControllerItem* item = collected[i];
                if (paginationProgress)
                    paginationProgress(double(i + 1) / double(n));
                // The sheet's bar moves in thousandths; setting it per row would cost more than the row.
                if (_sheet && (i + 1 == n || (i * 1000 / n) != ((i + 1) * 1000 / n)))
                    _sheet->setProgress(double(i + 1) / double(n));
                if (contentHeight != 0 && item->boolForKey(QStringLiteral("page break"), FieldItem))
                    forcedBreaks.push_back(contentHeight);
                double rowHeight = 0;
                std::vector<QRectF> segments;
                for (const Ref<Dictionary>& column : cols) {
                    const double w = printWidthOf(column);
                    const QString identifier = column->stringForKey(QStringLiteral("identifier"));
                    QUR_column_cell* cell = columns->columnCellForIdentifier(identifier);
                    if (!cell)
                        continue;
                    if (i == 0 && item->parent() && identifier == ColumnOutline) {
                        // The first row's ancestors are laid out first: its indentation follows theirs.
                        std::vector<ControllerItem*> ancestors;
                        for (OutlineItem* up = item->parentStored(); up; up = up->parentStored())
                            ancestors.push_back(static_cast<ControllerItem*>(up));
                        for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
                            cell->sizeOfCellWithItem(
                                *it, float(w + _diffWidthForOutline), column, nullptr, true);
                    }
                    const QSizeF size = cell->sizeOfCellWithItem(item, float(w), column, &segments, true);
                    rowHeight = std::max(rowHeight, size.height());
                }
                rowSegmentStart.push_back(rowSegments.size());
                rowTops.push_back(contentHeight);
                for (const QRectF& segment : segments)
                    rowSegments.push_back(segment.translated(0, contentHeight));
                OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item);
                const double full = (cell ? cell->spaceBefore() + cell->spaceAfter() : 0.0) + rowHeight;
                if (cell)
                    cell->setItemFrame(QRectF(0, contentHeight, contentWidth, full));
                contentHeight += full;
            }
        }
        const float laidOut = outlineOffset();
        if (laidOut == _minOffsetToOutline)
            break;
        _minOffsetToOutline = laidOut;
    }
    const double rowsBottom = contentHeight;
    if (n > 0)
        contentHeight = std::ceil(float(contentHeight)) + 1.0;
    _contentSize = QSizeF(contentWidth, contentHeight);
    _printItems.clear();
    _printItems.reserve(collected.size());
    for (ControllerItem* item : collected)
        _printItems.emplace_back(item);

    // 11. Pages.
    _pageBreakRanges.clear();
    int verticalPages = 1;
    if (n > 0) {
        const int frontPage = o.integerForKey(FrontPageNumber);
        int pageNumber = frontPage - 1;
        // What "?tpc?" shows while headers and footers are measured.
        _numberOfPages = 1000;
        double pageTop = 0;
        // The height of the headers or the footers on this page (custom or measured) and their
        // offset; a custom height or an offset that leaves them no room within `limit` is dropped
        // from the options for good.
        auto band = [&](const QString& customKey, const QString& heightKey, const QString& offsetKey,
                        const QString& stringKey, double limit) -> std::pair<double, double> {
            double height = 0;
            if (o.boolForKey(customKey) && o.containsKey(heightKey)) {
                height = o.doubleForKey(heightKey);
                if (height >= limit) {
                    o.removeObjectForKey(customKey);
                    o.removeObjectForKey(heightKey);
                    height = 0;
                }
            }
            if (height == 0)
                height = headerFooterHeight(stringKey, pageNumber);
            double offset = o.doubleForKey(offsetKey);
            if (o.containsKey(offsetKey) && offset >= limit - height) {
                o.removeObjectForKey(offsetKey);
                offset = 0;
            }
            return {height, offset};
        };
        // A page that would hold only the point added below the last row is left out: it would
        // print empty.
        while (contentHeight > pageTop && (pageTop == 0 || pageTop < rowsBottom)) {
            ++pageNumber;
            double room = pageHeight;
            double headerHeight = 0;
            if (o.boolForKey(PrintHeaders)) {
                const auto [h, offset]
                    = band(CustomHeadersHeight, HeadersHeight, HeadersOffset, HeadersString, pageHeight);
                room -= offset + h;
                headerHeight = h;
            }
            if (o.boolForKey(PrintFooters)) {
                const auto [f, offset] = band(
                    CustomFootersHeight, FootersHeight, FootersOffset, FootersString, pageHeight - headerHeight);
                room -= offset + f;
            }
            room -= scale * _columnHeadersHeight;
            double bottom = std::floor(float(room / scale)) + pageTop;
            if (bottom <= pageTop) {
                // No room for content: the page takes at least the first row that ends below
                // its top, so the pages still advance (the page's content is clipped).
                double next = contentHeight;
                for (const Ref<ControllerItem>& item : _printItems)
                    if (OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item.get())) {
                        const double end = cell->itemFrame().bottom();
                        if (end > pageTop) {
                            next = end;
                            break;
                        }
                    }
                bottom = std::max(next, pageTop + 1.0);
            }
            for (double y : forcedBreaks)
                if (pageTop < y && y < bottom) {
                    bottom = y;
                    break;
                }
            bottom = std::min(bottom, contentHeight);
            _pageBreakRanges.push_back({pageTop, bottom});
            // Straddling rule: a line with less than a tenth of the page above the bottom starts
            // the next page; this page still ends at its bottom.
            double next = 12345678.0;
            // Segments lie in their rows: only the rows around the bottom can cross it.
            const size_t row
                = size_t(std::upper_bound(rowTops.begin(), rowTops.end(), bottom) - rowTops.begin());
            const size_t firstRow = row >= 2 ? row - 2 : 0;
            const size_t lastRow = std::min(row + 1, rowTops.size());
            const size_t from
                = firstRow < rowSegmentStart.size() ? rowSegmentStart[firstRow] : rowSegments.size();
            const size_t to
                = lastRow < rowSegmentStart.size() ? rowSegmentStart[lastRow] : rowSegments.size();
            for (size_t k = from; k < to; ++k) {
                const QRectF& segment = rowSegments[k];
                if (segment.y() < bottom && bottom < segment.y() + segment.height()
                    && (bottom - segment.y()) / (bottom - pageTop) < 0.1)
                    next = std::min(next, segment.y());
            }
            pageTop = next == 12345678.0 || next <= pageTop ? bottom : next;
        }
        verticalPages = pageNumber + 1 - frontPage;
    }
    _numberOfPages = verticalPages * _numberOfColumns;

    // 13. The first printed row's ancestors, laid out above for its indentation, take no room.
    if (n > 0)
        for (OutlineItem* up = collected.front()->parentStored(); up; up = up->parentStored())
            if (OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(up)) {
                QRectF frame = cell->itemFrame();
                frame.setY(0);
                frame.setHeight(0);
                cell->setItemFrame(frame);
            }

    // 14. The sheet shows the new layout from its first page.
    if (_sheet)
        _sheet->paginationFinished();
}

} // namespace ziv
