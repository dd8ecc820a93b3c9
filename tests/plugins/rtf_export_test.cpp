// The RTF export: one paragraph per item at the item's place in the outline view, labels,
// comments, backgrounds and page breaks; RTF files and RTFD packages, and the outline read back.
#include "plugin_test_support.h"

#include "Plugins_non_bundled/FileExport/RTF/DocumentExportRtf.h"
#include "Plugins_non_bundled/FileImport/RTF/DocumentImportRtf.h"
#include "platform/files/FileWrapper.h"
#include "platform/rtf/RtfReader.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/TextAttachment.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>

using namespace ziv;
using namespace ziv::test;

namespace {

// Writes one field value of an item that the request already holds, found by the id it got in
// outline order.
void set(ExportRequest& request, int id, const QString& field, const QString& key, const Value& value)
{
    DocumentImportExportBase::setObject(value, key, field, request.items->dictionaryForKey(QString::number(id)));
}

// Sets the geometry the exporter takes its indents from: the left edge of the label and the width
// of the checkbox. The other numbers of the two frames are the same for every item.
void place(ExportRequest& request, int id, double labelX, double checkboxWidth = 0)
{
    set(request, id, FieldItem, QStringLiteral("label frame"), Value::rect(QRectF(labelX, 0, 10, 12)));
    set(request, id, FieldItem, QStringLiteral("checkbox frame"), Value::rect(QRectF(0, 0, checkboxWidth, 12)));
}

// Null when the character has no paragraph style. The pointer is borrowed from the text, which has
// to outlive it.
const ParagraphStyle* styleAt(const AttributedString& text, qsizetype index)
{
    return text.attributeAtIndex(ParagraphStyleAttributeName, index).as<ParagraphStyle>().get();
}

// Remembers the last file type that the exporter asked the panel for.
struct FakePanel : ExportSavePanel {
    void setRequiredFileType(const QString& extension) override { required = extension; }
    QString required;
};

} // namespace

// Gives each item a different special case and checks them all in one exported text. Item 2 sets
// the offset of 20 that is taken off every position measured from the view.
TEST(RtfExport, ItemsBecomeIndentedParagraphsWithLabelsCommentsBackgroundsAndPageBreaks)
{
    // Ids: 1 root, 2 "A", 3 "B" (under A), 4 (no text), 5 "D", 6 "E", 7 "F".
    ExportRequest request({{QStringLiteral("A"), {}, false, false, {}, {{QStringLiteral("B"), QStringLiteral("note B")}}},
        {QStringLiteral("C")}, {QStringLiteral("D"), QStringLiteral("")}, {QStringLiteral("E")},
        {QStringLiteral("F"), QStringLiteral("note F")}});
    set(request, 2, FieldItem, QStringLiteral("minimum content offset"), Value(20.0));
    // A has its label at 40, so its first line starts at 40 - 20 = 20. Wrapped lines start further
    // right, by the width of the label "1.".
    place(request, 2, 40);
    set(request, 2, FieldLabel, KeyValue, Value(rich(QStringLiteral("1."))));
    // B has no label but a checkbox 10 wide, which is taken off as well: 60 - 10 - 20 = 30. With a
    // left origin of -1 its comment goes by its frame, 70 - 20 = 50.
    place(request, 3, 60, 10);
    set(request, 3, FieldItem, QStringLiteral("comment frame"), Value::rect(QRectF(70, 14, 100, 12)));
    set(request, 3, FieldItem, QStringLiteral("comment frame left origin"), Value(-1));
    // Item 4 loses its text but keeps its label, so "C" is not in the output and the paragraph
    // consists of "3." alone.
    place(request, 4, 40);
    request.items->dictionaryForKey(QStringLiteral("4"))->dictionaryForKey(FieldText)->removeObjectForKey(KeyValue);
    set(request, 4, FieldLabel, KeyValue, Value(rich(QStringLiteral("3."))));
    // The empty note of D adds no paragraph, and its page break becomes a form feed at the start
    // of its own paragraph.
    place(request, 5, 40);
    set(request, 5, FieldItem, KeyPageBreak, true);
    set(request, 5, FieldText, QStringLiteral("field background color"), Value(Color::whiteColor()));
    place(request, 6, 40);
    // The range starts at 1 and is 1 long, so just the second letter is blue. The red of the field
    // set below may fill only the letter without a colour of its own.
    Ref<AttributedString> e = rich(QStringLiteral("Ee"));
    const Ref<Color> blue = Color::colorWithCalibratedRed(0, 0, 1, 1);
    e->addAttribute(BackgroundColorAttributeName, Value(blue), {1, 1});
    set(request, 6, FieldText, KeyValue, Value(e));
    const Ref<Color> red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    set(request, 6, FieldText, QStringLiteral("field background color"), Value(red));
    // Here 5 - 20 would be -15. The comment of F has a left origin of 0, so its indent is the
    // given 8 and its frame at 90 does not count.
    place(request, 7, 5); // left of the bias: never below 0
    set(request, 7, FieldItem, QStringLiteral("comment frame"), Value::rect(QRectF(90, 14, 100, 12)));
    set(request, 7, FieldItem, QStringLiteral("comment frame left origin"), Value(0));
    set(request, 7, FieldItem, QStringLiteral("comment frame left indent"), Value(8.0));

    DocumentExportRtf exporter;
    // The layout is worked out once and used for both exports below, since the options for labels
    // and notes do not go into it.
    const RtfExportLayout layout = rtf_exportLayout(request.items, request.outline, request.attributes);
    EXPECT_EQ(layout.xBias, 20.0f);
    const Ref<AttributedString> text = exporter.outlineText(request.items, layout);
    ASSERT_EQ(text->string(), QStringLiteral("1.A\nB\nnote B\n3.\n\fD\nEe\nF\nnote F"));

    // Label widths depend on the fonts of the machine, so they are measured with the 12 point
    // system font instead of being written as numbers.
    const QFontMetricsF metrics(Font::systemFontOfSize(12.0)->toQFont());
    const double labelWidth = metrics.horizontalAdvance(QStringLiteral("1."));
    struct Expected {
        qsizetype at;
        double firstLine, head;
    };
    // Each position is the first character of a paragraph in the string above: 0 is A, 4 is B, 6
    // its note, 13 the lone label, 16 the form feed before D, 19 is Ee, 22 is F and 24 its note.
    for (const Expected& x : std::vector<Expected> {{0, 20, 20 + labelWidth}, {4, 30, 30}, {6, 50, 50}, {13, 20, 20 + metrics.horizontalAdvance(QStringLiteral("3."))},
             {16, 20, 20}, {19, 20, 20}, {22, 0, 0}, {24, 8, 8}}) {
        // Adds the position to a failure message, as the checks are the same for every entry.
        SCOPED_TRACE(x.at);
        const ParagraphStyle* style = styleAt(*text, x.at);
        ASSERT_TRUE(style);
        EXPECT_NEAR(style->firstLineHeadIndent(), x.firstLine, 0.5);
        EXPECT_NEAR(style->headIndent(), x.head, 0.5);
    }
    // Position 17 is the D itself, after the form feed at 16. Positions 19 and 20 are the two
    // letters of "Ee".
    EXPECT_TRUE(text->attributeAtIndex(BackgroundColorAttributeName, 17).isNil()) << "white is not written";
    EXPECT_TRUE(text->attributeAtIndex(BackgroundColorAttributeName, 19).as<Color>()->isEqual(*red));
    EXPECT_TRUE(text->attributeAtIndex(BackgroundColorAttributeName, 20).as<Color>()->isEqual(*blue))
        << "a run's own background stays";

    // Without its label item 4 has nothing to write but still takes up a paragraph, which is the
    // empty line after B.
    exporter.parameterDidChange(kRtfIncludesLabelsKey, false);
    exporter.parameterDidChange(kRtfIncludesNotesKey, false);
    EXPECT_EQ(exporter.outlineText(request.items, layout)->string(), QStringLiteral("A\nB\n\n\fD\nEe\nF"));
}

// Three small requests cover the rule: the flag decides, except that a root without children is
// written in any case, as the export would otherwise be empty.
TEST(RtfExport, TheRootIsWrittenWhenShownOrWhenItHasNoChildren)
{
    DocumentExportRtf exporter;
    // The flag is false here, so the text can only come from the exception for a lone root.
    ExportRequest alone({}, {}, false);
    EXPECT_EQ(exporter.outlineText(alone.items, rtf_exportLayout(alone.items, alone.outline, alone.attributes))->string(),
        QStringLiteral("Root"));
    ExportRequest shown({{QStringLiteral("child")}}, {}, true);
    EXPECT_EQ(exporter.outlineText(shown.items, rtf_exportLayout(shown.items, shown.outline, shown.attributes))->string(),
        QStringLiteral("Root\nchild"));
    ExportRequest hidden({{QStringLiteral("child")}}, {}, false);
    EXPECT_EQ(exporter.outlineText(hidden.items, rtf_exportLayout(hidden.items, hidden.outline, hidden.attributes))->string(),
        QStringLiteral("child"));
}

// Checks the document attributes handed to the RTF writer, not the text. The second half adds a
// column, on which the paper values depend.
TEST(RtfExport, TheWriterTakesPageSetUpZoomAndPaperWidthFromTheDocument)
{
    ExportRequest request({{QStringLiteral("x")}});
    // The editor keeps the zoom as a factor and the writer wants percent, so 1.5 becomes 150.
    request.attributes->setObject(Value(1.5), QStringLiteral("editor.scaling_factor"));
    request.attributes->setObject(Dictionary::create({{QStringLiteral("paper width"), 600.0},
                                      {QStringLiteral("paper height"), 800.0}, {QStringLiteral("left margin"), 50.0},
                                      {QStringLiteral("right margin"), 30.0}, {QStringLiteral("top margin"), 10.0},
                                      {QStringLiteral("bottom margin"), 20.0}}),
        QStringLiteral("printing.information"));
    RtfExportLayout layout = rtf_exportLayout(request.items, request.outline, request.attributes);
    EXPECT_EQ(layout.writerAttributes->doubleForKey(ViewZoomDocumentAttribute), 150.0);
    EXPECT_EQ(layout.writerAttributes->doubleForKey(LeftMarginDocumentAttribute), 50.0);
    EXPECT_FALSE(layout.writerAttributes->containsKey(PaperSizeDocumentAttribute)) << "only with the columns";
    EXPECT_EQ(layout.paperWidth, 0.0f);

    // The paper width follows from the outline column less the side margins: 400 - 50 - 30 = 320.
    // The paper size itself is still the 600 by 800 of the page set-up.
    request.attributes->setObject(
        Dictionary::create({{ColumnOutline, Dictionary::create({{QStringLiteral("width"), 400.0}})}}),
        QStringLiteral("document.columns"));
    // The layout is computed from the attributes at the time of the call, so it is made again
    // after the change.
    layout = rtf_exportLayout(request.items, request.outline, request.attributes);
    EXPECT_EQ(layout.paperWidth, 320.0f);
    EXPECT_EQ(layout.writerAttributes->objectForKey(PaperSizeDocumentAttribute).toSize(), QSizeF(600, 800));
}

// This export writes packages by default. The switch has to reach the save panel at once, so that
// the name shown there gets the right extension.
TEST(RtfExport, TheRtfdSwitchChangesTheExtensionAndThePanelsFileType)
{
    DocumentExportRtf exporter;
    EXPECT_EQ(exporter.extension(), QStringLiteral("rtfd"));
    FakePanel panel;
    exporter.setSavePanel(&panel);
    exporter.parameterDidChange(kRtfSaveAsRtfdKey, false);
    EXPECT_EQ(panel.required, QStringLiteral("rtf"));
    EXPECT_EQ(exporter.extension(), QStringLiteral("rtf"));
    exporter.parameterDidChange(kRtfSaveAsRtfdKey, true);
    EXPECT_EQ(panel.required, QStringLiteral("rtfd"));
    // Cleared so that a further call to the panel would show. Changing an unrelated option must
    // not touch the file type.
    panel.required.clear();
    exporter.parameterDidChange(kRtfIncludesLabelsKey, false);
    EXPECT_TRUE(panel.required.isEmpty());
    EXPECT_TRUE(exporter.isSaveAsDefaultEnabled());
}

// RTF has no outline structure of its own, so the nesting has to survive as paragraph indents
// alone. The importer must find the same levels again.
TEST(RtfExport, TheOutlineComesBackThroughTheRtfImport)
{
    ExportRequest request({{QStringLiteral("one"), {}, false, false, {},
                               {{QStringLiteral("one.a")}, {QStringLiteral("one.b"), {}, false, false, {}, {{QStringLiteral("deep")}}}}},
        {QStringLiteral("two"), {}, false, false, {}, {{QString()}, {QStringLiteral("two.b")}}}});
    // Ids in order: 2 one, 3 one.a, 4 one.b, 5 deep, 6 two, 7 an empty item, 8 two.b; levels 1, 2,
    // 2, 3, 1, 2, 2.
    const int levels[] = {0, 0, 1, 2, 2, 3, 1, 2, 2};
    // The table starts with two fillers so that it can be indexed by id. Levels 1, 2 and 3 put the
    // label at 34, 58 and 82; less the offset of 34 set below, the indents are 0, 24 and 48, and
    // the importer sees one step per level.
    for (int id = 2; id <= 8; ++id)
        place(request, id, 24.0 * levels[id] + 10);
    set(request, 2, FieldItem, QStringLiteral("minimum content offset"), Value(34.0));
    QTemporaryDir folder;
    DocumentExportRtf exporter;
    // Packages are the default, and this test needs a single file.
    exporter.parameterDidChange(kRtfSaveAsRtfdKey, false);
    const QString path = folder.filePath(QStringLiteral("out.rtf"));
    ASSERT_TRUE(exporter.exportTo(path, request.items, request.outline, request.attributes))
        << exporter.lastErrorDescription().toStdString();
    EXPECT_TRUE(fileContents(path).startsWith("{\\rtf1"));

    DocumentImportRtf importer;
    const Ref<Dictionary> result = importer.importFrom(path);
    ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
    // The item without text must come back as an empty item in its place. The expansion state is
    // left out of the comparison.
    EXPECT_EQ(describe(treeOf(result), false), "[one]\n  [one.a]\n  [one.b]\n    [deep]\n[two]\n  []\n  [two.b]\n");
}

// Exports over an existing package, reads the result as files and as a text, and then tries a path
// that cannot be written.
TEST(RtfExport, AnRtfdPackageHoldsTheAttachmentsAndReplacesAnOlderOneWhole)
{
    ExportRequest request({{QStringLiteral("picture ")}});
    // Takes the place of the text built by the request, which cannot hold an attachment.
    Ref<AttributedString> text = rich(QStringLiteral("picture "));
    Ref<FileWrapper> file = FileWrapper::regularFileWithContents("attached bytes");
    // The preferred name becomes the name of the file inside the package.
    file->setPreferredFilename(QStringLiteral("notes.txt"));
    text->appendAttributedString(*AttributedString::attributedStringWithAttachment(TextAttachment::create(file)));
    set(request, 2, FieldText, KeyValue, Value(text));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("out.rtfd"));
    // Stands for an earlier package with content of its own. A writer that only added its files to
    // the folder would leave it there.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/old")));
    DocumentExportRtf exporter;
    ASSERT_TRUE(exporter.exportTo(path, request.items, request.outline, request.attributes));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("/old"))) << "the older package is replaced whole";
    // TXT.rtf is the fixed name of the main document in an RTFD package.
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("/TXT.rtf")).isFile());
    EXPECT_EQ(fileContents(path + QStringLiteral("/notes.txt")), QByteArray("attached bytes"));
    const Ref<FileWrapper> package = FileWrapper::fromPath(path);
    ASSERT_TRUE(package);
    const Ref<AttributedString> back = attributedStringWithRTFDFileWrapper(*package);
    ASSERT_TRUE(back);
    // The attachment takes up one character in the text, the attachment character right after the
    // trailing space.
    EXPECT_EQ(back->string(), QStringLiteral("picture ") + QChar(AttachmentCharacter));
    // Hidden entries are listed too, so that a temporary file with a leading dot would be found.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {QStringLiteral("out.rtfd")}) << "nothing is left beside it";

    // The parent folders do not exist, so the export must return false and leave a description of
    // the error for the user.
    EXPECT_FALSE(exporter.exportTo(folder.filePath(QStringLiteral("no/such/out.rtfd")), request.items, request.outline,
        request.attributes));
    EXPECT_FALSE(exporter.lastErrorDescription().isEmpty());
}
