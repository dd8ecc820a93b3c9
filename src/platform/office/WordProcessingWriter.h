// Word-processing documents written from an attributed string: Office Open XML (DOCX),
// OpenDocument text (ODT), Word 2003 XML (WordML) and, for the Word document type, RTF, which
// every program that opens ".doc" files reads behind that extension.
//
// Paragraphs keep their alignment, indents, tab stops, line height and spacing; runs their font
// family, size, bold and italic, colours, underline, strikethrough, shadow and vertical
// position. Attachments whose files are pictures go in as pictures (embedded in the DOCX and ODT
// packages, in the WordML file and in the RTF); other attachments are left out, as none of the
// formats carries an arbitrary file in a form word processors read. Document attributes are
// those of the RTF writer
// ("PaperSize", "LeftMargin", ..., "ViewZoom", "BackgroundColor"; see RtfReader.h).
#pragma once

#include "platform/text/AttributedString.h"
#include "platform/values/Dictionary.h"

#include <QByteArray>

namespace ziv {

enum class WordProcessingFormat { Doc, WordML, Docx, Odt };

// The whole file.
QByteArray wordProcessingDocumentData(
    const AttributedString& string, const Dictionary* documentAttributes, WordProcessingFormat format);

} // namespace ziv
