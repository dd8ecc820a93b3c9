/*
 * Checks how plain values become text and how some text is read back, from durations with unit
 * letters to numbers shown through patterns. Several tests hold a table of inputs and expected
 * results and run one loop over it, so a new case is one more row. Number formats are dictionaries
 * of patterns, separators, limits and styles, either passed to a one-call formatting helper or
 * loaded into a formatter that keeps its settings between calls.
 */
#include "platform/text/AttributedString.h"
#include "toolbox/Numbers.h"

#include <gtest/gtest.h>

using namespace ziv;

TEST(Durations, TextAndSeconds)
{
    // Unit letters are case-sensitive: M is a month of 31 days (2M is 5356800 seconds), m a
    // minute. A letter that names no unit counts as seconds, so "5x3h" is 5 + 10800, and in "1.5h"
    // the point ends the 1, giving 1 + 18000. A repeated unit keeps its last value, as in "1d2d".
    const struct {
        QString text;
        QString readable; // null: no duration
        double seconds;
    } cases[] = {
        {"1y2M3w4d5h6m7s", "1 year 2 months 3 weeks 4 days 5 hours 6 minutes 7 seconds",
            31536000.0 + 5356800 + 1814400 + 345600 + 18000 + 360 + 7},
        {"2y1M1w2d1h2m1s", "2 years 1 month 1 week 2 days 1 hour 2 minutes 1 second",
            2 * 31536000.0 + 2678400 + 604800 + 2 * 86400 + 3600 + 120 + 1},
        {"90", "90 seconds", 90},
        {"5x3h", "3 hours 5 seconds", 5 + 3 * 3600},
        {"1.5h", "5 hours 1 second", 1 + 5 * 3600},
        {"1d2d", "2 days", 2 * 86400},
        {"0d", "0 day", 0},
        {"01m", "01 minute", 60},
        {"about 3 days", "3 seconds", 3}, // the blank after the digits is the unit letter
        {"3d and", "3 days", 3 * 86400},
        {"no digits", QString(), 0},
        {"", QString(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const Ref<Dictionary> units = Dictionary::create();
        EXPECT_EQ(durationStringFromString(c.text, units), c.readable);
        // QString compares null and empty as equal, so the line above cannot tell them apart.
        EXPECT_EQ(durationStringFromString(c.text, units).isNull(), c.readable.isNull());
        EXPECT_DOUBLE_EQ(durationFromString(c.text), c.seconds);
    }
    const Ref<Dictionary> units = Dictionary::create();
    durationStringFromString("1y2M7s", units);
    // The dictionary is filled with the digits as text, under the singular unit name even for 2
    // months.
    EXPECT_EQ(units->stringForKey("year"), "1");
    EXPECT_EQ(units->stringForKey("month"), "2");
    EXPECT_EQ(units->stringForKey("second"), "7");
    // Without a dictionary to fill there is no result, though "1d" is a valid duration.
    EXPECT_TRUE(durationStringFromString("1d", nullptr).isNull());
}

TEST(ListLabels, NumberingStyles)
{
    // Styles 1 to 5 are digits, small and capital roman, small and capital letters. Zero,
    // negatives and the roman 4000 fall back to digits. Letters count without a zero: 703 is 1*676
    // + 1*26 + 1, giving "aaa", and 702 is 26*26 + 26, giving "zz".
    const struct {
        long long number;
        int style;
        QString label;
    } cases[] = {
        {7, 1, "7"},
        {-3, 1, "-3"},
        {4, 2, "iv"},
        {9, 2, "ix"},
        {14, 2, "xiv"},
        {1999, 2, "mcmxcix"},
        {3888, 2, "mmmdccclxxxviii"},
        {1999, 3, "MCMXCIX"},
        {0, 2, "0"},
        {-5, 3, "-5"},
        {4000, 2, "4000"},
        {1, 4, "a"},
        {26, 4, "z"},
        {27, 4, "aa"},
        {52, 4, "az"},
        {53, 4, "ba"},
        {677, 4, "za"},
        {702, 4, "zz"},
        {703, 4, "aaa"},
        {703, 5, "AAA"},
        {0, 4, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberStringWithNumber(c.number, c.style), c.label) << c.number << " style " << c.style;
    // Numbers just outside the range of styles give a null string, not the digits.
    EXPECT_TRUE(numberStringWithNumber(5, 0).isNull());
    EXPECT_TRUE(numberStringWithNumber(5, 6).isNull());
}

TEST(ListLabels, HarvardLevels)
{
    // The index is the level, and level 0 has no label. From level 5 on, three forms repeat:
    // levels 5, 8 and 11 all give "(4)".
    const QString expected[]
        = {"", "IV.", "D.", "4.", "d)", "(4)", "(d)", "iv)", "(4)", "(d)", "iv)", "(4)", "(d)", "iv)"};
    for (int level = 0; level < int(std::size(expected)); ++level)
        EXPECT_EQ(numberStringInHarvardWithNumber(4, level), expected[level]) << "level " << level;
    EXPECT_EQ(numberStringInHarvardWithNumber(28, 2), "AB.");
}

TEST(Measurement, RulerUnits)
{
    // Lengths are in points, 72 to the inch: unit 0 divides by 72, unit 1 gives 72 / 72 * 2.54 and
    // unit 3 divides by 12. Unit 2 and the unknown 9 return the points unchanged.
    EXPECT_DOUBLE_EQ(valueInMeasurementUnit(72, 0), 1.0);
    EXPECT_DOUBLE_EQ(valueInMeasurementUnit(72, 1), 2.54);
    EXPECT_DOUBLE_EQ(valueInMeasurementUnit(72, 3), 6.0);
    EXPECT_DOUBLE_EQ(valueInMeasurementUnit(72, 2), 72.0);
    EXPECT_DOUBLE_EQ(valueInMeasurementUnit(72, 9), 72.0);
}

TEST(Dates, Components)
{
    const QDateTime date = dateWithYearMonthDayHourMinuteSecond(2024, 3, 10, 14, 25, 36);
    EXPECT_EQ(dateToYearOfCommonEra(date), 2024);
    EXPECT_EQ(dateToMonth(date), 3);
    EXPECT_EQ(dateToDay(date), 10);
    EXPECT_EQ(dateToHour(date), 14);
    EXPECT_EQ(dateToMinute(date), 25);
    EXPECT_EQ(dateToSecond(date), 36);
    // Days run from Sunday as 0 to Saturday as 6, unlike QDate::dayOfWeek, which has Monday as 1
    // and Sunday as 7.
    EXPECT_EQ(dateToDayOfWeek(date), 0); // a Sunday
    EXPECT_EQ(dateToDayOfWeek(date.addDays(6)), 6);
    // An impossible date comes out invalid; it does not roll over to 1 March.
    EXPECT_FALSE(dateWithYearMonthDayHourMinuteSecond(2023, 2, 29, 0, 0, 0).isValid());
}

TEST(NumberFormats, PatternDictionaries)
{
    const Ref<Dictionary> plain = Dictionary::create();
    // One entry may hold three patterns split by semicolons: positive, zero and negative. A #
    // shows no digit where there is none, so 0.5 comes out as ".50".
    const Ref<Dictionary> standard = Dictionary::create({{"zero", "#,###.00;0.00;(#,##0.00)"}});
    // The patterns keep comma and point in their usual roles; the dictionary's separators take
    // their place in the output.
    const Ref<Dictionary> european
        = Dictionary::create({{"positive", "#,##0.00 EUR"}, {"negative", "-#,##0.00 EUR"},
            {"thousand separator", "."}, {"decimal separator", ","}, {"1000 separators", true}});
    // The percent sign is plain text here: 12.34 is not multiplied by 100. The number's sign picks
    // the pattern before rounding, so -0.04 gives "-0.0%".
    const Ref<Dictionary> percent = Dictionary::create({{"positive", "0.0%"}, {"negative", "-0.0%"}});
    const Ref<Dictionary> zeroText = Dictionary::create({{"positive", "0"}, {"zero text styles", "nil"}});
    const struct {
        Ref<Dictionary> format;
        double number;
        QString text;
    } cases[] = {
        {plain, 1234.5, "1234.5"},
        {plain, -2, "-2"},
        {standard, 1234.5, "1,234.50"},
        {standard, 1234567.891, "1,234,567.89"},
        {standard, 0, "0.00"},
        {standard, -1234.5, "(1,234.50)"},
        {standard, 0.5, ".50"},
        {european, 1234567.5, "1.234.567,50 EUR"},
        {european, -12.345, "-12,35 EUR"},
        {percent, 12.34, "12.3%"},
        {percent, -0.04, "-0.0%"},
        {zeroText, 0, "nil"},
        {zeroText, 3, "3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringFromNumberForFormat(c.number, c.format, nullptr).string, c.text) << c.number;
}

// Zero takes its styles like positive and negative values do, whether they come as an attributed
// string (its text and look) or as an attribute dictionary (its look only).
TEST(NumberFormats, StylesOfZeroPositiveAndNegativeValues)
{
    const Ref<Dictionary> green = Dictionary::create({{"colour", "green"}});
    const Ref<Dictionary> red = Dictionary::create({{"colour", "red"}});
    const Ref<Dictionary> grey = Dictionary::create({{"colour", "grey"}});
    // Zero is shown through the positive pattern but does not take the positive styles: with
    // `base` alone, 0 is "0.0" without a colour.
    const Ref<Dictionary> base = Dictionary::create({{"positive", "0.0"}, {"negative", "-0.0"},
        {"positive text styles", green}, {"negative text styles", red}});
    const Ref<Dictionary> asText = base->mutableCopy();
    asText->setObject(Value(AttributedString::create(QStringLiteral("Zero"), grey)), "zero text styles");
    const Ref<Dictionary> asStyles = base->mutableCopy();
    asStyles->setObject(Value(grey), "zero text styles");
    const Ref<Dictionary> asPlainText = base->mutableCopy();
    asPlainText->setObject(Value(QStringLiteral("none")), "zero text styles");
    const Ref<Dictionary> defaults = Dictionary::create({{"font", "Serif"}});
    const struct {
        const char* name;
        Ref<Dictionary> format;
        double number;
        QString text;
        QString colour; // empty: none
    } cases[] = {
        {"attributed zero", asText, 0, "Zero", "grey"},
        {"attributed zero, positive", asText, 2, "2.0", "green"},
        {"attributed zero, negative", asText, -2, "-2.0", "red"},
        {"dictionary zero", asStyles, 0, "0.0", "grey"},
        {"dictionary zero, positive", asStyles, 2, "2.0", "green"},
        {"dictionary zero, negative", asStyles, -2, "-2.0", "red"},
        {"plain text zero", asPlainText, 0, "none", ""},
        {"no zero styles", base, 0, "0.0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FormattedText formatted = stringFromNumberForFormat(c.number, c.format, defaults);
        EXPECT_EQ(formatted.string, c.text);
        EXPECT_EQ(formatted.attributes->stringForKey("colour"), c.colour);
        EXPECT_EQ(formatted.attributes->stringForKey("font"), "Serif");
    }
}

TEST(NumberFormats, AttributesAndLimits)
{
    const Ref<Dictionary> red = Dictionary::create({{"colour", "red"}});
    const Ref<Dictionary> format = Dictionary::create({{"positive", "0.00"}, {"negative", "-0.00"},
        {"negative text styles", red}, {"minimum", 0}, {"maximum", 100}});
    const Ref<Dictionary> defaults = Dictionary::create({{"font", "Serif"}});
    // -1 lies below the minimum of 0 and is still formatted; the limits make themselves felt when
    // text is read, as below.
    const FormattedText negative = stringFromNumberForFormat(-1, format, defaults);
    EXPECT_EQ(negative.string, "-1.00");
    EXPECT_EQ(negative.attributes->stringForKey("colour"), "red");
    EXPECT_EQ(negative.attributes->stringForKey("font"), "Serif");
    const FormattedText positive = stringFromNumberForFormat(1, format, defaults);
    EXPECT_FALSE(positive.attributes->containsKey("colour"));
    EXPECT_EQ(defaults->count(), 1); // the caller's attributes are not changed

    NumberFormatter formatter;
    setNumberFormatterWithDictionary(formatter, format);
    EXPECT_EQ(formatter.numberFromString("42.5"), 42.5);
    EXPECT_FALSE(formatter.numberFromString("142"));
    EXPECT_FALSE(formatter.numberFromString("-1"));
    EXPECT_FALSE(formatter.numberFromString("abc"));

    // Absent keys leave the formatter as it was; switches are only ever turned on.
    NumberFormatter kept;
    kept.setPositiveFormat("0.000");
    setNumberFormatterWithDictionary(kept, Dictionary::create({{"decimal separator", ","}}));
    EXPECT_EQ(kept.stringForObjectValue(1.5), "1,500");
    // Giving "localize" at all, even as false, puts the system locale's decimal point in place of
    // the comma.
    setNumberFormatterWithDictionary(kept, Dictionary::create({{"localize", false}}));
    EXPECT_EQ(kept.decimalSeparator(), QLocale::system().decimalPoint());
}
