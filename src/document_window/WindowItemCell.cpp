#include "document_window/WindowItemCell.h"

#include "model/OutlineViewItem.h"
#include "platform/services/ParallelWork.h"

#include <algorithm>
#include <vector>

namespace ziv {

namespace {

// Rows whose cells one helper makes in a run: each run's cells lie together in memory, as the
// passes that follow read them in the order of the rows.
constexpr std::size_t RowsPerPiece = 8192;

// Makes the outline cells of the rows that have none, in parallel, then hands them to their
// items in the order of the rows on this thread, each prepared as ensureViewCell prepares it: a
// cell that an earlier row's preparing made in the meantime is kept. Most of making a cell is
// the first touch of its fresh memory, which the helpers share out.
std::size_t makeRowCells(const std::function<OutlineCellHost*(OutlineViewItemOwner*)>& hostOfOwner,
    ControllerItem* const* rows, std::size_t count, std::size_t least)
{
    std::vector<OutlineViewItem*> missing;
    OutlineViewItemOwner* owner = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        OutlineViewItem* item = rows[i] ? rows[i]->asOutlineViewItem() : nullptr;
        if (!item || item->outlineViewCell() || item->viewCell(0))
            continue;
        if (missing.empty())
            owner = item->document();
        else if (item->document() != owner)
            return 0;
        missing.push_back(item);
    }
    if (missing.empty() || missing.size() < least || !owner || owner->viewMode() != 0)
        return 0;
    OutlineCellHost* host = hostOfOwner ? hostOfOwner(owner) : nullptr;
    if (!host)
        return 0;
    std::vector<std::unique_ptr<WindowItemCell>> made(missing.size());
    OutlineViewItemCell::countCellsMadeApart(int(missing.size()));
    runPiecesInParallel((missing.size() + RowsPerPiece - 1) / RowsPerPiece, [&](std::size_t piece) {
        const std::size_t end = std::min(missing.size(), (piece + 1) * RowsPerPiece);
        for (std::size_t i = piece * RowsPerPiece; i < end; ++i)
            made[i] = std::make_unique<WindowItemCell>(host, missing[i], OutlineViewItemCell::Apart {});
    });
    for (std::size_t i = 0; i < missing.size(); ++i) {
        OutlineViewItem* item = missing[i];
        if (item->outlineViewCell() || item->viewCell(0)) {
            made[i].reset();
            continue;
        }
        made[i]->viewCell().attachToItem();
        item->adoptViewCell(0, std::move(made[i]));
    }
    return missing.size();
}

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
        if (auto* viewItem = dynamic_cast<const OutlineViewItem*>(item)) {
            const int mode = viewItem->document() ? viewItem->document()->viewMode() : 0;
            // Made on first need (rows shown, printed, exported, found...).
            return outlineCellIn(const_cast<OutlineViewItem*>(viewItem)->ensureViewCell(mode));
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
