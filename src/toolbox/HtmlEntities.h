// Character entities for the markup exporters and importers, and the MD5 digest texts by which
// the document machinery names and checks things.
#pragma once

#include "platform/values/Array.h"

#include <QByteArray>
#include <QString>

namespace ziv {

// One entry of an escape table: the text that stands for one UTF-16 code unit. Tables are
// sorted by code unit so that they can be searched by binary search.
struct HTMLEscapeMap {
    const char* escapeSequence;
    char16_t uchar;
};

extern const HTMLEscapeMap gStandard5TMLEscapeMap[];
extern const qsizetype gStandard5TMLEscapeMapSize; // 5
extern const HTMLEscapeMap gLineBreakAndSpaceHTMLEscapeMap[];
extern const qsizetype gLineBreakAndSpaceHTMLEscapeMapSize; // 5
extern const HTMLEscapeMap gUnicodeHTMLEscapeMap[];
extern const qsizetype gUnicodeHTMLEscapeMapSize; // 33
extern const HTMLEscapeMap gAsciiHTMLEscapeMap[];
extern const qsizetype gAsciiHTMLEscapeMapSize; // 253

// -1, 0 or 1 as the code unit sorts before, with or after the entry's.
int EscapeMapCompare(char16_t codeUnit, const HTMLEscapeMap& entry);

// Escaping with a table; code units above 127 that the table lacks become "&#%d;" when
// escapingUnicode is set and are kept otherwise.
QString stringByEscapingHtmlUsingTable(
    const QString& text, const HTMLEscapeMap* table, qsizetype size, bool escapingUnicode);
// The same decisions as patches {"index", "escape character"}, one per escaped code unit in
// increasing index order; null when the text is empty or nothing needs escaping.
Ref<Array> patchesWithStringByEscapingHtmlUsingTable(
    const QString& text, const HTMLEscapeMap* table, qsizetype size, bool escapingUnicode);

QString stringByEscapingForXmlStandardFive(const QString& text);
QString stringByEscapingForHtmlSpecialCharacters(const QString& text);
QString stringByEscapingAsciiHtmlSpecialCharacters(const QString& text);
Ref<Array> patchesWithStringByEscapingStandard5HtmlSpecialCharacters(const QString& text);
Ref<Array> patchesWithStringByEscapingLineBreakHtmlSpecialCharacters(const QString& text);
Ref<Array> patchesWithStringByEscapingAsciiHtmlSpecialCharacters(const QString& text);
QString stringByEncodingXmlStandardFive(const QString& text);
QString stringByEncodingHTMLEntities(const QString& text, bool unicodeOnly);
QString stringByEncodingHTMLEntities(const QString& text);

// Named references of the 253-entry table and numeric references from 1 to 0xFFFE, one level.
QString stringByUnescapingFromHtmlSpecialCharacters(const QString& text);
QString stringByDecodingHTMLEntities(const QString& text);

// 32 lower-case hexadecimal digits of the MD5 digest of the bytes; null for empty data.
QString CMFilter(const QByteArray& data);
// The same for the UTF-8 bytes of the text.
QString CMString(const QString& text);

} // namespace ziv
