// An item's place in the outline tree: links to parent, children, siblings and attribute items
// (and their displayed twins), the indent level, cached serial and child numbers, the link
// primitives, the walks over a family, and the two forms that address items (outline nodes and
// pointer dictionaries). The register's moves wrap the primitives (see Outline).
#pragma once

#include "model/Item.h"
#include "platform/values/Array.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace ziv {

class Outline;
class OutlineViewItemCell;
class StyledItem;
class CloneItem;
class AttributedItem;
class OutlineViewItem;
class ItemCell;
struct StyledItemLabelingMemo;
struct PastedCloneInfo;

class OutlineItem : public Item {
public:
    OutlineItem() = default;
    // Clears every link other items still hold to this one, so none is left dangling.
    ~OutlineItem() override;
    QString className() const override { return QStringLiteral("OutlineItem"); }

    // The item as one of the richer classes of the chain, nil when it is not one. Walks over a
    // whole outline ask this of every item several times; a dynamic_cast down the deep chain
    // cost more than the work it guarded.
    virtual StyledItem* asStyledItem() { return nullptr; }
    virtual CloneItem* asCloneItem() { return nullptr; }
    virtual AttributedItem* asAttributedItem() { return nullptr; }
    virtual OutlineViewItem* asOutlineViewItem() { return nullptr; }

    // Plain accessors.
    Outline* outline() const { return _outline; }
    void setOutline(Outline* outline) { _outline = outline; }
    OutlineItem* parent() const { return _theParent; }
    OutlineItem* child() const { return _theChild; }
    OutlineItem* upper() const { return _theUpper; }
    OutlineItem* lower() const { return _theLower; }
    OutlineItem* parentStored() const { return _theParentStored; }
    void setParentStored(OutlineItem* item) { _theParentStored = item; }
    OutlineItem* bottomChild() const { return _theBottomChild; }
    void setBottomChild(OutlineItem* item) { _theBottomChild = item; }
    // The owner's links to its attribute items and the first attribute item's link back live in
    // the rare members: few items have attribute items, and the item fits a smaller allocation.
    OutlineItem* attribute() const { return _mayHaveAttributeLinks ? _rare->attributes.first : nullptr; }
    void setAttribute(OutlineItem* item)
    {
        attributeLink(&AttributeLinks::first, item);
        noteOutlineShapeChange();
    }
    OutlineItem* attributeParent() const { return _mayHaveAttributeLinks ? _rare->attributes.owner : nullptr; }
    void setAttributeParent(OutlineItem* item) { attributeLink(&AttributeLinks::owner, item); }
    OutlineItem* attributeParentStored() const { return _theAttributeParentStored; }
    void setAttributeParentStored(OutlineItem* item) { _theAttributeParentStored = item; }
    OutlineItem* bottomAttribute() const { return _mayHaveAttributeLinks ? _rare->attributes.last : nullptr; }
    void setBottomAttribute(OutlineItem* item) { attributeLink(&AttributeLinks::last, item); }
    OutlineItem* childDisplayed() const { return _rare ? _rare->displayed.child : nullptr; }
    void setChildDisplayed(OutlineItem* item)
    {
        if (item || _rare)
            displayedLinks().child = item;
    }
    OutlineItem* upperDisplayed() const { return _rare ? _rare->displayed.upper : nullptr; }
    void setUpperDisplayed(OutlineItem* item)
    {
        if (item || _rare)
            displayedLinks().upper = item;
    }
    OutlineItem* lowerDisplayed() const { return _rare ? _rare->displayed.lower : nullptr; }
    void setLowerDisplayed(OutlineItem* item)
    {
        if (item || _rare)
            displayedLinks().lower = item;
    }
    OutlineItem* parentStoredDisplayed() const { return _rare ? _rare->displayed.parentStored : nullptr; }
    void setParentStoredDisplayed(OutlineItem* item)
    {
        if (item || _rare)
            displayedLinks().parentStored = item;
    }
    OutlineItem* bottomChildDisplayed() const { return _rare ? _rare->displayed.bottomChild : nullptr; }
    void setBottomChildDisplayed(OutlineItem* item)
    {
        if (item || _rare)
            displayedLinks().bottomChild = item;
    }
    OutlineItem* attributeDisplayed() const { return _rare ? _rare->displayed.attribute : nullptr; }
    void setAttributeDisplayed(OutlineItem* item)
    {
        if (item || _rare)
            displayedLinks().attribute = item;
    }
    OutlineItem* attributeParentStoredDisplayed() const { return _rare ? _rare->displayed.attributeParentStored : nullptr; }
    void setAttributeParentStoredDisplayed(OutlineItem* item)
    {
        if (item || _rare)
            displayedLinks().attributeParentStored = item;
    }
    OutlineItem* bottomAttributeDisplayed() const { return _rare ? _rare->displayed.bottomAttribute : nullptr; }
    void setBottomAttributeDisplayed(OutlineItem* item)
    {
        if (item || _rare)
            displayedLinks().bottomAttribute = item;
    }
    int indentLevel() const { return _indentLevel; }
    bool isAttributeItem() const { return _theAttributeParentStored != nullptr; }
    bool isTopItem() const;

    // Guarded setters: a refusal logs, beeps and leaves the link as it was.
    void setParent(OutlineItem* item);
    virtual void setChild(OutlineItem* item);
    void setUpper(OutlineItem* item);
    void setLower(OutlineItem* item);

    // Structure edits: the receiver is in the tree, the argument detached (callers unlink first).
    void insertChildItem(OutlineItem* item);
    void insertAttributeItem(OutlineItem* item);
    void insertUpperItem(OutlineItem* item);
    void insertLowerItem(OutlineItem* item);
    // Leaves the sibling chain; the receiver keeps its own subtree, stored parent and owner.
    void unlinkItem();
    void setIndentLevel(int level);
    void recursiveUpdateIndentLevel(int level, OutlineItem* stopItem);
    // While one lives on this thread, linking sets the links and levels but leaves the copies
    // the fields keep of them (the id of the parent or of the item above, the level) to
    // storeLinkCopies: a tree read from a file has them checked on the cores afterwards instead
    // of on the reading thread as it links each item.
    class LinkCopiesLeftForLater {
    public:
        LinkCopiesLeftForLater();
        ~LinkCopiesLeftForLater();
        LinkCopiesLeftForLater(const LinkCopiesLeftForLater&) = delete;
        LinkCopiesLeftForLater& operator=(const LinkCopiesLeftForLater&) = delete;

    private:
        bool _outer;
    };
    // Whether the fields hold the copies that linking the item where it stands stores: below its
    // parent as the first child (the parent's id), below the item above it (that item's id), as
    // the first attribute item (none), each with the level. Only reads, so the items of a tree
    // may be asked side by side. An item not linked below another (the top item) has none.
    bool linkCopiesHold() const;
    // Stores them as linking the item stores them, the link's id first, then the level.
    void storeLinkCopies();

    // Addressing and ordering.
    Ref<Dictionary> pointerDictionary() const;
    Ref<Dictionary> pointerDictionaryWithField(const QString& field) const;
    // Index in the register's ordered item list (0 when not there).
    int serialNumber();
    int childNo();
    int compareSerialNumber(OutlineItem* other);
    int compareIndentLevel(OutlineItem* other);
    void recursiveCreateOutlineArray(Array& array) const;
    OutlineItem* rootItem();

    // Family tests by indent level (see the climbing rule in the .cpp).
    bool isFamilyOf(const OutlineItem* other) const;
    bool isDescendantOf(const OutlineItem* other) const;
    bool isInSameFamilyOf(const OutlineItem* other) const;
    bool isUnderSameRootOf(const OutlineItem* other) const;
    // Whether the receiver lies in the subtree of the item, by links (levels not trusted).
    bool isLinkedBelow(const OutlineItem* ancestor) const;

    // Walks with a stop item: the receiver, its attribute chain and its children (nested chains
    // to their ends), then the receiver's next siblings, ending after an item that has no next
    // sibling or whose next sibling is the stop item's next sibling. With the receiver as stop
    // item a walk covers exactly its subtree.
    void recursiveCollectFamilyIDsInArray(std::vector<OutlineItem*>& array, OutlineItem* stopItem);
    void recursiveCollectFamilyIDsInArrayWithoutAttributes(
        std::vector<OutlineItem*>& array, OutlineItem* stopItem);
    void recursiveCollectFamilyIDsInArray(
        std::vector<OutlineItem*>& array, OutlineItem* stopItem, int changedTime, int& serialNumber);
    // Location and length are relative levels below the stop item.
    void recursiveCollectFamilyIDsInArray(
        std::vector<OutlineItem*>& array, Range range, bool isAttribute, OutlineItem* stopItem);
    void recursiveGetMaxLevel(int& maxLevel, OutlineItem* stopItem);

    // What a visitor of walkFamilies answers: go on, skip the item's attribute items and
    // children, or end the chain the item is on (its family and following siblings).
    enum class WalkStep { Continue, SkipFamily, EndChain };
    // The walk of the functions above, without recursion, so that no depth of tree can exhaust
    // the stack. visit(item, onStartChain) -> WalkStep.
    template<class Visit> void walkFamilies(OutlineItem* stopItem, bool withAttributes, Visit&& visit);

    // The cell that lays the item out in outline mode, set by the cell itself so that the
    // views find it without a type test on every row (the model never looks inside it).
    OutlineViewItemCell* outlineViewCell() const { return _rare ? _rare->outlineViewCell : nullptr; }
    void setOutlineViewCell(OutlineViewItemCell* cell)
    {
        if (cell || _rare)
            rareMembers().outlineViewCell = cell;
    }
    // Makes the block the displayed links and the row's cell live in, as their first store would:
    // a walk about to list hundreds of thousands of rows has the blocks made, and their memory
    // first touched, on helper threads ahead of it. Nothing any reader sees changes.
    void makeDisplayedLinksRoom() { rareMembers(); }

protected:
    // The links of the displayed tree, which only a view's displayed items need.
    struct DisplayedLinks {
        OutlineItem* child = nullptr;
        OutlineItem* upper = nullptr;
        OutlineItem* lower = nullptr;
        OutlineItem* parentStored = nullptr;
        OutlineItem* bottomChild = nullptr;
        OutlineItem* attribute = nullptr;
        OutlineItem* attributeParentStored = nullptr;
        OutlineItem* bottomAttribute = nullptr;
    };
    // What few items ever hold, for this class and the classes above it: the displayed links and
    // cells of the items a view shows, a labelled item's memo, a pasted clone's information and
    // statistics beyond the packed table. They live in one block made on the first store, so
    // that the million items of a large package carry one pointer for all of it. Readers test
    // rare() first and answer what an absent member would.
    // An owner's first and last attribute items, and the owner as the first attribute item
    // links to it (the others reach it through attributeParentStored).
    struct AttributeLinks {
        OutlineItem* first = nullptr;
        OutlineItem* last = nullptr;
        OutlineItem* owner = nullptr;
    };
    struct RareMembers {
        RareMembers();
        ~RareMembers();
        DisplayedLinks displayed;
        AttributeLinks attributes;
        OutlineViewItemCell* outlineViewCell = nullptr; // owned by the item's view-mode cell
        std::array<std::unique_ptr<ItemCell>, 2> viewCells; // per view mode, see OutlineViewItem
        std::unique_ptr<StyledItemLabelingMemo> labelingMemo;
        std::unique_ptr<PastedCloneInfo> pasted;
        Ref<Dictionary> statisticsDictionary;
    };
    RareMembers* rare() const { return _rare.get(); }
    // Asks ahead for the members a walk over rows that takes them out of a list reads (the
    // stored parent and the rare members), not the item's other lines.
    void prefetchLinkMembers() const
    {
        __builtin_prefetch(&_theParentStored, 0);
        __builtin_prefetch(&_rare, 0);
    }
    // Stores one attribute link, making the rare members for the first link that is not null.
    void attributeLink(OutlineItem* AttributeLinks::*link, OutlineItem* item)
    {
        if (item) {
            rareMembers().attributes.*link = item;
            _mayHaveAttributeLinks = true;
        } else if (_mayHaveAttributeLinks) {
            _rare->attributes.*link = nullptr;
        }
    }
    RareMembers& rareMembers()
    {
        if (!_rare)
            _rare = std::make_unique<RareMembers>();
        return *_rare;
    }

    // The serial number last rendered into the serial-number column.
    int _prevSerialNumber = -1;

private:
    friend class Outline;
    // Nulls every link of this item and every link that the items it points to hold back to it.
    void clearAllLinks();
    OutlineItem* up() const { return _theParentStored ? _theParentStored : _theAttributeParentStored; }
    void refuse(const char* message);
    // Mirrors a link into "_field_item" as the linked item's unique id (none removes it).
    void storeLinkId(const OutlineItem* item, const QString& key);
    // Whether the mirror of a link, or of the level, already holds what storing it would store.
    bool linkIdHolds(const OutlineItem* item, const QString& key) const;
    bool levelCopyHolds(int level) const;

    // Members are ordered so that no padding is left: the level beside the protected number, the
    // flag last, where the class above puts its own flags.
    int _indentLevel = 0;
    Outline* _outline = nullptr; // not owned; cleared when the register goes away
    OutlineItem* _theParent = nullptr;
    OutlineItem* _theChild = nullptr;
    OutlineItem* _theUpper = nullptr;
    OutlineItem* _theLower = nullptr;
    OutlineItem* _theParentStored = nullptr;
    OutlineItem* _theBottomChild = nullptr;
    OutlineItem* _theAttributeParentStored = nullptr;
    DisplayedLinks& displayedLinks() { return rareMembers().displayed; }
    // Calls f(link) for every link of this item, stored and displayed, as a reference.
    template<class F> void forEachLink(F&& f);
    std::unique_ptr<RareMembers> _rare;
    int _serialNumber = 0;
    int _lastTimeToGetSerialNumber = -1;
    int _childNo = 0;
    int _lastTimeToGetChildNo = -1;

    // The register's bookkeeping: the level-table slot (level -1: not entered), whether the
    // register keeps the item alive after its removal, and whether the item is in its ordered
    // list or waiting to be placed there.
    int _levelTableLevel = -1;
    int _levelTableIndex = -1;
    Outline* _registeredIn = nullptr; // not owned
    bool _keptAfterRemoval = false;
    enum class ListState : std::uint8_t { None, Pending, Listed };
    ListState _listState = ListState::None;
};

// The first index whose "ID" equals the pointer's (as unsigned 64-bit numbers), -1 when none.
qsizetype indexOfPointerInPointers(const Ref<Dictionary>& pointer, const Ref<Array>& pointers);
// Whether an entry has the same "ID", "field" (absent = "_field_item") and "text ID" (absent on
// both sides or equal).
bool containsObjectInArray(const Ref<Dictionary>& pointer, const Ref<Array>& pointers);

template<class Visit>
void OutlineItem::walkFamilies(OutlineItem* stopItem, bool withAttributes, Visit&& visit)
{
    OutlineItem* const stopNext = stopItem ? stopItem->_theLower : nullptr;
    struct Pending {
        OutlineItem* item;
        bool onStartChain;
    };
    std::vector<Pending> pending {{this, true}};
    while (!pending.empty()) {
        const Pending current = pending.back();
        pending.pop_back();
        OutlineItem* item = current.item;
        const WalkStep step = visit(item, current.onStartChain);
        if (step == WalkStep::EndChain)
            continue;
        OutlineItem* next = item->_theLower;
        if (current.onStartChain && next == stopNext)
            next = nullptr;
        if (next)
            pending.push_back({next, current.onStartChain});
        if (step == WalkStep::SkipFamily)
            continue;
        // Pushed last, popped first: attribute items come before children.
        if (item->_theChild)
            pending.push_back({item->_theChild, false});
        if (withAttributes)
            if (OutlineItem* attribute = item->attribute())
                pending.push_back({attribute, false});
    }
}

} // namespace ziv
