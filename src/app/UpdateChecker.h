// Whether a newer build exists: one small text file from the maker's site, whose first word is
// the newest build number, compared with the running build's. Asked for from the Help menu, and
// silently at launch and whenever the chosen interval has passed.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace ziv {

class UserDefaults;

// The property of the application object that holds the running build number.
inline constexpr const char* kBuildNumberProperty = "ZiV Build Number";

class UpdateChecker : public QObject {
public:
    // An alert: its title, message and buttons, answering the index of the button chosen.
    using AlertFunction
        = std::function<int(const QString& title, const QString& message, const QStringList& buttons)>;

    explicit UpdateChecker(UserDefaults& defaults, QObject* parent = nullptr);
    ~UpdateChecker() override;

    // `userAsked` false: an automatic check, silent unless a newer build exists. A check still
    // running is dropped for the new one.
    void checkUpdate(bool userAsked);
    // -1 turns automatic checking off; 0 daily, 1 weekly, 2 monthly turn it on and check now.
    void setUpdateCheckInterval(int tag);
    // A silent check now; with automatic checking on, the next one is due after the interval.
    void installUpdateCheckingTimer();
    // The menu states of the interval items (tag -1, 0, 1, 2).
    bool isIntervalItemEnabled(int tag) const;
    bool isIntervalItemChecked(int tag) const;

    // The address of the version file of the running system, on the server of the preferences.
    QUrl versionFileURL() const;
    static int runningBuildNumber();
    bool isChecking() const { return _reply != nullptr; }

    void setAlertFunction(AlertFunction alert) { _alert = std::move(alert); }
    void setOpenURLFunction(std::function<void(const QUrl&)> open) { _openURL = std::move(open); }
    // Told each time a check has ended (with or without a message).
    void setFinishedCallback(std::function<void()> finished) { _finished = std::move(finished); }

    // The build number at the start of a reply: its first word's leading digits, 0 without any.
    static int buildNumberOfReply(const QByteArray& reply);

private:
    void replyFinished(QNetworkReply* reply);
    // Reads what has arrived, up to the longest reply a version file can be; past it the
    // transfer is abandoned.
    void appendReplyData(QNetworkReply* reply);
    void alertCannotCheck();
    int alert(const QString& title, const QString& message, const QStringList& buttons) const;

    UserDefaults& _defaults;
    QNetworkAccessManager* _network;
    QPointer<QNetworkReply> _reply;
    QByteArray _updateInfoData;
    bool _needToShowUpToDate = false;
    bool _replyTooLong = false;
    AlertFunction _alert;
    std::function<void(const QUrl&)> _openURL;
    std::function<void()> _finished;
};

} // namespace ziv
