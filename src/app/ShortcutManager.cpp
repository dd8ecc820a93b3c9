/*
 * Records the menus' own keys as the built-in set and applies the chosen set to menus, editor
 * bindings and the global hot key. attachWindowMenu() starts it: the first menu becomes the main
 * menu and is recorded in _keyDict before a set alters it, then the set whose number is in the
 * defaults is applied. Each menu item gets at most one sequence as its native key equivalent; the
 * rest go to a lookup array filled from the main menu alone. Set number 0 is the built-in one,
 * whose editor half comes from the fixed table.
 */
#include "app/ShortcutManager.h"

#include "app/GlobalHotKey.h"
#include "app/MenuKeyEquivalents.h"
#include "platform/actions/KeyCodes.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/KeyEquivalents.h"
#include "toolbox/MenuItems.h"

#include <QAction>
#include <QMenu>

namespace ziv {

namespace {

const QString kKeySequences = QStringLiteral("key sequences");
const QString kModifiers = QStringLiteral("modifiers");
const QString kKey = QStringLiteral("key");
const QString kUnichar = QStringLiteral("unichar");
const QString kCode = QStringLiteral("code");
const QString kTitle = QStringLiteral("title");
const QString kMenu = QStringLiteral("menu");
const QString kEditor = QStringLiteral("editor");

// A null dictionary counts as having no value, so callers can pass the result of a failed
// conversion directly.
bool hasValue(const Ref<Dictionary>& dictionary, const QString& key)
{
    return dictionary && !dictionary->objectForKey(key).isNil();
}

QMenu* submenuOf(const QAction* item)
{
    return item ? item->menu<QMenu*>() : nullptr;
}

} // namespace

ShortcutManager* ShortcutManager::sharedInstance()
{
    // Never deleted, so it stays usable while windows and menus are torn down at exit.
    static ShortcutManager* manager = new ShortcutManager;
    return manager;
}

ShortcutManager::ShortcutManager(UserDefaults* defaults)
    : _defaults(defaults)
    , _keyDict(Dictionary::create())
{
    const QString notEditable = localizedString(QStringLiteral("Localizable"),
        QStringLiteral("This set is not editable. Duplicate this set if you want to create a new set."));
    _originalMenuDict = Dictionary::create({{kMenu, _keyDict}, {kEditor, editorKeyBindingsDictionary()},
        {QStringLiteral("name"), QStringLiteral("(%1)").arg(notEditable)}});
}

UserDefaults& ShortcutManager::defaults() const
{
    // Without defaults given to the constructor, the standard ones are used.
    return _defaults ? *_defaults : UserDefaults::standardUserDefaults();
}

// Must read the menus before a set is applied to them: afterwards the items carry that set's keys
// and titles, which would be recorded as built-in. Emptying the dictionary first drops the entries
// of items that are gone.
void ShortcutManager::createDefaultMenuDictionary()
{
    _keyDict->removeAllObjects();
    if (QMenu* menu = mainMenu())
        recursiveCreateMenuDictWithMenus(menu);
    createLookupDictionaryForEditor();
}

void ShortcutManager::recursiveCreateMenuDictWithMenus(QMenu* menu)
{
    for (QAction* item : menu->actions()) {
        if (item->isSeparator())
            continue;
        // Items that open a submenu have no identifier of their own and are not recorded.
        const QString identifier = identifierForMenuItem(item);
        if (!identifier.isEmpty() && !menuItemAction(item).isEmpty()) {
            Ref<Dictionary> entry = Dictionary::create({{kTitle, menuItemTitle(item)}});
            const KeyEquivalent equivalent = menuItemKeyEquivalent(item);
            // Command-S is recorded as one sequence of two strokes: the Command mask alone, then
            // "s" with the Command mask. An item without a key gets an entry with only its title,
            // and applying that entry clears whatever key another set had given it.
            if (!equivalent.key.isEmpty()) {
                const Value mask(equivalent.modifierMask);
                Ref<Array> sequence = Array::create({Dictionary::create({{kModifiers, mask}}),
                    Dictionary::create({{kKey, equivalent.key}, {kModifiers, mask}})});
                entry->setObject(Array::create({sequence}), kKeySequences);
            }
            _keyDict->setObject(entry, identifier);
        }
        if (QMenu* submenu = submenuOf(item))
            recursiveCreateMenuDictWithMenus(submenu);
    }
}

// Sets are stored under their number as text, so set 3 is found under "3". Null means that there
// are no sets or none with this number.
Ref<Dictionary> ShortcutManager::storedSet(int number) const
{
    const Ref<Dictionary> sets = defaults().dictionaryForKey(kKeyBindingsSetsKey);
    return sets ? sets->dictionaryForKey(QString::number(number)) : nullptr;
}

void ShortcutManager::setCustomizedMenuWithNumber(int number)
{
    // Number 0 and a number with no stored set both end at the built-in menu keys. A stored set
    // without a menu part gives null instead, which leaves the items as they are.
    Ref<Dictionary> menu = _keyDict;
    if (number != 0)
        if (const Ref<Dictionary> set = storedSet(number))
            menu = set->dictionaryForKey(kMenu);
    applyMenuDictionary(menu);
    // Also for the built-in set: a hot key left from the previous set would otherwise stay
    // registered although no active set names it.
    setHotKeyWithSequence(menu);
}

void ShortcutManager::applyMenuDictionary(const Ref<Dictionary>& menuDictionary)
{
    // Cleared first, because the walk below only appends and the entries of the previous set would
    // otherwise stay active.
    _customizedMenuLookupArray.clear();
    if (QMenu* menu = mainMenu())
        recursiveApplyMenuWithDict(menu, menuDictionary);
    // The other windows' menus get the same keys and titles but add no lookups; otherwise one
    // sequence would be entered again for each window.
    _recordingLookups = false;
    for (const QPointer<QObject>& menu : _windowMenus)
        if (menu && menu != _mainMenu)
            recursiveApplyMenuWithDict(static_cast<QMenu*>(menu.data()), menuDictionary);
    _recordingLookups = true;
    createLookupDictionaryForEditor();
}

// To be called for each window's menu; null is ignored. The active set is applied again to all
// attached menus, so the new one matches the rest.
void ShortcutManager::attachWindowMenu(QMenu* menu)
{
    if (!menu)
        return;
    _windowMenus.emplace_back(menu);
    // _menuGuard is the context of the connection, so the handler is dropped with the guard and
    // cannot run on a manager that is gone.
    QObject::connect(menu, &QObject::destroyed, &_menuGuard, [this](QObject* gone) {
        // Told from the menu's destructor, before the handles to it are cleared: it is left out
        // by its address, or a closing main menu would stay the main menu and take the keys
        // with it.
        std::erase_if(_windowMenus, [gone](const QPointer<QObject>& each) { return each.isNull() || each == gone; });
        if (_mainMenu == gone)
            _mainMenu = nullptr;
        // Nothing needs to move while the main menu lives, and with no window left there is no
        // menu to take its place.
        if (_mainMenu || _windowMenus.empty())
            return;
        // The main menu's window closed: the next window's menu takes its key sequences.
        _mainMenu = _windowMenus.front();
        // Applying the set again fills the lookup array with the items of the new main menu.
        setCustomizedMenuWithNumber(int(defaults().integerForKey(kKeyBindingsSetNumberKey)));
    });
    if (!_mainMenu) {
        _mainMenu = menu;
        // The built-in set is the first window's menus as built.
        if (_keyDict->isEmpty())
            createDefaultMenuDictionary();
    }
    setCustomizedMenuWithNumber(int(defaults().integerForKey(kKeyBindingsSetNumberKey)));
}

void ShortcutManager::recursiveApplyMenuWithDict(QMenu* menu, const Ref<Dictionary>& menuDictionary)
{
    for (QAction* item : menu->actions()) {
        if (item->isSeparator())
            continue;
        const QString identifier = identifierForMenuItem(item);
        if (!identifier.isEmpty() && menuDictionary)
            applyMenuItem(item, menuDictionary->dictionaryForKey(identifier));
        // Submenus are entered even when the item that opens them has no identifier or entry.
        if (QMenu* submenu = submenuOf(item))
            recursiveApplyMenuWithDict(submenu, menuDictionary);
    }
}

// An item that the set does not name keeps its key and title. For a named item the first fitting
// Command chord becomes the native key, and every other sequence goes to the lookup and is spelt
// out in the title.
void ShortcutManager::applyMenuItem(QAction* item, const Ref<Dictionary>& customEntry)
{
    if (!customEntry)
        return;
    const Ref<Dictionary> builtInEntry = _keyDict->dictionaryForKey(identifierForMenuItem(item));
    // Key and title go back to a bare state first, so a key missing from this set disappears and
    // the key descriptions of an earlier set do not pile up in the title.
    setMenuItemKeyEquivalent(item, QString(), 0);
    const QString builtInTitle = builtInEntry ? builtInEntry->stringForKey(kTitle) : QString();
    if (!builtInTitle.isEmpty())
        setMenuItemTitle(item, builtInTitle);

    bool hasNative = false;
    QStringList descriptions;
    Ref<Array> sequences = customEntry->arrayForKey(kKeySequences);
    if (!sequences)
        sequences = Array::create();
    for (const Value& sequenceValue : *sequences) {
        const Ref<Array> sequence = sequenceValue.toArray();
        if (!sequence)
            continue;
        // One Command chord is the item's own key equivalent, handled by the menu itself.
        if (!hasNative && sequence->count() == 2) {
            const Ref<Dictionary> first = sequence->objectAtIndex(0).toDictionary();
            const Ref<Dictionary> second = sequence->objectAtIndex(1).toDictionary();
            const std::uint32_t firstModifiers
                = first ? std::uint32_t(first->objectForKey(kModifiers).toUInt64()) : 0;
            QString key = second ? second->stringForKey(kKey) : QString();
            // To be native, a sequence must start with a stroke of modifiers alone that include
            // Command, followed by a key other than the back-tab character.
            if (first && !hasValue(first, kKey) && (firstModifiers & CommandKeyMask) && !key.isEmpty()
                && key.at(0).unicode() != BackTabCharacter) {
                // The set holds the delete character where the menu item is given the backspace
                // character.
                if (key.at(0).unicode() == DeleteCharacter) {
                    key = QString(QChar(BackspaceCharacter));
                    ADVANCED_LOG("*** swap delete key");
                }
                setMenuItemKeyEquivalent(item, key, firstModifiers);
                // Read back to see whether the item took the key. If it did not, the sequence
                // falls through to the lookup and still works from there.
                if (!menuItemKeyEquivalent(item).key.isEmpty()) {
                    hasNative = true;
                    continue;
                }
            }
        }
        if (_recordingLookups)
            _customizedMenuLookupArray.push_back(MenuLookupEntry {codesForSequence(sequence, true), item});
        descriptions.append(stringFromKeySequence(sequence));
    }
    // An item "Bold" with two sequences described as A and B reads "Bold", 15 spaces, then "A ,
    // B". The native key is not among them, as its sequence has already left the loop.
    if (builtInEntry && !descriptions.isEmpty())
        setMenuItemTitle(
            item, builtInTitle + QString(15, QLatin1Char(' ')) + descriptions.join(QStringLiteral(" , ")));
}

// Makes one number per stroke: a key stroke has its character in the upper 16 bits, a modifier
// stroke has its mask. Command-S gives the Command bits, then 0x730000, since "s" is 0x73. The
// modifiers of a key stroke are not read, because the stroke before it carries them.
KeyCodes ShortcutManager::codesForSequence(const Ref<Array>& sequence, bool menuStyle)
{
    KeyCodes codes;
    if (!sequence)
        return codes;
    for (const Value& strokeValue : *sequence) {
        const Ref<Dictionary> stroke = strokeValue.toDictionary();
        if (!stroke)
            continue;
        if (hasValue(stroke, kKey)) {
            std::uint32_t unit = 0;
            // Entries recorded from the menus have "key" but no "unichar", so menu style falls
            // back to the first character of the text.
            if (hasValue(stroke, kUnichar))
                unit = std::uint32_t(stroke->objectForKey(kUnichar).toUInt64()) & 0xFFFF;
            else if (menuStyle && !stroke->stringForKey(kKey).isEmpty())
                unit = stroke->stringForKey(kKey).at(0).unicode();
            codes.push_back(unit << 16);
            continue;
        }
        // Bits outside the mask are dropped. If none remain, the stroke is logged and left out,
        // which makes the sequence shorter.
        const std::uint32_t modifiers
            = std::uint32_t(stroke->objectForKey(kModifiers).toUInt64()) & KeySequenceMachine::modifierMask;
        if (!modifiers) {
            if (menuStyle)
                ADVANCED_LOG("*** found a bogus modifier in menu.");
            else
                ADVANCED_LOG("*** found a bogus modifier in editor.");
            continue;
        }
        codes.push_back(modifiers);
    }
    return codes;
}

// Rebuilds the editor lookups for the set number in the defaults and returns the editor dictionary
// it used. A number without a stored set falls back to the built-in bindings.
Ref<Dictionary> ShortcutManager::createLookupDictionaryForEditor()
{
    const Ref<Dictionary> builtInEditor = _originalMenuDict->dictionaryForKey(kEditor);
    Ref<Dictionary> editor = builtInEditor;
    const int number = int(defaults().integerForKey(kKeyBindingsSetNumberKey));
    if (number != 0)
        if (const Ref<Dictionary> set = storedSet(number)) {
            editor = set->dictionaryForKey(kEditor);
            // A stored set without an editor part binds no editor keys at all; it does not inherit
            // the built-in ones.
            if (!editor)
                editor = Dictionary::create();
        }

    std::vector<EditorLookupEntry> contextGroup;
    std::vector<EditorLookupEntry> plainGroup;
    // Walking the built-in names means that names known only to the stored set are ignored.
    for (const auto& binding : *builtInEditor) {
        const Ref<Dictionary> entry = editor->dictionaryForKey(binding.key);
        const Ref<Array> sequences = entry ? entry->arrayForKey(kKeySequences) : nullptr;
        if (!sequences || !sequences->count())
            continue;
        // A set changes only the keys: what a binding does is always the built-in's.
        const Ref<Dictionary> builtIn = binding.value.toDictionary();
        QStringList actions;
        if (const Ref<Array> list = builtIn->arrayForKey(QStringLiteral("action")))
            for (const Value& action : *list)
                actions.append(action.toString());
        const QString context = builtIn->stringForKey(QStringLiteral("context"));
        for (const Value& sequence : *sequences) {
            // One entry per sequence: "Delete Item" of the built-in set, with three sequences,
            // gives three entries with the same action and context.
            EditorLookupEntry lookup {codesForSequence(sequence.toArray(), false), actions, context};
            (context.isEmpty() ? plainGroup : contextGroup).push_back(std::move(lookup));
        }
    }
    // Context entries first, so they win over equal plain ones.
    _customizedEditorLookupArray = std::move(contextGroup);
    _customizedEditorLookupArray.insert(
        _customizedEditorLookupArray.end(), plainGroup.begin(), plainGroup.end());
    return editor;
}

// Only the first sequence of the bring-to-front entry counts, and it needs a "code" field, as a
// character alone is not enough here. Without a hot key centre nothing happens.
void ShortcutManager::setHotKeyWithSequence(const Ref<Dictionary>& menuDictionary)
{
    if (!_hotKeyCenter)
        return;
    const Ref<Dictionary> entry
        = menuDictionary ? menuDictionary->dictionaryForKey(kBringToFrontIdentifier) : nullptr;
    const Ref<Array> sequences = entry ? entry->arrayForKey(kKeySequences) : nullptr;
    const Ref<Array> sequence
        = sequences && sequences->count() ? sequences->objectAtIndex(0).toArray() : nullptr;
    if (sequence && sequence->count() == 2) {
        const Ref<Dictionary> first = sequence->objectAtIndex(0).toDictionary();
        const Ref<Dictionary> second = sequence->objectAtIndex(1).toDictionary();
        // Two strokes mean modifiers alone, then the key with its code; a single stroke further
        // down is registered with no modifiers.
        if (first && !hasValue(first, kKey) && hasValue(second, kCode)) {
            _hotKeyCenter->setHotKeyWithCode(std::uint16_t(second->objectForKey(kCode).toUInt64()),
                std::uint32_t(first->objectForKey(kModifiers).toUInt64()), _hotKeyTarget,
                kBringToFrontAction);
            return;
        }
    } else if (sequence && sequence->count() == 1) {
        const Ref<Dictionary> only = sequence->objectAtIndex(0).toDictionary();
        if (hasValue(only, kCode)) {
            _hotKeyCenter->setHotKeyWithCode(
                std::uint16_t(only->objectForKey(kCode).toUInt64()), 0, _hotKeyTarget, kBringToFrontAction);
            return;
        }
    }
    // Reached when the set names no usable hot key: zeros and no target replace the one registered
    // before.
    _hotKeyCenter->setHotKeyWithCode(0, 0, nullptr, QString());
}

// Changes the given set in place. The menu part is compared with _keyDict, so that must be filled
// first: while it is empty, every menu entry counts as unknown and is removed.
void ShortcutManager::removeBogusEntriesFromDict(const Ref<Dictionary>& set) const
{
    if (!set)
        return;
    auto prune = [](const Ref<Dictionary>& dictionary, const Ref<Dictionary>& known) {
        int removed = 0;
        if (!dictionary)
            return removed;
        // The names are gathered first, so that the dictionary is not changed while it is being
        // walked.
        QStringList unknown;
        for (const auto& entry : *dictionary)
            if (!known || known->objectForKey(entry.key).isNil())
                unknown.append(entry.key);
        for (const QString& key : unknown) {
            dictionary->removeObjectForKey(key);
            ++removed;
        }
        return removed;
    };
    if (const int removed = prune(set->dictionaryForKey(kMenu), _keyDict))
        ADVANCED_LOG("*** Remove bogus menu entries. (%d)", removed);
    if (const int removed
        = prune(set->dictionaryForKey(kEditor), _originalMenuDict->dictionaryForKey(kEditor)))
        ADVANCED_LOG("*** Remove bogus editor shortcuts. (%d)", removed);
}

// Searches the main menu depth first and returns the first item whose target, action and tag all
// match. An item is tested before its submenu is entered; null means no match or no main menu.
QAction* ShortcutManager::getIDofMenuItem(Responder* target, const QString& action, int tag) const
{
    // Held in a std::function, so that the lambda can call itself by name for submenus.
    std::function<QAction*(QMenu*)> find = [&](QMenu* menu) -> QAction* {
        for (QAction* item : menu->actions()) {
            if (!item->isSeparator() && menuItemTarget(item) == target && menuItemAction(item) == action
                && menuItemTag(item) == tag)
                return item;
            if (QMenu* submenu = submenuOf(item))
                if (QAction* found = find(submenu))
                    return found;
        }
        return nullptr;
    };
    QMenu* const menu = mainMenu();
    return menu ? find(menu) : nullptr;
}

} // namespace ziv
