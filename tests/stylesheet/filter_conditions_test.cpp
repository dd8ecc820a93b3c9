// The word test, number comparisons and the from-now tests, against a fixed now.
#include "stylesheet/FilterConditions.h"
#include "stylesheet/FilterKeys.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ziv;

namespace {

QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    // No time zone is given, so Qt takes the value as local time. Parts left out default to 0,
    // which makes a bare date its midnight.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// Wednesday 13 March 2024, noon.
const QDateTime Now = at(2024, 3, 13, 12);

// A match is given by its place and length in the text, and the mode says which of its edges must
// lie on a word boundary.
TEST(WordMatch, ModesAndSeparators)
{
    struct Case {
        const char* name;
        QString text;
        qsizetype location, length;
        // The index is the mode number. In each row, mode 3 holds exactly when modes 1 and 2 both
        // do.
        bool modes[4]; // 0 anywhere, 1 begins, 2 ends, 3 whole
    } cases[] = {
        {"word after a space", QStringLiteral("ab cd"), 3, 2, {true, true, true, true}},
        {"inside a word", QStringLiteral("abcd"), 2, 2, {true, false, true, false}},
        {"at the start, before a space", QStringLiteral("cd ab"), 0, 2, {true, true, true, true}},
        {"start of a longer word", QStringLiteral("cdab"), 0, 2, {true, true, false, false}},
        {"after carriage return", QStringLiteral("ab\rcd"), 3, 2, {true, false, true, false}},
        {"after comma", QStringLiteral("ab,cd"), 3, 2, {true, false, true, false}},
        {"after no-break space", QStringLiteral("ab") + QChar(0x00A0) + QStringLiteral("cd"), 3, 2,
            {true, false, true, false}},
        {"after tab", QStringLiteral("ab\tcd"), 3, 2, {true, true, true, true}},
        {"after line feed", QStringLiteral("ab\ncd"), 3, 2, {true, true, true, true}},
        {"after ideographic space", QStringLiteral("ab") + QChar(0x3000) + QStringLiteral("cd"), 3, 2,
            {true, true, true, true}},
        {"after U+0000", QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"), 3, 2,
            {true, true, true, true}},
        {"before a period", QStringLiteral("cd."), 0, 2, {true, true, false, false}},
    };
    // Runs each row in all four modes. In "abcd" at 2, the "b" in front rules out a beginning, but
    // the match reaches the end of the text, so only modes 0 and 2 hold. Space, tab, line feed,
    // U+3000 and U+0000 count as separators; carriage return, comma and no-break space do not.
    for (const Case& c : cases)
        for (int mode = 0; mode < 4; ++mode)
            EXPECT_EQ(isWordMatchInCondition(c.text, c.location, c.length, mode), c.modes[mode])
                << c.name << " mode " << mode;
    // The "c" has a letter on both sides and would fail modes 1 to 3, so a true answer here means
    // that mode 7 checks no edge.
    EXPECT_TRUE(isWordMatchInCondition(QStringLiteral("abcd"), 2, 1, 7)) << "unknown modes ask nothing";
}

TEST(NumberComparison, ConditionsAndOddValues)
{
    // NaN compares unequal to everything, itself included, so only the not-equal condition may
    // hold for it.
    const double nan = std::nan("");
    struct Case {
        // Operands may be numbers or texts: the text "3" equals the number 3.
        Value a, b;
        QString condition;
        bool holds;
    } cases[] = {
        {3, 3, ConditionEqual, true},
        {3, QStringLiteral("3"), ConditionEqual, true},
        {3.5, 3, ConditionGreater, true},
        {3, 3, ConditionGreaterEqual, true},
        {2, 3, ConditionLess, true},
        {3, 3, ConditionLessEqual, true},
        {3, 3, ConditionNotEqual, false},
        // A text that reads as no number reads as 0.
        {5, QStringLiteral("abc"), ConditionNotEqual, true},
        {0, QStringLiteral("abc"), ConditionNotEqual, false},
        {0, QStringLiteral("abc"), ConditionEqual, true},
        {nan, 1, ConditionNotEqual, true},
        {nan, nan, ConditionEqual, false},
        {nan, nan, ConditionNotEqual, true},
        {nan, 1, ConditionGreater, false},
        {nan, 1, ConditionLessEqual, false},
        {3, 3, QStringLiteral("condition.whatever"), false},
        {3, 3, ConditionContains, false},
    };
    // The last two rows have equal operands and still expect false: a condition that is not a
    // number comparison never holds by accident.
    for (const Case& c : cases)
        EXPECT_EQ(isNumericalValuesSatisfiedCondition(c.a, c.b, c.condition), c.holds)
            << c.a.description().toStdString() << " " << c.condition.toStdString() << " "
            << c.b.description().toStdString();
}

enum Unit { Second, Hour, Day, Week, Month, Year };

// Sends a row to the function for its unit and passes the fixed Now, so that the results do not
// depend on the clock.
bool fromNow(Unit unit, const QDateTime& date, const Value& v, const QString& c)
{
    switch (unit) {
    case Second:
        // The seconds test takes a plain double, so the value is converted here; the other units
        // take the value as it is. The limit itself counts as before: 86400 seconds ago is before
        // 86400, while 3600 is only within it.
        return isDateFromNowValuesSatisfiedCondition(date, v.toDouble(), c, Now);
    case Hour:
        // Clock hours are counted, not spans of sixty minutes: at 12:00, 11:59 is already one hour
        // ago, and 12:30 still belongs to hour 0.
        return isHourFromNowValuesSatisfiedCondition(date, v, c, Now);
    case Day:
        // Calendar days are counted: yesterday at 23:00 is only 13 hours before Now but one day
        // ago, and 11 March at 23:00 is two days ago although just 37 hours have passed.
        return isDayFromNowValuesSatisfiedCondition(date, v, c, Now);
    case Week:
        // Weeks are spans of seven days: 10 March is three days back, so it is within one week but
        // not one week ago, while 6 March is exactly one.
        return isWeekFromNowValuesSatisfiedCondition(date, v, c, Now);
    case Month:
        // Months go by the calendar and across years: December 2023 to March 2024 is 3. Within 0
        // takes in the whole current month, even 31 March, which is still ahead of Now.
        return isMonthFromNowValuesSatisfiedCondition(date, v, c, Now);
    case Year:
        // Only the year number counts: 31 December 2023 is one year ago, though just 73 days
        // earlier.
        return isYearFromNowValuesSatisfiedCondition(date, v, c, Now);
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return false;
}

TEST(FromNow, EveryUnitFromAFixedNow)
{
    struct Case {
        const char* name;
        Unit unit;
        QDateTime date;
        // A number or a text that reads as one; the row with "1" as text checks the latter.
        Value v;
        // Zero depends on the unit: today is 0 days ago, but the current month and year are not 0
        // ago and match through the within condition instead.
        QString condition;
        bool holds;
    } cases[] = {
        {"seconds: a day ago is before one day", Second, Now.addSecs(-86400), 86400, ConditionPastDateBefore,
            true},
        {"seconds: earlier still", Second, Now.addSecs(-90000), 86400, ConditionPastDateBefore, true},
        {"seconds: an hour ago is not", Second, Now.addSecs(-3600), 86400, ConditionPastDateBefore, false},
        {"seconds: an hour ago is within", Second, Now.addSecs(-3600), 86400, ConditionPastDateWithin, true},
        {"seconds: future is not past", Second, Now.addSecs(10), 86400, ConditionPastDateWithin, false},
        {"seconds: now is past and future", Second, Now, 0, ConditionFutureDateLater, true},
        {"hours: 11:59 is one hour ago", Hour, at(2024, 3, 13, 11, 59), 1, ConditionPastDateAgo, true},
        {"hours: 12:30 is this hour (ago)", Hour, at(2024, 3, 13, 12, 30), 0, ConditionPastDateAgo, true},
        {"hours: 12:30 is this hour (later)", Hour, at(2024, 3, 13, 12, 30), 0, ConditionFutureDateLater,
            true},
        {"hours: 15:00 is after two", Hour, at(2024, 3, 13, 15), 2, ConditionFutureDateAfter, true},
        {"days: today ago 0", Day, at(2024, 3, 13, 8), 0, ConditionPastDateAgo, true},
        {"days: today later 0", Day, at(2024, 3, 13, 23, 59), 0, ConditionFutureDateLater, true},
        {"days: today within 1", Day, at(2024, 3, 13, 1), 1, ConditionPastDateWithin, true},
        {"days: yesterday within 1", Day, at(2024, 3, 12, 23), 1, ConditionPastDateWithin, true},
        {"days: two days ago not within 1", Day, at(2024, 3, 11, 23), 1, ConditionPastDateWithin, false},
        {"days: yesterday before 1", Day, at(2024, 3, 12), 1, ConditionPastDateBefore, true},
        {"days: long ago before 1", Day, at(2024, 1, 1), 1, ConditionPastDateBefore, true},
        {"days: today not before 1", Day, at(2024, 3, 13), 1, ConditionPastDateBefore, false},
        {"days: tomorrow later 1", Day, at(2024, 3, 14, 3), 1, ConditionFutureDateLater, true},
        {"days: tomorrow not past", Day, at(2024, 3, 14, 3), 1, ConditionPastDateWithin, false},
        {"days: a week ahead within 7", Day, at(2024, 3, 20, 14, 30), 7, ConditionFutureDateWithin, true},
        {"days: number text serves", Day, at(2024, 3, 12), QStringLiteral("1"), ConditionPastDateAgo, true},
        {"weeks: three days ago within 1", Week, at(2024, 3, 10), 1, ConditionPastDateWithin, true},
        {"weeks: three days ago is not one week ago", Week, at(2024, 3, 10), 1, ConditionPastDateAgo, false},
        {"weeks: seven days ago is", Week, at(2024, 3, 6), 1, ConditionPastDateAgo, true},
        {"months: ago 0 never", Month, at(2024, 3, 1), 0, ConditionPastDateAgo, false},
        {"months: within 0 start of month", Month, at(2024, 3, 1), 0, ConditionPastDateWithin, true},
        {"months: within 0 end of month", Month, at(2024, 3, 31, 23), 0, ConditionPastDateWithin, true},
        {"months: last month ago 1", Month, at(2024, 2, 1), 1, ConditionPastDateAgo, true},
        {"months: last month before 1", Month, at(2024, 2, 29), 1, ConditionPastDateBefore, true},
        {"months: this month not before 1", Month, at(2024, 3, 1), 0, ConditionPastDateBefore, false},
        {"months: next month later 1", Month, at(2024, 4, 30), 1, ConditionFutureDateLater, true},
        {"months: this month not after 0", Month, at(2024, 3, 31), 0, ConditionFutureDateAfter, false},
        {"months: across the year", Month, at(2023, 12, 31), 3, ConditionPastDateAgo, true},
        {"years: last year ago 1", Year, at(2023, 12, 31), 1, ConditionPastDateAgo, true},
        {"years: this year within 0", Year, at(2024, 1, 1), 0, ConditionPastDateWithin, true},
        {"years: this year not ago 0", Year, at(2024, 1, 1), 0, ConditionPastDateAgo, false},
        {"years: 2026 after 2", Year, at(2026, 6, 1), 2, ConditionFutureDateAfter, true},
        {"years: 2026 within 1 no", Year, at(2026, 6, 1), 1, ConditionFutureDateWithin, false},
        {"unknown condition", Day, at(2024, 3, 13), 0, ConditionEqual, false},
        {"invalid date", Day, QDateTime(), 0, ConditionPastDateWithin, false},
    };
    // The name is printed on failure because the rows share one check. The last two rows expect
    // false for a condition that is no from-now test and for an invalid date.
    for (const Case& c : cases)
        EXPECT_EQ(fromNow(c.unit, c.date, c.v, c.condition), c.holds) << c.name;
}

} // namespace
