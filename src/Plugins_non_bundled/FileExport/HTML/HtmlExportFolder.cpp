#include "Plugins_non_bundled/FileExport/HTML/HtmlExportFolder.h"

#include "Plugins_non_bundled/toolbox_import_export.h"
#include "platform/files/DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace ziv {

HtmlExportFolder::HtmlExportFolder(const QString& path)
    : _path(QFileInfo(path).absoluteFilePath())
{
    const QFileInfo destination(_path);
    if (!destination.dir().exists())
        return;
    _working = std::make_unique<QTemporaryDir>(
        destination.dir().filePath(QStringLiteral(".%1.XXXXXX").arg(destination.fileName())));
    if (!_working->isValid()) {
        _working.reset();
        return;
    }
    QDir folder(_working->path());
    for (const char* sub : {"images", "attachments", "icons"})
        folder.mkdir(QString::fromLatin1(sub));
}

HtmlExportFolder::~HtmlExportFolder() = default;

bool HtmlExportFolder::isValid() const
{
    return _working != nullptr;
}

QString HtmlExportFolder::workingPath() const
{
    return _working ? _working->path() : QString();
}

bool HtmlExportFolder::writeText(const QString& relativePath, const QString& text) const
{
    if (!_working)
        return false;
    return writeExportFileAtomically(QDir(_working->path()).filePath(relativePath), text.toUtf8(), nullptr);
}

bool HtmlExportFolder::commit()
{
    if (!_working)
        return false;
    // A temporary folder is private to its owner; the export is a folder like any the user makes.
    QFile::setPermissions(_working->path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    // The previous export goes only once the new one stands in its place: removed first, a removal
    // that failed half-way left neither.
    const QString aside = _working->path() + QStringLiteral(".previous");
    if (!swapIntoPlace(_working->path(), _path, aside))
        return false;
    removeReplacedPath(_working->path());
    removeReplacedPath(aside);
    _working->setAutoRemove(false);
    _working.reset();
    return true;
}

QString HtmlExportFolder::titleOfFolder(const QString& path)
{
    return QFileInfo(path).completeBaseName();
}

} // namespace ziv
