// The readers of the blocks of a MORE file: text blocks with their escape codes (fonts, sizes,
// styles, colours, pictures, page-header fields), formatting-rule blocks as stylesheet rules for
// the item, its text, its comment and its label, and the paragraph formats of the page header
// and footer. Every offset and length is checked against the file: a block that reaches outside
// it answers nothing with the reason.
#pragma once

#include "Plugins_non_bundled/FileImport/ClassicMacFiles.h"

#include <QString>
#include <QStringList>

namespace ziv {

class AttributedString;
class Font;
class ParagraphStyle;

// The text block at offset (u32 length, then the bytes); nil with the reason in *error when it
// or a record in it reaches outside the file. pictureNumber names the pictures of one import.
Ref<AttributedString> getTextFromDataAt(
    const BigEndianReader& file, qint64 offset, const QStringList& fontList, std::uint32_t& pictureNumber, QString* error);
// Appends the rules of the block at offset to the four arrays; false with the reason when the
// block reaches outside the file.
bool getRulesFromDataAt(const BigEndianReader& file, qint64 offset, const Ref<Array>& itemRules,
    const Ref<Array>& textRules, const Ref<Array>& commentRules, const Ref<Array>& labelRules, QString* error);
// The paragraph style of the paragraph-format block at offset, tab stops included; nil with the
// reason when the block reaches outside the file.
Ref<ParagraphStyle> getTabStopsFromDataAt(const BigEndianReader& file, qint64 offset, QString* error);
// The length-prefixed name at offset, as Mac OS Roman; nothing when it reaches outside the file.
std::optional<QString> getFontNameFromDataAt(const BigEndianReader& file, qint64 offset);
// The font names of the font list over [offset, offset + length), in list order; nothing when
// the list reaches outside the file.
std::optional<QStringList> getFontListFromDataWithSize(
    const BigEndianReader& file, qint64 offset, qint64 length, const Ref<Dictionary>& fontTable);
Ref<Font> fontWithNameAndSize(const QString& name, double size);
// Adds the attribute over the range and keeps the record the document applies again after its
// stylesheets.
void addTextAttribute(const QString& name, const Value& value, qsizetype location, qsizetype length,
    AttributedString& text, const Ref<Array>& records);

// The width between the margins of the default page, for the tab stops that depend on it.
inline constexpr double kMorePrintableWidth = 595.0 - 72.0 - 72.0;

} // namespace ziv
