#include "document_window/WindowItemCell.h"

#include "model/OutlineViewItem.h"

namespace ziv {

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
        if (auto* viewItem = dynamic_cast<const OutlineViewItem*>(item)) {
            const int mode = viewItem->document() ? viewItem->document()->viewMode() : 0;
            // Made on first need (rows shown, printed, exported, found...).
            return outlineCellIn(const_cast<OutlineViewItem*>(viewItem)->ensureViewCell(mode));
        }
        return previous ? previous(item) : nullptr;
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
