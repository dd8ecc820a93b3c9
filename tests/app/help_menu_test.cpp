// The Help menu: the update check against a server of the test's own, its automatic intervals and
// menu states; the bug report's pruning of logs and its message; the maker's links; the About
// panel, reached through the window's menu.
#include "../document_window/window_test_support.h"
#include "application_shell.h"

#include "app/AboutPanelController.h"
#include "app/ApplicationDefaults.h"
#include "app/ApplicationDelegate.h"
#include "app/BugReport.h"
#include "app/MakerAddresses.h"
#include "app/PeriodicTaskManager.h"
#include "app/UpdateChecker.h"
#include "app/ZivDocumentController.h"
#include "model/ModelDefaults.h"
#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/UserDefaults.h"
#include "support/scoped_environment.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QUrlQuery>

namespace ziv::test {
namespace {

// Answers every request with one body (HTTP/1.0, then closes).
class VersionServer {
public:
    // Listens on a free local port picked by the system, which address() then reports. Replies are
    // sent from socket signals, so the test has to keep the event loop running while it waits for
    // one.
    explicit VersionServer(QByteArray body)
        : _body(std::move(body))
    {
        EXPECT_TRUE(_server.listen(QHostAddress::LocalHost));
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // Counted when a request is answered, not when a connection is made.
                    ++requests;
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                        + QByteArray::number(_body.size()) + "\r\n\r\n" + _body);
                    // Bytes still waiting are written before the socket closes, which matters for
                    // the replies of two megabytes.
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort()); }
    int requests = 0;

private:
    QByteArray _body;
    QTcpServer _server;
};

// One alert as the update checker asked for it; the explanatory text under the title is not kept.
struct Alert {
    QString title;
    QStringList buttons;
};

class HelpMenuTest : public ApplicationShellTest {
protected:
    // The base class goes first, because the delegate configured here comes from it. The hooks
    // replace alerts and the opening of links with recordings, so no dialog blocks a test and no
    // browser or mail program starts.
    void SetUp() override
    {
        ApplicationShellTest::SetUp();
        // Fixes the running build at 1199, so that a reply of 1200 is newer and 1199 is the same.
        qApp->setProperty(kBuildNumberProperty, 1199);
        UpdateChecker& checker = delegate->updateChecker();
        checker.setAlertFunction([this](const QString& title, const QString&, const QStringList& buttons) {
            alerts.push_back({title, buttons});
            // The returned number is the button chosen: 0 stands for the download page, and the
            // default of 1 leaves it unopened.
            return answer;
        });
        checker.setOpenURLFunction([this](const QUrl& url) { opened.append(url); });
        // The tests wait on this counter to know that a check has ended, with or without an alert.
        checker.setFinishedCallback([this] { ++finished; });
        delegate->bugReporter().setOpenURLFunction([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
    }
    void TearDown() override
    {
        ApplicationShellTest::TearDown();
        // An invalid variant removes the property, so the pretended build number does not reach
        // later tests.
        qApp->setProperty(kBuildNumberProperty, QVariant());
    }
    // Runs one check to its end. The count is read before the check starts, so a finish left over
    // from an earlier check cannot satisfy the wait.
    void checkAgainst(const VersionServer& server, bool userAsked)
    {
        defaults->setObject(Value(server.address()), kUpdateServerAddressKey);
        const int before = finished;
        delegate->updateChecker().checkUpdate(userAsked);
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished > before; }, 10000));
    }
    // Searches the Help menu and its submenus for an item with this action and tag. The tag is
    // needed because the interval items share one action and differ only by it. Returns null if
    // the menu or the item is not there.
    QAction* helpItem(DocumentWindow* window, const QString& action, int tag = 0)
    {
        QMenu* help = window->menuNamed(QStringLiteral("Help"));
        for (QMenu* menu : help ? help->findChildren<QMenu*>() + QList<QMenu*> {help} : QList<QMenu*>())
            for (QAction* item : menu->actions())
                if (menuItemAction(item) == action && menuItemTag(item) == tag)
                    return item;
        return nullptr;
    }

    std::vector<Alert> alerts;
    QList<QUrl> opened;
    int answer = 1;
    int finished = 0;
};

TEST_F(HelpMenuTest, TheUpdateCheckSpeaksOfANewerBuildAlwaysAndOfTheRestOnlyWhenAsked)
{
    struct Case {
        const char* name;
        QByteArray reply;
        bool userAsked;
        const char* alert; // null: no alert
    };
    // A reply counts by the number it starts with. "1200 and more words" is 1200 and newer than
    // 1199, while "latest 5000" starts with no number and is treated as nothing newer, not as an
    // error. An empty or oversized reply is an error, and like an up-to-date answer it is shown
    // only if the user asked.
    const Case cases[] = {
        {"newer, automatic", "1200 and more words", false, "A new version is available."},
        {"newer, asked", "1200", true, "A new version is available."},
        {"same, automatic", "1199 x", false, nullptr},
        {"same, asked", "1199 x", true, "This copy of ZiV is up to date."},
        {"no number, automatic", "latest 5000", false, nullptr},
        {"no number, asked", "latest 5000", true, "This copy of ZiV is up to date."},
        {"empty, automatic", "", false, nullptr},
        {"empty, asked", "", true, "Can't check for updates."},
        // A reply far longer than a version file is refused, never held whole.
        {"too long, automatic", QByteArray("1200 ") + QByteArray(2 << 20, 'x'), false, nullptr},
        {"too long, asked", QByteArray("1200 ") + QByteArray(2 << 20, 'x'), true, "Can't check for updates."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        // Each row gets a fresh server, so its request count covers this check alone.
        VersionServer server(c.reply);
        checkAgainst(server, c.userAsked);
        // Also checked for rows without an alert: silence must come from the answer, not from a
        // check that was never made.
        EXPECT_EQ(server.requests, 1);
        if (!c.alert) {
            EXPECT_TRUE(alerts.empty());
            continue;
        }
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, QString::fromLatin1(c.alert));
    }
    // "Show Download Page" opens the download page.
    answer = 0;
    opened.clear();
    VersionServer newer("1300");
    checkAgainst(newer, false);
    // The list holds exactly one address, the one stored in the defaults. The check was automatic,
    // so an alert for a newer build offers the page without being asked.
    EXPECT_EQ(opened, QList<QUrl> {QUrl(defaults->objectForKey(kDownloadPageAddressKey).toString())});
    EXPECT_EQ(newer.requests, 1);
    // Reading stops at the first character that is not a digit, so "12a 3" gives 12.
    EXPECT_EQ(UpdateChecker::buildNumberOfReply("12a 3"), 12);
    // A number too large for an int is held at the largest int instead of wrapping round to a
    // small or negative build.
    EXPECT_EQ(UpdateChecker::buildNumberOfReply("99999999999999999999"), std::numeric_limits<int>::max());
}

TEST_F(HelpMenuTest, AServerThatCannotBeReachedIsToldOnlyToTheUserWhoAsked)
{
    QString address;
    {
        // Listening for a moment yields a port that was free. The server is gone at the end of the
        // block, so a connection there should be refused at once.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        address = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    }
    defaults->setObject(Value(address), kUpdateServerAddressKey);
    for (const bool userAsked : {false, true}) {
        const int before = finished;
        delegate->updateChecker().checkUpdate(userAsked);
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished > before; }, 10000));
    }
    // The list is not cleared between the two runs, so the silent and the asked check together may
    // leave one alert.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Can't check for updates."));
}

TEST_F(HelpMenuTest, TwoQuickChecksEndWithOneAlert)
{
    VersionServer server("1199");
    defaults->setObject(Value(server.address()), kUpdateServerAddressKey);
    delegate->updateChecker().checkUpdate(true);
    // Called before the event loop has run again, so the first check cannot have received its
    // answer yet.
    delegate->updateChecker().checkUpdate(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished > 0; }, 10000));
    // The wait above ends at the first finish. This pause gives a second answer time to arrive and
    // be noticed.
    QTest::qWait(200);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(finished, 1);
}

TEST_F(HelpMenuTest, TheIntervalItemsTurnAutomaticCheckingOnAndOffAndShowTheirState)
{
    VersionServer server("1199");
    defaults->setObject(Value(server.address()), kUpdateServerAddressKey);
    DocumentWindow* window = controller->openUntitledDocumentAndDisplay(true);
    // The tags choose the interval: -1 is off, 1 weekly and 2 monthly.
    QAction* off = helpItem(window, QStringLiteral("setUpdateCheckInterval:"), -1);
    QAction* monthly = helpItem(window, QStringLiteral("setUpdateCheckInterval:"), 2);
    QAction* weekly = helpItem(window, QStringLiteral("setUpdateCheckInterval:"), 1);
    QAction* now = helpItem(window, QStringLiteral("checkUpdate:"));
    ASSERT_TRUE(off && monthly && weekly && now);
    ActionDispatcher& dispatcher = ActionDispatcher::sharedDispatcher();
    // Enabled and checked states are brought up to date by validation, so it is repeated before
    // each round of checks.
    for (QAction* item : {off, monthly, weekly, now})
        dispatcher.validateItem(item);
    // With automatic checking off there is nothing to turn off, so the item is disabled. Once
    // checking is on it becomes enabled, but it does not carry a check mark.
    EXPECT_FALSE(off->isEnabled());
    EXPECT_TRUE(monthly->isEnabled());
    EXPECT_FALSE(monthly->isChecked());
    EXPECT_TRUE(now->isEnabled());

    // Monthly: a silent check at once and the next one 31 days ahead.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    monthly->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished > 0; }, 10000));
    EXPECT_EQ(server.requests, 1);
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(defaults->boolForKey(QStringLiteral("global.checkUpdate")));
    // The frequency is stored as the tag of the chosen item.
    EXPECT_EQ(defaults->objectForKey(QStringLiteral("global.updateCheckingFrequency")).toInt64(), 2);
    const QDateTime next = defaults->objectForKey(kNextDateToCheckForUpdateKey).toDateTime();
    // 31 days of 86400 seconds make 2678400. The start time was taken before the click, so the
    // difference may run a little over; the upper bound leaves a minute for that.
    EXPECT_GE(before.secsTo(next), 2678400 - 5);
    EXPECT_LE(before.secsTo(next), 2678400 + 60);
    for (QAction* item : {off, monthly, weekly})
        dispatcher.validateItem(item);
    EXPECT_TRUE(off->isEnabled());
    EXPECT_FALSE(off->isChecked());
    EXPECT_TRUE(monthly->isChecked());
    EXPECT_FALSE(weekly->isChecked());

    // Off: the stored date stays, ignored.
    off->trigger();
    EXPECT_FALSE(defaults->boolForKey(QStringLiteral("global.checkUpdate")));
    EXPECT_EQ(defaults->objectForKey(kNextDateToCheckForUpdateKey).toDateTime(), next);
    // The check mark depends on the on/off setting too, so Monthly loses it although its next date
    // is still stored.
    dispatcher.validateItem(monthly);
    EXPECT_FALSE(monthly->isChecked());

    // Check Now from the menu asks: the answer is shown.
    now->trigger();
    // Waits for an alert instead of the finish counter, which is already above zero from the
    // monthly check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.empty(); }, 10000));
    EXPECT_EQ(alerts[0].title, QStringLiteral("This copy of ZiV is up to date."));
}

TEST_F(HelpMenuTest, TheBugReportKeepsTheTwoNewestLogsAndCarriesThemNewestFirst)
{
    // Sending a report deletes old logs, so the log folder is moved into the test's own home
    // first. Both variables must be set before logFolder() is called.
    ScopedEnvironment homeVariable {"HOME", home.path()};
    ScopedEnvironment data {"XDG_DATA_HOME", home.filePath(QStringLiteral("data"))};
    const QString logs = logFolder();
    ASSERT_TRUE(QDir().mkpath(logs));
    auto write = [](const QString& path, const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // Written in date order, so the order of the names and the order of writing agree on which
    // logs are newest.
    for (int day = 1; day <= 5; ++day)
        write(QDir(logs).filePath(QStringLiteral("ZiV_2026_12_0%1.log").arg(day)), "log of day " + QByteArray::number(day));
    // Lacks the ZiV_ prefix, so pruning has to leave it in place and the report must not carry it.
    write(QDir(logs).filePath(QStringLiteral("Other_2026.log")), "another program's");

    DocumentWindow* window = controller->openUntitledDocumentAndDisplay(true);
    QAction* report = helpItem(window, QStringLiteral("sendBugReport:"));
    ASSERT_TRUE(report);
    // Triggering a disabled action does nothing in Qt, so the item is validated and checked first.
    ActionDispatcher::sharedDispatcher().validateItem(report);
    ASSERT_TRUE(report->isEnabled());
    report->trigger();

    EXPECT_EQ(QDir(logs).entryList(QDir::Files, QDir::Name),
        (QStringList {QStringLiteral("Other_2026.log"), QStringLiteral("ZiV_2026_12_04.log"),
            QStringLiteral("ZiV_2026_12_05.log")}));
    // A short report fits into the mail link, so that link is the one thing opened.
    ASSERT_EQ(opened.size(), 1);
    const QUrl link = opened[0];
    EXPECT_EQ(link.scheme(), QStringLiteral("mailto"));
    EXPECT_TRUE(link.path().contains(QStringLiteral("ZiV Bug Report")));
    const QUrlQuery query(link);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("ZiV Bug Report"));
    const QString body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
    EXPECT_TRUE(body.startsWith(QStringLiteral("[Please enter a description")));
    const qsizetype five = body.indexOf(QStringLiteral("\tZiV_2026_12_05.log\n"));
    const qsizetype four = body.indexOf(QStringLiteral("\tZiV_2026_12_04.log\n"));
    // indexOf gives -1 for a missing name, so the first check proves that day 5 is listed and the
    // second puts day 4 after it.
    EXPECT_GE(five, 0);
    EXPECT_GT(four, five);
    EXPECT_TRUE(body.contains(QStringLiteral("log of day 5")));
    EXPECT_FALSE(body.contains(QStringLiteral("log of day 3")));
    EXPECT_FALSE(body.contains(QStringLiteral("another program's")));
}

// A report too long for a mail link went to a fixed name in the shared temporary folder,
// through any link planted there, readable by anyone.
TEST_F(HelpMenuTest, ALongBugReportGoesIntoAPrivateFileThatFollowsNoPlantedLink)
{
    const QString temporary = home.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    ScopedEnvironment homeVariable {"HOME", home.path()};
    ScopedEnvironment data {"XDG_DATA_HOME", home.filePath(QStringLiteral("data"))};
    // Qt takes its temporary folder from TMPDIR, so the report is written below the test's home.
    ScopedEnvironment tmp {"TMPDIR", temporary};
    const QString victim = home.filePath(QStringLiteral("victim.txt"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    // Anything written through this link would replace the victim's text, which is compared
    // further down.
    ASSERT_TRUE(QFile::link(victim, QDir(temporary).filePath(QStringLiteral("Bug Report.txt"))));
    ASSERT_TRUE(QDir().mkpath(logFolder()));
    {
        QFile log(QDir(logFolder()).filePath(QStringLiteral("ZiV_2026_12_01.log")));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        // 300000 bytes are more than the reporter will put into a mail link, which forces it to
        // write a file.
        log.write(QByteArray(300000, 'L'));
    }

    delegate->bugReporter().sendBugReport();

    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    // A long report opens two things in order: the file first, then the mail.
    ASSERT_EQ(opened.size(), 2);
    ASSERT_TRUE(opened[0].isLocalFile());
    const QFileInfo report(opened[0].toLocalFile());
    EXPECT_TRUE(report.isFile() && !report.isSymLink());
    // The owner's read and write bits are masked out, and whatever remains would be a right for
    // somebody else or an execute bit. Qt reports owner and current user separately, so both pairs
    // are listed.
    EXPECT_EQ(report.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser), 0)
        << "readable by the owner only";
    // The folder around the report must also give no rights to the group or to others.
    EXPECT_EQ(QFileInfo(report.absolutePath()).permissions()
            & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
        0);
    // File size is in bytes, so the expected text is converted to UTF-8 before measuring. Equal
    // sizes show that the report was not cut short.
    EXPECT_EQ(report.size(), bugReportBody({QDir(logFolder()).filePath(QStringLiteral("ZiV_2026_12_01.log"))}).toUtf8().size());
    const QString body = QUrlQuery(opened[1]).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
    // The mail carries the path of the file at its end in place of the log text.
    EXPECT_TRUE(body.endsWith(report.absoluteFilePath()));
    QDir(report.absolutePath()).removeRecursively();
}

TEST_F(HelpMenuTest, ALogThatIsALinkIsCarriedUnderItsTargetsName)
{
    const QString folder = home.filePath(QStringLiteral("links"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile target(QDir(folder).filePath(QStringLiteral("ZiV_target.log")));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("the target's text");
    // Closing flushes the text to disk; until then a reader could find the file empty.
    target.close();
    // The link holds a relative name, which is resolved from the folder the link is in.
    ASSERT_TRUE(QFile::link(QStringLiteral("ZiV_target.log"), QDir(folder).filePath(QStringLiteral("ZiV_zlink.log"))));
    const QString body = bugReportBody({QDir(folder).filePath(QStringLiteral("ZiV_zlink.log"))});
    EXPECT_TRUE(body.contains(QStringLiteral("\tZiV_target.log\n")));
    EXPECT_TRUE(body.contains(QStringLiteral("the target's text")));
    EXPECT_FALSE(body.contains(QStringLiteral("ZiV_zlink.log")));
}

TEST_F(HelpMenuTest, TheMakersLinksOpenMailAndThePage)
{
    DocumentWindow* window = controller->openUntitledDocumentAndDisplay(true);
    for (const char* action : {"sendRequestToSupport:", "sendFeedbackToAuthor:", "showAppWebPage:"}) {
        QAction* item = helpItem(window, QString::fromLatin1(action));
        ASSERT_TRUE(item) << action;
        item->trigger();
    }
    // The items are triggered in the order of the list, so the entries are support mail, feedback
    // mail and web page.
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
    // The path of a mailto link is the recipient, expected to be the support address from the
    // defaults.
    EXPECT_EQ(opened[0].path(), defaults->objectForKey(kSupportAddressKey).toString());
    EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("ZiV Support"));
    EXPECT_EQ(QUrlQuery(opened[1]).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("ZiV Feedback"));
    EXPECT_EQ(opened[2], QUrl(defaults->objectForKey(kProductPageAddressKey).toString()));
}

TEST_F(HelpMenuTest, EachAboutCommandOpensAPanelOfItsOwn)
{
    DocumentWindow* window = controller->openUntitledDocumentAndDisplay(true);
    QAction* about = helpItem(window, QStringLiteral("orderFrontStandardAboutPanel:"));
    ASSERT_TRUE(about);
    about->trigger();
    about->trigger();
    QList<QDialog*> panels;
    // Hidden top-level widgets are listed as well, so visibility is checked. The object name is
    // what justifies the cast to a dialog.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("AboutPanel") && widget->isVisible())
            panels.append(static_cast<QDialog*>(widget));
    // A second command opens a second panel instead of bringing the first one forward.
    ASSERT_EQ(panels.size(), 2);
    QDialog* panel = panels[0];
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("About ZiV"));
    QStringList texts;
    for (QLabel* label : panel->findChildren<QLabel*>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("ZiV for Leopard")));
    // The build number shown is the 1199 set as a property in SetUp, and the version comes from
    // the running application.
    EXPECT_TRUE(texts.contains(QStringLiteral("Ver. %1 [build 1199], 64-bit").arg(QCoreApplication::applicationVersion())));
    // The acknowledgements come up as a sheet and close with their button.
    QPushButton* acknowledgements = nullptr;
    for (QPushButton* button : panel->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Acknowledgements"))
            acknowledgements = button;
    ASSERT_TRUE(acknowledgements);
    QTest::mouseClick(acknowledgements, Qt::LeftButton);
    // The click must return while the sheet is still open, because the test goes on to read the
    // sheet and press its button.
    auto* sheet = panel->findChild<QDialog*>(QStringLiteral("AcknowledgementsSheet"));
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->findChild<QTextBrowser*>()->toPlainText().contains(QStringLiteral("zlib")));
    for (QPushButton* button : sheet->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Close"))
            QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    for (QDialog* open : panels)
        open->close();
    // Lets events posted by the closing panels run before the next test starts.
    QApplication::processEvents();
}

} // namespace
} // namespace ziv::test
