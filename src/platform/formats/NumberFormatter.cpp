/*
 * Writes a double as text by patterns and reads such text back. The sign of the value picks the
 * zero, negative or positive pattern, and formatWithPattern then gets a magnitude, so the digits
 * are built without a sign. The pattern is parsed anew on each call, so a changed format takes
 * effect at once. Writing and reading both ask thousandSeparator() and decimalSeparator(), which
 * keeps them on the same separators, the system locale's or the formatter's own.
 */
#include "platform/formats/NumberFormatter.h"

#include <QLocale>

#include <cmath>

namespace ziv {

namespace {

struct Pattern {
    QString prefix;
    QString suffix;
    int minimumIntegerDigits = 0;
    int minimumFractionDigits = 0;
    int maximumFractionDigits = 0;
};

// What stands before the first pattern character is the prefix, what follows the last is the
// suffix. "$#,##0.0#" gives the prefix "$", one required integer digit and one to two fraction
// digits.
Pattern parsePattern(const QString& text)
{
    Pattern p;
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'#' || c == u'0' || c == u',' || c == u'.') {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0) {
        p.prefix = text;
        return p;
    }
    p.prefix = text.left(first);
    p.suffix = text.mid(last + 1);
    bool fraction = false;
    for (qsizetype i = first; i <= last; ++i) {
        const QChar c = text[i];
        if (c == u'.')
            fraction = true;
        else if (c == u'0') {
            if (fraction) {
                ++p.minimumFractionDigits;
                ++p.maximumFractionDigits;
            } else
                ++p.minimumIntegerDigits;
        } else if (c == u'#' && fraction)
            ++p.maximumFractionDigits;
    }
    return p;
}

} // namespace

void NumberFormatter::setPositiveFormat(const QString& pattern)
{
    _positive = pattern;
    if (pattern.contains(u','))
        _hasThousandSeparators = true;
}

void NumberFormatter::setNegativeFormat(const QString& pattern)
{
    _negative = pattern;
    if (pattern.contains(u','))
        _hasThousandSeparators = true;
}

void NumberFormatter::setFormat(const QString& format)
{
    // Two parts are positive and negative; only with three does the middle one mean zero. Parts
    // after the third are ignored.
    const QStringList parts = format.split(u';');
    _positive = parts.value(0);
    if (parts.size() == 2) {
        _negative = parts[1];
    } else if (parts.size() >= 3) {
        _zero = parts[1];
        _negative = parts[2];
    }
    if (format.contains(u','))
        _hasThousandSeparators = true;
}

QString NumberFormatter::format() const
{
    return _positive + u';' + (_zero.isEmpty() ? _positive : _zero) + u';'
        + (_negative.isEmpty() ? u'-' + _positive : _negative);
}

QString NumberFormatter::thousandSeparator() const
{
    return _localizes ? QLocale::system().groupSeparator() : _thousandSeparator;
}

QString NumberFormatter::decimalSeparator() const
{
    return _localizes ? QLocale::system().decimalPoint() : _decimalSeparator;
}

QString NumberFormatter::formatWithPattern(double magnitude, const QString& patternText, bool addMinus) const
{
    const Pattern p = parsePattern(patternText);
    // Rounding happens here, so the next steps only trim or pad: 1.5 under "0.0##" is "1.500" and
    // loses two zeros to become "1.5".
    QString digits = QString::number(magnitude, 'f', p.maximumFractionDigits);
    QString integer = digits.section(u'.', 0, 0);
    QString fraction = digits.contains(u'.') ? digits.section(u'.', 1) : QString();
    while (fraction.size() > p.minimumFractionDigits && fraction.endsWith(u'0'))
        fraction.chop(1);
    // "#.##" shows 0.5 as ".5"; zero itself keeps its "0", because its fraction is empty by now.
    if (integer == u"0" && p.minimumIntegerDigits == 0 && !fraction.isEmpty())
        integer.clear();
    while (integer.size() < p.minimumIntegerDigits)
        integer.prepend(u'0');
    if (integer.isEmpty() && fraction.isEmpty())
        integer = QStringLiteral("0");
    if (_hasThousandSeparators && integer.size() > 3) {
        const QString separator = thousandSeparator();
        // Going from the right keeps the positions still to come valid: 1234567 becomes 1234,567
        // and then 1,234,567. Stopping above 0 avoids a leading separator.
        for (qsizetype i = integer.size() - 3; i > 0; i -= 3)
            integer.insert(i, separator);
    }
    QString out = p.prefix;
    if (addMinus)
        out += u'-';
    out += integer;
    if (!fraction.isEmpty())
        out += decimalSeparator() + fraction;
    return out + p.suffix;
}

QString NumberFormatter::stringForObjectValue(double value) const
{
    // NaN fails every comparison below and would come out under the positive pattern. Negative
    // zero equals 0 and takes the zero form.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (value == 0) {
        if (_zeroText)
            return *_zeroText;
        return formatWithPattern(0, _zero.isEmpty() ? _positive : _zero, false);
    }
    if (value < 0) {
        if (_negative.isEmpty())
            return formatWithPattern(-value, _positive, true);
        return formatWithPattern(-value, _negative, false);
    }
    return formatWithPattern(value, _positive, false);
}

FormattedText NumberFormatter::attributedStringForObjectValue(
    double value, const Ref<Dictionary>& defaultAttributes) const
{
    FormattedText out;
    out.string = stringForObjectValue(value);
    out.attributes = defaultAttributes ? defaultAttributes->mutableCopy() : Dictionary::create();
    static const Ref<Dictionary> none;
    const Ref<Dictionary>& extra = value < 0 ? _negativeAttributes
        : value > 0                          ? _positiveAttributes
        : value == 0                         ? _zeroAttributes
                                             : none; // not a number
    if (extra)
        out.attributes->addEntriesFromDictionary(*extra);
    return out;
}

std::optional<double> NumberFormatter::numberFromString(const QString& text) const
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'(') && t.endsWith(u')')) {
        negative = true;
        t = t.mid(1, t.size() - 2);
    }
    // Grouping goes before the decimal separator becomes a point: with "." for groups and "," for
    // decimals, "1.234,5" turns into "1234,5" and then "1234.5". The other order would remove the
    // decimal point as well.
    if (!thousandSeparator().isEmpty())
        t.remove(thousandSeparator());
    if (decimalSeparator() != u".")
        t.replace(decimalSeparator(), QStringLiteral("."));
    bool ok = false;
    double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    if (negative)
        v = -v;
    // The limits are inclusive and see the signed value: "(5)" is tested as -5.
    if ((_minimum && v < *_minimum) || (_maximum && v > *_maximum))
        return std::nullopt;
    return v;
}

} // namespace ziv
