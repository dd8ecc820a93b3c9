/*
 * Gives the editing controller its access to the document model and the owner, and carries the
 * undoable writes of whole field dictionaries. Changes from either field setter run through one
 * loop, which saves each old value, writes the new one, reapplies stylesheet formats where rules
 * changed and registers a single inverse. That inverse re-enters the same loop, so running an undo
 * registers the redo. Editor state such as the hoist history and the cursor is taken from the
 * document attributes after reading; cursor, selection and typing state go back into them before
 * saving. Model access needs a document, while a null owner turns the window calls into no-ops.
 */
#include "controller/ControllerDocument.h"

#include "controller/ControllerInternal.h"
#include "controller/FieldValueRecords.h"
#include "controller/ItemLookup.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/GoneRowsKept.h"
#include "model/ModelDefaults.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/text/AttributedString.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/SharedTextRuns.h"
#include "stylesheet/ApplyStylesheet.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/Utilities.h"

#include <algorithm>

namespace ziv {

namespace {
// setDocumentAttributes reads the first seven keys back; the last three are written on saving but
// not read by it.
const QString kVisibleColumns = QStringLiteral("document.visible_columns");
const QString kHoistingItems = QStringLiteral("document.hoisting_items");
const QString kConnectionDescription = QStringLiteral("document.connection_description");
const QString kConnectionSerial = QStringLiteral("document.connection_serial");
const QString kConnectionSerialArray = QStringLiteral("document.connection_serial_array");
const QString kItemAtCursor = QStringLiteral("editor.item_at_cursor");
const QString kFieldAtCursor = QStringLiteral("editor.field_at_cursor");
const QString kSelectedObjects = QStringLiteral("editor.selected_objects");
const QString kTypingAttributes = QStringLiteral("editor.typing_attributes");
const QString kSelectedRanges = QStringLiteral("editor.selected_ranges");

// Compiles the item and its family again and applies what changed: their stored looks follow the
// stylesheets compiled before, so only the formats whose rules differ are written (a column added
// to the top item leaves most formats of its many items as they were).
void applyChangedStylesheetFormatsToFamily(ControllerItem* item, Columns* columns)
{
    ChangedFormatsCache changes;
    item->walkFamilies(item, true, [columns, &changes](OutlineItem* member, bool) {
        // An unchecked cast: every member the walk visits has to be a StyledItem.
        auto* styled = static_cast<StyledItem*>(member);
        styled->updateStylesheetArrayCacheWithColumns(columns);
        applyChangedFormats(styled, &changes);
        return OutlineItem::WalkStep::Continue;
    });
}
} // namespace

// The collections start empty rather than null because later code calls them without a null check.
// The cursor dictionary stays null, which stands for no cursor.
ControllerDocument::ControllerDocument(Document* document, ControllerOwner* owner)
    : _document(document)
    , _outliner_document(owner)
    , _selectedObjects(Array::create())
    , _selectedFields(Array::create())
    , _selectedTexts(Array::create())
    , _selectedTextFields(Array::create())
    , _hoistHistoryArray(Array::create())
    , _selectedColumnIdentifiers(Dictionary::create())
    , _connectionDescriptionArray(Array::create())
    , _connectionSerialDict(Dictionary::create())
    , _connectionSerialArray(Array::create())
{
}

ControllerDocument::~ControllerDocument()
{
    // Both calls take the address of the displayed rows, so they belong in the destructor's body,
    // where that vector still exists.
    ControllerItem::forgetLaggingRowsOf(&_displayedItemsArray);
    forgetGoneRowsOf(&_displayedItemsArray);
    NotificationCenter::defaultCenter().removeObserver(this);
    // Registered actions capture this controller as a raw pointer; left in the manager, they would
    // run on a destroyed object. The owner or document must still be alive here, since the manager
    // is fetched through it.
    if (UndoManager* manager = undoManager())
        manager->removeAllActionsWithTarget(this);
}

// An owner always decides: if it has no undo manager the answer is null, with no fallback to the
// document's manager.
UndoManager* ControllerDocument::undoManager() const
{
    if (_outliner_document)
        return _outliner_document->undoManager();
    return _document ? _document->undoManager() : nullptr;
}

const Ref<Dictionary>& ControllerDocument::documentAttributes() const
{
    // The live dictionary, not a copy: writing to it directly bypasses undo, which
    // setDocumentAttribute provides.
    return _document->attributes();
}

Outline& ControllerDocument::outline() const
{
    return _document->outline();
}

const std::vector<OutlineItem*>& ControllerDocument::items() const
{
    return _document->outline().items();
}

ControllerItem* ControllerDocument::rootItem() const
{
    // Every item of a controller's document is made by the document's item factory, which
    // makes controller items.
    return static_cast<ControllerItem*>(_document->outline().topItem());
}

ControllerItem* ControllerDocument::itemWithPointer(const Ref<Dictionary>& pointer) const
{
    if (!pointer || pointer->isEmpty())
        return nullptr;
    return static_cast<ControllerItem*>(_document->outline().itemWithPointer(pointer));
}

Columns& ControllerDocument::columnManager() const
{
    return _document->columns();
}

// --- Helpers shared by the groups ---

void ControllerDocument::registerUndo(std::function<void()> action) const
{
    // The target passed here is what the destructor later uses to remove the actions. Without a
    // manager the action is dropped and the change cannot be undone.
    if (UndoManager* manager = undoManager())
        manager->registerUndo(this, std::move(action));
}

void ControllerDocument::registerCursorUndo(std::function<void()> action) const
{
    if (UndoManager* manager = undoManager())
        manager->registerUndo(this, std::move(action), false);
}

void ControllerDocument::setUndoActionName(const QString& key) const
{
    if (UndoManager* manager = undoManager())
        manager->setActionName(localizedString(QStringLiteral("UndoStrings"), key));
}

void ControllerDocument::postNotification(const QString& name) const
{
    // Without an owner the controller's own address serves as the notification object, so
    // observers can still tell documents apart.
    const Value object = _outliner_document ? _outliner_document->notificationObject() : Value::pointer(this);
    postNotificationNameOnMainThread(name, object);
}

ControllerItem* ControllerDocument::editingItem() const
{
    FieldEditor* editor = textview();
    return editor ? editor->editingItem() : nullptr;
}

// Hand the result to enableFlushWindowIf. With nested use the outer call gets true and the inner
// one false, so flushing resumes when the outer caller finishes, not earlier.
bool ControllerDocument::disableFlushWindowIfNeeded() const
{
    if (!_outliner_document || _outliner_document->isFlushWindowDisabled())
        return false;
    _outliner_document->disableFlushWindow();
    return true;
}

void ControllerDocument::enableFlushWindowIf(bool disabledHere) const
{
    if (disabledHere && _outliner_document)
        _outliner_document->enableFlushWindow();
}

void ControllerDocument::setNeedsReloadFontConfigurerText() const
{
    if (_outliner_document)
        if (FontConfigurer* configurer = _outliner_document->fontConfigurer())
            configurer->setNeedsReloadText(true);
}

// --- Document attributes ---

void ControllerDocument::setDocumentAttribute(const Value& value, const QString& key)
{
    // Turns away a null string only; an empty, non-null key passes.
    if (key.isNull())
        return;
    const Value previous = documentAttributes()->objectForKey(key);
    // The inverse calls this same method, which registers its own inverse in turn, giving redo.
    // For a key that was absent the previous value is nil, so undo removes the key again.
    registerUndo([this, previous, key] { setDocumentAttribute(previous, key); });
    documentAttributes()->setObject(value, key);
}

void ControllerDocument::setDocumentAttributes()
{
    const Ref<Dictionary>& attributes = documentAttributes();
    if (attributes->containsKey(kStylesheet))
        attributes->removeObjectForKey(kStylesheet);
    // An absent key leaves the header state as it was; a present value shows the header only if it
    // is a non-empty array.
    if (Value visible = attributes->objectForKey(kVisibleColumns); !visible.isNil())
        _isColumnHeaderShown = visible.isArray() && !visible.toArray()->isEmpty();
    if (Ref<Array> hoisting = attributes->arrayForKey(kHoistingItems)) {
        // The member array is refilled, not replaced, so references to it handed out earlier stay
        // valid.
        _hoistHistoryArray->removeAllObjects();
        _hoistHistoryArray->addObjectsFromArray(*hoisting);
    }
    if (Ref<Array> connections = attributes->arrayForKey(kConnectionDescription)) {
        _connectionDescriptionArray->removeAllObjects();
        _connectionDescriptionArray->addObjectsFromArray(*connections);
    }
    // Replaced, not added to: a second restore (a revert) would otherwise repeat every entry.
    if (Ref<Dictionary> serial = attributes->dictionaryForKey(kConnectionSerial)) {
        _connectionSerialDict->removeAllObjects();
        _connectionSerialDict->addEntriesFromDictionary(*serial);
    }
    if (Ref<Array> serialArray = attributes->arrayForKey(kConnectionSerialArray)) {
        _connectionSerialArray->removeAllObjects();
        _connectionSerialArray->addObjectsFromArray(*serialArray);
    }
    // The controller keeps a mutable dictionary of its own here, whatever form the stored one was
    // read in.
    if (Ref<Dictionary> cursor = attributes->dictionaryForKey(kItemAtCursor))
        _cursoredItemDict = MakePlistMutable(Value(cursor)).toDictionary();
    if (Value field = attributes->objectForKey(kFieldAtCursor); field.isString())
        _cursoredField = field.toString();
}

// Writes straight into the attributes without registering undo, so saving adds no undo step. Nil
// values remove their keys, so a cursor or selection from an earlier save does not linger.
void ControllerDocument::saveEditorStatesToDocumentAttributes()
{
    const Ref<Dictionary>& attributes = documentAttributes();
    attributes->setObject(_cursoredItemDict ? Value(_cursoredItemDict) : Value(), kItemAtCursor);
    attributes->setObject(_cursoredField.isNull() ? Value() : Value(_cursoredField), kFieldAtCursor);
    attributes->setObject(_selectedObjects->isEmpty() ? Value() : Value(_selectedObjects), kSelectedObjects);
    FieldEditor* editor = textview();
    if (editor && editor->editingItem()) {
        Ref<Dictionary> typing = editor->typingAttributes();
        attributes->setObject(typing ? Value(typing) : Value(), kTypingAttributes);
        Ref<Array> ranges = Array::create();
        for (const Range& range : editor->selectedRanges())
            ranges->addObject(Value::range(range));
        attributes->setObject(ranges, kSelectedRanges);
    } else {
        // Typing attributes and ranges mean something only during an edit; stale ones from an
        // earlier save are removed.
        attributes->removeObjectForKey(kTypingAttributes);
        attributes->removeObjectForKey(kSelectedRanges);
    }
}

// --- Text attributes ---

void ControllerDocument::setLineBreakingModeToTextAttributes(const Ref<Dictionary>& attributes) const
{
    if (!attributes)
        return;
    const Ref<ParagraphStyle> style = attributes->objectForKey(ParagraphStyleAttributeName).as<ParagraphStyle>();
    const int mode
        = int(model_defaults::copiedDefaults()->objectForKey(QStringLiteral("global.lineBreakingMode")).toInt64());
    // Mode 0 needs no style of its own. An existing style is still rewritten for mode 0, since it
    // may carry another mode.
    if (!style && mode == 0)
        return;
    // The style object may be shared with other text, so a copy is changed.
    Ref<ParagraphStyle> changed = style ? style->mutableCopy() : ParagraphStyle::create();
    // Keeps the cast within 0 to 5: a stored 9 becomes 5 and a stored -2 becomes 0.
    changed->setLineBreakMode(LineBreakMode(std::clamp(mode, 0, 5)));
    attributes->setObject(changed, ParagraphStyleAttributeName);
}

// --- Bookmarks list ---

void ControllerDocument::addToBookmarksListWith(ControllerItem* item)
{
    // Keeps the list free of nulls and duplicates; the new item goes at the end until
    // updateBookmarksList sorts it.
    if (!item || std::find(_bookmarkedItemsList.begin(), _bookmarkedItemsList.end(), item) != _bookmarkedItemsList.end())
        return;
    _bookmarkedItemsList.push_back(item);
    _needsReconstructBookmarkGUI = true;
}

void ControllerDocument::removeFromBookmarksListWith(ControllerItem* item)
{
    auto found = std::find(_bookmarkedItemsList.begin(), _bookmarkedItemsList.end(), item);
    if (found == _bookmarkedItemsList.end())
        return;
    _bookmarkedItemsList.erase(found);
    _needsReconstructBookmarkGUI = true;
}

// Drops items no longer flagged and sorts the rest by serial number: serials 9, 4, 7 with 4
// unflagged become 7, 9. It adds no items. Every entry is dereferenced, so an item has to leave
// the list before it is destroyed.
void ControllerDocument::updateBookmarksList()
{
    _needsReconstructBookmarkGUI = false;
    if (_bookmarkedItemsList.empty())
        return;
    std::erase_if(_bookmarkedItemsList, [](ControllerItem* item) { return !item->boolForKey(KeyBookmark, FieldItem); });
    std::stable_sort(_bookmarkedItemsList.begin(), _bookmarkedItemsList.end(),
        [](ControllerItem* a, ControllerItem* b) { return a->serialNumber() < b->serialNumber(); });
}

// --- Field values of many items ---

namespace {

// The item's stored field dictionary copied with `value` under `key`.
Ref<Dictionary> fieldWithValue(ControllerItem* item, const QString& field, const QString& key, const Value& value)
{
    const Value current = item->copyOfField(field);
    // A missing or non-dictionary field starts from an empty dictionary, so the result then holds
    // just this key.
    Ref<Dictionary> object = current.isDictionary() ? current.toDictionary() : Dictionary::create();
    object->setObject(value, key);
    return object;
}

} // namespace

// The value is computed when the record is made. Two records for one field made before either is
// applied both start from the same stored dictionary, so the later one overwrites the earlier
// one's key.
Ref<Dictionary> ControllerDocument::fieldChangeRecord(
    ControllerItem* item, const QString& field, const QString& key, const Value& value)
{
    Ref<Dictionary> record = item->pointerDictionaryWithField(field);
    record->setObject(fieldWithValue(item, field, key, value), kObject);
    return record;
}

// Calls next once per index, in order, and only after the earlier changes are written, so a change
// may build on the one before it. The undo entry it returns is modified here and must not be
// shared with the caller's data.
template<class Next> void ControllerDocument::setCellObjects(qsizetype count, Next&& next)
{
    if (count <= 0)
        return;
    Columns* columns = &columnManager();
    Outline& register_ = outline();
    Ref<Array> undoEntries = Array::create();
    std::vector<OutlineItem*> collected;
    for (qsizetype i = 0; i < count; ++i) {
        const CellChange change = next(i);
        ControllerItem* item = change.item;
        // A change without an item is passed over and leaves no undo record.
        if (!item)
            continue;
        const QString& field = change.field;
        const Value& object = change.object;
        // A deep copy: edits in place of a dictionary put back by undo must not reach the record.
        // Kept in memory for the undo, it may share the texts' runs, which never change once made:
        // copying them was most of the copy, in the command, its undo and its redo alike.
        CopyMemo memo;
        const Value previous = [&] {
            if (!undo_field_copies::quickRoute())
                return item->copyOfField(field, &memo);
            // Sharing lasts for this one copy; the scope ends as the lambda returns.
            SharedTextRunsScope sharedRuns;
            return item->copyOfField(field, &memo);
        }();
        // Replaces any new value the entry carried with the old one. If the field did not exist,
        // the old value is nil, so undo finds no object and takes the removal branch below.
        change.undoEntry->setObject(previous, kObject);
        undoEntries->addObject(change.undoEntry);
        // Rules that come or go with the field (a column's value type on the top item) change
        // what the items below compile.
        const bool rulesChange = (previous.isDictionary() && previous.toDictionary()->containsKey(kStylesheet))
            || (object.isDictionary() && object.toDictionary()->containsKey(kStylesheet));
        if (!object.isNil()) {
            item->replaceField(field, object);
            register_.addModifiedItem(item);
            register_.addValueChangedItem(item);
            if (field == ColumnTag || rulesChange) {
                applyChangedStylesheetFormatsToFamily(item, columns);
                item->recursiveCollectFamilyIDsInArray(collected, item);
                if (item->cloneStylesheets())
                    for (CloneItem* clone : item->cloneItems()) {
                        auto* member = static_cast<ControllerItem*>(clone);
                        // Skips the item itself, whose family was just done, and clones that do
                        // not share stylesheets.
                        if (member == item || !member->cloneStylesheets())
                            continue;
                        applyChangedStylesheetFormatsToFamily(member, columns);
                        member->recursiveCollectFamilyIDsInArray(collected, member);
                    }
            }
        } else {
            item->replaceField(field, Value());
            register_.addModifiedItem(item);
            // Named styles that go with the field stop applying: the items must show that too.
            if (rulesChange || field == ColumnTag) {
                applyChangedStylesheetFormatsToFamily(item, columns);
                item->recursiveCollectFamilyIDsInArray(collected, item);
            }
        }
        // Any changed field of a bookmarked item marks the bookmark GUI stale, without checking
        // whether that field shows there.
        if (item->boolForKey(KeyBookmark, FieldItem))
            _needsReconstructBookmarkGUI = true;
    }
    // When no change had an item, nothing is registered, so no empty undo step appears.
    if (undoEntries->isEmpty())
        return;
    // Undone last first: where one field comes twice, the first record holds what it was before.
    Ref<Array> undoInReverse = Array::create();
    undoInReverse->reserve(undoEntries->count());
    // If one field goes from A to B to C in a single call, the records hold A, then B. Replayed in
    // reverse they write B, then A; in the original order the field would end at B.
    for (qsizetype i = undoEntries->count() - 1; i >= 0; --i)
        undoInReverse->addObject(undoEntries->objectAtIndex(i));
    undoEntries = undoInReverse;
    // The captured reference keeps the records alive for as long as the undo manager holds the
    // action.
    registerUndo([this, undoEntries] { setCellObjectWithPointersAndObjects(undoEntries); });
    register_.addAddedItems(collected);
    setNeedsReloadFontConfigurerText();
    if (_outliner_document) {
        _outliner_document->enableKeyboardNavigationIfNeeded();
        _outliner_document->setBaseSplitViewNeedsDisplay();
    }
}

void ControllerDocument::setCellObjectWithPointersAndObjects(const Ref<Array>& entries)
{
    if (!entries || entries->isEmpty())
        return;
    // Found before any change: the changes below neither register nor remove items.
    const std::vector<ControllerItem*> found = itemsWithPointers(*this, *entries);
    // The found items run parallel to the entries, null where a pointer names nothing. With three
    // entries and the second unresolved, two fields are written and two undo records are made.
    setCellObjects(entries->count(), [&](qsizetype i) {
        const Ref<Dictionary> entry = entries->objectAtIndex(i).toDictionary();
        ControllerItem* item = found[std::size_t(i)];
        if (!item)
            return CellChange {};
        // The entry is copied because the loop overwrites its object with the old value; the
        // caller's array, or the one held by an undo action, keeps its new values.
        return CellChange {item, entry->stringForKey(PointerField), entry->objectForKey(kObject), entry->mutableCopy()};
    });
}

void ControllerDocument::setFieldValuesWithUndo(const std::vector<FieldValueChange>& changes)
{
    // Each dictionary is built as its turn comes, from the field as it then stands. Two changes to
    // different keys of one field therefore both survive.
    setCellObjects(qsizetype(changes.size()), [&](qsizetype i) {
        const FieldValueChange& change = changes[std::size_t(i)];
        if (!change.item)
            return CellChange {};
        // What fieldChangeRecord's entry gives: its "object", and its pointer for the undo.
        return CellChange {change.item, change.field,
            Value(fieldWithValue(change.item, change.field, change.key, change.value)),
            change.item->pointerDictionaryWithField(change.field)};
    });
}

} // namespace ziv
