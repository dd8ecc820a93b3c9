// The Word document export: one paragraph per item, indented where the item stands, with its
// label, comment and field backgrounds, written in the format chosen in its options.
#include "plugin_test_support.h"

#include "Plugins_non_bundled/FileExport/Word_Plain/DocumentExportWordPlain.h"
#include "platform/rtf/RtfReader.h"
#include "platform/text/ParagraphStyle.h"

#include "support/zip_entries.h"

using namespace ziv;
using namespace ziv::test;

namespace {

// Stands in for the save dialog and keeps the last extension the plugin asked for, so a test can
// read it after each change of format.
class FakeSavePanel : public ExportSavePanel {
public:
    void setRequiredFileType(const QString& extension) override { required = extension; }
    QString required;
};

// Changes the request in place: the value goes under the field and then the key of the item's own
// dictionary. Items are found by their number written as a string; the root is 1 and the others
// follow in outline order, children before the next sibling.
void setItem(ExportRequest& request, std::uint64_t id, const QString& field, const QString& key, const Value& value)
{
    DocumentImportExportBase::setObject(value, key, field, request.items->dictionaryForKey(QString::number(id)));
}

// The label at x with the given width after a checkbox 10 points wide.
void placeLabel(ExportRequest& request, std::uint64_t id, double labelX, double labelWidth, const QString& label)
{
    setItem(request, id, FieldItem, QStringLiteral("label frame"), Value::rect(QRectF(labelX, 0, labelWidth, 12)));
    setItem(request, id, FieldItem, QStringLiteral("checkbox frame"), Value::rect(QRectF(0, 0, 10, 10)));
    // This offset is the bias of 20 that the expected indents below subtract.
    setItem(request, id, FieldItem, QStringLiteral("minimum content offset"), Value(20.0));
    // A null label leaves the frame in place but stores no text, which gives an item with room for
    // a label and none to write.
    if (!label.isNull())
        setItem(request, id, FieldLabel, KeyValue, Value(AttributedString::create(label)));
}

// The result may be empty where the text has no paragraph style, so callers assert it before
// reading indents.
Ref<ParagraphStyle> paragraphStyleRefAt(const AttributedString& text, qsizetype index)
{
    return text.attributeAtIndex(ParagraphStyleAttributeName, index).as<ParagraphStyle>();
}

} // namespace

TEST(WordDocumentExport, ItemsBecomeIndentedParagraphsWithLabelsAndComments)
{
    DocumentExportWordPlain plugin;
    // Root 1 holds: one 2 (child two 3), empty 4, note 5.
    ExportRequest request({item(QStringLiteral("one"), {item(QStringLiteral("two"))}),
        item(QString()), item(QStringLiteral("noted"))});
    // Item 2 has its label at 40, so its first line starts at 40 - 10 - 20 = 10 and later lines at
    // 10 + 15 = 25. Item 4 has its label at 25 and starts at -5: the indent is not held at zero.
    // Item 5 has no label text, so both of its indents are 10 and the label width is not added.
    placeLabel(request, 2, 40, 15, QStringLiteral("1."));
    placeLabel(request, 3, 60, 15, QStringLiteral("a."));
    placeLabel(request, 4, 25, 15, QStringLiteral("2."));
    placeLabel(request, 5, 40, 15, QString());
    setItem(request, 5, FieldComment, KeyValue, Value(AttributedString::create(QStringLiteral("remark"))));
    setItem(request, 5, FieldItem, QStringLiteral("comment frame"), Value::rect(QRectF(15, 14, 100, 12)));
    setItem(request, 5, FieldItem, QStringLiteral("comment frame left origin"), Value(-1));
    // Item 2 does have a comment value, but without characters; it must not leave an empty
    // paragraph between one and two.
    setItem(request, 2, FieldComment, KeyValue, Value(AttributedString::create(QString())));

    const Ref<AttributedString> text = plugin.outlineText(request.items, request.outline, request.attributes);
    EXPECT_EQ(text->string(), QStringLiteral("1.one\na.two\n2.\nnoted\nremark"))
        << "the root is hidden, an empty comment writes nothing, the last paragraph has no line feed after it";
    // First-line indent: label x - checkbox width - bias 20; later lines after the label.
    struct Expected {
        // The position of the paragraph's first character in the whole text. The paragraph 1.one
        // and its line feed take 0 to 5, so a.two starts at 6, the bare label 2. at 12, noted at
        // 15 and its comment at 21.
        qsizetype index;
        double firstLine, head;
    };
    for (const Expected& e : {Expected {0, 10, 25}, Expected {6, 30, 45}, Expected {12, -5, 10}, Expected {15, 10, 10},
             Expected {21, 0, 0}}) {
        SCOPED_TRACE(e.index);
        const Ref<ParagraphStyle> style = paragraphStyleRefAt(*text, e.index);
        ASSERT_TRUE(style);
        EXPECT_EQ(style->firstLineHeadIndent(), e.firstLine);
        EXPECT_EQ(style->headIndent(), e.head);
    }

    // The same plugin is used again, so the options must act on the next text without being saved
    // as defaults. The empty item still gets its own paragraph, hence two line feeds in a row.
    plugin.parameterDidChange(kWordPlainIncludesLabelsKey, false);
    plugin.parameterDidChange(kWordPlainIncludesNotesKey, false);
    EXPECT_EQ(plugin.outlineText(request.items, request.outline, request.attributes)->string(),
        QStringLiteral("one\ntwo\n\nnoted"));
}

TEST(WordDocumentExport, AHiddenRootWithoutChildrenIsWrittenItself)
{
    DocumentExportWordPlain plugin;
    // The request hides its root, and with no children there would be nothing to write; the root
    // then takes the place of its children.
    ExportRequest request({});
    EXPECT_EQ(plugin.outlineText(request.items, request.outline, request.attributes)->string(), QStringLiteral("Root"));
}

TEST(WordDocumentExport, FieldBackgroundsOtherThanWhiteCoverRunsWithoutTheirOwn)
{
    DocumentExportWordPlain plugin;
    ExportRequest request({item(QStringLiteral("white")), item(QStringLiteral("greenred"))});
    // White counts as no background, so the first paragraph must carry no attribute at all instead
    // of a white one.
    setItem(request, 2, FieldText, QStringLiteral("field background color"), Value(Color::whiteColor()));
    const Ref<Color> green = Color::colorWithCalibratedRed(0, 1, 0, 1);
    const Ref<Color> red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    Ref<AttributedString> mixed = AttributedString::create(QStringLiteral("greenred"));
    // Characters 5 to 7 are the word red. They keep their own colour, and the field's green fills
    // just the run before them.
    mixed->addAttribute(BackgroundColorAttributeName, Value(red), Range {5, 3});
    setItem(request, 3, FieldText, KeyValue, Value(mixed));
    setItem(request, 3, FieldText, QStringLiteral("field background color"), Value(green));
    const Ref<AttributedString> text = plugin.outlineText(request.items, request.outline, request.attributes);
    ASSERT_EQ(text->string(), QStringLiteral("white\ngreenred"));
    EXPECT_TRUE(text->attributeAtIndex(BackgroundColorAttributeName, 0).isNil());
    // The first paragraph takes six characters with its line feed, so index 6 is the g of green
    // and index 12 is 6 + 6, inside red.
    EXPECT_TRUE(text->attributeAtIndex(BackgroundColorAttributeName, 6).as<Color>()->isEqual(*green));
    EXPECT_TRUE(text->attributeAtIndex(BackgroundColorAttributeName, 12).as<Color>()->isEqual(*red));
}

TEST(WordDocumentExport, TheChosenFormatSetsThePanelAndTheFileWritten)
{
    QTemporaryDir dir;
    DocumentExportWordPlain plugin;
    FakeSavePanel panel;
    plugin.setSavePanel(&panel);
    EXPECT_EQ(plugin.extension(), QStringLiteral("doc"));
    ExportRequest request({item(QStringLiteral("first & <last>"))});
    // A scaling factor of 1.5 is written as a view zoom of 150 percent, which is read back below.
    request.attributes->setObject(Value(1.5), QStringLiteral("editor.scaling_factor"));
    request.attributes->setObject(Dictionary::create({{QStringLiteral("paper width"), 500.0}, {QStringLiteral("paper height"), 700.0},
                                      {QStringLiteral("left margin"), 30.0}, {QStringLiteral("right margin"), 40.0},
                                      {QStringLiteral("top margin"), 50.0}, {QStringLiteral("bottom margin"), 60.0}}),
        QStringLiteral("printing.information"));
    request.attributes->setObject(
        Dictionary::create({{ColumnOutline, Dictionary::create({{QStringLiteral("width"), 400.0}})}}), QStringLiteral("document.columns"));

    // The Word document type: RTF with the page of the outline document.
    const QString docPath = dir.filePath(QStringLiteral("out.doc"));
    ASSERT_TRUE(plugin.exportTo(docPath, request.items, request.outline, request.attributes));
    // Filled by the reader with the attributes of the page, apart from the text it returns.
    Ref<Dictionary> pageRead;
    const Ref<AttributedString> back = attributedStringWithRTF(fileContents(docPath), &pageRead);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->string(), QStringLiteral("first & <last>"));
    ASSERT_TRUE(pageRead);
    EXPECT_EQ(pageRead->objectForKey(PaperSizeDocumentAttribute).toSize(), QSizeF(500, 700));
    EXPECT_EQ(pageRead->doubleForKey(LeftMarginDocumentAttribute), 30.0);
    EXPECT_EQ(pageRead->doubleForKey(ViewZoomDocumentAttribute), 150.0);

    // Format 0 comes last so that the panel has to change back to doc. At the start it would be no
    // change from the format in force.
    const std::vector<std::pair<int, QString>> formats = {{1, QStringLiteral("xml")}, {2, QStringLiteral("docx")},
        {3, QStringLiteral("odt")}, {0, QStringLiteral("doc")}};
    for (const auto& [index, extension] : formats) {
        plugin.parameterDidChange(kWordPlainFormatKey, index);
        EXPECT_EQ(panel.required, extension);
    }
    plugin.parameterDidChange(kWordPlainFormatKey, 2);
    EXPECT_EQ(plugin.extension(), QStringLiteral("doc")) << "the stored format, until saved as default";
    const QString docxPath = dir.filePath(QStringLiteral("out.docx"));
    // The export follows the option just set although extension() still gives the stored one; the
    // file is therefore a zip archive with the document in an entry of its own.
    ASSERT_TRUE(plugin.exportTo(docxPath, request.items, request.outline, request.attributes));
    const QString document = QString::fromUtf8(zipEntry(fileContents(docxPath), QStringLiteral("word/document.xml")));
    EXPECT_TRUE(document.contains(QStringLiteral("first &amp; &lt;last&gt;"))) << document.toStdString();
    // Page sizes in this format are in twentieths of a point: 500 x 20 = 10000 and 700 x 20 =
    // 14000.
    EXPECT_TRUE(document.contains(QStringLiteral("<w:pgSz w:w=\"10000\" w:h=\"14000\"/>")));

    // Saves the options now set as defaults; from here on extension() follows format 2, and
    // reading the defaults back leaves the control at 2.
    plugin.changeDefaults(1);
    EXPECT_EQ(plugin.extension(), QStringLiteral("docx"));
    EXPECT_EQ(plugin.defaults()->integerForKey(kWordPlainFormatKey), 2);
    plugin.synchronizeToDefaults();
    EXPECT_EQ(plugin.controlState(kWordPlainFormatKey).toInt(), 2);
    // An index beyond the list is the Word document.
    EXPECT_EQ(DocumentExportWordPlain::extensionOfFormatAtIndex(7), QStringLiteral("doc"));

    // A folder missing from the path is not created: the export returns false and leaves a
    // description of the error.
    EXPECT_FALSE(plugin.exportTo(dir.filePath(QStringLiteral("missing/out.docx")), request.items, request.outline, request.attributes));
    EXPECT_FALSE(plugin.lastErrorDescription().isEmpty());
}
