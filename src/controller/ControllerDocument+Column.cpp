// The column set as the user changes it: the built-in columns, showing and hiding, the column
// selection and header, the column menus as data, copying and pasting columns, and the column
// commands. Every change of the set is undone by restoring a snapshot of the whole set.
#include "controller/ControllerDocument.h"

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

namespace {

const QString kIdentifier = QStringLiteral("identifier");
const QString kTitle = QStringLiteral("title");
const QString kWidth = QStringLiteral("width");
const QString kLocation = QStringLiteral("location");
const QString kVisible = QStringLiteral("visible");
const QString kPreferredLeft = QStringLiteral("preferred left column");
const QString kPreferredRight = QStringLiteral("preferred right column");
const QString kHeaderBackground = QStringLiteral("header background color");
const QString kColumnsKey = QStringLiteral("columns");
const QString kSerializedIdentifiers = QStringLiteral("serialized identifiers");
const QString kDisplayMode = QStringLiteral("document.column_display_mode");
const QString kLineNumberMode = QStringLiteral("editor.line_number_mode");
const QString kObject = QStringLiteral("object");
const QString kColumnRecord = QStringLiteral("column");
const QString kCellData = QStringLiteral("cell data");
const QString kSourceDocument = QStringLiteral("source document");
const QString kRule = QStringLiteral("rule");
const QString kFormat = QStringLiteral("format");
const QString kValue = QStringLiteral("value");

QString plainTitle(const Value& title)
{
    if (Ref<AttributedString> text = title.as<AttributedString>())
        return text->string();
    return title.toString();
}

double drawnWidth(const QString& text, const Ref<Dictionary>& attributes)
{
    Ref<Font> font = attributes ? attributes->objectForKey(FontAttributeName).as<Font>() : nullptr;
    const QFontMetricsF metrics(font ? font->toQFont() : QFont());
    return metrics.horizontalAdvance(text);
}

// After a column's rules came or went (the top item's field for it), every compiled stylesheet
// must be rebuilt: the column's field is compiled into all of them.
void reapplyStylesheets(const std::vector<OutlineItem*>& items, Columns* columns)
{
    for (OutlineItem* item : items)
        static_cast<ControllerItem*>(item)->applyStylesheetArrayWithColumns(columns);
}

struct BuiltInColumn {
    QString identifier;
    float width; // < 0: computed
    const char* cell;
    bool editable;
    QStringList defaults;
    QString before, after;
    const char* title;
};

} // namespace

bool ControllerDocument::isUserColumnIdentifier(const QString& identifier)
{
    return identifier.size() > 7 && identifier.startsWith(QStringLiteral("column_"));
}

// --- The column set ---

void ControllerDocument::registerSpecialColumnDictionaries()
{
    Columns& columns = columnManager();
    const Ref<Dictionary> preferences = model_defaults::copiedDefaults();
    auto shown = [&preferences](const QStringList& keys) {
        return std::any_of(keys.begin(), keys.end(), [&](const QString& key) {
            return preferences && preferences->objectForKey(key).toBool();
        });
    };
    DrawingView* pane = _outliner_document ? _outliner_document->focusedBaseView() : nullptr;
    const float outlineWidth = pane ? float(pane->visibleRect().width()) : 300.0f;
    const float dateWidth = dateColumnWidth() + 12.0f;
    ControllerItem* top = rootItem();
    OutlineLayout* layout = outlineLayout();
    const float checkboxWidth = (top && layout ? float(layout->checkboxFrame(top).width()) : 0.0f) + 8.0f;
    const std::vector<BuiltInColumn> table {
        {ColumnSerialNumber, 54, "text", false, {QStringLiteral("global.isItemNumberShownOnColumn")}, {}, ColumnOutline, "Row"},
        {ColumnOutline, outlineWidth, "outline", true, {}, {}, {}, "Outline"},
        {ColumnCharacterCount, 40, "text", false, {QStringLiteral("global.isCharCountShownOnColumn")}, ColumnLineNumber, {}, "Char."},
        {ColumnWordCount, 40, "text", false, {QStringLiteral("global.isWordCountShownOnColumn")}, ColumnCharacterCount, {}, "Word"},
        {ColumnLineNumber, 40, "line number", false,
            {QStringLiteral("global.isLineNumberShownOnColumn"), QStringLiteral("global.isParagraphNumberShownOnColumn")},
            ColumnOutline, {}, "L/N"},
        {ColumnLevel, 40, "text", false, {QStringLiteral("global.isIndentLevelShownOnColumn")}, ColumnLineNumber, {}, "Level"},
        {ColumnCreationDate, dateWidth, "text", false, {QStringLiteral("global.isCreatedDateShownOnColumn")}, {}, ColumnOutline, "Created"},
        {ColumnModificationDate, dateWidth, "text", false, {QStringLiteral("global.isModifiedDateShownOnColumn")}, {},
            ColumnCreationDate, "Modified"},
        {ColumnCheckbox, checkboxWidth, "checkbox", true, {QStringLiteral("global.isCheckboxShownOnColumn")}, ColumnOutline, {}, "✓"},
        {ColumnTag, 80, "text", true, {QStringLiteral("global.isTagShownOnColumn")}, ColumnCheckbox, {}, "Style"},
        {ColumnValue, 80, "text", true, {QStringLiteral("global.isValueShownOnColumn")}, {}, ColumnOutline, "Value"},
    };
    for (const BuiltInColumn& column : table)
        columns.addColumnWithIdentifier(column.identifier, column.width, QString::fromLatin1(column.cell),
            column.editable, column.identifier == ColumnOutline || shown(column.defaults), column.before, column.after,
            Value());
}

void ControllerDocument::registerTitlesForSpecialColumns()
{
    const std::vector<std::pair<QString, QString>> titles {{ColumnOutline, QStringLiteral("Outline")},
        {ColumnCharacterCount, QStringLiteral("Char.")}, {ColumnWordCount, QStringLiteral("Word")},
        {ColumnLineNumber, QStringLiteral("L/N")}, {ColumnLevel, QStringLiteral("Level")},
        {ColumnCreationDate, QStringLiteral("Created")}, {ColumnModificationDate, QStringLiteral("Modified")},
        {ColumnCheckbox, QString()}, {ColumnTag, QStringLiteral("Style")}, {ColumnValue, QStringLiteral("Value")},
        {ColumnSerialNumber, QStringLiteral("Row")}};
    for (const auto& [identifier, key] : titles)
        setColumnTitle(
            key.isNull() ? QStringLiteral("✓") : localizedString(QStringLiteral("GUIStrings"), key), identifier);
    Ref<Dictionary> row = columnManager().columnsDictionary()->dictionaryForKey(ColumnSerialNumber);
    Ref<AttributedString> title = row ? row->objectForKey(kTitle).as<AttributedString>() : nullptr;
    if (!title)
        return;
    Ref<ParagraphStyle> centred = ParagraphStyle::defaultParagraphStyle()->mutableCopy();
    centred->setAlignment(TextAlignment::Center);
    const Range whole {0, title->length()};
    title->addAttribute(ParagraphStyleAttributeName, centred, whole);
    Ref<Font> bold = Font::systemFontOfSize(11);
    QFont qfont = bold->toQFont();
    qfont.setBold(true);
    title->addAttribute(FontAttributeName, Font::fontWithQFont(qfont), whole);
    title->addAttribute(ForegroundColorAttributeName, Color::colorWithCalibratedRed(0.4, 0.4, 0.4, 1.0), whole);
}

void ControllerDocument::setColumnTitle(const QString& title, const QString& identifier)
{
    Ref<Dictionary> column = columnManager().columnsDictionary()->dictionaryForKey(identifier);
    if (!column)
        return;
    const Ref<Dictionary> attributes = defaultTextAttributesForColumnTitle();
    column->setObject(AttributedString::create(title, attributes), kTitle);
    double width = column->doubleForKey(kWidth);
    const double wanted = drawnWidth(title, attributes) + 14.0;
    if (wanted > width)
        width = wanted;
    column->setObject(std::round(width), kWidth);
}

float ControllerDocument::dateColumnWidth() const
{
    const QDateTime sample(QDate(2000, 12, 30), QTime(22, 59, 59));
    return float(drawnWidth(QLocale().toString(sample, QLocale::LongFormat), model_defaults::defaultFontDict()));
}

void ControllerDocument::setColumnVisible(bool visible, const QString& identifier)
{
    ControllerItem* edited = editingItem();
    Columns& columns = columnManager();
    Ref<Dictionary> column = identifier.isNull() ? nullptr : columns.columnsDictionary()->dictionaryForKey(identifier);
    if (!column || column->objectForKey(kVisible).toBool() == visible)
        return;
    const bool flushDisabledHere = disableFlushWindowIfNeeded();
    Ref<Dictionary> editedPointer;
    if (edited) {
        editedPointer = edited->pointerDictionary();
        setEditing(false, editedPointer);
    }
    const bool cursoredHere = identifier == _cursoredField;
    if (!visible && cursoredHere)
        setCursoredField(FieldText);
    saveColumnState();
    columns.setColumnVisible(visible, column);
    if (identifier == ColumnCheckbox)
        if (OutlineLayout* layout = outlineLayout())
            for (OutlineItem* item : items())
                layout->updateCheckboxSize(static_cast<ControllerItem*>(item));
    updateColumnHeaderState();
    if (isUserColumnIdentifier(identifier))
        constructMenusForColumn(); // the items' check marks
    if (_outliner_document)
        _outliner_document->recalculateOutlineLayoutOnlyForChangedItems(false, false);
    if (editedPointer) {
        if (!cursoredHere) {
            setEditing(true, editedPointer);
            FieldEditor* editor = textview();
            if (!_cursoredField.isNull() && editor && editor->editingItem() == edited)
                if (Ref<Array> stored = edited->selectedRangesForIdentifier(_cursoredField)) {
                    std::vector<Range> ranges;
                    for (const Value& range : *stored)
                        ranges.push_back(range.toRange());
                    editor->setSelectedRangesWithoutScroll(ranges);
                }
        } else {
            setCursoredField(QString());
        }
    }
    if (!visible && !_selectedFields->isEmpty()) {
        Ref<Array> displayed = displayedSelectedObjects();
        if (displayed->count() != _selectedFields->count())
            setSelectedObjectsWithUndo(displayed);
    }
    enableFlushWindowIf(flushDisabledHere);
    refreshPanels();
    postNotification(QStringLiteral("ZiV validate panel buttons for selected items"));
    postNotification(QStringLiteral("ZiV column change"));
}

void ControllerDocument::toggleColumnVisibleStateWithIdentifier(const QString& identifier)
{
    setColumnVisible(!columnManager().isColumnForIdentifierVisible(identifier), identifier);
}

void ControllerDocument::toggleCustomColumn(int index)
{
    const QStringList identifiers = customColumnIdentifiers();
    if (unsigned(index) >= unsigned(identifiers.size()))
        return;
    toggleColumnVisibleStateWithIdentifier(identifiers.at(index));
}

void ControllerDocument::hideSelectedColumn()
{
    for (const QString& identifier : _selectedColumnIdentifiers->allKeys())
        toggleColumnVisibleStateWithIdentifier(identifier);
    setNeedsReloadFontConfigurerText();
    if (_outliner_document) {
        _outliner_document->enableKeyboardNavigationIfNeeded();
        _outliner_document->validatePanelButtons();
    }
    postNotification(QStringLiteral("ZiV column selection change"));
}

void ControllerDocument::toggleLineNumber(int mode)
{
    const bool shown = columnManager().isColumnForIdentifierVisible(ColumnLineNumber);
    const bool current = documentAttributes()->objectForKey(kLineNumberMode).toBool();
    bool wanted = true;
    if (int(current) == mode) {
        wanted = !shown;
    } else {
        documentAttributes()->setObject(mode, kLineNumberMode);
        if (_outliner_document)
            _outliner_document->recalculateOutlineLayoutOnlyForChangedItems(false, false);
    }
    if (wanted != shown)
        setColumnVisible(wanted, ColumnLineNumber);
}

void ControllerDocument::applyStyleSheetToShowCheckbox()
{
    ControllerItem* top = rootItem();
    if (!top)
        return;
    Ref<Dictionary> set = stylesheetsForItem(top, columnManager().columnsDictionary(), false);
    Ref<Dictionary> found
        = set ? ruleForFormatInLevel(QStringLiteral("checkbox"), 0, 999, FieldItem, set, true, true) : nullptr;
    if (found && found->objectForKey(kValue).toBool())
        return;
    if (!set)
        set = Dictionary::create();
    if (!set->dictionaryForKey(FieldItem)) {
        Ref<Dictionary> entry = Dictionary::create();
        entry->setObject(FieldItem, QStringLiteral("field"));
        entry->setObject(Array::create(), KeyStylesheet);
        set->setObject(entry, FieldItem);
    }
    Ref<Dictionary> checkbox = Dictionary::create();
    checkbox->setObject(true, kValue);
    checkbox->setObject(false, QStringLiteral("default state"));
    checkbox->setObject(QStringLiteral("checkbox"), kFormat);
    checkbox->setObject(0, QStringLiteral("level from"));
    checkbox->setObject(999, QStringLiteral("level to"));
    addRuleForIdentifierToStylesheet(checkbox, FieldItem, set);
    Ref<Dictionary> pointer = top->pointerDictionary();
    pointer->setObject(set, KeyStylesheet);
    Ref<Array> pointers = Array::create();
    pointers->addObject(pointer);
    setStylesheetsWithPointers(pointers);
}

void ControllerDocument::toggleCheckboxShown()
{
    applyStyleSheetToShowCheckbox();
    toggleColumnVisibleStateWithIdentifier(ColumnCheckbox);
}

QStringList ControllerDocument::customColumnIdentifiers() const
{
    QStringList identifiers;
    for (const QString& identifier : columnManager().identifiers())
        if (isUserColumnIdentifier(identifier))
            identifiers.append(identifier);
    std::sort(identifiers.begin(), identifiers.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return identifiers;
}

void ControllerDocument::saveColumnState()
{
    Columns& columns = columnManager();
    Ref<Dictionary> copies = Dictionary::create();
    columns.columnsDictionary()->forEach([&copies](const QString&, const Value& value) {
        if (Ref<Dictionary> column = value.toDictionary())
            copies->setObject(column->mutableCopy(), column->stringForKey(kIdentifier));
    });
    Ref<Array> shown = Array::create();
    for (const QString& identifier : columns.visibleColumnsIdentifiers())
        shown->addObject(identifier);
    Ref<Dictionary> state = Dictionary::create();
    state->setObject(copies, kColumnsKey);
    state->setObject(shown, kSerializedIdentifiers);
    registerUndo([this, state] { setColumnsWithDictionary(state); });
}

void ControllerDocument::setColumnsWithDictionary(const Ref<Dictionary>& state)
{
    if (!state)
        return;
    Columns& columns = columnManager();
    const QStringList before = columns.identifiers();
    saveColumnState();
    Ref<Dictionary> restored = state->dictionaryForKey(kColumnsKey);
    columns.setColumnsDictionary(restored ? restored : Dictionary::create());
    Ref<Array> shown = state->arrayForKey(kSerializedIdentifiers);
    columns.setSerializedColumnDictWithIdentifiersArray(shown ? shown : Array::create());
    Ref<Array> removals = Array::create();
    for (const QString& identifier : before) {
        if (columns.columnsDictionary()->containsKey(identifier))
            continue;
        for (OutlineItem* item : items())
            if (item->itemRawDictionary()->containsKey(identifier))
                removals->addObject(item->pointerDictionaryWithField(identifier));
    }
    if (!removals->isEmpty())
        setCellObjectWithPointersAndObjects(removals);
    // Columns that came or went change what the compiled stylesheets hold for them.
    if (QStringList after = columns.identifiers(); before.size() != after.size() || !removals->isEmpty()
        || !std::all_of(after.begin(), after.end(), [&before](const QString& id) { return before.contains(id); }))
        reapplyStylesheets(items(), &columns);
    constructMenusForColumn();
    updateColumnHeaderState();
    if (_outliner_document)
        _outliner_document->recalculateOutlineLayoutOnlyForChangedItems(false, false);
    refreshPanels();
    postNotification(QStringLiteral("ZiV validate panel buttons for selected items"));
    postNotification(QStringLiteral("ZiV column change"));
}

// --- Column selection ---

namespace {
Ref<Dictionary> columnDictionaryAtX(const Columns& columns, double x)
{
    for (const Value& value : *columns.columns()) {
        Ref<Dictionary> column = value.toDictionary();
        const double location = column->doubleForKey(kLocation);
        if (x >= location && x < location + column->doubleForKey(kWidth))
            return column;
    }
    return nullptr;
}
} // namespace

void ControllerDocument::selectColumnAt(const QPointF& point)
{
    Ref<Dictionary> column = columnDictionaryAtX(columnManager(), point.x());
    if (!column)
        return;
    if (editingItem())
        changeActiveTextTo(nullptr);
    if (!_selectedObjects->isEmpty())
        deselectAllObjects();
    if (itemAtCursor())
        setCursoredItemPointer(nullptr, false);
    const QString identifier = column->stringForKey(kIdentifier);
    Ref<Dictionary> previous = _selectedColumnIdentifiers->mutableCopy();
    const QString anchor = _firstSelectedColumnIdentifier;
    registerUndo([this, previous, anchor] { setSelectedColumnIdentifiersForUndo(previous, anchor); });
    if (_selectedColumnIdentifiers->count() == 1 && _selectedColumnIdentifiers->containsKey(identifier)) {
        _selectedColumnIdentifiers->removeAllObjects();
    } else {
        _selectedColumnIdentifiers->removeAllObjects();
        _selectedColumnIdentifiers->setObject(column, identifier);
        _firstSelectedColumnIdentifier = identifier;
    }
    postNotification(QStringLiteral("ZiV column selection change"));
}

namespace {
void selectionRefresh(ControllerDocument& controller, ControllerOwner* owner)
{
    if (owner) {
        if (FontConfigurer* configurer = owner->fontConfigurer())
            configurer->setNeedsReloadText(true);
        owner->enableKeyboardNavigationIfNeeded();
        owner->setBaseSplitViewNeedsDisplay();
    }
    (void)controller;
}
} // namespace

void ControllerDocument::setSelectedColumnAt(const QPointF& point)
{
    selectColumnAt(point);
    setUndoActionName(QStringLiteral("Select Column"));
    selectionRefresh(*this, _outliner_document);
    postNotification(QStringLiteral("ZiV column selection change"));
}

void ControllerDocument::addSelectedColumnAt(const QPointF& point)
{
    if (_selectedColumnIdentifiers->isEmpty()) {
        setSelectedColumnAt(point);
        return;
    }
    Ref<Dictionary> column = columnDictionaryAtX(columnManager(), point.x());
    if (!column)
        return;
    if (!_selectedObjects->isEmpty())
        deselectAllObjects();
    if (itemAtCursor())
        setCursoredItemPointer(nullptr, false);
    Ref<Dictionary> previous = _selectedColumnIdentifiers->mutableCopy();
    const QString anchor = _firstSelectedColumnIdentifier;
    registerUndo([this, previous, anchor] { setSelectedColumnIdentifiersForUndo(previous, anchor); });
    const QString identifier = column->stringForKey(kIdentifier);
    if (_selectedColumnIdentifiers->containsKey(identifier))
        _selectedColumnIdentifiers->removeObjectForKey(identifier);
    else
        _selectedColumnIdentifiers->setObject(column, identifier);
    setUndoActionName(QStringLiteral("Select Column"));
    selectionRefresh(*this, _outliner_document);
    postNotification(QStringLiteral("ZiV column selection change"));
}

void ControllerDocument::rangeSelectedColumnAt(const QPointF& point)
{
    if (_selectedColumnIdentifiers->isEmpty() || _firstSelectedColumnIdentifier.isNull()) {
        setSelectedColumnAt(point);
        return;
    }
    Columns& columns = columnManager();
    Ref<Dictionary> clicked = columnDictionaryAtX(columns, point.x());
    if (!clicked)
        return;
    if (!_selectedObjects->isEmpty())
        deselectAllObjects();
    if (itemAtCursor())
        setCursoredItemPointer(nullptr, false);
    Ref<Dictionary> previous = _selectedColumnIdentifiers->mutableCopy();
    const QString anchorIdentifier = _firstSelectedColumnIdentifier;
    registerUndo([this, previous, anchorIdentifier] { setSelectedColumnIdentifiersForUndo(previous, anchorIdentifier); });
    Ref<Dictionary> anchor = columns.columnsDictionary()->dictionaryForKey(anchorIdentifier);
    const double anchorLocation = anchor ? anchor->doubleForKey(kLocation) : 0.0;
    const double anchorWidth = anchor ? anchor->doubleForKey(kWidth) : 0.0;
    _selectedColumnIdentifiers->removeAllObjects();
    if (anchor && clicked->stringForKey(kIdentifier) == anchorIdentifier) {
        _selectedColumnIdentifiers->setObject(anchor, anchorIdentifier);
    } else {
        const double location = clicked->doubleForKey(kLocation);
        double start, end;
        if (location > anchorLocation) {
            start = anchorLocation;
            end = location + clicked->doubleForKey(kWidth);
        } else {
            start = location;
            end = anchorLocation + anchorWidth;
        }
        for (const Value& value : *columns.columns()) {
            Ref<Dictionary> column = value.toDictionary();
            const double at = column->doubleForKey(kLocation);
            if (at >= start && at < end)
                _selectedColumnIdentifiers->setObject(column, column->stringForKey(kIdentifier));
        }
    }
    setUndoActionName(QStringLiteral("Select Column"));
    selectionRefresh(*this, _outliner_document);
    postNotification(QStringLiteral("ZiV column selection change"));
}

void ControllerDocument::deselectAllColumns()
{
    if (_selectedColumnIdentifiers->isEmpty())
        return;
    Ref<Dictionary> previous = _selectedColumnIdentifiers->mutableCopy();
    const QString anchor = _firstSelectedColumnIdentifier;
    registerUndo([this, previous, anchor] { setSelectedColumnIdentifiersForUndo(previous, anchor); });
    _selectedColumnIdentifiers->removeAllObjects();
    _firstSelectedColumnIdentifier = QString();
    selectionRefresh(*this, _outliner_document);
    postNotification(QStringLiteral("ZiV column selection change"));
}

void ControllerDocument::setSelectedColumnIdentifiersForUndo(const Ref<Dictionary>& selection, const QString& first)
{
    Ref<Dictionary> previous = _selectedColumnIdentifiers->mutableCopy();
    const QString anchor = _firstSelectedColumnIdentifier;
    registerUndo([this, previous, anchor] { setSelectedColumnIdentifiersForUndo(previous, anchor); });
    _selectedColumnIdentifiers->removeAllObjects();
    // The entries are the column set's own dictionaries, found again by identifier: a restored
    // snapshot has replaced the objects the recorded selection held.
    const Ref<Dictionary>& all = columnManager().columnsDictionary();
    if (selection)
        for (const QString& identifier : selection->allKeys())
            if (Ref<Dictionary> column = all->dictionaryForKey(identifier))
                _selectedColumnIdentifiers->setObject(column, identifier);
    _firstSelectedColumnIdentifier = first;
    selectionRefresh(*this, _outliner_document);
    postNotification(QStringLiteral("ZiV column selection change"));
}

std::vector<QStringList> ControllerDocument::selectedColumnsClusters() const
{
    std::vector<QStringList> clusters;
    if (_selectedColumnIdentifiers->isEmpty())
        return clusters;
    QStringList run;
    for (const QString& identifier : columnManager().visibleColumnsIdentifiers()) {
        if (_selectedColumnIdentifiers->containsKey(identifier)) {
            run.append(identifier);
        } else if (!run.isEmpty()) {
            clusters.push_back(run);
            run.clear();
        }
    }
    if (!run.isEmpty())
        clusters.push_back(run);
    return clusters;
}

// --- Header ---

void ControllerDocument::updateColumnHeaderState()
{
    const Value mode = documentAttributes()->objectForKey(kDisplayMode);
    const std::int64_t value = mode.toInt64();
    const bool shown = value == 0 ? false : (value == 1 ? true : columnManager().numberOfColumns() >= 2);
    setColumnHeaderStatus(mode.isNil() ? columnManager().numberOfColumns() >= 2 : shown);
    if (StylingServices* services = stylingServices())
        services->setDocumentViewNeedsDisplay();
    postNotification(QStringLiteral("ZiV window change"));
    postNotification(QStringLiteral("ZiV column change"));
}

void ControllerDocument::setColumnHeaderStatus(bool shown)
{
    _isColumnHeaderShown = shown;
    if (StylingServices* services = stylingServices()) {
        services->showColumnHeader(shown);
        if (shown)
            services->updateColumnHeaderSize();
        services->endEditColumnTitle();
        services->updateColumnHeaderVisibility();
    }
}

void ControllerDocument::setColumnHeaderDisplayMode(int mode)
{
    documentAttributes()->setObject(mode, kDisplayMode);
    updateColumnHeaderState();
}

void ControllerDocument::setColumnHeaderDisplayModeFromToolbar()
{
    const unsigned keys = CurrentEvent::state().commandKeys();
    const int mode = keys == ModifierFlag::Option ? -1 : (_isColumnHeaderShown ? 0 : 1);
    documentAttributes()->setObject(mode, kDisplayMode);
    updateColumnHeaderState();
    if (_outliner_document)
        _outliner_document->updateSplitViewsSizes();
}

void ControllerDocument::setColumnGridAppearance(int tag)
{
    const QString key = tag == 0 ? QStringLiteral("document.is_vertical_grid_on_column_shown")
                                 : QStringLiteral("document.is_horizontal_grid_on_column_shown");
    documentAttributes()->setObject(!documentAttributes()->objectForKey(key).toBool(), key);
    if (StylingServices* services = stylingServices())
        services->setDocumentViewNeedsDisplay();
}

void ControllerDocument::setTextAttributes(const Ref<Dictionary>& attributes, const Ref<Dictionary>& columns)
{
    if (!columns || columns->isEmpty())
        return;
    saveColumnState();
    columns->forEach([&attributes](const QString&, const Value& value) {
        Ref<Dictionary> column = value.toDictionary();
        const QString text = column ? plainTitle(column->objectForKey(kTitle)) : QString();
        if (!text.isEmpty())
            column->setObject(AttributedString::create(text, attributes), kTitle);
    });
    setUndoActionName(QStringLiteral("Change Column Title"));
    constructMenusForColumn();
    refreshPanels();
    if (StylingServices* services = stylingServices()) {
        services->updateColumnHeaderSize();
        services->updateColumnHeaderVisibility();
        services->setDocumentViewNeedsDisplay();
    }
    postNotification(QStringLiteral("ZiV column change"));
}

void ControllerDocument::setBackgroundColorForSelectedColumnHeaders(const Ref<Color>& color)
{
    if (_selectedColumnIdentifiers->isEmpty())
        return;
    const bool flushDisabledHere = disableFlushWindowIfNeeded();
    saveColumnState();
    const Ref<Dictionary>& all = columnManager().columnsDictionary();
    for (const QString& identifier : _selectedColumnIdentifiers->allKeys())
        if (Ref<Dictionary> column = all->dictionaryForKey(identifier)) {
            if (color)
                column->setObject(color, kHeaderBackground);
            else
                column->removeObjectForKey(kHeaderBackground);
        }
    setUndoActionName(QStringLiteral("Change Background Color"));
    if (StylingServices* services = stylingServices())
        services->setDocumentViewNeedsDisplay();
    enableFlushWindowIf(flushDisabledHere);
    postNotification(QStringLiteral("ZiV column selection change"));
}

// --- Menus ---

std::vector<MenuEntry> ControllerDocument::userColumnMenuEntries() const
{
    std::vector<MenuEntry> entries;
    const Ref<Dictionary>& all = columnManager().columnsDictionary();
    const QStringList identifiers = customColumnIdentifiers();
    for (int i = 0; i < identifiers.size(); ++i) {
        Ref<Dictionary> column = all->dictionaryForKey(identifiers.at(i));
        QString title = column ? plainTitle(column->objectForKey(kTitle)) : QString();
        if (title.isEmpty())
            title = QStringLiteral("(%1)").arg(identifiers.at(i));
        // Menu titles must differ: the same text again gets ideographic spaces.
        while (std::any_of(entries.begin(), entries.end(), [&title](const MenuEntry& e) { return e.title == title; }))
            title += QChar(0x3000);
        const bool shown = column && column->objectForKey(kVisible).toBool();
        entries.push_back({title, QStringLiteral("toggleCustomColumn:"), i, shown ? 1 : 0});
    }
    return entries;
}

void ControllerDocument::constructMenusForColumn()
{
    StylingServices* services = stylingServices();
    if (!services || !services->windowFrameInitFlag())
        return;
    // The window replaces the user-column part of both menus whole, so no item of another
    // document's list can survive a rebuild.
    services->setUserColumnMenuItems(userColumnMenuEntries());
}

void ControllerDocument::flushMenusForColumn()
{
    if (StylingServices* services = stylingServices())
        services->setUserColumnMenuItems({});
}

void ControllerDocument::showContextualMenuForColumnAt(const QPointF& point)
{
    Ref<Dictionary> column = columnDictionaryAtX(columnManager(), point.x());
    if (!column)
        return;
    const QString identifier = column->stringForKey(kIdentifier);
    if (editingItem())
        changeActiveTextTo(nullptr);
    if (!_selectedObjects->isEmpty())
        deselectAllObjects();
    if (itemAtCursor())
        setCursoredItemPointer(nullptr, false);
    QString menu = QStringLiteral("window");
    if (identifier != ColumnOutline) {
        if (!_selectedColumnIdentifiers->containsKey(identifier)) {
            selectColumnAt(point);
            if (_outliner_document)
                _outliner_document->setBaseSplitViewNeedsDisplay();
        }
        clearPreviousEditingItemAndField();
        menu = fieldTypeForItem(rootItem(), identifier) == QStringLiteral("text") ? QStringLiteral("text column")
                                                                                  : QStringLiteral("non-text column");
    }
    if (StylingServices* services = stylingServices())
        services->popUpContextMenu(menu, point);
}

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
    StylingServices* services = stylingServices();
    if (Pasteboard* pasteboard = services ? services->generalPasteboard() : nullptr)
        pasteColumnFromPasteboard(*pasteboard);
}

namespace {
// A new user-column identifier that no column of the set has: ids made in the same moment may
// repeat, and a repeated one would take over the existing column's values and stylesheet.
QString newColumnIdentifier(const Columns& columns, int salt)
{
    for (int attempt = 0;; ++attempt) {
        const QString identifier
            = QStringLiteral("column_%1").arg(randomIdWithObject(&columns, salt + columns.numberOfColumns() + attempt));
        if (!columns.columnsDictionary()->containsKey(identifier))
            return identifier;
    }
}
} // namespace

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
            setSelectedColumnAt(QPointF(location, 0.0));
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
                if (item->itemRawDictionary()->containsKey(identifier))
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
    constructMenusForColumn();
    refreshPanels();
    if (StylingServices* services = stylingServices()) {
        services->updateColumnHeaderSize();
        services->updateColumnHeaderVisibility();
        services->setDocumentViewNeedsDisplay();
    }
    postNotification(QStringLiteral("ZiV column change"));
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
