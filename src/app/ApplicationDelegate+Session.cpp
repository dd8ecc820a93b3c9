// The session ending other than by Quit (a logout, SIGTERM): nothing edited may be lost, and no
// question can be asked. Every edited document is written as a backup package into the auto-save
// folder and listed; the next launch reopens them as it reopens the documents after a crash.
#include "app/ApplicationDelegate.h"

#include "app/ZivDocumentController.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "toolbox/Files.h"
#include "platform/services/PlatformLog.h"
#include "platform/services/UserDefaults.h"

#include <QFileInfo>

namespace ziv {

void ApplicationDelegate::saveSessionBackups()
{
    Ref<Array> list = Array::create();
    for (DocumentWindow* window : _controller.documents()) {
        OutlinerDocument& document = window->outlinerDocument();
        if (!document.isDocumentEdited())
            continue;
        // Beside the unsaved-document backup, under a name of its own: closing the document
        // removes that one.
        const QFileInfo unsaved(document.backupPathForUnsavedDocument());
        if (unsaved.filePath().isEmpty())
            continue;
        const QString backup = unsaved.absolutePath() + QStringLiteral("/session ") + unsaved.fileName();
        if (!document.writeBackupPackage(backup)) {
            platformLog(QStringLiteral("*** failed to write the session backup of %1").arg(document.displayName()));
            continue;
        }
        platformLog(QStringLiteral("session backup of %1: %2").arg(document.displayName(), backup));
        list->addObject(Value(Dictionary::create({{QStringLiteral("backup"), Value(backup)},
            {QStringLiteral("file"), Value(document.fileName())}})));
    }
    if (list->count())
        _defaults.setObject(Value(list), kSessionBackupsKey);
    else
        _defaults.removeObjectForKey(kSessionBackupsKey);
    _defaults.synchronize();
}

void ApplicationDelegate::endSessionWithoutQuestions()
{
    platformLog(QStringLiteral("the session ends: saving what was edited"));
    saveSessionBackups();
    // The open-document list stays as it is, as after a crash: the windows are not closed one by
    // one, they go with the program.
    _isApplicationQuitting = true;
    applicationWillTerminate();
    if (_terminate)
        _terminate();
}

void ApplicationDelegate::reopenSessionBackups()
{
    const Ref<Array> list = _defaults.arrayForKey(kSessionBackupsKey);
    if (!list)
        return;
    _defaults.removeObjectForKey(kSessionBackupsKey);
    _defaults.synchronize();
    for (const Value& entry : *list) {
        const Ref<Dictionary> record = entry.toDictionary();
        const QString backup = record ? record->stringForKey(QStringLiteral("backup")) : QString();
        const QString file = record ? record->stringForKey(QStringLiteral("file")) : QString();
        if (backup.isEmpty() || !QFileInfo(backup).isDir())
            continue;
        if (!file.isEmpty() && _controller.documentForPath(file))
            continue;
        if (!_controller.openRecoveredDocument(backup, file, true)) {
            platformLog(QStringLiteral("*** can't open the session backup %1").arg(backup));
            continue;
        }
        // Read now, and kept in the Trash should the user want it again.
        if (!moveFileToTrash(backup))
            platformLog(QStringLiteral("*** failed to remove file %1").arg(backup));
    }
}

} // namespace ziv
