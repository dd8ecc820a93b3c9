// The view-mode cells of the document's items: the model's cell interface answered by the
// outline view's cell (outline mode) or the tree view's cell (tree mode), so the items that
// storage reads are laid out and drawn by the view.
#pragma once

#include "model/ItemCell.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/tree/TreeViewItemCell.h"

#include <functional>
#include <memory>

namespace ziv {

class ControllerItem;
class OutlineCellHost;
class OutlineViewItemOwner;

template<class Cell> class WindowItemCellOf final : public ItemCell {
public:
    WindowItemCellOf(OutlineCellHost* host, ControllerItem* item)
        : _cell(host, item)
    {
    }
    // Made apart from its item (see OutlineViewItemCell::Apart).
    WindowItemCellOf(OutlineCellHost* host, ControllerItem* item, OutlineViewItemCell::Apart apart)
        : _cell(host, item, apart)
    {
    }
    Cell& viewCell() { return _cell; }

    void updateStylesheetArrayCacheWithColumns() override { _cell.updateStylesheetArrayCacheWithColumns(); }
    void prepareMadeOnDemand() override { _cell.prepareMadeOnDemand(); }
    void setHasCheckbox(bool value) override { _cell.setHasCheckbox(value); }
    void updateCheckboxSize() override { _cell.updateCheckboxSize(); }
    void updateMinOffsetsToCalculateLayoutOfChildren() override
    {
        _cell.updateMinOffsetsToCalculateLayoutOfChildren();
    }
    void recursiveUpdateMinOffsetsToCalculateLayout(OutlineItem* stopItem) override
    {
        _cell.recursiveUpdateMinOffsetsToCalculateLayout(stopItem);
    }
    void recursiveUpdateCheckboxSizeWithItem(OutlineItem* stopItem) override
    {
        _cell.recursiveUpdateCheckboxSizeWithItem(stopItem);
    }
    void updateLabelSizeWithNumber(int number, const QString& prefix) override
    {
        _cell.updateLabelSizeWithNumber(number, prefix);
    }
    void setItemFrame(const QRectF& frame) override { _cell.setItemFrame(frame); }
    void setDescendantsFrame(const QRectF& frame) override { _cell.setDescendantsFrame(frame); }
    int setLineNumberWith(int first) override { return _cell.setLineNumberWith(first); }
    float maxLabelWidth() override { return _cell.maxLabelWidth(); }
    void setMaxLabelWidth(float value) override { _cell.setMaxLabelWidth(value); }
    float maxCheckboxWidth() override { return _cell.maxCheckboxWidth(); }
    void setMaxCheckboxWidth(float value) override { _cell.setMaxCheckboxWidth(value); }
    QRectF commentFrame() override { return _cell.commentFrame(); }
    QRectF textFrame() override { return _cell.textFrame(); }
    QRectF labelFrame() override { return _cell.labelFrame(); }
    QRectF checkboxFrame() override { return _cell.checkboxFrame(); }
    QRectF handleFrame() override { return _cell.handleFrame(); }
    QRectF statusIndicatorFrame() override { return _cell.statusIndicatorFrame(); }
    QRectF cellFrame() override { return _cell.cellFrame(); }
    QRectF itemFrame() override { return _cell.itemFrame(); }
    QRectF descendantsFrame() override { return _cell.descendantsFrame(); }

private:
    Cell _cell; // in one allocation with its wrapper: a long outline has a cell per row
};

using WindowItemCell = WindowItemCellOf<OutlineViewItemCell>;
// Every displayed row of a long outline has one, made as the window first lays it out, and at a
// million items the fresh memory the cells take is a large part of opening: a cell with its
// wrapper keeps within the allocator's 288-byte slots (it took 352 when it was 328 bytes).
static_assert(sizeof(WindowItemCell) <= 288, "a window cell outgrows the allocator's 288-byte slots");
using WindowTreeItemCell = WindowItemCellOf<TreeViewItemCell>;

// Installs the cell factory of the document's items, the view's lookup of a cell by item and its
// maker of the cells of many rows at once; the host is found per item through the owner, so one
// installation serves every window. The tree-mode cell is made only for a document in the tree
// mode.
void installWindowItemCells(std::function<OutlineCellHost*(OutlineViewItemOwner*)> hostOfOwner);

// The item's pointer to its cell set to the cell of the view mode, which is made first where the
// item has none: every layout, drawing and hit test then reaches that mode's cell.
void pointItemAtViewCell(OutlineItem* item, int viewMode);

} // namespace ziv
