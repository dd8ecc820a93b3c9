/*
 * Stores a page picture in the user's thumbnail cache, where file managers look it up by a hash of
 * the file's address.
 */
#include "document/PreviewThumbnail.h"

#include "platform/files/ApplicationFolders.h"
#include "toolbox/AdvancedLog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace ziv {

void writePreviewThumbnail(const QImage& page, const QString& package)
{
    const QFileInfo info(package);
    if (page.isNull() || package.isEmpty() || !info.exists())
        return;
    const QString folder = cachesDirectory() + QStringLiteral("/thumbnails/normal");
    if (!QDir().mkpath(folder))
        return;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString uri = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);
    // The longer side becomes 128 and the ratio stays: a page of 800 by 400 gives 128 by 64.
    QImage thumbnail = page.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    thumbnail.setText(QStringLiteral("Thumb::URI"), uri);
    // Readers compare this with the file's own date, so the package must already be written when
    // this runs.
    thumbnail.setText(QStringLiteral("Thumb::MTime"), QString::number(info.lastModified().toSecsSinceEpoch()));
    const QString name = QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex());
    // The PNG appears under its final name only at commit, so a failed write leaves an earlier
    // thumbnail in place.
    QSaveFile file(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    if (!file.open(QIODevice::WriteOnly) || !thumbnail.save(&file, "PNG") || !file.commit())
        ADVANCED_LOG("*** Failed to write the preview thumbnail of %@", package);
}

} // namespace ziv
