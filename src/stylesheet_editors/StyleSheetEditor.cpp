/*
 * Builds and drives a panel that edits style rules grouped by field, switching between a rule tree
 * and a scrolled chart. A set of fields comes in through initPanelWithStylesheets, which keeps the
 * full set beside the visible part; the visible part feeds fieldOrder, whose positions serve as
 * field indexes in the combo box and menus. Commands run by action name through the handlers bound
 * in registerActions, and the report methods hand the edited set to the target's callbacks. Row
 * numbers are positions in _rows, a copy of the tree's shown items, so rebuildRows has to run
 * after rows appear or vanish and before a row number is used.
 */
#include "stylesheet_editors/StyleSheetEditor.h"

#include "model/ModelKeys.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/StringTables.h"
#include "stylesheet/StyleSheetManager.h"
#include "stylesheet/StylesheetKeys.h"
#include "stylesheet_editors/StyleSheetEditorViews.h"
#include "toolbox/NotificationBus.h"
#include "toolbox_widgets/MenuBuilding.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ziv {

namespace {

// Display names the editor gives the built-in fields: field id, key, string table.
struct BuiltInName {
    const char* field;
    const char* key;
    const char* table;
};
// initPanelWithStylesheets looks up each of these fields in a new set and overwrites its EntryName
// with the localized text. A field that is not listed keeps the name it came with.
constexpr BuiltInName kBuiltInNames[] = {
    {"_field_item", "item", "StylesheetEditorStrings"},
    {"_field_text", "text", "StylesheetEditorStrings"},
    {"_field_comment", "comment", "StylesheetEditorStrings"},
    {"_column_character_count", "Char.", "GUIStrings"},
    {"_column_word_count", "Word", "GUIStrings"},
    {"_column_line_number", "L/N", "GUIStrings"},
    {"_column_level", "Level", "GUIStrings"},
    {"_column_creation_date", "Created", "GUIStrings"},
    {"_column_modification_date", "Modified", "GUIStrings"},
    {"_column_tag", "Style", "GUIStrings"},
    {"_column_value", "Value", "GUIStrings"},
    {"_column_serial_number", "Row", "GUIStrings"},
};

} // namespace

StyleSheetEditor::StyleSheetEditor(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VIEW_panel"));
    doInitialization();
}

StyleSheetEditor::~StyleSheetEditor()
{
    // The library observer added in doInitialization captures this, so its registration has to end
    // before the object does.
    removeObserverOnMainThread(this, QString(), Value());
    // The panel's widgets go with their Qt parents; the cells in this dictionary are deleted here
    // by the editor itself.
    qDeleteAll(_dataCellDict);
}

void StyleSheetEditor::doInitialization()
{
    // These must exist before any widget code runs: fieldOrder and stylesheetAtIndex dereference
    // _styleSheetsForFields without a null check, and updatePanel at the end of this method
    // already works on the empty set.
    _styleSheetsForFields = Dictionary::create();
    _styleSheetsForAllFields = Dictionary::create();
    _availableFormatsForField = availableFormatsForFields()->mutableCopy();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    // Button ids match the pages of TABV_editor: 0 is the rule list, 1 the chart. The group is
    // exclusive, so checking one button unchecks the other.
    MTRX_view = new QButtonGroup(this);
    MTRX_view->setExclusive(true);
    const char* titles[] = {"Rules", "Chart"};
    for (int i = 0; i < 2; ++i) {
        auto* button = new QPushButton(localizedString(QStringLiteral("StylesheetEditorStrings"), QString::fromLatin1(titles[i])));
        button->setCheckable(true);
        button->setObjectName(i == 0 ? QStringLiteral("MTRX_view_list") : QStringLiteral("MTRX_view_chart"));
        MTRX_view->addButton(button, i);
        top->addWidget(button);
    }
    MTRX_view->button(0)->setChecked(true);
    // idClicked comes from clicks and not from setChecked, so changeView and setPanelState can
    // check a button without calling back into this handler.
    connect(MTRX_view, &QButtonGroup::idClicked, this, [this](int id) { changeView(id == 0); });
    PUB_field = new QComboBox;
    PUB_field->setObjectName(QStringLiteral("PUB_field"));
    PUB_field->hide();
    // activated is sent for a choice by the user and not for setCurrentIndex, so selectField may
    // move the combo box without starting a loop. The index is a position in fieldOrder, the order
    // in which the box was filled.
    connect(PUB_field, &QComboBox::activated, this, [this](int index) {
        const Ref<Dictionary> entry = stylesheetAtIndex(index);
        if (entry && index < numberOfFields())
            selectField(entry->stringForKey(EntryField));
    });
    top->addWidget(PUB_field, 1);
    top->addStretch();
    BTN_import = new QPushButton(localizedString(QStringLiteral("StylesheetEditorStrings"), QStringLiteral("Import")));
    BTN_import->setObjectName(QStringLiteral("BTN_import"));
    BTN_export = new QPushButton(localizedString(QStringLiteral("StylesheetEditorStrings"), QStringLiteral("Export")));
    BTN_export->setObjectName(QStringLiteral("BTN_export"));
    for (QPushButton* button : {BTN_import, BTN_export}) {
        button->setFlat(true);
        top->addWidget(button);
    }
    column->addLayout(top);

    // The two fixed items of the import menu and the export menu.
    MENU_import = new QMenu(this);
    MENU_import->setObjectName(QStringLiteral("MENU_import"));
    addItemToMenuInPlain(MENU_import, localizedString(QStringLiteral("StylesheetEditorStrings"), QStringLiteral("From File...")),
        this, QStringLiteral("pasteStyleSheetsFromFile:"), 0, QImage());
    addItemToMenuInPlain(MENU_import, std::nullopt, nullptr, QString(), 0, QImage());
    MENU_export = new QMenu(this);
    MENU_export->setObjectName(QStringLiteral("MENU_export"));
    // Both export items share one action and differ in their tag, which saveStyleSheetsToLibrary
    // receives as its argument: 0 for the library item, 1 for the file item.
    addItemToMenuInPlain(MENU_export, localizedString(QStringLiteral("StylesheetEditorStrings"), QStringLiteral("Save to Library...")),
        this, QStringLiteral("saveStyleSheetsToLibrary:"), 0, QImage());
    addItemToMenuInPlain(MENU_export, localizedString(QStringLiteral("StylesheetEditorStrings"), QStringLiteral("Save to File...")),
        this, QStringLiteral("saveStyleSheetsToLibrary:"), 1, QImage());
    validateMenuBeforeShowing(MENU_import);
    validateMenuBeforeShowing(MENU_export);
    connect(BTN_import, &QPushButton::clicked, this, [this] { popUp(MENU_import, BTN_import); });
    connect(BTN_export, &QPushButton::clicked, this, [this] { popUp(MENU_export, BTN_export); });

    TABV_editor = new QStackedWidget;
    TABV_editor->setObjectName(QStringLiteral("TABV_editor"));
    OLV_rules = new StyleSheetRuleList(this);
    OLV_rules->setObjectName(QStringLiteral("OLV_rules"));
    TABV_editor->addWidget(OLV_rules);
    SCRLV_browser = new QScrollArea;
    SCRLV_browser->setObjectName(QStringLiteral("SCRLV_browser"));
    VIEW_browser = new StyleSheetChartView(this);
    VIEW_browser->setObjectName(QStringLiteral("VIEW_browser"));
    VIEW_browser->resize(40000, 16);
    SCRLV_browser->setWidget(VIEW_browser);
    // The scroll area leaves the chart at the size it was given instead of fitting it to the
    // viewport, so the chart's own resize decides how far one can scroll.
    SCRLV_browser->setWidgetResizable(false);
    TABV_editor->addWidget(SCRLV_browser);
    column->addWidget(TABV_editor, 1);

    registerActions();
    // The editing keys work in the rule list itself: the panel has no menu bar of its own.
    const std::pair<QKeySequence::StandardKey, const char*> keys[] = {{QKeySequence::Copy, "copy:"},
        {QKeySequence::Paste, "paste:"}, {QKeySequence::Cut, "cut:"}, {QKeySequence::Delete, "delete:"},
        {QKeySequence::Backspace, "delete:"}, {QKeySequence::SelectAll, "selectAll:"}, {QKeySequence::Undo, "undo:"},
        {QKeySequence::Redo, "redo:"}};
    // Delete and Backspace both lead to the same action. Each shortcut only carries an action
    // name, which performAction resolves to the handler set in registerActions.
    for (const auto& [key, name] : keys) {
        auto* shortcut = new QShortcut(QKeySequence(key), OLV_rules);
        // WidgetShortcut limits the key to the moments when the rule list itself has the focus. A
        // text editor opened inside a cell is a child widget and keeps its own copy, paste and
        // delete keys.
        shortcut->setContext(Qt::WidgetShortcut);
        const QString action = QString::fromLatin1(name);
        connect(shortcut, &QShortcut::activated, this, [this, action] {
            // A temporary menu item carries the action name so that a key press passes the same
            // validateMenuItem check as a menu item. No verdict from the check counts as enabled.
            QAction probe;
            setMenuItemAction(&probe, action);
            if (validateMenuItem(&probe).value_or(true))
                performAction(action);
        });
    }
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { constructMenuForStyleSheetLibrary(); }, ZiVStyleSheetListChangeNotification,
        Value());
    // The notification only tells of later changes to the library, so the menu has to be built
    // once by hand here.
    constructMenuForStyleSheetLibrary();
    updatePanel();
}

// Binds action names to methods, so menu items, buttons and shortcuts can name a command without
// knowing the editor's functions. An action performed without a sender gets tag 0.
void StyleSheetEditor::registerActions()
{
    auto tagOf = [](QObject* sender) { return sender ? menuItemTag(sender) : 0; };
    setActionHandler(QStringLiteral("addNewRule:"), [this, tagOf](QObject* s) { addNewRule(tagOf(s)); });
    setActionHandler(QStringLiteral("duplicateRule:"), [this](QObject*) { duplicateRule(); });
    setActionHandler(QStringLiteral("editRule:"), [this](QObject*) { editRule(); });
    setActionHandler(QStringLiteral("deleteRule:"), [this](QObject* s) {
        // The remove button of a row removes that row's rule.
        if (auto* button = qobject_cast<QPushButton*>(s)) {
            // The button's tag is read as a row number. The row is selected first because
            // deleteRule takes no row; a sender that is not a push button, such as a menu item,
            // leaves the selection as it was.
            const int row = menuItemTag(button);
            if (row >= 0 && row < numberOfRows())
                selectRows({row});
        }
        deleteRule();
    });
    setActionHandler(QStringLiteral("delete:"), [this](QObject*) { deleteRule(); });
    setActionHandler(QStringLiteral("cut:"), [this](QObject*) { cut(); });
    setActionHandler(QStringLiteral("copy:"), [this](QObject*) { copy(); });
    setActionHandler(QStringLiteral("paste:"), [this](QObject*) { paste(); });
    setActionHandler(QStringLiteral("selectAll:"), [this](QObject*) { selectAll(); });
    setActionHandler(QStringLiteral("undo:"), [this](QObject*) { undo(); });
    setActionHandler(QStringLiteral("redo:"), [this](QObject*) { redo(); });
    setActionHandler(QStringLiteral("dummy1:"), [](QObject*) { });
    setActionHandler(QStringLiteral("dummy2:"), [](QObject*) { });
    setActionHandler(QStringLiteral("selectFieldFromMenu:"), [this](QObject* s) { selectFieldFromMenu(s); });
    setActionHandler(QStringLiteral("saveStyleSheetsToLibrary:"), [this, tagOf](QObject* s) { saveStyleSheetsToLibrary(tagOf(s)); });
    setActionHandler(QStringLiteral("pasteStyleSheetsFromLibrary:"), [this, tagOf](QObject* s) { pasteStyleSheetsFromLibrary(tagOf(s)); });
    setActionHandler(QStringLiteral("pasteStyleSheetsFromFile:"), [this](QObject*) { pasteStyleSheetsFromFile(); });
    // All these setters go through applyValueSetter, which gets the action name and the chosen
    // item's tag. A further setter of this kind needs its name in this list. The lambda holds its
    // own copy of the name, since the loop variable ends with each pass.
    for (const char* setter : {"setSizeFromMenu:", "setBGColorFromMenu:", "setColorLabelFromMenu:", "setLabelingFromMenu:",
             "setBorderFromMenu:", "setBoolValueFromMenu:", "setCheckboxFromMenu:", "setFontNameFromMenu:",
             "setFontFamilyFromMenu:", "setFontTraitsFromMenu:", "setFontWeightFromMenu:", "setLineSpacingFromMenu:",
             "setSortOrderFromMenu:", "setSortTypeFromMenu:", "setSortTypeForItemFromMenu:"}) {
        const QString action = QString::fromLatin1(setter);
        setActionHandler(action, [this, action, tagOf](QObject* s) { applyValueSetter(action, tagOf(s)); });
    }
}

// ---------------------------------------------------------------------------------------------
// Field order and installing a set

QStringList StyleSheetEditor::fieldOrder() const
{
    QStringList order;
    for (const QString& field : {FieldItem, FieldText, FieldComment, FieldLabel})
        if (_styleSheetsForFields->containsKey(field))
            order.append(field);
    QStringList rest;
    for (const QString& key : _styleSheetsForFields->allKeys())
        if (!order.contains(key))
            rest.append(key);
    std::sort(rest.begin(), rest.end(),
        [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return order + rest;
}

// Maps a position in fieldOrder to that field's dictionary. An empty set or an index outside the
// order gives null, so callers test the result.
Ref<Dictionary> StyleSheetEditor::stylesheetAtIndex(int index) const
{
    if (_styleSheetsForFields->isEmpty())
        return nullptr;
    const QStringList order = fieldOrder();
    if (index < 0 || index >= order.size())
        return nullptr;
    return _styleSheetsForFields->dictionaryForKey(order[index]);
}

// Installs a new set and refills the combo box and the rows. It works on the passed dictionary
// itself: built-in entries are renamed and the invisible fields are removed from it, so the caller
// sees both changes. A null or empty set leaves the panel without fields.
void StyleSheetEditor::initPanelWithStylesheets(const Ref<Dictionary>& stylesheets, const QStringList& invisibleColumns)
{
    PUB_field->clear();
    // New dictionaries are made instead of emptying the old ones, so a receiver that kept a
    // reference to the earlier set still has its contents.
    _styleSheetsForFields = Dictionary::create();
    _styleSheetsForAllFields = Dictionary::create();
    if (stylesheets && !stylesheets->isEmpty()) {
        for (const BuiltInName& name : kBuiltInNames)
            if (Ref<Dictionary> entry = stylesheets->dictionaryForKey(QString::fromLatin1(name.field)))
                entry->setObject(localizedString(QString::fromLatin1(name.table), QString::fromLatin1(name.key)), EntryName);
        // The full set must be taken before the invisible fields are removed below. With item,
        // text and _column_level given and _column_level invisible, _styleSheetsForAllFields gets
        // three entries and _styleSheetsForFields two.
        _styleSheetsForAllFields->addEntriesFromDictionary(*stylesheets);
        for (const QString& field : invisibleColumns)
            stylesheets->removeObjectForKey(field);
        _styleSheetsForFields->addEntriesFromDictionary(*stylesheets);
    }
    // A new set: the drag in progress, if any, no longer has its field.
    _fieldForDraggedRules = nullptr;
    reloadRuleList();
    for (int i = 0; i < numberOfFields(); ++i) {
        const Ref<Dictionary> entry = stylesheetAtIndex(i);
        QString title = entry ? entry->stringForKey(EntryName) : QString();
        // Two fields of one name stay two entries.
        while (PUB_field->findText(title) >= 0)
            title += QChar(0x3000);
        // findText looks for an exact match, so each added ideographic space makes a title new: of
        // three fields named Level, the second gets one space and the third two. The item data
        // repeats the field's index in fieldOrder.
        PUB_field->addItem(title, i);
    }
    updatePanel();
}

// Brings the whole panel in line with the current set. Without a visible field the combo box and
// both the import and export buttons are disabled, which is also the state right after
// construction.
void StyleSheetEditor::updatePanel()
{
    reloadRuleList();
    const bool hasFields = numberOfFields() > 0;
    PUB_field->setEnabled(hasFields);
    BTN_import->setEnabled(hasFields);
    BTN_export->setEnabled(hasFields);
    OLV_rules->resizeColumnToContents(0);
    update();
    redrawChart();
}

// Selects the field's row and moves the combo box to it; an empty name stands for FieldItem. A
// field outside the visible set changes neither. As selectRows replaces the selection, any rules
// selected before are deselected.
void StyleSheetEditor::selectField(const QString& givenField)
{
    const QString field = givenField.isEmpty() ? FieldItem : givenField;
    const Ref<Dictionary> entry = _styleSheetsForFields->dictionaryForKey(field);
    if (entry) {
        const int row = rowForItem(entry);
        if (row >= 0)
            selectRows({row});
        const int index = int(fieldOrder().indexOf(field));
        if (index >= 0 && PUB_field->currentIndex() != index)
            PUB_field->setCurrentIndex(index);
    }
    updateRuleBrowserViewSize();
}

// The menu item's tag is a position in fieldOrder; without a sender the first field is taken.
void StyleSheetEditor::selectFieldFromMenu(QObject* sender)
{
    const Ref<Dictionary> entry = stylesheetAtIndex(sender ? menuItemTag(sender) : 0);
    if (entry)
        selectField(entry->stringForKey(EntryField));
}

Ref<Dictionary> StyleSheetEditor::panelState() const
{
    return Dictionary::create({{QStringLiteral("outline view"), Value(isRuleListShown())}});
}

// Restores what panelState saved. With a null state or without the key, the checked button
// decides, and the page and the combo box are still brought in line with it.
void StyleSheetEditor::setPanelState(const Ref<Dictionary>& state)
{
    if (state && state->containsKey(QStringLiteral("outline view"))) {
        const bool list = state->boolForKey(QStringLiteral("outline view"));
        MTRX_view->button(list ? 0 : 1)->setChecked(true);
    }
    const bool list = isRuleListShown();
    TABV_editor->setCurrentIndex(list ? 0 : 1);
    PUB_field->setVisible(!list);
}

// checkedId is -1 when no button is checked, so testing against 1 makes the rule list the
// fallback.
bool StyleSheetEditor::isRuleListShown() const
{
    return MTRX_view->checkedId() != 1;
}

void StyleSheetEditor::changeView(bool ruleList)
{
    MTRX_view->button(ruleList ? 0 : 1)->setChecked(true);
    if (ruleList) {
        TABV_editor->setCurrentIndex(0);
        PUB_field->hide();
        return;
    }
    TABV_editor->setCurrentIndex(1);
    PUB_field->show();
    // Carries the field of the selected row over to the chart's combo box, whether the row is a
    // field or one of its rules. With nothing selected, selectedRow gives -1, the entry is null
    // and the box keeps its choice.
    if (const Ref<Dictionary> entry = fieldDictionaryForRuleAtRow(selectedRow())) {
        const int index = int(fieldOrder().indexOf(entry->stringForKey(EntryField)));
        if (index >= 0)
            PUB_field->setCurrentIndex(index);
    }
    updateRuleBrowserViewSize();
}

// ---------------------------------------------------------------------------------------------
// Rows

Ref<Dictionary> StyleSheetEditor::itemAtRow(int row) const
{
    return row >= 0 && row < numberOfRows() ? _rows[size_t(row)] : nullptr;
}

// Compares addresses, not contents, so two rules with equal settings remain separate rows. Gives
// -1 for an item that has no shown row, such as a rule under a collapsed field.
int StyleSheetEditor::rowForItem(const Ref<Dictionary>& item) const
{
    for (size_t i = 0; i < _rows.size(); ++i)
        if (_rows[i].get() == item.get())
            return int(i);
    return -1;
}

Ref<Dictionary> StyleSheetEditor::fieldDictionaryForRuleAtRow(int row) const
{
    if (row < 0 || row >= numberOfRows())
        return nullptr;
    // A rule has the RuleFormat key and a field does not, so the nearest row upwards without it is
    // the owner. With rows field A, rule, rule, field B, row 2 passes row 1 and ends at A, while
    // row 3 gives B itself. This relies on rules standing directly below their field.
    for (int r = row; r >= 0; --r)
        if (!_rows[size_t(r)]->containsKey(RuleFormat))
            return _rows[size_t(r)];
    return nullptr;
}

QTreeWidget* StyleSheetEditor::ruleList() const
{
    return OLV_rules;
}

// Counts shown items only, as rebuildRows does, so the same number names the same row in the tree
// and in _rows while both are up to date.
QTreeWidgetItem* StyleSheetEditor::treeItemForRow(int row) const
{
    const QList<QTreeWidgetItem*> items = OLV_rules->shownItems();
    return row >= 0 && row < items.size() ? items[row] : nullptr;
}

int StyleSheetEditor::selectedRow() const
{
    // The platform's selected row is the last one clicked; with none, the lowest selected.
    if (QTreeWidgetItem* current = OLV_rules->currentItem(); current && current->isSelected())
        return OLV_rules->rowOfItem(current);
    const std::vector<int> rows = selectedRows();
    return rows.empty() ? -1 : rows.front();
}

std::vector<int> StyleSheetEditor::selectedRows() const
{
    std::vector<int> rows;
    const QList<QTreeWidgetItem*> items = OLV_rules->shownItems();
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->isSelected())
            rows.push_back(i);
    return rows;
}

// Replaces the selection with the given rows; an empty list clears it and rows that are not shown
// are skipped. _reloading is set while the tree's selection signals fire, and the redraw follows
// once at the end.
void StyleSheetEditor::selectRows(const std::vector<int>& rows)
{
    _reloading = true;
    OLV_rules->clearSelection();
    QTreeWidgetItem* first = nullptr;
    for (int row : rows)
        if (QTreeWidgetItem* item = treeItemForRow(row)) {
            item->setSelected(true);
            if (!first)
                first = item;
        }
    // The first row found becomes the current one, so selectedRow returns it. NoUpdate keeps the
    // selection made above: with rows 2 and 5, a plain setCurrentItem could leave only row 2
    // selected.
    if (first)
        OLV_rules->setCurrentItem(first, 0, QItemSelectionModel::NoUpdate);
    _reloading = false;
    // The selected rows are drawn in white.
    fillRows();
    redrawChart();
}

void StyleSheetEditor::rebuildRows()
{
    _rows.clear();
    // A tree item stores its dictionary as a bare address, which keeps nothing alive. The
    // dictionaries must therefore still exist when this runs, so a reload of the tree has to come
    // before the rebuild once entries are gone.
    for (QTreeWidgetItem* item : OLV_rules->shownItems())
        _rows.push_back(Ref<Dictionary>(reinterpret_cast<Dictionary*>(item->data(0, Qt::UserRole).value<quintptr>())));
}

void StyleSheetEditor::expandField(const Ref<Dictionary>& entry)
{
    for (int i = 0; i < OLV_rules->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = OLV_rules->topLevelItem(i);
        if (item->data(0, Qt::UserRole).value<quintptr>() == quintptr(entry.get()))
            item->setExpanded(true);
    }
    // Expanding brings the field's rules into view and shifts the rows below. With fields A and B
    // at rows 0 and 1, opening A with two rules moves B to row 3. Only after this rebuild can
    // selectRowOfRule find the new rows.
    rebuildRows();
}

// Clears the selection when the rule has no shown row, so a rule in a collapsed field needs
// expandField first.
void StyleSheetEditor::selectRowOfRule(const Ref<Dictionary>& rule)
{
    const int row = rowForItem(rule);
    selectRows(row >= 0 ? std::vector<int> {row} : std::vector<int> {});
}

// ---------------------------------------------------------------------------------------------
// Reports

Ref<Dictionary> StyleSheetEditor::changeRequest(const Ref<Array>& rules) const
{
    return Dictionary::create({{QStringLiteral("rules"), rules}, {QStringLiteral("style sheets"), _styleSheetsForFields}});
}

// Calls exactly one callback: the one for partial changes if it is set, otherwise the one that
// takes the whole set. Without a target nothing is sent, even if callbacks are set.
void StyleSheetEditor::reportChange(const Ref<Array>& rules)
{
    if (!_target || (!_action && !_actionForPartialChange))
        return;
    if (_actionForPartialChange)
        _actionForPartialChange(changeRequest(rules));
    else
        _action(_styleSheetsForFields);
}

// With the partial callback an empty or null list sends nothing. The whole-set callback needs no
// list and is called in any case.
void StyleSheetEditor::reportDelete(const Ref<Array>& removed)
{
    if (!_target)
        return;
    if (_actionForPartialChange) {
        if (removed && !removed->isEmpty())
            _actionForPartialChange(changeRequest(removed));
    } else if (_action) {
        _action(_styleSheetsForFields);
    }
}

// Passes over the partial callback even if one is set, so a target that has only that one hears
// nothing from here.
void StyleSheetEditor::reportWholeSet()
{
    if (_target && _action)
        _action(_styleSheetsForFields);
}

// An assigned pasteboard takes precedence and is not deleted by the editor. The fallback is
// created on first use and shared by all editors.
Pasteboard* StyleSheetEditor::pasteboard() const
{
    static ClipboardPasteboard general;
    return _pasteboard ? _pasteboard : &general;
}

// Returns a reference to one handler for all editors, so assigning to the result installs it and
// an empty function restores normal menus.
std::function<void(QMenu*)>& StyleSheetEditor::popUpHandlerForTesting()
{
    static std::function<void(QMenu*)> handler;
    return handler;
}

// exec does not return until the menu is closed, so an installed handler receives the menu instead
// and the call ends at once. The menu opens at the mouse pointer, whatever widget is passed.
void StyleSheetEditor::popUp(QMenu* menu, QWidget* at)
{
    if (!menu)
        return;
    if (popUpHandlerForTesting()) {
        popUpHandlerForTesting()(menu);
        return;
    }
    (void)at;
    menu->exec(QCursor::pos());
}

} // namespace ziv
