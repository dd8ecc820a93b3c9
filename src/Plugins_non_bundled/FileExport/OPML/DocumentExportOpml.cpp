/*
 * Writes an outline as an OPML document, with every item an outline element whose texts, marks and
 * columns are attributes. exportTo has opmlData build an XML tree in memory and writes the
 * resulting bytes in one step. opmlData first has createAttributeNameTable give the custom columns
 * their attribute names, which recursiveCreateXMLtreeWithParent then looks up for each item. That
 * table is a member replaced on every export, so it must be ready before the recursion starts. The
 * body is built before the head, because the head lists the expanded lines that the recursion
 * counts.
 */
#include "Plugins_non_bundled/FileExport/OPML/DocumentExportOpml.h"

#include "Plugins_non_bundled/toolbox_import_export.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"

namespace ziv {

namespace {

const QString kOpmlExportClassName = QStringLiteral("DocumentExportOpml");

std::vector<PluginOptionControl> opmlControls()
{
    PluginOptionControl properties;
    properties.key = kOpmlIncludesItemPropertiesKey;
    properties.title = QStringLiteral("Includes properties for item");
    PluginOptionControl visible;
    visible.key = kOpmlVisibleColumnsOnlyKey;
    visible.title = QStringLiteral("Export visible columns only");
    return {properties, visible};
}

// Items are stored under their ID written as a decimal number. An empty result stands for a null
// node or one without an ID.
QString itemKey(const Ref<Dictionary>& node)
{
    const Value id = node ? node->objectForKey(QStringLiteral("ID")) : Value();
    return id.isNil() ? QString() : QString::number(id.toUInt64());
}

} // namespace

// The value is reduced to plain text before it is escaped, so styling is lost and the result fits
// inside an attribute. The tree is given text that is already escaped.
QString opml_export_stringForObjectAtField(const Value& value)
{
    return xml_escapedAttributeText(importExportPlainTextOfValue(value));
}

// Gives eight hex digits in the order red, green, blue, alpha, without a "#". Fractions are cut
// off, not rounded: 0.5 * 255 = 127.5 becomes 127, so an opaque middle grey is 7f7f7fff. Clamping
// keeps each component within two digits. A null colour gives an empty string.
QString opml_export_stringFromColor(const Ref<Color>& color)
{
    if (!color)
        return {};
    auto component = [](double value) { return int(std::clamp(value, 0.0, 1.0) * 255.0); };
    return QString::asprintf("%02x%02x%02x%02x", component(color->redComponent()), component(color->greenComponent()),
        component(color->blueComponent()), component(color->alphaComponent()));
}

DocumentExportOpml::DocumentExportOpml()
    : DocumentPluginWithOptions(kOpmlExportClassName,
          Dictionary::create({{kOpmlIncludesItemPropertiesKey, true}, {kOpmlVisibleColumnsOnlyKey, false}}),
          opmlControls(), true)
    , _attributeNameTable(Dictionary::create())
{
}

QString DocumentExportOpml::displayName() const
{
    return localizedDisplayName(kOpmlExportClassName, QStringLiteral("OPML"));
}

// Maps each custom column's identifier to an XML attribute name made from its title. Names are
// unique within the table, and columns earlier in the array get the first choice. A null array
// leaves the table empty, in which case no custom column is written.
void DocumentExportOpml::createAttributeNameTable(const Ref<Array>& columns)
{
    _attributeNameTable = Dictionary::create();
    if (!columns)
        return;
    // The names the format itself writes are taken: a column titled "text" or "_note" written
    // under that name gave an element two attributes of one name, which no reader accepts.
    QSet<QString> used {QStringLiteral("text"), QStringLiteral("_note"), QStringLiteral("_status"),
        QStringLiteral("_text_background_color"), QStringLiteral("_comment_background_color"),
        QStringLiteral("_item_background_color"), QStringLiteral("_bookmark"), QStringLiteral("_label"),
        QStringLiteral("_created"), QStringLiteral("_modified")};
    for (const Value& entry : *columns) {
        const Ref<Dictionary> column = entry.toDictionary();
        if (!column)
            continue;
        const QString identifier = column->stringForKey(QStringLiteral("identifier"));
        // "column_" has seven characters, so a length of at least eight means that something
        // follows the prefix. Other columns get no entry here.
        if (identifier.size() < 8 || !identifier.startsWith(QStringLiteral("column_")))
            continue;
        const Value titleValue = column->objectForKey(QStringLiteral("title"));
        const QString title = titleValue.as<AttributedString>() ? titleValue.as<AttributedString>()->string()
                                                                : titleValue.toString();
        QString name;
        if (title.isEmpty()) {
            name = identifier;
        } else {
            // Works on single UTF-16 units. A letter stays as it is and a space becomes an
            // underscore, so "Due Date" gives Due_Date. A unit that a name cannot hold is replaced
            // by its code: a slash between a and b gives a_002f_b. In first place the code has no
            // closing underscore, so a leading digit 2 becomes _0032.
            for (qsizetype i = 0; i < title.size(); ++i) {
                const char16_t c = title.at(i).unicode();
                if (i == 0) {
                    name += xml_canUseAsNameForXML1(c) ? QString(QChar(c)) : QString::asprintf("_%04x", unsigned(c));
                } else if (xml_canUseAsNameForXML2(c)) {
                    name += QChar(c);
                } else if (c == u' ') {
                    // This branch is for later places in the name; a space at the very start fails
                    // the first-character test and is written as a code.
                    name += u'_';
                } else if (c >= 0xFF10 && c <= 0xFF19) {
                    // Full-width digits become the ordinary ones, for example U+FF13 becomes 3.
                    name += QChar(u'0' + (c - 0xFF10));
                } else {
                    name += QString::asprintf("_%04x_", unsigned(c));
                }
            }
        }
        // Numbering starts at 2 and goes up to the first free name. Two columns titled "Cost"
        // become Cost and Cost2, and a column titled "text" becomes text2. The final name is
        // recorded too, so a later title "Cost2" cannot collide with it.
        if (used.contains(name)) {
            int suffix = 2;
            while (used.contains(name + QString::number(suffix)))
                ++suffix;
            name += QString::number(suffix);
        }
        used.insert(name);
        _attributeNameTable->setObject(name, identifier);
    }
}

QByteArray DocumentExportOpml::opmlData(
    const Ref<Dictionary>& items, const Ref<Array>& outline, const Ref<Dictionary>& attributes)
{
    const Ref<Dictionary> attrs = attributes ? attributes : Dictionary::create();
    QSet<QString> visible;
    bool visibleOnly = false;
    // The filter takes effect when the option is on and the list of visible columns has entries.
    // With a missing or empty list all columns are written, since filtering by it would drop every
    // one.
    if (controlState(kOpmlVisibleColumnsOnlyKey).toBool()) {
        const Ref<Array> identifiers = attrs->arrayForKey(QStringLiteral("document.visible_columns"));
        if (identifiers && !identifiers->isEmpty()) {
            visibleOnly = true;
            for (const Value& identifier : *identifiers)
                visible.insert(identifier.toString());
        }
    }
    // Emptied even if no new table is made, so that names from an earlier export cannot reach a
    // document without columns.
    _attributeNameTable = Dictionary::create();
    if (attrs->containsKey(QStringLiteral("document.columns")))
        createAttributeNameTable(attrs->arrayForKey(QStringLiteral("_serialized dictionaries of all columns")));

    XmlTreeNode document(XmlTreeNode::Type::Document);
    document.appendChild(std::make_unique<XmlTreeNode>(XmlTreeNode::Type::ProcessingInstruction, QStringLiteral("xml"),
        QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    xml_insertReturn(&document);
    XmlTreeNode* opml = document.appendElement(QStringLiteral("opml"));
    opml->attributes.emplace_back(QStringLiteral("version"), QStringLiteral("1.0"));
    // Kept apart from the opml element for now and attached after the head, which gives the order
    // head, body. The recursion gets a plain pointer while ownership stays here until the move.
    auto body = std::make_unique<XmlTreeNode>(XmlTreeNode::Type::Element, QStringLiteral("body"));
    xml_insertReturn(body.get());

    Ref<Array> top = outline ? outline : Array::create();
    const Value showRoot = attrs->objectForKey(QStringLiteral("document.show_root_item"));
    int topLevel = 0;
    // With the root hidden its descendants move to the top, but they keep level 1 and with it the
    // indentation they would have had below the root.
    if (!showRoot.isNil() && !showRoot.toBool() && !top->isEmpty())
        if (const Ref<Dictionary> root = top->objectAtIndex(0).toDictionary())
            if (const Ref<Array> descendants = root->arrayForKey(QStringLiteral("descendants"))) {
                top = descendants;
                topLevel = 1;
            }
    QString expansion;
    int lineNumber = 0;
    recursiveCreateXMLtreeWithParent(body.get(), top, topLevel, expansion, lineNumber,
        items ? items : Dictionary::create(), visibleOnly ? &visible : nullptr);
    // Each number was added with a comma after it, so "0,2," becomes "0,2". The test spares an
    // outline with nothing expanded.
    if (!expansion.isEmpty())
        expansion.chop(1);

    xml_insertReturn(opml);
    XmlTreeNode* head = opml->appendElement(QStringLiteral("head"));
    xml_insertReturn(head);
    xml_insertTab(head, 2);
    XmlTreeNode* title = head->appendElement(QStringLiteral("title"));
    const QString titleText = xml_escapedText(attrs->stringForKey(QStringLiteral("document.title")));
    if (!titleText.isEmpty())
        title->appendChild(std::make_unique<XmlTreeNode>(XmlTreeNode::Type::Text, QString(), titleText));
    xml_insertReturn(head);
    xml_insertTab(head, 2);
    XmlTreeNode* state = head->appendElement(QStringLiteral("expansionState"));
    if (!expansion.isEmpty())
        state->appendChild(std::make_unique<XmlTreeNode>(XmlTreeNode::Type::Text, QString(), expansion));
    xml_insertReturn(head);
    xml_insertReturn(opml);
    opml->appendChild(std::move(body));
    xml_insertReturn(opml);
    return xml_dataFromTree(document);
}

// Writes one list of siblings and, through itself, all that lies below them. expansion and
// lineNumber are shared by the whole recursion, so lines are numbered from 0 in the order they
// appear. A null visibleColumns means no filter.
void DocumentExportOpml::recursiveCreateXMLtreeWithParent(XmlTreeNode* parent, const Ref<Array>& nodes, int level,
    QString& expansion, int& lineNumber, const Ref<Dictionary>& items, const QSet<QString>* visibleColumns)
{
    if (!nodes)
        return;
    const bool properties = controlState(kOpmlIncludesItemPropertiesKey).toBool();
    for (const Value& entry : *nodes) {
        const Ref<Dictionary> node = entry.toDictionary();
        const QString key = itemKey(node);
        const Ref<Dictionary> item = key.isEmpty() ? nullptr : items->dictionaryForKey(key);
        // An entry without an ID or without a stored item ends this list: the siblings after it
        // are not written, while the levels above carry on.
        if (!item)
            break;
        // Must come before lineNumber is raised, as it records the item's own line. An expanded
        // root with a closed first child and an expanded second child gives 0 and 2.
        if (ziv::objectForKey(QStringLiteral("expand"), FieldItem, item).toBool())
            expansion += QString::number(lineNumber) + u',';

        auto element = std::make_unique<XmlTreeNode>(XmlTreeNode::Type::Element, QStringLiteral("outline"));
        auto& attributes = element->attributes;
        auto add = [&attributes](const QString& name, const QString& value) { attributes.emplace_back(name, value); };
        auto field = [&item](const QString& key, const QString& fieldName) {
            return ziv::objectForKey(key, fieldName, item);
        };
        auto addColor = [&](const QString& name, const QString& fieldName) {
            if (const auto color = field(QStringLiteral("background-color"), fieldName).as<Color>())
                add(name, opml_export_stringFromColor(color));
        };
        if (const Value text = field(KeyValue, FieldText); !text.isNil())
            add(QStringLiteral("text"), opml_export_stringForObjectAtField(text));
        if (properties)
            addColor(QStringLiteral("_text_background_color"), FieldText);
        if (const Value note = field(KeyValue, FieldComment); !note.isNil())
            add(QStringLiteral("_note"), opml_export_stringForObjectAtField(note));
        if (properties) {
            addColor(QStringLiteral("_comment_background_color"), FieldComment);
            addColor(QStringLiteral("_item_background_color"), FieldItem);
        }
        // Written whether or not item properties are included, as are the text, the note and the
        // custom columns. The option governs colours, bookmark, label and dates.
        if (field(KeyCheck, FieldItem).toBool())
            add(QStringLiteral("_status"), QStringLiteral("checked"));
        if (properties) {
            if (field(KeyBookmark, FieldItem).toBool())
                add(QStringLiteral("_bookmark"), QStringLiteral("1"));
            if (const Value label = field(QStringLiteral("label"), FieldItem); !label.isNil())
                add(QStringLiteral("_label"), QString::number(label.toInt()));
            if (const Value created = field(KeyValue, ColumnCreationDate); !created.isNil())
                add(QStringLiteral("_created"), opml_export_stringForObjectAtField(created));
            if (const Value modified = field(KeyValue, ColumnModificationDate); !modified.isNil())
                add(QStringLiteral("_modified"), opml_export_stringForObjectAtField(modified));
        }
        // A return inside this function skips one column and goes on to the next. A column is
        // written if it has a name in the table, holds a value and passes the visibility filter.
        item->forEach([&](const QString& identifier, const Value& value) {
            if (!identifier.startsWith(QStringLiteral("column_")))
                return;
            const QString name = _attributeNameTable->stringForKey(identifier);
            if (name.isEmpty())
                return;
            const Ref<Dictionary> fieldDictionary = value.toDictionary();
            const Value columnValue = fieldDictionary ? fieldDictionary->objectForKey(KeyValue) : Value();
            if (columnValue.isNil())
                return;
            if (visibleColumns && !visibleColumns->contains(identifier))
                return;
            add(name, opml_export_stringForObjectAtField(columnValue));
        });

        const Value storedLevel = field(KeyValue, ColumnLevel);
        // A level stored with the item takes precedence over the depth of the recursion. It
        // affects the tabs alone; nesting follows the descendants, and the recursive call counts
        // on from level.
        const int indent = storedLevel.isNumber() ? int(storedLevel.toDouble()) : level;
        xml_insertTab(parent, indent);
        // The parent now owns the element. The returned pointer is what the descendants are
        // attached to, since the local one is empty after the move.
        XmlTreeNode* written = parent->appendChild(std::move(element));
        xml_insertReturn(parent);
        ++lineNumber;
        if (const Ref<Array> descendants = node->arrayForKey(QStringLiteral("descendants"))) {
            xml_insertReturn(written);
            recursiveCreateXMLtreeWithParent(written, descendants, level + 1, expansion, lineNumber, items, visibleColumns);
            // Puts the closing tag of an element with descendants under its opening tag, using the
            // same indentation.
            xml_insertTab(written, indent);
        }
    }
}

bool DocumentExportOpml::exportTo(
    const QString& path, const Ref<Dictionary>& items, const Ref<Array>& outline, const Ref<Dictionary>& attributes)
{
    setLastError({});
    const QByteArray data = opmlData(items, outline, attributes);
    QString error;
    // The tree is complete in memory before the file is touched, and a failed write hands its
    // message on as the last error.
    if (!writeExportFileAtomically(path, data, &error)) {
        setLastError(error);
        return false;
    }
    return true;
}

} // namespace ziv
