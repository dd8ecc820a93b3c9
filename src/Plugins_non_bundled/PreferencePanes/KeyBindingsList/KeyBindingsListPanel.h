// A read-only window listing every shortcut of a key-binding set, the menus in one view and the
// editor actions in the other. Any set can be listed without changing the active one, and the
// list can be turned into a new outline document.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QPointer>

class QButtonGroup;
class QComboBox;
class QTimer;
class QTreeWidget;
class QWidget;

namespace ziv {

class ApplicationDefaults;
class DocumentWindow;
class ShortcutManager;
class ZivDocumentController;

class KeyBindingsListPanel {
public:
    // The panel made first; null before.
    static KeyBindingsListPanel* sharedInstance();

    // A second panel logs and stays without window.
    KeyBindingsListPanel(
        ApplicationDefaults& defaults, ShortcutManager* shortcuts, ZivDocumentController* documents);
    ~KeyBindingsListPanel();
    KeyBindingsListPanel(const KeyBindingsListPanel&) = delete;
    KeyBindingsListPanel& operator=(const KeyBindingsListPanel&) = delete;

    QWidget* window() const { return WIN_panel; }
    // Closes the window when it is visible, else shows it.
    void toggle();
    void show();
    // The active set's number again, and the user sets, from the preferences snapshot.
    void loadPrefs();
    void loadKeyBindingsSetForNumber();
    void synchronizeToDefaults();
    void loadKeyBindingsSet(int number);
    // Segment 0 the menus, 1 the editor actions.
    void selectType();
    void expandAll();
    void collapseAll();
    // A new document of the listed set: one row per command with its shortcuts in the value column.
    DocumentWindow* dumpCurrentKeyBindings();
    // The document the dump hands to the new document.
    Ref<Dictionary> dumpDictionary() const;

    int keyBindingsNumber() const { return _keyBindingsNumber; }
    const Ref<Dictionary>& currentKeyBindingsSet() const { return _currentKeyBindingsSet; }
    QComboBox* setsPopUp() const { return PUB_sets; }
    QButtonGroup* selector() const { return SGMNTC_selector; }
    QTreeWidget* outline() const { return OLV_key_bindings; }

private:
    void makeWindow();
    Ref<Dictionary> builtInSet() const;

    ApplicationDefaults& _applicationDefaults;
    ShortcutManager* _shortcuts;
    ZivDocumentController* _documents;
    QPointer<QWidget> WIN_panel;
    QComboBox* PUB_sets = nullptr;
    QButtonGroup* SGMNTC_selector = nullptr;
    QTreeWidget* OLV_key_bindings = nullptr;
    QTimer* _delayedSelect = nullptr;
    int _keyBindingsNumber = 0;
    Ref<Dictionary> _keyBindingsSets;
    Ref<Dictionary> _currentKeyBindingsSet;
    Ref<Array> _editorMenuList;
};

} // namespace ziv
