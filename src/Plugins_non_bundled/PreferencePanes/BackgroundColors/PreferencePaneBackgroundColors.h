// The "background colors" group: the named favourite background colours that the colour menus
// and palettes offer. Entries are renamed and recoloured, never added, removed or reordered.
#pragma once

#include "Plugins_non_bundled/PreferencePanes/PreferencePane.h"
#include "platform/values/Array.h"

class QLineEdit;
class QListWidget;

namespace ziv {

class ColorWell;

class PreferencePaneBackgroundColors : public PreferencePane {
public:
    PreferencePaneBackgroundColors();
    ~PreferencePaneBackgroundColors() override;

    QString className() const override { return QStringLiteral("PreferencePaneBackgroundColors"); }
    QString groupName() const override { return QStringLiteral("background colors"); }
    MenuRecord nameAndOrderForMenu() const override;
    void synchronizeToDefaults() override;

    void selectLabel();
    void setLabelTitle();
    void setLabelColor();

    const Ref<Array>& backgroundColorsArray() const { return _backgroundColorsArray; }
    const Ref<Array>& titleForColorArray() const { return _titleForColorArray; }

protected:
    QWidget* makeView() override;
    void loadPreferencesWithDictionary(const PreferenceSource& source) override;
    void writeValues(UserDefaults& defaults) override;

private:
    void reloadColumn();

    QListWidget* BRWS_label = nullptr;
    QLineEdit* TEXT_label = nullptr;
    ColorWell* CW_label = nullptr;
    Ref<Array> _backgroundColorsArray;
    Ref<Array> _titleForColorArray;
};

} // namespace ziv
