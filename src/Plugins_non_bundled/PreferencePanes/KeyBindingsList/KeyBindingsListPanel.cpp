/*
 * Builds the key list window and keeps it in step with the preferences. loadPrefs takes the set
 * number and the user sets from the defaults snapshot, loadKeyBindingsSetForNumber turns the
 * number into the current set, and synchronizeToDefaults rebuilds the pop-up from both before
 * selectType fills the outline. Picking a set in the pop-up enters this chain after loadPrefs, so
 * it changes the listed number and leaves the preferences alone. The dump walks the same menus and
 * editor table as the outline, but turns them into the dictionary of an outline document.
 */
#include "Plugins_non_bundled/PreferencePanes/KeyBindingsList/KeyBindingsListPanel.h"

#include "Plugins_non_bundled/PreferencePanes/KeyBindings/EditorKeyBindingsTable.h"
#include "Plugins_non_bundled/PreferencePanes/KeyBindings/KeyBindingsOutline.h"
#include "Plugins_non_bundled/PreferencePanes/PreferencePanesShared.h"
#include "app/ApplicationDefaults.h"
#include "app/ShortcutManager.h"
#include "app/ZivDocumentController.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/PlatformLog.h"
#include "platform/services/StringTables.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "toolbox/KeyEquivalents.h"
#include "toolbox/MenuItems.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/Utilities.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace ziv {

namespace {

// Set by the first constructor and cleared by that same object's destructor; it does not own the
// panel.
KeyBindingsListPanel* gSharedList = nullptr;

} // namespace

KeyBindingsListPanel* KeyBindingsListPanel::sharedInstance()
{
    return gSharedList;
}

// The references and pointers are kept, not owned, so they must outlive the panel. The shortcut
// manager and document controller may be null: without the first the list falls back to the editor
// defaults and has no menus, without the second no document can be made.
KeyBindingsListPanel::KeyBindingsListPanel(
    ApplicationDefaults& defaults, ShortcutManager* shortcuts, ZivDocumentController* documents)
    : _applicationDefaults(defaults)
    , _shortcuts(shortcuts)
    , _documents(documents)
    , _keyBindingsSets(Dictionary::create())
{
    // Returning here leaves WIN_panel null and registers no observer. toggle, show and
    // synchronizeToDefaults test for that null window; selectType, expandAll and collapseAll do
    // not, and need a panel that has its window.
    if (gSharedList) {
        platformLog(QStringLiteral("Attempt to allocate more than one KeyBindingsListPanel object!"));
        return;
    }
    gSharedList = this;
    makeWindow();
    // The editor rows come from the built-in set once and stay the same for every listed set; only
    // their shortcut texts differ from set to set.
    _editorMenuList = editorKeyBindingsTable(builtInSet()->dictionaryForKey(kEditor));
    loadPrefs();
    // After confirmed key bindings, an open list shows them.
    safelyAddObserverToNotificationCenter(
        this,
        [this](const Notification& note) {
            // The notification carries a dictionary keyed by preference group. "key bindings" is
            // the name PreferencePaneKeyBindings gives as its groupName, so changes confirmed in
            // other groups cause no reload.
            const Ref<Dictionary> groups = note.object.toDictionary();
            if (!groups || !groups->containsKey(QStringLiteral("key bindings")))
                return;
            // Reloaded even while closed, so that opening it later lists the sets as confirmed.
            loadPrefs();
            // loadPrefs renews only the number and the sets. Going through show also picks the
            // current set anew and refills the pop-up and outline; a closed window gets that from
            // its next show.
            if (WIN_panel && WIN_panel->isVisible())
                show();
        },
        ZiVPreferenceChangedNotification, Value());
}

KeyBindingsListPanel::~KeyBindingsListPanel()
{
    // A rejected second panel owns no window and no observer, and must not clear the pointer to
    // the first one.
    if (gSharedList != this)
        return;
    // The observer's lambda holds this panel, so it is removed before the window and the panel go.
    NotificationCenter::defaultCenter().removeObserver(this);
    gSharedList = nullptr;
    // The widgets and the timer are children of the window, so this frees them too and ends the
    // connections made on them.
    delete WIN_panel;
}

Ref<Dictionary> KeyBindingsListPanel::builtInSet() const
{
    const Ref<Dictionary> set = _shortcuts ? _shortcuts->defaultMenuDictionary() : nullptr;
    return set ? set
               : Dictionary::create({{kName, QString()}, {kMenu, Dictionary::create()},
                   {kEditor, ShortcutManager::editorKeyBindingsDictionary()}});
}

void KeyBindingsListPanel::makeWindow()
{
    WIN_panel = new QWidget(nullptr, Qt::Window);
    WIN_panel->setObjectName(QStringLiteral("WIN_panel"));
    // An open list does not keep the application running once the last document window has closed.
    WIN_panel->setAttribute(Qt::WA_QuitOnClose, false);
    WIN_panel->setWindowTitle(QObject::tr("Key Bindings"));
    WIN_panel->resize(560, 620);
    auto* layout = new QVBoxLayout(WIN_panel);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QObject::tr("Set:"), WIN_panel));
    PUB_sets = new QComboBox(WIN_panel);
    PUB_sets->setObjectName(QStringLiteral("PUB_sets"));
    top->addWidget(PUB_sets, 1);
    SGMNTC_selector = new QButtonGroup(WIN_panel);
    SGMNTC_selector->setExclusive(true);
    const char* segments[] = {"Menus", "Editor"};
    for (int i = 0; i < 2; ++i) {
        auto* segment = new QPushButton(QObject::tr(segments[i]), WIN_panel);
        segment->setObjectName(QStringLiteral("SGMNTC_selector_%1").arg(i));
        segment->setCheckable(true);
        segment->setChecked(i == 0);
        // The button ids are what selectType reads back through checkedId: 0 for the menus, 1 for
        // the editor. The order of the titles above therefore decides which view each button
        // shows.
        SGMNTC_selector->addButton(segment, i);
        top->addWidget(segment);
    }
    layout->addLayout(top);
    OLV_key_bindings = new QTreeWidget(WIN_panel);
    OLV_key_bindings->setObjectName(QStringLiteral("OLV_key_bindings"));
    OLV_key_bindings->setColumnCount(2);
    OLV_key_bindings->setHeaderLabels({QObject::tr("Command"), QObject::tr("Key")});
    OLV_key_bindings->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    OLV_key_bindings->header()->setStretchLastSection(false);
    OLV_key_bindings->header()->resizeSection(1, 170);
    // Read only: nothing is selected or edited.
    OLV_key_bindings->setSelectionMode(QAbstractItemView::NoSelection);
    OLV_key_bindings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(OLV_key_bindings, 1);
    auto* bottom = new QHBoxLayout;
    auto* expand = new QPushButton(QObject::tr("Expand All"), WIN_panel);
    auto* collapse = new QPushButton(QObject::tr("Collapse All"), WIN_panel);
    auto* dump = new QPushButton(QObject::tr("Make Document"), WIN_panel);
    dump->setObjectName(QStringLiteral("BTN_dump"));
    bottom->addWidget(expand);
    bottom->addWidget(collapse);
    bottom->addStretch(1);
    bottom->addWidget(dump);
    layout->addLayout(bottom);

    // One shot, 100 ms after show, to fill the outline again once the window is up.
    _delayedSelect = new QTimer(WIN_panel);
    _delayedSelect->setSingleShot(true);
    _delayedSelect->setInterval(100);
    QObject::connect(_delayedSelect, &QTimer::timeout, WIN_panel, [this] { selectType(); });
    // activated comes only from the user's choice. Clearing and refilling the pop-up in
    // synchronizeToDefaults does not emit it, so loading a set cannot call itself again from here.
    QObject::connect(PUB_sets, &QComboBox::activated, PUB_sets, [this](int index) {
        const QVariant tag = PUB_sets->itemData(index);
        if (tag.isValid())
            loadKeyBindingsSet(tag.toInt());
    });
    QObject::connect(SGMNTC_selector, &QButtonGroup::idClicked, WIN_panel, [this] { selectType(); });
    QObject::connect(expand, &QPushButton::clicked, expand, [this] { expandAll(); });
    QObject::connect(collapse, &QPushButton::clicked, collapse, [this] { collapseAll(); });
    QObject::connect(dump, &QPushButton::clicked, dump, [this] { dumpCurrentKeyBindings(); });
}

void KeyBindingsListPanel::toggle()
{
    if (!WIN_panel)
        return;
    // Closing only hides the window, as it is not set to be deleted on close; the next toggle
    // shows the same one with its chosen set and segment.
    if (WIN_panel->isVisible())
        WIN_panel->close();
    else
        show();
}

void KeyBindingsListPanel::show()
{
    if (!WIN_panel)
        return;
    // This has to come before the timer starts: it ends in selectType, which stops the timer, so
    // the other order would cancel the delayed fill.
    synchronizeToDefaults();
    WIN_panel->show();
    WIN_panel->raise();
    WIN_panel->activateWindow();
    _delayedSelect->start();
}

void KeyBindingsListPanel::loadPrefs()
{
    const Ref<Dictionary>& snapshot = _applicationDefaults.copiedDefaults();
    _keyBindingsNumber = snapshot->integerForKey(kKeyBindingsSetNumberKey);
    const Value stored = snapshot->objectForKey(kKeyBindingsSetsKey);
    _keyBindingsSets = stored.isNil() ? nullptr : MakePlistMutable(stored).toDictionary();
    // The other methods use _keyBindingsSets without a test, so missing or unusable stored sets
    // become an empty dictionary.
    if (!_keyBindingsSets)
        _keyBindingsSets = Dictionary::create();
    key_bindings::retitleMenuEntries(_keyBindingsSets, builtInSet());
}

void KeyBindingsListPanel::loadKeyBindingsSetForNumber()
{
    const Ref<Dictionary> builtIn = builtInSet();
    // Number 0 means the built-in set; any other number is looked up by its decimal text, so 3
    // finds the set under "3".
    const Ref<Dictionary> set = _keyBindingsNumber
        ? _keyBindingsSets->dictionaryForKey(QString::number(_keyBindingsNumber))
        : nullptr;
    if (!set) {
        // The list's own choice falls back; the active set is the preferences' business.
        _keyBindingsNumber = 0;
        _currentKeyBindingsSet = builtIn;
        return;
    }
    _currentKeyBindingsSet = set;
    // Cleans the set in place against the built-in one, so the rows and the dump work from the
    // cleaned entries. The built-in set has returned above and never gets here.
    key_bindings::removeBogusEntries(set, builtIn, QStringLiteral("**** Remove bogus menu entries. (%1)"),
        QStringLiteral("*** Remove bogus editor shortcuts. (%1)"));
}

void KeyBindingsListPanel::synchronizeToDefaults()
{
    if (!WIN_panel)
        return;
    // Comes first because it may reset the number to 0, and the pop-up selection below must match
    // the set really listed.
    loadKeyBindingsSetForNumber();
    PUB_sets->clear();
    QStringList titles;
    // The first "Mine" keeps its title, a second gets one wide space (U+3000) at its end, a third
    // gets two. Only the shown title changes: sets are found by tag, not by title.
    auto add = [this, &titles](QString title, int tag) {
        // A repeated title is made unique, as menus need.
        while (titles.contains(title))
            title += QChar(0x3000);
        titles.append(title);
        PUB_sets->addItem(title, tag);
    };
    add(builtInSet()->stringForKey(kName), 0);
    for (const QString& key : key_bindings::sortedSetKeys(_keyBindingsSets)) {
        const Ref<Dictionary> set = _keyBindingsSets->dictionaryForKey(key);
        add(set ? set->stringForKey(kName) : QString(), key.toInt());
    }
    // findData answers -1 for an unknown tag; max turns that into row 0, the built-in set added
    // first.
    PUB_sets->setCurrentIndex(std::max(0, PUB_sets->findData(_keyBindingsNumber)));
    selectType();
}

void KeyBindingsListPanel::loadKeyBindingsSet(int number)
{
    _keyBindingsNumber = number;
    synchronizeToDefaults();
}

void KeyBindingsListPanel::selectType()
{
    // A fill by any route makes a waiting delayed one needless, so a click within the 100 ms does
    // not lead to a second fill.
    _delayedSelect->stop();
    const int segment = SGMNTC_selector->checkedId();
    if (segment == 0)
        key_bindings::fillMenuOutline(
            OLV_key_bindings, _shortcuts ? _shortcuts->mainMenu() : nullptr, _currentKeyBindingsSet);
    else if (segment == 1)
        key_bindings::fillEditorOutline(OLV_key_bindings, _editorMenuList, _currentKeyBindingsSet);
    else
        OLV_key_bindings->clear();
    expandAll();
}

void KeyBindingsListPanel::expandAll()
{
    OLV_key_bindings->expandAll();
}

void KeyBindingsListPanel::collapseAll()
{
    OLV_key_bindings->collapseAll();
}

// Builds two linked parts: "items" holds the fields of each row under its number, and "outline"
// holds the tree of nodes that refer to those numbers. Below the root, named after the set, come a
// menu branch and an editor branch.
Ref<Dictionary> KeyBindingsListPanel::dumpDictionary() const
{
    Ref<Dictionary> items = Dictionary::create();
    const Ref<Font> font = Font::systemFontOfSize(12);
    // Taken once, so all rows share the same creation and modification date.
    const Value now = Value::date(QDateTime::currentDateTime());
    const Ref<Dictionary> set = _currentKeyBindingsSet ? _currentKeyBindingsSet : builtInSet();
    // Numbered from 1: the model takes 0 for no item, and would lose the root numbered so.
    std::uint64_t count = 1;
    auto text = [&font](const QString& string) {
        return AttributedString::create(string, Dictionary::create({{FontAttributeName, font}}));
    };
    // One item; its node, with descendants to fill when `parent` is true.
    auto make = [&](const QString& title, const QString& shortcuts, bool parent) {
        // Numbers follow the order of the calls, parents before children: the root is 1, the menu
        // branch 2, the first item in the main menu 3. Item 3 is stored under "3", and its node
        // carries the ID 3; a mismatch would break the link between tree and fields.
        const std::uint64_t number = count++;
        Ref<Dictionary> itemField
            = Dictionary::create({{QStringLiteral("unique id"), Value::unsignedInteger(number)}});
        if (parent)
            itemField->setObject(true, QStringLiteral("expand"));
        Ref<Dictionary> fields = Dictionary::create({{QStringLiteral("_field_item"), itemField},
            {QStringLiteral("_field_text"), Dictionary::create({{QStringLiteral("value"), text(title)}})},
            {QStringLiteral("_column_creation_date"), Dictionary::create({{QStringLiteral("value"), now}})},
            {QStringLiteral("_column_modification_date"),
                Dictionary::create({{QStringLiteral("value"), now}})}});
        // A command without a shortcut gets no value field at all, rather than an empty one.
        if (!shortcuts.trimmed().isEmpty())
            fields->setObject(Dictionary::create({{QStringLiteral("value"), text(shortcuts)}}),
                QStringLiteral("_column_value"));
        items->setObject(fields, QString::number(number));
        Ref<Dictionary> node = Dictionary::create({{QStringLiteral("ID"), Value::unsignedInteger(number)}});
        if (parent)
            node->setObject(Array::create(), QStringLiteral("descendants"));
        return node;
    };
    // Only for nodes made with `parent` true; a leaf has no such array to add to.
    auto descendants
        = [](const Ref<Dictionary>& node) { return node->arrayForKey(QStringLiteral("descendants")); };

    Ref<Dictionary> root = make(set->stringForKey(kName), QString(), true);
    Ref<Dictionary> menuNode
        = make(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Menu")), QString(), true);
    descendants(root)->addObject(menuNode);
    // A std::function, since the lambda has to call itself for submenus. Submenus become parents
    // without shortcuts; separators and items without an action are left out.
    std::function<void(QMenu*, const Ref<Dictionary>&)> walkMenu
        = [&](QMenu* menu, const Ref<Dictionary>& node) {
              for (QAction* action : menu->actions()) {
                  if (QMenu* submenu = action->menu()) {
                      Ref<Dictionary> child = make(menuItemTitle(action), QString(), true);
                      descendants(node)->addObject(child);
                      walkMenu(submenu, child);
                  } else if (!action->isSeparator() && !menuItemAction(action).isEmpty()) {
                      descendants(node)->addObject(make(menuItemTitle(action),
                          key_bindings::shortcutsText(set, true, identifierForMenuItem(action)), false));
                  }
              }
          };
    if (QMenu* mainMenu = _shortcuts ? _shortcuts->mainMenu() : nullptr)
        walkMenu(mainMenu, menuNode);
    Ref<Dictionary> editorNode
        = make(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Editor")), QString(), true);
    descendants(root)->addObject(editorNode);
    std::function<void(const Ref<Array>&, const Ref<Dictionary>&)> walkEditor =
        [&](const Ref<Array>& entries, const Ref<Dictionary>& node) {
            for (const Value& entry : *entries) {
                if (const Ref<Dictionary> group = entry.toDictionary(); group && group->arrayForKey(kItems)) {
                    const QString title = group->stringForKey(kTitle);
                    // Unlike a submenu, an editor group can be bound itself, so its own shortcuts
                    // are looked up by its title before its items are walked.
                    Ref<Dictionary> child = make(key_bindings::editorTitle(title),
                        key_bindings::shortcutsText(set, false, title), true);
                    descendants(node)->addObject(child);
                    walkEditor(group->arrayForKey(kItems), child);
                } else {
                    // A leaf is either a dictionary with a title or a plain string. The raw name
                    // is the key for the shortcuts; editorTitle gives the text shown.
                    const QString action = entry.toDictionary() ? entry.toDictionary()->stringForKey(kTitle)
                                                                : entry.toString();
                    descendants(node)->addObject(make(key_bindings::editorTitle(action),
                        key_bindings::shortcutsText(set, false, action), false));
                }
            }
        };
    if (_editorMenuList)
        walkEditor(_editorMenuList, editorNode);

    return Dictionary::create(
        {{QStringLiteral("items"), items}, {QStringLiteral("outline"), Array::create({root})},
            {QStringLiteral("columns"),
                Dictionary::create({{QStringLiteral("_column_value"),
                    Dictionary::create({{kTitle, QStringLiteral("_column_value")}})}})}});
}

// Answers null when there is no controller or no window could be made. A failed import is logged
// and still answers the window, before it is titled and shown here.
DocumentWindow* KeyBindingsListPanel::dumpCurrentKeyBindings()
{
    if (!_documents)
        return nullptr;
    DocumentWindow* window = _documents->openUntitledDocumentAndDisplay(false);
    if (!window)
        return nullptr;
    OutlinerDocument& document = window->outlinerDocument();
    // The untitled document's own root goes: the dump brings its root.
    document.doInitialization();
    if (!document.restoreDocumentWithImportedDictionary(dumpDictionary(), false, nullptr)) {
        platformLog(QStringLiteral("*** can't make a document of the key bindings"));
        return window;
    }
    // Named after the set, but without a folder: the first save asks where it goes.
    const Ref<Dictionary> set = _currentKeyBindingsSet ? _currentKeyBindingsSet : builtInSet();
    window->setWindowTitle(QStringLiteral("%1.ziv2").arg(set->stringForKey(kName)));
    window->show();
    window->raise();
    return window;
}

} // namespace ziv
