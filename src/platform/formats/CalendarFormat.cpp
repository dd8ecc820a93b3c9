/*
 * Builds a date string by walking a format once, copying plain characters and replacing each
 * percent code with a field of the date in local time. Day and month names, the AM/PM text and the
 * short date and time come from the given locale; the numeric fields are built without it.
 */
#include "platform/formats/CalendarFormat.h"

#include <QTimeZone>

namespace ziv {

QString stringWithCalendarFormat(const QDateTime& date, const QString& format, const QLocale& locale)
{
    const QDateTime local = date.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // Pads to two digits with a zero: 7 becomes "07".
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString out;
    out.reserve(format.size() + 16);
    for (qsizetype i = 0; i < format.size(); ++i) {
        // A percent sign at the very end has no code after it and is copied as it is.
        if (format[i] != u'%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        const QChar c = format[++i];
        switch (c.unicode()) {
        case '%':
            out += u'%';
            break;
        case 'a':
            out += locale.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            break;
        case 'A':
            out += locale.dayName(d.dayOfWeek(), QLocale::LongFormat);
            break;
        case 'b':
            out += locale.monthName(d.month(), QLocale::ShortFormat);
            break;
        case 'B':
            out += locale.monthName(d.month(), QLocale::LongFormat);
            break;
        case 'c':
            // Calls itself with a fixed format that has no %c in it, so this goes only one level
            // deep.
            out += stringWithCalendarFormat(date, QStringLiteral("%a %b %d %H:%M:%S %Z %Y"), locale);
            break;
        case 'd':
            out += two(d.day());
            break;
        case 'e':
            out += QString::number(d.day());
            break;
        case 'F':
            out += QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
            break;
        case 'H':
            out += two(t.hour());
            break;
        case 'I':
            // Hours 0 and 12 both show as 12, and 13 becomes 01.
            out += two(t.hour() % 12 == 0 ? 12 : t.hour() % 12);
            break;
        case 'j':
            out += QStringLiteral("%1").arg(d.dayOfYear(), 3, 10, QLatin1Char('0'));
            break;
        case 'm':
            out += two(d.month());
            break;
        case 'M':
            out += two(t.minute());
            break;
        case 'p':
            out += t.hour() < 12 ? locale.amText() : locale.pmText();
            break;
        case 'S':
            out += two(t.second());
            break;
        case 'w':
            // Qt counts Monday as 1 to Sunday as 7; the remainder turns Sunday into 0 and leaves
            // the others.
            out += QString::number(d.dayOfWeek() % 7);
            break;
        case 'x':
            out += locale.toString(d, QLocale::ShortFormat);
            break;
        case 'X':
            out += locale.toString(t, QLocale::ShortFormat);
            break;
        case 'y':
            out += two(d.year() % 100);
            break;
        case 'Y':
            out += QString::number(d.year());
            break;
        case 'Z':
            out += local.timeZoneAbbreviation();
            break;
        case 'z': {
            // In minutes. The sign is written apart and the parts use the absolute value: -210
            // gives "-", "03" and "30", so "-0330".
            const int offset = local.offsetFromUtc() / 60;
            out += QStringLiteral("%1%2%3")
                       .arg(QChar(offset < 0 ? u'-' : u'+'))
                       .arg(two(std::abs(offset) / 60))
                       .arg(two(std::abs(offset) % 60));
            break;
        }
        default:
            // An unknown code stays in the text with its percent sign, so "%q" comes out as "%q".
            out += u'%';
            out += c;
            break;
        }
    }
    return out;
}

} // namespace ziv
