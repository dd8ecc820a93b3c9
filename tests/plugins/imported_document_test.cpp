// An import result rebuilt into a fresh document: the tree, texts, comments, check marks and
// columns reach the model.
#include "plugin_test_support.h"

#include "Plugins_non_bundled/FileImport/OPML/DocumentImportOpml.h"
#include "Plugins_non_bundled/FileImport/Text/DocumentImportText.h"
#include "document/OutlinerDocument.h"
#include "model/Columns.h"
#include "model/Outline.h"
#include "model/OutlineItem.h"

using namespace ziv;
using namespace ziv::test;

namespace {

QString textOf(OutlineItem* item, const QString& field = FieldText)
{
    return plain(item->objectForKeyDirectly(KeyValue, field));
}

// Prints the items below parent, not parent itself, one line each in outline order with two spaces
// per level: an item "a" with the child "b" gives "[a]" and then "  [b]". Each level is a nested
// call; the deep outline at the end is walked with a loop instead.
QString treeOf(OutlineItem* parent, int level = 0)
{
    QString out;
    for (OutlineItem* item = parent->child(); item; item = item->lower()) {
        out += QString(level * 2, u' ') + u'[' + textOf(item) + u']';
        if (!item->objectForKeyDirectly(KeyValue, FieldComment).isNil())
            out += QStringLiteral(" note[") + textOf(item, FieldComment) + u']';
        if (item->objectForKeyDirectly(KeyCheck, FieldItem).toBool())
            out += QStringLiteral(" checked");
        out += u'\n' + treeOf(item, level + 1);
    }
    return out;
}

std::unique_ptr<OutlinerDocument> rebuilt(const Ref<Dictionary>& imported)
{
    auto document = std::make_unique<OutlinerDocument>();
    document->setCopiedDefaults(Dictionary::create());
    document->doInitialization();
    // Renumbering comes first, since the document is restored from its result. A failure is
    // recorded without stopping, and the document is returned even then.
    EXPECT_TRUE(document->restoreDocumentWithImportedDictionary(
        DocumentImportExportBase::renumberReservedItemIdOfImportResult(imported), true, nullptr));
    return document;
}

} // namespace

TEST(ImportedDocument, AnOpmlImportBuildsTheTreeUnderAFreshRoot)
{
    DocumentImportOpml importer;
    // The _note attribute becomes the comment, _status the check mark, and Due, which is neither,
    // a column.
    const Ref<Dictionary> imported = importer.importFromData(
        "<opml><body><outline text=\"a\" _note=\"n\" _status=\"checked\" Due=\"today\"><outline text=\"b\"/></outline>"
        "<outline text=\"c\"/></body></opml>");
    ASSERT_TRUE(imported);
    auto document = rebuilt(imported);
    Outline& outline = document->document().outline();
    ASSERT_TRUE(outline.topItem());
    EXPECT_EQ(treeOf(outline.topItem()), QStringLiteral("[a] note[n] checked\n  [b]\n[c]\n"));
    const Ref<Dictionary> columns = document->document().columns().columnsDictionary();
    // The key is built from the title, four hex digits for each character: D is 0044, u is 0075
    // and e is 0065.
    const QString due = QStringLiteral("column_004400750065");
    ASSERT_TRUE(columns->dictionaryForKey(due));
    // After an import all items count as modified, not just some of them.
    EXPECT_EQ(outline.modifiedItems()->count(), outline.count());
}

TEST(ImportedDocument, ASingleTopElementBecomesTheRoot)
{
    DocumentImportText importer;
    // With one element at the top level no extra root is made: the element itself is the top item,
    // and treeOf prints only its child.
    const Ref<Dictionary> imported = importer.importFromText(QStringLiteral("root\n\tchild"));
    ASSERT_TRUE(imported);
    auto document = rebuilt(imported);
    OutlineItem* top = document->document().outline().topItem();
    ASSERT_TRUE(top);
    EXPECT_EQ(textOf(top), QStringLiteral("root"));
    EXPECT_EQ(treeOf(top), QStringLiteral("[child]\n"));
}

// An OPML file nested as deep as a package holds imports, saves and opens again whole.
TEST(ImportedDocument, ADeepOpmlOutlineSavesAndOpensWhole)
{
    // The second depth is the limit constant itself, so a file exactly at the boundary must still
    // pass.
    for (const int levels : {3000, kMaximumImportedOutlineDepth}) {
        SCOPED_TRACE(levels);
        QByteArray file = "<opml><body>";
        for (int level = 0; level < levels; ++level)
            file += "<outline text=\"" + QByteArray::number(level) + "\">";
        for (int level = 0; level < levels; ++level)
            file += "</outline>";
        file += "</body></opml>";
        DocumentImportOpml importer;
        const Ref<Dictionary> imported = importer.importFromData(file);
        ASSERT_TRUE(imported) << importer.lastErrorDescription().toStdString();
        auto document = rebuilt(imported);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("deep.ziv2"));
        DocumentError error;
        ASSERT_TRUE(document->saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error))
            << error.reason.toStdString();
        // A second document reads the file, so what is compared comes from the saved package and
        // not from the first one's memory.
        OutlinerDocument reader;
        reader.setCopiedDefaults(Dictionary::create());
        ASSERT_TRUE(reader.readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, &error));
        int depth = 0;
        for (OutlineItem* item = reader.document().outline().topItem(); item; item = item->child()) {
            EXPECT_EQ(textOf(item), QString::number(depth));
            ++depth;
        }
        // The loop alone would also pass on an outline cut short; the count is what shows that no
        // level is missing.
        EXPECT_EQ(depth, levels);
    }
}
