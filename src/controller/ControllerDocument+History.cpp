// Focus and the object-access history: bringing one item before the user (whatever hides it is
// undone, the cursor moves onto it, a range of its text is selected), following links and
// connection ends into this or another document of ours, the back and forward list of the
// targets visited, and spell checking onward across fields and items.
#include "controller/ControllerDocument.h"
#include "controller/ConnectionSupport.h"
#include "controller/ControllerInternal.h"

#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelDefaults.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserEvent.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Files.h"
#include "toolbox/NotificationBus.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace ziv {

namespace {
// The list and its index are kept in the document's attributes; the limit and the hoist setting
// are read from the defaults.
const QString kHistory = QStringLiteral("document.object_access_history");
const QString kHistoryIndex = QStringLiteral("document.object_access_index");
const QString kHistoryLimit = QStringLiteral("global.number_of_object_access_history");
const QString kHoistAfterJump = QStringLiteral("global.hoistAfterJumpWhenClickingLinkToolbar");
const QString kSelectedRange = QStringLiteral("selected range");
const QString kTextLink = QStringLiteral("ziv text link");
const QString kGUIStrings = QStringLiteral("GUIStrings");

// In a text of 10, {3, 50} becomes {3, 7}. A location past the end, or NotFound, becomes an empty
// range at the end, {10, 0}, so the result can be used on the text without another check.
Range clipped(Range range, qsizetype length)
{
    if (range.location == Range::NotFound || range.location > length)
        return {length, 0};
    return {range.location, std::min(range.length, length - range.location)};
}

} // namespace

// --- Focus ---

// Undoes what hides the item: hidden items shown, folding (when asked), the hoist left when the
// item lies outside it, each collapsed ancestor expanded on its own (so that undo folds back
// exactly those), attribute rows shown; then lays the outline out again when anything changed.
void ControllerDocument::revealItemForFocus(ControllerItem* item, bool unfold)
{
    bool relayout = false;
    // Two separate reasons to be hidden, one remedy: the document-wide switch that shows hidden
    // items. When it is already on, nothing needs doing.
    if ((item->shouldBeHiddenByFilter() || item->boolForKey(KeyInvisible, FieldItem))
        && !documentAttributes()->boolForKey(kShowInvisibleItems)) {
        setHiddenItemsAppearance(true);
        relayout = true;
    }
    if (unfold && item->boolForKey(kFold, FieldItem)) {
        setInlinedPointers(false, Array::create({Value(item->pointerDictionary())}));
        relayout = true;
    }
    // The hoisted item itself counts as inside its hoist. The history is passed as a copy, so the
    // list being worked through stays whole should unhoisting change the member.
    if (ControllerItem* hoisted = hoistedItem(); hoisted && item != hoisted && !item->isLinkedBelow(hoisted))
        unhoistAllItems(_hoistHistoryArray->mutableCopy(), true);
    OutlineItem* ancestor = item->parentStored();
    // The climb ends at the indent level or when there is no parent, whichever comes first: an
    // item at level 3 has at most three ancestors looked at. Only collapsed ones are touched, so
    // the others get no change of their own.
    for (int level = item->indentLevel(); level > 0 && ancestor; --level, ancestor = ancestor->parentStored())
        if (!ancestor->boolForKey(kExpand, FieldItem)) {
            setExpanded(true, Array::create({Value(ancestor->pointerDictionary())}));
            relayout = true;
        }
    // An attribute row hangs from its owner, not from a parent in the outline, so the climb above
    // does not cover it.
    if (OutlineItem* owner = item->attributeParentStored();
        owner && !owner->boolForKey(kShowAttributes, FieldItem)) {
        setShowAttributesPointers(true, Array::create({Value(owner->pointerDictionary())}));
        relayout = true;
    }
    // Laid out once for all the changes above, and not at all when the item was already in sight.
    if (relayout && _outliner_document)
        _outliner_document->recalculateOutlineLayoutOnlyForChangedItems(false, true);
}

// Moves the cursor to an item and leaves its folding alone, unlike focusItemFieldHilightRange. A
// null item is ignored, so selectItemWithID can pass on an unresolved pointer, and the item
// already under the cursor is left as it is.
void ControllerDocument::focusItem(ControllerItem* item)
{
    if (!item || item == itemAtCursor())
        return;
    const bool flushDisabled = disableFlushWindowIfNeeded();
    // The running edit ends before the outline is rearranged and while the edited item can still
    // be asked for its pointer.
    if (ControllerItem* edited = editingItem())
        setEditing(false, edited->pointerDictionary());
    revealItemForFocus(item, false);
    changeActiveTextTo(item);
    enableFlushWindowIf(flushDisabled);
}

void ControllerDocument::focusItemFieldHilightRange(
    ControllerItem* item, const QString& fieldGiven, Range range)
{
    if (!item)
        return;
    // A null field means the field the cursor is in now. It is settled before changeActiveTextTo,
    // which is then given the field explicitly.
    const QString field = fieldGiven.isNull() ? _cursoredField : fieldGiven;
    if (field == FieldComment) {
        focusNoteOfItem(item, range);
        return;
    }
    const bool flushDisabled = disableFlushWindowIfNeeded();
    revealItemForFocus(item, true);
    changeActiveTextTo(item, field);
    FieldEditor* editor = textview();
    // An unlocked item is expected to be in the editor by now, and the editor selects and scrolls
    // by itself. A locked one has no edit to rely on, so its position is worked out from the
    // layout below.
    if (!item->boolForKey(KeyLock, FieldItem)) {
        if (editor && editor->editingItem() == item) {
            Ref<AttributedString> text = editor->textStorage();
            // Measured against the editor's own text, the one the selection applies to.
            const Range selected = clipped(range, text ? text->length() : 0);
            editor->setSelectedRange(selected);
            editor->scrollRangeToVisible(selected);
        }
    } else if (DrawingView* view = _outliner_document ? _outliner_document->focusedBaseView() : nullptr) {
        // Not edited: the range is scrolled to, half a page down, when it lies out of sight.
        const QRectF visible = view->visibleRect();
        const QRectF fieldRect = rectForField(field, item);
        Ref<AttributedString> text = item->attributedStringForIdentifier(field);
        const Range inText = clipped(range, text ? text->length() : 0);
        // The bounds are relative to the field, which is why the field's y is added afterwards.
        // Size and hyphenation must be those of the field, as they decide where lines break and so
        // how far down the range lies.
        QRectF bounds = outlineLayout() && text ? outlineLayout()->boundingRectForString(
                            text, fieldRect.size(), inText, item->boolForKey(KeyHyphenation, field))
                                                : QRectF();
        // With no layout, no text or nothing measured, the whole field is brought into view
        // instead.
        if (bounds.isNull())
            bounds = QRectF(0.0, 0.0, fieldRect.width(), fieldRect.height());
        const qreal y = fieldRect.y() + bounds.y();
        // A pane showing 0 to 500 with the range at y 900 scrolls to 650; near the top the result
        // is held at 0. This goes to the pane directly and not through setScrollPoint, so no
        // cursor undo is registered here.
        if (visible.y() > y || y + bounds.height() > visible.y() + visible.height())
            view->directScrollPoint(QPointF(visible.x(), std::max(0.0, y - visible.height() * 0.5)));
    }
    enableFlushWindowIf(flushDisabled);
}

// The jump used by links and the history: it leaves all hoists, focuses the target and then may
// hoist it, in that order, so that the new hoist is not undone by the first step.
void ControllerDocument::focusItemFieldRange(ControllerItem* item, const QString& field, Range range)
{
    if (!item)
        return;
    if (!_hoistHistoryArray->isEmpty())
        unhoistAllItems(_hoistHistoryArray->mutableCopy(), true);
    // Without a field the range is dropped and the item alone is focused. NotFound is turned into
    // the start of the text here, because clipped would place it at the end.
    if (field.isNull() || field == FieldItem)
        focusItem(item);
    else
        focusItemFieldHilightRange(item, field, range.location == Range::NotFound ? Range {0, 0} : range);
    if (item->child()) {
        const bool byDefault = model_defaults::copiedDefaults()->boolForKey(kHoistAfterJump);
        const bool option = (CurrentEvent::state().modifierFlags & ModifierFlag::Option) != 0;
        // The Option key reverses the default: hoist when the setting is on and the key is up, or
        // when the setting is off and the key is down. If both or neither hold, the hoist is left
        // alone. An item without children does not get this far.
        if (byDefault != option) {
            if (isItemHoisted(item))
                unhoist();
            else
                hoist();
        }
    }
    if (_outliner_document)
        _outliner_document->updateDrawingArea();
}

void ControllerDocument::selectItemWithID(const Ref<Dictionary>& pointer)
{
    if (pointer)
        focusItem(itemWithPointer(pointer));
}

void ControllerDocument::selectItemWithIDFieldRange(
    const Ref<Dictionary>& pointer, const QString& field, Range range)
{
    // Nothing happens unless the pointer resolves and the field has a column; there is no fallback
    // to the item as a whole, as there is in focusItemFieldRange.
    ControllerItem* item = pointer ? itemWithPointer(pointer) : nullptr;
    if (item && !field.isNull() && columnManager().columnsDictionaryForField(field))
        focusItemFieldHilightRange(item, field, range);
}

void ControllerDocument::selectItemNoteWithID(const Ref<Dictionary>& pointer, Range range)
{
    if (ControllerItem* item = pointer ? itemWithPointer(pointer) : nullptr)
        focusNoteOfItem(item, range);
}

// --- Following links ---

bool ControllerDocument::focusSelectedConnection(const Ref<Dictionary>& pointer)
{
    // The result is true only once the target item was found and focused. The back and forward
    // methods depend on this to step over entries that lead nowhere.
    if (!pointer)
        return false;
    // Stays this document unless the pointer names another file; a link that names this document's
    // own file is followed here without opening anything.
    ControllerDocument* target = this;
    Ref<Dictionary> local = pointer;
    if (Ref<Dictionary> fileInfo = pointer->dictionaryForKey(PointerFileInfo)) {
        const QString ownPath = _outliner_document ? _outliner_document->documentFileName() : QString();
        const QString path = pathFromResourceLocationDictionaryWithBasePath(fileInfo, ownPath);
        if (path.isEmpty()) {
            fixLinkedFileWithDict(pointer, QStringLiteral("?"),
                localizedString(kGUIStrings, QStringLiteral("File not found:")));
            return false;
        }
        const QFileInfo file(path);
        // Canonical paths make a symbolic link or a relative spelling count as the same file. Qt
        // returns an empty canonical path for a file that does not exist, so a missing target
        // differs from a saved own file and reaches the test below.
        if (ownPath.isEmpty() || QFileInfo(ownPath).canonicalFilePath() != file.canonicalFilePath()) {
            // Only a document of our own, opened by our own document controller: a link naming
            // any other file would otherwise launch whatever the desktop opens it with.
            if (!file.exists()) {
                fixLinkedFileWithDict(
                    pointer, path, localizedString(kGUIStrings, QStringLiteral("File not found:")));
                return false;
            }
            const bool ours = nativeFileExtensions().contains(file.suffix(), Qt::CaseInsensitive);
            target = ours && _outliner_document ? _outliner_document->controllerForDocumentFile(path, true)
                                                : nullptr;
            if (!target) {
                fixLinkedFileWithDict(
                    pointer, path, localizedString(kGUIStrings, QStringLiteral("Can't open file:")));
                return false;
            }
        }
        // The file part has done its work once the document is known, and the register is asked
        // without it. It is removed from a copy, so the caller's pointer, which may be a stored
        // history entry, keeps its file.
        local = pointer->mutableCopy();
        local->removeObjectForKey(PointerFileInfo);
    }
    // Resolved after the document has opened, in that document's own register.
    ControllerItem* item = target->itemWithPointer(local);
    if (!item) {
        if (_outliner_document)
            _outliner_document->beep();
        ADVANCED_LOG("*** connected document not found. %@", pointer->description());
        return false;
    }
    const QString field = pointer->stringForKey(PointerField);
    Range range {Range::NotFound, 0};
    // A text ID takes precedence over a stored range: its place is looked up at the moment of the
    // jump, while the stored range is used with the numbers it was saved with.
    if (const Value textId = pointer->objectForKey(PointerTextID); !textId.isNil())
        range = anchorRangeInField(item, field, textId, TextConnectionAttributeName);
    else if (const Value selected = pointer->objectForKey(kSelectedRange); !selected.isNil())
        range = selected.toRange();
    // An empty field name is turned into a null one because focusItemFieldRange tests isNull, and
    // Qt does not treat an empty string as null.
    target->focusItemFieldRange(item, field.isEmpty() ? QString() : field, range);
    return true;
}

// Asks the user what to do with a link whose file cannot be used. Leaving it alone returns without
// redrawing; the other choices end in a redisplay, even when the file dialog is cancelled.
void ControllerDocument::fixLinkedFileWithDict(
    const Ref<Dictionary>& pointer, const QString& path, const QString& message)
{
    if (!_outliner_document || !pointer)
        return;
    switch (_outliner_document->runBrokenLinkAlert(message, path)) {
    case BrokenLinkChoice::LeaveAlone:
        return;
    case BrokenLinkChoice::LocateFile: {
        const QString chosen = _outliner_document->chooseLinkedFile(nativeFileExtensions());
        if (chosen.isEmpty())
            break;
        // Written into the given pointer itself, not a copy, so the holder of that dictionary sees
        // the new place. The document is marked changed explicitly to go with this direct edit.
        pointer->setObject(resourceLocationDictionaryWithURLAndBasePath(
                               QUrl::fromLocalFile(chosen), _outliner_document->documentFileName()),
            PointerFileInfo);
        _outliner_document->markDocumentChanged();
        break;
    }
    case BrokenLinkChoice::RemoveLink:
        removeLinkWithPointer(pointer);
        // Named after the removal, when its undo steps have been registered.
        setUndoActionName(QStringLiteral("Remove Link"));
        break;
    }
    _outliner_document->setBaseSplitViewNeedsDisplay();
}

// Takes one link out of three places in turn: the connections, the link attributes in the items'
// texts, and the access history. Each part is written back only if it held the link, so an unused
// link changes nothing.
void ControllerDocument::removeLinkWithPointer(const Ref<Dictionary>& pointer)
{
    if (!pointer)
        return;
    const Value target(pointer);
    // A copy: the pointer may be one of the entries removed below.
    const Value link = target.deepCopy();
    // Connections with this end.
    Ref<Array> kept = Array::create();
    bool removedConnection = false;
    for (const Value& each : *_connectionDescriptionArray) {
        Ref<Dictionary> connection = each.toDictionary();
        if (connection
            && (connection->objectForKey(kSource) == link || connection->objectForKey(kDestination) == link))
            removedConnection = true;
        else
            kept->addObject(each);
    }
    if (removedConnection)
        replaceConnectionDescriptionsWithUndo(kept);
    // Link marks in the texts of the items.
    Ref<Array> entries = Array::create();
    for (OutlineItem* item : items()) {
        // The fields whose texts carry the link, found before any is copied.
        std::vector<std::pair<QString, std::vector<Range>>> marked;
        // The walk only collects; changing texts while their entries are being visited could
        // disturb it. Returning true goes on to the next entry, and entries other than an
        // attributed text with some length are passed over.
        item->forEachFieldEntry([&](const QString& field, const QString& key, const Value& value) {
            const auto* text
                = key == KeyValue ? dynamic_cast<const AttributedString*>(value.toObjectPointer()) : nullptr;
            if (!text || text->length() == 0)
                return true;
            std::vector<Range> runs;
            text->enumerateAttribute(
                kTextLink, {0, text->length()}, [&](const Value& value, Range range, bool*) {
                    if (value == link)
                        runs.push_back(range);
                });
            if (!runs.empty())
                marked.emplace_back(field, std::move(runs));
            return true;
        });
        for (const auto& [field, runs] : marked) {
            const Ref<Dictionary> fieldDictionary = item->copyOfItemDictionary()->dictionaryForKey(field);
            if (!fieldDictionary)
                continue;
            // The marks are taken off a deep copy, so the item's stored dictionary keeps its old
            // text until the whole batch is handed over.
            Ref<Dictionary> changed = Value(fieldDictionary).deepCopy().toDictionary();
            Ref<AttributedString> changedText
                = changed->objectForKey(KeyValue).as<AttributedString>()->mutableCopy();
            for (const Range& range : runs) {
                // The file information lies on the same runs as a separate attribute and has to go
                // with the link.
                changedText->removeAttribute(kTextLink, range);
                changedText->removeAttribute(PointerFileInfo, range);
            }
            changed->setObject(changedText, KeyValue);
            Ref<Dictionary> entry = item->pointerDictionaryWithField(field);
            // Each entry is the pointer to the field with the new dictionary added under "object".
            // The entries of all items go into a single call below.
            entry->setObject(changed, QStringLiteral("object"));
            entries->addObject(entry);
        }
    }
    if (!entries->isEmpty())
        setCellObjectWithPointersAndObjects(entries);
    // The history entries that lead there.
    if (Ref<Array> history = documentAttributes()->arrayForKey(kHistory)) {
        Ref<Array> remaining = Array::create();
        for (const Value& entry : *history)
            if (entry != link)
                remaining->addObject(entry);
        // The index moves to the last entry left: five entries less two give index 2, and an
        // emptied list gives 0.
        if (remaining->count() != history->count()) {
            setDocumentAttribute(remaining, kHistory);
            setDocumentAttribute(Value(int(std::max<qsizetype>(0, remaining->count() - 1))), kHistoryIndex);
        }
    }
}

// Undo calls this same method with the earlier list, which registers the way forward again. The
// member array is emptied and refilled, so the argument must be a different array; passing the
// member itself would lose its contents.
void ControllerDocument::replaceConnectionDescriptionsWithUndo(const Ref<Array>& connections)
{
    const Ref<Array> previous = _connectionDescriptionArray->mutableCopy();
    registerUndo([this, previous] { replaceConnectionDescriptionsWithUndo(previous); });
    _connectionDescriptionArray->removeAllObjects();
    if (connections)
        _connectionDescriptionArray->addObjectsFromArray(*connections);
    // The lanes and the lists follow, as after any change of the connections.
    const bool hadLanes = !_connectionSerialArray->isEmpty();
    // Whether there were lanes had to be read before this call renumbers them, because
    // connectionsChanged is told the earlier state.
    updateConnectionLineNumber();
    connectionsChanged(hadLanes);
    postNotification(ZiVDescriptionListChangeNotification);
}

// --- The object-access history ---

Ref<Array> ControllerDocument::objectAccessHistory() const
{
    return documentAttributes()->arrayForKey(kHistory);
}

int ControllerDocument::objectAccessIndex() const
{
    return documentAttributes()->integerForKey(kHistoryIndex);
}

// The pointer goes to the end wherever the index stands, so entries ahead of the index are kept,
// and a repeated target is stored again.
void ControllerDocument::saveObjectAccessToHistory(const Ref<Dictionary>& pointer)
{
    if (!pointer)
        return;
    const int limit = int(model_defaults::copiedDefaults()->objectForKey(kHistoryLimit).toInt64());
    Ref<Array> history = documentAttributes()->arrayForKey(kHistory);
    if (!history) {
        history = Array::create();
        documentAttributes()->setObject(history, kHistory);
    }
    history->addObject(pointer);
    // A limit below 1 means no trimming. With a limit of 3, a fourth entry pushes out the oldest
    // and the index becomes 2.
    if (limit >= 1)
        while (history->count() > limit)
            history->removeObjectAtIndex(0);
    documentAttributes()->setObject(Value(int(history->count() - 1)), kHistoryIndex);
}

// Steps back to the nearest entry that can still be focused. From index 3, if entry 2 leads
// nowhere and entry 1 works, 1 is stored; if none works, 0 is stored. The list taken at the start
// is used throughout, even if a failed entry makes removeLinkWithPointer store a new one.
void ControllerDocument::goPreviousObjectAccessHistory()
{
    Ref<Array> history = objectAccessHistory();
    const int count = history ? int(history->count()) : 0;
    // The stored index may lie outside the list, so it is clamped first. With no list it becomes
    // 0, the first step takes it to -1, and the loop ends before the null history is used.
    int index = std::clamp(objectAccessIndex(), 0, std::max(0, count - 1));
    while (true) {
        --index;
        if (index < 0) {
            index = 0;
            break;
        }
        if (focusSelectedConnection(history->objectAtIndex(index).toDictionary()))
            break;
    }
    documentAttributes()->setObject(Value(index), kHistoryIndex);
}

// The mirror of going back. Running off the end leaves the index equal to the count, and the clamp
// before storing brings it to the last entry, or to 0 for an empty list.
void ControllerDocument::goNextObjectAccessHistory()
{
    Ref<Array> history = objectAccessHistory();
    const int count = history ? int(history->count()) : 0;
    int index = std::clamp(objectAccessIndex(), 0, std::max(0, count - 1));
    while (true) {
        ++index;
        if (index >= count)
            break;
        if (focusSelectedConnection(history->objectAtIndex(index).toDictionary()))
            break;
    }
    documentAttributes()->setObject(Value(std::clamp(index, 0, std::max(0, count - 1))), kHistoryIndex);
}

bool ControllerDocument::canGoPreviousObjectAccessHistory() const
{
    Ref<Array> history = objectAccessHistory();
    return history && history->count() > 1 && objectAccessIndex() > 0;
}

// With three entries, going on is possible from 0 and 1 but not from 2.
bool ControllerDocument::canGoNextObjectAccessHistory() const
{
    Ref<Array> history = objectAccessHistory();
    return history && history->count() > 1 && objectAccessIndex() < history->count() - 1;
}

bool ControllerDocument::canClearObjectAccessHistory() const
{
    Ref<Array> history = objectAccessHistory();
    return history && history->count() >= 1;
}

void ControllerDocument::clearObjectAccessHistory()
{
    // List and index go together, as the index has no meaning without its list.
    documentAttributes()->removeObjectForKey(kHistory);
    documentAttributes()->removeObjectForKey(kHistoryIndex);
}

// --- Spell checking onward ---

void ControllerDocument::activateNextTargetForSpellCheckWithItem(
    ControllerItem* startItem, const QString& startField)
{
    // Looks for the next misspelt text after the given field, going round past the last item to
    // the first, then moves the cursor there and starts the editor's check.
    if (!startItem || !_outliner_document)
        return;
    const bool displayedOnly
        = _outliner_document->findOptions()->boolForKey(QStringLiteral("only displayed item"));
    std::vector<ControllerItem*> walked;
    if (displayedOnly)
        walked = _displayedItemsArray;
    else
        for (OutlineItem* each : items())
            walked.push_back(static_cast<ControllerItem*>(each));
    const int n = int(walked.size());
    // The start must be in the chosen list. When only displayed items are walked and the start is
    // not among them, nothing happens.
    auto found = std::find(walked.begin(), walked.end(), startItem);
    if (n == 0 || found == walked.end())
        return;
    int position = int(found - walked.begin());
    ControllerItem* item = startItem;
    QString field = startField;
    Columns& columns = columnManager();
    qsizetype location = Range::NotFound;
    // At most every field of every item once, then back at the start.
    for (int guard = 0; guard <= n * (columns.numberOfColumns() + 2) + 2; ++guard) {
        // A null answer means the item has no further text field, so the walk moves to the next
        // item and asks for its first; with three items, position 2 is followed by 0. If that item
        // has none either, the field stays null and the next pass moves on again.
        QString next = columns.nextTextFieldTo(field, item);
        if (next.isNull()) {
            position = (position + 1) % n;
            item = walked[size_t(position)];
            next = columns.nextTextFieldTo(QString(), item);
        }
        field = next;
        // Tested before the check, so coming back to the start ends the walk without checking that
        // field. The location is still NotFound then, as a hit would have left the loop earlier.
        if (item == startItem && field == startField)
            break;
        if (field.isNull() || item->boolForKey(KeyLock, FieldItem))
            continue;
        Ref<AttributedString> text = item->attributedStringForIdentifier(field);
        if (!text || text->length() == 0)
            continue;
        location = _outliner_document->checkSpellingOfString(text->string(), 0);
        if (location != Range::NotFound)
            break;
    }
    if (location == Range::NotFound) {
        _outliner_document->beep();
        return;
    }
    // One character ahead of the word: a word at 5 puts the caret at 4, and one at 0 leaves it at
    // 0.
    const qsizetype caret = location == 0 ? 0 : location - 1;
    FieldEditor* editor = textview();
    if (editor && editor->editingItem() == item && _cursoredField == field) {
        editor->setSelectedRange({caret, 0});
    } else {
        if (ControllerItem* edited = editingItem())
            setEditing(false, edited->pointerDictionary());
        if (!_selectedItems.empty())
            deselectAllObjects();
        // Set before the item is focused, since focusItemHilightRange is given no field. The edit
        // and the selection are ended first, while they still belong to the old place.
        setCursoredField(field);
        if (item == itemAtCursor())
            changeActiveTextTo(item, field);
        else
            focusItemHilightRange(item, {caret, 0});
    }
    if (editor)
        editor->checkSpelling(false);
}

} // namespace ziv
