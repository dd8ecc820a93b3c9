/*
 * Turns temporary text marks into character formats paired with their ranges, in the order the
 * marks are held.
 */
#include "views/text/TextMarkFormats.h"

namespace ziv {

QTextCharFormat formatForTextMark(const TemporaryTextMark& mark)
{
    QTextCharFormat format;
    // An invalid colour sets nothing, so the format carries just the properties the mark itself
    // gives.
    if (mark.background.isValid())
        format.setBackground(mark.background);
    if (mark.foreground.isValid())
        format.setForeground(mark.foreground);
    if (mark.underline)
        format.setFontUnderline(true);
    return format;
}

QList<TextHighlight> highlightsForTextMarks(const TemporaryTextMarks& marks)
{
    QList<TextHighlight> highlights;
    if (marks.isEmpty())
        return highlights;
    highlights.reserve(marks.marks().size());
    for (const TemporaryTextMark& mark : marks.marks())
        highlights.append({mark.range, formatForTextMark(mark)});
    return highlights;
}

} // namespace ziv
