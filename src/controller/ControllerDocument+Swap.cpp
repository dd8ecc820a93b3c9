// Exchanging the contents of two fields: of the two selected fields, or of two chosen fields over
// many items (copying or moving one into the other as well). Values travel, styles stay with
// their field: every affected item is restyled afterwards.
#include "controller/ControllerDocument.h"

#include "controller/ControllerInternal.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserEvent.h"
#include "stylesheet/ApplyStylesheet.h"
#include "toolbox/Utilities.h"

#include <algorithm>
#include <unordered_set>

namespace ziv {

namespace {
// Appended to a repeated column title to tell it apart without showing a visible mark.
const QChar kIdeographicSpace(0x3000);

// Only a nil value or attributed text of length zero counts as empty. A value of another kind
// counts as filled, whatever it holds.
bool isEmptyValue(const Value& value)
{
    if (value.isNil())
        return true;
    if (Ref<AttributedString> text = value.as<AttributedString>())
        return text->length() == 0;
    return false;
}

// The undo entry of one field of one item: the whole field dictionary as it is (a deep copy), or
// none for a field the item does not have, so that undo also takes away a field the change made.
Ref<Dictionary> undoEntryFor(ControllerItem* item, const QString& field)
{
    // The entry starts as the pointer to the item's field and carries the old content under
    // kObject. When the raw dictionary has nothing for the field, kObject stays unset, and that
    // absence marks the field as one to take away on undo.
    Ref<Dictionary> entry = item->pointerDictionaryWithField(field);
    const Value fieldDictionary = item->itemRawDictionary()->objectForKey(field);
    if (!fieldDictionary.isNil())
        entry->setObject(fieldDictionary.deepCopy(), kObject);
    return entry;
}

// Writes one field's value, with nil meaning that the value is taken out. The two cases use
// different setters: a filled value goes through setObject, while nil goes through
// setObjectDirectly and the item is then reported to its outline by hand.
void setValue(ControllerItem* item, const QString& field, const Value& value)
{
    if (value.isNil()) {
        // A field that already has no value is not written again, but the item is still reported
        // as changed below.
        if (!item->objectForKeyDirectly(KeyValue, field).isNil())
            item->setObjectDirectly(Value(), KeyValue, field);
        if (Outline* register_ = item->outline()) {
            register_->addChangedItems({item});
            register_->addModifiedItem(item);
        }
        return;
    }
    item->setObject(value, KeyValue, field);
}

// The item together with its clones, so that a change to one can be made to all of them. The item
// itself is in the result exactly when looked for: if the clone list lacks it, it is put first. An
// item that is no clone gives a list of one.
std::vector<ControllerItem*> groupOf(ControllerItem* item)
{
    std::vector<ControllerItem*> group;
    if (item->isClone())
        for (CloneItem* member : item->cloneItems())
            group.push_back(static_cast<ControllerItem*>(member));
    if (std::find(group.begin(), group.end(), item) == group.end())
        group.insert(group.begin(), item);
    return group;
}
} // namespace

// After two fields of the item exchanged values: the previous compiled style shows each field
// with the other's style, so applying the current one restyles both values for where they sit.
void updateStylesheetForSwappedFields(ControllerItem* item, const QString& field1, const QString& field2)
{
    if (!item)
        return;
    const Ref<Dictionary>& current = item->stylesheetArrayCache();
    // The previous compiled stylesheet is mostly one that other items share, some as their current
    // one: it is changed in a copy of the item's own, never in place.
    const Ref<Dictionary>& held = item->prevStylesheetArrayCache();
    // Without a previous stylesheet a copy of the current one is the base, and without either an
    // empty one, so there is always a dictionary to write the two fields into.
    Ref<Dictionary> previous
        = held ? held->mutableCopy() : (current ? current->mutableCopy() : Dictionary::create());
    // The names say where a style comes from, not where it goes: if the current style is bold for
    // field1 and italic for field2, the previous one ends up italic for field1 and bold for
    // field2.
    const Value forField2 = current ? current->objectForKey(field2) : Value();
    const Value forField1 = current ? current->objectForKey(field1) : Value();
    // A field without a current style must leave no older entry behind under the other field, so
    // the entry is removed instead of being skipped.
    if (forField2.isNil())
        previous->removeObjectForKey(field1);
    else
        previous->setObject(forField2.deepCopy(), field1);
    if (forField1.isNil())
        previous->removeObjectForKey(field2);
    else
        previous->setObject(forField1.deepCopy(), field2);
    // The changed copy has to be in place before the stylesheet is applied, since the item is all
    // that is passed on.
    item->setPrevStylesheetArrayCache(previous);
    applyCompiledStylesheet(item);
}

// The fields offered for swapping: text, comment, then the columns sorted without regard to case.
// The order matters, because the sheet answers with positions in this list.
QStringList ControllerDocument::swapFieldIdentifiers() const
{
    QStringList columns;
    // The prefix "column_" is 7 characters long, so the bare prefix is left out and "column_a",
    // with 8, is taken.
    for (const QString& identifier : columnManager().identifiers())
        if (identifier.size() > 7 && identifier.startsWith(QStringLiteral("column_")))
            columns.append(identifier);
    std::sort(columns.begin(), columns.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return QStringList {FieldText, FieldComment} + columns;
}

// Gives exactly one title for each entry of swapFieldIdentifiers, in the same order. Skipping an
// entry here would shift later choices to the wrong field.
QStringList ControllerDocument::swapFieldTitles() const
{
    const QString table = QStringLiteral("StylesheetEditorStrings");
    QStringList titles;
    const QStringList identifiers = swapFieldIdentifiers();
    for (qsizetype index = 0; index < identifiers.size(); ++index) {
        const QString& identifier = identifiers[index];
        QString title;
        if (identifier == FieldText)
            title = localizedString(table, QStringLiteral("text"));
        else if (identifier == FieldComment)
            title = localizedString(table, QStringLiteral("comment"));
        else if (Ref<Dictionary> column = columnManager().columnsDictionary()->dictionaryForKey(identifier)) {
            title = plainTextOfValue(column->objectForKey(kTitle));
            if (title.isEmpty())
                title = QStringLiteral("(%1)").arg(identifier);
        }
        // Reached with an empty title when the identifier has no column dictionary or a localized
        // string is empty; the position then serves as the name, as in "(4)".
        if (title.isEmpty())
            title = QStringLiteral("(%1)").arg(index);
        // Two columns of one title stay two entries of the pop-ups.
        if (titles.contains(title))
            title += QString(index + 1, kIdeographicSpace);
        // A repeated title has been padded by its position plus one: a second "Notes" at index 3
        // gets four spaces, a third at index 5 gets six, so the repeats differ from each other
        // too.
        titles.append(title);
    }
    return titles;
}

// Scope 1 means the selection, widened by clones and, on request, by families. Any other scope
// means all items, and withFamilies then plays no part.
std::vector<ControllerItem*> ControllerDocument::itemsForSwapScope(int scope, bool withFamilies) const
{
    std::vector<ControllerItem*> result;
    if (scope != 1) {
        for (OutlineItem* item : items())
            result.push_back(static_cast<ControllerItem*>(item));
        return result;
    }
    // Selected items, their clones and their families can overlap. An item listed twice would be
    // swapped twice and so end up unchanged, or on a move have its target overwritten by the
    // already emptied source. The vector keeps the order in which items are first met.
    std::unordered_set<ControllerItem*> seen;
    auto add = [&](ControllerItem* item) {
        if (seen.insert(item).second)
            result.push_back(item);
    };
    for (ControllerItem* item : selectedItemsIncludingItemAtCursor()) {
        std::vector<ControllerItem*> roots = groupOf(item);
        for (ControllerItem* root : roots) {
            if (!withFamilies) {
                add(root);
                continue;
            }
            std::vector<OutlineItem*> family;
            root->recursiveCollectFamilyIDsInArray(family, root);
            for (OutlineItem* member : family)
                add(static_cast<ControllerItem*>(member));
        }
    }
    return result;
}

void ControllerDocument::swapTwoFields(int scope)
{
    if (!_outliner_document)
        return;
    const QStringList identifiers = swapFieldIdentifiers();
    // The sheet sees titles only and returns indexes, which are checked against the identifiers
    // before they are used.
    const SwapFieldsChoice choice = _outliner_document->runSwapFieldsSheet(swapFieldTitles());
    // The sheet's OK button is off while both pop-ups show the same entry.
    if (choice.accepted && choice.firstIndex != choice.secondIndex && choice.firstIndex >= 0
        && choice.secondIndex >= 0 && choice.firstIndex < identifiers.size()
        && choice.secondIndex < identifiers.size()) {
        // The items are gathered only now because the choice in the sheet decides whether families
        // belong to them.
        swapFieldForField(identifiers[choice.firstIndex], identifiers[choice.secondIndex], choice.action,
            itemsForSwapScope(scope, choice.withFamilies), choice.dontSwapEmpty);
        setUndoActionName(QStringLiteral("Move Fields"));
    }
    _outliner_document->setBaseSplitViewNeedsDisplay();
}

// Mode 1 copies field1 into field2, mode 2 moves it there and clears field1, and mode 0 exchanges
// the two. The targets should hold each item once. The work runs in a fixed order: close the
// editor, change the values, register undo, restyle, then reopen the editor.
void ControllerDocument::swapFieldForField(const QString& field1, const QString& field2, int mode,
    const std::vector<ControllerItem*>& targets, bool dontSwapEmpty)
{
    if (field1.isEmpty() || field2.isEmpty())
        return;
    const bool flushDisabled = disableFlushWindowIfNeeded();
    ControllerItem* edited = editingItem();
    // The pointer dictionary outlives the closing of the editor and is used to find the item again
    // at the end. It stays null when nothing was being edited.
    const Ref<Dictionary> editedPointer = edited ? edited->pointerDictionary() : nullptr;
    if (edited)
        setEditing(false, editedPointer);
    // Must be matched by the end call with the same arguments further down; there is no return
    // between the two.
    beginChangeOutlineStructureOnlyLayoutChangedItems(true, false);
    const auto progress = [this](const char* key) {
        if (_outliner_document)
            _outliner_document->setProgressMessage(
                localizedString(QStringLiteral("GUIStrings"), QLatin1String(key)));
    };
    const auto rate = [this](size_t index, size_t count) {
        // Up to 999 items no rate is shown. Above that it is updated about fifty times: with 1000
        // items at every 20th index, the first giving 0.001 and the last, at index 980, giving
        // 0.981.
        if (_outliner_document && count > 999 && (index % std::max<size_t>(1, count / 50)) == 0)
            _outliner_document->setProgressRate(double(index + 1) / double(count));
    };
    progress("Swapping Fields");
    Ref<Array> undoEntries = Array::create();
    for (size_t index = 0; index < targets.size(); ++index) {
        ControllerItem* item = targets[index];
        rate(index, targets.size());
        // Both values are read before either field is written, so the second write does not pick
        // up the result of the first.
        const Value value1 = item->objectForKeyDirectly(KeyValue, field1);
        const Value value2 = item->objectForKeyDirectly(KeyValue, field2);
        // An exchange is skipped if either side is empty, as it would empty the other one.
        if (dontSwapEmpty && mode == 0 && (isEmptyValue(value1) || isEmptyValue(value2)))
            continue;
        // For a copy or move only the source counts: an empty target is still filled, but an empty
        // source does not wipe the target. Without dontSwapEmpty, a nil source does clear it.
        if (dontSwapEmpty && mode != 0 && isEmptyValue(value1))
            continue;
        // Both entries must be taken before the writes below. Skipped items never get here and so
        // add nothing to undo.
        undoEntries->addObject(undoEntryFor(item, field1));
        undoEntries->addObject(undoEntryFor(item, field2));
        if (mode == 1 || mode == 2) {
            // After a copy both fields hold the value, so the target gets an object of its own;
            // otherwise an edit in one field could show in the other.
            setValue(item, field2, value1.deepCopy());
            if (mode == 2)
                setValue(item, field1, Value());
        } else {
            // No copies are needed here, since each value ends up in only one of the two fields.
            setValue(item, field1, value2);
            setValue(item, field2, value1);
        }
        outline().addValueChangedItem(item);
    }
    // One undo action covers all items. The closure holds the entries, and nothing is registered
    // when every item was skipped.
    if (!undoEntries->isEmpty())
        registerUndo([this, undoEntries] { setCellObjectWithPointersAndObjects(undoEntries); });
    progress("Applying Stylesheet");
    // This pass goes over all items of the document, not just the targets, so its progress is
    // measured against their number.
    const std::vector<OutlineItem*>& all = items();
    for (size_t index = 0; index < all.size(); ++index) {
        rate(index, all.size());
        updateStylesheetForSwappedFields(static_cast<ControllerItem*>(all[index]), field1, field2);
    }
    swapFieldForConnectionOfItems(targets, field1, field2);
    endChangeOutlineStructureOnlyLayoutChangedItems(true, false);
    if (_outliner_document)
        _outliner_document->hideProgress();
    // The item is looked up afresh, and editing resumes only if it still exists and is shown.
    if (ControllerItem* again = editedPointer ? itemWithPointer(editedPointer) : nullptr;
        again && again->isShown()) {
        setEditing(true, editedPointer);
        FieldEditor* editor = textview();
        // The stored selection is put back only if the editor really took up this same item and a
        // field has the cursor.
        if (editor && !_cursoredField.isNull() && editor->editingItem() == again) {
            std::vector<Range> ranges;
            // Held: without a stored list the answer is a new one, gone before the loop's body.
            const Ref<Array> stored = again->selectedRangesForIdentifier(_cursoredField);
            for (const Value& range : *stored)
                ranges.push_back(range.toRange());
            editor->setSelectedRangesWithoutScroll(ranges);
        }
    }
    enableFlushWindowIf(flushDisabled);
}

// Exchanges two single cells, which may lie in one item or in two. Clones follow along: each clone
// of item1 gets the value of item2's field, and each clone of item2 that of item1's.
void ControllerDocument::swapFieldOfItemForFieldOfItem(
    const QString& field1, ControllerItem* item1, const QString& field2, ControllerItem* item2)
{
    if (!item1 || !item2 || field1.isEmpty() || field2.isEmpty())
        return;
    const bool flushDisabled = disableFlushWindowIfNeeded();
    ControllerItem* edited = editingItem();
    const Ref<Dictionary> editedPointer = edited ? edited->pointerDictionary() : nullptr;
    if (edited)
        setEditing(false, editedPointer);
    beginChangeOutlineStructureOnlyLayoutChangedItems(true, false);
    const std::vector<ControllerItem*> first = groupOf(item1);
    const std::vector<ControllerItem*> second = item2 == item1 ? first : groupOf(item2);
    Ref<Array> undoEntries = Array::create();
    // Undo covers field1 in the first group and field2 in the second, the only values written
    // below, and is collected before any of them changes.
    for (ControllerItem* member : first)
        undoEntries->addObject(undoEntryFor(member, field1));
    for (ControllerItem* member : second)
        undoEntries->addObject(undoEntryFor(member, field2));
    registerUndo([this, undoEntries] { setCellObjectWithPointersAndObjects(undoEntries); });
    // Taken before either is written: with one item both reads must see the old values.
    const Value value1 = item1->objectForKeyDirectly(KeyValue, field1);
    // For example, one item with "a" in field1 and "b" in field2 has "b" written to field1 first;
    // field2 still gets "a" because value1 was kept.
    const Value value2 = item2->objectForKeyDirectly(KeyValue, field2);
    for (ControllerItem* member : first) {
        // Each member gets its own deep copy, so that clones do not share one value object.
        setValue(member, field1, value2.deepCopy());
        outline().addValueChangedItem(member);
    }
    for (ControllerItem* member : second) {
        setValue(member, field2, value1.deepCopy());
        outline().addValueChangedItem(member);
    }
    for (ControllerItem* member : first)
        updateStylesheetForSwappedFields(member, field1, field2);
    // With a single item the loop above has already restyled both fields.
    if (item2 != item1)
        for (ControllerItem* member : second)
            updateStylesheetForSwappedFields(member, field1, field2);
    std::vector<ControllerItem*> both = first;
    both.insert(both.end(), second.begin(), second.end());
    swapFieldForConnectionOfItems(both, field1, field2);
    endChangeOutlineStructureOnlyLayoutChangedItems(true, false);
    if (ControllerItem* again = editedPointer ? itemWithPointer(editedPointer) : nullptr;
        again && again->isShown())
        setEditing(true, editedPointer);
    enableFlushWindowIf(flushDisabled);
}

// True only for an unlocked document with exactly two selected fields that both lead to existing
// items. A pointer to FieldItem or without a field name is refused.
bool ControllerDocument::canSwapSelectedFields() const
{
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return false;
    if (_selectedFields->count() != 2)
        return false;
    Ref<Dictionary> a = _selectedFields->objectAtIndex(0).toDictionary();
    Ref<Dictionary> b = _selectedFields->objectAtIndex(1).toDictionary();
    if (!a || !b)
        return false;
    const QString fieldA = a->stringForKey(PointerField);
    const QString fieldB = b->stringForKey(PointerField);
    if (fieldA.isEmpty() || fieldB.isEmpty() || fieldA == FieldItem || fieldB == FieldItem)
        return false;
    ControllerItem* itemA = itemWithPointer(a);
    ControllerItem* itemB = itemWithPointer(b);
    if (!itemA || !itemB)
        return false;
    // Two fields of one item, or the same field of two items, may be swapped; the same cell
    // selected twice may not.
    return itemA != itemB || fieldA != fieldB;
}

void ControllerDocument::swapSelectedFields()
{
    // Besides refusing an unsuitable selection, this check guarantees that both dictionaries and
    // both items used below are not null.
    if (!canSwapSelectedFields())
        return;
    Ref<Dictionary> a = _selectedFields->objectAtIndex(0).toDictionary();
    Ref<Dictionary> b = _selectedFields->objectAtIndex(1).toDictionary();
    swapFieldOfItemForFieldOfItem(
        a->stringForKey(PointerField), itemWithPointer(a), b->stringForKey(PointerField), itemWithPointer(b));
    // The name is set after the swap, which is what registers the undo action.
    setUndoActionName(QStringLiteral("Move Fields"));
}

} // namespace ziv
