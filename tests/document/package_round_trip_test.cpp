// Saving and opening packages: full and differential item files, removed items, every
// combination of compression and encryption, and what a save carries over from the last one.
#include "document/DocumentReader.h"
#include "storage_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <map>
#include <random>

using namespace ziv;
using namespace ziv::test;

namespace {

// A saveable document of numbered items in a temporary directory, with one prompt for saving and a
// separate one for reading back. Most tests edit through items, call save(), look at entries() for
// the files left in the package, then compare textsOf() of the owner with that of a reopened
// document. Since items holds plain pointers into owner's outline, a test that removes an item has
// to hold its own reference to it.
struct Storage {
    explicit Storage(bool compress = false, bool encrypt = false, int count = 20)
    {
        owner.setPasswordPrompt(&prompt);
        // Empty defaults leave the preference against differentials unset, so a small change after
        // the first save ends up in an items_ file.
        owner.setCopiedDefaults(Dictionary::create());
        items = fillDocument(owner, count);
        owner.document().setAttribute(Value(compress), kUseCompressionKey);
        owner.document().setAttribute(Value(encrypt), kUseEncryptionKey);
        // Two equal entries let an enciphered save go through. Without encryption the sheet is
        // never asked for, so the answer does no harm there.
        prompt.saveAnswer = PasswordPrompt::SaveEntries {QStringLiteral("pw"), QStringLiteral("pw")};
        path = dir.filePath(QStringLiteral("doc.ziv2"));
    }
    bool save(SaveOperation operation = SaveOperation::Save, const QString& to = {})
    {
        DocumentError error;
        const bool ok = owner.saveToURL(
            QUrl::fromLocalFile(to.isEmpty() ? path : to), kZivDocumentType, operation, &error);
        // Every refusal through this helper, whether cancelled or mismatched, must carry code -1.
        // A failing save that reports another code fails the test even where the false result was
        // expected.
        if (!ok) {
            EXPECT_EQ(error.code, -1);
        }
        return ok;
    }
    // A fresh document read from the package; answering the open panel with the password.
    std::unique_ptr<OutlinerDocument> reopen(
        const QString& password = QStringLiteral("pw"), const QString& at = {})
    {
        auto document = std::make_unique<OutlinerDocument>();
        // The list is replaced, not extended: an answer left over from an unenciphered read can't
        // leak into the next one, and a second question during the same read finds the list empty
        // and counts as Cancel. openAsked is not reset and adds up over all reopens.
        reader.openAnswers = {password};
        document->setPasswordPrompt(&reader);
        DocumentError error;
        if (!document->readFromURL(QUrl::fromLocalFile(at.isEmpty() ? path : at), kZivDocumentType, &error))
            return nullptr;
        return document;
    }
    QStringList entries(const QString& at = {}) const { return packageEntries(at.isEmpty() ? path : at); }

    QTemporaryDir dir;
    QString path;
    // Both prompts stand before owner, so they are destroyed after it and the pointer given to
    // owner stays valid for its whole life. A document from reopen() points at reader and must not
    // outlive this Storage.
    ScriptedPrompt prompt;
    ScriptedPrompt reader;
    OutlinerDocument owner;
    std::vector<OutlineItem*> items;
};

// With the prefix "items_" this counts differentials only: the full file "items", or "items.cmp",
// has no underscore after the word, and "view.outline.items_..." starts differently.
int countStartingWith(const QStringList& names, const QString& prefix)
{
    int n = 0;
    for (const QString& name : names)
        n += name.startsWith(prefix) ? 1 : 0;
    return n;
}

} // namespace

class PackageRoundTrip : public ::testing::TestWithParam<std::pair<bool, bool>> { };

TEST_P(PackageRoundTrip, FullThenDifferentialSavesReadBackTheLatestState)
{
    const auto [compress, encrypt] = GetParam();
    const QString suffix = dataSuffix(compress, encrypt);
    Storage s(compress, encrypt);

    ASSERT_TRUE(s.save());
    // The list comes back sorted by name, so the whole content can be compared exactly. A first
    // save has nothing to differ from and leaves no items_ file.
    EXPECT_EQ(s.entries(), (QStringList {"attributes" + suffix, "items" + suffix, "outline" + suffix}));
    EXPECT_EQ(s.prompt.saveAsked, encrypt ? 1 : 0);

    setText(s.items[3], QStringLiteral("changed once"));
    setText(s.items[5], QStringLiteral("changed once"));
    ASSERT_TRUE(s.save());
    setText(s.items[3], QStringLiteral("changed twice"));
    // A removed item stays in the older item files; reading drops it.
    const std::uint64_t removedId = s.items[7]->uniqueIdValue();
    // The reference keeps the item alive while it is unlinked from its neighbours and then taken
    // out of the outline; the id was read beforehand for the lookup after reopening.
    Ref<OutlineItem> removed(s.items[7]);
    removed->unlinkItem();
    s.owner.document().outline().removeItem(removed.get(), true, true);
    ASSERT_TRUE(s.save());

    const QStringList entries = s.entries();
    // Three saves give one full file and two differentials. Item 3 stands in both of these, so the
    // text comparison below passes only if the later file wins over the earlier one.
    EXPECT_EQ(countStartingWith(entries, QStringLiteral("items_")), 2) << entries.join(' ').toStdString();
    EXPECT_TRUE(entries.contains("items" + suffix));
    for (const QString& name : entries) {
        QFile file(QDir(s.path).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(16);
        // The salt header is visible only when encryption is the sole step. With both on, the file
        // starts with the gzip signature checked below, so compression is the outermost layer.
        if (encrypt && !compress) {
            EXPECT_TRUE(head.startsWith("Salted__")) << name.toStdString();
        }
        if (compress) {
            EXPECT_TRUE(head.startsWith("\x1f\x8b")) << name.toStdString();
        }
    }
    EXPECT_EQ(s.prompt.saveAsked, encrypt ? 1 : 0); // the key text is kept for later saves

    auto reopened = s.reopen();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(textsOf(*reopened), textsOf(s.owner));
    EXPECT_EQ(reopened->document().outline().itemWithUniqueID(removedId), nullptr);
    EXPECT_EQ(reopened->document().attributeForKey(kSavedTimesKey).toInt(), 3);
    EXPECT_EQ(s.reader.openAsked, encrypt ? 1 : 0);
    EXPECT_TRUE(reopened->document().outline().modifiedItems()->isEmpty());

    // Saving the reopened document again is differential and needs no password.
    setText(reopened->document().outline().items()[2], QStringLiteral("after reopening"));
    DocumentError error;
    // The reader prompt has no saveAnswer, so asking for a password here would act as Cancel and
    // fail the save. It passes only because the key text came back with the document.
    ASSERT_TRUE(
        reopened->saveToURL(QUrl::fromLocalFile(s.path), kZivDocumentType, SaveOperation::Save, &error));
    EXPECT_EQ(countStartingWith(s.entries(), QStringLiteral("items_")), 3);
    auto third = s.reopen();
    ASSERT_TRUE(third);
    EXPECT_EQ(textsOf(*third), textsOf(*reopened));
}

// A reopened outline of random shape, with attribute items here and there, files every item
// under its level and links every attribute chain as saved. The counts are made independently,
// from each item's level, on both sides.
TEST(PackageReading, AReopenedTreeFilesEveryItemUnderItsLevelAndKeepsItsAttributeChains)
{
    Storage s(false, false, 0);
    Document& document = s.owner.document();
    Outline& outline = document.outline();
    Ref<OutlineItem> top = document.newItem();
    top->configureWithDictionary(nullptr);
    outline.addItem(top.get(), false, true);
    outline.setTopItem(top.get());
    // The fixed seed makes a run repeatable, but the standard leaves the distributions' algorithm
    // to the library, so another platform may build another tree. The checks therefore compare
    // both sides instead of naming exact counts.
    std::mt19937 random(2024);
    // The chain from the top item down to the item last added as a child. Attribute items are
    // never pushed, so they get neither children nor attributes of their own here.
    std::vector<OutlineItem*> path {top.get()};
    for (int i = 0; i < 300; ++i) {
        Ref<OutlineItem> item = document.newItem();
        item->configureWithDictionary(nullptr);
        setText(item.get(), QStringLiteral("item %1").arg(i));
        OutlineItem* owner = path[std::uniform_int_distribution<size_t>(0, path.size() - 1)(random)];
        if (owner != top.get() && random() % 5 == 0) {
            // An attribute item of an item on the path, first or last of its chain.
            if (owner->bottomAttribute() && random() % 2)
                owner->bottomAttribute()->insertLowerItem(item.get());
            else
                owner->insertAttributeItem(item.get());
        } else {
            // Cuts the path back to a random length and hangs the new item below its end. With 5
            // entries and a draw of 2, the top item and one child remain and the new item becomes
            // the third entry. The minimum matters: a resize beyond the current size would append
            // null pointers. At most 7 entries stay, so the tree goes no deeper than seven steps
            // below the top.
            path.resize(std::min<size_t>(path.size(), std::uniform_int_distribution<size_t>(1, 7)(random)));
            OutlineItem* parent = path.back();
            if (OutlineItem* last = parent->bottomChild())
                last->insertLowerItem(item.get());
            else
                parent->insertChildItem(item.get());
            path.push_back(item.get());
        }
        outline.addItem(item.get(), false, true);
    }
    outline.reconstructSerializedItemsIDs();
    outline.updateLevelTable();
    ASSERT_TRUE(s.save());
    auto reopened = s.reopen();
    ASSERT_TRUE(reopened);
    Outline& read = reopened->document().outline();

    // Counts by walking the items and asking each for its level, so the result does not lean on
    // countForLevel(), which is checked against it.
    auto levelsOf = [](Outline& o) {
        std::map<int, unsigned> levels;
        for (OutlineItem* item : o.items())
            if (!item->isAttributeItem())
                ++levels[item->indentLevel()];
        return levels;
    };
    // Maps each owner's id to the ids of its chain in order. Ids are used because the two
    // documents hold different objects, and the vectors make a changed order fail as well as a
    // lost item.
    auto chainsOf = [](Outline& o) {
        std::map<std::uint64_t, std::vector<std::uint64_t>> chains;
        for (OutlineItem* item : o.items())
            for (OutlineItem* it = item->attribute(); it; it = it->lower())
                chains[item->uniqueIdValue()].push_back(it->uniqueIdValue());
        return chains;
    };
    const std::map<int, unsigned> levels = levelsOf(read);
    EXPECT_EQ(levels, levelsOf(outline));
    // Guards the test itself: a tree that came out too flat would let the level checks pass
    // without proving much.
    EXPECT_GT(levels.size(), 4u);
    for (const auto& [level, count] : levels)
        EXPECT_EQ(read.countForLevel(level), count) << "level " << level;
    EXPECT_EQ(read.maxLevel(), outline.maxLevel());
    // The map is sorted, so its last key is the deepest level. Asking one level further must
    // answer 0.
    EXPECT_EQ(read.countForLevel(int(levels.rbegin()->first) + 1), 0u);
    const auto chains = chainsOf(read);
    EXPECT_FALSE(chains.empty());
    EXPECT_EQ(chains, chainsOf(outline));
    // The chains compared so far follow only the downward links. This checks the link back to the
    // owner and that the stored end of the chain is the item reached by walking it.
    for (OutlineItem* item : read.items())
        if (OutlineItem* first = item->attribute()) {
            EXPECT_EQ(first->attributeParent(), item);
            OutlineItem* last = first;
            while (last->lower())
                last = last->lower();
            EXPECT_EQ(item->bottomAttribute(), last);
        }
    std::vector<OutlineItem*> withoutAttributes;
    for (OutlineItem* item : read.items())
        if (!item->isAttributeItem())
            withoutAttributes.push_back(item);
    // The name means the items that are not attribute items themselves; an item that owns
    // attributes still belongs in the list. Pointers are compared, in outline order.
    EXPECT_EQ(read.itemsWithoutAttributes(), withoutAttributes);
    EXPECT_LT(withoutAttributes.size(), read.items().size());
    EXPECT_EQ(textsOf(*reopened), textsOf(s.owner));
}

// Each pair is compress, then encrypt, the order in which Storage takes them.
INSTANTIATE_TEST_SUITE_P(Suffixes, PackageRoundTrip,
    ::testing::Values(
        std::pair {false, false}, std::pair {true, false}, std::pair {false, true}, std::pair {true, true}));

TEST(PackageWriter, FullOrDifferentialByTheShareOfModifiedItems)
{
    struct Case {
        int registered;
        int modified;
        bool differential;
    };
    // Six of 8 and 3 of 4, both 75 percent, give a full save, while 5 of 8, 62.5 percent, is still
    // differential. The last case is false for another reason: with nothing modified there is no
    // differential to write.
    const Case cases[] = {{4, 3, false}, {8, 5, true}, {3, 1, true}, {8, 6, false}, {8, 0, false}};
    for (const Case& c : cases) {
        // For {4, 3} this makes three children, all of them modified, with the top item as the
        // fourth and untouched one.
        Storage s(false, false, c.registered - 1); // the top item is registered too
        ASSERT_TRUE(s.save());
        // Installed after the first save, so only the second one's lines are collected. The sink
        // is shared by the whole program and is cleared when log goes out of scope at the end of
        // each round.
        LogLines log;
        for (int i = 0; i < c.modified; ++i)
            setText(s.items[size_t(i)], QStringLiteral("changed"));
        ASSERT_TRUE(s.save());
        EXPECT_EQ(countStartingWith(s.entries(), QStringLiteral("items_")), c.differential ? 1 : 0)
            << c.registered << "/" << c.modified;
        EXPECT_EQ(
            log.contains(QStringLiteral("### no modified item: %1").arg(c.registered)), c.modified == 0);
        auto reopened = s.reopen();
        ASSERT_TRUE(reopened);
        EXPECT_EQ(textsOf(*reopened), textsOf(s.owner));
    }
}

TEST(PackageWriter, NoDifferentialsWhenThePreferenceSaysSo)
{
    Storage s;
    s.owner.setCopiedDefaults(Dictionary::create({{kDontCreateDifferentialsKey, true}}));
    ASSERT_TRUE(s.save());
    setText(s.items[0], QStringLiteral("one"));
    ASSERT_TRUE(s.save());
    EXPECT_EQ(s.entries(), (QStringList {"attributes", "items", "outline"}));
    // An older differential is dropped by the next full save.
    s.owner.setCopiedDefaults(Dictionary::create());
    setText(s.items[0], QStringLiteral("two"));
    ASSERT_TRUE(s.save());
    EXPECT_EQ(countStartingWith(s.entries(), QStringLiteral("items_")), 1);
    s.owner.setCopiedDefaults(Dictionary::create({{kDontCreateDifferentialsKey, true}}));
    setText(s.items[0], QStringLiteral("three"));
    ASSERT_TRUE(s.save());
    EXPECT_EQ(s.entries(), (QStringList {"attributes", "items", "outline"}));
    // Index 0 of the outline is the top item, so items()[1] is what s.items[0] was. The temporary
    // document lives until the end of the statement, and textOf() returns its string by value.
    EXPECT_EQ(textOf(s.reopen()->document().outline().items()[1]), QStringLiteral("three"));
}

TEST(PackageWriter, SaveAsCopiesAndLeavesThePreviousPackage)
{
    Storage s;
    ASSERT_TRUE(s.save());
    // Planted in the package by hand, before an ordinary save and a Save As, so finding it in the
    // copy shows that files the writer did not make are carried along.
    QFile attachment(QDir(s.path).filePath(QStringLiteral("_0123456789abcdef_note.txt")));
    ASSERT_TRUE(attachment.open(QIODevice::WriteOnly));
    attachment.write("attached");
    attachment.close();
    QFile::copy(QDir(s.path).filePath("items"), QDir(s.path).filePath("busy")); // never carried
    setText(s.items[1], QStringLiteral("edited"));
    ASSERT_TRUE(s.save());
    const QStringList before = s.entries();

    setText(s.items[2], QStringLiteral("edited in the copy"));
    const QString copy = s.dir.filePath(QStringLiteral("copy.ziv2"));
    ASSERT_TRUE(s.save(SaveOperation::SaveAs, copy));
    EXPECT_EQ(s.entries(), before);
    // After Save As the document belongs to the copy.
    EXPECT_EQ(s.owner.documentFileName(), copy);
    const QStringList copied = s.entries(copy);
    EXPECT_TRUE(copied.contains(QStringLiteral("_0123456789abcdef_note.txt")));
    EXPECT_FALSE(copied.contains(QStringLiteral("busy")));
    // One differential comes from the ordinary save before and one from the Save As itself, which
    // carries the earlier files over instead of starting with a full save.
    EXPECT_EQ(countStartingWith(copied, QStringLiteral("items_")), 2);
    auto reopened = s.reopen(QStringLiteral("pw"), copy);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(textsOf(*reopened), textsOf(s.owner));
}

TEST(PackageWriter, CompressionSwitchedBetweenSavesLeavesMixedSuffixes)
{
    Storage s(true, false);
    ASSERT_TRUE(s.save());
    s.owner.document().setAttribute(Value(false), kUseCompressionKey);
    setText(s.items[4], QStringLiteral("plain now"));
    ASSERT_TRUE(s.save());
    const QStringList entries = s.entries();
    // The full item file keeps the form it was first written in, while attributes is written anew
    // on each save and follows the current setting. Reading has to cope with both forms in one
    // package.
    EXPECT_TRUE(entries.contains(QStringLiteral("items.cmp")));
    EXPECT_TRUE(entries.contains(QStringLiteral("attributes")));
    EXPECT_FALSE(entries.contains(QStringLiteral("attributes.cmp")));
    auto reopened = s.reopen();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(textsOf(*reopened), textsOf(s.owner));
}

TEST(PackageWriter, PasswordSheetCancelledOrMismatchedWritesNothing)
{
    Storage s(false, true);
    s.prompt.saveAnswer = std::nullopt;
    EXPECT_FALSE(s.save());
    EXPECT_FALSE(QFileInfo::exists(s.path));
    s.prompt.saveAnswer = PasswordPrompt::SaveEntries {QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_FALSE(s.save());
    // The count covers both attempts, so only one of the two refusals beeps.
    EXPECT_EQ(s.prompt.beeps, 1);
    EXPECT_FALSE(QFileInfo::exists(s.path));
    // Hidden entries are listed too, so a temporary file left beside the package would also fail
    // this.
    EXPECT_TRUE(
        QDir(s.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    s.prompt.saveAnswer = PasswordPrompt::SaveEntries {QStringLiteral("pw"), QStringLiteral("pw")};
    EXPECT_TRUE(s.save());
}

TEST(PackageWriter, KeyTextNeverStandsInAnUnencipheredFile)
{
    Storage s(false, true);
    ASSERT_TRUE(s.save());
    const QString key = s.owner.document().attributes()->stringForKey(kPasswordDigestKey);
    // Makes sure the text searched for below is the real key text, as kept in the attributes after
    // an enciphered save.
    ASSERT_EQ(key, keyTextForPassword(QStringLiteral("pw")));
    s.owner.document().setAttribute(Value(false), kUseEncryptionKey);
    // With every item modified the next save is full, so the items are written again without
    // encryption instead of a small differential being added to the enciphered file.
    s.owner.document().outline().markAllItemsAsModified();
    ASSERT_TRUE(s.save());
    QFile file(QDir(s.path).filePath(QStringLiteral("attributes")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(key.toLatin1()));
    auto reopened = s.reopen();
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(reopened->document().attributes()->stringForKey(kPasswordDigestKey).isEmpty());
}

TEST(PackageWriter, FailedSaveKeepsThePreviousPackageAndMakesTheNextOneFull)
{
    Storage s;
    ASSERT_TRUE(s.save());
    const QStringList before = s.entries();
    setText(s.items[0], QStringLiteral("lost?"));
    // A type the writer does not write fails before anything is written.
    DocumentError error;
    // Calls the owner directly because the helper always passes the type that can be written.
    EXPECT_FALSE(
        s.owner.saveToURL(QUrl::fromLocalFile(s.path), kQurDocumentType, SaveOperation::Save, &error));
    EXPECT_EQ(error.domain, QStringLiteral("NSURLErrorDomain"));
    EXPECT_EQ(s.entries(), before);
    // A failed save marks the whole outline as modified, not just the edited item. That is why the
    // next save leaves no items_ file: one change among 21 items would otherwise have given a
    // differential.
    EXPECT_EQ(s.owner.document().outline().modifiedItems()->count(), s.owner.document().outline().count());
    ASSERT_TRUE(s.save());
    EXPECT_EQ(countStartingWith(s.entries(), QStringLiteral("items_")), 0);
    EXPECT_EQ(textOf(s.reopen()->document().outline().items()[1]), QStringLiteral("lost?"));
}

TEST(PackageWriter, PreviewFilesOnlyForUnencipheredSaves)
{
    class Window : public StorageWindow {
    public:
        explicit Window(std::vector<OutlineItem*>* items)
            : _items(items)
        {
        }
        QByteArray previewPdfOfFocusedView() override { return QByteArrayLiteral("%PDF-1.4 preview"); }
        std::vector<OutlineItem*> displayedItemsArray() override { return *_items; }
        Ref<Dictionary> dictionaryForPreview(OutlineItem*) override
        {
            return Dictionary::create({{"frame", Value::rect(QRectF(0, 0, 10, 10))}});
        }
        // Points at the test's vector, which is still empty when the window is made and is filled
        // by fillDocument() later. A copy taken in the constructor would stay empty.
        std::vector<OutlineItem*>* _items;
    };
    for (bool encrypt : {false, true}) {
        QTemporaryDir dir;
        std::vector<OutlineItem*> items;
        Window window(&items);
        OutlinerDocument owner(&window);
        ScriptedPrompt prompt;
        prompt.saveAnswer = PasswordPrompt::SaveEntries {QStringLiteral("pw"), QStringLiteral("pw")};
        owner.setPasswordPrompt(&prompt);
        owner.setCopiedDefaults(Dictionary::create({{kPreviewImageKey, true}}));
        items = fillDocument(owner, 10);
        owner.document().setAttribute(Value(encrypt), kUseEncryptionKey);
        const QString path = dir.filePath(QStringLiteral("p.ziv2"));
        ASSERT_TRUE(
            owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, nullptr));
        // One change among eleven items makes the second save differential, so the view file
        // should get a differential of its own beside the full one.
        setText(items[0], QStringLiteral("x"));
        ASSERT_TRUE(
            owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, nullptr));
        const QStringList entries = packageEntries(path);
        // The leading dot makes this a hidden file; it shows up only because packageEntries() asks
        // for hidden entries.
        EXPECT_EQ(entries.contains(QStringLiteral(".Preview.pdf")), !encrypt);
        EXPECT_EQ(entries.contains(QStringLiteral("view.outline.items")), !encrypt);
        EXPECT_EQ(countStartingWith(entries, QStringLiteral("view.outline.items_")), encrypt ? 0 : 1);
    }
}
