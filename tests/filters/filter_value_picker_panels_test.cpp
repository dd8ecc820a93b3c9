// The filter editor's value buttons open the application's pop-up pickers, modally.
#include "filters/FilterEditor.h"
#include "palettes/ColorLabelPickerPanel.h"
#include "palettes/DatePickerPanel.h"
#include "palettes/DurationPickerPanel.h"

#include "toolbox/NotificationBus.h"
#include "toolbox/Numbers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace ziv;

// Checks three modal pickers for dates, durations and colour labels. Each call blocks until its
// panel closes, so a test first queues a zero-delay timer; its lambda runs inside the picker's own
// event loop, works the shared panel and closes it. The call then returns the answer, or an empty
// one when the picker was dismissed.
TEST(FilterValuePickerPanels, TheDatePickerAnswersTheChosenDateAndRefusesAnUnreadableOne)
{
    DatePickerPanel* panel = DatePickerPanel::sharedInstance();
    bool refused = false;
    QTimer::singleShot(0, panel, [&] {
        EXPECT_TRUE(panel->isModal());
        EXPECT_EQ(panel->datePickerElements(), 0x1F0u);
        panel->dateField()->selectAll();
        QTest::keyClicks(panel->dateField(), QStringLiteral("never ever"));
        QTest::mouseClick(panel->okButton(), Qt::LeftButton);
        // OK on unreadable text must leave the panel open with its error showing. The lambda then
        // types a readable date, since the modal call returns only once the panel closes.
        refused = panel->isVisible() && panel->errorLabel()->isVisible();
        panel->dateField()->selectAll();
        QTest::keyClicks(panel->dateField(), QStringLiteral("2010-01-02"));
        QTest::mouseClick(panel->okButton(), Qt::LeftButton);
    });
    // The starting date differs from the typed one, so a picker that merely echoed its input would
    // fail.
    const auto chosen = FilterValuePickers::datePicker()(
        nullptr, QPoint(10, 10), QDateTime(QDate(2009, 3, 5), QTime(0, 0)), true, false);
    EXPECT_TRUE(refused);
    EXPECT_EQ(chosen, QDateTime(QDate(2010, 1, 2), QTime(0, 0)));

    // A click elsewhere closes the picker and answers nothing.
    QTimer::singleShot(0, panel,
        [] { NotificationCenter::defaultCenter().postNotificationName(ZiVHideMenuPanelNotification); });
    EXPECT_FALSE(
        FilterValuePickers::datePicker()(nullptr, QPoint(10, 10), QDateTime::currentDateTime(), true, true));
}

TEST(FilterValuePickerPanels, TheDurationPickerAnswersItsTextAndNothingForNoUnitOrACancel)
{
    DurationPickerPanel* panel = DurationPickerPanel::sharedInstance();
    struct Case {
        const char* days;
        bool cancel;
        std::optional<QString> answer;
    };
    // Every round starts from "2w1d". Typing 4 gives "2w 4d ", an emptied day field drops its unit
    // and gives "2w ", and a cancel discards the typed 9.
    const Case cases[] = {
        {"4", false, QStringLiteral("2w 4d ")},
        {"", false, QStringLiteral("2w ")},
        {"9", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        QTimer::singleShot(0, panel, [&] {
            // The panel is shared between rounds, so this also shows that each call refills the
            // fields from its own text.
            EXPECT_EQ(panel->weeksField()->text(), QStringLiteral("2"));
            panel->daysField()->selectAll();
            // The backspace is needed for the empty case: typing an empty string sends no keys and
            // would leave the selected 1 in place.
            QTest::keyClick(panel->daysField(), Qt::Key_Backspace);
            QTest::keyClicks(panel->daysField(), QString::fromLatin1(c.days));
            QTest::mouseClick(c.cancel ? panel->cancelButton() : panel->okButton(), Qt::LeftButton);
        });
        const auto answer
            = FilterValuePickers::durationPicker()(nullptr, QPoint(10, 10), QStringLiteral("2w1d"));
        EXPECT_EQ(answer, c.answer);
        // The filter reads the answer back as the same span.
        if (answer)
            EXPECT_DOUBLE_EQ(
                durationFromString(*answer), durationFromString(QString(*answer).remove(QLatin1Char(' '))));
    }
    // Weeks are the one unit in "2w", so clearing them leaves nothing to answer, and OK then gives
    // the same empty result as a cancel.
    QTimer::singleShot(0, panel, [&] {
        panel->weeksField()->clear();
        QTest::mouseClick(panel->okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(
        FilterValuePickers::durationPicker()(nullptr, QPoint(10, 10), QStringLiteral("2w")), std::nullopt);
}

TEST(FilterValuePickerPanels, TheColourLabelPickerStartsFromTheRuleMaskAndAnswersTheNewOne)
{
    ColorLabelPickerPanel* panel = ColorLabelPickerPanel::sharedInstance();
    QTimer::singleShot(0, panel, [&] {
        EXPECT_EQ(panel->labelMask(), 0x5u);
        // The mask 0x5 has bits 0 and 2 set; this change must add bit 1 and keep the others: 0x5 |
        // 0x2 = 0x7.
        panel->setObjectValue(1, QStringLiteral("button"), 1);
        QTest::mouseClick(panel->okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(
        FilterValuePickers::colorLabelPicker()(nullptr, QPoint(10, 10), 0x5u), std::optional<unsigned>(0x7u));
}
