// Dates written in the strftime-style calendar formats that date rules carry, in the local time
// zone: %Y/%m/%d %H:%M:%S and friends, where %F is the milliseconds (000-999).
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace ziv {

// %% %a %A %b %B %c %d %e %F %H %I %j %m %M %p %S %w %x %X %y %Y %Z %z; any other "%" sequence is
// written as it stands. Names of days and months come from the locale.
QString stringWithCalendarFormat(
    const QDateTime& date, const QString& format, const QLocale& locale = QLocale::system());

} // namespace ziv
