#include "views/outline/OutlineCellFrames.h"

#include "model/ControllerItem.h"
#include "model/ItemCell.h"
#include "model/LabelingReads.h"
#include "model/OutlineViewItem.h"
#include "views/outline/CellsMadeAhead.h"
#include "views/outline/LabelRefresh.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/text/TextGeometryManager.h"

#include <algorithm>
#include <optional>
#include <utility>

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

// The cells made ahead for the labelling of one change, in the order of their rows. A run of
// siblings without cells is made at once when the walk reaches its first row; the runs start
// small and grow, so that cells made for rows the walk then leaves (it stops at a sibling whose
// number stayed) are never many more than the cells it took.
class CellsAhead {
public:
    static CellsAhead* current() { return t_current; }

    CellsAhead()
        : _outer(std::exchange(t_current, this))
    {
    }
    ~CellsAhead() { t_current = _outer; }
    CellsAhead(const CellsAhead&) = delete;
    CellsAhead& operator=(const CellsAhead&) = delete;

    // `item`, about to be asked for its cell, has none.
    void makeFrom(ControllerItem* item)
    {
        skipRowsWithCells();
        if (_next < _rows.size())
            return; // a run is still being taken
        _rows.clear();
        _cells.clear();
        _next = 0;
        for (OutlineItem* row = item; row && _rows.size() < _run && !hasCell(row); row = row->lower())
            _rows.push_back(static_cast<ControllerItem*>(row));
        _run = std::min(_run * 2, kLongestRun);
        // A short run is left to the walk; its rows are kept, so that they are not read again.
        if (_rows.size() < cells_ahead::quickRoute.least() || !cells_ahead::maker())
            return;
        _cells = cells_ahead::maker()(_rows.data(), _rows.size());
        for (const std::unique_ptr<ItemCell>& cell : _cells)
            s_made += cell ? 1 : 0;
    }

    std::unique_ptr<ItemCell> take(const OutlineItem* item)
    {
        skipRowsWithCells();
        if (_next >= _rows.size() || _rows[_next] != item)
            return nullptr;
        std::unique_ptr<ItemCell> cell = _next < _cells.size() ? std::move(_cells[_next]) : nullptr;
        ++_next;
        return cell;
    }

    static std::size_t made() { return s_made; }

private:
    static constexpr std::size_t kFirstRun = 256;
    static constexpr std::size_t kLongestRun = 16384;

    static bool hasCell(OutlineItem* row)
    {
        const OutlineViewItem* item = row->asOutlineViewItem();
        return row->outlineViewCell() || (item && item->viewCell(0));
    }

    // Rows that got their cells otherwise (looked up out of the walk's order) drop out of the run;
    // cells made ahead for them are freed with the rest.
    void skipRowsWithCells()
    {
        while (_next < _rows.size() && hasCell(_rows[_next]))
            ++_next;
    }

    static thread_local CellsAhead* t_current;
    static inline std::size_t s_made = 0;
    CellsAhead* const _outer;
    std::vector<ControllerItem*> _rows;
    std::vector<std::unique_ptr<ItemCell>> _cells;
    std::size_t _next = 0;
    std::size_t _run = kFirstRun;
};

thread_local CellsAhead* CellsAhead::t_current = nullptr;

} // namespace

cells_ahead::Maker& cells_ahead::maker()
{
    static Maker made;
    return made;
}

std::unique_ptr<ItemCell> cells_ahead::take(const OutlineItem* item)
{
    CellsAhead* ahead = CellsAhead::current();
    return ahead && item ? ahead->take(item) : nullptr;
}

std::size_t cells_ahead::cellsMadeAhead()
{
    return CellsAhead::made();
}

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

void OutlineCellFrames::recursiveUpdateLabelSizeWithNumber(
    ControllerItem* item, int number, const QString& prefix, bool)
{
    // A cell made here is labelled as it is made: the walk below need not label it again.
    const label_refresh::MadeLabelKept madeLabel;
    if (CellsAhead* ahead = CellsAhead::current(); ahead && item && !item->outlineViewCell())
        ahead->makeFrom(item);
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
    // Freed (with any cell made ahead that no row took) once the walk is over.
    std::optional<CellsAhead> ahead;
    if (cells_ahead::quickRoute())
        ahead.emplace();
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
