/*
 * Keeps a calendar, a time field and a text line in step and answers one date from them. The
 * calendar and the time field hold the value; the line is rewritten from them whenever they
 * change. Typing in the line only sets `_typed`, and endEditing later parses the text and moves
 * the result into the controls through setDate. `_elements` decides which controls are visible and
 * how the line is formatted.
 */
#include "palettes/DatePickerPanel.h"

#include "platform/formats/NaturalLanguageDate.h"
#include "toolbox/AdvancedLog.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QWidget>

namespace ziv {

namespace {

DatePickerPanel* g_sharedDatePicker = nullptr;

// The date description the platform writes, read back exactly (it is not plain words).
std::optional<QDateTime> dateFromDescription(const QString& text)
{
    QDateTime date = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
    if (!date.isValid())
        return std::nullopt;
    // The text was parsed as local time, so this relabels the same digits as UTC without shifting
    // them; toLocalTime then does the shift. At one hour ahead of UTC, "2009-03-05 09:00:00 +0000"
    // becomes 10:00 local.
    date.setTimeZone(QTimeZone::utc());
    return date.toLocalTime();
}

} // namespace

DatePickerPanel* DatePickerPanel::sharedInstance()
{
    if (!g_sharedDatePicker)
        g_sharedDatePicker = new DatePickerPanel;
    return g_sharedDatePicker;
}

DatePickerPanel* DatePickerPanel::madeInstance()
{
    return g_sharedDatePicker;
}

DatePickerPanel* DatePickerPanel::allocInit()
{
    if (g_sharedDatePicker)
        ADVANCED_LOG("Attempt to allocate more than one DatePickerPanel object!");
    return sharedInstance();
}

DatePickerPanel::DatePickerPanel()
    : PopUpPickerPanel(QStringLiteral("DatePickerPanel"))
{
    BOX_calendar = new QCalendarWidget(window());
    BOX_calendar->setObjectName(QStringLiteral("BOX_calendar"));
    BOX_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    BOX_calendar->setGridVisible(false);
    contentLayout()->addWidget(BOX_calendar);

    TEXT_time = new QTimeEdit(window());
    TEXT_time->setObjectName(QStringLiteral("TEXT_time"));
    TEXT_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    contentLayout()->addWidget(TEXT_time);

    auto* typeLabel = new QLabel(tr("Or type a date:"), window());
    contentLayout()->addWidget(typeLabel);
    TEXT_date = new QLineEdit(window());
    TEXT_date->setObjectName(QStringLiteral("TEXT_date"));
    TEXT_date->setPlaceholderText(tr("2009-03-05 14:30, tomorrow, next friday 9am"));
    contentLayout()->addWidget(TEXT_date);

    // All three controls must exist by now, since setDate ends by writing the line. The signals
    // are connected afterwards.
    setDate(QDateTime::currentDateTime());
    connect(BOX_calendar, &QCalendarWidget::selectionChanged, this, [this] { showDateInField(); });
    connect(TEXT_time, &QTimeEdit::timeChanged, this, [this] { showDateInField(); });
    // textEdited fires for the user's typing but not for setText, so showDateInField can rewrite
    // the line without marking it as typed.
    connect(TEXT_date, &QLineEdit::textEdited, this, [this] {
        _typed = true;
        clearError();
    });
}

void DatePickerPanel::showPanelAt(
    QPoint point, QObject* target, Action action, bool date, bool time, bool isModal)
{
    // Date and time together give 0x1F0 | 0x0E = 0x1FE, and time alone gives 0x110 | 0x0E = 0x11E.
    // The latter has none of the 0xE0 day bits, so the calendar is hidden.
    _elements = (date ? 0x1F0u : 0x110u) | (time ? unsigned(HourMinuteSecondElement) : 0u);
    _pendingElements = true;
    PopUpPickerPanel::showPanelAt(point, target, std::move(action), isModal);
}

void DatePickerPanel::prepareToShow()
{
    // The flag marks elements chosen for this very show. A show that did not come through the
    // overload with date and time choices gets both parts, not whatever the previous show used.
    if (!_pendingElements)
        _elements = 0x1F0 | HourMinuteSecondElement;
    _pendingElements = false;
    BOX_calendar->setVisible(_elements & YearMonthDayElement);
    TEXT_time->setVisible(_elements & HourMinuteSecondElement);
    showDateInField();
}

QWidget* DatePickerPanel::initialFocus() const
{
    // The day grid, so that the arrow keys move the day at once.
    if (_elements & YearMonthDayElement)
        if (auto* days = BOX_calendar->findChild<QAbstractItemView*>())
            return days;
    if (_elements & HourMinuteSecondElement)
        return TEXT_time;
    return TEXT_date;
}

QDateTime DatePickerPanel::date() const
{
    return QDateTime(BOX_calendar->selectedDate(), TEXT_time->time());
}

void DatePickerPanel::setDate(const QDateTime& date)
{
    if (!date.isValid())
        return;
    // The controls hold local wall-clock values, so the date is converted before it is split into
    // day and time.
    const QDateTime local = date.toLocalTime();
    {
        // Without the blockers the calendar's signal would rewrite the line with the new day and
        // the old time; the one call after this block writes both at once.
        const QSignalBlocker calendarBlocker(BOX_calendar);
        const QSignalBlocker timeBlocker(TEXT_time);
        BOX_calendar->setSelectedDate(local.date());
        TEXT_time->setTime(local.time());
    }
    showDateInField();
}

void DatePickerPanel::setDateWithString(const QString& text)
{
    if (const auto date = dateFromDescription(text))
        setDate(*date);
    else
        setDate(dateWithNaturalLanguageString(text).value_or(QDateTime::currentDateTime()));
}

QString DatePickerPanel::dateString() const
{
    return Value::date(date()).description();
}

void DatePickerPanel::showDateInField()
{
    const bool showsDate = _elements & YearMonthDayElement;
    const bool showsTime = _elements & HourMinuteSecondElement;
    const QString format = !showsTime ? QStringLiteral("yyyy-MM-dd")
        : !showsDate                  ? QStringLiteral("HH:mm:ss")
                                      : QStringLiteral("yyyy-MM-dd HH:mm:ss");
    TEXT_date->setText(date().toString(format));
    // The line now mirrors the controls, so moving the calendar or the time field discards text
    // that was typed but not yet read.
    _typed = false;
    clearError();
}

std::optional<QDateTime> DatePickerPanel::typedDate() const
{
    const QString text = TEXT_date->text().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // A bare time is tried first and joined to the day on the calendar: "14:30" with 5 March 2009
    // selected gives 2009-03-05 14:30.
    for (const char* format : {"HH:mm:ss", "HH:mm"}) {
        const QTime time = QTime::fromString(text, QString::fromLatin1(format));
        if (time.isValid())
            return QDateTime(BOX_calendar->selectedDate(), time);
    }
    if (const auto date = dateFromDescription(text))
        return date;
    return dateWithNaturalLanguageString(text);
}

bool DatePickerPanel::endEditing()
{
    // Commits digits still being typed in the time field, so that date() includes them.
    TEXT_time->interpretText();
    // With nothing typed, the controls already hold the answer.
    if (!_typed)
        return true;
    const std::optional<QDateTime> typed = typedDate();
    if (!typed) {
        showError(tr("\u201c%1\u201d is not a date. Type one such as 2009-03-05 14:30 or "
                     "\u201ctomorrow\u201d, or pick "
                     "a day on the calendar.")
                      .arg(TEXT_date->text()));
        // `_typed` stays set on failure, so the next attempt reads the line again; selecting the
        // text lets the user type straight over it.
        TEXT_date->setFocus();
        TEXT_date->selectAll();
        return false;
    }
    QDateTime chosen = *typed;
    // A part the panel does not show keeps what the controls held.
    if (!(_elements & YearMonthDayElement))
        chosen.setDate(BOX_calendar->selectedDate());
    if (!(_elements & HourMinuteSecondElement))
        chosen.setTime(TEXT_time->time());
    // This also rewrites the line and clears `_typed`, so a second call does not parse the text
    // again.
    setDate(chosen);
    return true;
}

} // namespace ziv
