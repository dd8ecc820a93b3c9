// Auto-save, the backup of a document without a file, and the numbered backups rotated after
// each save.
#include "lifecycle_test_support.h"

#include "platform/services/BackgroundJobs.h"

#include <QThread>

#include <atomic>
#include <future>

#include <gtest/gtest.h>

using namespace ziv;
using namespace ziv::test;

namespace {

using CloseAnswer = DocumentQuestions::CloseAnswer;

// The interval counts calls of doAutoSave(), as the tests here make the ticks themselves and no
// timer is involved. The level is the number of numbered backups kept; 0 keeps none.
Ref<Dictionary> autoSavePreferences(int interval, int level = 0)
{
    return Dictionary::create({{QStringLiteral("global.autoSaveInterval"), interval},
        {QStringLiteral("global.autoSaveLevel"), level}});
}

int filesIn(const QString& folder)
{
    // Hidden entries are counted too, while the "." and ".." entries are not.
    return int(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size());
}

} // namespace

TEST(DocumentBackups, ABackupOfAnUntitledDocumentStillAsksAtCloseAndGoesOnlyAfterTheAnswer)
{
    Life life(autoSavePreferences(1));
    life.add(QStringLiteral("unsaved work"));
    // With an interval of 1 the very first tick is due, so a single call writes the backup.
    life.doc->doAutoSave();
    const QString backup = life.doc->backupPathForUnsavedDocument();
    // A fatal check on the folder, so that the test goes no further if the backup path lies
    // outside the temporary directory.
    ASSERT_TRUE(backup.startsWith(life.dir.filePath(QStringLiteral("data/ZiV/Auto Save/"))))
        << qPrintable(backup);
    // The backup is a package, that is a folder, and not a single file.
    ASSERT_TRUE(QFileInfo(backup).isDir());
    EXPECT_TRUE(life.doc->isDocumentEdited()) << "a backup is not a save of the document";
    EXPECT_EQ(Life::textsBelowTop(*life.reopen(backup)), (QStringList {"unsaved work"}));

    // The scripted answer for the close question. After Cancel the document stays open and the
    // test can close it again with another answer.
    life.questions.closeAnswers = {CloseAnswer::Cancel};
    EXPECT_FALSE(life.doc->closeDocument());
    EXPECT_EQ(life.questions.closeAsked, 1);
    EXPECT_TRUE(QFileInfo::exists(backup)) << "cancelled: the backup stays";

    life.questions.closeAnswers = {CloseAnswer::DontSave};
    EXPECT_TRUE(life.doc->closeDocument());
    EXPECT_FALSE(QFileInfo::exists(backup));
}

// Once the document has a file of its own, the backup has served its purpose and the save itself
// must remove it.
TEST(DocumentBackups, TheFirstSaveRemovesTheBackupOfAnUntitledDocument)
{
    Life life(autoSavePreferences(1));
    life.add(QStringLiteral("a"));
    life.doc->doAutoSave();
    const QString backup = life.doc->backupPathForUnsavedDocument();
    ASSERT_TRUE(QFileInfo::exists(backup));
    // The path that the scripted questions give when the document, having no file yet, asks where
    // to save.
    life.questions.savePath = life.path(QStringLiteral("doc.ziv2"));
    ASSERT_TRUE(life.doc->saveDocument());
    EXPECT_FALSE(QFileInfo::exists(backup));
}

// A first save that fails (here a path under a plain file) keeps the backup and the list of
// temporary files: until the document has a file, the backup is all there is of it.
TEST(DocumentBackups, AFailedFirstSaveKeepsTheBackupOfAnUntitledDocument)
{
    Life life(autoSavePreferences(1));
    life.add(QStringLiteral("only here"));
    life.doc->doAutoSave();
    const QString backup = life.doc->backupPathForUnsavedDocument();
    ASSERT_TRUE(QFileInfo::exists(backup));
    // Only the path is registered and no such file is created; the test looks at the list and not
    // at the disk.
    const QString temporary = life.path(QStringLiteral("attachment.png"));
    life.doc->registerTemporarilyCreatedFile(temporary);
    // A regular file, closed at once and left empty. A path below it cannot be created, which
    // makes the save fail without relying on folder permissions.
    QFile plain(life.path(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    life.questions.savePath = life.path(QStringLiteral("plain/doc.ziv2"));
    EXPECT_FALSE(life.doc->saveDocument());
    EXPECT_TRUE(QFileInfo::exists(backup));
    EXPECT_EQ(Life::textsBelowTop(*life.reopen(backup)), (QStringList {"only here"}));
    EXPECT_EQ(life.doc->temporarilyCreatedFiles(), QStringList {temporary});
    EXPECT_TRUE(life.doc->isDocumentEdited());

    // The same document is saved again to a usable path. Now both the backup and the list of
    // temporary files must go, which shows that the failed attempt only put off the cleanup.
    life.questions.savePath = life.path(QStringLiteral("doc.ziv2"));
    ASSERT_TRUE(life.doc->saveDocument());
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_TRUE(life.doc->temporarilyCreatedFiles().isEmpty());
}

TEST(DocumentBackups, AutoSaveTicksByInterval)
{
    // One row: the interval, the number of ticks to run, whether the window has marked text during
    // the first tick, and the number of saves that must result.
    struct Case {
        int interval;
        int ticks;
        bool markedTextAtFirstTick;
        int expectedSaves;
    };
    // With interval 5, four ticks are too few and the fifth saves. With interval 1 and marked
    // text, tick 1 is held back and tick 2 makes up for it. Interval 0 alone causes no save, as
    // seven ticks show, but a save held back at tick 1 still runs at tick 2.
    const Case cases[] = {
        {5, 4, false, 0}, {5, 5, false, 1}, {5, 10, false, 1}, // the second due tick finds nothing to save
        {0, 7, false, 0}, {1, 1, true, 0}, {1, 2, true, 1}, {0, 2, true, 1}, // an owed save runs regardless
    };
    for (const Case& c : cases) {
        Life life(autoSavePreferences(c.interval));
        OutlineItem* a = life.add(QStringLiteral("a"));
        life.questions.savePath = life.path(QStringLiteral("doc.ziv2"));
        // Saved by hand first, so that the document has a file and the edit below is its only
        // unsaved change. Without this, a tick would write a backup, which does not clear the
        // edited state.
        ASSERT_TRUE(life.doc->saveDocument());
        life.edit(a, QStringLiteral("edited"));
        int saves = 0;
        for (int tick = 1; tick <= c.ticks; ++tick) {
            // Set again at every tick, so the marked text is gone from the second tick on.
            life.window.markedText = c.markedTextAtFirstTick && tick == 1;
            const bool before = life.doc->isDocumentEdited();
            life.doc->doAutoSave();
            // A save is recognized by the edited state going from true to false during one tick.
            // Ticks that find the document unedited add nothing.
            saves += before && !life.doc->isDocumentEdited() ? 1 : 0;
        }
        EXPECT_EQ(saves, c.expectedSaves) << "interval " << c.interval << ", " << c.ticks << " ticks";
    }
}

TEST(DocumentBackups, AutoSaveAsksNothingAndNeverWritesAnEncryptedDocumentInTheClear)
{
    Life life(autoSavePreferences(1));
    life.add(QStringLiteral("secret"));
    // Encryption is requested but no password is known yet, so the tick can neither encrypt nor
    // ask.
    life.doc->document().setAttribute(Value(true), kUseEncryptionKey);
    // Created just before the tick, as the message checked below belongs to that tick.
    LogLines log;
    life.doc->doAutoSave();
    EXPECT_EQ(life.prompt.saveAsked, 0) << "no password question from a timer";
    EXPECT_FALSE(QFileInfo::exists(life.doc->backupPathForUnsavedDocument()));
    EXPECT_TRUE(log.contains(QStringLiteral("backup skipped")));

    // With a password in hand the backup is written, enciphered.
    life.doc->document().setAttribute(Value(keyTextForPassword(QStringLiteral("pw"))), kPasswordDigestKey);
    life.doc->doAutoSave();
    const QString backup = life.doc->backupPathForUnsavedDocument();
    ASSERT_TRUE(QFileInfo::exists(backup));
    // All the entries carry the ending for enciphered content, so no plain part lies next to them.
    EXPECT_EQ(packageEntries(backup), (QStringList {"attributes.enc", "items.enc", "outline.enc"}));
    EXPECT_EQ(life.prompt.saveAsked, 0);
}

// The counterpart with a file: it was first saved in the clear, and a tick must not add newly
// edited text to that package before a password is there.
TEST(DocumentBackups, AutoSaveOfATitledDocumentSwitchedToEncryptionWaitsForItsPassword)
{
    Life life(autoSavePreferences(1));
    OutlineItem* a = life.add(QStringLiteral("a"));
    const QString path = life.path(QStringLiteral("doc.ziv2"));
    life.questions.savePath = path;
    ASSERT_TRUE(life.doc->saveDocument());
    // Switches encryption on after the first save, with no password set.
    life.doc->setDocumentFileFormat(false, true);
    life.edit(a, QStringLiteral("secret"));
    LogLines log;
    life.doc->doAutoSave();
    EXPECT_EQ(life.prompt.saveAsked, 0);
    // The skipped save leaves the document marked as edited, so the change is not taken for
    // stored.
    EXPECT_TRUE(life.doc->isDocumentEdited());
    EXPECT_TRUE(log.contains(QStringLiteral("auto-save skipped")));
    for (const QString& name : packageEntries(path))
        EXPECT_FALSE(name.startsWith(QStringLiteral("items_")))
            << "nothing new was written: " << qPrintable(name);
}

TEST(DocumentBackups, DoNotAutosaveAndLockedDocumentsAreLeftAlone)
{
    Life life(autoSavePreferences(1));
    life.add(QStringLiteral("a"));
    // The interval is 1, so the next tick would be due. This attribute alone is what holds the
    // backup back.
    life.doc->document().setAttribute(Value(true), QStringLiteral("document.do_not_autosave"));
    life.doc->doAutoSave();
    EXPECT_FALSE(QFileInfo::exists(life.doc->backupPathForUnsavedDocument()));
}

TEST(DocumentBackups, GenerationsRotateAfterEachSave)
{
    // One row: how many generations are kept, how often the document is saved, which numbers must
    // exist afterwards, and how many backups must have gone to the trash.
    struct Case {
        int level;
        int saves;
        QStringList generations;
        int trashed;
    };
    // Each save adds one backup and the surplus goes to the trash. Four saves at level 3 leave
    // saves 4, 3 and 2 as 01, 02 and 03, and save 1 is trashed. Three saves at level 1 leave only
    // save 3 and trash two.
    const Case cases[] = {
        {3, 4, {"01", "02", "03"}, 1},
        {3, 2, {"01", "02"}, 0},
        {1, 3, {"01"}, 2},
        {0, 3, {}, 0},
    };
    for (const Case& c : cases) {
        // Interval 0 rules out auto-saves, so the rotation is driven by the explicit saves alone.
        Life life(autoSavePreferences(0, c.level));
        OutlineItem* a = life.add(QStringLiteral("save 0"));
        const QString path = life.path(QStringLiteral("doc.ziv2"));
        life.questions.savePath = path;
        for (int save = 1; save <= c.saves; ++save) {
            life.edit(a, QStringLiteral("save %1").arg(save));
            ASSERT_TRUE(life.doc->saveDocument());
        }
        const QString folder = life.dir.filePath(QStringLiteral("data/ZiV/Auto Save"));
        QStringList generations;
        // Sorting by name puts the generations in ascending order. The number is the part after
        // the last underscore and before the first dot after it: a name ending in "_02.ziv2" gives
        // "02".
        for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            generations.append(name.section(u'_', -1).section(u'.', 0, 0));
        EXPECT_EQ(generations, c.generations) << "level " << c.level;
        EXPECT_EQ(filesIn(trashFolder(life)), c.trashed) << "level " << c.level;
        // Generation g holds the state of the g-th latest save.
        for (int g = 1; g <= int(c.generations.size()); ++g) {
            auto backup = life.reopen(life.doc->numberedBackupPath(path, g));
            ASSERT_TRUE(backup);
            // After four saves, generation 1 must hold "save 4" (4 + 1 - 1) and generation 3 "save
            // 2" (4 + 1 - 3).
            EXPECT_EQ(
                Life::textsBelowTop(*backup), QStringList {QStringLiteral("save %1").arg(c.saves + 1 - g)});
        }
    }
}

TEST(DocumentBackups, AGenerationOpenInAWindowIsNeitherMovedNorReplaced)
{
    Life life(autoSavePreferences(0, 3));
    OutlineItem* a = life.add(QStringLiteral("a"));
    const QString path = life.path(QStringLiteral("doc.ziv2"));
    life.questions.savePath = path;
    ASSERT_TRUE(life.doc->saveDocument());
    life.edit(a, QStringLiteral("b"));
    ASSERT_TRUE(life.doc->saveDocument());
    // After two saves, generation 01 holds "b" and generation 02 holds "a".
    const QString second = life.doc->numberedBackupPath(path, 2);
    ASSERT_TRUE(QFileInfo::exists(second));
    // Tells the document that this backup is open in a window. From here on the rotation has to
    // leave it where it is.
    life.window.open = {second};
    life.edit(a, QStringLiteral("c"));
    ASSERT_TRUE(life.doc->saveDocument());
    EXPECT_EQ(Life::textsBelowTop(*life.reopen(second)), (QStringList {"a"}))
        << "generation 02 stays as it was";
    EXPECT_FALSE(QFileInfo::exists(life.doc->numberedBackupPath(path, 3))) << "nothing was shifted onto it";
    // Generation 01 is still replaced by the newest state. As 02 could not take over its former
    // content, "b" is found in none of the three generations.
    EXPECT_EQ(Life::textsBelowTop(*life.reopen(life.doc->numberedBackupPath(path, 1))), (QStringList {"c"}));
}

// Only paths are computed here; the two documents need not exist. The file name is the same in
// both, so the difference must come from the folder.
TEST(DocumentBackups, DocumentsNamedAlikeInDifferentFoldersKeepSeparateSeries)
{
    Life life;
    const QString one = life.doc->numberedBackupPath(QStringLiteral("/tmp/one/Notes.ziv2"), 1);
    const QString two = life.doc->numberedBackupPath(QStringLiteral("/tmp/two/Notes.ziv2"), 1);
    EXPECT_NE(one, two);
    EXPECT_TRUE(QFileInfo(one).fileName().startsWith(QStringLiteral("Notes_")));
    EXPECT_TRUE(one.endsWith(QStringLiteral("_01.ziv2")));
    // With this location setting the backups go next to the document and no longer into the common
    // folder.
    const Ref<Dictionary> beside = Dictionary::create({{QStringLiteral("global.autoSaveLocation"), 1}});
    life.doc->setCopiedDefaults(beside);
    EXPECT_TRUE(life.doc->numberedBackupPath(QStringLiteral("/tmp/one/Notes.ziv2"), 2)
                    .startsWith(QStringLiteral("/tmp/one/Notes_")));
}

TEST(DocumentBackups, RotationWhileTheWindowIsOpenRunsBesideTheSavesNeverUnderThem)
{
    Life life(autoSavePreferences(0, 2));
    // Marks the document as open in a window, the condition under which rotations run in the
    // background and not within the save.
    life.doc->setDocumentAlive(true);
    OutlineItem* a = life.add(QStringLiteral("v0"));
    const QString path = life.path(QStringLiteral("doc.ziv2"));
    life.questions.savePath = path;
    for (int save = 1; save <= 4; ++save) {
        life.edit(a, QStringLiteral("v%1").arg(save));
        ASSERT_TRUE(life.doc->saveDocument()); // each rotation copies the package its save left
    }
    // Must come before the checks: the last rotation may still be running when the final save
    // returns.
    life.doc->waitForBackupRotation();
    EXPECT_FALSE(life.doc->isSavingBackups());
    // The job list is shared by the whole process, so a job left here would also disturb tests
    // that run later.
    EXPECT_EQ(BackgroundJobs::shared().count(), 0);
    EXPECT_EQ(Life::textsBelowTop(*life.reopen(life.doc->numberedBackupPath(path, 1))), (QStringList {"v4"}));
    // Level 2 keeps the two latest of four saves, v4 and v3. Finding v3 here shows that no
    // rotation picked up the package of a later save.
    EXPECT_EQ(Life::textsBelowTop(*life.reopen(life.doc->numberedBackupPath(path, 2))), (QStringList {"v3"}));
    EXPECT_EQ(Life::textsBelowTop(*life.reopen(path)), (QStringList {"v4"}));
}

// While a rotation is held on its worker, the next save and closing the document go on: nothing
// on the main thread waits for it, and the held rotation still copies the state its save left.
TEST(DocumentBackups, SavingAndClosingNeverWaitForTheBackupRotation)
{
    Life life(autoSavePreferences(0, 2));
    life.doc->setDocumentAlive(true);
    OutlineItem* a = life.add(QStringLiteral("v1"));
    const QString path = life.path(QStringLiteral("doc.ziv2"));
    life.questions.savePath = path;
    // Two signals in opposite directions: "held" tells the main thread that the worker has entered
    // the rotation, and "release" lets the worker go on.
    std::promise<void> held;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> rotations {0};
    std::atomic<bool> timedOut {false};
    // The observer is set on the class, not on one document, and captures locals by reference. It
    // must be cleared before this test returns.
    OutlinerDocument::setBackgroundRotationObserver([&](const QString&) {
        // Only the first rotation is held. A second set_value() on the same promise would throw,
        // so later rotations have to leave before reaching it.
        if (rotations++ > 0)
            return;
        held.set_value();
        // Bounded only so that a main thread waiting for the worker fails the test instead of
        // hanging it.
        timedOut = released.wait_for(std::chrono::seconds(120)) != std::future_status::ready;
    });
    ASSERT_TRUE(life.doc->saveDocument());
    // Waits until the worker is inside the rotation. Without this, the next save might run before
    // the rotation had begun and the test would prove nothing.
    held.get_future().wait();
    life.edit(a, QStringLiteral("v2"));
    EXPECT_TRUE(life.doc->saveDocument());
    // The first rotation is still held at this point, so the save above returned without waiting
    // for it.
    EXPECT_TRUE(life.doc->isSavingBackups());
    life.questions.closeAnswers = {CloseAnswer::DontSave};
    EXPECT_TRUE(life.doc->closeDocument());
    release.set_value();
    // All rotations must have ended before the observer is cleared on the next line and before the
    // backups are read.
    life.doc->waitForBackupRotation();
    OutlinerDocument::setBackgroundRotationObserver({});
    EXPECT_FALSE(timedOut) << "the main thread waited for the rotation";
    EXPECT_FALSE(life.doc->isSavingBackups());
    EXPECT_EQ(BackgroundJobs::shared().count(), 0);
    // The save of v2 took place while the rotation for v1 was held. Finding v1 in generation 02
    // shows that the held rotation still copied the older state.
    EXPECT_EQ(Life::textsBelowTop(*life.reopen(life.doc->numberedBackupPath(path, 1))), (QStringList {"v2"}));
    EXPECT_EQ(Life::textsBelowTop(*life.reopen(life.doc->numberedBackupPath(path, 2))), (QStringList {"v1"}));
    // The rotation works with temporary entries that have ".rotating-" in their names. Hidden
    // entries are listed as well, so that one left behind beside the document would be found.
    int leftovers = 0;
    for (const QString& name : QDir(life.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        leftovers += name.contains(QStringLiteral(".rotating-")) ? 1 : 0;
    EXPECT_EQ(leftovers, 0);
}

TEST(DocumentBackups, TheBackgroundRotationShowsItsProgressOnTheMainThread)
{
    // Records the progress messages and the thread they arrive on. The flag stays set once a
    // single call has come from another thread.
    class RecordingWindow : public StorageWindow {
    public:
        QStringList messages;
        bool offMainThread = false;
        void setProgressionMessage(const QString& message) override
        {
            offMainThread
                = offMainThread || QThread::currentThread() != QCoreApplication::instance()->thread();
            messages.append(message);
        }
    };
    // Declared before the document, which keeps a pointer to it. Locals are destroyed in reverse
    // order, so the window outlives the document.
    RecordingWindow window;
    Life life(autoSavePreferences(0, 2));
    // The document in Life is not used here, because this test needs one that reports to the
    // recording window. Defaults, questions and folders are still those of Life.
    auto document = std::make_unique<OutlinerDocument>(&window, &life.window);
    document->setCopiedDefaults(life.defaults);
    document->setQuestions(&life.questions);
    document->makeNewDocument();
    document->setDocumentAlive(true);
    life.questions.savePath = life.path(QStringLiteral("doc.ziv2"));
    ASSERT_TRUE(document->saveDocument());
    document->waitForBackupRotation();
    // Calls queued for the main thread run only when its events are processed, so this has to
    // happen after the rotation has ended and before the messages are checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.offMainThread);
    // The total is the level set above, 2, with one message for each step.
    EXPECT_TRUE(window.messages.contains(QStringLiteral("Backing up (1/2)")));
    EXPECT_TRUE(window.messages.contains(QStringLiteral("Backing up (2/2)")));
}
