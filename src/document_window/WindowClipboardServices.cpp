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
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QWidget>

namespace ziv {

namespace {

constexpr qint64 kMaxSnippetFileSize = 512LL * 1024 * 1024;

bool writeSnippet(const Ref<Dictionary>& snippet, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(archivedDataWithRootObject(snippet)) < 0
        || !file.commit()) {
        ADVANCED_LOG("*** saveOutlineSnippet: cannot write %@.", path);
        return false;
    }
    return true;
}

} // namespace

bool WindowClipboardServices::confirmDeletion(
    const QString& message, const QString& deleteButton, const QString& cancelButton)
{
    QMessageBox box(QMessageBox::Warning, QString(), message, QMessageBox::NoButton, _window);
    QPushButton* remove = box.addButton(deleteButton, QMessageBox::AcceptRole);
    box.addButton(cancelButton, QMessageBox::RejectRole);
    box.setDefaultButton(remove);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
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
    Ref<Dictionary> stored = snippet->mutableCopy();
    if (!toFile) {
        saveObjectToLibrary(_window, stored, QStringLiteral("Outlines"), SnippetTitleKey, OutlineSnippetExtension);
        return;
    }
    bool accepted = false;
    const QString title = QInputDialog::getText(
        _window, QObject::tr("Save Outline"), QObject::tr("Title:"), QLineEdit::Normal, QString(), &accepted);
    if (!accepted)
        return;
    if (!title.isEmpty())
        stored->setObject(title, SnippetTitleKey);
    QString path = QFileDialog::getSaveFileName(_window, QObject::tr("Save Outline"), title,
        QObject::tr("Outlines (*.%1)").arg(OutlineSnippetExtension));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix() != OutlineSnippetExtension)
        path += QLatin1Char('.') + OutlineSnippetExtension;
    writeSnippet(stored, path);
}

QString WindowClipboardServices::chooseOutlineSnippetFile()
{
    return QFileDialog::getOpenFileName(_window, QObject::tr("Paste Outline"), QString(),
        QObject::tr("Outlines (*.%1 *.%2)").arg(OutlineSnippetExtension, OldOutlineSnippetExtension));
}

} // namespace ziv
