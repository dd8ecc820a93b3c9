/*
 * Links outline items into a tree and keeps the level and the stored link ids in step with the
 * links. Siblings form a chain through upper and lower links; the head of a chain holds the direct
 * link to its parent or owner, while members also carry a stored one. The insert methods and
 * unlinkItem rewire neighbours through the setters, which refuse bad targets and pass upward links
 * to storeLinkId, then repair the bottom links and levels. A LinkCopiesLeftForLater scope holds
 * those stored copies back on its thread, and storeLinkCopies writes them afterwards. The
 * remaining methods read the finished links to number, compare, collect and export items, and two
 * free functions search lists of pointer dictionaries.
 */
#include "model/OutlineItem.h"

#include "model/CloneItem.h"
#include "model/ItemCell.h"
#include "model/LeavingTogether.h"
#include "model/ModelKeys.h"
#include "model/ModelServices.h"
#include "model/Outline.h"
#include "model/StyledItem.h"
#include "toolbox/AdvancedLog.h"

#include <utility>

namespace ziv {

// Out of line, where every kind the block owns is complete.
OutlineItem::RareMembers::RareMembers() = default;
OutlineItem::RareMembers::~RareMembers() = default;

// Hands f a reference to the slot itself, so f can null a link as well as read it. Both
// clearAllLinks and unlinkItem find back links through this list: a link kept in a slot not listed
// here would go on pointing at a freed item.
template<class F> void OutlineItem::forEachLink(F&& f)
{
    for (OutlineItem** link : {&_theParent, &_theChild, &_theUpper, &_theLower, &_theParentStored, &_theBottomChild,
             &_theAttributeParentStored})
        f(*link);
    // The flag is the only test made before _rare is dereferenced, so it may be set only while
    // _rare exists.
    if (AttributeLinks* a = _mayHaveAttributeLinks ? &_rare->attributes : nullptr)
        for (OutlineItem** link : {&a->first, &a->last, &a->owner})
            f(*link);
    if (DisplayedLinks* d = _rare ? &_rare->displayed : nullptr)
        for (OutlineItem** link : {&d->child, &d->upper, &d->lower, &d->parentStored, &d->bottomChild, &d->attribute,
                 &d->attributeParentStored, &d->bottomAttribute})
            f(*link);
}

// Removes this item from its neighbours first and empties its own links last, because the walks
// below start from those links.
void OutlineItem::clearAllLinks()
{
    noteOutlineShapeChange();
    // Children and attribute items in the middle of a chain point at this item without being
    // pointed at by it.
    auto clearBackLinks = [&](OutlineItem* item) {
        item->forEachLink([&](OutlineItem*& link) {
            if (link == this)
                link = nullptr;
        });
    };
    for (OutlineItem* it = _theChild; it && it != this; it = it->_theLower)
        clearBackLinks(it);
    for (OutlineItem* it = attribute(); it && it != this; it = it->_theLower)
        clearBackLinks(it);
    for (OutlineItem* it = childDisplayed(); it && it != this; it = it->lowerDisplayed())
        clearBackLinks(it);
    for (OutlineItem* it = attributeDisplayed(); it && it != this; it = it->lowerDisplayed())
        clearBackLinks(it);
    // Covers the neighbours outside the four chains: upper, lower, parent and owner, in both the
    // real and the displayed links.
    forEachLink([&](OutlineItem*& target) {
        if (target && target != this)
            clearBackLinks(target);
    });
    forEachLink([](OutlineItem*& link) { link = nullptr; });
}

// Neighbours may outlive this item, so none of those it can reach may keep a pointer to it.
OutlineItem::~OutlineItem()
{
    clearAllLinks();
}

bool OutlineItem::isTopItem() const
{
    return _outline && _outline->topItem() == this;
}

// Returns nothing so that a setter can log, beep and leave in one statement. The refused link and
// its stored id stay as they were.
void OutlineItem::refuse(const char* message)
{
    ADVANCED_LOG(message);
    model_services::beep();
}

// A null item clears the link and stores nil as the id. The guards come before both writes, so the
// link and its stored copy change together or not at all.
void OutlineItem::setParent(OutlineItem* item)
{
    if (isTopItem())
        return refuse("*** Tried setting parent to the root item!");
    if (item == this)
        return refuse("*** Tried setting self as parent");
    if (isAttributeItem())
        return refuse("*** Tried setting parent to attribute!");
    _theParent = item;
    storeLinkId(item, KeyParentID);
}

// Links that lead down have no stored id of their own: the child stores its parent's id instead.
// Here only the change of shape is noted.
void OutlineItem::setChild(OutlineItem* item)
{
    if (isAttributeItem())
        return refuse("*** Tried setting child to attribute!");
    if (item == this)
        return refuse("*** Tried setting self as child");
    _theChild = item;
    noteOutlineShapeChange();
}

void OutlineItem::setUpper(OutlineItem* item)
{
    if (isTopItem())
        return refuse("*** Tried setting upper item to the root item!");
    if (item == this)
        return refuse("*** Tried setting self as upper");
    _theUpper = item;
    storeLinkId(item, KeyUpperID);
}

// The matching id is stored by the lower item when its setUpper is called, so a caller has to set
// both sides.
void OutlineItem::setLower(OutlineItem* item)
{
    if (isTopItem()) {
        ADVANCED_LOG("*** Tried setting lower item to the root item!\t%@", uniqueId());
        model_services::beep();
        return;
    }
    if (item == this)
        return refuse("*** Tried setting self as lower");
    _theLower = item;
    noteOutlineShapeChange();
}

// Puts the item at the head of the children. The former first child gives up its parent link,
// since only the head of a chain holds one, but keeps _theParentStored.
void OutlineItem::insertChildItem(OutlineItem* item)
{
    if (!item)
        return;
    if (OutlineItem* first = _theChild) {
        first->setUpper(item);
        first->setParent(nullptr);
        item->setLower(first);
    }
    setChild(item);
    item->setParent(this);
    item->_theParentStored = this;
    // Passing the item as its own stop keeps the update to its family; the siblings now below it
    // already have their level.
    item->recursiveUpdateIndentLevel(_indentLevel + 1, item);
    // Inserting at the top moves the bottom only in a short chain. X alone is the bottom itself, X
    // above A makes it A, and with X above A and B the bottom was B already.
    if (!item->_theLower)
        _theBottomChild = item;
    else if (!item->_theLower->_theLower)
        _theBottomChild = item->_theLower;
}

void OutlineItem::insertAttributeItem(OutlineItem* item)
{
    if (!item)
        return;
    if (OutlineItem* first = attribute()) {
        first->setUpper(item);
        first->setAttributeParent(nullptr);
        item->setLower(first);
    }
    setAttribute(item);
    item->setAttributeParent(this);
    item->_theAttributeParentStored = this;
    // An attribute item shares its owner's level, where a child would be one deeper: under an
    // owner at level 2 it gets 2, not 3.
    item->setIndentLevel(_indentLevel);
    if (!item->_theLower)
        setBottomAttribute(item);
    else if (!item->_theLower->_theLower)
        setBottomAttribute(item->_theLower);
}

// The item takes over whatever pointed at this one from above: the upper sibling's lower link, the
// parent's child link or the owner's attribute link. One branch is enough because a chain's head
// has no upper item and the other members have no direct parent or owner.
void OutlineItem::insertUpperItem(OutlineItem* item)
{
    if (!item)
        return;
    if (OutlineItem* upper = _theUpper) {
        upper->setLower(item);
        item->setUpper(upper);
    } else if (OutlineItem* parent = _theParent) {
        parent->setChild(item);
        item->setParent(parent);
        setParent(nullptr);
    } else if (OutlineItem* owner = attributeParent()) {
        owner->setAttribute(item);
        item->setAttributeParent(owner);
        setAttributeParent(nullptr);
    }
    setUpper(item);
    item->setLower(this);
    item->_theParentStored = _theParentStored;
    item->_theAttributeParentStored = _theAttributeParentStored;
    // Even at an equal level setIndentLevel is called, since the stored copy of the level may be
    // missing or old. A different level has to be carried through the whole family.
    if (item->_indentLevel == _indentLevel)
        item->setIndentLevel(_indentLevel);
    else
        item->recursiveUpdateIndentLevel(_indentLevel, item);
    // With nothing below it, this item ends the chain, and the new one above it cannot be the
    // bottom.
    if (_theParentStored && !_theLower)
        _theParentStored->_theBottomChild = this;
    else if (_theAttributeParentStored && !_theLower)
        _theAttributeParentStored->setBottomAttribute(this);
}

// Splices the item in directly below this one. The old lower item is relinked first, while
// _theLower still names it.
void OutlineItem::insertLowerItem(OutlineItem* item)
{
    if (!item)
        return;
    if (OutlineItem* lower = _theLower) {
        lower->setUpper(item);
        item->setLower(lower);
    }
    setLower(item);
    item->setUpper(this);
    item->_theParentStored = _theParentStored;
    item->_theAttributeParentStored = _theAttributeParentStored;
    if (item->_indentLevel == _indentLevel)
        item->setIndentLevel(_indentLevel);
    else
        item->recursiveUpdateIndentLevel(_indentLevel, item);
    // Finds the chain's end only where it may need setting. Putting X below the last item gives X;
    // below A in A, B it gives B; below A in A, B, C it gives null, and the bottom link, already
    // C, stays.
    OutlineItem* last = !item->_theLower ? item : !item->_theLower->_theLower ? item->_theLower : nullptr;
    if (!last)
        return;
    if (_theParentStored)
        _theParentStored->_theBottomChild = last;
    else if (_theAttributeParentStored)
        _theAttributeParentStored->setBottomAttribute(last);
}

// Takes the item out together with its own family and closes the gap around it. In an outline the
// stored parent and owner links are kept.
void OutlineItem::unlinkItem()
{
    // Has to come before the relinking, which clears _theUpper. Removing C from A, B, C makes B
    // the bottom; removing an only child leaves null.
    if (_theParentStored && _theParentStored->_theBottomChild == this)
        _theParentStored->_theBottomChild = _theUpper;
    if (_theAttributeParentStored && _theAttributeParentStored->bottomAttribute() == this)
        _theAttributeParentStored->setBottomAttribute(_theUpper);

    OutlineItem* lower = _theLower;
    if (OutlineItem* parent = _theParent) {
        parent->setChild(lower);
        parent->setChildDisplayed(lower);
        // The next sibling becomes the head, so it gains the parent link and loses its upper one.
        if (lower) {
            lower->setParent(parent);
            lower->setUpper(nullptr);
            setLower(nullptr);
        }
        setParent(nullptr);
    } else if (OutlineItem* owner = attributeParent()) {
        owner->setAttribute(lower);
        owner->setAttributeDisplayed(lower);
        if (lower) {
            lower->setAttributeParent(owner);
            lower->setUpper(nullptr);
            setLower(nullptr);
        }
        setAttributeParent(nullptr);
    } else if (OutlineItem* upper = _theUpper) {
        upper->setLower(lower);
        upper->setLowerDisplayed(lower);
        if (lower)
            lower->setUpper(upper);
        setLower(nullptr);
        setUpper(nullptr);
    } else if (lower) {
        lower->setUpper(nullptr);
        setLower(nullptr);
    }
    // Undo puts an item back under the parent it still names, and an outline clears the links of
    // every item it knows before it frees any. An item of no outline has neither, and the items
    // above and beside it may be freed before it: it lets go of them, and they of it. Its own
    // family stays with it.
    if (!_outline) {
        auto letGo = [this](OutlineItem*& target) {
            if (target && target != this)
                target->forEachLink([this](OutlineItem*& link) {
                    if (link == this)
                        link = nullptr;
                });
            target = nullptr;
        };
        // The direct parent, owner, upper and lower links are already cleared above; the stored
        // and displayed ones outlast that and are dropped here.
        letGo(_theParentStored);
        letGo(_theAttributeParentStored);
        if (_rare) {
            DisplayedLinks& d = _rare->displayed;
            // The displayed child, attribute and bottom links are left out because they lead into
            // the item's own family.
            for (OutlineItem** link : {&d.upper, &d.lower, &d.parentStored, &d.attributeParentStored})
                letGo(*link);
        }
    }
}

namespace {

// While true, setIndentLevel and storeLinkId on this thread leave the stored values alone; other
// threads go on storing theirs.
thread_local bool linkCopiesLeft = false;

// Levels are mirrored into every item: the usual ones share one text each.
const std::vector<Value>& usualLevelValues()
{
    // Holds levels 0 to 63, built once at the first call. Static initialisation makes that first
    // call sound from several threads.
    static const std::vector<Value> usualLevels = [] {
        std::vector<Value> levels;
        for (int i = 0; i < 64; ++i)
            levels.push_back(Value::decimal(QString::number(i)));
        return levels;
    }();
    return usualLevels;
}

// 0 and 63 are usual; -1 and 64 are not and get a value of their own, so the table is never
// indexed outside its range.
bool isUsualLevel(int level)
{
    return level >= 0 && level < int(usualLevelValues().size());
}

} // namespace

// Remembers the flag it found, so scopes can nest: the end of an inner one leaves copying held
// back until the outer one ends.
OutlineItem::LinkCopiesLeftForLater::LinkCopiesLeftForLater()
    : _outer(std::exchange(linkCopiesLeft, true))
{
}

// Must run on the thread that began the scope, because the flag it restores belongs to that
// thread.
OutlineItem::LinkCopiesLeftForLater::~LinkCopiesLeftForLater()
{
    linkCopiesLeft = _outer;
}

bool OutlineItem::levelCopyHolds(int level) const
{
    // Read in place: the items of a tree are asked side by side, and a copy of each stored text
    // would count its holders on lines all the threads share.
    const auto holds = [level](const Value& stored) {
        // A level stored as any other type, an Integer 3 for instance, does not count as held, so
        // setIndentLevel writes it again as a decimal.
        if (stored.type() != Value::Type::Decimal)
            return false;
        if (isUsualLevel(level))
            return stored.decimalText() == usualLevelValues()[size_t(level)].decimalText();
        return stored.decimalText() == Value::decimal(QString::number(level)).decimalText();
    };
    // A missing entry answers false, so a level that was never stored gets written.
    if (_flat) {
        const FieldEntry* entry = findEntry(KeyValue, ColumnLevel);
        return entry && holds(entry->value);
    }
    return holds(objectForKeyDirectly(KeyValue, ColumnLevel));
}

void OutlineItem::setIndentLevel(int level)
{
    // Set even when the stored copy is held back, because the tree methods compare and derive
    // levels from this field.
    _indentLevel = level;
    // A mirror that already holds the level is left alone, so linking a tree as read reports no
    // changes.
    if (linkCopiesLeft || levelCopyHolds(level))
        return;
    setObject(isUsualLevel(level) ? usualLevelValues()[size_t(level)] : Value::decimal(QString::number(level)),
        KeyValue, ColumnLevel);
}

// A null item matches a stored nil, and in a flat item a missing entry counts as nil too. Clearing
// a link that was never stored therefore writes nothing.
bool OutlineItem::linkIdHolds(const OutlineItem* item, const QString& key) const
{
    const auto holds = [item](const Value& stored) {
        return item ? stored.type() == Value::Type::Integer && stored == item->uniqueId() : stored.isNil();
    };
    if (_flat) {
        const FieldEntry* entry = findEntry(key, FieldItem);
        return entry ? holds(entry->value) : holds(Value());
    }
    return holds(objectForKeyDirectly(key, FieldItem));
}

void OutlineItem::storeLinkId(const OutlineItem* item, const QString& key)
{
    if (linkCopiesLeft)
        return;
    // An item in the group now leaving together keeps the id it last stored, although its link in
    // memory changes.
    if (const auto* leaving = LeavingTogether::current(); leaving && leaving->count(this))
        return;
    if (linkIdHolds(item, key))
        return; // unchanged: storing it again would only report the item as modified
    setObject(item ? item->uniqueId() : Value(), key, FieldItem);
}

// Tests without writing what storeLinkCopies would write, so the two must choose the same key. An
// item with neither stored parent nor owner passes unexamined; the first attribute item of an
// owner has only its level checked.
bool OutlineItem::linkCopiesHold() const
{
    if (!_theParentStored && !_theAttributeParentStored)
        return true;
    // Linking stores the parent's id in a first child, the upper item's in any later member.
    if (_theParent ? !linkIdHolds(_theParent, KeyParentID) : _theUpper && !linkIdHolds(_theUpper, KeyUpperID))
        return false;
    return levelCopyHolds(_indentLevel);
}

// Call it after the LinkCopiesLeftForLater scope has ended on this thread: until then both calls
// below return without storing. It stores ids of existing links only and does not clear an old id
// where there is no link.
void OutlineItem::storeLinkCopies()
{
    if (!_theParentStored && !_theAttributeParentStored)
        return;
    if (_theParent)
        storeLinkId(_theParent, KeyParentID);
    else if (_theUpper)
        storeLinkId(_theUpper, KeyUpperID);
    setIndentLevel(_indentLevel);
}

void OutlineItem::recursiveUpdateIndentLevel(int level, OutlineItem* stopItem)
{
    // An item alone (as every item is when a file is read and linked) needs no walk.
    if (stopItem == this && !_theChild && !attribute()) {
        setIndentLevel(level);
        return;
    }
    // Items on the starting chain take the given level and the rest derive theirs from their owner
    // or parent. Moving an item to level 3 gives its attribute items 3, its children 4 and their
    // children 5.
    walkFamilies(stopItem, true, [level](OutlineItem* item, bool onStartChain) {
        int newLevel = level;
        if (!onStartChain) {
            // Owners and parents come first in the walk, so theirs are already new.
            if (item->_theAttributeParentStored)
                newLevel = item->_theAttributeParentStored->_indentLevel;
            else if (item->_theParentStored)
                newLevel = item->_theParentStored->_indentLevel + 1;
        }
        item->setIndentLevel(newLevel);
        return WalkStep::Continue;
    });
}

// Stored straight into a dictionary of their size: a list of key and value pairs copied every key
// and value once more on the way, for each of the 100,000 entries that select a paste.
Ref<Dictionary> OutlineItem::pointerDictionary() const
{
    Ref<Dictionary> pointer = Dictionary::create();
    pointer->setObject(uniqueId(), PointerID);
    return pointer;
}

Ref<Dictionary> OutlineItem::pointerDictionaryWithField(const QString& field) const
{
    Ref<Dictionary> pointer = Dictionary::create();
    pointer->reserve(2);
    pointer->setObject(uniqueId(), PointerID);
    // Only a null field becomes FieldItem here; containsObjectInArray also reads an empty one that
    // way.
    pointer->setObject(Value(field.isNull() ? FieldItem : field), PointerField);
    return pointer;
}

// An item of no outline answers 0 as well, so 0 does not prove that the item comes first.
int OutlineItem::serialNumber()
{
    return _outline ? _outline->serialNumberOf(this) : 0;
}

int OutlineItem::childNo()
{
    const int now = _outline ? _outline->lastChangedTime() : -1;
    // The numbers hold as long as the outline's change time matches the stamp. Asking C in A, B, C
    // stores 0, 1 and 2, and B is then answered without a walk. Without an outline there is no
    // time to trust, so each call counts again.
    if (!_outline || _lastTimeToGetChildNo != now) {
        // Number the whole sibling chain at once, so asking every sibling costs one pass.
        OutlineItem* first = this;
        while (first->_theUpper)
            first = first->_theUpper;
        int number = 0;
        for (OutlineItem* it = first; it; it = it->_theLower) {
            it->_childNo = number++;
            it->_lastTimeToGetChildNo = now;
        }
    }
    return _childNo;
}

// A null other counts as serial number 0, so it ties with an item numbered 0 and comes before
// later ones.
int OutlineItem::compareSerialNumber(OutlineItem* other)
{
    const int a = serialNumber(), b = other ? other->serialNumber() : 0;
    return a < b ? -1 : a > b ? 1 : 0;
}

// Orders shallower items first and settles equal levels by place in the outline. Any item ranks
// after null.
int OutlineItem::compareIndentLevel(OutlineItem* other)
{
    if (!other)
        return 1;
    if (_indentLevel != other->_indentLevel)
        return _indentLevel < other->_indentLevel ? -1 : 1;
    return compareSerialNumber(other);
}

// Adds one node for this item and each sibling below it, recursing only into attribute items and
// children, so the stack grows with depth and not with chain length. The two list keys are present
// only when there is something to list.
void OutlineItem::recursiveCreateOutlineArray(Array& array) const
{
    for (const OutlineItem* it = this; it; it = it->_theLower) {
        Ref<Dictionary> node = Dictionary::create({{PointerID, it->uniqueId()}});
        if (const OutlineItem* first = it->attribute()) {
            Ref<Array> attributes = Array::create();
            first->recursiveCreateOutlineArray(*attributes);
            node->setObject(attributes, NodeAttributes);
        }
        if (it->_theChild) {
            Ref<Array> descendants = Array::create();
            it->_theChild->recursiveCreateOutlineArray(*descendants);
            node->setObject(descendants, NodeDescendants);
        }
        array.addObject(node);
    }
}

OutlineItem* OutlineItem::rootItem()
{
    OutlineItem* item = this;
    while (OutlineItem* next = item->up())
        item = next;
    return item;
}

// True when either item lies above the other in a direct line. Equal levels answer false, even for
// the item itself.
bool OutlineItem::isFamilyOf(const OutlineItem* other) const
{
    if (!other || other->_indentLevel == _indentLevel)
        return false;
    const OutlineItem* deeper = _indentLevel > other->_indentLevel ? this : other;
    const OutlineItem* shallower = deeper == this ? other : this;
    // Climbs until the deeper item is one level below the other: from level 5 against level 2 it
    // stops at 3, whose up() must then be the shallower item. This relies on the levels being
    // current.
    while (deeper && deeper->_indentLevel - shallower->_indentLevel >= 2)
        deeper = deeper->up();
    return deeper && deeper->up() == shallower;
}

// The one-way form of isFamilyOf: true only when this item is the deeper one.
bool OutlineItem::isDescendantOf(const OutlineItem* other) const
{
    if (!other || _indentLevel <= other->_indentLevel)
        return false;
    const OutlineItem* item = this;
    while (item && item->_indentLevel - other->_indentLevel >= 2)
        item = item->up();
    return item && item->up() == other;
}

// Unlike isFamilyOf, this accepts the item itself; a null other falls through to it and answers
// false.
bool OutlineItem::isInSameFamilyOf(const OutlineItem* other) const
{
    if (other && other->_indentLevel == _indentLevel)
        return other == this;
    return isFamilyOf(other);
}

bool OutlineItem::isUnderSameRootOf(const OutlineItem* other) const
{
    if (!other)
        return false;
    if (other->_indentLevel != _indentLevel)
        return isFamilyOf(other);
    if (other == this)
        return true;
    // At equal levels the two must share a stored parent or, failing a parent, a stored owner. Two
    // different items with neither answer false.
    if (_theParentStored)
        return _theParentStored == other->_theParentStored;
    return _theAttributeParentStored && _theAttributeParentStored == other->_theAttributeParentStored;
}

// Follows links alone and compares no levels, so it holds even while levels are out of date. An
// item is not below itself.
bool OutlineItem::isLinkedBelow(const OutlineItem* ancestor) const
{
    if (!ancestor)
        return false;
    for (const OutlineItem* item = up(); item; item = item->up())
        if (item == ancestor)
            return true;
    return false;
}

void OutlineItem::recursiveCollectFamilyIDsInArray(std::vector<OutlineItem*>& array, OutlineItem* stopItem)
{
    walkFamilies(stopItem, true, [&array](OutlineItem* item, bool) {
        array.push_back(item);
        return WalkStep::Continue;
    });
}

void OutlineItem::recursiveCollectFamilyIDsInArrayWithoutAttributes(
    std::vector<OutlineItem*>& array, OutlineItem* stopItem)
{
    walkFamilies(stopItem, false, [&array](OutlineItem* item, bool) {
        array.push_back(item);
        return WalkStep::Continue;
    });
}

// Collects and numbers in one walk. The counter is shared with the caller: entered at 5 with three
// items, it numbers them 5, 6 and 7 and is left at 8 for the next call.
void OutlineItem::recursiveCollectFamilyIDsInArray(
    std::vector<OutlineItem*>& array, OutlineItem* stopItem, int changedTime, int& serialNumber)
{
    walkFamilies(stopItem, true, [&](OutlineItem* item, bool) {
        array.push_back(item);
        item->_serialNumber = serialNumber++;
        item->_lastTimeToGetSerialNumber = changedTime;
        return WalkStep::Continue;
    });
}

void OutlineItem::recursiveCollectFamilyIDsInArray(
    std::vector<OutlineItem*>& array, Range range, bool isAttribute, OutlineItem* stopItem)
{
    const int base = stopItem ? stopItem->_indentLevel : _indentLevel;
    walkFamilies(stopItem, true, [&](OutlineItem* item, bool) {
        const qsizetype relative = item->_indentLevel - base;
        // Both ends of the range count. With location 1 and length 1, relative level 0 is passed
        // over, 1 and 2 are collected, and 3 ends its chain, whose members share one level.
        if (relative > range.location + range.length)
            return WalkStep::EndChain;
        if (relative >= range.location && item->isAttributeItem() == isAttribute)
            array.push_back(item);
        return WalkStep::Continue;
    });
}

// Only ever raises maxLevel, so the caller must give it a starting value. Attribute items are not
// walked.
void OutlineItem::recursiveGetMaxLevel(int& maxLevel, OutlineItem* stopItem)
{
    walkFamilies(stopItem, false, [&maxLevel](OutlineItem* item, bool) {
        maxLevel = std::max(maxLevel, item->_indentLevel);
        return WalkStep::Continue;
    });
}

// Compares ids alone, ignoring field and text id, and answers the first match. A null argument or
// a pointer without an id gives -1; entries that are not dictionaries or lack an id are skipped.
qsizetype indexOfPointerInPointers(const Ref<Dictionary>& pointer, const Ref<Array>& pointers)
{
    if (!pointer || !pointers)
        return -1;
    const Value& id = pointer->objectForKey(PointerID);
    if (id.isNil())
        return -1;
    const std::uint64_t wanted = id.toUInt64();
    for (qsizetype i = 0; i < pointers->count(); ++i) {
        Ref<Dictionary> entry = pointers->objectAtIndex(i).toDictionary();
        if (entry && !entry->objectForKey(PointerID).isNil()
            && entry->objectForKey(PointerID).toUInt64() == wanted)
            return i;
    }
    return -1;
}

// Stricter than indexOfPointerInPointers: id, field and text id must all agree. A pointer to id 7
// without a field matches an entry for 7 with FieldItem.
bool containsObjectInArray(const Ref<Dictionary>& pointer, const Ref<Array>& pointers)
{
    if (!pointer || !pointers)
        return false;
    auto fieldOf = [](const Dictionary& d) {
        const QString& field = d.objectForKey(PointerField).toString();
        return field.isEmpty() ? FieldItem : field;
    };
    const Value& id = pointer->objectForKey(PointerID);
    const Value& textId = pointer->objectForKey(PointerTextID);
    const QString field = fieldOf(*pointer);
    for (const Value& value : *pointers) {
        Ref<Dictionary> entry = value.toDictionary();
        if (!entry || entry->objectForKey(PointerID).isNil() || id.isNil()
            || entry->objectForKey(PointerID).toUInt64() != id.toUInt64() || fieldOf(*entry) != field)
            continue;
        const Value& otherTextId = entry->objectForKey(PointerTextID);
        // Text ids agree when both are absent or both are equal; one present on a single side is
        // no match, and the search goes on.
        if (textId.isNil() && otherTextId.isNil())
            return true;
        if (!textId.isNil() && !otherTextId.isNil() && textId.toUInt64() == otherTextId.toUInt64())
            return true;
    }
    return false;
}

} // namespace ziv
