/*
 * Turns a printf-style format and a list of borrowed, typed arguments into one QString.
 * formatWithArguments scans the format once from left to right, gathers the flags, width,
 * precision and length of a conversion into a Spec and picks its argument. The conversion letter
 * then chooses which FormatArg reading is taken, so an argument of another kind is converted
 * before it is written. appendInteger and appendReal make the digits and leave sign and padding to
 * appendNumber; text, characters and pointers go through appendPadded. Star fields and values
 * without a position draw on one running counter, so they must be read in order.
 */
#include "platform/formats/Format.h"

#include "platform/values/Value.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace ziv {

// Text is parsed as one whole decimal number, so "12" gives 12 and "12px" gives 0. A real is cut
// toward zero; NaN and infinity give 0 because C++ leaves their conversion to an integer
// undefined.
std::int64_t FormatArg::toSigned() const
{
    switch (_kind) {
    case Kind::Signed:
        return _u.i;
    case Kind::Unsigned:
        return std::int64_t(_u.u);
    case Kind::Real:
        return std::isfinite(_u.d) ? std::int64_t(_u.d) : 0;
    case Kind::String:
        return _u.string ? _u.string->toLongLong() : 0;
    case Kind::Utf8:
        return _u.utf8 ? QByteArray(_u.utf8).toLongLong() : 0;
    case Kind::Value:
        return _u.value ? _u.value->toInt64() : 0;
    case Kind::Object:
        return 0;
    case Kind::Pointer:
        return std::int64_t(reinterpret_cast<std::uintptr_t>(_u.pointer));
    }
    return 0;
}

// Kinds without a case of their own go through toSigned() and wrap modulo 2^64, so a signed -1
// comes out as 18446744073709551615. formatWithArguments narrows the result afterwards.
std::uint64_t FormatArg::toUnsigned() const
{
    switch (_kind) {
    case Kind::Unsigned:
        return _u.u;
    case Kind::Value:
        return _u.value ? _u.value->toUInt64() : 0;
    // A negative double converted straight to an unsigned integer is undefined, so it takes the
    // signed way: -2.5 becomes -2 and then wraps.
    case Kind::Real:
        return std::isfinite(_u.d) && _u.d >= 0 ? std::uint64_t(_u.d) : std::uint64_t(toSigned());
    default:
        return std::uint64_t(toSigned());
    }
}

double FormatArg::toReal() const
{
    switch (_kind) {
    case Kind::Real:
        return _u.d;
    case Kind::Signed:
        return double(_u.i);
    case Kind::Unsigned:
        return double(_u.u);
    case Kind::String:
        return _u.string ? _u.string->toDouble() : 0;
    case Kind::Utf8:
        return _u.utf8 ? QByteArray(_u.utf8).toDouble() : 0;
    case Kind::Value:
        return _u.value ? _u.value->toDouble() : 0;
    default:
        return 0;
    }
}

// String and Object give the address of the borrowed QString or Object itself, not of its
// contents. The numeric kinds are taken as an address.
const void* FormatArg::toPointer() const
{
    switch (_kind) {
    case Kind::Pointer:
        return _u.pointer;
    case Kind::Object:
        return _u.object;
    case Kind::String:
        return _u.string;
    case Kind::Utf8:
        return _u.utf8;
    case Kind::Value:
        return _u.value ? _u.value->toPointer() : nullptr;
    default:
        return reinterpret_cast<const void*>(std::uintptr_t(toUnsigned()));
    }
}

QString FormatArg::toText() const
{
    static const QString null = QStringLiteral("(null)");
    switch (_kind) {
    case Kind::String:
        return _u.string ? *_u.string : null;
    case Kind::Utf8:
        return _u.utf8 ? QString::fromUtf8(_u.utf8) : null;
    case Kind::Value:
        if (!_u.value || _u.value->isNil())
            return null;
        if (_u.value->isString())
            return _u.value->toString();
        return _u.value->description();
    case Kind::Object:
        return _u.object ? _u.object->description() : null;
    case Kind::Signed:
        return QString::number(_u.i);
    case Kind::Unsigned:
        return QString::number(_u.u);
    // 17 significant digits are enough to tell any two doubles apart, at the price of writing 0.1
    // as 0.10000000000000001.
    case Kind::Real:
        return QString::number(_u.d, 'g', 17);
    case Kind::Pointer:
        return _u.pointer ? QStringLiteral("0x") + QString::number(quintptr(_u.pointer), 16) : null;
    }
    return null;
}

namespace {

// What one conversion asks for. A precision of -1 is not the same as 0: "%f" writes six decimals,
// "%.0f" none.
struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    int width = 0;
    int precision = -1; // none
    enum class Length { None, Char, Short, Long, LongLong } length = Length::None;
};

// Precision and width beyond this come only from a broken format; they are clamped so a format
// can never ask for an absurd allocation.
constexpr int MaxField = 4096;

// Pads with blanks only, so the zero flag has no effect on text, characters and pointers. A body
// longer than the width is written whole.
void appendPadded(QString& out, const QString& body, const Spec& spec)
{
    const qsizetype pad = spec.width - body.size();
    if (pad > 0 && !spec.left)
        out.append(QString(pad, QLatin1Char(' ')));
    out.append(body);
    if (pad > 0 && spec.left)
        out.append(QString(pad, QLatin1Char(' ')));
}

// Sign or prefix, then the digits; zeros go between the two when asked for.
void appendNumber(
    QString& out, const QString& prefix, const QString& digits, const Spec& spec, bool zeroAllowed)
{
    // The prefix counts toward the width: width 8 with "-" and "42" leaves a pad of 5, giving
    // "-0000042" under the zero flag. The left flag is tested before it, so with both set the pad
    // is blanks at the end.
    const qsizetype pad = spec.width - prefix.size() - digits.size();
    if (pad <= 0) {
        out.append(prefix);
        out.append(digits);
    } else if (spec.left) {
        out.append(prefix);
        out.append(digits);
        out.append(QString(pad, QLatin1Char(' ')));
    } else if (spec.zero && zeroAllowed) {
        out.append(prefix);
        out.append(QString(pad, QLatin1Char('0')));
        out.append(digits);
    } else {
        out.append(QString(pad, QLatin1Char(' ')));
        out.append(prefix);
        out.append(digits);
    }
}

void appendInteger(QString& out, std::uint64_t magnitude, bool negative, bool isSigned, int base, bool upper,
    const Spec& spec)
{
    // 64 bits take at most 22 digits in base 8, the smallest base used here, so to_chars has room.
    // It writes no terminating null, hence the length taken from result.ptr.
    char buffer[72];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, base);
    QString digits = QString::fromLatin1(buffer, result.ptr - buffer);
    if (upper)
        digits = digits.toUpper();
    // An explicit precision of 0 writes the value 0 as no digits at all; sign and width still
    // apply.
    if (spec.precision == 0 && magnitude == 0)
        digits.clear();
    if (spec.precision > digits.size())
        digits.prepend(QString(spec.precision - digits.size(), QLatin1Char('0')));

    QString prefix;
    if (negative)
        prefix = QStringLiteral("-");
    else if (isSigned && spec.plus)
        prefix = QStringLiteral("+");
    else if (isSigned && spec.space)
        prefix = QStringLiteral(" ");
    // The "0x" belongs to the prefix so that padding zeros land behind it: "%#08x" of 255 gives
    // "0x0000ff". Zero gets no prefix.
    if (spec.alternate && base == 16 && magnitude != 0)
        prefix += upper ? QStringLiteral("0X") : QStringLiteral("0x");
    // Octal is marked by a leading zero among the digits, added only if the precision has not put
    // one there. Running after the digits were cleared, it makes "%#.0o" of 0 write "0".
    if (spec.alternate && base == 8 && !digits.startsWith(QLatin1Char('0')))
        digits.prepend(QLatin1Char('0'));
    // An explicit precision switches zero padding off: "%08.3d" of 5 is five blanks and "005".
    appendNumber(out, prefix, digits, spec, spec.precision < 0);
}

void appendReal(QString& out, double value, QChar conversion, const Spec& spec)
{
    const char c = char(conversion.toLower().unicode());
    const bool upper = conversion.isUpper();
    // signbit also sees the sign of negative zero, which a comparison with 0 would miss.
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    QString digits;
    bool finite = std::isfinite(value);
    if (!finite) {
        digits = std::isnan(value) ? QStringLiteral("nan") : QStringLiteral("inf");
    } else {
        int precision = spec.precision < 0 ? 6 : spec.precision;
        std::chars_format form = std::chars_format::fixed;
        if (c == 'e')
            form = std::chars_format::scientific;
        else if (c == 'g')
            form = std::chars_format::general, precision = precision == 0 ? 1 : precision;
        else if (c == 'a')
            form = std::chars_format::hex;
        // The largest double has 309 digits before the point in fixed form, so 400 characters
        // beyond the precision hold them together with the point or an exponent.
        std::vector<char> buffer(size_t(precision) + 400);
        std::to_chars_result result;
        // Without a precision, hexadecimal uses the overload that writes the shortest exact form;
        // the default of 6 could round the value.
        if (c == 'a' && spec.precision < 0)
            result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, form);
        else
            result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, form, precision);
        digits = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
        if (c == 'a')
            digits.prepend(QStringLiteral("0x"));
        // The alternate flag keeps the point when there are no decimals: 3 becomes "3." with
        // "%#.0f" and "3.e+00" with "%#.0e".
        if (spec.alternate && !digits.contains(QLatin1Char('.')) && (c == 'f' || c == 'e'))
            digits.insert(c == 'e' ? digits.indexOf(QLatin1Char('e')) : digits.size(), QLatin1Char('.'));
    }
    if (upper)
        digits = digits.toUpper();
    QString prefix;
    if (negative)
        prefix = QStringLiteral("-");
    else if (spec.plus)
        prefix = QStringLiteral("+");
    else if (spec.space)
        prefix = QStringLiteral(" ");
    appendNumber(out, prefix, digits, spec, finite);
}

// Reads a decimal number at `i`; answers -1 when there is none.
int readNumber(QStringView format, qsizetype& i)
{
    if (i >= format.size() || !format[i].isDigit())
        return -1;
    std::int64_t n = 0;
    while (i < format.size() && format[i].isDigit()) {
        // Clamping at every digit keeps the sum from overflowing however long the number is, while
        // the loop still steps over all its digits: "99999" answers 4096.
        n = std::min<std::int64_t>(n * 10 + (format[i].unicode() - '0'), MaxField);
        ++i;
    }
    return int(n);
}

} // namespace

QString formatWithArguments(QStringView format, const FormatArg* args, qsizetype count)
{
    QString out;
    out.reserve(format.size() + 16 * count);
    qsizetype next = 0;
    // A position from "n$" leaves the running counter alone; -1 takes the next argument in turn.
    // Null stands for an index outside the list and has to be tested by the caller.
    auto argument = [&](qsizetype position) -> const FormatArg* {
        const qsizetype index = position >= 0 ? position : next++;
        return index >= 0 && index < count ? &args[index] : nullptr;
    };
    // "*" and "*n$" read an int argument.
    auto starArgument = [&](qsizetype& i) -> int {
        // Reads ahead on a copy, since digits after the star are a position only when "$" follows.
        qsizetype j = i;
        int position = readNumber(format, j);
        const FormatArg* a;
        if (position > 0 && j < format.size() && format[j] == QLatin1Char('$')) {
            a = argument(position - 1);
            i = j + 1;
        } else {
            a = argument(-1);
        }
        // The clamp comes before the narrowing to int, so a large 64-bit argument cannot change
        // its sign. A missing argument counts as 0.
        return a ? int(std::clamp<std::int64_t>(a->toSigned(), -MaxField, MaxField)) : 0;
    };

    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype percent = format.indexOf(QLatin1Char('%'), i);
        if (percent < 0) {
            out.append(format.mid(i));
            break;
        }
        out.append(format.mid(i, percent - i));
        i = percent + 1;
        if (i >= n) {
            out.append(QLatin1Char('%'));
            break;
        }
        if (format[i] == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
            ++i;
            continue;
        }

        Spec spec;
        qsizetype position = -1;
        {
            // The number is a position only if "$" follows. Otherwise `i` stays put and the same
            // characters are read again, so in "%08d" the 0 is a flag and the 8 a width.
            qsizetype j = i;
            const int p = readNumber(format, j);
            if (p > 0 && j < n && format[j] == QLatin1Char('$')) {
                position = p - 1;
                i = j + 1;
            }
        }
        // Flags may come in any order and repeat. The apostrophe is stepped over without effect.
        for (; i < n; ++i) {
            const QChar f = format[i];
            if (f == QLatin1Char('-'))
                spec.left = true;
            else if (f == QLatin1Char('+'))
                spec.plus = true;
            else if (f == QLatin1Char(' '))
                spec.space = true;
            else if (f == QLatin1Char('#'))
                spec.alternate = true;
            else if (f == QLatin1Char('0'))
                spec.zero = true;
            else if (f != QLatin1Char('\''))
                break;
        }
        if (i < n && format[i] == QLatin1Char('*')) {
            ++i;
            // A negative star width asks for left alignment: -6 acts like "-6" written in the
            // format.
            const int w = starArgument(i);
            if (w < 0)
                spec.left = true;
            spec.width = std::abs(w);
        } else {
            spec.width = std::max(0, readNumber(format, i));
        }
        // A bare "." means precision 0, while a negative star precision counts as none given.
        if (i < n && format[i] == QLatin1Char('.')) {
            ++i;
            if (i < n && format[i] == QLatin1Char('*')) {
                ++i;
                const int p = starArgument(i);
                spec.precision = p < 0 ? -1 : p;
            } else {
                spec.precision = std::max(0, readNumber(format, i));
            }
        }
        // A repeated letter refines the first, so "hh" ends at Char and "ll" at LongLong.
        while (i < n) {
            const QChar l = format[i];
            if (l == QLatin1Char('h')) {
                spec.length = spec.length == Spec::Length::Short ? Spec::Length::Char : Spec::Length::Short;
            } else if (l == QLatin1Char('l')) {
                spec.length = spec.length == Spec::Length::Long ? Spec::Length::LongLong : Spec::Length::Long;
            } else if (l == QLatin1Char('q') || l == QLatin1Char('L') || l == QLatin1Char('z')
                || l == QLatin1Char('t') || l == QLatin1Char('j')) {
                spec.length = Spec::Length::LongLong;
            } else {
                break;
            }
            ++i;
        }
        if (i >= n) {
            // A format that ends inside a conversion is written as it stands.
            out.append(format.mid(percent));
            break;
        }
        const QChar conversion = format[i++];
        const bool wideLength = spec.length == Spec::Length::Long || spec.length == Spec::Length::LongLong;
        switch (conversion.unicode()) {
        case 'd':
        case 'i':
        case 'D': {
            const FormatArg* a = argument(position);
            if (!a)
                break;
            // Without a length, an argument not given as 64 bits is cut to 32: an unsigned
            // 4000000000 under "%d" comes out as -294967296.
            std::int64_t v = a->toSigned();
            if (spec.length == Spec::Length::Char)
                v = std::int8_t(v);
            else if (spec.length == Spec::Length::Short)
                v = std::int16_t(v);
            else if (!wideLength && !a->isWide() && conversion != QLatin1Char('D'))
                v = std::int32_t(v);
            // Negating in unsigned arithmetic also works for the smallest 64-bit integer, whose
            // magnitude no signed 64-bit number can hold.
            const std::uint64_t magnitude = v < 0 ? std::uint64_t(0) - std::uint64_t(v) : std::uint64_t(v);
            appendInteger(out, magnitude, v < 0, true, 10, false, spec);
            break;
        }
        case 'u':
        case 'U':
        case 'o':
        case 'O':
        case 'x':
        case 'X': {
            const FormatArg* a = argument(position);
            if (!a)
                break;
            // An int -1 arrives here with all 64 bits set; the cut to 32 bits makes "%u" write
            // 4294967295 and "%x" ffffffff.
            std::uint64_t v = a->toUnsigned();
            if (spec.length == Spec::Length::Char)
                v = std::uint8_t(v);
            else if (spec.length == Spec::Length::Short)
                v = std::uint16_t(v);
            else if (!wideLength && !a->isWide() && conversion != QLatin1Char('U')
                && conversion != QLatin1Char('O'))
                v = std::uint32_t(v);
            const char c = char(conversion.toLower().unicode());
            appendInteger(out, v, false, false,
                c == 'u'       ? 10
                    : c == 'o' ? 8
                               : 16,
                conversion == QLatin1Char('X'), spec);
            break;
        }
        case 'c':
        case 'C': {
            const FormatArg* a = argument(position);
            if (!a)
                break;
            // 21 bits are enough for every Unicode code point, and fromUcs4 makes a surrogate pair
            // of one above U+FFFF. Code 0 writes no character, only the padding.
            const char32_t code = char32_t(a->toUnsigned() & 0x1FFFFF);
            appendPadded(out, code ? QString::fromUcs4(&code, 1) : QString(), spec);
            break;
        }
        case '@':
        case 's':
        case 'S': {
            const FormatArg* a = argument(position);
            if (!a)
                break;
            // The precision limits UTF-16 units of the QString, not bytes as in C.
            QString text = a->toText();
            if (spec.precision >= 0 && text.size() > spec.precision)
                text.truncate(spec.precision);
            appendPadded(out, text, spec);
            break;
        }
        case 'p': {
            const FormatArg* a = argument(position);
            if (!a)
                break;
            appendPadded(out, QStringLiteral("0x") + QString::number(quintptr(a->toPointer()), 16), spec);
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            const FormatArg* a = argument(position);
            if (!a)
                break;
            appendReal(out, a->toReal(), conversion, spec);
            break;
        }
        default:
            // Not a conversion we know: keep the text, consume nothing.
            out.append(format.mid(percent, i - percent));
            break;
        }
    }
    return out;
}

} // namespace ziv
