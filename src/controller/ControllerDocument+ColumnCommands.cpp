// The column commands: copying and pasting columns with their values, adding, removing,
// retitling, resizing and moving columns, and configuring their value type. Each change of the
// set is undone by restoring a snapshot of the whole set.
#include "controller/ControllerDocument.h"

#include "controller/ColumnSupport.h"

#include "controller/PasteboardDecoders.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelDefaults.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserEvent.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/values/Archiver.h"
#include "stylesheet/DefaultStylesheets.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/StyleSheetManager.h"
#include "toolbox/Utilities.h"

#include <QDate>
#include <QFontMetricsF>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace ziv {

using namespace column_support;

// --- Copy and paste ---

Ref<Array> ControllerDocument::copyColumn() const
{
    if (_selectedColumnIdentifiers->isEmpty()
        || (_selectedColumnIdentifiers->count() == 1 && _selectedColumnIdentifiers->containsKey(ColumnOutline)))
        return nullptr;
    QStringList selected;
    for (const QString& identifier : columnManager().visibleColumnsIdentifiers())
        if (_selectedColumnIdentifiers->containsKey(identifier))
            selected.append(identifier);
    if (selected.isEmpty())
        return nullptr;
    if (_columnCopySource.isEmpty())
        _columnCopySource = uuidString();
    Ref<Array> records = Array::create();
    const Ref<Dictionary>& all = columnManager().columnsDictionary();
    for (const QString& identifier : selected) {
        if (!isUserColumnIdentifier(identifier))
            continue;
        Ref<Dictionary> record = Dictionary::create();
        record->setObject(all->dictionaryForKey(identifier)->mutableCopy(), kColumnRecord);
        Ref<Array> cells = Array::create();
        for (OutlineItem* item : items()) {
            Ref<Dictionary> field = item->itemRawDictionary()->dictionaryForKey(identifier);
            if (!field)
                continue;
            Ref<Dictionary> entry = item->pointerDictionary();
            entry->setObject(identifier, PointerField);
            entry->setObject(field, kObject);
            cells->addObject(entry);
        }
        if (!cells->isEmpty())
            record->setObject(cells, kCellData);
        record->setObject(_columnCopySource, kSourceDocument);
        records->addObject(record);
    }
    return records;
}

bool ControllerDocument::writeColumnsToPasteboard(Pasteboard& pasteboard) const
{
    if (_selectedColumnIdentifiers->containsKey(ColumnOutline))
        return false;
    Ref<Array> records = copyColumn();
    if (!records || records->isEmpty())
        return false;
    pasteboard.declareTypes({ColumnsDataPasteboardType});
    pasteboard.setData(archivedDataWithRootObject(records), ColumnsDataPasteboardType);
    return true;
}

void ControllerDocument::pasteColumn()
{
    if (Pasteboard* pasteboard = generalPasteboard())
        pasteColumnFromPasteboard(*pasteboard);
}


void ControllerDocument::pasteColumnFromPasteboard(const Pasteboard& pasteboard)
{
    if (!pasteboard.availableType(ColumnsDataPasteboardType))
        return;
    Ref<Array> records = decodeColumnsPasteboardData(pasteboard.dataForType(ColumnsDataPasteboardType));
    if (!records)
        return;
    Columns& columns = columnManager();
    const QStringList shown = columns.visibleColumnsIdentifiers();
    qsizetype position = columns.columns()->count();
    for (qsizetype i = shown.size() - 1; i >= 0; --i)
        if (_selectedColumnIdentifiers->containsKey(shown.at(i))) {
            position = i + 1;
            break;
        }
    deselectAllColumns();
    saveColumnState();
    Ref<Dictionary> selection = Dictionary::create();
    for (const Value& value : *records) {
        Ref<Dictionary> record = value.toDictionary();
        Ref<Dictionary> column = record->dictionaryForKey(kColumnRecord)->mutableCopy();
        const QString identifier = newColumnIdentifier(columns, int(position));
        column->setObject(identifier, kIdentifier);
        column->setObject(true, kVisible);
        columns.columnsDictionary()->setObject(column, identifier);
        selection->setObject(column, identifier);
        if (position < columns.columns()->count())
            columns.columns()->insertObject(column, position);
        else
            columns.columns()->addObject(column);
        // Cell values name items by id: only the document they were copied from has those items.
        Ref<Array> cells = record->arrayForKey(kCellData);
        const bool ownCopy = !_columnCopySource.isEmpty()
            && record->stringForKey(kSourceDocument) == _columnCopySource;
        if (cells && ownCopy) {
            Ref<Array> entries = Array::create();
            for (const Value& cell : *cells) {
                Ref<Dictionary> entry = cell.toDictionary()->mutableCopy();
                entry->setObject(identifier, PointerField);
                entries->addObject(entry);
            }
            setCellObjectWithPointersAndObjects(entries);
        }
        ++position;
    }
    reapplyStylesheets(items(), &columns);
    setSelectedColumnIdentifiersForUndo(selection, _firstSelectedColumnIdentifier);
    constructMenusForColumn();
    updateColumnHeaderState();
    if (_outliner_document)
        _outliner_document->recalculateOutlineLayoutOnlyForChangedItems(false, false);
    refreshPanels();
    postNotification(QStringLiteral("ZiV column change"));
}

// --- Column commands ---

void ControllerDocument::addColumn(int type)
{
    ControllerItem* edited = editingItem();
    if (_selectedColumnIdentifiers->containsKey(ColumnSerialNumber))
        return;
    struct TypeRow {
        const char* typeName;
        float width;
        const char* titleWord;
    };
    static const TypeRow kTypes[] {{"text", 60, "text"}, {"bool", 30, nullptr}, {"date", -1, "date"},
        {"number", 60, "number"}, {"button", 60, "popup"}, {"duration", 80, "duration"}};
    const TypeRow& row = kTypes[type >= 0 && type <= 5 ? type : 0];
    const bool flushDisabledHere = disableFlushWindowIfNeeded();
    Ref<Dictionary> editedPointer;
    if (edited) {
        editedPointer = edited->pointerDictionary();
        setEditing(false, editedPointer);
    }
    StylingServices* services = stylingServices();
    if (_isColumnHeaderShown && services)
        services->endEditColumnTitle();
    saveColumnState();
    Columns& columns = columnManager();
    const QString identifier = newColumnIdentifier(columns, type);
    const QStringList shown = columns.visibleColumnsIdentifiers();
    QString right, left;
    for (qsizetype i = shown.size() - 1; i >= 0; --i)
        if (_selectedColumnIdentifiers->containsKey(shown.at(i))) {
            right = shown.at(i);
            if (i > 0)
                left = shown.at(i - 1);
            break;
        }
    deselectAllColumns();
    const QString word = row.titleWord
        ? localizedString(QStringLiteral("StylesheetEditorStrings"), QString::fromLatin1(row.titleWord))
        : QStringLiteral("✓");
    const QString titleText = QStringLiteral("%1 %2").arg(word).arg(columns.numberOfColumns());
    const Ref<Dictionary> attributes = defaultTextAttributesForColumnTitle();
    const float typeWidth = row.width < 0 ? dateColumnWidth() + 12.0f : row.width;
    const float width = std::max(typeWidth, float(drawnWidth(titleText, attributes) + 14.0));
    columns.addColumnWithIdentifier(identifier, width, QStringLiteral("text"), true, true, right, QString(),
        AttributedString::create(titleText, attributes));
    ControllerItem* top = rootItem();
    top->setObject(defaultStylesheetForType(QString::fromLatin1(row.typeName)), KeyStylesheet, identifier);
    top->updateStylesheetArrayCacheWithColumns(&columns);
    outline().addModifiedItem(top);

    if (!left.isEmpty() && !right.isEmpty()) {
        const Ref<Dictionary>& all = columns.columnsDictionary();
        for (OutlineItem* outlineItem : items()) {
            auto* item = static_cast<ControllerItem*>(outlineItem);
            Ref<Dictionary> cache = item->stylesheetArrayCache();
            Ref<Dictionary> leftCompiled = cache ? cache->dictionaryForKey(left) : nullptr;
            Ref<Dictionary> rightCompiled = cache ? cache->dictionaryForKey(right) : nullptr;
            if (!leftCompiled || !rightCompiled)
                continue;
            Ref<Dictionary> set;
            auto ownSet = [&]() {
                if (!set)
                    set = stylesheetsForItem(item, all, true);
                return set;
            };
            bool changed = false;
            if (leftCompiled->containsKey(QStringLiteral("background-color"))
                && rightCompiled->containsKey(QStringLiteral("background-color"))) {
                Ref<Dictionary> found = ownSet() ? ruleForFormatInLevel(QStringLiteral("background-color"), 0, 0, left, set,
                                                       false, false)
                                                 : nullptr;
                if (found && !found->isEmpty()) {
                    Ref<Dictionary> copy = Value(found).deepCopy().toDictionary();
                    copy->setObject(QStringLiteral("background-color"), kFormat);
                    addRuleForIdentifierToStylesheet(copy, identifier, set);
                    changed = true;
                }
            }
            if (leftCompiled->containsKey(QStringLiteral("border")) && rightCompiled->containsKey(QStringLiteral("border"))) {
                Ref<Dictionary> found
                    = ownSet() ? ruleForFormatInLevel(QStringLiteral("border"), 0, 0, right, set, false, false) : nullptr;
                if (found && !found->isEmpty()) {
                    Ref<Dictionary> copy = Value(found).deepCopy().toDictionary();
                    Ref<Dictionary> sides = copy->dictionaryForKey(kValue);
                    auto sideOf = [](const Ref<Dictionary>& compiled, const QString& side) {
                        Ref<Dictionary> rule = compiled->dictionaryForKey(QStringLiteral("border"));
                        Ref<Dictionary> value = rule ? rule->dictionaryForKey(kValue) : nullptr;
                        Ref<Dictionary> line = value ? value->dictionaryForKey(side) : nullptr;
                        return line && !line->isEmpty();
                    };
                    if (sides) {
                        if (!sideOf(leftCompiled, QStringLiteral("right")))
                            sides->removeObjectForKey(QStringLiteral("left"));
                        if (!sideOf(rightCompiled, QStringLiteral("left")))
                            sides->removeObjectForKey(QStringLiteral("right"));
                        sides->removeObjectForKey(QStringLiteral("left diagonal"));
                        sides->removeObjectForKey(QStringLiteral("right diagonal"));
                        if (!sides->isEmpty()) {
                            copy->setObject(QStringLiteral("border"), kFormat);
                            addRuleForIdentifierToStylesheet(copy, identifier, set);
                            changed = true;
                        }
                    }
                }
            }
            if (changed) {
                setStylesheets(set, item);
                outline().addModifiedItem(item);
            }
        }
    }
    updateColumnHeaderState();
    reapplyStylesheets(items(), &columns);
    if (_outliner_document)
        _outliner_document->recalculateOutlineLayoutOnlyForChangedItems(false, false);
    constructMenusForColumn();
    refreshPanels();
    if (_isColumnHeaderShown && services) {
        Ref<Dictionary> added = columns.columnsDictionary()->dictionaryForKey(identifier);
        const double location = added ? added->doubleForKey(kLocation) : 0.0;
        if (type == 4) {
            // By identifier: the new column's location is known only after the views' layout.
            selectColumnWithIdentifier(identifier);
            setUndoActionName(QStringLiteral("Select Column"));
            configureSelectedColumn();
        }
        services->editColumnTitleAt(location, true);
    } else if (editedPointer) {
        setEditing(true, editedPointer);
        FieldEditor* editor = textview();
        if (!_cursoredField.isNull() && editor && editor->editingItem() == edited)
            if (Ref<Array> stored = edited->selectedRangesForIdentifier(_cursoredField)) {
                std::vector<Range> ranges;
                for (const Value& range : *stored)
                    ranges.push_back(range.toRange());
                editor->setSelectedRangesWithoutScroll(ranges);
            }
    }
    setUndoActionName(QStringLiteral("Add Column"));
    enableFlushWindowIf(flushDisabledHere);
    postNotification(QStringLiteral("ZiV validate panel buttons for selected items"));
    postNotification(QStringLiteral("ZiV column change"));
}

void ControllerDocument::removeColumn()
{
    if (_selectedColumnIdentifiers->isEmpty()
        || (_selectedColumnIdentifiers->count() == 1 && _selectedColumnIdentifiers->containsKey(ColumnOutline)))
        return;
    const bool flushDisabledHere = disableFlushWindowIfNeeded();
    saveColumnState();
    Columns& columns = columnManager();
    Ref<Array> removals = Array::create();
    for (const QString& identifier : _selectedColumnIdentifiers->allKeys()) {
        if (identifier == _cursoredField)
            setCursoredField(FieldText);
        if (isUserColumnIdentifier(identifier)) {
            columns.removeColumnWithIdentifier(identifier);
            for (OutlineItem* item : items())
                if (item->hasField(identifier))
                    removals->addObject(item->pointerDictionaryWithField(identifier));
        } else if (Ref<Dictionary> column = columns.columnsDictionary()->dictionaryForKey(identifier)) {
            columns.setColumnVisible(false, column);
        }
    }
    if (!removals->isEmpty()) {
        setCellObjectWithPointersAndObjects(removals);
        reapplyStylesheets(items(), &columns);
    }
    deselectAllColumns();
    if (!_selectedFields->isEmpty()) {
        Ref<Array> displayed = displayedSelectedObjects();
        if (displayed->count() != _selectedFields->count())
            setSelectedObjectsWithUndo(displayed);
    }
    setUndoActionName(QStringLiteral("Remove Column"));
    refreshPanels();
    constructMenusForColumn();
    updateColumnHeaderState();
    if (_outliner_document) {
        _outliner_document->setProgressMessage(
            localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Updating Layout")));
        _outliner_document->recalculateOutlineLayoutOnlyForChangedItems(true, false);
        _outliner_document->hideProgress();
    }
    enableFlushWindowIf(flushDisabledHere);
    postNotification(QStringLiteral("ZiV validate panel buttons for selected items"));
    postNotification(QStringLiteral("ZiV column change"));
}

void ControllerDocument::columnTitlesChanged()
{
    constructMenusForColumn();
    refreshPanels();
    if (StylingServices* services = stylingServices()) {
        services->updateColumnHeaderSize();
        services->updateColumnHeaderVisibility();
        services->setDocumentViewNeedsDisplay();
    }
    postNotification(QStringLiteral("ZiV column change"));
}

void ControllerDocument::setColumnTitleTo(const Ref<Dictionary>& column, const Value& title)
{
    if (!column)
        return;
    const Value previous = column->objectForKey(kTitle);
    registerUndo([this, column, previous] { setColumnTitleTo(column, previous); });
    if (title.isNil())
        column->removeObjectForKey(kTitle);
    else
        column->setObject(title, kTitle);
    setUndoActionName(QStringLiteral("Change Column Title"));
    columnTitlesChanged();
}

void ControllerDocument::resizeColumns()
{
    StylingServices* services = stylingServices();
    Ref<Array> working = services ? services->serializedColumnsArrayForResizing() : nullptr;
    if (!working || working->isEmpty())
        return;
    saveColumnState();
    const Ref<Dictionary>& all = columnManager().columnsDictionary();
    for (const Value& value : *working) {
        Ref<Dictionary> entry = value.toDictionary();
        Ref<Dictionary> column = entry ? all->dictionaryForKey(entry->stringForKey(kIdentifier)) : nullptr;
        if (!column)
            continue;
        column->setObject(entry->objectForKey(kWidth), kWidth);
        column->setObject(entry->objectForKey(kLocation), kLocation);
    }
    updateColumnHeaderState();
    if (_outliner_document) {
        _outliner_document->setProgressMessage(
            localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Updating Layout")));
        _outliner_document->recalculateOutlineLayoutOnlyForChangedItems(false, false);
        _outliner_document->hideProgress();
    }
    if (_selectedColumnIdentifiers->isEmpty())
        reactivatePreviousEditingText();
    setUndoActionName(QStringLiteral("Resize Column"));
}

void ControllerDocument::moveColumnWithDict(const Ref<Dictionary>& moved, const Ref<Dictionary>& target, bool after)
{
    if (!moved || !target)
        return;
    saveColumnState();
    Columns& columns = columnManager();
    const Ref<Array>& shown = columns.columns();
    auto indexOf = [&shown](const QString& identifier) -> qsizetype {
        for (qsizetype i = 0; i < shown->count(); ++i)
            if (shown->objectAtIndex(i).toDictionary()->stringForKey(kIdentifier) == identifier)
                return i;
        return -1;
    };
    if (const qsizetype index = indexOf(moved->stringForKey(kIdentifier)); index >= 0)
        shown->removeObjectAtIndex(index);
    const qsizetype found = indexOf(target->stringForKey(kIdentifier));
    const qsizetype position = found < 0 ? 0 : found;
    if (!after)
        shown->insertObject(moved, std::min(position, shown->count()));
    else if (position < shown->count() - 1)
        shown->insertObject(moved, position + 1);
    else
        shown->addObject(moved);
    if (Ref<Dictionary> left = columns.leftColumnDictionaryOf(moved))
        moved->setObject(left->stringForKey(kIdentifier), kPreferredLeft);
    if (Ref<Dictionary> right = columns.rightColumnDictionaryOf(moved))
        moved->setObject(right->stringForKey(kIdentifier), kPreferredRight);
    updateColumnHeaderState();
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
    if (_selectedColumnIdentifiers->isEmpty())
        reactivatePreviousEditingText();
    setUndoActionName(QStringLiteral("Move Column"));
    refreshPanels();
    postNotification(QStringLiteral("ZiV column change"));
}

void ControllerDocument::configureSelectedColumn()
{
    QStringList identifiers = _selectedColumnIdentifiers->allKeys();
    if (identifiers.isEmpty())
        return;
    for (QString& identifier : identifiers)
        if (identifier == ColumnOutline)
            identifier = FieldText;
    ControllerItem* top = rootItem();
    Ref<Dictionary> set = stylesheetsForItem(top, columnManager().columnsDictionary(), false);
    Ref<Dictionary> found = set ? ruleForFormatInLevel(QStringLiteral("field-type"), 0, 0, identifiers.first(), set,
                                      false, false)
                                : nullptr;
    Ref<Dictionary> start = found ? MakePlistMutable(Value(found)).toDictionary()
                                  : defaultRuleWithTypeAndLevels(QStringLiteral("field-type"), 0, 999);
    StylingServices* services = stylingServices();
    Ref<Dictionary> edited = services ? services->configureRule(start) : nullptr;
    if (edited) {
        Ref<Array> requests = Array::create();
        for (const QString& identifier : identifiers) {
            Ref<Dictionary> request = Dictionary::create();
            request->setObject(edited, kRule);
            request->setObject(identifier, PointerField);
            requests->addObject(request);
        }
        Ref<Array> pointers = Array::create();
        pointers->addObject(top->pointerDictionary());
        if (changeStyleSheetRules(requests, pointers, nullptr)) {
            setUndoActionName(QStringLiteral("Change Style Sheet"));
            if (_outliner_document)
                _outliner_document->setBaseSplitViewNeedsDisplay();
        }
        setNeedsReloadFontConfigurerText();
        if (_outliner_document) {
            _outliner_document->enableKeyboardNavigationIfNeeded();
            _outliner_document->validatePanelButtons();
        }
        return;
    }
    setNeedsReloadFontConfigurerText();
    if (_outliner_document)
        _outliner_document->enableKeyboardNavigationIfNeeded();
}

} // namespace ziv
