// Cut and delete: the texts of selected fields, whole items with their subtrees, the values of
// selected columns, the selected custom columns, or comments; and the one operation that empties
// or overwrites the texts of many fields at once, which paste uses too. Each command is one undo
// step.
#include "controller/ControllerDocument.h"

#include "controller/ControllerInternal.h"
#include "controller/SelectionEntries.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelDefaults.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/StringTables.h"
#include "toolbox/TextAttributes.h"

#include <algorithm>
#include <unordered_set>

namespace ziv {

using namespace selection_entries;

namespace {

// A field that names one text of one item.
bool isTextLikeField(const QString& field)
{
    // A null field fails as well. The outline column is excluded because it stands for two texts,
    // the item's text and its comment, as replaceTextsInSelectedColumns spells out.
    return !field.isNull() && field != FieldItem && field != ColumnOutline && field != ColumnSerialNumber
        && field != FieldLabel;
}

bool isLocked(const ControllerItem* item)
{
    return item->boolForKey(KeyLock, FieldItem);
}

bool isBoolField(ControllerItem* item, const QString& field)
{
    return ModelHooks::fieldType(item, field) == QLatin1String("bool");
}

bool isEmptyText(const Ref<AttributedString>& text)
{
    return !text || text->length() == 0;
}

// Whether an entry names an item as a whole rather than one of its texts. Only those make the
// Delete key delete items: selected text cells are emptied, as the Delete command does.
bool selectsWholeItems(const Ref<Array>& entries)
{
    // One such entry decides: two selected cells together with one whole item give true. An entry
    // whose field is the outline column, serial number or label also counts as a whole item.
    for (const Value& value : *entries)
        if (Ref<Dictionary> entry = value.toDictionary(); entry && !isTextLikeField(fieldOrItem(*entry)))
            return true;
    return false;
}

} // namespace

// Tells whether some selected text belongs to an unlocked item. It does not look at bool fields or
// at texts already empty, so replaceTextsInSelectedFields can still find nothing to change and
// return false.
bool ControllerDocument::canHandleSelectedFields() const
{
    const Ref<Array> fields = selectedFieldsIncludingCursor();
    for (const Value& value : *fields) {
        Ref<Dictionary> entry = value.toDictionary();
        if (!entry || !isTextLikeField(fieldOrItem(*entry)))
            continue;
        if (ControllerItem* item = itemWithPointer(entry); item && !isLocked(item))
            return true;
    }
    return false;
}

// The list deleteSelectedItems works from. The commands and canDeleteItems test the same list for
// emptiness, so what they offer matches what would be deleted.
std::vector<ControllerItem*> ControllerDocument::deletableTopItems() const
{
    std::vector<ControllerItem*> items = removeRedundantEntriesFrom(selectedItemsIncludingItemAtCursor());
    excludeTopAndHoist(items);
    return items;
}

// --- Replacing texts ---

bool ControllerDocument::replaceTextsInSelectedFields(const Ref<AttributedString>& text, bool applyStyleSheet)
{
    return replaceTextsInSelectedFields(text, applyStyleSheet, selectedFieldsIncludingCursor());
}

// Gathers one change record per cell, then applies them together with editing suspended, and
// resumes the edit afterwards. A null text empties the cells, a null list changes nothing, and the
// result tells whether there was a change to apply.
bool ControllerDocument::replaceTextsInSelectedFields(
    const Ref<AttributedString>& given, bool applyStyleSheet, const Ref<Array>& fields)
{
    const Ref<AttributedString> text = given ? given : AttributedString::create();
    // Taken once, so the items changed by one command carry the same modification time.
    const QDateTime now = QDateTime::currentDateTime();
    // The edited item keeps the editor's ranges in its field before the new field dictionaries
    // are made from the stored ones, so that they are there to put back.
    FieldEditor* editor = textview();
    ControllerItem* edited = editingItem();
    if (edited && editor && !_cursoredField.isNull()) {
        Ref<Array> ranges = Array::create();
        for (const Range& range : editor->selectedRanges())
            ranges->addObject(Value::range(range));
        edited->setSelectedRanges(ranges, _cursoredField);
    }
    Ref<Array> changes = Array::create();
    std::unordered_set<QString> seen;
    const Ref<Array> list = fields ? fields : Array::create();
    for (const Value& value : *list) {
        Ref<Dictionary> pointer = value.toDictionary();
        const QString field = pointer ? fieldOf(*pointer) : QString();
        if (!isTextLikeField(field))
            continue;
        ControllerItem* item = itemWithPointer(pointer);
        // The same cell can be listed twice, for instance as a selected field and through the
        // cursor. The key of item id and field lets the first entry through and drops later ones.
        if (!item || !seen.insert(entryKey(item->uniqueIdValue(), field)).second)
            continue;
        // Locked items and bool fields are passed over silently; the remaining cells are still
        // changed.
        if (isLocked(item) || isBoolField(item, field))
            continue;
        // Emptying an empty text is no change. If it holds for the whole list, the method returns
        // false and the callers here set no undo name.
        if (text->length() == 0 && isEmptyText(item->attributedStringForIdentifier(field)))
            continue;
        // A copy for each cell, because the style sheet step below writes the attributes of this
        // particular item and field into it.
        Ref<AttributedString> newValue = text->mutableCopy();
        if (applyStyleSheet)
            replaceTextAttributes(item->textAttributesForField(field), *newValue, {0, newValue->length()});
        saveTypographyTextAttributes(*newValue);
        changes->addObject(fieldChangeRecord(item, field, KeyValue, newValue));
        item->setModifiedDate(now);
    }
    // Returning before setEditing(false) leaves a running edit undisturbed when there is nothing
    // to do.
    if (changes->isEmpty())
        return false;

    const bool flushDisabled = disableFlushWindowIfNeeded();
    // With no editor or text storage this is -1, which no real length can equal, so the ranges are
    // not put back below.
    const qsizetype lengthBefore = editor && editor->textStorage() ? editor->textStorage()->length() : -1;
    const Ref<Dictionary> editedPointer = edited ? edited->pointerDictionary() : nullptr;
    // Editing is suspended while the stored texts are replaced, and started again on the new text.
    // The pointer was taken beforehand, so the item can be looked up anew.
    if (edited)
        setEditing(false, editedPointer);
    beginChangeOutlineStructureOnlyLayoutChangedItems(true, false);
    setCellObjectWithPointersAndObjects(changes);
    endChangeOutlineStructureOnlyLayoutChangedItems(true, false);
    if (editedPointer) {
        // Looked up again rather than reusing edited, so that an item no longer found or marked as
        // deleted is not put back into editing.
        ControllerItem* again = itemWithPointer(editedPointer);
        if (again && !again->isDeleted()) {
            setEditing(true, editedPointer);
            // The caret stays where it was when the edited text kept its length.
            if (editor && editor->editingItem() == again && editor->textStorage()
                && editor->textStorage()->length() == lengthBefore && !_cursoredField.isNull()) {
                // setEditing has put the caret at the start. A text of 5 characters replaced by
                // another of 5 gets its ranges back, but one emptied from 5 to 0 does not, as the
                // ranges could lie beyond its end.
                std::vector<Range> ranges;
                const Ref<Array> stored = again->selectedRangesForIdentifier(_cursoredField);
                for (const Value& range : *stored)
                    ranges.push_back(range.toRange());
                editor->setSelectedRangesWithoutScroll(ranges);
            }
        }
    }
    if (ControllerItem* cursorItem = itemAtCursor())
        makeItemVisible(cursorItem);
    // The find marks lay over the old texts.
    refreshDrawing();
    enableFlushWindowIf(flushDisabled);
    return true;
}

// Turns the selected columns into field names. It walks the visible columns, so a selected but
// hidden one is left out.
bool ControllerDocument::replaceTextsInSelectedColumns(const Ref<AttributedString>& text)
{
    QStringList fields;
    for (const QString& identifier : columnManager().visibleColumnsIdentifiers()) {
        if (!_selectedColumnIdentifiers->containsKey(identifier))
            continue;
        // The outline column shows text and comment together, so it yields two fields. Outline and
        // tag selected give three: FieldText, FieldComment and ColumnTag.
        if (identifier == ColumnOutline) {
            fields.append(FieldText);
            fields.append(FieldComment);
        } else {
            fields.append(identifier);
        }
    }
    if (fields.isEmpty())
        return false;
    return replaceTextsInSelectedColumns(text, fields);
}

// Covers the given fields in the whole of items(), whatever rows are selected. With 3 items, one
// of them locked, and 2 fields, at most 4 records result. The text goes in as given, without the
// style sheet step of the field version.
bool ControllerDocument::replaceTextsInSelectedColumns(
    const Ref<AttributedString>& given, const QStringList& fields)
{
    const Ref<AttributedString> text = given ? given : AttributedString::create();
    const QDateTime now = QDateTime::currentDateTime();
    Ref<Array> changes = Array::create();
    for (const QString& field : fields) {
        for (OutlineItem* outlineItem : items()) {
            auto* item = static_cast<ControllerItem*>(outlineItem);
            if (isLocked(item) || isBoolField(item, field))
                continue;
            if (text->length() == 0 && isEmptyText(item->attributedStringForIdentifier(field)))
                continue;
            changes->addObject(fieldChangeRecord(item, field, KeyValue, text->mutableCopy()));
            item->setModifiedDate(now);
        }
    }
    // As in the field version, false means that no cell needed changing, and callers then leave
    // the undo name alone.
    if (changes->isEmpty())
        return false;
    const bool flushDisabled = disableFlushWindowIfNeeded();
    beginChangeOutlineStructureOnlyLayoutChangedItems(true, false);
    setCellObjectWithPointersAndObjects(changes);
    endChangeOutlineStructureOnlyLayoutChangedItems(true, false);
    if (ControllerItem* cursorItem = itemAtCursor())
        makeItemVisible(cursorItem);
    refreshDrawing();
    enableFlushWindowIf(flushDisabled);
    return true;
}

// --- Deleting items ---

void ControllerDocument::deleteSelectedItems()
{
    std::vector<ControllerItem*> items = deletableTopItems();
    if (items.empty())
        return;
    if (preference("global.warnBeforeDeleteItem")) {
        // These are the topmost items of the selection, so one with a child takes at least one
        // further item with it.
        const bool withDescendants = std::any_of(
            items.begin(), items.end(), [](ControllerItem* item) { return item->child() != nullptr; });
        // With the second preference on, deleting childless items asks nothing; with it off, the
        // question comes for them too.
        if (!preference("global.onlyWarnWhenItemHasDescendants") || withDescendants) {
            ClipboardServices* services = clipboardServices();
            const QString table = QStringLiteral("GUIStrings");
            // Without clipboard services nobody can be asked, and the deletion counts as
            // confirmed.
            const bool confirmed = !services
                || services->confirmDeletion(
                    localizedString(table, QStringLiteral("Do you want to delete the selected items?")),
                    localizedString(table, QStringLiteral("Delete")),
                    localizedString(table, QStringLiteral("Cancel")));
            if (services)
                services->orderWindowFront();
            if (!confirmed)
                return;
        }
    }
    const bool flushDisabled = disableFlushWindowIfNeeded();
    // Placed after the question, so that cancelling leaves a running edit as it was.
    endEditingForStructureChange();

    // Where the text cursor goes afterwards, found while the rows are still there.
    auto displayedIndex = [this](ControllerItem* item) -> qsizetype {
        // The item's own number is trusted only if that slot of the displayed rows really holds
        // the item. An item that is not displayed, or whose number is out of date, gives -1.
        const int index = item->visibleSerialNumber();
        return index >= 0 && size_t(index) < _displayedItemsArray.size()
                && _displayedItemsArray[size_t(index)] == item
            ? index
            : -1;
    };
    ControllerItem* above = nullptr;
    ControllerItem* below = nullptr;
    // Index 0 is excluded along with -1, since the first row has nothing above it.
    if (const qsizetype first = displayedIndex(items.front()); first > 0)
        above = _displayedItemsArray[size_t(first - 1)];
    if (const qsizetype last = displayedIndex(items.back()); last >= 0) {
        const int level = items.back()->indentLevel();
        // Deeper rows directly after the last item are its descendants and go with it. With levels
        // 2, 3, 3, 2 and the last item in the first of these rows, the two at level 3 are skipped
        // and the fourth row is taken.
        for (size_t i = size_t(last) + 1; i < _displayedItemsArray.size(); ++i)
            if (_displayedItemsArray[i]->indentLevel() <= level) {
                below = _displayedItemsArray[i];
                break;
            }
    }

    const std::vector<ControllerItem*> doomed = deleteItems(items);
    // The cursor must not stay on an item that goes, nor inside one.
    if (ControllerItem* cursorItem = itemAtCursor()) {
        const bool goes = std::any_of(doomed.begin(), doomed.end(), [cursorItem](ControllerItem* item) {
            // The climb starts at the cursor item itself, so one loop covers both cases: the
            // cursor on a deleted item and the cursor somewhere beneath one.
            for (OutlineItem* it = cursorItem; it; it = it->parentStored())
                if (it == item)
                    return true;
            return false;
        });
        // Cleared while the item can still be looked up. The cursored field is kept, so
        // changeActiveTextTo below lands in the same column of the neighbouring row.
        if (goes)
            setCursoredItemPointer(nullptr, false);
    }
    // The items as pointers to them would find them: those registered here. A pointer made for
    // each item only to be looked up again cost a deletion of 100,000 items a dictionary and a
    // lookup for each.
    std::vector<ControllerItem*> found(doomed.size());
    // Unregistered items become null in place, which keeps this list as long as doomed and in the
    // same order.
    std::transform(doomed.begin(), doomed.end(), found.begin(),
        [this](ControllerItem* item) { return outline().isRegistered(item) ? item : nullptr; });
    beginChangeOutlineStructureOnlyLayoutChangedItems(true, true);
    deleteMultipleItemsFound(found);
    endChangeOutlineStructureOnlyLayoutChangedItems(true, true);

    // A neighbour chosen earlier may be among the deleted rows when several separate items were
    // selected, so it is tested again. The row above is preferred, then the one below.
    auto alive = [](ControllerItem* item) { return item && !item->isDeleted(); };
    if (alive(above))
        changeActiveTextTo(above);
    else if (alive(below))
        changeActiveTextTo(below);
    if (!_selectedObjects->isEmpty()) {
        Ref<Array> shown = displayedSelectedObjects();
        // Selected objects that are no longer displayed are dropped. The counts are compared
        // first, so an unchanged selection does not add an undo step.
        if (shown->count() < _selectedObjects->count())
            setSelectedObjectsWithUndo(shown);
    }
    enableFlushWindowIf(flushDisabled);
}

// --- Commands ---

namespace {
bool removableColumnsSelected(const Ref<Dictionary>& selected)
{
    // The outline column cannot be removed, so selected alone it gives false. Keys are unique, so
    // two or more selected columns include at least one other: outline with tag gives true, and so
    // does tag alone.
    return selected->count() >= 2 || (selected->count() == 1 && !selected->containsKey(ColumnOutline));
}
} // namespace

void ControllerDocument::doCut()
{
    // Nothing is removed from a locked document, whatever sent the command.
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return;
    // The first kind that applies wins: texts, then items, then columns. Each branch copies before
    // it removes, since afterwards there would be nothing left to copy.
    if (canHandleSelectedFields()) {
        doCopy();
        replaceTextsInSelectedFields(AttributedString::create(), false);
    } else if (!deletableTopItems().empty()) {
        doCopy();
        deleteSelectedItems();
    } else if (removableColumnsSelected(_selectedColumnIdentifiers)) {
        doCopy();
        removeColumn();
    } else {
        // Leaves before the undo action is named, as nothing was cut.
        return;
    }
    setUndoActionName(QStringLiteral("Cut"));
}

// Takes the same order as doCut, without the copy. The document lock is covered by canCutDelete.
void ControllerDocument::doDelete()
{
    if (!canCutDelete())
        return;
    if (canHandleSelectedFields()) {
        if (replaceTextsInSelectedFields(AttributedString::create(), false))
            setUndoActionName(QStringLiteral("Delete"));
    } else if (!deletableTopItems().empty()) {
        deleteSelectedItems();
        setUndoActionName(QStringLiteral("Delete"));
    } else if (removableColumnsSelected(_selectedColumnIdentifiers)) {
        removeColumn();
        setUndoActionName(QStringLiteral("Delete"));
    }
}

// The Delete key ranks the selection differently from doDelete: columns come first, then whole
// items or rows, then texts.
void ControllerDocument::deleteWithKey()
{
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return;
    if (!_selectedColumnIdentifiers->isEmpty()) {
        // The key empties the cells of selected columns and keeps the columns themselves; removing
        // a column is left to doCut and doDelete.
        if (replaceTextsInSelectedColumns(AttributedString::create()))
            setUndoActionName(QStringLiteral("Delete"));
    } else if (selectsWholeItems(_selectedFields) || !_selectedRows.empty()) {
        deleteItem();
    } else if (canHandleSelectedFields()) {
        // The key empties no more than the Delete command would: the fields of the hoisted item
        // (or of the top item) alone stay, as the command's disabled menu item promises.
        if (!canCutDelete()) {
            if (_outliner_document)
                _outliner_document->beep();
        } else if (replaceTextsInSelectedFields(AttributedString::create(), false)) {
            setUndoActionName(QStringLiteral("Delete"));
        }
    } else {
        // Reached with no column, row, whole item or usable text selected, for example when the
        // cursor's item is locked. deleteItem then decides whether there is an item to delete.
        deleteItem();
    }
}

void ControllerDocument::deleteItem()
{
    // Tests lock and list itself, so it can be called directly as well as from deleteWithKey, and
    // sets no undo name when there is nothing to delete.
    if ((_outliner_document && _outliner_document->isDocumentLocked()) || deletableTopItems().empty())
        return;
    deleteSelectedItems();
    setUndoActionName(QStringLiteral("Delete"));
}

void ControllerDocument::deleteComment()
{
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return;
    // A selected outline column means the comments of the whole document. This branch returns even
    // if they were all empty, instead of falling back to the selected items.
    if (_selectedColumnIdentifiers->containsKey(ColumnOutline)) {
        if (replaceTextsInSelectedColumns(AttributedString::create(), QStringList {FieldComment}))
            setUndoActionName(QStringLiteral("Delete"));
        return;
    }
    Ref<Array> pointers = Array::create();
    for (ControllerItem* item : removeRedundantEntriesFrom(selectedItemsIncludingItemAtCursor())) {
        if (isLocked(item) || isBoolField(item, FieldComment))
            continue;
        if (isEmptyText(item->attributedStringForIdentifier(FieldComment)))
            continue;
        Ref<Dictionary> pointer = item->pointerDictionary();
        // Naming the comment field turns the item's pointer into an entry for that one text, the
        // form replaceTextsInSelectedFields expects.
        pointer->setObject(FieldComment, PointerField);
        pointers->addObject(pointer);
    }
    // If no item had a comment, the list is empty, the call returns false and no undo name is set.
    if (replaceTextsInSelectedFields(AttributedString::create(), false, pointers))
        setUndoActionName(QStringLiteral("Delete"));
}

// --- Validators ---

bool ControllerDocument::canCutDelete() const
{
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return false;
    const std::vector<ControllerItem*> tops
        = removeRedundantEntriesFrom(selectedItemsIncludingItemAtCursor());
    // A single top item may not go if it is the hoisted item or, without hoisting, the root. Two
    // or more pass this test; deletableTopItems does its own exclusion when the deletion runs.
    if (tops.size() == 1) {
        ControllerItem* hoisted = hoistedItem();
        if (hoisted ? tops.front() == hoisted : tops.front() == rootItem())
            return false;
    }
    if (!tops.empty())
        return true;
    // Reached when no item is selected or under the cursor; then usable texts or removable columns
    // can still enable the command.
    if (canHandleSelectedFields())
        return true;
    return removableColumnsSelected(_selectedColumnIdentifiers);
}

bool ControllerDocument::canDeleteItems() const
{
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return false;
    if (FieldEditor* editor = textview(); editor && editor->editingItem()) {
        const std::vector<Range> ranges = editor->selectedRanges();
        // A bare caret in the edited text answers yes at once. Without this the cursor's own field
        // would make canHandleSelectedFields true below and the answer no. A real text selection
        // gets no such exception.
        if (ranges.size() == 1 && ranges.front().length == 0)
            return true;
    }
    // Selected texts and columns have their own commands, so whole items are not offered for
    // deletion beside them.
    if (canHandleSelectedFields() || !_selectedColumnIdentifiers->isEmpty())
        return false;
    return !deletableTopItems().empty();
}

bool ControllerDocument::canDeleteComment() const
{
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return false;
    // Asks whether there is something to look at, not whether a comment exists; deleteComment
    // finds that out and does nothing if they are empty.
    return _selectedColumnIdentifiers->containsKey(ColumnOutline) || !_selectedItems.empty()
        || itemAtCursor();
}

} // namespace ziv
