// Reading Word 97-2003 documents (the binary ".doc" format inside a compound file) into
// attributed strings: the main text with its fonts, sizes, bold, italic, underline, strike,
// colours, highlight, super- and subscript, links, paragraph alignment, indents, spacing and tab
// stops, paragraph and character styles; table cells become paragraphs. Pictures, notes,
// headers and footers are left out. The page size and margins of the first section come back as
// document attributes ("PaperSize", "LeftMargin", ...; see RtfReader.h).
//
// The reader accepts any bytes: what is not such a document, is encrypted or is damaged gives
// null and a reason, never a crash; time and memory grow linearly with the input.
#pragma once

#include "platform/text/AttributedString.h"
#include "platform/values/Dictionary.h"

#include <QByteArray>
#include <QString>

namespace ziv {

Ref<AttributedString> attributedStringWithWordDocument(
    const QByteArray& data, Ref<Dictionary>* documentAttributes = nullptr, QString* error = nullptr);

} // namespace ziv
