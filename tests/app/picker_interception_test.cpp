// The application closes an open pop-up picker when the user clicks outside it.
#include "app/Application.h"
#include "app/PickerInterception.h"
#include "app/ShortcutManager.h"
#include "palettes/ColorMenuPalette.h"
#include "palettes/DatePickerPanel.h"
#include "palettes/DurationPickerPanel.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/NotificationBus.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <QTimer>
#include <QWidget>

using namespace ziv;

namespace {

// A real Application object watches the mouse while the tests open the shared picker panels and
// click with QTest, inside the panel or on a separate widget called elsewhere. SetUp registers the
// pickers with the application before anything is shown. The panels are shared instances, so each
// test leaves its own closed. Answers, picks and hides are counted to tell a mere closing from a
// choice.
class PickerInterceptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("test.defaults")));
        shortcuts = std::make_unique<ShortcutManager>(defaults.get());
        application = std::make_unique<Application>(shortcuts.get());
        registerPopUpPickers(*application);
        // Far from the origin, where the panels open. A panel that covered the click point would
        // make an outside click an inside one, hence the checks on frameGeometry below.
        elsewhere.setGeometry(900, 700, 200, 100);
        elsewhere.show();
    }

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ShortcutManager> shortcuts;
    // Declared last because it holds a pointer to the shortcuts, which in turn hold one to the
    // defaults. Destruction runs the other way.
    std::unique_ptr<Application> application;
    QWidget elsewhere;
};

struct Target : QObject {
    int answers = 0;
};

TEST_F(PickerInterceptionTest, AClickOutsideAnOpenPickerClosesItWithoutAnAnswerAndAClickInsideDoesNot)
{
    Target target;
    DatePickerPanel* picker = DatePickerPanel::sharedInstance();
    picker->showPanelAt(
        QPoint(0, 0), &target, [&target](const Value&) { ++target.answers; }, false);
    ASSERT_FALSE(picker->window()->frameGeometry().contains(elsewhere.mapToGlobal(QPoint(10, 10))));
    QTest::mouseClick(picker->calendar(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(picker->isVisible());
    QTest::mouseClick(&elsewhere, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(target.answers, 0);
}

TEST_F(PickerInterceptionTest, AClickOutsideEndsAModalShow)
{
    Target target;
    DurationPickerPanel* picker = DurationPickerPanel::sharedInstance();
    // Queued first, because the modal show below returns only when the panel has closed. The click
    // arrives in the panel's own event loop.
    QTimer::singleShot(
        0, &elsewhere, [this] { QTest::mouseClick(&elsewhere, Qt::LeftButton, {}, QPoint(10, 10)); });
    picker->showPanelAt(
        QPoint(0, 0), &target, [&target](const Value&) { ++target.answers; }, true);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(target.answers, 0);
}

TEST_F(PickerInterceptionTest, RegisteringTwiceWatchesEachPickerOnce)
{
    // SetUp has registered the pickers already, so this is the second time.
    registerPopUpPickers(*application);
    // One hide per outside click: a second watch of the same picker would post it again.
    int hides = 0;
    NotificationCenter::defaultCenter().addObserver(
        &hides, [&hides](const Notification&) { ++hides; }, ZiVHideMenuPanelNotification, Value());
    DurationPickerPanel::sharedInstance()->showPanelAt(QPoint(0, 0), nullptr, nullptr, false);
    QTest::mouseClick(&elsewhere, Qt::LeftButton, {}, QPoint(10, 10));
    // The observer is keyed by the address of a local and writes to it, so it must go before the
    // test returns.
    NotificationCenter::defaultCenter().removeObserver(&hides);
    EXPECT_EQ(hides, 1);
}

} // namespace

namespace {

// Counts picks and ends apart, as a menu can end without a colour being picked.
struct MenuClient : ColorMenuClient {
    int picks = 0;
    int ends = 0;
    void changeColorWithMenu(const Ref<Color>&, QWidget*) override { ++picks; }
    void endChangeColorWithView(QWidget*) override { ++ends; }
};

} // namespace

TEST_F(PickerInterceptionTest, AClickOutsideTheColourMenuClosesItAndAClickOnASwatchPicks)
{
    MenuClient client;
    QWidget button;
    button.setGeometry(0, 0, 30, 20);
    button.show();
    ColorMenuPalette* menu = ColorMenuPalette::sharedInstance();
    menu->showPanelWithClient(&client, &button, false);
    ASSERT_FALSE(menu->window()->frameGeometry().contains(elsewhere.mapToGlobal(QPoint(10, 10))));
    QTest::mouseClick(menu->webColorsView(), Qt::LeftButton, {}, QPoint(6, 4));
    EXPECT_EQ(client.picks, 1);
    EXPECT_EQ(client.ends, 1);
    // The menu may close a little after the pick, so the test waits up to two seconds. The next
    // show needs it closed.
    QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), 2000);

    menu->showPanelWithClient(&client, &button, false);
    QTest::mouseClick(&elsewhere, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(client.picks, 1);
    // The outside click adds an end but no pick: ends goes from 1 to 2 while picks stays at 1.
    EXPECT_EQ(client.ends, 2);
    QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), 2000);
}
