// The "key bindings" group: sets of shortcuts for every menu command and editor action. The
// built-in set cannot be changed; user sets are made by duplicating a set or importing a set
// file, and get shortcuts recorded keystroke by keystroke while the shortcut sheet is open.
#pragma once

#include "Plugins_non_bundled/PreferencePanes/PreferencePane.h"
#include "app/Application.h"
#include "platform/values/Array.h"

#include <QMenu>
#include <QPointer>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace ziv {

class PreferencePaneKeyBindings : public PreferencePane, public KeySnooper {
public:
    PreferencePaneKeyBindings();
    ~PreferencePaneKeyBindings() override;

    QString className() const override { return QStringLiteral("PreferencePaneKeyBindings"); }
    QString groupName() const override { return QStringLiteral("key bindings"); }
    MenuRecord nameAndOrderForMenu() const override;
    QWidget* initWithPanel(PreferencesPanel* panel) override;
    void synchronizeToDefaults() override;
    void revertToDefault() override;

    // ---- Actions ----
    void loadKeyBindingsSet(int number);
    void duplicateKeyBindingsSet();
    void closeSetNameSheet(int returnCode);
    void removeKeyBindingsSet();
    void exportSet();
    void importSet();
    // Adds the sets in the files (a set dictionary each); answers how many were read.
    int importSetsFromFiles(const QStringList& paths);
    bool exportSetToFile(const QString& path) const;
    void showPopupButtonToEdit();
    void showKeyConfigurationSheet();
    void flushTextFieldForShortCut();
    void closeKeyConfigurationSheet(int returnCode);
    void removeShortcutAtIndex(int index);
    void loadKeyBindingsSetForNumber();
    // The keys (menu item identifiers or action names) of the entries bound to the sequence.
    QStringList getConflictedMenuItemsForShortcut(const Ref<Array>& sequence) const;

    // KeySnooper: every key event while the shortcut sheet is open.
    void keyEventWithType(
        int type, const QString& characters, std::uint16_t keyCode, std::uint32_t modifierFlags) override;

    // ---- State, for the list panel and tests ----
    int keyBindingsNumber() const { return _keyBindingsNumber; }
    const Ref<Dictionary>& keyBindingsSets() const { return _keyBindingsSets; }
    const Ref<Dictionary>& currentKeyBindingsSet() const { return _currentKeyBindingsSet; }
    const Ref<Array>& recordedStrokes() const { return _keyCodesArray; }
    QComboBox* setsPopUp() const { return PUB_sets; }
    QTabWidget* tabs() const { return TABV_outlines; }
    QTreeWidget* menuOutline() const { return OLV_menu_key_bindings; }
    QTreeWidget* editorOutline() const { return OLV_editor_key_bindings; }
    QDialog* keyConfigurator() const { return WIN_key_configurator; }
    QDialog* setNameSheet() const { return WIN_set_name; }
    QMenu* editMenu() const { return _editMenu; }
    QLineEdit* shortcutField() const { return TEXT_key_configurator; }
    QLabel* conflictField() const { return TEXT_kb_conflict; }
    QPushButton* shortcutOKButton() const { return BTN_key_configurator_OK; }
    // The alert last shown ("title\nmessage"); empty when none.
    const QString& lastAlert() const { return _lastAlert; }

protected:
    QWidget* makeView() override;
    void loadPreferencesWithDictionary(const PreferenceSource& source) override;
    void writeValues(UserDefaults& defaults) override;

private:
    Ref<Dictionary> builtInSet() const;
    bool menuTabShown() const;
    QTreeWidget* visibleOutline() const;
    // The key of the selected row of the visible outline and the set's entry for it.
    QString selectedKey() const;
    QString selectedMenuAction() const;
    Ref<Dictionary> entryForSelectedRow() const;
    void reloadOutlines();
    void fillMenuOutline();
    void fillEditorOutline();
    void refreshKeyColumn();
    QString keyText(const QString& key, bool menu) const;
    void alert(const QString& title, const QString& message);
    void markChanged();
    int newSetNumber(int offset) const;

    QComboBox* PUB_sets = nullptr;
    QPushButton* BTN_kb_del_set = nullptr;
    QPushButton* BTN_kb_export_set = nullptr;
    QTabWidget* TABV_outlines = nullptr;
    QTreeWidget* OLV_menu_key_bindings = nullptr;
    QTreeWidget* OLV_editor_key_bindings = nullptr;
    QDialog* WIN_set_name = nullptr;
    QLineEdit* TEXT_set_name = nullptr;
    QPushButton* BTN_set_name_OK = nullptr;
    QDialog* WIN_key_configurator = nullptr;
    QLineEdit* TEXT_key_configurator = nullptr;
    QPushButton* BTN_key_configurator_OK = nullptr;
    QPushButton* BTN_key_configurator_clear = nullptr;
    QLabel* TEXT_kb_conflict = nullptr;
    QPointer<QMenu> _editMenu;

    int _keyBindingsNumber = 0;
    Ref<Dictionary> _keyBindingsSets;
    Ref<Dictionary> _currentKeyBindingsSet;
    Ref<Array> _editorMenuList;
    Ref<Array> _keyCodesArray;
    bool _shouldSendModifiers = false;
    bool _reloading = false;
    bool _recording = false;
    QString _lastAlert;
};

} // namespace ziv
