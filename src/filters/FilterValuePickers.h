// Dialog forms of the filter editor's value pickers: a date (typed or chosen on a calendar), a
// duration text and a set of colour labels, for hosts that want a plain dialog rather than the
// pop-up pickers. A value that cannot be read is shown as an error and nothing is handed back.
#pragma once

#include <QDateTime>
#include <QDialog>

#include <optional>
#include <vector>

class QCalendarWidget;
class QCheckBox;
class QLabel;
class QLineEdit;

namespace ziv {

class FilterDatePicker : public QDialog {
public:
    FilterDatePicker(QWidget* parent, const QDateTime& date, bool showDate, bool showTime);
    QLineEdit* dateField() const { return TEXT_date; }
    QLabel* errorLabel() const { return TEXT_error; }
    // The date read from the field; nothing when it cannot be read.
    std::optional<QDateTime> chosenDate() const;
    void accept() override;

private:
    QString textForDate(const QDateTime& date) const;
    QLineEdit* TEXT_date = nullptr;
    QLabel* TEXT_error = nullptr;
    QCalendarWidget* _calendar = nullptr;
    QDateTime _date;
    bool _showDate = true;
    bool _showTime = true;
};

class FilterDurationPicker : public QDialog {
public:
    FilterDurationPicker(QWidget* parent, const QString& duration);
    QLineEdit* durationField() const { return TEXT_duration; }
    QLabel* errorLabel() const { return TEXT_error; }
    std::optional<QString> chosenDuration() const;
    void accept() override;

private:
    QLineEdit* TEXT_duration = nullptr;
    QLabel* TEXT_error = nullptr;
};

class FilterColorLabelPicker : public QDialog {
public:
    FilterColorLabelPicker(QWidget* parent, unsigned mask);
    unsigned selectedLabels() const;
    const std::vector<QCheckBox*>& checkBoxes() const { return _boxes; }

private:
    std::vector<QCheckBox*> _boxes;
};

} // namespace ziv
