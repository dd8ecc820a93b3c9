// The outline-mode cell of the document's items: the model's cell interface answered by the
// outline view's cell, so the items that storage reads are laid out and drawn by the view.
#pragma once

#include "model/ItemCell.h"
#include "views/outline/OutlineViewItemCell.h"

#include <functional>
#include <memory>

namespace ziv {

class ControllerItem;
class OutlineCellHost;
class OutlineViewItemOwner;

class WindowItemCell final : public ItemCell {
public:
    WindowItemCell(OutlineCellHost* host, ControllerItem* item);
    OutlineViewItemCell& viewCell() { return *_cell; }

    // Installs the cell factory of the document's items and the view's lookup of a cell by item;
    // the host is found per item through the owner, so one installation serves every window.
    static void install(std::function<OutlineCellHost*(OutlineViewItemOwner*)> hostOfOwner);

    void updateStylesheetArrayCacheWithColumns() override { _cell->updateStylesheetArrayCacheWithColumns(); }
    void setHasCheckbox(bool value) override { _cell->setHasCheckbox(value); }
    void updateCheckboxSize() override { _cell->updateCheckboxSize(); }
    void updateMinOffsetsToCalculateLayoutOfChildren() override
    {
        _cell->updateMinOffsetsToCalculateLayoutOfChildren();
    }
    void recursiveUpdateMinOffsetsToCalculateLayout(OutlineItem* stopItem) override
    {
        _cell->recursiveUpdateMinOffsetsToCalculateLayout(stopItem);
    }
    void recursiveUpdateCheckboxSizeWithItem(OutlineItem* stopItem) override
    {
        _cell->recursiveUpdateCheckboxSizeWithItem(stopItem);
    }
    void updateLabelSizeWithNumber(int number, const QString& prefix) override
    {
        _cell->updateLabelSizeWithNumber(number, prefix);
    }
    void setItemFrame(const QRectF& frame) override { _cell->setItemFrame(frame); }
    void setDescendantsFrame(const QRectF& frame) override { _cell->setDescendantsFrame(frame); }
    int setLineNumberWith(int first) override { return _cell->setLineNumberWith(first); }
    float maxLabelWidth() override { return _cell->maxLabelWidth(); }
    void setMaxLabelWidth(float value) override { _cell->setMaxLabelWidth(value); }
    float maxCheckboxWidth() override { return _cell->maxCheckboxWidth(); }
    void setMaxCheckboxWidth(float value) override { _cell->setMaxCheckboxWidth(value); }
    QRectF commentFrame() override { return _cell->commentFrame(); }
    QRectF textFrame() override { return _cell->textFrame(); }
    QRectF labelFrame() override { return _cell->labelFrame(); }
    QRectF checkboxFrame() override { return _cell->checkboxFrame(); }
    QRectF handleFrame() override { return _cell->handleFrame(); }
    QRectF statusIndicatorFrame() override { return _cell->statusIndicatorFrame(); }
    QRectF cellFrame() override { return _cell->cellFrame(); }
    QRectF itemFrame() override { return _cell->itemFrame(); }
    QRectF descendantsFrame() override { return _cell->descendantsFrame(); }

private:
    std::unique_ptr<OutlineViewItemCell> _cell;
};

} // namespace ziv
