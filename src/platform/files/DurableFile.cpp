/*
 * Writes files through a temporary one in the same folder, so the target's name refers to either
 * the old content or the complete new one. Each writer opens the temporary with openBeside, fills
 * it with writeAll, and ends in finish, which flushes and renames, or in a cleanup that closes and
 * unlinks it. Errors travel in errno until they are turned into a message, so it must be saved
 * before any cleanup call can overwrite it. swapIntoPlace and removeReplacedPath serve callers
 * that stage a whole file or folder themselves.
 */
#include "platform/files/DurableFile.h"
#include "platform/files/ErrorOut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ziv {

namespace {

QString systemError(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

// Loops because write() may take fewer bytes than offered: if 4 of 10 are taken, the next call
// offers the remaining 6. A call interrupted by a signal is repeated. On false, errno holds the
// reason.
bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            // A return of 0 sets no errno, so one is supplied for the caller's message.
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// A fresh file beside path, opened for writing; -1 when none could be made.
int openBeside(const QString& path, QByteArray* temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral("%1.%2.partial")
                                 .arg(path)
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        *temporary = QFile::encodeName(name);
        // O_EXCL refuses a name that already exists, so no other file is overwritten; only that
        // collision leads to another random name. Being beside the target keeps both on one file
        // system, which rename() requires.
        const int fd = ::open(temporary->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Flushes, closes and renames the written file over path; removes it on any failure.
bool finish(int fd, const QByteArray& temporary, const QString& path, QString* error)
{
    // The flush must come before the rename, or a crash could leave the target's name on data that
    // never reached the disk. The descriptor is closed even when the flush fails, and the first
    // failure is the one reported.
    bool ok = ::fsync(fd) == 0;
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        setError(error, QStringLiteral("cannot write %1: %2").arg(path, systemError(failure)));
    }
    return ok;
}

bool fail(int fd, const QByteArray& temporary, const QString& path, QString* error)
{
    // Taken first, because close() and unlink() may change errno.
    const int failure = errno;
    ::close(fd);
    ::unlink(temporary.constData());
    setError(error, QStringLiteral("cannot write %1: %2").arg(path, systemError(failure)));
    return false;
}

} // namespace

bool writeFileDurably(const QString& path, const QByteArray& data, QString* error)
{
    QByteArray temporary;
    const int fd = openBeside(path, &temporary);
    if (fd < 0) {
        setError(error, QStringLiteral("cannot write %1: %2").arg(path, systemError(errno)));
        return false;
    }
    if (!writeAll(fd, data.constData(), data.size()))
        return fail(fd, temporary, path, error);
    return finish(fd, temporary, path, error);
}

bool writeFileDurablyBy(
    const QString& path, const std::function<bool(const DurablePieceWriter& write)>& produce, QString* error)
{
    QByteArray temporary;
    const int fd = openBeside(path, &temporary);
    if (fd < 0) {
        setError(error, QStringLiteral("cannot write %1: %2").arg(path, systemError(errno)));
        return false;
    }
    bool written = true;
    const bool made = produce([&](const QByteArray& piece) {
        // After one failed write no later piece is attempted, since it would leave a gap in the
        // file; the producer gets false each time.
        written = written && writeAll(fd, piece.constData(), piece.size());
        return written;
    });
    // Tested before the producer's answer: a producer that stops because a piece was refused
    // answers false as well, and the message should then name the system's reason.
    if (!written)
        return fail(fd, temporary, path, error);
    if (!made) {
        ::close(fd);
        ::unlink(temporary.constData());
        setError(error, QStringLiteral("cannot write %1: its contents could not be made").arg(path));
        return false;
    }
    return finish(fd, temporary, path, error);
}

bool copyFileDurably(const QString& source, const QString& destination, QString* error)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        setError(error, QStringLiteral("cannot read %1: %2").arg(source, systemError(errno)));
        return false;
    }
    QByteArray temporary;
    const int out = openBeside(destination, &temporary);
    if (out < 0) {
        setError(error, QStringLiteral("cannot write %1: %2").arg(destination, systemError(errno)));
        ::close(in);
        return false;
    }
    struct stat info { };
    // The temporary was created with default permissions, so the source's mode bits are carried
    // over. The copy goes on if that is not possible.
    if (::fstat(in, &info) == 0)
        ::fchmod(out, info.st_mode & 07777);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            setError(error, QStringLiteral("cannot read %1: %2").arg(source, systemError(errno)));
            ::close(in);
            ::close(out);
            ::unlink(temporary.constData());
            return false;
        }
        if (n == 0)
            break;
        if (!writeAll(out, buffer.constData(), n)) {
            ::close(in);
            return fail(out, temporary, destination, error);
        }
    }
    ::close(in);
    return finish(out, temporary, destination, error);
}

bool swapIntoPlace(const QString& staged, const QString& destination, const QString& aside)
{
    const QByteArray from = QFile::encodeName(staged);
    const QByteArray to = QFile::encodeName(destination);
    // With nothing to replace, a plain rename is enough and aside stays unused.
    if (!QFileInfo::exists(destination))
        return ::rename(from.constData(), to.constData()) == 0;
#ifdef RENAME_EXCHANGE
    // Any failure of the exchange, such as a file system that does not support it, falls through
    // to the two renames below. Between those, destination briefly does not exist.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
        return true;
#endif
    const QByteArray asideName = QFile::encodeName(aside);
    if (::rename(to.constData(), asideName.constData()) != 0)
        return false;
    if (::rename(from.constData(), to.constData()) != 0) {
        // The move back may change errno, and the caller should see why the second rename failed.
        const int reason = errno;
        ::rename(asideName.constData(), to.constData());
        errno = reason;
        return false;
    }
    return true;
}

void removeReplacedPath(const QString& path)
{
    const QFileInfo info(path);
    // isDir() follows links, so a link to a folder must be ruled out or the folder's contents
    // would be deleted. The link test below also catches a dangling link, for which exists() is
    // false.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(path);
}

} // namespace ziv
