// The item class documents make: an item tied to the screen through one cell per view mode (the
// window's cells do the layout, drawing and hit testing the item forwards to them), with the
// flags that have its links and connections checked before it is measured or drawn.
#pragma once

#include "model/ControllerItem.h"
#include "model/ItemCell.h"

#include <array>
#include <functional>
#include <memory>

namespace ziv {

class Outline;

// What an item needs of the document that owns it. Every call has the answer of a document
// without a window.
class OutlineViewItemOwner {
public:
    virtual ~OutlineViewItemOwner() = default;
    // 0 outline mode, 1 tree mode.
    virtual int viewMode() { return 0; }
    // The register the document's controller works on.
    virtual Outline* outline() { return nullptr; }
    virtual void addToBookmarksListWith(OutlineItem* /*item*/) { }
    virtual void removeFromBookmarksListWith(OutlineItem* /*item*/) { }
    // Drops the connections of the item's texts that lead nowhere; answers whether any went.
    virtual bool removeInvalidConnectionsFromTextsOfItem(OutlineItem* /*item*/) { return false; }
    // The font configurer's text view must reload (a stored value changed).
    virtual void setFontConfigurerNeedsReloadText() { }
    // The shared progress panel's rate.
    virtual void setProgressionRate(double /*rate*/) { }
};

class OutlineViewItem : public ControllerItem {
public:
    // Makes the cell of one view mode (0 outline, 1 tree) for an item; the views install it.
    using CellFactory = std::function<std::unique_ptr<ItemCell>(
        OutlineViewItemOwner* owner, OutlineViewItem* item, int viewMode)>;
    static CellFactory& cellFactory();

    OutlineViewItem() = default;
    ~OutlineViewItem() override;
    QString className() const override { return QStringLiteral("OutlineViewItem"); }
    OutlineViewItem* asOutlineViewItem() override { return this; }

    static Ref<OutlineViewItem> initWithDocument(OutlineViewItemOwner* owner);
    // An item that takes a stored dictionary next (configureWithOwnDictionary or
    // configureWithDictionary): it is made without the dates and random id of a new item, which
    // that dictionary would replace at once.
    static Ref<OutlineViewItem> initForStoredDictionary(OutlineViewItemOwner* owner);

    OutlineViewItemOwner* document() const { return _theDocument; }
    // The cell of the document's current view mode, made when first asked for; never null.
    ItemCell& currentCell();
    // The cell of a view mode if it has been made.
    ItemCell* viewCell(int mode) const
    {
        return mode >= 0 && mode < 2 && rare() ? rare()->viewCells[size_t(mode)].get() : nullptr;
    }
    // The cell of a view mode, made now when the item has none yet. Cells are made on first
    // need, not with the item: a million items read from a package mostly lie in collapsed
    // families whose rows are never laid out, and a cell is several times the item's size.
    ItemCell* ensureViewCell(int mode);
    // Takes a cell made apart for a view mode (made ahead, with many others, by the window) as
    // the one ensureViewCell would make now, and prepares it alike; an item that has one by
    // then keeps it, and the cell given goes.
    ItemCell* adoptViewCell(int mode, std::unique_ptr<ItemCell> cell);
    // Asks for the line its cells are reached through, ahead of a walk that gives many rows
    // cells (the item's own line must be on its way already).
    void prefetchCells() const
    {
        if (const RareMembers* members = rare())
            __builtin_prefetch(&members->viewCells, 1);
    }

    // The horizontal minima of the item's family (its own row's and its descendants' leftmost
    // outline and content origins) as the views' last full pass over it found them, kept here
    // for an item that has no cell so that a cell made later starts from them.
    float storedMinOutlineOrigin() const { return _storedMinOutlineOrigin; }
    float storedMinContentOrigin() const { return _storedMinContentOrigin; }
    void setStoredMinima(float outlineOrigin, float contentOrigin)
    {
        _storedMinOutlineOrigin = outlineOrigin;
        _storedMinContentOrigin = contentOrigin;
    }

    bool needUpdatingLinks() const { return _needUpdatingLinks; }
    void setNeedUpdatingLinks(bool value) { _needUpdatingLinks = value; }
    bool isUpdatingLinks() const { return _isUpdatingLinks; }
    void setIsUpdatingLinks(bool value) { _isUpdatingLinks = value; }

    // Extended, then forwarded to the current cell where it has been made (a cell made later
    // reads both from the item).
    void setHasCheckbox(bool value) override;
    void updateStylesheetArrayCacheWithColumns(Columns* columns) override;
    void setObject(const Value& value, const QString& key, const QString& field) override;

    void setBookmark(bool value) override;
    // Re-resolves attachment and link paths and drops connections that lead nowhere, once per
    // setting of the flag; a change marks the item modified so that it is saved.
    void updateLinksAndConnections();
    // Before measuring or drawing: runs the update unless one of this item is in progress.
    void updateLinksAndConnectionsInMainThread();
    // Applies the stylesheets to the item, its attribute items, children and following siblings
    // up to the stop item's lower sibling; answers whether any application changed something.
    bool recursiveApplyStylesheetArrayWitItem(OutlineItem* stopItem, Columns* columns);
    void recursiveUpdateLabelSizeWithNumber(
        int number, const QString& prefix, OutlineItem* stopItem, bool displayedItemsOnly);

    // Forwarded to the current cell; measuring and drawing a field refresh the links first. The
    // rest of the cell's operations are reached through currentCell().
    QSizeF sizeOfField(const QString& field, float width, const Value& rowSegments);
    void drawField(const QString& field, const QRectF& rect, bool inPrinting);
    Ref<Dictionary> dictionaryForPreview() { return currentCell().dictionaryForPreview(); }
    QRectF cellFrame() override { return currentCell().cellFrame(); }
    QRectF commentFrame() override { return currentCell().commentFrame(); }
    QRectF textFrame() { return currentCell().textFrame(); }
    QRectF itemFrame() { return currentCell().itemFrame(); }
    QRectF descendantsFrame() { return currentCell().descendantsFrame(); }
    QSizeF layoutOutlineCellWithWidth(
        float width, const Value& rowSegments, bool inPrinting, OutlineItem* topItem, OutlineItem* rootItem)
    {
        return currentCell().layoutOutlineCellWithWidth(width, rowSegments, inPrinting, topItem, rootItem);
    }
    void drawOutlineCellAt(const QPointF& point, bool inPrinting)
    {
        currentCell().drawOutlineCellAt(point, inPrinting);
    }
    QRectF rectOfField(const QString& field, Range range) { return currentCell().rectOfField(field, range); }

private:
    void doInitialization();
    static Ref<OutlineViewItem> make(OutlineViewItemOwner* owner, bool stored);

    // The flags first: they fill the room the class below leaves after its own.
    bool _needUpdatingLinks = true;
    bool _isUpdatingLinks = false;
    float _storedMinOutlineOrigin = 0;
    float _storedMinContentOrigin = 0;
    OutlineViewItemOwner* _theDocument = nullptr; // not owned
    // The cells live in the rare members (few items are ever shown); the item's destructor
    // ends them while the whole item still exists.
};

} // namespace ziv
