// The value tests filters reduce to: whether a found occurrence stands as a word, comparisons
// of two numbers, and the distance of a date from now in seconds, hours, days, weeks, calendar
// months or calendar years. Stateless; "now" is the system clock unless the caller passes one.
#pragma once

#include "platform/values/Value.h"

#include <QDateTime>
#include <QString>

namespace ziv {

// Word-match modes: 0 anywhere, 1 at the start of a word, 2 at the end of a word, 3 a whole
// word (or run of words). Words are separated by U+0000, space, U+3000, tab and line feed only.
enum WordMatchMode { WordMatchAnywhere = 0, WordMatchBegin = 1, WordMatchEnd = 2, WordMatchWhole = 3 };

bool isWordMatchInCondition(const QString& text, qsizetype location, qsizetype length, int mode);

// first <condition> second, both read as real numbers (texts by their leading number, else 0).
// A value that is not a number holds only for "condition.not_equal"; unknown conditions never.
bool isNumericalValuesSatisfiedCondition(const Value& first, const Value& second, const QString& condition);
bool isNumericalValuesSatisfiedCondition(double first, double second, const QString& condition);

// From-now tests. The second, hour, day and week forms count the present unit as both past and
// future; the month and year forms need a whole unit of distance except for "within".
bool isDateFromNowValuesSatisfiedCondition(
    const QDateTime& date, double seconds, const QString& condition, const QDateTime& now);
bool isDateFromNowValuesSatisfiedCondition(const QDateTime& date, double seconds, const QString& condition);
bool isHourFromNowValuesSatisfiedCondition(
    const QDateTime& date, const Value& value, const QString& condition, const QDateTime& now);
bool isHourFromNowValuesSatisfiedCondition(
    const QDateTime& date, const Value& value, const QString& condition);
bool isDayFromNowValuesSatisfiedCondition(
    const QDateTime& date, const Value& value, const QString& condition, const QDateTime& now);
bool isDayFromNowValuesSatisfiedCondition(
    const QDateTime& date, const Value& value, const QString& condition);
bool isWeekFromNowValuesSatisfiedCondition(
    const QDateTime& date, const Value& value, const QString& condition, const QDateTime& now);
bool isWeekFromNowValuesSatisfiedCondition(
    const QDateTime& date, const Value& value, const QString& condition);
bool isMonthFromNowValuesSatisfiedCondition(
    const QDateTime& date, const Value& value, const QString& condition, const QDateTime& now);
bool isMonthFromNowValuesSatisfiedCondition(
    const QDateTime& date, const Value& value, const QString& condition);
bool isYearFromNowValuesSatisfiedCondition(
    const QDateTime& date, const Value& value, const QString& condition, const QDateTime& now);
bool isYearFromNowValuesSatisfiedCondition(
    const QDateTime& date, const Value& value, const QString& condition);

} // namespace ziv
