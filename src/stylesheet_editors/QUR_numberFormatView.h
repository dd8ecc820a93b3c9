// The sub-panel in which a number column's format is chosen: patterns and text colours for
// positive, negative and zero values, separators, bounds, eight presets and live samples.
#pragma once

#include "platform/formats/NumberFormatter.h"
#include "platform/values/Dictionary.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace ziv {

class ColorWell;

class QUR_numberFormatView : public QWidget {
public:
    explicit QUR_numberFormatView(QWidget* parent = nullptr);

    // Fills the controls from the format; null or empty fills the default (the first preset).
    void setNumberFormat(const Ref<Dictionary>& format);
    // A new number-format dictionary built from the controls.
    Ref<Dictionary> numberFormat() const;
    // The action of every control: refreshes the samples.
    void changeFormat(QObject* sender);
    void updateSamples();
    void initPanel();
    // The preset table's selection: row r applies preset r.
    void tableViewSelectionDidChange();

    // Preset r as the table shows it and as it is applied.
    static QString presetShown(int row, bool negative);
    static Ref<Dictionary> presetFormat(int row);
    static constexpr int PresetCount = 8;
    static constexpr double DefaultSampleValue = 3141.592653589793;

    QTableWidget* presetTable() const { return TBLV_samples; }
    QLineEdit* positiveField() const { return TEXT_format_positive; }
    QLineEdit* negativeField() const { return TEXT_format_negative; }
    QLineEdit* zeroField() const { return TEXT_format_zero; }
    QLineEdit* minimumField() const { return TEXT_minimum; }
    QLineEdit* maximumField() const { return TEXT_maximum; }
    QLineEdit* decimalSeparatorField() const { return TEXT_separator_decimal; }
    QLineEdit* thousandSeparatorField() const { return TEXT_separator_thousand; }
    ColorWell* positiveColorWell() const { return CW_color_positive; }
    ColorWell* negativeColorWell() const { return CW_color_negative; }
    ColorWell* zeroColorWell() const { return CW_color_zero; }
    QCheckBox* thousandSeparatorSwitch() const { return BTN_1000_separator; }
    QCheckBox* localizeSwitch() const { return BTN_localize; }
    QLineEdit* sampleNumberField() const { return TEXT_sample_number; }
    // The three samples as last formatted: text and attributes.
    const FormattedText& positiveSample() const { return _samples[0]; }
    const FormattedText& negativeSample() const { return _samples[1]; }
    const FormattedText& zeroSample() const { return _samples[2]; }
    QLabel* sampleLabel(int which) const { return _sampleLabels[which]; }

private:
    QTableWidget* TBLV_samples = nullptr;
    QLineEdit* TEXT_format_positive = nullptr;
    QLineEdit* TEXT_format_negative = nullptr;
    QLineEdit* TEXT_format_zero = nullptr;
    QLineEdit* TEXT_minimum = nullptr;
    QLineEdit* TEXT_maximum = nullptr;
    QLineEdit* TEXT_separator_decimal = nullptr;
    QLineEdit* TEXT_separator_thousand = nullptr;
    ColorWell* CW_color_positive = nullptr;
    ColorWell* CW_color_negative = nullptr;
    ColorWell* CW_color_zero = nullptr;
    QCheckBox* BTN_1000_separator = nullptr;
    QCheckBox* BTN_localize = nullptr;
    QLineEdit* TEXT_sample_number = nullptr;
    QLabel* TEXT_sample_positive = nullptr;
    QLabel* TEXT_sample_negative = nullptr;
    QLabel* TEXT_sample_zero = nullptr;
    QLabel* _sampleLabels[3] = {};
    FormattedText _samples[3];
    bool _loading = false;
};

} // namespace ziv
