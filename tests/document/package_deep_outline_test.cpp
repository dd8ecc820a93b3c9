// Outlines nested far deeper than people write them (a chain of items each the child of the one
// before) save and open again whole, and a file that nests deeper than reading allows is refused
// without exhausting the stack.
#include "document/DocumentReader.h"
#include "document/PackageFormat.h"
#include "model/Document.h"
#include "model/Outline.h"
#include "storage_test_support.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace ziv;
using namespace ziv::test;

namespace {

// Below the top item, `levels` items each the only child of the one before.
void fillChain(OutlinerDocument& owner, int levels)
{
    fillDocument(owner, 0);
    appendChain(owner, owner.document().outline().topItem(), levels);
}

// The texts down the chain of first children, the top item's excluded.
QStringList chainTexts(OutlinerDocument& document)
{
    QStringList texts;
    for (OutlineItem* item = document.document().outline().topItem()->child(); item; item = item->child())
        texts.append(textOf(item));
    return texts;
}

// A package at `path` of a chain of `levels` items made in `owner`, compressed or not.
void saveChain(OutlinerDocument& owner, const QString& path, int levels, bool compress = false)
{
    owner.setCopiedDefaults(Dictionary::create());
    fillChain(owner, levels);
    owner.document().setAttribute(Value(compress), kUseCompressionKey);
    DocumentError error;
    ASSERT_TRUE(owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error))
        << error.reason.toStdString();
}

} // namespace

TEST(PackageDeepOutline, DeepChainsSaveAndOpenWhole)
{
    for (const int levels : {3000, 10000}) {
        for (const bool compress : {false, true}) {
            SCOPED_TRACE(testing::Message() << levels << " levels" << (compress ? ", compressed" : ""));
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("deep.ziv2"));
            OutlinerDocument owner;
            saveChain(owner, path, levels, compress);
            DocumentError error;
            const QStringList saved = chainTexts(owner);
            ASSERT_EQ(saved.size(), levels);

            OutlinerDocument reader;
            reader.setCopiedDefaults(Dictionary::create());
            ASSERT_TRUE(reader.readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, &error))
                << error.reason.toStdString();
            EXPECT_TRUE(reader.lostPackageParts().empty());
            EXPECT_EQ(chainTexts(reader), saved);
            EXPECT_EQ(reader.document().outline().items().size(), size_t(levels + 1));
        }
    }
}

// An outline deeper than a package may hold is refused by the save, which says why, and the
// package saved before stays as it was.
TEST(PackageDeepOutline, AChainDeeperThanAPackageHoldsIsRefusedWithTheReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deep.ziv2"));
    OutlinerDocument owner;
    saveChain(owner, path, 3);
    DocumentError error;
    const QStringList before = packageEntries(path);

    OutlinerDocument deeper;
    deeper.setCopiedDefaults(Dictionary::create());
    fillChain(deeper, kArchiveOutlineLevels + 5);
    EXPECT_FALSE(deeper.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error));
    EXPECT_EQ(error.reason, QStringLiteral("The outline is nested more than %1 levels deep.").arg(kArchiveOutlineLevels));
    EXPECT_EQ(packageEntries(path), before);
    OutlinerDocument reader;
    reader.setCopiedDefaults(Dictionary::create());
    ASSERT_TRUE(reader.readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, &error));
    EXPECT_EQ(chainTexts(reader), chainTexts(owner));
}

// An outline file of lists nested a million deep (a few megabytes) is read within bounds: no
// stack is exhausted, and every item of the package still opens.
TEST(PackageDeepOutline, HostileNestingIsReadWithinBounds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hostile.ziv2"));
    OutlinerDocument owner;
    saveChain(owner, path, 3);
    DocumentError error;
    // The archive's header, then arrays of one element each (tag, flags, count), the last empty.
    QByteArray hostile("ZIVARCH\0\1\0", 10);
    constexpr int kDepth = 1000000;
    hostile.reserve(10 + 3 * kDepth);
    for (int i = 0; i < kDepth; ++i)
        hostile.append("\x14\x01\x01", 3);
    hostile.append("\x14\x01\x00", 3);
    QFile file(QDir(path).filePath(kOutlineFileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(hostile);
    file.close();

    OutlinerDocument reader;
    reader.setCopiedDefaults(Dictionary::create());
    ASSERT_TRUE(reader.readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, &error));
    EXPECT_FALSE(reader.lostPackageParts().empty());
    QStringList texts;
    for (OutlineItem* item : reader.document().outline().items())
        texts.append(textOf(item));
    for (const QString& text : {QStringLiteral("top"), QStringLiteral("level 1"), QStringLiteral("level 3")})
        EXPECT_TRUE(texts.contains(text)) << text.toStdString();
}

// The readers that never open the document (the preview's, the multi-file find's) read a deep
// outline whole too: its tree nests deeper than values are read whole.
TEST(PackageDeepOutline, DeepChainsAreReadWholeWithoutOpeningThem)
{
    for (const int levels : {3000, 10000}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("deep.ziv2"));
        OutlinerDocument owner;
        saveChain(owner, path, levels, levels > 3000);
        const QStringList saved = chainTexts(owner);
        PackageReadReport report;
        const struct {
            const char* reader;
            Ref<Dictionary> read;
        } cases[] = {
            {"preview", readDocumentWithFilename(path)},
            {"search", readDocumentWithFileWrapperWIthPassword(packageWrapperAtPath(path), QString(), nullptr, &report)},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << levels << " levels, " << c.reader);
            ASSERT_TRUE(c.read);
            const Ref<Array> outline = c.read->arrayForKey(QStringLiteral("outline"));
            const Ref<Dictionary> items = c.read->dictionaryForKey(QStringLiteral("items"));
            ASSERT_TRUE(outline && items);
            Document document;
            document.itemsFromItemsDictionary(items);
            document.outlinesFromOutlineArray(outline);
            QStringList texts;
            for (OutlineItem* item = document.outline().topItem()->child(); item; item = item->child())
                texts.append(textOf(item));
            EXPECT_EQ(texts, saved);
        }
        EXPECT_TRUE(report.lostParts.empty());
    }
}
