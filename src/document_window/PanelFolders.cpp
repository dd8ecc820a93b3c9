/*
 * Picks a starting folder for file panels, trying the document's own folder before the general
 * ones.
 */
#include "document_window/PanelFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ziv {

QString panelStartFolder(const QString& documentFileName)
{
    if (!documentFileName.isEmpty()) {
        const QString folder = QFileInfo(documentFileName).absolutePath();
        // The document's folder may have been moved or deleted since its name was stored.
        if (QFileInfo(folder).isDir())
            return folder;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

} // namespace ziv
