// How the document object is (re)initialised, reverted and closed; its lock tests, the "busy"
// marker inside its package and the files made for it.
#include "document/OutlinerDocument.h"

#include "document/DocumentAttributes.h"
#include "model/ModelDefaults.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Files.h"
#include "toolbox/NotificationBus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace ziv {

namespace {

// Resets, reverts and closes a document, and puts the package's dates back when the program writes
// its own marker into it. rememberDocumentFileAttributes records the dates, and setDocumentBusy
// restores them after it adds or removes the marker. doInitialization brings the model and the
// flags to the state of a fresh document; a revert runs it too but carries the alive state across.
// handleWindowCloseEvent does its work once until the next initialisation: preview, marker,
// notifications, then the files registered for the document, which are deleted when the package's
// date shows no save.
bool setPathTimes(const QString& path, const QDateTime& accessed, const QDateTime& modified)
{
    struct timespec times[2];
    const auto toSpec = [](const QDateTime& date, struct timespec& spec) {
        // Milliseconds are split into whole seconds and the rest in nanoseconds: 1500 ms gives 1 s
        // and 500000000 ns.
        const qint64 ms = date.toMSecsSinceEpoch();
        spec.tv_sec = time_t(ms / 1000);
        spec.tv_nsec = long(ms % 1000) * 1000000L;
    };
    // Slot 0 is the access time and slot 1 the modification time. Without a known access date the
    // modification date serves for both.
    toSpec(accessed.isValid() ? accessed : modified, times[0]);
    toSpec(modified, times[1]);
    // If the path is a symbolic link, the link's own dates change and its target keeps its dates.
    // On failure errno holds the reason, which setDocumentBusy logs.
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace

void OutlinerDocument::doInitialization()
{
    const Ref<Dictionary> defaults = copiedDefaults();
    // The object stays (holders of the model and its undo manager keep them); its contents go.
    _document->resetContents();
    _documentAttributes->writeNewDocumentDefaults(defaults);
    _isDocumentAlive = false;
    _windowFrameInitFlag = false;
    _isSavingDocument = false;
    _isUpdatingLinks = false;
    _didHandleWindowCloseEvent = false;
    _documentAttributes->setPrintOptions({});
    _document->outline().clearModifiedItemsList();
    // Only the list is forgotten here; the files themselves stay on disk.
    _temporarilyCreatedFiles.clear();
    setFileModificationDate({});
    _shouldRedoAutoSaving = false;
    _autoSavingCounterInMinute = 0;
}

// The undo actions and change lists go first, so nothing recorded against the old content outlives
// it. The content itself is emptied by doInitialization; reading the package again is not done
// here.
void OutlinerDocument::handleRevertDocumentInitializer()
{
    _lifecycle->prepareForRevert();
    _document->outline().clearChangedItemsList();
    _document->outline().clearValueChangedItemsList();
    undoManager().removeAllActions();
    updateChangeCount(DocumentChange::Cleared);
    postNotificationNameOnMainThread(ZiVWindowCloseNotification, notificationObject());
    postNotificationNameOnMainThread(ZiVHideMenuPanelNotification, Value());
    postNotificationNameOnMainThread(ZiVValidatePanelResetNotification, Value());
    _shouldCreatePreviewForWholeDocument = false;
    // The window stays up through the revert.
    const bool alive = _isDocumentAlive;
    // doInitialization clears both flags, so the alive state is read before it and written back
    // after it. A document that was not alive stays so.
    doInitialization();
    _isDocumentAlive = alive;
    _windowFrameInitFlag = alive;
}

bool OutlinerDocument::isDocumentLocked() const
{
    return _document->attributes()->boolForKey(QStringLiteral("document.is_locked"));
}

bool OutlinerDocument::isFileAndDocumentLocked() const
{
    return isFileLocked() && isDocumentLocked();
}

// Listed paths, files or folders, are deleted by handleWindowCloseEvent unless a save came in
// between.
void OutlinerDocument::registerTemporarilyCreatedFile(const QString& path)
{
    if (!path.isNull())
        _temporarilyCreatedFiles.append(path);
}

void OutlinerDocument::rememberDocumentFileAttributes()
{
    // A document without a file, or whose file is gone, gets empty attributes. The restoring
    // methods then return false and setDocumentBusy leaves the dates alone.
    const QFileInfo info(fileName());
    if (fileName().isEmpty() || !info.exists()) {
        _documentFileAttributes = {};
        return;
    }
    _documentFileAttributes = {info.lastModified(), info.lastRead(), info.permissions()};
}

bool OutlinerDocument::restoreDocumentFileAttributes()
{
    return restoreDocumentFileAttributesAtPath(fileName());
}

bool OutlinerDocument::restoreDocumentFileAttributesAtPath(const QString& path)
{
    // False means either that nothing was remembered or that setting the dates failed. Callers
    // that log a failure test isValid() first to tell the two apart.
    if (!_documentFileAttributes.isValid() || path.isEmpty())
        return false;
    return setPathTimes(path, _documentFileAttributes.accessed, _documentFileAttributes.modified);
}

// The marker needs a package, that is a writable folder; for a locked, unsaved or single-file
// document this does nothing.
void OutlinerDocument::setDocumentBusy(bool busy)
{
    const QString package = fileName();
    const QFileInfo info(package);
    if (isFileLocked() || package.isEmpty() || !info.isDir() || !info.isWritable())
        return;
    const QString marker = QDir(package).filePath(kBusyFileName);
    if (busy) {
        // Opening for writing is enough to create the marker; it stays empty.
        QFile file(marker);
        if (!file.open(QIODevice::WriteOnly)) {
            ADVANCED_LOG("*** Failed to create busy file: %@", marker);
            return;
        }
        file.close();
        if (_documentFileAttributes.isValid()) {
            // The marker takes the package's dates. The package's own dates come second, because
            // adding an entry to a folder changes the folder's modification date.
            if (!setPathTimes(marker, _documentFileAttributes.accessed, _documentFileAttributes.modified))
                ADVANCED_LOG("*** Failed to set file date: %@", QString::fromLocal8Bit(strerror(errno)));
            if (!restoreDocumentFileAttributes())
                ADVANCED_LOG("*** Failed to reset file date: %@", QString::fromLocal8Bit(strerror(errno)));
        }
        return;
    }
    // With no marker there is nothing to remove, and the package's dates are not touched.
    if (!QFileInfo::exists(marker))
        return;
    QFile file(marker);
    if (!file.remove()) {
        ADVANCED_LOG("*** Failed to remove busy file: %@\t%@", file.errorString(), package);
        return;
    }
    // Removing an entry changes the folder's date just as adding one does.
    if (_documentFileAttributes.isValid() && !restoreDocumentFileAttributes())
        ADVANCED_LOG("*** Failed to reset file date: %@", QString::fromLocal8Bit(strerror(errno)));
}

// Going alive sets the marker. Going not alive leaves it there; handleWindowCloseEvent takes it
// away.
void OutlinerDocument::setDocumentAlive(bool alive)
{
    _isDocumentAlive = alive;
    _windowFrameInitFlag = alive;
    if (alive)
        setDocumentBusy(true);
}

void OutlinerDocument::handleWindowCloseEvent()
{
    // A second close event does nothing until doInitialization clears the flag.
    if (_didHandleWindowCloseEvent)
        return;
    const Ref<Dictionary> defaults = copiedDefaults();
    // The whole-document preview is drawn only if it was asked for, the file is not locked, the
    // document is not encrypted, and the settings want previews of more than the first page.
    if (_shouldCreatePreviewForWholeDocument && !isFileLocked()
        && !isExactlyYes(_document->attributeForKey(kUseEncryptionKey))
        && !defaults->boolForKey(QStringLiteral("global.previewImageFirstPageOnly"))
        && defaults->boolForKey(kPreviewImageKey)) {
        if (!_lifecycle->createPreviewForWholeDocument())
            ADVANCED_LOG("*** Failed to create a full preview image for QuickLook.");
    }
    _didHandleWindowCloseEvent = true;
    setDocumentBusy(false);
    postNotificationNameOnMainThread(ZiVWindowCloseNotification, notificationObject());
    postNotificationNameOnMainThread(ZiVHideMenuPanelNotification, Value());
    _isDocumentAlive = false;
    postNotificationNameOnMainThread(ZiVValidatePanelResetNotification, Value());
    _lifecycle->windowWillClose();
    // Only a document still open when the application quits is remembered, and only if it has a
    // file of the native type and the setting asks for it.
    if (_lifecycle->isApplicationTerminating() && !fileName().isEmpty()
        && isNativeFileExtention(QFileInfo(fileName()).suffix())
        && defaults->boolForKey(QStringLiteral("global.openSavedDoc")))
        _lifecycle->rememberDocumentForNextLaunch(fileName());

    // Files made for the document go unless it was written since it was read: a save keeps them.
    if (!_temporarilyCreatedFiles.isEmpty() && !fileName().isEmpty()) {
        // An equal date means no save. This relies on setDocumentBusy having put the date back
        // after removing the marker: a date moved by that removal would look like a save and keep
        // the files.
        const QDateTime current = modificationDateOfPath(fileName());
        if (!current.isValid())
            ADVANCED_LOG("*** OD: wwc: attributesOfItemAtPath: %@", fileName());
        if (current == fileModificationDate()) {
            for (const QString& path : std::as_const(_temporarilyCreatedFiles)) {
                if (!QFileInfo::exists(path))
                    continue;
                // A folder needs the recursive removal, since QFile::remove deletes only files.
                const bool removed
                    = QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
                ADVANCED_LOG("Remove temporal file: %@ (%d)", path, removed ? 1 : 0);
                if (!removed)
                    ADVANCED_LOG("*** OD: wwc2: removeItemAtPath: %@", path);
            }
            _temporarilyCreatedFiles.clear();
        }
    } else if (!_temporarilyCreatedFiles.isEmpty()) {
        // Never saved: nothing will ever refer to them.
        for (const QString& path : std::as_const(_temporarilyCreatedFiles)) {
            if (!QFileInfo::exists(path))
                continue;
            const bool removed
                = QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
            ADVANCED_LOG("Remove temporal file: %@ (%d)", path, removed ? 1 : 0);
        }
        _temporarilyCreatedFiles.clear();
    }
    removeBackupForUnsavedDocument();
    dequeueAllNotificationsFrom(notificationObject());
}

void OutlinerDocument::reportUnreadableAttachments(const QString& path)
{
    // An attached file that cannot be read costs only itself: the document opens without it and
    // the file stays in the package for the user to repair.
    const QStringList names = QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        // Only names starting with "_" or "item_" are checked; other files in the package are
        // passed over in silence.
        if (!name.startsWith(u'_') && !name.startsWith(QLatin1String("item_")))
            continue;
        const QFileInfo info(QDir(path).filePath(name));
        if (info.isReadable())
            continue;
        ADVANCED_LOG("*** attached file cannot be read and is left out: %@", info.filePath());
        questions().reportProblem(QStringLiteral(
            "The attached file \"%1\" of \"%2\" cannot be read; the document opens without it.")
                                      .arg(name, displayName()));
    }
}

bool OutlinerDocument::closeDocument()
{
    // A refusal leaves the document as it was, with no close event handled.
    if (!canCloseDocument())
        return false;
    handleWindowCloseEvent();
    return true;
}

} // namespace ziv
