// Comments and the comment pane: the display mode and the pane's orientation, opening and closing
// the comment editor, showing inline comments with undo, moving the caret between an item's text
// and its comment, and the comment the pane shows.
#include "controller/ControllerDocument.h"

#include "controller/ControllerInternal.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelDefaults.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/text/Color.h"

#include <unordered_set>

namespace ziv {

namespace {

// Key in the document attributes. toggleNoteEditorOrientation flips it, so the orientation belongs
// to the document and not to an item.
const QString kVerticalPane = QStringLiteral("comment.vertical_pane");
// Used in two places: in the dictionary remembered when the caret leaves the text for the comment,
// and on the comment field itself when the caret goes back. Each side gets its own selection back
// that way.
const QString kRanges = QStringLiteral("ranges");
const QString kOpen = QStringLiteral("open");
// Under this comment attribute lies a dictionary of rectangles. This code reads and writes only
// the entry at kPaneKey and leaves the other entries as they are.
const QString kVisibleRects = QStringLiteral("visible rects");
const QString kPaneKey = QStringLiteral("0");
const QString kColorLabel = QStringLiteral("color-label");
const QString kBackgroundColor = QStringLiteral("background-color");

bool isBoolOrButton(const QString& type)
{
    return type == QLatin1String("bool") || type == QLatin1String("button");
}

// A null array gives an empty vector, which toggleEditTextOrNote takes to mean "nothing
// remembered" and answers with a caret at position 0. arrayOfRanges is the inverse.
std::vector<Range> rangesOf(const Ref<Array>& array)
{
    std::vector<Range> ranges;
    if (array)
        for (const Value& value : *array)
            ranges.push_back(value.toRange());
    return ranges;
}

Ref<Array> arrayOfRanges(const std::vector<Range>& ranges)
{
    Ref<Array> array = Array::create();
    for (const Range& range : ranges)
        array->addObject(Value::range(range));
    return array;
}

// An attributed string is judged by its length alone; a value of another type counts as text when
// its string form is not empty.
bool hasText(const Value& value)
{
    if (const Ref<AttributedString> text = value.as<AttributedString>())
        return text->length() > 0;
    return !value.toString().isEmpty();
}

} // namespace

// --- Display mode and orientation ---

void ControllerDocument::toggleNoteDisplayMode()
{
    // Any mode other than 0 goes to 0, so the toggle moves only between 0 (comments in the pane)
    // and 1 (comments inline in the outline).
    setNoteDisplayMode(documentAttributes()->integerForKey(kCommentDisplayMode) == 0 ? 1 : 0);
}

// Switches the mode by pausing the edit, storing the mode, moving the pane, laying out again and
// then resuming the edit. The undo step calls this same method with the old mode, and that call
// registers its own inverse, which gives redo.
void ControllerDocument::setNoteDisplayMode(int mode)
{
    ControllerItem* edited = editingItem();
    // A copy, taken before setEditing below: the later test must see the field the caret was in
    // when the switch began, whatever ending the edit does to _cursoredField.
    const QString field = _cursoredField;
    const int current = int(documentAttributes()->integerForKey(kCommentDisplayMode));
    registerUndo([this, current] { setNoteDisplayMode(current); });
    const bool flushDisabled = disableFlushWindowIfNeeded();
    const Ref<Dictionary> editedPointer = edited ? edited->pointerDictionary() : nullptr;
    if (edited)
        setEditing(false, editedPointer);
    documentAttributes()->setObject(Value(mode), kCommentDisplayMode);

    CommentServices* pane = commentServices();
    if (mode == 1) {
        if (pane && pane->isNotePaneInWindow())
            pane->setNotePaneInWindow(false);
        // A comment being edited stays in sight: inline it needs its "show" flag.
        if (edited && field == FieldComment && !edited->boolForKey(kShow, FieldComment))
            setShowNote(true, Array::create({Value(editedPointer)}));
    } else if (mode == 0 && pane && !pane->isNotePaneInWindow()) {
        // The client is cleared before the pane returns to the window, so it comes back with no
        // item attached.
        pane->setNoteViewClient(nullptr);
        pane->setNotePaneInWindow(true);
    }
    if (_outliner_document)
        _outliner_document->recalculateOutlineLayoutOnlyForChangedItems(false, true);
    // The edit resumes only after the layout is recalculated, since the field may now stand in a
    // different place: inline in the outline instead of in the pane, or the reverse.
    if (edited)
        resumeEditingAfterStructureChange(edited, false);
    enableFlushWindowIf(flushDisabled);
    if (_outliner_document)
        _outliner_document->validatePanelButtons();
}

void ControllerDocument::toggleNoteEditorOrientation()
{
    // The window's own switch: no undo.
    documentAttributes()->setObject(Value(!documentAttributes()->boolForKey(kVerticalPane)), kVerticalPane);
    if (CommentServices* pane = commentServices())
        pane->setSplitNoteOrientation();
}

// --- Opening and closing ---

void ControllerDocument::openNoteEditor()
{
    const int mode = int(documentAttributes()->integerForKey(kCommentDisplayMode));
    if (mode == 0) {
        CommentServices* pane = commentServices();
        if (pane && !pane->isCommentPaneOpened())
            setNoteVisibleState(true);
    } else if (mode == 1) {
        ControllerItem* item = itemAtCursor();
        if (item && !item->boolForKey(kShow, FieldComment))
            setShowNote(true, Array::create({Value(item->pointerDictionary())}));
    }
}

void ControllerDocument::closeNoteEditor()
{
    const int mode = int(documentAttributes()->integerForKey(kCommentDisplayMode));
    if (mode == 0) {
        CommentServices* pane = commentServices();
        if (pane && pane->isCommentPaneOpened())
            setNoteVisibleState(false);
    } else if (mode == 1) {
        ControllerItem* item = itemAtCursor();
        if (item && item->boolForKey(kShow, FieldComment))
            setShowNote(false, Array::create({Value(item->pointerDictionary())}));
    }
}

void ControllerDocument::setNoteVisibleState(bool visible)
{
    CommentServices* pane = commentServices();
    if (!pane)
        return;
    const bool flushDisabled = disableFlushWindowIfNeeded();
    // With no edit under way the pane is simply switched. Otherwise the same item is paused and
    // resumed around the switch, and both steps stay inside the flush pair.
    if (ControllerItem* edited = editingItem()) {
        // Opening or closing the pane is the window's own switch: the edit is paused without
        // undo, so that it neither leaves a step behind nor marks the document changed.
        setEditingWoUndo(false, edited, false);
        pane->setCommentPaneOpened(visible);
        setEditingWoUndo(true, edited, true);
    } else {
        pane->setCommentPaneOpened(visible);
    }
    enableFlushWindowIf(flushDisabled);
}

void ControllerDocument::toggleNoteStatus()
{
    const int mode = int(documentAttributes()->integerForKey(kCommentDisplayMode));
    if (mode == 1) {
        showNoteSelectedItems();
    } else if (mode == 0) {
        if (CommentServices* pane = commentServices())
            pane->setCommentPaneOpened(!pane->isCommentPaneOpened());
    }
}

// --- Inline comments ---

int ControllerDocument::noteShownState() const
{
    const std::vector<ControllerItem*> items = selectedItemsFamilyIncludingItemAtCursor();
    if (items.empty())
        return 0;
    size_t shown = 0;
    for (ControllerItem* item : items)
        if (item->boolForKey(kShow, FieldComment))
            ++shown;
    return shown == 0 ? 0 : (shown == items.size() ? 1 : -1);
}

void ControllerDocument::showNoteSelectedItems()
{
    // Only a fully shown selection is hidden. A mixed one (-1) counts as not shown, so the first
    // use shows the remaining comments and the next one hides them all.
    const bool allShown = noteShownState() == 1;
    setNoteShow(!allShown, selectedItemsFamilyIncludingItemAtCursor(), false,
        allShown ? QStringLiteral("Hide Comment") : QStringLiteral("Show Comment"));
}

void ControllerDocument::showAllComments()
{
    std::vector<ControllerItem*> all;
    for (OutlineItem* item : items())
        all.push_back(static_cast<ControllerItem*>(item));
    setNoteShow(true, all, true, QStringLiteral("Show All Comments"));
}

void ControllerDocument::hideAllComments()
{
    std::vector<ControllerItem*> all;
    for (OutlineItem* item : items())
        all.push_back(static_cast<ControllerItem*>(item));
    setNoteShow(false, all, true, QStringLiteral("Hide All Comments"));
}

// Gathers the items that will really change and hands them to setShowNote as one batch, which
// makes one undo step. With forAll, showing skips comments without text, so "show all" does not
// open empty ones; hiding takes every shown comment, empty or not.
void ControllerDocument::setNoteShow(
    bool show, const std::vector<ControllerItem*>& items, bool forAll, const QString& undoKey)
{
    Ref<Array> pointers = Array::create();
    std::unordered_set<ControllerItem*> seen;
    for (ControllerItem* item : items) {
        // The flags do not change until after this loop, so an item listed twice, for example as a
        // selected item and again as part of a selected family, would pass the test below twice.
        // The set keeps its pointer from being added again.
        if (!item || !seen.insert(item).second)
            continue;
        // Items already in the wanted state are left out: a toggle that changes nothing
        // registers no undo step.
        const bool shown = item->boolForKey(kShow, FieldComment);
        const bool chosen = show
            ? !shown && (!forAll || hasText(item->objectForKeyDirectly(KeyValue, FieldComment)))
            : shown;
        if (chosen)
            pointers->addObject(item->pointerDictionary());
    }
    if (pointers->isEmpty())
        return;
    const bool flushDisabled = disableFlushWindowIfNeeded();
    if (ControllerItem* edited = editingItem()) {
        // The edit ends before the flags change and resumes after setShowNote has laid the items
        // out, so the editor is not left open across the layout change.
        setEditing(false, edited->pointerDictionary());
        setShowNote(show, pointers);
        resumeEditingAfterStructureChange(edited, false);
    } else {
        setShowNote(show, pointers);
    }
    enableFlushWindowIf(flushDisabled);
    // Named last, because the undo step exists only once setShowNote has registered it. The early
    // return above keeps a call that changes nothing from naming a step.
    setUndoActionName(undoKey);
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
}

// Sets or clears the flag on each item and registers the inverse call. It works on pointers, not
// on items, because the undo step may run much later: each run looks the items up again and skips
// those it no longer finds.
void ControllerDocument::setShowNote(bool show, const Ref<Array>& pointers)
{
    Ref<Array> changedPointers = Array::create();
    std::vector<ControllerItem*> changed;
    if (pointers)
        for (const Value& pointer : *pointers) {
            ControllerItem* item = itemWithPointer(pointer);
            if (!item || item->boolForKey(kShow, FieldComment) == show)
                continue;
            // Hidden is the flag's absence, so that showing and hiding again leaves the item
            // as it was.
            item->setObject(show ? Value(true) : Value(), kShow, FieldComment);
            changedPointers->addObject(pointer);
            changed.push_back(item);
        }
    if (changed.empty())
        return;
    // Only the pointers that really changed go into the undo step. If three are passed to be shown
    // and one already was, undo hides two and leaves the third shown. The inverse call registers
    // its own inverse, which serves redo.
    registerUndo([this, show, changedPointers] { setShowNote(!show, changedPointers); });
    if (_outliner_document) {
        _outliner_document->recalculateOutlineLayoutWithItems(changed);
        _outliner_document->validatePanelButtons();
        _outliner_document->setBaseSplitViewNeedsDisplay();
    }
}

// --- Between the text and the comment ---

namespace {

// The item the toggle acts on and the field the caret is in.
ControllerItem* toggleTarget(const ControllerDocument& c, QString& field)
{
    ControllerItem* item = c.itemAtCursor();
    if (!item)
        if (ControllerOwner* owner = c.outlinerDocument())
            if (DrawingView* pane = owner->focusedBaseView(); pane && !pane->onScreenItems().empty())
                item = pane->onScreenItems().front();
    field = c.cursoredField().isNull() ? FieldText : c.cursoredField();
    return item;
}

} // namespace

// Returns whether the command is enabled and its title. The conditions repeat those in
// toggleEditTextOrNote, and the two must be changed together or the title will promise something
// else than the command does.
std::pair<bool, QString> ControllerDocument::editTextOrNoteMenuState() const
{
    QString field;
    ControllerItem* item = toggleTarget(*this, field);
    if (!item || item->boolForKey(KeyLock, FieldItem))
        return {false, {}};
    const bool textBool = isBoolOrButton(ModelHooks::fieldType(item, field));
    const bool commentBool = isBoolOrButton(ModelHooks::fieldType(item, FieldComment));
    if (textBool && commentBool)
        return {false, {}};
    ControllerItem* edited = editingItem();
    // "Edit Text" applies when this item's comment is being edited, or when nothing is being
    // edited and the cursor is not on the comment. While the text is being edited neither half
    // holds, and the title becomes "Edit Comment".
    if (!textBool && ((edited == item && field == FieldComment) || (!edited && field != FieldComment)))
        return {true, QStringLiteral("Edit Text")};
    if ((field == FieldComment && edited == item) || commentBool)
        return {true, {}};
    return {true, QStringLiteral("Edit Comment")};
}

// Moves the caret from text to comment or back. Going to the comment stores the field, the
// selection and whether the comment was open in _previousEditedFieldBeforeEditingComment; going
// back reads them to restore what was there before.
void ControllerDocument::toggleEditTextOrNote()
{
    QString field;
    ControllerItem* item = toggleTarget(*this, field);
    if (!item || item->boolForKey(KeyLock, FieldItem))
        return;
    const bool textBool = isBoolOrButton(ModelHooks::fieldType(item, field));
    const bool commentBool = isBoolOrButton(ModelHooks::fieldType(item, FieldComment));
    if (textBool && commentBool)
        return;
    // Taken after the early returns, so each disable meets its enable at the end. The flag is
    // passed back because these pairs nest: openNoteEditor can reach setNoteVisibleState, which
    // has a pair of its own.
    const bool flushDisabled = disableFlushWindowIfNeeded();
    FieldEditor* editor = textview();
    ControllerItem* edited = editingItem();
    const bool backToText
        = !textBool && ((edited == item && field == FieldComment) || (!edited && field != FieldComment));
    const int mode = int(documentAttributes()->integerForKey(kCommentDisplayMode));

    if (backToText) {
        // The comment's selection must be read before the active field changes, while the editor
        // still holds the comment. It is stored without counting as a value change and read again
        // on the next move into the comment.
        if (edited == item && field == FieldComment && editor)
            item->setObjectNoValueChange(arrayOfRanges(editor->selectedRanges()), kRanges, FieldComment);
        const Ref<Dictionary> previous = _previousEditedFieldBeforeEditingComment;
        if (previous) {
            // A comment that was closed before the toggle opened it is closed again; one that was
            // already open stays open.
            if (field == FieldComment && !previous->boolForKey(kOpen))
                closeNoteEditor();
            // The record is not cleared after use, so it may belong to another item. Its field and
            // ranges then mean nothing here, and the caret goes to the start of this item's text
            // instead.
            ControllerItem* remembered = itemWithPointer(previous);
            if (remembered == item) {
                changeActiveTextTo(item, previous->stringForKey(PointerField), true);
                // The selection is set only if the editor has really taken this item; otherwise
                // the ranges would be applied to some other text.
                if (editor && editor->editingItem() == item) {
                    const std::vector<Range> ranges = rangesOf(previous->objectForKey(kRanges).toArray());
                    if (ranges.empty())
                        editor->setSelectedRangeWithoutScroll({0, 0});
                    else
                        editor->setSelectedRanges(ranges);
                }
            } else {
                changeActiveTextTo(item, FieldText, true);
                if (editor && editor->editingItem() == item)
                    editor->setSelectedRangeWithoutScroll({0, 0});
            }
        } else {
            changeActiveTextTo(item, FieldText, true);
            if (editor && editor->editingItem() == item)
                editor->setSelectedRangeWithoutScroll({0, 0});
        }
        setUndoActionName(QStringLiteral("End Editing Comment"));
    } else if (!commentBool) {
        // A mutable copy, so that the extra keys do not end up in the item's own pointer
        // dictionary. It remains usable as a pointer, which is how itemWithPointer finds the item
        // again on the way back.
        Ref<Dictionary> remember = item->pointerDictionary()->mutableCopy();
        remember->setObject(field, PointerField);
        if (editor && editor->editingItem() == item)
            remember->setObject(arrayOfRanges(editor->selectedRanges()), kRanges);
        if (mode == 0) {
            CommentServices* pane = commentServices();
            const bool open = pane && pane->isCommentPaneOpened();
            // Recorded before openNoteEditor runs; afterwards the pane would count as open every
            // time and would never be closed on the way back.
            remember->setObject(Value(open), kOpen);
            if (!open)
                openNoteEditor();
        } else if (mode == 1) {
            const bool shown = item->boolForKey(kShow, FieldComment);
            remember->setObject(Value(shown), kOpen);
            // Calls setShowNote directly because openNoteEditor acts on the item at the cursor,
            // while this item may be the on-screen fallback from toggleTarget.
            if (!shown)
                setShowNote(true, Array::create({Value(item->pointerDictionary())}));
        }
        _previousEditedFieldBeforeEditingComment = remember;
        changeActiveTextTo(item, FieldComment, true);
        if ((mode == 0 || mode == 1) && editor && editor->editingItem() == item) {
            const std::vector<Range> ranges
                = rangesOf(item->objectForKeyDirectly(kRanges, FieldComment).toArray());
            // With no remembered ranges the caret goes to the start of the comment. In the pane
            // (mode 0) the selection is set without scrolling, in both the empty and the
            // remembered case.
            if (ranges.empty())
                mode == 0 ? editor->setSelectedRangeWithoutScroll({0, 0}) : editor->setSelectedRange({0, 0});
            else if (mode == 0)
                editor->setSelectedRangesWithoutScroll(ranges);
            else
                editor->setSelectedRanges(ranges);
        }
        setUndoActionName(QStringLiteral("Edit Comment"));
    }
    if (_outliner_document) {
        _outliner_document->enableKeyboardNavigationIfNeeded();
        _outliner_document->setBaseSplitViewNeedsDisplay();
    }
    enableFlushWindowIf(flushDisabled);
}

// --- The comment pane ---

void ControllerDocument::setNoteEditorTextWithItem(ControllerItem* item)
{
    CommentServices* pane = commentServices();
    if (!pane)
        return;
    pane->setNoteViewClient(item);
    const Ref<AttributedString> text
        = item ? item->objectForKey(KeyValue, FieldComment).as<AttributedString>() : nullptr;
    pane->setNoteViewText(text);
    if (item && text && text->length() > 0) {
        const Ref<Dictionary> rects = item->objectForKeyDirectly(kVisibleRects, FieldComment).toDictionary();
        const Value remembered = rects ? rects->objectForKey(kPaneKey) : Value();
        const QRectF frame = pane->noteViewFrame();
        // The remembered height is reused only at the same width, since another width wraps the
        // lines differently. qFuzzyCompare is unreliable when a value is zero, so 1.0 is added to
        // both sides.
        if (remembered.type() == Value::Type::Rect
            && qFuzzyCompare(remembered.toRect().width() + 1.0, frame.width() + 1.0))
            pane->setNoteViewFrame(QRectF(0.0, 0.0, frame.width(), remembered.toRect().height()));
    }
    QColor background = Qt::white;
    if (item) {
        const qint64 label = item->objectForKeyDirectly(kColorLabel, FieldComment).toInt();
        Ref<Color> color;
        // A positive label is a direct index into the label array and takes precedence over the
        // comment's own background colour. With 8 entries, labels 1 to 7 are looked up; label 8
        // finds no colour and the pane stays white, without falling back to the background key.
        // Zero or a negative label uses that key.
        if (label > 0) {
            const Ref<Array> labels = model_defaults::labelArray();
            if (labels && label < labels->count())
                if (const Ref<Dictionary> entry = labels->objectAtIndex(label).toDictionary())
                    color = entry->objectForKey(QStringLiteral("color")).as<Color>();
        } else {
            color = item->objectForKeyDirectly(kBackgroundColor, FieldComment).as<Color>();
        }
        if (color)
            background = color->toQColor();
    }
    pane->setNoteBackgroundColor(background);
}

void ControllerDocument::resetNoteEditorText()
{
    CommentServices* pane = commentServices();
    if (!pane)
        return;
    pane->setNoteViewClient(nullptr);
    if (!pane->isNoteViewTextEmpty())
        pane->setNoteViewText(nullptr);
    pane->setNoteBackgroundColor(Qt::white);
}

// The note view finds the character under the click itself (index); the point is what it
// measured from, kept for callers that hit-test again.
void ControllerDocument::activateNotePaneForItem(ControllerItem* item, qsizetype index, QPointF point)
{
    (void)point;
    if (!item)
        return;
    CommentServices* pane = commentServices();
    if (pane) {
        // Where the pane stood for this comment, so that editing it shows the same lines.
        const QRectF visible = pane->noteViewVisibleRect();
        const QRectF frame = pane->noteViewFrame();
        Ref<Dictionary> rects = item->objectForKeyDirectly(kVisibleRects, FieldComment).toDictionary();
        // The copy keeps rectangles stored under other keys and leaves the dictionary already held
        // by the item unchanged.
        rects = rects ? rects->mutableCopy() : Dictionary::create();
        // Mixes two sources: position and width come from the visible part, the height from the
        // whole frame. setNoteEditorTextWithItem later compares the width and restores the height.
        rects->setObject(
            Value::rect(QRectF(visible.x(), visible.y(), visible.width(), frame.height())), kPaneKey);
        item->setObjectNoValueChange(rects, kVisibleRects, FieldComment);
    }
    if (!_selectedObjects->isEmpty())
        deselectAllObjects();
    if (pane)
        pane->detachHorizontalRuler();
    const bool locked = item->boolForKey(KeyLock, FieldItem);
    changeActiveTextTo(item, FieldComment, false);
    if (locked) {
        // A locked comment is not edited; a click on a link in it still follows the link.
        // The index is a caret position: the character clicked lies before or after it.
        const Ref<AttributedString> text = item->attributedStringForIdentifier(FieldComment);
        // For index 5 this tries character 5, then 4. At index 0 the second try is -1 and is
        // skipped; at the end of the text the first try is out of range and the last character is
        // tested. The first link found ends the loop, so one click follows one link.
        for (const qsizetype at : {index, index - 1}) {
            if (!pane || !text || at < 0 || at >= text->length())
                continue;
            const Value link = text->attributeAtIndex(LinkAttributeName, at);
            if (link.isNil())
                continue;
            pane->followLink(link, at);
            break;
        }
    } else if (FieldEditor* editor = textview(); editor && editor->editingItem() == item) {
        editor->setSelectedRangeWithoutScroll({index, 0});
    }
    if (_outliner_document)
        _outliner_document->validatePanelButtons();
}

// The lighter counterpart of activateNotePaneForItem: it attaches the item to the pane and moves
// the cursor to it, but does not change the active field or place a caret.
void ControllerDocument::clickNotePaneForItem(ControllerItem* item)
{
    if (!item)
        return;
    if (CommentServices* pane = commentServices())
        pane->setNoteViewClient(item);
    setCursoredItemPointer(item->pointerDictionary(), false);
}

// Brings a range of an item's comment into view, opening the pane or the inline comment as the
// mode requires. An unlocked item gets the range selected in the editor; a locked one in mode 0
// gets it selected in the pane's note view. Any other mode returns without changing anything.
void ControllerDocument::focusNoteOfItem(ControllerItem* item, Range range)
{
    if (!item)
        return;
    const int mode = int(documentAttributes()->integerForKey(kCommentDisplayMode));
    const bool locked = item->boolForKey(KeyLock, FieldItem);
    FieldEditor* editor = textview();
    auto selectInEditor = [&] {
        if (!editor || editor->editingItem() != item)
            return;
        const Ref<AttributedString> text = editor->textStorage();
        const qsizetype length = text ? text->length() : 0;
        Range clipped = range;
        // The range may be older than the text, so it is cut to fit. In a text of 10 characters,
        // location 8 with length 5 becomes 8 with length 2, and location 20 becomes 10 with length
        // 0. The location has to be cut first, or the length left after it could be negative.
        clipped.location = std::min(clipped.location, length);
        clipped.length = std::min(clipped.length, length - clipped.location);
        editor->setSelectedRange(clipped);
        editor->scrollRangeToVisible(clipped);
    };
    if (mode == 0) {
        focusItem(item);
        if (!locked) {
            openNoteEditor();
            changeActiveTextTo(item, FieldComment, false);
            selectInEditor();
        } else {
            // No editor opens for a locked item, so the pane is filled explicitly before it is
            // opened and the range is selected in the note view.
            setNoteEditorTextWithItem(item);
            openNoteEditor();
            if (CommentServices* pane = commentServices())
                pane->selectAndScrollInNoteView(range);
        }
    } else if (mode == 1) {
        if (!item->boolForKey(kShow, FieldComment))
            setShowNote(true, Array::create({Value(item->pointerDictionary())}));
        changeActiveTextTo(item, FieldComment, false);
        if (!locked)
            selectInEditor();
    } else {
        return;
    }
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
}

// True only while the editor is in this item's comment and that comment has text. The field check
// is needed because editingItem names the item but not which of its fields is edited. The length
// comes from the editor's own storage, so it follows the text as it is being edited.
bool ControllerDocument::shouldDrawIndicatorForCommentForItem(const ControllerItem* item) const
{
    FieldEditor* editor = textview();
    if (!item || !editor || editor->editingItem() != item || _cursoredField != FieldComment)
        return false;
    const Ref<AttributedString> text = editor->textStorage();
    return text && text->length() > 0;
}

} // namespace ziv
