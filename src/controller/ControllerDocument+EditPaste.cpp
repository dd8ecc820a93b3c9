// Paste: text into the selected fields, copied items into the outline (after the destination,
// as its children or as its siblings), copied columns beside the selected one, or text reduced to
// the fields' own formatting; and outline snippets, saved copies of items in the library or in
// files, pasted back with the same item paste.
#include "controller/RecordsFreedAside.h"
#include "controller/ControllerDocument.h"

#include "controller/CopyRecords.h"
#include "controller/PasteboardDecoders.h"
#include "controller/StructureSupport.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/PasteboardText.h"
#include "toolbox/AdvancedLog.h"

#include <QFile>

#include <future>
#include <system_error>

namespace ziv {

namespace {

// Larger snippet files are refused unread.
constexpr qint64 kMaxSnippetFileSize = 512LL * 1024 * 1024;

bool hasAnyPasteType(const Pasteboard& pasteboard)
{
    return pasteboard.availableType(DocumentFormatPboardType)
        || pasteboard.availableType(ColumnsDataPasteboardType) || pasteboardHasText(pasteboard);
}

// The copied items on the pasteboard; null, with a log line saying why, when the data is damaged.
// Those of a copy made in this program that the pasteboard still holds come as the copy kept
// them, in a tree of their own: made by us, they need no decoding and no checks.
Ref<Array> copiedRecords(const Pasteboard& pasteboard)
{
    const std::any kept = pasteboard.keptValueForType(DocumentFormatPboardType);
    if (const auto* records = std::any_cast<std::shared_ptr<const KeptCopyRecords>>(&kept); records && *records)
        return (*records)->records();
    QString why;
    Ref<Array> records = decodeDocumentFormatPasteboardData(pasteboard.dataForType(DocumentFormatPboardType), &why);
    if (!records)
        ADVANCED_LOG("*** paste: the copied items cannot be read (%@); nothing was pasted.", why);
    return records;
}

bool pasteSelectsDirectly = true;
bool pastedRecordsFreedAside = true;

// Made by the first paste that frees its records aside, after they were read: whatever their
// values use for the rest of the program was made before it, and outlives the last freeing,
// which it waits for as the program ends.
void freeRecordsOfPaste(Ref<Array>&& records)
{
    if (!records || !pastedRecordsFreedAside || RecordsFreedAside::gone)
        return;
    static RecordsFreedAside aside;
    aside.free(std::move(records));
}

} // namespace

void structure_support::setPasteSelectsDirectly(bool directly)
{
    pasteSelectsDirectly = directly;
}

void structure_support::setPastedRecordsFreedAside(bool aside)
{
    pastedRecordsFreedAside = aside;
}

ControllerItem* ControllerDocument::destinationToPaste() const
{
    const std::vector<ControllerItem*> items = selectedItemsIncludingItemAtCursor();
    if (!items.empty())
        return items.back();
    if (_cursoredItemDict && _cursoredField.isNull())
        if (ControllerItem* item = itemWithPointer(_cursoredItemDict))
            return item;
    return rootItem();
}

bool ControllerDocument::pasteRecordsAt(
    const Ref<Array>& records, ControllerItem* destination, int mode, bool selectAll)
{
    if (!records || records->isEmpty() || !destination)
        return false;
    ControllerItem* hoisted = hoistedItem();
    // The top item (and the hoisted one) has no siblings on screen: what goes beside it goes in.
    if (mode == 1 && (destination == rootItem() || (hoisted && destination == hoisted)))
        mode = 2;
    const bool flushDisabled = disableFlushWindowIfNeeded();
    std::vector<ControllerItem*> created;
    FieldEditor* editor = textview();
    if (ControllerItem* edited = editingItem()) {
        if (editor && !_cursoredField.isNull()) {
            Ref<Array> ranges = Array::create();
            for (const Range& range : editor->selectedRanges())
                ranges->addObject(Value::range(range));
            edited->setSelectedRanges(ranges, _cursoredField);
        }
        const Ref<Dictionary> pointer = edited->pointerDictionary();
        setEditing(false, pointer);
        deselectAllObjects();
        beginChangeOutlineStructureOnlyLayoutChangedItems(true, true);
        created = pasteItemsFromArray(records, destination, mode);
        endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
        resumeEditingAfterStructureChange(itemWithPointer(pointer), false);
    } else {
        deselectAllObjects();
        beginChangeOutlineStructureOnlyLayoutChangedItems(true, true);
        created = pasteItemsFromArray(records, destination, mode);
        endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
        const std::vector<ControllerItem*> tops = removeRedundantEntriesFrom(created);
        if (selectAll || tops.size() >= 2) {
            Ref<Array> pointers = Array::create();
            pointers->reserve(qsizetype(tops.size()));
            for (ControllerItem* item : tops)
                pointers->addObject(item->pointerDictionaryWithField(FieldItem));
            // The selection was emptied before the paste, and the items are new and listed once
            // each: the general merge, which keys every entry to find repeats, would only copy
            // them. Anything selected meanwhile goes through the merge. The entries name `tops`
            // in order: looking 100,000 of them up again by id was a part of the paste.
            if (!pointers->isEmpty() && pasteSelectsDirectly && _selectedObjects->isEmpty())
                setSelectedObjectsFound(pointers, &tops);
            else if (!pointers->isEmpty())
                selectObjectsWithPointers(pointers);
        }
        if (!selectAll && !tops.empty())
            changeActiveTextTo(tops.back());
    }
    enableFlushWindowIf(flushDisabled);
    return !created.empty();
}

bool ControllerDocument::pasteItemWithArray(const Ref<Array>& records)
{
    ControllerItem* destination = destinationToPaste();
    if (!records || records->isEmpty() || !destination)
        return false;
    ControllerItem* hoisted = hoistedItem();
    const int mode = destination == rootItem() || (hoisted && destination == hoisted) ? 2 : 1;
    return pasteRecordsAt(records, destination, mode, false);
}

void ControllerDocument::paste()
{
    Pasteboard* pasteboard = generalPasteboard();
    if (!pasteboard || !hasAnyPasteType(*pasteboard))
        return;
    if (pasteboardHasText(*pasteboard) && canHandleSelectedFields()) {
        const Ref<AttributedString> text = attributedStringFromPasteboard(*pasteboard);
        if (text && text->length() > 0 && replaceTextsInSelectedFields(text, false))
            setUndoActionName(QStringLiteral("Paste"));
        return;
    }
    if (pasteboard->availableType(DocumentFormatPboardType)) {
        // The records are copied, not given: those the copy kept are held for the next paste,
        // and the data as read from the archive lies scattered among the records around it, and
        // the items made from it were slower to lay out, undo and work on afterwards than the
        // copy was to make.
        Ref<Array> records = copiedRecords(*pasteboard);
        if (!records) {
            if (_outliner_document)
                _outliner_document->beep();
            return;
        }
        if (!records->isEmpty() && pasteItemWithArray(records))
            setUndoActionName(QStringLiteral("Paste"));
        freeRecordsOfPaste(std::move(records));
        return;
    }
    if (pasteboard->availableType(ColumnsDataPasteboardType) && !_selectedColumnIdentifiers->isEmpty()) {
        pasteColumnFromPasteboard(*pasteboard);
        setUndoActionName(QStringLiteral("Paste"));
    }
}

bool ControllerDocument::canPaste() const
{
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return false;
    Pasteboard* pasteboard = generalPasteboard();
    if (!pasteboard || !hasAnyPasteType(*pasteboard))
        return false;
    if (pasteboardHasText(*pasteboard) && canHandleSelectedFields())
        return true;
    if (pasteboard->availableType(DocumentFormatPboardType))
        return !editingItem();
    if (pasteboard->availableType(ColumnsDataPasteboardType))
        return !_selectedColumnIdentifiers->isEmpty();
    return false;
}

void ControllerDocument::pasteAsChildren(int flag)
{
    Pasteboard* pasteboard = generalPasteboard();
    if (!pasteboard || !pasteboard->availableType(DocumentFormatPboardType))
        return;
    Ref<Array> records = copiedRecords(*pasteboard);
    if (!records) {
        if (_outliner_document)
            _outliner_document->beep();
        return;
    }
    ControllerItem* destination = destinationToPaste();
    if (records->isEmpty() || !destination)
        return;
    if (pasteRecordsAt(records, destination, flag ? 2 : 1, true))
        setUndoActionName(flag ? QStringLiteral("Paste As Children") : QStringLiteral("Paste As Siblings"));
    freeRecordsOfPaste(std::move(records));
}

bool ControllerDocument::canPasteAsChildren() const
{
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return false;
    Pasteboard* pasteboard = generalPasteboard();
    return pasteboard && pasteboard->availableType(DocumentFormatPboardType) && destinationToPaste();
}

void ControllerDocument::pasteAsPlainText()
{
    Pasteboard* pasteboard = generalPasteboard();
    if (!pasteboard || !pasteboardHasText(*pasteboard) || !canHandleSelectedFields())
        return;
    const Ref<AttributedString> text = attributedStringFromPasteboard(*pasteboard);
    if (text && text->length() > 0 && replaceTextsInSelectedFields(text, true))
        setUndoActionName(QStringLiteral("Paste"));
}

bool ControllerDocument::canPasteAsPlainText() const
{
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return false;
    Pasteboard* pasteboard = generalPasteboard();
    return pasteboard && pasteboardHasText(*pasteboard) && canHandleSelectedFields();
}

// --- Outline snippets ---

void ControllerDocument::saveSelectedItemsToLibrary(int flag)
{
    const std::vector<ControllerItem*> tops
        = removeRedundantEntriesFrom(selectedItemsIncludingItemAtCursor());
    ClipboardServices* services = clipboardServices();
    if (tops.empty() || !services)
        return;
    Ref<Dictionary> snippet = Dictionary::create();
    snippet->setObject(copyRecordsForItems(tops), SnippetOutlinesKey);
    services->saveOutlineSnippet(snippet, flag != 0);
    services->updateOutlineLibraryList();
}

void ControllerDocument::pasteItemsFromLibrary(int index)
{
    ClipboardServices* services = clipboardServices();
    const Ref<Array> list = services ? services->outlineLibraryList() : nullptr;
    if (!list || index < 0 || index >= list->count())
        return;
    const Ref<Dictionary> entry = list->objectAtIndex(index).toDictionary();
    const Ref<Dictionary> snippet = entry ? entry->dictionaryForKey(QStringLiteral("object")) : nullptr;
    const Value outlines = snippet ? snippet->objectForKey(SnippetOutlinesKey) : Value();
    QString why;
    if (outlines.isNil() || !isValidCopyRecordArray(outlines, &why)) {
        ADVANCED_LOG("*** pasteItemsFromLibrary: the snippet cannot be read (%@).", why);
        return;
    }
    const Ref<Array> records = outlines.deepCopy().toArray();
    if (!records->isEmpty() && pasteItemWithArray(records))
        setUndoActionName(QStringLiteral("Paste"));
}

void ControllerDocument::pasteItemsFromFile()
{
    ClipboardServices* services = clipboardServices();
    const QString path = services ? services->chooseOutlineSnippetFile() : QString();
    if (!path.isEmpty())
        pasteItemsFromFileAtPath(path);
}

void ControllerDocument::pasteItemsFromFileAtPath(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSnippetFileSize) {
        ADVANCED_LOG("*** pasteItemsFromFile: cannot read %@.", path);
        return;
    }
    QString why;
    const Ref<Dictionary> snippet = decodeOutlineSnippetData(file.readAll(), &why);
    if (!snippet) {
        ADVANCED_LOG("*** pasteItemsFromFile: %@ is not an outline snippet (%@).", path, why);
        return;
    }
    const Ref<Array> records = snippet->arrayForKey(SnippetOutlinesKey);
    if (records && !records->isEmpty() && pasteItemWithArray(records))
        setUndoActionName(QStringLiteral("Paste"));
}

} // namespace ziv
