// The field editor's state: putting it on a field and taking it off, storing its text into the
// item, the comment pane, selections and typing attributes, and input-method composition.
#include "views/editor/YX_textView.h"
#include "views/editor/TextReplacements.h"
#include "views/text/TextMarkFormats.h"
#include "views/ViewsShared.h"

#include "controller/ControllerDocument.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/TextAttachment.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/ModelDefaults.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/formats/CalendarFormat.h"
#include "platform/formats/NaturalLanguageDate.h"
#include "platform/services/PlatformLog.h"
#include "platform/services/UndoManager.h"
#include "platform/text/Color.h"
#include "platform/text/TextDocumentBridge.h"
#include "toolbox/Strings.h"
#include "toolbox/TextAttributes.h"
#include "toolbox_widgets/TextViews.h"
#include "views/editor/FieldEditorHost.h"
#include "views/editor/YX_noteView.h"
#include "views/outline/FieldValues.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/text/TextSystem.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QInputMethodEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QCursor>
#include <QTimer>
#include <QPainter>

namespace ziv {

namespace {

// An item keeps this dictionary for its comment field. Its entry under NotePaneKey is a rectangle
// whose y is the pane's scroll offset, whose width is the viewport's width and whose height is the
// editor's height; leaveNotePane writes it, and setEditingItem and enterNotePane read it.
const QString KeyVisibleRects = QStringLiteral("visible rects");
const QString KeyCommentDisplayMode = QStringLiteral("comment.display_mode");
const QString KeyCommentScaling = QStringLiteral("comment.scaling_factor");
const QString NotePaneKey = QStringLiteral("0");
const QString SwitchingLog = QStringLiteral("*** setEditingItem: try to activate text editor while editing another text.");

// The text-checking settings kept per document, as document attributes.
const QStringList& smartDetectionKeys()
{
    // The order is part of the contract: the key at index i belongs to bit i of _smartDetections.
    // "editor.smart_links" at index 3 is mask 8, for instance, and the spelling code tests bit 0
    // directly. A key inserted in the middle would shift the meaning of the bits after it.
    static const QStringList keys {QStringLiteral("editor.spell_checking"), QStringLiteral("editor.grammer_checking"),
        QStringLiteral("editor.smart_copy"), QStringLiteral("editor.smart_links"), QStringLiteral("editor.smart_quotes"),
        QStringLiteral("editor.auto_spell_checking"), QStringLiteral("editor.smart_dashes"),
        QStringLiteral("editor.data_detectors"), QStringLiteral("editor.text_replacement")};
    return keys;
}

// The editor's layout and the item cell's must place the same text in the same spot.
void setUpFieldEditor(YX_textView* view)
{
    setupTextView(view);
    view->setTextInteractionFlags(Qt::TextEditorInteraction);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A margin would shift the text away from where the cell draws it and would add to the height
    // that fitHeightToText reads from the document.
    view->document()->setDocumentMargin(0);
    view->document()->documentLayout()->setPaintDevice(pointDevice());
    view->setContentsMargins(0, 0, 0, 0);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    view->setUndoRedoEnabled(true);
    view->setAttribute(Qt::WA_InputMethodEnabled, true);
}

// Every field editor alive, so that the model can ask for the live text of a field being edited.
std::vector<YX_textView*>& liveEditors()
{
    // The pointers are not owned. The constructor adds an editor and the destructor takes it out,
    // so the text hook can walk the list without meeting a destroyed one.
    static std::vector<YX_textView*> editors;
    return editors;
}

void installFieldEditorTextHook()
{
    // One hook serves all editors, because it reads the live list at the time of the call. Further
    // constructions find the flag set and leave the hook as it is.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    ModelHooks::fieldEditorText() = [](OutlineItem* item, const QString& field) -> Ref<AttributedString> {
        // Both the item and the field must match, since a parked editor has no item but may still
        // carry the name of its last field. A null result tells the model that the field is not
        // being edited here.
        for (YX_textView* editor : liveEditors())
            if (editor->editingItem() && editor->editingItem() == item && editor->editingField() == field)
                return editor->textStorage();
        return nullptr;
    };
}

// A field with text keeps no typing attributes. Only a field that holds them has them taken out
// through the raw dictionary: taking it counts as a change of the item's row flags (a window
// then lists the rows of a family it collapses again by a walk) and unflattens its fields.
void dropTypingAttributes(ControllerItem* item, const QString& field)
{
    // The check reads the field directly first, so that the common case, a field without the key,
    // returns before the raw dictionary is taken.
    if (item->objectForKeyDirectly(KeyTypingAttributes, field).isNil())
        return;
    if (Ref<Dictionary> fieldDictionary = item->itemRawDictionary()->dictionaryForKey(field))
        fieldDictionary->removeObjectForKey(KeyTypingAttributes);
}
} // namespace

YX_textView::YX_textView(QWidget* parent)
    : QTextEdit(parent)
{
    setUpFieldEditor(this);
    setProperty("hasMarkedText", false);
    liveEditors().push_back(this);
    installFieldEditorTextHook();
    // contentsChange also reports how many characters went and came, which onContentsChange needs
    // to tell a real edit from an empty report.
    connect(document(), &QTextDocument::contentsChange, this, &YX_textView::onContentsChange);
    // Loading a text moves the cursor as well. The _loading and _editingItem tests keep those
    // moves from reaching the controller as if the user had changed the selection.
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (!_loading && _editingItem && _controller)
            _controller->textViewDidChangeSelection();
    });
    setActionHandler(QStringLiteral("selectAll:"), [this](QObject*) { selectAllEscalating(); });
    setActionHandler(QStringLiteral("insertSoftReturn:"), [this](QObject*) { insertLineBreak(QChar::LineSeparator); });
    setActionHandler(QStringLiteral("checkSpelling:"), [this](QObject*) { checkSpelling(true); });
    setActionHandler(QStringLiteral("toggleContinuousSpellChecking:"),
        [this](QObject*) { setContinuousSpellCheckingEnabled(!isContinuousSpellCheckingEnabled()); });
    setActionHandler(QStringLiteral("insertNewlineIgnoringFieldEditor:"),
        [this](QObject*) { insertLineBreak(QChar::ParagraphSeparator); });
    // A new editor starts in the same state as one taken off a field: hidden, without a parent and
    // with an empty document.
    park();
}

YX_textView::~YX_textView()
{
    // This comes first, so that the model's hook can no longer find the editor while the rest is
    // being torn down.
    std::erase(liveEditors(), this);
    if (_scrollSyncTimer)
        _scrollSyncTimer->stop();
    // The note view waits outside the comment pane, with no parent, while a comment is edited
    // there: it goes back rather than being left behind.
    if (_inNotePane)
        leaveNotePane(nullptr);
}

void YX_textView::setDocument(ControllerDocument* controller, FieldEditorHost* host)
{
    // The flags count as read only as long as the document stays the same. If they survived a
    // change of controller, saveSmartDetections would write one document's choices into another.
    _smartDetectionsRead = _smartDetectionsRead && controller == _controller;
    _controller = controller;
    _host = host;
}

// --- Putting the editor on a field and taking it off ---

void YX_textView::setEditingItem(ControllerItem* item)
{
    if (!_controller)
        return;
    // A null item takes the editor off its field. The order matters: settings, typing attributes
    // and text are stored while _editingItem and the document still hold the old edit, then the
    // comment pane is left, then the editor is parked, and the item is cleared after that.
    // _editingField keeps its value, so a null _editingItem is the sign that nothing is edited.
    if (!item) {
        saveSmartDetections();
        ControllerItem* left = _editingItem;
        if (!left) {
            // Nothing edited: the editor must not stay visible with a stale text either.
            park();
            if (_host)
                _host->changeMouseCursor();
            return;
        }
        const QString field = _editingField;
        _controller->savePreviousEditingItemAndField();
        // An emptied field whose font was changed may have no text to store, so its typing
        // attributes are saved apart from the test below.
        storeTypingAttributesIfEmpty(left, field);
        QString tagText;
        // The second condition covers a text that a save has already stored: nothing differs any
        // more, yet the held undo step must still be registered when the field is left. While
        // _storingForSave is set, the store runs without undo and the held contents stay for
        // later.
        if (needsStoring(left, field) || holdsTypingUndoFor(left, field)) {
            // One undo step gives the field back its text from before the edit; a save's store
            // leaves that step to the leaving that follows it.
            forceStoreCurrentEditingTextToItemWithUndo(!_storingForSave);
            _controller->updateStatisticsForEditedItem(left);
            // A store that happens during an undo or redo passes no tag on to the host. A null
            // tagText stands for that case and for fields other than the tag column.
            UndoManager* undo = _controller->undoManager();
            if (field == ColumnTag && !(undo && (undo->isUndoing() || undo->isRedoing())))
                tagText = textStorage()->string();
        }
        // Once the field is really left, its held contents have been used or are out of date.
        // During a save they must survive until the editing restarts on the same field.
        if (!_storingForSave)
            _heldTypingUndo = {};
        if (_inNotePane)
            leaveNotePane(left);
        park();
        _editingItem = nullptr;
        // Leaving a date, number or duration field lays out the rows again. For a clone, the whole
        // group from cloneItems() is passed on, since undoEntriesFor likewise treats its members
        // as sharing the edited field.
        const QString type = fieldTypeOf(left, field);
        if (type == QLatin1String("date") || type == QLatin1String("number") || type == QLatin1String("duration"))
            if (ControllerOwner* owner = _controller->outlinerDocument()) {
                std::vector<ControllerItem*> items;
                if (left->isClone())
                    for (CloneItem* clone : left->cloneItems())
                        items.push_back(static_cast<ControllerItem*>(clone));
                else
                    items.push_back(left);
                owner->recalculateOutlineLayoutWithItems(items);
            }
        if (_host) {
            _host->changeMouseCursor();
            if (!tagText.isNull())
                _host->setTagString(tagText, left);
        }
        return;
    }

    _isDrawingDisabled = false;
    // The field is not an argument: the controller's cursored field decides it, so a caller must
    // have set that before calling this method.
    const QString field = _controller->cursoredField();
    _controller->clearPreviousEditingItemAndField();
    if (!_controller->selectedRows().empty())
        _controller->deselectAllObjects();
    // The editor can go from one field straight to another. The old text is stored here, with
    // undo, before _editingField and the document are overwritten further down.
    if (_editingItem && !_editingField.isNull()) {
        saveSmartDetections();
        storeTypingAttributesIfEmpty(_editingItem, _editingField);
        if (needsStoring(_editingItem, _editingField) || holdsTypingUndoFor(_editingItem, _editingField)) {
            platformLog(SwitchingLog);
            forceStoreCurrentEditingTextToItemWithUndo(true);
        }
    }
    // Held contents outlive only the save's restart of the editing on the same field.
    if (_editingItem || !holdsTypingUndoFor(item, field))
        _heldTypingUndo = {};
    // This follows saveSmartDetections above, so changes made during the previous edit are written
    // to the document before the flags are read afresh.
    restoreSmartDetections();

    // Without a field, or on a "bool" field, nothing is edited: the editor is parked so that
    // typing can reach neither the previous field nor a field without a name.
    if (field.isNull()) {
        platformLog(QStringLiteral("Empty identifier for editing column.\t%1").arg(field));
        if (ControllerOwner* owner = _controller->outlinerDocument())
            owner->beep();
        // The pane is left before _editingItem is cleared. park() would leave it too, but with a
        // null item by then, and the comment's scroll position would not be recorded.
        if (_inNotePane)
            leaveNotePane(_editingItem);
        _editingField.clear();
        _editingItem = nullptr;
        park();
        return;
    }
    // The field is set here, but _editingItem follows at the very end, once the text, the frame
    // and the typing attributes are in place.
    _editingField = field;
    _isTextChanged = false;
    if (fieldTypeOf(item, field) == QLatin1String("bool")) {
        if (_inNotePane)
            leaveNotePane(_editingItem);
        _editingItem = nullptr;
        park();
        return;
    }

    // The comment is edited in its own pane when the display mode is 0 and the host offers a
    // scroll area for it. Otherwise it is edited over the row like other fields. enterNotePane
    // relies on these checks and tests neither the host nor the area again.
    const bool notePane = _controller->documentAttributes()->integerForKey(KeyCommentDisplayMode) == 0
        && field == FieldComment && _host && _host->notePaneScrollArea();
    if (_inNotePane && !notePane)
        leaveNotePane(_editingItem);
    if (notePane) {
        if (!_inNotePane)
            enterNotePane(item);
    } else if (QWidget* pane = _host ? _host->fieldEditorPane() : nullptr; pane && parentWidget() != pane) {
        // Qt hides a widget when its parent changes, which is why show() is called further down
        // even if the editor was visible before.
        setParent(pane);
        followScrolling(pane);
    }

    loadText(item, field);
    const Ref<AttributedString> loaded = textStorage();
    if (!_inNotePane) {
        // The frame is set before updatePlacement, which does nothing while it is empty. The
        // height is then fitted without telling the host, as this is the start of an edit and not
        // a growth of the text.
        _paneFrame = _controller->cursoredFieldRectForItem(item);
        setZoom(_host ? _host->paneScale() : 1.0);
        updatePlacement();
        fitHeightToText(false);
    }
    if (loaded->length() > 0)
        dropTypingAttributes(item, field);
    // Without a pane (no window around it) the editor edits unseen rather than as a window of its own.
    if (parentWidget()) {
        show();
        raise();
    }
    setFocus(Qt::OtherFocusReason);
    _prevCursorLoc = _cursorLoc;
    _prevSelectedRange = {qsizetype(_cursorLoc), 0};
    // An empty document has no characters to take a style from. The attributes saved with the
    // empty field come first, with their typography restored, and the item's defaults for the
    // field are the fallback, so that the first typed character gets the right look.
    if (loaded->length() == 0) {
        const Value stored = item->objectForKeyDirectly(KeyTypingAttributes, field);
        Ref<Dictionary> typing = stored.isDictionary() ? textAttributesRestoringTypography(stored.toDictionary()) : nullptr;
        if (!typing)
            typing = item->textAttributesForField(field);
        if (typing)
            setTypingAttributes(typing);
    }
    if (_inNotePane && _host) {
        const Ref<Dictionary> rects = item->objectForKeyDirectly(KeyVisibleRects, FieldComment).toDictionary();
        const Value remembered = rects ? rects->objectForKey(NotePaneKey) : Value();
        // The remembered place is used only if the width agrees to within half a unit, because
        // another width breaks the lines elsewhere. A remembered 300 is taken at a width of 300
        // but not at 320.
        if (remembered.type() == Value::Type::Rect && std::abs(remembered.toRect().width() - width()) < 0.5) {
            const QRectF rect = remembered.toRect();
            // The zero delay lets pending layout of the scroll area run first. With the editor as
            // context object, the call is dropped if the editor is destroyed before then.
            QTimer::singleShot(0, this, [this, rect] { synchronizeScrollRect(rect); });
        }
    }
    // This is set last. When nothing was edited before, the change, selection and focus handlers
    // find a null item during the steps above and report nothing to the controller.
    _editingItem = item;
}

void YX_textView::coldDeactivateEditingText()
{
    // This stores a changed text without an undo step and forgets the item. It does not park the
    // editor, so the text and the place on screen stay as they are; an unchanged text leaves
    // everything alone, the item included.
    if (!_editingItem || _editingField.isNull() || !_isTextChanged)
        return;
    platformLog(SwitchingLog);
    forceStoreCurrentEditingTextToItem();
    _editingItem = nullptr;
}

void YX_textView::holdTypingUndo()
{
    if (!_editingItem || _editingField.isNull() || _editingField == ColumnTag)
        return;
    // What is already held stays, because it is the older state. If "a" becomes "ab" and is saved,
    // then "abc" and is saved again, the contents held are still "a", and one undo step leads back
    // to it.
    if (holdsTypingUndoFor(_editingItem, _editingField) || !needsStoring(_editingItem, _editingField))
        return;
    const Ref<AttributedString> stored = _editingItem->attributedStringForIdentifier(_editingField);
    // Both parts are copies taken before the store, so later changes to the field cannot reach
    // them. The item's id is kept beside its pointer for the check in holdsTypingUndoFor.
    _heldTypingUndo = {undoEntriesFor(_editingItem, _editingField), stored ? stored->mutableCopy() : nullptr,
        _editingItem, _editingItem->uniqueIdValue(), _editingField};
}

void YX_textView::forceStoreCurrentEditingTextToItem()
{
    // Here the stored text becomes the new starting point: no undo step is registered, and
    // dropping the held contents means that none can later lead back past this store.
    forceStoreCurrentEditingTextToItemWithUndo(false);
    _heldTypingUndo = {};
}

void YX_textView::storeKeepingTypingUndo()
{
    // Holding must come first, as the store replaces the very contents to be held. The edit goes
    // on afterwards, and the undo step is registered when the field is left.
    holdTypingUndo();
    forceStoreCurrentEditingTextToItemWithUndo(false);
}

void YX_textView::endEditingForSave(const std::function<void()>& endEditing)
{
    holdTypingUndo();
    // The flag is set just for the duration of the callback. If endEditing calls
    // setEditingItem(nullptr), that call stores without undo and keeps the held contents. With
    // nothing held the flag stays false and the field is left in the ordinary way.
    _storingForSave = holdsTypingUndoFor(_editingItem, _editingField);
    endEditing();
    _storingForSave = false;
}

bool YX_textView::needsStoring(ControllerItem* item, const QString& field) const
{
    if (_isTextChanged)
        return true;
    const Ref<AttributedString> stored = item->attributedStringForIdentifier(field);
    // The length catches changes that did not pass through setTextChanged: a stored length of 3
    // against 4 in the document needs storing. A change that keeps the length, such as new
    // formatting, is noticed through the flag alone.
    return (stored ? stored->length() : 0) != textLength();
}

bool YX_textView::holdsTypingUndoFor(const ControllerItem* item, const QString& field) const
{
    // The id too: another item may come to lie where a deleted one lay.
    return _heldTypingUndo.entries && _heldTypingUndo.item == item
        && item->uniqueIdValue() == _heldTypingUndo.id && _heldTypingUndo.field == field;
}

Ref<Array> YX_textView::undoEntriesFor(ControllerItem* item, const QString& field) const
{
    // The result has one entry for the item and, if it is a clone, one for each other member of
    // its group. An entry is a pointer to the field plus a deep copy of its raw contents under
    // "object"; where the field had no contents, that key is left out. It must be built before the
    // field is stored.
    Ref<Array> entries = Array::create();
    std::vector<ControllerItem*> members {item};
    if (item->isClone())
        for (CloneItem* clone : item->cloneItems())
            if (clone != item)
                members.push_back(static_cast<ControllerItem*>(clone));
    for (ControllerItem* member : members) {
        Ref<Dictionary> entry = member->pointerDictionaryWithField(field);
        const Value previous = member->itemRawDictionary()->objectForKey(field);
        if (!previous.isNil())
            entry->setObject(previous.deepCopy(), QStringLiteral("object"));
        entries->addObject(entry);
    }
    return entries;
}

void YX_textView::storeTypingAttributesIfEmpty(ControllerItem* item, const QString& field)
{
    if (!item || field.isNull() || textLength() != 0)
        return;
    // The typography is put into the stored form here, and setEditingItem takes it out again when
    // the empty field is next edited.
    if (Ref<Dictionary> typing = typingAttributes())
        item->setObject(textAttributesIncludingTypography(typing), KeyTypingAttributes, field);
}

void YX_textView::loadText(ControllerItem* item, const QString& field)
{
    // The flag silences the change and cursor handlers, which would otherwise report the loaded
    // text as typing.
    _loading = true;
    const Ref<AttributedString> text = item->attributedStringForIdentifier(field);
    if (text && text->length() > 0) {
        // The attributes are fixed on a copy, so that merely opening a field does not alter the
        // item's own string.
        Ref<AttributedString> copy = text->mutableCopy();
        copy->fixAttributesInRange({0, copy->length()});
        setTextDocumentFromAttributedString(*document(), *copy);
        _storageValid = false;
        showPicturesInRange(0, int(copy->length()), false);
    } else {
        document()->clear();
    }
    // Without this, an undo in the editor could step back past the loading, to an empty document
    // or to the previous field's text.
    document()->clearUndoRedoStacks();
    _storageValid = false;
    QTextCursor cursor(document());
    setTextCursor(cursor);
    _loading = false;
}

void YX_textView::followScrolling(QWidget* pane)
{
    // Old connections go first, so the editor follows one pane at a time. A null pane therefore
    // means to stop following, which is how park() uses it.
    for (const QMetaObject::Connection& connection : _scrollConnections)
        disconnect(connection);
    _scrollConnections.clear();
    auto* area = pane ? qobject_cast<QAbstractScrollArea*>(pane->parentWidget()) : nullptr;
    // The scroll bars matter only if the pane is the area's viewport itself. The frame is then
    // fixed in the pane's content while its place in the widget moves with the bars.
    if (!area || area->viewport() != pane)
        return;
    for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
        if (bar)
            _scrollConnections.push_back(connect(bar, &QScrollBar::valueChanged, this, [this] { updatePlacement(); }));
}

void YX_textView::park()
{
    followScrolling(nullptr);
    // The comment pane gets its note view back whatever ended the edit.
    if (_inNotePane)
        leaveNotePane(_editingItem);
    _loading = true;
    // Hiding comes before the parent is taken away, because a visible widget without a parent
    // would become a window of its own. The comment pane was left further up, while the document
    // still had the text that the note view takes over.
    hide();
    if (parentWidget())
        setParent(nullptr);
    document()->clear();
    document()->clearUndoRedoStacks();
    _storageValid = false;
    setZoom(1.0);
    // An empty frame marks the editor as unplaced: updatePlacement and fitHeightToText return at
    // once until setEditingItem sets a new one.
    _paneFrame = QRectF();
    setGeometry(-10000, -10000, 1, 1);
    _loading = false;
}

bool YX_textView::isInPane() const
{
    return _editingItem && !_inNotePane && parentWidget() && _host && parentWidget() == _host->fieldEditorPane();
}

void YX_textView::updatePlacement()
{
    if (_inNotePane || _paneFrame.isEmpty() || !parentWidget())
        return;
    // _paneFrame is in the pane's own coordinates and is the lasting value; the widget's geometry
    // is derived from it again after each scroll or change of height. Without a host the frame is
    // rounded outwards to whole pixels.
    const QRect rect = _host ? _host->paneRectToWidget(_paneFrame) : _paneFrame.toAlignedRect();
    if (geometry() != rect)
        setGeometry(rect);
    if (_host)
        setZoom(_host->paneScale());
}

void YX_textView::fitHeightToText(bool notify)
{
    if (_inNotePane || _paneFrame.isEmpty())
        return;
    // The editor grows with its text; the rows below move when the window lays them out again.
    document()->setTextWidth(viewport()->width() > 1 ? viewport()->width() : _paneFrame.width());
    const double needed = std::ceil(document()->size().height());
    // The cell's height is the lower limit, so the editor shrinks back when text is deleted but
    // not below its row. A text 41.2 high gives 42 over a cell of 30, and 60 over a cell of 60.
    const QRectF cell = _editingItem ? _controller->cursoredFieldRectForItem(_editingItem) : _paneFrame;
    const double height = std::max(needed, cell.height());
    // Differences under half a unit are rounding and not a new line; acting on them would make the
    // host lay out its rows for nothing.
    if (std::abs(height - _paneFrame.height()) < 0.5)
        return;
    _paneFrame.setHeight(height);
    updatePlacement();
    if (_host && notify)
        _host->fieldEditorFrameDidChange();
}

// --- The comment pane ---

void YX_textView::enterNotePane(ControllerItem* item)
{
    QScrollArea* area = _host->notePaneScrollArea();
    _noteViewAside = _host->noteView();
    // QScrollArea deletes the widget it holds when another one is set. Taking the note view out
    // first keeps it alive, and from here until leaveNotePane the editor alone keeps track of it.
    if (area->widget() == _noteViewAside)
        area->takeWidget();
    if (_noteViewAside) {
        _noteViewAside->hide();
        _noteViewAside->setParent(nullptr);
        _noteViewAside->setClient(nullptr);
    }
    _inNotePane = true;
    const QSize visible = area->viewport()->size();
    QRect frame(0, 0, visible.width(), visible.height());
    const Ref<Dictionary> rects = item->objectForKeyDirectly(KeyVisibleRects, FieldComment).toDictionary();
    // With the same width as last time, the remembered height is applied at once, so the pane is
    // tall enough to scroll back to the remembered place. The height is at least that of the
    // viewport.
    if (const Value remembered = rects ? rects->objectForKey(NotePaneKey) : Value();
        remembered.type() == Value::Type::Rect && std::abs(remembered.toRect().width() - visible.width()) < 0.5)
        frame.setHeight(std::max(visible.height(), int(std::ceil(remembered.toRect().height()))));
    setGeometry(frame);
    area->setWidget(this);
    area->setWidgetResizable(true);
    const double scale = _controller->documentAttributes()->doubleForKey(KeyCommentScaling);
    // The comment pane's own zoom replaces any earlier one; it does not multiply it.
    setZoom(scale);
    _host->setNotePaneHighlighted(true);
}

void YX_textView::leaveNotePane(ControllerItem* item)
{
    QScrollArea* area = _host ? _host->notePaneScrollArea() : nullptr;
    // Without an area there is nothing to give back, but the flag must still go, or the placing
    // methods would go on treating the editor as part of the comment pane.
    if (!area) {
        _inNotePane = false;
        return;
    }
    // The comment's place in the pane, so that entering it again shows the same lines.
    const int scrollY = area->verticalScrollBar() ? area->verticalScrollBar()->value() : 0;
    // A null item means that the place is not recorded; the destructor calls it that way. With a
    // scroll offset of 120, a viewport 300 wide and an editor 900 high, the rectangle kept is (0,
    // 120, 300, 900).
    if (item) {
        Ref<Dictionary> rects = item->objectForKeyDirectly(KeyVisibleRects, FieldComment).toDictionary();
        // The copy keeps entries under other keys and leaves the dictionary that the item handed
        // out unchanged.
        rects = rects ? rects->mutableCopy() : Dictionary::create();
        rects->setObject(Value::rect(QRectF(0, scrollY, area->viewport()->width(), height())), NotePaneKey);
        item->setObjectNoValueChange(rects, KeyVisibleRects, FieldComment);
    }

    // The editor must be taken out before the note view is set, since setWidget would delete it
    // otherwise.
    area->takeWidget();
    setParent(nullptr);
    _inNotePane = false;
    if (_noteViewAside) {
        // The note view receives the text as it stands in the editor, so this has to run before
        // the document is cleared or loaded with another field.
        _noteViewAside->setAttributedText(textStorage());
        area->setWidget(_noteViewAside);
        _noteViewAside->show();
        if (area->verticalScrollBar())
            area->verticalScrollBar()->setValue(scrollY);
    }
    _noteViewAside = nullptr;
    _host->setNotePaneHighlighted(false);
}

void YX_textView::synchronizeScrollRect(const QRectF& rect)
{
    QScrollArea* area = _host ? _host->notePaneScrollArea() : nullptr;
    if (!area || !area->verticalScrollBar())
        return;
    if (!_scrollSyncTimer) {
        _scrollSyncTimer = new QTimer(this);
        _scrollSyncTimer->setSingleShot(true);
        _scrollSyncTimer->setInterval(250);
        connect(_scrollSyncTimer, &QTimer::timeout, this, [this] { synchronizeScrollRect(_scrollSyncRect); });
    }
    if (rect != _scrollSyncRect)
        _scrollSyncAttempts = 0;
    _scrollSyncRect = rect;
    // A scroll bar clamps to its present range. If the pane is not yet laid out and the maximum is
    // 400, asking for 900 gives 400; the comparison below sees the difference and the timer tries
    // again 250 ms later.
    area->verticalScrollBar()->setValue(int(rect.y()));
    if (area->horizontalScrollBar())
        area->horizontalScrollBar()->setValue(int(rect.x()));
    if (area->verticalScrollBar()->value() == int(rect.y())) {
        _scrollSyncAttempts = 0;
        area->viewport()->update();
        return;
    }
    // A position that cannot be reached would otherwise be retried, and logged, forever.
    if (++_scrollSyncAttempts >= MaxScrollSyncAttempts) {
        platformLog(QStringLiteral("*** failed to update scroll clip view."));
        _scrollSyncAttempts = 0;
        return;
    }
    _scrollSyncTimer->start();
}

// --- Storing the text ---

void YX_textView::forceStoreCurrentEditingTextToItemWithUndo(bool withUndo)
{
    if (!_editingItem || _editingField.isNull() || !_controller)
        return;
    ControllerItem* item = _editingItem;
    const QString field = _editingField;
    // The text is fetched once, before the item changes, so the comparison, the store and the date
    // parsing below all work on the same string.
    const Ref<AttributedString> text = textStorage();

    // The field as it was before the typing: as held across a save's store, or as stored now.
    const bool held = withUndo && holdsTypingUndoFor(item, field);
    Ref<Array> undoEntries;
    Ref<AttributedString> before;
    if (held) {
        // Given to this step: the steps after it start from the text it stores.
        undoEntries = _heldTypingUndo.entries;
        before = _heldTypingUndo.text;
        _heldTypingUndo = {};
    } else {
        if (withUndo)
            undoEntries = undoEntriesFor(item, field);
        before = item->attributedStringForIdentifier(field);
    }
    // This is settled before the store. A field with no earlier string counts as unchanged if the
    // text is empty too, and an unchanged field registers no undo step.
    const bool unchanged = before ? before->isEqual(*text) : text->length() == 0;

    // A field has either text or typing attributes: an empty one saves them for the next edit, and
    // one with text has them dropped.
    if (text->length() == 0) {
        if (Ref<Dictionary> typing = typingAttributes())
            item->setObject(textAttributesIncludingTypography(typing), KeyTypingAttributes, field);
    } else {
        dropTypingAttributes(item, field);
    }

    const QString type = fieldTypeOf(item, field);
    // A typed date is rewritten in the field's own format, with the item's default attributes in
    // place of the typed ones. Text that cannot be read as a date is stored as it was typed, and
    // an empty text clears the value.
    if (type == QLatin1String("date")) {
        const Value format = fieldFormat(type, fieldTypeRule(item, field));
        if (text->length() == 0) {
            item->setObject(Value(), KeyValue, field);
        } else if (const std::optional<QDateTime> date = dateWithNaturalLanguageString(text->string())) {
            const QString written = stringWithCalendarFormat(*date, format.toString(), QLocale());
            item->setString(AttributedString::create(written, item->textAttributesForField(field)), field);
        } else {
            item->setString(text, field);
        }
    } else {
        item->setString(text, field);
    }

    ControllerOwner* owner = _controller->outlinerDocument();
    if (withUndo && !unchanged)
        if (UndoManager* undo = _controller->undoManager()) {
            // Typing marks the document edited: unedited now, a save has stored this text
            // meanwhile, and the step leads to the saved content, not away from it.
            const bool saved = held && owner && !owner->isDocumentEdited();
            ControllerDocument* controller = _controller;
            // The action holds the controller and the entries but not the editor, which may be on
            // another field or gone when the undo is carried out.
            auto action = [controller, undoEntries] { controller->setCellObjectWithPointersAndObjects(undoEntries); };
            if (saved)
                undo->registerUndoOfSavedChange(controller, std::move(action));
            else
                undo->registerUndo(controller, std::move(action));
        }
    // The other panes draw the stored text from the cell's laid-out copy: it must be made anew.
    if (owner && owner->drawingBaseViews().size() > 1)
        if (auto* carrier = dynamic_cast<OutlineCellCarrier*>(item); carrier && carrier->outlineCell())
            carrier->outlineCell()->bigTextViewDictionary().erase(field);
    reloadFontConfigurer();
    if (owner)
        owner->enableKeyboardNavigationIfNeeded();
}

void YX_textView::setTextChanged()
{
    // The flag is set even when nothing is being edited, and setEditingItem resets it when a field
    // is opened. Storing does not reset it, so a field stored midway through an edit is stored
    // again when it is left.
    _isTextChanged = true;
    if (!_editingItem || _editingField.isNull())
        return;
    if (_editingItem->outline())
        _editingItem->outline()->addValueChangedItem(_editingItem);
    // The counts follow the typing, so the statistics panel is right before the text is stored.
    const QString plain = document()->toPlainText();
    const bool ignoringSpaces = model_defaults::copiedDefaults()->boolForKey(
        QStringLiteral("global.countCharactersInStringIgnoringSpaces"));
    // QString::size() counts UTF-16 units, so a character outside the basic plane, such as many
    // emoji, adds 2 to the plain count.
    const int characters = int(ignoringSpaces ? countCharactersInStringIgnoringSpaces(plain) : plain.size());
    _editingItem->setStatisticsObject(characters, StatCharacterCount, _editingField);
    _editingItem->setStatisticsObject(int(countWordsInString(plain)), StatWordCount, _editingField);
}

// --- Text, selection and typing attributes ---

void YX_textView::onContentsChange(int position, int removed, int added)
{
    (void)position;
    // The cache is dropped before the guards below, because a change made while loading makes it
    // stale just as typing does.
    _storageValid = false;
    if (_loading || !_editingItem || !_controller)
        return;
    if (removed == 0 && added == 0)
        return;
    // The frame first: the delegate redraws the other panes over the editor's new frame.
    fitHeightToText(true);
    // The controller may end the edit in response, so the item is tested again before scrolling.
    _controller->textDidChange();
    // The caret stays in sight while the text grows past the pane's edge.
    if (_editingItem && isInPane())
        scrollRangeToVisible(selectedRange());
}

Ref<AttributedString> YX_textView::textStorage() const
{
    // Converting the document is costly and painting asks for the text too, so the result is kept
    // until a change marks it stale. A new string is then put in its place, and a caller that
    // still holds the earlier one keeps the old text.
    if (!_storageValid || !_storage) {
        _storage = attributedStringFromTextDocument(*document());
        _storageValid = true;
    }
    return _storage;
}

int YX_textView::textLength() const
{
    // The document ends in a paragraph separator of its own that is not part of the text.
    return std::max(0, document()->characterCount() - 1);
}

int YX_textView::caret() const
{
    // This is the moving end of the selection, which is its start when the user has selected
    // backwards.
    return textCursor().position();
}

std::vector<Range> YX_textView::selectedRanges() const
{
    const QTextCursor cursor = textCursor();
    return {Range {qsizetype(cursor.selectionStart()), qsizetype(cursor.selectionEnd() - cursor.selectionStart())}};
}

void YX_textView::setSelectedRangeWithoutScroll(Range range)
{
    // A range that does not fit is ignored as a whole, whereas setSelectedRangesWithoutScroll
    // trims it. In a text of length 5, {4, 3} does nothing here and becomes {4, 1} there, and {9,
    // 2} becomes {5, 0}.
    const qsizetype length = textLength();
    if (range.location > length || range.location + range.length > length)
        return;
    QTextCursor cursor = textCursor();
    // The caret sits at the end of the range, where the user's selection would put it.
    cursor.setPosition(int(range.location));
    cursor.setPosition(int(range.location + range.length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void YX_textView::setSelectedRangesWithoutScroll(const std::vector<Range>& ranges)
{
    const qsizetype length = textLength();
    for (Range range : ranges) {
        range.location = std::min(range.location, length);
        range.length = std::min(range.length, length - range.location);
        // Qt keeps one selection: the first range stands for the list.
        setSelectedRangeWithoutScroll(range);
        return;
    }
}

void YX_textView::setSelectedRange(Range range)
{
    // The same test as in the method called below, repeated so that a refused range does not
    // scroll the view either.
    const qsizetype length = textLength();
    if (range.location > length || range.location + range.length > length)
        return;
    setSelectedRangeWithoutScroll(range);
    scrollRangeToVisible(range);
}

void YX_textView::setSelectedRanges(const std::vector<Range>& ranges)
{
    if (ranges.empty())
        return;
    setSelectedRangesWithoutScroll(ranges);
    // The selection is read back because the given range may have been trimmed to the text.
    scrollRangeToVisible(selectedRange());
}

void YX_textView::scrollRangeToVisible(Range range)
{
    if (!_editingItem || !_controller || (_host && _host->isSavingDocument()))
        return;
    // In the comment pane the editor is the scroll area's own widget, so its coordinates serve
    // directly. On a row, the caret is first moved by the frame's origin into the pane's
    // coordinates.
    if (_inNotePane) {
        if (QScrollArea* area = _host->notePaneScrollArea()) {
            const QRectF caret = caretRectInEditor(int(range.location + range.length));
            area->ensureVisible(int(caret.center().x()), int(caret.center().y()), 0, int(caret.height()));
        }
        return;
    }
    ControllerOwner* owner = _controller->outlinerDocument();
    DrawingView* pane = owner ? owner->focusedBaseView() : nullptr;
    if (!pane)
        return;
    const QRectF caret = caretRectInEditor(int(range.location + range.length)).translated(_paneFrame.topLeft());
    const QRectF visible = pane->visibleRect();
    // Scrolling happens only if the caret is out of sight vertically, and it then puts the caret's
    // top about half way down. With 0 to 400 visible and the caret at 500, the new origin is 500 -
    // 200 = 300; near the top it stops at 0.
    if (caret.top() < visible.top() || caret.bottom() > visible.bottom())
        pane->directScrollPoint(QPointF(visible.x(), std::max(0.0, caret.top() - visible.height() / 2.0)));
}

QRectF YX_textView::caretRectInEditor(int position) const
{
    QTextCursor cursor(document());
    cursor.setPosition(std::clamp(position, 0, textLength()));
    return cursorRect(cursor);
}

Ref<Dictionary> YX_textView::typingAttributes() const
{
    return attributesFromCharFormat(currentCharFormat());
}

void YX_textView::setTypingAttributes(const Ref<Dictionary>& attributes)
{
    if (!attributes)
        return;
    // Qt applies this format to the selected text if there is a selection, so a caller that means
    // just the next typed characters needs a bare caret.
    setCurrentCharFormat(charFormatFromAttributes(*attributes));
}

qsizetype YX_textView::glyphCountOfFirstLine() const
{
    const QTextBlock block = document()->firstBlock();
    const QTextLayout* layout = block.layout();
    // Before the first layout there are no lines, and the whole first paragraph stands in for the
    // line. A block's length includes its separator, hence the subtraction.
    if (!layout || layout->lineCount() == 0)
        return block.length() > 0 ? block.length() - 1 : 0;
    return layout->lineAt(0).textLength();
}

void YX_textView::insertAttributedString(const Ref<AttributedString>& string)
{
    // The insertion replaces the selection, so the new text begins at the selection's start and
    // not at the caret. It is read beforehand because the cursor moves with the insertion.
    const int start = textCursor().selectionStart();
    insertAttributedStringToText(string, this);
    _storageValid = false;
    if (string)
        showPicturesInRange(start, start + int(string->length()), true);
}

void YX_textView::replaceAttributedStrings(const std::vector<AttributeReplacement>& replacements)
{
    replaceAttributedStringsInTextDocument(*document(), replacements);
}

void YX_textView::editAsOneStep(const std::function<void()>& edits)
{
    // The insertions' own edit blocks nest in this one: the document records a single step.
    QTextCursor group(document());
    group.beginEditBlock();
    edits();
    group.endEditBlock();
}

void YX_textView::deleteSelection()
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return;
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    cursor.endEditBlock();
    // textCursor() returns a copy. Setting it back leaves the editor with a bare caret where the
    // text was removed.
    setTextCursor(cursor);
}

TemporaryTextMarks YX_textView::currentTextMarks() const
{
    TemporaryTextMarks marks;
    if (!_controller || !_editingItem || _loading)
        return marks;
    const Ref<AttributedString> text = textStorage();
    const qsizetype length = document()->characterCount() - 1;
    // The marks are positions in the string but are drawn at positions in the document. If the two
    // lengths differ, the positions would not correspond, so no marks are given.
    if (text && text->length() == length)
        _controller->addAttributesToDrawAttributedString(text.get(), _editingItem, _editingField, marks, {0, length});
    return marks;
}

void YX_textView::setDrawingDisabled(bool value)
{
    _isDrawingDisabled = value;
    viewport()->update();
}

void YX_textView::setInsertionPointColor(const Ref<Color>& color)
{
    if (!color)
        return;
    QPalette palette = this->palette();
    const QColor caret = color->toQColor();
    // Setting a palette triggers a repaint, so a repeated call with the same colour stops here.
    // The palette's text colour also applies to characters without a colour of their own.
    if (palette.color(QPalette::Text) == caret)
        return;
    palette.setColor(QPalette::Text, caret);
    setPalette(palette);
}

void YX_textView::saveSmartDetections()
{
    // Qt's text edit offers none of these services; the editor carries the document's choices
    // from field to field, so a document that travels to another installation keeps them.
    // Only settings read from this document are written back: never defaults over its own.
    if (!_controller || !_smartDetectionsRead)
        return;
    const Ref<Dictionary>& attributes = _controller->documentAttributes();
    const QStringList& keys = smartDetectionKeys();
    for (qsizetype i = 0; i < keys.size(); ++i)
        attributes->setObject(bool(_smartDetections & (1u << i)), keys[i]);
}

void YX_textView::restoreSmartDetections()
{
    if (!_controller)
        return;
    const Ref<Dictionary>& attributes = _controller->documentAttributes();
    const QStringList& keys = smartDetectionKeys();
    // The flags are built up from zero, so that a bit from an earlier document cannot remain set
    // where this one has the setting off.
    _smartDetections = 0;
    _smartDetectionsRead = true;
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (attributes->boolForKey(keys[i]))
            _smartDetections |= 1u << i;
}

void YX_textView::reloadFontConfigurer()
{
    if (ControllerOwner* owner = _controller ? _controller->outlinerDocument() : nullptr)
        if (FontConfigurer* configurer = owner->fontConfigurer())
            configurer->setNeedsReloadText(true);
}

void YX_textView::restoreKeyboardNavigation(bool validate)
{
    ControllerOwner* owner = _controller ? _controller->outlinerDocument() : nullptr;
    if (!owner)
        return;
    owner->enableKeyboardNavigationIfNeeded();
    if (validate)
        owner->validatePanelButtons();
}

// --- Input methods, focus and painting ---

void YX_textView::inputMethodEvent(QInputMethodEvent* event)
{
    // The input method is about to replace the selection, so the controller is told before the
    // base class does it. Further events of the same composition find _hasMarkedText set and do
    // not announce it again.
    if (_controller && _editingItem && !_hasMarkedText && selectedRange().length > 0)
        _controller->textShouldChangeInRange(selectedRange());
    QTextEdit::inputMethodEvent(event);
    // Open while the input method shows a text it has not committed yet.
    _hasMarkedText = !event->preeditString().isEmpty();
    setProperty("hasMarkedText", _hasMarkedText);
}

void YX_textView::focusOutEvent(QFocusEvent* event)
{
    // The retries would otherwise go on moving the pane after the user has turned to something
    // else.
    if (_scrollSyncTimer)
        _scrollSyncTimer->stop();
    if (_editingItem && !_editingField.isNull()) {
        Ref<Array> ranges = Array::create();
        // The selection is saved with the item under the field's name while the edit still stands,
        // before the base class handles the loss of focus.
        for (const Range& range : selectedRanges())
            ranges->addObject(Value::range(range));
        _editingItem->setSelectedRanges(ranges, _editingField);
    }
    QTextEdit::focusOutEvent(event);
}

void YX_textView::paintEvent(QPaintEvent* event)
{
    // While the rows below are being moved the cell draws the field; drawing here too would show
    // the text twice, in two places.
    if (_isDrawingDisabled)
        return;
    const TemporaryTextMarks marks = currentTextMarks();
    const std::vector<Range> misspelled = misspelledRangesToMark();
    // Qt's own painting suffices at normal size with nothing to mark; the path below draws the
    // document itself, including the caret and the selection.
    if (_zoom == 1.0 && marks.isEmpty() && misspelled.empty()) {
        QTextEdit::paintEvent(event);
        return;
    }
    // Zoomed, or with marks over the text: the text is laid out at its own size, a zoom-th of the
    // width, and drawn scaled, the marks under the editor's own selection.
    QPainter painter(viewport());
    // The scroll offset is in widget pixels and must be applied before the scale. At zoom 2 and
    // offset 30, a document point at y = 100 is drawn at 200 - 30 = 170.
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    painter.scale(_zoom, _zoom);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // The clip is the reverse of that mapping: the widget's y = 170 becomes (170 + 30) / 2 = 100
    // in the document.
    context.clip = QRectF(
        (event->rect().topLeft() + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value())) / _zoom,
        event->rect().size() / _zoom);
    // The list is drawn in order: marks first, then the underlines of misspelled words, and the
    // user's selection last, so that it stays visible over the others.
    for (const TemporaryTextMark& mark : marks.marks()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = QTextCursor(document());
        selection.cursor.setPosition(int(mark.range.location));
        selection.cursor.setPosition(int(mark.range.end()), QTextCursor::KeepAnchor);
        selection.format = formatForTextMark(mark);
        context.selections.append(selection);
    }
    for (const Range& word : misspelled) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = QTextCursor(document());
        selection.cursor.setPosition(int(word.location));
        selection.cursor.setPosition(int(word.end()), QTextCursor::KeepAnchor);
        selection.format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        selection.format.setUnderlineColor(Qt::red);
        context.selections.append(selection);
    }
    const QTextCursor cursor = textCursor();
    // Without focus the context keeps its default position of -1, for which the layout draws no
    // caret.
    if (hasFocus())
        context.cursorPosition = cursor.position();
    if (cursor.hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = cursor;
        selection.format.setBackground(palette().brush(QPalette::Highlight));
        selection.format.setForeground(palette().brush(QPalette::HighlightedText));
        context.selections.append(selection);
    }
    document()->documentLayout()->draw(&painter, context);
}

void YX_textView::setZoom(double zoom)
{
    // A zoom of zero or less falls back to 1.0, which also keeps the divisions by _zoom elsewhere
    // valid.
    const double value = zoom > 0 ? zoom : 1.0;
    // The wrap mode is compared as well as the number, since a zoom of 1.0 goes with wrapping at
    // the widget's width and other zooms with a fixed width. If the two disagree, the mode is set
    // again even though the value is the same.
    if (value == _zoom && (value == 1.0) == (lineWrapMode() == QTextEdit::WidgetWidth))
        return;
    _zoom = value;
    if (_zoom == 1.0) {
        setLineWrapMode(QTextEdit::WidgetWidth);
    } else {
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        // The lines break at the unscaled width: a viewport 400 wide at zoom 2 wraps at 200, which
        // fills 400 once drawn. The minimum of 1 covers a viewport that has no width yet.
        setLineWrapColumnOrWidth(std::max(1, int(viewport()->width() / _zoom)));
    }
    viewport()->update();
}

void YX_textView::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // A fixed wrap width does not follow the widget by itself, so it is worked out again after
    // each resize; at zoom 1.0 Qt does this on its own.
    if (_zoom != 1.0)
        setLineWrapColumnOrWidth(std::max(1, int(viewport()->width() / _zoom)));
}

QMouseEvent YX_textView::unzoomed(const QMouseEvent* event) const
{
    // Only the local position is scaled, so (80, 40) at zoom 2 becomes (40, 20). The scene and
    // global positions still describe the real screen.
    return QMouseEvent(event->type(), event->position() / _zoom, event->scenePosition(), event->globalPosition(),
        event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
}

void YX_textView::mousePressEvent(QMouseEvent* event)
{
    // The base class moves the caret while it handles the press, so the old position has to be
    // read before that.
    const int caretBefore = caret();
    if (_zoom == 1.0) {
        QTextEdit::mousePressEvent(event);
    } else {
        QMouseEvent scaled = unzoomed(event);
        QTextEdit::mousePressEvent(&scaled);
    }
    // The text control leaves other buttons' presses to the parent, the pane, whose right press
    // shows the item's menu: on the text being edited the text menu that follows is the one.
    if (event->button() == Qt::RightButton)
        event->accept();
    if (!_controller || !_editingItem || _editingField.isEmpty() || event->button() != Qt::LeftButton)
        return;
    // A new left press cancels a menu still waiting from an earlier one, whether or not this press
    // starts another.
    if (_connectionMenuTimer)
        _connectionMenuTimer->stop();
    // The handle counts the field's connections; elsewhere the caret from before the press finds an
    // anchor under it.
    const bool inHandle = QRectF(0, 0, 4, 4).contains(event->position());
    bool found = false;
    if (inHandle) {
        Ref<Dictionary> pointer = _editingItem->pointerDictionaryWithFilename();
        pointer->setObject(_editingField, PointerField);
        found = !_controller->destinationsToConnectionForObject(pointer)->isEmpty();
    } else if (!_hasMarkedText) {
        const Ref<AttributedString> text = textStorage();
        // A caret at the very end of the text has no character after it, so there is no attribute
        // to look up.
        found = text && caretBefore >= 0 && caretBefore < text->length()
            && !text->attributeAtIndex(TextConnectionAttributeName, caretBefore).isNil();
    }
    if (!found)
        return;
    if (!_connectionMenuTimer) {
        _connectionMenuTimer = new QTimer(this);
        _connectionMenuTimer->setSingleShot(true);
        connect(_connectionMenuTimer, &QTimer::timeout, this, [this] { popupMenuForConnection(); });
    }
    // The menu opens 300 ms later from the timer, which no longer has the event, so it is noted
    // here which of the two cases started it.
    _connectionMenuInHandle = inHandle;
    _connectionMenuTimer->start(300);
}

bool YX_textView::isConnectionMenuPending() const
{
    return _connectionMenuTimer && _connectionMenuTimer->isActive();
}

void YX_textView::popupMenuForConnection()
{
    if (_connectionMenuTimer)
        _connectionMenuTimer->stop();
    // The edit may have ended or moved on during the delay, so the conditions are tested again.
    if (!_controller || !_editingItem || _editingField.isEmpty())
        return;
    Ref<Dictionary> pointer = _editingItem->pointerDictionaryWithFilename();
    pointer->setObject(_editingField, PointerField);
    if (!_connectionMenuInHandle) {
        const Ref<AttributedString> text = textStorage();
        const int at = caret();
        if (_hasMarkedText || !text || at < 0 || at >= text->length())
            return;
        const Value anchor = text->attributeAtIndex(TextConnectionAttributeName, at);
        // With an anchor the pointer names that piece of text; without one it names the whole
        // field, as it does for the handle.
        if (!anchor.isNil())
            pointer->setObject(anchor, PointerTextID);
    }
    const Ref<Array> ends = _controller->destinationsToConnectionForObject(pointer);
    if (!ends->isEmpty())
        _controller->popupMenuForConnections(ends, mapFromGlobal(QCursor::pos()));
}

void YX_textView::mouseMoveEvent(QMouseEvent* event)
{
    if (_zoom == 1.0)
        return QTextEdit::mouseMoveEvent(event);
    QMouseEvent scaled = unzoomed(event);
    QTextEdit::mouseMoveEvent(&scaled);
}

void YX_textView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click on an attached file offers to save it.
    if (_controller && _editingItem) {
        const QMouseEvent at = unzoomed(event);
        const int position = cursorForPosition(at.position().toPoint()).position();
        const Ref<AttributedString> text = textStorage();
        // The position found is the nearest gap between characters, so a click on the right half
        // of an attachment gives the place behind it. For an attachment at index 4, that is 5, and
        // the second try finds it. The character and its attribute are both checked.
        for (int index : {position, position - 1})
            if (text && index >= 0 && index < text->length() && text->string().at(index) == QChar(AttachmentCharacter)) {
                const Ref<TextAttachment> attachment
                    = text->attributeAtIndex(AttachmentAttributeName, index).as<TextAttachment>();
                // A preferred name that starts with a slash is not offered for saving; the click
                // is then handled as an ordinary double click.
                if (attachment && attachment->fileWrapper()
                    && !attachment->fileWrapper()->preferredFilename().startsWith(QLatin1Char('/'))) {
                    event->accept();
                    _controller->saveAttachedFile(attachment->fileWrapper());
                    return;
                }
            }
    }
    if (_zoom == 1.0)
        return QTextEdit::mouseDoubleClickEvent(event);
    QMouseEvent scaled = unzoomed(event);
    QTextEdit::mouseDoubleClickEvent(&scaled);
}

} // namespace ziv
