#include "document_window/WindowItemCell.h"

#include "model/OutlineViewItem.h"
#include "platform/services/ParallelWork.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace ziv {

namespace {

// Rows whose cells one helper makes in a run: each run's cells lie together in memory, as the
// passes that follow read them in the order of the rows.
constexpr std::size_t RowsPerPiece = 8192;

// Whether some of the rows, looked at evenly spread, have no cell: a pass over rows that all
// have theirs (most passes after the first) is left to the plain lookup.
bool someRowsWithoutCells(ControllerItem* const* rows, std::size_t count)
{
    constexpr std::size_t Looks = 64;
    for (std::size_t look = 0; look < Looks; ++look) {
        ControllerItem* row = rows[look * count / Looks];
        if (row && !row->outlineViewCell())
            return true;
    }
    return false;
}

// Makes the outline cells of the rows that have none on helper threads, then hands them to
// their items in the order of the rows on this thread, each prepared as ensureViewCell prepares
// it: a cell that an earlier row's preparing made in the meantime is kept. Most of making a cell
// is the first touch of its fresh memory, and of finding the rows without one the first touch of
// their items, which the helpers share out.
std::size_t makeRowCells(const std::function<OutlineCellHost*(OutlineViewItemOwner*)>& hostOfOwner,
    ControllerItem* const* rows, std::size_t count, std::size_t least)
{
    if (count == 0 || count < least || !someRowsWithoutCells(rows, count))
        return 0;
    OutlineViewItemOwner* owner = nullptr;
    for (std::size_t i = 0; i < count && !owner; ++i)
        if (OutlineViewItem* item = rows[i] ? rows[i]->asOutlineViewItem() : nullptr)
            owner = item->document();
    if (!owner || owner->viewMode() != 0)
        return 0;
    OutlineCellHost* host = hostOfOwner ? hostOfOwner(owner) : nullptr;
    if (!host)
        return 0;
    std::vector<std::unique_ptr<WindowItemCell>> made(count);
    std::atomic<bool> mixed {false};
    std::atomic<std::size_t> madeCount {0};
    runPiecesInParallel((count + RowsPerPiece - 1) / RowsPerPiece, [&](std::size_t piece) {
        std::size_t madeHere = 0;
        const std::size_t end = std::min(count, (piece + 1) * RowsPerPiece);
        for (std::size_t i = piece * RowsPerPiece; i < end && !mixed.load(std::memory_order_relaxed); ++i) {
            // Other rows are left to the lookup that follows.
            OutlineViewItem* item = rows[i] ? rows[i]->asOutlineViewItem() : nullptr;
            if (!item || item->outlineViewCell() || item->viewCell(0))
                continue;
            if (item->document() != owner) {
                mixed = true;
                break;
            }
            made[i] = std::make_unique<WindowItemCell>(host, item, OutlineViewItemCell::Apart {});
            ++madeHere;
        }
        OutlineViewItemCell::countCellsMadeApart(int(madeHere));
        madeCount += madeHere;
    });
    // Rows of two documents are not one window's: each is looked up with its own.
    if (mixed)
        return 0;
    constexpr std::size_t ItemsAhead = 16;
    constexpr std::size_t CellsAhead = 8;
    for (std::size_t i = 0; i < count; ++i) {
        // The items were first touched by the helpers: each is asked for some rows ahead.
        if (i + ItemsAhead < count && made[i + ItemsAhead]) {
            const char* const bytes = reinterpret_cast<const char*>(rows[i + ItemsAhead]);
            for (std::size_t at = 0; at < sizeof(OutlineViewItem); at += 64)
                __builtin_prefetch(bytes + at, 1);
        }
        if (i + CellsAhead < count && made[i + CellsAhead])
            static_cast<const OutlineViewItem*>(made[i + CellsAhead]->viewCell().item())->prefetchCells();
        if (!made[i])
            continue;
        auto* item = static_cast<OutlineViewItem*>(made[i]->viewCell().item());
        if (item->outlineViewCell() || item->viewCell(0)) {
            made[i].reset();
            continue;
        }
        made[i]->viewCell().attachToItem();
        item->adoptViewCell(0, std::move(made[i]));
    }
    return madeCount;
}

} // namespace

namespace {

OutlineViewItemCell* outlineCellIn(ItemCell* cell)
{
    if (auto* outline = dynamic_cast<WindowItemCell*>(cell))
        return &outline->viewCell();
    if (auto* tree = dynamic_cast<WindowTreeItemCell*>(cell))
        return &tree->viewCell();
    return nullptr;
}

} // namespace

void installWindowItemCells(std::function<OutlineCellHost*(OutlineViewItemOwner*)> hostOfOwner)
{
    OutlineViewItem::cellFactory() = [hostOfOwner](OutlineViewItemOwner* owner, OutlineViewItem* item,
                                         int viewMode) -> std::unique_ptr<ItemCell> {
        OutlineCellHost* host = hostOfOwner ? hostOfOwner(owner) : nullptr;
        // A document without a window draws nothing.
        if (!host)
            return nullptr;
        if (viewMode == 0)
            return std::make_unique<WindowItemCell>(host, item);
        // Items made while the document is in the outline mode get their tree cell when the
        // window turns to the tree mode.
        if (viewMode != 1 || !owner || owner->viewMode() != 1)
            return nullptr;
        auto cell = std::make_unique<WindowTreeItemCell>(host, item);
        item->setOutlineViewCell(&cell->viewCell());
        return cell;
    };
    auto previous = OutlineViewItemCell::cellLookup();
    OutlineViewItemCell::cellLookup() = [previous](const OutlineItem* item) -> OutlineViewItemCell* {
        // Told by the item's own answer: a cast down the chain of classes cost each of the
        // 100,000 rows an undone deletion brings back a walk of it.
        if (OutlineViewItem* viewItem = item ? const_cast<OutlineItem*>(item)->asOutlineViewItem() : nullptr) {
            const int mode = viewItem->document() ? viewItem->document()->viewMode() : 0;
            // Made on first need (rows shown, printed, exported, found...).
            return outlineCellIn(viewItem->ensureViewCell(mode));
        }
        return previous ? previous(item) : nullptr;
    };
    OutlineViewItemCell::rowCellsMaker()
        = [hostOfOwner](ControllerItem* const* rows, std::size_t count, std::size_t least) {
              return makeRowCells(hostOfOwner, rows, count, least);
          };
}

void pointItemAtViewCell(OutlineItem* item, int viewMode)
{
    auto* viewItem = dynamic_cast<OutlineViewItem*>(item);
    if (!viewItem)
        return;
    if (OutlineViewItemCell* cell = outlineCellIn(viewItem->ensureViewCell(viewMode)))
        item->setOutlineViewCell(cell);
}

} // namespace ziv
