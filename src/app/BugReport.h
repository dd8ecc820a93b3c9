// The Help menu's ways to reach the maker: a bug report carrying the newest crash reports and
// logs, mail to support and feedback, and the product page.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace ziv {

class UserDefaults;

// The newest two of the program's files (regular files whose name begins with "ZiV") in the
// folder, newest first; every older one goes to the Trash.
QStringList logFilenamesAt(const QString& folder);

// "~/Library/Logs/CrashReporter", or ".../Application Support/CrashReporter" in a sandbox.
QString crashReportFolder();
// The library's "Logs" folder.
QString logFolder();

// The body of a bug report: the two request lines, then each file under its name (a link under
// its target's), in the order given.
QString bugReportBody(const QStringList& files);

// Writes a report too long for a mail link into a private file in a folder of its own under the
// temporary folder (the system's when empty); answers its path, or empty when it could not be
// written whole.
QString writePrivateReportFile(const QString& body, const QString& temporaryFolder = {});

class BugReporter {
public:
    explicit BugReporter(UserDefaults& defaults);
    // How links are opened (the user's mail program and browser); tests record them instead.
    void setOpenURLFunction(std::function<bool(const QUrl&)> open) { _open = std::move(open); }

    // Prunes the crash-report and log folders and opens a message with the report in the user's
    // mail program.
    void sendBugReport();
    void sendRequestToSupport();
    void sendFeedbackToAuthor();
    void showAppWebPage();

    // A mail link to the address with the subject and, when given, the body.
    static QUrl mailLink(const QString& name, const QString& address, const QString& subject, const QString& body = {});

private:
    bool open(const QUrl& url) const;
    UserDefaults& _defaults;
    std::function<bool(const QUrl&)> _open;
};

} // namespace ziv
