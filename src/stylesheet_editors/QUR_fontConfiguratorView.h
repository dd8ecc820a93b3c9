// The text-style panel: a dictionary of text attributes shown on a sample text. The family, size,
// bold, italic and colour controls and the font dialog change the whole sample; the attributes of
// its first character are the value.
#pragma once

#include "platform/text/AttributedString.h"

#include <QStringList>
#include <QTextEdit>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QFontDialog;
class QPushButton;
class QTableWidget;

namespace ziv {

class ColorWell;
class Font;

// The sample text view: a colour chosen while one of the configurator's wells is active goes to
// the well, not to the text.
class QUR_fontConfiguratorTextView : public QTextEdit {
public:
    explicit QUR_fontConfiguratorTextView(QWidget* parent = nullptr);
    // Whether a colour change aimed at the text applies (no colour well is active).
    bool changeColor() const;

    ColorWell* CW_foreground = nullptr;
    ColorWell* CW_background = nullptr;
};

class QUR_fontConfiguratorView : public QWidget {
public:
    using Action = std::function<void(const Ref<Dictionary>& attributes)>;

    explicit QUR_fontConfiguratorView(QWidget* parent = nullptr);
    ~QUR_fontConfiguratorView() override;

    // Who is told of every change: the target (not kept) and its action.
    void setTarget(const void* target) { _target = target; }
    void setAction(Action action) { _action = std::move(action); }

    // Prepares the sample text and the family menu; once, after the view is made.
    void setupPanel();
    // Shows the attributes (which may carry "ziv font descriptor dictionary") on the sample.
    void setTextAttributes(const Ref<Dictionary>& attributes);
    // The first character's attributes, or the typing attributes of an empty sample, with the
    // font's descriptor added.
    Ref<Dictionary> textAttributes() const;
    void updatePanel();
    void resetPanel();

    void changeAttribute(QObject* sender);
    void removeAttribute();
    // The sample view's changes: typed text, and attributes chosen in the font dialog.
    void textDidChange();
    void textViewDidChangeTypingAttributes(const Ref<Dictionary>& typingAttributes);

    // The attribute table: sorted attribute names without the font descriptor.
    int numberOfRows() const;
    QString objectValue(const QString& column, int row) const;
    void tableViewSelectionDidChange();
    // The name the table shows for an attribute.
    static QString stringForTextAttribute(const QString& attribute);

    // The sample as it stands.
    Ref<AttributedString> sample() const { return _sample; }
    QStringList fontFamilies() const { return _families; }

    QTableWidget* attributesTable() const { return TBLV_attributes; }
    QPushButton* removeButton() const { return BTN_remove; }
    QUR_fontConfiguratorTextView* sampleView() const { return TV_sample; }
    QComboBox* fontMenu() const { return PUB_font; }
    QComboBox* sizeBox() const { return CMBB_size; }
    ColorWell* foregroundWell() const { return CW_foreground; }
    ColorWell* backgroundWell() const { return CW_background; }
    QCheckBox* boldSwitch() const { return BTN_bold; }
    QCheckBox* italicSwitch() const { return BTN_italic; }
    QPushButton* fontPanelButton() const { return BTN_open_font_panel; }
    QFontDialog* fontPanel() const { return _fontPanel; }

private:
    // The sample text of a preparation: the stored text, else the pangram from the table.
    static QString sampleText(const QString& table);
    Ref<Dictionary> firstCharacterAttributes() const;
    QStringList sortedAttributeNames() const;
    // Sets the attributes on the whole sample and shows it.
    void applyAttributes(const Ref<Dictionary>& attributes);
    void showSample();
    void updateGUIwithAttributes(const Ref<Dictionary>& attributes);
    void reloadTable();
    void tellTarget();
    void selectFamilyOf(const Ref<Font>& font);

    QTableWidget* TBLV_attributes = nullptr;
    QPushButton* BTN_remove = nullptr;
    QUR_fontConfiguratorTextView* TV_sample = nullptr;
    QComboBox* PUB_font = nullptr;
    QComboBox* CMBB_size = nullptr;
    ColorWell* CW_foreground = nullptr;
    ColorWell* CW_background = nullptr;
    QCheckBox* BTN_bold = nullptr;
    QCheckBox* BTN_italic = nullptr;
    QPushButton* BTN_open_font_panel = nullptr;
    QFontDialog* _fontPanel = nullptr;
    const void* _target = nullptr;
    Action _action;

    Ref<AttributedString> _sample;
    Ref<Dictionary> _typingAttributes;
    QStringList _families;
    bool _updating = false;
};

} // namespace ziv
