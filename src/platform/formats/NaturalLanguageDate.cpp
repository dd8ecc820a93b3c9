/*
 * Reads a typed English date such as "tomorrow 5 pm", "3 days ago" or "march 5, 2024" into a local
 * QDateTime, or answers nothing when it cannot. The text is put into lower case first, because the
 * word tables and patterns hold only small letters. A date with a zone is settled whole; otherwise
 * extractTime cuts the time of day out, and the rest is tried as a day word, a relative phrase, a
 * weekday and last a calendar date. A typed time replaces the one the phrase would give.
 */
#include "platform/formats/NaturalLanguageDate.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QStringList>

namespace ziv {

namespace {

// Answers 1 to 12, or 0 for no month, which callers use as false. Full names, their first three
// letters and "sept" match.
int monthFromWord(const QString& word)
{
    static const char* const names[] = {"january", "february", "march", "april", "may", "june", "july",
        "august", "september", "october", "november", "december"};
    if (word.size() < 3)
        return 0;
    for (int m = 0; m < 12; ++m) {
        const QString full = QLatin1String(names[m]);
        if (word == full || word == full.left(3) || (m == 8 && word == u"sept"))
            return m + 1;
    }
    return 0;
}

// Numbers the days like QDate::dayOfWeek(), 1 for Monday to 7 for Sunday, so that the two can be
// subtracted; 0 means no weekday.
int weekdayFromWord(const QString& word)
{
    static const char* const names[]
        = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    if (word.size() < 3)
        return 0;
    for (int d = 0; d < 7; ++d) {
        const QString full = QLatin1String(names[d]);
        if (word == full || word == full.left(3) || (d == 1 && word == u"tues")
            || (d == 3 && word == u"thurs"))
            return d + 1;
    }
    return 0;
}

enum class Unit { None, Second, Minute, Hour, Day, Week, Fortnight, Month, Year };

Unit unitFromWord(QString word)
{
    // One plural "s" is dropped from words of more than three letters, so "mins" and "days" match
    // their singular.
    if (word.endsWith(u's') && word.size() > 3)
        word.chop(1);
    if (word == u"second" || word == u"sec")
        return Unit::Second;
    if (word == u"minute" || word == u"min")
        return Unit::Minute;
    if (word == u"hour")
        return Unit::Hour;
    if (word == u"day")
        return Unit::Day;
    if (word == u"week")
        return Unit::Week;
    if (word == u"fortnight")
        return Unit::Fortnight;
    if (word == u"month")
        return Unit::Month;
    if (word == u"year")
        return Unit::Year;
    return Unit::None;
}

// Seconds, minutes and hours move by elapsed time, days and longer by the calendar, so a day's
// step keeps the clock time across a daylight saving change. Qt shortens a month's step where
// needed: January 31 plus one month is the last day of February. Unit::None gives an invalid date.
QDateTime addUnits(const QDateTime& from, Unit unit, qint64 amount)
{
    switch (unit) {
    case Unit::Second:
        return from.addSecs(amount);
    case Unit::Minute:
        return from.addSecs(amount * 60);
    case Unit::Hour:
        return from.addSecs(amount * 3600);
    case Unit::Day:
        return from.addDays(amount);
    case Unit::Week:
        return from.addDays(amount * 7);
    case Unit::Fortnight:
        return from.addDays(amount * 14);
    case Unit::Month:
        return from.addMonths(int(amount));
    case Unit::Year:
        return from.addYears(int(amount));
    case Unit::None:
        break;
    }
    return {};
}

// `digits` is how many digits were typed, so only a short year gets a century: "69" becomes 2069,
// "70" becomes 1970 and "0070" stays 70.
int fullYear(int year, qsizetype digits)
{
    if (digits <= 2)
        return year < 70 ? 2000 + year : 1900 + year;
    return year;
}

// Takes a time of day out of the text; false when what looks like a time is not a valid one.
bool extractTime(QString& text, std::optional<QTime>& time)
{
    // The patterns need a blank or an end of the text on both sides, so digits inside "2024-03-05"
    // are not taken for an hour. Only the leading blank belongs to the match: cutting " 10:00" out
    // of "5 march 10:00 2024" leaves the words apart.
    static const QRegularExpression clock(QStringLiteral(
        R"((?:^|\s)(?:at\s+)?(\d{1,2}):(\d{2})(?::(\d{2}))?(?:\.(\d{1,3}))?\s*(am|pm|a\.m\.|p\.m\.)?(?=\s|$))"));
    static const QRegularExpression hourOnly(
        QStringLiteral(R"((?:^|\s)(?:at\s+)?(\d{1,2})\s*(am|pm|a\.m\.|p\.m\.)(?=\s|$))"));
    static const QRegularExpression words(QStringLiteral(R"((?:^|\s)(?:at\s+)?(noon|midnight)(?=\s|$))"));
    // 12 am is hour 0 and 12 pm hour 12, which the remainder by 12 brings about. With a marker, an
    // hour outside 1 to 12 is refused; without one it is read on the 24-hour clock.
    auto meridiem = [](int hour, const QString& marker, bool* ok) {
        if (marker.isEmpty())
            return hour;
        if (hour < 1 || hour > 12)
            *ok = false;
        const bool pm = marker.startsWith(u'p');
        return hour % 12 + (pm ? 12 : 0);
    };
    QRegularExpressionMatch m = clock.match(text);
    if (m.hasMatch()) {
        bool ok = true;
        const int hour = meridiem(m.captured(1).toInt(), m.captured(5), &ok);
        // The fraction is filled up on the right to make milliseconds, so ".5" is 500. Seconds
        // that were not typed give an empty capture, which reads as 0.
        const QTime t(
            hour, m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).leftJustified(3, u'0').toInt());
        if (!ok || !t.isValid())
            return false;
        time = t;
        text.remove(m.capturedStart(), m.capturedLength());
        return true;
    }
    m = hourOnly.match(text);
    if (m.hasMatch()) {
        bool ok = true;
        const QTime t(meridiem(m.captured(1).toInt(), m.captured(2), &ok), 0);
        if (!ok || !t.isValid())
            return false;
        time = t;
        text.remove(m.capturedStart(), m.capturedLength());
        return true;
    }
    m = words.match(text);
    if (m.hasMatch()) {
        time = m.captured(1) == u"noon" ? QTime(12, 0) : QTime(0, 0);
        text.remove(m.capturedStart(), m.capturedLength());
    }
    // Finding no time is a success too: `time` stays empty and the text unchanged.
    return true;
}

std::optional<QDate> calendarDate(const QString& text, const QDate& today)
{
    // The separator decides the order: "3/5/24" is month first and "5.3.24" day first, both March
    // 5, 2024. Numbers that fit a pattern but no calendar, such as month 13, give an invalid
    // QDate, which the caller turns into no date.
    static const QRegularExpression yearFirst(QStringLiteral(R"(^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})$)"));
    static const QRegularExpression monthFirst(
        QStringLiteral(R"(^(\d{1,2})[/-](\d{1,2})[/-](\d{2}|\d{4})$)"));
    static const QRegularExpression dayFirst(QStringLiteral(R"(^(\d{1,2})\.(\d{1,2})\.(\d{2}|\d{4})$)"));
    QRegularExpressionMatch m = yearFirst.match(text);
    if (m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    m = monthFirst.match(text);
    if (m.hasMatch())
        return QDate(fullYear(m.captured(3).toInt(), m.capturedLength(3)), m.captured(1).toInt(),
            m.captured(2).toInt());
    m = dayFirst.match(text);
    if (m.hasMatch())
        return QDate(fullYear(m.captured(3).toInt(), m.capturedLength(3)), m.captured(2).toInt(),
            m.captured(1).toInt());

    // Words: a month name, a day and perhaps a year, in either order, perhaps after a weekday.
    static const QRegularExpression ordinal(QStringLiteral(R"(^(\d{1,4})(st|nd|rd|th)?$)"));
    int month = 0;
    int day = 0;
    int year = 0;
    qsizetype yearDigits = 0;
    for (const QString& token : text.split(u' ', Qt::SkipEmptyParts)) {
        if (const int mo = monthFromWord(token)) {
            if (month)
                return std::nullopt;
            month = mo;
            continue;
        }
        if (weekdayFromWord(token) || token == u"the" || token == u"of")
            continue;
        m = ordinal.match(token);
        if (!m.hasMatch())
            return std::nullopt;
        const int n = m.captured(1).toInt();
        // In "15 march 24" the first number is the day and the second the year 2024. In "march
        // 2024" the number is too large for a day and becomes the year. One with an ending such as
        // "th" cannot be a year.
        if (!day && n >= 1 && n <= 31 && m.capturedLength(1) <= 2 && (!month || !year))
            day = n;
        else if (!year && m.captured(2).isEmpty()) {
            year = n;
            yearDigits = m.capturedLength(1);
        } else
            return std::nullopt;
    }
    if (!month || (!day && !year))
        return std::nullopt;
    // Without a year the current one is used, even if that day has passed; without a day it is the
    // first of the month.
    return QDate(year ? fullYear(year, yearDigits) : today.year(), month, day ? day : 1);
}

// True when the text is a date and time with a zone offset, as our own date values describe
// themselves ("2024-03-05 10:20:30 +0000", which the date picker writes into a field) and as
// ISO 8601 writes them ("2024-03-05T10:20:30Z"); `date` is then that moment in local time, or
// nothing for an impossible date, time or offset. Without it a picked date showed, sorted and
// exported as no date at all.
bool readZonedDate(const QString& text, std::optional<QDateTime>& date)
{
    static const QRegularExpression zoned(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[ t](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?\s*(z|utc|gmt|[+-]\d{2}:?\d{2})$)"));
    const QRegularExpressionMatch m = zoned.match(text);
    if (!m.hasMatch())
        return false;
    // From here on the text has the zoned shape and the answer is true, even if `date` stays
    // empty, so the caller tries no other reading.
    date.reset();
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
        m.captured(7).leftJustified(3, u'0').toInt());
    QString offset = m.captured(8);
    int seconds = 0;
    if (offset.front() == u'+' || offset.front() == u'-') {
        // Dropping the colon puts the minutes of "+05:30" and "+0530" at the same place.
        offset.remove(u':');
        const int hours = offset.mid(1, 2).toInt();
        const int minutes = offset.mid(3, 2).toInt();
        if (hours > 23 || minutes > 59)
            return true;
        seconds = (hours * 3600 + minutes * 60) * (offset.front() == u'-' ? -1 : 1);
    }
    // The offset is subtracted to reach UTC: 10:20 at +0530 is 19800 seconds ahead, so 04:50 UTC.
    if (day.isValid() && time.isValid())
        date = QDateTime(day, time, QTimeZone::utc()).addSecs(-seconds).toLocalTime();
    return true;
}

} // namespace

std::optional<QDateTime> dateWithNaturalLanguageString(const QString& input, const QDateTime& nowGiven)
{
    const QDateTime now = nowGiven.toLocalTime();
    QString text = input.trimmed().toLower();
    if (text.isEmpty())
        return std::nullopt;
    // Has to come before the steps below, since extractTime would take the time out and leave the
    // offset behind.
    if (std::optional<QDateTime> zoned; readZonedDate(text, zoned))
        return zoned;
    // extractTime needs a blank before the hour, so the "t" of an ISO date without a zone is
    // replaced by one.
    static const QRegularExpression isoT(QStringLiteral(R"(^(\d{4}-\d{2}-\d{2})t(\d))"));
    text.replace(isoT, QStringLiteral("\\1 \\2"));
    text.replace(u',', u' ');
    text = text.simplified();
    // A closing full stop goes, but not the one that belongs to "a.m." or "p.m.".
    if (text.endsWith(u'.') && !text.endsWith(u"m."))
        text.chop(1);

    std::optional<QTime> time;
    if (!extractTime(text, time))
        return std::nullopt;
    text = text.simplified();
    if (text.startsWith(u"on "))
        text = text.mid(3);
    if (text.endsWith(u" at"))
        text.chop(3);

    // Joins day and time for the readings below: a typed time wins over the fallback, and an
    // invalid day gives nothing.
    auto withTime = [&](const QDate& date, const QTime& fallback) -> std::optional<QDateTime> {
        if (!date.isValid())
            return std::nullopt;
        return QDateTime(date, time.value_or(fallback));
    };

    if (text.isEmpty())
        return time ? withTime(now.date(), QTime()) : std::nullopt;
    if (text == u"today" || text == u"now")
        return withTime(now.date(), now.time());
    if (text == u"tomorrow")
        return withTime(now.date().addDays(1), now.time());
    if (text == u"yesterday")
        return withTime(now.date().addDays(-1), now.time());

    static const QRegularExpression ago(QStringLiteral(R"(^(\d{1,6}|an?|one)\s+([a-z]+)\s+ago$)"));
    static const QRegularExpression in(QStringLiteral(R"(^(?:in|\+)\s*(\d{1,6}|an?|one)\s+([a-z]+)$)"));
    static const QRegularExpression fromNow(
        QStringLiteral(R"(^(\d{1,6}|an?|one)\s+([a-z]+)\s+(?:from\s+now|hence|later)$)"));
    for (const auto* pattern : {&ago, &in, &fromNow}) {
        const QRegularExpressionMatch m = pattern->match(text);
        if (!m.hasMatch())
            continue;
        const Unit unit = unitFromWord(m.captured(2));
        if (unit == Unit::None)
            return std::nullopt;
        const QString count = m.captured(1);
        // "a", "an" and "one" count as 1. The patterns allow six digits at most, which keeps the
        // amount within the int that months and years are narrowed to.
        const qint64 amount = count.front().isDigit() ? count.toLongLong() : 1;
        const QDateTime moved = addUnits(now, unit, pattern == &ago ? -amount : amount);
        if (!moved.isValid())
            return std::nullopt;
        return withTime(moved.date(), moved.time());
    }

    static const QRegularExpression relative(QStringLiteral(R"(^(next|last|this)\s+([a-z]+)$)"));
    QRegularExpressionMatch m = relative.match(text);
    if (m.hasMatch()) {
        const bool next = m.captured(1) == u"next";
        const bool last = m.captured(1) == u"last";
        if (const int weekday = weekdayFromWord(m.captured(2))) {
            const int today = now.date().dayOfWeek();
            // On a Wednesday (3), "monday" (1) starts at -2: "last" keeps it, "next" and "this"
            // make it 5. On the day itself "next" gives 7, "last" -7 and "this" 0.
            int delta = weekday - today;
            if (next)
                delta = delta <= 0 ? delta + 7 : delta;
            else if (last)
                delta = delta >= 0 ? delta - 7 : delta;
            else if (delta < 0)
                delta += 7;
            return withTime(now.date().addDays(delta), now.time());
        }
        const Unit unit = unitFromWord(m.captured(2));
        // "this" is understood only before a weekday.
        if (unit == Unit::None || unit == Unit::Second || m.captured(1) == u"this")
            return std::nullopt;
        const QDateTime moved = addUnits(now, unit, next ? 1 : -1);
        return withTime(moved.date(), moved.time());
    }
    // On a Friday (5), "monday" (1) gives (1 - 5 + 7) % 7 = 3 days. Adding 7 keeps the remainder
    // from being negative.
    if (const int weekday = weekdayFromWord(text)) {
        // A weekday alone is the next one on or after today.
        const int delta = (weekday - now.date().dayOfWeek() + 7) % 7;
        return withTime(now.date().addDays(delta), now.time());
    }

    // A calendar date without a time starts at midnight, whereas the relative phrases above keep
    // the clock time.
    const std::optional<QDate> date = calendarDate(text, now.date());
    if (!date)
        return std::nullopt;
    return withTime(*date, QTime(0, 0));
}

std::optional<QDateTime> dateWithNaturalLanguageString(const QString& text)
{
    return dateWithNaturalLanguageString(text, QDateTime::currentDateTime());
}

} // namespace ziv
