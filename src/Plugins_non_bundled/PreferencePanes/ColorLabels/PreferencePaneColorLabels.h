// The "color labels" group: the names and colours of the labels an item can carry. Entries are
// renamed and recoloured, never added, removed or reordered.
#pragma once

#include "Plugins_non_bundled/PreferencePanes/PreferencePane.h"
#include "platform/values/Array.h"

class QLineEdit;
class QListWidget;

namespace ziv {

class ColorWell;

class PreferencePaneColorLabels : public PreferencePane {
public:
    QString className() const override { return QStringLiteral("PreferencePaneColorLabels"); }
    QString groupName() const override { return QStringLiteral("color labels"); }
    MenuRecord nameAndOrderForMenu() const override;
    void synchronizeToDefaults() override;

    void selectLabel();
    void setLabelTitle();
    void setLabelColor();

    const Ref<Array>& labelArray() const { return _labelArray; }

protected:
    QWidget* makeView() override;
    void loadPreferencesWithDictionary(const PreferenceSource& source) override;
    void writeValues(UserDefaults& defaults) override;

private:
    void reloadColumn();

    QListWidget* BRWS_label = nullptr;
    QLineEdit* TEXT_label = nullptr;
    ColorWell* CW_label = nullptr;
    Ref<Array> _labelArray;
    Ref<Dictionary> _selectedLabelDict;
};

} // namespace ziv
