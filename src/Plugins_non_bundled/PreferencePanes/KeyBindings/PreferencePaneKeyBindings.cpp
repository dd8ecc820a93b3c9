/*
 * Lets the user choose, duplicate, delete, import and export key-binding sets and record shortcuts
 * in them. Number 0 stands for the built-in set; other numbers, as text, are keys into
 * _keyBindingsSets, and _currentKeyBindingsSet is the chosen set that edits change. Selecting a
 * row opens a menu, which leads to the recording sheet; while that is open, keys reach
 * keyEventWithType and collect in _keyCodesArray until the sheet closes. Edits stay in memory
 * until writeValues, except that a reset to 0 by revert, deletion or a missing set is stored at
 * once.
 */
#include "Plugins_non_bundled/PreferencePanes/KeyBindings/PreferencePaneKeyBindings.h"

#include "Plugins_non_bundled/PreferencePanes/KeyBindings/EditorKeyBindingsTable.h"
#include "Plugins_non_bundled/PreferencePanes/KeyBindings/KeyBindingSetFile.h"
#include "Plugins_non_bundled/PreferencePanes/KeyBindings/KeyBindingsOutline.h"
#include "Plugins_non_bundled/PreferencePanes/PreferencePanesShared.h"
#include "Plugins_non_bundled/PreferencePanes/PreferencesPanel.h"
#include "app/ShortcutManager.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/PlatformLog.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/KeyEquivalents.h"
#include "toolbox/MenuItems.h"
#include "toolbox/Utilities.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ziv {

namespace {

const QString kContext = QStringLiteral("context");
const QString kKey = QStringLiteral("key");
const QString kModifiers = QStringLiteral("modifiers");
const QString kFileExtension = QStringLiteral("ZiV_shortcuts");

// Only Shift, Control, Option and Command are kept and compared.
constexpr std::uint32_t kModifierBits = 0x1E0000;

using namespace key_bindings;

QString localized(const char* key)
{
    return localizedString(QStringLiteral("Localizable"), QString::fromUtf8(key));
}

// Callers test the result for null, since a value that holds no dictionary yields none.
Ref<Dictionary> mutableDictionary(const Value& value)
{
    return MakePlistMutable(value).toDictionary();
}

// Bits outside the mask are dropped, so 0x120108 becomes 0x120000 and compares equal to a stored
// 0x120000.
std::uint32_t reducedModifiers(const Value& value)
{
    return std::uint32_t(value.toInt64()) & kModifierBits;
}

// Two strokes match when both have a key with the same text, or both have none, and their reduced
// modifiers agree. A modifiers-only stroke therefore never matches one with a key. The stored
// "code" and "unichar" are not compared.
bool strokesMatch(const Ref<Dictionary>& a, const Ref<Dictionary>& b)
{
    if (!a || !b)
        return false;
    const bool aHasKey = a->containsKey(kKey);
    if (aHasKey != b->containsKey(kKey))
        return false;
    if (aHasKey && a->stringForKey(kKey) != b->stringForKey(kKey))
        return false;
    return reducedModifiers(a->objectForKey(kModifiers)) == reducedModifiers(b->objectForKey(kModifiers));
}

} // namespace

// Both containers start empty rather than null, because later methods use them without a test.
PreferencePaneKeyBindings::PreferencePaneKeyBindings()
    : _keyBindingsSets(Dictionary::create())
    , _keyCodesArray(Array::create())
{
}

PreferencePaneKeyBindings::~PreferencePaneKeyBindings()
{
    // A sheet left recording must not leave the application sending keys to a dead pane.
    if (_recording && _thePreference)
        _thePreference->setSnooper(nullptr);
}

PreferencePane::MenuRecord PreferencePaneKeyBindings::nameAndOrderForMenu() const
{
    return makeRecord(QStringLiteral("PreferencePaneKeyBindingsLocalizable"), QStringLiteral("Key Bindings"),
        QStringLiteral("7"), className());
}

Ref<Dictionary> PreferencePaneKeyBindings::builtInSet() const
{
    // Without a default dictionary a substitute is made on each call, with an empty menu part and
    // the shortcut manager's editor actions, so callers need no null test on the set itself.
    const Ref<Dictionary> set = _thePreference ? _thePreference->defaultMenuDictionary() : nullptr;
    return set ? set
               : Dictionary::create({{kName, QString()}, {kMenu, Dictionary::create()},
                   {kEditor, ShortcutManager::editorKeyBindingsDictionary()}});
}

// ---------------------------------------------------------------------------------------------
// The view

QWidget* PreferencePaneKeyBindings::makeView()
{
    // Only widgets and connections are made here; the pop-up and the outlines get their contents
    // from synchronizeToDefaults. Both sheets are children of the view and are destroyed with it.
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VIEW_key_bindings"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(16, 12, 16, 8);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QObject::tr("Set:"), view));
    PUB_sets = new QComboBox(view);
    PUB_sets->setObjectName(QStringLiteral("PUB_sets"));
    PUB_sets->setMinimumWidth(220);
    row->addWidget(PUB_sets, 1);
    auto* duplicate = new QPushButton(QObject::tr("Duplicate\u2026"), view);
    duplicate->setObjectName(QStringLiteral("BTN_kb_duplicate_set"));
    BTN_kb_del_set = new QPushButton(QObject::tr("Delete"), view);
    BTN_kb_del_set->setObjectName(QStringLiteral("BTN_kb_del_set"));
    BTN_kb_export_set = new QPushButton(QObject::tr("Export\u2026"), view);
    BTN_kb_export_set->setObjectName(QStringLiteral("BTN_kb_export_set"));
    auto* import = new QPushButton(QObject::tr("Import\u2026"), view);
    import->setObjectName(QStringLiteral("BTN_kb_import_set"));
    for (QPushButton* button : {duplicate, BTN_kb_del_set, BTN_kb_export_set, import})
        row->addWidget(button);
    layout->addLayout(row);
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so refilling
    // the pop-up in synchronizeToDefaults does not load a set or mark a change. The item data is
    // the set number.
    QObject::connect(PUB_sets, &QComboBox::activated, PUB_sets, [this](int index) {
        const QVariant tag = PUB_sets->itemData(index);
        if (tag.isValid())
            loadKeyBindingsSet(tag.toInt());
    });
    QObject::connect(duplicate, &QPushButton::clicked, duplicate, [this] { duplicateKeyBindingsSet(); });
    QObject::connect(
        BTN_kb_del_set, &QPushButton::clicked, BTN_kb_del_set, [this] { removeKeyBindingsSet(); });
    QObject::connect(BTN_kb_export_set, &QPushButton::clicked, BTN_kb_export_set, [this] { exportSet(); });
    QObject::connect(import, &QPushButton::clicked, import, [this] { importSet(); });

    TABV_outlines = new QTabWidget(view);
    TABV_outlines->setObjectName(QStringLiteral("TABV_outlines"));
    auto makeOutline = [this](const char* name) {
        auto* outline = new QTreeWidget(TABV_outlines);
        outline->setObjectName(QString::fromLatin1(name));
        outline->setColumnCount(2);
        outline->setHeaderLabels({QObject::tr("Command"), QObject::tr("Key")});
        outline->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        outline->header()->resizeSection(1, 180);
        // With the last section not stretching, the key column keeps its 180 pixels and the
        // command column takes the rest.
        outline->header()->setStretchLastSection(false);
        outline->setSelectionMode(QAbstractItemView::SingleSelection);
        outline->setMinimumHeight(330);
        // Refilling a tree can change its selection; the flag keeps that from opening the edit
        // menu.
        QObject::connect(outline, &QTreeWidget::itemSelectionChanged, outline, [this] {
            if (!_reloading)
                showPopupButtonToEdit();
        });
        return outline;
    };
    OLV_menu_key_bindings = makeOutline("OLV_menu_key_bindings");
    OLV_editor_key_bindings = makeOutline("OLV_editor_key_bindings");
    // menuTabShown compares this property with kMenu, so the text must stay equal to that
    // constant.
    OLV_menu_key_bindings->setProperty("identifier", QStringLiteral("menu"));
    OLV_editor_key_bindings->setProperty("identifier", QStringLiteral("editor"));
    TABV_outlines->addTab(OLV_menu_key_bindings, QObject::tr("Menus"));
    TABV_outlines->addTab(OLV_editor_key_bindings, QObject::tr("Editor"));
    layout->addWidget(TABV_outlines);

    // The set-name sheet.
    WIN_set_name = new QDialog(view);
    WIN_set_name->setObjectName(QStringLiteral("WIN_set_name"));
    WIN_set_name->setWindowTitle(QObject::tr("Duplicate Key Bindings Set"));
    WIN_set_name->setWindowModality(Qt::WindowModal);
    auto* nameLayout = new QVBoxLayout(WIN_set_name);
    nameLayout->addWidget(new QLabel(QObject::tr("Name of the new set:"), WIN_set_name));
    TEXT_set_name = new QLineEdit(WIN_set_name);
    TEXT_set_name->setObjectName(QStringLiteral("TEXT_set_name"));
    nameLayout->addWidget(TEXT_set_name);
    auto* nameButtons = new QHBoxLayout;
    nameButtons->addStretch(1);
    auto* nameCancel = new QPushButton(QObject::tr("Cancel"), WIN_set_name);
    BTN_set_name_OK = new QPushButton(QObject::tr("OK"), WIN_set_name);
    BTN_set_name_OK->setObjectName(QStringLiteral("BTN_set_name_OK"));
    BTN_set_name_OK->setDefault(true);
    nameButtons->addWidget(nameCancel);
    nameButtons->addWidget(BTN_set_name_OK);
    nameLayout->addLayout(nameButtons);
    // A set cannot be confirmed without a name; closeSetNameSheet tests for this again.
    QObject::connect(TEXT_set_name, &QLineEdit::textChanged, TEXT_set_name,
        [this] { BTN_set_name_OK->setEnabled(!TEXT_set_name->text().isEmpty()); });
    // Code 0 cancels and 1 confirms, here and for the shortcut sheet.
    QObject::connect(nameCancel, &QPushButton::clicked, nameCancel, [this] { closeSetNameSheet(0); });
    QObject::connect(
        BTN_set_name_OK, &QPushButton::clicked, BTN_set_name_OK, [this] { closeSetNameSheet(1); });

    // The shortcut sheet. Its buttons take no keyboard focus: every key typed is recorded.
    WIN_key_configurator = new QDialog(view);
    WIN_key_configurator->setObjectName(QStringLiteral("WIN_key_configurator"));
    WIN_key_configurator->setWindowTitle(QObject::tr("Add Shortcut"));
    WIN_key_configurator->setWindowModality(Qt::WindowModal);
    auto* keyLayout = new QVBoxLayout(WIN_key_configurator);
    TEXT_key_configurator = new QLineEdit(WIN_key_configurator);
    TEXT_key_configurator->setObjectName(QStringLiteral("TEXT_key_configurator"));
    // The field only displays: keyEventWithType writes the names of the recorded strokes into it.
    TEXT_key_configurator->setReadOnly(true);
    TEXT_key_configurator->setMinimumWidth(280);
    TEXT_kb_conflict = new QLabel(WIN_key_configurator);
    TEXT_kb_conflict->setObjectName(QStringLiteral("TEXT_kb_conflict"));
    TEXT_kb_conflict->setWordWrap(true);
    keyLayout->addWidget(TEXT_key_configurator);
    keyLayout->addWidget(TEXT_kb_conflict);
    auto* keyButtons = new QHBoxLayout;
    BTN_key_configurator_clear = new QPushButton(QObject::tr("Clear"), WIN_key_configurator);
    BTN_key_configurator_clear->setObjectName(QStringLiteral("BTN_key_configurator_clear"));
    auto* keyCancel = new QPushButton(QObject::tr("Cancel"), WIN_key_configurator);
    keyCancel->setObjectName(QStringLiteral("BTN_key_configurator_cancel"));
    BTN_key_configurator_OK = new QPushButton(QObject::tr("OK"), WIN_key_configurator);
    BTN_key_configurator_OK->setObjectName(QStringLiteral("BTN_key_configurator_OK"));
    for (QPushButton* button : {BTN_key_configurator_clear, keyCancel, BTN_key_configurator_OK}) {
        button->setFocusPolicy(Qt::NoFocus);
        // In a dialog an auto-default button reacts to Return, which here has to be recordable as
        // a key.
        button->setAutoDefault(false);
    }
    keyButtons->addWidget(BTN_key_configurator_clear);
    keyButtons->addStretch(1);
    keyButtons->addWidget(keyCancel);
    keyButtons->addWidget(BTN_key_configurator_OK);
    keyLayout->addLayout(keyButtons);
    QObject::connect(BTN_key_configurator_clear, &QPushButton::clicked, BTN_key_configurator_clear,
        [this] { flushTextFieldForShortCut(); });
    QObject::connect(keyCancel, &QPushButton::clicked, keyCancel, [this] { closeKeyConfigurationSheet(0); });
    QObject::connect(BTN_key_configurator_OK, &QPushButton::clicked, BTN_key_configurator_OK,
        [this] { closeKeyConfigurationSheet(1); });
    return view;
}

QWidget* PreferencePaneKeyBindings::initWithPanel(PreferencesPanel* panel)
{
    // Noted before the base call, because the steps below need to know whether a view existed
    // beforehand.
    const bool first = !VIEW_general;
    QWidget* view = PreferencePane::initWithPanel(panel);
    // The table of editor actions is built for the first view and reused by later fills; only the
    // shortcuts beside them depend on the chosen set.
    if (first)
        _editorMenuList = editorKeyBindingsTable(builtInSet()->dictionaryForKey(kEditor));
    loadKeyBindingsSetForNumber();
    synchronizeToDefaults();
    // Without menus to list, the editor actions are what there is to bind.
    if (first && OLV_menu_key_bindings->topLevelItemCount() == 0)
        TABV_outlines->setCurrentWidget(OLV_editor_key_bindings);
    return view;
}

// ---------------------------------------------------------------------------------------------
// Loading, showing, writing

void PreferencePaneKeyBindings::loadPreferencesWithDictionary(const PreferenceSource& source)
{
    // Only the data is read here, no widget is touched; synchronizeToDefaults brings it to the
    // screen.
    _keyBindingsNumber = source.intForKey(kKeyBindingsSetNumberKey);
    const Value stored = source.objectForKey(kKeyBindingsSetsKey);
    // A missing value, or one that is no dictionary, ends as an empty collection, so the member is
    // never left null.
    _keyBindingsSets = stored.isNil() ? nullptr : mutableDictionary(stored);
    if (!_keyBindingsSets)
        _keyBindingsSets = Dictionary::create();
    if (!_keyBindingsSets->count())
        return;
    // User sets show the titles of the running menus.
    retitleMenuEntries(_keyBindingsSets, builtInSet());
}

// Turns _keyBindingsNumber into _currentKeyBindingsSet. Call it after either the number or the
// collection has changed, or edits would go to the set chosen before.
void PreferencePaneKeyBindings::loadKeyBindingsSetForNumber()
{
    const Ref<Dictionary> builtIn = builtInSet();
    if (_keyBindingsNumber == 0) {
        _currentKeyBindingsSet = builtIn;
        return;
    }
    const Ref<Dictionary> set = _keyBindingsSets->dictionaryForKey(QString::number(_keyBindingsNumber));
    // A number whose set is gone falls back to the built-in set, and the 0 is stored at once so
    // the stale number is not read again.
    if (!set) {
        _keyBindingsNumber = 0;
        _currentKeyBindingsSet = builtIn;
        defaults().setInteger(0, kKeyBindingsSetNumberKey);
        return;
    }
    _currentKeyBindingsSet = set;
    // Entries of commands that no longer exist go.
    removeBogusEntries(set, builtIn, QStringLiteral("***** Remove bogus menu entries. (%1)"),
        QStringLiteral("*** Remove bogus editor shortcuts. (%1)"));
}

void PreferencePaneKeyBindings::synchronizeToDefaults()
{
    // Without a view there are no widgets to fill; initWithPanel calls this again once they exist.
    if (!VIEW_general)
        return;
    // Must come first, as it may reset the number to 0, on which the buttons and the pop-up below
    // depend.
    loadKeyBindingsSetForNumber();
    BTN_kb_del_set->setEnabled(_keyBindingsNumber != 0);
    BTN_kb_export_set->setEnabled(_keyBindingsNumber != 0);
    PUB_sets->clear();
    // The built-in set is always the first row, with 0 as its data; it can be neither deleted nor
    // exported.
    PUB_sets->addItem(builtInSet()->stringForKey(kName), 0);
    // The dictionary key becomes the row's number, so "1700000000" is stored as the integer
    // 1700000000, which the activated handler passes to loadKeyBindingsSet.
    for (const QString& key : sortedSetKeys(_keyBindingsSets)) {
        const Ref<Dictionary> set = _keyBindingsSets->dictionaryForKey(key);
        PUB_sets->addItem(set ? set->stringForKey(kName) : QString(), key.toInt());
    }
    // findData gives -1 for a number without a row; the maximum turns that into row 0, the
    // built-in set.
    PUB_sets->setCurrentIndex(std::max(0, PUB_sets->findData(_keyBindingsNumber)));
    reloadOutlines();
}

void PreferencePaneKeyBindings::writeValues(UserDefaults& defaults)
{
    // The whole collection is stored along with the number, so sets that are not chosen are kept
    // too.
    defaults.setInteger(_keyBindingsNumber, kKeyBindingsSetNumberKey);
    defaults.setObject(Value(_keyBindingsSets), kKeyBindingsSetsKey);
    // The shortcut manager reads the set back from the defaults just written.
    if (_thePreference)
        _thePreference->setCustomizedMenuWithNumber(_keyBindingsNumber);
}

void PreferencePaneKeyBindings::revertToDefault()
{
    // Only the choice goes back to the built-in set; the user's sets stay in the collection and in
    // the pop-up.
    _keyBindingsNumber = 0;
    defaults().setInteger(0, kKeyBindingsSetNumberKey);
    synchronizeToDefaults();
    if (_thePreference)
        _thePreference->markChanged(groupName());
}

void PreferencePaneKeyBindings::markChanged()
{
    // Enables the button and nothing more; the edited sets reach the defaults through writeValues.
    enableOkButton();
}

// ---------------------------------------------------------------------------------------------
// The outlines

bool PreferencePaneKeyBindings::menuTabShown() const
{
    // False also while there are no tabs or no current page, in which case callers work with the
    // editor part.
    return TABV_outlines && TABV_outlines->currentWidget()
        && TABV_outlines->currentWidget()->property("identifier").toString() == kMenu;
}

QTreeWidget* PreferencePaneKeyBindings::visibleOutline() const
{
    return menuTabShown() ? OLV_menu_key_bindings : OLV_editor_key_bindings;
}

void PreferencePaneKeyBindings::reloadOutlines()
{
    // The flag must enclose both fills, since either can change a selection and so trigger the
    // handler set in makeView.
    _reloading = true;
    fillMenuOutline();
    fillEditorOutline();
    _reloading = false;
}

void PreferencePaneKeyBindings::fillMenuOutline()
{
    // Without a shortcut manager the menu is null and the outline stays empty, which makes
    // initWithPanel show the Editor tab first.
    QMenu* mainMenu = _thePreference && _thePreference->shortcutManager()
        ? _thePreference->shortcutManager()->mainMenu()
        : nullptr;
    // The namespace has to be named: inside the class the member function of the same name hides
    // the free one.
    key_bindings::fillMenuOutline(OLV_menu_key_bindings, mainMenu, _currentKeyBindingsSet);
}

void PreferencePaneKeyBindings::fillEditorOutline()
{
    key_bindings::fillEditorOutline(OLV_editor_key_bindings, _editorMenuList, _currentKeyBindingsSet);
    // New tree items start collapsed, so the groups have to be opened again after each fill.
    OLV_editor_key_bindings->expandAll();
}

// Rewrites the key texts in place from the data on each row. Unlike reloadOutlines it keeps the
// rows, and with them the selection and the open branches, which later edits of the same row rely
// on.
void PreferencePaneKeyBindings::refreshKeyColumn()
{
    for (QTreeWidget* outline : {OLV_menu_key_bindings, OLV_editor_key_bindings}) {
        const bool menu = outline == OLV_menu_key_bindings;
        for (QTreeWidgetItemIterator it(outline); *it; ++it) {
            // Submenus, groups and separators have no shortcuts and keep their blank.
            const int kind = (*it)->data(0, kKindRole).toInt();
            if (kind == MenuItemRow || kind == ActionRow)
                (*it)->setText(1, keyText((*it)->data(0, kKeyRole).toString(), menu));
        }
    }
}

QString PreferencePaneKeyBindings::keyText(const QString& key, bool menu) const
{
    return shortcutsText(_currentKeyBindingsSet, menu, key);
}

QString PreferencePaneKeyBindings::selectedKey() const
{
    QTreeWidget* outline = visibleOutline();
    const QList<QTreeWidgetItem*> rows = outline ? outline->selectedItems() : QList<QTreeWidgetItem*>();
    if (rows.isEmpty())
        return QString();
    const int kind = rows.first()->data(0, kKindRole).toInt();
    // Group rows carry a key as well, their title, so the kind has to be tested before the key is
    // taken for a command.
    return kind == MenuItemRow || kind == ActionRow ? rows.first()->data(0, kKeyRole).toString() : QString();
}

// Reads the menu outline even when the Editor tab is in front, so callers ask menuTabShown first.
// Rows other than menu items hold no action and give an empty string.
QString PreferencePaneKeyBindings::selectedMenuAction() const
{
    const QList<QTreeWidgetItem*> rows = OLV_menu_key_bindings->selectedItems();
    return rows.isEmpty() ? QString() : rows.first()->data(0, kActionRole).toString();
}

// Gives null both for no selected command and for a command without an entry in the current set.
// In the second case closeKeyConfigurationSheet creates the entry.
Ref<Dictionary> PreferencePaneKeyBindings::entryForSelectedRow() const
{
    const QString key = selectedKey();
    const Ref<Dictionary> entries = key.isEmpty() || !_currentKeyBindingsSet
        ? nullptr
        : _currentKeyBindingsSet->dictionaryForKey(menuTabShown() ? kMenu : kEditor);
    return entries ? entries->dictionaryForKey(key) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Editing a row

void PreferencePaneKeyBindings::alert(const QString& title, const QString& message)
{
    _lastAlert = title + QLatin1Char('\n') + message;
    auto* box = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok,
        VIEW_general ? VIEW_general->window() : nullptr);
    box->setObjectName(QStringLiteral("keyBindingsAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // open() returns at once, so callers go on without waiting for the answer; the box deletes
    // itself when closed.
    box->open();
}

void PreferencePaneKeyBindings::showPopupButtonToEdit()
{
    // The handler also runs when a selection is cleared, which leaves nothing to edit.
    if (selectedKey().isEmpty())
        return;
    // The built-in set is the reference for clean-up and titles, so it is not edited; the user is
    // told to duplicate a set first.
    if (_keyBindingsNumber == 0) {
        alert(localized("Can't change default key bindings set"),
            localized("To customize shortcuts, duplicate an existing key bindings set."));
        return;
    }
    QTreeWidget* outline = visibleOutline();
    QTreeWidgetItem* row = outline->selectedItems().first();
    delete _editMenu;
    _editMenu = new QMenu(outline);
    _editMenu->setObjectName(QStringLiteral("keyBindingsEditMenu"));
    _editMenu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* add = _editMenu->addAction(localized("Add Shortcut..."));
    QObject::connect(add, &QAction::triggered, add, [this] { showKeyConfigurationSheet(); });
    const Ref<Dictionary> entry = entryForSelectedRow();
    const Ref<Array> sequences = entry ? entry->arrayForKey(kKeySequences) : nullptr;
    // With no list the loop does not run and the menu offers only the adding of a shortcut.
    for (qsizetype i = 0; sequences && i < sequences->count(); ++i) {
        // The placeholder is replaced as plain text, so a percent sign in the shortcut has no
        // special meaning.
        QAction* remove = _editMenu->addAction(
            localized("Remove '%@'")
                .replace(QStringLiteral("%@"), stringFromKeySequence(sequences->objectAtIndex(i).toArray())));
        // Copied for the lambda, because the loop variable is gone by the time the user picks the
        // item.
        const int index = int(i);
        QObject::connect(
            remove, &QAction::triggered, remove, [this, index] { removeShortcutAtIndex(index); });
    }
    const QRect cell = outline->visualItemRect(row);
    const int keyColumnX = outline->header()->sectionViewportPosition(1);
    // The row's top and the key column's left edge are viewport coordinates and must be mapped to
    // the screen; the menu then opens over the shortcut it edits.
    _editMenu->popup(outline->viewport()->mapToGlobal(QPoint(keyColumnX, cell.top())));
}

void PreferencePaneKeyBindings::showKeyConfigurationSheet()
{
    // This command takes a single shortcut, so a second one is refused before any recording state
    // is changed.
    if (menuTabShown() && selectedMenuAction() == kBringToFrontAction) {
        const Ref<Dictionary> entry = entryForSelectedRow();
        const Ref<Array> sequences = entry ? entry->arrayForKey(kKeySequences) : nullptr;
        if (sequences && sequences->count()) {
            alert(localized("Can't bind more than one shortcut to the hot key"),
                localized("To bind different shortcut, remove the existing one."));
            return;
        }
    }
    // A new array, not the old one emptied: closeKeyConfigurationSheet hands the previous array to
    // an entry of the set, and clearing it could wipe a stored shortcut.
    _keyCodesArray = Array::create();
    _shouldSendModifiers = false;
    TEXT_key_configurator->clear();
    // Nothing is recorded yet, so there is nothing to confirm or clear; the first stroke decides
    // about both buttons.
    BTN_key_configurator_OK->setEnabled(false);
    BTN_key_configurator_clear->setEnabled(false);
    // Set together with the snooper, so that the destructor knows it has to detach the pane.
    _recording = true;
    if (_thePreference)
        _thePreference->setSnooper(this);
    TEXT_kb_conflict->setStyleSheet(QStringLiteral("color: black;"));
    TEXT_kb_conflict->setText(localized("Type keys for shortcut."));
    WIN_key_configurator->open();
    TEXT_key_configurator->setFocus();
}

void PreferencePaneKeyBindings::keyEventWithType(
    int type, const QString& characters, std::uint16_t keyCode, std::uint32_t modifierFlags)
{
    const std::uint32_t modifiers = modifierFlags & kModifierBits;
    if (type == FlagsChangedEventType) {
        // Remembers that modifiers were pressed but adds no stroke yet. Letting all of them go
        // before a key is typed cancels this, so a modifier pressed alone leaves no trace.
        _shouldSendModifiers = modifiers != 0;
        return;
    }
    // The first character is read below, so a key press without characters has to stop here.
    if (type != KeyDownEventType || characters.isEmpty())
        return;
    QString text = TEXT_key_configurator->text();
    // The first key after a modifier change records two strokes: one with the modifiers alone,
    // then the key with the same modifiers. Holding Command and typing K gives two; typing L with
    // Command still down adds one more, three in all.
    if (_shouldSendModifiers) {
        if (modifiers) {
            text += stringFromModifier(modifiers);
            _keyCodesArray->addObject(Dictionary::create({{kModifiers, Value(modifiers)}}));
        }
        // Cleared so that further keys under the same held modifiers do not add the modifier
        // stroke again.
        _shouldSendModifiers = false;
    }
    // The key text and the modifiers are what strokesMatch compares; the character number and key
    // code are stored beside them.
    _keyCodesArray->addObject(Dictionary::create(
        {{kKey, characters}, {QStringLiteral("unichar"), Value(unsigned(characters.at(0).unicode()))},
            {QStringLiteral("code"), Value(unsigned(keyCode))}, {kModifiers, Value(modifiers)}}));
    QString name = stringForMenuKeyEquivalentFromKeyCode(characters.at(0).unicode());
    // Names longer than one character are bracketed, so they stand apart from typed letters: "Tab"
    // would show as "[Tab]".
    if (name.size() > 1)
        name = QStringLiteral("[%1]").arg(name);
    text += name;
    TEXT_key_configurator->setText(text);

    // The whole sequence is checked after each stroke, so a conflict at two strokes can vanish
    // with a third.
    const QStringList conflicts = getConflictedMenuItemsForShortcut(_keyCodesArray);
    if (!conflicts.isEmpty()) {
        QStringList names;
        const Ref<Dictionary> menu = _currentKeyBindingsSet->dictionaryForKey(kMenu);
        for (const QString& key : conflicts) {
            // A menu conflict shows the entry's title, or its key if there is no entry; an editor
            // conflict shows the localized action name.
            const Ref<Dictionary> entry = menuTabShown() && menu ? menu->dictionaryForKey(key) : nullptr;
            names.append(QStringLiteral("'%1'").arg(
                menuTabShown() ? (entry ? entry->stringForKey(kTitle) : key) : editorTitle(key)));
        }
        TEXT_kb_conflict->setStyleSheet(QStringLiteral("color: #c00000;"));
        // The quoted placeholder is replaced first, which leaves only the second one for %2.
        // Passing both texts in a single arg call keeps a "%2" inside the shortcut from being
        // filled in.
        TEXT_kb_conflict->setText(localized("'%@' is currently bound to %@.")
                                      .replace(QStringLiteral("'%@'"), QStringLiteral("'%1'"))
                                      .replace(QStringLiteral("%@"), QStringLiteral("%2"))
                                      .arg(text, names.join(QStringLiteral(", "))));
    } else {
        TEXT_kb_conflict->setStyleSheet(QStringLiteral("color: black;"));
        TEXT_kb_conflict->setText(localized("Type keys for shortcut."));
    }
    // A conflicting sequence cannot be confirmed; the user has to clear it, type on or cancel.
    BTN_key_configurator_OK->setEnabled(conflicts.isEmpty());
    BTN_key_configurator_clear->setEnabled(_keyCodesArray->count() > 0);
}

// Returns the keys of commands in the shown part of the current set that already have exactly this
// sequence. The selected command is not left out, so recording a shortcut it already has counts as
// a conflict too.
QStringList PreferencePaneKeyBindings::getConflictedMenuItemsForShortcut(const Ref<Array>& sequence) const
{
    QStringList found;
    if (!sequence || !_currentKeyBindingsSet)
        return found;
    const bool menu = menuTabShown();
    const Ref<Dictionary> candidates = _currentKeyBindingsSet->dictionaryForKey(menu ? kMenu : kEditor);
    if (!candidates)
        return found;
    QString context;
    // Editor actions clash only within one context, taken from the built-in entry of the selected
    // action. For menus the context stays empty.
    if (!menu) {
        const Ref<Dictionary> builtInEditor = builtInSet()->dictionaryForKey(kEditor);
        const Ref<Dictionary> builtInEntry
            = builtInEditor ? builtInEditor->dictionaryForKey(selectedKey()) : nullptr;
        context = builtInEntry ? builtInEntry->stringForKey(kContext) : QString();
    }
    for (const auto& candidate : *candidates) {
        const Ref<Dictionary> entry = candidate.value.toDictionary();
        const Ref<Array> sequences = entry ? entry->arrayForKey(kKeySequences) : nullptr;
        if (!sequences)
            continue;
        if (entry->stringForKey(kContext) != context)
            continue;
        for (const Value& bound : *sequences) {
            const Ref<Array> strokes = bound.toArray();
            // Only sequences of equal length are compared, so a two-stroke shortcut does not
            // conflict with a three-stroke one that begins the same way.
            if (!strokes || strokes->count() != sequence->count())
                continue;
            bool same = true;
            // The loop stops at the first stroke that differs.
            for (qsizetype i = 0; same && i < strokes->count(); ++i)
                same = strokesMatch(
                    strokes->objectAtIndex(i).toDictionary(), sequence->objectAtIndex(i).toDictionary());
            // Added once for each matching sequence, so an entry holding the same one twice is
            // listed twice.
            if (same)
                found.append(candidate.key);
        }
    }
    return found;
}

void PreferencePaneKeyBindings::flushTextFieldForShortCut()
{
    // Goes back to the state in which the sheet opened, while the snooper stays attached and
    // recording continues. As there, the array is replaced and not emptied.
    _keyCodesArray = Array::create();
    _shouldSendModifiers = false;
    TEXT_key_configurator->clear();
    BTN_key_configurator_OK->setEnabled(false);
    BTN_key_configurator_clear->setEnabled(false);
    TEXT_kb_conflict->setStyleSheet(QStringLiteral("color: black;"));
    TEXT_kb_conflict->setText(localized("Type keys for shortcut."));
}

void PreferencePaneKeyBindings::closeKeyConfigurationSheet(int returnCode)
{
    WIN_key_configurator->hide();
    _recording = false;
    // Detached before anything is stored and for both return codes, so keys go to the application
    // again.
    if (_thePreference)
        _thePreference->setSnooper(nullptr);
    _shouldSendModifiers = false;
    // Cancelling, or confirming an empty sequence, changes no set and goes straight on to the
    // focus.
    if (returnCode == 1 && _keyCodesArray->count()) {
        const bool menu = menuTabShown();
        const QString key = selectedKey();
        if (!key.isEmpty()) {
            // Two strokes are one modifier stroke and the key typed with it; for this command
            // three or more only beep and nothing is stored.
            if (menu && selectedMenuAction() == kBringToFrontAction && _keyCodesArray->count() > 2) {
                QApplication::beep();
                return;
            }
            const Ref<Dictionary> entries = _currentKeyBindingsSet->dictionaryForKey(menu ? kMenu : kEditor);
            Ref<Dictionary> entry = entries ? entries->dictionaryForKey(key) : nullptr;
            // A command with an entry gets the new sequence added behind those it has; a missing
            // list is created first.
            if (entry) {
                Ref<Array> sequences = entry->arrayForKey(kKeySequences);
                if (!sequences) {
                    sequences = Array::create();
                    entry->setObject(sequences, kKeySequences);
                }
                sequences->addObject(_keyCodesArray);
            } else if (entries) {
                // A command the set does not list yet starts from the built-in entry, which brings
                // its title and other values along. The built-in sequences are replaced, so only
                // the newly recorded one applies.
                const Ref<Dictionary> builtIn = builtInSet()->dictionaryForKey(menu ? kMenu : kEditor);
                const Ref<Dictionary> copy
                    = builtIn ? mutableDictionary(builtIn->objectForKey(key)) : nullptr;
                // A command the built-in set does not know has nothing to bind.
                if (copy) {
                    copy->setObject(Array::create({_keyCodesArray}), kKeySequences);
                    entries->setObject(copy, key);
                }
            }
            // Only the column is refreshed, so the edited row stays selected.
            refreshKeyColumn();
            markChanged();
        }
    }
    if (VIEW_general && VIEW_general->window()) {
        VIEW_general->window()->raise();
        VIEW_general->window()->activateWindow();
    }
    if (QTreeWidget* outline = visibleOutline())
        outline->setFocus();
}

// Reached from the edit menu, whose items carry the position a sequence had when the menu was
// built.
void PreferencePaneKeyBindings::removeShortcutAtIndex(int index)
{
    const Ref<Dictionary> entry = entryForSelectedRow();
    const Ref<Array> sequences = entry ? entry->arrayForKey(kKeySequences) : nullptr;
    // The position is tested again against the list as it is now.
    if (!sequences || index < 0 || index >= sequences->count())
        return;
    // The entry stays in the set even when its last sequence goes; its key column is then blank.
    sequences->removeObjectAtIndex(index);
    refreshKeyColumn();
    markChanged();
}

// ---------------------------------------------------------------------------------------------
// Sets

int PreferencePaneKeyBindings::newSetNumber(int offset) const
{
    // Seconds of the clock, moved on past a set made within the same second.
    int number = int(QDateTime::currentSecsSinceEpoch()) + offset;
    // If 1700000000 and 1700000001 are taken, a start at 1700000000 ends at 1700000002. Number 0
    // is left to the built-in set.
    while (_keyBindingsSets->containsKey(QString::number(number)))
        ++number;
    return number;
}

void PreferencePaneKeyBindings::loadKeyBindingsSet(int number)
{
    // The number is set first because the two calls below read it, and may put it back to 0 if no
    // such set exists.
    _keyBindingsNumber = number;
    loadKeyBindingsSetForNumber();
    synchronizeToDefaults();
    markChanged();
}

void PreferencePaneKeyBindings::duplicateKeyBindingsSet()
{
    TEXT_set_name->clear();
    // clear() sends textChanged only if there was text to remove, so the button is disabled
    // explicitly.
    BTN_set_name_OK->setEnabled(false);
    WIN_set_name->open();
    TEXT_set_name->setFocus();
}

void PreferencePaneKeyBindings::closeSetNameSheet(int returnCode)
{
    WIN_set_name->hide();
    if (returnCode != 1 || TEXT_set_name->text().isEmpty())
        return;
    // With number 0 chosen this copies the built-in set, which is how a user gets a first set that
    // can be edited.
    const Ref<Dictionary> copy
        = mutableDictionary(Value(_currentKeyBindingsSet ? _currentKeyBindingsSet : builtInSet()));
    if (!copy)
        return;
    // Named before it is stored, so the pop-up filled by synchronizeToDefaults shows the new name.
    copy->setObject(TEXT_set_name->text(), kName);
    const int number = newSetNumber(0);
    _keyBindingsSets->setObject(copy, QString::number(number));
    // The copy becomes the chosen set, and synchronizeToDefaults makes it current, so the next
    // edit goes to it.
    _keyBindingsNumber = number;
    synchronizeToDefaults();
    markChanged();
}

void PreferencePaneKeyBindings::removeKeyBindingsSet()
{
    // The built-in set is not in the collection and cannot be removed.
    if (_keyBindingsNumber == 0 || !_keyBindingsSets->containsKey(QString::number(_keyBindingsNumber)))
        return;
    _keyBindingsSets->removeObjectForKey(QString::number(_keyBindingsNumber));
    _keyBindingsNumber = 0;
    _currentKeyBindingsSet = builtInSet();
    // The number is stored here; the collection without the set follows in writeValues.
    defaults().setInteger(0, kKeyBindingsSetNumberKey);
    synchronizeToDefaults();
    markChanged();
}

bool PreferencePaneKeyBindings::exportSetToFile(const QString& chosen) const
{
    if (!_currentKeyBindingsSet || chosen.isEmpty())
        return false;
    QString path = chosen;
    // The extension is compared with regard to case and added, not substituted: "Work.txt" becomes
    // "Work.txt.ZiV_shortcuts".
    if (QFileInfo(path).suffix() != kFileExtension)
        path += QLatin1Char('.') + kFileExtension;
    return writeKeyBindingSetFile(path, _currentKeyBindingsSet);
}

void PreferencePaneKeyBindings::exportSet()
{
    if (_keyBindingsNumber == 0 || !_currentKeyBindingsSet)
        return;
    auto* chooser = new QFileDialog(VIEW_general ? VIEW_general->window() : nullptr);
    chooser->setObjectName(QStringLiteral("exportKeyBindingsChooser"));
    chooser->setAcceptMode(QFileDialog::AcceptSave);
    chooser->selectFile(
        QStringLiteral("%1.%2").arg(_currentKeyBindingsSet->stringForKey(kName), kFileExtension));
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setWindowModality(Qt::WindowModal);
    // The chooser does not block, so the file is written once it finishes. A failed write beeps;
    // cancelling stays silent.
    QObject::connect(chooser, &QFileDialog::finished, chooser, [this, chooser](int result) {
        const QStringList chosen = chooser->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty() && !exportSetToFile(chosen.first()))
            QApplication::beep();
    });
    chooser->open();
}

int PreferencePaneKeyBindings::importSetsFromFiles(const QStringList& paths)
{
    // One base serves all files, and each adds its position. With base 1700000000 and three files
    // of which the second cannot be read, the sets get 1700000000 and 1700000002.
    const int base = newSetNumber(0);
    int read = 0;
    for (int i = 0; i < paths.size(); ++i) {
        QString error;
        const Ref<Dictionary> set = readKeyBindingSetFile(paths[i], &error);
        // An unreadable file is logged and passed over, and the others are still imported.
        if (!set) {
            platformLog(QStringLiteral("*** can't import key bindings from %1: %2").arg(paths[i], error));
            continue;
        }
        int number = base + i;
        // Numbers taken meanwhile are skipped, so an import never replaces a set already there.
        while (_keyBindingsSets->containsKey(QString::number(number)))
            ++number;
        _keyBindingsSets->setObject(set, QString::number(number));
        ++read;
    }
    // Adds the new sets to the pop-up; the chosen set stays the same, since the number is not
    // changed.
    synchronizeToDefaults();
    markChanged();
    // The count covers only files that were read, so it can be lower than the number of paths.
    return read;
}

void PreferencePaneKeyBindings::importSet()
{
    auto* chooser = new QFileDialog(VIEW_general ? VIEW_general->window() : nullptr);
    chooser->setObjectName(QStringLiteral("importKeyBindingsChooser"));
    chooser->setFileMode(QFileDialog::ExistingFiles);
    chooser->setNameFilter(QObject::tr("Key bindings (*.ZiV_shortcuts *.QUR_shortcuts)"));
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setWindowModality(Qt::ApplicationModal);
    // Reading starts only after the user accepts, and all chosen files go into one call so they
    // share a base number.
    QObject::connect(chooser, &QFileDialog::finished, chooser, [this, chooser](int result) {
        if (result == QDialog::Accepted)
            importSetsFromFiles(chooser->selectedFiles());
    });
    chooser->open();
}

} // namespace ziv
