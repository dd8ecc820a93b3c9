// Writing attributed strings as RTF, and as RTFD (the RTF plus the attached files in a folder).
//
// What RTF has words for is written in the words other programs know (fonts, sizes, bold,
// italic, underline, colours, indents, spacing, tabs, lists, tables, links as fields); what it
// has not (exact underline styles, stroke, shadow geometry, positive tail indents, exact line
// heights) is written in additional control words that other readers skip, so that our own
// reader gets every attribute back.
#pragma once

#include "platform/text/AttributedString.h"
#include "platform/values/Dictionary.h"

#include <QByteArray>
#include <QStringView>

namespace ziv {

class FileWrapper;

// RTF of the range (clipped to the text) with the given document attributes ("PaperSize",
// "LeftMargin", "ViewZoom", ...; see RtfReader.h); attachments are left out, as RTF cannot
// carry their files.
QByteArray RTFFromRange(
    const AttributedString& string, Range range, const Dictionary* documentAttributes = nullptr);

// The same, with the attachments whose files are pictures written in as PNG pictures (what a
// word processor reads of RTF); other attachments are left out.
QByteArray RTFWithPicturesFromRange(
    const AttributedString& string, Range range, const Dictionary* documentAttributes = nullptr);

// A folder wrapper holding "TXT.rtf" and one file per attachment, named from the attachment's
// file (made unique); the RTF refers to them by name.
Ref<FileWrapper> RTFDFileWrapperFromRange(
    const AttributedString& string, Range range, const Dictionary* documentAttributes = nullptr);

namespace rtf {
// The writer proper; with a folder, attachments go into it.
QByteArray write(const AttributedString& string, Range range, const Dictionary* documentAttributes,
    FileWrapper* folder, bool embedPictures = false);
// Text as RTF: specials escaped, non-ASCII as \uN with a Windows Latin 1 (or "?") fallback.
void appendEscapedText(QByteArray& out, QStringView text);
} // namespace rtf

} // namespace ziv
