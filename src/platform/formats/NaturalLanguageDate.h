// Dates typed in plain words: "today", "tomorrow", "yesterday", weekday names, "next" and
// "last" (week, month, year, day or weekday), "3 days ago", "in 2 weeks", "5 hours from now",
// ISO dates, "2024/03/05", "3/5/2024" (month first), "5.3.2024" (day first), "March 5, 2024",
// "5 March 2024", each optionally with a time ("14:30", "2:30:15 pm", "9am", "noon",
// "midnight"). Relative words keep the time of "now" unless a time is given; calendar dates
// without a time are at midnight. Anything else is no date. English words only.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace ziv {

std::optional<QDateTime> dateWithNaturalLanguageString(const QString& text, const QDateTime& now);
std::optional<QDateTime> dateWithNaturalLanguageString(const QString& text);

} // namespace ziv
