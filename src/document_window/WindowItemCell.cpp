#include "document_window/WindowItemCell.h"

#include "model/OutlineViewItem.h"

namespace ziv {

WindowItemCell::WindowItemCell(OutlineCellHost* host, ControllerItem* item)
    : _cell(std::make_unique<OutlineViewItemCell>(host, item))
{
}

void WindowItemCell::install(std::function<OutlineCellHost*(OutlineViewItemOwner*)> hostOfOwner)
{
    OutlineViewItem::cellFactory() = [hostOfOwner](OutlineViewItemOwner* owner, OutlineViewItem* item,
                                         int viewMode) -> std::unique_ptr<ItemCell> {
        OutlineCellHost* host = hostOfOwner ? hostOfOwner(owner) : nullptr;
        // The tree mode has no cell of its own yet; a document without a window draws nothing.
        if (viewMode != 0 || !host)
            return nullptr;
        return std::make_unique<WindowItemCell>(host, item);
    };
    auto previous = OutlineViewItemCell::cellLookup();
    OutlineViewItemCell::cellLookup() = [previous](const OutlineItem* item) -> OutlineViewItemCell* {
        if (auto* viewItem = dynamic_cast<const OutlineViewItem*>(item)) {
            if (auto* cell = dynamic_cast<WindowItemCell*>(viewItem->viewCell(0)))
                return &cell->viewCell();
            return nullptr;
        }
        return previous ? previous(item) : nullptr;
    };
}

} // namespace ziv
