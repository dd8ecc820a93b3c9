/*
 * Checks writing dates through percent specifiers and reading them back from everyday English or
 * numeric text. Both directions are driven by tables of input and expected result, with fixed
 * dates, and the writer's specifier tests also fix the locale. The reader takes the current moment
 * as an argument, so relative phrases have one right answer whatever day the tests run. A final
 * test feeds the writer's output to the reader.
 */
#include "platform/formats/CalendarFormat.h"
#include "platform/formats/NaturalLanguageDate.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace ziv;

TEST(CalendarFormat, Specifiers)
{
    // Single-digit fields show the padding: %d gives "05" but %e gives "5". March 5 is day 31 + 29
    // + 5 = 65 of a leap year, hence "065" for %j.
    const QDateTime date(QDate(2024, 3, 5), QTime(14, 7, 9, 42));
    // A fixed locale keeps day names, month names and AM/PM independent of the machine's settings.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const struct {
        QString format;
        QString text;
    } cases[] = {
        {"%Y/%m/%d %H:%M:%S", "2024/03/05 14:07:09"},
        {"%H:%M:%S.%F", "14:07:09.042"},
        {"%a %A %b %B", "Tue Tuesday Mar March"},
        {"%e.%m.%y", "5.03.24"},
        {"%I %p", "02 PM"},
        {"%j %w", "065 2"},
        {"100%% %Q", "100% %Q"},
        {"trailing %", "trailing %"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringWithCalendarFormat(date, c.format, english), c.text) << c.format.toStdString();
    // Hour 0 must be written as 12 on the twelve-hour clock.
    EXPECT_EQ(
        stringWithCalendarFormat(QDateTime(QDate(2024, 1, 1), QTime(0, 30)), "%I %p", english), "12 AM");
    // A date given in another zone is written in local time.
    const QDateTime utc = date.toUTC();
    EXPECT_EQ(stringWithCalendarFormat(utc, "%Y/%m/%d %H:%M:%S", english), "2024/03/05 14:07:09");
    // The offset depends on the machine's time zone, so the test checks its form, a sign and five
    // characters in all, and not its value.
    const QString zone = stringWithCalendarFormat(date, "%z", english);
    EXPECT_TRUE(zone.size() == 5 && (zone[0] == u'+' || zone[0] == u'-')) << zone.toStdString();
}

TEST(NaturalLanguageDate, AgainstAFixedNow)
{
    // Wednesday 2024-03-06, 10:15:30.
    const QDateTime now(QDate(2024, 3, 6), QTime(10, 15, 30));
    // Day phrases without a time keep this time of day, while written dates without one start at
    // midnight.
    const QTime nowTime = now.time();
    const QTime midnight(0, 0);
    // A bare weekday may mean today, but "next" and "last" step past it: from Wednesday March 6
    // they give March 13 and February 28. Slashed dates put the month first and dotted ones the
    // day first.
    const struct {
        QString text;
        QDateTime expected; // invalid: no date
    } cases[] = {
        {"today", now},
        {"Now", now},
        {"tomorrow", QDateTime(QDate(2024, 3, 7), nowTime)},
        {"yesterday", QDateTime(QDate(2024, 3, 5), nowTime)},
        {"tomorrow at 9am", QDateTime(QDate(2024, 3, 7), QTime(9, 0))},
        {"yesterday 17:45", QDateTime(QDate(2024, 3, 5), QTime(17, 45))},
        {"today noon", QDateTime(QDate(2024, 3, 6), QTime(12, 0))},
        {"friday", QDateTime(QDate(2024, 3, 8), nowTime)},
        {"wednesday", now},
        {"Mon", QDateTime(QDate(2024, 3, 11), nowTime)},
        {"next wednesday", QDateTime(QDate(2024, 3, 13), nowTime)},
        {"next friday", QDateTime(QDate(2024, 3, 8), nowTime)},
        {"last wednesday", QDateTime(QDate(2024, 2, 28), nowTime)},
        {"last monday", QDateTime(QDate(2024, 3, 4), nowTime)},
        {"next week", QDateTime(QDate(2024, 3, 13), nowTime)},
        {"last month", QDateTime(QDate(2024, 2, 6), nowTime)},
        {"next year", QDateTime(QDate(2025, 3, 6), nowTime)},
        {"3 days ago", QDateTime(QDate(2024, 3, 3), nowTime)},
        {"a week ago", QDateTime(QDate(2024, 2, 28), nowTime)},
        {"in 2 weeks", QDateTime(QDate(2024, 3, 20), nowTime)},
        {"in 1 month", QDateTime(QDate(2024, 4, 6), nowTime)},
        {"5 hours from now", QDateTime(QDate(2024, 3, 6), QTime(15, 15, 30))},
        {"90 minutes ago", QDateTime(QDate(2024, 3, 6), QTime(8, 45, 30))},
        {"2024-03-05", QDateTime(QDate(2024, 3, 5), midnight)},
        {"2024-03-05T14:30:00", QDateTime(QDate(2024, 3, 5), QTime(14, 30))},
        {"2024/03/05 14:07:09", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))},
        {"3/5/2024", QDateTime(QDate(2024, 3, 5), midnight)},
        {"3/5/24 2:30 pm", QDateTime(QDate(2024, 3, 5), QTime(14, 30))},
        {"5.3.2024", QDateTime(QDate(2024, 3, 5), midnight)},
        {"March 5, 2024", QDateTime(QDate(2024, 3, 5), midnight)},
        {"5 March 2024 08:00", QDateTime(QDate(2024, 3, 5), QTime(8, 0))},
        {"Tuesday, March 5th, 2024", QDateTime(QDate(2024, 3, 5), midnight)},
        {"Dec 25", QDateTime(QDate(2024, 12, 25), midnight)},
        {"14:30", QDateTime(QDate(2024, 3, 6), QTime(14, 30))},
        {"12am", QDateTime(QDate(2024, 3, 6), QTime(0, 0))},
        {"", QDateTime()},
        {"hello", QDateTime()},
        {"next sometime", QDateTime()},
        {"3 bananas ago", QDateTime()},
        {"2024-02-30", QDateTime()},
        {"13/45/2024", QDateTime()},
        {"25:00", QDateTime()},
        {"13pm", QDateTime()},
        {"March 5 2024 extra", QDateTime()},
        {"12345", QDateTime()},
        // A moment with its zone, as a date value describes itself and ISO 8601 writes it.
        {"2024-03-05 10:20:30 +0000", QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), QTimeZone::utc())},
        {"2024-03-05 10:20:30 -0530", QDateTime(QDate(2024, 3, 5), QTime(15, 50, 30), QTimeZone::utc())},
        {"2024-03-05T10:20:30+01:00", QDateTime(QDate(2024, 3, 5), QTime(9, 20, 30), QTimeZone::utc())},
        {"2024-03-05T10:20:30.250Z", QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 250), QTimeZone::utc())},
        {"2024-02-30 10:20:30 +0000", QDateTime()},
        {"2024-03-05 10:20:30 +2500", QDateTime()},
        {"2024-03-05 24:20:30 +0000", QDateTime()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto date = dateWithNaturalLanguageString(c.text, now);
        // An invalid expected date means the text must be refused. The message may dereference the
        // result because it is built when the check fails, which is when a date exists.
        if (!c.expected.isValid()) {
            EXPECT_FALSE(date.has_value()) << date->toString(Qt::ISODate).toStdString();
            continue;
        }
        ASSERT_TRUE(date.has_value());
        // QDateTime compares moments, so a result in another zone can still match. With offset
        // -0530, 10:20:30 is 15:50:30 UTC.
        EXPECT_EQ(*date, c.expected) << date->toString(Qt::ISODate).toStdString();
    }
}

// The chosen moment has no milliseconds because this format does not write them; with a fraction
// the two values would differ.
TEST(NaturalLanguageDate, ReadsWhatTheDefaultFormatWrites)
{
    const QDateTime now(QDate(2024, 7, 1), QTime(23, 59, 58));
    const auto date = dateWithNaturalLanguageString(stringWithCalendarFormat(now, "%Y/%m/%d %H:%M:%S"), now);
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(*date, now);
}
