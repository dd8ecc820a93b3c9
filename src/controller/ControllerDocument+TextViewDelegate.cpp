// The controller as the delegate of the field editor: what a change of its text or of its
// selection does to the item, its clones, the selection marks and the document, and whether
// editing may begin.
#include "controller/ControllerDocument.h"

#include "controller/ControllerInternal.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/UndoManager.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "toolbox/Images.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/Strings.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

#include <utility>

namespace ziv {

namespace {

const QString kModificationDateColumn = QStringLiteral("_column_modification_date");
const QString kLineNumberColumn = QStringLiteral("_column_line_number");
const QString kTextLinkAttribute = QStringLiteral("ziv text link");

// Attributes that belong to the run they mark: text typed next to such a run must not take them.
const QStringList& caretSensitiveAttributes()
{
    // The caret clean-up in textViewDidChangeSelection works from this list, so a new attribute
    // that must stop at the edge of its run has to be added here.
    static const QStringList keys {LinkAttributeName, AttachmentAttributeName, YXFileInfoAttributeName,
        QURMoviePreviewImageAttributeName, QURImageFileAttributeName, kColorLabelAttribute, kTextLinkAttribute,
        TextConnectionAttributeName, TextSelectionIdAttributeName};
    return keys;
}

bool carriesCaretSensitiveAttribute(const AttributedString& text, qsizetype index)
{
    // An index of -1 or one equal to the length means there is no neighbour, so a caret at the
    // start or end of the text can ask about both sides without checking first.
    if (index < 0 || index >= text.length())
        return false;
    const Ref<Dictionary> attributes = text.attributesAtIndex(index);
    if (!attributes)
        return false;
    for (const QString& key : caretSensitiveAttributes())
        if (attributes->containsKey(key))
            return true;
    return false;
}

bool rangeCarries(const AttributedString& text, Range range, const QString& name)
{
    bool found = false;
    text.enumerateAttribute(name, range, [&](const Value& value, Range, bool* stop) {
        if (!value.isNil()) {
            found = true;
            *stop = true;
        }
    });
    return found;
}

} // namespace

// Carries a finished text change outwards in order: the row's date and indicators, the stored
// text, other panes, clones, then the marks that textShouldChangeInRanges flagged before the
// change. Without an item being edited it does nothing.
void ControllerDocument::textDidChange()
{
    FieldEditor* editor = textview();
    ControllerItem* item = editor ? editor->editingItem() : nullptr;
    if (!item)
        return;
    // Flushing is held back from here until enableFlushWindowIf below, which needs this result; a
    // return added in between would leave the pair unbalanced.
    const bool flushDisabled = disableFlushWindowIfNeeded();
    editor->setTextChanged();
    item->setModifiedDate(QDateTime::currentDateTime());

    Columns& columns = columnManager();
    if (columns.isColumnForIdentifierVisible(kModificationDateColumn))
        displayInItem(item, kModificationDateColumn);
    if (_cursoredField == FieldComment)
        redrawStatusIndicatorForItem(item);
    if (columns.isColumnForIdentifierVisible(kLineNumberColumn))
        displayInItem(item, kLineNumberColumn);

    const std::vector<DrawingView*> panes
        = _outliner_document ? _outliner_document->drawingBaseViews() : std::vector<DrawingView*>();
    // Other panes and other clones show the stored text: it must be there at once.
    if (panes.size() > 1 || item->isClone())
        editor->forceStoreCurrentEditingTextToItemWithUndo(true);

    if (panes.size() > 1) {
        const QRectF frame = editor->frame();
        DrawingView* own = _outliner_document->focusedBaseView();
        for (DrawingView* pane : panes) {
            if (pane == own || !pane->visibleRect().intersects(frame))
                continue;
            pane->setNeedsDisplayInRect(frame);
            // A moved or resized frame is drawn at once; with the same frame as last time, the
            // marked area waits for the next regular drawing.
            if (frame != _previousDrawingRect)
                pane->displayIfNeededInRect(frame);
        }
        _previousDrawingRect = frame;
    }

    if (item->isClone()) {
        std::vector<ControllerItem*> members;
        for (CloneItem* clone : item->cloneItems()) {
            auto* member = static_cast<ControllerItem*>(clone);
            if (member->isShown())
                members.push_back(member);
        }
        // The edited item is kept in the list even when it isn't among the shown members, so that
        // the relayout takes it in.
        if (std::find(members.begin(), members.end(), item) == members.end())
            members.push_back(item);
        // Clone rows are laid out again only when a field really changed height.
        bool relayout = false;
        if (OutlineLayout* layout = outlineLayout())
            for (ControllerItem* member : members) {
                if (member == item)
                    continue;
                const double needed = layout->neededFieldHeight(member, _cursoredField);
                // A negative height is skipped, and a difference of up to 1.0 is ignored: a rect
                // of height 17 with a need of 17.6 stays, while a need of 34 starts the relayout.
                if (needed >= 0.0 && std::abs(cursoredFieldRectForItem(member).height() - needed) > 1.0) {
                    relayout = true;
                    break;
                }
            }
        if (relayout && _outliner_document)
            _outliner_document->recalculateOutlineLayoutWithItems(members);
        for (CloneItem* clone : item->cloneItems())
            if (clone != item)
                displayInItem(static_cast<ControllerItem*>(clone), _cursoredField);
    }

    // The marks are compared with the text after the change, so only those whose run has really
    // gone are unselected.
    if (_shouldUnselectSelectedText)
        updateTextSelections();
    _shouldUnselectSelectedText = false;
    // Cleared before the update, which ends and resumes editing and may come back here.
    if (std::exchange(_shouldDisconnectTextConnection, false))
        updateTextConnection();

    enableFlushWindowIf(flushDisabled);
    resetCurrentFindTarget();
    if (_outliner_document)
        _outliner_document->validatePanelButtonsForEditingItems();

    // A change that comes from undo or redo ends here. Otherwise the change count is updated only
    // while the document is not yet marked as edited, so continued typing does not count again.
    UndoManager* manager = undoManager();
    if (manager && (manager->isUndoing() || manager->isRedoing()))
        return;
    if (_outliner_document && !_outliner_document->isDocumentEdited())
        _outliner_document->updateChangeCount();
}

bool ControllerDocument::textShouldChangeInRange(Range range)
{
    return textShouldChangeInRanges({range});
}

// Never refuses a change; it looks at the text about to be replaced, because the attributes of
// removed text can no longer be read in textDidChange. A range of length zero is an insertion that
// removes nothing and is skipped.
bool ControllerDocument::textShouldChangeInRanges(const std::vector<Range>& ranges)
{
    FieldEditor* editor = textview();
    if (!editor)
        return true;
    // Two passes, each stopping once its flag is set: the scans are the only per-keystroke cost.
    for (const Range& range : ranges)
        if (range.length != 0 && !_shouldUnselectSelectedText)
            checkIfSelectedTextInViewShouldUnselect(editor, range);
    for (const Range& range : ranges)
        if (range.length != 0 && !_shouldDisconnectTextConnection)
            checkIfTextConnectionShouldDisconnect(editor, range);
    return true;
}

namespace {

bool textInRangeCarries(const FieldEditor* view, Range range, const QString& name)
{
    const Ref<AttributedString> text = view ? view->textStorage() : nullptr;
    if (!text || range.length == 0)
        return false;
    // The range is cut to the stored text: in ten characters {8, 5} becomes {8, 2}, and {12, 3}
    // becomes the empty {10, 0}.
    const qsizetype location = std::min(range.location, text->length());
    return rangeCarries(*text, {location, std::min(range.length, text->length() - location)}, name);
}

} // namespace

void ControllerDocument::checkIfSelectedTextInViewShouldUnselect(const FieldEditor* view, Range range)
{
    if (textInRangeCarries(view, range, TextSelectionIdAttributeName))
        _shouldUnselectSelectedText = true;
}

void ControllerDocument::checkIfTextConnectionShouldDisconnect(const FieldEditor* view, Range range)
{
    if (textInRangeCarries(view, range, TextConnectionAttributeName))
        _shouldDisconnectTextConnection = true;
}

// While the update flag is set, further frame changes return at the first test, so whoever does
// the refit has to clear the flag and turn the editor's drawing on again.
void ControllerDocument::textFrameDidChange()
{
    FieldEditor* editor = textview();
    if (!editor || !editor->isInPane() || !editor->editingItem() || !_outliner_document
        || _outliner_document->needUpdateTextViewFrame())
        return;
    // A burst of growing lines costs one relayout: the queued jobs refit the rows once drawing
    // has settled, and the editor must not draw over rows that have not moved yet.
    _outliner_document->setNeedUpdateTextViewFrame(true);
    editor->setDrawingDisabled(true);
}

bool ControllerDocument::textShouldBeginEditing() const
{
    return !(_outliner_document && _outliner_document->isDocumentLocked());
}

// Three steps with different conditions: the caret colour needs an empty selection in a known
// field, the typing attributes an empty selection without marked text, and the notifications go
// out for any selection as long as no text is marked.
void ControllerDocument::textViewDidChangeSelection()
{
    FieldEditor* editor = textview();
    if (!editor)
        return;
    const Range selected = editor->selectedRange();
    ControllerItem* item = editor->editingItem();
    // A fully transparent background leaves the caret colour alone; otherwise a white component of
    // 0.2 gives a white caret and 0.5 already a black one.
    if (selected.length == 0 && item && !_cursoredField.isNull()) {
        // The caret stays visible on dark backgrounds.
        if (Ref<Color> background = item->backgroundColorForField(_cursoredField, {selected.location, 0}, true);
            background && background->alphaComponent() > 0.0)
            editor->setInsertionPointColor(background->whiteComponent() < 0.5 ? Color::whiteColor() : Color::blackColor());
    }
    // Marked text is input still being composed, so the typing attributes stay as they are and
    // listeners hear nothing until it is settled.
    if (editor->hasMarkedText())
        return;
    if (selected.length == 0) {
        const Ref<AttributedString> text = editor->textStorage();
        const bool before = text && carriesCaretSensitiveAttribute(*text, qsizetype(selected.location) - 1);
        const bool after = text && carriesCaretSensitiveAttribute(*text, selected.location);
        // With listed attributes on both sides the caret is taken to be inside a run, and typing
        // may go on with them. At an edge, say right after a link and before plain text, all
        // listed keys are removed.
        if (!(before && after)) {
            const Ref<Dictionary> typing = editor->typingAttributes();
            bool carries = false;
            for (const QString& key : caretSensitiveAttributes())
                carries = carries || (typing && typing->containsKey(key));
            if (carries) {
                Ref<Dictionary> cleaned = typing->mutableCopy();
                for (const QString& key : caretSensitiveAttributes())
                    cleaned->removeObjectForKey(key);
                editor->setTypingAttributes(cleaned);
            }
        }
    }
    postNotification(ZiVTextAtCursorChangeNotification);
    postNotification(ZiVObjectAtCursorChangeNotification);
}

void ControllerDocument::textDidEndEditing(bool movieClicked)
{
    FieldEditor* editor = textview();
    ControllerItem* item = editor ? editor->editingItem() : nullptr;
    if (!item)
        return;
    if (movieClicked)
        editor->coldDeactivateEditingText();
    else
        setEditing(false, item->pointerDictionary());
}

// Drops selection entries whose marked run has gone from the text. Entries of another item, of
// another field or without a text id cannot be judged against this text and are kept.
void ControllerDocument::updateTextSelections()
{
    ControllerItem* item = itemAtCursor();
    FieldEditor* editor = textview();
    const Ref<AttributedString> text = editor ? editor->textStorage() : nullptr;
    if (!item || !text)
        return;
    const Value id = item->uniqueId();
    Ref<Array> gone = Array::create();
    for (const Value& value : *_selectedObjects) {
        const Ref<Dictionary> entry = value.toDictionary();
        if (!entry || !(entry->objectForKey(PointerID) == id) || entry->stringForKey(PointerField) != _cursoredField)
            continue;
        const Value textId = entry->objectForKey(PointerTextID);
        if (textId.isNil())
            continue;
        if (maxRangeForAttributeInText(*text, TextSelectionIdAttributeName, textId.toUInt64()).location
            >= MaxRangeNotFound)
            gone->addObject(entry);
    }
    // Unselecting waits until the loop is over, so that it cannot change _selectedObjects while it
    // is being walked.
    if (!gone->isEmpty())
        unselectObjectsWithPointers(gone);
}

} // namespace ziv
