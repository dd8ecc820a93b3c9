// What every pane of the Preferences window does: it keeps its group of preferences in fields,
// shows them in its controls, and writes them into the user defaults only on OK and only when
// its group was marked changed since the last OK or Cancel.
#pragma once

#include "platform/values/Dictionary.h"
#include "platform/values/Value.h"

#include <QIcon>
#include <QString>

class QWidget;

namespace ziv {

class PreferencesPanel;
class UserDefaults;

// Where a pane loads its values from: the user defaults themselves, or the registered values
// of its group (Revert to default), which some panes treat differently.
class PreferenceSource {
public:
    explicit PreferenceSource(const UserDefaults& defaults)
        : _defaults(&defaults)
    {
    }
    explicit PreferenceSource(Ref<Dictionary> group)
        : _group(std::move(group))
    {
    }
    Value objectForKey(const QString& key) const;
    bool boolForKey(const QString& key) const { return objectForKey(key).toBool(); }
    int intForKey(const QString& key) const { return objectForKey(key).toInt(); }
    double doubleForKey(const QString& key) const { return objectForKey(key).toDouble(); }
    QString stringForKey(const QString& key) const;
    // True for the registered values of a group, never for the user defaults.
    bool isGroupDictionary() const { return _group != nullptr; }

private:
    const UserDefaults* _defaults = nullptr;
    Ref<Dictionary> _group;
};

class PreferencePane {
public:
    struct MenuRecord {
        QString name;
        QString tooltip;
        QIcon icon;
        QString order;
    };

    virtual ~PreferencePane();

    // The class name: it names the pane's string table ("<class>Localizable") and its icon.
    virtual QString className() const = 0;
    // The preference group the pane owns.
    virtual QString groupName() const = 0;
    virtual MenuRecord nameAndOrderForMenu() const = 0;

    // Sent every time the pane is selected. Builds the view and loads the values on the first
    // call only; answers the pane's top view.
    virtual QWidget* initWithPanel(PreferencesPanel* panel);
    void loadPrefs();
    // Pushes the fields into the controls; writes nothing.
    virtual void synchronizeToDefaults() = 0;
    virtual void revertToDefault();
    void writeToPrefs();
    // A text saying why the values cannot be stored as they stand; empty when they can. OK stores
    // nothing while any shown pane answers one.
    virtual QString validationProblem() const { return {}; }

    // Enables OK and marks the group changed.
    void enableOkButton();
    QWidget* topView() const { return VIEW_general; }

protected:
    // The pane's controls, made once ("the nib").
    virtual QWidget* makeView() = 0;
    // Fills the fields; controls are not touched.
    virtual void loadPreferencesWithDictionary(const PreferenceSource& source) = 0;
    // Writes every key of the pane; called only when the group is marked.
    virtual void writeValues(UserDefaults& defaults) = 0;
    // After the first load and synchronization (the panes that set up more views).
    virtual void didLoadView() { }

    UserDefaults& defaults() const;
    bool isMarked() const;
    // The localized title of the pane: the key looked up in the pane's string table, the key
    // itself when the table has no entry.
    static MenuRecord makeRecord(
        const QString& table, const QString& titleKey, const QString& order, const QString& iconName);

    PreferencesPanel* _thePreference = nullptr;
    QWidget* VIEW_general = nullptr;
};

} // namespace ziv
