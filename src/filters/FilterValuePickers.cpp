/*
 * Asks the user for a date, a duration or a set of colour labels to filter by. The date and
 * duration dialogs each parse their text in one const method: accept() runs it to decide whether
 * the dialog may close, and the caller runs it again for the result. The pickers at the end borrow
 * a shared pop-up panel instead: they load it with the old value, show it modally and collect the
 * answer through a handler. In both forms colour labels travel as a bit mask, one bit per label.
 */
#include "filters/FilterValuePickers.h"

#include "filters/FilterEditor.h"
#include "model/ModelDefaults.h"
#include "palettes/ColorLabelPickerPanel.h"
#include "palettes/DatePickerPanel.h"
#include "palettes/DurationPickerPanel.h"
#include "platform/formats/NaturalLanguageDate.h"
#include "platform/text/Color.h"
#include "toolbox/Numbers.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

namespace ziv {

namespace {

// The connection names QDialog::accept, but the method is virtual, so OK still runs a picker's own
// accept() and its check of the text. Cancel closes without any check.
QDialogButtonBox* addButtons(QDialog* dialog, QVBoxLayout* layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return buttons;
}

// The label starts hidden and takes no room in the layout until accept() has a message to show.
QLabel* makeErrorLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("TEXT_error"));
    label->setStyleSheet(QStringLiteral("color: #c00000;"));
    label->setWordWrap(true);
    label->hide();
    return label;
}

} // namespace

// ---------------------------------------------------------------------------------------------

FilterDatePicker::FilterDatePicker(QWidget* parent, const QDateTime& date, bool showDate, bool showTime)
    : QDialog(parent)
    , _date(date)
    , _showDate(showDate)
    , _showTime(showTime)
{
    setWindowTitle(tr("Date"));
    auto* layout = new QVBoxLayout(this);
    if (showDate) {
        _calendar = new QCalendarWidget(this);
        _calendar->setSelectedDate(date.date());
        layout->addWidget(_calendar);
        // A click on a day changes only the day and keeps the time already typed: with "2024-03-05
        // 14:30:00" in the field, clicking the 9th gives "2024-03-09 14:30:00". A text that cannot
        // be read falls back to the date the dialog was opened with.
        connect(_calendar, &QCalendarWidget::clicked, this, [this](QDate day) {
            const std::optional<QDateTime> typed = chosenDate();
            QDateTime at = typed ? *typed : _date;
            at.setDate(day);
            TEXT_date->setText(textForDate(at));
            TEXT_error->hide();
        });
    }
    TEXT_date = new QLineEdit(textForDate(date), this);
    TEXT_date->setObjectName(QStringLiteral("TEXT_date"));
    layout->addWidget(TEXT_date);
    TEXT_error = makeErrorLabel(this);
    layout->addWidget(TEXT_error);
    addButtons(this, layout);
}

// Each format written here is also one that chosenDate() tries, so the text can be read back. A
// text without a time reads back as midnight, one without a date as that time on the day of _date.
QString FilterDatePicker::textForDate(const QDateTime& date) const
{
    if (!_showTime)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    if (!_showDate)
        return date.toString(QStringLiteral("HH:mm:ss"));
    return date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::optional<QDateTime> FilterDatePicker::chosenDate() const
{
    const QString text = TEXT_date->text().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // The fixed formats come before the free-text parser, so a plain date or time never depends on
    // how that parser would take it. A format must match the whole text, so "2024-03-05 14:30"
    // fails the first and is read by the second.
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime date = QDateTime::fromString(text, QString::fromLatin1(format));
        if (date.isValid())
            return date;
    }
    // A time alone needs a day, which comes from the date passed to the constructor: "14:30"
    // opened on 2024-03-05 gives 14:30 on that day.
    for (const char* format : {"HH:mm:ss", "HH:mm"}) {
        const QTime time = QTime::fromString(text, QString::fromLatin1(format));
        if (time.isValid())
            return QDateTime(_date.date(), time);
    }
    return dateWithNaturalLanguageString(text);
}

// Stays open with an error while the text cannot be read, so after an accepted close chosenDate()
// has a value.
void FilterDatePicker::accept()
{
    if (!chosenDate()) {
        TEXT_error->setText(tr("\u201c%1\u201d is not a date.").arg(TEXT_date->text()));
        TEXT_error->show();
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------

FilterDurationPicker::FilterDurationPicker(QWidget* parent, const QString& duration)
    : QDialog(parent)
{
    setWindowTitle(tr("Duration"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Duration (such as 1y2M3w4d5h6m7s):"), this));
    TEXT_duration = new QLineEdit(duration, this);
    TEXT_duration->setObjectName(QStringLiteral("TEXT_duration"));
    layout->addWidget(TEXT_duration);
    TEXT_error = makeErrorLabel(this);
    layout->addWidget(TEXT_error);
    addButtons(this, layout);
}

// Hands back the trimmed text, not the parsed number, so the units stay as typed. A duration of
// zero or less counts as none.
std::optional<QString> FilterDurationPicker::chosenDuration() const
{
    const QString text = TEXT_duration->text().trimmed();
    if (text.isEmpty() || durationFromString(text) <= 0)
        return std::nullopt;
    return text;
}

void FilterDurationPicker::accept()
{
    if (!chosenDuration()) {
        TEXT_error->setText(tr("\u201c%1\u201d is not a duration.").arg(TEXT_duration->text()));
        TEXT_error->show();
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------

FilterColorLabelPicker::FilterColorLabelPicker(QWidget* parent, unsigned mask)
    : QDialog(parent)
{
    setWindowTitle(tr("Colour Labels"));
    auto* layout = new QVBoxLayout(this);
    const Ref<Array> labels = model_defaults::labelArray();
    // Stops at 32 because each label needs its own bit of the unsigned mask, and a shift by 32 or
    // more would be undefined.
    for (int i = 0; i < int(labels->count()) && i < 32; ++i) {
        const Ref<Dictionary> label = labels->objectAtIndex(i).toDictionary();
        // An entry that is no dictionary still gets a box, untitled and grey, so that a box's
        // index stays equal to its label's bit number.
        auto* box = new QCheckBox(label ? label->stringForKey(QStringLiteral("label")) : QString(), this);
        QPixmap swatch(12, 12);
        const Ref<Color> color = label ? label->objectForKey(QStringLiteral("color")).as<Color>() : nullptr;
        swatch.fill(color ? color->toQColor() : QColor(Qt::gray));
        box->setIcon(QIcon(swatch));
        box->setChecked(mask & (1u << i));
        layout->addWidget(box);
        _boxes.push_back(box);
    }
    addButtons(this, layout);
}

// The reverse of the constructor's test: boxes 0 and 2 ticked give 1 + 4 = 5. No tick gives 0,
// which is an empty set and not a cancelled dialog.
unsigned FilterColorLabelPicker::selectedLabels() const
{
    unsigned mask = 0;
    for (size_t i = 0; i < _boxes.size(); ++i)
        if (_boxes[i]->isChecked())
            mask |= 1u << i;
    return mask;
}

// ---------------------------------------------------------------------------------------------
// The editor's defaults: the application's pop-up pickers, shown modally at the cell. The dialogs
// above stay for hosts that want a plain dialog.

FilterValuePickers::DatePicker& FilterValuePickers::datePicker()
{
    // The picker is returned by reference, so a caller that assigns to it replaces it for all
    // later calls.
    static DatePicker picker = [](QWidget* parent, QPoint origin, const QDateTime& date, bool showDate,
                                   bool showTime) -> std::optional<QDateTime> {
        DatePickerPanel* panel = DatePickerPanel::sharedInstance();
        panel->setOwnerWindow(parent);
        panel->setDate(date.isValid() ? date : QDateTime::currentDateTime());
        // Stays empty unless the handler runs. The handler writes to this local by reference,
        // which relies on the modal show: showPanelAt() must not return while the panel can still
        // answer.
        std::optional<QDateTime> chosen;
        QObject target;
        panel->showPanelAt(
            origin, &target, [&](const Value&) { chosen = panel->date(); }, showDate, showTime, true);
        // The panel is shared and outlives this call, so it must not keep the pointer to the
        // caller's window.
        panel->setOwnerWindow(nullptr);
        return chosen;
    };
    return picker;
}

FilterValuePickers::DurationPicker& FilterValuePickers::durationPicker()
{
    // Works as the date picker does, but takes the answer from the handler's argument rather than
    // from the panel.
    static DurationPicker picker
        = [](QWidget* parent, QPoint origin, const QString& duration) -> std::optional<QString> {
        DurationPickerPanel* panel = DurationPickerPanel::sharedInstance();
        panel->setOwnerWindow(parent);
        panel->setDurationWithString(duration);
        std::optional<QString> chosen;
        QObject target;
        panel->showPanelAt(
            origin, &target, [&](const Value& answer) { chosen = answer.toString(); }, true);
        panel->setOwnerWindow(nullptr);
        // No unit at all is no duration to filter by: the rule keeps the one it had.
        if (chosen && chosen->isEmpty())
            return std::nullopt;
        return chosen;
    };
    return picker;
}

FilterValuePickers::ColorLabelPicker& FilterValuePickers::colorLabelPicker()
{
    // An answer of 0 is kept as a chosen empty set; only a panel that never answers gives an empty
    // optional.
    static ColorLabelPicker picker
        = [](QWidget* parent, QPoint origin, unsigned mask) -> std::optional<unsigned> {
        ColorLabelPickerPanel* panel = ColorLabelPickerPanel::sharedInstance();
        panel->setOwnerWindow(parent);
        panel->setSelectedLabels(Value(mask));
        std::optional<unsigned> chosen;
        QObject target;
        panel->showPanelAt(
            origin, &target, [&](const Value& answer) { chosen = unsigned(answer.toUInt64()); }, true);
        panel->setOwnerWindow(nullptr);
        return chosen;
    };
    return picker;
}

} // namespace ziv
