// The add commands: one new empty item beside, below or above the item at the cursor, with the
// user typing in it at once; and the two Services that put outside text into the outline.
#include "controller/ControllerDocument.h"

#include "controller/ControllerInternal.h"
#include "controller/StructureSupport.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelDefaults.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "toolbox/TextAttributes.h"

namespace ziv {

using namespace structure_support;

// Makes one new item at a place relative to the cursor item, moves the editor into it and
// registers the undo that deletes it. The add commands differ only in the mode they hand to
// addItemInMode: 1 is below the cursor item, 2 inside it, 3 above it, 4 beside its parent.
// addNewItem picks between typing a newline, starting an empty outline, and calling addChild or
// addLower. addItemInMode itself tests only for a cursor item; lock and hoist limits are answered
// by the canAdd methods. Outside text first moves the cursor to the outline's end, adds an item
// there and inserts into what the editor then edits.
void ControllerDocument::addItemInMode(int mode, const QString& undoKey)
{
    ControllerItem* cursorItem = itemAtCursor();
    Ref<Array> created = Array::create();
    if (!cursorItem)
        return;
    deselectAllObjects();
    const bool flushDisabled = disableFlushWindowIfNeeded();
    FieldEditor* editor = textview();
    // Copied while the editor is still in the old item; once it moves, its typing attributes are
    // no longer those the user was typing with.
    Ref<Dictionary> typing;
    if (editor && editor->editingItem())
        if (Ref<Dictionary> current = editor->typingAttributes())
            typing = current->mutableCopy();

    // Adding a child opens a collapsed parent, whose other children's rows come with it.
    const bool oneRow = mode == 1 || mode == 3 || mode == 4
        || (mode == 2 && (!cursorItem->child() || cursorItem->boolForKey(kExpand, FieldItem)));
    beginChangeOutlineStructureOnlyLayoutChangedItems(false, true);
    ControllerItem* item = addItemTo(cursorItem, created, mode);
    registerUndo([this, created] { deleteMultipleItems(created); });
    // Set before the end call so that it is in place while that runs. Opening a collapsed parent
    // with three children brings four rows, so it stays null there although created holds one
    // item.
    _singleInsertedItem = oneRow && created->count() == 1 ? item : nullptr;
    endChangeOutlineStructureOnlyLayoutChangedItems(true, true);

    if (item) {
        // Reads _cursoredField when called, so call it after changeActiveTextTo. It fills a copy,
        // which keeps the line breaking mode out of the item's own attributes.
        auto ownAttributes = [&] {
            Ref<Dictionary> own = item->textAttributesForField(_cursoredField);
            Ref<Dictionary> attributes = own ? own->mutableCopy() : Dictionary::create();
            setLineBreakingModeToTextAttributes(attributes);
            return attributes;
        };
        if (_cursoredField == FieldComment) {
            changeActiveTextTo(item, FieldText);
            if (editor) {
                editor->setSelectedRange({0, 0});
                editor->setTypingAttributes(ownAttributes());
            }
        } else {
            if (_cursoredField.isNull() || _cursoredField == FieldItem || _cursoredField == ColumnOutline)
                changeActiveTextTo(item, FieldText);
            else
                changeActiveTextTo(item);
            // The field editor has the keys exactly when it edits the new item.
            if (editor && editor->editingItem() == item) {
                editor->setSelectedRange({0, 0});
                Ref<Dictionary> own = item->textAttributesForField(_cursoredField);
                // Only a sibling directly below or above carries on the style being typed; a child
                // or a parent's sibling starts with its own attributes. When the two sets are
                // equal, the extra layout is spared.
                if ((mode == 1 || mode == 3) && typing && preference("global.inheritTextAttributesOfPreviousSibling")
                    && !isEqualTextAttributes(typing, own)) {
                    editor->setTypingAttributes(typing);
                    if (_outliner_document)
                        _outliner_document->recalculateOutlineLayoutWithItems({item});
                } else {
                    editor->setTypingAttributes(ownAttributes());
                }
            }
        }
    }
    enableFlushWindowIf(flushDisabled);
    setUndoActionName(undoKey);
}

void ControllerDocument::addChild()
{
    addItemInMode(2, QStringLiteral("Add Child"));
}

void ControllerDocument::addLower()
{
    addItemInMode(1, QStringLiteral("Add Lower Sibling"));
}

void ControllerDocument::addUpper()
{
    addItemInMode(3, QStringLiteral("Add Upper Sibling"));
}

void ControllerDocument::addParent()
{
    addItemInMode(4, QStringLiteral("Add Parent's Sibling"));
}

// The order of the tests matters: the lock comes first, so that not even a newline gets in, then
// the comment and speaker's note editors, where the command means a new line and not a new item.
void ControllerDocument::addNewItem()
{
    ControllerItem* cursorItem = itemAtCursor();
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return;
    FieldEditor* editor = textview();
    if (cursorItem && editor && editor->editingItem() == cursorItem && _cursoredField == FieldComment) {
        editor->insertNewline();
        return;
    }
    if (_outliner_document)
        if (FieldEditor* notes = _outliner_document->keySpeakersNoteTextView()) {
            notes->insertNewline();
            return;
        }
    ControllerItem* top = rootItem();
    if (!cursorItem) {
        // Without a cursor, an item is made only as the root's first child; an outline that has
        // items is left alone.
        if (!top || top->child())
            return;
        Ref<Array> created = Array::create();
        beginChangeOutlineStructureOnlyLayoutChangedItems(false, true);
        ControllerItem* item = addItemTo(top, created, 2);
        registerUndo([this, created] { deleteMultipleItems(created); });
        endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
        if (item) {
            if (_cursoredField == FieldComment)
                changeActiveTextTo(item, FieldText);
            else
                changeActiveTextTo(item);
            // Unless the editor has reached the new item, setting these would alter the typing of
            // some other text.
            if (editor && editor->editingItem() == item) {
                editor->setSelectedRange({0, 0});
                Ref<Dictionary> own = item->textAttributesForField(_cursoredField);
                Ref<Dictionary> attributes = own ? own->mutableCopy() : Dictionary::create();
                setLineBreakingModeToTextAttributes(attributes);
                editor->setTypingAttributes(attributes);
            }
        }
        setUndoActionName(QStringLiteral("Add Child"));
        return;
    }
    // The root cannot have a sibling, so it gets a child. With the preference on, an expanded item
    // with children does too; a collapsed or childless one gets a sibling below.
    if (cursorItem == top
        || (preference("global.contextDependentAddNewItem") && cursorItem->child() && isExpanded(cursorItem)))
        addChild();
    else
        addLower();
}

bool ControllerDocument::canAddChild() const
{
    ControllerItem* item = itemAtCursor();
    if (!item || (_outliner_document && _outliner_document->isDocumentLocked()))
        return false;
    return !item->isAttributeItem() && !item->noChildren();
}

bool ControllerDocument::canAddItem() const
{
    ControllerItem* item = itemAtCursor();
    if (!item || item == rootItem() || (_outliner_document && _outliner_document->isDocumentLocked()))
        return false;
    if (_hoistHistoryArray->isEmpty())
        return item->indentLevel() >= 1;
    return item != hoistedItem();
}

bool ControllerDocument::canAddParent() const
{
    ControllerItem* item = itemAtCursor();
    if (!item || item == rootItem() || (_outliner_document && _outliner_document->isDocumentLocked())
        || item->isAttributeItem())
        return false;
    // Unhoisted, level 2 passes and level 1 fails, its parent being the root. With the hoisted
    // item on level 2, its children on level 3 fail and level 4 passes, so the new item stays
    // inside the hoisted part.
    if (_hoistHistoryArray->isEmpty())
        return item->indentLevel() > 1;
    return item->indentLevel() > _hoistItemIndentLevel + 1;
}

void ControllerDocument::insertObjectToTextInNewItem(const Value& object)
{
    // Outside text must not reach a document the user locked (the validators are bypassed here).
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return;
    ControllerItem* top = rootItem();
    if (!top)
        return;
    // The cursor has to move to the last top-level item first, because addLower places the new
    // item by it.
    if (OutlineItem* last = top->bottomChild()) {
        changeActiveTextTo(asController(last), FieldText);
        // An item that is not shown cannot take the cursor; the new item still goes last.
        if (itemAtCursor() != last)
            setCursoredItemPointer(last->pointerDictionary(), false);
        addLower();
    } else {
        setCursoredItemPointer(top->pointerDictionary(), false);
        setCursoredField(FieldText);
        addChild();
    }
    insertObjectToEditingText(object);
}

void ControllerDocument::insertObjectToEditingText(const Value& object)
{
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return;
    FieldEditor* editor = textview();
    if (!editor || !editor->editingItem() || _cursoredField.isNull())
        return;
    if (object.isString()) {
        editor->insertAttributedString(AttributedString::create(object.toString()));
        return;
    }
    if (Ref<AttributedString> text = object.as<AttributedString>()) {
        editor->insertAttributedString(text);
        return;
    }
    // An object of another kind is not read itself; the editor takes its content from the
    // pasteboard.
    editor->readSelectionFromPasteboard();
}

} // namespace ziv
