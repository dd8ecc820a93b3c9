// The selection model: the list of selected objects, the item, field, row and text lists derived
// from it, the marks that selected runs of text leave in the item texts, and the queries that
// turn the selection into lists of items.
#include "controller/ControllerDocument.h"
#include "controller/ItemLookup.h"
#include "controller/PointerSet.h"
#include "controller/SelectedFieldsItems.h"
#include "controller/SelectionEntries.h"
#include "controller/SiblingRuns.h"

#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/UserEvent.h"
#include "platform/text/AttributedString.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/Utilities.h"

#include <algorithm>

namespace ziv {

using namespace selection_entries;

namespace {

void sortBySerialNumber(std::vector<ControllerItem*>& items)
{
    if (items.size() < 2)
        return;
    // Each serial number read once: a selection of every item is sorted without asking the
    // register a million times, and one in outline order already is not sorted at all.
    std::vector<std::pair<int, ControllerItem*>> keyed;
    keyed.reserve(items.size());
    for (ControllerItem* item : items)
        keyed.emplace_back(item->serialNumber(), item);
    const auto bySerial = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (std::is_sorted(keyed.begin(), keyed.end(), bySerial))
        return;
    std::stable_sort(keyed.begin(), keyed.end(), bySerial);
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = keyed[i].second;
}

// The field's "value" when it is a mutable attributed string, which is where marks live.
Ref<AttributedString> markableText(ControllerItem* item, const QString& field)
{
    Ref<AttributedString> text = item->objectForKeyDirectly(KeyValue, field).as<AttributedString>();
    return text && text->isMutable() ? text : nullptr;
}

// A fresh mark id; the counter keeps two marks made in the same second apart.
std::uint64_t newMarkId(const void* object)
{
    static int counter = 0;
    return randomIdWithObject(object, ++counter);
}

struct NotedMark {
    ControllerItem* item;
    QString field;
    Value textId;
    std::uint64_t id;
    QString entryField; // as the entry had it (null when absent)
};

// Whether the family rule applies to the event being handled: a system-defined event (a menu
// choice) with Option alone.
bool familyByEvent()
{
    const EventState& event = CurrentEvent::state();
    return event.type == EventType::SystemDefined && event.commandKeys() == ModifierFlag::Option;
}

} // namespace

// --- Changing the selection ---

void ControllerDocument::setSelectedObjectsWithUndo(const Ref<Array>& objects)
{
    setSelectedObjectsFound(objects, nullptr);
}

void ControllerDocument::setSelectedObjectsFound(
    const Ref<Array>& objects, const std::vector<ControllerItem*>* given, Ref<Array>* undoEntries)
{
    // The list may be the selection itself; its entries are taken before the selection empties.
    const Ref<Array> list = !objects ? Array::create() : (objects == _selectedObjects ? objects->mutableCopy() : objects);
    const qsizetype counts[5] = {_selectedObjects->count(), qsizetype(_selectedItems.size()), _selectedFields->count(),
        qsizetype(_selectedItemFields.size()), _selectedTexts->count()};

    Ref<Dictionary> editedPointer;
    std::vector<Range> editedRanges;
    if (FieldEditor* editor = textview(); editor && editor->editingItem()) {
        editedPointer = editor->editingItem()->pointerDictionary();
        editedRanges = editor->selectedRanges();
        setEditing(false, editedPointer);
    }

    // The undo copy names text runs by range: marks are taken out of the texts below, and the
    // same run must come back where it was.
    Ref<Array> undoCopy = Array::create();
    std::vector<NotedMark> marks;
    for (const Value& value : *_selectedObjects) {
        Ref<Dictionary> entry = value.toDictionary();
        if (!entry)
            continue;
        const Value textId = entry->objectForKey(PointerTextID);
        // Only an entry of a text run is rewritten (its mark becomes a range here, and a range a
        // mark again when undo sets it); the others are never changed once set, so the record
        // shares them, which keeps undoing a selection of every item cheap.
        Ref<Dictionary> copy = textId.isNil() ? entry : entry->mutableCopy();
        if (!textId.isNil()) {
            ControllerItem* item = itemWithPointer(entry);
            const QString field = fieldOrItem(*entry);
            Ref<AttributedString> text = item ? markableText(item, field) : nullptr;
            const Range extent = item ? maxRangeForTextIdOfAttribute(item, field, textId, TextSelectionIdAttributeName)
                                      : Range {Range::NotFound, 0};
            if (text && text->length() > 0 && extent.location != Range::NotFound && extent.length > 0) {
                copy->setObject(Value::range(extent), TextRange);
                copy->removeObjectForKey(PointerTextID);
                marks.push_back({item, field, textId, idOf(*entry), fieldOf(*entry)});
            }
        }
        undoCopy->addObject(copy);
    }
    // A run the new list names again by its id keeps its mark.
    for (const NotedMark& mark : marks) {
        const bool kept = std::any_of(list->begin(), list->end(), [&mark](const Value& value) {
            Ref<Dictionary> entry = value.toDictionary();
            return entry && idOf(*entry) == mark.id && sameOptionalField(fieldOf(*entry), mark.entryField)
                && sameOptionalTextId(entry->objectForKey(PointerTextID), mark.textId);
        });
        if (kept)
            continue;
        const Range extent = maxRangeForTextIdOfAttribute(mark.item, mark.field, mark.textId, TextSelectionIdAttributeName);
        if (Ref<AttributedString> text = markableText(mark.item, mark.field);
            text && extent.location != Range::NotFound)
            text->removeAttribute(TextSelectionIdAttributeName, extent);
    }
    if (undoEntries)
        *undoEntries = undoCopy;
    else
        registerUndo([this, undoCopy] { setSelectedObjectsWithUndo(undoCopy); });

    _selectedObjects->removeAllObjects();
    _selectedObjects->addObjectsFromArray(*list);
    _isMultiFieldsSelected = false;
    _selectedFields->removeAllObjects();
    _selectedFieldsItems.clear();
    _selectedFieldKeys.clear();
    _selectedItems.clear();
    _selectedItemFields.clear();
    _selectedTexts->removeAllObjects();
    _selectedRows.clear();

    if (!list->isEmpty()) {
        // Membership of the derived item lists, kept beside them so that selecting every item
        // of a large outline stays linear.
        PointerSet inItems(size_t(list->count())), inRows;
        const Ref<Dictionary> firstEntry = list->firstObject().toDictionary();
        QString previousField = firstEntry ? fieldOrItem(*firstEntry) : FieldItem;
        // Found before the walk, which registers and removes no item.
        const bool foundGiven = given && given->size() == size_t(list->count());
        std::vector<ControllerItem*> lookedUp;
        if (!foundGiven)
            lookedUp = itemsWithPointers(*this, *list);
        const std::vector<ControllerItem*>& found = foundGiven ? *given : lookedUp;
        for (qsizetype i = 0; i < list->count(); ++i) {
            Ref<Dictionary> entry = list->objectAtIndex(i).toDictionary();
            ControllerItem* item = found[size_t(i)];
            if (!item)
                continue;
            // The entry's field read once: fieldOrItem and isRowEntry would each look it up.
            const Value named = entry->objectForKey(PointerField);
            const QString field = named.isString() ? named.toString() : FieldItem;
            if (named.isString() && field == ColumnSerialNumber && inRows.insert(item)) {
                _selectedRows.push_back(item);
                if (inItems.insert(item))
                    _selectedItems.push_back(item);
                continue;
            }
            if (entry->containsKey(TextRange)) {
                const Range range = entry->objectForKey(TextRange).toRange();
                Ref<AttributedString> text = markableText(item, field);
                if (text && range.location >= 0 && range.length >= 0 && range.end() <= text->length()) {
                    const std::uint64_t id = newMarkId(entry.get());
                    text->addAttribute(TextSelectionIdAttributeName, Value::unsignedInteger(id), range);
                    entry->setObject(Value::unsignedInteger(id), PointerTextID);
                    _selectedTexts->addObject(entry);
                }
                entry->removeObjectForKey(TextRange);
                continue;
            }
            if (hasTextId(*entry)) {
                _selectedTexts->addObject(entry);
                continue;
            }
            _selectedFields->addObject(entry);
            _selectedFieldsItems.push_back(item);
            if (!inItems.insert(item))
                continue;
            _selectedItems.push_back(item);
            if (field == FieldItem)
                _selectedItemFields.push_back(item);
            if (!_isMultiFieldsSelected && field != previousField)
                _isMultiFieldsSelected = true;
            previousField = field;
        }
    }
    noteSelectedFieldsItemsFound();
    sortBySerialNumber(_selectedItems);
    // Recomputed on every change, an empty selection included: stale values would let Promote,
    // Demote, Clone and Group act on a selection that is gone.
    _isMultiLevelItemsSelected = isMultiLevelSelection();
    _kindOfSelection = kindOfSelection();
    if (_selectedItems.empty() && _outliner_document)
        _outliner_document->enableKeyboardNavigationIfNeeded();
    // The item fields' list is the items' in order, less some: of the same length (every item
    // selected by its item field, as a paste selects), it is the same list and sorts alike, and
    // the serial numbers of 100,000 items are not read twice.
    if (_selectedItemFields.size() == _selectedItems.size())
        _selectedItemFields = _selectedItems;
    else
        sortBySerialNumber(_selectedItemFields);
    sortBySerialNumber(_selectedRows);

    const qsizetype after[5] = {_selectedObjects->count(), qsizetype(_selectedItems.size()), _selectedFields->count(),
        qsizetype(_selectedItemFields.size()), _selectedTexts->count()};
    if (!std::equal(std::begin(counts), std::end(counts), std::begin(after)))
        postNotification(ZiVObjectSelectionChangeNotification);

    if (editedPointer) {
        setEditing(true, editedPointer);
        if (FieldEditor* editor = textview())
            editor->setSelectedRangesWithoutScroll(editedRanges);
    }
    setNeedsReloadFontConfigurerText();
    if (_outliner_document) {
        _outliner_document->enableKeyboardNavigationIfNeeded();
        _outliner_document->validatePanelButtons();
        _outliner_document->setBaseSplitViewNeedsDisplay();
    }
}

bool ControllerDocument::selectObjectsWithPointers(const Ref<Array>& pointers)
{
    if (!pointers)
        return false;
    auto hasRows = [](const Array& list) {
        return std::any_of(list.begin(), list.end(), [](const Value& value) {
            Ref<Dictionary> entry = value.toDictionary();
            return entry && isRowEntry(*entry);
        });
    };
    // Rows and fields never mix: switching from one to the other replaces the selection.
    Ref<Array> result = hasRows(*pointers) == hasRows(*_selectedObjects) ? _selectedObjects->mutableCopy() : Array::create();
    // The whole-field entries present, by item and field, so that adding many stays linear.
    QSet<QString> present;
    for (const Value& held : *result)
        if (Ref<Dictionary> entry = held.toDictionary(); entry && !hasTextId(*entry) && !entry->containsKey(TextRange))
            present.insert(entryKey(idOf(*entry), fieldOf(*entry)));
    for (const Value& value : *pointers) {
        Ref<Dictionary> pointer = value.toDictionary();
        if (!pointer)
            continue;
        if (!pointer->containsKey(TextRange)) {
            const QString key = entryKey(idOf(*pointer), fieldOf(*pointer));
            if (present.contains(key))
                continue;
            if (!hasTextId(*pointer))
                present.insert(key);
        }
        result->addObject(pointer->mutableCopy());
    }
    if (hasRows(*result)) {
        Ref<Array> rows = Array::create();
        for (const Value& value : *result)
            if (Ref<Dictionary> entry = value.toDictionary(); entry && isRowEntry(*entry))
                rows->addObject(entry);
        result = rows;
    }
    if (result->isEmpty())
        return false;
    setSelectedObjectsWithUndo(result);
    return true;
}

bool ControllerDocument::unselectObjectsWithPointers(const Ref<Array>& pointers)
{
    if (!pointers || pointers->isEmpty())
        return false;
    // Positions of the entries by item, field and text id, first occurrence first.
    QHash<QString, std::vector<qsizetype>> positions;
    auto keyOf = [](const Dictionary& entry) {
        const Value textId = entry.objectForKey(PointerTextID);
        return entryKey(idOf(entry), fieldOf(entry)) + QLatin1Char('\t')
            + (textId.isNil() ? QString() : QString::number(textId.toUInt64()));
    };
    for (qsizetype i = _selectedObjects->count() - 1; i >= 0; --i)
        if (Ref<Dictionary> entry = _selectedObjects->objectAtIndex(i).toDictionary())
            positions[keyOf(*entry)].push_back(i);
    std::vector<bool> removed(size_t(_selectedObjects->count()), false);
    qsizetype removedCount = 0;
    for (const Value& value : *pointers) {
        Ref<Dictionary> pointer = value.toDictionary();
        if (!pointer)
            continue;
        auto found = positions.find(keyOf(*pointer));
        if (found == positions.end() || found->empty())
            continue;
        removed[size_t(found->back())] = true;
        found->pop_back();
        ++removedCount;
    }
    if (removedCount == 0)
        return false;
    Ref<Array> result = Array::create();
    for (qsizetype i = 0; i < _selectedObjects->count(); ++i)
        if (!removed[size_t(i)])
            result->addObject(_selectedObjects->objectAtIndex(i));
    setSelectedObjectsWithUndo(result);
    return true;
}

void ControllerDocument::deselectAllObjects()
{
    _rangeSelDir = 0;
    if (!_selectedObjects->isEmpty())
        setSelectedObjectsWithUndo(Array::create());
}

void ControllerDocument::initSelection()
{
    sortBySerialNumber(_selectedItems);
    _isMultiLevelItemsSelected = isMultiLevelSelection();
    _kindOfSelection = kindOfSelection();
}

// --- Queries ---

bool ControllerDocument::isObjectSelected(const Ref<Dictionary>& pointer) const
{
    return pointer && containsObjectInArray(pointer, _selectedObjects);
}

bool ControllerDocument::isItemSelected(const ControllerItem* item) const
{
    return item && std::find(_selectedItems.begin(), _selectedItems.end(), item) != _selectedItems.end();
}

int ControllerDocument::isFieldSelected(const QString& field, const ControllerItem* item) const
{
    if (!item)
        return 0;
    // A large selection answers from an index built once per selection.
    if (_selectedFields->count() > 32) {
        if (_selectedFieldKeys.isEmpty())
            for (const Value& value : *_selectedFields)
                if (Ref<Dictionary> entry = value.toDictionary())
                    _selectedFieldKeys.insert(entryKey(idOf(*entry), fieldOf(*entry)));
        return _selectedFieldKeys.contains(entryKey(item->uniqueIdValue(), field)) ? 1 : 0;
    }
    const std::uint64_t id = item->uniqueIdValue();
    for (const Value& value : *_selectedFields) {
        Ref<Dictionary> entry = value.toDictionary();
        if (entry && idOf(*entry) == id && sameOptionalField(fieldOf(*entry), field))
            return 1;
    }
    return 0;
}

std::vector<ControllerItem*> ControllerDocument::selectedItemsForField(const QString& field) const
{
    std::vector<ControllerItem*> found;
    for (const Value& value : *_selectedFields) {
        Ref<Dictionary> entry = value.toDictionary();
        if (!entry || !sameOptionalField(fieldOf(*entry), field))
            continue;
        if (ControllerItem* item = itemWithPointer(entry))
            found.push_back(item);
    }
    return found;
}

Ref<Array> ControllerDocument::selectedRowsInPointers(const Ref<Array>& pointers) const
{
    Ref<Array> rows = Array::create();
    if (pointers)
        for (const Value& value : *pointers)
            if (Ref<Dictionary> entry = value.toDictionary(); entry && isRowEntry(*entry))
                rows->addObject(entry);
    return rows;
}

Ref<Array> ControllerDocument::selectedFieldsIncludingCursor() const
{
    Ref<Array> fields = _selectedFields->mutableCopy();
    ControllerItem* cursorItem = itemAtCursor();
    if (!cursorItem)
        return fields;
    const std::uint64_t id = cursorItem->uniqueIdValue();
    const QString cursorField = _cursoredField.isNull() ? FieldItem : _cursoredField;
    const bool named = std::any_of(fields->begin(), fields->end(), [&](const Value& value) {
        Ref<Dictionary> entry = value.toDictionary();
        return entry && idOf(*entry) == id && fieldOrItem(*entry) == cursorField;
    });
    if (!named)
        fields->addObject(cursorItem->pointerDictionaryWithField(cursorField));
    return fields;
}

Ref<Array> ControllerDocument::displayedSelectedObjects(std::vector<ControllerItem*>* shownItems) const
{
    return displayedEntriesOf(*_selectedObjects, shownItems);
}

Ref<Array> ControllerDocument::displayedEntriesOf(const Array& list, std::vector<ControllerItem*>* shownItems) const
{
    Ref<Array> shown = Array::create();
    // Looked up together: after a change to 100,000 items, one by one waited for each item.
    const std::vector<ControllerItem*> found = itemsWithPointers(*this, list);
    for (qsizetype i = 0; i < list.count(); ++i) {
        ControllerItem* item = found[size_t(i)];
        if (!item || !item->isShown())
            continue;
        const Ref<Dictionary> entry = list.objectAtIndex(i).toDictionary();
        if (isSelectedFieldShown(fieldOf(*entry))) {
            shown->addObject(entry);
            if (shownItems)
                shownItems->push_back(item);
        }
    }
    return shown;
}

const std::vector<ControllerItem*>& ControllerDocument::selectedFieldsItems() const
{
    // Found again where the register changed since, or the lists disagree (which no set leaves).
    // A register made anew (a revert) counts its changes from nought again.
    if (!selected_fields_items::quickRoute() || _selectedFieldsItemsOutline != &outline()
        || _selectedFieldsItemsAt != outline().registrationChanges()
        || qsizetype(_selectedFieldsItems.size()) != _selectedFields->count()) {
        _selectedFieldsItems = itemsWithPointers(*this, *_selectedFields);
        noteSelectedFieldsItemsFound();
    }
    return _selectedFieldsItems;
}

void ControllerDocument::noteSelectedFieldsItemsFound() const
{
    _selectedFieldsItemsOutline = &outline();
    _selectedFieldsItemsAt = outline().registrationChanges();
    // An item of another document (named through its file) may go with that document.
    for (const ControllerItem* item : _selectedFieldsItems)
        if (item && !outline().isRegistered(item)) {
            _selectedFieldsItemsAt = UINT64_MAX;
            return;
        }
}

bool ControllerDocument::isSelectedFieldShown(const QString& field) const
{
    // Asking the item field for a column dropped every whole item selected (by a paste, a
    // command) at the end of a change, so that undoing a deletion brought the items back
    // unselected.
    if (field.isNull() || field == FieldItem)
        return true;
    const Ref<Dictionary> column = columnManager().columnsDictionaryForField(field);
    return column && column->boolForKey(QStringLiteral("visible"));
}

std::vector<ControllerItem*> ControllerDocument::selectedItemsIncludingItemAtCursor() const
{
    std::vector<ControllerItem*> items = _selectedItems;
    if (ControllerItem* cursorItem = itemAtCursor(); cursorItem && !isItemSelected(cursorItem))
        items.push_back(cursorItem);
    return items;
}

std::vector<ControllerItem*> ControllerDocument::selectedItemsAndDescendants(bool all) const
{
    if (!all && !familyByEvent())
        return _selectedItems;
    std::vector<ControllerItem*> result;
    std::vector<OutlineItem*> family;
    for (ControllerItem* item : _selectedItems) {
        family.clear();
        item->recursiveCollectFamilyIDsInArray(family, item);
        for (OutlineItem* member : family)
            result.push_back(static_cast<ControllerItem*>(member));
    }
    return result;
}

std::vector<ControllerItem*> ControllerDocument::selectedItemsFamilyIncludingItemAtCursor(bool family) const
{
    if (!family && !familyByEvent())
        return selectedItemsIncludingItemAtCursor();
    std::vector<ControllerItem*> result = selectedItemsAndDescendants(true);
    ControllerItem* cursorItem = itemAtCursor();
    if (cursorItem && std::find(result.begin(), result.end(), cursorItem) == result.end()) {
        std::vector<OutlineItem*> members;
        cursorItem->recursiveCollectFamilyIDsInArray(members, cursorItem);
        for (OutlineItem* member : members)
            result.push_back(static_cast<ControllerItem*>(member));
    }
    return result;
}

int ControllerDocument::kindOfSelection() const
{
    return kindOfSelectionForItems(selectedItemsIncludingItemAtCursor());
}

int ControllerDocument::kindOfSelectionForItems(const std::vector<ControllerItem*>& items) const
{
    const int n = int(items.size());
    const int total = outline().count();
    if (n == 0 || total == 0)
        return 0;
    if (n == total)
        return 3;
    ControllerItem* first = items.front();
    const int level = first->indentLevel();
    if (std::any_of(items.begin(), items.end(), [level](ControllerItem* item) { return item->indentLevel() != level; }))
        return 4;
    OutlineItem* parent = first->parentStored();
    if (n == int(outline().countForLevel(level))) {
        const auto elsewhere = std::count_if(
            items.begin(), items.end(), [parent](ControllerItem* item) { return item->parentStored() != parent; });
        if (elsewhere >= 2)
            return 2;
    }
    if (!parent)
        return 4;
    int children = 0;
    for (OutlineItem* child = parent->child(); child; child = child->lower())
        ++children;
    if (children != n || children < 2)
        return 4;
    return isMultiLevelSelectionForItems(items) ? 4 : 1;
}

bool ControllerDocument::isMultiLevelSelection() const
{
    return isMultiLevelSelectionForItems(selectedItemsIncludingItemAtCursor());
}

bool ControllerDocument::isMultiLevelSelectionForItems(const std::vector<ControllerItem*>& items) const
{
    if (items.size() < 2)
        return false;
    OutlineItem* parent = items.front()->parentStored();
    return std::any_of(items.begin(), items.end(), [parent](ControllerItem* item) { return item->parentStored() != parent; });
}

std::vector<ControllerItem*>& ControllerDocument::excludeTopAndHoist(std::vector<ControllerItem*>& items) const
{
    if (!_hoistHistoryArray->isEmpty())
        if (ControllerItem* hoisted = itemWithPointer(_hoistHistoryArray->lastObject()))
            std::erase(items, hoisted);
    std::erase(items, rootItem());
    return items;
}

namespace {

// Whether every item is the lower sibling of the one before: no item repeats, the order is the
// outline's and none lies inside another. Attributes are left to the plain route.
bool isRunOfSiblings(const std::vector<ControllerItem*>& items)
{
    if (items.size() < 2 || !items.front() || items.front()->attributeParentStored())
        return false;
    for (size_t i = 1; i < items.size(); ++i)
        if (items[i - 1]->lower() != items[i])
            return false;
    return true;
}
} // namespace

std::vector<ControllerItem*> ControllerDocument::removeRedundantEntriesFrom(const std::vector<ControllerItem*>& items) const
{
    ControllerItem* top = rootItem();
    if (top && std::find(items.begin(), items.end(), top) != items.end())
        return {top};
    // Validating and running a deletion of 100,000 selected children asked four times for the
    // selection's topmost items, each time a lookup of every item's place in the outline.
    if (sibling_runs::quickRoute() && isRunOfSiblings(items))
        return items;
    std::vector<ControllerItem*> result;
    result.reserve(items.size());
    PointerSet seen(items.size());
    // The last occurrence of a repeated item is the one kept, as the platform's helper does;
    // the order is replaced by document order below anyway.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (*it && seen.insert(*it))
            result.push_back(*it);
    std::reverse(result.begin(), result.end());
    if (result.size() < 2)
        return result;
    sortBySerialNumber(result);
    // A family is one run in document order, so an item below an earlier listed item lies below
    // the last one kept: one pass instead of comparing every pair.
    std::vector<ControllerItem*> topmost;
    topmost.reserve(result.size());
    for (ControllerItem* item : result) {
        if (!topmost.empty() && item->isDescendantOf(topmost.back()))
            continue;
        topmost.push_back(item);
    }
    return topmost;
}

std::vector<Ref<Array>> ControllerDocument::fieldsClustersFor(const Ref<Array>& objects) const
{
    std::vector<Ref<Array>> clusters;
    if (!objects || objects->isEmpty())
        return clusters;
    // Normalised entries, one per pair of item and field, in the order first met.
    struct Cell {
        std::uint64_t id;
        QString field;
        Ref<Dictionary> entry;
    };
    std::vector<Cell> cells;
    auto keyOf = [](std::uint64_t id, const QString& field) { return QString::number(id) + QLatin1Char('\t') + field; };
    QHash<QString, size_t> remaining; // key -> index into cells
    for (const Value& value : *objects) {
        Ref<Dictionary> source = value.toDictionary();
        if (!source || hasTextId(*source) || source->containsKey(SelectedRange))
            continue;
        Ref<Dictionary> entry = source->mutableCopy();
        QString field = fieldOf(*entry);
        if (field.isNull() || field == FieldText || field == FieldComment) {
            field = FieldItem;
            entry->setObject(field, PointerField);
        }
        const QString key = keyOf(idOf(*entry), field);
        if (remaining.contains(key))
            continue;
        remaining.insert(key, cells.size());
        cells.push_back({idOf(*entry), field, entry});
    }
    const std::vector<OutlineItem*>& all = items();
    Columns& columns = columnManager();
    auto columnNeighbour = [&columns](const QString& field, bool left) -> QString {
        Ref<Dictionary> column = columns.columnsDictionaryForField(field == FieldItem ? FieldText : field);
        Ref<Dictionary> neighbour = left ? columns.leftColumnDictionaryOf(column) : columns.rightColumnDictionaryOf(column);
        if (!neighbour)
            return QString();
        const QString identifier = neighbour->stringForKey(QStringLiteral("identifier"));
        return identifier == ColumnOutline ? FieldItem : identifier;
    };
    std::vector<bool> taken(cells.size(), false);
    auto take = [&](std::uint64_t id, const QString& field) -> qsizetype {
        auto found = remaining.find(keyOf(id, field));
        if (found == remaining.end() || taken[found.value()])
            return -1;
        return qsizetype(found.value());
    };
    for (size_t start = 0; start < cells.size(); ++start) {
        if (taken[start])
            continue;
        Ref<Array> cluster = Array::create();
        qsizetype current = qsizetype(start);
        while (current >= 0) {
            taken[size_t(current)] = true;
            const Cell& cell = cells[size_t(current)];
            cluster->addObject(cell.entry);
            OutlineItem* item = outline().itemWithUniqueID(cell.id);
            qsizetype next = -1;
            if (item) {
                const int serial = item->serialNumber();
                if (serial > 0 && size_t(serial) <= all.size())
                    next = take(all[size_t(serial - 1)]->uniqueIdValue(), cell.field);
                if (next < 0 && size_t(serial + 1) < all.size())
                    next = take(all[size_t(serial + 1)]->uniqueIdValue(), cell.field);
            }
            if (next < 0)
                if (const QString left = columnNeighbour(cell.field, true); !left.isNull())
                    next = take(cell.id, left);
            if (next < 0)
                if (const QString right = columnNeighbour(cell.field, false); !right.isNull())
                    next = take(cell.id, right);
            current = next;
        }
        clusters.push_back(cluster);
    }
    return clusters;
}

Ref<Dictionary> ControllerDocument::pointerDictionaryWithItem(ControllerItem* item) const
{
    if (!item)
        return nullptr;
    Ref<Dictionary> pointer = item->pointerDictionaryWithFilename();
    if (!_cursoredField.isNull())
        pointer->setObject(_cursoredField, PointerField);
    // A run selected in the text being edited travels with the pointer of that item only: a
    // run of another item's text would name characters the pointer's item does not have.
    FieldEditor* editor = textview();
    if (editor && editor->editingItem() == item) {
        Ref<AttributedString> text = editor->textStorage();
        const Range selected = editor->selectedRange();
        if (text && text->length() > 0 && selected.location < text->length()) {
            const Value textId = text->attributeAtIndex(TextSelectionIdAttributeName, selected.location);
            if (!textId.isNil()) {
                pointer->setObject(Value::range(selected), SelectedRange);
                pointer->setObject(textId, PointerTextID);
            }
        }
    }
    return pointer;
}

int ControllerDocument::selectedFieldsState() const
{
    ControllerItem* cursorItem = itemAtCursor();
    if (!cursorItem)
        return 0;
    FieldEditor* editor = textview();
    if (!editor || !editor->editingItem())
        return isFieldSelected(_cursoredField, cursorItem);
    Ref<AttributedString> text = editor->textStorage();
    if (!text)
        return 0;
    const Range selected = editor->selectedRange();
    if (selected.length > 0) {
        for (const Range& range : editor->selectedRanges()) {
            bool marked = false;
            const Range clipped {range.location, std::min(range.length, text->length() - range.location)};
            if (clipped.location >= text->length() || clipped.length <= 0)
                continue;
            text->enumerateAttribute(TextSelectionIdAttributeName, clipped, [&marked](const Value& value, Range, bool* stop) {
                if (!value.isNil()) {
                    marked = true;
                    *stop = true;
                }
            });
            if (marked)
                return 1;
        }
        return 0;
    }
    if (selected.location >= text->length())
        return 0;
    return text->attributeAtIndex(TextSelectionIdAttributeName, selected.location).isNil() ? 0 : 1;
}

} // namespace ziv
