// The package preview rebuilt from the package's files, for the saves whose window drew none.
#include "document/OutlinerDocument.h"

#include "document/PreviewImageComposer.h"
#include "document/PreviewThumbnail.h"
#include "platform/services/MainThread.h"
#include "platform/services/StringTables.h"
#include "toolbox/AdvancedLog.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace ziv {

void OutlinerDocument::createQuickLookPreviewWithPath(const QString& path)
{
    if (isExactlyYes(_document->attributes()->objectForKey(kUseEncryptionKey))
        || !defaultBool(kPreviewImageKey) || !QFileInfo(path).isDir())
        return;
    runOnMainThread(
        [this] {
            _window->setProgressionMessage(
                localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Updating preview")));
        },
        true);
    // Without backups the package may still be on its way when this runs off the main thread;
    // the package checked above is there, so the wait ends at once on the main thread.
    if (copiedDefaults()->integerForKey(QStringLiteral("global.autoSaveLevel")) == 0) {
        for (int attempt = 0; attempt < 601 && !QFileInfo::exists(path); ++attempt) {
            ADVANCED_LOG("*** waiting for file: %@", path);
            QThread::msleep(250);
        }
    }
    PreviewImageComposer composer;
    composer.createPreviewWithPath(path, 0, defaultBool(QStringLiteral("global.previewImageFirstPageOnly")));
    // Writing the preview must not make the package look edited.
    if (_documentFileAttributes.isValid() && !restoreDocumentFileAttributesAtPath(path))
        ADVANCED_LOG("*** Failed to reset file date for preview: %@", QString());
    // After the dates are back, since the thumbnail is tagged with the package's date.
    writePreviewThumbnail(composer.firstPageImage(128), path);
}

void OutlinerDocument::addMissingQuickLookPreview(const QString& path)
{
    if (path.isEmpty() || QFileInfo::exists(QDir(path).filePath(kPreviewFileName)))
        return;
    const QStringList views = QDir(path).entryList({kViewItemsFileName + u'*'}, QDir::Files | QDir::Hidden);
    if (!views.isEmpty())
        createQuickLookPreviewWithPath(path);
}

} // namespace ziv
