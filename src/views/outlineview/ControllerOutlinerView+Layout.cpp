// The layout pass: which items are displayed, the frame of every displayed row, the minimum
// document width and height, the size of every pane's document view, line numbers; and the
// refinement that measures estimated rows as they come into view.
#include "views/outlineview/ControllerOutlinerView.h"

#include "controller/ControllerDocument.h"
#include "controller/FieldEditor.h"
#include "controller/PointerSet.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/GoneRowsKept.h"
#include "model/LabelingReads.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/ParallelWork.h"
#include "views/outline/LabelRefresh.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/KeptFamilyFrames.h"
#include "views/outlineview/LinksAhead.h"
#include "views/outlineview/ListedPieces.h"
#include "views/outlineview/ListedRowStacking.h"
#include "views/outlineview/OutlineViewColumns.h"
#include "views/outlineview/OutlineViewDocument.h"
#include "views/outlineview/QUR_columnView.h"
#include "views/outlineview/QUR_column_cell.h"
#include "views/outlineview/QUR_docScrollView.h"
#include "views/outlineview/ReorderMinima.h"
#include "views/outlineview/RowCells.h"
#include "views/outlineview/ShownFamilies.h"
#include "views/outlineview/YX_baseView.h"

#include <QSplitter>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>

namespace ziv {

namespace {
const QString ShowRootItem = QStringLiteral("document.show_root_item");
const QString ShowInvisibleItems = QStringLiteral("document.show_invisible_items");
const QString FitToPageWidth = QStringLiteral("document.fit_to_page_width");
// The frame a cell has before its first row was stacked.
constexpr double UnstackedY = -5000;
// The height of a row no row was measured for yet.
constexpr double DefaultRowEstimate = 18;

// Asks for every line of a row's item ahead of a walk over rows: the link to its cell and its
// row number lie on other lines than the item's first, and fetching the first alone left a wait
// at each of the others.
void prefetchRowItemLines(const ControllerItem* item)
{
    const char* const bytes = reinterpret_cast<const char*>(item);
    for (size_t at = 0; at < sizeof(ControllerItem); at += 64)
        __builtin_prefetch(bytes + at, 1);
    __builtin_prefetch(bytes + sizeof(ControllerItem) - 1, 1);
}

// The rows of an expanded or collapsed family lie anywhere in memory: each item is fetched some
// rows ahead of its turn and its cell a few rows later, so that a family of hundreds of
// thousands of rows does not wait at every row.
template<class Each> void forEachRowCell(ControllerItem* const* rows, size_t n, Each&& each)
{
    constexpr size_t ItemsAhead = 16;
    constexpr size_t CellsAhead = 8;
    for (size_t i = 0; i < n; ++i) {
        if (i + ItemsAhead < n)
            prefetchRowItemLines(rows[i + ItemsAhead]);
        if (i + CellsAhead < n)
            if (const OutlineViewItemCell* ahead = rows[i + CellsAhead]->outlineViewCell())
                ahead->prefetchWidth();
        if (OutlineViewItemCell* cell = ControllerOutlinerView::cellOf(rows[i]))
            each(cell);
    }
}

// Counts or uncounts rows against the widest rows, a run of equal widths at once: siblings
// mostly share one width, and each change of the table is a search of it. Uncounting a width
// the table has fewer rows of than go (or none) makes finish() answer false, as one row at a
// time would: the widths must then be counted again.
class RowWidthRun {
public:
    explicit RowWidthRun(std::map<float, size_t>& widths)
        : _widths(widths)
    {
    }
    ~RowWidthRun() { finish(); }
    void count(float width) { add(width, 1); }
    void uncount(float width) { add(width, -1); }
    bool finish()
    {
        flush();
        return _whole;
    }

private:
    void add(float width, int sign)
    {
        if (_rows != 0 && (width != _width || sign != _sign))
            flush();
        _width = width;
        _sign = sign;
        ++_rows;
    }
    void flush()
    {
        if (_rows == 0)
            return;
        if (_sign > 0) {
            _widths[_width] += _rows;
        } else if (const auto counted = _widths.find(_width); counted == _widths.end()) {
            _whole = false;
        } else if (counted->second <= _rows) {
            _whole = _whole && counted->second == _rows;
            _widths.erase(counted);
        } else {
            counted->second -= _rows;
        }
        _rows = 0;
    }
    std::map<float, size_t>& _widths;
    float _width = 0;
    int _sign = 1;
    size_t _rows = 0;
    bool _whole = true;
};

// Takes the rows counted in `rows` out of the count of rows by width `widths`; false when it
// holds fewer rows of a width than that.
bool takeCountedRows(std::map<float, size_t>& widths, const std::map<float, size_t>& rows)
{
    for (const auto& [width, count] : rows) {
        const auto counted = widths.find(width);
        if (counted == widths.end() || counted->second < count)
            return false;
        if ((counted->second -= count) == 0)
            widths.erase(counted);
    }
    return true;
}

// Whether two frames are the same to the bit (QRectF's comparison allows for rounding).
bool sameFrame(const QRectF& a, const QRectF& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

// Whether the displayed row at `index` has rows of its family below it.
bool opensFamily(const std::vector<ControllerItem*>& displayed, size_t index)
{
    return index + 1 < displayed.size() && displayed[index + 1]->indentLevel() > displayed[index]->indentLevel();
}

// Sets the frame of the displayed row at `index`, keeping the frame of its family, which
// setting a frame starts afresh: its top follows the row's bottom, its edges and bottom stay,
// for the rows below that move with it to grow, or fitFamilyBottomsAfterRowsMovedUp to pull up.
// Without it a family lost its frame down to the last of its rows set again after it (none for
// a row measured again at its height), and was drawn that short until its rows were stacked.
void setRowKeepingFamily(const std::vector<ControllerItem*>& displayed, size_t index, OutlineViewItemCell* cell,
    const QRectF& frame)
{
    const QRectF family = cell->descendantsFrame();
    cell->setItemFrame(frame);
    if (family.height() <= 0 || !opensFamily(displayed, index))
        return;
    const double bottom = frame.y() + frame.height();
    cell->restoreDescendantsFrame(
        QRectF(family.x(), bottom, family.width(), std::max(family.y() + family.height(), bottom) - bottom));
}

// The rows [from, end) moved up, the one at `from` having measured shorter, those before `kept`
// set keeping their families: the descendants frames of the row's ancestors and of the rows
// before `kept` that end among the moved rows end at the bottom of their last rows again.
// Setting a row's frame only grows them, which left such a family as tall as before; a family
// ending below the moved rows ends at a row that did not move.
void fitFamilyBottomsAfterRowsMovedUp(
    const std::vector<ControllerItem*>& displayed, size_t from, size_t kept, size_t end)
{
    if (from >= end || end > displayed.size())
        return;
    // The ancestors that hold a frame (an item the filter hides passes its rows on), the
    // deepest last.
    QVarLengthArray<std::pair<int, OutlineViewItemCell*>, 32> open;
    for (OutlineItem* up = displayed[from]->parentStored(); up; up = up->parentStored()) {
        auto* item = static_cast<ControllerItem*>(up);
        OutlineViewItemCell* cell = OutlineViewItemCell::existingCellOf(item);
        if (cell && (item->isShown() || !item->parentStored() || !item->shouldBeHiddenByFilter()))
            open.push_back({item->indentLevel(), cell});
    }
    std::reverse(open.begin(), open.end());
    // A family ends at the row after which the rows are no deeper than its parent.
    for (size_t r = from; r < end && (r < kept || !open.empty()); ++r) {
        const int level = displayed[r]->indentLevel();
        const int nextLevel
            = r + 1 < displayed.size() ? displayed[r + 1]->indentLevel() : std::numeric_limits<int>::min();
        OutlineViewItemCell* row = ControllerOutlinerView::cellOf(displayed[r]);
        while (!open.empty() && open.back().first >= nextLevel) {
            OutlineViewItemCell* parent = open.back().second;
            open.pop_back();
            if (!row || parent->item()->rowFrameLag() != 0)
                continue;
            const QRectF frame = parent->descendantsFrame();
            const double bottom = std::max(parent->itemFrame().bottom(), row->itemFrame().bottom());
            // Not for a rounding step: the frame a pass leaves is the one grown row by row.
            if (frame.bottom() - bottom > 1e-3 && bottom >= frame.top())
                parent->restoreDescendantsFrame(QRectF(frame.x(), frame.y(), frame.width(), bottom - frame.y()));
        }
        if (row && r < kept && nextLevel > level)
            open.push_back({level, row});
    }
}
} // namespace

bool ControllerOutlinerView::isLaidOutExactly(const ControllerItem* item) const
{
    // A cell never stacked is new, even when its item took the address of one measured before.
    OutlineViewItemCell* cell = cellOf(item);
    if (!cell || cell->itemFrame().y() == UnstackedY || !cell->labelFrameAsLaidOut())
        return false;
    auto found = _measuredLayout.find(item);
    return found != _measuredLayout.end() && found->second == _layoutGeneration;
}

double ControllerOutlinerView::estimatedHeight(const ControllerItem* item) const
{
    // A row stacked before keeps its height; the others take the average of the measured rows.
    OutlineViewItemCell* cell = cellOf(item);
    if (cell && cell->itemFrame().y() != UnstackedY)
        return cell->itemFrame().height();
    return averageRowHeight();
}

double ControllerOutlinerView::averageRowHeight() const
{
    return _measuredRows > 0 ? _measuredHeightSum / double(_measuredRows) : DefaultRowEstimate;
}

double ControllerOutlinerView::measureRow(ControllerItem* item, float width)
{
    OutlineViewItemCell* cell = cellOf(item);
    OutlineViewColumns* columns = columnManager();
    if (!cell)
        return 0;
    if (rowsLag()) {
        const int place = item->visibleSerialNumber();
        if (place >= 0 && size_t(place) >= _lag.from)
            settleRowsBefore(size_t(place) + 1);
    }
    const OutlineViewItemCell::RowLayoutChanges before = OutlineViewItemCell::rowLayoutChanges();
    double cellHeight = 0;
    if (columns) {
        const Ref<Array>& visible = columns->columns();
        for (qsizetype i = 0; i < visible->count(); ++i) {
            Ref<Dictionary> column = visible->objectAtIndex(i).toDictionary();
            const QString identifier = column ? column->stringForKey(ColumnKeyIdentifier) : QString();
            QUR_column_cell* columnCell = columns->columnCellForIdentifier(identifier);
            if (!columnCell)
                continue;
            const QSizeF size = columnCell->sizeOfCellWithItem(
                item, float(columns->rectForIdentifier(identifier).width()), column, nullptr, false);
            cellHeight = std::max(cellHeight, size.height());
        }
    }
    const double height = cell->spaceBefore() + cell->spaceAfter() + cellHeight;
    // Measuring changed nothing stacking reads: a frame set again as it was changes no row.
    const bool measuredAsBefore = OutlineViewItemCell::rowLayoutChanges().made == before.made;
    const QRectF old = cell->itemFrame();
    const QRectF frame(0, old.y() == UnstackedY ? 0 : old.y(), width, height);
    const int place = item->visibleSerialNumber();
    const std::vector<ControllerItem*>& displayed = _document_controller->displayedItemsArray();
    if (old.y() != UnstackedY && place >= 0 && size_t(place) < displayed.size() && displayed[size_t(place)] == item)
        setRowKeepingFamily(displayed, size_t(place), cell, frame);
    else
        cell->setItemFrame(frame);
    if (measuredAsBefore && old.y() != UnstackedY && sameFrame(cell->itemFrame(), old))
        OutlineViewItemCell::takeBackRowLayoutChanges(before);
    _measuredLayout[item] = _layoutGeneration;
    _measuredHeightSum += height;
    ++_measuredRows;
    return height;
}

void ControllerOutlinerView::restackFrom(size_t index)
{
    forgetKeptFamilies();
    ControllerItem::settleLaggingRows();
    std::vector<ControllerItem*>& displayed = _document_controller->displayedItemsArray();
    double y = 0;
    if (index > 0 && index <= displayed.size()) {
        const QRectF previous = cellOf(displayed[index - 1])->itemFrame();
        y = previous.y() + previous.height();
    }
    OutlineViewItemCell::StackedRows stackedRows;
    for (size_t i = index; i < displayed.size(); ++i) {
        OutlineViewItemCell* cell = cellOf(displayed[i]);
        if (!cell)
            continue;
        const double height = estimatedHeight(displayed[i]);
        stackedRows.setItemFrame(cell, QRectF(0, y, _layoutWidth, height));
        y += height;
    }
    stackedRows.finish();
    const QRectF visible = paneVisibleRect(_focusedBaseView);
    _documentHeight = float(y + 0.5 * visible.height());
}

QRectF ControllerOutlinerView::paneVisibleRect(YX_baseView* view) const
{
    return view ? view->visibleRect() : QRectF();
}

void ControllerOutlinerView::renumberLinesFrom(size_t index)
{
    OutlineViewColumns* columns = columnManager();
    if (!columns || !columns->isColumnForIdentifierVisible(ColumnLineNumber))
        return;
    std::vector<ControllerItem*>& displayed = _document_controller->displayedItemsArray();
    int n = 0;
    if (index > 0 && index <= displayed.size())
        if (OutlineViewItemCell* cell = cellOf(displayed[index - 1]))
            n = cell->startLineNumber() + int(cell->lineFragmentsArray().size());
    for (size_t i = index; i < displayed.size(); ++i)
        if (OutlineViewItemCell* cell = cellOf(displayed[i]))
            n = cell->setLineNumberWith(n);
}

void ControllerOutlinerView::shiftRowsAfter(size_t index, double delta)
{
    // Rows below a row whose height changed move by the change, up to the estimated rows below
    // every pane's visible rectangle that take it: their estimates are as good as any, and the
    // rows after them keep their places. What no estimated row nearby can take moves every row
    // below.
    std::vector<ControllerItem*>& displayed = _document_controller->displayedItemsArray();
    double lowestVisible = 0;
    for (YX_baseView* view : _drawingBaseViews)
        lowestVisible = std::max(lowestVisible, view->visibleRect().bottom());
    double remaining = delta;
    size_t i = index + 1;
    const size_t window = std::min(displayed.size(), index + 1 + MaxRowsToAbsorbAcross);
    for (; i < window && remaining != 0; ++i) {
        settleRowAt(i);
        OutlineViewItemCell* cell = cellOf(displayed[i]);
        if (!cell)
            continue;
        const QRectF frame = cell->itemFrame();
        double take = 0;
        if (frame.y() + std::min(0.0, remaining) > lowestVisible && !isLaidOutExactly(displayed[i]))
            take = remaining < 0 ? remaining
                                 : std::clamp(frame.height() - MinimumAbsorbingHeight, 0.0, remaining);
        setRowKeepingFamily(
            displayed, i, cell, QRectF(frame.x(), frame.y() + remaining, frame.width(), frame.height() - take));
        remaining -= take;
    }
    if (remaining == 0) {
        if (delta < 0)
            fitFamilyBottomsAfterRowsMovedUp(displayed, index, i, i);
        return;
    }
    const size_t kept = i;
    // Setting each frame regrows the descendants frames of the rows above, as stacking does.
    settleRowsBefore(displayed.size());
    for (; i < displayed.size(); ++i)
        if (OutlineViewItemCell* below = cellOf(displayed[i]))
            below->setItemFrame(below->itemFrame().translated(0, remaining));
    if (remaining < 0)
        fitFamilyBottomsAfterRowsMovedUp(displayed, index, kept, displayed.size());
    _documentHeight += float(remaining);
    if (displayed.size() - index > 1)
        ++_rowsMovedToTheEnd;
}

namespace {
// A row measured narrower than it was stacked with, and the edges it had then.
struct NarrowedRow {
    ControllerItem* item;
    double left;
    double right;
};

// A family's frame has each edge at the outermost edge of its rows, as stacking them leaves it;
// stacking only widens it, so a row measured narrower after it was stacked (its family's labels
// narrowed since it was last laid out, as when a paste that gave them another digit is undone)
// left its old edge in the frames of its ancestors. Each ancestor with a row whose frame has an
// edge where such a row had one takes its edges again from the rows below it that reach it.
void refitFamilyEdgesAfterRowsNarrowed(
    const std::vector<ControllerItem*>& displayed, const std::vector<NarrowedRow>& narrowed)
{
    // Rounding of the frames kept in single precision.
    constexpr double Slack = 1e-3;
    std::vector<ControllerItem*> ancestors;
    PointerSet seen;
    for (const NarrowedRow& row : narrowed)
        for (OutlineItem* up = row.item->parentStored(); up; up = up->parentStored()) {
            auto* ancestor = static_cast<ControllerItem*>(up);
            const OutlineViewItemCell* cell = OutlineViewItemCell::existingCellOf(ancestor);
            if (!cell)
                break;
            const QRectF frame = cell->descendantsFrame();
            if ((frame.left() >= row.left - Slack || frame.right() <= row.right + Slack)
                && seen.insert(ancestor))
                ancestors.push_back(ancestor);
        }
    for (ControllerItem* ancestor : ancestors) {
        // Only a row's frame is drawn; an item the filter hides passes its rows on.
        const int index = ancestor->visibleSerialNumber();
        if (index < 0 || size_t(index) >= displayed.size() || displayed[size_t(index)] != ancestor)
            continue;
        const int level = ancestor->indentLevel();
        // The edges of the frame stacking starts with.
        double left = 1000000;
        double right = 0;
        for (size_t i = size_t(index) + 1; i < displayed.size() && displayed[i]->indentLevel() > level; ++i) {
            // The rows of an attribute's family stop at the attribute.
            OutlineItem* up = displayed[i]->parentStored();
            while (up && up != ancestor && up->indentLevel() > level)
                up = up->parentStored();
            const OutlineViewItemCell* row
                = up == ancestor ? OutlineViewItemCell::existingCellOf(displayed[i]) : nullptr;
            if (!row)
                continue;
            const QRectF edges = row->descendantsExtent();
            left = std::min(left, edges.left());
            right = std::max(right, edges.right());
        }
        OutlineViewItemCell::existingCellOf(ancestor)->setDescendantsFrameEdges(left, right);
    }
}
} // namespace

double ControllerOutlinerView::layOutRowsInRect(const QRectF& rect)
{
    if (!_document_controller)
        return 0;
    std::vector<ControllerItem*>& displayed = _document_controller->displayedItemsArray();
    if (displayed.empty())
        return 0;
    double shiftAbove = 0;
    std::vector<NarrowedRow> narrowed;
    // Measuring rows can pull more rows into the rectangle; a few rounds settle it.
    for (int round = 0; round < 8; ++round) {
        auto first = std::lower_bound(
            displayed.begin(), displayed.end(), rect.top(), [](ControllerItem* item, double top) {
                const QRectF f = cellOf(item)->itemFrame();
                return f.y() + f.height() < top;
            });
        bool changed = false;
        bool anchored = false;
        for (auto it = first; it != displayed.end(); ++it) {
            OutlineViewItemCell* cell = cellOf(*it);
            const QRectF frame = cell->itemFrame();
            if (frame.y() > rect.bottom())
                break;
            if (isLaidOutExactly(*it)) {
                anchored = anchored || frame.y() >= rect.top();
                continue;
            }
            const double before = frame.height();
            const QRectF edgesBefore = cell->descendantsExtent();
            const double after = measureRow(*it, _layoutWidth);
            if (const QRectF edges = cell->descendantsExtent();
                edges.left() > edgesBefore.left() || edges.right() < edgesBefore.right())
                narrowed.push_back({*it, edgesBefore.left(), edgesBefore.right()});
            if (after == before)
                continue;
            changed = true;
            // What moves above the first exact row on screen is given back to the scroll
            // position, so the rows already seen keep their place.
            if (!anchored && frame.y() < rect.top() + 1)
                shiftAbove += after - before;
            shiftRowsAfter(size_t(it - displayed.begin()), after - before);
        }
        if (!changed)
            break;
        renumberLinesFrom(size_t(first - displayed.begin()));
    }
    if (!narrowed.empty())
        refitFamilyEdgesAfterRowsNarrowed(displayed, narrowed);
    return shiftAbove;
}

bool ControllerOutlinerView::updateMinimaOfChangedItems(ControllerItem* topItem)
{
    Outline& outline = _document->outline();
    OutlineViewItemCell* topCell = cellOf(topItem);
    const float noted = topCell->minOutlineOrigin();
    std::vector<ControllerItem*> changed;
    // Rows only put in another order within a chain that keeps its labels have the minima they
    // had: each row's own frames, and so its family's, do not depend on its place. Walking them
    // was a fifth of sorting 100,000 children.
    const bool keepReordered = reorder_minima::quickRoute() && outline.hasChainsReorderedKeepingLayout();
    // The rows of such a chain are all handles: one whose label is still due (never labelled
    // since the document opened, as most rows of a large family) gets the frame it has now.
    const auto keepsItsMinima = [](OutlineItem* item) {
        const OutlineViewItemCell* cell = OutlineViewItemCell::existingCellOf(item);
        return cell && cell->leafLaidOutWithItsFamily(true);
    };
    for (OutlineItem* item : outline.changedItems())
        if (!keepReordered || !outline.keepsLayoutAfterReordering(item) || !keepsItsMinima(item))
            changed.push_back(static_cast<ControllerItem*>(item));
    for (OutlineItem* item : outline.removedItemsParents())
        changed.push_back(static_cast<ControllerItem*>(item));
    std::vector<OutlineItem*> collected;
    const std::vector<ControllerItem*> topmost = _document_controller->removeRedundantEntriesFrom(changed);
    for (size_t i = 0; i < topmost.size();) {
        ControllerItem* item = topmost[i];
        OutlineViewItemCell* cell = cellOf(item);
        // A run of changed siblings, each below the one before and each with a cell, is walked
        // at once: the walk of each sibling's family is the one it would get alone, without the
        // set-up of a walk per item (most of the pass after a command on 100,000 children). Runs
        // are short enough that the items whose cells were looked up are still at hand.
        constexpr size_t longestRun = 64;
        size_t end = i + 1;
        if (cell) {
            while (end < topmost.size() && end - i < longestRun && topmost[end] == topmost[end - 1]->lower()
                && cellOf(topmost[end]))
                ++end;
            cell->recursiveUpdateMinOffsetsToCalculateLayout(topmost[end - 1]);
        }
        for (; i < end; ++i) {
            OutlineItem* const member = topmost[i];
            OutlineItem* const up
                = member->parentStored() ? member->parentStored() : member->attributeParentStored();
            if (up && (collected.empty() || collected.back() != up))
                collected.push_back(up);
        }
    }
    if (!collected.empty()) {
        // Each parent and ancestor of a changed item is updated once, the deepest first, so that
        // every one reads its children's final minima: an update reads all its children, and one
        // per changed child made a reorder of n children cost n squared steps.
        std::vector<OutlineItem*> ancestors;
        PointerSet seen;
        for (OutlineItem* item : collected)
            for (OutlineItem* up = item; up && up != topItem && seen.insert(up); up = up->parentStored())
                ancestors.push_back(up);
        std::sort(ancestors.begin(), ancestors.end(),
            [](OutlineItem* a, OutlineItem* b) { return a->compareIndentLevel(b) < 0; });
        for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
            if (OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(*it))
                cell->updateMinOffsetsToCalculateLayoutOfChildren();
        topCell->updateMinOffsetsToCalculateLayoutOfChildren();
    }
    return topCell->minOutlineOrigin() == noted;
}

namespace {
std::uint64_t rowsStackedWhileListed = 0;
std::uint64_t rowsFoundWithFramesKept = 0;
std::uint64_t rowsPutBackCount = 0;
std::uint64_t rowsKeptFromListCount = 0;
} // namespace

std::uint64_t listed_row_stacking::rowsStackedAsListed()
{
    return rowsStackedWhileListed;
}

std::uint64_t kept_family_frames::rowsFoundKept()
{
    return rowsFoundWithFramesKept;
}

std::uint64_t kept_family_frames::rowsPutBack()
{
    return rowsPutBackCount;
}

std::uint64_t kept_family_frames::rowsKeptCollapsedFromList()
{
    return rowsKeptFromListCount;
}

namespace {
std::uint64_t rowsListedInPiecesCount = 0;
std::uint64_t piecesStackedAsListedCount = 0;
std::uint64_t piecesStackedAgainCount = 0;
} // namespace

std::uint64_t listed_pieces::rowsListedInPieces()
{
    return rowsListedInPiecesCount;
}

std::uint64_t listed_pieces::piecesStackedAsListed()
{
    return piecesStackedAsListedCount;
}

std::uint64_t listed_pieces::piecesStackedAgain()
{
    return piecesStackedAgainCount;
}

void ControllerOutlinerView::forgetKeptFamilies()
{
    if (_stackedFamily.item)
        _stackedFamily = {};
    if (_collapsedFamily.item) {
        if (_collapsedFamily.listedAsWalked && !_collapsedFamily.rows.empty())
            _walkedFamilyHint = std::exchange(_collapsedFamily, {});
        else
            _collapsedFamily = {};
    }
}

void ControllerOutlinerView::forgetMeasuredRows(ControllerItem* const* first, size_t count)
{
    if (_measuredLayout.empty() || count == 0)
        return;
    if (_measuredLayout.size() * 8 >= count) {
        for (size_t i = 0; i < count; ++i)
            _measuredLayout.erase(first[i]);
        return;
    }
    // Few rows measured against many new ones (a large family expanded): each new row is
    // looked for among the measured rows in a filter, without the division and the bucket walk
    // of the map's own lookup; the few it may hold are erased (a row not in the map is none).
    PointerFilter measured(_measuredLayout.size());
    for (const auto& [row, generation] : _measuredLayout)
        measured.insert(row);
    for (size_t i = 0; i < count; ++i)
        if (measured.mayContain(first[i]))
            _measuredLayout.erase(first[i]);
}

namespace {
std::size_t rowCellsMadeAtOnce = 0;
} // namespace

std::size_t row_cells::rowsMadeAtOnce()
{
    return rowCellsMadeAtOnce;
}

namespace {
std::atomic<std::size_t> rowsGivenLinksRoomAhead {0};

// Top rows a helper takes at a time: small enough that a few large expanded families do not leave
// one helper with most of the work.
constexpr std::size_t TopRowsPerLinksPiece = 1024;

// Gives every row the listing walk will show below the top rows in [begin, end) (the rows and
// what their expanded families and shown attribute chains hold) the block its displayed links
// live in. Read from the flags the items keep beside their entries only: an item that keeps none,
// or that is hidden or filtered, is left to the walk, with its family, so no row is guessed
// shown that the walk may hide. Reads links and flags, writes only each row's own block.
std::size_t makeLinksRoomBelow(OutlineItem* const* begin, OutlineItem* const* end, bool showInvisibleItems)
{
    std::size_t made = 0;
    std::vector<OutlineItem*> pending(begin, end);
    while (!pending.empty()) {
        OutlineItem* item = pending.back();
        pending.pop_back();
        Item::RowFlags flags;
        if (!item->keptRowFlags(flags))
            continue;
        if (!showInvisibleItems && (flags.invisible || flags.filtered))
            continue;
        item->makeDisplayedLinksRoom();
        ++made;
        if (flags.showAttributes)
            for (OutlineItem* attribute = item->attribute(); attribute; attribute = attribute->lower())
                pending.push_back(attribute);
        if (flags.expand)
            for (OutlineItem* child = item->child(); child; child = child->lower())
                pending.push_back(child);
    }
    return made;
}

// The top rows of an outline about to be listed for the first time, when there are many: the
// level table holds them (in no particular order, which the blocks do not need) without a walk
// along their chain.
void makeLinksRoomAhead(Outline& outline, OutlineItem* topItem, OutlineItem* firstTopRow, bool showInvisibleItems)
{
    if (!links_ahead::quickRoute() || !firstTopRow || firstTopRow->isAttributeItem())
        return;
    const int level = firstTopRow->indentLevel();
    if (level < 0 || outline.countForLevel(level) < links_ahead::quickRoute.least())
        return;
    std::vector<OutlineItem*> topRows = outline.itemsForLevel(level);
    std::erase_if(topRows, [topItem](const OutlineItem* item) { return item->parentStored() != topItem; });
    if (topRows.size() < links_ahead::quickRoute.least())
        return;
    const std::size_t pieces = (topRows.size() + TopRowsPerLinksPiece - 1) / TopRowsPerLinksPiece;
    runPiecesInParallel(pieces, [&](std::size_t piece) {
        const std::size_t first = piece * TopRowsPerLinksPiece;
        const std::size_t last = std::min(topRows.size(), first + TopRowsPerLinksPiece);
        rowsGivenLinksRoomAhead.fetch_add(makeLinksRoomBelow(topRows.data() + first, topRows.data() + last,
                                              showInvisibleItems),
            std::memory_order_relaxed);
    });
}
} // namespace

std::size_t links_ahead::rowsGivenRoomAhead()
{
    return rowsGivenLinksRoomAhead.load(std::memory_order_relaxed);
}

void ControllerOutlinerView::recalculateOutlineLayoutOnlyForChangedItems(bool onlyChanged, bool reconstruct)
{
    const OutlineViewItemCell::PassAfterLabelling pass;
    const bool shownFamiliesOnly = std::exchange(_shownFamiliesOnly, false);
    if (!_document_controller || !_document)
        return;
    forgetKeptFamilies();
    OutlineViewDocument* window = _ns_document;
    if (window && !window->windowFrameInitFlag())
        return;
    Outline& outline = _document->outline();
    auto* topItem = static_cast<ControllerItem*>(outline.topItem());
    if (!topItem)
        return;
    const Ref<Dictionary>& attributes = _document->attributes();
    std::vector<ControllerItem*>& displayed = _document_controller->displayedItemsArray();
    ControllerItem::settleLaggingRows();
    _reportedProgress.clear();
    ControllerItem* const editingItem = suspendEditingForLayout();
    // The pass reads the metrics of every item it gives a cell or a stand-in.
    const OutlineViewItemCell::MarginsMemo margins;

    OutlineViewColumns* columns = columnManager();
    if (columns)
        columns->updateColumnHeaderSize();

    // Display root.
    const bool showRoot = attributes->boolForKey(ShowRootItem);
    ControllerItem* root = topItem;
    ControllerItem* recursionItem = topItem;
    const Ref<Array>& hoist = _document_controller->hoistHistoryArray();
    if (hoist && hoist->count() > 0) {
        if (ControllerItem* hoisted = _document_controller->itemWithPointer(hoist->lastObject())) {
            root = hoisted;
            recursionItem = hoisted;
            _document_controller->setHoistItemIndentLevel(hoisted->indentLevel());
        }
    } else if (!showRoot) {
        root = static_cast<ControllerItem*>(topItem->child());
    }

    // Whether the pass lists every row by a walk.
    bool listed = false;
    if (reconstruct || displayed.empty()) {
        // An outline just opened lists all its rows here for the first time.
        if (displayed.empty() && root && !showRoot && !(hoist && hoist->count() > 0) && root == topItem->child())
            makeLinksRoomAhead(outline, topItem, root, attributes->boolForKey(ShowInvisibleItems));
        displayed.clear();
        listed = true;
        if (root)
            root->recursiveConstructDisplayedItemsArray(displayed, nullptr, nullptr, nullptr, recursionItem,
                attributes->boolForKey(ShowInvisibleItems));
        if (!showRoot)
            std::erase(displayed, topItem);
    }

    // Horizontal minima.
    OutlineViewItemCell* topCell = cellOf(topItem);
    if (onlyChanged && topCell) {
        if (!updateMinimaOfChangedItems(topItem))
            onlyChanged = false;
    } else if (topCell) {
        // Every row gets its cell before the walk, which then lays each row out once in it: a
        // row whose cell came after the walk was laid out twice, by a stand-in and by the new
        // cell, and the rows of a document just opened have no cells yet.
        {
            const OutlineViewItemCell::WalkFollows walk;
            // A long outline just opened has hundreds of thousands of rows without cells.
            if (row_cells::quickRoute() && displayed.size() >= row_cells::quickRoute.least()
                && OutlineViewItemCell::rowCellsMaker())
                rowCellsMadeAtOnce += OutlineViewItemCell::rowCellsMaker()(
                    displayed.data(), displayed.size(), row_cells::quickRoute.least());
            for (ControllerItem* item : displayed)
                cellOf(item);
        }
        // A hoisted item's rows show whatever its ancestors' states: the whole outline is walked.
        const bool hoisted = hoist && hoist->count() > 0;
        if (shownFamiliesOnly && shown_families::quickRoute() && !hoisted
            && topCell->updateMinOffsetsOfShownFamilies(attributes->boolForKey(ShowInvisibleItems)))
            ++_passesOverShownFamilies;
        else
            topCell->recursiveUpdateMinOffsetsToCalculateLayout(topItem);
    }
    _minOutlineOrigin = topCell ? topCell->minOutlineOrigin() : 0;
    OutlineViewItemCell* rootCell = cellOf(root);
    const double hoistShift
        = (hoist && hoist->count() > 0 && rootCell) ? rootCell->minOutlineOrigin() - _minOutlineOrigin : 0;

    // Widths; the rows' cells are looked up once for the whole pass.
    std::vector<OutlineViewItemCell*> cells;
    cells.reserve(displayed.size());
    _outlineMinWidth = 0;
    _rowWidths.clear();
    for (size_t i = 0, n = displayed.size(); i < n; ++i) {
        // A document just opened has hundreds of thousands of rows anywhere in memory.
        if (i + 16 < n)
            prefetchRowItemLines(displayed[i + 16]);
        if (i + 8 < n)
            if (const OutlineViewItemCell* ahead = displayed[i + 8]->outlineViewCell())
                ahead->prefetchWidth();
        cells.push_back(cellOf(displayed[i]));
        if (cells.back())
            countRowWidth(cells.back()->minWidthOfOutline());
    }
    if (!_rowWidths.empty())
        _outlineMinWidth = _rowWidths.rbegin()->first;
    _documentMinWidth
        = (columns ? columns->frontColumnsWidth() + columns->backColumnsWidth() : 0) + _outlineMinWidth;
    const double s = scalingFactor();
    const double printable = window ? window->printableWidth() : 1.0e9;
    bool fitToPage = attributes->boolForKey(FitToPageWidth);
    double width = _documentMinWidth * s;
    if (_documentMinWidth - hoistShift > printable) {
        if (fitToPage) {
            attributes->setObject(Value(false), FitToPageWidth);
            fitToPage = false;
            onlyChanged = false;
        }
    } else if (fitToPage && topCell) {
        // The page shows the outline from its leftmost origin: what lies left of the content
        // (the status indicators unless they are printed) is added to the page's width.
        const Ref<Dictionary> options = window ? window->printOptions() : Ref<Dictionary>();
        const bool indicators = options && options->boolForKey(QStringLiteral("status indicators"));
        double extra = 0;
        if (options && options->boolForKey(QStringLiteral("item at cursor only")))
            extra = 0;
        else if (root == topItem)
            extra = indicators ? 0 : topCell->minContentOrigin() - topCell->minOutlineOrigin();
        else if (root == topItem->child())
            extra = (indicators ? topCell->minOutlineOriginForDescendants()
                                : topCell->minContentOriginForDescendants())
                - topCell->minOutlineOrigin();
        width = (printable + extra - hoistShift) * s;
    }
    _documentWidth = float(width);

    // Panes' widths.
    bool widthChanged = false;
    for (YX_baseView* view : _drawingBaseViews) {
        const double clip = view->width();
        const bool fixed = fitToPage || width > clip;
        const double newWidth = fixed ? width : clip;
        if (view->frameSize().width() != newWidth) {
            widthChanged = true;
            view->setFrameSize(QSizeF(newWidth, view->frameSize().height()));
        }
    }
    if (widthChanged && columns) {
        columns->updateColumnHeaderSize();
        forEachPane([](QUR_columnView& pane) { pane.updateColumnHeaderVisibility(); });
        onlyChanged = false;
    }

    const float layoutWidth = paneLayoutWidth();
    if (layoutWidth != _layoutWidth)
        onlyChanged = false;
    _layoutWidth = layoutWidth;

    // Rows to measure: the changed rows that are shown; a full pass estimates every row and
    // measures the rows in the panes' visible rectangles below.
    std::vector<ControllerItem*> toMeasure;
    if (onlyChanged) {
        for (OutlineItem* item : outline.changedItems()) {
            auto* controllerItem = static_cast<ControllerItem*>(item);
            if ((!showRoot && controllerItem == topItem) || !controllerItem->isShown())
                continue;
            toMeasure.push_back(controllerItem);
        }
        if (toMeasure.empty())
            onlyChanged = false;
    }
    if (onlyChanged) {
        // A command on many items changes more rows than any screen shows: beyond a few hundred
        // they keep their height as an estimate and are measured as they come into view. Only
        // rows measured are put in order: sorting the 100,000 rows of a paste took longer than
        // forgetting them.
        constexpr size_t MaxChangedRowsMeasured = 1000;
        if (toMeasure.size() <= MaxChangedRowsMeasured) {
            std::sort(toMeasure.begin(), toMeasure.end(), [](ControllerItem* a, ControllerItem* b) {
                return a->visibleSerialNumber() < b->visibleSerialNumber();
            });
            for (ControllerItem* item : toMeasure)
                measureRow(item, _layoutWidth);
        } else {
            for (ControllerItem* item : toMeasure)
                _measuredLayout.erase(item);
        }
    } else {
        // Every row is estimated again (with the height it has); the table only ever holds the
        // rows of the current layout, so it never keeps items that are gone.
        ++_layoutGeneration;
        _measuredLayout.clear();
    }
    // Every change recorded so far has been read; a reordering from here on may keep minima.
    outline.noteChangedItemsLaidOut();
    // A document's first rows give the estimate its first value.
    if (_measuredRows == 0) {
        const double enough = std::max(paneVisibleRect(_focusedBaseView).height(), 1.0);
        double measured = 0;
        for (size_t i = 0; i < displayed.size() && measured < enough; ++i)
            measured += measureRow(displayed[i], _layoutWidth);
    }
    // Stack every row (exact, last measured or estimated height), reporting progress for long
    // outlines. The step is only taken for 1000 rows or more: below that n / 50 is 0.
    const double average = averageRowHeight();
    const size_t n = displayed.size();
    const size_t step = n > 999 ? n / 50 : 0;
    double y = 0;
    OutlineViewItemCell::StackedRows stackedRows;
    for (size_t i = 0; i < n; ++i) {
        if (i + 8 < n && cells[i + 8])
            cells[i + 8]->prefetchStacking();
        OutlineViewItemCell* cell = cells[i];
        if (!cell)
            continue;
        const QRectF stacked = cell->itemFrame();
        const double height = stacked.y() != UnstackedY ? stacked.height() : average;
        stackedRows.setItemFrame(cell, QRectF(0, y, _layoutWidth, height));
        y += height;
        if (step > 0 && i % step == 0) {
            stackedRows.finish();
            const double rate = double(i + 1) / double(n);
            _reportedProgress.push_back(rate);
            if (auto* owner = _document_controller->outlinerDocument())
                owner->setProgressRate(rate);
        }
    }
    stackedRows.finish();
    _documentHeight = float(y + 0.5 * paneVisibleRect(_focusedBaseView).height());
    renumberLinesFrom(0);
    // The rows on screen are measured now; the rest as they come into view.
    for (YX_baseView* view : _drawingBaseViews)
        layOutRowsInRect(view->visibleRect());
    // Marked once the pass is over: it changes no row flag, and the stylesheets it compiles for
    // the rows it gives cells answer what the walk read.
    if (listed)
        _listedAsWalked = {true, Item::outlineShapeGeneration(), row_decisions::mark()};

    updateSplitViewsSizes();
    resumeEditingAfterLayout(editingItem, true);
}

namespace {
// Expanding a family stacks each new row as the splice's walk lists it, while its item and the
// block that leads to its cell are still at hand: a second pass over hundreds of thousands of rows
// fetched each of them again. The rows are stacked in their order, as the pass after the splice
// stacks them, and their cells are asked for some rows ahead. A row without a cell (or under an
// item without one) ends it: cells are made as the rows are stacked after the walk, with every
// row of the splice in place.
constexpr size_t StackedAhead = 8;
struct StackAsListed final : ControllerItem::ListedRowsWatcher {
    std::vector<ControllerItem*>& displayed;
    const size_t index;
    double& y;
    OutlineViewItemCell::StackedRows& stackedRows;
    RowWidthRun& widths;
    bool& absoluteRowShown;
    const double average;
    const double width;
    size_t next; // the first row not stacked yet
    bool ended = false;
    OutlineViewItemCell* pending[StackedAhead] {};
    size_t pendingCount = 0;
    const OutlineItem* checkedParent = nullptr; // whose ancestors up to a shown one have cells
    StackAsListed(std::vector<ControllerItem*>& rows, size_t from, double& top, OutlineViewItemCell::StackedRows& stacked,
        RowWidthRun& run, bool& absolute, double averageHeight, double layoutWidth)
        : displayed(rows), index(from), y(top), stackedRows(stacked), widths(run), absoluteRowShown(absolute),
          average(averageHeight), width(layoutWidth), next(from)
    {
    }
    void stack(OutlineViewItemCell* cell)
    {
        const QRectF stacked = cell->itemFrame();
        const double height = stacked.y() != UnstackedY ? stacked.height() : average;
        stackedRows.setItemFrame(cell, QRectF(0, y, width, height));
        y += height;
    }
    void stackPending()
    {
        OutlineViewItemCell* cell = pending[(next - index) % StackedAhead];
        widths.count(cell->minWidthOfOutline());
        absoluteRowShown = absoluteRowShown || cell->indentIsAbsolute();
        stack(cell);
        ++next;
        --pendingCount;
        ++rowsStackedWhileListed;
    }
    void flush()
    {
        while (pendingCount > 0)
            stackPending();
    }
    // Every item from the row's parent up to the first shown one has a cell.
    static bool parentsHaveCells(const ControllerItem* row)
    {
        for (const OutlineItem* up = row->parentStored(); up; up = up->parentStored()) {
            if (!up->outlineViewCell())
                return false;
            if (static_cast<const ControllerItem*>(up)->isShown())
                return true;
        }
        return true;
    }
    void rowListed(ControllerItem* row, size_t place) override
    {
        if (ended)
            return;
        if (next == index) {
            // The item's row and its attribute rows come first; the list is spliced
            // after the walk, so they still stand where they stood.
            for (size_t i = index; i < place; ++i)
                if (!displayed[i]->outlineViewCell()) {
                    ended = true;
                    return;
                }
            for (; next < place; ++next) {
                displayed[next]->setVisibleSerialNumber(int(next));
                stack(displayed[next]->outlineViewCell());
            }
        }
        OutlineViewItemCell* cell = row->outlineViewCell();
        // Siblings listed in a run share the answer for their parents: cells are not made while
        // the walk runs.
        const OutlineItem* parent = row->parentStored();
        if (parent != checkedParent || !parent) {
            if (!cell || !parentsHaveCells(row)) {
                flush();
                ended = true;
                return;
            }
            checkedParent = parent;
        }
        if (!cell || place != next + pendingCount) {
            flush();
            ended = true;
            return;
        }
        cell->prefetchStacking();
        if (pendingCount == StackedAhead)
            stackPending();
        pending[(place - index) % StackedAhead] = cell;
        ++pendingCount;
    }
};

// Checks that a family expanded again lists the rows that went when it collapsed, in their order:
// their cells then hold the frames stacking them would give.
struct KeptRowsCheck final : ControllerItem::ListedRowsWatcher {
    const std::vector<ControllerItem*>& rows;
    size_t first = 0;
    size_t count = 0;
    bool same = true;
    explicit KeptRowsCheck(const std::vector<ControllerItem*>& kept)
        : rows(kept)
    {
    }
    void rowListed(ControllerItem* row, size_t place) override
    {
        if (!same)
            return;
        if (count == 0)
            first = place;
        same = place == first + count && count < rows.size() && rows[count] == row;
        ++count;
    }
    bool matched(const ControllerItem::DisplayedSplice& splice) const
    {
        return same && splice.listedToWatcher && splice.removed == 0 && count == rows.size()
            && splice.inserted == rows.size() && count > 0 && first == splice.start;
    }
};
} // namespace

void ControllerOutlinerView::recalculateOutlineLayoutAfterExpansionOf(
    const std::vector<ControllerItem*>& items, bool onlyChanged)
{
    // Beyond a handful of parents the splices, each moving the rows after it, cost more than
    // one rebuild.
    constexpr size_t MaxSplicedItems = 16;
    // The rows spliced in get cells, most of them never to be shown: their handles are made as
    // they come on screen, and their metrics and list rules are read once for each compiled
    // stylesheet they share, as the whole pass and the rows labelled together read them.
    const label_refresh::HandlesLeftDue handlesLeftDue;
    std::optional<OutlineViewItemCell::MarginsMemo> margins;
    std::optional<LabelingReadsScope> labelReads;
    if (label_refresh::sharedMarginsRoute()) {
        margins.emplace();
        labelReads.emplace();
    }
    // A family kept from before stands only while no row changed since it was kept.
    const OutlineViewItemCell::RowLayoutChanges changesAtStart = OutlineViewItemCell::rowLayoutChanges();
    // What the rows listed below are listed from: the expanded or collapsed item's own change
    // was made just before.
    const std::uint64_t shapeAtStart = Item::outlineShapeGeneration();
    const row_decisions::Mark decisionsAtStart = row_decisions::mark();
    KeptFamily stackedBefore = std::exchange(_stackedFamily, {});
    KeptFamily collapsedBefore = std::exchange(_collapsedFamily, {});
    KeptFamily walkHint = std::exchange(_walkedFamilyHint, {});
    // Whatever this expansion does, a family kept collapsed from listed rows names its children
    // in their order until a link changes: the latest such family stays, for a later walk.
    struct HintLeft {
        ControllerOutlinerView& view;
        KeptFamily& collapsed;
        KeptFamily& hint;
        ~HintLeft()
        {
            if (view._walkedFamilyHint.item)
                return;
            if (collapsed.item && collapsed.listedAsWalked && !collapsed.rows.empty())
                view._walkedFamilyHint = std::move(collapsed);
            else if (hint.item)
                view._walkedFamilyHint = std::move(hint);
        }
    } hintLeft {*this, collapsedBefore, walkHint};
    forgetKeptFamilies();
    if (!readyForSplices())
        return;
    auto wholePass = [&] { recalculateOutlineLayoutOnlyForChangedItems(onlyChanged, true); };
    std::vector<ControllerItem*>& displayed = _document_controller->displayedItemsArray();
    OutlineItem* topItem = _document->outline().topItem();
    const float layoutWidth = paneLayoutWidth();
    if (displayed.empty() || items.size() > MaxSplicedItems || layoutWidth != _layoutWidth) {
        wholePass();
        return;
    }
    // The items whose rows are shown, from the bottom up: a splice moves only the rows below it,
    // so the places of the items still to splice stay true.
    std::vector<ControllerItem*> shown;
    for (ControllerItem* item : items) {
        if (!item)
            continue;
        if (item->isShown()) {
            const int index = item->visibleSerialNumber();
            if (index < 0 || size_t(index) >= displayed.size() || displayed[size_t(index)] != item) {
                wholePass();
                return;
            }
            shown.push_back(item);
        } else if (item == topItem || item->shouldBeHiddenByFilter()) {
            // Rows of its children are shown without it.
            wholePass();
            return;
        }
        // Otherwise it lies inside a collapsed, hidden or unhoisted branch: no row of its is shown.
    }
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    std::sort(shown.begin(), shown.end(), [](ControllerItem* a, ControllerItem* b) {
        return a->visibleSerialNumber() > b->visibleSerialNumber();
    });
    if (shown.empty()) {
        ++_splicedExpansions;
        return;
    }

    ControllerItem* const editingItem = suspendEditingForLayout();

    const bool showInvisible = _document->attributes()->boolForKey(ShowInvisibleItems);
    std::vector<ControllerItem*> removed;
    // The rows a splice brought: measured again when they come into view (they may have
    // changed while hidden), and counted against the widest rows.
    // Whether a row the splices brought is set at an absolute indent: see below.
    bool absoluteRowShown = false;
    auto noteInsertedRows = [&](const ControllerItem::DisplayedSplice& splice) {
        if (!_measuredLayout.empty())
            for (size_t i = splice.start; i < splice.start + splice.inserted; ++i)
                _measuredLayout.erase(displayed[i]);
        RowWidthRun run(_rowWidths);
        forEachRowCell(displayed.data() + splice.start, splice.inserted, [&](OutlineViewItemCell* cell) {
            run.count(cell->minWidthOfOutline());
            absoluteRowShown = absoluteRowShown || cell->indentIsAbsolute();
        });
    };
    const double average = averageRowHeight();
    // Rows are stacked in their order below: their ancestors' frames are grown run by run, and
    // the run is finished before anything reads them.
    OutlineViewItemCell::StackedRows stackedRows;
    auto stackCell = [&](OutlineViewItemCell* cell, double y) {
        const QRectF stacked = cell->itemFrame();
        const double height = stacked.y() != UnstackedY ? stacked.height() : average;
        stackedRows.setItemFrame(cell, QRectF(0, y, _layoutWidth, height));
        return height;
    };
    auto stackRow = [&](ControllerItem* row, double y) {
        OutlineViewItemCell* cell = cellOf(row);
        return cell ? stackCell(cell, y) : 0.0;
    };
    // One item whose shown ancestors show all their children: its own rows are stacked again,
    // the rows below moved by the change in height, and the descendants frames of its
    // ancestors gathered again from their children, so no work grows with the outline but one
    // walk that moves and numbers the rows below.
    std::vector<OutlineViewItemCell*> ancestors;
    bool quick = shown.size() == 1;
    for (OutlineItem* up = quick ? shown.front()->parentStored() : nullptr; up && quick; up = up->parentStored()) {
        auto* ancestor = static_cast<ControllerItem*>(up);
        OutlineViewItemCell* cell = cellOf(ancestor);
        if (!ancestor->isShown())
            break; // above the shown rows: the top item, or above the hoisted item
        if (!cell) {
            quick = false;
            break;
        }
        ancestors.push_back(cell);
    }
    // A hidden item between the shown ones (or a hidden child of one) carries frames that only
    // stacking every row renews.
    if (quick)
        for (OutlineItem* up = (ancestors.empty() ? shown.front() : ancestors.back()->item())->parentStored();
             up; up = up->parentStored())
            if (static_cast<ControllerItem*>(up)->isShown())
                quick = false;
    if (quick)
        for (OutlineViewItemCell* ancestor : ancestors)
            for (OutlineItem* child = ancestor->item()->child(); child && quick; child = child->lower())
                quick = static_cast<ControllerItem*>(child)->isShown();
    size_t restackStart = displayed.size();
    // What is kept of the family of the item spliced quickly, for its next collapse or expansion.
    KeptFamily keeping;
    // Kept collapsed from a list a walk made: its rows' widths are those counted before, until
    // the rows that stay are taken from them.
    bool keepingListedCollapse = false;
    // Where the rows of a family kept collapsed stood in the list.
    size_t keptFrom = 0;
    if (quick) {
        ControllerItem* item = shown.front();
        const size_t index = size_t(item->visibleSerialNumber());
        WithdrawnLag lag = withdrawLag(index + 1);
        const size_t lagFromBefore = lag.from;
        const bool expanding = item->entersChildren(showInvisible);
        OutlineViewItemCell* const itemCell = item->outlineViewCell();
        // A family kept as it stands: nothing changed a row since, and the item's row is where
        // it was.
        const auto standsAsKept = [&](const KeptFamily& kept) {
            return kept_family_frames::quickRoute() && kept.item == item && kept.changes == changesAtStart && itemCell
                && kept.layoutWidth == _layoutWidth && kept.showInvisible == showInvisible
                && sameFrame(itemCell->itemFrame(), kept.itemFrame);
        };
        const bool collapsingKept = !expanding && standsAsKept(stackedBefore);
        const bool expandingKept = expanding && standsAsKept(collapsedBefore)
            && collapsedBefore.rows.size() >= std::max<size_t>(kept_family_frames::quickRoute.least(), 1);
        // Rows kept as a walk listed them are listed so still while no link of the outline and
        // no row decision of any item but this one changed since.
        const auto listedAsWalked = [&](const KeptFamily& kept) {
            return kept.listedAsWalked && kept.shape == shapeAtStart
                && row_decisions::onlyItemChangedBetween(kept.decisions, decisionsAtStart, item);
        };
        // The rows a walk would list are those that went: they are put back as they stand.
        const bool puttingBack = expandingKept && kept_family_frames::putBackRoute() && listedAsWalked(collapsedBefore);
        // The list stood as a walk listed it but for this item's change: after the splice, whose
        // rows a walk lists or which puts back rows so listed, it stands so with the change.
        const bool listedBefore = _listedAsWalked.known && _listedAsWalked.shape == shapeAtStart
            && row_decisions::onlyItemChangedBetween(_listedAsWalked.decisions, decisionsAtStart, item);
        // A family collapsed from such a list, with no family kept from its expansion (the
        // outline just opened, or laid out again since), goes with the rows a walk would list
        // again, each holding its frames as shown; kept with them, it is expanded again as one
        // kept from its expansion is, without a walk over its rows.
        const bool collapsingListed = !expanding && !collapsingKept && listedBefore && itemCell
            && kept_family_frames::quickRoute() && kept_family_frames::listedCollapseRoute();
        if (!expanding)
            keeping.descendantsFrame = itemCell ? itemCell->descendantsFrame() : QRectF();
        const std::map<float, size_t> widthsBefore
            = expanding || collapsingListed ? _rowWidths : std::map<float, size_t> {};
        RowWidthRun widths(_rowWidths);
        double y = 0;
        StackAsListed asListed(displayed, index, y, stackedRows, widths, absoluteRowShown, average, _layoutWidth);
        // Stacking as listed reaches the cells of the item and its ancestors: each must have one
        // already, or it would be made while the walk runs instead of after it.
        bool listing = listed_row_stacking::quickRoute();
        for (const OutlineItem* up = item; up && listing; up = up->parentStored())
            listing = up->outlineViewCell() != nullptr;
        if (listing)
            y = item->outlineViewCell()->itemFrame().y();
        KeptRowsCheck keptRows(collapsedBefore.rows);
        ControllerItem::ListedRowsWatcher* const watcher
            = expandingKept ? static_cast<ControllerItem::ListedRowsWatcher*>(&keptRows)
                            : (listing ? &asListed : nullptr);
        ControllerItem::DisplayedSplice splice;
        const bool putBack = puttingBack
            && (splice = spliceGoneRowsBack(item, displayed, collapsedBefore.rows, showInvisible)).inserted > 0;
        // A large family walked again (something laid out, or a link changed, since its rows
        // went) is listed and stacked in pieces cut at the children kept with its rows.
        StackedInPieces pieced;
        KeptFamily& cutHint = expandingKept ? collapsedBefore : walkHint;
        if (!putBack && expanding && listing && listed_pieces::quickRoute() && cutHint.item == item
            && cutHint.listedAsWalked && !cutHint.cuts.empty()) {
            widths.finish();
            pieced = stackFamilyInPieces(item, cutHint, showInvisible, stackedRows, y, absoluteRowShown);
            if (pieced.spliced)
                splice = pieced.splice;
            else
                cutHint.cuts.clear(); // cuts that no longer follow the chain are not tried again
        }
        if (!putBack && !pieced.spliced)
            splice = item->spliceDisplayedChildren(displayed, showInvisible, &removed, watcher);
        if (splice.listedToWatcher && watcher == &asListed && !pieced.spliced)
            asListed.flush();
        stackedRows.finish();
        if (pieced.stacked)
            asListed.next = splice.start + splice.inserted;
        if (asListed.next == index)
            y = cellOf(item) ? cellOf(item)->itemFrame().y() : 0;
        if (putBack)
            rowsPutBackCount += splice.inserted;
        // The rows listed are those that went, with the item's row and attribute rows settled:
        // every row holds the frames stacking it would give.
        const bool foundKept
            = expandingKept && (putBack || keptRows.matched(splice)) && lagFromBefore >= splice.start;
        // A family kept now was listed by the walk, or put back as one listed it, or went as
        // one listed it while nothing changed since.
        keeping.listedAsWalked = expanding || (collapsingKept && listedAsWalked(stackedBefore));
        // Rows that went while they lagged keep what they held when they went, as if settled.
        // (From the first that lagged on: a large family that went ahead of any lag has none.)
        for (size_t k = lag.from > splice.start ? lag.from - splice.start : 0; k < removed.size(); ++k) {
            removed[k]->setVisibleSerialNumber(int(splice.start + k));
            if (OutlineViewItemCell* cell = cellOf(removed[k]))
                cell->moveRowBy(lag.offset);
        }
        if (listedBefore)
            _listedAsWalked = {true, shapeAtStart, decisionsAtStart};
        lag.from = std::max(lag.from, splice.start + splice.removed);
        const size_t after = splice.start + splice.inserted;
        forgetMeasuredRows(displayed.data() + splice.start, splice.inserted);
        size_t stackFrom = asListed.next;
        if (foundKept) {
            stackFrom = after;
            y = collapsedBefore.end;
            for (const auto& [width, rows] : collapsedBefore.widths)
                _rowWidths[width] += rows;
            itemCell->restoreDescendantsFrame(collapsedBefore.descendantsFrame);
            rowsFoundWithFramesKept += splice.inserted;
        }
        // The rows between the item and its children's (its attribute rows) may have lagged.
        // The new rows are counted against the widest rows in the same walk: each row's item
        // and cell lie anywhere in memory, and a second walk fetched them all again.
        // A row's cell is reached through a block of its item's that no fetch ahead can name:
        // the cells of a run of rows are looked up first in a short loop, which has many of those
        // waits under way at once, and the run is then stacked while its items and cells are
        // still at hand. A row whose cell was not made yet is given one as it is stacked, in
        // the order the rows are stacked.
        constexpr size_t RunOfRows = 64;
        OutlineViewItemCell* runCells[RunOfRows];
        for (size_t from = stackFrom; from < after; from += RunOfRows) {
            const size_t to = std::min(after, from + RunOfRows);
            for (size_t i = from; i < to; ++i) {
                if (i + 16 < after)
                    prefetchRowItemLines(displayed[i + 16]);
                OutlineViewItemCell* known = displayed[i]->outlineViewCell();
                if (known)
                    known->prefetchStacking();
                runCells[i - from] = known;
            }
            for (size_t i = from; i < to; ++i) {
                displayed[i]->setVisibleSerialNumber(int(i));
                OutlineViewItemCell* cell = runCells[i - from] ? runCells[i - from] : cellOf(displayed[i]);
                if (!cell)
                    continue;
                if (i >= splice.start) {
                    widths.count(cell->minWidthOfOutline());
                    absoluteRowShown = absoluteRowShown || cell->indentIsAbsolute();
                }
                y += stackCell(cell, y);
            }
        }
        stackedRows.finish();
        widths.finish();
        // A large family stacked afresh, or found kept, is kept for its collapse; one collapsed
        // from such a family is kept with the rows that went, for its expansion.
        if (kept_family_frames::quickRoute() && itemCell && splice.removed == 0 && splice.inserted >= kept_family_frames::quickRoute.least()
            && splice.inserted > 0) {
            keeping.item = item;
            keeping.end = y;
            if (foundKept) {
                keeping.widths = std::move(collapsedBefore.widths);
            } else {
                keeping.widths = _rowWidths;
                if (!takeCountedRows(keeping.widths, widthsBefore))
                    keeping.item = nullptr;
            }
        } else if (collapsingKept && splice.inserted == 0 && splice.removed >= kept_family_frames::quickRoute.least()
            && splice.removed > 0 && lagFromBefore >= splice.start + splice.removed) {
            keeping.item = item;
            keeping.end = stackedBefore.end;
            keeping.widths = std::move(stackedBefore.widths);
            keptFrom = splice.start;
        } else if (collapsingListed && splice.inserted == 0 && splice.removed >= kept_family_frames::quickRoute.least()
            && splice.removed > 0 && removed.size() == splice.removed) {
            // The rows that went hold the frames they were shown with (those that lagged were
            // settled above); their widths are what the count of the rows loses below.
            if (const OutlineViewItemCell* last = removed.back()->outlineViewCell()) {
                keeping.item = item;
                keeping.end = last->itemFrame().bottom();
                keeping.listedAsWalked = true;
                keeping.widths = widthsBefore;
                keepingListedCollapse = true;
                keptFrom = splice.start;
            }
        }
        moveRowsFrom(after, y, lag, int(splice.inserted) - int(splice.removed));
        for (OutlineViewItemCell* ancestor : ancestors)
            ancestor->gatherDescendantsFrameFromChildren();
        restackStart = index;
    } else {
        // Several families spliced: the marks cannot tell that only they changed.
        _listedAsWalked.known = false;
        ControllerItem::settleLaggingRows();
        // Rows are stacked again from the outermost shown ancestor of a changed item on: a
        // row's descendants frame gathers the rows below it, and every ancestor of a spliced
        // row starts again from its own row.
        for (ControllerItem* item : shown) {
            size_t from = size_t(item->visibleSerialNumber());
            for (OutlineItem* up = item->parentStored(); up; up = up->parentStored()) {
                auto* ancestor = static_cast<ControllerItem*>(up);
                if (ancestor->isShown() && ancestor->visibleSerialNumber() >= 0)
                    from = std::min(from, size_t(ancestor->visibleSerialNumber()));
            }
            restackStart = std::min(restackStart, from);
        }
        for (ControllerItem* item : shown)
            noteInsertedRows(item->spliceDisplayedChildren(displayed, showInvisible, &removed));
        // Numbering and stacking in one walk over the rows below the change.
        double y = 0;
        if (restackStart > 0)
            if (OutlineViewItemCell* above = cellOf(displayed[restackStart - 1]))
                y = above->itemFrame().bottom();
        for (size_t i = restackStart; i < displayed.size(); ++i) {
            displayed[i]->setVisibleSerialNumber(int(i));
            y += stackRow(displayed[i], y);
        }
        stackedRows.finish();
    }
    bool recount = false;
    if (removed.size() > displayed.size()) {
        // Fewer rows stay than went (a large family collapsed): the rows that stay are counted
        // afresh, which leaves the table as uncounting those that went would, in fewer steps.
        _rowWidths.clear();
        RowWidthRun run(_rowWidths);
        forEachRowCell(displayed.data(), displayed.size(),
            [&](OutlineViewItemCell* cell) { run.count(cell->minWidthOfOutline()); });
    } else {
        RowWidthRun run(_rowWidths);
        forEachRowCell(removed.data(), removed.size(),
            [&](OutlineViewItemCell* cell) { run.uncount(cell->minWidthOfOutline()); });
        recount = !run.finish();
    }
    // The count lost exactly the rows that went, or they are not kept.
    if (keepingListedCollapse
        && (recount || !takeCountedRows(keeping.widths, _rowWidths)
            || std::accumulate(keeping.widths.begin(), keeping.widths.end(), size_t(0),
                   [](size_t sum, const auto& counted) { return sum + counted.second; })
                != removed.size()))
        keeping.item = nullptr;
    // The minima of a family without rows were worked out with its rows unlabelled; shown, they
    // are labelled, which moves a row set at an absolute indent left by its family's widest
    // label. The whole outline is laid out again then, or it was drawn off the place a pass over
    // every item gives it (a tab to the right for a family of handles).
    if (absoluteRowShown) {
        resumeEditingAfterLayout(editingItem, false);
        recalculateOutlineLayoutOnlyForChangedItems(false, false);
        return;
    }
    const double documentBottom = bottomOfLastRow();
    // Only the widest rows bound the document's width: when the last of them went or a wider
    // one came, the document's width follows, and a pass lays out the panes if theirs change.
    const bool widestChanged = _rowWidths.empty() || _rowWidths.rbegin()->first != _outlineMinWidth;
    if ((recount || widestChanged) && !refitDocumentWidthToRows(recount)) {
        resumeEditingAfterLayout(editingItem, false);
        recalculateOutlineLayoutOnlyForChangedItems(false, false);
        return;
    }
    _documentHeight = float(documentBottom + 0.5 * paneVisibleRect(_focusedBaseView).height());
    renumberLinesFrom(restackStart);
    const OutlineViewItemCell::RowLayoutChanges laidOut = OutlineViewItemCell::rowLayoutChanges();
    for (YX_baseView* view : _drawingBaseViews)
        layOutRowsInRect(view->visibleRect());
    // Kept only when measuring the rows on screen changed none; a family kept collapsed, whose
    // rows are out of the list measured, also while its first row still follows the row above
    // it (rows coming into view below it as it collapsed are mostly measured for the first time).
    const auto followsRowAbove = [&] {
        const OutlineViewItemCell* first = removed.empty() ? nullptr : removed.front()->outlineViewCell();
        const OutlineViewItemCell* above
            = keptFrom > 0 && keptFrom <= displayed.size() ? displayed[keptFrom - 1]->outlineViewCell() : nullptr;
        return first && above && float(above->itemFrame().bottom()) == float(first->itemFrame().y());
    };
    if (keeping.item
        && (OutlineViewItemCell::rowLayoutChanges() == laidOut
            || (!keeping.item->entersChildren(showInvisible) && followsRowAbove()))) {
        keeping.changes = OutlineViewItemCell::rowLayoutChanges();
        keeping.shape = shapeAtStart;
        keeping.decisions = decisionsAtStart;
        OutlineViewItemCell* const cell = keeping.item->outlineViewCell();
        keeping.itemFrame = cell ? cell->itemFrame() : QRectF();
        keeping.layoutWidth = _layoutWidth;
        keeping.showInvisible = showInvisible;
        if (!keeping.item->entersChildren(showInvisible)) {
            if (keepingListedCollapse)
                rowsKeptFromListCount += removed.size();
            keeping.rows = std::move(removed);
            cutKeptRows(keeping);
            _collapsedFamily = std::move(keeping);
        } else {
            keeping.descendantsFrame = {};
            _stackedFamily = std::move(keeping);
        }
    }
    updateSplitViewsSizes();
    resumeEditingAfterLayout(editingItem, true);
    ++_splicedExpansions;
}

namespace {
// Told of the rows of one piece of a family as the helper thread that lists them reaches them:
// sums their heights and counts their widths, reading each row's cell (fetched some rows ahead)
// and writing nothing outside the piece. Heights that are floats of a point or more (or none)
// add up without rounding, so each piece's sum is the same wherever the piece turns out to
// start, and stacking it from there gives what one walk gives to the bit; any other row (one
// never stacked, whose estimate is any number) leaves the family to one walk.
// Each row is stacked as it is met, from where the piece's first row stood shifted as the
// family's first row is: a second pass over hundreds of thousands of rows fetched each row's
// item and cell again. A piece found to start elsewhere is stacked again from there.
struct PieceListed final : ControllerItem::ListedRowsWatcher {
    const OutlineItem* const family;
    std::map<float, size_t> widthCounts;
    RowWidthRun widths {widthCounts};
    double heights = 0;
    bool absolute = false;
    bool failed = false;
    const OutlineItem* checkedParent = nullptr;
    OutlineViewItemCell* pending[StackedAhead] {};
    size_t listed = 0;
    size_t taken = 0;
    // Where the piece's rows were stacked from as they were met (not a number when unknown).
    const double top;
    const double width;
    double at;
    OutlineViewItemCell::StackedRowsBelow stacked;
    PieceListed(const OutlineItem* item, double guessedTop, double layoutWidth)
        : family(item), top(guessedTop), width(layoutWidth), at(guessedTop), stacked(item)
    {
    }
    void take(OutlineViewItemCell* cell)
    {
        const QRectF frame = cell->itemFrame();
        const double height = frame.height();
        if (frame.y() == UnstackedY || !(height >= 1 || height == 0)) {
            failed = true;
            return;
        }
        heights += height;
        widths.count(cell->minWidthOfOutline());
        absolute = absolute || cell->indentIsAbsolute();
        stacked.setItemFrame(cell, QRectF(0, at, width, height));
        at += height;
    }
    void rowListed(ControllerItem* row, size_t) override
    {
        if (failed)
            return;
        // Every ancestor below the family's item must have a cell: none is made off the
        // window's thread. An attribute row has no parent, and grows no family frame.
        const OutlineItem* parent = row->parentStored();
        if (parent && parent != checkedParent) {
            const OutlineItem* up = parent;
            while (up && up != family && up->outlineViewCell())
                up = up->parentStored();
            if (up != family) {
                failed = true;
                return;
            }
            checkedParent = parent;
        }
        OutlineViewItemCell* cell = row->outlineViewCell();
        if (!cell) {
            failed = true;
            return;
        }
        cell->prefetchStacking();
        if (listed - taken == StackedAhead)
            take(pending[taken++ % StackedAhead]);
        pending[listed++ % StackedAhead] = cell;
    }
    void finish()
    {
        while (!failed && taken < listed)
            take(pending[taken++ % StackedAhead]);
        widths.finish();
        if (!failed)
            stacked.finish();
    }
};
} // namespace

void ControllerOutlinerView::cutKeptRows(KeptFamily& family)
{
    family.cuts.clear();
    family.cutPlaces.clear();
    family.held = Ref<OutlineItem>();
    const std::vector<ControllerItem*>& rows = family.rows;
    const size_t n = rows.size();
    if (!family.item || !family.listedAsWalked || n < std::max<size_t>(listed_pieces::quickRoute.least(), 1))
        return;
    // Cut where the rows that went name a child of the item, about evenly; the pieces the cores
    // take in turn are small enough to share a busy machine's cores out: a helper put aside
    // while it lists a piece holds the expansion up until it runs again, and with a sixteenth of
    // the family a piece did so by tens of milliseconds while the window's thread waited idle.
    constexpr size_t MaxPieces = 64;
    const size_t wanted = std::min(
        MaxPieces, std::max<size_t>(2, n / std::max<size_t>(1, listed_pieces::quickRoute.least() / 4)));
    // Each cut is the child of the item whose family holds the row at an even step: found from
    // that row up, not by going over the rows after it, which a child with a large family of
    // its own made a walk over most of the rows at every collapse. Its place is its number when
    // it went, or looked for back from the row.
    const size_t first = size_t(std::max(rows.front()->visibleSerialNumber(), 0));
    size_t last = 0;
    for (size_t j = 1; j < wanted; ++j) {
        const size_t p = j * n / wanted;
        const OutlineItem* child = rows[p];
        while (child && child->parentStored() != family.item)
            child = child->parentStored() ? child->parentStored() : child->attributeParentStored();
        if (!child)
            continue;
        size_t place = size_t(std::max(static_cast<const ControllerItem*>(child)->visibleSerialNumber(), 0)) - first;
        if (place > p || rows[place] != child) {
            place = p;
            while (place > 0 && rows[place] != child)
                --place;
        }
        if (rows[place] != child || place <= last)
            continue;
        family.cuts.emplace_back(rows[place]);
        family.cutPlaces.push_back(place);
        last = place;
    }
    family.held = Ref<OutlineItem>(family.item);
}

ControllerOutlinerView::StackedInPieces ControllerOutlinerView::stackFamilyInPieces(ControllerItem* item,
    const KeptFamily& hint, bool showInvisible, OutlineViewItemCell::StackedRows& stackedRows, double& y,
    bool& absoluteRowShown)
{
    StackedInPieces result;
    std::vector<ControllerItem*>& displayed = _document_controller->displayedItemsArray();
    OutlineViewItemCell* const itemCell = item->outlineViewCell();
    // The family's first rows follow the item's own: attribute rows between are left to the walk.
    if (!itemCell || !item->child() || item->entersAttributes(showInvisible))
        return result;
    const QRectF itemFrame = itemCell->itemFrame();
    if (itemFrame.y() == UnstackedY)
        return result;
    // Cut at the children kept with the rows that went, those still in the item's chain of
    // children (the walk of each piece checks that they follow it in order).
    ControllerItem::ListedPieces pieces;
    pieces.starts.push_back(item->child());
    pieces.expectedPlaces.push_back(0);
    for (size_t j = 0; j < hint.cuts.size(); ++j) {
        OutlineItem* const cut = hint.cuts[j].get();
        if (cut && cut->parentStored() == item && cut->upper() && cut->upper()->lower() == cut) {
            pieces.starts.push_back(cut);
            pieces.expectedPlaces.push_back(hint.cutPlaces[j]);
        }
    }
    const size_t count = pieces.starts.size();
    // Each piece is stacked from where its first row stands, moved as far as the family's first
    // row moves to follow the item's row.
    const double firstTop = itemFrame.y() + itemFrame.height();
    const auto standingTop = [](const OutlineItem* row) {
        const OutlineViewItemCell* cell = row->outlineViewCell();
        return cell && cell->itemFrame().y() != UnstackedY ? cell->itemFrame().y() : std::nan("");
    };
    const double shift = firstTop - standingTop(pieces.starts.front());
    std::vector<std::unique_ptr<PieceListed>> listed;
    for (size_t i = 0; i < count; ++i) {
        const double guessed = i == 0 ? firstTop : standingTop(pieces.starts[i]) + shift;
        listed.push_back(std::make_unique<PieceListed>(item, guessed, _layoutWidth));
        pieces.watchers.push_back(listed.back().get());
    }
    const std::optional<ControllerItem::DisplayedSplice> spliced
        = item->spliceDisplayedChildrenInPieces(displayed, showInvisible, pieces);
    if (!spliced)
        return result;
    result.spliced = true;
    result.splice = *spliced;
    for (const auto& piece : listed)
        piece->finish();
    if (std::any_of(listed.begin(), listed.end(), [](const auto& piece) { return piece->failed; }))
        return result;
    // Where each piece starts, below the item's row; stacking the item's row first starts its
    // descendants frame afresh, as a walk does.
    std::vector<double> tops(count);
    double top = firstTop;
    std::vector<size_t> misplaced;
    std::vector<std::optional<QRectF>> reaching(count);
    for (size_t i = 0; i < count; ++i) {
        tops[i] = top;
        top += listed[i]->heights;
        if (tops[i] != listed[i]->top)
            misplaced.push_back(i);
        else if (const QRectF* reached = listed[i]->stacked.reaching())
            reaching[i] = *reached;
    }
    stackedRows.setItemFrame(itemCell, QRectF(0, itemFrame.y(), _layoutWidth, itemFrame.height()));
    const size_t first = spliced->start;
    const size_t end = spliced->start + spliced->inserted;
    const double width = _layoutWidth;
    runPiecesInParallel(misplaced.size(), [&](size_t k) {
        const size_t i = misplaced[k];
        const size_t from = first + pieces.places[i];
        const size_t to = i + 1 < count ? first + pieces.places[i + 1] : end;
        OutlineViewItemCell::StackedRowsBelow stacked(item);
        double at = tops[i];
        for (size_t r = from; r < to; ++r) {
            if (r + 16 < to)
                prefetchRowItemLines(displayed[r + 16]);
            if (r + StackedAhead < to)
                if (const OutlineViewItemCell* ahead = displayed[r + StackedAhead]->outlineViewCell())
                    ahead->prefetchStacking();
            OutlineViewItemCell* cell = displayed[r]->outlineViewCell();
            const double height = cell->itemFrame().height();
            stacked.setItemFrame(cell, QRectF(0, at, width, height));
            at += height;
        }
        stacked.finish();
        if (const QRectF* reached = stacked.reaching())
            reaching[i] = *reached;
    });
    for (const std::optional<QRectF>& reached : reaching)
        if (reached)
            itemCell->setDescendantsFrame(*reached);
    for (const auto& piece : listed) {
        for (const auto& [rowWidth, counted] : piece->widthCounts)
            _rowWidths[rowWidth] += counted;
        absoluteRowShown = absoluteRowShown || piece->absolute;
    }
    // The helpers counted their writes on their own threads.
    OutlineViewItemCell::noteRowLayoutChanged();
    rowsListedInPiecesCount += spliced->inserted;
    piecesStackedAgainCount += misplaced.size();
    piecesStackedAsListedCount += count - misplaced.size();
    y = top;
    result.stacked = true;
    return result;
}

void ControllerOutlinerView::recalculateOutlineLayoutAfterInsertionOf(ControllerItem* item, bool onlyChanged)
{
    const OutlineViewItemCell::PassAfterLabelling pass;
    forgetKeptFamilies();
    if (!readyForSplices())
        return;
    auto wholePass = [&] { recalculateOutlineLayoutOnlyForChangedItems(onlyChanged, true); };
    std::vector<ControllerItem*>& displayed = _document_controller->displayedItemsArray();
    auto* topItem = static_cast<ControllerItem*>(_document->outline().topItem());
    const Ref<Dictionary>& attributes = _document->attributes();
    const bool showInvisible = attributes->boolForKey(ShowInvisibleItems);
    const float layoutWidth = paneLayoutWidth();
    auto isRow = [&](const ControllerItem* row) {
        if (!row || !row->isShown())
            return false;
        const int index = row->visibleSerialNumber();
        return index >= 0 && size_t(index) < displayed.size() && displayed[size_t(index)] == row;
    };
    auto descendsFrom = [](const OutlineItem* row, const OutlineItem* ancestor) {
        for (const OutlineItem* up = row; up;) {
            const OutlineItem* next = up->parentStored() ? up->parentStored() : up->attributeParentStored();
            if (next == ancestor)
                return true;
            up = next;
        }
        return false;
    };
    // Only a row that joins a run of shown siblings leaves every other row where it was:
    // anything else takes the pass.
    auto* parent = item ? static_cast<ControllerItem*>(item->parentStored()) : nullptr;
    auto* upper = item ? static_cast<ControllerItem*>(item->upper()) : nullptr;
    auto* lower = item ? static_cast<ControllerItem*>(item->lower()) : nullptr;
    const bool parentRow = isRow(parent);
    const bool childrenShown = childrenShownUnder(parent, parentRow, topItem);
    if (!item || !topItem || !cellOf(topItem) || !cellOf(item) || displayed.empty()
        || layoutWidth != _layoutWidth || !parent || item->attributeParentStored() || item->child()
        || item->attribute() || !childrenShown || !item->isShownFor(showInvisible) || (upper && !isRow(upper))
        || (lower && !isRow(lower)) || (!upper && !lower && !parentRow)) {
        wholePass();
        return;
    }
    // The ancestors with rows must show all their children (a hidden child's frame is only
    // renewed by stacking every row), and none may lie below an ancestor without a row.
    std::vector<OutlineViewItemCell*> ancestors;
    if (!collectAncestorRows(parent, item, ancestors)) {
        wholePass();
        return;
    }
    // The row's place: before its lower sibling's row, or after the rows of its upper sibling,
    // or after its parent's row and attribute rows.
    size_t index = 0;
    if (lower) {
        index = size_t(lower->visibleSerialNumber());
    } else {
        const ControllerItem* before = upper ? upper : parent;
        index = size_t(before->visibleSerialNumber()) + 1;
        while (index < displayed.size() && descendsFrom(displayed[index], before))
            ++index;
    }
    if (!updateMinimaOfChangedItems(topItem)) {
        wholePass();
        return;
    }
    // Measured with the field editor put away, as in the pass.
    ControllerItem* const editingItem = suspendEditingForLayout();
    // Other changed rows are measured as the pass would; a new height among them moves rows
    // the splice does not.
    if (!changedRowsKeepTheirHeights(item, isRow)) {
        resumeEditingAfterLayout(editingItem, false);
        wholePass();
        return;
    }

    // The row and its displayed links, as rebuilding the list would set them.
    std::vector<ControllerItem*> rows;
    item->recursiveConstructDisplayedItemsArray(
        rows, parentRow ? parent : nullptr, upper, nullptr, item, showInvisible);
    if (lower) {
        item->setLowerDisplayed(lower);
        lower->setUpperDisplayed(item);
    }
    const WithdrawnLag lag = withdrawLag(index);
    displayed.insert(displayed.begin() + std::ptrdiff_t(index), item);
    item->setVisibleSerialNumber(int(index));
    _measuredLayout.erase(item);

    double y = 0;
    if (index > 0)
        if (OutlineViewItemCell* above = cellOf(displayed[index - 1]))
            y = above->itemFrame().bottom();
    OutlineViewItemCell* cell = cellOf(item);
    const double height = measureRow(item, _layoutWidth);
    cell->setItemFrame(QRectF(0, y, _layoutWidth, height));
    moveRowsFrom(index + 1, y + height, lag, 1);
    for (OutlineViewItemCell* ancestor : ancestors)
        ancestor->gatherDescendantsFrameFromChildren();

    const float rowWidth = cell->minWidthOfOutline();
    countRowWidth(rowWidth);
    // A wider outline: a pass works out the width when the panes' widths follow it.
    if (rowWidth > _outlineMinWidth && !refitDocumentWidthToRows(false)) {
        resumeEditingAfterLayout(editingItem, false);
        recalculateOutlineLayoutOnlyForChangedItems(false, false);
        return;
    }
    finishRowSplice(index, onlyChanged, editingItem);
    ++_splicedInsertions;
}

void ControllerOutlinerView::recalculateOutlineLayoutAfterRemovalOf(const RemovedRow& row, bool onlyChanged)
{
    const OutlineViewItemCell::PassAfterLabelling pass;
    forgetKeptFamilies();
    if (!readyForSplices())
        return;
    auto wholePass = [&] { recalculateOutlineLayoutOnlyForChangedItems(onlyChanged, true); };
    std::vector<ControllerItem*>& displayed = _document_controller->displayedItemsArray();
    auto* topItem = static_cast<ControllerItem*>(_document->outline().topItem());
    const float layoutWidth = paneLayoutWidth();
    ControllerItem* const item = row.item;
    // The rows below the gap still carry their numbers from before it closed.
    auto isRow = [&](const ControllerItem* candidate) {
        if (!candidate || !candidate->isShown())
            return false;
        int index = candidate->visibleSerialNumber();
        if (index > row.index && row.index >= 0)
            --index;
        return index >= 0 && size_t(index) < displayed.size() && displayed[size_t(index)] == candidate;
    };
    ControllerItem* const parent = row.parent;
    ControllerItem* const upper = row.upperDisplayed;
    ControllerItem* const lower = row.lowerDisplayed;
    OutlineViewItemCell* const cell = cellOf(item);
    const bool parentRow = isRow(parent);
    const bool childrenShown = childrenShownUnder(parent, parentRow, topItem);
    // The gap lies where the row was: the rows either side of it met the removed row's frame,
    // and the list has lost that row alone.
    const size_t index = size_t(std::max(row.index, 0));
    auto gapIsClosed = [&] {
        if (row.index < 0 || index > displayed.size())
            return false;
        const QRectF frame = cell->itemFrame();
        if (index > 0 && (displayed[index - 1] == item || !cellOf(displayed[index - 1])
                             || cellOf(displayed[index - 1])->itemFrame().bottom() != frame.y()))
            return false;
        if (index < displayed.size() && (displayed[index] == item || !cellOf(displayed[index])
                                            || cellOf(displayed[index])->itemFrame().y() != frame.bottom()))
            return false;
        return !lower || (index < displayed.size() && displayed[index] == lower);
    };
    if (!item || !topItem || !cellOf(topItem) || !cell || !parent || displayed.empty()
        || layoutWidth != _layoutWidth || !childrenShown || (!upper && !lower) || (upper && !isRow(upper))
        || (lower && !isRow(lower)) || (upper && upper->parentStored() != parent)
        || (lower && lower->parentStored() != parent) || !gapIsClosed()) {
        wholePass();
        return;
    }
    // The ancestors with rows must show all their children, as for a splice.
    std::vector<OutlineViewItemCell*> ancestors;
    if (!collectAncestorRows(parent, nullptr, ancestors)) {
        wholePass();
        return;
    }
    if (!updateMinimaOfChangedItems(topItem)) {
        wholePass();
        return;
    }
    ControllerItem* const editingItem = suspendEditingForLayout();
    if (!changedRowsKeepTheirHeights(item, isRow)) {
        resumeEditingAfterLayout(editingItem, false);
        wholePass();
        return;
    }

    // The displayed links, as rebuilding the list would set them.
    if (upper)
        upper->setLowerDisplayed(lower);
    if (lower)
        lower->setUpperDisplayed(upper);
    if (parent->childDisplayed() == item)
        parent->setChildDisplayed(lower);
    if (parent->bottomChildDisplayed() == item)
        parent->setBottomChildDisplayed(upper);
    _measuredLayout.erase(item);

    // The controller settled the rows before it took the row out of the list: none lags.
    moveRowsFrom(index, cell->itemFrame().y(), WithdrawnLag {displayed.size() + 1, 0, 0}, -1);
    for (OutlineViewItemCell* ancestor : ancestors)
        ancestor->gatherDescendantsFrameFromChildren();
    // When the last of the widest rows went, the document's width follows, and a pass lays out
    // the panes if theirs change.
    const bool recount = !uncountRowWidth(cell->minWidthOfOutline());
    if ((recount || _rowWidths.empty() || _rowWidths.rbegin()->first != _outlineMinWidth)
        && !refitDocumentWidthToRows(recount)) {
        resumeEditingAfterLayout(editingItem, false);
        recalculateOutlineLayoutOnlyForChangedItems(false, false);
        return;
    }
    finishRowSplice(index, onlyChanged, editingItem);
    ++_splicedRemovals;
}

void ControllerOutlinerView::pullDownLowerItemsFrom(ControllerItem* item, const QString& field)
{
    OutlineViewItemCell* cell = cellOf(item);
    if (!cell || !_document_controller)
        return;
    const double oldHeight = cell->itemFrame().height();
    // Measuring keeps the frame of the row's family, which its background and borders are drawn in.
    const double newHeight = measureRow(item, _layoutWidth);
    const int index = item->visibleSerialNumber();
    if (field == FieldText && index >= 0)
        renumberLinesFrom(size_t(index));
    const double delta = newHeight - oldHeight;
    if (delta == 0 || index < 0)
        return;
    const float heightBefore = _documentHeight;
    shiftRowsAfter(size_t(index), delta);
    if (_documentHeight != heightBefore)
        for (YX_baseView* view : _drawingBaseViews)
            view->setFrameSize(
                QSizeF(view->frameSize().width(), view->frameSize().height() + delta * scalingFactor()));
}

void ControllerOutlinerView::finishRowSplice(size_t index, bool onlyChanged, ControllerItem* editingItem)
{
    const std::vector<ControllerItem*>& displayed = _document_controller->displayedItemsArray();
    _documentHeight = float(bottomOfLastRow() + 0.5 * paneVisibleRect(_focusedBaseView).height());
    renumberLinesFrom(index);
    // Where the controller asks for every row, the rows on screen are measured again, as after
    // the pass; the others keep their heights there too and are measured as they come into view.
    if (!onlyChanged)
        for (YX_baseView* view : _drawingBaseViews) {
            const QRectF rect = view->visibleRect();
            auto first = std::lower_bound(
                displayed.begin(), displayed.end(), rect.top(), [](ControllerItem* row, double top) {
                    return cellOf(row)->itemFrame().bottom() < top;
                });
            for (auto it = first; it != displayed.end() && cellOf(*it)->itemFrame().y() <= rect.bottom(); ++it)
                _measuredLayout.erase(*it);
        }
    for (YX_baseView* view : _drawingBaseViews)
        layOutRowsInRect(view->visibleRect());
    updateSplitViewsSizes();
    resumeEditingAfterLayout(editingItem, true);
}

bool ControllerOutlinerView::changedRowsKeepTheirHeights(
    const ControllerItem* except, const std::function<bool(const ControllerItem*)>& isRow)
{
    for (OutlineItem* changed : _document->outline().changedItems()) {
        auto* row = static_cast<ControllerItem*>(changed);
        if (row == except || !isRow(row))
            continue;
        OutlineViewItemCell* cell = cellOf(row);
        if (cell && measureRow(row, _layoutWidth) != cell->itemFrame().height())
            return false;
    }
    return true;
}

float ControllerOutlinerView::paneLayoutWidth() const
{
    return _focusedBaseView ? float(_focusedBaseView->frameSize().width() / scalingFactor()) : _documentMinWidth;
}

bool ControllerOutlinerView::readyForSplices() const
{
    return _document_controller && _document && (!_ns_document || _ns_document->windowFrameInitFlag());
}

bool ControllerOutlinerView::childrenShownUnder(ControllerItem* parent, bool parentRow, ControllerItem* topItem) const
{
    if (parentRow)
        return parent->entersChildren(_document->attributes()->boolForKey(ShowInvisibleItems));
    const Ref<Array>& hoist = _document_controller->hoistHistoryArray();
    const bool hoisted = hoist && hoist->count() > 0;
    return parent == topItem && !hoisted && !_document->attributes()->boolForKey(ShowRootItem);
}

bool ControllerOutlinerView::collectAncestorRows(
    ControllerItem* parent, const OutlineItem* except, std::vector<OutlineViewItemCell*>& ancestors) const
{
    for (ControllerItem* up = parent; up; up = static_cast<ControllerItem*>(up->parentStored())) {
        if (!up->isShown()) {
            for (OutlineItem* above = up->parentStored(); above; above = above->parentStored())
                if (static_cast<ControllerItem*>(above)->isShown())
                    return false;
            return true;
        }
        OutlineViewItemCell* cell = cellOf(up);
        if (!cell)
            return false;
        for (OutlineItem* child = up->child(); child; child = child->lower())
            if (child != except && !static_cast<ControllerItem*>(child)->isShown())
                return false;
        ancestors.push_back(cell);
    }
    return true;
}

ControllerItem* ControllerOutlinerView::suspendEditingForLayout()
{
    _disableDrawing = true;
    FieldEditor* editor = _document_controller->outlinerDocument()
        ? _document_controller->outlinerDocument()->textview()
        : nullptr;
    ControllerItem* editingItem = editor ? editor->editingItem() : nullptr;
    if (editingItem)
        _document_controller->setEditingWoUndo(false, editingItem, false);
    return editingItem;
}

void ControllerOutlinerView::resumeEditingAfterLayout(ControllerItem* editingItem, bool redraw)
{
    if (editingItem)
        _document_controller->setEditingWoUndo(true, editingItem, true);
    if (redraw && _baseSplitView)
        for (YX_baseView* view : _drawingBaseViews)
            view->update();
    _disableDrawing = false;
}

void ControllerOutlinerView::walkRows(size_t from, size_t end, int numbersFromPlace, double offset)
{
    std::vector<ControllerItem*>& displayed = _document_controller->displayedItemsArray();
    // The rows lie anywhere in memory: each item is fetched some rows ahead of its move, and its
    // cell a few rows later, so that a walk over a long outline does not wait at every row.
    constexpr size_t ItemsAhead = 16;
    constexpr size_t CellsAhead = 8;
    end = std::min(end, displayed.size());
    for (size_t i = from; i < end; ++i) {
        if (i + ItemsAhead < end)
            prefetchRowItemLines(displayed[i + ItemsAhead]);
        if (offset != 0 && i + CellsAhead < end)
            if (const OutlineViewItemCell* ahead = displayed[i + CellsAhead]->outlineViewCell())
                ahead->prefetchRow();
        displayed[i]->setVisibleSerialNumber(int(i) - numbersFromPlace);
        if (offset != 0)
            if (OutlineViewItemCell* row = cellOf(displayed[i]))
                row->moveRowBy(offset);
    }
}

void ControllerOutlinerView::settleRowsBefore(size_t end)
{
    if (!rowsLag())
        return;
    const size_t n = _document_controller->displayedItemsArray().size();
    end = std::min(end, n);
    if (end <= _lag.from)
        return;
    walkRows(_lag.from, end, 0, _lag.offset);
    _lag.from = end;
    if (end >= n)
        ControllerItem::setLaggingRows(nullptr);
}

ControllerOutlinerView::WithdrawnLag ControllerOutlinerView::withdrawLag(size_t settledBefore)
{
    settleRowsBefore(settledBefore);
    WithdrawnLag lag {_document_controller->displayedItemsArray().size(), 0, 0};
    if (rowsLag()) {
        lag = {_lag.from, _lag.numbers, _lag.offset};
        ControllerItem::setLaggingRows(nullptr);
    }
    return lag;
}

void ControllerOutlinerView::moveRowsFrom(size_t from, double top, const WithdrawnLag& before, int added)
{
    // Rows left to lag move without their cells being written.
    OutlineViewItemCell::noteRowLayoutChanged();
    std::vector<ControllerItem*>& displayed = _document_controller->displayedItemsArray();
    const size_t n = displayed.size();
    // Where the rows that lagged before the splice start now (the end of the list when none did).
    const size_t lagEnd = size_t(std::clamp<long long>((long long)before.from + added, (long long)from, (long long)n));
    double delta = 0;
    for (size_t i = from; i < n; ++i)
        if (OutlineViewItemCell* below = cellOf(displayed[i])) {
            const double stored = below->itemFrame().y();
            delta = top - (i >= lagEnd ? double(float(stored + before.offset)) : stored);
            break;
        }
    // The rows that did not lag, or those that did, are walked, whichever are fewer; the rest
    // lag by one amount from then on.
    if (lagEnd - from <= n - lagEnd) {
        walkRows(from, lagEnd, 0, delta);
        _lag.from = lagEnd;
        _lag.numbers = added + before.numbers;
        _lag.offset = delta + before.offset;
    } else {
        walkRows(lagEnd, n, added, before.offset);
        _lag.from = from;
        _lag.numbers = added;
        _lag.offset = delta;
    }
    if (_lag.from >= n || (_lag.numbers == 0 && _lag.offset == 0))
        return;
    _lag.rows = &displayed;
    _lag.settle = [this] {
        walkRows(_lag.from, _document_controller->displayedItemsArray().size(), 0, _lag.offset);
    };
    ControllerItem::setLaggingRows(&_lag);
}

void ControllerOutlinerView::countRowWidth(float width)
{
    ++_rowWidths[width];
}

bool ControllerOutlinerView::uncountRowWidth(float width)
{
    const auto counted = _rowWidths.find(width);
    if (counted == _rowWidths.end())
        return false;
    if (--counted->second == 0)
        _rowWidths.erase(counted);
    return true;
}

bool ControllerOutlinerView::refitDocumentWidthToRows(bool recount)
{
    // A page's width brings in the origins of the outline, which a pass works out.
    if (_document->attributes()->boolForKey(FitToPageWidth))
        return false;
    if (recount) {
        _rowWidths.clear();
        for (ControllerItem* row : _document_controller->displayedItemsArray())
            if (OutlineViewItemCell* cell = cellOf(row))
                ++_rowWidths[cell->minWidthOfOutline()];
    }
    const float widest = _rowWidths.empty() ? 0 : _rowWidths.rbegin()->first;
    OutlineViewColumns* columns = columnManager();
    const float documentMinWidth
        = (columns ? columns->frontColumnsWidth() + columns->backColumnsWidth() : 0) + widest;
    const double width = documentMinWidth * scalingFactor();
    // Each pane is as wide as its clip, or as the document where that is wider (as the pass sets it).
    for (YX_baseView* view : _drawingBaseViews)
        if (view->frameSize().width() != std::max(width, double(view->width())))
            return false;
    _outlineMinWidth = widest;
    _documentMinWidth = documentMinWidth;
    _documentWidth = float(width);
    return true;
}

double ControllerOutlinerView::bottomOfLastRow() const
{
    const std::vector<ControllerItem*>& displayed = _document_controller->displayedItemsArray();
    for (auto it = displayed.rbegin(); it != displayed.rend(); ++it)
        if (OutlineViewItemCell* last = cellOf(*it))
            return last->itemFrame().bottom();
    return 0;
}

} // namespace ziv
