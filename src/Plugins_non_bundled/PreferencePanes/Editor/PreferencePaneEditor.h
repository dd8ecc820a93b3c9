// The "editor" group: undo depth, the delay of deferred updates, the default text attributes,
// control characters, ruler and units, line breaking, the checking and substitution switches
// that new documents copy, find highlighting, pasting as an outline, the handle characters, and
// how items are deleted, added, selected and expanded.
#pragma once

#include "Plugins_non_bundled/PreferencePanes/PreferencePane.h"
#include "Plugins_non_bundled/PreferencePanes/SwitchFields.h"
#include "platform/text/Color.h"

class QComboBox;
class QDialog;
class QLineEdit;
class QPushButton;
class QSlider;

namespace ziv {

class ColorWell;
class FontAttributesView;

// Most settings here are a pair: a control and the value loaded for it or last taken from it. The
// four TEXT_handle_ boxes have no such value; their texts go to and from the user defaults
// directly.
class PreferencePaneEditor : public PreferencePane {
public:
    QString className() const override { return QStringLiteral("PreferencePaneEditor"); }
    QString groupName() const override { return QStringLiteral("editor"); }
    MenuRecord nameAndOrderForMenu() const override;
    void synchronizeToDefaults() override;
    QString validationProblem() const override;

    // ---- Actions ----
    void changeUndoLevel();
    void changeGuiDelayTime(QObject* sender);
    void changeMesurementUnits();
    // The sender is compared with the control members, so it has to be the control itself; one
    // that is not recognised just enables OK.
    void changeEditMode(QObject* sender);
    void changeItemEditorMode(QObject* sender);
    void changeItemDeletingWarningMode();
    void changeCopyPasteMode();
    // The default-text-attributes sheet.
    void setDefaultTextAttribute();
    void changeTextAttribute();
    void closeDefaultTextAttribute(int returnCode);
    void defaultTextAttributeSheetDidEnd(int returnCode);

    // Null until makeView() has run. The sheet is a child of the view, so the pointer is good only
    // as long as the view is.
    QDialog* fontConfiguratorSheet() const { return WIN_font_configurator; }
    FontAttributesView* fontConfigurator() const { return VIEW_font_configurator; }

protected:
    QWidget* makeView() override;
    void loadPreferencesWithDictionary(const PreferenceSource& source) override;
    void writeValues(UserDefaults& defaults) override;
    void didLoadView() override;

private:
    QWidget* makeEditingTab();
    QWidget* makeTextTab();
    QWidget* makeItemsTab();

    // Holds the state of the check boxes on all three tabs, so a new switch needs a table entry,
    // not a member here.
    SwitchFields _switches;
    QComboBox* PUB_undoLevel = nullptr;
    // 0 means unlimited.
    int _undoLevel = 50;
    QSlider* SLDR_GuiDelayTime = nullptr;
    QLineEdit* TEXT_GuiDelayTime = nullptr;
    // In seconds, kept from 0 to 3 by the slider's range and the text check; 0.4 is slider
    // position 4.
    double _GuiDelayTime = 0.4;
    QComboBox* PUB_line_breaking_mode = nullptr;
    int _line_breaking_mode = 0;
    ColorWell* CW_control_characters = nullptr;
    Ref<Color> _control_characters_color;
    QLineEdit* TEXT_default_font = nullptr;
    QPushButton* BTN_default_font = nullptr;
    // Replaced as a whole by loading or by the sheet's OK. It may be null before the first load,
    // but not after it.
    Ref<Dictionary> _defaultFontDict;
    QDialog* WIN_font_configurator = nullptr;
    FontAttributesView* VIEW_font_configurator = nullptr;
    QPushButton* BTN_font_configurator_ok = nullptr;
    QComboBox* PUB_measureUnits = nullptr;
    int _measureUnits = 0;
    ColorWell* CW_find_hilightColor = nullptr;
    Ref<Color> _highlight_color_for_found_object;
    QComboBox* PUB_pasteAsOutlineMode = nullptr;
    int _pasteAsOutlineMode = 0;
    QLineEdit* TEXT_handle_sibling = nullptr;
    QLineEdit* TEXT_handle_attribute = nullptr;
    QLineEdit* TEXT_handle_expand = nullptr;
    QLineEdit* TEXT_handle_collapse = nullptr;
};

} // namespace ziv
