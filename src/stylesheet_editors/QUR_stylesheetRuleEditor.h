// The application's one modal rule editor: the level range, the attribute-items switch and the
// value of one stylesheet rule, in the value panel of the rule's format.
//
// Groups of methods: QUR_stylesheetRuleEditor.cpp (window, modal run, levels, font commands),
// QUR_stylesheetRuleEditor+Panels.cpp (loading each format's panel and writing it back).
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QObject>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTextEdit;
class QWidget;

namespace ziv {

class QUR_colorConfiguratorView;
class QUR_dateFormatView;
class QUR_fontConfiguratorView;
class QUR_labelingConfiguratorView;
class QUR_lengthInputView;
class QUR_numberFormatView;
class QUR_popupView;
class StyleSheetFilterRuleView;
class TabStopRuler;

class BorderConfigurator;

class QUR_stylesheetRuleEditor : public QObject {
public:
    static QUR_stylesheetRuleEditor* sharedInstance();
    // As sharedInstance, but logs that a second editor was asked for when one exists.
    static QUR_stylesheetRuleEditor* allocInit();

    // Runs the editor modally on the rule: the edited rule as a new dictionary, or null when the
    // user cancels (or leaves a text style without attributes). A font rule's "descriptor" is
    // changed in the given rule itself while the window is open.
    Ref<Dictionary> configureRule(const Ref<Dictionary>& rule);

    // Tests answer the modal run themselves: while set, configureRule returns what this returns
    // and shows nothing.
    using Answer = std::function<Ref<Dictionary>(const Ref<Dictionary>& rule)>;
    static void setAnswerForTesting(Answer answer);

    // Loads the controls from a rule and shows the rule's value panel.
    void synchronizeFormatPanelWithRule(const Ref<Dictionary>& rule);
    // Places a value panel, and a field type's sub-panel (null for none), and fits the window.
    void setViewForFormat(QWidget* view);
    void setViewForType(QWidget* view);

    // Actions of the window's controls.
    void setRuleScope(QObject* sender);
    void changeType(QObject* sender);
    // Sent by the value panels after each change.
    void changeRule(QObject* sender);
    void pasteFont(QObject* sender);
    // OK ends the modal run with response 1, Cancel with 0.
    void closeWindow(QObject* sender);
    // "pasteFont:", "changeRule:", "changeType:" and the editor's other actions.
    bool validateMenuItem(const QString& action) const;

    // A length shown in a unit (0 inch, 1 centimetre, 3 pica, others points) in points.
    static float point(float length, int unit);

    // The rule being edited, exactly as the caller passed it; null between runs.
    const Ref<Dictionary>& savedRuleDict() const { return _savedRuleDict; }
    // The value panel and field-type sub-panel on show.
    QWidget* currentFormatView() const { return _formatView; }
    QWidget* currentTypeView() const { return _typeView; }

    // The window and its controls.
    QDialog* window() const { return WIN_editor; }
    QPushButton* okButton() const { return BTN_ok; }
    QPushButton* cancelButton() const { return BTN_cancel; }
    QLabel* titleField() const { return TEXT_title; }
    QLineEdit* levelFromField() const { return TEXT_level_from; }
    QSpinBox* levelFromStepper() const { return STPR_level_from; }
    QLineEdit* levelToField() const { return TEXT_level_to; }
    QSpinBox* levelToStepper() const { return STPR_level_to; }
    QCheckBox* attributeSwitch() const { return SWTCH_attribute; }
    QWidget* typeView() const { return VIEW_type; }
    QComboBox* typeMenu() const { return PUB_type; }
    QWidget* popupView() const { return VIEW_popup; }
    QComboBox* popupMenu() const { return PUB_popup; }
    QWidget* fontMenuView() const { return VIEW_popup_w_button; }
    QComboBox* fontMenu() const { return PUB_popup_w_button; }
    QPushButton* pasteFontButton() const { return BTN_popup_w_button; }
    QWidget* checkboxView() const { return VIEW_checkbox; }
    QComboBox* checkboxMenu() const { return PUB_checkbox; }
    QCheckBox* checkboxOnSwitch() const { return BTN_checkbox_on; }
    QWidget* textView() const { return VIEW_text; }
    QLineEdit* textField() const { return TEXT_text; }
    QWidget* tabStopsView() const { return VIEW_tab_stops; }
    TabStopRuler* tabStopsRuler() const { return _tabRuler; }
    QTextEdit* tabStopsText() const { return TV_tab_stops; }
    QWidget* sortView() const { return VIEW_sort; }
    QComboBox* sortOrderMenu() const { return PUB_sort_order; }
    QComboBox* sortTypeMenu() const { return PUB_sort_type; }
    QComboBox* sortPriorityBox() const { return CMBB_sort_priority; }
    QUR_colorConfiguratorView* colorView() const { return VIEW_color; }
    QUR_lengthInputView* lengthView() const { return VIEW_length; }
    QUR_labelingConfiguratorView* labelingView() const { return VIEW_labeling; }
    QUR_fontConfiguratorView* fontConfigurator() const { return VIEW_fontConfigurator; }
    StyleSheetFilterRuleView* filterView() const { return VIEW_filter; }
    StyleSheetFilterRuleView* noChildrenView() const { return VIEW_no_children; }
    QUR_dateFormatView* dateConfigurator() const { return VIEW_date_configurator; }
    QUR_numberFormatView* numberConfigurator() const { return VIEW_number_configurator; }
    QUR_popupView* popupConfigurator() const { return VIEW_popup_configurator; }
    QWidget* borderView() const { return _borderPanel; }
    BorderConfigurator* borderConfigurator() const { return _borderConfigurator; }

    // The sorted lists the font menus' tags index: font names and family names.
    const QStringList& sortedFontNames();
    const QStringList& sortedFontFamilies();

private:
    QUR_stylesheetRuleEditor();
    void doInitialization();
    void makeWindow();
    void makePanels();
    void placeView(QGroupBox* box, QWidget* view, QWidget*& current);

    // Per-format loading and writing (QUR_stylesheetRuleEditor+Panels.cpp). write answers false
    // when the result is rejected.
    bool loadValuePanel(const Dictionary& rule);
    bool writeValuePanel(const QString& format, Dictionary& result);
    void loadFieldType(const Dictionary& rule);
    void writeFieldType(Dictionary& result);
    void rebuildPopUp(const QList<std::pair<QString, int>>& entries, int selectedTag);
    void rebuildColorLabelMenu(int selectedTag);
    void rebuildFontMenu(bool families, const QString& fontName);
    void setUpTabStops(const Ref<Array>& tabs);
    void loadSort(const Dictionary& rule);
    void writeSort(const QString& format, Dictionary& result);

    Ref<Dictionary> _savedRuleDict;
    QWidget* _formatView = nullptr;
    QWidget* _typeView = nullptr;
    QWidget* _storage = nullptr;
    QStringList _fontNames;
    QStringList _fontFamilies;
    bool _fontListsMade = false;

    QDialog* WIN_editor = nullptr;
    QPushButton* BTN_ok = nullptr;
    QPushButton* BTN_cancel = nullptr;
    QLabel* TEXT_title = nullptr;
    bool _wasInside = false;
    QLineEdit* TEXT_level_from = nullptr;
    QSpinBox* STPR_level_from = nullptr;
    QLineEdit* TEXT_level_to = nullptr;
    QSpinBox* STPR_level_to = nullptr;
    QCheckBox* SWTCH_attribute = nullptr;
    QGroupBox* BOX_format = nullptr;
    QWidget* VIEW_type = nullptr;
    QComboBox* PUB_type = nullptr;
    QGroupBox* BOX_type = nullptr;
    QUR_numberFormatView* VIEW_number_configurator = nullptr;
    QUR_dateFormatView* VIEW_date_configurator = nullptr;
    QUR_popupView* VIEW_popup_configurator = nullptr;
    QComboBox* PUB_popup = nullptr;
    QWidget* VIEW_popup = nullptr;
    QComboBox* PUB_popup_w_button = nullptr;
    QWidget* VIEW_popup_w_button = nullptr;
    QPushButton* BTN_popup_w_button = nullptr;
    QWidget* VIEW_checkbox = nullptr;
    QComboBox* PUB_checkbox = nullptr;
    QCheckBox* BTN_checkbox_on = nullptr;
    QWidget* VIEW_text = nullptr;
    QLineEdit* TEXT_text = nullptr;
    QWidget* VIEW_tab_stops = nullptr;
    TabStopRuler* _tabRuler = nullptr;
    QTextEdit* TV_tab_stops = nullptr;
    QWidget* VIEW_sort = nullptr;
    QComboBox* PUB_sort_order = nullptr;
    QComboBox* PUB_sort_type = nullptr;
    QComboBox* CMBB_sort_priority = nullptr;
    QUR_colorConfiguratorView* VIEW_color = nullptr;
    QUR_lengthInputView* VIEW_length = nullptr;
    QUR_labelingConfiguratorView* VIEW_labeling = nullptr;
    // The border panel: the border configurator on the rule's border dictionary.
    QWidget* _borderPanel = nullptr;
    BorderConfigurator* _borderConfigurator = nullptr;
    Ref<Dictionary> _borderDictionary;
    QUR_fontConfiguratorView* VIEW_fontConfigurator = nullptr;
    StyleSheetFilterRuleView* VIEW_filter = nullptr;
    StyleSheetFilterRuleView* VIEW_no_children = nullptr;
};

} // namespace ziv
