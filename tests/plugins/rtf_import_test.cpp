// The RTF and RTFD import: paragraphs become items placed by their leading tabs or spaces or by
// their paragraph indentation, with their formatting kept; packages, misnamed and damaged files.
#include "plugin_test_support.h"

#include "Plugins_non_bundled/FileImport/RTF/DocumentImportRtf.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"

#include <QDir>

using namespace ziv;
using namespace ziv::test;

namespace {

// The file is written first, because the importer works from a path and the name's extension takes
// part in how it is read. The importer is passed in by reference, so parameters set before the
// call apply, and the caller can ask it for lastErrorDescription() afterwards.
Ref<Dictionary> importRtf(DocumentImportRtf& importer, const QTemporaryDir& folder, const QByteArray& rtf,
    const QString& name = QStringLiteral("doc.rtf"))
{
    return importer.importFrom(writeFile(folder, name, rtf));
}

// Items are stored under the decimal form of their id, so id 0 is found under "0". The result must
// not be null, so callers assert it first.
Ref<Dictionary> importedItemOf(const Ref<Dictionary>& result, int id)
{
    return result->dictionaryForKey(QStringLiteral("items"))->dictionaryForKey(QString::number(id));
}

Ref<AttributedString> importedTextOf(const Ref<Dictionary>& result, int id)
{
    return DocumentImportExportBase::objectForKey(KeyValue, FieldText, importedItemOf(result, id)).as<AttributedString>();
}

} // namespace

TEST(RtfImport, ParagraphsArePlacedByTheChosenKindOfIndentation)
{
    struct Case {
        const char* name;
        QByteArray rtf;
        bool byIndentation;
        // As the cases show, 0 counts leading tabs, 1 counts leading spaces and 2 ranks the
        // paragraph indentation. With byIndentation false it has no effect on the tree.
        int kind;
        // Matters for kind 1 only: at 4 spaces per level, six leading spaces give 6 / 4 = level 1
        // and three give level 0, and the leftover spaces are dropped too.
        int spaces;
        QString tree;
    };
    // An item lands at most one level below the one before it. In "all deep from the start" every
    // paragraph asks for level 2, but they get 0, 1, 2 and 2. In "indent ranks" the level is the
    // position among the indents met so far: 720 is first and gets 0, 1440 gets 1, 0 gets 0, and
    // the second 720 now has 0 before it and gets 1.
    const std::vector<Case> cases = {
        {"tabs nest", "{\\rtf1 a\\par\n\\tab b\\par\n\\tab\\tab c}", true, 0, 4, "[a]\n  [b]\n    [c]\n"},
        {"switch off keeps the tabs", "{\\rtf1 a\\par\n\\tab b\\par\n\\tab\\tab c}", false, 0, 4,
            "[a]\n[\tb]\n[\t\tc]\n"},
        {"spaces per level", "{\\rtf1 x\\par\n      six\\par\n   three}", true, 1, 4, "[x]\n  [six]\n[three]\n"},
        {"a jump of levels nests once", "{\\rtf1 a\\par\n\\tab\\tab\\tab b\\par\n\\tab c}", true, 0, 4,
            "[a]\n  [b]\n  [c]\n"},
        {"all deep from the start", "{\\rtf1 \\tab\\tab a\\par\n\\tab\\tab b\\par\n\\tab\\tab c\\par\n\\tab\\tab d}", true, 0,
            4, "[a]\n  [b]\n    [c]\n    [d]\n"},
        {"indent ranks", "{\\rtf1 \\li720 a\\par\n\\li1440 b\\par\n\\li0 c\\par\n\\li720 d}", true, 2, 4,
            "[a]\n  [b]\n[c]\n  [d]\n"},
        {"paragraph indentation drops leading tabs", "{\\rtf1 a\\par\n\\tab b}", true, 2, 4, "[a]\n[b]\n"},
        {"empty paragraph, trailing mark", "{\\rtf1 a\\par\n\\par\nb\\par\n}", true, 0, 4, "[a]\n[]\n[b]\n"},
        {"an empty paragraph ranks by the indent of its mark",
            "{\\rtf1 \\li200 a\\par\n\\li400 b\\par\n\\li400\\par\n\\li600 c\\par\n\\li200 d}", true, 2, 4,
            "[a]\n  [b]\n  []\n    [c]\n[d]\n"},
        {"an empty paragraph without style ranks first",
            "{\\rtf1 \\li200 a\\par\n\\pard\\par\n\\li200 b}", true, 2, 4, "[a]\n[]\n  [b]\n"},
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new importer for each case keeps the parameters of one case from reaching the next.
        DocumentImportRtf importer;
        importer.parameterDidChange(kRichTextImportIndentKey, c.byIndentation);
        importer.parameterDidChange(kRichTextImportTypeKey, c.kind);
        importer.parameterDidChange(kRichTextImportSpacesKey, c.spaces);
        const Ref<Dictionary> result = importRtf(importer, folder, c.rtf);
        // A failed ASSERT leaves the whole test function, so the cases after it do not run; a
        // wrong tree below only marks the test as failed and the loop goes on.
        ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
        EXPECT_EQ(describe(treeOf(result), false), c.tree);
    }
}

TEST(RtfImport, IndentRanksFollowTheIndentsMetSoFarAndTheIndentIsTakenOff)
{
    // A smaller indent met later moves only the later paragraphs' ranks.
    QTemporaryDir folder;
    DocumentImportRtf importer;
    // No parameter is set, so the defaults rank by paragraph indentation. 1440 is the only indent
    // met and gets 0; 720 is then the smallest and gets 0, as does 0; the last 720 follows 0 and
    // gets 1.
    const Ref<Dictionary> result = importRtf(importer, folder,
        "{\\rtf1 \\li1440\\tx2160 deep\\tab x\\par\n\\li720 mid\\par\n\\li0 top\\par\n\\li720 mid again}");
    ASSERT_TRUE(result);
    EXPECT_EQ(describe(treeOf(result), false), "[deep\tx]\n[mid]\n[top]\n  [mid again]\n");
    const Ref<ParagraphStyle> style = importedTextOf(result, 0)->attributeAtIndex(ParagraphStyleAttributeName, 0).as<ParagraphStyle>();
    ASSERT_TRUE(style);
    EXPECT_EQ(style->headIndent(), 0.0);
    EXPECT_EQ(style->firstLineHeadIndent(), 0.0);
    ASSERT_TRUE(style->tabStops() && style->tabStops()->count() >= 1);
    // RTF measures in twips, 20 to a point: the tab at 2160 is 108 points and the indent of 1440
    // is 72. Tab stops move left with the removed indent, which leaves 36.
    EXPECT_DOUBLE_EQ(style->tabStops()->objectAtIndex(0).as<TextTab>()->location(), 108.0 - 72.0);
}

TEST(RtfImport, ItemsKeepTheirFormattingAndAreNumberedExpandedAndDated)
{
    QTemporaryDir folder;
    DocumentImportRtf importer;
    // The second taken off lets a date pass that was stored without its fraction of a second.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const Ref<Dictionary> result = importRtf(importer, folder, "{\\rtf1 plain {\\b bold}\\par\nsecond\\par\nthird}");
    ASSERT_TRUE(result);
    EXPECT_FALSE(importer.needsApplyDefaultStylesheet());
    EXPECT_FALSE(importer.needsPostProcessingAfterApplyingStyleSheet());
    for (int id = 0; id < 3; ++id) {
        const Ref<Dictionary> item = importedItemOf(result, id);
        ASSERT_TRUE(item) << id;
        // The id is held twice, as the key in "items" and inside the item, and the two must agree.
        EXPECT_EQ(DocumentImportExportBase::objectForKey(KeyUniqueId, FieldItem, item).toUInt64(), std::uint64_t(id));
        EXPECT_TRUE(DocumentImportExportBase::objectForKey(QStringLiteral("expand"), FieldItem, item).toBool());
        const QDateTime created = DocumentImportExportBase::objectForKey(KeyValue, ColumnCreationDate, item).toDateTime();
        EXPECT_GE(created, before);
        EXPECT_GE(DocumentImportExportBase::objectForKey(KeyValue, ColumnModificationDate, item).toDateTime(), before);
    }
    const Ref<AttributedString> first = importedTextOf(result, 0);
    EXPECT_EQ(first->string(), QStringLiteral("plain bold"));
    // "plain " fills indexes 0 to 5 and "bold" 6 to 9, so index 7 lies inside the bold run.
    const Ref<Font> bold = first->attributeAtIndex(FontAttributeName, 7).as<Font>();
    ASSERT_TRUE(bold);
    EXPECT_TRUE(bold->isBold());
}

TEST(RtfImport, PackagesMisnamedAndDamagedFiles)
{
    QTemporaryDir folder;
    DocumentImportRtf importer;
    // A folder named .rtf is read as a package.
    const QString package = folder.filePath(QStringLiteral("folder.rtf"));
    ASSERT_TRUE(QDir().mkpath(package));
    writeFile(folder, QStringLiteral("folder.rtf/TXT.rtf"), "{\\rtf1 in a package\\par\n\\tab inner}");
    // This setting stays with the importer for the later imports too, and the plain text and the
    // truncated file need it to nest by their tabs.
    importer.parameterDidChange(kRichTextImportTypeKey, 0);
    Ref<Dictionary> result = importer.importFrom(package);
    ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
    EXPECT_EQ(describe(treeOf(result), false), "[in a package]\n  [inner]\n");

    // A flat .rtfd file is its RTF.
    result = importRtf(importer, folder, "{\\rtf1 flat}", QStringLiteral("flat.rtfd"));
    ASSERT_TRUE(result);
    EXPECT_EQ(describe(treeOf(result), false), "[flat]\n");

    // Plain text under the name goes to the general reader.
    result = importRtf(importer, folder, "one\n\ttwo\n", QStringLiteral("plain.rtf"));
    ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
    EXPECT_EQ(describe(treeOf(result), false), "[one]\n  [two]\n");

    // What a truncated file held is imported.
    result = importRtf(importer, folder, "{\\rtf1 kept\\par\n\\tab also kept", QStringLiteral("cut.rtf"));
    ASSERT_TRUE(result);
    EXPECT_EQ(describe(treeOf(result), false), "[kept]\n  [also kept]\n");

    struct Refused {
        const char* name;
        QString fileName;
        QByteArray data;
    };
    // The binary case passes its length of 12 because the data holds a zero byte; without it
    // QByteArray would stop there and keep a single byte.
    const std::vector<Refused> refused = {
        {"binary bytes", QStringLiteral("binary.rtf"), QByteArray("\x01\x00\x02\xff garbage", 12)},
        {"no text", QStringLiteral("empty.rtf"), "{\\rtf1 }"},
        {"empty file", QStringLiteral("nothing.rtf"), ""},
        {"another extension", QStringLiteral("doc.txt"), "{\\rtf1 text}"},
        {"package without TXT.rtf", QStringLiteral("missing"), ""},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        QString path;
        // "missing" is a marker and not a file to write: it makes an empty .rtfd folder, and the
        // data of that case is not used.
        if (r.fileName == QStringLiteral("missing")) {
            path = folder.filePath(QStringLiteral("hollow.rtfd"));
            ASSERT_TRUE(QDir().mkpath(path));
        } else {
            path = writeFile(folder, r.fileName, r.data);
        }
        EXPECT_FALSE(importer.importFrom(path));
        EXPECT_FALSE(importer.lastErrorDescription().isEmpty());
    }
}
