// The key bindings: the built-in set (the main menu's key equivalents and titles as built, plus
// the built-in editor table), applying a set to the running program (menu key equivalents and
// titles, the two lookup tables the key-sequence machine reads, the global hot key), and finding
// main-menu items by target, action and tag.
//
// A set is {"name", "menu": {menu-item identifier: {"title", "key sequences"?}}, "editor":
// {binding name: {"key sequences"?, "action": [names], "context"?}}}; a sequence is an array of
// strokes, {"modifiers"} or {"key", "unichar"?, "code"?, "modifiers"?}. User sets live in the
// defaults under "global.keyBindingsSets" as {set number as text: set}; the active number is
// "global.keyBindingsSetNumber", 0 being the built-in set.
#pragma once

#include "app/KeySequenceMachine.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QMenu>
#include <QPointer>
#include <QString>

#include <vector>

namespace ziv {

class HotKeyCenter;
class Responder;
class UserDefaults;

inline const QString kKeyBindingsSetsKey = QStringLiteral("global.keyBindingsSets");
inline const QString kKeyBindingsSetNumberKey = QStringLiteral("global.keyBindingsSetNumber");
// The menu item that brings ZiV to the front, the global hot key's command.
inline const QString kBringToFrontIdentifier = QStringLiteral("[bringQURtoFront:] [ApplicationDelegate] [0]");
inline const QString kBringToFrontAction = QStringLiteral("bringQURtoFront:");

class ShortcutManager {
public:
    // The program's one manager (on the standard defaults).
    static ShortcutManager* sharedInstance();

    // The defaults the sets are read from; null for the standard ones.
    explicit ShortcutManager(UserDefaults* defaults = nullptr);
    ShortcutManager(const ShortcutManager&) = delete;
    ShortcutManager& operator=(const ShortcutManager&) = delete;

    // The main menu: a menu whose items are the menus of the menu bar. Not owned.
    void setMainMenu(QMenu* mainMenu) { _mainMenu = mainMenu; }
    QMenu* mainMenu() const { return static_cast<QMenu*>(_mainMenu.data()); }
    // Every document window has a menu bar of its own: each is attached as it is made and shows
    // the active set's keys. The first attached (while it lives) is the main menu, whose items
    // the built-in set is read from and the key sequences fire. Not owned.
    void attachWindowMenu(QMenu* menu);
    // Where the hot key is registered and whom it brings to front (the application delegate).
    void setHotKeyCenter(HotKeyCenter* center) { _hotKeyCenter = center; }
    void setHotKeyTarget(Responder* target) { _hotKeyTarget = target; }

    // The built-in set {"menu", "editor", "name"}.
    const Ref<Dictionary>& defaultMenuDictionary() const { return _originalMenuDict; }
    const std::vector<MenuLookupEntry>& customizedMenuLookupArray() const
    {
        return _customizedMenuLookupArray;
    }
    const std::vector<EditorLookupEntry>& customizedEditorLookupArray() const
    {
        return _customizedEditorLookupArray;
    }

    // Captures the built-in set from the main menu as it stands and rebuilds the editor table;
    // once at launch, before any set is applied.
    void createDefaultMenuDictionary();
    // Makes a set active: 0 the built-in one; a number without a stored set also gives the
    // built-in bindings.
    void setCustomizedMenuWithNumber(int number);
    // Applies a set's "menu" dictionary to the main menu, then rebuilds the editor table.
    void applyMenuDictionary(const Ref<Dictionary>& menuDictionary);
    // Registers the hot key named in a "menu" dictionary, or removes the registered one.
    void setHotKeyWithSequence(const Ref<Dictionary>& menuDictionary);
    // Rebuilds the editor table for the active set number; answers the editor dictionary used.
    Ref<Dictionary> createLookupDictionaryForEditor();
    // Removes from a set the menu identifiers and editor names the built-in set lacks.
    void removeBogusEntriesFromDict(const Ref<Dictionary>& set) const;

    // A fresh built-in editor table (73 bindings).
    static Ref<Dictionary> editorKeyBindingsDictionary();
    // One editor entry from sequences of strokes {"unichar"?, "modifiers"?}; the action a name or
    // an array of names.
    static Ref<Dictionary> keyBindingDictionaryWithModifiersAndkeys(
        const Ref<Array>& sequences, const Value& action, const QString& context = QString());

    // The first main-menu item (depth first, an item before its submenu) with that target, action
    // and tag; null when none.
    QAction* getIDofMenuItem(Responder* target, const QString& action, int tag) const;

    // The lookup codes of one sequence: modifier strokes masked (a stroke left with no modifier is
    // dropped), key strokes as their character shifted by 16. `menuStyle` takes a key stroke's
    // character from "key" when it has no "unichar", as menu sequences may.
    static KeyCodes codesForSequence(const Ref<Array>& sequence, bool menuStyle);

private:
    void recursiveCreateMenuDictWithMenus(QMenu* menu);
    void recursiveApplyMenuWithDict(QMenu* menu, const Ref<Dictionary>& menuDictionary);
    void applyMenuItem(QAction* item, const Ref<Dictionary>& customEntry);
    Ref<Dictionary> storedSet(int number) const;
    UserDefaults& defaults() const;

    UserDefaults* _defaults;
    // Held as objects: a menu tells of its end from its destructor, when it is a menu no more
    // and the handles to it are not yet cleared; there it is compared, never cast or read.
    QPointer<QObject> _mainMenu;
    std::vector<QPointer<QObject>> _windowMenus;
    // The lookups are recorded for the main menu's items only.
    bool _recordingLookups = true;
    QObject _menuGuard;
    HotKeyCenter* _hotKeyCenter = nullptr;
    Responder* _hotKeyTarget = nullptr;

    Ref<Dictionary> _keyDict; // built-in menu dictionary
    Ref<Dictionary> _originalMenuDict; // {"menu": _keyDict, "editor", "name"}
    std::vector<MenuLookupEntry> _customizedMenuLookupArray;
    std::vector<EditorLookupEntry> _customizedEditorLookupArray;
};

} // namespace ziv
