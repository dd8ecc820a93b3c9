// An item that carries an outline cell and forwards its frames to it: the small glue through
// which the model's item classes reach the cell (the CSS of items reads the cell and comment
// frames). The window's item class, with both view-mode cells, does the same.
#pragma once

#include "model/ControllerItem.h"
#include "views/outline/OutlineViewItemCell.h"

#include <memory>

namespace ziv {

class Document;

class OutlineCellItem : public ControllerItem, public OutlineCellCarrier {
public:
    OutlineCellItem() = default;
    QString className() const override { return QStringLiteral("OutlineCellItem"); }
    // A new item whose register is the document's, with a cell shown in the host.
    static Ref<OutlineCellItem> initWithDocument(Document* document, OutlineCellHost* host);

    OutlineViewItemCell* outlineCell() const override { return _cell.get(); }
    QRectF cellFrame() override { return _cell->cellFrame(); }
    QRectF commentFrame() override { return _cell->commentFrame(); }

private:
    std::unique_ptr<OutlineViewItemCell> _cell;
};

} // namespace ziv
