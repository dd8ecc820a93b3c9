// The Save and Export panels as they open: the folder they start in, the name they propose and
// the file type they name.
#include "window_test_support.h"

#include "document_window/ExportPanel.h"
#include "document_window/PanelFolders.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

namespace ziv::test {
namespace {

// Holds copies of what the dialog showed, so the checks can run after it has closed.
struct SeenPanel {
    QString folder;
    QStringList files;
    QStringList filters;
};

// Looks at the save panel the window runs for Save As, then cancels it.
SeenPanel saveAsPanel(DocumentWindow& window)
{
    SeenPanel seen;
    // Queued before the panel opens: askSavePath blocks until the dialog ends, and the timer fires
    // inside the dialog's own event loop. Started afterwards, it would never get to cancel
    // anything.
    QTimer::singleShot(0, &window, [&seen, &window] {
        QFileDialog* dialog = nullptr;
        // The window may own hidden dialogs as well, so only a visible one counts.
        for (QFileDialog* candidate : window.findChildren<QFileDialog*>())
            if (candidate->isVisible())
                dialog = candidate;
        ASSERT_TRUE(dialog);
        seen.folder = QDir::cleanPath(dialog->directory().absolutePath());
        seen.files = dialog->selectedFiles();
        seen.filters = dialog->nameFilters();
        // Comes last, as it ends the dialog and lets askSavePath return an empty path.
        dialog->reject();
    });
    // The window's own questions (the fixture answers the document's with a script).
    WindowQuestions questions(&window);
    EXPECT_TRUE(questions.askSavePath(window.displayName(), QString()).isEmpty());
    return seen;
}

TEST(WindowPanels, SaveAsStartsInTheDocumentsFolderProposingItsNameAndFiltersOnOurDocuments)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 2));
    showActive(open);
    const SeenPanel seen = saveAsPanel(*open.window);
    EXPECT_EQ(seen.folder, QDir::cleanPath(dir.path()));
    ASSERT_EQ(seen.files.size(), 1);
    EXPECT_EQ(QFileInfo(seen.files.front()).fileName(), QStringLiteral("doc.ziv2"));
    ASSERT_EQ(seen.filters.size(), 1);
    EXPECT_TRUE(seen.filters.front().contains(QStringLiteral("*.ziv2"))) << seen.filters.front().toStdString();
}

TEST(WindowPanels, AnUntitledDocumentIsSavedFromTheUsersDocumentsFolderUnderItsOwnName)
{
    OpenWindow open(QString {});
    showActive(open);
    const SeenPanel seen = saveAsPanel(*open.window);
    // Compares with the function's own fallback; which folder that is gets checked in the next
    // test.
    EXPECT_EQ(seen.folder, QDir::cleanPath(panelStartFolder(QString())));
    ASSERT_EQ(seen.files.size(), 1);
    const QString name = QFileInfo(seen.files.front()).fileName();
    EXPECT_TRUE(name.endsWith(QStringLiteral(".ziv2")));
    // The suffix .ziv2 alone is 5 characters, so a longer name proves there is something in front
    // of it.
    EXPECT_GT(name.size(), 5);
}

TEST(WindowPanels, PanelsStartInTheDocumentsFolderElseTheUsersDocuments)
{
    QTemporaryDir dir;
    // No doc.ziv2 has been written here: the folder has to exist, the file does not.
    EXPECT_EQ(panelStartFolder(dir.filePath(QStringLiteral("doc.ziv2"))), dir.path());
    const QString fallback = panelStartFolder(QString());
    EXPECT_TRUE(QFileInfo(fallback).isDir());
    // The folder "gone" was never created, so the start folder falls back as it does for an empty
    // path.
    EXPECT_EQ(panelStartFolder(dir.filePath(QStringLiteral("gone/doc.ziv2"))), fallback);
}

TEST(WindowPanels, TheExportPanelNamesEachFormatAndStartsInTheDocumentsFolder)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 2));
    DocumentWindow& window = showActive(open);
    ASSERT_TRUE(window.performAction(QStringLiteral("exportFile:")));
    // The cast reaches the Qt dialog behind the panel and gives null for any other kind of panel.
    auto* panel = dynamic_cast<FileDialogExportPanel*>(window.exportSavePanel());
    ASSERT_TRUE(panel);
    EXPECT_EQ(QDir::cleanPath(panel->fileDialog()->directory().absolutePath()), QDir::cleanPath(dir.path()));
    for (int index = 0; index < window.fileFormatPopUp()->count(); ++index) {
        window.fileFormatPopUp()->setCurrentIndex(index);
        // Called directly after the index is set, so that the panel's type and filter match the
        // format before they are read.
        window.changeFileFormat();
        const QString extension = panel->requiredFileType();
        const QStringList filters = panel->fileDialog()->nameFilters();
        ASSERT_EQ(filters.size(), 1);
        const QString name = window.fileFormatPopUp()->itemText(index);
        EXPECT_TRUE(filters.front().startsWith(name)) << filters.front().toStdString();
        EXPECT_FALSE(filters.front().contains(QStringLiteral(" files ("))) << filters.front().toStdString();
        // A format may have no extension; its filter is then checked by name only.
        if (!extension.isEmpty())
            EXPECT_TRUE(filters.front().contains(QStringLiteral("*.") + extension));
    }
    // Closes the panel and runs its pending events while the window still exists.
    panel->fileDialog()->reject();
    QApplication::processEvents();
}

} // namespace
} // namespace ziv::test
