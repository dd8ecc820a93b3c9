/*
 * Reads XML token by token and builds a flat dictionary of numbered items together with a tree of
 * nodes that refer to them by "ID". XmlOutlineBuilder makes each item and its node in one step,
 * while the loop in importFromData decides which list the node joins. Text is gathered until the
 * next element starts or ends, and that event decides whether it becomes an element's value or an
 * item of its own. Everything hangs below a single document item that carries the file name. A
 * parse error or too deep nesting discards all that was built.
 */
#include "Plugins_non_bundled/FileImport/XML/DocumentImportXml.h"

#include "Plugins_non_bundled/FileImport/OPML/DocumentImportOpml.h"
#include "Plugins_non_bundled/FileImport/XmlEntities.h"
#include "Plugins_non_bundled/toolbox_import_export.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "toolbox/AdvancedLog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>

namespace ziv {

namespace {

const QString kXmlImportClassName = QStringLiteral("DocumentImportXml");

std::vector<PluginOptionControl> xmlImportControls()
{
    return {applyStylesheetControl()};
}

// Wraps one format and its value as a style sheet with a single entry, covering the levels 0 to
// 999.
Value stylesheet(const QString& format, const Value& value)
{
    return Array::create(
        {Dictionary::create({{QStringLiteral("level from"), 0}, {QStringLiteral("level to"), 999},
            {QStringLiteral("format"), format}, {QStringLiteral("value"), value}})});
}

// One value to store in an item: the field and the key name the place. Under KeyValue the value is
// a plain string, which createItem turns into attributed text.
struct Entry {
    QString field;
    QString key;
    Value value;
};

// What one import builds.
class XmlOutlineBuilder {
public:
    // The time and the text attributes are set once, so all items of an import share the same
    // dates and the same font dictionary.
    explicit XmlOutlineBuilder(const QDateTime& now)
        : _now(now)
        , _textAttributes(
              Dictionary::create({{FontAttributeName, Value(Font::userFixedPitchFontOfSize(12.0))}}))
    {
    }

    // Makes the item, appends its node to the list and answers the node.
    Ref<Dictionary> createItem(
        const std::vector<Entry>& entries, const QXmlStreamAttributes* attributes, const Ref<Array>& list)
    {
        // The count serves as the next free number. That works because items are only added, and
        // because the item is stored before its attributes are made.
        const std::uint64_t number = std::uint64_t(items->count());
        Ref<Dictionary> item = Dictionary::create();
        DocumentImportExportBase::setObject(Value::date(_now), KeyValue, ColumnCreationDate, item);
        DocumentImportExportBase::setObject(Value::date(_now), KeyValue, ColumnModificationDate, item);
        DocumentImportExportBase::setObject(Value::unsignedInteger(number), KeyUniqueId, FieldItem, item);
        for (const Entry& entry : entries) {
            // Only KeyValue entries are text to be shown; style sheets and other values are stored
            // as they are.
            Value value = entry.value;
            if (entry.key == KeyValue)
                value = Value(AttributedString::create(value.toString(), _textAttributes));
            DocumentImportExportBase::setObject(value, entry.key, entry.field, item);
        }
        items->setObject(item, QString::number(number));
        Ref<Dictionary> node = Dictionary::create({{QStringLiteral("ID"), Value::unsignedInteger(number)}});
        list->addObject(node);
        // Attributes become items of their own, listed under "attributes" and apart from the child
        // elements. The inner call passes no attributes, so the recursion ends after one step.
        // With the document as item 0, a root element with one attribute gets number 1 and its
        // attribute number 2.
        if (attributes && !attributes->isEmpty()) {
            DocumentImportExportBase::setObject(true, QStringLiteral("show attributes"), FieldItem, item);
            Ref<Array> attributeNodes = Array::create();
            for (const QXmlStreamAttribute& attribute : *attributes)
                createItem({{FieldText, KeyValue, attribute.qualifiedName().toString()},
                               {ColumnValue, KeyValue, attribute.value().toString()}},
                    nullptr, attributeNodes);
            node->setObject(attributeNodes, QStringLiteral("attributes"));
        }
        return node;
    }
    // The node must come from this builder, since its number is looked up as a decimal string in
    // items.
    Ref<Dictionary> itemOfNode(const Ref<Dictionary>& node) const
    {
        return items->dictionaryForKey(QString::number(node->objectForKey(QStringLiteral("ID")).toUInt64()));
    }

    Ref<Dictionary> items = Dictionary::create();

private:
    QDateTime _now;
    Ref<Dictionary> _textAttributes;
};

} // namespace

// Strips just the four white-space characters of XML, so a no-break space at either end is kept. A
// string of nothing but white space becomes empty, which is how the line breaks and indentation
// between elements vanish.
QString xml_removePrecedingAndSucceedingSpacesFromString(const QString& string)
{
    auto isSpace = [](QChar c) { return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t'; };
    qsizetype start = 0, end = string.size();
    while (start < end && isSpace(string.at(start)))
        ++start;
    while (end > start && isSpace(string.at(end - 1)))
        --end;
    return string.mid(start, end - start);
}

DocumentImportXml::DocumentImportXml()
    : DocumentPluginWithOptions(
        kXmlImportClassName, Dictionary::create({{kImportApplyStylesheetKey, true}}), xmlImportControls())
{
}

QString DocumentImportXml::displayName() const
{
    return localizedDisplayName(kXmlImportClassName, QStringLiteral("XML"));
}

bool DocumentImportXml::needsApplyDefaultStylesheet() const
{
    return controlState(kImportApplyStylesheetKey).toBool();
}

// The rules are nested: the field must be "_field_text", and its text must either begin with "!--"
// or have no characters. These are the items that importFromData makes for comments and for text
// standing between elements.
Ref<Dictionary> DocumentImportXml::textAndCommentFilter()
{
    auto rule = [](const char* type, const char* condition, const Value& value) {
        return Value(Dictionary::create({{QStringLiteral("condition"), QString::fromLatin1(condition)},
            {QStringLiteral("type"), QString::fromLatin1(type)}, {QStringLiteral("value"), value}}));
    };
    const Value any = rule("type.condition", "condition.any",
        Array::create({rule("type.text", "condition.begins_with", QStringLiteral("!--")),
            rule("type.character_count", "condition.equal", 0.0)}));
    const Value all = rule("type.condition", "condition.all",
        Array::create({rule("type.field", "condition.equal", QStringLiteral("_field_text")), any}));
    return Dictionary::create({{QStringLiteral("rules"), Array::create({all})},
        {QStringLiteral("title"), QStringLiteral("XML text and comment")},
        {QStringLiteral("version"), 1.123f}});
}

Ref<Dictionary> DocumentImportXml::importFrom(const QString& path)
{
    // The bare file name, without its folder, becomes the text of the document item.
    const std::optional<QByteArray> data = readFileToImport(path);
    return data ? importFromData(*data, QFileInfo(path).fileName()) : nullptr;
}

// Characters are collected across tokens, and every other token first moves them to foundString.
// Start and end tags then use up foundString and keep the two stacks in step.
Ref<Dictionary> DocumentImportXml::importFromData(const QByteArray& data, const QString& fileName)
{
    setLastError({});
    QXmlStreamReader reader(data);
    // With namespace processing on, the reader would keep xmlns declarations out of the attributes
    // and reject undeclared prefixes. Switched off, the names and declarations arrive as they are
    // written.
    reader.setNamespaceProcessing(false);
    // The reader does not take ownership of the resolver, so it has to live as long as tokens are
    // read.
    HtmlEntityResolver resolver;
    reader.setEntityResolver(&resolver);

    XmlOutlineBuilder builder(QDateTime::currentDateTimeUtc());
    Ref<Array> outline = Array::create();
    // The document item.
    const Ref<Dictionary> documentNode = builder.createItem(
        {{FieldText, KeyValue, fileName},
            {FieldText, KeyStylesheet,
                stylesheet(QStringLiteral("font-family-name"), QStringLiteral("Monaco"))},
            {ColumnValue, KeyStylesheet,
                stylesheet(QStringLiteral("font-family-name"), QStringLiteral("Monaco"))},
            {FieldItem, KeyStylesheet,
                stylesheet(QStringLiteral("no-children"), Value(textAndCommentFilter()))}},
        nullptr, outline);
    Ref<Array> prolog = Array::create(); // processing instructions and the document type: before the root
    Ref<Array> documentList = Array::create();
    // The child lists of the open elements, with the document's own list at the bottom. It is
    // always one longer than elements, so stack.back() is valid even outside the root.
    std::vector<Ref<Array>> stack {documentList};
    struct OpenElement {
        Ref<Dictionary> node;
        Ref<Array> children;
    };
    std::vector<OpenElement> elements;
    Ref<Array> lastOutline; // the list of the element that ended last
    QString foundString; // the text since the last element event
    QString pendingText; // the current run of characters, trimmed as a whole
    auto decoded = [](const QString& text) { return stringByDecodingHTMLEntities(text); };
    // Trims the run only when it is complete. The reader may deliver one text in several pieces,
    // and trimming each of them would turn "a " and "b" into "ab".
    auto flush = [&] {
        if (!pendingText.isEmpty())
            foundString += xml_removePrecedingAndSucceedingSpacesFromString(pendingText);
        pendingText.clear();
    };
    // Gives an opaque background colour as a style sheet, used to mark comments, processing
    // instructions and the document type.
    auto tint = [](double r, double g, double b) {
        return stylesheet(
            QStringLiteral("background-color"), Value(Color::colorWithCalibratedRed(r, g, b, 1.0)));
    };

    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Characters) {
            // A section of character data is text like any other.
            pendingText += reader.text();
            continue;
        }
        // Any token other than characters ends the run, so foundString is up to date before the
        // cases below look at it.
        flush();
        switch (token) {
        case QXmlStreamReader::StartElement: {
            // Checked before the element is added, so fewer than kMaximumImportedOutlineDepth
            // elements are open at any time.
            if (elements.size() + 1 >= size_t(kMaximumImportedOutlineDepth)) {
                setLastError(QStringLiteral("The elements are nested more than %1 levels deep.")
                                 .arg(kMaximumImportedOutlineDepth));
                return nullptr;
            }
            // Null means that no child element has ended yet within the element now opening; the
            // end tag relies on this to tell plain text from mixed content.
            lastOutline = nullptr;
            // Text in front of a child element becomes an item with an empty name in the enclosing
            // list, which keeps it ahead of that child.
            if (!foundString.isEmpty()) {
                builder.createItem(
                    {{FieldText, KeyValue, QString()}, {ColumnValue, KeyValue, decoded(foundString)}},
                    nullptr, stack.back());
                foundString.clear();
            }
            const QXmlStreamAttributes attributes = reader.attributes();
            const Ref<Dictionary> node = builder.createItem(
                {{FieldText, KeyValue, reader.qualifiedName().toString()}}, &attributes, stack.back());
            // The same list goes on both stacks, so nodes added through stack.back() also appear
            // in the element's children.
            elements.push_back({node, Array::create()});
            stack.push_back(elements.back().children);
            break;
        }
        case QXmlStreamReader::EndElement: {
            if (elements.empty())
                break;
            // Copied because the entry is popped below, while the node and its children are still
            // needed.
            const OpenElement element = elements.back();
            if (!foundString.isEmpty()) {
                // Without a child element the text is the element's own value: <a>x</a> stores x
                // in the value column of a. After a child element it becomes an item behind that
                // child, so <a>x<b/>y</a> gives a the children x, b and y, in that order.
                if (!lastOutline)
                    DocumentImportExportBase::setObject(
                        Value(AttributedString::create(decoded(foundString),
                            Dictionary::create(
                                {{FontAttributeName, Value(Font::userFixedPitchFontOfSize(12.0))}}))),
                        KeyValue, ColumnValue, builder.itemOfNode(element.node));
                else
                    builder.createItem(
                        {{FieldText, KeyValue, QString()}, {ColumnValue, KeyValue, decoded(foundString)}},
                        nullptr, lastOutline);
                foundString.clear();
            }
            // Has to follow the handling of the text, which may have added the last child. An
            // element without children gets neither "expand" nor "descendants".
            if (!element.children->isEmpty()) {
                DocumentImportExportBase::setObject(
                    true, QStringLiteral("expand"), FieldItem, builder.itemOfNode(element.node));
                element.node->setObject(element.children, QStringLiteral("descendants"));
            }
            elements.pop_back();
            stack.pop_back();
            // After the pop this is the list that holds the element just ended, so text following
            // it lands beside it.
            lastOutline = stack.back();
            break;
        }
        // foundString is not touched, so text on both sides of a comment is still gathered as one.
        // If set, lastOutline is the same list as stack.back(): it was taken from there when an
        // element ended, and a start tag resets it.
        case QXmlStreamReader::Comment:
            builder.createItem({{FieldText, KeyValue, QStringLiteral("!--")},
                                   {ColumnValue, KeyValue, decoded(reader.text().toString())},
                                   {FieldItem, KeyStylesheet, tint(1.0, 1.0, 0.85)},
                                   {ColumnValue, KeyStylesheet, tint(1.0, 1.0, 0.85)}},
                nullptr, lastOutline ? lastOutline : stack.back());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            // Only instructions outside the root element become items; those inside it are just
            // logged.
            if (elements.empty()) {
                builder.createItem(
                    {{FieldText, KeyValue, u'?' + reader.processingInstructionTarget().toString()},
                        {ColumnValue, KeyValue, reader.processingInstructionData().toString()},
                        {FieldItem, KeyStylesheet, tint(0.85, 1.0, 0.85)},
                        {ColumnValue, KeyStylesheet, tint(0.85, 1.0, 0.85)}},
                    nullptr, prolog);
            } else {
                ADVANCED_LOG("- (void)parser:(NSXMLParser *)parser foundProcessingInstructionWithTarget:%@ "
                             "data:%@target",
                    reader.processingInstructionTarget().toString(),
                    reader.processingInstructionData().toString());
            }
            break;
        case QXmlStreamReader::DTD: {
            const QString publicId = reader.dtdPublicId().toString();
            QString systemId = reader.dtdSystemId().toString();
            // Public and system identifier go on separate lines, and a single one stands alone
            // without a line break. A document type with a name but no identifiers, such as
            // <!DOCTYPE html>, still gets an item, with an empty value.
            QString value = publicId;
            if (!systemId.isEmpty())
                value += (publicId.isEmpty() ? QString() : QStringLiteral("\n")) + QUrl(systemId).toString();
            if (!value.isEmpty() || !reader.dtdName().isEmpty())
                builder.createItem(
                    {{FieldText, KeyValue, QStringLiteral("!DOCTYPE")}, {ColumnValue, KeyValue, value},
                        {FieldItem, KeyStylesheet, tint(1.0, 0.85, 0.85)},
                        {ColumnValue, KeyStylesheet, tint(1.0, 0.85, 0.85)}},
                    nullptr, prolog);
            break;
        }
        default:
            break;
        }
    }
    // atEnd() is also true after an error, so the end of the loop alone does not mean that the
    // document was read completely.
    if (reader.hasError()) {
        ADVANCED_LOG("- (void)parser:(NSXMLParser *)parser parseErrorOccurred:(NSError *)parseError");
        ADVANCED_LOG("%@", reader.errorString());
        // A part of a damaged file would pass for the whole: nothing is imported, and the user is
        // told where the file is damaged.
        setLastError(QStringLiteral("The file is not well-formed XML (line %1, column %2: %3).")
                         .arg(reader.lineNumber())
                         .arg(reader.columnNumber())
                         .arg(reader.errorString()));
        return nullptr;
    }
    // children is the prolog array itself, not a copy. Appending to it puts the prolog items ahead
    // of the comments and elements from documentList.
    Ref<Array> children = prolog;
    children->addObjectsFromArray(*documentList);
    if (!children->isEmpty()) {
        DocumentImportExportBase::setObject(
            true, QStringLiteral("expand"), FieldItem, builder.itemOfNode(documentNode));
        documentNode->setObject(children, QStringLiteral("descendants"));
    }
    // The outline holds the document node as its single top entry, and all other nodes are reached
    // through it.
    return Dictionary::create({{QStringLiteral("items"), builder.items}, {QStringLiteral("outline"), outline},
        {QStringLiteral("attributes"),
            Dictionary::create({{QStringLiteral("document.show_root_item"), false}})},
        {QStringLiteral("columns"),
            Dictionary::create({{ColumnValue, Dictionary::create({{QStringLiteral("width"), 320.0}})}})}});
}

} // namespace ziv
