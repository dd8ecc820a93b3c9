// The Word document import: paragraphs of a Word 97-2003 document become items placed by the
// ranks of their indents; a ".doc" that is really RTF or text is read by its contents, and
// damaged or encrypted documents are refused with the reason.
#include "../../fuzz/import_formats_fuzz_check.h"
#include "plugin_test_support.h"

#include "Plugins_non_bundled/FileImport/Word/DocumentImportWord.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"

#include "support/docx_fixture.h"
#include "support/word_document_fixture.h"

using namespace ziv;
using namespace ziv::test;

// Documents are built in memory with the fixtures, run through DocumentImportWord, and compared as
// the indented text that describe makes of the result. Input goes in by path through importFrom or
// as bytes through importFromData; a refused one gives a null result, with the reason in
// lastErrorDescription. Parameters stay set in the importer, so each is set before the import it
// is meant for. Where fonts, indents or links matter, the tests find the item by its id in "items"
// and read the attributes of its text.
TEST(WordImport, ParagraphIndentsGiveTheLevelsByDefault)
{
    // Each row gives a text, its left indent, its first-line indent relative to that, and whether
    // it is bold. Indents are in twips, 20 to a point, so 720 is 36 pt. The tab of the last row
    // makes no level here: the item stays at the top and the tab is cut from its text.
    const QByteArray data = makeWordDocument({{QStringLiteral("Chapter"), 0, 0, true}, {QStringLiteral("Section"), 720},
        {QStringLiteral("Point"), 1440, -360}, {QStringLiteral("Section two"), 720}, {QStringLiteral("Chapter two")},
        {QStringLiteral("\tTabbed"), 0}});
    QTemporaryDir folder;
    DocumentImportWord importer;
    const Ref<Dictionary> result = importer.importFrom(writeFile(folder, QStringLiteral("plan.doc"), data));
    ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
    EXPECT_EQ(describe(treeOf(result), false),
        "[Chapter]\n  [Section]\n    [Point]\n  [Section two]\n[Chapter two]\n[Tabbed]\n");
    EXPECT_FALSE(importer.needsApplyDefaultStylesheet());

    // Items are keyed by their number in document order, written as a string: "0" is Chapter and
    // "2" is Point.
    const Ref<Dictionary> items = result->dictionaryForKey(QStringLiteral("items"));
    const Ref<AttributedString> chapter
        = DocumentImportExportBase::objectForKey(KeyValue, FieldText, items->dictionaryForKey(QStringLiteral("0"))).as<AttributedString>();
    EXPECT_TRUE(chapter->attributeAtIndex(FontAttributeName, 0).as<Font>()->isBold());
    const Ref<AttributedString> point
        = DocumentImportExportBase::objectForKey(KeyValue, FieldText, items->dictionaryForKey(QStringLiteral("2"))).as<AttributedString>();
    const Ref<ParagraphStyle> style = point->attributeAtIndex(ParagraphStyleAttributeName, 0).as<ParagraphStyle>();
    ASSERT_TRUE(style);
    // Point's left indent is 1440 twips, or 72 pt, and its first line starts 360 twips before
    // that, at 54 pt. Taking the smaller value, 54, off both leaves 0 for the first line and 18
    // for the others, so the hanging shape survives while the level stands for the shared part.
    EXPECT_EQ(style->firstLineHeadIndent(), 0.0) << "the smaller indent is taken off";
    EXPECT_EQ(style->headIndent(), 18.0);

    // With the indent parameter off, the same bytes give a flat list, and the leading tab stays in
    // the text instead of being cut.
    importer.parameterDidChange(kRichTextImportIndentKey, false);
    EXPECT_EQ(describe(treeOf(importer.importFromData(data)), false),
        "[Chapter]\n[Section]\n[Point]\n[Section two]\n[Chapter two]\n[\tTabbed]\n");
}

TEST(WordImport, OtherFormatsUnderTheNameAreReadByTheirContents)
{
    DocumentImportWord importer;
    // With this parameter at 0 a leading tab counts as a level, so the second paragraph of both
    // inputs becomes a child of the first. It must be set before the imports below.
    importer.parameterDidChange(kRichTextImportTypeKey, 0);
    EXPECT_EQ(describe(treeOf(importer.importFromData("{\\rtf1 saved\\par\n\\tab as RTF}")), false), "[saved]\n  [as RTF]\n");
    EXPECT_EQ(describe(treeOf(importer.importFromData("plain\n\ttext\n")), false), "[plain]\n  [text]\n");
}

TEST(WordImport, DamagedEncryptedAndForeignFilesAreRefusedWithTheReason)
{
    DocumentImportWord importer;
    WordDocumentOptions encrypted;
    encrypted.encrypted = true;
    EXPECT_FALSE(importer.importFromData(makeWordDocument({{QStringLiteral("secret")}}, encrypted)));
    // A null result alone would not tell encryption from damage, so the message has to mention the
    // password.
    EXPECT_TRUE(importer.lastErrorDescription().contains(QStringLiteral("password")))
        << importer.lastErrorDescription().toStdString();
    // The length is given because the data holds zero bytes: 8 bytes of PNG signature and 2 zeros
    // make 10, while a plain C string would end at the first zero.
    EXPECT_FALSE(importer.importFromData(QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)));
    EXPECT_FALSE(importer.lastErrorDescription().isEmpty());

    // Every cut of a document and garbled copies keep the import's properties.
    const QByteArray good = makeWordDocument({{QStringLiteral("one")}, {QStringLiteral("two"), 720}});
    auto check = [](const QByteArray& bytes) {
        importFormatsFuzzCheck(reinterpret_cast<const std::uint8_t*>(bytes.constData()), size_t(bytes.size()));
    };
    // The cuts start at 0, so empty input is covered too, and then grow by 61 bytes at a time.
    for (qsizetype cut = 0; cut <= good.size(); cut += 61)
        check(good.left(cut));
    // Every seed starts from a fresh copy, so damage does not add up. Seed 1 changes bytes 7, 104,
    // 201 and so on; seed 2 starts at byte 14. XOR with a seed from 1 to 24 is never a no-op, so
    // each byte reached really changes.
    for (int seed = 1; seed <= 24; ++seed) {
        QByteArray garbled = good;
        for (qsizetype i = seed * 7; i < garbled.size(); i += 97)
            garbled[i] = char(garbled[i] ^ seed);
        check(garbled);
    }
}

// A ".docx" as another word processor saves it: headings and list levels from styles and list
// numbering, a table, a note, a picture, a text box, tracked changes, links and hidden text.
TEST(WordImport, OfficeOpenXmlDocumentsGiveTheirOutline)
{
    DocxParts parts;
    // Sizes are in half-points: the default 22 means 11 pt and the heading's 32 means 16 pt. The
    // heading has its place from outlineLvl, not from an indent.
    parts.styles = "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\"/><w:sz w:val=\"22\"/></w:rPr>"
                   "</w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"160\"/></w:pPr></w:pPrDefault></w:docDefaults>"
                   "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
                   "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:basedOn w:val=\"Normal\"/>"
                   "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>"
                   "<w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\"><w:basedOn w:val=\"Normal\"/>"
                   "<w:pPr><w:ind w:left=\"720\"/></w:pPr></w:style>"
                   "<w:style w:type=\"character\" w:styleId=\"Emphasis\"><w:rPr><w:i/></w:rPr></w:style>";
    // A paragraph names num 7, which points to abstractNum 3, where the levels are. The two ids
    // differ, so mixing them up would find no levels.
    parts.numbering = "<w:abstractNum w:abstractNumId=\"3\"><w:multiLevelType w:val=\"hybridMultilevel\"/>"
                      "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\xef\x82\xb7\"/>"
                      "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr><w:rPr><w:rFonts w:ascii=\"Symbol\"/></w:rPr></w:lvl>"
                      "<w:lvl w:ilvl=\"1\"><w:pPr><w:ind w:left=\"1440\" w:hanging=\"360\"/></w:pPr></w:lvl></w:abstractNum>"
                      "<w:num w:numId=\"7\"><w:abstractNumId w:val=\"3\"/></w:num>";
    parts.documentRelationships
        = "<Relationship Id=\"rIdLink\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
          "Target=\"https://example.org/\" TargetMode=\"External\"/>";
    parts.extra = {{QStringLiteral("word/media/image1.png"), QByteArray("\x89PNG\r\n\x1a\n", 8)},
        {QStringLiteral("word/footnotes.xml"), "<w:footnotes/>"}};
    // Makes a list paragraph at the given numbering level; the runs are inserted as raw XML, so
    // they must already be well formed.
    auto item = [](const QByteArray& level, const QByteArray& runs) {
        return "<w:p><w:pPr><w:pStyle w:val=\"ListParagraph\"/><w:numPr><w:ilvl w:val=\"" + level
            + "\"/><w:numId w:val=\"7\"/></w:numPr></w:pPr>" + runs + "</w:p>";
    };
    // The body mixes text to keep with text to leave out. The drawing's "no", the text box's
    // "box", the deleted "gone" and the vanished "hidden" must not reach the outline, while the
    // inserted " added" must.
    parts.body
        = "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Plan</w:t></w:r></w:p>"
        + item("0", "<w:r><w:t xml:space=\"preserve\">First </w:t></w:r><w:r><w:rPr><w:rStyle w:val=\"Emphasis\"/></w:rPr>"
                    "<w:t>step</w:t></w:r><w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>"
                    "<w:footnoteReference w:id=\"1\"/></w:r>")
        + item("1", "<w:r><w:t>Detail</w:t></w:r><w:r><w:drawing><wp:inline><a:graphic><a:graphicData><a:t>no</a:t>"
                    "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>"
                    "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:txbx><w:txbxContent>"
                    "<w:p><w:r><w:t>box</w:t></w:r></w:p></w:txbxContent></wps:txbx></w:drawing></mc:Choice>"
                    "<mc:Fallback><w:pict/></mc:Fallback></mc:AlternateContent></w:r>"
                    "<w:del w:id=\"1\" w:author=\"x\"><w:r><w:delText>gone</w:delText></w:r></w:del>"
                    "<w:ins w:id=\"2\" w:author=\"x\"><w:r><w:t xml:space=\"preserve\"> added</w:t></w:r></w:ins>")
        + item("0", "<w:hyperlink r:id=\"rIdLink\"><w:r><w:t>Second</w:t></w:r></w:hyperlink>"
                    "<w:r><w:rPr><w:vanish/></w:rPr><w:t>hidden</w:t></w:r>")
        + "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid>"
          "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"4000\"/></w:tcPr>" + docxParagraph("Cell one") + "</w:tc>"
          "<w:tc>" + docxParagraph("Cell two") + "</w:tc></w:tr></w:tbl>"
        + "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> HYPERLINK "
          "\"https://example.com/\" </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
          "<w:r><w:t>Field</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
          "<w:r><w:tab/><w:t>tab</w:t><w:br/><w:t>line &amp; &#x65E5;</w:t></w:r></w:p>"
        + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
          "w:left=\"1440\"/></w:sectPr>";
    const QByteArray data = makeDocx(parts);

    QTemporaryDir folder;
    DocumentImportWord importer;
    const Ref<Dictionary> result = importer.importFrom(writeFile(folder, QStringLiteral("plan.docx"), data));
    ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
    // Skipped content such as the drawing and the text box must not be reported as damage.
    EXPECT_TRUE(importer.lastDamageDescription().isEmpty());
    // List level 0 lies under the heading, so "First step" is at depth 1 and "Detail added" at
    // depth 2. Table cells become top-level items, one for each paragraph. The line break in the
    // last paragraph splits it into two items, while its tab stays in the text.
    EXPECT_EQ(describe(treeOf(result), false),
        "[Plan]\n  [First step]\n    [Detail added]\n  [Second]\n[Cell one]\n[Cell two]\n"
        "[Field\ttab]\n[line & \u65e5]\n");

    const Ref<Dictionary> items = result->dictionaryForKey(QStringLiteral("items"));
    auto text = [&items](int id) {
        return DocumentImportExportBase::objectForKey(KeyValue, FieldText, items->dictionaryForKey(QString::number(id)))
            .as<AttributedString>();
    };
    const Ref<Font> heading = text(0)->attributeAtIndex(FontAttributeName, 0).as<Font>();
    ASSERT_TRUE(heading);
    EXPECT_TRUE(heading->isBold());
    EXPECT_EQ(heading->pointSize(), 16.0);
    const Ref<Font> body = text(1)->attributeAtIndex(FontAttributeName, 0).as<Font>();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->pointSize(), 11.0) << "the document defaults";
    EXPECT_FALSE(body->isItalic());
    // "First " takes up indexes 0 to 5, so 6 is the "s" of "step", the first character with the
    // Emphasis style.
    EXPECT_TRUE(text(1)->attributeAtIndex(FontAttributeName, 6).as<Font>()->isItalic()) << "the character style";
    // This link is found through the relationship id; the one on item 6 comes from the HYPERLINK
    // instruction of a field.
    EXPECT_EQ(text(3)->attributeAtIndex(LinkAttributeName, 0).toString(), QStringLiteral("https://example.org/"));
    const Ref<AttributedString> field = text(6);
    EXPECT_EQ(field->attributeAtIndex(LinkAttributeName, 0).toString(), QStringLiteral("https://example.com/"));
    // In "Field\ttab" index 5 is the tab and 6 the "t" after it, so the link must have ended with
    // the field.
    EXPECT_TRUE(field->attributeAtIndex(LinkAttributeName, 6).isNil());
}
