// Drawing a pane: the list of rows on screen found around a remembered row or by bisection,
// row and cell backgrounds, grid lines, cells and borders, connection lines, then the selection,
// drag-source and cursor marks.
#include "views/outlineview/ControllerOutlinerView.h"

#include "controller/ControllerDocument.h"
#include "controller/FieldEditor.h"
#include "controller/PointerSet.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/text/Color.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Drawing.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/LinkManager.h"
#include "views/outlineview/OutlineViewColumns.h"
#include "views/outlineview/OutlineViewDocument.h"
#include "views/outlineview/QUR_column_cell.h"
#include "views/outlineview/YX_baseView.h"
#include "views/ViewsShared.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QSplitter>
#include <QTimer>

#include <algorithm>

namespace ziv {

namespace {

// Vertical overlap; touching counts.
bool meetsVertically(const QRectF& frame, const QRectF& rect)
{
    // A row with y 0 and height 20 meets a rectangle that starts at 20. A frame of no height can
    // pass as well, so the search for rows on screen tests the height separately.
    return rect.y() + rect.height() >= frame.y() && frame.y() + frame.height() >= rect.y();
}

// The platform's "contains or intersects": edges that touch count as meeting when the other
// rectangle has area.
bool containsOrIntersects(const QRectF& rect, const QRectF& other)
{
    // QRectF answers false to both calls when either rectangle has no width or no height, so an
    // empty rectangle never counts as met here.
    return rect.contains(other) || rect.intersects(other);
}

// The selected-text background colour darkened by a level, with an alpha.
QColor selectionColor(double level, double alpha)
{
    // The palette is read on each call, so a changed system highlight shows at the next paint.
    // Level 0 keeps the colour and 1 gives black: a red part of 0.8 at level 0.25 becomes 0.6.
    QColor base = QGuiApplication::palette().color(QPalette::Highlight);
    QColor c = QColor::fromRgbF(float(base.redF() * (1 - level)), float(base.greenF() * (1 - level)),
        float(base.blueF() * (1 - level)), float(alpha));
    return c;
}

QPen hairline(const QColor& color, QList<qreal> dashes = {})
{
    // The thinnest line the device draws (Qt draws a zero-width pen one device pixel wide).
    QPen pen(color);
    pen.setWidthF(0);
    // A cosmetic pen keeps its width whatever scale the painter has, so the line stays thin in a
    // zoomed pane.
    pen.setCosmetic(true);
    // An empty list leaves the pen solid; otherwise the numbers are dash and gap lengths in turn.
    if (!dashes.isEmpty())
        pen.setDashPattern(dashes);
    return pen;
}

Value ruleValueOf(ControllerItem* item, const QString& field, const QString& format)
{
    // The lookup goes from field to format to value. A missing step gives an empty Value instead
    // of failing, which lets callers fall back to their next choice.
    const Ref<Dictionary>& compiled = item->stylesheetArrayCache();
    Ref<Dictionary> entry = compiled ? compiled->dictionaryForKey(field) : Ref<Dictionary>();
    Ref<Dictionary> rule = entry ? entry->dictionaryForKey(format) : Ref<Dictionary>();
    return rule ? rule->objectForKey(KeyValue) : Value();
}
} // namespace

// Decides whether a row from top to bottom is drawn on the printed page r. A row cut by the page's
// lower end is drawn there, and is drawn again on the following page if at least a tenth of it
// lies on that page.
bool shouldDrawForPrintInRect(const QRectF& r, double top, double bottom)
{
    const double end = r.y() + r.height();
    if (top >= end)
        return false;
    // The top is known to be above the page's end here, so this takes rows that cross the end or
    // stop exactly on it.
    if (bottom >= end)
        return true;
    if (bottom <= r.y())
        return false;
    // For a page starting at 800, a row from 700 to 805 has 5/105 of its height on it and is left
    // out, while one from 700 to 820 has 20/120 and is drawn. A row lying wholly inside gives 1 or
    // more.
    return (bottom - r.y()) / (bottom - top) >= 0.1;
}

// Paints either one pane or, with _drawWholeRect set, all displayed rows against a preset
// rectangle and without a pane. Contents come first and selection marks last, so the translucent
// marks lie over the cells and connection lines.
void ControllerOutlinerView::drawRect(QPainter& painter, const QRectF& rect)
{
    if (_disableDrawing || !_document_controller)
        return;
    std::vector<ControllerItem*>* items = nullptr;
    QRectF visible;
    if (_drawWholeRect) {
        items = &_document_controller->displayedItemsArray();
        visible = _rectToDrawWholeRect;
    } else {
        if (!_drawingBaseView)
            return;
        // This points at the pane's own list, not a copy: the refresh below changes it in place,
        // and the next paint starts its search from the rows left there.
        items = &_drawingBaseView->onScreenItems();
        visible = _drawingBaseView->visibleRect();
        // The refresh stands first in the condition because it has to run on each paint of a pane;
        // behind the focus test it would be skipped for the other panes. The map is redrawn when
        // the focused pane's refresh reports a change.
        if (updateListOfOnScreenItems(*items, visible) && _drawingBaseView == _focusedBaseView
            && documentAttributes()->boolForKey(QStringLiteral("window.show_map")) && _ns_document)
            _ns_document->setMapViewNeedsDisplay();
    }
    drawContentsInRect(painter, rect, *items, visible);
    // Unlike its two neighbours, this call gets the full displayed array instead of the rows on
    // screen.
    drawConnectionInRect(painter, rect, _document_controller->displayedItemsArray(), visible);
    drawSelectionsInRect(painter, rect, *items, visible);
    if (!_drawWholeRect && _ns_document) {
        // The queued jobs run once drawing has settled: every drawing starts the wait again.
        if (!_queuedJobsTimer) {
            // The timer is made at the first paint and reused. Its handler keeps the window
            // pointer it captured then, so that window must outlive the timer.
            _queuedJobsTimer = std::make_unique<QTimer>();
            _queuedJobsTimer->setSingleShot(true);
            QObject::connect(_queuedJobsTimer.get(), &QTimer::timeout,
                [window = _ns_document] { window->processQueuedJobs(); });
        }
        // Starting a running timer restarts it: paints at 0, 60 and 90 ms lead to one run at about
        // 190 ms.
        _queuedJobsTimer->start(100);
    }
}

// Refreshes list in place to the displayed rows that meet r, in display order. It relies on rows
// being laid out downwards in array order and on visibleSerialNumber being the row's index in that
// array. The result tells the caller whether to treat the visible range as changed.
bool ControllerOutlinerView::updateListOfOnScreenItems(std::vector<ControllerItem*>& list, const QRectF& r)
{
    const std::vector<ControllerItem*>& D = _document_controller->displayedItemsArray();
    // A row without a cell gets an empty frame, and its zero height keeps it out of the list.
    auto frameOf = [](ControllerItem* item) {
        OutlineViewItemCell* cell = cellOf(item);
        return cell ? cell->itemFrame() : QRectF();
    };
    // Collects neighbours in one direction until a row no longer meets r. Rows of zero height that
    // still meet it are stepped over without ending the walk, and a start outside the array does
    // nothing.
    auto walk = [&](int from, int step) {
        for (int i = from; i >= 0 && i < int(D.size()); i += step) {
            const QRectF f = frameOf(D[size_t(i)]);
            if (!meetsVertically(f, r))
                break;
            if (f.height() > 0)
                list.push_back(D[size_t(i)]);
        }
    };
    // The upward walk appends rows in reverse: from anchor 5 the list may read 5, 4, 3, 6, 7
    // before sorting.
    auto sortList = [&] {
        if (list.size() > 1)
            std::sort(list.begin(), list.end(), [](ControllerItem* a, ControllerItem* b) {
                return a->visibleSerialNumber() < b->visibleSerialNumber();
            });
    };
    bool changed = false;
    if (!list.empty()) {
        // Both ends are noted before the list is overwritten; afterwards they serve just for
        // comparison.
        ControllerItem* first = list.front();
        ControllerItem* last = list.back();
        ControllerItem* anchor = nullptr;
        // Scrolling usually leaves some remembered row in view, and walking out from it avoids a
        // search of the whole document. The row must still be shown, because its serial number is
        // used as an array index next.
        for (ControllerItem* item : list) {
            const QRectF f = frameOf(item);
            if (f.height() > 0 && meetsVertically(f, r) && item->isShown()) {
                anchor = item;
                break;
            }
        }
        if (anchor) {
            list.assign(1, anchor);
            walk(anchor->visibleSerialNumber() - 1, -1);
            walk(anchor->visibleSerialNumber() + 1, 1);
            sortList();
            // Only the two ends are compared, so a change among the rows between them is not
            // reported.
            return list.front() != first || list.back() != last;
        }
        // No remembered row is usable. The search below only appends, so it has to start from an
        // empty list.
        list.clear();
    }
    const double top = r.y();
    const double bottom = r.y() + r.height();
    // front() and back() below need at least one row.
    if (D.empty())
        return changed;
    const QRectF firstFrame = frameOf(D.front());
    const QRectF lastFrame = frameOf(D.back());
    // A rectangle wholly above the first row or below the last can hold no row, so the search and
    // its log line are skipped.
    if (!(bottom >= firstFrame.y() && lastFrame.y() + lastFrame.height() >= top))
        return changed;
    // Bisection; the downward move halves the index itself.
    int hi = int(D.size());
    int i = hi / 2;
    int lo = 0;
    int repeats = 0;
    // With 100 rows and only row 30 in view, the probes are 50, 25, 37, 18, 27, 32, 16, 24, 28,
    // 30. Halving the index can jump back above rows already passed, which costs extra probes; the
    // limit of 80 guarantees an end.
    for (int probes = 0; probes < 80 && repeats <= 1; ++probes) {
        const QRectF f = frameOf(D[size_t(i)]);
        if (containsOrIntersects(r, f) && f.height() > 0) {
            // The first walk includes row i itself, so the second starts one further on and no row
            // is listed twice.
            walk(i, -1);
            walk(i + 1, 1);
            break;
        }
        if (top > f.y() + f.height()) {
            lo = i;
            i = i + (hi - i) / 2;
        } else {
            hi = i;
            i = i / 2;
        }
        // An index equal to lo means the probe has stopped moving, as when hi is i + 1. Two such
        // probes in a row end the loop.
        repeats = (lo == i) ? repeats + 1 : 0;
    }
    // Bisection can end without a hit, for example on rows of zero height, so each displayed row
    // is then tested in turn.
    if (list.empty())
        for (ControllerItem* item : D) {
            const QRectF f = frameOf(item);
            if (f.height() > 0 && meetsVertically(f, r))
                list.push_back(item);
        }
    // The rectangle overlaps the document's span and yet no row was found. The sizes are kept in
    // _loggedLines as well as logged, so the case can be studied later.
    if (list.empty()) {
        QString line = QStringLiteral("*** couldn't find on-screen items from all.\t[%1]\t%2")
                           .arg(D.size())
                           .arg(QStringLiteral("{{%1, %2}, {%3, %4}}")
                                    .arg(r.x())
                                    .arg(r.y())
                                    .arg(r.width())
                                    .arg(r.height()));
        line += QStringLiteral("\ttop:%1\tbottom:%2")
                    .arg(firstFrame.y())
                    .arg(lastFrame.y() + lastFrame.height());
        _loggedLines.append(line);
        ADVANCED_LOG("%@", line);
    }
    sortList();
    // After a full search the answer is true without comparing the ends, so the caller refreshes
    // the map even if the same rows were found.
    return true;
}

// Paints in three passes over the columns: backgrounds, grid lines, then cells with their borders.
// Keeping the passes apart stops one column's background from covering what a neighbouring cell
// draws past its edge, and puts the grid beneath the text. Each item passed in must have a cell,
// since its frame is read without a test.
void ControllerOutlinerView::drawContentsInRect(
    QPainter& painter, const QRectF& dirty, const std::vector<ControllerItem*>& items, const QRectF& v)
{
    OutlineViewColumns* columns = columnManager();
    if (!columns)
        return;
    const Ref<Dictionary>& attributes = documentAttributes();
    const QRectF d = dirty.intersected(v);
    // Row borders start to the right of the serial number column; when that column is hidden the
    // offset is 0.
    const double serialWidth = columns->isColumnForIdentifierVisible(ColumnSerialNumber)
        ? columns->rectForIdentifier(ColumnSerialNumber).width()
        : 0;
    // A non-empty resizing array takes the place of the normal columns, so widths and positions
    // come from it while it exists.
    Ref<Array> ordered = columns->serializedColumnsArrayForResizing();
    if (ordered->count() == 0)
        ordered = columns->columns();
    const bool alternating = attributes->boolForKey(QStringLiteral("document.use_alternating_row_colors"));
    QColor documentBackground
        = colorOfValue(attributes->objectForKey(QStringLiteral("document.background_color")));
    if (!documentBackground.isValid())
        documentBackground = Qt::white;
    const double scale = scalingFactor();
    const Ref<Dictionary>& selectedColumns = _document_controller->selectedColumnIdentifiers();

    // Hands each column to f with a rectangle whose x and width alone have meaning; the callers
    // take y and height from the row. The column cell may be null, so callers test it before use.
    auto forEachColumn = [&](auto&& f) {
        for (qsizetype i = 0; i < ordered->count(); ++i) {
            Ref<Dictionary> column = ordered->objectAtIndex(i).toDictionary();
            if (!column)
                continue;
            const QString identifier = column->stringForKey(ColumnKeyIdentifier);
            const QRectF c(
                column->doubleForKey(ColumnKeyLocation), 0, column->doubleForKey(ColumnKeyWidth), 0);
            f(column, identifier, columns->columnCellForIdentifier(identifier), c);
        }
    };

    // Backgrounds.
    forEachColumn([&](const Ref<Dictionary>& column, const QString& identifier, QUR_column_cell* cell,
                      QRectF c) {
        for (ControllerItem* item : items) {
            const QRectF f = cellOf(item)->itemFrame();
            if (!meetsVertically(f, d))
                continue;
            const QRectF cellRect(c.x(), f.y(), c.width(), f.height());
            if (!containsOrIntersects(d, cellRect))
                continue;
            // The row's colour is chosen in order: its own stylesheet rule, the alternating colour
            // if that is switched on, then the document background.
            QColor color = colorOfValue(ruleValueOf(item, FieldItem, QStringLiteral("background-color-row")));
            if (!color.isValid() && alternating) {
                // A negative serial number is raised to 0, so such a row is coloured like the
                // first one.
                const int serial = std::max(0, item->visibleSerialNumber());
                const Value entry = attributes->objectForKey(serial % 2 == 0
                        ? QStringLiteral("document.alternating_row_color_1")
                        : QStringLiteral("document.alternating_row_color_2"));
                QColor alt = colorOfValue(entry);
                // Even rows, starting with row 0, default to white and odd rows to a pale blue.
                if (!alt.isValid())
                    alt = serial % 2 == 0 ? QColor(Qt::white) : QColor(237, 243, 254);
                // A fully transparent alternating colour counts as none, and the row falls through
                // to the document background.
                if (alt.alpha() > 0)
                    color = alt;
            }
            if (!color.isValid())
                color = documentBackground;
            painter.fillRect(cellRect, color);
        }
        // Family backgrounds go over the row colours just painted. The loop takes shown items from
        // the outline and not from the rows on screen, so an item scrolled out of the pane still
        // gets its call.
        if (identifier == ColumnOutline)
            for (OutlineItem* family : _document->outline().itemsHaveFamilyStylesheetRules()) {
                auto* item = static_cast<ControllerItem*>(family);
                if (item->isShown())
                    if (OutlineViewItemCell* familyCell = cellOf(item))
                        familyCell->drawOutlineBGforFamilyAt(
                            painter, QPointF(c.x(), familyCell->itemFrame().y()), false);
            }
        // The column's own cell backgrounds come after row and family colours, and so lie on top
        // of them.
        if (cell)
            for (ControllerItem* item : items) {
                const QRectF f = cellOf(item)->itemFrame();
                const QRectF cellRect(c.x(), f.y(), c.width(), f.height());
                if (containsOrIntersects(d, cellRect))
                    cell->drawCellBgWithItem(painter, item, cellRect, column, false);
            }
        if (selectedColumns && selectedColumns->containsKey(identifier)) {
            // The tint covers the pane's full height, including the space below the last row.
            // Without a pane the preset rectangle is used.
            const QRectF pane = _drawingBaseView ? _drawingBaseView->visibleRect() : v;
            painter.fillRect(QRectF(c.x(), pane.y(), c.width(), pane.height()), selectionColor(0.5, 0.3));
        }
    });

    // Grid lines.
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    // Smoothing would blur one-pixel lines over two. The previous setting is put back before the
    // cells are drawn.
    painter.setRenderHint(QPainter::Antialiasing, false);
    auto gridPen = [&](const QString& colorKey, const QString& styleKey) {
        QColor color = colorOfValue(attributes->objectForKey(colorKey));
        Ref<Array> style = attributes->objectForKey(styleKey).toArray();
        QList<qreal> dashes;
        // The first number serves as both dash and gap: a style starting with 4 gives 4 on and 4
        // off. A missing, zero or negative number gives a solid line.
        if (style && style->count() > 0 && style->objectAtIndex(0).toDouble() > 0)
            dashes = {style->objectAtIndex(0).toDouble(), style->objectAtIndex(0).toDouble()};
        return hairline(color.isValid() ? color : QColor(Qt::lightGray), dashes);
    };
    if (attributes->boolForKey(QStringLiteral("document.is_vertical_grid_on_column_shown"))) {
        painter.setPen(gridPen(QStringLiteral("document.vertical_grid_on_column_color"),
            QStringLiteral("document.vertical_grid_on_column_style")));
        // Below full scale the line is lengthened to match: a height of 600 at scale 0.5 becomes
        // 1200. At 1 or more it is used as it is.
        const double length = scale < 1.0 ? v.height() / scale : v.height();
        forEachColumn([&](const Ref<Dictionary>&, const QString&, QUR_column_cell*, QRectF c) {
            // A line marks a column's left edge, so a column at 0 gets none.
            if (c.x() != 0)
                painter.drawLine(QPointF(c.x(), v.y()), QPointF(c.x(), v.y() + length));
        });
    }
    if (attributes->boolForKey(QStringLiteral("document.is_horizontal_grid_on_column_shown"))) {
        painter.setPen(gridPen(QStringLiteral("document.horizontal_grid_on_column_color"),
            QStringLiteral("document.horizontal_grid_on_column_style")));
        const double length = scale < 1.0 ? v.width() / scale : v.width();
        for (ControllerItem* item : items) {
            const QRectF f = cellOf(item)->itemFrame();
            painter.drawLine(QPointF(v.x(), f.bottom()), QPointF(v.x() + length, f.bottom()));
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, antialiased);

    // Cells, row borders, family borders.
    forEachColumn(
        [&](const Ref<Dictionary>& column, const QString& identifier, QUR_column_cell* cell, QRectF c) {
            if (!cell)
                return;
            // A column beside the dirty area is dropped here, before its rows are looped over.
            if (!(d.x() + d.width() >= c.x() && c.x() + c.width() >= d.x()))
                return;
            for (ControllerItem* item : items) {
                const QRectF f = cellOf(item)->itemFrame();
                const QRectF cellRect(c.x(), f.y(), c.width(), f.height());
                if (!meetsVertically(f, d) || !containsOrIntersects(d, cellRect))
                    continue;
                cell->drawCellWithItem(painter, item, cellRect, column, false);
                // The border spans all columns, so it is drawn with the outline column alone and
                // thus once per row. With a row 500 wide and a serial column of 40, it starts at
                // 40 and is 460 wide.
                if (identifier == ColumnOutline)
                    if (Ref<Dictionary> border
                        = ruleValueOf(item, FieldItem, QStringLiteral("border-row")).toDictionary())
                        drawLinesAroundRect(painter,
                            QRectF(serialWidth, f.y(), f.width() - serialWidth, f.height()), border,
                            scale != 1.0);
            }
            // Family borders follow the loop over the rows, so no outline cell of a later row
            // paints over them.
            if (identifier == ColumnOutline)
                for (OutlineItem* family : _document->outline().itemsHaveFamilyStylesheetRules()) {
                    auto* item = static_cast<ControllerItem*>(family);
                    if (item->isShown())
                        if (OutlineViewItemCell* familyCell = cellOf(item))
                            familyCell->drawOutlineBorderlineAt(
                                painter, QPointF(c.x(), familyCell->itemFrame().y()), false);
                }
        });
}

// Marks selected fields, items and rows, dragged items and the cursor. Apart from the cursor, a
// mark whose item is not among the rows on screen moves to the nearest ancestor that is, in a
// weaker form such as an underline, so a selection inside a collapsed branch stays noticeable.
void ControllerOutlinerView::drawSelectionsInRect(
    QPainter& painter, const QRectF& dirty, const std::vector<ControllerItem*>& items, const QRectF& visible)
{
    OutlineViewColumns* columns = columnManager();
    if (!columns || !_document_controller)
        return;
    ControllerDocument* controller = _document_controller;
    const QRectF d = dirty.intersected(visible);
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Every selected field asks whether its item or an ancestor is on screen: a search of the rows
    // for each of 100,000 selected fields cost a good part of every paint after a command on them.
    PointerSet shown(items.size());
    for (ControllerItem* item : items)
        shown.insert(item);
    auto onScreen = [&shown](ControllerItem* item) { return item && shown.contains(item); };
    // Returns the item itself if it is on screen, else its nearest ancestor on screen, else null.
    // Comparing the result with the item tells callers which form of mark to draw.
    auto representative = [&](ControllerItem* item) -> ControllerItem* {
        if (!item || onScreen(item))
            return item;
        // An item without a parent takes its first step through its attribute parent; from there
        // the climb follows ordinary parents.
        OutlineItem* up = item->parentStored() ? item->parentStored() : item->attributeParentStored();
        for (; up; up = up->parentStored())
            if (onScreen(static_cast<ControllerItem*>(up)))
                return static_cast<ControllerItem*>(up);
        return nullptr;
    };
    auto overlapsHorizontally
        = [&](const QRectF& r) { return d.x() + d.width() >= r.x() && r.x() + r.width() >= d.x(); };
    const QRectF outlineColumn = columns->rectForIdentifier(ColumnOutline);

    // Selected fields.
    const Ref<Array>& fields = controller->selectedFields();
    // Found as the selection was set: each paint after a command on 100,000 fields looked every
    // one up again.
    const std::vector<ControllerItem*>& found = controller->selectedFieldsItems();
    for (qsizetype i = 0; fields && i < fields->count(); ++i) {
        // The two lists run in parallel: entry i here must be the item of field i, or null if
        // there is none.
        ControllerItem* x = found[size_t(i)];
        ControllerItem* r = representative(x);
        if (!x || !r)
            continue;
        const Ref<Dictionary> entry = fields->objectAtIndex(i).toDictionary();
        const QString field = entry->stringForKey(PointerField);
        if (field == ColumnSerialNumber)
            continue;
        OutlineViewItemCell* cell = cellOf(r);
        const QRectF frame = cell->itemFrame();
        QRectF rect;
        // Cell frames are relative to the column and row, so each is moved by the column's x and
        // the row's y.
        if (field == FieldItem) {
            rect = cell->dragFrame().translated(outlineColumn.x(), frame.y());
        } else if (field == FieldText || field == FieldComment) {
            Ref<Dictionary> column = columns->columnsDictionaryForField(field);
            const double x0
                = columns
                      ->rectForIdentifier(column ? column->stringForKey(ColumnKeyIdentifier) : ColumnOutline)
                      .x();
            // A comment that is not displayed leaves rect empty, and the test below then drops the
            // mark.
            if (field == FieldText)
                rect = cell->textFrame().translated(x0, frame.y());
            else if (documentAttributes()->integerForKey(QStringLiteral("comment.display_mode")) != 0
                && r->boolForKey(KeyShow, FieldComment))
                rect = cell->commentFrame().translated(x0, frame.y());
        } else {
            // Other fields fill their column's whole cell. If no column is registered for the
            // field, its name is tried as the column identifier.
            Ref<Dictionary> column = columns->columnsDictionaryForField(field);
            const QRectF c
                = columns->rectForIdentifier(column ? column->stringForKey(ColumnKeyIdentifier) : field);
            rect = QRectF(c.x(), frame.y(), c.width(), frame.height());
        }
        if (rect.isEmpty() || !overlapsHorizontally(rect) || !containsOrIntersects(d, rect))
            continue;
        // The item's own frame is drawn 2 inside its area, so a field of 100 by 20 gets a box of
        // 96 by 16. An ancestor standing in gets a line along its lower edge instead.
        if (x == r) {
            painter.setPen(hairline(selectionColor(0.25, 0.75), {3, 1}));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect.adjusted(2, 2, -2, -2));
        } else {
            painter.setPen(hairline(selectionColor(0.5, 0.75), {2, 2}));
            painter.drawLine(QPointF(rect.x(), rect.bottom()), QPointF(rect.right(), rect.bottom()));
        }
    }
    // Shared by whole items and rows: a translucent fill for the item itself, a dashed underline
    // on an ancestor standing in for it.
    auto markBand = [&](ControllerItem* x, const QRectF& band) {
        if (x == representative(x))
            painter.fillRect(band, selectionColor(0.5, 0.3));
        else {
            painter.setPen(hairline(selectionColor(0.5, 0.75), {3, 1}));
            painter.drawLine(QPointF(band.x(), band.bottom()), QPointF(band.right(), band.bottom()));
        }
    };
    // Whole items, shown as bands when the preference asks for it.
    const bool wholeArea = _ns_document
        && _ns_document->preference(QStringLiteral("global.highlightWholeAreaOfSelectedItem")).toBool();
    if (wholeArea && overlapsHorizontally(outlineColumn))
        for (ControllerItem* x : controller->selectedItemFields())
            if (ControllerItem* r = representative(x)) {
                const QRectF f = cellOf(r)->itemFrame();
                markBand(x, QRectF(outlineColumn.x(), f.y(), outlineColumn.width(), f.height()));
            }
    // Selected rows.
    for (ControllerItem* x : controller->selectedRows())
        if (ControllerItem* r = representative(x)) {
            const QRectF f = cellOf(r)->itemFrame();
            if (overlapsHorizontally(f))
                markBand(x, f);
        }
    // Dragged items.
    if (_ns_document && _ns_document->destMode() != 0 && _drawingBaseView
        && LinkManager::sharedInstance().linkSourceDocument() == this)
        for (ControllerItem* x : _drawingBaseView->dragSourceItems())
            if (ControllerItem* r = representative(x)) {
                // The dragged mark uses the ancestor's drag frame when the item itself is not on
                // screen.
                OutlineViewItemCell* cell = cellOf(r);
                const QRectF rect
                    = cell->dragFrame().translated(columns->frontColumnsWidth(), cell->itemFrame().y());
                if (!containsOrIntersects(d, rect))
                    continue;
                if (x == r) {
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(selectionColor(0.5, 0.3));
                    painter.drawPath(bezierPathWithRoundRect(rect, 6));
                } else {
                    QPen pen(selectionColor(0.5, 0.3));
                    pen.setWidthF(3);
                    painter.setPen(pen);
                    painter.setBrush(Qt::NoBrush);
                    // Pulling the rectangle in by 3 keeps the 3-wide outline inside the drag
                    // frame.
                    painter.drawRect(rect.adjusted(3, 3, -3, -3));
                }
            }
    // The cursor frame, only on a row that is itself on screen.
    if (controller->cursoredItemPointer()) {
        const bool showItemFrame
            = _ns_document && _ns_document->preference(QStringLiteral("global.showItemFrame")).toBool();
        FieldEditor* editor
            = controller->outlinerDocument() ? controller->outlinerDocument()->textview() : nullptr;
        const bool editing = editor && editor->editingItem();
        ControllerItem* x = controller->itemAtCursor();
        // While a field is being edited the cursor frame is left out, unless the preference asks
        // for it. No ancestor stands in here.
        if ((showItemFrame || !editing) && x && onScreen(x)) {
            const QRectF r = controller->rectForField(controller->cursoredField(), x);
            if (containsOrIntersects(d, r)) {
                painter.setPen(hairline(selectionColor(0.2, 0.9)));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(QRectF(r.x(), r.y(), r.width() - 1, r.height()));
            }
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
}

// update() only queues a repaint, and Qt merges repeated requests, so calling this several times
// in a row is cheap.
void ControllerOutlinerView::updateDrawingArea()
{
    for (YX_baseView* view : _drawingBaseViews)
        view->update();
    if (_baseSplitView)
        _baseSplitView->update();
}

} // namespace ziv
