/*
 * Collects crash reports and logs, joins them into one text and passes it to the user's mail
 * program as a mailto link. sendBugReport drives the path: logFilenamesAt picks and prunes the
 * files, bugReportBody joins them, mailLink encodes the result, and writePrivateReportFile takes
 * over when the link grows too long. The support, feedback and web page commands share the same
 * open function. Addresses are read from the user defaults at each call, so registerMakerAddresses
 * has to run first, which the constructor sees to.
 */
#include "app/BugReport.h"

#include "app/MakerAddresses.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Files.h"
#include "app/AppStrings.h"

#include <QCollator>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace ziv {

namespace {

// Mail programs are handed the link on a command line: a longer one would not arrive at all.
constexpr qsizetype kLongestMailLink = 100000;

} // namespace

QString writePrivateReportFile(const QString& body, const QString& temporaryFolder)
{
    // The shared temporary folder is writable by anyone: a fixed name there could be a link
    // planted by another user, and the logs it receives are the user's own. A folder of our
    // own (0700, a fresh name) holds a file made new (0600), never through a link.
    const QString base = temporaryFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::TempLocation)
                                                   : temporaryFolder;
    // The folder deletes itself when this object goes out of scope, so each failing return below
    // leaves no partial report behind.
    QTemporaryDir folder(QDir(base).filePath(QStringLiteral("ZiV Bug Report-XXXXXX")));
    if (!folder.isValid()) {
        ADVANCED_LOG("*** failed to write the bug report: %@", folder.errorString());
        return {};
    }
    const QString path = folder.filePath(QStringLiteral("Bug Report.txt"));
    // O_EXCL makes the call fail if the name already exists, so a descriptor of 0 or more means a
    // file created here.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    QFile file;
    const QByteArray bytes = body.toUtf8();
    // The order matters: the descriptor is tested before QFile adopts it, and flush pushes out
    // buffered bytes so that a full disk is noticed here and not lost in close.
    if (descriptor < 0 || !file.open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)
        || file.write(bytes) != bytes.size() || !file.flush()) {
        // Once QFile has opened the descriptor it closes it itself; only one it did not take over
        // is closed by hand, which avoids both a leak and a double close.
        if (descriptor >= 0 && !file.isOpen())
            ::close(descriptor);
        ADVANCED_LOG("*** failed to write the bug report: %@", path);
        return {};
    }
    file.close();
    // Kept for the user to attach.
    folder.setAutoRemove(false);
    return path;
}

QStringList logFilenamesAt(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists()) {
        ADVANCED_LOG("*** Failed to get contents in %@:\t%@", folder, QStringLiteral("no such folder"));
        return {};
    }
    QStringList paths;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (info.fileName().startsWith(QLatin1String("ZiV")) && !info.isDir())
            paths.append(info.filePath());
    // Age is judged by name alone, not by modification time, so the names must sort in date order.
    // With ZiV-1, ZiV-2 and ZiV-3 the reverse walk returns ZiV-3, ZiV-2 and moves ZiV-1 to the
    // Trash.
    QCollator collator;
    std::sort(paths.begin(), paths.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    QStringList newest;
    for (auto it = paths.crbegin(); it != paths.crend(); ++it) {
        if (newest.size() < 2)
            newest.append(*it);
        else
            moveFileToTrash(*it);
    }
    return newest;
}

QString crashReportFolder()
{
    const QString home = QDir::homePath();
    // The sandbox is recognised by this variable merely being set; its value does not matter.
    if (qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID"))
        return QStringLiteral("%1/Library/Application Support/CrashReporter").arg(home);
    return QStringLiteral("%1/Library/Logs/CrashReporter").arg(home);
}

QString logFolder()
{
    return QDir::home().filePath(libraryDir() + QStringLiteral("/Logs"));
}

QString bugReportBody(const QStringList& files)
{
    QString body = QStringLiteral("[%1]\n").arg(defaultText(QStringLiteral("Please enter a description of situation when a problem occured.")));
    // The four line feeds also mark the end of the request lines: sendBugReport cuts the body at
    // their first occurrence, so the two must change together.
    body += QStringLiteral("[%1]\n\n\n\n")
                .arg(defaultText(QStringLiteral("Please edit or remove sensitive information in the attached logs if necessary.")));
    const QString rule(80, u'=');
    for (const QString& given : files) {
        QFileInfo info(given);
        // exists() follows links and is false for a dangling one; the second test lets that case
        // through to the link branch, which logs it as such.
        if (!info.exists() && !info.isSymLink()) {
            ADVANCED_LOG("Error occur while attaching bug report [attribute]:\t%@", given);
            continue;
        }
        QString path = given;
        if (info.isSymLink()) {
            const QString target = info.symLinkTarget();
            if (target.isEmpty() || !QFileInfo::exists(target)) {
                ADVANCED_LOG("Error occur while attaching bug report [link]:\t%@", given);
                continue;
            }
            path = target;
        }
        // The heading goes in before the file is opened, so an unreadable or empty file still
        // shows up in the report by name.
        body += u'\n' + rule + QStringLiteral("\n\t") + QFileInfo(path).fileName() + u'\n' + rule + QStringLiteral("\n\n");
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ADVANCED_LOG("*** failed to get log: %@", file.errorString());
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        if (!text.isEmpty())
            body += text + QStringLiteral("\n\n");
    }
    return body;
}

BugReporter::BugReporter(UserDefaults& defaults)
    : _defaults(defaults)
{
    registerMakerAddresses(_defaults);
}

bool BugReporter::open(const QUrl& url) const
{
    // Without a function set by setOpenURLFunction, the desktop's own handler for the scheme is
    // used.
    return _open ? _open(url) : QDesktopServices::openUrl(url);
}

QUrl BugReporter::mailLink(const QString& name, const QString& address, const QString& subject, const QString& body)
{
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    link.setPath(name.isEmpty() ? address : QStringLiteral("\"%1\" <%2>").arg(name, address));
    QUrlQuery query;
    // Encoding the text first keeps its own separators from splitting the query: "a & b" travels
    // as "a%20%26%20b". The encoded form is pure ASCII, so fromLatin1 loses nothing.
    query.addQueryItem(QStringLiteral("subject"), QString::fromLatin1(QUrl::toPercentEncoding(subject)));
    if (!body.isEmpty())
        query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(body)));
    link.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return link;
}

void BugReporter::sendBugReport()
{
    // Gathering the files also prunes both folders, even if the message is never sent. At most
    // four files result, crash reports before logs.
    QStringList files = logFilenamesAt(crashReportFolder());
    files += logFilenamesAt(logFolder());
    const QString body = bugReportBody(files);
    const QString address = _defaults.objectForKey(kBugReportAddressKey).toString();
    const QString subject = QStringLiteral("ZiV Bug Report");
    QUrl link = mailLink(subject, address, subject, body);
    // The limit applies to the encoded link, where a line feed takes three characters (%0A), so a
    // body well under 100000 characters can still exceed it.
    if (link.toEncoded().size() > kLongestMailLink) {
        // Too long to hand over as a link: the report goes into a file the user attaches, and
        // the message carries the request lines.
        const QString report = writePrivateReportFile(body);
        if (!report.isEmpty()) {
            ADVANCED_LOG("*** the bug report is too long for a mail link; it is kept in %@", report);
            open(QUrl::fromLocalFile(report));
        }
        // Adding 4 keeps the blank lines, and the report's path follows them. If the file could
        // not be written, report is empty and the message holds the request lines alone.
        link = mailLink(subject, address, subject, body.left(body.indexOf(QStringLiteral("\n\n\n\n")) + 4) + report);
    }
    if (!open(link))
        ADVANCED_LOG("Exception occur while sending bug report:");
}

void BugReporter::sendRequestToSupport()
{
    // The empty name makes mailLink use the bare address, and with no body given the link carries
    // only a subject.
    open(mailLink({}, _defaults.objectForKey(kSupportAddressKey).toString(), QStringLiteral("ZiV Support")));
}

void BugReporter::sendFeedbackToAuthor()
{
    open(mailLink({}, _defaults.objectForKey(kFeedbackAddressKey).toString(), QStringLiteral("ZiV Feedback")));
}

void BugReporter::showAppWebPage()
{
    open(QUrl(_defaults.objectForKey(kProductPageAddressKey).toString()));
}

void registerMakerAddresses(UserDefaults& defaults)
{
    // ".invalid" never resolves: a build that has not set its own addresses fails visibly.
    defaults.registerDefaults(*Dictionary::create({
        {kUpdateServerAddressKey, QStringLiteral("https://ziv.invalid")},
        {kDownloadPageAddressKey, QStringLiteral("https://ziv.invalid/download")},
        {kProductPageAddressKey, QStringLiteral("https://ziv.invalid/")},
        {kBugReportAddressKey, QStringLiteral("bugs@ziv.invalid")},
        {kSupportAddressKey, QStringLiteral("support@ziv.invalid")},
        {kFeedbackAddressKey, QStringLiteral("feedback@ziv.invalid")},
    }));
}

} // namespace ziv
