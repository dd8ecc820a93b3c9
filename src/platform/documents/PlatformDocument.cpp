/*
 * Ties a document's file, its edited state and its user questions together. Undo manager events
 * move a change count, and any count other than zero means edited. The save commands first settle
 * whether and where to write, asking through questions() when they may, and then meet in
 * saveToURL, which calls the subclass's writer and updates the file name, type, date and count
 * only after it succeeds. Revert does the same through the subclass's reader. The recorded date is
 * what later shows that something else touched the file.
 */
#include "platform/documents/PlatformDocument.h"

#include "platform/services/PlatformLog.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>

namespace ziv {

namespace {
// Shared by all documents. It is raised before use, so the first number given is 1 and 0 can mean
// "not numbered yet" in _untitledNumber.
std::atomic<int> g_untitledCount {0};
}

PlatformDocument::PlatformDocument()
{
    _undoManager.addChangeObserver(this, [this](UndoChange change) {
        switch (change) {
        case UndoChange::Done:
            updateChangeCount(DocumentChange::Done);
            break;
        case UndoChange::Undone:
            updateChangeCount(DocumentChange::Undone);
            break;
        case UndoChange::Redone:
            updateChangeCount(DocumentChange::Redone);
            break;
        case UndoChange::Cleared:
            // Forgetting the steps does not make the content saved: an edited document stays
            // edited until it is saved or reverted.
            break;
        }
    });
}

PlatformDocument::~PlatformDocument()
{
    // The observer captures this, so it is removed under the same key while the undo manager, a
    // member, still exists.
    _undoManager.removeChangeObserver(this);
}

QString PlatformDocument::displayName() const
{
    // A document with a file takes no number. Only the last extension goes: "plan.v2.txt" shows as
    // "plan.v2".
    if (!_fileName.isEmpty())
        return QFileInfo(_fileName).completeBaseName();
    if (_untitledNumber == 0)
        _untitledNumber = ++g_untitledCount;
    return _untitledNumber == 1 ? QStringLiteral("Untitled")
                                : QStringLiteral("Untitled %1").arg(_untitledNumber);
}

bool PlatformDocument::isReadOnly() const
{
    // A path with nothing at it does not count as read-only, so a save can create the file again.
    const QFileInfo info(_fileName);
    return !_fileName.isEmpty() && info.exists() && !info.isWritable();
}

QDateTime PlatformDocument::modificationDateOfPath(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    QDateTime latest = info.lastModified();
    // Only one level is searched: a change deeper down is noticed only if it also alters the date
    // of a direct entry.
    if (info.isDir()) {
        const QFileInfoList entries
            = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries)
            if (entry.fileName() != QLatin1String("busy") && entry.lastModified() > latest)
                latest = entry.lastModified();
    }
    return latest;
}

bool PlatformDocument::fileChangedOnDisk() const
{
    // With no recorded date, or with the file gone, there is nothing to compare and the answer is
    // false, so saveDocument goes on without asking.
    if (_fileName.isEmpty() || !_fileModificationDate.isValid() || !QFileInfo::exists(_fileName))
        return false;
    // Compares for difference, not for newer: a file replaced by an older copy counts as changed
    // too.
    return modificationDateOfPath(_fileName) != _fileModificationDate;
}

void PlatformDocument::updateChangeCount(DocumentChange change)
{
    switch (change) {
    case DocumentChange::Done:
    case DocumentChange::Redone:
        ++_changeCount;
        break;
    case DocumentChange::Undone:
        // The count may go below zero. After a save it is 0, an undo makes it -1, which is edited,
        // and a redo brings it back to 0.
        --_changeCount;
        break;
    case DocumentChange::Cleared:
    case DocumentChange::Saved:
        _changeCount = 0;
        break;
    }
}

bool PlatformDocument::saveToURL(const QUrl& url, const QString& type, SaveOperation operation)
{
    if (!writeDocumentToURL(url, type, operation))
        return false;
    // SaveTo and Autosave write a copy only: the document keeps its own file, date and edited
    // state.
    if (operation == SaveOperation::Save || operation == SaveOperation::SaveAs) {
        const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
        _fileName = path;
        _fileType = type;
        // Read after the write, so that the document's own save is not taken for a foreign change
        // at the next one.
        _fileModificationDate = modificationDateOfPath(path);
        updateChangeCount(DocumentChange::Saved);
    }
    return true;
}

bool PlatformDocument::saveDocument(bool interactive)
{
    if (isUntitled())
        return interactive && saveDocumentAs();
    // Checked before the disk comparison, since asking to overwrite makes no sense for a file that
    // cannot be written.
    if (isReadOnly()) {
        if (!interactive) {
            platformLog(QStringLiteral("*** the file cannot be written; not saved: ") + _fileName);
            return false;
        }
        return questions().askToSaveReadOnlyFileElsewhere(displayName()) && saveDocumentAs();
    }
    if (fileChangedOnDisk()) {
        if (!interactive) {
            platformLog(
                QStringLiteral("*** the file was changed by another program; not saved: ") + _fileName);
            return false;
        }
        if (!questions().askToOverwriteChangedFile(displayName()))
            return false;
    }
    return saveToURL(QUrl::fromLocalFile(_fileName), _fileType, SaveOperation::Save);
}

bool PlatformDocument::saveDocumentAs()
{
    QString path = questions().askSavePath(displayName(), proposedSavePath());
    if (path.isEmpty())
        return false;
    const QString extension = fileExtension();
    // A different suffix is kept and the extension added after it: with "ziv" as the extension,
    // "notes.txt" becomes "notes.txt.ziv".
    if (!extension.isEmpty() && QFileInfo(path).suffix() != extension)
        path += u'.' + extension;
    return saveToURL(
        QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()), _fileType, SaveOperation::SaveAs);
}

bool PlatformDocument::saveDocumentTo(const QString& path)
{
    if (path.isEmpty())
        return false;
    return saveToURL(
        QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()), _fileType, SaveOperation::SaveTo);
}

bool PlatformDocument::revertDocumentToSaved()
{
    if (isUntitled() || !QFileInfo::exists(_fileName))
        return false;
    if (!questions().askToRevert(displayName()))
        return false;
    return revertToContentsOfURL(QUrl::fromLocalFile(_fileName), _fileType);
}

bool PlatformDocument::revertToContentsOfURL(const QUrl& url, const QString& type)
{
    if (!readDocumentFromURL(url, type))
        return false;
    // Date and count change only after a successful read; a failed one leaves the document marked
    // as edited as it was.
    _fileModificationDate = modificationDateOfPath(url.toLocalFile());
    updateChangeCount(DocumentChange::Cleared);
    return true;
}

bool PlatformDocument::canCloseDocument()
{
    if (!isDocumentEdited())
        return true;
    switch (questions().askToSaveChanges(displayName())) {
    case DocumentQuestions::CloseAnswer::Save:
        // The save's own result decides, so a cancelled save panel or a failed write keeps the
        // document open.
        return saveDocument(true);
    case DocumentQuestions::CloseAnswer::DontSave:
        return true;
    case DocumentQuestions::CloseAnswer::Cancel:
        break;
    }
    return false;
}

} // namespace ziv
