/*
 * Turns an outline back into the text of an XML document and writes it to a file. exportTo clears
 * the last error, has xmlData build the bytes and stores them atomically; an empty result means
 * failure, with the reason left in the last error. xmlData works on the children of the first
 * outline node: it builds a tree with the instructions first, then the document type, then the
 * root element, and serializes it at the end. The recursive writer fills in the root element, with
 * line breaks and tabs inserted as nodes are added.
 */
#include "Plugins_non_bundled/FileExport/XML/DocumentExportXml.h"

#include "Plugins_non_bundled/toolbox_import_export.h"
#include "model/ModelKeys.h"

#include <QUrl>

namespace ziv {

namespace {

const QString kXmlExportClassName = QStringLiteral("DocumentExportXml");

// An item's text field holds the name of the XML part it stands for; its value column holds the
// content.
QString plainName(const Ref<Dictionary>& item)
{
    return importExportPlainTextOfValue(ziv::objectForKey(KeyValue, FieldText, item));
}

QString plainValue(const Ref<Dictionary>& item)
{
    return importExportPlainTextOfValue(ziv::objectForKey(KeyValue, ColumnValue, item));
}

// The characters of names, as XML 1.0 has them.
bool isNameStart(char32_t c)
{
    // The gaps in the ranges are deliberate: 0xD7 and 0xF7, the multiplication and division signs,
    // lie among the accented letters but may not stand in a name.
    return c == u':' || c == u'_' || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= 0xC0 && c <= 0xD6)
        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF)
        || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF)
        || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0xEFFFF);
}

// Digits, the hyphen and the full stop may continue a name but not start one, hence the two tests.
bool isNameCharacter(char32_t c)
{
    return isNameStart(c) || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 0xB7 || (c >= 0x300 && c <= 0x36F)
        || (c >= 0x203F && c <= 0x2040);
}

// Text a comment may hold: "--" may not stand in it, nor "-" at its end.
QString commentText(QString text)
{
    // One pass is not enough, since replacing does not look at its own output: "---" becomes "-
    // --" first and "- - -" in the second round.
    while (text.contains(QStringLiteral("--")))
        text.replace(QStringLiteral("--"), QStringLiteral("- -"));
    // A final hyphen would run into the closing mark of the comment, so a space keeps them apart.
    if (text.endsWith(u'-'))
        text += u' ';
    return text;
}

} // namespace

QString xml_export_stringForObjectAtField(const Value& value)
{
    return xml_escapedText(importExportPlainTextOfValue(value));
}

QString xml_sanitizedName(const QString& name)
{
    QString out;
    // Working on whole code points keeps a character beyond the 16-bit range in one piece; as two
    // surrogates it would fail both tests and become two underscores.
    const QList<uint> characters = name.toUcs4();
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const char32_t c = characters[i];
        // The first character has the stricter test: "2nd item" becomes "_nd_item", the digit
        // replaced because of its place and the space because no name holds one. An empty name
        // stays empty, so callers test for that first.
        const bool ok = i == 0 ? isNameStart(c) : isNameCharacter(c);
        out += ok ? QString::fromUcs4(&c, 1) : QStringLiteral("_");
    }
    return out;
}

DocumentExportXml::DocumentExportXml()
    : _escapeCharacters(Dictionary::create({{QStringLiteral("<"), QStringLiteral("&lt;")},
          {QStringLiteral(">"), QStringLiteral("&gt;")}, {QStringLiteral("\""), QStringLiteral("&quot;")},
          {QStringLiteral("&"), QStringLiteral("&amp;")}, {QStringLiteral("'"), QStringLiteral("&apos;")},
          {QStringLiteral("\n"), QStringLiteral("&#10;")}}))
{
}

QString DocumentExportXml::displayName() const
{
    return localizedDisplayName(kXmlExportClassName, QStringLiteral("Raw XML"));
}

QByteArray DocumentExportXml::xmlData(const Ref<Dictionary>& givenItems, const Ref<Array>& outline)
{
    // A missing dictionary is treated as an empty one, so the lookups below need no case of their
    // own.
    const Ref<Dictionary> items = givenItems ? givenItems : Dictionary::create();
    const Ref<Dictionary> rootNode
        = outline && !outline->isEmpty() ? outline->objectAtIndex(0).toDictionary() : nullptr;
    const Ref<Array> parts = rootNode ? rootNode->arrayForKey(QStringLiteral("descendants")) : nullptr;
    if (!parts || parts->isEmpty()) {
        setLastError(QStringLiteral("The outline holds no XML document: its root item has no children."));
        return {};
    }
    // The root element is the first child whose name is neither empty nor marked with "?" or "!".
    // XML allows a single root, so later candidates are not written.
    Ref<Dictionary> rootElement;
    for (const Value& entry : *parts) {
        const Ref<Dictionary> node = entry.toDictionary();
        const QString name = plainName(itemOfNode(node, items));
        if (!name.isEmpty() && !name.startsWith(u'?') && !name.startsWith(u'!')) {
            rootElement = node;
            break;
        }
    }
    if (!rootElement) {
        setLastError(QStringLiteral("The outline holds no element under its root item."));
        return {};
    }

    XmlTreeNode document(XmlTreeNode::Type::Document);
    // Leaves an empty line after each part that stands before the root element.
    auto twoReturns = [&document] {
        xml_insertReturn(&document);
        xml_insertReturn(&document);
    };
    bool wroteInstruction = false;
    // Instructions and document type are gathered in separate passes, so they come out ahead of
    // the root element in whatever order the outline has them.
    for (const Value& entry : *parts) {
        const Ref<Dictionary> item = itemOfNode(entry, items);
        const QString name = plainName(item);
        const QString value = plainValue(item);
        // The size test ensures that a target remains once the "?" is cut off: "?xml" gives the
        // target "xml", a lone "?" is passed over.
        if (name.size() > 1 && name.startsWith(u'?') && !value.isEmpty()) {
            // A reader takes the data of an instruction as it stands: no reference in it is decoded.
            QString data = value;
            // The data goes out unescaped, so the closing mark must not occur in it: "a?>b" is
            // written as "a? >b".
            data.replace(QStringLiteral("?>"), QStringLiteral("? >"));
            document.appendChild(std::make_unique<XmlTreeNode>(
                XmlTreeNode::Type::ProcessingInstruction, xml_sanitizedName(name.mid(1)), data));
            twoReturns();
            wroteInstruction = true;
        }
    }
    // Without an instruction from the outline, the document gets a plain XML declaration.
    if (!wroteInstruction) {
        document.appendChild(std::make_unique<XmlTreeNode>(XmlTreeNode::Type::ProcessingInstruction, QStringLiteral("xml"),
            QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        twoReturns();
    }
    // The document type has to carry the name of the root element, so this takes the same
    // sanitized form that the recursive writer gives the element.
    const QString rootName = xml_sanitizedName(plainName(itemOfNode(rootElement, items)));
    for (const Value& entry : *parts) {
        const Ref<Dictionary> item = itemOfNode(entry, items);
        const QString value = plainValue(item);
        if (plainName(item) != u"!DOCTYPE" || value.isEmpty())
            continue;
        const QStringList lines = value.split(u'\n');
        auto identifier = [](const QString& text) {
            // Quotes end an identifier: none may stand in it.
            QString cleaned = text;
            return cleaned.remove(u'"');
        };
        QString publicId, systemId;
        // Two lines are the public and then the system identifier; a single line, such as
        // "note.dtd", is the system identifier alone.
        if (lines.size() >= 2) {
            publicId = identifier(lines[0]);
            systemId = identifier(QUrl(lines[1]).toString());
        } else {
            systemId = identifier(QUrl(lines[0]).toString());
        }
        // XML has no external document type without a system identifier, so an entry whose address
        // comes out empty is passed over.
        if (systemId.isEmpty())
            continue;
        auto doctype = std::make_unique<XmlTreeNode>(XmlTreeNode::Type::DocumentType, rootName);
        doctype->publicIdentifier = publicId;
        doctype->systemIdentifier = systemId;
        document.appendChild(std::move(doctype));
        twoReturns();
    }
    // Wrapping the root element in an array of one lets the recursive writer treat it like any
    // other element, at indentation level 0.
    recursiveCreateXMLtreeWithParent(&document, Array::create({Value(rootElement)}), items, 0);
    return xml_dataFromTree(document);
}

// Writes the nodes of one level under parent and calls itself for their descendants. The item's
// name decides the kind of node: none gives text, "!--" a comment, anything else an element. The
// level sets the number of tabs.
void DocumentExportXml::recursiveCreateXMLtreeWithParent(
    XmlTreeNode* parent, const Ref<Array>& nodes, const Ref<Dictionary>& items, int level)
{
    if (!nodes)
        return;
    for (const Value& entry : *nodes) {
        const Ref<Dictionary> node = entry.toDictionary();
        const Ref<Dictionary> item = itemOfNode(node, items);
        if (!item)
            break;
        const QString name = plainName(item);
        // Escaped twice: the raw XML import decodes element text twice.
        const QString value = xml_escapedText(xml_export_stringForObjectAtField(ziv::objectForKey(KeyValue, ColumnValue, item)));
        // With the double escaping, "a<b" has become "a&lt;b" and then "a&amp;lt;b" by this point.
        if (name.isEmpty()) {
            parent->appendChild(std::make_unique<XmlTreeNode>(XmlTreeNode::Type::Text, QString(), value));
        } else if (name == u"!--") {
            // Comment text is escaped once, unlike element text, and then has its hyphens
            // separated.
            parent->appendChild(std::make_unique<XmlTreeNode>(XmlTreeNode::Type::Comment, QString(),
                commentText(xml_export_stringForObjectAtField(ziv::objectForKey(KeyValue, ColumnValue, item)))));
        } else {
            auto element = std::make_unique<XmlTreeNode>(XmlTreeNode::Type::Element, xml_sanitizedName(name));
            if (const Ref<Array> attributeNodes = node->arrayForKey(QStringLiteral("attributes"))) {
                for (const Value& attributeEntry : *attributeNodes) {
                    const Ref<Dictionary> attribute = itemOfNode(attributeEntry, items);
                    const QString attributeName = plainName(attribute);
                    if (attributeName.isEmpty())
                        continue;
                    // Attribute values are escaped twice as well, the second time by the rules for
                    // attributes.
                    element->attributes.emplace_back(xml_sanitizedName(attributeName),
                        xml_escapedAttributeText(xml_export_stringForObjectAtField(
                            ziv::objectForKey(KeyValue, ColumnValue, attribute))));
                }
            }
            // The tab must go into the parent before the element does, or it would stand behind
            // it.
            xml_insertTab(parent, level);
            // The element has been moved into the tree, which owns it from here on; the steps
            // below reach it through the returned pointer.
            XmlTreeNode* written = parent->appendChild(std::move(element));
            if (!value.isEmpty())
                written->appendChild(std::make_unique<XmlTreeNode>(XmlTreeNode::Type::Text, QString(), value));
            if (const Ref<Array> descendants = node->arrayForKey(QStringLiteral("descendants"))) {
                // The break puts the first child on a line of its own, and the tab after the
                // recursion brings the closing tag back to the level of the opening one. A leaf
                // has neither, so its text gains no white space.
                xml_insertReturn(written);
                recursiveCreateXMLtreeWithParent(written, descendants, items, level + 1);
                xml_insertTab(written, level);
            }
        }
        xml_insertReturn(parent);
    }
}

bool DocumentExportXml::exportTo(
    const QString& path, const Ref<Dictionary>& items, const Ref<Array>& outline, const Ref<Dictionary>&)
{
    setLastError({});
    const QByteArray data = xmlData(items, outline);
    // xmlData has already stored the reason, so it is not overwritten here.
    if (data.isEmpty())
        return false;
    QString error;
    if (!writeExportFileAtomically(path, data, &error)) {
        setLastError(error);
        return false;
    }
    return true;
}

} // namespace ziv
