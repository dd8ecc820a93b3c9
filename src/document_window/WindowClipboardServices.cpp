#include "document_window/WindowClipboardServices.h"

#include "controller/CopyRecords.h"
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
    if (_list)
        return _list;
    _list = Array::create();
    QDir folder(outlinesFolder());
    const QStringList names = folder.entryList(
        {QStringLiteral("*.") + OutlineSnippetExtension, QStringLiteral("*.") + OldOutlineSnippetExtension},
        QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSnippetFileSize)
            continue;
        QString why;
        const Ref<Dictionary> snippet = decodeOutlineSnippetData(file.readAll(), &why);
        if (!snippet) {
            ADVANCED_LOG("*** outlineLibraryList: %@ is left out (%@).", path, why);
            continue;
        }
        const QString title = snippet->stringForKey(SnippetTitleKey);
        Ref<Dictionary> entry = Dictionary::create();
        entry->setObject(snippet, QStringLiteral("object"));
        entry->setObject(
            title.isEmpty() ? QFileInfo(name).completeBaseName() : title, QStringLiteral("title"));
        entry->setObject(path, QStringLiteral("path"));
        _list->addObject(entry);
    }
    return _list;
}

void WindowClipboardServices::saveOutlineSnippet(const Ref<Dictionary>& snippet, bool toFile)
{
    if (!snippet)
        return;
    bool accepted = false;
    const QString title = QInputDialog::getText(
        _window, QObject::tr("Save Outline"), QObject::tr("Title:"), QLineEdit::Normal, QString(), &accepted);
    if (!accepted)
        return;
    Ref<Dictionary> stored = snippet->mutableCopy();
    if (!title.isEmpty())
        stored->setObject(title, SnippetTitleKey);
    QString path;
    if (toFile) {
        path = QFileDialog::getSaveFileName(_window, QObject::tr("Save Outline"), title,
            QObject::tr("Outlines (*.%1)").arg(OutlineSnippetExtension));
        if (path.isEmpty())
            return;
        if (!path.endsWith(QLatin1Char('.') + OutlineSnippetExtension))
            path += QLatin1Char('.') + OutlineSnippetExtension;
    } else {
        QDir().mkpath(outlinesFolder());
        // A name of the title's own letters only: a title is no path.
        QString base = title;
        base.replace(QLatin1Char('/'), QLatin1Char('-'));
        if (base.isEmpty() || base.startsWith(QLatin1Char('.')))
            base = QStringLiteral("Outline");
        path = outlinesFolder() + QLatin1Char('/') + base + QLatin1Char('.') + OutlineSnippetExtension;
        for (int n = 2; QFileInfo::exists(path); ++n)
            path = outlinesFolder() + QLatin1Char('/') + base + QStringLiteral(" %1.").arg(n)
                + OutlineSnippetExtension;
    }
    writeSnippet(stored, path);
}

QString WindowClipboardServices::chooseOutlineSnippetFile()
{
    return QFileDialog::getOpenFileName(_window, QObject::tr("Paste Outline"), QString(),
        QObject::tr("Outlines (*.%1 *.%2)").arg(OutlineSnippetExtension, OldOutlineSnippetExtension));
}

} // namespace ziv
