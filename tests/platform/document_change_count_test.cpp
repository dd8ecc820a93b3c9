// The document architecture's edited state: the change count follows the undo manager's steps
// and the saves, and the questions decide what save, revert and close do.
#include "platform/documents/PlatformDocument.h"
#include "platform/services/BackgroundJobs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace ziv;

namespace {

// A document whose file is one text file.
class TextDocument : public PlatformDocument {
public:
    QString text;
    int writes = 0;
    // Opening with WriteOnly truncates an existing file, so a save replaces the old text.
    // QFile::write returns -1 on error and 0 for an empty text, which is why the test is >= 0: an
    // empty document saves successfully.
    bool writeDocumentToURL(const QUrl& url, const QString&, SaveOperation) override
    {
        QFile file(url.toLocalFile());
        ++writes;
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
    }
    // If the file can't be opened, the false comes before text is touched, so the document keeps
    // what it had.
    bool readDocumentFromURL(const QUrl& url, const QString&) override
    {
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly))
            return false;
        text = QString::fromUtf8(file.readAll());
        return true;
    }
    QString fileExtension() const override { return QStringLiteral("txt"); }
    // A change as an editor makes it: the state and its inverse.
    void type(const QString& newText)
    {
        // Copied before the assignment below; the undo step captures this copy by value, since
        // text will have moved on by the time it runs.
        const QString old = text;
        text = newText;
        // Undoing calls type() again, which registers the inverse of the undo; that is how redo
        // gets its step.
        undoManager().registerUndo(this, [this, old] { type(old); });
        QCoreApplication::processEvents();
    }
};

class Answers : public DocumentQuestions {
public:
    QString path;
    CloseAnswer close = CloseAnswer::Cancel;
    CloseAnswer askToSaveChanges(const QString&) override { return close; }
    QString askSavePath(const QString&, const QString&) override { return path; }
};

} // namespace

TEST(DocumentChangeCount, FollowsUndoRedoAndSaves)
{
    QTemporaryDir dir;
    TextDocument document;
    Answers answers;
    // Given without an extension; the saved name checked below ends in .txt, from fileExtension().
    answers.path = dir.filePath(QStringLiteral("note"));
    document.setQuestions(&answers);
    EXPECT_FALSE(document.isDocumentEdited());
    document.type(QStringLiteral("one"));
    document.type(QStringLiteral("two"));
    EXPECT_EQ(document.changeCount(), 2);
    document.undoManager().undo();
    EXPECT_EQ(document.changeCount(), 1);
    document.undoManager().redo();
    EXPECT_EQ(document.changeCount(), 2);

    ASSERT_TRUE(document.saveDocument());
    EXPECT_EQ(document.fileName(), dir.filePath(QStringLiteral("note.txt")));
    EXPECT_FALSE(document.isDocumentEdited());
    // The save made the second step the clean state, so going back one step differs from the file
    // just as a new change would. Redo returns to the saved step, and the document is unedited
    // again.
    document.undoManager().undo();
    EXPECT_TRUE(document.isDocumentEdited()) << "undone past the save: differs from the file";
    document.undoManager().redo();
    EXPECT_FALSE(document.isDocumentEdited());
}

TEST(DocumentChangeCount, SaveToLeavesTheDocumentAndItsStateAlone)
{
    QTemporaryDir dir;
    TextDocument document;
    document.type(QStringLiteral("draft"));
    ASSERT_TRUE(document.saveDocumentTo(dir.filePath(QStringLiteral("copy.txt"))));
    EXPECT_TRUE(document.isUntitled());
    EXPECT_TRUE(document.isDocumentEdited());
}

TEST(DocumentChangeCount, WithoutAnsweredQuestionsNothingIsLost)
{
    // No setQuestions() call here, so each check below runs with nobody to answer.
    TextDocument document;
    document.type(QStringLiteral("draft"));
    EXPECT_FALSE(document.canCloseDocument()) << "no answer is Cancel";
    EXPECT_FALSE(document.saveDocument()) << "no save panel answer: no file";
    EXPECT_FALSE(document.saveDocument(false)) << "an untitled document is never saved without asking";
    EXPECT_FALSE(document.revertDocumentToSaved());
    EXPECT_TRUE(document.isDocumentEdited());
}

TEST(DocumentChangeCount, UntitledDocumentsAreNumbered)
{
    TextDocument first;
    TextDocument second;
    const QString a = first.displayName();
    const QString b = second.displayName();
    EXPECT_TRUE(a.startsWith(QStringLiteral("Untitled")));
    EXPECT_NE(a, b);
    // Asked again after the second document has been named, which would show a number worked out
    // afresh on each call.
    EXPECT_EQ(first.displayName(), a) << "a document keeps its number";
}

TEST(BackgroundJobs, CountsJobsFromAnyThreadAndWaitsForTheLast)
{
    BackgroundJobs& jobs = BackgroundJobs::shared();
    // The counter is shared by the whole process, so the test compares with the starting value,
    // not with zero.
    const int before = jobs.count();
    jobs.handleBackgroundJob(true);
    // The worker starts one job and ends two, the second being the one begun on the main thread:
    // +1, then +1 -1 -1, back to the starting count.
    std::thread worker([&jobs] {
        jobs.handleBackgroundJob(true);
        jobs.handleBackgroundJob(false);
        jobs.handleBackgroundJob(false);
    });
    worker.join();
    jobs.waitUntilIdle();
    EXPECT_EQ(jobs.count(), before);
}
