/*
 * Redirects a descriptor to a dated file in the "Logs" folder: the folder is made usable first,
 * then the file is opened and put in the descriptor's place. The descriptor is touched last, so an
 * earlier failure leaves it alone.
 */
#include "app/LaunchLog.h"

#include "toolbox/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>

namespace ziv {

QString logFileNameForLaunch(const QDateTime& launchTime)
{
    return QStringLiteral("ZiV_%1.log").arg(launchTime.toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss")));
}

QString startLaunchLog(const QDateTime& launchTime, int descriptor)
{
    const QString relative = libraryDir() + QStringLiteral("/Logs");
    const QString absolute = QDir::home().filePath(relative);
    const QFileInfo info(absolute);
    // A link whose target is missing does not exist for QFileInfo but still occupies the name, so
    // it takes the second branch to the Trash.
    if (!info.exists() && !info.isSymLink()) {
        createFolderUnderHome(relative);
    } else if (!info.isDir()) {
        moveFileToTrash(absolute);
        createFolderUnderHome(relative);
    }
    if (!QFileInfo(absolute).isDir() || ::access(QFile::encodeName(absolute).constData(), W_OK) != 0)
        return QString();
    const QString path = absolute + QLatin1Char('/') + logFileNameForLaunch(launchTime);
    // Appending: two launches within one second share the file, the second after the first.
    const int file
        = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (file < 0)
        return QString();
    // dup2 does not carry over O_CLOEXEC, so programs started later inherit the log.
    const bool attached = ::dup2(file, descriptor) >= 0;
    ::close(file);
    return attached ? path : QString();
}

} // namespace ziv
