/*
 * Walks the XML once with a pull parser and builds two structures side by side: a flat dictionary
 * of items keyed by a running number, and a nested outline whose nodes name their item by that
 * number. A stack of open elements decides which list a new node joins, so the nesting follows the
 * start and end tags. User columns are gathered on the way, while the expansion list waits until
 * the walk is over and the number of items is known. A malformed, too deep or empty outline
 * answers nothing and leaves the reason as the last error.
 */
#include "Plugins_non_bundled/FileImport/OPML/DocumentImportOpml.h"

#include "Plugins_non_bundled/FileImport/XmlEntities.h"
#include "Plugins_non_bundled/toolbox_import_export.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "toolbox/Strings.h"

#include <QDateTime>
#include <QXmlStreamReader>

namespace ziv {

namespace {

const QString kOpmlImportClassName = QStringLiteral("DocumentImportOpml");

std::vector<PluginOptionControl> opmlImportControls()
{
    return {applyStylesheetControl()};
}

// One open element of the walk: the list its outline children join, and, for an outline
// element, its node and the list of its descendants.
struct OpenElement {
    // For an element that is not an outline element this is the list of its parent, so wrappers in
    // between add no level.
    Ref<Array> list;
    Ref<Dictionary> node; // of an outline element
    // The same array as list for an outline element; it is hung on the node only when the element
    // closes.
    Ref<Array> descendants; // of an outline element
    bool isExpansionState = false;
};

} // namespace

// The key must stay the one the constructor gives a default for and needsApplyDefaultStylesheet
// reads, or the control would no longer steer the option.
PluginOptionControl applyStylesheetControl()
{
    PluginOptionControl apply;
    apply.key = kImportApplyStylesheetKey;
    apply.title = QStringLiteral("Apply stylesheet");
    return apply;
}

Ref<Color> opml_import_colorFromString(const QString& string)
{
    if (string.size() < 8)
        return Color::colorWithCalibratedRed(0, 0, 0, 1);
    // Red, green, blue and alpha, two hexadecimal digits each: "ff800040" gives 1.0, 128/255 =
    // 0.502, 0 and 64/255 = 0.251. Characters after the eighth are ignored.
    double components[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int value = string.mid(2 * i, 2).toInt(&ok, 16);
        components[i] = ok ? value / 255.0 : 0.0;
    }
    return Color::colorWithCalibratedRed(components[0], components[1], components[2], components[3]);
}

DocumentImportOpml::DocumentImportOpml()
    : DocumentPluginWithOptions(
        kOpmlImportClassName, Dictionary::create({{kImportApplyStylesheetKey, true}}), opmlImportControls())
{
}

QString DocumentImportOpml::displayName() const
{
    return localizedDisplayName(kOpmlImportClassName, QStringLiteral("OPML"));
}

Ref<Dictionary> DocumentImportOpml::importFrom(const QString& path)
{
    const std::optional<QByteArray> data = readFileToImport(path);
    return data ? importFromData(*data) : nullptr;
}

Ref<Dictionary> DocumentImportOpml::importFromData(const QByteArray& data)
{
    setLastError({});
    QXmlStreamReader reader(data);
    // With namespace processing off, a prefix that was not declared does not stop the parse; names
    // are therefore compared in their qualified form below.
    reader.setNamespaceProcessing(false);
    // The reader keeps only a pointer to the resolver, so the resolver has to live as long as the
    // parse does.
    HtmlEntityResolver resolver;
    reader.setEntityResolver(&resolver);

    const Ref<Dictionary> textAttributes = importDefaultTextAttributes();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Ref<Dictionary> items = Dictionary::create();
    Ref<Array> outline = Array::create();
    Ref<Dictionary> columns = Dictionary::create();
    QString expansionState;
    bool foundExpansionState = false;
    int outlineDepth = 0;
    std::vector<OpenElement> open;
    // The bottom entry stands for the document itself and stays on the stack throughout, so
    // open.back() is valid at every token.
    open.push_back({outline, nullptr, nullptr});

    auto text = [&textAttributes](const QString& string) {
        return Value(AttributedString::create(string, textAttributes));
    };

    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QString name = reader.qualifiedName().toString();
            // Starts with the parent's list; only an outline element replaces it with a list of
            // its own further down.
            OpenElement element {open.back().list, nullptr, nullptr};
            element.isExpansionState = name == u"expansionState";
            if (name == u"outline") {
                // Counts outline elements only, not the other elements around them, and is checked
                // before anything is built for the new one.
                if (++outlineDepth > kMaximumImportedOutlineDepth) {
                    setLastError(QStringLiteral("The outline is nested more than %1 levels deep.")
                                     .arg(kMaximumImportedOutlineDepth));
                    return nullptr;
                }
                // The count before insertion is the next free number, so items are numbered 0, 1,
                // 2 in document order. The dictionary key, the unique id, the node's ID and the
                // expansion list all rely on this one number.
                const qsizetype number = items->count();
                Ref<Dictionary> item = Dictionary::create();
                // Both dates start as the time of the import; a readable _created or _modified
                // attribute overwrites its own below.
                setObject(Value::date(now), KeyValue, ColumnCreationDate, item);
                setObject(Value::date(now), KeyValue, ColumnModificationDate, item);
                setObject(Value::unsignedInteger(std::uint64_t(number)), KeyUniqueId, FieldItem, item);
                // Starts again at the outline column for each element, so the first user column
                // seen on it is placed beside the outline.
                QString previousColumn = ColumnOutline;
                for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                    const QString attributeName = attribute.qualifiedName().toString();
                    // The reader leaves namespaces to us, so their declarations come as attributes.
                    if (attributeName == u"xmlns" || attributeName.startsWith(u"xmlns:"))
                        continue;
                    const QString value = attribute.value().toString();
                    if (attributeName == u"text") {
                        setObject(text(value), KeyValue, FieldText, item);
                        setObject(textAttributes, QStringLiteral("QUR_old_text_attributes"), FieldText, item);
                    } else if (attributeName == u"_note") {
                        setObject(text(value), KeyValue, FieldComment, item);
                        setObject(
                            textAttributes, QStringLiteral("QUR_old_text_attributes"), FieldComment, item);
                    } else if (attributeName == u"_text_background_color") {
                        setObject(Value(opml_import_colorFromString(value)),
                            QStringLiteral("background-color"), FieldText, item);
                    } else if (attributeName == u"_comment_background_color") {
                        setObject(Value(opml_import_colorFromString(value)),
                            QStringLiteral("background-color"), FieldComment, item);
                    } else if (attributeName == u"_item_background_color") {
                        setObject(Value(opml_import_colorFromString(value)),
                            QStringLiteral("background-color"), FieldItem, item);
                    } else if (attributeName == u"_status") {
                        if (value == u"checked")
                            setObject(Value(true), KeyCheck, FieldItem, item);
                    } else if (attributeName == u"_bookmark") {
                        if (value == u"1")
                            setObject(Value(true), KeyBookmark, FieldItem, item);
                    } else if (attributeName == u"_label") {
                        if (!value.isEmpty())
                            setObject(Value(Value(value).toInt()), QStringLiteral("label"), FieldItem, item);
                    } else if (attributeName == u"_created" || attributeName == u"_modified") {
                        // A date that cannot be read leaves the import time in place.
                        if (const std::optional<QDateTime> date = importExportDateFromString(value))
                            setObject(Value::date(*date), KeyValue,
                                attributeName == u"_created" ? ColumnCreationDate : ColumnModificationDate,
                                item);
                    } else {
                        // The identifier is made from the attribute name alone, so the same
                        // attribute on different items lands in the same column.
                        const QString identifier
                            = QStringLiteral("column_") + hexStringFromString(attributeName);
                        setObject(text(value), KeyValue, identifier, item);
                        // The first item that carries the attribute settles the column's title and
                        // left neighbour. With new attributes a and b in that order, a goes right
                        // of the outline and b right of a; later items with another order change
                        // nothing.
                        if (!columns->containsKey(identifier))
                            columns->setObject(
                                Dictionary::create({{QStringLiteral("title"), attributeName},
                                    {QStringLiteral("preferred left column"), previousColumn}}),
                                identifier);
                        previousColumn = identifier;
                    }
                }
                items->setObject(item, QString::number(number));
                element.node = Dictionary::create(
                    {{QStringLiteral("ID"), Value::unsignedInteger(std::uint64_t(number))}});
                // The node joins its parent's list at the start tag, which keeps siblings in
                // document order and puts a parent ahead of its children.
                open.back().list->addObject(element.node);
                element.descendants = Array::create();
                element.list = element.descendants;
            }
            open.push_back(std::move(element));
        } else if (token == QXmlStreamReader::EndElement) {
            // Keeps the bottom entry from being popped.
            if (open.size() > 1) {
                const OpenElement& element = open.back();
                if (element.node) {
                    --outlineDepth;
                    // A leaf gets no "descendants" entry at all rather than an empty list.
                    if (!element.descendants->isEmpty())
                        element.node->setObject(element.descendants, QStringLiteral("descendants"));
                }
                open.pop_back();
            }
        } else if (token == QXmlStreamReader::Characters && !reader.isWhitespace()) {
            // The first text that is not blank inside an expansionState element counts; later ones
            // are ignored.
            if (!foundExpansionState && open.back().isExpansionState) {
                expansionState = reader.text().toString();
                foundExpansionState = true;
            }
        }
    }
    // The loop also ends on a parse error, so this must come before the result is built; the items
    // read up to then are dropped.
    if (reader.hasError()) {
        setLastError(QStringLiteral("The file is not well-formed XML (line %1, column %2: %3).")
                         .arg(reader.lineNumber())
                         .arg(reader.columnNumber())
                         .arg(reader.errorString()));
        return nullptr;
    }
    if (items->isEmpty()) {
        setLastError(QStringLiteral("The file holds no outline element."));
        return nullptr;
    }
    // Entries are item numbers counted from 0. With three items, "0, 2,x,99" expands items 0 and
    // 2: blanks are trimmed, x is not a number and 99 is out of range. Without a list the single
    // empty part fails to convert and nothing is expanded.
    for (const QString& part : expansionState.split(u',')) {
        bool ok = false;
        const qint64 n = part.trimmed().toLongLong(&ok);
        if (!ok || n < 0 || n >= items->count())
            continue;
        setObject(
            Value(true), QStringLiteral("expand"), FieldItem, items->dictionaryForKey(QString::number(n)));
    }
    Ref<Dictionary> result = importResultOfItems(items, outline);
    result->setObject(columns, QStringLiteral("columns"));
    return result;
}

} // namespace ziv
