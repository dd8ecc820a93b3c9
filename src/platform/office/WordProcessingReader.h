// Reading Word documents of Office Open XML (".docx") into attributed strings: the main text
// with its fonts, sizes, bold, italic, underline, strike, colours, highlight, super- and
// subscript, links, paragraph alignment, indents and spacing, from direct formatting, paragraph
// and character styles, the document defaults and the indents of list levels. Table cells
// become paragraphs; pictures, text boxes, notes, comments, headers, footers and deleted
// revisions are left out. The page size and margins of the first section come back as document
// attributes ("PaperSize", "LeftMargin", ...; see RtfReader.h).
//
// The reader accepts any bytes: what is no such document, or a damaged zip, gives null and a
// reason, never a crash. A document whose XML breaks off gives the text before the break and says
// so in `damage`.
#pragma once

#include "platform/text/AttributedString.h"
#include "platform/values/Dictionary.h"

#include <QByteArray>
#include <QString>

namespace ziv {

Ref<AttributedString> attributedStringWithOfficeOpenXml(const QByteArray& data,
    Ref<Dictionary>* documentAttributes = nullptr, QString* error = nullptr, QString* damage = nullptr);

} // namespace ziv
