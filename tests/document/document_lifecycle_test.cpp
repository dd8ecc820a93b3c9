// The document's life as a window drives it: new, edit, save, differential save, save as, a
// template copy, revert, close with its question, and a package changed on disk by another
// program.
#include "lifecycle_test_support.h"

#include "document/DocumentAttributes.h"
#include "platform/services/NotificationCenter.h"
#include "toolbox/NotificationBus.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

using namespace ziv;
using namespace ziv::test;

namespace {

using CloseAnswer = DocumentQuestions::CloseAnswer;

// Every test builds its own Life, scripts in its questions object what the user would answer,
// drives a document through saves, reverts or closes, and then checks the returned result, the
// question counters and often the package as reopened. Answers have to be in place before the call
// that asks for them; changing one between two calls takes the same document down the other
// branch. touchLater plays the other program by moving a file's date forward, so no test has to
// wait for the clock.
void touchLater(const QString& path, int seconds)
{
    // The shift counts from the file's present date, not from now. The utimbuf fields hold whole
    // seconds, so the fraction is dropped, which a shift of 30 seconds easily outweighs.
    const QDateTime when = QFileInfo(path).lastModified().addSecs(seconds);
    struct utimbuf times;
    times.actime = time_t(when.toSecsSinceEpoch());
    times.modtime = time_t(when.toSecsSinceEpoch());
    ::utime(QFile::encodeName(path).constData(), &times);
}

} // namespace

TEST(DocumentLifecycle, NewEditSaveEditDifferentialSaveCloseReopenHoldsEveryEdit)
{
    Life life;
    EXPECT_TRUE(life.doc->isUntitled());
    EXPECT_FALSE(life.doc->isDocumentEdited());
    OutlineItem* a = life.add(QStringLiteral("a"));
    life.add(QStringLiteral("b"));
    EXPECT_TRUE(life.doc->isDocumentEdited());

    const QString path = life.path(QStringLiteral("doc.ziv2"));
    life.questions.savePath = path;
    ASSERT_TRUE(life.doc->saveDocument()); // untitled: the save panel asks where
    EXPECT_EQ(life.questions.saveAsked, 1);
    EXPECT_EQ(life.doc->fileName(), path);
    EXPECT_FALSE(life.doc->isDocumentEdited());
    // The first save has no earlier package to build on, so it writes the whole item file and no
    // differential one.
    EXPECT_EQ(countEntriesStartingWith(path, QStringLiteral("items_")), 0);

    life.edit(a, QStringLiteral("a2"));
    life.add(QStringLiteral("c"));
    ASSERT_TRUE(life.doc->saveDocument());
    EXPECT_EQ(life.questions.saveAsked, 1) << "a titled document saves without the panel";
    EXPECT_EQ(countEntriesStartingWith(path, QStringLiteral("items_")), 1)
        << "the second save is differential";

    ASSERT_TRUE(life.doc->closeDocument());
    EXPECT_EQ(life.questions.closeAsked, 0) << "a saved document closes without asking";
    // The marker lies inside the package, so a close that left it behind would make the document
    // look open to the next reader.
    EXPECT_FALSE(QFileInfo::exists(QDir(path).filePath(QStringLiteral("busy"))));
    auto reopened = life.reopen(path);
    ASSERT_TRUE(reopened);
    // The reopened texts join two layers: "b" comes from the first save, while "a2" and "c" come
    // from the differential one, with the edit replacing the older "a" in its place.
    EXPECT_EQ(Life::textsBelowTop(*reopened), (QStringList {"a2", "b", "c"}));
    // textsBelowTop leaves the top item out, so its text is checked on its own.
    EXPECT_EQ(anyTextOf(reopened->document().outline().topItem()), QStringLiteral("Root"));
}

TEST(DocumentLifecycle, SaveAsThenSaveKeepsEveryEditInTheNewPackageAndLeavesTheOldOneAlone)
{
    Life life;
    OutlineItem* a = life.add(QStringLiteral("a"));
    life.add(QStringLiteral("b"));
    const QString first = life.path(QStringLiteral("first.ziv2"));
    const QString second = life.path(QStringLiteral("second"));
    life.questions.savePath = first;
    ASSERT_TRUE(life.doc->saveDocument());

    // This edit is never saved to the first package, which is why that package must still read "a"
    // at the end while the second reads "a after first".
    life.edit(a, QStringLiteral("a after first"));
    life.questions.savePath = second; // the extension is added
    ASSERT_TRUE(life.doc->saveDocumentAs());
    EXPECT_EQ(life.doc->fileName(), second + QStringLiteral(".ziv2"));
    life.add(QStringLiteral("c"));
    // This plain save must go to the new package and build on what Save As wrote. "b" has not
    // changed since the first save, so it is found there only if Save As wrote all items and not
    // just the changed ones.
    ASSERT_TRUE(life.doc->saveDocument());

    auto fromSecond = life.reopen(second + QStringLiteral(".ziv2"));
    ASSERT_TRUE(fromSecond);
    EXPECT_EQ(Life::textsBelowTop(*fromSecond), (QStringList {"a after first", "b", "c"}));
    auto fromFirst = life.reopen(first);
    ASSERT_TRUE(fromFirst);
    EXPECT_EQ(Life::textsBelowTop(*fromFirst), (QStringList {"a", "b"}));
}

TEST(DocumentLifecycle, TemplateCopyFollowedByASaveKeepsEveryEdit)
{
    Life life;
    OutlineItem* a = life.add(QStringLiteral("a"));
    OutlineItem* b = life.add(QStringLiteral("b"));
    const QString path = life.path(QStringLiteral("doc.ziv2"));
    life.questions.savePath = path;
    ASSERT_TRUE(life.doc->saveDocument());
    // Taken before the template is made, so that the later comparison shows that writing a copy
    // does not advance the document's own save count.
    const qint64 savedTimes = life.doc->document().attributes()->integerForKey(kSavedTimesKey);

    life.edit(a, QStringLiteral("edited before the template"));
    // The second argument is the sheet's result: 1 goes ahead and writes the template, while 0,
    // tried below, returns false.
    ASSERT_TRUE(life.doc->libraryNameInputSheetDidEnd(QStringLiteral("My Template"), 1));
    EXPECT_EQ(life.window.updated, 1);
    EXPECT_EQ(life.doc->fileName(), path) << "a template is a copy";
    EXPECT_TRUE(life.doc->isDocumentEdited()) << "the document itself is still unsaved";
    EXPECT_EQ(life.doc->document().attributes()->integerForKey(kSavedTimesKey), savedTimes);
    EXPECT_FALSE(life.doc->libraryNameInputSheetDidEnd(QStringLiteral("Other"), 0));

    // The edit of "a" came before the template and this one after it. If writing the template had
    // cleared the modified mark on "a", the next save would write only "b" and the first edit
    // would be missing from the package.
    life.edit(b, QStringLiteral("edited after the template"));
    ASSERT_TRUE(life.doc->saveDocument());
    auto reopened = life.reopen(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(Life::textsBelowTop(*reopened),
        (QStringList {"edited before the template", "edited after the template"}));
    auto copy = life.reopen(life.doc->libraryDocumentsFolder() + QStringLiteral("/My Template.ziv2"));
    ASSERT_TRUE(copy);
    // The template keeps the state of its own moment: it has the first edit, but "b" as it was
    // before the second.
    EXPECT_EQ(Life::textsBelowTop(*copy), (QStringList {"edited before the template", "b"}));
}

TEST(DocumentLifecycle, RevertDropsUnsavedEditsAndKeepsTheDocumentObject)
{
    Life life;
    OutlineItem* a = life.add(QStringLiteral("a"));
    const QString path = life.path(QStringLiteral("doc.ziv2"));
    life.questions.savePath = path;
    ASSERT_TRUE(life.doc->saveDocument());
    life.doc->setDocumentAlive(true); // the window is up: the read is a revert
    life.edit(a, QStringLiteral("unsaved"));
    life.add(QStringLiteral("unsaved item"));
    ASSERT_TRUE(life.doc->undoManager().canUndo());
    // The address is kept to show that a revert refills the same model object, so that pointers to
    // it held elsewhere stay good.
    Document* model = &life.doc->document();
    Ref<Dictionary> heard = Dictionary::create();
    // The dictionary serves both as the observer's identity and as the record of what was heard.
    // The callback holds it by reference, so the observer is removed before the test ends; naming
    // the notification object limits it to this document.
    NotificationCenter::defaultCenter().addObserver(
        heard.get(), [&](const Notification&) { heard->setObject(Value(true), QStringLiteral("close")); },
        ZiVWindowCloseNotification, life.doc->notificationObject());

    // Refusing comes first, on the same document, to show that a declined revert leaves the edits
    // in place for the accepted one to drop.
    life.questions.revert = false;
    EXPECT_FALSE(life.doc->revertDocumentToSaved());
    EXPECT_TRUE(life.doc->isDocumentEdited());

    life.questions.revert = true;
    ASSERT_TRUE(life.doc->revertDocumentToSaved());
    NotificationCenter::defaultCenter().removeObserver(heard.get());
    EXPECT_EQ(life.texts(), (QStringList {"a"}));
    EXPECT_EQ(&life.doc->document(), model);
    // The refilled model must still be tied to the document's undo manager, or later edits would
    // not be recorded there.
    EXPECT_EQ(life.doc->document().undoManager(), &life.doc->undoManager());
    EXPECT_FALSE(life.doc->undoManager().canUndo());
    EXPECT_FALSE(life.doc->isDocumentEdited());
    EXPECT_TRUE(life.doc->isDocumentAlive());
    EXPECT_TRUE(heard->boolForKey(QStringLiteral("close")));
}

TEST(DocumentLifecycle, RevertWithoutAWindowLeavesNoUndoStepToItemsThatAreGone)
{
    Life life;
    OutlineItem* a = life.add(QStringLiteral("a"));
    life.questions.savePath = life.path(QStringLiteral("doc.ziv2"));
    ASSERT_TRUE(life.doc->saveDocument());
    // Unlike in the test above, the document is not marked alive. The edit leaves an undo step
    // aimed at an item the revert replaces, so from the revert on "a" must not be used, and the
    // checks read the texts through life instead.
    life.edit(a, QStringLiteral("unsaved"));
    ASSERT_TRUE(life.doc->revertDocumentToSaved());
    EXPECT_FALSE(life.doc->undoManager().canUndo());
    life.doc->undoManager().undo(); // nothing to replay, nothing to crash on
    EXPECT_EQ(life.texts(), (QStringList {"a"}));
    EXPECT_FALSE(life.doc->isDocumentEdited());
}

TEST(DocumentLifecycle, ClosingAnEditedUntitledDocumentAsks)
{
    struct Case {
        CloseAnswer answer;
        bool closes;
        bool saved;
    };
    // Cancel keeps the document open and writes nothing, DontSave closes without a file, and Save
    // does both. A save path is scripted in all three cases, so a missing file comes from the
    // answer and not from a lack of somewhere to save.
    for (const Case& c : {Case {CloseAnswer::Cancel, false, false}, Case {CloseAnswer::DontSave, true, false},
             Case {CloseAnswer::Save, true, true}}) {
        Life life;
        life.add(QStringLiteral("a"));
        life.questions.closeAnswers = {c.answer};
        life.questions.savePath = life.path(QStringLiteral("saved.ziv2"));
        EXPECT_EQ(life.doc->closeDocument(), c.closes);
        EXPECT_EQ(life.questions.closeAsked, 1);
        EXPECT_EQ(QFileInfo::exists(life.questions.savePath), c.saved);
        if (!c.closes) {
            EXPECT_TRUE(life.doc->isDocumentEdited());
            EXPECT_FALSE(life.doc->closeDocument()) << "asked again, cancelled again (no answer scripted)";
        }
    }
}

TEST(DocumentLifecycle, UndoingBackToTheSavedStateLeavesTheDocumentUnedited)
{
    Life life;
    OutlineItem* a = life.add(QStringLiteral("a"));
    life.questions.savePath = life.path(QStringLiteral("doc.ziv2"));
    ASSERT_TRUE(life.doc->saveDocument());
    life.edit(a, QStringLiteral("a2"));
    EXPECT_TRUE(life.doc->isDocumentEdited());
    // One undo takes back the one edit made since the save, so content and package agree again and
    // the edited state has to clear by itself; the redo then sets it again.
    life.doc->undoManager().undo();
    EXPECT_EQ(textOf(a), QStringLiteral("a"));
    EXPECT_FALSE(life.doc->isDocumentEdited());
    life.doc->undoManager().redo();
    EXPECT_EQ(textOf(a), QStringLiteral("a2"));
    EXPECT_TRUE(life.doc->isDocumentEdited());
    ASSERT_TRUE(life.doc->saveDocument());
    // The package now holds "a2" and this undo brings back "a". The saved point lies ahead in the
    // redo steps, so going back counts as a change too.
    life.doc->undoManager().undo(); // to a state before the save
    EXPECT_TRUE(life.doc->isDocumentEdited());
    // With the stack empty there is no step left between here and the saved point, yet the content
    // still differs from the package; an empty stack must not be read as unedited.
    life.doc->undoManager().removeAllActions();
    EXPECT_TRUE(life.doc->isDocumentEdited()) << "forgetting the steps does not save the content";
}

TEST(DocumentLifecycle, APackageChangedOnDiskIsNotOverwrittenWithoutAsking)
{
    Life life;
    OutlineItem* a = life.add(QStringLiteral("a"));
    const QString path = life.path(QStringLiteral("doc.ziv2"));
    life.questions.savePath = path;
    ASSERT_TRUE(life.doc->saveDocument());
    // Another program rewrites one file inside the package: the folder's own date stays.
    const QString items = QDir(path).filePath(QStringLiteral("items"));
    // Only the inner file gets a new date, so a check that looked at the package folder alone
    // would miss the change.
    touchLater(items, 30);
    // Read after the shift, so an equal date later on proves that the refused saves did not write
    // the file.
    const QDateTime changed = QFileInfo(items).lastModified();
    life.edit(a, QStringLiteral("mine"));

    // With false the save may not put questions to the user, so a conflict makes it fail at once
    // and the counter stays at 0.
    EXPECT_FALSE(life.doc->saveDocument(false)) << "auto-save never asks";
    EXPECT_EQ(life.questions.overwriteAsked, 0);
    // The overwrite answer has not been scripted yet and counts as a refusal here: the question is
    // put once and the save fails.
    EXPECT_FALSE(life.doc->saveDocument());
    EXPECT_EQ(life.questions.overwriteAsked, 1);
    EXPECT_EQ(QFileInfo(items).lastModified(), changed) << "the changed package is untouched";
    EXPECT_TRUE(life.doc->isDocumentEdited());

    life.questions.overwrite = true;
    ASSERT_TRUE(life.doc->saveDocument());
    // The count runs over the whole test: one question was refused and one accepted. The next save
    // must leave it at 2, which requires the document to take note of the file dates its own save
    // produced.
    EXPECT_EQ(life.questions.overwriteAsked, 2);
    EXPECT_FALSE(life.doc->isDocumentEdited());
    life.edit(a, QStringLiteral("mine again"));
    ASSERT_TRUE(life.doc->saveDocument());
    EXPECT_EQ(life.questions.overwriteAsked, 2) << "our own save is not a change by another program";
    EXPECT_EQ(Life::textsBelowTop(*life.reopen(path)), (QStringList {"mine again"}));
}

TEST(DocumentLifecycle, SavingOverAPackageAnotherProgramReplacedKeepsEveryItem)
{
    Life life;
    OutlineItem* a = life.add(QStringLiteral("a"));
    life.add(QStringLiteral("b"));
    life.add(QStringLiteral("c"));
    const QString path = life.path(QStringLiteral("doc.ziv2"));
    life.questions.savePath = path;
    ASSERT_TRUE(life.doc->saveDocument());
    // Another copy of the document, saved elsewhere and synced back, replaces the package.
    Life other;
    // The other document holds a single item, so a differential save laid over its package would
    // find no "b" or "c" of ours there.
    other.add(QStringLiteral("theirs"));
    other.questions.savePath = life.path(QStringLiteral("theirs.ziv2"));
    ASSERT_TRUE(other.doc->saveDocument());
    // The old folder has to go first, since a folder cannot be renamed onto one that still has
    // entries.
    ASSERT_TRUE(QDir(path).removeRecursively());
    ASSERT_TRUE(QDir().rename(other.questions.savePath, path));
    // Both packages may have been saved within the same second, so the date is moved to make the
    // replacement certain to be noticed.
    touchLater(QDir(path).filePath(QStringLiteral("items")), 30);

    // Only "a" is marked as changed, which would normally lead to a differential save. Here the
    // save has to write the unchanged items as well, because the package they were stored in is
    // gone.
    life.edit(a, QStringLiteral("mine"));
    life.questions.overwrite = true;
    ASSERT_TRUE(life.doc->saveDocument());
    EXPECT_EQ(life.questions.overwriteAsked, 1);
    const auto reopened = life.reopen(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(Life::textsBelowTop(*reopened), (QStringList {"mine", "b", "c"}))
        << "the items the edit left alone come from this document, not from the package it replaced";
    EXPECT_FALSE(reopened->hasUnacknowledgedLostParts());
}

// Mode 0555 leaves the package folder readable but lets no entry be added, renamed or removed,
// which is enough to stop a save. The mode is set back at the end of the test.
TEST(DocumentLifecycle, AReadOnlyFileIsSavedElsewhereOnlyWhenTheUserAgrees)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes read-only files";
    Life life;
    OutlineItem* a = life.add(QStringLiteral("a"));
    const QString path = life.path(QStringLiteral("doc.ziv2"));
    life.questions.savePath = path;
    ASSERT_TRUE(life.doc->saveDocument());
    ::chmod(QFile::encodeName(path).constData(), 0555);
    life.edit(a, QStringLiteral("b"));
    // Nobody has agreed to another place yet, so the save fails and does not pick one itself.
    EXPECT_FALSE(life.doc->saveDocument());
    life.questions.saveElsewhere = true;
    life.questions.savePath = life.path(QStringLiteral("elsewhere.ziv2"));
    EXPECT_TRUE(life.doc->saveDocument());
    // Agreeing moves the document, as Save As does: its file is now the new package, not the
    // read-only one.
    EXPECT_EQ(life.doc->fileName(), life.questions.savePath);
    ::chmod(QFile::encodeName(path).constData(), 0755);
}

TEST(DocumentLifecycle, TemporaryFilesGoAtCloseUnlessTheDocumentWasSaved)
{
    for (const bool save : {false, true}) {
        Life life;
        life.add(QStringLiteral("a"));
        const QString made = life.path(QStringLiteral("made-for-the-document.png"));
        // Opening for writing is enough to create an empty file, and the unnamed QFile closes it
        // again at the end of the statement.
        QFile(made).open(QIODevice::WriteOnly);
        life.questions.savePath = life.path(QStringLiteral("doc.ziv2"));
        if (save) {
            ASSERT_TRUE(life.doc->saveDocument());
        }
        // Registered after the first save on purpose: in the saved case only the second save can
        // turn the file from temporary into one to keep, even though no edit is pending.
        life.doc->registerTemporarilyCreatedFile(made);
        if (save) {
            ASSERT_TRUE(life.doc->saveDocument());
        }
        // The unsaved round has an edited document and needs this answer to close; DontSave is
        // also what makes its temporary file go.
        life.questions.closeAnswers = {CloseAnswer::DontSave};
        ASSERT_TRUE(life.doc->closeDocument());
        EXPECT_EQ(QFileInfo::exists(made), save);
    }
}

TEST(DocumentLifecycle, TheBusyMarkerStandsWhileTheWindowIsOpenAndLeavesThePackageDateAlone)
{
    Life life;
    life.add(QStringLiteral("a"));
    // The window is up before there is any package, so the marker cannot be written yet; the first
    // save has to do it.
    life.doc->setDocumentAlive(true);
    EXPECT_TRUE(packageEntries(life.dir.path()).isEmpty()) << "no file, no marker";
    const QString path = life.path(QStringLiteral("doc.ziv2"));
    life.questions.savePath = path;
    ASSERT_TRUE(life.doc->saveDocument());
    const QString marker = QDir(path).filePath(QStringLiteral("busy"));
    EXPECT_TRUE(QFileInfo::exists(marker));
    // Adding an entry to a folder changes the folder's date. Unless the date on disk and the
    // recorded one still agree after the marker is written, the document would take its own marker
    // for a change by another program.
    EXPECT_EQ(QFileInfo(path).lastModified(), life.doc->documentFileAttributes().modified);
    EXPECT_FALSE(life.doc->fileChangedOnDisk());
    ASSERT_TRUE(life.doc->closeDocument());
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST(DocumentLifecycle, WindowChangeIsHeardByObserversOfTheDocumentObject)
{
    Life life;
    int heard = 0;
    // The address of the counter identifies the observer, and the same address removes it before
    // the local variable goes out of scope.
    NotificationCenter::defaultCenter().addObserver(
        &heard, [&](const Notification&) { ++heard; }, ZiVWindowChangeNotification,
        life.doc->notificationObject());
    setDocumentAttribute(
        life.doc->document(), Value(true), QStringLiteral("document.is_locked"), QStringLiteral("Lock"));
    NotificationCenter::defaultCenter().removeObserver(&heard);
    // Exactly one: a single attribute change must not be announced twice.
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(life.doc->isDocumentLocked());
    // The attribute locks the document only; this query also depends on the file's own lock, so
    // the two can differ.
    EXPECT_FALSE(life.doc->isFileAndDocumentLocked()) << "the file itself is not locked";
}

TEST(DocumentLifecycle, AnAttachedFileThatCannotBeReadLeavesOnlyItselfOut)
{
    Life life;
    life.add(QStringLiteral("a"));
    const QString path = life.path(QStringLiteral("doc.ziv2"));
    life.questions.savePath = path;
    // Both entries made below start with an underscore and a row of hex digits, so they look like
    // attached files to whoever reads the package.
    ASSERT_TRUE(life.doc->saveDocument());
    // A pipe blocks whoever reads it, and a file without permissions cannot be read: opening
    // reads neither, since attached files are read only when used.
    const QString pipe = QDir(path).filePath(QStringLiteral("_0123456789abcdef_pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString locked = QDir(path).filePath(QStringLiteral("_fedcba9876543210_locked.txt"));
    {
        // The braces close the file before its permissions are taken away, so the bytes are on
        // disk by then.
        QFile file(locked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("secret");
    }
    ::chmod(QFile::encodeName(locked).constData(), 0);
    // Set up before the reopen, so that lines logged while the package is being read are caught.
    LogLines log;
    auto reopened = life.reopen(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(Life::textsBelowTop(*reopened), (QStringList {"a"}));
    EXPECT_TRUE(QFileInfo(locked).exists()) << "the file stays in the package";
    // The superuser can read the file whatever its mode, so the log line and the one reported
    // problem are expected only for other users.
    if (::geteuid() != 0) {
        EXPECT_TRUE(log.contains(QStringLiteral("attached file cannot be read")));
        EXPECT_EQ(life.questions.problems.size(), 1);
    }
    ::chmod(QFile::encodeName(locked).constData(), 0600);
}

TEST(DocumentLifecycle, TheWholeDocumentPreviewIsMadeAtCloseOnlyForAnUnencryptedSavedDocument)
{
    // Counts the calls and reports success, so the test sees whether a close asks for a preview
    // without any being drawn.
    class PreviewWindow : public FakeLifecycleWindow {
    public:
        int previews = 0;
        bool createPreviewForWholeDocument() override
        {
            ++previews;
            return true;
        }
    };
    struct Case {
        bool encrypted;
        bool saved;
        int previews;
    };
    // The preview setting is on in all three cases, so the outcome rests on the other two
    // conditions: encrypting the document or never saving it is each enough to bring the count
    // from 1 to 0.
    for (const Case& c : {Case {false, true, 1}, Case {true, true, 0}, Case {false, false, 0}}) {
        // The window is declared before the document that keeps a pointer to it. Locals are
        // destroyed in reverse order, so the document goes first, ahead of both the window and the
        // Life whose questions and prompt it uses.
        PreviewWindow window;
        Life life(Dictionary::create({{QStringLiteral("global.previewImage"), true}}));
        auto document = std::make_unique<OutlinerDocument>(nullptr, &window);
        document->setCopiedDefaults(life.defaults);
        document->setQuestions(&life.questions);
        document->setPasswordPrompt(&life.prompt);
        document->makeNewDocument();
        document->document().setAttribute(Value(c.encrypted), kUseEncryptionKey);
        // The two equal entries are the password and its repetition, for the save of the encrypted
        // case.
        life.prompt.saveAnswer = PasswordPrompt::SaveEntries {QStringLiteral("pw"), QStringLiteral("pw")};
        life.questions.savePath = life.path(QStringLiteral("doc.ziv2"));
        if (c.saved)
            ASSERT_TRUE(document->saveDocument());
        // No close answer is scripted, and a question without one counts as cancelled, so a
        // successful close also shows that nothing was asked.
        ASSERT_TRUE(document->closeDocument());
        EXPECT_EQ(window.previews, c.previews) << c.encrypted << c.saved;
    }
}

TEST(DocumentLifecycle, ADocumentClosedWhileQuittingIsRememberedForTheNextLaunch)
{
    // Stands in for the application's side of a close: it says whether the application is quitting
    // and collects the paths it is told to remember.
    class QuittingWindow : public FakeLifecycleWindow {
    public:
        bool quitting = false;
        QStringList remembered;
        bool isApplicationTerminating() override { return quitting; }
        void rememberDocumentForNextLaunch(const QString& path) override { remembered.append(path); }
    };
    struct Case {
        bool quitting;
        bool openSavedDoc;
        bool saved;
        bool remembered;
    };
    // The first case meets all three conditions; each of the others drops one: not quitting, the
    // setting off, or no file saved. A document without a file has no path to reopen.
    for (const Case& c : {Case {true, true, true, true}, Case {false, true, true, false},
             Case {true, false, true, false}, Case {true, true, false, false}}) {
        QuittingWindow window;
        window.quitting = c.quitting;
        Life life(Dictionary::create({{QStringLiteral("global.openSavedDoc"), c.openSavedDoc}}));
        auto document = std::make_unique<OutlinerDocument>(nullptr, &window);
        document->setCopiedDefaults(life.defaults);
        document->setQuestions(&life.questions);
        document->makeNewDocument();
        life.questions.savePath = life.path(QStringLiteral("doc.ziv2"));
        if (c.saved)
            ASSERT_TRUE(document->saveDocument());
        ASSERT_TRUE(document->closeDocument());
        // Only the number of remembered paths is compared, so a document reported twice would fail
        // as well.
        EXPECT_EQ(window.remembered.size(), c.remembered ? 1 : 0);
    }
}
