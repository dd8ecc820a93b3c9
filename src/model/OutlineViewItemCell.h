// What an item asks of the cell that lays it out and draws it in one view mode. The model
// declares it; the views implement it (the outline-mode and the tree-mode cell), so that the
// rest of the system talks to items and never to cells.
#pragma once

#include "platform/values/Dictionary.h"
#include "platform/values/Value.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace ziv {

class OutlineItem;

class OutlineViewItemCell {
public:
    virtual ~OutlineViewItemCell() = default;

    // Layout.
    virtual QSizeF sizeOfField(const QString& /*field*/, float /*width*/, const Value& /*rowSegments*/)
    {
        return {};
    }
    virtual QSizeF layoutOutlineCellWithWidth(float /*width*/, const Value& /*rowSegments*/,
        bool /*inPrinting*/, OutlineItem* /*topItem*/, OutlineItem* /*rootItem*/)
    {
        return {};
    }
    virtual void updateLayoutOfCellWithoutBias() { }
    virtual void updateCheckboxSize() { }
    virtual void updateLabelSizeWithNumber(int /*number*/, const QString& /*prefix*/) { }
    // The item's stylesheet cache was rebuilt: take the layout metrics from it.
    virtual void updateStylesheetArrayCacheWithColumns() { }
    virtual void setHasCheckbox(bool /*value*/) { }

    // Drawing.
    virtual void drawField(const QString& /*field*/, const QRectF& /*rect*/, bool /*inPrinting*/) { }
    virtual void drawOutlineCellAt(const QPointF& /*point*/, bool /*inPrinting*/) { }

    // Hit testing and dragging.
    virtual void clickField(
        const QString& /*field*/, const QPointF& /*point*/, const Ref<Dictionary>& /*column*/)
    {
    }
    virtual void doubleClickField(
        const QString& /*field*/, const QPointF& /*point*/, const Ref<Dictionary>& /*column*/)
    {
    }
    virtual void prepareDragging() { }
    virtual bool finishDragging() { return false; }
    virtual bool draggingOn(const QPointF& /*point*/) { return false; }

    // Frames.
    virtual QRectF cellFrame() { return {}; }
    virtual QRectF itemFrame() { return {}; }
    virtual QRectF descendantsFrame() { return {}; }
    virtual QRectF textFrame() { return {}; }
    virtual QRectF commentFrame() { return {}; }
    virtual QRectF labelFrame() { return {}; }
    virtual QRectF checkboxFrame() { return {}; }
    virtual QRectF handleFrame() { return {}; }
    virtual QRectF statusIndicatorFrame() { return {}; }
    virtual QRectF rectOfField(const QString& /*field*/, Range /*range*/) { return {}; }
    virtual void setItemFrame(const QRectF& /*frame*/) { }
    virtual void setDescendantsFrame(const QRectF& /*frame*/) { }

    // The item's layout for export and preview (outline mode only).
    virtual Ref<Dictionary> dictionaryForPreview() { return {}; }
};

} // namespace ziv
