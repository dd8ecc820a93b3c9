// The pop-up date picker: a calendar for the day, a time field and a line where a date may be
// typed in plain words. Answers the date's description ("2009-03-05 09:00:00 +0000").
#pragma once

#include "palettes/PopUpPickerPanel.h"

#include <QDateTime>

class QCalendarWidget;
class QLineEdit;
class QTimeEdit;

namespace ziv {

class DatePickerPanel : public PopUpPickerPanel {
public:
    // The platform's date-picker element flags.
    enum Element : unsigned {
        HourMinuteElement = 0x0C,
        HourMinuteSecondElement = 0x0E,
        TimeZoneElement = 0x10,
        YearMonthElement = 0xC0,
        YearMonthDayElement = 0xE0,
        EraElement = 0x100,
    };

    static DatePickerPanel* sharedInstance();
    // The shared panel if it was made, without making it: its calendar takes a tenth of a
    // second to build, which a launch need not spend before the panel is first shown.
    static DatePickerPanel* madeInstance();
    // Logs and answers the existing panel when there is one.
    static DatePickerPanel* allocInit();

    void showPanelAt(QPoint point, QObject* target, Action action, bool isModal)
    {
        showPanelAt(point, target, std::move(action), true, true, isModal);
    }
    void showPanelAt(QPoint point, QObject* target, Action action, bool date, bool time, bool isModal);

    QDateTime date() const;
    void setDate(const QDateTime& date);
    // The date read from the text in plain words, or now when it holds none.
    void setDateWithString(const QString& text);
    QString dateString() const;
    unsigned datePickerElements() const { return _elements; }

    QCalendarWidget* calendar() const { return BOX_calendar; }
    QTimeEdit* timeField() const { return TEXT_time; }
    QLineEdit* dateField() const { return TEXT_date; }

protected:
    bool endEditing() override;
    Value value() const override { return dateString(); }
    void prepareToShow() override;
    QWidget* initialFocus() const override;

private:
    DatePickerPanel();
    void showDateInField();
    std::optional<QDateTime> typedDate() const;

    QCalendarWidget* BOX_calendar = nullptr;
    QTimeEdit* TEXT_time = nullptr;
    QLineEdit* TEXT_date = nullptr;
    unsigned _elements = 0x1F0 | HourMinuteSecondElement;
    bool _pendingElements = false;
    // Whether the line holds text the user typed and that has not been read yet.
    bool _typed = false;
};

} // namespace ziv
