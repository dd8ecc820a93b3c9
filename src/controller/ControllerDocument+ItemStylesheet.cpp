// An item's own stylesheet as one object: copied to and pasted from the clipboard, deleted,
// loaded from a stylesheet file or the library and saved there, rules added to the document's
// stylesheet on the top item, and rules merged into the stylesheets of the selection.
#include "controller/ControllerDocument.h"

#include "controller/ControllerInternal.h"
#include "controller/PasteboardDecoders.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/Pasteboard.h"
#include "platform/values/Archiver.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/StyleSheetManager.h"
#include "toolbox/AdvancedLog.h"

#include <QFile>

#include <map>
#include <unordered_set>

namespace ziv {

namespace {

// Stylesheet files larger than this are not ours: the reader refuses them before decoding.
constexpr qint64 MaximumStylesheetFileSize = 64 * 1024 * 1024;

} // namespace

// A stylesheet file's set: the archive of a dictionary whose "stylesheet" is a valid set. Null
// for anything else (unreadable, too large, foreign or malformed).
Ref<Dictionary> readStylesheetFile(const QString& path, QByteArray* bytes = nullptr);

// Each step narrows what is accepted: size, archive, dictionary, valid set, title. Only a file
// that passes them all yields a result.
Ref<Dictionary> readStylesheetFile(const QString& path, QByteArray* bytes)
{
    QFile file(path);
    // The size is tested before readAll(), so an oversized file is never loaded into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaximumStylesheetFileSize)
        return nullptr;
    const QByteArray data = file.readAll();
    // Filled before the content is checked, so a caller can get the raw bytes even when the result
    // is null. If the file cannot be opened or is too large, the array is left untouched.
    if (bytes)
        *bytes = data;
    const Value root = unarchiveObjectWithData(data);
    Ref<Dictionary> dictionary = root.toDictionary();
    if (!dictionary)
        return nullptr;
    const Value set = dictionary->objectForKey(kStylesheet);
    if (!set.isDictionary() || !isValidStylesheetSet(set))
        return nullptr;
    // The title is optional, but one that is present must be a string.
    const Value title = dictionary->objectForKey(kTitle);
    if (!title.isNil() && !title.isString())
        return nullptr;
    // The result is built afresh from the two checked keys, so anything else in the file's
    // dictionary is dropped.
    Ref<Dictionary> result = Dictionary::create();
    result->setObject(set.deepCopy(), kStylesheet);
    if (!title.isNil())
        result->setObject(title, kTitle);
    return result;
}

// With nothing selected and no cursor item, the rules go to the top item, which carries the
// document's stylesheet. The list is empty only when there is no top item either.
static std::vector<ControllerItem*> stylesheetTargets(const ControllerDocument& controller)
{
    std::vector<ControllerItem*> targets = controller.selectedItemsIncludingItemAtCursor();
    if (targets.empty() && controller.rootItem())
        targets.push_back(controller.rootItem());
    return targets;
}

void ControllerDocument::copyStylesheet()
{
    const std::vector<ControllerItem*> targets = selectedItemsIncludingItemAtCursor();
    if (targets.empty())
        return;
    // Only the first item's set is copied, however many are selected.
    ControllerItem* first = targets.front();
    Ref<Dictionary> set = stylesheetsForItem(first, columnManager().columnsDictionary(), false);
    // An item with no set leaves the clipboard as it was and beeps.
    if (!set) {
        if (_outliner_document)
            _outliner_document->beep();
        return;
    }
    Pasteboard* pasteboard = generalPasteboard();
    if (!pasteboard)
        return;
    // The set is wrapped twice: the root holds a document dictionary, and that holds the set and,
    // as title, the item's id. pasteStylesheet() unwraps the same two levels, so the two must
    // change together.
    Ref<Dictionary> document = Dictionary::create();
    document->setObject(set, kStylesheet);
    document->setObject(QString::number(first->uniqueIdValue()), kTitle);
    Ref<Dictionary> root = Dictionary::create();
    root->setObject(document, kStylesheetDocument);
    pasteboard->declareTypes({StylesheetPasteboardType});
    pasteboard->setData(archivedDataWithRootObject(root), StylesheetPasteboardType);
}

void ControllerDocument::pasteStylesheet()
{
    Pasteboard* pasteboard = generalPasteboard();
    if (!pasteboard || !pasteboard->availableType(StylesheetPasteboardType))
        return;
    // Data of the wrong shape is nothing to paste: it must never remove the targets' own rules.
    Ref<Dictionary> root = decodeStylesheetPasteboardData(pasteboard->dataForType(StylesheetPasteboardType));
    Ref<Dictionary> document = root ? root->dictionaryForKey(kStylesheetDocument) : nullptr;
    Ref<Dictionary> set = document ? document->dictionaryForKey(kStylesheet) : nullptr;
    // Passing null on would do what deleteStylesheet() does, so a missing set has to stop here.
    if (!set)
        return;
    setStylesheetToAvailableStylesheet(set);
}

void ControllerDocument::cutStylesheet()
{
    // The copy must come first, since the delete takes away the rules it reads.
    copyStylesheet();
    deleteStylesheet();
}

void ControllerDocument::deleteStylesheet()
{
    setStylesheetToAvailableStylesheet(nullptr);
}

// Builds one record per target, the item's pointer with the new set added, and hands them over in
// one call. Null means no stylesheet: the records then lack the stylesheet key.
void ControllerDocument::setStylesheetToAvailableStylesheet(const Ref<Dictionary>& stylesheets)
{
    Ref<Array> pointers = Array::create();
    for (ControllerItem* item : stylesheetTargets(*this)) {
        Ref<Dictionary> pointer = item->pointerDictionary();
        if (stylesheets)
            pointer->setObject(stylesheets, kStylesheet);
        pointers->addObject(pointer);
    }
    if (pointers->isEmpty())
        return;
    setStylesheetsWithPointers(pointers);
    setUndoActionName(QStringLiteral("Change Style Sheet"));
}

// Used for sets from a file or the library. It differs from setStylesheetToAvailableStylesheet()
// in going through applyItemStylesheetsWithPointers() and in setting no undo name itself. The set
// is not tested here; both callers pass only one they have checked.
void ControllerDocument::pasteGivenStylesheet(const Ref<Dictionary>& stylesheets)
{
    Ref<Array> pointers = Array::create();
    for (ControllerItem* item : stylesheetTargets(*this)) {
        Ref<Dictionary> pointer = item->pointerDictionary();
        pointer->setObject(stylesheets, kStylesheet);
        pointers->addObject(pointer);
    }
    if (!pointers->isEmpty())
        applyItemStylesheetsWithPointers(pointers);
}

void ControllerDocument::pasteStyleSheetsFromFile()
{
    StyleExtrasServices* services = _outliner_document ? _outliner_document->styleExtrasServices() : nullptr;
    if (!services)
        return;
    const QString path = services->chooseFileWithExtensions(
        {QStringLiteral("qur1_stylesheet"), QStringLiteral("ziv2_stylesheet")});
    // An empty path means no file was chosen.
    if (!path.isEmpty())
        pasteStyleSheetsFromFileAtPath(path);
}

void ControllerDocument::pasteStyleSheetsFromFileAtPath(const QString& path)
{
    Ref<Dictionary> file = readStylesheetFile(path);
    Ref<Dictionary> set = file ? file->dictionaryForKey(kStylesheet) : nullptr;
    // An unreadable file and a valid but empty set both end here without touching the targets.
    if (set && !set->isEmpty())
        pasteGivenStylesheet(set);
}

void ControllerDocument::pasteStyleSheetsFromLibrary(int index)
{
    StyleExtrasServices* services = _outliner_document ? _outliner_document->styleExtrasServices() : nullptr;
    Ref<Array> list = services ? services->styleSheetLibraryList() : nullptr;
    // The unsigned comparison catches negative indexes too: -1 turns into a huge number, which is
    // never below the count.
    if (!list || list->isEmpty() || unsigned(index) >= unsigned(list->count()))
        return;
    Ref<Dictionary> entry = list->objectAtIndex(index).toDictionary();
    Ref<Dictionary> object = entry ? entry->dictionaryForKey(QStringLiteral("object")) : nullptr;
    const Value set = object ? object->objectForKey(kStylesheet) : Value();
    // A library entry is validated just as a file is. The deep copy keeps the document's rules
    // apart from the list the services hold.
    if (set.isDictionary() && isValidStylesheetSet(set))
        pasteGivenStylesheet(set.deepCopy().toDictionary());
}

// Takes the set of the cursor's item alone. Tag 0 saves to the library and then refreshes its
// list; any other tag saves to a file.
void ControllerDocument::saveStyleSheetsToLibrary(int tag)
{
    StyleExtrasServices* services = _outliner_document ? _outliner_document->styleExtrasServices() : nullptr;
    ControllerItem* item = itemAtCursor();
    if (!services || !item)
        return;
    Ref<Dictionary> set = stylesheetsForItem(item, columnManager().columnsDictionary(), false);
    if (!set || set->isEmpty())
        return;
    // The set goes under the same key that readStylesheetFile() and the library paste look for.
    Ref<Dictionary> object = Dictionary::create();
    object->setObject(set, kStylesheet);
    const QString type = QStringLiteral("Style Sheets");
    const QString extension = QStringLiteral("ziv2_stylesheet");
    if (tag == 0) {
        services->saveToLibrary(object, type, kTitle, extension);
        services->updateStyleSheetLibraryList();
    } else {
        services->saveToFile(object, type, kTitle, extension);
    }
}

// Adds the rules to the top item's existing set under the item field, so rules already there are
// kept as the starting point. Entries that are not dictionaries are skipped.
void ControllerDocument::setStyleSheetForItemToRootItem(const Ref<Array>& rules)
{
    ControllerItem* top = rootItem();
    if (!top || !rules)
        return;
    Ref<Dictionary> set = stylesheetsForItem(top, columnManager().columnsDictionary(), true);
    if (!set)
        set = Dictionary::create();
    for (const Value& rule : *rules)
        if (Ref<Dictionary> dictionary = rule.toDictionary())
            addRuleForIdentifierToStylesheet(dictionary, FieldItem, set);
    Ref<Dictionary> pointer = top->pointerDictionary();
    pointer->setObject(set, kStylesheet);
    Ref<Array> pointers = Array::create();
    pointers->addObject(pointer);
    setStylesheetsWithPointers(pointers);
    // The panel is refreshed only after the new set is stored, and only if it is open.
    if (StylingServices* services = stylingServices(); services && services->isStyleSheetPanelVisible())
        services->showDocumentStylesheet();
}

// Works in four steps: collect pointers from the selection, filter them and add the cursor, reduce
// them to as few targets as their shape allows, then write one merged set per item. False means
// nothing was changed; true means the sets were handed on.
bool ControllerDocument::applyRulesToAvailableStylesheet(
    const Ref<Array>& rules, bool toItem, bool excludeItems)
{
    ControllerItem* top = rootItem();
    if (!top || !rules || rules->isEmpty())
        return false;
    // Step 1: where the rules come from.
    Ref<Array> sources = Array::create();
    // Kept for step 3 as well, where it decides how a selected top item is treated.
    const bool columnsSelected = _selectedColumnIdentifiers && !_selectedColumnIdentifiers->isEmpty();
    // Sources are tried in order: fields, then rows, then columns, each only if the ones before
    // gave nothing. Selected entries that name no field do not count here, so a selection of whole
    // items falls through to the rows.
    if (_selectedFields && !_selectedFields->isEmpty()) {
        for (const Value& value : *_selectedFields)
            if (Ref<Dictionary> entry = value.toDictionary(); entry && entry->containsKey(PointerField))
                sources->addObject(entry->mutableCopy());
    }
    if (sources->isEmpty() && !_selectedRows.empty()) {
        for (ControllerItem* row : _selectedRows)
            sources->addObject(row->pointerDictionary());
    }
    if (sources->isEmpty() && columnsSelected) {
        // A column is represented by the top item plus the column's field. The outline column gets
        // no field, which step 3 reads as the item field.
        for (const QString& identifier : _selectedColumnIdentifiers->allKeys()) {
            Ref<Dictionary> pointer = top->pointerDictionary();
            if (identifier != ColumnOutline)
                pointer->setObject(identifier, PointerField);
            sources->addObject(pointer);
        }
    }
    // Step 2: what the flags keep, and the cursor.
    Ref<Array> pointers = Array::create();
    ControllerItem* cursorItem = itemAtCursor();
    const bool cursorSelected = cursorItem && isFieldSelected(QString(), cursorItem);
    for (const Value& value : *sources) {
        Ref<Dictionary> pointer = value.toDictionary();
        const bool hasField = pointer->containsKey(PointerField);
        // With excludeItems only pointers that name a field stay, whatever toItem says. Otherwise
        // toItem keeps only those without a field, and with both flags off everything stays.
        if ((excludeItems && !hasField) || (!excludeItems && toItem && hasField))
            continue;
        pointers->addObject(pointer);
    }
    // The cursor's item joins unless it is already selected or items are excluded. It counts as a
    // whole item when toItem is set or no field has the cursor, otherwise as that field; a cursor
    // in the serial number column adds nothing.
    if (!excludeItems && cursorItem && !cursorSelected) {
        if (toItem || _cursoredField.isNull()) {
            pointers->addObject(_cursoredItemDict->mutableCopy());
        } else if (_cursoredField != ColumnSerialNumber) {
            // Copied first, since adding the field would otherwise alter the cursor's own
            // dictionary.
            Ref<Dictionary> pointer = _cursoredItemDict->mutableCopy();
            pointer->setObject(_cursoredField, PointerField);
            pointers->addObject(pointer);
        }
    }
    if (pointers->isEmpty())
        return false;

    // Step 3: targets (item, field, levels) by the shape of each field's selection.
    struct Target {
        // The item whose stylesheet receives the rules.
        ControllerItem* item;
        QString field;
        // Levels are counted from that item: 0 to 0 is the item itself, 1 to 1 its children, and 0
        // to 999 on the top item serves for the whole outline.
        int from;
        int to;
    };
    std::vector<Target> targets;
    // The map sorts by field name, so the order in which fields were first met is kept separately.
    std::vector<QString> fieldOrder;
    std::map<QString, std::vector<ControllerItem*>> groups;
    for (const Value& value : *pointers) {
        Ref<Dictionary> pointer = value.toDictionary();
        QString field = pointer->stringForKey(PointerField);
        if (field.isEmpty())
            field = FieldItem;
        ControllerItem* item = ownItemWithPointer(pointer);
        if (!item)
            continue;
        if (!groups.count(field))
            fieldOrder.push_back(field);
        auto& group = groups[field];
        // An item is listed once per field. A duplicate would upset the comparison of selected
        // siblings with the parent's child count below.
        if (std::find(group.begin(), group.end(), item) == group.end())
            group.push_back(item);
    }
    const QString cursorField = _cursoredField.isNull() ? FieldItem : _cursoredField;
    for (const QString& field : fieldOrder) {
        std::vector<ControllerItem*>& group = groups[field];
        // The cursor's item joins a group only where that field already has one; no new group is
        // made for it.
        if (cursorItem && cursorField == field && field != ColumnSerialNumber
            && std::find(group.begin(), group.end(), cursorItem) == group.end())
            group.push_back(cursorItem);
        // Kind 3 becomes one target over all levels and kind 2 one target for the first item's
        // level, both on the top item. Any other kind is split by level and then by parent.
        const int kind = kindOfSelectionForItems(group);
        if (kind == 3) {
            targets.push_back({top, field, 0, 999});
            continue;
        }
        if (kind == 2) {
            const int level = group.front()->indentLevel();
            targets.push_back({top, field, level, level});
            continue;
        }
        std::vector<ControllerItem*> remaining = group;
        while (!remaining.empty()) {
            const int level = remaining.front()->indentLevel();
            std::vector<ControllerItem*> run;
            // The predicate collects items of this level while they are erased. The front item
            // always matches its own level, so each pass shrinks the list and the loop ends.
            std::erase_if(remaining, [&](ControllerItem* item) {
                if (item->indentLevel() != level)
                    return false;
                run.push_back(item);
                return true;
            });
            // A selection mixed as a whole may still be of kind 2 within one level, and then a
            // single target on the top item covers that level.
            if (kindOfSelectionForItems(run) == 2) {
                targets.push_back({top, field, level, level});
                continue;
            }
            while (!run.empty()) {
                OutlineItem* parent = run.front()->parentStored();
                std::vector<ControllerItem*> siblings;
                std::erase_if(run, [&](ControllerItem* item) {
                    if (item->parentStored() != parent)
                        return false;
                    siblings.push_back(item);
                    return true;
                });
                // Counts all the parent's children, selected or not, to tell whether the siblings
                // are complete. Without a parent the count stays 0.
                size_t childCount = 0;
                for (OutlineItem* child = parent ? parent->child() : nullptr; child; child = child->lower())
                    ++childCount;
                // Three selected children of a parent with exactly three give one target on the
                // parent, levels 1 to 1. Two of the three give two targets, each on its own item
                // at level 0. An only child also gets its own target, because more than one
                // sibling is required.
                if (siblings.front() == top && columnsSelected)
                    targets.push_back({top, field, 0, 999});
                else if (parent && siblings.size() > 1 && siblings.size() == childCount)
                    targets.push_back({static_cast<ControllerItem*>(parent), field, 1, 1});
                else
                    for (ControllerItem* item : siblings)
                        targets.push_back({item, field, 0, 0});
            }
        }
    }
    if (targets.empty())
        return false;

    // Step 4: one new set per item, the rules merged into it.
    std::vector<ControllerItem*> itemOrder;
    // An item can be the target of several fields or levels. Sharing one set per item lets those
    // rules add up, where separate sets would replace one another.
    std::map<ControllerItem*, Ref<Dictionary>> sets;
    const Ref<Dictionary>& columns = columnManager().columnsDictionary();
    int onTop = 0;
    int onOthers = 0;
    for (const Target& target : targets) {
        // A reference into the map: null on the first visit, when the item's current set is
        // fetched, and the set already being filled on later ones.
        Ref<Dictionary>& set = sets[target.item];
        if (!set) {
            set = stylesheetsForItem(target.item, columns, true);
            if (!set)
                set = Dictionary::create();
            itemOrder.push_back(target.item);
        }
        for (const Value& value : *rules) {
            Ref<Dictionary> rule = value.toDictionary();
            if (!rule)
                continue;
            // Each target needs its own copy, as the levels and the item's adjustments are written
            // into the rule. Changing the caller's rule would carry one target's values into the
            // next.
            Ref<Dictionary> adjusted = Value(rule).deepCopy().toDictionary();
            adjusted->setObject(target.from, kLevelFrom);
            adjusted->setObject(target.to, kLevelTo);
            modifyRuleForItemItself(adjusted, target.item, target.field);
            addRuleForIdentifierToStylesheet(adjusted, target.field, set);
        }
        (target.item == top ? onTop : onOthers) += 1;
    }
    Ref<Array> records = Array::create();
    // Follows the order in which items were first targeted; the map itself is ordered by address,
    // which can differ from run to run.
    for (ControllerItem* item : itemOrder) {
        Ref<Dictionary> pointer = item->pointerDictionary();
        pointer->setObject(sets[item], kStylesheet);
        records->addObject(pointer);
    }
    // All items go over in a single call, after every set is complete.
    setStylesheetsWithPointers(records);
    if (StylingServices* services = stylingServices()) {
        // Both can apply when the targets include the top item and others; the document's
        // stylesheet is then shown last.
        if (onOthers)
            services->showItemStylesheet();
        if (onTop)
            services->showDocumentStylesheet();
    }
    return true;
}

} // namespace ziv
