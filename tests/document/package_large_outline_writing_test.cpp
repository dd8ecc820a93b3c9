// The outline and item files written straight from the model: the same archives as the values
// they stand for, and packages written before they were streamed still open and save.
#include "document/CustomCrypto.h"
#include "document/DocumentReader.h"
#include "document/PackageArchives.h"
#include "../toolbox/LogCapture.h"
#include "model/AttributedItem.h"
#include "model/CloneItem.h"
#include "model/ControllerItem.h"
#include "model/StoredOutlineNodes.h"
#include "platform/text/AttributedString.h"
#include "platform/values/ArchiveParts.h"
#include "platform/values/Archiver.h"
#include "storage_test_support.h"
#include "toolbox/Gzip.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <set>

#include <sys/stat.h>

using namespace ziv;
using namespace ziv::test;

namespace {

std::vector<std::pair<QString, const OutlineItem*>> byId(Outline& outline)
{
    std::vector<std::pair<QString, const OutlineItem*>> items;
    for (const OutlineItem* item : outline.registeredItems())
        items.emplace_back(QString::number(item->uniqueIdValue()), item);
    return items;
}

bool saveDocument(OutlinerDocument& owner, const QString& path, SaveOperation operation = SaveOperation::Save)
{
    return owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, operation, nullptr);
}

bool openDocument(OutlinerDocument& owner, const QString& path)
{
    return owner.readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, nullptr);
}

// A document of `count` items under its top item, without copied defaults, and the path of a
// package for it in a folder of its own.
struct FilledDocument {
    explicit FilledDocument(int count, const QString& name = QStringLiteral("large.ziv2"))
        : path(dir.filePath(name))
    {
        owner.setCopiedDefaults(Dictionary::create());
        items = fillDocument(owner, count);
    }
    Outline& outline() { return owner.document().outline(); }
    bool save(SaveOperation operation = SaveOperation::Save) { return saveDocument(owner, path, operation); }

    QTemporaryDir dir;
    QString path;
    OutlinerDocument owner;
    std::vector<OutlineItem*> items;
};

// Writes a package of `count` items at `path` as another document would have.
bool writePackage(const QString& path, int count, bool compress = false)
{
    OutlinerDocument writer;
    writer.setCopiedDefaults(Dictionary::create());
    fillDocument(writer, count);
    if (compress)
        writer.document().setAttribute(Value(true), kUseCompressionKey);
    return saveDocument(writer, path);
}

bool copyPackage(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    for (const QString& name : QDir(from).entryList(QDir::Files))
        if (!QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name)))
            return false;
    return true;
}

} // namespace

TEST(PackageStreamedArchives, SameAsArchivingTheBuiltValues)
{
    OutlinerDocument owner;
    std::vector<OutlineItem*> items = fillDocument(owner, 12);
    Document& document = owner.document();
    Outline& outline = document.outline();
    // Depth, an attribute item, a child under an attribute item's owner, and shared text runs.
    outline.moveItemAsChildOf(items[3], items[2], true);
    outline.moveItemAsChildOf(items[4], items[3], true);
    outline.moveItemAsAttributeOf(items[6], items[5], true);
    outline.moveItemAsChildOf(items[7], items[5], true);
    for (int i = 8; i < 12; ++i)
        items[size_t(i)]->setObject(AttributedString::create(QStringLiteral("styled %1").arg(i)), KeyValue, FieldText);
    outline.reconstructSerializedItemsIDs();

    EXPECT_EQ(archivedOutlineArray(outline.topItem()), archivedDataWithRootObject(outline.outlineArray()));
    EXPECT_EQ(unarchiveObjectWithData(archivedOutlineArray(nullptr)), Value(Array::create()));

    QString error;
    const Value items1 = unarchiveObjectWithData(archivedItemsDictionary(byId(outline)), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(items1, Value(outline.itemsDictionary()));
    // A dictionary held twice inside one item is still written twice rather than referred to by a
    // number the reader never assigned.
    const Ref<Dictionary> shared = Dictionary::create({{"k", 1}});
    items[0]->setObject(shared, QStringLiteral("a"), QStringLiteral("column_x"));
    items[0]->setObject(shared, QStringLiteral("b"), QStringLiteral("column_x"));
    EXPECT_EQ(unarchiveObjectWithData(archivedItemsDictionary(byId(outline))), Value(outline.itemsDictionary()));
    EXPECT_EQ(unarchiveObjectWithData(archivedItemsDictionary(outline.registeredItems())),
        Value(outline.itemsDictionary()));
    EXPECT_EQ(archivedOutlineArray(outline.topItem(), nullptr, 100000), archivedDataWithRootObject(outline.outlineArray()));
}

// The chain under the top item of a large outline is written in parts, read back as the one
// array of nodes it stands for.
TEST(PackageStreamedArchives, TheOutlineOfALargeOutlineReadsBackWhole)
{
    FilledDocument made(70000);
    Outline& outline = made.outline();
    const QByteArray parted = archivedOutlineArray(outline.topItem(), nullptr, outline.count());
    EXPECT_NE(parted, archivedDataWithRootObject(outline.outlineArray()));
    QString error;
    EXPECT_EQ(unarchiveObjectWithData(parted, &error), Value(outline.outlineArray())) << error.toStdString();
}

// Packages written by the writer that archived built values (kept under tests/data): they open,
// take an edit, save differentially and open again with every item.
TEST(PackageStreamedArchives, PackagesWrittenBeforeStillOpenAndSave)
{
    for (const char* name : {"plain.ziv2", "compressed.ziv2"}) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(copyPackage(QStringLiteral(ZIV_TEST_DATA "/older_packages/") + QString::fromLatin1(name), path));

        OutlinerDocument owner;
        owner.setCopiedDefaults(Dictionary::create());
        ASSERT_TRUE(openDocument(owner, path));
        Outline& outline = owner.document().outline();
        ASSERT_EQ(outline.count(), 40);
        int withText = 0;
        for (OutlineItem* item : outline.items())
            withText += !item->objectForKey(KeyValue, FieldText).as<AttributedString>()->string().isEmpty();
        EXPECT_EQ(withText, 40);

        OutlineItem* edited = outline.items()[17];
        edited->setObject(AttributedString::create(QStringLiteral("edited after opening")), KeyValue, FieldText);
        ASSERT_TRUE(saveDocument(owner, path));
        EXPECT_EQ(packageEntries(path).filter(QStringLiteral("items_")).size(), 1);

        OutlinerDocument again;
        ASSERT_TRUE(openDocument(again, path));
        EXPECT_EQ(again.document().outline().count(), 40);
        OutlineItem* read = again.document().outline().itemWithUniqueID(edited->uniqueIdValue());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->objectForKey(KeyValue, FieldText).as<AttributedString>()->string(),
            QStringLiteral("edited after opening"));
        EXPECT_EQ(Value(again.document().outline().outlineArray()), Value(outline.outlineArray()));
    }
}

// A whole save of a package that was opened writes the same bytes whatever the shape of the
// items in memory (their rarely set members, packed tables and runs): the files below are what
// the save wrote before those were made smaller, for the packages kept under tests/data.
TEST(PackageStreamedArchives, AWholeSaveOfAnOpenedPackageWritesTheBytesItAlwaysWrote)
{
    struct Expected {
        const char* package;
        const char* file;
        const char* sha256;
    };
    const Expected expected[] = {
        {"plain.ziv2", "items", "36b46e4129266436b1b0a61d18828f819ad37f531ef69e5e5c0034a365f21a04"},
        {"plain.ziv2", "outline", "28371d6ebc364669b602183419d0acc8c6729ea0dec524187b8f9d4b4a742503"},
        {"compressed.ziv2", "items.cmp", "bd61d301eafd2f76d73b3706c25a8f5b45abe78f433744fa2ac21a2fa1b4f3e7"},
        {"compressed.ziv2", "outline.cmp", "b2e6081403474d6b50c40288caea0df63af8c635fef38312876f644a0f06d87a"},
    };
    QTemporaryDir dir;
    for (const char* name : {"plain.ziv2", "compressed.ziv2"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(copyPackage(QStringLiteral(ZIV_TEST_DATA "/older_packages/") + QString::fromLatin1(name), path));
        OutlinerDocument owner;
        owner.setCopiedDefaults(Dictionary::create());
        ASSERT_TRUE(openDocument(owner, path));
        owner.document().outline().markAllItemsAsModified();
        ASSERT_TRUE(saveDocument(owner, path));
    }
    for (const Expected& file : expected) {
        SCOPED_TRACE(std::string(file.package) + "/" + file.file);
        QFile written(QDir(dir.filePath(QString::fromLatin1(file.package))).filePath(QString::fromLatin1(file.file)));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(QCryptographicHash::hash(written.readAll(), QCryptographicHash::Sha256).toHex().toStdString(),
            std::string(file.sha256));
    }
}

// The outline file of a save is kept for the next one while no link or id has changed; every kind
// of change of the tree or of an id between two saves must still reach the file.
TEST(PackageStreamedArchives, EveryChangeOfTheTreeReachesTheNextOutlineFile)
{
    FilledDocument made(30, QStringLiteral("tree.ziv2"));
    const std::vector<OutlineItem*>& items = made.items;
    Outline& outline = made.outline();
    ASSERT_TRUE(made.save());

    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"text only", [&] { setText(items[1], QStringLiteral("edited")); }},
        {"child", [&] { outline.moveItemAsChildOf(items[4], items[3], true); }},
        {"attribute", [&] { outline.moveItemAsAttributeOf(items[6], items[5], true); }},
        {"upper", [&] { outline.moveItemAsUpperOf(items[9], items[2], true); }},
        {"lower", [&] { outline.moveItemAsLowerOf(items[2], items[12], true); }},
        {"swap", [&] { outline.swapSibling(items[13], items[14], true); }},
        {"removed", [&] {
             items[20]->unlinkItem();
             outline.removeItem(items[20], true, true);
         }},
        {"id", [&] { items[21]->setObject(Value::unsignedInteger(777), KeyUniqueId, FieldItem); }},
        {"nothing", [] {}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        outline.reconstructSerializedItemsIDs();
        ASSERT_TRUE(made.save());
        QFile file(QDir(made.path).filePath(QStringLiteral("outline")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), archivedDataWithRootObject(outline.outlineArray()));
    }
}

// An item file of several compression blocks (and several parts) is compressed while it is archived, with and without
// the cipher: it holds exactly the archive, one gzip member, and damage anywhere is refused.
TEST(PackageStreamedArchives, ItemFilesCompressedWhileArchivedHoldTheArchive)
{
    for (const bool encrypt : {false, true}) {
        SCOPED_TRACE(encrypt ? "enciphered" : "in the clear");
        ScriptedPrompt prompt;
        prompt.saveAnswer = PasswordPrompt::SaveEntries {QStringLiteral("pw"), QStringLiteral("pw")};
        // About 3 MB of archive: several blocks.
        FilledDocument made(36000);
        OutlinerDocument& owner = made.owner;
        owner.setPasswordPrompt(&prompt);
        Outline& outline = made.outline();
        owner.document().setAttribute(Value(true), kUseCompressionKey);
        owner.document().setAttribute(Value(encrypt), kUseEncryptionKey);
        ASSERT_TRUE(made.save());

        const QString extension = encrypt ? QStringLiteral("cpe") : QStringLiteral("cmp");
        QFile file(QDir(made.path).filePath(QStringLiteral("items.") + extension));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        const QByteArray archive = archivedItemsDictionary(outline.registeredItems());
        ASSERT_GT(archive.size(), 2 * kGzipBlockLength);
        // So many items are written in parts, which read back as the one dictionary of them all.
        EXPECT_EQ(unarchiveObjectWithData(archive), Value(outline.itemsDictionary()));
        const QString key = owner.document().attributes()->stringForKey(kPasswordDigestKey);
        const QByteArray inflated = uncompressedDataWithData(stored).value_or(QByteArray());
        EXPECT_EQ(encrypt ? decryptDataWithKey(inflated, key) : inflated, archive);

        ScriptedPrompt reader;
        reader.openAnswers = {QStringLiteral("pw")};
        OutlinerDocument again;
        again.setPasswordPrompt(&reader);
        ASSERT_TRUE(openDocument(again, made.path));
        EXPECT_EQ(textsOf(again), textsOf(owner));

        ziv::test::LogCapture log;
        for (qsizetype at : {stored.size() / 3, stored.size() / 2, stored.size() - 5}) {
            QByteArray damaged = stored;
            damaged[at] = char(damaged[at] ^ 0x21);
            EXPECT_EQ(decodePackageDataFile(damaged, extension, key).failure, DecodedDataFile::Failure::Uncompress)
                << at;
        }
    }
}

// The parts of a large item file are written side by side: the file is the parts, each written
// alone, in the order of the items, whatever the batches and workers.
TEST(PackageStreamedArchives, ItemPartsWrittenSideBySideAreThePartsInOrder)
{
    FilledDocument made(70000);
    const std::vector<OutlineItem*>& items = made.items;
    const size_t perPart = 4096;
    ArchiveWriter expected;
    expected.beginDictionaryParts(qsizetype((items.size() + perPart - 1) / perPart));
    for (size_t from = 0; from < items.size(); from += perPart) {
        const size_t end = std::min(items.size(), from + perPart);
        ArchiveWriter part = ArchiveWriter::partWriter();
        part.beginDictionary(qsizetype(end - from));
        for (size_t i = from; i < end; ++i) {
            part.encodeKey(QString::number(items[i]->uniqueIdValue()), false);
            items[i]->encodeItemDictionary(part);
        }
        part.end();
        expected.encodePart(part);
    }
    expected.end();
    ASSERT_TRUE(expected.ok());
    const QByteArray archive = expected.takeData();
    EXPECT_EQ(archivedItemsDictionary(items), archive);

    // A whole save in the clear writes the file as it archives it: the same bytes.
    ASSERT_TRUE(made.save());
    QFile file(QDir(made.path).filePath(QStringLiteral("items")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), archivedItemsDictionary(made.outline().registeredItems()));
}

namespace {

std::uint64_t inodeOf(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? std::uint64_t(info.st_ino) : 0;
}

// The outline file of the package, decoded to its archive.
QByteArray storedOutlineArchive(const QString& package, bool compress)
{
    QFile file(QDir(package).filePath(compress ? QStringLiteral("outline.cmp") : QStringLiteral("outline")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return compress ? uncompressedDataWithData(bytes).value_or(QByteArray()) : bytes;
}

} // namespace

// A save after opening shares the package's outline file while the tree is as it was read, and
// writes it anew after any change of the tree, of the file on disk, or when the file read is not
// what the tree archives to.
TEST(PackageStreamedArchives, TheOutlineFileReadIsSharedUntilTheTreeChanges)
{
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shared.ziv2"));
        const QString outlineName = compress ? QStringLiteral("outline.cmp") : QStringLiteral("outline");
        const QString outlinePath = QDir(path).filePath(outlineName);
        ASSERT_TRUE(writePackage(path, 30, compress));
        OutlinerDocument owner;
        owner.setCopiedDefaults(Dictionary::create());
        ASSERT_TRUE(openDocument(owner, path));
        Outline& outline = owner.document().outline();
        const std::vector<OutlineItem*> items = outline.items();
        auto save = [&] { return saveDocument(owner, path); };
        auto expectCurrent = [&] {
            EXPECT_EQ(storedOutlineArchive(path, compress), archivedDataWithRootObject(outline.outlineArray()));
        };

        const std::uint64_t opened = inodeOf(outlinePath);
        setText(items[3], QStringLiteral("first edit"));
        ASSERT_TRUE(save());
        EXPECT_EQ(inodeOf(outlinePath), opened);
        setText(items[4], QStringLiteral("second edit"));
        ASSERT_TRUE(save());
        EXPECT_EQ(inodeOf(outlinePath), opened);
        expectCurrent();

        outline.moveItemAsChildOf(items[6], items[5], true);
        outline.reconstructSerializedItemsIDs();
        ASSERT_TRUE(save());
        const std::uint64_t moved = inodeOf(outlinePath);
        EXPECT_NE(moved, opened);
        expectCurrent();
        setText(items[7], QStringLiteral("third edit"));
        ASSERT_TRUE(save());
        EXPECT_EQ(inodeOf(outlinePath), moved);

        // Replaced behind the document's back, by the same bytes even: not the file it knows.
        const QByteArray bytes = [&] {
            QFile file(outlinePath);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        ASSERT_TRUE(QFile::remove(outlinePath));
        QFile replacement(outlinePath);
        ASSERT_TRUE(replacement.open(QIODevice::WriteOnly));
        replacement.write(bytes);
        replacement.close();
        const std::uint64_t replaced = inodeOf(outlinePath);
        setText(items[8], QStringLiteral("fourth edit"));
        ASSERT_TRUE(save());
        EXPECT_NE(inodeOf(outlinePath), replaced);
        expectCurrent();

        OutlinerDocument again;
        ASSERT_TRUE(openDocument(again, path));
        EXPECT_EQ(textsOf(again), textsOf(owner));
    }
}

// Opening compares the file read with the tree later: when the window has shown its first rows,
// or first thing in a save. Whichever comes first, the save shares the file exactly while the tree
// is what the file holds.
TEST(PackageStreamedArchives, TheOutlineFileReadIsComparedLaterAndStillSharedOnlyWhileTheTreeIsTheSame)
{
    struct Case {
        const char* name;
        bool compareBeforeChange, moveItem, compareAfterChange, shared;
    };
    const Case cases[] = {
        {"compared in the save", false, false, false, true},
        {"compared before the save", true, false, false, true},
        {"tree changed, then compared", false, true, true, false},
        {"compared, then the tree changed", true, true, false, false},
        {"tree changed, compared in the save", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("later.ziv2"));
        const QString outlinePath = QDir(path).filePath(QStringLiteral("outline"));
        ASSERT_TRUE(writePackage(path, 20));
        OutlinerDocument owner;
        owner.setCopiedDefaults(Dictionary::create());
        ASSERT_TRUE(openDocument(owner, path));
        EXPECT_FALSE(owner.isOpenedOutlineFileCompared());
        Outline& outline = owner.document().outline();
        const std::vector<OutlineItem*> items = outline.items();
        const std::uint64_t opened = inodeOf(outlinePath);
        if (c.compareBeforeChange)
            owner.compareOpenedOutlineFile();
        setText(items[2], QStringLiteral("edited"));
        if (c.moveItem) {
            outline.moveItemAsChildOf(items[6], items[5], true);
            outline.reconstructSerializedItemsIDs();
        }
        if (c.compareAfterChange)
            owner.compareOpenedOutlineFile();
        ASSERT_TRUE(saveDocument(owner, path));
        EXPECT_TRUE(owner.isOpenedOutlineFileCompared());
        EXPECT_EQ(inodeOf(outlinePath) == opened, c.shared);
        EXPECT_EQ(storedOutlineArchive(path, false), archivedDataWithRootObject(outline.outlineArray()));
    }
}

TEST(PackageStreamedArchives, AnOutlineFileUnlikeTheTreeReadIsWrittenAnew)
{
    FilledDocument written(10, QStringLiteral("unlike.ziv2"));
    const QString& path = written.path;
    {
        ASSERT_TRUE(written.save());
        // A key the reader passes over: the tree read archives without it.
        const Ref<Array> nodes = written.outline().outlineArray();
        Ref<Dictionary> top = nodes->objectAtIndex(0).toDictionary()->mutableCopy();
        top->setObject(Value(1), QStringLiteral("unknown"));
        nodes->replaceObjectAtIndex(0, Value(top));
        QFile file(QDir(path).filePath(QStringLiteral("outline")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(archivedDataWithRootObject(nodes));
    }
    OutlinerDocument owner;
    owner.setCopiedDefaults(Dictionary::create());
    ASSERT_TRUE(openDocument(owner, path));
    setText(owner.document().outline().items()[2], QStringLiteral("edited"));
    ASSERT_TRUE(saveDocument(owner, path));
    EXPECT_EQ(storedOutlineArchive(path, false), archivedDataWithRootObject(owner.document().outline().outlineArray()));
}

// A package large enough that its items are made and its nodes kept compact while it decodes
// opens to the same tree, with attribute items, deep levels and clones across parts, also when it
// replaces the contents of an open document.
TEST(PackageStreamedArchives, ALargePackageOpensToTheTreeItWasSavedWith)
{
    FilledDocument made(70000);
    const std::vector<OutlineItem*>& items = made.items;
    Outline& outline = made.outline();
    for (size_t at : {size_t(10), size_t(4095), size_t(65530), size_t(69990)}) {
        outline.moveItemAsChildOf(items[at + 1], items[at], true);
        outline.moveItemAsChildOf(items[at + 2], items[at + 1], true);
        outline.moveItemAsAttributeOf(items[at + 3], items[at], true);
        outline.moveItemAsChildOf(items[at + 4], items[at + 3], true);
    }
    auto* first = dynamic_cast<CloneItem*>(items[100]);
    auto* second = dynamic_cast<CloneItem*>(items[66000]);
    ASSERT_TRUE(first && second);
    first->registerNewCloneToClones(second);
    outline.reconstructSerializedItemsIDs();
    ASSERT_TRUE(made.save());

    OutlinerDocument again;
    ASSERT_TRUE(openDocument(again, made.path));
    // Read once more into the same document: a revert, which replaces the outline the items of the
    // first reading were made beside.
    ASSERT_TRUE(openDocument(again, made.path));
    Outline& read = again.document().outline();
    EXPECT_EQ(Value(read.outlineArray()), Value(outline.outlineArray()));
    EXPECT_EQ(textsOf(again), textsOf(made.owner));
    for (OutlineItem* item : read.items())
        ASSERT_EQ(item->outline(), &read);
    for (const OutlineItem* original : {items[100], items[66000]}) {
        auto* clone = dynamic_cast<CloneItem*>(read.itemWithUniqueID(original->uniqueIdValue()));
        ASSERT_TRUE(clone);
        EXPECT_TRUE(clone->isClone());
        ASSERT_TRUE(clone->cloneItemPointers());
        EXPECT_EQ(clone->cloneItemPointers()->count(), 2);
    }
}

namespace {

// The item dictionary an item stands for as the package writes it.
QByteArray archivedItemDictionary(const Item& item)
{
    ArchiveWriter writer = ArchiveWriter::partWriter();
    item.encodeItemDictionary(writer);
    return writer.takeData();
}

// The items a package reading answered, joined where they came in parts (the parts are used up).
Ref<Dictionary> itemsRead(const Ref<Dictionary>& package)
{
    Ref<Dictionary> items = package->dictionaryForKey(QStringLiteral("items"));
    if (const Ref<Array> parts = package->arrayForKey(kPackageItemPartsKey)) {
        EXPECT_TRUE(items->isEmpty());
        std::vector<Ref<Dictionary>> given;
        for (const Value& part : *parts)
            given.push_back(part.toDictionary());
        joinDictionaryParts(*items, given);
    }
    return items;
}

} // namespace

// Opening makes most items of a large package straight from their fields' entries, without their
// dictionaries: each is the item its dictionary would make, and the items whose dictionaries hold
// what the item classes take out of them, or dictionaries met more than once, are made of their
// dictionaries as before.
TEST(PackageStreamedArchives, ItemsMadeOfTheirFieldsEntriesAreThoseOfTheirDictionaries)
{
    FilledDocument made(9000, QStringLiteral("entries.ziv2"));
    const QString& path = made.path;
    const std::vector<OutlineItem*>& items = made.items;
    auto* first = dynamic_cast<CloneItem*>(items[5]);
    auto* second = dynamic_cast<CloneItem*>(items[6000]);
    ASSERT_TRUE(first && second);
    first->registerNewCloneToClones(second);
    items[7]->setObject(Value(true), KeyClone, FieldItem);
    items[8]->itemRawDictionary()->setObject(Dictionary::create({{FieldText, Dictionary::create()}}), KeyStyleSheetArrayCache);
    const Ref<Dictionary> sharedValue = Dictionary::create({{"k", 1}});
    items[9]->setObject(sharedValue, QStringLiteral("a"), QStringLiteral("column_x"));
    items[10]->setObject(sharedValue, QStringLiteral("a"), QStringLiteral("column_x"));
    // A field dictionary held by two items of the same part, and one of another part.
    const Ref<Dictionary> sharedField = Dictionary::create({{"k", 2}});
    for (size_t at : {size_t(4200), size_t(4300)})
        items[at]->itemRawDictionary()->setObject(sharedField, QStringLiteral("column_y"));
    items[8300]->itemRawDictionary()->setObject(Dictionary::create(), QStringLiteral("column_empty"));
    items[8301]->itemRawDictionary()->setObject(Value(7), QStringLiteral("odd"));
    const Ref<Dictionary> frozenField = Dictionary::create({{"k", 3}});
    frozenField->setMutable(false);
    items[8302]->itemRawDictionary()->setObject(frozenField, QStringLiteral("column_z"));
    Outline& outline = made.outline();
    outline.reconstructSerializedItemsIDs();
    ASSERT_TRUE(made.save());

    OutlinerDocument reader;
    Document& document = reader.document();
    const StoredItemMaker maker = [&](Ref<Dictionary>&& fields) {
        return Value(Ref<Object>(document.itemFromStoredDictionary(std::move(fields))));
    };
    // The items of a part read again are made twice, of entries and then of dictionaries.
    std::mutex lock;
    std::set<std::uint64_t> madeOfEntries, madeOfDictionaries;
    const StoredEntriesItemMaker entriesMaker = [&](std::vector<ArchiveFieldEntry>& fields) {
        const Ref<OutlineItem> item = document.itemFromStoredEntries(fields);
        if (!item)
            return Value();
        std::lock_guard<std::mutex> locked(lock);
        madeOfEntries.insert(item->uniqueIdValue());
        return Value(Ref<Object>(item));
    };
    const StoredItemMaker countingMaker = [&](Ref<Dictionary>&& fields) {
        const Ref<OutlineItem> item = document.itemFromStoredDictionary(std::move(fields));
        std::lock_guard<std::mutex> locked(lock);
        madeOfDictionaries.insert(item->uniqueIdValue());
        return Value(Ref<Object>(item));
    };
    const Ref<Dictionary> usualPackage
        = readDocumentWithFileWrapperWIthPassword(packageWrapperAtPath(path), {}, nullptr, nullptr, maker);
    const Ref<Dictionary> readPackage = readDocumentWithFileWrapperWIthPassword(
        packageWrapperAtPath(path), {}, nullptr, nullptr, countingMaker, entriesMaker);
    ASSERT_TRUE(usualPackage && readPackage);
    const Ref<Dictionary> usual = itemsRead(usualPackage);
    const Ref<Dictionary> read = itemsRead(readPackage);
    ASSERT_TRUE(usual && read);
    ASSERT_EQ(read->allKeys(), usual->allKeys());
    // The part with the shared field dictionary is made of dictionaries, and so are the items
    // the entries are refused for.
    int items_ = 0, ofEntries = 0;
    for (std::uint64_t id : madeOfEntries)
        ofEntries += !madeOfDictionaries.count(id);
    EXPECT_EQ(ofEntries, 9001 - 4096 - 6);
    usual->forEach([&](const QString& key, const Value& expected) {
        SCOPED_TRACE(key.toStdString());
        const Value got = read->objectForKey(key);
        const auto* made = dynamic_cast<const CloneItem*>(got.toObjectPointer());
        const auto* madeBefore = dynamic_cast<const CloneItem*>(expected.toObjectPointer());
        ASSERT_EQ(made != nullptr, madeBefore != nullptr);
        if (!made) {
            EXPECT_EQ(got, expected);
            return;
        }
        ++items_;
        EXPECT_EQ(archivedItemDictionary(*made), archivedItemDictionary(*madeBefore));
        EXPECT_TRUE(made->uniqueId().isIdenticalTo(madeBefore->uniqueId()));
        EXPECT_EQ(made->isClone(), madeBefore->isClone());
        EXPECT_EQ(made->isCloned(), madeBefore->isCloned());
        EXPECT_EQ(made->stylesheetArrayCache() != nullptr, madeBefore->stylesheetArrayCache() != nullptr);
        EXPECT_EQ(Value(made->copyOfItemDictionary()), Value(madeBefore->copyOfItemDictionary()));
    });
    EXPECT_GT(items_, 9000 - 10);

    OutlinerDocument again;
    ASSERT_TRUE(openDocument(again, path));
    EXPECT_EQ(textsOf(again), textsOf(made.owner));
    EXPECT_EQ(again.document().outline().count(), outline.count());
}

namespace {

// One item file written from the given keys and items (keys may repeat), in place of the package's.
void replaceItemFile(const QString& path, const std::vector<std::pair<QString, const OutlineItem*>>& entries)
{
    const QString file = QDir(path).filePath(QStringLiteral("items"));
    ASSERT_TRUE(QFile::exists(file));
    QString error;
    const QByteArray bytes = archivedItemsDictionary(entries, &error);
    ASSERT_TRUE(error.isEmpty() && !bytes.isEmpty()) << error.toStdString();
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

} // namespace

// Opening takes a large item file's items part by part, checked against the tree where they lie,
// without joining the parts: the same items in the same order, cleaned alike and logged alike, as
// the joined file read without making items gives. A key given in two parts cannot be checked part
// by part: those parts are joined first, as reading would have.
TEST(PackageStreamedArchives, ItemsTakenPartByPartAreThoseOfTheJoinedFile)
{
    FilledDocument made(9000); // three parts of 4096
    OutlinerDocument& owner = made.owner;
    const std::vector<OutlineItem*>& items = made.items;
    const FilledDocument stranger(4);
    const std::vector<OutlineItem*>& outside = stranger.items;
    const std::uint64_t outsideId = outside[0]->uniqueIdValue();
    // Fields of a column the document does not have, and clones of items inside and outside the
    // tree (those items stay dictionaries until the whole tree is known).
    items[20]->setObject(Value(QStringLiteral("gone")), KeyValue, QStringLiteral("column_gone"));
    items[5000]->setObject(Value(QStringLiteral("gone")), KeyValue, QStringLiteral("column_gone"));
    const auto clonePointer = [](std::uint64_t id) { return Dictionary::create({{"ID", Value::unsignedInteger(id)}}); };
    ASSERT_TRUE(items[30]->itemRawDictionary()->dictionaryForKey(FieldItem));
    items[30]->itemRawDictionary()->dictionaryForKey(FieldItem)->setObject(
        Array::create({clonePointer(items[31]->uniqueIdValue()), clonePointer(outsideId)}), QStringLiteral("clones"));
    items[8500]->itemRawDictionary()->dictionaryForKey(FieldItem)->setObject(
        Array::create({clonePointer(outsideId)}), QStringLiteral("clones"));

    using Entries = std::vector<std::pair<QString, const OutlineItem*>>;
    auto keyOf = [](const OutlineItem* item) { return QString::number(item->uniqueIdValue()); };
    auto allOf = [&](std::vector<OutlineItem*> list) {
        Entries entries;
        entries.emplace_back(keyOf(owner.document().outline().topItem()), owner.document().outline().topItem());
        for (const OutlineItem* item : list)
            entries.emplace_back(keyOf(item), item);
        return entries;
    };
    struct Case {
        const char* name;
        std::function<Entries()> entries;
        bool inParts;
        bool keysAreIds; // else items open under ids other than their keys
    };
    const Case cases[] = {
        {"the saved items", [&] { return allOf(items); }, true, true},
        {"items outside the tree, one of them in two parts",
            [&] {
                Entries entries = allOf(items);
                entries.insert(entries.begin() + 100, {keyOf(outside[0]), outside[0]});
                entries.insert(entries.begin() + 5000, {keyOf(outside[1]), outside[1]});
                entries.insert(entries.begin() + 8000, {keyOf(outside[0]), outside[2]});
                return entries;
            },
            true, true},
        {"an item of the tree keyed in two parts",
            [&] {
                Entries entries = allOf(items);
                entries.insert(entries.begin() + 6000, {keyOf(items[10]), items[11]});
                return entries;
            },
            false, false},
        {"an item of the tree keyed twice in one part",
            [&] {
                Entries entries = allOf(items);
                entries.insert(entries.begin() + 50, {keyOf(items[10]), items[12]});
                return entries;
            },
            false, false}, // the part reads its keys as texts once it drops the repeat
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QString path = made.dir.filePath(QStringLiteral("%1.ziv2").arg(&test - cases));
        ASSERT_TRUE(saveDocument(owner, path, SaveOperation::SaveTo));
        replaceItemFile(path, test.entries());

        OutlinerDocument reader;
        Document& document = reader.document();
        const StoredItemMaker maker = [&](Ref<Dictionary>&& fields) {
            return Value(Ref<Object>(document.itemFromStoredDictionary(std::move(fields))));
        };
        const StoredEntriesItemMaker entriesMaker = [&](std::vector<ArchiveFieldEntry>& fields) {
            const Ref<OutlineItem> item = document.itemFromStoredEntries(fields);
            return item ? Value(Ref<Object>(item)) : Value();
        };
        // What the cleaning logs, without the times the lines start with.
        LogLines joinedLog;
        auto cleaningLines = [&] {
            QStringList lines;
            for (const QString& line : joinedLog.lines)
                if (line.contains(u"*** remove"))
                    lines.append(line.mid(line.indexOf(u"*** remove")));
            joinedLog.lines.clear();
            return lines;
        };
        const Ref<Dictionary> joinedPackage = readDocumentWithFileWrapperWIthPassword(packageWrapperAtPath(path), {});
        const QStringList joinedLines = cleaningLines();
        const Ref<Dictionary> package = readDocumentWithFileWrapperWIthPassword(
            packageWrapperAtPath(path), {}, nullptr, nullptr, maker, entriesMaker);
        ASSERT_TRUE(joinedPackage && package);
        EXPECT_EQ(package->containsKey(kPackageItemPartsKey), test.inParts);
        EXPECT_FALSE(joinedPackage->containsKey(kPackageItemPartsKey));
        EXPECT_EQ(cleaningLines(), joinedLines);
        EXPECT_TRUE(joinedLines.contains(QStringLiteral("*** remove unlinked clones: 2")));
        // The key in two parts counts once.
        EXPECT_EQ(joinedLines.contains(QStringLiteral("*** remove unexisting item dictionary: 2")), &test == cases + 1)
            << joinedLines.join(u'\n').toStdString();
        const Ref<Dictionary> joined = itemsRead(joinedPackage);
        const Ref<Dictionary> read = itemsRead(package);
        ASSERT_EQ(read->allKeys(), joined->allKeys());
        joined->forEach([&](const QString& key, const Value& expected) {
            const Value got = read->objectForKey(key);
            const Ref<Dictionary> fields = got.toDictionary();
            const Ref<Item> made = got.as<Item>();
            ASSERT_TRUE(fields || made) << key.toStdString();
            const Ref<Item> madeOfJoined = document.itemFromStoredDictionary(expected.toDictionary()->mutableCopy());
            const Ref<Item> madeOfRead = made ? made : document.itemFromStoredDictionary(fields->mutableCopy());
            ASSERT_EQ(archivedItemDictionary(*madeOfRead), archivedItemDictionary(*madeOfJoined)) << key.toStdString();
        });

        // Opened, the document holds the tree's items once each, in the file's order.
        if (!test.keysAreIds)
            continue;
        OutlinerDocument opened;
        ASSERT_TRUE(openDocument(opened, path));
        QStringList registered;
        for (const OutlineItem* item : opened.document().outline().registeredItems())
            registered.append(QString::number(item->uniqueIdValue()));
        EXPECT_EQ(registered, joined->allKeys());
        EXPECT_EQ(opened.document().outline().count(), 9001);
    }
}

// Opening reads the parts of a large outline file straight into blocks of nodes: the document
// opened is the one read through the node dictionaries, and every part is taken that way.
TEST(PackageStreamedArchives, ALargeOutlineOpensAlikeReadStraightOrThroughDictionaries)
{
    struct RouteRestored {
        ~RouteRestored() { stored_outline_decoding::quickRoute.set(true); }
    } restored;
    FilledDocument made(70000);
    const QString& path = made.path;
    const std::vector<OutlineItem*>& items = made.items;
    Outline& outline = made.outline();
    // Children, grandchildren and attribute items (with children of their own) in every part.
    for (size_t i = 10; i + 3 < items.size(); i += 97) {
        outline.moveItemAsChildOf(items[i + 1], items[i], true);
        outline.moveItemAsChildOf(items[i + 2], items[i + 1], true);
        outline.moveItemAsAttributeOf(items[i + 3], items[i], true);
    }
    outline.reconstructSerializedItemsIDs();
    ASSERT_TRUE(made.save());
    const Value expectedTree(outline.outlineArray());

    // Every part of the file is taken by the straight route.
    QFile file(QDir(path).filePath(QStringLiteral("outline")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::atomic<int> parts {0}, taken {0};
    const ArchivePartDecoder counting = [&](ArchiveReader& reader) {
        ++parts;
        const Ref<StoredOutlineNodes> nodes = StoredOutlineNodes::decode(reader);
        taken += nodes ? 1 : 0;
        return nodes ? Value(Array::create({Value(Ref<Object>(nodes))})) : Value();
    };
    QString error;
    const Ref<Array> straight
        = unarchiveObjectTransformingParts(file.readAll(), false, {}, &error, {}, counting).toArray();
    ASSERT_TRUE(straight) << error.toStdString();
    EXPECT_GT(parts.load(), 1);
    EXPECT_EQ(taken.load(), parts.load());

    std::optional<Value> itemsRead;
    for (const bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "straight" : "through dictionaries");
        stored_outline_decoding::quickRoute.set(quick);
        OutlinerDocument opened;
        opened.setCopiedDefaults(Dictionary::create());
        ASSERT_TRUE(openDocument(opened, path));
        Outline& read = opened.document().outline();
        EXPECT_EQ(read.count(), outline.count());
        EXPECT_EQ(read.registeredCount(), outline.registeredCount());
        EXPECT_EQ(Value(read.outlineArray()), expectedTree);
        // Both routes give the items the same fields.
        const Value readItems(read.itemsDictionary());
        if (itemsRead)
            EXPECT_EQ(readItems, *itemsRead);
        itemsRead = readItems;
        EXPECT_EQ(read.maxLevel(), outline.maxLevel());
        for (int level = 0; level <= int(outline.maxLevel()); ++level)
            EXPECT_EQ(read.countForLevel(level), outline.countForLevel(level));
    }
}

namespace {

// An outline whose chains reach both sides of the size from which a chain is written in parts:
// `flat` items under the top, then A, B holding `nested` children, and C whose second child
// holds `deep` children (only chains after a first sibling may be cut, at any depth).
struct PartsRouteShape {
    const char* name;
    int flat;
    int nested;
    int deep;
};

class PartsRouteOutline : public FilledDocument {
public:
    explicit PartsRouteOutline(const PartsRouteShape& shape)
        : FilledDocument(shape.flat)
    {
        OutlineItem* top = outline().topItem();
        OutlineItem* a = add(top);
        OutlineItem* b = add(top);
        OutlineItem* c = add(top);
        (void)a;
        addChain(b, shape.nested);
        add(c);
        addChain(add(c), shape.deep);
        outline().reconstructSerializedItemsIDs();
    }

private:
    // A new last child of `parent`.
    OutlineItem* add(OutlineItem* parent)
    {
        Ref<OutlineItem> item = owner.document().newItem();
        item->configureWithDictionary(nullptr);
        if (OutlineItem* last = parent->bottomChild())
            last->insertLowerItem(item.get());
        else
            parent->insertChildItem(item.get());
        outline().addItem(item.get(), false, true);
        return item.get();
    }

    void addChain(OutlineItem* parent, int count)
    {
        for (int i = 0; i < count; ++i)
            add(parent);
    }
};

// The archive answered with a sink: the pieces handed to it, then the rest.
QByteArray outlineArchiveThroughSink(Outline& outline, QString* error)
{
    QByteArray whole;
    const QByteArray rest = archivedOutlineArray(
        outline.topItem(), error, outline.count(), [&](const QByteArray& piece) { whole += piece; });
    return rest.isEmpty() ? QByteArray() : whole + rest;
}

struct PlainPartsRoute {
    PlainPartsRoute() { package_parts::quickRoute.set(false); }
    ~PlainPartsRoute() { package_parts::quickRoute.set(true); }
};

} // namespace

// Parts made side by side and handed on as each is ready give the bytes written one after
// another: the outline file with chains just at and just over the size that cuts them, at the top
// and deep in the tree, with and without a sink, and the item file in one part, two, and more
// parts than are made ahead.
TEST(PackageStreamedArchives, PartsMadeSideBySideAreThoseWrittenInTurn)
{
    const PartsRouteShape shapes[] = {
        {"small", 100, 10, 10},
        {"nested chain at the size", 10, 65536, 10},
        {"nested chain over the size", 10, 65537, 10},
        {"deep chain at the size", 10, 10, 65536},
        {"deep chain over the size", 10, 10, 65537},
    };
    for (const PartsRouteShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        PartsRouteOutline made(shape);
        Outline& outline = made.outline();
        ASSERT_TRUE(package_parts::quickRoute());
        QString quickError, quickSinkError;
        const QByteArray quick = archivedOutlineArray(outline.topItem(), &quickError, outline.count());
        const QByteArray quickSink = outlineArchiveThroughSink(outline, &quickSinkError);
        QByteArray plain;
        {
            PlainPartsRoute route;
            plain = archivedOutlineArray(outline.topItem(), nullptr, outline.count());
        }
        ASSERT_FALSE(plain.isEmpty());
        EXPECT_TRUE(quickError.isEmpty() && quickSinkError.isEmpty()) << quickError.toStdString();
        EXPECT_TRUE(quick == plain);
        EXPECT_TRUE(quickSink == plain);
        EXPECT_EQ(unarchiveObjectWithData(plain), Value(made.outline().outlineArray()));
    }

    const FilledDocument made(41000);
    const std::vector<OutlineItem*>& all = made.items;
    for (size_t count : {size_t(4096), size_t(4097), all.size()}) {
        SCOPED_TRACE(count);
        const std::vector<OutlineItem*> items(all.begin(), all.begin() + qsizetype(count));
        QByteArray sunk;
        const QByteArray quick = archivedItemsDictionary(items);
        const QByteArray rest = archivedItemsDictionary(items, nullptr, [&](const QByteArray& piece) { sunk += piece; });
        QByteArray plain;
        {
            PlainPartsRoute route;
            plain = archivedItemsDictionary(items);
        }
        ASSERT_FALSE(plain.isEmpty());
        EXPECT_TRUE(quick == plain);
        EXPECT_TRUE(sunk + rest == plain);
    }
}

// A part that cannot be archived (a family nested deeper than archives go) fails the whole file
// on either route, with the part's reason.
TEST(PackageStreamedArchives, APartThatFailsFailsTheFileOnBothRoutes)
{
    PartsRouteOutline made({"flat", 70000, 0, 0});
    Outline& outline = made.outline();
    // A chain of first children deeper than a package holds, under an item of the second part.
    OutlineItem* parent = outline.topItem()->bottomChild();
    for (int i = 0; i < kArchiveOutlineLevels + 10; ++i) {
        Ref<OutlineItem> item = made.owner.document().newItem();
        item->configureWithDictionary(nullptr);
        parent->insertChildItem(item.get());
        outline.addItem(item.get(), false, true);
        parent = item.get();
    }
    outline.reconstructSerializedItemsIDs();
    for (bool quick : {true, false}) {
        SCOPED_TRACE(quick);
        package_parts::quickRoute.set(quick);
        QString error;
        EXPECT_TRUE(archivedOutlineArray(outline.topItem(), &error, outline.count()).isEmpty());
        EXPECT_EQ(error, QStringLiteral("The outline is nested more than %1 levels deep.").arg(kArchiveOutlineLevels));
    }
    package_parts::quickRoute.set(true);
}

// A whole save of a large outline leaves no item listed for the next save, and an edit after it
// lists the item, though it was listed before the save and the list took entries from elsewhere.
TEST(PackageStreamedArchives, AWholeSaveOfALargeOutlineEmptiesTheListOfModifiedItems)
{
    FilledDocument made(70000);
    const std::vector<OutlineItem*>& items = made.items;
    Outline& outline = made.outline();
    setText(items[123], QStringLiteral("edited before"));
    const std::uint64_t changesOfTheListAtTheEdit = outline.modifiedItems()->changeCount();
    outline.markAllItemsAsModified();
    ASSERT_GT(outline.modifiedItems()->count(), 70000);
    ASSERT_TRUE(made.save());
    EXPECT_TRUE(outline.modifiedItems()->isEmpty());
    // As a copy's save puts back the list it kept, as many changes as the list had seen then.
    int elsewhere = 0;
    while (outline.modifiedItems()->changeCount() < changesOfTheListAtTheEdit)
        outline.modifiedItems()->setObject(Value(1), QStringLiteral("elsewhere %1").arg(++elsewhere));
    setText(items[123], QStringLiteral("edited after"));
    EXPECT_EQ(outline.modifiedItems()->count(), elsewhere + 1);
    EXPECT_TRUE(outline.modifiedItems()->containsKey(QString::number(items[123]->uniqueIdValue())));
}
