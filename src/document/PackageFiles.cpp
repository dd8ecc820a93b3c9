/*
 * Works on package trees through system calls that look at a link itself, not at what it leads to;
 * only resolvedDocumentPath follows one. syncTree and linkTree walk a tree by calling themselves
 * for each entry of a folder. The template and the removal of staging folders share one name
 * pattern, so what an interrupted save left can be found by its name. The observer is the only
 * state kept between calls.
 */
#include "document/PackageFiles.h"

#include "toolbox/AdvancedLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ziv {

namespace {

std::function<void(const QString&)>& syncObserver()
{
    static std::function<void(const QString&)> observer;
    return observer;
}

} // namespace

FileIdentity fileIdentity(const QString& path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    FileIdentity identity;
    identity.device = std::uint64_t(info.st_dev);
    identity.inode = std::uint64_t(info.st_ino);
    identity.size = std::int64_t(info.st_size);
    identity.modifiedNanoseconds = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return identity;
}

QString linkText(const QString& path)
{
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target.data(), size_t(target.size()));
    // readlink cuts a long target without saying so, so a result that fills all 4096 bytes is
    // refused; 4095 is the longest accepted.
    if (n <= 0 || n >= target.size())
        return {};
    target.truncate(n);
    return QFile::decodeName(target);
}

bool syncTree(const QString& path)
{
    struct stat info { };
    const QByteArray encoded = QFile::encodeName(path);
    if (::lstat(encoded.constData(), &info) != 0)
        return false;
    const bool folder = S_ISDIR(info.st_mode);
    if (!folder && !S_ISREG(info.st_mode))
        return true;
    bool ok = true;
    if (folder) {
        // The call stands before && ok, so after one failure the remaining entries are still
        // flushed.
        for (const QString& name :
            QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            ok = syncTree(path + u'/' + name) && ok;
    }
    // O_NOFOLLOW makes the open fail if a link has taken the entry's place since lstat.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | (folder ? O_DIRECTORY : 0));
    if (fd < 0) {
        // A file the user may not read (an attachment kept with its odd permissions) cannot be
        // flushed from here; that alone must not make every save fail.
        ADVANCED_LOG("*** cannot open %@ to sync it: %@", path, QString::fromLocal8Bit(std::strerror(errno)));
        return ok;
    }
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    if (syncObserver())
        syncObserver()(path);
    return ok;
}

void setSyncObserver(std::function<void(const QString& path)> observer)
{
    syncObserver() = std::move(observer);
}

// A link whose target is missing has no canonical path, so its own absolute path is the answer.
QString resolvedDocumentPath(const QString& path)
{
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.canonicalFilePath() : QString();
    return target.isEmpty() ? info.absoluteFilePath() : target;
}

QString stagingFolderTemplate(const QString& documentPath, const QString& kind)
{
    const QFileInfo info(documentPath);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.' + kind + QStringLiteral("-XXXXXX");
}

// The destination must not exist yet, and must lie on the same file system, as hard links require.
// A failure part way leaves what was made so far for the caller to remove.
bool linkTree(const QString& source, const QString& destination)
{
    struct stat info { };
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(destination);
    if (::lstat(from.constData(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode)) {
        const QString text = linkText(source);
        return !text.isEmpty() && ::symlink(QFile::encodeName(text).constData(), to.constData()) == 0;
    }
    if (S_ISREG(info.st_mode))
        return ::link(from.constData(), to.constData()) == 0;
    if (!S_ISDIR(info.st_mode))
        return true; // pipes and devices are no part of a package
    if (::mkdir(to.constData(), 0700) != 0)
        return false;
    for (const QString& name :
        QDir(source).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        if (!linkTree(source + u'/' + name, destination + u'/' + name))
            return false;
    return true;
}

// Age is not looked at, so this has to run before a save makes its own folder of the same kind.
void removeStaleStagingFolders(const QString& documentPath, const QString& kind)
{
    const QFileInfo document(documentPath);
    const QString prefix = u'.' + document.fileName() + u'.' + kind + u'-';
    const QDir folder(document.absolutePath());
    // Brackets or stars in the document's name act as wildcards in this filter, so the loop
    // compares the prefix again literally. For a.ziv2 the prefix .a.ziv2.saving- has 15 characters
    // and a match has 21.
    const QStringList names
        = folder.entryList({prefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        // Exactly what the template makes: six characters after the prefix.
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
            continue;
        const QString path = folder.filePath(name);
        struct stat info { };
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != ::getuid())
            continue;
        const bool removed = QDir(path).removeRecursively();
        ADVANCED_LOG("*** removed the folder of an interrupted save: %@ [%d]", path, int(removed));
    }
}

} // namespace ziv
