// The editing controller's view of item frames and sibling widths, answered by the items' outline
// cells. The outline view derives from it and adds the column geometry.
#pragma once

#include "controller/OutlineLayout.h"

namespace ziv {

class OutlineViewItemCell;

class OutlineCellFrames : public OutlineLayout {
public:
    QRectF itemFrame(ControllerItem* item) const override;
    QRectF dragFrame(ControllerItem* item) const override;
    QRectF textFrame(ControllerItem* item) const override;
    QRectF commentFrame(ControllerItem* item) const override;
    QRectF handleFrame(ControllerItem* item) const override;
    QRectF statusIndicatorFrame(ControllerItem* item) const override;
    QRectF labelFrame(ControllerItem* item) const override;
    QRectF checkboxFrame(ControllerItem* item) const override;
    float checkboxWidth(ControllerItem* item) const override;
    QRectF checkboxFrameNoBias(ControllerItem* item) const override;
    QRectF commentFrameNoBias(ControllerItem* item) const override;
    float minContentOrigin(ControllerItem* item) const override;
    // Measured by the shared text-geometry pool, as the cells lay their text out.
    QRectF boundingRectForString(
        const Ref<AttributedString>& string, QSizeF size, Range range, bool allowHyphenation) const override;
    double baselineOffsetForString(
        const Ref<AttributedString>& string, QSizeF size, qsizetype index, bool allowHyphenation) const override;

    void updateCheckboxSize(ControllerItem* item) override;
    float maxLabelWidth(ControllerItem* item) const override;
    void setMaxLabelWidth(ControllerItem* item, float width) override;
    float maxCheckboxWidth(ControllerItem* item) const override;
    void setMaxCheckboxWidth(ControllerItem* item, float width) override;
    float maxCheckboxWidthForAttributes(ControllerItem* item) const override;
    void setMaxCheckboxWidthForAttributes(ControllerItem* item, float width) override;
    bool laidOutWithItsFamily(ControllerItem* item) const override;
    void prefetchRow(ControllerItem* item) const override;
    // The walk over the item's subtree (the caller walks the siblings).
    void recursiveUpdateLabelSizeWithNumber(
        ControllerItem* item, int number, const QString& prefix, bool displayedItemsOnly) override;
    // With the cells' margins read once per compiled stylesheet (label_refresh::sharedMarginsRoute).
    void labelRowsTogether(const std::function<void()>& labelling) override;
};

} // namespace ziv
