/*
 * Base behaviour of the preference panes. Values move from a source into the pane's fields, from
 * the fields into the controls, and on OK from the fields into the user defaults. The panel passed
 * to initWithPanel supplies the defaults and the dictionary of changed groups, which decides
 * whether a pane writes at all.
 */
#include "Plugins_non_bundled/PreferencePanes/PreferencePane.h"

#include "Plugins_non_bundled/PreferencePanes/PreferenceControls.h"
#include "Plugins_non_bundled/PreferencePanes/PreferencesPanel.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserDefaults.h"

#include <QWidget>

namespace ziv {

// A group dictionary takes precedence over the defaults pointer; with neither set the answer is a
// nil Value.
Value PreferenceSource::objectForKey(const QString& key) const
{
    if (_group)
        return _group->objectForKey(key);
    return _defaults ? _defaults->objectForKey(key) : Value();
}

QString PreferenceSource::stringForKey(const QString& key) const
{
    // A value of another type, such as a number, gives an empty string and is not converted.
    const Value value = objectForKey(key);
    return value.isString() ? value.toString() : QString();
}

PreferencePane::~PreferencePane() = default;

QWidget* PreferencePane::initWithPanel(PreferencesPanel* panel)
{
    _thePreference = panel;
    if (!VIEW_general) {
        // The order matters: loadPrefs fills the fields that synchronizeToDefaults then shows in
        // the controls makeView built.
        VIEW_general = makeView();
        loadPrefs();
        synchronizeToDefaults();
        didLoadView();
    }
    return VIEW_general;
}

void PreferencePane::loadPrefs()
{
    loadPreferencesWithDictionary(PreferenceSource(defaults()));
}

void PreferencePane::revertToDefault()
{
    if (!_thePreference)
        return;
    loadPreferencesWithDictionary(PreferenceSource(_thePreference->defaultDictionaryForName(groupName())));
    synchronizeToDefaults();
    _thePreference->markChanged(groupName());
}

void PreferencePane::writeToPrefs()
{
    // The panel calls this on every pane that has been shown, so the mark keeps untouched groups
    // from being written.
    if (isMarked())
        writeValues(defaults());
}

void PreferencePane::enableOkButton()
{
    if (!_thePreference)
        return;
    _thePreference->i_am_ok();
    _thePreference->markChanged(groupName());
}

UserDefaults& PreferencePane::defaults() const
{
    return _thePreference ? _thePreference->defaults() : UserDefaults::standardUserDefaults();
}

bool PreferencePane::isMarked() const
{
    return _thePreference
        && !_thePreference->changedAttributesDictionary()->objectForKey(groupName()).isNil();
}

PreferencePane::MenuRecord PreferencePane::makeRecord(
    const QString& table, const QString& titleKey, const QString& order, const QString& iconName)
{
    QString title = localizedString(table, titleKey);
    if (title.isEmpty())
        title = titleKey;
    return {title, title, paneIcon(iconName), order};
}

} // namespace ziv
