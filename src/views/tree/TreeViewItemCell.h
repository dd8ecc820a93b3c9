// The tree-mode half of an item's display state. It is the outline mode's cell run in the tree
// mode: the same metrics, frames, measurement, drawing and hit testing, with the status-indicator
// column kept in every row and the space below a comment counted in the comment's frame. Beside
// those it keeps the stacked layout of the item's columns below each other.
//
// An item gets this cell only once its document has been shown in the tree mode, so an outline
// that never leaves the outline mode pays nothing for it.
#pragma once

#include "views/outline/OutlineViewItemCell.h"

#include <QHash>

namespace ziv {

class Document;

class TreeViewItemCell final : public OutlineViewItemCell {
public:
    TreeViewItemCell(OutlineCellHost* document, ControllerItem* item)
        : OutlineViewItemCell(document, item, TreeMode {})
    {
    }

    // Column identifier -> the rectangle of that column stacked in the cell.
    const QHash<QString, QRectF>& layoutDictionaryTree() const { return _layoutDictionaryTree; }
    void setColumnSize(const QString& identifier, QSizeF size);

    // The item's columns stacked below each other right of the label, each at the size stored
    // for it (none stored: an empty one); the frames take the parts of the first row.
    void calculateLayoutInsideWithDocument(Document* document, PartFrames& frames);

private:
    QHash<QString, QRectF> _layoutDictionaryTree;
};

} // namespace ziv
