// The editing controller's temporary marks as the character formats the text drawers lay over
// the text they draw.
#pragma once

#include "controller/FindServices.h"
#include "views/text/TextDrawingManager.h"

#include <QTextCharFormat>

namespace ziv {

QTextCharFormat formatForTextMark(const TemporaryTextMark& mark);
QList<TextHighlight> highlightsForTextMarks(const TemporaryTextMarks& marks);

} // namespace ziv
