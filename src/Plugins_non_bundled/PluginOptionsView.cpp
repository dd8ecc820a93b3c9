/*
 * Builds a widget for each entry of a plug-in's option list and passes the user's changes back by
 * option key. The constructor makes the controls but gives them no state, so refresh() has to run
 * before they show the plug-in's options. Widgets are tied to entries twice: by position for
 * refresh() and by object name for controlForKey(). While refresh() writes into the widgets,
 * _refreshing keeps the handlers from reporting those writes as edits.
 */
#include "Plugins_non_bundled/PluginOptionsView.h"

#include "Plugins_non_bundled/DocumentImportExportBase.h"
#include "platform/services/StringTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ziv {

PluginOptionsView::PluginOptionsView(DocumentPluginWithOptions& plugin, QWidget* parent)
    : QWidget(parent)
    , _plugin(plugin)
{
    setObjectName(QStringLiteral("VIEW_accessory"));
    const QString table = plugin.localizableTable();
    auto text = [&table](const QString& key) { return localizedString(table, key); };
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    column->addLayout(form);
    for (const PluginOptionControl& control : plugin.optionControls()) {
        QWidget* widget = nullptr;
        switch (control.kind) {
        case PluginOptionControl::Kind::Switch: {
            auto* box = new QCheckBox(text(control.title));
            // The key is copied into the handler because the handler outlives this loop. toggled
            // also fires when code sets the box, hence the check of _refreshing.
            connect(box, &QCheckBox::toggled, this, [this, key = control.key](bool on) {
                if (!_refreshing)
                    _plugin.parameterDidChange(key, Value(on));
            });
            form->addRow(box);
            widget = box;
            break;
        }
        case PluginOptionControl::Kind::PopUp: {
            auto* popUp = new QComboBox;
            // A pop-up stores its values as texts when textValues is filled, otherwise as the
            // integers paired with the entries. Text entries show their titles unlocalized, and an
            // entry beyond the end of textValues gets a null string: with three entries and two
            // texts, the third carries no text.
            const bool byText = !control.textValues.empty();
            for (size_t i = 0; i < control.entries.size(); ++i) {
                if (byText)
                    popUp->addItem(control.entries[i].first, i < control.textValues.size() ? control.textValues[i] : QString());
                else
                    popUp->addItem(text(control.entries[i].first), control.entries[i].second);
            }
            connect(popUp, &QComboBox::activated, this, [this, popUp, byText, key = control.key](int index) {
                if (!_refreshing)
                    _plugin.parameterDidChange(
                        key, byText ? Value(popUp->itemData(index).toString()) : Value(popUp->itemData(index).toInt()));
            });
            form->addRow(text(control.title), popUp);
            widget = popUp;
            break;
        }
        case PluginOptionControl::Kind::Text: {
            auto* field = new QLineEdit;
            connect(field, &QLineEdit::textEdited, this, [this, key = control.key](const QString& value) {
                if (!_refreshing)
                    _plugin.parameterDidChange(key, Value(value));
            });
            form->addRow(text(control.title), field);
            widget = field;
            break;
        }
        case PluginOptionControl::Kind::Number: {
            auto* number = new QSpinBox;
            // The range is set before the handler is connected: with a minimum of 5, a new spin
            // box moves from 0 to 5, which must not reach the plug-in as an edit.
            number->setRange(control.minimum, control.maximum);
            connect(number, &QSpinBox::valueChanged, this, [this, key = control.key](int value) {
                if (!_refreshing)
                    _plugin.parameterDidChange(key, Value(value));
            });
            form->addRow(text(control.title), number);
            widget = number;
            break;
        }
        }
        widget->setObjectName(control.key);
        _controls.push_back(widget);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (plugin.hasRevertButton()) {
        _revertToDefault = new QPushButton(text(QStringLiteral("Revert To Default")));
        _revertToDefault->setObjectName(QStringLiteral("BTN_revert_to_default"));
        connect(_revertToDefault, &QPushButton::clicked, this, [this] { _plugin.changeDefaults(0); });
        buttons->addWidget(_revertToDefault);
    }
    _saveAsDefault = new QPushButton(text(QStringLiteral("Save As Default")));
    _saveAsDefault->setObjectName(QStringLiteral("BTN_save_as_default"));
    connect(_saveAsDefault, &QPushButton::clicked, this, [this] { _plugin.changeDefaults(1); });
    buttons->addWidget(_saveAsDefault);
    column->addLayout(buttons);
}

// Compares the object names set in the constructor; the first match wins, and an unknown key gives
// null.
QWidget* PluginOptionsView::controlForKey(const QString& key) const
{
    for (QWidget* control : _controls)
        if (control->objectName() == key)
            return control;
    return nullptr;
}

void PluginOptionsView::refresh()
{
    _refreshing = true;
    const auto& controls = _plugin.optionControls();
    // Entry i belongs to widget i, so the plug-in's list must keep the order it had when the view
    // was built.
    for (size_t i = 0; i < controls.size() && i < _controls.size(); ++i) {
        const PluginOptionControl& control = controls[i];
        const Value state = _plugin.controlState(control.key);
        QWidget* widget = _controls[i];
        const QSignalBlocker blocker(widget);
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            box->setChecked(state.toBool());
        } else if (auto* popUp = qobject_cast<QComboBox*>(widget)) {
            // The lookup uses the type that was stored with the entries, int or string. A state
            // that matches no entry shows the first one, while the plug-in keeps its own value
            // until the user picks.
            const int index = control.textValues.empty() ? popUp->findData(state.toInt()) : popUp->findData(state.toString());
            popUp->setCurrentIndex(index >= 0 ? index : 0);
        } else if (auto* number = qobject_cast<QSpinBox*>(widget)) {
            number->setValue(state.toInt());
        } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            // setText would move the cursor to the end, so a field that already holds the text is
            // left alone and typing can go on in the middle of it.
            if (field->text() != state.toString())
                field->setText(state.toString());
        }
        widget->setEnabled(_plugin.isControlEnabled(control));
    }
    _saveAsDefault->setEnabled(_plugin.isSaveAsDefaultEnabled());
    _refreshing = false;
}

} // namespace ziv
