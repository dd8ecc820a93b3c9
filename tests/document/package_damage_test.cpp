// Opening damaged, foreign, incomplete and wrongly keyed packages: a clear failure with its log
// line, or the sound files combined without the damaged one; never a crash.
#include "document/DocumentReader.h"
#include "model/ModelKeys.h"
#include "model/StoredOutlineNodes.h"
#include "platform/values/Archiver.h"
#include "storage_test_support.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace ziv;
using namespace ziv::test;

namespace {

// A saved package of 10 items with one differential file; answers its path.
QString savedPackage(
    const QTemporaryDir& dir, bool compress, bool encrypt, OutlinerDocument& owner, ScriptedPrompt& prompt)
{
    // Two equal entries are given so that a save that asks for a password gets one at once. They
    // are set for plain packages as well, so one helper serves each mix of the two flags.
    prompt.saveAnswer = PasswordPrompt::SaveEntries {QStringLiteral("pw"), QStringLiteral("pw")};
    owner.setPasswordPrompt(&prompt);
    owner.setCopiedDefaults(Dictionary::create());
    std::vector<OutlineItem*> items = fillDocument(owner, 10);
    owner.document().setAttribute(Value(compress), kUseCompressionKey);
    owner.document().setAttribute(Value(encrypt), kUseEncryptionKey);
    const QString path = dir.filePath(QStringLiteral("d.ziv2"));
    // EXPECT rather than ASSERT: the ASSERT macros return without a value, which a function that
    // answers a QString cannot do. A failed save is therefore recorded and the helper still goes
    // on to answer the path.
    EXPECT_TRUE(owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, nullptr));
    // Only this one item is touched between the two saves, so the second has a small change to
    // write as a differential. Tests rely on the package having been saved exactly twice: the
    // saved-times attribute they read back is 2, or 1 when the differential is lost.
    setText(items[2], QStringLiteral("differential"));
    EXPECT_TRUE(owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, nullptr));
    return path;
}

// Matches by prefix because an entry's full name depends on how the package was saved: compressed
// attributes, for one, are stored as "attributes.cmp". The first match in the order of
// packageEntries wins. Without a match the answer is a null string, which rewrite then fails to
// open, so a mistyped prefix shows up as a test failure.
QString entryStartingWith(const QString& path, const QString& prefix)
{
    for (const QString& name : packageEntries(path))
        if (name.startsWith(prefix))
            return QDir(path).filePath(name);
    return {};
}

// Reads the whole file before reopening it with Truncate, since truncating first would leave
// nothing for `change` to work on. A failed ASSERT here returns only from this helper: the failure
// is recorded, but the calling test runs on with the file as it was.
void rewrite(const QString& file, const std::function<QByteArray(QByteArray)>& change)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(change(bytes));
}

// A saved package of 10 items (see savedPackage) whose outline file is rewritten after `damage`
// changed its top node or the top node's 10 children; answers its path.
using TreeDamage = std::function<void(const Ref<Dictionary>& root, const Ref<Array>& children)>;
QString packageWithDamagedTree(
    const QTemporaryDir& dir, OutlinerDocument& owner, ScriptedPrompt& prompt, const TreeDamage& damage)
{
    // Saved with neither compression nor encryption, so the outline file is a bare archive that
    // can be decoded and encoded again directly, without a key or an inflate step.
    const QString path = savedPackage(dir, false, false, owner, prompt);
    rewrite(QDir(path).filePath(QStringLiteral("outline")), [&](QByteArray bytes) {
        // The root and its children are references into the decoded tree, not copies. What
        // `damage` does to them is therefore part of `tree` when it is archived again below.
        const Ref<Array> tree = unarchiveObjectWithData(bytes).toArray();
        const Ref<Dictionary> root = tree->objectAtIndex(0).toDictionary();
        const Ref<Array> children = root->arrayForKey(NodeDescendants);
        // Guards the indexes the damage callbacks use, which go from 0 to 9, and the totals the
        // tests expect: ten children and the top item make 11.
        EXPECT_EQ(children->count(), 10);
        damage(root, children);
        return archivedDataWithRootObject(Value(tree));
    });
    return path;
}

// Changes every seventh byte from one third of the way in, so the start of the file and its length
// stay as they were. For 30 bytes that is positions 10, 17 and 24. XOR with a value that is not
// zero alters each byte it touches, and empty input comes back empty.
QByteArray garble(QByteArray bytes)
{
    for (qsizetype i = bytes.size() / 3; i < bytes.size(); i += 7)
        bytes[i] = char(bytes[i] ^ 0x5a);
    return bytes;
}

} // namespace

// Each row damages one entry of a fresh package and states whether the rest still opens. Damaged
// attributes end the read, a damaged item differential does not, and an outline can go either way:
// an empty one or one of the wrong kind fails, while one that cannot be deciphered leaves its
// items to be placed without it.
TEST(PackageDamage, DamagedDataFilesFailOrAreSkipped)
{
    struct Case {
        const char* name;
        bool compress, encrypt;
        const char* file; // prefix of the entry to damage
        std::function<QByteArray(QByteArray)> change;
        bool opens;
        const char* logged;
    };
    // The two flags are compression, then encryption. They decide which step notices the same
    // damage: three bytes cut off enciphered attributes are expected to be logged as a failed
    // uncompress when compression is on, and as a failed decrypt when it is off.
    const Case cases[] = {
        {"truncated attributes", false, false, "attributes",
            [](QByteArray b) { return b.left(b.size() / 2); }, false, "*** failed to unarchive attributes."},
        {"empty outline", false, false, "outline", [](QByteArray) { return QByteArray(); }, false,
            "*** outline data is null."},
        {"garbled compressed attributes", true, false, "attributes", garble, false,
            "*** failed to uncompress attributes."},
        // Opened with the items the tree still places, the others put at its end.
        {"truncated enciphered outline", false, true, "outline",
            [](QByteArray b) { return b.left(b.size() - 3); }, true, "*** failed to decrypt outlines."},
        // With the right password, damage is damage: told apart from a wrong password.
        {"truncated enciphered attributes", true, true, "attributes",
            [](QByteArray b) { return b.left(b.size() - 3); }, false, "*** failed to uncompress attributes."},
        {"enciphered attributes cut inside a block", false, true, "attributes",
            [](QByteArray b) { return b.left(b.size() - 3); }, false, "*** failed to decrypt attributes."},
        {"foreign attributes", false, false, "attributes",
            [](QByteArray) { return QByteArray("<?xml version=\"1.0\"?>"); }, false,
            "*** failed to unarchive attributes."},
        {"a differential that does not inflate is read as far as it inflates", true, false, "items_",
            [](QByteArray b) { return b.left(b.size() - 9); }, true, "*** failed to uncompress item list.\t"},
        {"a differential that does not decipher is skipped", false, true, "items_",
            [](QByteArray b) { return b.left(b.size() - 3); }, true, "*** failed to decrypt item list.\t"},
        {"an item file that does not unarchive is skipped", false, false, "items_",
            [](QByteArray b) { return b.left(b.size() - 3); }, true, "*** failed to unarchive item list.\t"},
        {"archive of the wrong kind as outline", false, false, "outline",
            [](QByteArray) { return archivedDataWithRootObject(Value(QStringLiteral("not an array"))); },
            false, ""},
    };
    for (const Case& c : cases) {
        // The damage is done in place, so every case needs a package and a folder of its own.
        QTemporaryDir dir;
        OutlinerDocument owner;
        ScriptedPrompt prompt;
        const QString path = savedPackage(dir, c.compress, c.encrypt, owner, prompt);
        rewrite(entryStartingWith(path, QString::fromLatin1(c.file)), c.change);
        // Taken after the damage and before the read, so the comparison further down sees only
        // what reading itself adds, removes or renames. It compares entry names, not their
        // contents.
        const QStringList before = packageEntries(path);
        LogLines log;
        OutlinerDocument reader;
        ScriptedPrompt answers;
        // The right password is ready for every case, enciphered or not, so a read that fails
        // cannot be put down to a missing answer.
        answers.openAnswers = {QStringLiteral("pw")};
        reader.setPasswordPrompt(&answers);
        DocumentError error;
        const bool opened = reader.readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, &error);
        EXPECT_EQ(opened, c.opens) << c.name;
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged))) << c.name << "\n"
                                                                 << log.lines.join('\n').toStdString();
        EXPECT_EQ(packageEntries(path), before) << c.name; // reading changes nothing
        if (!opened) {
            // Code and domain are the same for every failure in this table. What tells one kind of
            // failure from another is the cause.
            EXPECT_EQ(error.code, -1);
            EXPECT_EQ(error.domain, QStringLiteral("NSURLErrorDomain"));
            EXPECT_EQ(error.cause, DocumentError::Cause::Damaged) << c.name;
        }
        if (opened) {
            // The ten items and the top item, even where a file was skipped: the differential only
            // changed the text of an item that the first save had already stored, so losing it
            // loses no item.
            EXPECT_EQ(reader.document().outline().count(), 11) << c.name;
            // The skipped file is reported, not only logged.
            ASSERT_EQ(reader.lostPackageParts().size(), 1u) << c.name;
            // A damaged item file counts where items stored before the damage were read from it.
            const bool partlyRead = reader.lostPackageParts().front().reason.contains(QStringLiteral("could be read"))
                || !QString::fromLatin1(c.file).startsWith(u"items");
            // The two saves left a count of 2. A damaged outline leaves both item files readable,
            // so 2 stands. A differential skipped whole, such as one that does not decipher, takes
            // its save with it and leaves 1. One that inflates part of the way gives a reason with
            // "could be read" and still counts as 2.
            EXPECT_EQ(reader.document().attributeForKey(kSavedTimesKey).toInt(), partlyRead ? 2 : 1) << c.name;
            // The lost part carries a name relative to the package, while entryStartingWith
            // answers a full path, so the name is joined to the package path before the two are
            // compared.
            EXPECT_EQ(QDir(path).filePath(reader.lostPackageParts().front().fileName),
                entryStartingWith(path, QString::fromLatin1(c.file)))
                << c.name;
            EXPECT_TRUE(reader.hasUnacknowledgedLostParts());
        }
    }
}

TEST(PackageDamage, PasswordsWrongOrCancelled)
{
    QTemporaryDir dir;
    OutlinerDocument owner;
    ScriptedPrompt prompt;
    // One package serves all the cases, because they differ only in the answer typed and none of
    // them changes a file.
    const QString path = savedPackage(dir, true, true, owner, prompt);
    struct Case {
        QString answer; // null: Cancel
        bool opens;
        const char* logged;
        DocumentError::Cause cause; // told apart so the window can say which
    };
    const Case cases[] = {
        // A wrong key usually breaks the padding; now and then the padding happens to check and the
        // garbage then fails to unarchive. Either way nothing opens.
        {QStringLiteral("wrong"), false,
            "*** failed to decrypt attributes.|*** failed to unarchive attributes.",
            DocumentError::Cause::WrongPassword},
        {QString(), false, "*** failed to get password.", DocumentError::Cause::PasswordCancelled},
        {QStringLiteral("pw"), true, "", DocumentError::Cause::Unspecified},
    };
    for (const Case& c : cases) {
        LogLines log;
        ScriptedPrompt answers;
        answers.openAnswers = {c.answer};
        OutlinerDocument reader;
        reader.setPasswordPrompt(&answers);
        DocumentError error;
        EXPECT_EQ(reader.readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, &error), c.opens);
        EXPECT_EQ(error.cause, c.cause);
        // Expected for the read that succeeds as well, so the code alone says nothing about the
        // outcome. Callers have to go by the returned bool and the cause.
        EXPECT_EQ(error.code, -1);
        EXPECT_EQ(answers.openAsked, 1); // once per read, for every enciphered file
        // The bar separates lines of which any one is enough. The row that opens names no line and
        // skips the check.
        if (*c.logged) {
            const QStringList alternatives = QString::fromLatin1(c.logged).split(u'|');
            EXPECT_TRUE(std::any_of(alternatives.begin(), alternatives.end(),
                [&](const QString& text) { return log.contains(text); }))
                << c.logged << "\n"
                << log.lines.join(u'\n').toStdString();
        }
    }
    // A key text given by the caller asks nothing; the preview reader skips enciphered packages.
    EXPECT_TRUE(readDocumentWithFilenameWithPassword(path, keyTextForPassword(QStringLiteral("pw"))));
    // The result is dereferenced at once: for an enciphered package this reader answers an empty
    // object, where the full reader would ask for a password.
    EXPECT_TRUE(readDocumentWithFilename(path)->isEmpty());
}

TEST(PackageDamage, IncompleteAndForeignPackages)
{
    QTemporaryDir dir;
    OutlinerDocument owner;
    ScriptedPrompt prompt;
    const QString path = savedPackage(dir, false, false, owner, prompt);
    struct Case {
        const char* name;
        std::function<QString()> make;
        const char* logged;
    };
    // Each `make` builds its package next to the sound one, in the same temporary folder, and
    // answers the path to open. The sound package is only copied from, so the order of the rows
    // does not matter.
    const Case cases[] = {
        {"only attributes and outline",
            [&] {
                const QString p = dir.filePath("two.ziv2");
                QDir().mkpath(p);
                // These two copies are the whole package, and the number in brackets in the
                // expected log line is that count of entries.
                QFile::copy(QDir(path).filePath("attributes"), p + "/attributes");
                QFile::copy(QDir(path).filePath("outline"), p + "/outline");
                return p;
            },
            "*** necessary file is missing.\t(2)"},
        {"a plain file",
            [&] {
                const QString p = dir.filePath("file.ziv2");
                QFile f(p);
                f.open(QIODevice::WriteOnly);
                // The text reaches the disk when `f` is destroyed on leaving the lambda, which is
                // before the caller opens the path.
                f.write("not a folder");
                return p;
            },
            "*** file is not package."},
        {"no such path", [&] { return dir.filePath("missing.ziv2"); }, "*** file wrapper is null."},
        {"no item file",
            [&] {
                const QString p = dir.filePath("noitems.ziv2");
                QDir().mkpath(p);
                QFile::copy(QDir(path).filePath("attributes"), p + "/attributes");
                QFile::copy(QDir(path).filePath("outline"), p + "/outline");
                // A third entry is needed to get past the check on the number of files, which
                // stops a package of two. Its name begins like an item file but is not one the
                // reader accepts, so the read fails on the name, and the outline bytes inside play
                // no part in the expected message.
                QFile::copy(QDir(path).filePath("outline"), p + "/items.gz");
                return p;
            },
            "*** found invalid file for items: items.gz"},
    };
    for (const Case& c : cases) {
        const QString p = c.make();
        // Made after the package is built and before the read, so the lines searched are those of
        // the read.
        LogLines log;
        OutlinerDocument reader;
        EXPECT_FALSE(reader.readFromURL(QUrl::fromLocalFile(p), kZivDocumentType, nullptr)) << c.name;
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged))) << c.name << "\n"
                                                                 << log.lines.join('\n').toStdString();
    }
    // Nothing exists at this path and its suffix is not that of a package, so there is nothing to
    // read even with a key text given.
    EXPECT_FALSE(readDocumentWithFilenameWithPassword(dir.filePath("d.txt"), {}));
    OutlinerDocument reader;
    // The URL does not name a local file, and the read has to answer false for it, without an
    // error object to fill in.
    EXPECT_FALSE(
        reader.readFromURL(QUrl(QStringLiteral("https://example.org/d.ziv2")), kZivDocumentType, nullptr));
}

// A package that does not open says which of its files failed and how, so the user can tell a
// lost file from a damaged one; a wrong password is not called damage.
TEST(PackageDamage, AFailedOpenNamesTheFileAndWhy)
{
    struct Case {
        const char* name;
        bool compress;
        std::function<void(const QString& package)> damage;
        const char* reason; // empty: the read fails with no more to say
        // Every row of the table leaves this at its default. The wrong password has another cause
        // and is checked on its own after the loop.
        DocumentError::Cause cause = DocumentError::Cause::Damaged;
    };
    // Answers a function that does the damage later, once the package exists. The prefix is
    // captured by value because the inner lambda outlives this call. The same holds for `how` in
    // the next helper.
    const auto remove = [](const char* prefix) {
        return [prefix](const QString& package) { QFile::remove(entryStartingWith(package, QString::fromLatin1(prefix))); };
    };
    const auto change = [](const char* prefix, std::function<QByteArray(QByteArray)> how) {
        return [prefix, how](const QString& package) { rewrite(entryStartingWith(package, QString::fromLatin1(prefix)), how); };
    };
    const auto empty = [](QByteArray) { return QByteArray(); };
    const Case cases[] = {
        {"outline missing", false, remove("outline"), "Its file \u201coutline\u201d is missing."},
        {"outline empty", false, change("outline", empty), "Its file \u201coutline\u201d is empty."},
        {"a folder where the outline file was", false,
            [](const QString& package) {
                // The file has to go first, as mkdir fails while something of that name exists.
                // The package then still has an entry called "outline", so the expected reason is
                // about its kind and not about a missing file.
                QFile::remove(QDir(package).filePath(QStringLiteral("outline")));
                QDir(package).mkdir(QStringLiteral("outline"));
            },
            "Its file \u201coutline\u201d is a folder, not a file."},
        {"a link where the attributes file was", false,
            [](const QString& package) {
                const QString attributes = QDir(package).filePath(QStringLiteral("attributes"));
                // Renaming frees the name for the link and keeps the sound attributes inside the
                // package. The link target is relative, so it resolves to the renamed file beside
                // it. The data could be reached, and the read must still refuse it because the
                // entry is a link.
                QFile::rename(attributes, attributes + QStringLiteral(".real"));
                QFile::link(QStringLiteral("attributes.real"), attributes);
            },
            "Its file \u201cattributes\u201d is a link, not a file."},
        {"compressed attributes garbled", true, change("attributes", garble),
            "Its file \u201cattributes.cmp\u201d is damaged."},
        {"attributes of the wrong kind", false,
            change("attributes", [](QByteArray) { return archivedDataWithRootObject(Value(7)); }),
            "Its file \u201cattributes\u201d is damaged."},
        {"every item file unreadable", false,
            [](const QString& package) {
                // All item files have to be spoiled, not just the first: with one of them still
                // readable the package would open and report a lost part instead. Overwriting the
                // first 12 bytes destroys the start of the archive.
                for (const QString& name : packageEntries(package))
                    if (name.startsWith(QStringLiteral("items")))
                        rewrite(QDir(package).filePath(name), [](QByteArray b) { return b.replace(0, 12, "not archive"); });
            },
            "Its file \u201citems"},
        {"no item file", false,
            [](const QString& package) {
                for (const QString& name : packageEntries(package))
                    if (name.startsWith(QStringLiteral("items")))
                        QFile::remove(QDir(package).filePath(name));
                // Stands in for the removed item files so that the package does not shrink to two
                // entries. With only attributes and outline left, the read would stop at the count
                // of files and give the reason of the next case. The temporary QFile creates the
                // file empty and closes it at the end of the statement.
                QFile(QDir(package).filePath(QStringLiteral("notes"))).open(QIODevice::WriteOnly);
            },
            "Its file \u201citems\u201d is missing."},
        {"two files left", false,
            [](const QString& package) {
                // Leaves just the attributes and the outline. That is too few entries for a
                // package, so the reason speaks of missing files in general and names none.
                for (const QString& name : packageEntries(package))
                    if (!name.startsWith(QStringLiteral("attributes")) && !name.startsWith(QStringLiteral("outline")))
                        QFile::remove(QDir(package).filePath(name));
            },
            "Files it needs are missing"},
        {"a plain file", false,
            [](const QString& package) {
                // Removes the folder itself along with what it holds, which frees its path for a
                // plain file of the same name.
                QDir(package).removeRecursively();
                QFile f(package);
                f.open(QIODevice::WriteOnly);
                f.write("not a folder");
            },
            "It is a single file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        OutlinerDocument owner;
        ScriptedPrompt prompt;
        // No case is enciphered, so the reader below needs no password prompt.
        const QString path = savedPackage(dir, c.compress, false, owner, prompt);
        c.damage(path);
        OutlinerDocument reader;
        DocumentError error;
        EXPECT_FALSE(reader.readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, &error));
        EXPECT_EQ(error.cause, c.cause);
        // Only the beginning is compared. The case with unreadable item files stops its text at
        // "items", since the rest of the name depends on which item file the reason picks.
        EXPECT_TRUE(error.reason.startsWith(QString::fromUtf8(c.reason))) << error.reason.toStdString();
        EXPECT_FALSE(error.reason.isEmpty());
    }

    // A wrong password is told as such, with no damage named.
    QTemporaryDir dir;
    OutlinerDocument owner;
    ScriptedPrompt prompt;
    const QString path = savedPackage(dir, true, true, owner, prompt);
    OutlinerDocument reader;
    ScriptedPrompt answers;
    answers.openAnswers = {QStringLiteral("wrong")};
    reader.setPasswordPrompt(&answers);
    DocumentError error;
    EXPECT_FALSE(reader.readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, &error));
    // Without a reason text, the cause is all a caller has to go by here. A change that filled in
    // a reason would make a mistyped password look like a damaged file.
    EXPECT_EQ(error.cause, DocumentError::Cause::WrongPassword);
    EXPECT_TRUE(error.reason.isEmpty()) << error.reason.toStdString();
}

// An outline file that decodes but whose tree is damaged (a list of children that is a number, a
// node that is a text or has no id) opens with the items it still places, and the loss is told
// like a lost item file: the package is not replaced before the user knows.
TEST(PackageDamage, ADamagedTreeOpensWithWhatItPlacesAndIsTold)
{
    struct Case {
        const char* name;
        std::function<void(const Ref<Dictionary>& root, const Ref<Array>& children)> damage;
        int count; // items opened, the top item included
    };
    // The counts follow from what the tree still places. Losing the list of children leaves the
    // top item alone, so 1, and losing one child of ten leaves 10. Unlike an outline that cannot
    // be deciphered, where the unplaced items are put at the end, here they do not come back into
    // the outline.
    const Case cases[] = {
        {"children that are a number",
            [](const Ref<Dictionary>& root, const Ref<Array>&) { root->setObject(Value(7), NodeDescendants); }, 1},
        {"a child that is a text",
            [](const Ref<Dictionary>&, const Ref<Array>& children) {
                children->replaceObjectAtIndex(3, Value(QStringLiteral("x")));
            },
            10},
        {"a child without an id",
            [](const Ref<Dictionary>&, const Ref<Array>& children) {
                children->objectAtIndex(3).toDictionary()->removeObjectForKey(PointerID);
            },
            10},
        {"nothing damaged", [](const Ref<Dictionary>&, const Ref<Array>&) {}, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        OutlinerDocument owner;
        ScriptedPrompt prompt;
        const QString path = packageWithDamagedTree(dir, owner, prompt, c.damage);
        OutlinerDocument reader;
        DocumentError error;
        ASSERT_TRUE(reader.readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, &error));
        EXPECT_EQ(reader.document().outline().count(), c.count);
        // The undamaged row is the control: it takes the same way through decoding and archiving
        // again, so it shows that the losses in the other rows come from the damage and not from
        // rewriting the file.
        if (c.count == 11) {
            EXPECT_TRUE(reader.lostPackageParts().empty());
            continue;
        }
        // One part stands for the whole outline file, however many of its nodes are damaged.
        ASSERT_EQ(reader.lostPackageParts().size(), 1u);
        EXPECT_EQ(reader.lostPackageParts().front().fileName, QStringLiteral("outline"));
        EXPECT_TRUE(reader.lostPackageParts().front().reason.startsWith(QStringLiteral("the outline is damaged")));
        EXPECT_TRUE(reader.hasUnacknowledgedLostParts());
    }
}

// An outline file whose archive names one node list twice at every level (forty levels take a few
// hundred bytes) would be walked 2^40 times: the tree is cut back to a tree, each node read once,
// and the damage reported.
TEST(PackageDamage, ATreeOfSharedNodesIsReadOnceAndTold)
{
    QTemporaryDir dir;
    OutlinerDocument owner;
    ScriptedPrompt prompt;
    const QString path = savedPackage(dir, false, false, owner, prompt);
    rewrite(QDir(path).filePath(QStringLiteral("outline")), [](QByteArray bytes) {
        const Ref<Array> tree = unarchiveObjectWithData(bytes).toArray();
        const Ref<Array> children = tree->objectAtIndex(0).toDictionary()->arrayForKey(NodeDescendants);
        Value shared = children->objectAtIndex(0);
        // Each round wraps the last node in a new one that lists it twice. Two rounds give 4 paths
        // to the innermost node and forty give 2^40, while only forty nodes are added. The ids are
        // borrowed in turn from children 1 to 9 (level 0 takes child 1, level 8 child 9, level 9
        // child 1 again), so they also repeat ids that stand elsewhere in the tree.
        for (int level = 0; level < 40; ++level)
            shared = Value(Dictionary::create({{PointerID, children->objectAtIndex(1 + level % 9).toDictionary()->objectForKey(PointerID)},
                {NodeDescendants, Array::create({shared, shared})}}));
        children->replaceObjectAtIndex(0, shared);
        QString error;
        const QByteArray forged = archivedDataWithRootObject(Value(tree), &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        // Holds only because the archive stores a shared object once and refers to it afterwards.
        // Were the copies written out, the file could not be built at all, and the test would no
        // longer exercise shared nodes.
        EXPECT_LT(forged.size(), 4096);
        return forged;
    });
    OutlinerDocument reader;
    DocumentError error;
    ASSERT_TRUE(reader.readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, &error));
    // Every item is there once, although its id may be named at several levels and again among the
    // top node's children.
    EXPECT_EQ(reader.document().outline().count(), 11);
    ASSERT_EQ(reader.lostPackageParts().size(), 1u);
    EXPECT_TRUE(reader.lostPackageParts().front().reason.startsWith(QStringLiteral("the outline is damaged")));
}

// The alert counts the damaged entries exactly: each entry that is no node, each node without an
// id (what lies below it is lost with it and not counted again), each list of children that is no
// list, at any depth.
TEST(PackageDamage, ADamagedTreeIsToldHowManyEntriesPlaceNoItem)
{
    using Children = Ref<Array>;
    // Answers the child itself, not a copy, so what a case sets on it lands in the tree that is
    // archived.
    auto childAt = [](const Children& children, int at) { return children->objectAtIndex(at).toDictionary(); };
    struct Case {
        const char* name;
        std::function<void(const Children& children)> damage;
        int malformed;
        int count; // items opened, the top item included
    };
    const Case cases[] = {
        {"a null, a text and a number among the children",
            [](const Children& children) {
                // Three entries that are no nodes count three times and place nothing, so 11 items
                // become 8.
                children->replaceObjectAtIndex(1, Value::null());
                children->replaceObjectAtIndex(4, Value(QStringLiteral("x")));
                children->replaceObjectAtIndex(7, Value(7));
            },
            3, 8},
        {"damage one level down",
            [&](const Children& children) {
                // The two bad entries below child 2 and the text where child 5 should have a list
                // add up to 3. Both children keep their ids and are still placed, so the count of
                // items stays at 11.
                childAt(children, 2)->setObject(
                    Value(Array::create({Value(QStringLiteral("x")), Value::null()})), NodeDescendants);
                childAt(children, 5)->setObject(Value(QStringLiteral("no list")), NodeAttributes);
            },
            3, 11},
        {"damage below a node without an id is not counted again",
            [&](const Children& children) {
                // The missing id is the one thing counted. The text and the 9 below the node, and
                // the number in place of its other list, would make it 4 if the count went on into
                // a node already given up.
                const Ref<Dictionary> node = childAt(children, 3);
                node->removeObjectForKey(PointerID);
                node->setObject(Value(Array::create({Value(QStringLiteral("x")), Value(9)})), NodeDescendants);
                node->setObject(Value(5), NodeAttributes);
            },
            1, 10},
        // The node whose id is an empty text stands as a new blank item: its own item is lost.
        {"a node whose id is an empty text, and a sibling with damage",
            [&](const Children& children) {
                // A node can count as damaged and still take a place. This one adds 1 to the
                // damage without lowering the items from 11, and the null below child 9 adds the
                // second.
                childAt(children, 0)->setObject(Value(QString()), PointerID);
                childAt(children, 9)->setObject(Value(Array::create({Value::null()})), NodeDescendants);
            },
            2, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        OutlinerDocument owner;
        ScriptedPrompt prompt;
        const QString path = packageWithDamagedTree(
            dir, owner, prompt, [&](const Ref<Dictionary>&, const Children& children) { c.damage(children); });
        OutlinerDocument reader;
        DocumentError error;
        ASSERT_TRUE(reader.readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, &error));
        EXPECT_EQ(reader.document().outline().count(), c.count);
        ASSERT_EQ(reader.lostPackageParts().size(), 1u);
        // The full sentence is compared, so rewording it in the reader means changing it here as
        // well. Both sides are turned into std::string so that a mismatch prints as readable text.
        EXPECT_EQ(reader.lostPackageParts().front().reason.toStdString(),
            QStringLiteral("the outline is damaged: %1 of its entries place no item, and what they held is missing")
                .arg(c.malformed)
                .toStdString());
    }
}

TEST(PackageDamage, CleaningDropsWhatTheTreeNoLongerHolds)
{
    auto node = [](std::uint64_t id, Ref<Array> descendants = {}) {
        Ref<Dictionary> n = Dictionary::create({{"ID", Value::unsignedInteger(id)}});
        if (descendants)
            n->setObject(descendants, "descendants");
        return n;
    };
    // The tree names the ids 1, 2 and 3 only. Everything below that mentions 9, as an entry or as
    // a clone, points outside it and has to go.
    Ref<Array> outline = Array::create({node(1, Array::create({node(2), node(3)}))});
    auto fields = [](Ref<Array> clones = {}) {
        Ref<Dictionary> item = Dictionary::create();
        if (clones)
            item->setObject(clones, "clones");
        return Dictionary::create(
            {{FieldItem, item}, {"column_kept", "a"}, {"column_gone", "b"}, {"column_", "c"}});
    };
    auto pointer = [](std::uint64_t id) { return Dictionary::create({{"ID", Value::unsignedInteger(id)}}); };
    // Item 2 lists a clone in the tree, one outside it and a pointer with no id, so one of three
    // stays. Item 3 lists only a clone outside the tree, so its list is removed rather than left
    // empty.
    Ref<Dictionary> items = Dictionary::create(
        {{"1", fields()}, {"2", fields(Array::create({pointer(3), pointer(9), Dictionary::create()}))},
            {"3", fields(Array::create({pointer(9)}))}, {"9", fields()}});
    Ref<Dictionary> attributes
        = Dictionary::create({{kColumnsKey, Dictionary::create({{"column_kept", Dictionary::create()}})}});
    LogLines log;
    removeUnexistingItemDictionary(outline, items, attributes);
    EXPECT_EQ(items->allKeys(), (QStringList {"1", "2", "3"}));
    EXPECT_TRUE(log.contains("*** remove unexisting item dictionary: 1"));
    EXPECT_TRUE(log.contains("*** remove unlinked fields: 3"));
    // Counts the items whose list changed, not the pointers dropped: three pointers go, two from
    // item 2 and one from item 3, and the line says 2.
    EXPECT_TRUE(log.contains("*** remove unlinked clones: 2"));
    const Ref<Dictionary> two = items->dictionaryForKey("2");
    EXPECT_TRUE(two->containsKey("column_kept"));
    EXPECT_FALSE(two->containsKey("column_gone"));
    // The bare prefix names no column, so it is kept although the column set does not hold it.
    EXPECT_TRUE(two->containsKey("column_"));
    EXPECT_EQ(two->dictionaryForKey(FieldItem)->arrayForKey("clones")->count(), 1);
    EXPECT_FALSE(items->dictionaryForKey("3")->dictionaryForKey(FieldItem)->containsKey("clones"));

    // Without a column set no field is dropped.
    Ref<Dictionary> again = Dictionary::create({{"1", fields()}});
    // Missing columns must not be read as "no column exists", or attributes without that entry
    // would strip every item of its column fields.
    removeUnexistingItemDictionary(outline, again, Dictionary::create());
    EXPECT_TRUE(again->dictionaryForKey("1")->containsKey("column_gone"));
}

namespace {

// The item files' entries as a reader that keeps decimal keys as numbers holds them, or as text
// keys: cleaning answers alike.
Ref<Dictionary> readItems(const std::vector<std::pair<QString, Value>>& entries, bool keptAsNumbers)
{
    // The keys arrive as text either way and only the way they are stored differs, so a test can
    // run the same entries through both forms and expect the same answer.
    Ref<Dictionary> items = Dictionary::create();
    items->reserve(qsizetype(entries.size()));
    for (const auto& [key, value] : entries)
        if (keptAsNumbers)
            items->appendReadEntryKeepingNumber(key, Value(value));
        else
            items->setObject(value, key);
    // Called once, after the last entry and before anyone looks up a key. The text form goes
    // through it too.
    items->finishReadEntries();
    return items;
}

} // namespace

// The tree's ids are matched against the item files' keys as the texts the ids write: numbers as
// their plain decimal text, text ids as themselves, so "07" or a number past 64 bits names nothing.
TEST(PackageDamage, CleaningMatchesKeysByTheTextOfTheTreeIds)
{
    // A mix of numbers and texts, with both ends of the 64-bit range. The text id "12" has to
    // match the key "12" even when the reader holds that key as a number.
    const Value ids[] = {Value::unsignedInteger(5), Value::unsignedInteger(0), Value(QStringLiteral("abc")),
        Value(QStringLiteral("12")), Value::unsignedInteger(std::numeric_limits<std::uint64_t>::max())};
    Ref<Array> children = Array::create();
    for (const Value& id : ids)
        children->addObject(Dictionary::create({{"ID", id}}));
    const Ref<Array> outline = Array::create(
        {Dictionary::create({{"ID", Value::unsignedInteger(1)}, {"descendants", children}})});
    const QStringList kept {"1", "5", "0", "abc", "12", "18446744073709551615"};
    // Most of these would match if keys were parsed loosely: "+5" and " 5" as 5, "00" as 0, and
    // 18446744073709551616, one past the largest 64-bit value, as 0 if it wrapped round. Both 5
    // and 0 are in the tree, so such a slip would keep an entry that must go.
    const QStringList dropped {"07", "+5", " 5", "00", "18446744073709551616", "99999999999999999999999", "x", "6"};
    std::vector<std::pair<QString, Value>> entries;
    // The entries to drop come first, so those kept have to move up. The comparison of allKeys as
    // a list then checks their order along with their presence.
    for (const QString& key : dropped + kept)
        entries.emplace_back(key, Dictionary::create());
    for (const bool keptAsNumbers : {false, true}) {
        SCOPED_TRACE(keptAsNumbers);
        const Ref<Dictionary> items = readItems(entries, keptAsNumbers);
        LogLines log;
        removeUnexistingItemDictionary(outline, items, Dictionary::create());
        EXPECT_EQ(items->allKeys(), kept);
    }
}

// Opening makes the items of a large package while it decodes and keeps the outline's nodes
// compact: the same cleaning reaches the items made and reads the compact nodes.
TEST(PackageDamage, CleaningReachesItemsMadeWhileReading)
{
    const Ref<Array> nodes = Array::create({Dictionary::create({{"ID", Value::unsignedInteger(1)},
        {"descendants",
            Array::create({Dictionary::create({{"ID", Value::unsignedInteger(2)}}),
                Dictionary::create({{"ID", Value::unsignedInteger(3)}})})}})});
    const Ref<StoredOutlineNodes> stored = StoredOutlineNodes::fromNodeDictionaries(*nodes);
    // A null result would mean the nodes could not be held in the compact form, and the rest of
    // the test would not reach the code it is for.
    ASSERT_TRUE(stored);
    const Ref<Array> outline = Array::create({Value(Ref<Object>(stored))});
    // Declared ahead of the dictionary that holds the items it makes, so it is destroyed after it.
    Document document;
    auto made = [&](std::uint64_t id) {
        Ref<Dictionary> fields = Dictionary::create(
            {{FieldItem, Dictionary::create({{KeyUniqueId, Value::unsignedInteger(id)}})},
                {"column_kept", Dictionary::create({{KeyValue, "a"}})},
                {"column_gone", Dictionary::create({{KeyValue, "b"}})}});
        return Value(Ref<Object>(document.itemFromStoredDictionary(std::move(fields))));
    };
    // Entry 3 is a plain, empty dictionary among items already made, so the cleaning has to handle
    // both kinds in one pass. It has no column to lose, and 9 is dropped whole, which is why the
    // log below reports fields removed from 2 entries and not from 3.
    const Ref<Dictionary> items
        = Dictionary::create({{"1", made(1)}, {"2", made(2)}, {"9", made(9)}, {"3", Dictionary::create()}});
    const Ref<Dictionary> attributes
        = Dictionary::create({{kColumnsKey, Dictionary::create({{"column_kept", Dictionary::create()}})}});
    LogLines log;
    removeUnexistingItemDictionary(outline, items, attributes);
    EXPECT_EQ(items->allKeys(), (QStringList {"1", "2", "3"}));
    EXPECT_TRUE(log.contains("*** remove unexisting item dictionary: 1"));
    EXPECT_TRUE(log.contains("*** remove unlinked fields: 2"));
    for (const char* key : {"1", "2"}) {
        const Ref<OutlineItem> item = items->objectForKey(key).as<OutlineItem>();
        ASSERT_TRUE(item) << key;
        EXPECT_TRUE(item->hasField("column_kept"));
        EXPECT_FALSE(item->hasField("column_gone"));
        EXPECT_EQ(item->objectForKey(KeyValue, "column_kept"), Value("a"));
    }
}

// A large item file is checked in runs of entries side by side: every run drops what the tree does
// not name and mends what it keeps, dictionaries and items made while reading alike, and the
// entries kept stay in their order.
TEST(PackageDamage, CleaningALargeItemFileGivesWhatCleaningEachEntryGives)
{
    constexpr std::uint64_t count = 40000; // more than two runs
    Ref<Array> children = Array::create();
    // Together with the top node 1 this puts every odd id up to 39999 in the tree, so kept and
    // dropped entries alternate all through the file and each run has both.
    for (std::uint64_t id = 3; id <= count; id += 2)
        children->addObject(Dictionary::create({{"ID", Value::unsignedInteger(id)}}));
    const Ref<Array> outline = Array::create(
        {Dictionary::create({{"ID", Value::unsignedInteger(1)}, {"descendants", children}})});
    Document document;
    auto fields = [](std::uint64_t id) {
        Ref<Dictionary> item = Dictionary::create({{KeyUniqueId, Value::unsignedInteger(id)}});
        // Such an id is odd, so id + 2 is odd too and in the tree, while id + 1 is even and not.
        // For 101 the clone 103 stays and 102 goes. The last one, 39901, points to 39903, still
        // within the range.
        if (id % 100 == 1) // one clone in the tree, one outside it
            item->setObject(Array::create({Dictionary::create({{"ID", Value::unsignedInteger(id + 2)}}),
                                Dictionary::create({{"ID", Value::unsignedInteger(id + 1)}})}),
                "clones");
        return Dictionary::create({{FieldItem, item}, {"column_kept", Dictionary::create({{KeyValue, "a"}})},
            {"column_gone", Dictionary::create({{KeyValue, "b"}})}});
    };
    for (const bool keptAsNumbers : {false, true}) {
        SCOPED_TRACE(keptAsNumbers);
        // Built anew for each form of key, because the cleaning changes the entries themselves: a
        // second pass over the same ones would find nothing left to remove and log other counts.
        std::vector<std::pair<QString, Value>> entries;
        QStringList kept;
        int clonesKept = 0;
        for (std::uint64_t id = 1; id <= count; ++id) {
            const QString key = QString::number(id);
            // Every seventh entry is an item made while reading (those have no clones).
            if (id % 7 == 0)
                entries.emplace_back(key, Ref<Object>(document.itemFromStoredDictionary(fields(id * 1000000))));
            else
                entries.emplace_back(key, fields(id));
            // Works out the expected result from the ids alone. Of the 400 ids that end in 01, 57
            // are multiples of 7 (301 is the first) and were made into items without clones, which
            // leaves 343 lists to be mended. The made items carry an id a million times their key,
            // so they are kept or dropped by the key and not by their own id.
            if (id % 2 == 1) {
                kept.append(key);
                clonesKept += id % 100 == 1 && id % 7 != 0;
            }
        }
        const Ref<Dictionary> items = readItems(entries, keptAsNumbers);
        const Ref<Dictionary> attributes
            = Dictionary::create({{kColumnsKey, Dictionary::create({{"column_kept", Dictionary::create()}})}});
        LogLines log;
        removeUnexistingItemDictionary(outline, items, attributes);
        EXPECT_EQ(items->allKeys(), kept);
        EXPECT_TRUE(log.contains(QStringLiteral("*** remove unexisting item dictionary: %1").arg(count / 2)));
        // Each kept entry loses exactly one column, so the number equals the entries kept. Dropped
        // entries are not counted, although they had the same column.
        EXPECT_TRUE(log.contains(QStringLiteral("*** remove unlinked fields: %1").arg(kept.size())));
        EXPECT_TRUE(log.contains(QStringLiteral("*** remove unlinked clones: %1").arg(clonesKept)));
        int checkedClones = 0;
        for (const QString& key : kept) {
            const Value value = items->objectForKey(key);
            // Answers null for an entry that is still a dictionary, which then goes on to the
            // checks below.
            if (const Ref<OutlineItem> item = value.as<OutlineItem>()) {
                ASSERT_TRUE(item->hasField("column_kept")) << key.toStdString();
                ASSERT_FALSE(item->hasField("column_gone")) << key.toStdString();
                continue;
            }
            const Ref<Dictionary> entry = value.toDictionary();
            // ASSERT ends the test at the first bad key. With 20000 kept entries, EXPECT could
            // bury the cause under thousands of failures.
            ASSERT_TRUE(entry && entry->containsKey("column_kept")) << key.toStdString();
            ASSERT_FALSE(entry->containsKey("column_gone")) << key.toStdString();
            const Ref<Array> clones = entry->dictionaryForKey(FieldItem)->arrayForKey("clones");
            if (key.toULongLong() % 100 == 1) {
                ASSERT_TRUE(clones && clones->count() == 1) << key.toStdString();
                EXPECT_EQ(clones->objectAtIndex(0).toDictionary()->objectForKey("ID").toUInt64(), key.toULongLong() + 2);
                ++checkedClones;
            } else {
                EXPECT_FALSE(clones) << key.toStdString();
            }
        }
        // Makes sure the checks on clones really ran. If the mended lists were not where the loop
        // looks for them, the count would fall short instead of the test passing with nothing
        // checked.
        EXPECT_EQ(checkedClones, clonesKept);
    }
}
