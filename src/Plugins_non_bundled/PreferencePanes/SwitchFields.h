// The on/off preferences of a pane that need nothing beyond their switch: one boolean field per
// key, shown by a checkbox named after the control, read and written as booleans.
#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QLayout;
class QWidget;

namespace ziv {

class PreferenceSource;
class UserDefaults;

struct SwitchEntry {
    const char* key;
    const char* control;
    const char* title;
};

class SwitchFields {
public:
    // Makes the checkboxes of the entries into the layout; a click sets the field and then runs
    // the action with the key.
    void make(const std::vector<SwitchEntry>& entries, QLayout* layout, QWidget* parent,
        const std::function<void(const QString& key)>& action);
    void load(const PreferenceSource& source);
    void synchronize() const;
    void write(UserDefaults& defaults) const;

    bool field(const QString& key) const { return _fields.value(key); }
    void setField(const QString& key, bool on) { _fields.insert(key, on); }
    QCheckBox* control(const QString& key) const { return _controls.value(key); }

private:
    std::vector<QString> _keys;
    QHash<QString, bool> _fields;
    QHash<QString, QCheckBox*> _controls;
};

} // namespace ziv
