/*
 * Turns values and rich text into XML, plain text and HTML and back, for importing and exporting
 * documents. XML is built as a tree of nodes and then written out in one walk that copies names
 * and text as they stand, so escaping has to happen before text enters the tree. The HTML steps
 * change the attributed string they are given in place, replacing attributes such as lists,
 * attachments and links with markup in the text itself. Special characters therefore have to be
 * escaped before any of those steps inserts tags. The rest reads and writes files, converts dates,
 * adjusts paragraph indents and picks font names.
 */
#include "Plugins_non_bundled/toolbox_import_export.h"

#include "Plugins_non_bundled/PluginsShared.h"
#include "model/ModelDefaults.h"
#include "platform/formats/NaturalLanguageDate.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/TextAttachment.h"
#include "platform/text/TextDocumentBridge.h"
#include "platform/files/FileWrapper.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/HtmlEntities.h"
#include "toolbox/Strings.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QIcon>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QSaveFile>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <atomic>

namespace ziv {

// ---------------------------------------------------------------------------------------------
// XML names

bool xml_canUseAsNameForXML1(char16_t c)
{
    // Tests one UTF-16 unit as the first character of a name. Outside ASCII just these two ranges
    // pass, so é (0xE9) is refused, and so is either half of a surrogate pair.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u':'
        || (c >= 0x3041 && c <= 0x3096) || (c >= 0x4E00 && c <= 0x9FFF);
}

bool xml_canUseAsNameForXML2(char16_t c)
{
    // Characters after the first may also be digits, hyphens and full stops: "a1" passes as a
    // name, "1a" fails on its first character.
    return xml_canUseAsNameForXML1(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

// ---------------------------------------------------------------------------------------------
// The tree

XmlTreeNode* XmlTreeNode::appendChild(std::unique_ptr<XmlTreeNode> child)
{
    // The parent owns the child, which must not be null because xml_dataFromTree dereferences it.
    // The returned pointer stays good when more children are added: the vector may move its
    // unique_ptrs, but the nodes stay where they are.
    children.push_back(std::move(child));
    return children.back().get();
}

XmlTreeNode* XmlTreeNode::appendElement(const QString& elementName)
{
    return appendChild(std::make_unique<XmlTreeNode>(Type::Element, elementName));
}

void xml_insertReturn(XmlTreeNode* node)
{
    // The line break is a child like any other, so an element holding nothing else is written as a
    // start and an end tag around it and not as an empty-element tag.
    if (node)
        node->appendChild(std::make_unique<XmlTreeNode>(XmlTreeNode::Type::Whitespace, QString(), QStringLiteral("\n")));
}

void xml_insertTab(XmlTreeNode* node, int level)
{
    // Two spaces per level, so level 3 gives six. Level 0 or less adds no node at all, which keeps
    // an otherwise empty element empty.
    if (node && level > 0)
        node->appendChild(
            std::make_unique<XmlTreeNode>(XmlTreeNode::Type::Whitespace, QString(), QString(2 * level, u' ')));
}

namespace {

// Values go between the quotation marks unchanged, so they must already have been through
// xml_escapedAttributeText; a bare quotation mark would end the attribute early.
void appendStartTag(QString& out, const XmlTreeNode& node, bool empty)
{
    out += u'<';
    out += node.name;
    for (const auto& [name, value] : node.attributes) {
        out += u' ';
        out += name;
        out += QStringLiteral("=\"");
        out += value;
        out += u'"';
    }
    out += empty ? QStringLiteral("/>") : QStringLiteral(">");
}

// Writes the node types that have no children of their own. Text and whitespace are copied as they
// are, so the text must have been escaped when the node was made. Elements and documents fall to
// the default and write nothing, since xml_dataFromTree walks those itself.
void appendLeaf(QString& out, const XmlTreeNode& node)
{
    switch (node.type) {
    case XmlTreeNode::Type::Text:
    case XmlTreeNode::Type::Whitespace:
        out += node.text;
        break;
    case XmlTreeNode::Type::Comment:
        out += QStringLiteral("<!--") + node.text + QStringLiteral("-->");
        break;
    case XmlTreeNode::Type::ProcessingInstruction:
        out += QStringLiteral("<?") + node.name;
        if (!node.text.isEmpty())
            out += u' ' + node.text;
        out += QStringLiteral("?>");
        break;
    case XmlTreeNode::Type::DocumentType:
        out += QStringLiteral("<!DOCTYPE ") + node.name;
        // A public identifier is followed by the system identifier, even an empty one; without a
        // public identifier a system identifier alone takes the SYSTEM form, and with neither only
        // the name is written.
        if (!node.publicIdentifier.isEmpty())
            out += QStringLiteral(" PUBLIC \"") + node.publicIdentifier + QStringLiteral("\" \"")
                + node.systemIdentifier + u'"';
        else if (!node.systemIdentifier.isEmpty())
            out += QStringLiteral(" SYSTEM \"") + node.systemIdentifier + u'"';
        out += u'>';
        break;
    default:
        break;
    }
}

} // namespace

// Walks the tree with its own stack instead of recursion, so a deeply nested document cannot
// exhaust the call stack. A Document node writes no tag of its own, just its children. No XML
// declaration is added here.
QByteArray xml_dataFromTree(const XmlTreeNode& document)
{
    QString out;
    struct Frame {
        const XmlTreeNode* node;
        // Index of the child to visit next; 0 means the node has only just been reached.
        size_t next;
    };
    std::vector<Frame> stack;
    stack.push_back({&document, 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const XmlTreeNode& node = *frame.node;
        // This holds once per element: with children, next moves past 0 right below, and without
        // children the frame is popped in the same turn. For an element a holding the text x and
        // an empty element b, the output grows as start of a, x, the empty tag of b, end of a.
        if (frame.next == 0 && node.type == XmlTreeNode::Type::Element)
            appendStartTag(out, node, node.children.empty());
        if (frame.next < node.children.size()) {
            // The index has to advance before the push below, because push_back may move the
            // frames and leave the frame reference dangling. The node and child references point
            // into the tree and are not affected.
            const XmlTreeNode& child = *node.children[frame.next++];
            if (child.type == XmlTreeNode::Type::Element || child.type == XmlTreeNode::Type::Document)
                stack.push_back({&child, 0});
            else
                appendLeaf(out, child);
            continue;
        }
        // Reached when all children are written. An element without children was already closed by
        // its start tag.
        if (node.type == XmlTreeNode::Type::Element && !node.children.empty())
            out += QStringLiteral("</") + node.name + u'>';
        stack.pop_back();
    }
    return out.toUtf8();
}

// ---------------------------------------------------------------------------------------------
// Text forms

namespace {

// Tells whether the character at i may stand in an XML 1.0 document. A high surrogate followed by
// a low one counts as one character and sets pair, so the caller must then take two units; a
// surrogate without its partner is refused.
bool isXmlCharacter(const QString& text, qsizetype i, bool* pair)
{
    const char16_t c = text.at(i).unicode();
    *pair = false;
    if (QChar::isHighSurrogate(c)) {
        if (i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            *pair = true;
            return true;
        }
        return false;
    }
    if (QChar::isLowSurrogate(c))
        return false;
    // Of the control characters below 0x20, XML 1.0 admits the tab, the line feed and the carriage
    // return; not even a character reference can carry the others.
    if (c < 0x20)
        return c == 0x9 || c == 0xA || c == 0xD;
    return c != 0xFFFE && c != 0xFFFF;
}

// Shared by the text and the attribute form, which differ only in how line breaks and tabs are
// written. Characters XML does not admit are dropped, so the result can be shorter than the input.
QString escapedText(const QString& text, bool attribute)
{
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        bool pair = false;
        if (!isXmlCharacter(text, i, &pair))
            continue;
        const QChar c = text.at(i);
        if (pair) {
            out += c;
            // Moves i onto the second half of the pair, so that the loop does not meet it alone
            // and drop it as a stray surrogate.
            out += text.at(++i);
            continue;
        }
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'\'':
            out += QStringLiteral("&apos;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'\n':
            // An XML parser turns a bare line break or tab inside an attribute value into a space.
            // Written as a character reference it survives being read back.
            out += attribute ? QStringLiteral("&#10;") : QStringLiteral("\n");
            break;
        case u'\r':
            out += attribute ? QStringLiteral("&#13;") : QStringLiteral("\r");
            break;
        case u'\t':
            out += attribute ? QStringLiteral("&#9;") : QStringLiteral("\t");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

QString xml_escapedText(const QString& text)
{
    return escapedText(text, false);
}

QString xml_escapedAttributeText(const QString& text)
{
    return escapedText(text, true);
}

QString importExportDateDescription(const QDateTime& date)
{
    // Built by hand: the formatter would look up the local zone for every date of a large export.
    const QDateTime utc = date.toUTC();
    // Fractions of a second are dropped. A date of 2024-05-01 10:00:00 at two hours ahead of UTC
    // gives "2024-05-01 08:00:00 +0000", the 25-character layout importExportDateFromString reads
    // by hand.
    const QDate day = utc.date();
    const QTime time = utc.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d +0000", day.year(), day.month(), day.day(), time.hour(),
        time.minute(), time.second());
}

std::optional<QDateTime> importExportDateFromString(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Our own description, with any zone offset, read by hand: the date formatter would look up
    // the local zone for every date of a large import.
    if (trimmed.size() == 25 && (trimmed.at(20) == u'+' || trimmed.at(20) == u'-') && trimmed.at(4) == u'-'
        && trimmed.at(7) == u'-' && trimmed.at(10) == u' ' && trimmed.at(13) == u':' && trimmed.at(16) == u':'
        && trimmed.at(19) == u' ') {
        auto number = [&trimmed](qsizetype from, qsizetype length, bool* ok) {
            return QStringView(trimmed).mid(from, length).toInt(ok);
        };
        // One flag per number, so that a part that is not numeric sends the text on to the
        // natural-language parser instead of counting as 0.
        bool ok[7];
        const int year = number(0, 4, &ok[0]), month = number(5, 2, &ok[1]), day = number(8, 2, &ok[2]);
        const int hour = number(11, 2, &ok[3]), minute = number(14, 2, &ok[4]), second = number(17, 2, &ok[5]);
        const int offset = number(21, 4, &ok[6]);
        const QDate date(year, month, day);
        const QTime time(hour, minute, second);
        if (std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }) && date.isValid() && time.isValid()) {
            // The offset is read as a plain number, hours times 100 plus minutes. "+0130" gives
            // 130, so 1 * 3600 + 30 * 60 = 5400 seconds. It is subtracted to reach UTC: 10:30:00
            // +0130 becomes 09:00:00.
            const int seconds = (offset / 100 * 3600 + offset % 100 * 60) * (trimmed.at(20) == u'-' ? -1 : 1);
            return QDateTime(date, time, Qt::UTC).addSecs(-seconds);
        }
    }
    // Whatever does not have the fixed layout, or has it with an impossible date or time such as
    // month 13, is tried as a date in words.
    return dateWithNaturalLanguageString(trimmed);
}

QString importExportPlainTextOfValue(const Value& value)
{
    switch (value.type()) {
    case Value::Type::String:
        return value.toString();
    case Value::Type::Decimal:
        return value.decimalText();
    case Value::Type::Date:
        return importExportDateDescription(value.toDateTime());
    default:
        break;
    }
    // Rich text is reduced to its characters. The placeholders that stand for attachments are
    // removed, as they mean nothing in plain text. A value of any other type gives a null string.
    if (const auto text = value.as<AttributedString>()) {
        QString plain = text->string();
        plain.remove(QChar(AttachmentCharacter));
        return plain;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Files

bool readImportFile(const QString& path, QByteArray* data, QString* error)
{
    // The file is checked before it is opened so that the message can name the cause. The data
    // pointer must not be null, while error may be; on failure the data is left empty, never
    // partly filled.
    const QFileInfo info(path);
    QString problem;
    if (!info.exists())
        problem = QStringLiteral("The file does not exist.");
    else if (info.isDir())
        problem = QStringLiteral("It is a folder, not a file.");
    else if (info.size() > kMaximumImportFileSize)
        problem = QStringLiteral("The file is too large to import (%1 MB; at most %2 MB).")
                      .arg(info.size() >> 20)
                      .arg(kMaximumImportFileSize >> 20);
    if (problem.isEmpty()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            problem = QStringLiteral("The file cannot be read: %1").arg(file.errorString());
        } else {
            *data = file.read(kMaximumImportFileSize + 1);
            // Up to one byte more than the limit was asked for. If the file has grown since its
            // size was checked, that extra byte shows it, and the import fails instead of taking a
            // truncated file.
            if (file.error() != QFileDevice::NoError)
                problem = QStringLiteral("The file cannot be read: %1").arg(file.errorString());
            else if (data->size() > kMaximumImportFileSize)
                problem = QStringLiteral("The file is too large to import.");
        }
    }
    if (problem.isEmpty())
        return true;
    data->clear();
    if (error)
        *error = problem;
    return false;
}

bool writeExportFileAtomically(const QString& path, const QByteArray& data, QString* error)
{
    // QSaveFile writes to a temporary file and puts it in place on commit. If opening, writing or
    // committing fails, a file already at the path keeps its old contents.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

Ref<Dictionary> importDefaultTextAttributes()
{
    // The stored attributes count only if they contain a font; otherwise the system font at 12
    // points stands in. The stored dictionary itself is not handed out, so the caller can change
    // the result.
    const Ref<Dictionary> stored = model_defaults::defaultFontDict();
    if (stored && stored->objectForKey(FontAttributeName))
        return stored->mutableCopy();
    return Dictionary::create({{FontAttributeName, Value(Font::systemFontOfSize(12.0))}});
}

// ---------------------------------------------------------------------------------------------
// Field dictionaries

Value objectForKey(const QString& key, const QString& field, const Ref<Dictionary>& item)
{
    // Looks in the item's dictionary for the field, then for the key inside it. A null name gives
    // nil, whereas a name that is empty but not null is still looked up.
    if (key.isNull() || field.isNull() || !item)
        return {};
    const Ref<Dictionary> fieldDictionary = item->dictionaryForKey(field);
    return fieldDictionary ? fieldDictionary->objectForKey(key) : Value();
}

Ref<Dictionary> itemOfNode(const Value& node, const Ref<Dictionary>& items)
{
    // Items are keyed by the decimal text of their ID, so a node whose ID is 42 finds the item
    // under "42". A node that is not a dictionary or has no ID gives null.
    const Ref<Dictionary> fields = node.toDictionary();
    const Value id = fields ? fields->objectForKey(QStringLiteral("ID")) : Value();
    if (id.isNil() || !items)
        return nullptr;
    return items->dictionaryForKey(QString::number(id.toUInt64()));
}

// ---------------------------------------------------------------------------------------------
// Rich text

namespace {

bool isInTableOrList(const AttributedString& string, qsizetype index)
{
    const auto style = string.attributeAtIndex(ParagraphStyleAttributeName, index).as<ParagraphStyle>();
    return style && (!style->textBlocks().empty() || !style->textLists().empty());
}

} // namespace

// Escapes the characters special to HTML, in place. Run it before the steps that insert tags,
// because markup already in the text would be searched like the rest. Lists and tables are left
// out: they go through html_convertAttributedStringToHtml, whose HTML writer escapes the text
// itself, and would otherwise be escaped twice.
Ref<AttributedString> html_attributedStringReplacingCharactersInString(const Ref<AttributedString>& string)
{
    if (!string || string->length() == 0)
        return string;
    std::vector<std::pair<qsizetype, QString>> patches;
    // Both searches run here, before the first replacement, so all indexes refer to the unchanged
    // text and can be merged by sorting.
    for (const Ref<Array>& list : {patchesWithStringByEscapingStandard5HtmlSpecialCharacters(string->string()),
             patchesWithStringByEscapingLineBreakHtmlSpecialCharacters(string->string())}) {
        if (!list)
            continue;
        for (const Value& entry : *list)
            if (const Ref<Dictionary> patch = entry.toDictionary())
                patches.emplace_back(patch->objectForKey(QStringLiteral("index")).toInt64(),
                    patch->stringForKey(QStringLiteral("escape character")));
    }
    std::stable_sort(patches.begin(), patches.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // One pass from the start with a running shift: the text is never rescanned.
    qsizetype shift = 0;
    for (const auto& [index, escape] : patches) {
        // Earlier replacements have moved the text. In "a<b&c" the patches are at 1 and 3: putting
        // "&lt;" at 1 makes the text 3 longer, so the ampersand is now at 6. A skipped patch
        // leaves the shift alone.
        const qsizetype position = index + shift;
        if (position < 0 || position >= string->length() || isInTableOrList(*string, position))
            continue;
        string->replaceCharactersInRange(Range {position, 1}, escape);
        shift += escape.size() - 1;
    }
    return string;
}

// Lets QTextDocument write the HTML and appends the inside of its body to html and its style rules
// to css, keeping what both already hold. As many fragments end up in one page, class names get a
// suffix that differs per conversion.
void html_convertAttributedStringToHtml(const Ref<AttributedString>& string, QString& html, QString& css)
{
    if (!string || string->length() == 0)
        return;
    QTextDocument document;
    setTextDocumentFromAttributedString(document, *string);
    const QString full = document.toHtml();
    if (full.isEmpty())
        return;
    static std::atomic<std::uint32_t> conversions {0};
    // The counter tells apart repeated conversions of the same string, and being atomic it also
    // does so across threads.
    const QString token = QString::asprintf("%08x%08x", unsigned(string->identity() & 0xffffffffu), unsigned(++conversions));

    // CSS: the rules between the style markers, one per line, the selector suffixed.
    const qsizetype styleStart = full.indexOf(QStringLiteral("<style"));
    // Each search starts only if the one before found something, and -1 is passed along, so the
    // test below covers every missing marker.
    const qsizetype styleOpenEnd = styleStart < 0 ? -1 : full.indexOf(u'>', styleStart);
    const qsizetype styleEnd = styleOpenEnd < 0 ? -1 : full.indexOf(QStringLiteral("</style>"), styleOpenEnd);
    if (styleOpenEnd >= 0 && styleEnd > styleOpenEnd) {
        for (const QString& line : full.mid(styleOpenEnd + 1, styleEnd - styleOpenEnd - 1).split(u'\n')) {
            const QString rule = line.trimmed();
            const qsizetype space = rule.indexOf(u' ');
            if (rule.isEmpty() || space < 0)
                continue;
            // The suffix goes right behind the selector, so a rule for p.p1 becomes one for
            // p.p1-token and matches the class names changed in the body below.
            css += QStringLiteral("%1-%2 %3\n").arg(rule.left(space), token, rule.mid(space));
        }
    }
    // The body, every class name suffixed.
    const qsizetype bodyStart = full.indexOf(QStringLiteral("<body"));
    const qsizetype bodyOpenEnd = bodyStart < 0 ? -1 : full.indexOf(u'>', bodyStart);
    const qsizetype bodyEnd = bodyOpenEnd < 0 ? -1 : full.lastIndexOf(QStringLiteral("</body>"));
    if (bodyOpenEnd < 0 || bodyEnd <= bodyOpenEnd)
        return;
    QString body = full.mid(bodyOpenEnd + 1, bodyEnd - bodyOpenEnd - 1);
    static const QRegularExpression classAttribute(QStringLiteral(" class=\"([^\"]*)\""));
    // The hyphen also separates the group number from the token: digits of the token directly
    // behind \1 could be read as part of that number.
    body.replace(classAttribute, QStringLiteral(" class=\"\\1-") + token + u'"');
    html += body;
}

// Replaces every list, then every table or other text block, with its HTML in the text, and
// appends the styles to css. The string is changed in place.
Ref<AttributedString> html_attributedStringConvertingTablesAndListsToHtml(const Ref<AttributedString>& string, QString& css)
{
    if (!string)
        return string;
    for (const bool lists : {true, false}) {
        qsizetype index = 0;
        while (index < string->length()) {
            Range run;
            const auto style = string->attributeAtIndex(ParagraphStyleAttributeName, index, &run).as<ParagraphStyle>();
            // An empty run would leave the index where it is and the loop without an end.
            if (run.length <= 0)
                break;
            Range range {index, 0};
            if (style && lists && !style->textLists().empty()) {
                for (const Ref<TextList>& list : style->textLists()) {
                    const Range listRange = string->rangeOfTextList(list.get(), index);
                    if (listRange.length <= 0)
                        continue;
                    // Nested lists each have a range, and their union is converted in one piece:
                    // an outer list at 10 to 20 with an inner one at 14 to 17 gives 10 to 20.
                    // While the range is still empty its location is only a placeholder, so it is
                    // not compared.
                    const qsizetype start = range.length ? std::min(range.location, listRange.location) : listRange.location;
                    const qsizetype end = std::max(range.end(), listRange.end());
                    range = {start, end - start};
                }
            } else if (style && !lists && !style->textBlocks().empty()) {
                for (const Ref<TextBlock>& block : style->textBlocks()) {
                    const auto cell = dynamic_cast<const TextTableBlock*>(block.get());
                    // A cell stands for its whole table, since cells converted one by one would
                    // not form one. A block that is not a cell of a table is taken by itself.
                    const Range tableRange = cell && cell->table() ? string->rangeOfTextTable(cell->table().get(), index)
                                                                   : string->rangeOfTextBlock(block.get(), index);
                    if (tableRange.length <= 0)
                        continue;
                    const qsizetype start = range.length ? std::min(range.location, tableRange.location) : tableRange.location;
                    const qsizetype end = std::max(range.end(), tableRange.end());
                    range = {start, end - start};
                }
            }
            if (range.length <= 0) {
                index = run.end();
                continue;
            }
            QString html;
            html_convertAttributedStringToHtml(string->attributedSubstringFromRange(range), html, css);
            if (html.isEmpty()) {
                // Nothing to put in its place: the text stays as it is.
                index = std::max(run.end(), range.end());
                continue;
            }
            string->removeAttribute(ParagraphStyleAttributeName, range);
            string->replaceCharactersInRange(range, *AttributedString::create(html));
            // Continue behind what was put in: each character is visited once.
            index = range.location + html.size();
        }
    }
    return string;
}

namespace {

// Creates missing folders first. A folder that cannot be made shows up as a failure to open the
// file, so it needs no check of its own.
bool writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && file.commit();
}

bool writePng(const QString& path, const QImage& image)
{
    QDir().mkpath(QFileInfo(path).path());
    QImageWriter writer(path, "png");
    return writer.write(image);
}

// The picture of a file, drawn when the desktop has no icon for its type.
QImage iconForFile(const QString& name)
{
    // The type is matched by extension alone, so no file of that name has to exist.
    const QIcon icon = QIcon::fromTheme(QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).iconName(),
        QIcon::fromTheme(QStringLiteral("text-x-generic")));
    QImage image = icon.isNull() ? QImage() : icon.pixmap(32, 32).toImage();
    if (image.isNull()) {
        image = QImage(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setPen(Qt::darkGray);
        painter.setBrush(Qt::white);
        painter.drawRect(5, 1, 22, 30);
    }
    return image;
}

} // namespace

QString html_attributeValueForRelativePath(const QString& path)
{
    QStringList segments = path.split(QLatin1Char('/'));
    // Encoding segment by segment keeps the slashes that separate folders: "a b/c&d" becomes
    // "a%20b/c%26d".
    for (QString& segment : segments)
        segment = QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return xml_escapedText(segments.join(QLatin1Char('/')));
}

Ref<AttributedString> html_attributedStringConvertingAttachmentToHtml(
    const Ref<AttributedString>& string, const QString& folder, bool clickToSave)
{
    if (!string)
        return string;
    qsizetype index = 0;
    while (index < string->length()) {
        Range run;
        const auto attachment = string->attributeAtIndex(AttachmentAttributeName, index, &run).as<TextAttachment>();
        if (run.length <= 0)
            break;
        if (!attachment) {
            index = run.end();
            continue;
        }
        const Ref<FileWrapper> wrapper = attachment->fileWrapper();
        const QString preferred = wrapper ? wrapper->preferredFilename() : QString();
        // The prefix from the attachment's address keeps two attachments of the same file name
        // apart. Only the last part of the preferred name is used, so a path in it adds no
        // folders. Without a preferred name the wrapper's address serves.
        const QString name = QString::asprintf("%08x_", unsigned(quintptr(attachment.get()) & 0xffffffffu))
            + (!preferred.isEmpty() ? QFileInfo(preferred).fileName()
                                    : QString::asprintf("%08x", unsigned(quintptr(wrapper.get()) & 0xffffffffu)));
        const auto fullSize = string->attributeAtIndex(kImageFileAttributeName, run.location).as<FileWrapper>();
        // The tag takes over the run's remaining attributes, for instance a link, so that a later
        // step still finds them. Those that describe the attachment or the look of its character
        // are taken out.
        Ref<Dictionary> tagAttributes = string->attributesAtIndex(run.location)->mutableCopy();
        for (const QString& key : {FontAttributeName, ForegroundColorAttributeName, BackgroundColorAttributeName,
                 AttachmentAttributeName, kImageFileAttributeName})
            tagAttributes->removeObjectForKey(key);

        QImage image;
        bool usable = false;
        QByteArray contents;
        if (wrapper && wrapper->isRegularFile()) {
            contents = wrapper->regularFileContents();
            image = QImage::fromData(contents);
            usable = true;
        }
        // A link is not followed: the export request has already given the document's own linked
        // files their contents, and a link to anywhere else must not copy a file of this machine
        // into what is exported.
        const QString attachmentPath = QStringLiteral("attachments/") + name;
        // Saves the attachment's own contents, unless it is a picture with a full-size file, which
        // is saved further down in its place. If the write fails, the attachment gets no tag.
        if (usable && clickToSave && (image.isNull() || !fullSize))
            usable = writeFile(QDir(folder).filePath(attachmentPath), contents);
        if (!usable) {
            for (const QString& key : {FontAttributeName, ForegroundColorAttributeName, BackgroundColorAttributeName,
                     AttachmentAttributeName})
                string->removeAttribute(key, run);
            index = run.end();
            continue;
        }
        QString html;
        if (!image.isNull()) {
            const QString source = QStringLiteral("images/%1.png").arg(withoutExtension(name));
            writePng(QDir(folder).filePath(source), image);
            // Sizes are given at 72 dots per inch, whatever the picture's resolution. A picture
            // 300 pixels wide at 144 dots per inch gets width 150; one that states no resolution
            // keeps its pixel size.
            const double dpiX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 72.0;
            const double dpiY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() * 0.0254 : 72.0;
            // All values go in with a single arg call. Encoded paths contain sequences such as
            // %20, which a further arg call could take for place markers.
            const QString img = QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\" alt=\"%4\">")
                                    .arg(html_attributeValueForRelativePath(source), QString::number(image.width() * 72.0 / dpiX, 'f', 0),
                                        QString::number(image.height() * 72.0 / dpiY, 'f', 0), xml_escapedText(preferred));
            if (clickToSave && fullSize && fullSize->isRegularFile()) {
                writeFile(QDir(folder).filePath(attachmentPath), fullSize->regularFileContents());
                html = QStringLiteral("<a href=\"%1\">").arg(html_attributeValueForRelativePath(attachmentPath)) + img + QStringLiteral("</a>");
            } else {
                html = img;
            }
        } else {
            const QString icon = QStringLiteral("icons/%1.png").arg(withoutExtension(name));
            writePng(QDir(folder).filePath(icon), iconForFile(name));
            html = QStringLiteral("<a href=\"%1\"><img src=\"%2\" alt=\"%3\"></a>")
                       .arg(html_attributeValueForRelativePath(attachmentPath), html_attributeValueForRelativePath(icon),
                           xml_escapedText(preferred));
        }
        string->replaceCharactersInRange(run, *AttributedString::create(html, tagAttributes));
        // Continues behind the inserted tag, whose length usually differs from that of the run it
        // replaced.
        index = run.location + html.size();
    }
    return string;
}

Ref<AttributedString> html_attributedStringConvertingLinkToHyperLink(const Ref<AttributedString>& string)
{
    if (!string)
        return string;
    qsizetype index = 0;
    while (index < string->length()) {
        Range run;
        const Value link = string->attributeAtIndex(LinkAttributeName, index, &run);
        if (run.length <= 0)
            break;
        if (link.isNil()) {
            index = run.end();
            continue;
        }
        QString target;
        if (link.isString())
            target = link.toString();
        else if (const Ref<Object> object = link.toObject(); object && object->className() == u"URL")
            target = object->description();
        string->removeAttribute(LinkAttributeName, run);
        // The address is the document's, not markup: a quotation mark in it must not end the attribute.
        const QString open = QStringLiteral("<a href=\"%1\">").arg(xml_escapedText(target));
        const QString close = QStringLiteral("</a>");
        Ref<AttributedString> closing = AttributedString::create(close);
        // The closing tag goes in first, while run.location still holds; inserting the opening tag
        // first would move the end. For a link at 4 to 9 with the target "a", the tags are 12 and
        // 4 characters long, so the scan continues at 9 + 12 + 4 = 25.
        string->insertAttributedString(*closing, run.end());
        Ref<AttributedString> opening = AttributedString::create(open);
        string->insertAttributedString(*opening, run.location);
        index = run.end() + open.size() + close.size();
    }
    return string;
}

void rtf_indentFieldString(
    const Ref<AttributedString>& string, float headIndent, float firstLineIndent, float tailIndentToClear)
{
    if (!string || string->length() == 0)
        return;
    const Range whole {0, string->length()};
    // Every run gets a style to change.
    std::vector<Range> bare;
    string->enumerateAttribute(ParagraphStyleAttributeName, whole, [&](const Value& value, Range range, bool*) {
        if (value.isNil())
            bare.push_back(range);
    });
    for (const Range& range : bare)
        string->addAttribute(ParagraphStyleAttributeName, Value(ParagraphStyle::defaultParagraphStyle()), range);

    // Works on copies of the styles, since one style object may serve several runs, and applies
    // them once the enumeration is over.
    auto restyle = [&](Range within, bool firstParagraph) {
        std::vector<std::pair<Range, Ref<ParagraphStyle>>> changes;
        string->enumerateAttribute(ParagraphStyleAttributeName, within, [&](const Value& value, Range range, bool*) {
            const auto style = value.as<ParagraphStyle>();
            if (!style)
                return;
            Ref<ParagraphStyle> changed = style->mutableCopy();
            changed->setFirstLineHeadIndent(firstParagraph ? firstLineIndent : headIndent);
            if (firstParagraph) {
                changed->setHeadIndent(headIndent);
                Ref<Array> tabs = Array::create();
                if (const Ref<Array> stops = style->tabStops())
                    for (const Value& stop : *stops)
                        if (const auto tab = stop.as<TextTab>())
                            tabs->addObject(Value(makeRef<TextTab>(tab->tabStopType(), tab->location() + headIndent)));
                changed->setTabStops(tabs);
            }
            // Only a tail indent of exactly this value is cleared; others stay as they are.
            if (changed->tailIndent() == double(tailIndentToClear))
                changed->setTailIndent(0);
            changes.emplace_back(range, changed);
        });
        for (const auto& [range, style] : changes)
            string->addAttribute(ParagraphStyleAttributeName, Value(style), range);
    };
    // The first pass treats the whole text as a first paragraph and the second corrects only what
    // follows the first line. With a head indent of 20 and a first-line indent of 5, a tab at 36
    // moves to 56 everywhere; the second pass then raises the later first-line indents from 5 to
    // 20. Were it to shift tabs too, they would move twice.
    restyle(whole, true);
    const Range firstLine = lineRangeForRange(string->string(), Range {0, 0});
    if (firstLine.end() < string->length())
        restyle(Range {firstLine.end(), string->length() - firstLine.end()}, false);
}

QImage importExportFileIcon(const QString& name)
{
    return iconForFile(name);
}

// ---------------------------------------------------------------------------------------------
// Fonts

QString fontNameForFontFamily(qint16 family, const Ref<Dictionary>& fontTable)
{
    // Tries the family number as a decimal key, then the table's "system" entry, then the system
    // font, so a missing table or an unknown family still yields a font name.
    if (fontTable) {
        const QString name = fontTable->stringForKey(QString::number(family));
        if (!name.isEmpty())
            return name;
        const QString system = fontTable->stringForKey(QStringLiteral("system"));
        if (!system.isEmpty())
            return system;
    }
    return Font::systemFontOfSize(12.0)->fontName();
}

} // namespace ziv
