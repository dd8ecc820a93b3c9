// Exports of an outline whose user columns carry the names the formats use for themselves, whose
// texts hold manual line and page breaks and whose attachments have names that break URLs, read
// back by our own importers (and, where we have none, by an XML reader) and checked.
#include "plugin_test_support.h"

#include "Plugins_non_bundled/FileExport/HTML/DocumentExportHtml.h"
#include "Plugins_non_bundled/FileExport/OPML/DocumentExportOpml.h"
#include "Plugins_non_bundled/FileExport/Word_HTNL/DocumentExportWordHtml.h"
#include "Plugins_non_bundled/FileExport/Word_Plain/DocumentExportWordPlain.h"
#include "Plugins_non_bundled/FileImport/OPML/DocumentImportOpml.h"
#include "Plugins_non_bundled/FileImport/Word/DocumentImportWord.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/TextAttachment.h"
#include "toolbox/Strings.h"

#include "support/zip_entries.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>

using namespace ziv;
using namespace ziv::test;

namespace {

// The vertical tab and the form feed stand for the two manual breaks inside an item's text. They
// are strings rather than characters so that they can be joined with other strings and searched
// for.
const QString LineBreak = QString(QChar(0x000B));
const QString PageBreak = QString(QChar(0x000C));

// Columns titled as the format's own attributes, and one titled plainly.
const std::vector<std::pair<QString, QString>> OddColumns {{QStringLiteral("column_a"), QStringLiteral("text")},
    {QStringLiteral("column_b"), QStringLiteral("_note")}, {QStringLiteral("column_c"), QStringLiteral("Price")}};

// The first item holds both breaks in one text, so their order can be checked, and a value in each
// of the odd columns. The second is checked and has a value in one column only, which shows that
// state and columns stay with their own item.
std::vector<TestItem> oddTree()
{
    TestItem first {QStringLiteral("first line") + LineBreak + QStringLiteral("second line") + PageBreak
            + QStringLiteral("next page"),
        QStringLiteral("a comment"), false, false,
        {{QStringLiteral("column_a"), QStringLiteral("in text")}, {QStringLiteral("column_b"), QStringLiteral("in note")},
            {QStringLiteral("column_c"), QStringLiteral("12")}},
        {}};
    TestItem second {QStringLiteral("plain"), {}, true, false, {{QStringLiteral("column_a"), QStringLiteral("more")}}, {}};
    return {first, second};
}

// Items are keyed by their number in decimal. The tests below rely on the first item of a request
// having the number 2 and the others following in outline order, parents before children.
Ref<Dictionary> itemOf(const ExportRequest& request, int id)
{
    return request.items->dictionaryForKey(QString::number(id));
}

// Attributes named twice in one element and the reader's error, if any; empty for a sound file.
QString xmlProblems(const QByteArray& data)
{
    QXmlStreamReader reader(data);
    QString problems;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            // The set is new for each element, as a name may well recur on another element. Names
            // are compared as written, prefix included.
            QSet<QString> names;
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                const QString name = attribute.qualifiedName().toString();
                if (names.contains(name))
                    problems += QStringLiteral("twice: ") + name + u'\n';
                names.insert(name);
            }
        }
    }
    // The reader reports its end after an error too, so the loop stops at the first one and it is
    // picked up here.
    if (reader.hasError())
        problems += reader.errorString();
    return problems;
}

// The import's columns are keyed by "column_" and the attribute's name in hex. An unknown
// attribute gives an empty string, which fails against an expected title instead of crashing.
QString columnTitle(const Ref<Dictionary>& result, const QString& attribute)
{
    const Ref<Dictionary> column = result->dictionaryForKey(QStringLiteral("columns"))
                                       ->dictionaryForKey(QStringLiteral("column_") + hexStringFromString(attribute));
    return column ? column->stringForKey(QStringLiteral("title")) : QString();
}

} // namespace

// A column titled "text" would put a second text attribute on the same element, which is not
// well-formed XML. The test checks the written bytes first and the import second, so a failure
// shows which side it lies on.
TEST(ExportReadBack, OpmlColumnsNamedLikeTheFormatsAttributesKeepTheirOwnNames)
{
    QTemporaryDir dir;
    ExportRequest request(oddTree(), OddColumns);
    DocumentExportOpml exporter;
    const QString path = dir.filePath(QStringLiteral("odd.opml"));
    ASSERT_TRUE(exporter.exportTo(path, request.items, request.outline, request.attributes));
    const QByteArray written = fileContents(path);
    EXPECT_EQ(xmlProblems(written), QString()) << written.toStdString();
    // A title that meets one of the format's own attributes gets a 2 added: "text" is written as
    // "text2" and "_note" as "_note2". "Price" meets none and keeps its name.
    EXPECT_TRUE(written.contains("text2=\"in text\"")) << written.toStdString();
    EXPECT_TRUE(written.contains("_note2=\"in note\"")) << written.toStdString();

    DocumentImportOpml importer;
    const Ref<Dictionary> result = importer.importFrom(path);
    ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
    const std::vector<TestItem> tree = treeOf(result);
    // The checks below index the first two items, so a wrong count has to end the test here.
    ASSERT_EQ(tree.size(), 2u);
    // The item's own text and comment are its own, the columns' values in the columns.
    EXPECT_TRUE(tree[0].text.startsWith(QStringLiteral("first line")));
    EXPECT_EQ(tree[0].note, QStringLiteral("a comment"));
    EXPECT_EQ(tree[1].text, QStringLiteral("plain"));
    EXPECT_TRUE(tree[1].checked);
    // Finds a value by the attribute's name, building the same key as columnTitle. An item without
    // the column gives an empty string.
    const auto valueOf = [&](const TestItem& item, const QString& attribute) {
        for (const auto& [identifier, value] : item.columns)
            if (identifier == QStringLiteral("column_") + hexStringFromString(attribute))
                return value;
        return QString();
    };
    EXPECT_EQ(valueOf(tree[0], QStringLiteral("text2")), QStringLiteral("in text"));
    EXPECT_EQ(valueOf(tree[0], QStringLiteral("_note2")), QStringLiteral("in note"));
    EXPECT_EQ(valueOf(tree[0], QStringLiteral("Price")), QStringLiteral("12"));
    EXPECT_EQ(valueOf(tree[1], QStringLiteral("text2")), QStringLiteral("more"));
    // The title comes back as the attribute was named in the file, with the 2, not as the column
    // was titled before the export.
    EXPECT_EQ(columnTitle(result, QStringLiteral("text2")), QStringLiteral("text2"));
    EXPECT_EQ(columnTitle(result, QStringLiteral("_note2")), QStringLiteral("_note2"));
}

// One exporter writes all three formats, with the format parameter changed before each export.
// Each result has its own file and is checked by itself.
TEST(ExportReadBack, WordDocumentsKeepManualLineAndPageBreaks)
{
    QTemporaryDir dir;
    ExportRequest request(oddTree());
    DocumentExportWordPlain plugin;

    // DOCX: the break elements, and the words on either side not run together.
    plugin.parameterDidChange(kWordPlainFormatKey, 2);
    const QString docx = dir.filePath(QStringLiteral("odd.docx"));
    ASSERT_TRUE(plugin.exportTo(docx, request.items, request.outline, request.attributes));
    const QByteArray document = zipEntry(fileContents(docx), QStringLiteral("word/document.xml"));
    EXPECT_EQ(xmlProblems(document), QString());
    QXmlStreamReader reader(document);
    QStringList flow; // the texts and breaks in order
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        // The prefix is part of the comparison, so the document must use "w:" for these elements.
        const QString name = reader.qualifiedName().toString();
        if (name == u"w:t")
            flow << reader.readElementText();
        else if (name == u"w:br")
            flow << QStringLiteral("<br>");
        else if (name == u"w:pageBreakBefore")
            flow << QStringLiteral("<page>");
    }
    // The page break is a property of the paragraph it opens and so is met before that paragraph's
    // text. That puts the marker between "second line" and "next page", while the line break stays
    // within its paragraph.
    EXPECT_TRUE(flow.join(u'|').contains(QStringLiteral("first line|<br>|second line|<page>|next page")))
        << flow.join(u'|').toStdString();

    // ODT: the same in its own elements.
    plugin.parameterDidChange(kWordPlainFormatKey, 3);
    const QString odt = dir.filePath(QStringLiteral("odd.odt"));
    ASSERT_TRUE(plugin.exportTo(odt, request.items, request.outline, request.attributes));
    const QByteArray content = zipEntry(fileContents(odt), QStringLiteral("content.xml"));
    EXPECT_EQ(xmlProblems(content), QString());
    // The line break is an element inside the paragraph, but the page break ends it: the closing
    // tag must follow "second line" directly. The words after the break are then looked for in a
    // paragraph of their own, whatever its style is called.
    EXPECT_TRUE(content.contains("first line<text:line-break/>second line</text:p>")) << content.toStdString();
    EXPECT_TRUE(content.contains("fo:break-before=\"page\""));
    EXPECT_TRUE(QString::fromUtf8(content).contains(QRegularExpression(QStringLiteral("<text:p [^>]*>next page</text:p>"))));

    // The Word document type, read back by our Word import.
    plugin.parameterDidChange(kWordPlainFormatKey, 0);
    const QString doc = dir.filePath(QStringLiteral("odd.doc"));
    ASSERT_TRUE(plugin.exportTo(doc, request.items, request.outline, request.attributes));
    DocumentImportWord importer;
    const Ref<Dictionary> result = importer.importFrom(doc);
    ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
    QStringList texts;
    // Gathers the texts depth first, a parent before its children. Joined with a bar, two lines
    // made into two items read "first line|second line", so one search covers both outcomes.
    std::function<void(const std::vector<TestItem>&)> collect = [&](const std::vector<TestItem>& items) {
        for (const TestItem& item : items) {
            texts << item.text;
            collect(item.children);
        }
    };
    collect(treeOf(result));
    const QString all = texts.join(u'|');
    // The import makes an item of every line: the break either stays or parts the two lines.
    EXPECT_TRUE(all.contains(QStringLiteral("first line") + QChar(0x2028) + QStringLiteral("second line"))
        || all.contains(QStringLiteral("first line|second line")))
        << all.toStdString();
    // Either the break is still in front of the words within a text, or the words are an item's
    // whole text.
    EXPECT_TRUE(all.contains(PageBreak + QStringLiteral("next page")) || texts.contains(QStringLiteral("next page")))
        << all.toStdString();
    // These are the words as they would run together if a break were dropped: "line" and "second"
    // at the line break, "line" and "next" at the page break.
    EXPECT_FALSE(all.contains(QStringLiteral("linesecond")));
    EXPECT_FALSE(all.contains(QStringLiteral("linenext")));
}

// The nesting has to survive a trip through HTML, and the first text also needs its accent,
// ampersand and angle brackets to be encoded and decoded again.
TEST(ExportReadBack, WordHtmlDocumentsComeBackThroughTheWordImportWithTheirLevels)
{
    ExportRequest request({item(QStringLiteral("caf\u00e9 & <co>"), {item(QStringLiteral("child"), {item(QStringLiteral("deep"))})}),
        item(QStringLiteral("second"))});
    // Placed as the outline view places them: the text 24 points further in at each level.
    const std::vector<std::pair<int, int>> levels {{2, 0}, {3, 1}, {4, 2}, {5, 0}};
    // The numbers follow the outline: 2 is the item with the accent, 3 its child, 4 the deepest
    // and 5 the second root.
    for (const auto& [id, level] : levels) {
        const Ref<Dictionary> placed = itemOf(request, id);
        // Level 2 puts the handle at 48 and both label and text at 62, 14 points further in. The
        // label frame has no width, so it takes no room before the text.
        DocumentImportExportBase::setObject(Value::rect(QRectF(24.0 * level, 0, 12, 12)), QStringLiteral("handle frame"), FieldItem, placed);
        DocumentImportExportBase::setObject(Value::rect(QRectF(24.0 * level + 14, 0, 0, 12)), QStringLiteral("label frame"), FieldItem, placed);
        DocumentImportExportBase::setObject(Value::rect(QRectF(24.0 * level + 14, 0, 200, 12)), QStringLiteral("text frame"), FieldItem, placed);
    }
    QTemporaryDir dir;
    DocumentExportWordHtml plugin;
    const QString chosen = dir.filePath(QStringLiteral("outline.doc_files"));
    ASSERT_TRUE(plugin.exportTo(chosen, request.items, request.outline, request.attributes))
        << plugin.lastErrorDescription().toStdString();
    // The path chosen is not the document's own. The exporter's rule gives the folder, and the
    // document in it is named after that folder up to its last dot: in "outline.doc_files" it
    // would be "outline.doc".
    const QString folder = DocumentExportWordHtml::exportFolderForPath(chosen);
    const QString document = QStringLiteral("%1/%2.doc").arg(folder, QFileInfo(folder).completeBaseName());

    DocumentImportWord importer;
    const Ref<Dictionary> result = importer.importFrom(document);
    ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
    // Qt's reader keeps a blank for the tabs that indent each heading in the file.
    std::function<void(std::vector<TestItem>&)> trim = [&trim](std::vector<TestItem>& items) {
        // The texts are trimmed in place and the nesting is not touched, so a lost level still
        // shows in the comparison below.
        for (TestItem& item : items) {
            item.text = item.text.trimmed();
            trim(item.children);
        }
    };
    std::vector<TestItem> tree = treeOf(result);
    trim(tree);
    // Two blanks of indent stand for one level, so the text checks names, order and depth at once.
    // On failure the end of the written document is printed.
    EXPECT_EQ(describe(tree, false), QStringLiteral("[caf\u00e9 & <co>]\n  [child]\n    [deep]\n[second]\n"))
        << fileContents(document).right(600).constData();
}

// In a URL an unescaped # starts the fragment and an unescaped ? the query. A link to "minutes #4
// final?.txt" written as it stands would lead to a file called "minutes".
TEST(ExportReadBack, HtmlLinksToAttachmentsWithHashesAndSpacesFindTheirFiles)
{
    QTemporaryDir dir;
    ExportRequest request({TestItem {QStringLiteral("placeholder")}});
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("see "));
    Ref<FileWrapper> file = FileWrapper::regularFileWithContents(QByteArray("notes of meeting #4"));
    file->setPreferredFilename(QStringLiteral("minutes #4 final?.txt"));
    text->appendAttributedString(*AttributedString::attributedStringWithAttachment(TextAttachment::create(file)));
    // Replaces the placeholder's text with "see " followed by the attachment, the only one in the
    // outline.
    DocumentImportExportBase::setObject(Value(text), QStringLiteral("description"), FieldText, itemOf(request, 2));

    DocumentExportHtml exporter;
    exporter.parameterDidChange(kHtmlClickToSaveImageKey, true);
    const QString folder = dir.filePath(QStringLiteral("odd.html_files"));
    ASSERT_TRUE(exporter.exportTo(folder, request.items, request.outline, request.attributes));
    const QByteArray page = fileContents(folder + QStringLiteral("/index.html"));

    // Every link and picture of the page names a file of the folder, read as a browser does.
    static const QRegularExpression reference(QStringLiteral("(?:href|src)=\"([^\"]+)\""));
    int references = 0;
    for (auto it = reference.globalMatch(QString::fromUtf8(page)); it.hasNext();) {
        const QString value = it.next().captured(1);
        // The stylesheet is no attachment, so it is neither counted nor looked up.
        if (value.endsWith(QStringLiteral(".css")))
            continue;
        ++references;
        // The slash at the end makes the folder the base. Without it, resolving a relative link
        // would replace the folder's own name and look beside it.
        const QUrl url = QUrl(QStringLiteral("file://") + QDir(folder).absolutePath() + u'/').resolved(QUrl(value));
        // A fragment or query here means that part of the file name was cut off. With the escapes
        // in place, %23 and %3F turn back into # and ? only when the local path is made.
        EXPECT_TRUE(url.fragment().isEmpty() && url.query().isEmpty()) << value.toStdString();
        EXPECT_TRUE(QFileInfo::exists(url.toLocalFile())) << value.toStdString();
    }
    // The one attachment gives two references. The count also keeps the test from passing on a
    // page where the loop found nothing to check.
    EXPECT_EQ(references, 2) << page.toStdString();

    // Read back by our import of HTML under a Word name: the link leads to the file.
    DocumentImportWord importer;
    const Ref<Dictionary> result = importer.importFromData(page);
    ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
    QStringList links;
    // An item without a text is passed over; the return leaves only this call, and the walk goes
    // on to the next item.
    result->dictionaryForKey(QStringLiteral("items"))->forEach([&](const QString&, const Value& item) {
        const auto value = DocumentImportExportBase::objectForKey(KeyValue, FieldText, item.toDictionary()).as<AttributedString>();
        if (!value)
            return;
        // The whole text is enumerated, and stretches without a link come as nil and are dropped.
        value->enumerateAttribute(LinkAttributeName, {0, value->length()}, [&](const Value& link, Range, bool*) {
            if (!link.isNil())
                links << link.toString();
        });
    });
    // Without a link the loop below would check nothing and pass.
    ASSERT_FALSE(links.isEmpty());
    for (const QString& link : links) {
        // Resolving against the folder serves both forms: a relative link is completed, an
        // absolute one stays as it is.
        const QUrl url = QUrl(QStringLiteral("file://") + QDir(folder).absolutePath() + u'/').resolved(QUrl(link));
        EXPECT_TRUE(QFileInfo::exists(url.toLocalFile())) << link.toStdString();
        // The name is compared decoded, with its blanks, # and ? in place, and may have something
        // in front of it. A link to a picture is accepted as well.
        EXPECT_TRUE(url.fileName().endsWith(QStringLiteral("minutes #4 final?.txt")) || url.fileName().endsWith(QStringLiteral(".png")))
            << url.fileName().toStdString();
    }
}
