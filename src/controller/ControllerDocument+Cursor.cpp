// The object cursor (the item and field where keyboard commands act), the start and end of text
// editing in the single field editor, and the memory of the field edited last.
#include "controller/ControllerDocument.h"

#include "controller/ControllerInternal.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserEvent.h"
#include "platform/text/AttributedString.h"
#include "toolbox/NotificationBus.h"

namespace ziv {

namespace {
const QString kEditable = QStringLiteral("editable");

// A null string means "no field" here and must stay distinct from an empty one. Qt's == treats the
// two as equal, so null is tested first: null against "" gives false, null against null gives
// true.
bool sameField(const QString& a, const QString& b)
{
    return a.isNull() ? b.isNull() : (!b.isNull() && a == b);
}
} // namespace

// --- Cursor ---

ControllerItem* ControllerDocument::itemAtCursor() const
{
    // The cursor is kept as a pointer dictionary and looked up anew on each call. A null result
    // therefore means either no cursor or a pointer that currently leads to no item, and callers
    // have to test for it.
    return _cursoredItemDict ? itemWithPointer(_cursoredItemDict) : nullptr;
}

// Moves the cursor to another item and leaves the field alone. A null pointer removes the cursor;
// focus also brings the new item into view.
void ControllerDocument::setCursoredItemPointer(const Ref<Dictionary>& pointer, bool focus)
{
    // A pointer that finds no item is refused before anything is registered or redrawn, so a stale
    // one leaves the old cursor in place. Null passes this test on purpose, because it is the
    // request to clear.
    if (pointer && !itemWithPointer(pointer))
        return;
    ControllerItem* oldItem = itemAtCursor();
    // With no cursor before, the inverse is "no cursor": an empty pointer would name no item and
    // do nothing, so undoing the first placement would leave the cursor and lose the redo.
    const Ref<Dictionary> previous = _cursoredItemDict ? _cursoredItemDict->mutableCopy() : nullptr;
    // The inverse calls this same method, which registers again while undoing, and that is what
    // provides the redo. It has to capture the old pointer before the next line overwrites it.
    registerCursorUndo([this, previous, focus] { setCursoredItemPointer(previous, focus); });
    _cursoredItemDict = pointer;
    if (oldItem)
        displayInItem(oldItem, _cursoredField);
    // Looked up after the pointer has changed, so old and new item are both redrawn against the
    // new cursor position.
    ControllerItem* newItem = itemAtCursor();
    if (newItem) {
        displayInItem(newItem, _cursoredField);
        if (focus)
            makeItemVisible(newItem);
    }
    if (documentAttributes()->boolForKey(QStringLiteral("window.show_connection"))) {
        // Connection lines start at the status indicator: refresh a tall strip there so the
        // lines at the old and the new cursor position are drawn again.
        ControllerItem* item = newItem ? newItem : oldItem;
        // When the cursor was just removed there is no new item, so the strip is placed at the old
        // one.
        if (OutlineLayout* layout = outlineLayout(); layout && item) {
            const QRectF indicator = layout->statusIndicatorFrame(item);
            const QRectF frame = layout->itemFrame(item);
            // The strip is 70 wide and reaches 1000 above and below the top of the indicator. With
            // an item frame at y 500 and an indicator at y 4 inside it, it runs from -496 to 1504.
            displayInRectInAllViews(
                QRectF(layout->frontColumnsWidth() + indicator.right(), frame.y() + indicator.y() - 1000.0, 70.0, 2000.0));
        }
    }
    postNotification(ZiVItemAtCursorChangeNotification);
    postNotification(ZiVObjectAtCursorChangeNotification);
}

// Moves the cursor to another field of the same item. Unlike the item setter, it returns early on
// an unchanged value, so repeating a call adds no undo entry and posts no notification.
void ControllerDocument::setCursoredField(const QString& field)
{
    if (sameField(field, _cursoredField))
        return;
    ControllerItem* item = itemAtCursor();
    const QString previous = _cursoredField;
    registerCursorUndo([this, previous] { setCursoredField(previous); });
    // A field without a column dictionary is stored as null, that is, as no field. Callers must
    // read _cursoredField afterwards instead of assuming that their argument was taken over.
    _cursoredField = !field.isNull() && columnManager().columnsDictionaryForField(field) ? field : QString();
    displayInItem(item, previous);
    displayInItem(itemAtCursor(), _cursoredField);
    postNotification(ZiVFieldAtCursorChangeNotification);
    postNotification(ZiVObjectAtCursorChangeNotification);
}

// Clears the item, the field and the editing memory. The two setters register their own inverses,
// so undo brings item and field back; the memory of the last edit is dropped for good.
void ControllerDocument::hideObjectCursor()
{
    setCursoredItemPointer(nullptr, false);
    setCursoredField(QString());
    clearPreviousEditingItemAndField();
    if (_outliner_document) {
        _outliner_document->validatePanelButtons();
        _outliner_document->setBaseSplitViewNeedsDisplay();
    }
}

// --- Text editing ---

void ControllerDocument::changeActiveTextTo(ControllerItem* item)
{
    changeActiveTextTo(item, _cursoredField, false);
}

// Ends the running edit, moves the cursor to the given item and field, and then either starts
// editing there or leaves the cell merely under the cursor. A null item ends editing and removes
// the cursor.
void ControllerDocument::changeActiveTextTo(ControllerItem* item, const QString& field, bool forceEditText)
{
    _isMultiLevelItemsSelected = false;
    if (item) {
        // Asking for the text already being edited changes nothing, which keeps the caret where it
        // is. Going on would end the edit and restart it with the caret at the beginning.
        if (editingItem() == item && !_cursoredField.isNull() && !field.isNull() && field == _cursoredField)
            return;
        if (!item->isShown())
            return;
    }
    // The early returns all lie above this line. One added further down would skip
    // enableFlushWindowIf at the end of the method.
    const bool flushDisabled = disableFlushWindowIfNeeded();
    // Editing has to end while _cursoredField still names the edited field: setEditingWoUndo
    // stores the editor's ranges under that name, so moving the field first would file them under
    // the wrong one.
    if (ControllerItem* edited = editingItem())
        setEditing(false, edited->pointerDictionary());
    if (item)
        setCursoredItemPointer(item->pointerDictionary(), true);
    else
        setCursoredItemPointer(nullptr, false);
    if (!sameField(field, _cursoredField))
        setCursoredField(field);

    // Tested again because setCursoredField turns a field without a column into null, and then
    // there is no cell to edit.
    if (item && !_cursoredField.isNull()) {
        bool edit = true;
        const EventState& event = CurrentEvent::state();
        if (event.isRepeatingKeyDown()) {
            // A held arrow key moves the cursor without setting up the field editor on every
            // item; the configurer brings the editor back once the key is released.
            ++_numberOfKeyRepeats;
            if (_outliner_document)
                if (FontConfigurer* configurer = _outliner_document->fontConfigurer())
                    configurer->setNeedsReactivateTextView();
            edit = false;
        } else {
            _numberOfKeyRepeats = 0;
            const QString type = ModelHooks::fieldType(item, _cursoredField);
            Ref<Dictionary> column = columnManager().columnsDictionaryForField(_cursoredField);
            // Either lock is enough: that of the whole document or that of this item.
            const bool locked = (_outliner_document && _outliner_document->isDocumentLocked())
                || item->boolForKey(KeyLock, FieldItem);
            // forceEditText lifts three of these bars: selected fields, button cells and the tag
            // column. Locks, the outline column, bool cells, the checkbox column and columns not
            // marked editable refuse editing even when forced.
            if (locked || (!_selectedFields->isEmpty() && !forceEditText) || field == ColumnOutline
                || type == QStringLiteral("bool") || !column || !column->boolForKey(kEditable)
                || _cursoredField == ColumnCheckbox || (type == QStringLiteral("button") && !forceEditText)
                || (_cursoredField == ColumnTag && !forceEditText))
                edit = false;
        }
        if (edit) {
            setEditing(true, item->pointerDictionary());
        } else {
            // With no edit started here, the older memory is dropped; otherwise
            // reactivatePreviousEditingText could later pull the cursor back to a text the user
            // has left.
            clearPreviousEditingItemAndField();
            setNeedsReloadFontConfigurerText();
            if (_outliner_document)
                _outliner_document->enableKeyboardNavigationIfNeeded();
        }
    }
    enableFlushWindowIf(flushDisabled);
    if (_outliner_document)
        _outliner_document->validatePanelButtons();
}

// The undoable switch for editing. Its inverse is the same call with the flag turned round, so
// undoing a start ends the edit and undoing an end starts it again.
void ControllerDocument::setEditing(bool editing, const Ref<Dictionary>& pointer)
{
    ControllerItem* item = itemWithPointer(pointer);
    if (!item)
        return;
    // There is one field editor, so a running edit ends first, through this method and with its
    // own undo entry. Undo then runs backwards: the new edit ends before the old one resumes.
    if (editing)
        if (ControllerItem* edited = editingItem())
            setEditing(false, edited->pointerDictionary());
    const Ref<Dictionary> held = pointer;
    registerCursorUndo([this, editing, held] { setEditing(!editing, held); });
    UndoManager* manager = undoManager();
    // A replayed start restores the selection stored in the item; a fresh one puts the caret at
    // the beginning.
    const bool replaying = manager && (manager->isUndoing() || manager->isRedoing());
    setEditingWoUndo(editing, item, replaying);
    if (editing)
        _rangeSelDir = 0;
    if (_outliner_document)
        _outliner_document->validatePanelButtons();
}

// Attaches the field editor to an item or detaches it, without registering undo. The selection
// survives in the item: ending an edit stores the ranges under the cursored field, and a start
// with withSelection reads them back.
void ControllerDocument::setEditingWoUndo(bool editing, ControllerItem* item, bool withSelection)
{
    if (!item || !item->isShown())
        return;
    FieldEditor* editor = textview();
    if (editing) {
        Ref<Array> saved = _cursoredField.isNull() ? Array::create() : item->selectedRangesForIdentifier(_cursoredField);
        if (editor) {
            editor->setEditingItem(item);
            // For a folded item the start of the first range decides. With 12 glyphs on the first
            // line, a range starting at 30 sends the caret to 0, while one starting at 12 is kept.
            if (withSelection) {
                std::vector<Range> ranges;
                for (const Value& value : *saved)
                    ranges.push_back(value.toRange());
                // A folded item shows its first line only: a selection beyond it would be out of
                // sight, so the caret goes to the start instead.
                if (item->boolForKey(kFold, FieldItem) && !ranges.empty()
                    && ranges.front().location > editor->glyphCountOfFirstLine())
                    editor->setSelectedRangeWithoutScroll({0, 0});
                else
                    editor->setSelectedRangesWithoutScroll(ranges);
            } else {
                editor->setSelectedRangeWithoutScroll({0, 0});
            }
        }
        if (_outliner_document)
            _outliner_document->validatePanelButtons();
    } else {
        // The ranges must be read before setEditingItem(nullptr) below detaches the editor from
        // this item.
        if (editor && !_cursoredField.isNull()) {
            Ref<Array> ranges = Array::create();
            for (const Range& range : editor->selectedRanges())
                ranges->addObject(Value::range(range));
            item->setSelectedRanges(ranges, _cursoredField);
        }
        if (editor)
            editor->setEditingItem(nullptr);
        if (_outliner_document && documentAttributes()->integerForKey(QStringLiteral("comment.display_mode")) == 0
            && _outliner_document->isCurrentEventInNoteView())
            clickNotePaneForItem(item);
    }
    if (_outliner_document && !_outliner_document->drawingBaseViews().empty()) {
        displayInItem(item, _cursoredField);
        // Clones are redrawn along with the item. The list may contain the item itself, which has
        // just been redrawn and is skipped.
        for (CloneItem* clone : item->cloneItems())
            if (clone != item)
                displayInItem(static_cast<ControllerItem*>(clone), _cursoredField);
    }
}

// Swaps the typing attributes and registers the previous ones, copied, as the inverse. If the
// editor had none, undo sets an empty dictionary rather than null.
void ControllerDocument::setTypingAttributeWithUndo(const Ref<Dictionary>& attributes)
{
    FieldEditor* editor = textview();
    if (!editor)
        return;
    Ref<Dictionary> current = editor->typingAttributes();
    const Ref<Dictionary> previous = current ? current->mutableCopy() : Dictionary::create();
    registerCursorUndo([this, previous] { setTypingAttributeWithUndo(previous); });
    editor->setTypingAttributes(attributes);
}

// Inserts with the text attributes of the item's field and then hands keyboard focus to the font
// configurer. The edit itself is not ended here: setEditing is not called.
void ControllerDocument::insertStringToTextViewAndDeactivate(const QString& string)
{
    FieldEditor* editor = textview();
    ControllerItem* item = editor ? editor->editingItem() : nullptr;
    if (!item)
        return;
    Ref<Dictionary> attributes = item->textAttributesForField(_cursoredField);
    editor->insertAttributedString(AttributedString::create(string, attributes ? attributes->mutableCopy() : nullptr));
    if (_outliner_document)
        _outliner_document->makeFontConfigurerFirstResponder();
}

// --- Previous-editing memory ---

void ControllerDocument::savePreviousEditingItemAndField()
{
    // Clearing first means that a call without a running edit leaves the memory empty instead of
    // keeping an older entry.
    clearPreviousEditingItemAndField();
    ControllerItem* item = editingItem();
    if (!item)
        return;
    _prevousEditingItemDict = item->pointerDictionary();
    if (!_cursoredField.isNull())
        _prevousEditingField = _cursoredField;
}

void ControllerDocument::clearPreviousEditingItemAndField()
{
    _prevousEditingItemDict = nullptr;
    _prevousEditingField = QString();
}

// Resumes the remembered edit with its selection but without scrolling. If the item is hidden now,
// for example inside a collapsed parent, the nearest shown ancestor takes its place.
void ControllerDocument::reactivatePreviousEditingText()
{
    if (!_prevousEditingItemDict)
        return;
    // A selection made in the meantime wins, and the memory is dropped so that a later call does
    // not resume the edit either.
    if (!_selectedObjects->isEmpty()) {
        clearPreviousEditingItemAndField();
        return;
    }
    ControllerItem* item = itemWithPointer(_prevousEditingItemDict);
    if (!item)
        return;
    if (!item->isShown()) {
        // An item without a stored parent may hang on another as an attribute, so the climb tries
        // both links at each step. If no ancestor is shown, item stays hidden and
        // changeActiveTextTo returns without moving the cursor.
        OutlineItem* up = item->parentStored() ? item->parentStored() : item->attributeParentStored();
        while (up && !static_cast<ControllerItem*>(up)->isShown())
            up = up->parentStored() ? up->parentStored() : up->attributeParentStored();
        if (up)
            item = static_cast<ControllerItem*>(up);
    }
    // Kept aside: the edit that starts clears the memory (the field editor does so).
    const QString field = _prevousEditingField;
    // Must be reset at the end of the method; a return placed in between would leave scrolling
    // inhibited.
    _inhibitScrolling = true;
    if (!field.isNull())
        changeActiveTextTo(item, field, false);
    else
        changeActiveTextTo(item);
    // changeActiveTextTo starts a fresh edit with the caret at 0, so the stored ranges are put
    // back afterwards.
    FieldEditor* editor = textview();
    if (editor && editor->editingItem() && !_cursoredField.isNull()) {
        std::vector<Range> ranges;
        // Held: without a stored list the answer is a new one, gone before the loop's body.
        const Ref<Array> stored = editor->editingItem()->selectedRangesForIdentifier(_cursoredField);
        for (const Value& value : *stored)
            ranges.push_back(value.toRange());
        editor->setSelectedRangesWithoutScroll(ranges);
    }
    _inhibitScrolling = false;
}

// Scrolling comes after the edit is resumed, since reactivatePreviousEditingText inhibits it while
// it runs. Without an edited item, the first selected item is scrolled into view instead.
void ControllerDocument::reactivateAndShowPreviousFocusedItem()
{
    reactivatePreviousEditingText();
    FieldEditor* editor = textview();
    if (editor && editor->editingItem()) {
        makeItemVisible(editor->editingItem());
        editor->scrollRangeToVisible(editor->selectedRange());
        return;
    }
    if (_selectedItems.empty() || !_outliner_document)
        return;
    OutlineLayout* layout = outlineLayout();
    if (DrawingView* view = _outliner_document->focusedBaseView(); view && layout)
        view->scrollRectToVisible(layout->itemFrame(_selectedItems.front()));
}

} // namespace ziv
