// The pop-up duration picker: whole numbers of years, months, weeks, days, hours, minutes and
// seconds, answered as a duration text ("1y 30m ", each piece followed by a blank).
#pragma once

#include "palettes/PopUpPickerPanel.h"

#include <array>

class QLineEdit;

namespace ziv {

class DurationPickerPanel : public PopUpPickerPanel {
public:
    static DurationPickerPanel* sharedInstance();
    // The shared panel if it was made, without making it (a launch need not build it).
    static DurationPickerPanel* madeInstance();
    static DurationPickerPanel* allocInit();

    // Only the pieces above 0, in the fixed unit order; empty when there is none.
    QString durationString() const;
    // Fills the fields from a duration text; a unit the text lacks empties its field.
    void setDurationWithString(const QString& text);

    QLineEdit* yearsField() const { return TEXT_years; }
    QLineEdit* monthsField() const { return TEXT_months; }
    QLineEdit* weeksField() const { return TEXT_weeks; }
    QLineEdit* daysField() const { return TEXT_days; }
    QLineEdit* hoursField() const { return TEXT_hours; }
    QLineEdit* minutesField() const { return TEXT_minutes; }
    QLineEdit* secondsField() const { return TEXT_seconds; }

protected:
    bool endEditing() override;
    Value value() const override { return durationString(); }
    QWidget* initialFocus() const override;

private:
    DurationPickerPanel();
    // In the answer's order: years, months, weeks, days, hours, minutes, seconds.
    std::array<QLineEdit*, 7> fields() const;

    QLineEdit* TEXT_years = nullptr;
    QLineEdit* TEXT_months = nullptr;
    QLineEdit* TEXT_days = nullptr;
    QLineEdit* TEXT_weeks = nullptr;
    QLineEdit* TEXT_hours = nullptr;
    QLineEdit* TEXT_minutes = nullptr;
    QLineEdit* TEXT_seconds = nullptr;
};

} // namespace ziv
