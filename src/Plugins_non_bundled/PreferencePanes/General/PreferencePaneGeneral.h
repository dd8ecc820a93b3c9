// The "general" group: what a launch opens.
#pragma once

#include "Plugins_non_bundled/PreferencePanes/PreferencePane.h"

class QCheckBox;

namespace ziv {

// The switches are the view and the bools are the values: loading and saving touch only the bools,
// so neither needs the view.
class PreferencePaneGeneral : public PreferencePane {
public:
    QString className() const override { return QStringLiteral("PreferencePaneGeneral"); }
    QString groupName() const override { return QStringLiteral("general"); }
    MenuRecord nameAndOrderForMenu() const override;
    void synchronizeToDefaults() override;

    void changeFileOpenStatus();

protected:
    QWidget* makeView() override;
    void loadPreferencesWithDictionary(const PreferenceSource& source) override;
    void writeValues(UserDefaults& defaults) override;

private:
    QCheckBox* SWT_createUntitledDoc = nullptr;
    QCheckBox* SWT_openSavedDoc = nullptr;
    // Both are true only until `loadPreferencesWithDictionary` overwrites them with what the
    // source answers.
    bool _createUntitledDoc = true;
    bool _openSavedDoc = true;
};

} // namespace ziv
