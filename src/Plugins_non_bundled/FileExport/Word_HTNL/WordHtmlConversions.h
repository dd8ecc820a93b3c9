// The markup of one field for the Word-flavoured HTML export: the shared HTML conversions of the
// plug-ins around two of its own, pictures as VML shapes with an HTML picture for other browsers,
// and runs whose attributes differ from the field's default text attributes as styled spans and
// divisions; and the export folder's name made from the chosen path.
#pragma once

#include "platform/values/Dictionary.h"

#include <QString>

namespace ziv {

class AttributedString;
class Color;

// The HTML fragment of a field's text; "" for an empty text. The text itself is not changed.
// `folder` is the export folder; rules of tables and lists go to css, one line per picture to
// fileList; with clickToSave, attached files are copied under "attachments" and linked.
QString stringForWordHtmlFromAttributedString(const Ref<AttributedString>& text,
    const Ref<Dictionary>& compiledStylesheet, const QString& field, const QString& folder, QString& css,
    QString& fileList, bool clickToSave);

// Replaces every attachment by its picture's markup (or its file's icon, linked), writing the
// renderings under "<folder base name>.files" and, with clickToSave, the files under
// "attachments". Answers the same string.
Ref<AttributedString> word_attributedStringConvertingAttachmentToHtml(
    const Ref<AttributedString>& string, const QString& folder, QString& fileList, bool clickToSave);

// Wraps the runs whose font, colours, decorations, shadow, vertical position or paragraph style
// differ from the default text attributes (nil: none) in span and div elements. Answers the same
// string.
Ref<AttributedString> word_attributedStringConvertingTextAttributesToHtml(
    const Ref<AttributedString>& string, const Ref<Dictionary>& defaultAttributes);

// The colour's red, green and blue in calibrated RGB as six upper-case hexadecimal digits, each
// component times 255 truncated; "000000" for none.
QString word_hexStringFromColor(const Ref<Color>& color);

// The markup characters as references and blanks and tabs as underscores, each replaced once.
QString word_stringReplacingCharactersInStringForFilename(const QString& string);

} // namespace ziv
