// What an item asks of the cell that lays it out and draws it in one view mode. The model
// declares it; the views implement it (the outline-mode and the tree-mode cell), so that the
// rest of the system talks to items and never to cells. Every call answers what a cell without a
// view answers: nothing drawn, empty frames, zero sizes.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "platform/values/Value.h"

#include <QCursor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QInputEvent;

namespace ziv {

class OutlineItem;

// The six frames the bias layout fills.
struct ItemCellFrames {
    QRectF statusIndicator, handle, checkbox, label, text, comment;
};

class ItemCell {
public:
    virtual ~ItemCell() = default;

    // Mouse.
    virtual QCursor mouseCursorForField(
        const QString& /*field*/, const QPointF& /*point*/, unsigned /*modifiers*/)
    {
        return QCursor(Qt::ArrowCursor);
    }
    virtual void clickField(const QString& /*field*/, const QPointF& /*point*/,
        const Ref<Dictionary>& /*column*/, const QInputEvent* /*event*/)
    {
    }
    virtual void doubleClickField(const QString& /*field*/, const QPointF& /*point*/,
        const Ref<Dictionary>& /*column*/, const QInputEvent* /*event*/)
    {
    }
    virtual void setPopupItem(const Value& /*item*/) { }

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
    virtual void layoutOutlineCellWithBias(
        bool /*bias*/, OutlineItem* /*topItem*/, OutlineItem* /*rootItem*/, ItemCellFrames& /*frames*/)
    {
    }
    virtual void updateMinOffsetsToCalculateLayoutOfChildren() { }
    virtual void updateLayoutOfCellWithoutBias() { }
    virtual void updateCheckboxSize() { }
    virtual void recursiveUpdateMinOffsetsToCalculateLayout(OutlineItem* /*stopItem*/) { }
    virtual void recursiveUpdateCheckboxSizeWithItem(OutlineItem* /*stopItem*/) { }
    virtual void updateLabelSizeWithNumber(int /*number*/, const QString& /*prefix*/) { }
    // The item's stylesheet cache was rebuilt: take the layout metrics from it.
    virtual void updateStylesheetArrayCacheWithColumns() { }
    // The cell was made on demand, after the item: take the state the passes over the outline
    // give every cell.
    virtual void prepareMadeOnDemand() { }
    virtual void setHasCheckbox(bool /*value*/) { }

    // Layout metrics.
    virtual void setMinContentOriginForDescendants(float /*value*/) { }
    virtual void setMinOutlineOriginForDescendants(float /*value*/) { }
    virtual void setMaxLabelWidth(float /*value*/) { }
    virtual void updateMaxLabelWidth(float /*value*/) { }
    virtual void setMaxCheckboxWidthForAttributes(float /*value*/) { }
    virtual void updateMaxCheckboxWidthForAttributes(float /*value*/) { }
    virtual void setMaxCheckboxWidth(float /*value*/) { }
    virtual void updateMaxCheckboxWidth(float /*value*/) { }
    virtual float minContentOriginForDescendants() { return 0; }
    virtual float minOutlineOriginForDescendants() { return 0; }
    virtual float minContentOrigin() { return 0; }
    virtual float minOutlineOrigin() { return 0; }
    virtual float minWidthOfOutline() { return 0; }
    virtual float maxLabelWidth() { return 0; }
    virtual float maxCheckboxWidthForAttributes() { return 0; }
    virtual float maxCheckboxWidth() { return 0; }
    virtual float spaceBefore() { return 0; }
    virtual float spaceAfter() { return 0; }
    virtual float tabSize() { return 0; }
    virtual Ref<Array> lineFragmentsArray() { return {}; }
    virtual Ref<Dictionary> bigTextViewDictionary() { return {}; }
    virtual Ref<Dictionary> workingDictionary() { return {}; }
    virtual int startLineNumber() { return 0; }
    // Numbers the item's lines from the first number; answers the number after them.
    virtual int setLineNumberWith(int first) { return first; }

    // Drawing.
    virtual void drawField(const QString& /*field*/, const QRectF& /*rect*/, bool /*inPrinting*/) { }
    virtual void drawOutlineCellAt(const QPointF& /*point*/, bool /*inPrinting*/) { }
    virtual void drawOutlineBorderlineAt(const QPointF& /*point*/, bool /*inPrinting*/) { }
    virtual void drawStatusIndicatorsAt(const QPointF& /*point*/, bool /*inPrinting*/) { }
    virtual void drawOutlineBGforFamilyAt(const QPointF& /*point*/, bool /*inPrinting*/) { }
    virtual void drawOutlineCellBgAt(const QPointF& /*point*/, bool /*inPrinting*/) { }
    virtual void drawHandleAtPoint(
        const QPointF& /*point*/, float /*size*/, float /*opacity*/, bool /*regular*/, bool /*inPrinting*/)
    {
    }

    // Dragging.
    virtual void prepareDragging() { }
    virtual bool finishDragging() { return false; }
    virtual bool draggingOn(const QPointF& /*point*/) { return false; }

    // Frames.
    virtual QRectF rectOfField(const QString& /*field*/, Range /*range*/) { return {}; }
    virtual void setItemFrame(const QRectF& /*frame*/) { }
    virtual void setDescendantsFrame(const QRectF& /*frame*/) { }
    virtual QRectF filterIndicatorFrame() { return {}; }
    virtual QRectF speakersNoteIndicatorFrame() { return {}; }
    virtual QRectF namedStyleIndicatorFrame() { return {}; }
    virtual QRectF styleSheetIndicatorFrame() { return {}; }
    virtual QRectF bookmarkIndicatorFrame() { return {}; }
    virtual QRectF attributeIndicatorFrame() { return {}; }
    virtual QRectF lockIndicatorFrame() { return {}; }
    virtual QRectF linkIndicatorFrame() { return {}; }
    virtual QRectF commentIndicatorFrame() { return {}; }
    virtual QRectF handleFrameToExpand() { return {}; }
    virtual QRectF handleFrameToSelect() { return {}; }
    virtual QRectF dragFrame() { return {}; }
    virtual QRectF commentFrameNoBias() { return {}; }
    virtual QRectF textFrameNoBias() { return {}; }
    virtual QRectF labelFrameNoBias() { return {}; }
    virtual QRectF checkboxFrameNoBias() { return {}; }
    virtual QRectF handleFrameNoBias() { return {}; }
    virtual QRectF statusIndicatorFrameNoBias() { return {}; }
    virtual QRectF cellFrameNoBias() { return {}; }
    virtual QRectF commentFrame() { return {}; }
    virtual QRectF textFrame() { return {}; }
    virtual QRectF labelFrame() { return {}; }
    virtual QRectF checkboxFrame() { return {}; }
    virtual QRectF handleFrame() { return {}; }
    virtual QRectF statusIndicatorFrame() { return {}; }
    virtual QRectF cellFrame() { return {}; }
    virtual QRectF itemFrame() { return {}; }
    virtual QRectF descendantsFrame() { return {}; }

    // The item's layout for export and preview (outline mode only).
    virtual Ref<Dictionary> dictionaryForPreview() { return {}; }
};

} // namespace ziv
