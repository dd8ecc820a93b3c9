/*
 * Carries out the clipboard and snippet requests of the copy and paste commands by passing them to
 * a Qt dialog, the window or the shared LibraryManager. Menu code reads the outline list and
 * pasting uses the same positions, so the list must keep the manager's order. The window pointer
 * serves as the dialogs' parent and is tested for null only where it is dereferenced here.
 */
#include "document_window/WindowClipboardServices.h"

#include "controller/CopyRecords.h"
#include "controller/LibraryManager.h"
#include "document_window/LibrarySaveSheet.h"
#include "platform/files/ApplicationFolders.h"
#include "platform/values/Archiver.h"
#include "toolbox/AdvancedLog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QWidget>

namespace ziv {

namespace {

constexpr qint64 kMaxSnippetFileSize = 512LL * 1024 * 1024;

} // namespace

bool WindowClipboardServices::confirmDeletion(
    const QString& message, const QString& deleteButton, const QString& cancelButton)
{
    // Delete is the default button, so Return confirms; Escape takes the reject-role button and
    // yields false.
    QMessageBox box(QMessageBox::Warning, QString(), message, QMessageBox::NoButton, _window);
    QPushButton* remove = box.addButton(deleteButton, QMessageBox::AcceptRole);
    box.addButton(cancelButton, QMessageBox::RejectRole);
    box.setDefaultButton(remove);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
    // The buttons are custom ones, so the answer is found by comparing pointers, not from the
    // result of exec().
    return box.clickedButton() == remove;
}

void WindowClipboardServices::orderWindowFront()
{
    if (_window) {
        _window->raise();
        _window->activateWindow();
    }
}

QString WindowClipboardServices::outlinesFolder()
{
    return libraryDirectory() + QStringLiteral("/Outlines");
}

Ref<Array> WindowClipboardServices::outlineLibraryList() const
{
    // The library's own list, so that a menu item's tag and the pasted entry agree everywhere.
    const Ref<Array>& records = LibraryManager::sharedInstance().outlineLibraryList();
    const QStringList titles = LibraryManager::menuTitlesForRecords(records);
    Ref<Array> list = Array::create();
    // Titles and records run in parallel: entry i joins title i with record i, and no record is
    // skipped, since that would shift the later tags.
    for (qsizetype i = 0; i < records->count(); ++i) {
        const Ref<Dictionary> record = records->objectAtIndex(i).toDictionary();
        Ref<Dictionary> entry = Dictionary::create();
        entry->setObject(record->objectForKey(QStringLiteral("object")), QStringLiteral("object"));
        entry->setObject(titles.value(i), QStringLiteral("title"));
        entry->setObject(record->objectForKey(QStringLiteral("path")), QStringLiteral("path"));
        list->addObject(entry);
    }
    return list;
}

void WindowClipboardServices::updateOutlineLibraryList()
{
    LibraryManager::sharedInstance().updateOutlineLibraryList();
}

void WindowClipboardServices::saveOutlineSnippet(const Ref<Dictionary>& snippet, bool toFile)
{
    if (!snippet)
        return;
    // A separate dictionary goes to the save helpers, so the caller's snippet is not the object
    // handed over.
    Ref<Dictionary> stored = snippet->mutableCopy();
    if (!toFile) {
        saveObjectToLibrary(_window, stored, QStringLiteral("Outlines"), SnippetTitleKey, OutlineSnippetExtension);
        return;
    }
    saveObjectToFile(_window, stored, SnippetTitleKey, OutlineSnippetExtension);
}

QString WindowClipboardServices::chooseOutlineSnippetFile()
{
    // Cancelling gives an empty string, which callers must take as no choice.
    return QFileDialog::getOpenFileName(_window, QObject::tr("Paste Outline"), QString(),
        QObject::tr("Outlines (*.%1 *.%2)").arg(OutlineSnippetExtension, OldOutlineSnippetExtension));
}

} // namespace ziv
