/*
 * Moves an item to the trash by renaming it, which works only within one file system.
 * moveItemToTrash therefore compares device numbers and takes either the home trash or a folder at
 * the top of the item's own file system. It then writes the record before the rename: the record's
 * exclusive creation claims a name, and a failed step removes it again. All failures pass through
 * fail, which fills in the result if the caller gave one.
 */
#include "platform/files/Trash.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ziv {

namespace {

// Always answers false, so a caller can report and return in one statement. The code is passed in
// because errno may change before it is used.
bool fail(TrashResult* result, int code, const QString& message)
{
    if (result) {
        result->errorCode = code;
        result->error = message + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
    }
    return false;
}

bool makePrivateFolder(const QString& path)
{
    // An existing folder keeps its permissions; only a new one is closed to other users.
    if (QFileInfo(path).isDir())
        return true;
    return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

// The mount point of the file system that holds the path: the highest folder on the same device.
QString topDirectoryOf(const QString& path, dev_t device)
{
    // Climbs until the parent is on another device, cannot be examined or is the root. With a disk
    // mounted at /media/usb, /media/usb/a/b.txt starts at /media/usb/a, moves to /media/usb and
    // stops, as /media is on a different device.
    QString current = QFileInfo(path).absolutePath();
    for (;;) {
        const QString parent = QFileInfo(current).absolutePath();
        struct stat st;
        if (parent == current || ::stat(QFile::encodeName(parent).constData(), &st) != 0
            || st.st_dev != device)
            return current;
        current = parent;
    }
}

QString candidateName(const QString& name, int attempt)
{
    if (attempt == 1)
        return name;
    // A leading dot belongs to the name, not to an extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    // "photo.jpg" on attempt 2 gives "photo 2.jpg", while ".bashrc" has its dot at 0 and gives
    // ".bashrc 2".
    if (dot <= 0)
        return QStringLiteral("%1 %2").arg(name).arg(attempt);
    return QStringLiteral("%1 %2%3").arg(name.left(dot)).arg(attempt).arg(name.mid(dot));
}

} // namespace

QString homeTrashPath()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative value is ignored like a missing one, as it would make the trash depend on the
    // current folder.
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome + QStringLiteral("/Trash"));
}

bool moveItemToTrash(const QString& path, TrashResult* result)
{
    if (path.isEmpty())
        return fail(result, ENOENT, QStringLiteral("empty path"));
    // Absolute without resolving links: a link is trashed itself.
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    const QByteArray encoded = QFile::encodeName(absolute);
    struct stat item;
    // lstat looks at the link itself, so a link whose target is gone can still be trashed.
    if (::lstat(encoded.constData(), &item) != 0)
        return fail(result, errno, absolute);
    if (absolute == QStringLiteral("/"))
        return fail(result, EPERM, absolute);

    QString trash = homeTrashPath();
    QString infoPathBase; // what the record's Path is relative to; empty for absolute paths
    // errno may be 0 when Qt reports the failure, and code 0 would read as success; EACCES stands
    // in for it.
    if (!makePrivateFolder(trash))
        return fail(result, errno ? errno : EACCES, trash);
    struct stat trashStat;
    if (::stat(QFile::encodeName(trash).constData(), &trashStat) != 0)
        return fail(result, errno, trash);
    if (trashStat.st_dev != item.st_dev) {
        // Renaming cannot cross file systems: use that file system's own trash.
        const QString top = topDirectoryOf(absolute, item.st_dev);
        trash = QDir::cleanPath(top + QStringLiteral("/.Trash-%1").arg(::getuid()));
        if (!makePrivateFolder(trash))
            return fail(result, errno ? errno : EACCES, trash);
        infoPathBase = top;
    }
    const QString filesFolder = trash + QStringLiteral("/files");
    const QString infoFolder = trash + QStringLiteral("/info");
    if (!makePrivateFolder(filesFolder) || !makePrivateFolder(infoFolder))
        return fail(result, errno ? errno : EACCES, trash);
    // Refuses the trash folder and what is already inside it. The added slash keeps a neighbour
    // such as "Trash-old" from matching.
    if (absolute == trash || absolute.startsWith(trash + u'/'))
        return fail(result, EINVAL, absolute);

    QString recordedPath = absolute;
    // Relative to the top folder, the record stays right when the disk is mounted elsewhere:
    // /media/usb/a/b.txt is stored as a/b.txt.
    if (!infoPathBase.isEmpty())
        recordedPath = QDir(infoPathBase).relativeFilePath(absolute);
    // Encoding turns line breaks in a name into %0A, so the name cannot add lines to the record;
    // slashes stay readable. The first 19 characters are the date and time to the second.
    const QByteArray record = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(recordedPath, "/")
        + "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toUtf8() + "\n";

    const QString name = QFileInfo(absolute).fileName();
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const QString candidate = candidateName(name, attempt);
        const QString target = filesFolder + u'/' + candidate;
        const QByteArray infoPath
            = QFile::encodeName(infoFolder + u'/' + candidate + QStringLiteral(".trashinfo"));
        // Catches an item that lies in the trash without a record, which rename could otherwise
        // replace.
        struct stat existing;
        if (::lstat(QFile::encodeName(target).constData(), &existing) == 0)
            continue;
        // Creating the record exclusively reserves the name against other programs trashing now.
        const int fd = ::open(infoPath.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(result, errno, QString::fromLocal8Bit(infoPath));
        }
        const bool written = ::write(fd, record.constData(), size_t(record.size())) == ssize_t(record.size());
        // Saved at once, since close and unlink can overwrite errno.
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlink(infoPath.constData());
            return fail(result, writeError ? writeError : EIO, QString::fromLocal8Bit(infoPath));
        }
        // The item moves only after its record is complete. If the rename fails, the record is
        // removed so that it does not describe an item that never arrived.
        if (::rename(encoded.constData(), QFile::encodeName(target).constData()) != 0) {
            const int renameError = errno;
            ::unlink(infoPath.constData());
            return fail(result, renameError, absolute);
        }
        if (result) {
            result->trashedPath = target;
            result->errorCode = 0;
            result->error.clear();
        }
        return true;
    }
    // Reached after 9999 names were all taken.
    return fail(result, EEXIST, absolute);
}

} // namespace ziv
