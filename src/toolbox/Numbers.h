// Value conversions behind typed fields and list labels: compact durations ("1y2M3w4d5h6m7s"),
// numbers by format dictionaries, numbering styles and the Harvard outline scheme, ruler units,
// and dates by their components.
#pragma once

#include "platform/values/Dictionary.h"
#include "platform/formats/NumberFormatter.h"

#include <QDateTime>
#include <QString>

namespace ziv {

// Fills units with unit key -> digit string ("year" ... "second") and answers the readable
// text ("1 year 2 months"); null for empty text, no dictionary, or a text without a digit.
QString durationStringFromString(const QString& text, const Ref<Dictionary>& units);
// The duration in seconds; 0 when nothing is recognised.
double durationFromString(const QString& text);

// Applies a number-format dictionary; keys that are absent leave the formatter as it was.
void setNumberFormatterWithDictionary(NumberFormatter& formatter, const Ref<Dictionary>& format);
FormattedText stringFromNumberForFormat(
    double number, const Ref<Dictionary>& format, const Ref<Dictionary>& defaultAttributes);

// 1 decimal, 2 lower roman, 3 upper roman, 4 lower letters, 5 upper letters; null otherwise.
QString numberStringWithNumber(long long number, int style);
QString numberStringInHarvardWithNumber(long long number, int level);

// 0 inches, 1 centimetres, 3 picas; any other code answers the points.
double valueInMeasurementUnit(float points, int unit);

// Local time, Gregorian calendar.
QDateTime dateWithYearMonthDayHourMinuteSecond(
    int year, int month, int day, int hour, int minute, int second);
int dateToYearOfCommonEra(const QDateTime& date);
int dateToMonth(const QDateTime& date);
int dateToDay(const QDateTime& date);
int dateToHour(const QDateTime& date);
int dateToMinute(const QDateTime& date);
int dateToSecond(const QDateTime& date);
// 0 for Sunday to 6 for Saturday.
int dateToDayOfWeek(const QDateTime& date);

} // namespace ziv
