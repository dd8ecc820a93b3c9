#include "toolbox/DocumentBackups.h"

#include "toolbox/AdvancedLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ziv {

QString documentBackupPath(const QString& folder, const void* document, const QString& extension)
{
    // Without a folder the path would be "/<id>" in the file-system root.
    if (folder.isEmpty())
        return {};
    const auto low32 = [](const void* p) { return unsigned(quintptr(p) & 0xFFFFFFFFu); };
    return QStringLiteral("%1/%2%3.%4")
        .arg(folder)
        .arg(low32(QCoreApplication::instance()), 8, 16, QLatin1Char('0'))
        .arg(low32(document), 8, 16, QLatin1Char('0'))
        .arg(extension);
}

void writeDocumentBackup(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        ADVANCED_LOG("*** failed to write backup at %@", path);
}

void removeDocumentBackup(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    QFile file(path);
    const bool removed = file.remove();
    ADVANCED_LOG("Remove backup file: %@ (%d)", path, removed ? 1 : 0);
    if (!removed)
        ADVANCED_LOG("*** Remove backup file:\t%@", file.errorString());
}

} // namespace ziv
