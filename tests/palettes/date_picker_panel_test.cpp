/*
 * Drives the shared date panel with keys, clicks, notifications and direct calls, and checks its
 * text, its visible parts, the date it keeps and the value it sends. A typical test sets a date,
 * shows the panel with a target and an action, closes it one way and then reads the target's
 * answers. There is one panel for all these tests, so its date carries over from one to the next,
 * and a test that depends on the date must set it first. Non-modal shows return at once, while a
 * modal one blocks until the panel closes.
 */
#include "palettes/DatePickerPanel.h"
#include "picker_support.h"

#include "toolbox/NotificationBus.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QWindow>

using namespace ziv;
using ziv::test::AnswerTarget;

namespace {

// Expected answers go through the same Value conversion instead of being spelled out. The dates
// here are in local time while the description ends in +0000, so a literal text would tie the
// tests to one time zone.
QString description(const QDateTime& date)
{
    return Value::date(date).description();
}

// Opens the shared picker (not modal) at a known date with both elements.
DatePickerPanel* openAt(const QDateTime& date, AnswerTarget& target)
{
    DatePickerPanel* picker = DatePickerPanel::sharedInstance();
    // The date is set before the show so that nothing left by an earlier test appears in the
    // panel.
    picker->setDate(date);
    // The last argument asks for a non-modal show, so the call returns and the test can work the
    // open panel.
    picker->showPanelAt(QPoint(40, 40), &target, target.action(), false);
    return picker;
}

} // namespace

TEST(DatePickerPanel, KeysAndClicksPickADayAndOkAnswersItsDescription)
{
    AnswerTarget target;
    const QDateTime start(QDate(2009, 3, 5), QTime(9, 0));
    DatePickerPanel* picker = openAt(start, target);
    ASSERT_TRUE(picker->isVisible());
    EXPECT_FALSE(picker->isModal());
    EXPECT_EQ(picker->dateField()->text(), QStringLiteral("2009-03-05 09:00:00"));

    // The day grid has the keyboard as the panel opens.
    auto* days = picker->calendar()->findChild<QTableView*>();
    ASSERT_NE(days, nullptr);
    EXPECT_EQ(picker->window()->focusWidget(), days);
    // Right moves one day on and Down one week, so the 5th becomes the 6th and then the 13th. The
    // text field follows the calendar before OK is pressed, and the time stays at 09:00.
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Down);
    EXPECT_EQ(picker->calendar()->selectedDate(), QDate(2009, 3, 13));
    EXPECT_EQ(picker->dateField()->text(), QStringLiteral("2009-03-13 09:00:00"));
    QTest::mouseClick(picker->okButton(), Qt::LeftButton);

    EXPECT_FALSE(picker->isVisible());
    // A fatal check, because the lines below read the first answer.
    ASSERT_EQ(target.answers.size(), 1u);
    EXPECT_EQ(target.answers[0].toString(), description(QDateTime(QDate(2009, 3, 13), QTime(9, 0))));
    EXPECT_TRUE(target.answers[0].toString().endsWith(QStringLiteral(" +0000")));
}

TEST(DatePickerPanel, ATypedDateIsReadOnReturnAndAnUnreadableOneIsRefusedWithAMessage)
{
    AnswerTarget target;
    const QDateTime start(QDate(2009, 3, 5), QTime(9, 0));
    DatePickerPanel* picker = openAt(start, target);

    picker->dateField()->setFocus();
    // The field opens filled with the current date. Typing replaces a selection, so without this
    // the new text would be added to the old.
    picker->dateField()->selectAll();
    QTest::keyClicks(picker->dateField(), QStringLiteral("the day after never"));
    QTest::keyClick(picker->dateField(), Qt::Key_Return);
    // A refused Return leaves the panel open, sends nothing and does not touch the stored date.
    // The message quotes the text that could not be read.
    EXPECT_TRUE(picker->isVisible());
    EXPECT_TRUE(picker->errorLabel()->isVisible());
    EXPECT_TRUE(picker->errorLabel()->text().contains(QStringLiteral("the day after never")));
    EXPECT_TRUE(target.answers.empty());
    EXPECT_EQ(picker->date(), start);

    picker->dateField()->selectAll();
    QTest::keyClicks(picker->dateField(), QStringLiteral("2010-01-02 03:04:05"));
    // The message goes as soon as the text changes, before Return has the new text read.
    EXPECT_FALSE(picker->errorLabel()->isVisible());
    QTest::keyClick(picker->dateField(), Qt::Key_Return);
    EXPECT_FALSE(picker->isVisible());
    ASSERT_EQ(target.answers.size(), 1u);
    EXPECT_EQ(target.answers[0].toString(), description(QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5))));
}

TEST(DatePickerPanel, CancelEscapeAndAnOutsideCloseLeaveTheValueAndAnswerNothing)
{
    const QDateTime start(QDate(2009, 3, 5), QTime(9, 0));
    // Three ways to close without OK: the button, the key, and the notification posted from
    // outside the panel.
    for (const char* how : {"cancel", "escape", "hide"}) {
        SCOPED_TRACE(how);
        AnswerTarget target;
        DatePickerPanel* picker = openAt(start, target);
        picker->dateField()->selectAll();
        // The typed date is valid and differs from start, so a close that took it over would show
        // up in date() below.
        QTest::keyClicks(picker->dateField(), QStringLiteral("2011-11-11"));
        if (QByteArray(how) == "cancel")
            QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
        else if (QByteArray(how) == "escape")
            QTest::keyClick(picker->dateField(), Qt::Key_Escape);
        else
            NotificationCenter::defaultCenter().postNotificationName(ZiVHideMenuPanelNotification);
        EXPECT_FALSE(picker->isVisible());
        EXPECT_TRUE(target.answers.empty());
        EXPECT_EQ(picker->date(), start);
    }
}

TEST(DatePickerPanel, OkAnswersOnlyTheTargetOfTheLatestShowAndNoneWithoutTargetOrAction)
{
    AnswerTarget first;
    AnswerTarget second;
    DatePickerPanel* picker = openAt(QDateTime(QDate(2009, 3, 5), QTime(9, 0)), first);
    // Tag 0 closes without an answer. An answer turning up in first later on could therefore come
    // only from a target kept beyond its own show.
    picker->closeWindow(0);
    picker->showPanelAt(QPoint(10, 10), &second, second.action(), false);
    picker->closeWindow(PopUpPickerPanel::OkTag);
    EXPECT_TRUE(first.answers.empty());
    EXPECT_EQ(second.answers.size(), 1u);

    // A null target comes with a working action, then a valid target with a null action. OK still
    // closes the panel both times, and the count stays at the one answer from before.
    picker->showPanelAt(QPoint(10, 10), nullptr, second.action(), false);
    picker->closeWindow(PopUpPickerPanel::OkTag);
    picker->showPanelAt(QPoint(10, 10), &second, nullptr, false);
    picker->closeWindow(PopUpPickerPanel::OkTag);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(second.answers.size(), 1u);

    // A target that went away while the panel was open gets nothing, and nothing crashes.
    auto* gone = new AnswerTarget;
    // The action captures nothing, so a wrong call would report a failure and not reach into the
    // deleted target.
    picker->showPanelAt(
        QPoint(10, 10), gone, [](const Value&) { FAIL() << "answered a deleted target"; }, false);
    // The target dies between the show and OK. It is a QObject, whose end can be noticed through
    // QPointer or its destroyed signal, so a target of this kind may go at any time.
    delete gone;
    picker->closeWindow(PopUpPickerPanel::OkTag);
}

TEST(DatePickerPanel, ElementsFollowTheDateAndTimeAskedFor)
{
    struct Case {
        bool date;
        bool time;
        unsigned elements;
        bool calendarShown;
        bool timeShown;
    };
    // The parts add up: neither gives 0x110, the date adds 0x0E0 and the time adds 0x00E. So 0x110
    // + 0x0E0 = 0x1F0 for the date alone, and both together give 0x1FE.
    const Case cases[] = {
        {true, true, 0x1FE, true, true},
        {true, false, 0x1F0, true, false},
        {false, true, 0x11E, false, true},
        {false, false, 0x110, false, false},
    };
    DatePickerPanel* picker = DatePickerPanel::sharedInstance();
    for (const Case& c : cases) {
        // In this longer form the last three arguments are date, time and modal.
        picker->showPanelAt(QPoint(0, 0), nullptr, nullptr, c.date, c.time, false);
        EXPECT_EQ(picker->datePickerElements(), c.elements);
        EXPECT_EQ(picker->calendar()->isVisible(), c.calendarShown);
        EXPECT_EQ(picker->timeField()->isVisible(), c.timeShown);
        // Closed between cases, so each show starts from a hidden panel.
        picker->hidePanel();
    }
    // The plain show asks for both.
    picker->showPanelAt(QPoint(0, 0), nullptr, nullptr, false);
    EXPECT_EQ(picker->datePickerElements(), 0x1FEu);
    picker->hidePanel();
}

TEST(DatePickerPanel, ATypedTimeKeepsTheDayWhenOnlyTheTimeIsShown)
{
    AnswerTarget target;
    DatePickerPanel* picker = DatePickerPanel::sharedInstance();
    picker->setDate(QDateTime(QDate(2009, 3, 5), QTime(9, 0)));
    // Only the time is asked for, so the field holds no day, and the 5th of March has to come from
    // the date set above.
    picker->showPanelAt(QPoint(0, 0), &target, target.action(), false, true, false);
    EXPECT_EQ(picker->dateField()->text(), QStringLiteral("09:00:00"));
    picker->dateField()->selectAll();
    // Seconds may be left out: 14:30 is read as 14:30:00.
    QTest::keyClicks(picker->dateField(), QStringLiteral("14:30"));
    // Key_Enter is the keypad's key, distinct from the Key_Return used in the other tests.
    QTest::keyClick(picker->dateField(), Qt::Key_Enter);
    ASSERT_EQ(target.answers.size(), 1u);
    EXPECT_EQ(picker->date(), QDateTime(QDate(2009, 3, 5), QTime(14, 30)));
}

TEST(DatePickerPanel, SettingFromTextReadsWordsAndDescriptionsAndFallsBackToNow)
{
    DatePickerPanel* picker = DatePickerPanel::sharedInstance();
    // The panel need not be open: the date is read and kept while it is hidden.
    picker->setDateWithString(QStringLiteral("2009-03-05 14:30"));
    EXPECT_EQ(picker->date(), QDateTime(QDate(2009, 3, 5), QTime(14, 30)));
    const QDateTime stored(QDate(2012, 6, 7), QTime(8, 9, 10));
    // The description must read back to the same moment, seconds included, although it is written
    // with +0000 and the date is local.
    picker->setDateWithString(description(stored));
    EXPECT_EQ(picker->date(), stored);
    EXPECT_EQ(picker->dateString(), description(stored));

    // The panel reads the clock somewhere between this line and the last check. Two seconds on
    // either side leave room for that, and for a time cut to whole seconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    picker->setDateWithString(QStringLiteral("no date at all"));
    EXPECT_GE(picker->date(), before);
    EXPECT_LE(picker->date(), QDateTime::currentDateTime().addSecs(2));
}

TEST(DatePickerPanel, AModalShowReturnsOnceClosedByOkOrFromOutside)
{
    DatePickerPanel* picker = DatePickerPanel::sharedInstance();
    const QDateTime start(QDate(2009, 3, 5), QTime(9, 0));
    {
        AnswerTarget target;
        picker->setDate(start);
        // The modal show below does not return until the panel closes, so the click has to be
        // queued first. The zero timer fires once the panel's event loop runs.
        QTimer::singleShot(0, picker, [picker] {
            EXPECT_TRUE(picker->isModal());
            QTest::mouseClick(picker->okButton(), Qt::LeftButton);
        });
        picker->showPanelAt(QPoint(20, 20), &target, target.action(), true);
        // Both the closing and the answer are complete by the time the modal call returns.
        EXPECT_FALSE(picker->isVisible());
        ASSERT_EQ(target.answers.size(), 1u);
        EXPECT_EQ(target.answers[0].toString(), description(start));
    }
    {
        AnswerTarget target;
        QTimer::singleShot(0, picker, [picker] {
            // The pointer enters, then a click elsewhere closes the picker through the application.
            QMouseEvent moved(QEvent::MouseMove, QPointF(5, 5), picker->window()->frameGeometry().center(),
                Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            // The notification carries only the address of an event on this stack, so it must be
            // handled during the post. The check on the next line likewise expects the effect at
            // once.
            NotificationCenter::defaultCenter().postNotificationName(
                ZiVMouseMovedNotification, Value::pointer(&moved));
            EXPECT_TRUE(picker->wasInside());
            // Posted from outside, this has to end the modal loop as well as hide the panel;
            // otherwise showPanelAt would not return.
            NotificationCenter::defaultCenter().postNotificationName(ZiVHideMenuPanelNotification);
        });
        picker->showPanelAt(QPoint(20, 20), &target, target.action(), true);
        EXPECT_FALSE(picker->isVisible());
        EXPECT_TRUE(target.answers.empty());
    }
}

TEST(DatePickerPanel, AllocatingASecondPanelAnswersTheSharedOne)
{
    // The same pointer comes back, so asking for a new panel cannot create a second one with its
    // own date and target.
    EXPECT_EQ(DatePickerPanel::allocInit(), DatePickerPanel::sharedInstance());
}

TEST(DatePickerPanel, ThePanelBelongsToItsOwnerWindowOnlyWhileOneIsGiven)
{
    DatePickerPanel* picker = DatePickerPanel::sharedInstance();
    {
        QWidget owner;
        // A widget has no window handle until its native window exists, so the owner is shown
        // before it is handed over.
        owner.show();
        picker->setOwnerWindow(&owner);
        // A fatal check, because the next line goes through the handle.
        ASSERT_NE(picker->window()->windowHandle(), nullptr);
        EXPECT_EQ(picker->window()->windowHandle()->transientParent(), owner.windowHandle());
    }
    // An owner that has gone leaves no dangling link.
    EXPECT_EQ(picker->window()->windowHandle()->transientParent(), nullptr);
    // Clearing the owner is allowed even when it has already gone, and the link stays empty.
    picker->setOwnerWindow(nullptr);
    EXPECT_EQ(picker->window()->windowHandle()->transientParent(), nullptr);
}
