// Packages as a user's files treat them: damaged item files, encryption switched on over files in
// the clear, pipes and links inside a package, a document reached through a link, and the
// leftovers and durability of interrupted saves.
#include "document/DocumentAttributes.h"
#include "document/DocumentReader.h"
#include "document/PackageFiles.h"
#include "lifecycle_test_support.h"
#include "storage_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

using namespace ziv;
using namespace ziv::test;

namespace {

class Window : public StorageWindow {
public:
    std::vector<OutlineItem*> items;
    std::vector<std::vector<LostPackagePart>> reports;
    QByteArray previewPdfOfFocusedView() override { return QByteArrayLiteral("%PDF-1.4 preview"); }
    std::vector<OutlineItem*> displayedItemsArray() override { return items; }
    Ref<Dictionary> dictionaryForPreview(OutlineItem* item) override
    {
        return Dictionary::create({{"text", textOf(item)}});
    }
    void reportLostPackageParts(const std::vector<LostPackagePart>& parts) override
    {
        reports.push_back(parts);
    }
};

struct Saved {
    Saved(bool compress, bool encrypt, int count = 10)
    {
        prompt.saveAnswer = PasswordPrompt::SaveEntries {QStringLiteral("pw"), QStringLiteral("pw")};
        owner.setPasswordPrompt(&prompt);
        owner.setCopiedDefaults(Dictionary::create());
        items = fillDocument(owner, count);
        owner.document().setAttribute(Value(compress), kUseCompressionKey);
        owner.document().setAttribute(Value(encrypt), kUseEncryptionKey);
        path = dir.filePath(QStringLiteral("d.ziv2"));
    }
    bool save(OutlinerDocument& document, DocumentError* error = nullptr, const QString& at = {})
    {
        return document.saveToURL(
            QUrl::fromLocalFile(at.isEmpty() ? path : at), kZivDocumentType, SaveOperation::Save, error);
    }
    std::unique_ptr<OutlinerDocument> open(const QString& at = {}, StorageWindow* window = nullptr)
    {
        auto document = std::make_unique<OutlinerDocument>(window);
        answers.openAnswers = {QStringLiteral("pw")};
        document->setPasswordPrompt(&answers);
        document->setCopiedDefaults(Dictionary::create());
        if (!document->readFromURL(QUrl::fromLocalFile(at.isEmpty() ? path : at), kZivDocumentType, nullptr))
            return nullptr;
        return document;
    }
    QString entry(const QString& prefix) const
    {
        for (const QString& name : packageEntries(path))
            if (name.startsWith(prefix))
                return name;
        return {};
    }
    QByteArray bytes(const QString& name) const
    {
        QFile file(QDir(path).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(QDir(path).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QTemporaryDir dir;
    QString path;
    ScriptedPrompt prompt;
    ScriptedPrompt answers;
    OutlinerDocument owner;
    std::vector<OutlineItem*> items;
};

// Damage that still lets the rest be read: a gzip trailer, a block in the middle of a cipher text.
QByteArray damageTrailer(QByteArray b)
{
    b[b.size() - 6] = char(b[b.size() - 6] ^ 0x01);
    return b;
}
QByteArray cutShort(QByteArray b)
{
    return b.left(b.size() - 5);
}

// Nothing replaces the damaged file before the user has been told; once told, a save writes what
// was read, and the package opens again with no loss to tell. Answers it opened again.
std::unique_ptr<OutlinerDocument> savedOnceTold(
    Saved& s, OutlinerDocument& reader, const QString& file, const QByteArray& damaged)
{
    DocumentError error;
    EXPECT_FALSE(s.save(reader, &error));
    EXPECT_EQ(error.cause, DocumentError::Cause::LostPartsNotAcknowledged);
    EXPECT_EQ(s.bytes(file), damaged);
    reader.acknowledgeLostPackageParts();
    if (!s.save(reader)) {
        ADD_FAILURE() << "the save once the user was told";
        return nullptr;
    }
    auto again = s.open();
    if (again)
        EXPECT_TRUE(again->lostPackageParts().empty());
    return again;
}

} // namespace

// An item file that cannot be read is reported, the document opens with what could be read, and
// no save replaces the damaged package until the user has been told; the save after that is full.
TEST(PackageFaults, LostItemFilesAreReportedAndGuardTheDamagedPackage)
{
    const struct {
        const char* name;
        bool compress, encrypt;
        bool full; // damage the full item file (else the differential one)
        QByteArray (*damage)(QByteArray);
    } cases[] = {
        {"full compressed, damaged trailer", true, false, true, damageTrailer},
        {"differential compressed, damaged trailer", true, false, false, damageTrailer},
        {"full encrypted, cut short", false, true, true, cutShort},
        {"differential compressed and encrypted", true, true, false, damageTrailer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Saved s(c.compress, c.encrypt);
        ASSERT_TRUE(s.save(s.owner));
        setText(s.items[3], QStringLiteral("latest edit"));
        ASSERT_TRUE(s.save(s.owner));
        const QString damaged
            = c.full ? kItemsFileName + dataSuffix(c.compress, c.encrypt) : s.entry("items_");
        ASSERT_FALSE(damaged.isEmpty());
        s.write(damaged, c.damage(s.bytes(damaged)));
        const QStringList before = packageEntries(s.path);
        const QByteArray damagedBytes = s.bytes(damaged);

        Window window;
        auto reader = s.open({}, &window);
        ASSERT_TRUE(reader) << "what can be read opens";
        ASSERT_EQ(reader->lostPackageParts().size(), 1u);
        EXPECT_EQ(reader->lostPackageParts().front().fileName, damaged);
        EXPECT_FALSE(reader->lostPackageParts().front().reason.isEmpty());
        ASSERT_EQ(window.reports.size(), 1u);
        EXPECT_EQ(window.reports.front(), reader->lostPackageParts());
        // What the lost file alone held is not there: the latest edit, or the items saved before.
        if (c.full) {
            // The full file's items stored before the damage are read back whole; those after a
            // cut are lost (which ones depends on the order the archive stored them in), each
            // whole or empty, never cut in part. A damaged trailer leaves every item readable.
            const auto texts = textsOf(*reader);
            int whole = 0;
            for (std::size_t i = 0; i < s.items.size(); ++i) {
                const QString saved = i == 3 ? QStringLiteral("latest edit") : QStringLiteral("item %1").arg(i);
                const auto found = texts.find(s.items[i]->uniqueIdValue());
                const QString read = found == texts.end() ? QString() : found->second;
                EXPECT_TRUE(read == saved || read.isEmpty()) << i << ": " << read.toStdString();
                whole += read == saved ? 1 : 0;
            }
            // A cut may take only what the archive stored after the last item.
            if (c.damage == cutShort)
                EXPECT_GT(whole, 0);
            else
                EXPECT_EQ(whole, int(s.items.size()));
        } else {
            // The differential's data fails its check at the trailer alone: its items are read, and
            // the user is told they may be damaged.
            EXPECT_EQ(textsOf(*reader)[s.items[3]->uniqueIdValue()], QStringLiteral("latest edit"));
            EXPECT_TRUE(reader->lostPackageParts().front().reason.startsWith(QStringLiteral("its data fails its check")));
        }

        // Before the user has been told: no save to the same place, nothing on disk changes.
        setText(reader->document().outline().items()[1], QStringLiteral("edited after the open"));
        DocumentError error;
        EXPECT_FALSE(s.save(*reader, &error));
        EXPECT_EQ(error.cause, DocumentError::Cause::LostPartsNotAcknowledged);
        EXPECT_EQ(error.code, -1);
        EXPECT_FALSE(reader->writeToURL(QUrl::fromLocalFile(s.path), kZivDocumentType, SaveOperation::Save,
            QUrl::fromLocalFile(s.path), &error));
        EXPECT_EQ(packageEntries(s.path), before);
        EXPECT_EQ(s.bytes(damaged), damagedBytes);

        // Saved elsewhere, the copy is whole and the damaged package stays as it was.
        const QString copy = s.dir.filePath(QStringLiteral("copy.ziv2"));
        EXPECT_TRUE(
            reader->saveToURL(QUrl::fromLocalFile(copy), kZivDocumentType, SaveOperation::SaveTo, nullptr));
        EXPECT_EQ(s.bytes(damaged), damagedBytes);
        auto fromCopy = s.open(copy);
        ASSERT_TRUE(fromCopy);
        EXPECT_TRUE(fromCopy->lostPackageParts().empty());

        // Once told, the next save writes a whole item file and the package is sound again.
        reader->acknowledgeLostPackageParts();
        ASSERT_TRUE(s.save(*reader));
        EXPECT_TRUE(reader->lostPackageParts().empty());
        EXPECT_TRUE(s.entry("items_").isEmpty());
        auto again = s.open();
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->lostPackageParts().empty());
        EXPECT_EQ(textsOf(*again), textsOf(*reader));
    }
}

// A package whose only item file is cut short or damaged part way opens with the items stored
// before the damage, each whole; the others stand empty in their places. The user is told how many
// were read, and the damaged package is left as it was until the user saves.
TEST(PackageFaults, ACutItemFileOpensWithTheItemsStoredBeforeTheCut)
{
    using Damage = std::function<QByteArray(QByteArray)>;
    const auto cutAt = [](double share) -> Damage {
        return [share](QByteArray b) { return b.left(qsizetype(double(b.size()) * share)); };
    };
    const auto garbleAt = [](double share) -> Damage {
        return [share](QByteArray b) { return b.replace(qsizetype(double(b.size()) * share), 64, QByteArray(64, char(0xff))); };
    };
    const struct Case {
        const char* name;
        bool compress, encrypt;
        int count; // items below the top item
        Damage damage;
        int atLeast, atMost; // items read, the top item included
        bool toldOfAll; // the reason names how many the file held
    } cases[] = {
        {"cut after a third", false, false, 10, cutAt(1.0 / 3), 1, 6, true},
        {"cut at two thirds", false, false, 10, cutAt(2.0 / 3), 4, 10, true},
        {"cut one byte short", false, false, 10, cutAt(0.9999), 10, 10, true},
        {"garbled in the middle", false, false, 10, garbleAt(0.5), 2, 9, true},
        {"compressed, cut at two thirds", true, false, 10, cutAt(2.0 / 3), 1, 10, true},
        {"enciphered, cut inside a block", false, true, 10, [](QByteArray b) { return b.left(b.size() * 2 / 3 / 8 * 8 + 3); }, 1, 10, true},
        {"compressed and enciphered, cut", true, true, 200, cutAt(0.8), 1, 200, true},
        // A large file is stored in parts of 4,096 items, each saying where it ends.
        {"a large file cut in its second part", false, false, 9000, cutAt(0.6), 4097, 8999, false},
        {"a large file damaged in its first part", false, false, 9000, garbleAt(0.2), 4905, 8999, false},
        {"a large compressed file cut in its last part", true, false, 9000, cutAt(0.95), 8193, 9000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Saved s(c.compress, c.encrypt, c.count);
        ASSERT_TRUE(s.save(s.owner));
        const QString file = kItemsFileName + dataSuffix(c.compress, c.encrypt);
        ASSERT_EQ(s.entry(kItemsFileName), file) << "one item file";
        const std::map<std::uint64_t, QString> saved = textsOf(s.owner);
        s.write(file, c.damage(s.bytes(file)));
        const QByteArray damaged = s.bytes(file);

        Window window;
        auto reader = s.open({}, &window);
        ASSERT_TRUE(reader) << "what can be read opens";
        // The tree is whole; each item holds what was saved, or nothing where its record was lost.
        const std::map<std::uint64_t, QString> texts = textsOf(*reader);
        ASSERT_EQ(texts.size(), saved.size());
        int read = 0;
        for (const auto& [id, text] : texts) {
            ASSERT_TRUE(saved.count(id));
            if (!text.isEmpty()) {
                EXPECT_EQ(text, saved.at(id));
                ++read;
            }
        }
        EXPECT_GE(read, c.atLeast);
        EXPECT_LE(read, c.atMost);
        ASSERT_EQ(reader->lostPackageParts().size(), 1u);
        EXPECT_EQ(reader->lostPackageParts().front().fileName, file);
        const QString told = c.toldOfAll
            ? QStringLiteral("it is cut short or damaged, and only %1 of its %2 items could be read").arg(read).arg(c.count + 1)
            : QStringLiteral("it is cut short or damaged, and only %1 of its items could be read").arg(read);
        EXPECT_EQ(reader->lostPackageParts().front().reason.toStdString(), told.toStdString());
        EXPECT_EQ(window.reports.size(), 1u);

        // Once told, a save writes what was read whole, and it opens as it was read.
        auto again = savedOnceTold(s, *reader, file, damaged);
        ASSERT_TRUE(again);
        EXPECT_EQ(textsOf(*again), texts);
    }
}

namespace {

// Below the top item, `families` items with two children each, every one named.
void fillFamilies(Saved& s, int families)
{
    Document& document = s.owner.document();
    Outline& outline = document.outline();
    OutlineItem* top = outline.topItem();
    auto make = [&](const QString& text) {
        Ref<OutlineItem> item = document.newItem();
        item->configureWithDictionary(nullptr);
        setText(item.get(), text);
        outline.addItem(item.get(), false, true);
        return item.get();
    };
    OutlineItem* last = nullptr;
    for (int f = 0; f < families; ++f) {
        OutlineItem* family = make(QStringLiteral("family %1").arg(f));
        if (last)
            last->insertLowerItem(family);
        else
            top->insertChildItem(family);
        OutlineItem* first = make(QStringLiteral("child %1.0").arg(f));
        family->insertChildItem(first);
        first->insertLowerItem(make(QStringLiteral("child %1.1").arg(f)));
        last = family;
    }
    outline.reconstructSerializedItemsIDs();
    outline.clearModifiedItemsList();
}

// id -> (parent id, text) of every item, the top item's parent 0.
std::map<std::uint64_t, std::pair<std::uint64_t, QString>> placesOf(OutlinerDocument& document)
{
    std::map<std::uint64_t, std::pair<std::uint64_t, QString>> places;
    for (OutlineItem* item : document.document().outline().items())
        places[item->uniqueIdValue()] = {item->parentStored() ? item->parentStored()->uniqueIdValue() : 0, textOf(item)};
    return places;
}

} // namespace

// A package whose outline file is cut short or damaged opens with every item of its item file:
// those the tree still places stand where they stood, the others are put at the end of the outline
// under the top item. The user is told how many of each, and the damaged package is left as it
// was until the user saves.
TEST(PackageFaults, ADamagedOutlineFileKeepsEveryItemAndPlacesThoseItStillHolds)
{
    using Damage = std::function<QByteArray(QByteArray)>;
    const auto cutAt = [](double share) -> Damage {
        return [share](QByteArray b) { return b.left(qsizetype(double(b.size()) * share)); };
    };
    const auto garbleAt = [](double share) -> Damage {
        return [share](QByteArray b) { return b.replace(qsizetype(double(b.size()) * share), 16, QByteArray(16, char(0xff))); };
    };
    const struct Case {
        const char* name;
        bool compress, encrypt;
        int families; // below the top item, two children each
        Damage damage;
        int atLeast, atMost; // children still under their family
    } cases[] = {
        {"cut after a third", false, false, 10, cutAt(1.0 / 3), 2, 8},
        {"cut at two thirds", false, false, 10, cutAt(2.0 / 3), 8, 15},
        {"cut one byte short", false, false, 10, cutAt(0.9999), 19, 20},
        {"cut inside its header", false, false, 10, [](QByteArray b) { return b.left(13); }, 0, 0},
        {"garbled in the middle", false, false, 10, garbleAt(0.5), 6, 12},
        {"compressed, cut at two thirds", true, false, 10, cutAt(2.0 / 3), 6, 16},
        {"enciphered, cut inside a block", false, true, 10, [](QByteArray b) { return b.left(b.size() * 2 / 3 / 8 * 8 + 3); }, 8, 16},
        {"compressed and enciphered, cut", true, true, 200, cutAt(0.8), 250, 399},
        // A large outline stores the top item's children in parts, each saying where it ends: a
        // part damaged early costs its own nodes after the damage, the parts after it are read.
        {"a large outline damaged in its first part", false, false, 30000, garbleAt(0.1), 16000, 30000},
        {"a large outline cut in its last part", false, false, 30000, cutAt(0.9), 43690, 59999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Saved s(c.compress, c.encrypt, 0);
        fillFamilies(s, c.families);
        ASSERT_TRUE(s.save(s.owner));
        const QString file = kOutlineFileName + dataSuffix(c.compress, c.encrypt);
        ASSERT_EQ(s.entry(kOutlineFileName), file);
        const auto saved = placesOf(s.owner);
        s.write(file, c.damage(s.bytes(file)));
        const QByteArray damaged = s.bytes(file);

        Window window;
        auto reader = s.open({}, &window);
        ASSERT_TRUE(reader) << "the items open";
        // Every item is there with its text, under its parent or, where the tree lost its place,
        // under the top item.
        const auto places = placesOf(*reader);
        const std::uint64_t top = reader->document().outline().topItem()->uniqueIdValue();
        int underFamily = 0;
        for (const auto& [id, place] : saved) {
            ASSERT_TRUE(places.count(id)) << id;
            EXPECT_EQ(places.at(id).second, place.second);
            if (place.first == 0 || id == top)
                continue;
            if (places.at(id).first == place.first && place.first != top)
                ++underFamily;
            else
                EXPECT_EQ(places.at(id).first, top) << "an item the tree lost is put under the top item";
        }
        EXPECT_GE(underFamily, c.atLeast);
        EXPECT_LE(underFamily, c.atMost);
        ASSERT_EQ(reader->lostPackageParts().size(), 1u);
        EXPECT_EQ(reader->lostPackageParts().front().fileName, file);
        const QRegularExpression told(QStringLiteral(
            "^it is cut short or damaged: (\\d+) items stand where it placed them, and the other (\\d+) are put at "
            "the end of the outline$"));
        const QRegularExpressionMatch match = told.match(reader->lostPackageParts().front().reason);
        ASSERT_TRUE(match.hasMatch()) << reader->lostPackageParts().front().reason.toStdString();
        EXPECT_EQ(match.captured(1).toInt() + match.captured(2).toInt(), int(saved.size()));
        EXPECT_GE(match.captured(1).toInt(), underFamily);
        EXPECT_EQ(window.reports.size(), 1u);

        // Once told, a save writes the outline as it opened, and it opens so again.
        auto again = savedOnceTold(s, *reader, file, damaged);
        ASSERT_TRUE(again);
        EXPECT_EQ(placesOf(*again), places);
    }
}

// Auto-save never replaces a package that opened damaged, even once the user was told: only the
// user's own save lets what it still held go.
TEST(PackageFaults, AutoSaveLeavesADamagedPackageToTheUser)
{
    Life life(Dictionary::create({{QStringLiteral("global.autoSaveInterval"), 1}}));
    for (int i = 0; i < 10; ++i)
        life.add(QStringLiteral("item %1").arg(i));
    const QString path = life.path(QStringLiteral("doc.ziv2"));
    life.questions.savePath = path;
    ASSERT_TRUE(life.doc->saveDocument());
    const QString file = QDir(path).filePath(kItemsFileName);
    QFile items(file);
    ASSERT_TRUE(items.open(QIODevice::ReadOnly));
    const QByteArray damaged = items.readAll().chopped(7);
    items.close();
    ASSERT_TRUE(items.open(QIODevice::WriteOnly | QIODevice::Truncate));
    items.write(damaged);
    items.close();

    life.doc = life.reopen(path);
    ASSERT_TRUE(life.doc);
    ASSERT_FALSE(life.doc->lostPackageParts().empty());
    life.doc->acknowledgeLostPackageParts();
    const QStringList entries = packageEntries(path);
    life.edit(life.doc->document().outline().topItem()->child(), QStringLiteral("edited after opening"));
    ASSERT_TRUE(life.doc->isDocumentEdited());
    LogLines log;
    life.doc->doAutoSave();
    EXPECT_TRUE(log.contains(QStringLiteral("*** auto-save skipped:")));
    EXPECT_EQ(packageEntries(path), entries);
    EXPECT_EQ(QFileInfo(file).size(), damaged.size());
    EXPECT_TRUE(life.doc->isDocumentEdited());

    // The user's save writes the package whole; auto-save works on it again.
    ASSERT_TRUE(life.doc->saveDocument());
    EXPECT_TRUE(life.doc->lostPackageParts().empty());
    life.edit(life.doc->document().outline().topItem()->child(), QStringLiteral("edited once more"));
    life.doc->doAutoSave();
    EXPECT_FALSE(life.doc->isDocumentEdited());
    const auto reopened = life.reopen(path);
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(reopened->lostPackageParts().empty());
    EXPECT_EQ(Life::textsBelowTop(*reopened).value(0), QStringLiteral("edited once more"));
}

// An encrypted document never gets a file in the clear that holds its text: not from the
// safety net that writes a missing full item file, not from the previews of earlier saves.
TEST(PackageFaults, EncryptedSavesLeaveNoTextInTheClear)
{
    // The full item file gone from the package (renamed away, say): the save writes one itself.
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        Saved s(compress, true);
        ASSERT_TRUE(s.save(s.owner));
        const QString suffix = dataSuffix(compress, true);
        ASSERT_TRUE(QFile::rename(QDir(s.path).filePath(kItemsFileName + suffix), s.dir.filePath("away")));
        setText(s.items[0], QStringLiteral("changed"));
        LogLines log;
        ASSERT_TRUE(s.save(s.owner));
        EXPECT_TRUE(log.contains(QStringLiteral("*** faild to create/copy items databsse in")));
        EXPECT_FALSE(packageEntries(s.path).contains(kItemsFileName));
        EXPECT_TRUE(packageEntries(s.path).contains(kItemsFileName + suffix));
        auto reader = s.open();
        ASSERT_TRUE(reader);
        EXPECT_EQ(textsOf(*reader), textsOf(s.owner));
    }

    // Encryption turned on over a document saved with previews.
    QTemporaryDir dir;
    Window window;
    OutlinerDocument owner(&window);
    ScriptedPrompt prompt;
    prompt.saveAnswer = PasswordPrompt::SaveEntries {QStringLiteral("pw"), QStringLiteral("pw")};
    owner.setPasswordPrompt(&prompt);
    owner.setCopiedDefaults(Dictionary::create({{kPreviewImageKey, true}}));
    window.items = fillDocument(owner, 10);
    const QString path = dir.filePath(QStringLiteral("p.ziv2"));
    const QUrl url = QUrl::fromLocalFile(path);
    ASSERT_TRUE(owner.saveToURL(url, kZivDocumentType, SaveOperation::Save, nullptr));
    setText(window.items[0], QStringLiteral("x"));
    ASSERT_TRUE(owner.saveToURL(url, kZivDocumentType, SaveOperation::Save, nullptr));
    QFile full(QDir(path).filePath(kFullPreviewFileName));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    full.write("%PDF-1.4 whole document");
    full.close();
    ASSERT_TRUE(packageEntries(path).contains(kViewItemsFileName));

    // Switched on in the model only, so that the save would be differential but for the item
    // files in the clear it finds.
    owner.document().setAttribute(Value(true), kUseEncryptionKey);
    setText(window.items[1], QStringLiteral("y"));
    ASSERT_TRUE(owner.saveToURL(url, kZivDocumentType, SaveOperation::Save, nullptr));
    for (const QString& name : packageEntries(path))
        EXPECT_TRUE(name.endsWith(QStringLiteral(".enc"))) << name.toStdString();
}

// A pipe inside a package is skipped, not read; a relative link inside it stays relative.
TEST(PackageFaults, PipesAreSkippedAndLinksKeepTheirText)
{
    Saved s(false, false);
    ASSERT_TRUE(s.save(s.owner));
    ASSERT_EQ(::mkfifo(QFile::encodeName(QDir(s.path).filePath("pipe")).constData(), 0600), 0);
    s.write(QStringLiteral("_0123456789abcdef_a.txt"), "attached");
    ASSERT_TRUE(QFile::link(QStringLiteral("_0123456789abcdef_a.txt"), QDir(s.path).filePath("relative")));

    AdvancedLog::sharedAdvancedLog(); // which takes the platform's log lines
    LogLines log;
    auto reader = s.open(); // hung for ever before
    ASSERT_TRUE(reader);
    EXPECT_TRUE(log.contains(QStringLiteral("not a regular file")));
    EXPECT_EQ(textsOf(*reader), textsOf(s.owner));

    setText(s.items[0], QStringLiteral("changed"));
    for (SaveOperation operation : {SaveOperation::Save, SaveOperation::SaveTo}) {
        const QString at = operation == SaveOperation::Save ? s.path : s.dir.filePath("to.ziv2");
        ASSERT_TRUE(s.owner.saveToURL(QUrl::fromLocalFile(at), kZivDocumentType, operation, nullptr));
        EXPECT_EQ(linkText(QDir(at).filePath("relative")), QStringLiteral("_0123456789abcdef_a.txt"));
    }
    // Moved, the package's link still leads to its file.
    const QString moved = s.dir.filePath(QStringLiteral("moved.ziv2"));
    ASSERT_TRUE(QFile::rename(s.path, moved));
    QFile linked(QDir(moved).filePath("relative"));
    ASSERT_TRUE(linked.open(QIODevice::ReadOnly));
    EXPECT_EQ(linked.readAll(), QByteArray("attached"));
}

// A document reached through a link opens, and saving it updates the package the link leads to.
TEST(PackageFaults, DocumentsOpenAndSaveThroughALink)
{
    Saved s(true, false);
    ASSERT_TRUE(s.save(s.owner));
    const QString link = s.dir.filePath(QStringLiteral("link.ziv2"));
    ASSERT_TRUE(QFile::link(QStringLiteral("d.ziv2"), link));

    auto reader = s.open(link);
    ASSERT_TRUE(reader);
    EXPECT_EQ(textsOf(*reader), textsOf(s.owner));
    EXPECT_TRUE(readDocumentWithFilenameWithPassword(link, QString()));
    EXPECT_FALSE(readDocumentWithFilename(link)->isEmpty());

    setText(reader->document().outline().items()[2], QStringLiteral("through the link"));
    ASSERT_TRUE(s.save(*reader, nullptr, link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(reader->documentFileName(), link);
    auto again = s.open();
    ASSERT_TRUE(again);
    EXPECT_EQ(textOf(again->document().outline().items()[2]), QStringLiteral("through the link"));
}

// Interrupted saves leave their staging folders; the next save or open of that document removes
// them, and nothing else beside it.
TEST(PackageFaults, StaleStagingFoldersAreRemoved)
{
    Saved s(false, false);
    ASSERT_TRUE(s.save(s.owner));
    const QStringList stale = {".d.ziv2.saving-a1B2c3", ".d.ziv2.saving-zzzzzz"};
    const QStringList kept
        = {".d.ziv2.saving-toolong1", ".e.ziv2.saving-a1B2c3", "d.ziv2.saving-a1B2c3", ".d.ziv2.saving-"};
    auto plant = [&] {
        for (const QString& name : stale + kept) {
            ASSERT_TRUE(QDir().mkpath(s.dir.filePath(name + "/d.ziv2")));
            QFile file(s.dir.filePath(name + "/d.ziv2/items"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // A link of the pattern is never followed nor removed.
        QFile::link(s.dir.filePath(kept.front()), s.dir.filePath(".d.ziv2.saving-linked"));
    };
    auto check = [&](const char* when) {
        for (const QString& name : stale)
            EXPECT_FALSE(QFileInfo::exists(s.dir.filePath(name))) << when << " " << name.toStdString();
        for (const QString& name : kept)
            EXPECT_TRUE(QFileInfo::exists(s.dir.filePath(name + "/d.ziv2/items")))
                << when << " " << name.toStdString();
        EXPECT_TRUE(QFileInfo(s.dir.filePath(".d.ziv2.saving-linked")).isSymLink()) << when;
    };
    plant();
    setText(s.items[0], QStringLiteral("changed"));
    ASSERT_TRUE(s.save(s.owner));
    check("saved");
    plant();
    ASSERT_TRUE(s.open());
    check("opened");
}

// Every written file is on the disk before the package is swapped in.
TEST(PackageFaults, WrittenFilesAreSyncedBeforeTheSwap)
{
    Saved s(false, false);
    ASSERT_TRUE(s.save(s.owner));
    s.write(QStringLiteral("_0123456789abcdef_a.txt"), "attached");
    setText(s.items[0], QStringLiteral("changed"));
    QStringList synced;
    bool swappedBeforeSync = false;
    setSyncObserver([&](const QString& path) {
        synced.append(QFileInfo(path).fileName());
        // Still in the staging folder: the package at the document's path is the previous one.
        swappedBeforeSync = swappedBeforeSync || path.startsWith(s.path);
    });
    const bool saved = s.save(s.owner);
    setSyncObserver({});
    ASSERT_TRUE(saved);
    EXPECT_FALSE(swappedBeforeSync);
    for (const QString& name : packageEntries(s.path))
        EXPECT_TRUE(synced.contains(name)) << name.toStdString();
    EXPECT_EQ(synced.last(), QStringLiteral("d.ziv2")); // the folder after its files
}
