/*
 * Lays out one tree-mode row from left to right, each part starting where the previous one ends,
 * then stacks the document's columns below each other at the text's left edge. Sizes come first,
 * through setColumnSize; the layout reads each one from the hash and writes the placed rectangle
 * back under the same identifier, so a size survives repeated layouts.
 */
#include "views/tree/TreeViewItemCell.h"

#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"

#include <cmath>

namespace ziv {

void TreeViewItemCell::setColumnSize(const QString& identifier, QSizeF size)
{
    _layoutDictionaryTree.insert(identifier, QRectF(QPointF(), size));
}

void TreeViewItemCell::calculateLayoutInsideWithDocument(Document* document, PartFrames& f)
{
    ControllerItem* item = this->item();
    if (!item)
        return;
    ensureLabelsOf(item);
    const double t = tabSize();
    const double top = spaceBefore();
    const bool labelled = isLabelled();
    const bool hasChild = item->child() != nullptr;

    const double labelWidth = labelFrame().width();
    const double box = showsOwnCheckbox() ? t : 0;
    f.statusIndicator = QRectF(0, top, std::ceil(1.5 * t), t);
    // An unlabelled leaf indents its handle by one tab where an unlabelled parent widens it
    // instead, so both end level: with t = 10 they span 25 to 35 and 15 to 35.
    f.handle = QRectF(f.statusIndicator.width() + (labelled || hasChild ? 0 : t), top,
        labelled ? t : (hasChild ? 2 * t : t), t);
    f.checkbox = QRectF(f.handle.x() + f.handle.width(), top, box, box);
    f.label = QRectF(f.checkbox.x() + f.checkbox.width(), top, labelWidth, labelFrame().height());
    f.text.moveTo(f.label.x() + f.label.width(), top);

    double y = 0;
    const Ref<Array> columns = document ? document->columns().columns() : Ref<Array>();
    for (qsizetype i = 0; columns && i < columns->count(); ++i) {
        const Ref<Dictionary> column = columns->objectAtIndex(i).toDictionary();
        if (!column)
            continue;
        const QString identifier = column->stringForKey(QStringLiteral("identifier"));
        const QRectF stored = _layoutDictionaryTree.value(identifier);
        // y already includes the earlier gaps, so each column gets its own: with top 4 and heights
        // 20 and 10, they start at 4 and 28.
        const QRectF placed(f.text.x(), y + top, stored.width(), stored.height());
        _layoutDictionaryTree.insert(identifier, placed);
        y = placed.y() + placed.height();
    }
    f.comment.moveLeft(leftIndentModeForComment() == -1 ? leftIndentForComment()
                                                        : f.text.x() + leftIndentForComment());
}

} // namespace ziv
