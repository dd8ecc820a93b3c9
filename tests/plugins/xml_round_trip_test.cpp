// Raw XML read as an outline and written back: elements, attributes, texts, comments,
// processing instructions and the document type come back; damaged files are refused.
#include "plugin_test_support.h"

#include "Plugins_non_bundled/FileExport/XML/DocumentExportXml.h"
#include "Plugins_non_bundled/FileImport/OPML/DocumentImportOpml.h"
#include "Plugins_non_bundled/FileImport/XML/DocumentImportXml.h"

#include <QXmlStreamReader>

using namespace ziv;
using namespace ziv::test;

namespace {

// The outline of an import: one line per item, "name=value", attributes in braces.
QString shape(const Ref<Dictionary>& result, const Ref<Array>& nodes, int level = 0)
{
    QString out;
    // A node without "descendants" gives a null array here, which ends the recursion with an empty
    // string.
    if (!nodes)
        return out;
    const Ref<Dictionary> items = result->dictionaryForKey(QStringLiteral("items"));
    for (const Value& entry : *nodes) {
        const Ref<Dictionary> node = entry.toDictionary();
        // Nodes hold only a numeric ID; text and values are in "items", whose keys are the same
        // numbers as decimal strings.
        const Ref<Dictionary> item = items->dictionaryForKey(QString::number(node->objectForKey(QStringLiteral("ID")).toUInt64()));
        out += QString(level * 2, u' ') + plain(DocumentImportExportBase::objectForKey(KeyValue, FieldText, item));
        // A nil value prints no "=", so an empty element shows as "b". A piece of text between
        // elements has a value but no name and shows as "=hello".
        const Value value = DocumentImportExportBase::objectForKey(KeyValue, ColumnValue, item);
        if (!value.isNil())
            out += u'=' + plain(value);
        // Attributes are nodes too, with IDs that lead to items of their own. They are joined in
        // array order, so a changed order shows up as a difference.
        if (const Ref<Array> attributes = node->arrayForKey(QStringLiteral("attributes"))) {
            QStringList pairs;
            for (const Value& attribute : *attributes) {
                const Ref<Dictionary> a = items->dictionaryForKey(
                    QString::number(attribute.toDictionary()->objectForKey(QStringLiteral("ID")).toUInt64()));
                pairs.append(plain(DocumentImportExportBase::objectForKey(KeyValue, FieldText, a)) + u'='
                    + plain(DocumentImportExportBase::objectForKey(KeyValue, ColumnValue, a)));
            }
            out += QStringLiteral(" {") + pairs.join(u',') + u'}';
        }
        out += u'\n' + shape(result, node->arrayForKey(QStringLiteral("descendants")), level + 1);
    }
    return out;
}

QString shape(const Ref<Dictionary>& result)
{
    return result ? shape(result, result->arrayForKey(QStringLiteral("outline"))) : QStringLiteral("<none>");
}

// Each call uses a new importer, so no error carries over from an earlier call. The message is
// copied out before the importer goes away. The name "test.xml" becomes the text of the top item
// in the expected outlines.
Ref<Dictionary> importXml(const QByteArray& data, QString* error = nullptr)
{
    DocumentImportXml importer;
    Ref<Dictionary> result = importer.importFromData(data, QStringLiteral("test.xml"));
    if (error)
        *error = importer.lastErrorDescription();
    return result;
}

// An import result as an export request: the import's ids are the keys already.
QByteArray exportResult(const Ref<Dictionary>& result)
{
    DocumentExportXml exporter;
    return exporter.xmlData(result->dictionaryForKey(QStringLiteral("items")), result->arrayForKey(QStringLiteral("outline")));
}

} // namespace

TEST(XmlImport, TheDocumentBecomesAnOutline)
{
    struct Case {
        const char* name;
        QByteArray xml;
        QString outline;
    };
    // Text that is an element's only content becomes its value; beside child elements it becomes
    // nameless items in document order. Entities are decoded a second time after parsing:
    // "&amp;amp;" is read as "&amp;" and ends as "&". Text is trimmed at its ends, but a comment
    // keeps its outer spaces. The XML declaration makes no item, and the public and system ids of
    // the document type are joined by a newline.
    const std::vector<Case> cases = {
        {"text between child elements", "<a>hello <b>x</b> world</a>", "test.xml\n  a\n    =hello\n    b=x\n    =world\n"},
        {"entities decoded twice", "<p>Fish &amp;amp; Chips</p>", "test.xml\n  p=Fish & Chips\n"},
        {"an empty element", "<a><b/></a>", "test.xml\n  a\n    b\n"},
        {"attributes", "<a id=\"1\" class=\"x\"/>", "test.xml\n  a {id=1,class=x}\n"},
        {"prolog", "<?xml version=\"1.0\"?><?xml-stylesheet href=\"s.css\"?>"
                   "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">"
                   "<html/>",
            "test.xml\n  ?xml-stylesheet=href=\"s.css\"\n"
            "  !DOCTYPE=-//W3C//DTD XHTML 1.0 Strict//EN\nhttp://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\n  html\n"},
        {"comments", "<a><!-- a &lt; b --><b/></a><!--after-->", "test.xml\n  a\n    !--= a < b \n    b\n  !--=after\n"},
        {"character data is text", "<a><![CDATA[x < y]]></a>", "test.xml\n  a=x < y\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const Ref<Dictionary> result = importXml(c.xml, &error);
        ASSERT_TRUE(result) << error.toStdString();
        EXPECT_EQ(shape(result), c.outline);
    }
}

TEST(XmlImport, TheDocumentItemIsHiddenAndTheValueColumnWide)
{
    const Ref<Dictionary> result = importXml("<a/>");
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->dictionaryForKey(QStringLiteral("attributes"))->objectForKey(QStringLiteral("document.show_root_item")).toBool());
    EXPECT_EQ(result->dictionaryForKey(QStringLiteral("columns"))->dictionaryForKey(ColumnValue)->doubleForKey(QStringLiteral("width")), 320.0);
    // The item for the file itself has id 0. It stays in the data although show_root_item is off,
    // and carries the style rule checked here.
    const Ref<Dictionary> document = result->dictionaryForKey(QStringLiteral("items"))->dictionaryForKey(QStringLiteral("0"));
    const Ref<Array> rules = DocumentImportExportBase::objectForKey(KeyStylesheet, FieldItem, document).toArray();
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->objectAtIndex(0).toDictionary()->stringForKey(QStringLiteral("format")), QStringLiteral("no-children"));
}

TEST(XmlImport, DamagedFilesAreRefusedWithTheReason)
{
    // The file's own item lies above the elements, so this many nested elements make an outline
    // one level deeper than the limit. The closing tags keep the XML well formed, leaving depth as
    // the only reason to refuse it.
    QByteArray deep;
    for (int i = 0; i < kMaximumImportedOutlineDepth; ++i)
        deep += "<a>";
    for (int i = 0; i < kMaximumImportedOutlineDepth; ++i)
        deep += "</a>";
    for (const QByteArray& bad : {QByteArray(), QByteArray("plain words"), QByteArray("<a><b></a>"),
             QByteArray("<a>unfinished"), QByteArray("<a>&undefinedthing;</a>"), QByteArray("<a/><b/>"), deep}) {
        // The trace is cut to 40 bytes because the nested case is very long.
        SCOPED_TRACE(bad.left(40).constData());
        QString error;
        EXPECT_FALSE(importXml(bad, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(XmlRoundTrip, WhatIsImportedIsWrittenBackAndReadsTheSame)
{
    const QByteArray original = "<?xml-stylesheet href=\"s.css\"?>\n"
                                "<!DOCTYPE note SYSTEM \"http://example.com/note.dtd\">\n"
                                "<note lang=\"en\" id=\"n1\">\n"
                                "  <to>Tove &amp; Jani</to>\n"
                                "  <!-- a comment -->\n"
                                "  <body>Don't <em>forget</em> me a&lt;b</body>\n"
                                "  <empty/>\n"
                                "  <multi>line one\nline two</multi>\n"
                                "</note>\n<!-- outside -->";
    QString error;
    const Ref<Dictionary> first = importXml(original, &error);
    ASSERT_TRUE(first) << error.toStdString();
    const QByteArray written = exportResult(first);
    ASSERT_FALSE(written.isEmpty());
    EXPECT_TRUE(written.startsWith("<?xml-stylesheet href=\"s.css\"?>\n\n<!DOCTYPE note SYSTEM \"http://example.com/note.dtd\">\n\n"))
        << written.constData();
    // The value is "Tove & Jani" after import. It is escaped twice on writing, since the import
    // decodes twice; with one pass, a text that literally reads "&lt;" would come back as "<".
    EXPECT_TRUE(written.contains("<to>Tove &amp;amp; Jani</to>"));
    const Ref<Dictionary> second = importXml(written, &error);
    ASSERT_TRUE(second) << error.toStdString() << "\n" << written.constData();
    // Comments outside the root element are not written.
    QString expected = shape(first);
    // The removed line has two spaces of indent, the depth of the root element. The comment inside
    // the note is deeper and has other text, so it stays in the expected outline and must survive
    // the round trip.
    expected.remove(QStringLiteral("  !--= outside \n"));
    EXPECT_EQ(shape(second), expected) << written.constData();
}

TEST(XmlExport, OddNamesAndTextsStillMakeAFileEveryReaderTakes)
{
    // An outline not made by the import: names with spaces and marks, a comment with dashes.
    TestItem element {QStringLiteral("my item <1>"), {}, false, false, {}, {}};
    TestItem comment {QStringLiteral("!--"), {}, false, false, {}, {}};
    // The child is attached before the request is built, because the braces copy the element into
    // it.
    element.children = {comment};
    ExportRequest request({element});
    // Writes into the request's own items, so it has to run before xmlData reads them.
    auto setValue = [&request](const QString& id, const QString& value) {
        DocumentImportExportBase::setObject(Value(rich(value)), KeyValue, ColumnValue, request.items->dictionaryForKey(id));
    };
    // U+0001 is not allowed in XML 1.0, not even as a character reference, so escaping alone
    // cannot make this text valid.
    setValue(QStringLiteral("2"), QStringLiteral("a\u0001<b>"));
    // XML forbids "--" within a comment and a dash right before its end; this text has both.
    setValue(QStringLiteral("3"), QStringLiteral("x -- y -"));
    DocumentExportXml exporter;
    const QByteArray data = exporter.xmlData(request.items, request.outline);
    ASSERT_FALSE(data.isEmpty()) << exporter.lastErrorDescription().toStdString();
    QXmlStreamReader reader(data);
    // atEnd is also true after an error, so the loop ends on malformed data and hasError tells the
    // two endings apart.
    while (!reader.atEnd())
        reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << "\n" << data.constData();
    // The space, "<" and ">" each become one underscore, which gives the double one before the 1.
    EXPECT_TRUE(data.contains("<my_item__1_>"));
}

TEST(XmlExport, AnOutlineWithoutAnElementFails)
{
    DocumentExportXml exporter;
    // A comment cannot be the root of a document, so this outline fails just like the empty one
    // below, with no bytes returned.
    ExportRequest onlyComments({TestItem {QStringLiteral("!--"), {}, false, false, {}, {}}});
    EXPECT_TRUE(exporter.xmlData(onlyComments.items, onlyComments.outline).isEmpty());
    ExportRequest empty({});
    EXPECT_TRUE(exporter.xmlData(empty.items, empty.outline).isEmpty());
    QTemporaryDir folder;
    // The folder exists, so it is the empty outline that makes the export fail, and the reason
    // must be given here as well.
    EXPECT_FALSE(exporter.exportTo(folder.filePath(QStringLiteral("x.xml")), empty.items, empty.outline, empty.attributes));
    EXPECT_FALSE(exporter.lastErrorDescription().isEmpty());
}
