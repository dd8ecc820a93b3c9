// Tree edits for the commands that rebuild items (clone, join, split, gather, group): adding an
// item, creating items from a copy array, moving items and deleting them, each registering its
// own inverse with the undo manager. Deleted items come back with their ids, their whole item
// dictionaries and their clone groups, so links, history and bookmarks into them still hold.
#include "controller/ControllerDocument.h"

#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/UndoManager.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/Utilities.h"

#include <QDateTime>

#include <algorithm>

namespace ziv {

namespace {
// The first four keys and "node" make up the place and deletion records, the last three together
// with "item" the clone-state records.
const QString kItem = QStringLiteral("item");
const QString kUpper = QStringLiteral("upper");
const QString kParent = QStringLiteral("parent");
const QString kAttributeParent = QStringLiteral("attribute parent");
const QString kNode = QStringLiteral("node");
const QString kExpand = QStringLiteral("expand");
const QString kFieldItemCopy = QStringLiteral("field item");
const QString kIsClone = QStringLiteral("isClone");
const QString kIsCloned = QStringLiteral("isCloned");

// Where an item stands: after its upper sibling, else first child of its parent, else first
// attribute item of its owner.
Ref<Dictionary> placeOf(OutlineItem* item)
{
    // At most one of the three place keys is written, and the readers test them in this same
    // order. For children A and B of P, B is recorded as standing after A, and A as first child of
    // P. An item with none of the three gets a record that names only itself.
    Ref<Dictionary> place = Dictionary::create({{kItem, item->pointerDictionary()}});
    if (OutlineItem* upper = item->upper())
        place->setObject(upper->pointerDictionary(), kUpper);
    else if (OutlineItem* parent = item->parentStored())
        place->setObject(parent->pointerDictionary(), kParent);
    else if (OutlineItem* owner = item->attributeParentStored())
        place->setObject(owner->pointerDictionary(), kAttributeParent);
    return place;
}

// The item's family as nested nodes holding deep copies of the item dictionaries as they are
// (ids, clone lists and flags kept), for putting the same items back.
Ref<Dictionary> familyNode(OutlineItem* item)
{
    // Uses the node keys of the copy array, so that createItemsFromCopyArray can build the family
    // again, and recurses through attribute items and children. The copy is deep because the live
    // dictionary may change before the undo runs.
    Ref<Dictionary> node = Dictionary::create();
    node->setObject(Value(item->itemRawDictionary()).deepCopy(), CopyNodeData);
    Ref<Array> attributes = Array::create();
    for (OutlineItem* member = item->attribute(); member; member = member->lower())
        attributes->addObject(familyNode(member));
    Ref<Array> children = Array::create();
    for (OutlineItem* member = item->child(); member; member = member->lower())
        children->addObject(familyNode(member));
    node->setObject(attributes, CopyNodeAttributes);
    node->setObject(children, CopyNodeChild);
    return node;
}

// The mode numbers are those of addItemAt and createItemsFromCopyArray: 2 first child, 3 above, 4
// below the parent, 5 attribute item, 6 last child, and any other number, such as the 1 used by
// restoreItemsFromRecords, directly below the destination.
void linkNew(OutlineItem* item, OutlineItem* destination, int mode)
{
    switch (mode) {
    case 2:
        destination->insertChildItem(item);
        break;
    case 3:
        destination->insertUpperItem(item);
        break;
    case 4:
        // A destination without a stored parent has no level to step out to, so the new item lands
        // directly below it.
        if (OutlineItem* parent = destination->parentStored())
            parent->insertLowerItem(item);
        else
            destination->insertLowerItem(item);
        break;
    case 5:
        destination->insertAttributeItem(item);
        break;
    case 6:
        if (OutlineItem* last = destination->bottomChild())
            last->insertLowerItem(item);
        else
            destination->insertChildItem(item);
        break;
    default:
        destination->insertLowerItem(item);
        break;
    }
}

} // namespace

void ControllerDocument::beginTreeEdit()
{
    outline().clearAddedItemsList();
}

// Closes an edit by bringing ids, statistics and layout up to date and only then telling the
// listeners, so that they see the finished outline.
void ControllerDocument::endTreeEdit()
{
    Outline& register_ = outline();
    register_.reconstructSerializedItemsIDs();
    std::vector<ControllerItem*> changed;
    // An item can be changed and then deleted within one edit, so those no longer registered are
    // filtered out before the statistics are updated.
    for (OutlineItem* item : register_.changedItems())
        if (register_.isRegistered(item))
            changed.push_back(static_cast<ControllerItem*>(item));
    updateStatisticsForChangedItems(changed);
    if (_outliner_document)
        _outliner_document->recalculateOutlineLayoutOnlyForChangedItems(true, true);
    register_.clearChangedItemsList();
    postNotification(ZiVOutlineChangeNotification);
    if (_outliner_document) {
        _outliner_document->setBaseSplitViewNeedsDisplay();
        _outliner_document->validatePanelButtons();
    }
}

ControllerItem* ControllerDocument::addItemAt(ControllerItem* destination, int mode)
{
    if (!destination)
        return nullptr;
    Ref<OutlineItem> made = _document->newItem();
    auto* item = static_cast<ControllerItem*>(made.get());
    item->setCreatedDate(QDateTime::currentDateTime());
    linkNew(item, destination, mode);
    // Both modes put the item inside the destination, which is expanded so that the new child is
    // not left hidden.
    if (mode == 2 || mode == 6)
        destination->setObject(true, kExpand, FieldItem);
    outline().addItem(item, true, true);
    item->applyStylesheetArrayWithColumns(&columnManager());
    // The undo step keeps pointer dictionaries instead of item addresses, because a deletion
    // followed by a restore builds new objects and the old addresses would no longer be the
    // item's.
    Ref<Array> pointers = Array::create({Value(item->pointerDictionary())});
    registerUndo([this, pointers] { deleteItemsWithPointers(pointers); });
    return item;
}

// Builds a family for each node and returns the top items only, in the order of the array. A
// missing or empty array or a missing destination gives an empty result and leaves the outline as
// it was.
std::vector<ControllerItem*> ControllerDocument::createItemsFromCopyArray(
    const Ref<Array>& nodes, ControllerItem* destination, int mode, bool makeClone)
{
    std::vector<ControllerItem*> created;
    if (!nodes || nodes->isEmpty() || !destination)
        return created;
    Outline& register_ = outline();
    Columns* columns = &columnManager();
    // Creates one node's item with its attribute items and children, linked by `link`.
    std::function<ControllerItem*(const Ref<Dictionary>&, const std::function<void(OutlineItem*)>&)> build
        = [&](const Ref<Dictionary>& node, const std::function<void(OutlineItem*)>& link) -> ControllerItem* {
        // The builder is a std::function so that it can call itself. Its caller decides through
        // link where the item goes, since a first member, a later sibling and a top item are each
        // attached differently.
        Ref<OutlineItem> made = _document->newItem();
        auto* item = static_cast<ControllerItem*>(made.get());
        Ref<Dictionary> data = node->dictionaryForKey(CopyNodeData);
        // The node's data is copied again, so the new item does not share it with the array, which
        // an undo record may need once more.
        item->configureWithDictionary(data ? Value(data).deepCopy().toDictionary() : Dictionary::create());
        link(item);
        register_.addItem(item, true, true);
        OutlineItem* previous = nullptr;
        // The lambda runs inside build, before its result is assigned, so previous still names the
        // sibling before this one: members a, b, c are linked as a, then b below a, then c below
        // b.
        if (Ref<Array> attributes = node->arrayForKey(CopyNodeAttributes))
            for (const Value& each : *attributes)
                previous = build(each.toDictionary(), [&](OutlineItem* made_) {
                    if (previous)
                        previous->insertLowerItem(made_);
                    else
                        item->insertAttributeItem(made_);
                });
        // Without the reset the first child would be linked below the last attribute item instead
        // of under the item.
        previous = nullptr;
        if (Ref<Array> children = node->arrayForKey(CopyNodeChild))
            for (const Value& each : *children)
                previous = build(each.toDictionary(), [&](OutlineItem* made_) {
                    if (previous)
                        previous->insertLowerItem(made_);
                    else
                        item->insertChildItem(made_);
                });
        return item;
    };
    OutlineItem* previous = nullptr;
    for (const Value& each : *nodes) {
        Ref<Dictionary> node = each.toDictionary();
        if (!node)
            continue;
        // The mode counts for the first node only. With mode 3 and nodes A and B, A goes above the
        // destination and B below A, which gives A, B, destination.
        ControllerItem* item = build(node, [&](OutlineItem* made) {
            if (previous)
                previous->insertLowerItem(made);
            else
                linkNew(made, destination, mode);
        });
        previous = item;
        created.push_back(item);
    }
    if (mode == 2 || mode == 6)
        destination->setObject(true, kExpand, FieldItem);
    register_.reconstructSerializedItemsIDs();
    Ref<Array> pointers = Array::create();
    for (ControllerItem* item : created) {
        // Done in a second pass, when all new items stand in the tree, since a clone partner may
        // belong to a later node. Without makeClone the clone links that came with the copied
        // dictionaries are used.
        if (makeClone)
            item->recursiveMakeCloneWithLevelFromItem(item);
        else
            item->reconstructCloneDatabeseWithLinks(true, item);
        item->walkFamilies(item, true, [columns](OutlineItem* member, bool) {
            static_cast<StyledItem*>(member)->applyStylesheetArrayWithColumns(columns);
            return OutlineItem::WalkStep::Continue;
        });
        pointers->addObject(item->pointerDictionary());
    }
    registerUndo([this, pointers] { deleteItemsWithPointers(pointers); });
    return created;
}

// Resolves the pointers anew, so entries whose item can't be found are dropped, as is the root.
// One undo step covers the whole batch and puts the families back through restoreItemsFromRecords.
void ControllerDocument::deleteItemsWithPointers(const Ref<Array>& pointers)
{
    if (!pointers)
        return;
    std::vector<ControllerItem*> items;
    for (const Value& pointer : *pointers)
        if (ControllerItem* item = itemWithPointer(pointer.toDictionary()); item && item != rootItem())
            items.push_back(item);
    // A family record takes in all descendants, so an item listed along with its ancestor would
    // otherwise be recorded and deleted twice.
    items = removeRedundantEntriesFrom(items);
    std::erase(items, rootItem());
    if (items.empty())
        return;
    // Every place and family is taken before anything leaves the tree: a later item's place
    // may name an earlier one.
    Ref<Array> records = Array::create();
    for (ControllerItem* item : items) {
        Ref<Dictionary> record = placeOf(item);
        record->setObject(familyNode(item), kNode);
        records->addObject(record);
    }
    Outline& register_ = outline();
    for (ControllerItem* item : items) {
        // The editor has to let go first when it is editing the item or one of its descendants, or
        // it would keep pointing at an item that leaves the tree.
        if (editingItem() && (editingItem() == item || editingItem()->isLinkedBelow(item)))
            textview()->setEditingItem(nullptr);
        std::vector<ControllerItem*> removed;
        item->deleteItem(removed);
        for (ControllerItem* member : removed)
            register_.removeItem(member, true, true);
    }
    registerUndo([this, records] { restoreItemsFromRecords(records); });
}

// Rebuilds deleted families record by record. The order matters: if B and C after A were deleted,
// C's place names B, so B has to be back before C's place is looked up.
void ControllerDocument::restoreItemsFromRecords(const Ref<Array>& records)
{
    if (!records || records->isEmpty())
        return;
    Ref<Array> pointers = Array::create();
    std::vector<ControllerItem*> restored;
    for (const Value& each : *records) {
        Ref<Dictionary> record = each.toDictionary();
        Ref<Dictionary> node = record ? record->dictionaryForKey(kNode) : nullptr;
        if (!node)
            continue;
        ControllerItem* destination = nullptr;
        int mode = 1;
        if (Ref<Dictionary> upper = record->dictionaryForKey(kUpper))
            destination = itemWithPointer(upper);
        else if (Ref<Dictionary> parent = record->dictionaryForKey(kParent)) {
            destination = itemWithPointer(parent);
            mode = 2;
        } else if (Ref<Dictionary> owner = record->dictionaryForKey(kAttributeParent)) {
            destination = itemWithPointer(owner);
            mode = 5;
        }
        if (!destination) {
            ADVANCED_LOG("*** restoreItemsFromRecords: no place for %@", record->objectForKey(kItem));
            continue;
        }
        UndoManager* manager = undoManager();
        // The creation registers a deletion; the one registered below covers all records.
        if (manager)
            manager->disableUndoRegistration();
        std::vector<ControllerItem*> made
            = createItemsFromCopyArray(Array::create({Value(node)}), destination, mode, false);
        if (manager)
            manager->enableUndoRegistration();
        for (ControllerItem* item : made) {
            restored.push_back(item);
            pointers->addObject(item->pointerDictionary());
        }
    }
    // Clone groups are joined again once every record is back, members among them included.
    for (ControllerItem* item : restored)
        item->reconstructCloneDatabeseWithLinks(true, item);
    // This step deletes the restored items again, so undo and redo alternate between this method
    // and deleteItemsWithPointers.
    registerUndo([this, pointers] { deleteItemsWithPointers(pointers); });
}

// Moves the items as a block in the given order: the first is placed by mode, each later one below
// the one before it. Moving B and C below F gives F, B, C.
void ControllerDocument::moveItemsTo(const std::vector<ControllerItem*>& items, ControllerItem* destination, int mode)
{
    if (items.empty() || !destination)
        return;
    // All places are noted before the first move, which would already change the neighbours of the
    // remaining items.
    Ref<Array> previousPlaces = Array::create();
    for (ControllerItem* item : items)
        previousPlaces->addObject(placeOf(item));
    Outline& register_ = outline();
    OutlineItem* previous = nullptr;
    for (ControllerItem* item : items) {
        if (previous) {
            register_.moveItemAsLowerOf(item, previous, true);
        } else {
            switch (mode) {
            case 2:
                register_.moveItemAsChildOf(item, destination, true);
                break;
            case 3:
                register_.moveItemAsUpperOf(item, destination, true);
                break;
            case 6:
                // When the item is already the last child nothing is moved, since it cannot be
                // placed below itself; the following items still line up after it.
                if (OutlineItem* last = destination->bottomChild(); last && last != item)
                    register_.moveItemAsLowerOf(item, last, true);
                else if (!last)
                    register_.moveItemAsChildOf(item, destination, true);
                break;
            default:
                register_.moveItemAsLowerOf(item, destination, true);
                break;
            }
        }
        previous = item;
    }
    registerUndo([this, previousPlaces] { restorePlaces(previousPlaces); });
}

// Puts moved items back and is its own inverse: the places they have now are recorded first, for
// the next undo or redo. Items that can no longer be found are skipped.
void ControllerDocument::restorePlaces(const Ref<Array>& places)
{
    Ref<Array> current = Array::create();
    std::vector<std::pair<ControllerItem*, Ref<Dictionary>>> resolved;
    for (const Value& each : *places) {
        Ref<Dictionary> record = each.toDictionary();
        if (ControllerItem* item = record ? itemWithPointer(record->dictionaryForKey(kItem)) : nullptr) {
            current->addObject(placeOf(item));
            resolved.emplace_back(item, record);
        }
    }
    if (resolved.empty())
        return;
    Outline& register_ = outline();
    // Replayed in recorded order: with B and C taken out of A, B, C, B returns below A first, and
    // C then finds B in its old place.
    for (auto& [item, record] : resolved) {
        if (ControllerItem* upper = itemWithPointer(record->dictionaryForKey(kUpper)))
            register_.moveItemAsLowerOf(item, upper, true);
        else if (ControllerItem* parent = itemWithPointer(record->dictionaryForKey(kParent)))
            register_.moveItemAsChildOf(item, parent, true);
        else if (ControllerItem* owner = itemWithPointer(record->dictionaryForKey(kAttributeParent)))
            register_.moveItemAsAttributeOf(item, owner, true);
    }
    registerUndo([this, current] { restorePlaces(current); });
}

// Each record is the item's pointer dictionary with the old value added under KeyValue, so it
// serves both to find the item and to restore it. A nil value records that nothing was set.
void ControllerDocument::setItemsFlagWithUndo(const Ref<Array>& pointers, const QString& key, bool value)
{
    if (!pointers)
        return;
    Ref<Array> previous = Array::create();
    std::vector<OutlineItem*> changed;
    for (const Value& pointer : *pointers) {
        ControllerItem* item = itemWithPointer(pointer.toDictionary());
        if (!item)
            continue;
        Ref<Dictionary> record = item->pointerDictionary();
        record->setObject(item->objectForKeyDirectly(key, FieldItem), KeyValue);
        previous->addObject(record);
        item->setObject(value, key, FieldItem);
        changed.push_back(item);
    }
    if (changed.empty())
        return;
    outline().addChangedItems(changed);
    registerUndo([this, previous, key] { restoreItemFlags(previous, key); });
}

void ControllerDocument::restoreItemFlags(const Ref<Array>& records, const QString& key)
{
    Ref<Array> current = Array::create();
    std::vector<OutlineItem*> changed;
    for (const Value& each : *records) {
        Ref<Dictionary> record = each.toDictionary();
        ControllerItem* item = record ? itemWithPointer(record) : nullptr;
        if (!item)
            continue;
        Ref<Dictionary> now = item->pointerDictionary();
        now->setObject(item->objectForKeyDirectly(key, FieldItem), KeyValue);
        current->addObject(now);
        const Value value = record->objectForKey(KeyValue);
        // A nil record is written back directly, so the item regains the absence of a value and
        // not an explicit false.
        if (value.isNil())
            item->setObjectDirectly(Value(), key, FieldItem);
        else
            item->setObject(value, key, FieldItem);
        outline().addModifiedItem(item);
        changed.push_back(item);
    }
    outline().addChangedItems(changed);
    registerUndo([this, current, key] { restoreItemFlags(current, key); });
}

// Takes a snapshot of the clone state of the items. The two flags are kept beside the dictionary
// copy because restoreCloneStates sets them through their own setters.
Ref<Array> ControllerDocument::cloneStatesOf(const std::vector<ControllerItem*>& items) const
{
    Ref<Array> records = Array::create();
    for (ControllerItem* item : items) {
        Ref<Dictionary> record = Dictionary::create({{kItem, item->pointerDictionary()}});
        record->setObject(Value(item->itemRawDictionary()->objectForKey(FieldItem)).deepCopy(), kFieldItemCopy);
        record->setObject(item->isClone(), kIsClone);
        record->setObject(item->isCloned(), kIsCloned);
        records->addObject(record);
    }
    return records;
}

void ControllerDocument::restoreCloneStates(const Ref<Array>& records)
{
    if (!records || records->isEmpty())
        return;
    std::vector<ControllerItem*> items;
    for (const Value& each : *records)
        if (Ref<Dictionary> record = each.toDictionary())
            if (ControllerItem* item = itemWithPointer(record->dictionaryForKey(kItem)))
                items.push_back(item);
    // Taken before the first write, otherwise the inverse would hold the restored state instead of
    // the present one.
    const Ref<Array> current = cloneStatesOf(items);
    for (const Value& each : *records) {
        Ref<Dictionary> record = each.toDictionary();
        ControllerItem* item = record ? itemWithPointer(record->dictionaryForKey(kItem)) : nullptr;
        if (!item)
            continue;
        const Value fieldItem = record->objectForKey(kFieldItemCopy);
        // A copy again: the record serves every later undo and redo.
        if (fieldItem.isNil())
            item->itemRawDictionary()->removeObjectForKey(FieldItem);
        else
            item->itemRawDictionary()->setObject(fieldItem.deepCopy(), FieldItem);
        item->setCloneState(record->boolForKey(kIsClone));
        // Through the raw dictionary: the flag's setter writes "clone" too, which the restored
        // dictionary already says.
        const Value clone = item->itemRawDictionary()->dictionaryForKey(FieldItem)
            ? item->objectForKeyDirectly(KeyClone, FieldItem)
            : Value();
        // Has to stand between the read above and the write below: the value read from the
        // restored dictionary replaces what the setter wrote, nil included.
        item->setClonedState(record->boolForKey(kIsCloned));
        if (clone.isNil())
            item->setObjectDirectly(Value(), KeyClone, FieldItem);
        else
            item->setObjectDirectly(clone, KeyClone, FieldItem);
        outline().addModifiedItem(item);
    }
    registerUndo([this, current] { restoreCloneStates(current); });
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
}

} // namespace ziv
