/*
 * Ties a set of checkboxes to boolean preferences through a stored field for each key. Loading
 * fills the fields, synchronizing shows them, a click updates one, and writing stores them all.
 */
#include "Plugins_non_bundled/PreferencePanes/SwitchFields.h"

#include "Plugins_non_bundled/PreferencePanes/PreferenceControls.h"
#include "Plugins_non_bundled/PreferencePanes/PreferencePane.h"
#include "platform/services/UserDefaults.h"

#include <QCheckBox>
#include <QLayout>

namespace ziv {

void SwitchFields::make(const std::vector<SwitchEntry>& entries, QLayout* layout, QWidget* parent,
    const std::function<void(const QString& key)>& action)
{
    for (const SwitchEntry& entry : entries) {
        const QString key = QString::fromLatin1(entry.key);
        QCheckBox* box = makeSwitch(entry.control, QObject::tr(entry.title), parent);
        _keys.push_back(key);
        // Off until load supplies the real value.
        _fields.insert(key, false);
        _controls.insert(key, box);
        if (layout)
            layout->addWidget(box);
        // The lambda keeps a pointer to this object, which must therefore outlive clicks on the
        // box. Qt emits clicked for user action but not for setChecked, so synchronize does not
        // run the action.
        QObject::connect(box, &QCheckBox::clicked, box, [this, key, box, action](bool on) {
            _fields.insert(key, on);
            box->setChecked(on);
            // Runs after the field is updated, so the callback already reads the new state.
            if (action)
                action(key);
        });
    }
}

void SwitchFields::load(const PreferenceSource& source)
{
    for (const QString& key : _keys)
        _fields.insert(key, source.boolForKey(key));
}

void SwitchFields::synchronize() const
{
    for (const QString& key : _keys)
        if (QCheckBox* box = _controls.value(key))
            box->setChecked(_fields.value(key));
}

void SwitchFields::write(UserDefaults& defaults) const
{
    for (const QString& key : _keys)
        defaults.setBool(_fields.value(key), key);
}

} // namespace ziv
