// The speaker's note of the item at the cursor, edited in a window of its own: showing and hiding
// the window, following the cursor, and storing the note into its item with undo.
#include "controller/ControllerDocument.h"

#include "model/ControllerItem.h"
#include "model/ModelDefaults.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/StringTables.h"
#include "toolbox/TextAttributes.h"

namespace ziv {

namespace {

QString speakersNoteTitle(const CommentServices& window)
{
    return QStringLiteral("%1 (%2)").arg(
        localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Speaker's Note")),
        window.documentDisplayName());
}

} // namespace

// Points the window at an item, or at nothing for null. It doesn't save the text it replaces, so a
// caller with a note open must run saveSpeakersNote first, as updateSpeakersNote does.
void ControllerDocument::loadSpeakersNoteWithItem(ControllerItem* item)
{
    CommentServices* window = commentServices();
    if (!window)
        return;
    // These undo steps belong to the text about to be replaced; replayed later they would act on
    // another item's note.
    window->removeSpeakersNoteUndoActions();
    _speakersNoteClientDict = nullptr;
    if (!item) {
        window->setSpeakersNoteEditable(false);
        window->setSpeakersNoteText(nullptr);
        return;
    }
    // The client is held as a pointer dictionary and looked up on each use, so an item deleted in
    // the meantime is found missing instead of being reached through a stale address.
    _speakersNoteClientDict = item->pointerDictionary();
    const Ref<AttributedString> note = item->objectForKey(KeyValue, FieldSpeakersNote).as<AttributedString>();
    if (note && note->length() > 0) {
        window->setSpeakersNoteText(note);
    } else {
        window->setSpeakersNoteText(nullptr);
        Ref<Dictionary> typing = model_defaults::defaultFontDict();
        // Copied because the line breaking mode is written into it next, and that change must stay
        // out of the dictionary the defaults handed over.
        typing = typing ? typing->mutableCopy() : Dictionary::create();
        setLineBreakingModeToTextAttributes(typing);
        window->setSpeakersNoteTypingAttributes(typing);
    }
    window->setSpeakersNoteEditable(true);
}

void ControllerDocument::toggleShowSpeakersNote()
{
    CommentServices* window = commentServices();
    if (!window)
        return;
    if (window->isSpeakersNoteVisible()) {
        // Saving comes first, since it reads both the client pointer and the window's text, which
        // are cleared below. In the opposite order it would find no client and drop the edit.
        saveSpeakersNote();
        window->orderOutSpeakersNote();
        window->removeSpeakersNoteUndoActions();
        _speakersNoteClientDict = nullptr;
        window->setSpeakersNoteText(nullptr);
        return;
    }
    window->setSpeakersNoteTitle(speakersNoteTitle(*window));
    loadSpeakersNoteWithItem(itemAtCursor());
    const QSizeF size = window->speakersNoteFrameSize();
    // A frame of 40 or less in either direction counts as having no usable size: 600 by 30 becomes
    // 480 by 360, while 41 by 41 is kept.
    if (size.width() <= 40.0 || size.height() <= 40.0)
        window->setSpeakersNoteContentSize(QSizeF(480.0, 360.0));
    window->orderFrontSpeakersNote();
}

void ControllerDocument::updateSpeakersNote()
{
    CommentServices* window = commentServices();
    if (!window)
        return;
    window->setSpeakersNoteTitle(speakersNoteTitle(*window));
    ControllerItem* client = _speakersNoteClientDict ? itemWithPointer(_speakersNoteClientDict) : nullptr;
    ControllerItem* cursor = itemAtCursor();
    // With client A and cursor B, A is saved and B loaded; with no item at the cursor, A is saved
    // and the window is emptied and locked. When both are the same item nothing is reloaded, so
    // the text being typed stays.
    if (client != cursor) {
        saveSpeakersNote();
        loadSpeakersNoteWithItem(cursor);
    } else if (!client) {
        // Here neither item exists, though the pointer may still name a deleted one. What it left
        // in the window is cleared along with it.
        saveSpeakersNote();
        window->removeSpeakersNoteUndoActions();
        window->setSpeakersNoteEditable(false);
        window->setSpeakersNoteText(nullptr);
        _speakersNoteClientDict = nullptr;
    }
}

void ControllerDocument::saveSpeakersNote()
{
    CommentServices* window = commentServices();
    ControllerItem* item = _speakersNoteClientDict ? itemWithPointer(_speakersNoteClientDict) : nullptr;
    // A client deleted meanwhile is not written: its note went with it.
    if (!window || !item)
        return;
    const Ref<AttributedString> shown = window->speakersNoteText();
    const bool empty = !shown || shown->length() == 0;
    Ref<AttributedString> text;
    if (!empty) {
        // The typography attributes are saved into a copy, leaving the window's own text as typed.
        text = shown->mutableCopy();
        saveTypographyTextAttributes(*text);
    }
    // Moving the cursor off an unchanged note stores nothing and leaves no undo step behind.
    const Ref<AttributedString> stored
        = item->objectForKeyDirectly(KeyValue, FieldSpeakersNote).as<AttributedString>();
    const bool storedEmpty = !stored || stored->length() == 0;
    // Both forms are compared because the item may hold either the text as typed, which a save
    // leaves there, or the archivable copy. Clearing a note that was stored gets past this test
    // and removes the value.
    if (empty ? storedEmpty : (stored && (stored->isEqual(*shown) || stored->isEqual(*text))))
        return;

    // Starting from a copy of the existing field keeps its entries other than the value.
    const Ref<Dictionary> field = item->itemRawDictionary()->dictionaryForKey(FieldSpeakersNote);
    Ref<Dictionary> object = field ? field->mutableCopy() : Dictionary::create();
    if (empty)
        object->removeObjectForKey(KeyValue);
    else
        object->setObject(text, KeyValue);
    Ref<Dictionary> entry = item->pointerDictionary()->mutableCopy();
    entry->setObject(FieldSpeakersNote, PointerField);
    entry->setObject(object, QStringLiteral("object"));
    setCellObjectWithPointersAndObjects(Array::create({Value(entry)}));
    outline().clearChangedItemsList();
    setUndoActionName(QStringLiteral("Edit Speaker's Note"));
    // The live item keeps the text as typed; the stored field holds the archivable copy.
    item->setObjectDirectly(empty ? Value() : Value(shown->mutableCopy()), KeyValue, FieldSpeakersNote);
}

// Forgets the client without saving. A later save then writes nothing, and the next
// updateSpeakersNote loads the item at the cursor afresh.
void ControllerDocument::clearSpeakersNoteClientDict()
{
    _speakersNoteClientDict = nullptr;
}

bool ControllerDocument::shouldDrawIndicatorForSpeakersNoteForItem(const ControllerItem* item) const
{
    CommentServices* window = commentServices();
    if (!item || !window || !window->isSpeakersNoteVisible() || !_speakersNoteClientDict)
        return false;
    if (itemWithPointer(_speakersNoteClientDict) != item)
        return false;
    // Asks the window rather than the item, so the indicator follows typing that has not been
    // saved yet.
    const Ref<AttributedString> text = window->speakersNoteText();
    return text && text->length() > 0;
}

} // namespace ziv
