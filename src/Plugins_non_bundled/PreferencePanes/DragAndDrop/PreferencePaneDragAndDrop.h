// The "drag & drop" group: what dropping files creates, how file links look and open, and how
// dragged items are shown.
#pragma once

#include "Plugins_non_bundled/PreferencePanes/PreferencePane.h"
#include "Plugins_non_bundled/PreferencePanes/SwitchFields.h"
#include "platform/text/Color.h"

class QButtonGroup;
class QComboBox;

namespace ziv {

class ColorWell;

// Controls and chosen values are held apart: the pointers below start null, while the numbers
// start with usable values, so the object can exist before any widget does.
class PreferencePaneDragAndDrop : public PreferencePane {
public:
    QString className() const override { return QStringLiteral("PreferencePaneDragAndDrop"); }
    QString groupName() const override { return QStringLiteral("drag & drop"); }
    MenuRecord nameAndOrderForMenu() const override;
    void synchronizeToDefaults() override;

    void changeItemDraggingMode(QObject* sender);
    void changeFileLinkFormat();

protected:
    QWidget* makeView() override;
    void loadPreferencesWithDictionary(const PreferenceSource& source) override;
    void writeValues(UserDefaults& defaults) override;

private:
    SwitchFields _switches;
    QButtonGroup* MTRX_link_file_mode = nullptr;
    QComboBox* PUB_link_file_appearance = nullptr;
    QComboBox* PUB_fileLinkOpenMode = nullptr;
    QComboBox* PUB_link_file_text = nullptr;
    QComboBox* PUB_bar_color = nullptr;
    ColorWell* CW_bar_color = nullptr;
    int _linkFileMode = 0;
    // Starts at 3 where the neighbouring numbers start at 0, so zero cannot be read as "not set"
    // across these fields.
    int _fileLinkFormat = 3;
    int _fileLinkOpenMode = 0;
    int _linkFileText = 0;
    int _barColorMode = 0;
    // Gets no initial value here, unlike the numbers, so code that may run before a colour is
    // assigned has to allow for that.
    Ref<Color> _barColor;
};

} // namespace ziv
