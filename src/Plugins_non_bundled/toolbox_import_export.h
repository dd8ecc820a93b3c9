// The free functions the format writers and readers share: the characters of XML names, the small
// XML tree the OPML and raw XML writers build (with the whitespace nodes of their indented
// layout), the text form of field values, reading an outside file with a clear error, the
// silent field reader, the escaping of rich text for the HTML writers and its links, the
// re-indentation of rich text for the RTF writers, and font names from font-family numbers.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace ziv {

class AttributedString;

// ---- XML names ----

// May this code unit begin (1) or continue (2) an XML name.
bool xml_canUseAsNameForXML1(char16_t character);
bool xml_canUseAsNameForXML2(char16_t character);

// ---- The XML tree of the writers ----

// One node. Texts are stored as they are to be written: the writers escape them first, as the
// formats require (the raw XML export escapes twice), so the serialiser adds no escaping.
struct XmlTreeNode {
    enum class Type { Document, Element, Text, Whitespace, Comment, ProcessingInstruction, DocumentType };

    explicit XmlTreeNode(Type type, QString name = {}, QString text = {})
        : type(type)
        , name(std::move(name))
        , text(std::move(text))
    {
    }
    // Appends and answers the child.
    XmlTreeNode* appendChild(std::unique_ptr<XmlTreeNode> child);
    XmlTreeNode* appendElement(const QString& elementName);

    Type type;
    QString name; // element name, target of a processing instruction, root element of a document type
    QString text; // text, whitespace, comment, data of a processing instruction
    QString publicIdentifier, systemIdentifier; // of a document type
    std::vector<std::pair<QString, QString>> attributes; // in writing order
    std::vector<std::unique_ptr<XmlTreeNode>> children;
};

// Appends a whitespace node of one line feed, or of 2 × level spaces.
void xml_insertReturn(XmlTreeNode* node);
void xml_insertTab(XmlTreeNode* node, int level);
// The document as UTF-8. Walks with a stack of its own, so a deep tree cannot exhaust the stack.
QByteArray xml_dataFromTree(const XmlTreeNode& document);

// ---- Text forms of field values ----

// The five XML special characters as references; code units that no XML document may hold
// (controls other than tab, line feed and carriage return, unpaired surrogates, U+FFFE, U+FFFF)
// left out, so that what is written can always be read back.
QString xml_escapedText(const QString& text);
// For attribute values: also tab, line feed and carriage return as character references, which
// a reader would otherwise turn into spaces.
QString xml_escapedAttributeText(const QString& text);
// The plain text of a value as the outline writers give it: an attributed string without its
// attachment characters, a date in its default description, a decimal number's text, a string;
// anything else (other numbers too) the empty text.
QString importExportPlainTextOfValue(const Value& value);
// The default description of a date: year-month-day, hour:minute:second and the zone offset.
QString importExportDateDescription(const QDateTime& date);
// Reads that description back (and, failing that, natural-language dates).
std::optional<QDateTime> importExportDateFromString(const QString& text);

// ---- Reading outside files ----

// The largest file an import reads; a larger one is refused with a message before it is read.
inline constexpr qint64 kMaximumImportFileSize = qint64(1) << 30;
// The contents of the file, or false with a sentence for the user in *error.
bool readImportFile(const QString& path, QByteArray* data, QString* error);
// Writes beside the destination and renames into place, so a failed write leaves any earlier
// file as it was. False with a sentence for the user in *error.
bool writeExportFileAtomically(const QString& path, const QByteArray& data, QString* error);
// The text attributes imported text is set in: "global.defaultFont", else the 12-point system font.
Ref<Dictionary> importDefaultTextAttributes();

// ---- Field dictionaries ----

// The value under key in the item dictionary's field; nil, silently, when anything is missing or
// the field entry is not a dictionary.
Value objectForKey(const QString& key, const QString& field, const Ref<Dictionary>& item);
// The item dictionary an outline node names (items keyed by the decimal text of the node's id);
// null for an entry that is no node, a node without an id, or an item the dictionary lacks.
Ref<Dictionary> itemOfNode(const Value& node, const Ref<Dictionary>& items);

// ---- Rich text for the HTML and RTF writers ----

// Escapes the five special characters, tabs and line breaks in place, except inside tables and
// lists (whose HTML the text system writes with its own escaping); answers the same string.
Ref<AttributedString> html_attributedStringReplacingCharactersInString(const Ref<AttributedString>& string);
// Replaces every table and every list by the HTML the text system writes for it, its CSS rules
// added to css; answers the same string.
Ref<AttributedString> html_attributedStringConvertingTablesAndListsToHtml(const Ref<AttributedString>& string, QString& css);
// The rich text as an HTML fragment appended to html, its CSS rules to css; class names and
// selectors carry a token of this conversion, so fragments of one page never collide.
void html_convertAttributedStringToHtml(const Ref<AttributedString>& string, QString& html, QString& css);
// A relative path of the export folder as the value of an href or src attribute: each segment
// percent-encoded (a "#", "?", "%" or space in a file name would otherwise cut or break the
// link), then the five special characters escaped.
QString html_attributeValueForRelativePath(const QString& path);
// Replaces every attachment by an img element (pictures written as PNG under "images/" of the
// export folder) or by a link around the file's icon (under "icons/"); with clickToSave, the
// attached files are written under "attachments/" and the pictures link to them. An attachment
// that cannot be used (a folder, a link) keeps its character. Answers the same string.
Ref<AttributedString> html_attributedStringConvertingAttachmentToHtml(
    const Ref<AttributedString>& string, const QString& exportFolder, bool clickToSave);
// The desktop's icon for a file of that name's kind, or a drawn page when the theme has none.
QImage importExportFileIcon(const QString& name);
// Replaces every linked run by "<a href=\"…\">", the run's text and "</a>"; answers the same string.
Ref<AttributedString> html_attributedStringConvertingLinkToHyperLink(const Ref<AttributedString>& string);
// Gives the first paragraph the first-line indent and every further one the head indent, moves
// every tab stop right by the head indent, and clears a tail indent equal to the one given.
void rtf_indentFieldString(
    const Ref<AttributedString>& string, float headIndent, float firstLineIndent, float tailIndentToClear);

// ---- Fonts of the older outliners ----

// The font name of a family number in a table {"%d": name, "system": name}.
QString fontNameForFontFamily(qint16 family, const Ref<Dictionary>& fontTable);

} // namespace ziv
