#include "model/OutlineViewItem.h"

#include "model/Columns.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"

#include <QDateTime>

#include <vector>

namespace ziv {

namespace {
// The cell of a document without a window: answers nothing, draws nothing.
class NoCell final : public ItemCell { };
} // namespace

OutlineViewItem::CellFactory& OutlineViewItem::cellFactory()
{
    static CellFactory factory;
    return factory;
}

OutlineViewItem::~OutlineViewItem()
{
    // A cell may still reach its item as it goes, so it goes before the classes below do.
    if (RareMembers* members = rare())
        for (size_t mode = members->viewCells.size(); mode-- > 0;)
            members->viewCells[mode].reset();
}

Ref<OutlineViewItem> OutlineViewItem::initWithDocument(OutlineViewItemOwner* owner)
{
    return make(owner, false);
}

Ref<OutlineViewItem> OutlineViewItem::initForStoredDictionary(OutlineViewItemOwner* owner)
{
    return make(owner, true);
}

Ref<OutlineViewItem> OutlineViewItem::make(OutlineViewItemOwner* owner, bool stored)
{
    Ref<OutlineViewItem> item = makeRef<OutlineViewItem>();
    if (stored) {
        item->setShow(false);
        item->_needUpdatingLinks = true;
        item->_isUpdatingLinks = false;
    } else {
        item->configureWithDictionary(nullptr);
        item->doInitialization();
    }
    item->_theDocument = owner;
    if (owner && owner->outline())
        item->setOutline(owner->outline());
    return item;
}

ItemCell* OutlineViewItem::ensureViewCell(int mode)
{
    if (mode < 0 || mode >= 2)
        return nullptr;
    if (ItemCell* made = viewCell(mode))
        return made;
    if (!cellFactory())
        return nullptr;
    return adoptViewCell(mode, cellFactory()(_theDocument, this, mode));
}

ItemCell* OutlineViewItem::adoptViewCell(int mode, std::unique_ptr<ItemCell> made)
{
    if (mode < 0 || mode >= 2)
        return nullptr;
    std::unique_ptr<ItemCell>& cell = rareMembers().viewCells[size_t(mode)];
    if (!cell) {
        cell = std::move(made);
        // Kept first: preparing may look the cell up through the item's relatives.
        if (cell)
            cell->prepareMadeOnDemand();
    }
    return cell.get();
}

void OutlineViewItem::doInitialization()
{
    setShow(false);
    _needUpdatingLinks = true;
    _isUpdatingLinks = false;
    // In universal time: converting a local time to an instant consults the time-zone files,
    // and every item read from a package is made here first.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Item::setObject(Value::date(now), KeyValue, ColumnCreationDate);
    Item::setObject(Value::date(now), KeyValue, ColumnModificationDate);
    setCreatedDate(now);
}

ItemCell& OutlineViewItem::currentCell()
{
    static NoCell noCell;
    const int mode = _theDocument ? _theDocument->viewMode() : 0;
    ItemCell* cell = ensureViewCell(mode);
    return cell ? *cell : noCell;
}

void OutlineViewItem::setHasCheckbox(bool value)
{
    ControllerItem::setHasCheckbox(value);
    if (ItemCell* cell = viewCell(_theDocument ? _theDocument->viewMode() : 0))
        cell->setHasCheckbox(value);
}

void OutlineViewItem::updateStylesheetArrayCacheWithColumns(Columns* columns)
{
    ControllerItem::updateStylesheetArrayCacheWithColumns(columns);
    if (ItemCell* cell = viewCell(_theDocument ? _theDocument->viewMode() : 0))
        cell->updateStylesheetArrayCacheWithColumns();
}

void OutlineViewItem::setObject(const Value& value, const QString& key, const QString& field)
{
    if (_theDocument)
        _theDocument->setFontConfigurerNeedsReloadText();
    ControllerItem::setObject(value, key, field);
}

void OutlineViewItem::setBookmark(bool value)
{
    if (boolForKey(KeyBookmark, FieldItem) == value)
        return;
    setBool(value, KeyBookmark, FieldItem);
    if (!_theDocument)
        return;
    if (value)
        _theDocument->addToBookmarksListWith(this);
    else
        _theDocument->removeFromBookmarksListWith(this);
}

void OutlineViewItem::updateLinksAndConnections()
{
    if (!_needUpdatingLinks || _isUpdatingLinks)
        return;
    _isUpdatingLinks = true;
    const bool changed = updateRelativePathToResourceLocationInformationWithPath();
    const bool removed = _theDocument && _theDocument->removeInvalidConnectionsFromTextsOfItem(this);
    if (changed || removed) {
        Outline* register_ = _theDocument && _theDocument->outline() ? _theDocument->outline() : outline();
        if (register_)
            register_->addModifiedItem(this);
    }
    _needUpdatingLinks = false;
    _isUpdatingLinks = false;
}

void OutlineViewItem::updateLinksAndConnectionsInMainThread()
{
    if (!_needUpdatingLinks)
        return;
    // The document-wide refresh runs on the main thread too, so a refresh of this item that is in
    // progress is one that called into this drawing: waiting could only stall the window (and
    // running the event loop inside a paint is unsafe). The drawing goes ahead with the links as
    // they are, and the flags stay for a later attempt.
    if (_isUpdatingLinks)
        return;
    updateLinksAndConnections();
}

bool OutlineViewItem::recursiveApplyStylesheetArrayWitItem(OutlineItem* stopItem, Columns* columns)
{
    bool changed = false;
    const OutlineItem* end = stopItem ? stopItem->lower() : nullptr;
    // A loop over a stack of its own: an outline thousands of levels deep, opened, must not
    // exhaust the thread's stack. Each item before its attribute items, those before its
    // children, and all of them before its next sibling, as the cascade asks.
    std::vector<OutlineItem*> pending {this};
    while (!pending.empty()) {
        OutlineItem* const item = pending.back();
        pending.pop_back();
        if (Outline* register_ = item->outline()) {
            const int count = register_->count();
            const int serial = item->serialNumber();
            if (count > 99 && _theDocument && serial % (count / 100) == 0)
                _theDocument->setProgressionRate(double(serial) / double(count));
        }
        auto* styled = static_cast<StyledItem*>(item);
        changed = styled->applyStylesheetArrayWithColumns(columns) || changed;
        if (item->lower() && item->lower() != end)
            pending.push_back(item->lower());
        if (auto* child = dynamic_cast<OutlineViewItem*>(item->child()))
            pending.push_back(child);
        if (auto* attribute = dynamic_cast<OutlineViewItem*>(item->attribute()))
            pending.push_back(attribute);
    }
    return changed;
}

void OutlineViewItem::recursiveUpdateLabelSizeWithNumber(
    int number, const QString& prefix, OutlineItem* stopItem, bool displayedItemsOnly)
{
    (void)displayedItemsOnly;
    const OutlineItem* end = stopItem ? stopItem->lower() : nullptr;
    // A loop, as above: an item's children are numbered from 0 under its new label, before
    // its next sibling is numbered on from it.
    struct Step {
        OutlineItem* item;
        int number;
        QString prefix;
    };
    std::vector<Step> pending {{this, number, prefix}};
    while (!pending.empty()) {
        Step step = std::move(pending.back());
        pending.pop_back();
        OutlineItem* const item = step.item;
        auto* viewItem = dynamic_cast<OutlineViewItem*>(item);
        const int mode = _theDocument ? _theDocument->viewMode() : 0;
        if (viewItem && viewItem->viewCell(mode))
            viewItem->viewCell(mode)->updateLabelSizeWithNumber(step.number, step.prefix);
        else
            static_cast<StyledItem*>(item)->updateLabelingWithNumber(step.number, step.prefix);
        auto* styled = static_cast<StyledItem*>(item);
        if (item->lower() && item->lower() != end)
            pending.push_back({item->lower(), styled->headingNumber(), std::move(step.prefix)});
        if (auto* child = dynamic_cast<OutlineViewItem*>(item->child()))
            pending.push_back({child, 0, styled->labelString()});
    }
}

QSizeF OutlineViewItem::sizeOfField(const QString& field, float width, const Value& rowSegments)
{
    updateLinksAndConnectionsInMainThread();
    return currentCell().sizeOfField(field, width, rowSegments);
}

void OutlineViewItem::drawField(const QString& field, const QRectF& rect, bool inPrinting)
{
    updateLinksAndConnectionsInMainThread();
    currentCell().drawField(field, rect, inPrinting);
}

} // namespace ziv
