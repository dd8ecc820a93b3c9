// The Word document import: paragraphs of a Word 97-2003 document become items placed by the
// ranks of their indents; a ".doc" that is really RTF or text is read by its contents, and
// damaged or encrypted documents are refused with the reason.
#include "../../fuzz/import_formats_fuzz_check.h"
#include "plugin_test_support.h"

#include "Plugins_non_bundled/FileImport/Word/DocumentImportWord.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"

#include "support/word_document_fixture.h"

using namespace ziv;
using namespace ziv::test;

TEST(WordImport, ParagraphIndentsGiveTheLevelsByDefault)
{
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

    const Ref<Dictionary> items = result->dictionaryForKey(QStringLiteral("items"));
    const Ref<AttributedString> chapter
        = DocumentImportExportBase::objectForKey(KeyValue, FieldText, items->dictionaryForKey(QStringLiteral("0"))).as<AttributedString>();
    EXPECT_TRUE(chapter->attributeAtIndex(FontAttributeName, 0).as<Font>()->isBold());
    const Ref<AttributedString> point
        = DocumentImportExportBase::objectForKey(KeyValue, FieldText, items->dictionaryForKey(QStringLiteral("2"))).as<AttributedString>();
    const Ref<ParagraphStyle> style = point->attributeAtIndex(ParagraphStyleAttributeName, 0).as<ParagraphStyle>();
    ASSERT_TRUE(style);
    EXPECT_EQ(style->firstLineHeadIndent(), 0.0) << "the smaller indent is taken off";
    EXPECT_EQ(style->headIndent(), 18.0);

    importer.parameterDidChange(kRichTextImportIndentKey, false);
    EXPECT_EQ(describe(treeOf(importer.importFromData(data)), false),
        "[Chapter]\n[Section]\n[Point]\n[Section two]\n[Chapter two]\n[\tTabbed]\n");
}

TEST(WordImport, OtherFormatsUnderTheNameAreReadByTheirContents)
{
    DocumentImportWord importer;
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
    EXPECT_TRUE(importer.lastErrorDescription().contains(QStringLiteral("password")))
        << importer.lastErrorDescription().toStdString();
    EXPECT_FALSE(importer.importFromData(QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)));
    EXPECT_FALSE(importer.lastErrorDescription().isEmpty());

    // Every cut of a document and garbled copies keep the import's properties.
    const QByteArray good = makeWordDocument({{QStringLiteral("one")}, {QStringLiteral("two"), 720}});
    auto check = [](const QByteArray& bytes) {
        importFormatsFuzzCheck(reinterpret_cast<const std::uint8_t*>(bytes.constData()), size_t(bytes.size()));
    };
    for (qsizetype cut = 0; cut <= good.size(); cut += 61)
        check(good.left(cut));
    for (int seed = 1; seed <= 24; ++seed) {
        QByteArray garbled = good;
        for (qsizetype i = seed * 7; i < garbled.size(); i += 97)
            garbled[i] = char(garbled[i] ^ seed);
        check(garbled);
    }
}
