// The column set as the user changes it: the built-in columns, showing and hiding, the snapshot
// of the set that every column command's undo restores, the column selection and header, and
// the column menus as data. The commands are in ControllerDocument+ColumnCommands.cpp.
#include "controller/ControllerDocument.h"

#include "controller/ColumnSupport.h"
#include "controller/OutlineLayout.h"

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

namespace {

// One row of the table in addSpecialColumns(). `defaults` lists preference keys, any one of which
// is enough to show the column; `before` and `after` are neighbour identifiers handed on to
// addColumnWithIdentifier(), null where the row names none.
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

// The prefix alone is seven characters long, so the size test asks for at least one more:
// "column_1" is a user column, "column_" is not.
bool ControllerDocument::isUserColumnIdentifier(const QString& identifier)
{
    return identifier.size() > 7 && identifier.startsWith(QStringLiteral("column_"));
}

// --- The column set ---

void ControllerDocument::registerSpecialColumnDictionaries()
{
    // Here the preferences decide which columns start out shown. registerMissingSpecialColumns()
    // passes false instead, so the columns it adds are added hidden, apart from the outline
    // column.
    addSpecialColumns(true);
}

void ControllerDocument::registerMissingSpecialColumns()
{
    const Ref<Dictionary> registered = columnManager().columnsDictionary();
    const QStringList before = registered ? registered->allKeys() : QStringList();
    addSpecialColumns(false);
    const Ref<Dictionary> now = columnManager().columnsDictionary();
    QStringList added = now ? now->allKeys() : QStringList();
    added.removeIf([&before](const QString& identifier) { return before.contains(identifier); });
    // The test is essential: registerTitlesForSpecialColumns() reads an empty list as all columns,
    // so with nothing added it would overwrite the titles of a document that has its full set.
    if (!added.isEmpty())
        registerTitlesForSpecialColumns(added);
}

void ControllerDocument::addSpecialColumns(bool shownFromPreferences)
{
    Columns& columns = columnManager();
    const Ref<Dictionary> preferences = model_defaults::copiedDefaults();
    // True if one of the keys is set in the preferences. No preferences or an empty key list gives
    // false, which is why the outline column, whose list is empty, is made visible by name in the
    // loop below.
    auto shown = [&preferences](const QStringList& keys) {
        return std::any_of(keys.begin(), keys.end(), [&](const QString& key) {
            return preferences && preferences->objectForKey(key).toBool();
        });
    };
    DrawingView* pane = _outliner_document ? _outliner_document->focusedBaseView() : nullptr;
    const float outlineWidth = pane ? float(pane->visibleRect().width()) : 300.0f;
    const float dateWidth = dateColumnWidth() + 12.0f;
    // Read only where the column is made: a document's own column keeps its width, and the top
    // item's checkbox is read before the first pass, when its cell would gather all its children.
    float checkboxWidth = 8.0f;
    const Ref<Dictionary> existing = columns.columnsDictionary();
    if (!top_checkbox::quickRoute() || !existing || !existing->containsKey(ColumnCheckbox)) {
        ControllerItem* top = rootItem();
        OutlineLayout* layout = outlineLayout();
        checkboxWidth += top && layout ? layout->checkboxWidth(top) : 0.0f;
    }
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
            column.editable, column.identifier == ColumnOutline || (shownFromPreferences && shown(column.defaults)),
            column.before, column.after,
            Value());
}

// An empty `only` means every built-in column. The checkbox column has a null key and gets a plain
// check mark; the other keys are looked up in the GUIStrings table.
void ControllerDocument::registerTitlesForSpecialColumns(const QStringList& only)
{
    const std::vector<std::pair<QString, QString>> titles {{ColumnOutline, QStringLiteral("Outline")},
        {ColumnCharacterCount, QStringLiteral("Char.")}, {ColumnWordCount, QStringLiteral("Word")},
        {ColumnLineNumber, QStringLiteral("L/N")}, {ColumnLevel, QStringLiteral("Level")},
        {ColumnCreationDate, QStringLiteral("Created")}, {ColumnModificationDate, QStringLiteral("Modified")},
        {ColumnCheckbox, QString()}, {ColumnTag, QStringLiteral("Style")}, {ColumnValue, QStringLiteral("Value")},
        {ColumnSerialNumber, QStringLiteral("Row")}};
    for (const auto& [identifier, key] : titles)
        if (only.isEmpty() || only.contains(identifier))
            setColumnTitle(
            key.isNull() ? QStringLiteral("✓") : localizedString(QStringLiteral("GUIStrings"), key), identifier);
    // The row number title gets its own look, after the loop because setColumnTitle() stores a new
    // string there. `title` is the object the column holds, so adding attributes changes it in
    // place and nothing needs storing back.
    Ref<Dictionary> row = columnManager().columnsDictionary()->dictionaryForKey(ColumnSerialNumber);
    Ref<AttributedString> title = row ? row->objectForKey(kTitle).as<AttributedString>() : nullptr;
    if (!title || !(only.isEmpty() || only.contains(ColumnSerialNumber)))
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
    // The column only grows for its title. With a width of 40, a title drawn 31.5 wide wants 45.5
    // and the column becomes 46; a title drawn 20 wide wants 34, and 40 stays.
    double width = column->doubleForKey(kWidth);
    const double wanted = drawnWidth(title, attributes) + 14.0;
    if (wanted > width)
        width = wanted;
    column->setObject(std::round(width), kWidth);
}

float ControllerDocument::dateColumnWidth() const
{
    // Two digits in day, month, hour, minute and second make the sample about as long as a date
    // gets in the default locale, measured in the default font. Callers add their own margin, as
    // addSpecialColumns() does with 12.
    const QDateTime sample(QDate(2000, 12, 30), QTime(22, 59, 59));
    return float(drawnWidth(QLocale().toString(sample, QLocale::LongFormat), model_defaults::defaultFontDict()));
}

void ControllerDocument::setColumnVisible(bool visible, const QString& identifier)
{
    ControllerItem* edited = editingItem();
    Columns& columns = columnManager();
    Ref<Dictionary> column = identifier.isNull() ? nullptr : columns.columnsDictionary()->dictionaryForKey(identifier);
    // A null or unknown identifier, or a column already in the wanted state, ends here, before an
    // undo step is registered or the editor closed.
    if (!column || column->objectForKey(kVisible).toBool() == visible)
        return;
    const bool flushDisabledHere = disableFlushWindowIfNeeded();
    Ref<Dictionary> editedPointer;
    if (edited) {
        editedPointer = edited->pointerDictionary();
        setEditing(false, editedPointer);
    }
    // Kept as a flag because setCursoredField() changes _cursoredField when the column is hidden,
    // and the end of the method must still know where the cursor was. A hidden column cannot keep
    // the cursor, so it moves to the text field.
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
        // Editing is taken up again only if it was in another column. The stored selection goes
        // back only when the editor really holds the same item, and without scrolling. If the
        // cursor was in this column, the cursored field is cleared instead.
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
    // Hiding a column may leave selected objects that are no longer displayed. The selection is
    // replaced only if the counts differ, so that hiding a column without selected cells adds no
    // selection change to the undo stack.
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
    // The index is the position in customColumnIdentifiers(), as userColumnMenuEntries() hands it
    // out, so both must use the same order. The unsigned cast turns -1 into 4294967295, and one
    // comparison rejects it along with indexes past the end.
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
    // The stored mode reads as 0 or 1. Choosing the mode in force shows or hides the column;
    // choosing the other one changes the mode and makes sure the column is shown. With mode 0 and
    // the column visible, 0 hides it, while 1 keeps it visible and recalculates the layout.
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
    // A rule already in effect that switches the checkbox on is enough and nothing is changed.
    // Otherwise a rule for levels 0 to 999, the same span the lookup asks for, is added to the
    // root item's stylesheets.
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
    // The rule comes before the toggle, so the column has checkboxes to show as soon as it
    // appears. Once the rule is in force the first call returns early and only the toggle remains.
    applyStyleSheetToShowCheckbox();
    toggleColumnVisibleStateWithIdentifier(ColumnCheckbox);
}

QStringList ControllerDocument::customColumnIdentifiers() const
{
    QStringList identifiers;
    for (const QString& identifier : columnManager().identifiers())
        if (isUserColumnIdentifier(identifier))
            identifiers.append(identifier);
    // Sorted by identifier, not by title or position on screen, and as text: "column_10" comes
    // before "column_2". The position in this list is the index that the menu entries carry, so a
    // change of order must reach toggleCustomColumn() too.
    std::sort(identifiers.begin(), identifiers.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return identifiers;
}

// Call this before changing the column set, because it records the set as it stands. Each column
// dictionary is copied: commands edit the live ones in place, and a reference would follow those
// edits. The visible identifiers are stored apart to keep their order.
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
    // Needed twice below: to find the cells of columns that vanish, and to tell whether the set
    // differs. Equal sizes are not proof that it is the same, as when column_1 gives way to
    // column_2, so membership is tested too.
    const QStringList before = columns.identifiers();
    // Saved before the replacement, which makes the undo of this call the redo of the original
    // command.
    saveColumnState();
    Ref<Dictionary> restored = state->dictionaryForKey(kColumnsKey);
    columns.setColumnsDictionary(restored ? restored : Dictionary::create());
    Ref<Array> shown = state->arrayForKey(kSerializedIdentifiers);
    columns.setSerializedColumnDictWithIdentifiersArray(shown ? shown : Array::create());
    Ref<Array> removals = Array::create();
    // Cells of a column that the restored set lacks would remain on the items without a column. If
    // column_1 was added and that is now undone, each item with that field puts one pointer into
    // the list, and setCellObjectWithPointersAndObjects() handles them in one go.
    for (const QString& identifier : before) {
        if (columns.columnsDictionary()->containsKey(identifier))
            continue;
        for (OutlineItem* item : items())
            if (item->hasField(identifier))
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


void ControllerDocument::selectColumnAt(const QPointF& point)
{
    if (Ref<Dictionary> column = columnDictionaryAtX(columnManager(), point.x()))
        selectColumnWithIdentifier(column->stringForKey(kIdentifier));
}

// Columns, objects and a cursored item are not selected together: editing, the object selection
// and the cursor are dropped before the column is taken. Clicking the only selected column
// deselects it, whereas with A and B selected a click on A leaves A alone.
void ControllerDocument::selectColumnWithIdentifier(const QString& identifier)
{
    Ref<Dictionary> column = columnManager().columnsDictionary()->dictionaryForKey(identifier);
    if (!column)
        return;
    if (editingItem())
        changeActiveTextTo(nullptr);
    if (!_selectedObjects->isEmpty())
        deselectAllObjects();
    if (itemAtCursor())
        setCursoredItemPointer(nullptr, false);
    registerColumnSelectionUndo();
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
    // With nothing selected this is a plain click, and that also sets
    // _firstSelectedColumnIdentifier. Adding further columns leaves the anchor where it is, so a
    // later range still starts from the column first clicked.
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
    registerColumnSelectionUndo();
    const QString identifier = column->stringForKey(kIdentifier);
    // A second click on a selected column takes it out again. The anchor may be the one removed:
    // rangeSelectedColumnAt() finds it in the column set, not in the selection.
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
    registerColumnSelectionUndo();
    const QString anchorIdentifier = _firstSelectedColumnIdentifier;
    Ref<Dictionary> anchor = columns.columnsDictionary()->dictionaryForKey(anchorIdentifier);
    const double anchorLocation = anchor ? anchor->doubleForKey(kLocation) : 0.0;
    const double anchorWidth = anchor ? anchor->doubleForKey(kWidth) : 0.0;
    _selectedColumnIdentifiers->removeAllObjects();
    if (anchor && clicked->stringForKey(kIdentifier) == anchorIdentifier) {
        _selectedColumnIdentifiers->setObject(anchor, anchorIdentifier);
    } else {
        const double location = clicked->doubleForKey(kLocation);
        double start, end;
        // The range covers both end columns whichever way it runs, and `end` itself is excluded.
        // Anchor at 100 with width 50, click on a column at 200 with width 40: 100 up to 240.
        // Click on one at 40 instead: 40 up to 150, so a column starting at 150 stays out.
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

// An empty selection returns before an undo step is registered. The anchor is forgotten as well,
// so the next range click acts as a plain one.
void ControllerDocument::deselectAllColumns()
{
    if (_selectedColumnIdentifiers->isEmpty())
        return;
    registerColumnSelectionUndo();
    _selectedColumnIdentifiers->removeAllObjects();
    _firstSelectedColumnIdentifier = QString();
    selectionRefresh(*this, _outliner_document);
    postNotification(QStringLiteral("ZiV column selection change"));
}

void ControllerDocument::registerColumnSelectionUndo()
{
    // Copied, because the selection dictionary is emptied and refilled in place by the methods
    // that call this. They must call it before their change; the anchor is kept with it so that
    // undo restores both.
    Ref<Dictionary> previous = _selectedColumnIdentifiers->mutableCopy();
    const QString anchor = _firstSelectedColumnIdentifier;
    registerUndo([this, previous, anchor] { setSelectedColumnIdentifiersForUndo(previous, anchor); });
}

void ControllerDocument::setSelectedColumnIdentifiersForUndo(const Ref<Dictionary>& selection, const QString& first)
{
    registerColumnSelectionUndo();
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
    // Runs are formed along the visible columns. With A B C D E shown and B, C and E selected, the
    // result is B C and E. A hidden column neither appears nor splits a run, and the test after
    // the loop is needed for a run that reaches the last column.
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

bool ControllerDocument::isColumnHeaderWanted() const
{
    // A document gets the automatic mode when it is made or opened; a missing one reads as 0.
    const std::int64_t mode = documentAttributes()->objectForKey(kDisplayMode).toInt64();
    // Mode 0 is off and 1 is on; another value, such as the -1 that the toolbar stores, shows the
    // header from two columns up.
    return mode == 0 ? false : (mode == 1 ? true : columnManager().numberOfColumns() >= 2);
}

void ControllerDocument::updateColumnHeaderState()
{
    setColumnHeaderStatus(isColumnHeaderWanted());
    if (StylingServices* services = stylingServices())
        services->setDocumentViewNeedsDisplay();
    postNotification(QStringLiteral("ZiV window change"));
    postNotification(QStringLiteral("ZiV column change"));
}

void ControllerDocument::setColumnHeaderStatus(bool shown)
{
    // The flag is kept even without a window, as setColumnHeaderDisplayModeFromToolbar() toggles
    // by it. The size is updated only for a header that is shown, and title editing is ended in
    // either case.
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
    // Option alone, tested by equality, selects the automatic mode; with another command key
    // alongside it the toggle applies. The toggle goes by whether the header is shown, not by the
    // stored mode, so automatic mode with a visible header becomes 0 and with none 1.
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
    // The dictionaries passed in are edited in place, after the snapshot above. Only the plain
    // text of a title survives, so its former attributes are replaced as a whole; a column with an
    // empty title is left alone.
    columns->forEach([&attributes](const QString&, const Value& value) {
        Ref<Dictionary> column = value.toDictionary();
        const QString text = column ? plainTitle(column->objectForKey(kTitle)) : QString();
        if (!text.isEmpty())
            column->setObject(AttributedString::create(text, attributes), kTitle);
    });
    setUndoActionName(QStringLiteral("Change Column Title"));
    columnTitlesChanged();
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
            // No colour means that the key goes, rather than that an empty value is stored, so the
            // column is again one without a header background of its own.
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
        // An untitled column is listed by its identifier, as (column_3). Three columns called Note
        // become Note, Note plus one space and Note plus two, which is why the padding is a loop
        // and not a single test.
        if (title.isEmpty())
            title = QStringLiteral("(%1)").arg(identifiers.at(i));
        // Menu titles must differ: the same text again gets ideographic spaces.
        while (std::any_of(entries.begin(), entries.end(), [&title](const MenuEntry& e) { return e.title == title; }))
            title += QChar(0x3000);
        const bool shown = column && column->objectForKey(kVisible).toBool();
        // The index `i` is resolved against customColumnIdentifiers() again when the item is
        // chosen, so the menus have to be rebuilt whenever user columns come, go or change
        // visibility; the last value is the check mark.
        entries.push_back({title, QStringLiteral("toggleCustomColumn:"), i, shown ? 1 : 0});
    }
    return entries;
}

void ControllerDocument::constructMenusForColumn()
{
    StylingServices* services = stylingServices();
    // Before the window frame is set up this does nothing, so callers may ask for a rebuild
    // without testing for a window.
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
    // The outline column keeps the window menu and is not selected. A column already selected is
    // left as it is: selectColumnAt() would reduce a multiple selection to it, and would deselect
    // it if it were the only one, leaving the menu without its target.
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

} // namespace ziv
