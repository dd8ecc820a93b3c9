/*
 * Reads, writes and removes extended attributes by path, with each name put in the "user."
 * namespace first. Failures come back as errno values, 0 meaning success; reading returns them
 * through an optional out-parameter. The system calls used act on a symbolic link itself, not on
 * its target.
 */
#include "platform/files/ExtendedAttributes.h"

#include <QFile>

#include <cerrno>
#include <sys/xattr.h>

namespace ziv {

QByteArray userAttributeName(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    // "colour" becomes "user.colour", while "user.colour" stays as it is, so callers may pass
    // either form.
    return utf8.startsWith("user.") ? utf8 : "user." + utf8;
}

int setExtendedAttribute(const QString& path, const QString& name, const QByteArray& value)
{
    if (path.isEmpty() || name.isEmpty())
        return EINVAL;
    if (::lsetxattr(QFile::encodeName(path).constData(), userAttributeName(name).constData(),
            value.constData(), size_t(value.size()), 0)
        != 0)
        return errno;
    return 0;
}

std::optional<QByteArray> extendedAttribute(const QString& path, const QString& name, int* error)
{
    int dummy = 0;
    int& code = error ? *error : dummy;
    code = 0;
    if (path.isEmpty() || name.isEmpty()) {
        code = EINVAL;
        return std::nullopt;
    }
    const QByteArray file = QFile::encodeName(path);
    const QByteArray attribute = userAttributeName(name);
    // The value may change between asking its size and reading it; try again a few times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // A null buffer of size 0 asks only for the value's current length.
        const ssize_t size = ::lgetxattr(file.constData(), attribute.constData(), nullptr, 0);
        if (size < 0) {
            code = errno;
            return std::nullopt;
        }
        QByteArray value(qsizetype(size), Qt::Uninitialized);
        const ssize_t read = ::lgetxattr(file.constData(), attribute.constData(), value.data(), size_t(size));
        if (read >= 0) {
            // The value may have shrunk since: if 10 bytes were announced and 6 read, the unfilled
            // 4 are cut off.
            value.resize(qsizetype(read));
            return value;
        }
        // ERANGE means the value outgrew the buffer, so its size is asked again; other errors are
        // final.
        if (errno != ERANGE) {
            code = errno;
            return std::nullopt;
        }
    }
    code = ERANGE;
    return std::nullopt;
}

int removeExtendedAttribute(const QString& path, const QString& name)
{
    if (::lremovexattr(QFile::encodeName(path).constData(), userAttributeName(name).constData()) != 0)
        return errno;
    return 0;
}

} // namespace ziv
