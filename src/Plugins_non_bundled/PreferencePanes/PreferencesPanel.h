// The Preferences window: the nine panes as a grid of large buttons and a row of small ones, the
// selected pane's view in between, and OK (write the changed groups and announce them), Cancel
// (reload every pane from the user defaults) and Revert to default (the selected pane takes its
// group's registered values).
#pragma once

#include "app/PreferencesWindowHost.h"
#include "platform/values/Dictionary.h"

#include <QIcon>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace ziv {

class ApplicationDefaults;
class KeySnooper;
class PreferencePane;
class ShortcutManager;
class UserDefaults;

class PreferencesPanel : public PreferencesWindowHost {
public:
    struct PaneRecord {
        QString name;
        QString tooltip;
        QIcon icon;
        QString order;
        std::unique_ptr<PreferencePane> object;
        // The pane's top view once the pane has been shown; its presence marks the pane as made.
        QWidget* pane = nullptr;
    };

    // The panel made first; null before.
    static PreferencesPanel* sharedInstance();

    // A second panel logs and stays empty: it has no window and no panes.
    explicit PreferencesPanel(ApplicationDefaults& defaults, ShortcutManager* shortcuts = nullptr);
    ~PreferencesPanel() override;
    PreferencesPanel(const PreferencesPanel&) = delete;
    PreferencesPanel& operator=(const PreferencesPanel&) = delete;

    const std::vector<PaneRecord>& panes() const { return _preferencePanes; }
    QWidget* window() const { return WIN_preference; }

    // ---- For the application delegate ----
    QStringList paneNames() const override;
    void showPreferences() override { show(); }
    void selectPreferencePane(int tag) override { selectPanel(tag); }
    void openKeyboardShortcutsList() override;
    void show();
    // Shows the pane with that index; another index does nothing.
    void selectPanel(int tag);
    void showPaneListButtons();

    // ---- The window's buttons ----
    void writeToPrefs();
    void cancel();
    void revertToDefault();

    // ---- For the panes ----
    UserDefaults& defaults() const;
    ApplicationDefaults& applicationDefaults() const { return _applicationDefaults; }
    Ref<Dictionary> defaultDictionaryForName(const QString& group) const;
    const Ref<Dictionary>& changedAttributesDictionary() const { return _changedAttributesDictionary; }
    void markChanged(const QString& group);
    void i_am_ok();
    // The view now shown: a pane's top view or the pane list.
    QWidget* selectedPanel() const { return _selectedPaneView; }
    PreferencePane* selectedPane() const { return _selectedPane; }
    void setCustomizedMenuWithNumber(int number);
    Ref<Dictionary> defaultMenuDictionary() const;
    ShortcutManager* shortcutManager() const { return _shortcuts; }
    // While the shortcut sheet records, every key event of the program goes to the snooper
    // (null ends it). The program hands this to its application object.
    void setSnooperHandler(std::function<void(KeySnooper*)> handler) { _snooperHandler = std::move(handler); }
    void setSnooper(KeySnooper* snooper)
    {
        if (_snooperHandler)
            _snooperHandler(snooper);
    }

    // ---- For tests and the screenshots ----
    QPushButton* okButton() const { return BTN_OK; }
    QPushButton* cancelButton() const { return BTN_cancel; }
    QPushButton* revertButton() const { return BTN_revert; }
    QButtonGroup* paneButtons() const { return MTX_pane_buttons; }
    QButtonGroup* paneToolbarButtons() const { return MTX_pane_toolbar_buttons; }
    // The text saying why OK stored nothing; empty when nothing was refused.
    QString problemMessage() const;

private:
    void doInitialization();
    void makeWindow();
    void placeView(QWidget* view);
    void showProblem(const QString& message);

    ApplicationDefaults& _applicationDefaults;
    ShortcutManager* _shortcuts;
    Ref<Dictionary> _changedAttributesDictionary;
    std::vector<PaneRecord> _preferencePanes;
    std::function<void(KeySnooper*)> _snooperHandler;
    QWidget* _selectedPaneView = nullptr;
    PreferencePane* _selectedPane = nullptr;

    QPointer<QWidget> WIN_preference;
    QButtonGroup* MTX_pane_buttons = nullptr;
    QButtonGroup* MTX_pane_toolbar_buttons = nullptr;
    QWidget* VIEW_pane_buttons = nullptr;
    QWidget* _toolbar = nullptr;
    QWidget* _content = nullptr;
    QVBoxLayout* _contentLayout = nullptr;
    QLabel* _problem = nullptr;
    QPushButton* BTN_OK = nullptr;
    QPushButton* BTN_cancel = nullptr;
    QPushButton* BTN_revert = nullptr;
};

} // namespace ziv
