/*
 * Decides whether a text position, a number or a date satisfies a filter condition. The date tests
 * first turn the date and now into a signed distance, negative for the past, in the unit of the
 * filter. Seconds, hours, days and weeks are compared as real numbers, months and years as whole
 * numbers, and the two comparisons treat a distance of zero differently. Each date test has a form
 * that takes now and a short form that reads the clock and passes it on. An unknown condition name
 * is not satisfied.
 */
#include "stylesheet/FilterConditions.h"

#include "stylesheet/FilterKeys.h"
#include "toolbox/Numbers.h"

#include <cmath>

namespace ziv {

namespace {

// Only these five characters separate words. Punctuation and the carriage return do not, so in
// "red, blue" the word "red" has no end before the comma.
bool isWordSeparator(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x0000 || u == 0x0020 || u == 0x3000 || u == 0x0009 || u == 0x000A;
}

// The distance in real units, both ends counted in the same way: d <= 0 lies in the past.
bool isRealDistanceSatisfiedCondition(double d, double v, const QString& c)
{
    // NaN is what secondsBetween gives for an invalid date, so such a date satisfies no condition.
    if (std::isnan(d))
        return false;
    // With d = -1.5 and v = 2 this holds, since 1.5 <= 2, and the "before" test below fails. A
    // distance of exactly 0 passes the sign check of both the past and the future conditions.
    if (c == ConditionPastDateWithin)
        return d <= 0 && -d <= v;
    if (c == ConditionPastDateBefore)
        return d <= 0 && -d >= v;
    if (c == ConditionPastDateAgo)
        return d <= 0 && -d == v;
    if (c == ConditionFutureDateLater)
        return d >= 0 && d == v;
    if (c == ConditionFutureDateWithin)
        return d >= 0 && d <= v;
    if (c == ConditionFutureDateAfter)
        return d >= 0 && d >= v;
    return false;
}

// Zero, the current month or year, satisfies only the two "within" conditions; the other four need
// a distance strictly on their side, even when v is 0. For m = -3 and v = 2, "before" holds and
// "within" does not.
bool isWholeDistanceSatisfiedCondition(std::int64_t m, std::int64_t v, const QString& c)
{
    if (c == ConditionPastDateWithin)
        return m <= 0 && -m <= v;
    if (c == ConditionPastDateBefore)
        return m < 0 && -m >= v;
    if (c == ConditionPastDateAgo)
        return m < 0 && -m == v;
    if (c == ConditionFutureDateLater)
        return m > 0 && m == v;
    if (c == ConditionFutureDateWithin)
        return m >= 0 && m <= v;
    if (c == ConditionFutureDateAfter)
        return m > 0 && m >= v;
    return false;
}

// Cutting both ends to the hour makes the distance count clock hours: from 10:59 to 11:01 is one
// hour, not two minutes.
QDateTime startOfHour(const QDateTime& date)
{
    return dateWithYearMonthDayHourMinuteSecond(
        dateToYearOfCommonEra(date), dateToMonth(date), dateToDay(date), dateToHour(date), 0, 0);
}

// With both ends cut to midnight, 23:50 to 00:10 the next day is one day apart.
QDateTime midnight(const QDateTime& date)
{
    return dateWithYearMonthDayHourMinuteSecond(
        dateToYearOfCommonEra(date), dateToMonth(date), dateToDay(date), 0, 0, 0);
}

double secondsBetween(const QDateTime& from, const QDateTime& to)
{
    // msecsTo answers 0 for an invalid date, which would pass for "now"; NaN keeps the two apart.
    if (!from.isValid() || !to.isValid())
        return std::nan("");
    return double(from.msecsTo(to)) / 1000.0;
}

// Numbers months continuously across years: December 2023 gives 24288 and January 2024 gives
// 24289, one apart.
std::int64_t monthNumber(const QDateTime& date)
{
    return std::int64_t(dateToMonth(date)) + 12 * std::int64_t(dateToYearOfCommonEra(date));
}

} // namespace

bool isWordMatchInCondition(const QString& text, qsizetype location, qsizetype length, int mode)
{
    const qsizetype total = text.size();
    // The start of the text counts as a word start, and the bound check keeps at() inside the
    // text. In "red car", location 4 follows the space at 3 and begins a word, while location 1
    // follows "r" and does not.
    const bool begins = location <= 0 || (location - 1 < total && isWordSeparator(text.at(location - 1)));
    const qsizetype after = location + length;
    const bool ends = after >= total || (after >= 0 && isWordSeparator(text.at(after)));
    switch (mode) {
    case WordMatchBegin:
        return begins;
    case WordMatchEnd:
        return ends;
    case WordMatchWhole:
        return begins && ends;
    default:
        // Any other mode puts no limit on where the match lies.
        return true;
    }
}

// Compares exactly, with no tolerance. If either number is NaN, only the "not equal" condition
// holds.
bool isNumericalValuesSatisfiedCondition(double a, double b, const QString& condition)
{
    if (condition == ConditionEqual)
        return a == b;
    if (condition == ConditionNotEqual)
        return !(a == b);
    if (condition == ConditionGreater)
        return a > b;
    if (condition == ConditionGreaterEqual)
        return a >= b;
    if (condition == ConditionLess)
        return a < b;
    if (condition == ConditionLessEqual)
        return a <= b;
    return false;
}

bool isNumericalValuesSatisfiedCondition(const Value& first, const Value& second, const QString& condition)
{
    return isNumericalValuesSatisfiedCondition(first.toDouble(), second.toDouble(), condition);
}

// Uses the exact distance in seconds without cutting to a unit; the short form below takes now
// from the clock.
bool isDateFromNowValuesSatisfiedCondition(
    const QDateTime& date, double seconds, const QString& condition, const QDateTime& now)
{
    return isRealDistanceSatisfiedCondition(secondsBetween(now, date), seconds, condition);
}

bool isHourFromNowValuesSatisfiedCondition(
    const QDateTime& date, const Value& value, const QString& condition, const QDateTime& now)
{
    if (!date.isValid())
        return false;
    return isRealDistanceSatisfiedCondition(
        secondsBetween(startOfHour(now), startOfHour(date)) / 3600.0, value.toDouble(), condition);
}

bool isDayFromNowValuesSatisfiedCondition(
    const QDateTime& date, const Value& value, const QString& condition, const QDateTime& now)
{
    if (!date.isValid())
        return false;
    return isRealDistanceSatisfiedCondition(
        secondsBetween(midnight(now), midnight(date)) / 86400.0, value.toDouble(), condition);
}

bool isWeekFromNowValuesSatisfiedCondition(
    const QDateTime& date, const Value& value, const QString& condition, const QDateTime& now)
{
    if (!date.isValid())
        return false;
    return isRealDistanceSatisfiedCondition(
        secondsBetween(midnight(now), midnight(date)) / 604800.0, value.toDouble(), condition);
}

// Only the calendar month counts, so January 31 to February 1 is one month. The filter value is
// read as a whole number here, unlike for hours, days and weeks.
bool isMonthFromNowValuesSatisfiedCondition(
    const QDateTime& date, const Value& value, const QString& condition, const QDateTime& now)
{
    if (!date.isValid() || !now.isValid())
        return false;
    return isWholeDistanceSatisfiedCondition(
        monthNumber(date) - monthNumber(now), value.toInt64(), condition);
}

// Subtracts year numbers, so December 31 to January 1 is already one year.
bool isYearFromNowValuesSatisfiedCondition(
    const QDateTime& date, const Value& value, const QString& condition, const QDateTime& now)
{
    if (!date.isValid() || !now.isValid())
        return false;
    return isWholeDistanceSatisfiedCondition(
        std::int64_t(dateToYearOfCommonEra(date)) - dateToYearOfCommonEra(now), value.toInt64(), condition);
}

// The short forms read the clock on each call. To test many dates against the same moment, take
// now once and use the longer forms.
bool isDateFromNowValuesSatisfiedCondition(const QDateTime& date, double seconds, const QString& condition)
{
    return isDateFromNowValuesSatisfiedCondition(date, seconds, condition, QDateTime::currentDateTime());
}

bool isHourFromNowValuesSatisfiedCondition(
    const QDateTime& date, const Value& value, const QString& condition)
{
    return isHourFromNowValuesSatisfiedCondition(date, value, condition, QDateTime::currentDateTime());
}

bool isDayFromNowValuesSatisfiedCondition(const QDateTime& date, const Value& value, const QString& condition)
{
    return isDayFromNowValuesSatisfiedCondition(date, value, condition, QDateTime::currentDateTime());
}

bool isWeekFromNowValuesSatisfiedCondition(
    const QDateTime& date, const Value& value, const QString& condition)
{
    return isWeekFromNowValuesSatisfiedCondition(date, value, condition, QDateTime::currentDateTime());
}

bool isMonthFromNowValuesSatisfiedCondition(
    const QDateTime& date, const Value& value, const QString& condition)
{
    return isMonthFromNowValuesSatisfiedCondition(date, value, condition, QDateTime::currentDateTime());
}

bool isYearFromNowValuesSatisfiedCondition(
    const QDateTime& date, const Value& value, const QString& condition)
{
    return isYearFromNowValuesSatisfiedCondition(date, value, condition, QDateTime::currentDateTime());
}

} // namespace ziv
