// The single field editor of a document window as the editing controller uses it: the text view
// that is moved onto the field being edited. The views implement it; tests use a fake.
#pragma once

#include "controller/TextResponder.h"
#include "platform/text/AttributedString.h"
#include "platform/values/Dictionary.h"
#include "platform/values/Value.h"

#include <QRectF>

#include <functional>
#include <vector>

namespace ziv {

class Color;
class ControllerItem;

class FieldEditor : public TextResponder {
public:
    virtual ~FieldEditor() = default;

    // The item whose cursored field is being edited; null while nothing is edited.
    virtual ControllerItem* editingItem() const = 0;
    // Starts editing the item's cursored field (the editor then clears the controller's
    // previous-editing memory), or with null ends the edit, stores the edited text into the item
    // and calls the controller's savePreviousEditingItemAndField.
    virtual void setEditingItem(ControllerItem* item) = 0;
    // Stores the text being edited into the edited item's field now.
    virtual void forceStoreCurrentEditingTextToItem() { }
    // Set while a drag passes over the window: 1 when its source offers only copying, else 0;
    // dropped files are linked or inserted by it.
    virtual void setFileLinkMode(int mode) { (void)mode; }

    // The text being edited (the editor's own storage); null while nothing is edited.
    virtual Ref<AttributedString> textStorage() const = 0;

    // Selection: several ranges, the first one being the selected range.
    virtual std::vector<Range> selectedRanges() const = 0;
    Range selectedRange() const
    {
        const std::vector<Range> ranges = selectedRanges();
        return ranges.empty() ? Range {0, 0} : ranges.front();
    }
    // Each sets the selection; the plain forms scroll it into view, the others do not. Ranges
    // outside the text are clipped (the list form) or refused (the single form).
    virtual void setSelectedRanges(const std::vector<Range>& ranges) = 0;
    virtual void setSelectedRangesWithoutScroll(const std::vector<Range>& ranges) = 0;
    virtual void setSelectedRange(Range range) { setSelectedRanges({range}); }
    virtual void setSelectedRangeWithoutScroll(Range range) = 0;
    virtual void scrollRangeToVisible(Range) { }

    // The attributes the next typed character gets.
    virtual Ref<Dictionary> typingAttributes() const = 0;
    virtual void setTypingAttributes(const Ref<Dictionary>& attributes) = 0;

    // How many characters the editor lays out on its first line (the glyph range of the strip
    // at the top of its text, as wide as the editor and one point tall).
    virtual qsizetype glyphCountOfFirstLine() const { return 0; }

    // Inserts the string at the selection as typed text, so that the editor's own undo covers
    // it and typing ends as after a keystroke.
    virtual void insertAttributedString(const Ref<AttributedString>& string) = 0;
    // An editor whose storage is the live text replaces in it; one over another text overrides.
    void replaceAttributedStrings(const std::vector<AttributeReplacement>& replacements) override
    {
        if (const Ref<AttributedString> text = textStorage())
            for (const AttributeReplacement& replacement : replacements)
                if (replacement.string)
                    text->replaceCharactersInRange(replacement.range, *replacement.string);
    }

    // Runs the edits (insertions among them) as one step of the editor's own undo.
    virtual void editAsOneStep(const std::function<void()>& edits) { edits(); }
    // Deletes the selection as the editor's own delete command does (one step of its undo).
    virtual void deleteSelection() { }
    // A line break typed at the selection (the editor's own newline command).
    virtual void insertNewline() { }
    // Reads the pasteboard into the edited field at the selection (with the editor's own
    // adjustments of the inserted text and of the layout).
    virtual void readSelectionFromPasteboard() { }
    // Checks spelling from the selection in the edited field.
    virtual void checkSpelling(bool withSender) { (void)withSender; }

    // What the editor's delegate asks of it while text is typed.
    // Marks the text changed since it was loaded (and updates the field's counts).
    virtual void setTextChanged() { }
    // Stores the text into the edited field, registering the previous values for undo when asked.
    virtual void forceStoreCurrentEditingTextToItemWithUndo(bool withUndo)
    {
        (void)withUndo;
        forceStoreCurrentEditingTextToItem();
    }
    // Stores the text into the edited field for a job that reads it while the user types: the
    // typing stays one undo step, given when the field is left.
    virtual void storeKeepingTypingUndo() { forceStoreCurrentEditingTextToItem(); }
    // Stores a changed text and forgets the item, without moving the editor.
    virtual void coldDeactivateEditingText() { }
    // Whether an input method is composing text in the editor now.
    virtual bool hasMarkedText() const { return false; }
    // While set, the editor does not draw itself: the item cell draws the field.
    virtual bool isDrawingDisabled() const { return false; }
    virtual void setDrawingDisabled(bool value) { (void)value; }
    // The editor's frame in the coordinates of the pane it sits in (empty when parked).
    virtual QRectF frame() const { return {}; }
    // The colour of the caret (it must stay visible on the field's background).
    virtual void setInsertionPointColor(const Ref<Color>& color) { (void)color; }
    // Whether the editor sits in an editor pane (not parked, not in the comment pane).
    virtual bool isInPane() const { return false; }
};

} // namespace ziv
