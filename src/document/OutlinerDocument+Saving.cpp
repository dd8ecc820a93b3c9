// What the document adds around the platform's saving: the save commands, periodic compaction,
// the work before and after every save, the save panel's proposal and the template copy.
#include "document/OutlinerDocument.h"

#include "document/DocumentAttributes.h"
#include "document/PackageCleanup.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/files/ApplicationFolders.h"
#include "platform/services/StringTables.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/Strings.h"
#include "document/DocumentStrings.h"

#include <QDir>
#include <QFileInfo>

namespace ziv {

namespace {
const QString kLastSavedPathKey = QStringLiteral("document.last_saved_path");
} // namespace

int OutlinerDocument::compactionInterval() const
{
    const Ref<Dictionary> defaults = copiedDefaults();
    if (!defaults->boolForKey(QStringLiteral("global.isAutoCompact")))
        return 50;
    return std::clamp(int(defaults->integerForKey(QStringLiteral("global.autoCompactInterval"))), 1, 50);
}

bool OutlinerDocument::canCompactInPlace() const
{
    const QFileInfo package(fileName());
    return !isFileLocked() && !fileName().isEmpty() && fileType() == kZivDocumentType && package.isDir()
        && package.isWritable();
}

bool OutlinerDocument::saveDocument(bool interactive)
{
    const int n = int(_document->attributes()->integerForKey(kSavedTimesKey));
    const int k = compactionInterval();
    ADVANCED_LOG("[%p] saveDocument: %d / %d", static_cast<const void*>(this), n, k);
    // A timer never asks for a password, and an encrypted document is never written in the clear.
    if (!interactive && isExactlyYes(_document->attributeForKey(kUseEncryptionKey))
        && _document->attributes()->stringForKey(kPasswordDigestKey).isEmpty()) {
        ADVANCED_LOG("*** auto-save skipped: the encrypted document has no password yet: %@", fileName());
        return false;
    }
    // A damaged package is replaced only once the user has seen what it lost.
    if (interactive && !isUntitled() && hasUnacknowledgedLostParts()) {
        switch (askAboutLostPackageParts()) {
        case DocumentQuestions::LostPartsAnswer::Acknowledge:
            break;
        case DocumentQuestions::LostPartsAnswer::SaveElsewhere:
            return saveDocumentAs();
        case DocumentQuestions::LostPartsAnswer::Cancel:
            return false;
        }
    }
    const bool before = _questionsForbidden;
    _questionsForbidden = !interactive;
    bool saved = false;
    if (n > 0 && n % k == 0 && canCompactInPlace() && !fileChangedOnDisk())
        saved = compactAndSaveDocument();
    else
        saved = PlatformDocument::saveDocument(interactive);
    _questionsForbidden = before;
    return saved;
}

bool OutlinerDocument::saveDocumentAs()
{
    _document->outline().markAllItemsAsModified();
    return PlatformDocument::saveDocumentAs();
}

bool OutlinerDocument::compactAndSaveDocument()
{
    if (!canCompactInPlace())
        return false;
    _window->showProgressionMessage();
    _window->setProgressionMessage(guiString(QStringLiteral("Separating attachments in texts")));
    convertRegularAttachmentsToSymbolicOnes();
    // The files just written are this document's own change, not another program's.
    setFileModificationDate(modificationDateOfPath(fileName()));
    Outline& outline = _document->outline();
    if (outline.modifiedItems()->count() < outline.count())
        outline.markAllItemsAsModified();
    const bool saved = PlatformDocument::saveDocument(!_questionsForbidden);
    if (!saved) {
        _window->hideProgressionMessage();
        return false;
    }
    _window->setProgressionMessage(guiString(QStringLiteral("Removing unlinked files")));
    // Items that undo can still bring back keep their files; once nothing can, the next
    // compaction trashes them. (Copies on the clipboard carry the files' bytes, not links.)
    Ref<Dictionary> reachable = outline.itemsDictionary();
    if (undoManager().canUndo() || undoManager().canRedo()) {
        for (const Ref<OutlineItem>& item : outline.removedItemsKept())
            if (item)
                reachable->setObject(
                    item->itemRawDictionary(), QStringLiteral("removed %1").arg(item->uniqueIdValue()));
    }
    removeUnlinkedFilesFromPackage(reachable, fileName());
    _window->hideProgressionMessage();
    return true;
}

void OutlinerDocument::convertRegularAttachmentsToSymbolicOnes()
{
    if (!canCompactInPlace())
        return;
    if (!_documentFileAttributes.isValid()) {
        ADVANCED_LOG("*** failed to get the file attributes: %@", QString());
        return;
    }
    _window->setProgressionMessage(guiString(QStringLiteral("Updating Link Infomation")));
    const std::vector<OutlineItem*> items = _document->outline().items();
    const size_t n = items.size();
    for (size_t i = 0; i < n; ++i) {
        if (n > 999 && i % (n / 50) == 0)
            _window->setProgressionRate(double(i + 1) / double(n));
        _window->convertAttachmentsFromRegularOnesToSymbolicOnesWithPath(items[i], fileName());
    }
    if (!restoreDocumentFileAttributes())
        ADVANCED_LOG("*** Failed to reset file date for attachments: %@", QString());
}

bool OutlinerDocument::saveToURL(const QUrl& url, const QString& type, SaveOperation operation)
{
    const QString path = url.isLocalFile() ? QFileInfo(url.toLocalFile()).absoluteFilePath() : QString();
    const bool ownFile = operation == SaveOperation::Save || operation == SaveOperation::SaveAs;
    Ref<Dictionary> attributes = _document->attributes();
    const Value previousLastSavedPath = attributes->objectForKey(kLastSavedPathKey);
    if (!path.isEmpty())
        attributes->setObject(Value(path), kLastSavedPathKey);
    // Saved over although another program changed it (the user agreed): the package's item files
    // are no longer this document's, and a differential save took them for the items it left out.
    if (ownFile && !path.isEmpty() && path == fileName() && fileChangedOnDisk())
        _document->outline().markAllItemsAsModified();
    if (_documentFileAttributes.isValid() && ownFile && path == fileName() && QFileInfo::exists(path))
        restoreDocumentFileAttributes();

    // A copy is written whole, and must leave the document's own record of what its package
    // lacks: otherwise the next differential save of the document leaves out earlier edits.
    Outline& outline = _document->outline();
    Ref<Dictionary> keptModified;
    Value keptSavedTimes;
    if (!ownFile) {
        keptModified = outline.modifiedItems()->mutableCopy();
        keptSavedTimes = attributes->objectForKey(kSavedTimesKey);
        outline.markAllItemsAsModified();
    }
    const bool saved = PlatformDocument::saveToURL(url, type, operation);
    if (!ownFile) {
        attributes = _document->attributes();
        if (keptSavedTimes.isNil())
            attributes->removeObjectForKey(kSavedTimesKey);
        else
            attributes->setObject(keptSavedTimes, kSavedTimesKey);
        outline.clearModifiedItemsList();
        keptModified->forEach([&outline](const QString& idText, const Value& id) {
            outline.modifiedItems()->setObject(id, idText);
        });
    }
    if (!ownFile || !saved) {
        attributes = _document->attributes();
        if (previousLastSavedPath.isNil())
            attributes->removeObjectForKey(kLastSavedPathKey);
        else
            attributes->setObject(previousLastSavedPath, kLastSavedPathKey);
    }
    // The backup of an untitled document and its temporary files go only once the document has a
    // file of its own: a failed first save would otherwise leave nothing of it.
    if (!saved)
        return false;
    if (!path.isEmpty()) {
        _temporarilyCreatedFiles.clear();
        // A copy elsewhere leaves an untitled document unsaved: its backup stays until it is.
        if (ownFile)
            removeBackupForUnsavedDocument();
    }
    if (ownFile) {
        rememberDocumentFileAttributes();
        addMissingQuickLookPreview(path);
    }
    postNotificationNameOnMainThread(ZiVDidSaveNotification, notificationObject());
    if (!path.isEmpty() && QFileInfo::exists(path)
        && copiedDefaults()->integerForKey(QStringLiteral("global.autoSaveLevel")) > 0) {
        if (_isDocumentAlive)
            rotateBackupFilesInBackground(path);
        else
            rotateBackupFilesWithPath(path);
    }
    _lifecycle->registerOpenDocument(path);
    setDocumentBusy(true);
    return true;
}

QString OutlinerDocument::libraryDocumentsFolder() const
{
    return libraryDirectory() + QStringLiteral("/Documents");
}

bool OutlinerDocument::libraryNameInputSheetDidEnd(const QString& name, int returnCode)
{
    if (returnCode != 1 || name.isEmpty())
        return false;
    QString fileNameInLibrary = name;
    if (QFileInfo(fileNameInLibrary).suffix() != kZivDocumentExtension)
        fileNameInLibrary += u'.' + kZivDocumentExtension;
    // The name comes from a text field: it may not leave the library folder.
    fileNameInLibrary.replace(u'/', u'_');
    const QString folder = libraryDocumentsFolder();
    QDir().mkpath(folder);
    const bool saved = saveToURL(QUrl::fromLocalFile(QDir(folder).filePath(fileNameInLibrary)),
        kZivDocumentType, SaveOperation::SaveTo);
    if (saved) {
        ADVANCED_LOG("updateDocumentLibraryListAfterSaving");
        setDocumentBusy(true);
        _lifecycle->updateDocumentLibraryList();
    }
    return saved;
}

void OutlinerDocument::setDocumentFileFormat(bool compressed, bool encrypted)
{
    _document->setAttribute(Value(compressed), kUseCompressionKey);
    _document->setAttribute(Value(encrypted), kUseEncryptionKey);
    Outline& outline = _document->outline();
    if (outline.modifiedItems()->count() < outline.count())
        outline.markAllItemsAsModified();
}

QString OutlinerDocument::proposedSavePath()
{
    if (!copiedDefaults()->boolForKey(QStringLiteral("global.useRootTextAsFilename")) || !isUntitled())
        return {};
    OutlineItem* root = _document->outline().topItem();
    const Ref<AttributedString> text
        = root ? root->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>() : nullptr;
    QString line;
    if (text) {
        const Ref<AttributedString> plain
            = attributedStringRemovingAttachments(attributedStringInLimitedLength(text, 251));
        line = plain ? plain->string() : QString();
    } else if (root) {
        line = root->objectForKeyDirectly(KeyValue, FieldText).toString();
        if (line.size() > 251)
            line = line.left(251) + QStringLiteral("...");
    }
    line = line.section(u'\n', 0, 0).trimmed();
    if (line.isEmpty() || line == guiString(QStringLiteral("Root")))
        return {};
    if (QFileInfo(line).suffix() != kZivDocumentExtension)
        line += u'.' + kZivDocumentExtension;
    return line;
}

} // namespace ziv
