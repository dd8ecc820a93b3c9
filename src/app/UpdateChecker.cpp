/*
 * Fetches the version file asynchronously, compares its number with the running build's and tells
 * the user the outcome through an alert. checkUpdate starts a transfer, appendReplyData gathers
 * its bytes up to a limit, and replyFinished takes the gathered state and picks the message. One
 * transfer is current at a time: _reply names it, and signals from another reply are ignored. The
 * interval methods keep the choice in the defaults and store the date of the next check.
 */
#include "app/UpdateChecker.h"

#include "app/MakerAddresses.h"
#include "app/PeriodicTaskManager.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserDefaults.h"
#include "platform/values/Value.h"
#include "toolbox/AdvancedLog.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>

#include <limits>

namespace ziv {

namespace {

// The version file is one short line; a reply longer than this is not it, and is never held
// whole in memory.
constexpr qint64 kLongestReply = 64 * 1024;

const QString kCheckUpdateKey = QStringLiteral("global.checkUpdate");
const QString kFrequencyKey = QStringLiteral("global.updateCheckingFrequency");

QString guiText(const QString& key)
{
    return localizedString(QStringLiteral("GUIStrings"), key);
}

} // namespace

UpdateChecker::UpdateChecker(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , _defaults(defaults)
    , _network(new QNetworkAccessManager(this))
{
    registerMakerAddresses(_defaults);
}

UpdateChecker::~UpdateChecker()
{
    if (_reply)
        _reply->abort();
}

int UpdateChecker::runningBuildNumber()
{
    // Gives 0 when there is no application object or the property was not set, so a positive
    // number in the version file then counts as newer.
    return qApp ? qApp->property(kBuildNumberProperty).toInt() : 0;
}

QUrl UpdateChecker::versionFileURL() const
{
    // One file per band of system versions; every system here is past the bands named.
    QString server = _defaults.objectForKey(kUpdateServerAddressKey).toString();
    // Trailing slashes go so that the joined path has just one. An empty address leaves a URL
    // without a scheme, which checkUpdate turns down.
    while (server.endsWith(u'/'))
        server.chop(1);
    return QUrl(server + QStringLiteral("/macosx/ziv2/latest_versionX_2.txt"));
}

int UpdateChecker::buildNumberOfReply(const QByteArray& reply)
{
    // Shift JIS text: its digits and spaces are the ASCII ones, which is all that is read.
    const QByteArray first = reply.left(reply.indexOf(' ') < 0 ? reply.size() : reply.indexOf(' '));
    // Wider than the result, so the step that passes the int range can still be computed and then
    // clamped. "412 notes" gives 412, "12a" gives 12 and "v3" gives 0.
    qint64 number = 0;
    for (char c : first) {
        if (c < '0' || c > '9')
            break;
        number = number * 10 + (c - '0');
        if (number > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
    }
    return int(number);
}

int UpdateChecker::alert(const QString& title, const QString& message, const QStringList& buttons) const
{
    if (_alert)
        return _alert(title, message, buttons);
    QMessageBox box(QApplication::activeWindow());
    box.setText(title);
    box.setInformativeText(message);
    std::vector<QPushButton*> made;
    for (const QString& button : buttons)
        made.push_back(box.addButton(button, made.empty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (!made.empty())
        box.setDefaultButton(made.front());
    box.exec();
    for (size_t i = 0; i < made.size(); ++i)
        if (box.clickedButton() == made[i])
            return int(i);
    // No listed button was clicked, so the last one is the answer. With a download button and
    // Close that is 1, which opens no page.
    return int(made.size()) - 1;
}

void UpdateChecker::alertCannotCheck()
{
    alert(guiText(QStringLiteral("Can't check for updates.")),
        guiText(QStringLiteral("Please check your Internet connection or try checking for updates later.")),
        {guiText(QStringLiteral("Close"))});
}

void UpdateChecker::checkUpdate(bool userAsked)
{
    QNetworkRequest request(versionFileURL());
    request.setTransferTimeout(60 * 1000);
    _needToShowUpToDate = userAsked;
    // The old reply is disconnected before the abort because aborting emits finished, which would
    // run replyFinished for a dropped check. That method therefore never frees it, so it is
    // scheduled for deletion here, and the finished callback is not called for it.
    if (_reply) {
        QNetworkReply* old = _reply;
        _reply = nullptr;
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
    _updateInfoData.clear();
    // No request is sent for such an address, but the finished callback still runs so that whoever
    // waits for the end of the check hears of it.
    if (!request.url().isValid() || request.url().scheme().isEmpty()) {
        if (userAsked)
            alertCannotCheck();
        if (_finished)
            _finished();
        return;
    }
    QNetworkReply* reply = _network->get(request);
    _reply = reply;
    _replyTooLong = false;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply == _reply)
            appendReplyData(reply);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { replyFinished(reply); });
}

void UpdateChecker::replyFinished(QNetworkReply* reply)
{
    // Deferred because the reply is still emitting the signal that led here.
    reply->deleteLater();
    if (reply != _reply)
        return;
    // Bytes may have arrived that no readyRead has delivered yet.
    appendReplyData(reply);
    // All state of this check is taken and reset before an alert opens. The message box runs its
    // own event loop, in which another check may start and fill the same members.
    _reply = nullptr;
    const QByteArray data = std::exchange(_updateInfoData, QByteArray());
    const bool userAsked = std::exchange(_needToShowUpToDate, false);
    // A transfer that failed tells the user who asked, rather than leaving the command unanswered.
    if (std::exchange(_replyTooLong, false)) {
        // Handled ahead of the error branch, since the abort for length also leaves an error on
        // the reply.
        ADVANCED_LOG("*** the reply of the update check is longer than %@ bytes", QString::number(kLongestReply));
        if (userAsked)
            alertCannotCheck();
    } else if (reply->error() != QNetworkReply::NoError || data.isEmpty()) {
        if (userAsked)
            alertCannotCheck();
    } else if (buildNumberOfReply(data) > runningBuildNumber()) {
        const int chosen = alert(guiText(QStringLiteral("A new version is available.")),
            guiText(QStringLiteral("You can download the latest version of QUR.")),
            {guiText(QStringLiteral("Show Download Page")), guiText(QStringLiteral("Close"))});
        if (chosen == 0) {
            const QUrl page(_defaults.objectForKey(kDownloadPageAddressKey).toString());
            if (_openURL)
                _openURL(page);
            else
                QDesktopServices::openUrl(page);
        }
    } else if (userAsked) {
        alert(guiText(QStringLiteral("This copy of ZiV is up to date.")), QString(), {guiText(QStringLiteral("Close"))});
    }
    if (_finished)
        _finished();
}

void UpdateChecker::appendReplyData(QNetworkReply* reply)
{
    if (_replyTooLong)
        return;
    // Asks for one byte past the limit, so a reply of exactly 65536 bytes passes and a longer one
    // is noticed. With 60000 bytes held, at most 5537 more are read.
    _updateInfoData.append(reply->read(kLongestReply + 1 - _updateInfoData.size()));
    if (_updateInfoData.size() > kLongestReply) {
        // Set before the abort, which can emit finished at once and enter replyFinished, where
        // this flag chooses the branch.
        _replyTooLong = true;
        _updateInfoData.clear();
        reply->abort();
    }
}

void UpdateChecker::setUpdateCheckInterval(int tag)
{
    // Turning checks off leaves the stored frequency alone; the menu state methods look at the
    // on/off key as well.
    if (tag < 0) {
        _defaults.setBool(false, kCheckUpdateKey);
    } else {
        _defaults.setBool(true, kCheckUpdateKey);
        _defaults.setInteger(tag, kFrequencyKey);
        installUpdateCheckingTimer();
    }
    _defaults.synchronize();
}

void UpdateChecker::installUpdateCheckingTimer()
{
    // Runs even with automatic checking off. It returns without waiting for the reply, so the next
    // date below is counted from now whether or not this check succeeds.
    checkUpdate(false);
    if (!_defaults.boolForKey(kCheckUpdateKey))
        return;
    const std::int64_t interval = PeriodicTaskManager::updateCheckInterval(_defaults.objectForKey(kFrequencyKey).toInt64());
    _defaults.setObject(Value::date(QDateTime::currentDateTimeUtc().addSecs(interval)), kNextDateToCheckForUpdateKey);
}

bool UpdateChecker::isIntervalItemEnabled(int tag) const
{
    // Only the item that turns checking off depends on the setting: it is enabled while there is
    // something to turn off.
    return tag >= 0 || _defaults.boolForKey(kCheckUpdateKey);
}

bool UpdateChecker::isIntervalItemChecked(int tag) const
{
    // The off item is never checked, and with checking off neither is the item of the remembered
    // frequency.
    return tag >= 0 && _defaults.boolForKey(kCheckUpdateKey) && _defaults.objectForKey(kFrequencyKey).toInt64() == tag;
}

} // namespace ziv
