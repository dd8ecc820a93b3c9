/*
 * Parses compact durations, sets up number formatters from dictionaries, spells list numbers, and
 * converts lengths and dates. A duration is first scanned into a dictionary of digit strings; the
 * readable text and the sum in seconds are then read back from that dictionary in the order of
 * kDurationUnits, whatever the order in the input. Both numbering functions build on roman() and
 * letters(), which fall back to decimal digits for numbers they cannot spell. Nothing is
 * remembered between calls.
 */
#include "toolbox/Numbers.h"

#include "platform/text/AttributedString.h"

#include <array>

namespace ziv {

namespace {

struct DurationUnit {
    // Matched case-sensitively, which keeps M for months apart from m for minutes.
    char16_t letter;
    const char* key;
    const char* plural;
    // Fixed lengths: a year is 365 days and a month 31, so twelve months (372 days) add up to more
    // than one year.
    double seconds;
};

// In the order of the readable text; the last is what any other letter means.
constexpr std::array<DurationUnit, 7> kDurationUnits = {{
    {u'y', "year", "years", 31536000.0},
    {u'M', "month", "months", 2678400.0},
    {u'w', "week", "weeks", 604800.0},
    {u'd', "day", "days", 86400.0},
    {u'h', "hour", "hours", 3600.0},
    {u'm', "minute", "minutes", 60.0},
    {0, "second", "seconds", 1.0},
}};

// The last entry's letter is 0, which is also what the caller passes when the text ends after the
// digits, so "90" on its own is 90 seconds.
const DurationUnit& unitForLetter(char16_t letter)
{
    for (const DurationUnit& unit : kDurationUnits)
        if (unit.letter == letter)
            return unit;
    return kDurationUnits.back();
}

// ASCII only: QChar::isDigit would also let through the digits of other scripts.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Unit names stand for their entries in the "GUIStrings" table, whose keys are the English names.
QString unitName(const char* key)
{
    return QLatin1String(key);
}

// Looks at the characters instead of converting, so a digit string of any length cannot overflow.
// Leading zeros are skipped but the last digit stays: "007" leaves "7" and is plural, while "01"
// and "0" are not. The string must not be empty, since significant[0] is read.
bool isMoreThanOne(const QString& digits)
{
    qsizetype i = 0;
    while (i < digits.size() - 1 && digits[i] == u'0')
        ++i;
    const QStringView significant = QStringView(digits).mid(i);
    return significant.size() > 1 || significant[0] > u'1';
}

// Joins one table entry per decimal place: 1994 gives "m", "cm", "xc" and "iv". Zero, negative
// numbers and those from 4000 on are answered in decimal, which also keeps the table indexes in
// range.
QString roman(long long n)
{
    if (n >= 4000)
        return QString::number(n); // the thousands place only knows 1 to 3
    static const char* const thousands[] = {"", "m", "mm", "mmm"};
    static const char* const hundreds[] = {"", "c", "cc", "ccc", "cd", "d", "dc", "dcc", "dccc", "cm"};
    static const char* const tens[] = {"", "x", "xx", "xxx", "xl", "l", "lx", "lxx", "lxxx", "xc"};
    static const char* const units[] = {"", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix"};
    if (n <= 0)
        return QString::number(n);
    return QLatin1String(thousands[n / 1000]) + QLatin1String(hundreds[n / 100 % 10])
        + QLatin1String(tens[n / 10 % 10]) + QLatin1String(units[n % 10]);
}

// Counts a to z, then aa, ab and so on. There is no zero digit in this scheme, hence the decrement
// before each division: 28 becomes 27, which gives "b" and leaves 1; that becomes 0 and gives "a",
// so the result is "ab".
QString letters(long long n)
{
    if (n < 1)
        return QString::number(n);
    QString out;
    while (n > 0) {
        --n;
        out.prepend(QChar(u'a' + int(n % 26)));
        n /= 26;
    }
    return out;
}

} // namespace

// Each round skips to the next digits, takes them whole and reads the character right after them
// as the unit, so "1h30m" gives "1 hour 30 minutes". The text is built from the dictionary, so
// entries already in units when the call starts show up in it too.
QString durationStringFromString(const QString& text, const Ref<Dictionary>& units)
{
    if (text.isEmpty() || !units)
        return {};
    qsizetype i = 0;
    bool found = false;
    for (;;) {
        while (i < text.size() && !isAsciiDigit(text[i]))
            ++i;
        if (i == text.size())
            break;
        const qsizetype start = i;
        while (i < text.size() && isAsciiDigit(text[i]))
            ++i;
        const QString digits = text.mid(start, i - start);
        const DurationUnit& unit = unitForLetter(i < text.size() ? text[i].unicode() : 0);
        // A unit named twice keeps its last number: "1h2h" is 2 hours, not 3.
        units->setObject(digits, QLatin1String(unit.key));
        found = true;
        if (i < text.size())
            ++i; // the unit letter
        if (i >= text.size())
            break;
    }
    if (!found)
        return {};
    QStringList terms;
    for (const DurationUnit& unit : kDurationUnits) {
        const QString digits = units->stringForKey(QLatin1String(unit.key));
        if (digits.isEmpty())
            continue;
        terms.append(
            QStringLiteral("%1 %2").arg(digits, unitName(isMoreThanOne(digits) ? unit.plural : unit.key)));
    }
    return terms.join(u' ');
}

// Starts from an empty dictionary, so the sum holds this text's units alone: "1h30m" is 3600 + 30
// * 60 = 5400.
double durationFromString(const QString& text)
{
    const Ref<Dictionary> units = Dictionary::create();
    if (durationStringFromString(text, units).isNull())
        return 0;
    double seconds = 0;
    for (const DurationUnit& unit : kDurationUnits) {
        const QString digits = units->stringForKey(QLatin1String(unit.key));
        if (!digits.isEmpty())
            seconds += digits.toDouble() * unit.seconds;
    }
    return seconds;
}

// The text formats and separators are taken only when they are strings; a value of another type is
// passed over like an absent key.
void setNumberFormatterWithDictionary(NumberFormatter& formatter, const Ref<Dictionary>& format)
{
    if (!format || format->isEmpty())
        return;
    const Value& positive = format->objectForKey("positive");
    if (positive.isString())
        formatter.setPositiveFormat(positive.toString());
    const Value& negative = format->objectForKey("negative");
    if (negative.isString())
        formatter.setNegativeFormat(negative.toString());
    const Value& zero = format->objectForKey("zero");
    if (zero.isString())
        formatter.setFormat(zero.toString());
    if (const Ref<Dictionary> styles = format->dictionaryForKey("positive text styles"))
        formatter.setTextAttributesForPositiveValues(styles);
    if (const Ref<Dictionary> styles = format->dictionaryForKey("negative text styles"))
        formatter.setTextAttributesForNegativeValues(styles);
    // An attributed string gives the text and the look of zero; a dictionary (what the number-format
    // editor stores) only the look, like the positive and negative styles.
    const Value& zeroText = format->objectForKey("zero text styles");
    if (zeroText.isString()) {
        formatter.setStringForZero(zeroText.toString());
    } else if (const Ref<AttributedString> text = zeroText.as<AttributedString>()) {
        formatter.setStringForZero(text->string());
        // Index 0 exists only in a text that is not empty.
        if (text->length() > 0)
            formatter.setTextAttributesForZero(text->attributesAtIndex(0));
    } else if (const Ref<Dictionary> styles = zeroText.toDictionary()) {
        formatter.setTextAttributesForZero(styles);
    }
    const Value& thousand = format->objectForKey("thousand separator");
    if (thousand.isString())
        formatter.setThousandSeparator(thousand.toString());
    const Value& decimal = format->objectForKey("decimal separator");
    if (decimal.isString())
        formatter.setDecimalSeparator(decimal.toString());
    // The key's presence is the switch here and for "localize"; its value is not read.
    if (format->containsKey("1000 separators"))
        formatter.setHasThousandSeparators(true);
    if (format->containsKey("localize"))
        formatter.setLocalizesFormat(true);
    // Tested for presence first, so that a missing bound is not set to a number.
    if (format->containsKey("minimum"))
        formatter.setMinimum(format->doubleForKey("minimum"));
    if (format->containsKey("maximum"))
        formatter.setMaximum(format->doubleForKey("maximum"));
}

FormattedText stringFromNumberForFormat(
    double number, const Ref<Dictionary>& format, const Ref<Dictionary>& defaultAttributes)
{
    NumberFormatter formatter;
    setNumberFormatterWithDictionary(formatter, format);
    return formatter.attributedStringForObjectValue(number, defaultAttributes);
}

QString numberStringWithNumber(long long number, int style)
{
    switch (style) {
    case 1:
        return QString::number(number);
    case 2:
        return roman(number);
    case 3:
        return roman(number).toUpper();
    case 4:
        return letters(number);
    case 5:
        return letters(number).toUpper();
    default:
        return {};
    }
}

// Levels 1 to 4 have their own forms; from 5 on three forms repeat, so number 2 is "(2)" at level
// 5, "(b)" at level 6, "ii)" at level 7 and "(2)" again at level 8.
QString numberStringInHarvardWithNumber(long long number, int level)
{
    switch (level) {
    case 0:
        return QStringLiteral("");
    case 1:
        return roman(number).toUpper() + u'.';
    case 2:
        return letters(number).toUpper() + u'.';
    case 3:
        return QString::number(number) + u'.';
    case 4:
        return letters(number) + u')';
    default:
        break;
    }
    // Has to come before the remainder below, which would give a negative level one of the
    // repeating forms.
    if (level < 0)
        return QStringLiteral("");
    switch ((level - 5) % 3) {
    case 0:
        return QStringLiteral("(%1)").arg(number);
    case 1:
        return QStringLiteral("(%1)").arg(letters(number));
    default:
        return roman(number) + u')';
    }
}

// Dividing by a double literal widens the float first. 36 points are 0.5 inches, 1.27 centimetres
// or 3 picas.
double valueInMeasurementUnit(float points, int unit)
{
    switch (unit) {
    case 0:
        return points / 72.0;
    case 1:
        return points / 72.0 * 2.54;
    case 3:
        return points / 12.0;
    default:
        return points;
    }
}

// Components are not carried over: 30 February gives an invalid date, not one in March.
QDateTime dateWithYearMonthDayHourMinuteSecond(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// This and the functions below convert to local time first, so a date held in UTC may answer a
// different day or hour than the one it stores.
int dateToYearOfCommonEra(const QDateTime& date)
{
    return date.toLocalTime().date().year();
}
int dateToMonth(const QDateTime& date)
{
    return date.toLocalTime().date().month();
}
int dateToDay(const QDateTime& date)
{
    return date.toLocalTime().date().day();
}
int dateToHour(const QDateTime& date)
{
    return date.toLocalTime().time().hour();
}
int dateToMinute(const QDateTime& date)
{
    return date.toLocalTime().time().minute();
}
int dateToSecond(const QDateTime& date)
{
    return date.toLocalTime().time().second();
}
// Qt numbers Monday 1 to Sunday 7; the remainder turns 7 into 0 and leaves the rest.
int dateToDayOfWeek(const QDateTime& date)
{
    return date.toLocalTime().date().dayOfWeek() % 7;
}

} // namespace ziv
