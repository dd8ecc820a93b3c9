#include "views/outline/OutlineCellFrames.h"

#include "model/ControllerItem.h"
#include "model/LabelingReads.h"
#include "views/outline/LabelRefresh.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/text/TextGeometryManager.h"

namespace ziv {

namespace {

// An item without a cell answers empty frames and zero widths, and ignores changes.
template<class F>
auto withCell(ControllerItem* item, F&& f) -> decltype(f(*static_cast<OutlineViewItemCell*>(nullptr)))
{
    using Result = decltype(f(*static_cast<OutlineViewItemCell*>(nullptr)));
    OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item);
    if (!cell) {
        if constexpr (std::is_void_v<Result>)
            return;
        else
            return Result {};
    }
    return f(*cell);
}

} // namespace

QRectF OutlineCellFrames::itemFrame(ControllerItem* item) const
{
    return withCell(item, [](OutlineViewItemCell& c) { return c.itemFrame(); });
}

QRectF OutlineCellFrames::dragFrame(ControllerItem* item) const
{
    return withCell(item, [](OutlineViewItemCell& c) { return c.dragFrame(); });
}

QRectF OutlineCellFrames::textFrame(ControllerItem* item) const
{
    return withCell(item, [](OutlineViewItemCell& c) { return c.textFrame(); });
}

QRectF OutlineCellFrames::commentFrame(ControllerItem* item) const
{
    return withCell(item, [](OutlineViewItemCell& c) { return c.commentFrame(); });
}

QRectF OutlineCellFrames::handleFrame(ControllerItem* item) const
{
    return withCell(item, [](OutlineViewItemCell& c) { return c.handleFrame(); });
}

QRectF OutlineCellFrames::statusIndicatorFrame(ControllerItem* item) const
{
    return withCell(item, [](OutlineViewItemCell& c) { return c.statusIndicatorFrame(); });
}

QRectF OutlineCellFrames::labelFrame(ControllerItem* item) const
{
    return withCell(item, [](OutlineViewItemCell& c) { return c.labelFrame(); });
}

QRectF OutlineCellFrames::checkboxFrame(ControllerItem* item) const
{
    return withCell(item, [](OutlineViewItemCell& c) { return c.checkboxFrame(); });
}

float OutlineCellFrames::checkboxWidth(ControllerItem* item) const
{
    // The document's top item is asked for its width as the columns are set up, before any row
    // is laid out: making its cell then would gather the widths of all its children. Without an
    // owner its box is as wide as its own, and without a checkbox of its own that is nothing.
    if (top_checkbox::quickRoute() && item && !item->hasCheckbox() && !item->parentStored()
        && !item->attributeParentStored() && !OutlineViewItemCell::existingCellOf(item))
        return 0.0f;
    return float(checkboxFrame(item).width());
}

QRectF OutlineCellFrames::checkboxFrameNoBias(ControllerItem* item) const
{
    return withCell(item, [](OutlineViewItemCell& c) { return c.checkboxFrameNoBias(); });
}

QRectF OutlineCellFrames::commentFrameNoBias(ControllerItem* item) const
{
    return withCell(item, [](OutlineViewItemCell& c) { return c.commentFrameNoBias(); });
}

float OutlineCellFrames::minContentOrigin(ControllerItem* item) const
{
    return withCell(item, [](OutlineViewItemCell& c) { return c.minContentOrigin(); });
}

void OutlineCellFrames::updateCheckboxSize(ControllerItem* item)
{
    withCell(item, [](OutlineViewItemCell& c) { c.updateCheckboxSize(); });
}

float OutlineCellFrames::maxLabelWidth(ControllerItem* item) const
{
    return withCell(item, [](OutlineViewItemCell& c) { return c.maxLabelWidth(); });
}

void OutlineCellFrames::setMaxLabelWidth(ControllerItem* item, float width)
{
    withCell(item, [&](OutlineViewItemCell& c) { c.setMaxLabelWidth(width); });
}

float OutlineCellFrames::maxCheckboxWidth(ControllerItem* item) const
{
    return withCell(item, [](OutlineViewItemCell& c) { return c.maxCheckboxWidth(); });
}

void OutlineCellFrames::setMaxCheckboxWidth(ControllerItem* item, float width)
{
    withCell(item, [&](OutlineViewItemCell& c) { c.setMaxCheckboxWidth(width); });
}

float OutlineCellFrames::maxCheckboxWidthForAttributes(ControllerItem* item) const
{
    return withCell(item, [](OutlineViewItemCell& c) { return c.maxCheckboxWidthForAttributes(); });
}

void OutlineCellFrames::setMaxCheckboxWidthForAttributes(ControllerItem* item, float width)
{
    withCell(item, [&](OutlineViewItemCell& c) { c.setMaxCheckboxWidthForAttributes(width); });
}

bool OutlineCellFrames::laidOutWithItsFamily(ControllerItem* item) const
{
    const OutlineViewItemCell* cell = OutlineViewItemCell::existingCellOf(item);
    return !cell || cell->laidOutWithItsFamily();
}

void OutlineCellFrames::prefetchRow(ControllerItem* item) const
{
    // Only a cell already made: making one here would be no prefetch.
    if (const OutlineViewItemCell* cell = item ? item->outlineViewCell() : nullptr)
        cell->prefetchFamilyWidths();
}

void OutlineCellFrames::recursiveUpdateLabelSizeWithNumber(
    ControllerItem* item, int number, const QString& prefix, bool)
{
    // A cell made here is labelled as it is made: the walk below need not label it again.
    const label_refresh::MadeLabelKept madeLabel;
    OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item);
    if (!cell)
        return;
    // The number and prefix given were read from the sibling above and the parent, whose labels
    // may not have been made yet: they are made first, and what they changed is read again.
    QString currentPrefix = prefix;
    if (OutlineItem* parent = item->parentStored()) {
        const auto* above = static_cast<const StyledItem*>(item->upper());
        const auto* owner = static_cast<const StyledItem*>(parent);
        const int numberBefore = above ? above->headingNumber() : 0;
        const QString prefixBefore = owner->labelString();
        // The item's own label, if still due, is made by the walk below when it has to be.
        OutlineViewItemCell::ensureLabelsOf(item, !label_refresh::dueHandlesRoute());
        if (above && above->headingNumber() != numberBefore)
            number = above->headingNumber();
        if (owner->labelString() != prefixBefore)
            currentPrefix = owner->labelString();
    }
    cell->recursiveUpdateLabelSizeWithNumber(number, currentPrefix, item);
}

void OutlineCellFrames::labelRowsTogether(const std::function<void()>& labelling)
{
    // Each cell made for a row of an undone deletion or a paste read its font sizes from its
    // item's fields, a third of making it, and its list rule from its stylesheet; the rows share
    // a few compiled stylesheets.
    const OutlineViewItemCell::ChangeLabelling change;
    if (!label_refresh::sharedMarginsRoute()) {
        labelling();
        return;
    }
    const OutlineViewItemCell::MarginsMemo margins;
    const LabelingReadsScope labelReads;
    labelling();
}

QRectF OutlineCellFrames::boundingRectForString(
    const Ref<AttributedString>& string, QSizeF size, Range range, bool allowHyphenation) const
{
    return TextGeometryManagerCluster::sharedTextGeometryManagerCluster().boundingRectForString(
        string.get(), size, range, allowHyphenation);
}

double OutlineCellFrames::baselineOffsetForString(
    const Ref<AttributedString>& string, QSizeF size, qsizetype index, bool allowHyphenation) const
{
    return TextGeometryManagerCluster::sharedTextGeometryManagerCluster().baselineOffsetForString(
        string.get(), size, int(index), allowHyphenation);
}

} // namespace ziv
