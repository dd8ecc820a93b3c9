/*
 * Types into the seven unit fields of the shared duration panel, or fills them from text, and
 * checks what it answers, refuses and shows. An answer is one text with a piece for each positive
 * field, number, unit letter and a space, running from years to seconds, where M is months and m
 * is minutes. One panel serves every test, so each starts by setting its text. Fields are read
 * when OK or Return is given, and a bad one keeps the panel open.
 */
#include "palettes/DurationPickerPanel.h"
#include "picker_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace ziv;
using ziv::test::AnswerTarget;

namespace {

DurationPickerPanel* openEmpty(AnswerTarget& target)
{
    DurationPickerPanel* picker = DurationPickerPanel::sharedInstance();
    // An empty text empties all seven fields, so nothing an earlier test typed can enter the
    // answer.
    picker->setDurationWithString(QString());
    picker->showPanelAt(QPoint(40, 40), &target, target.action(), false);
    return picker;
}

// An empty text sends no keys, so the field keeps what it had, merely selected. The cases with
// empty fields therefore depend on openEmpty having cleared them.
void type(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

} // namespace

TEST(DurationPickerPanel, TypedFieldsAnswerThePositivePiecesInUnitOrder)
{
    struct Case {
        const char* name;
        std::array<const char*, 7> fields; // years ... seconds
        const char* answer;
    };
    // Zero, negative and empty fields add no piece: -3 months and 2 days give "2d ". Each piece
    // ends in a space, the last one too.
    const Case cases[] = {
        {"all empty", {"", "", "", "", "", "", ""}, ""},
        {"all zero", {"0", "0", "0", "0", "0", "0", "0"}, ""},
        {"a year and thirty minutes", {"1", "", "", "", "", "30", ""}, "1y 30m "},
        {"every unit", {"1", "2", "3", "4", "5", "6", "7"}, "1y 2M 3w 4d 5h 6m 7s "},
        {"a negative is left out", {"", "-3", "", "2", "", "", ""}, "2d "},
        {"blanks around digits", {"", "", " 2 ", "", "", "", ""}, "2w "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerTarget target;
        DurationPickerPanel* picker = openEmpty(target);
        EXPECT_EQ(picker->window()->focusWidget(), picker->yearsField());
        QLineEdit* fields[] = {picker->yearsField(), picker->monthsField(), picker->weeksField(),
            picker->daysField(), picker->hoursField(), picker->minutesField(), picker->secondsField()};
        for (int i = 0; i < 7; ++i)
            type(fields[i], QString::fromLatin1(c.fields[i]));
        QTest::mouseClick(picker->okButton(), Qt::LeftButton);
        EXPECT_FALSE(picker->isVisible());
        // OK sends an answer even when there is nothing to say: the first two cases expect one
        // empty text, not silence.
        ASSERT_EQ(target.answers.size(), 1u);
        EXPECT_EQ(target.answers[0].toString(), QString::fromLatin1(c.answer));
    }
}

TEST(DurationPickerPanel, AFieldThatIsNotAWholeNumberIsRefusedWithAMessage)
{
    // Unit letters are refused in a field, though the fill from text reads them. The last entry
    // has only digits but lies beyond a 64-bit integer.
    for (const char* bad : {"soon", "1.5", "3d", "9999999999999999999999"}) {
        SCOPED_TRACE(bad);
        AnswerTarget target;
        DurationPickerPanel* picker = openEmpty(target);
        type(picker->daysField(), QString::fromLatin1(bad));
        QTest::keyClick(picker->daysField(), Qt::Key_Return);
        EXPECT_TRUE(picker->isVisible());
        EXPECT_TRUE(picker->errorLabel()->isVisible());
        EXPECT_TRUE(picker->errorLabel()->text().contains(QString::fromLatin1(bad)));
        EXPECT_TRUE(target.answers.empty());

        // Correcting the text clears the message, and the same open panel can then answer without
        // being shown again.
        type(picker->daysField(), QStringLiteral("4"));
        EXPECT_FALSE(picker->errorLabel()->isVisible());
        QTest::keyClick(picker->daysField(), Qt::Key_Return);
        ASSERT_EQ(target.answers.size(), 1u);
        EXPECT_EQ(target.answers[0].toString(), QStringLiteral("4d "));
    }
}

TEST(DurationPickerPanel, FillingFromTextSetsEachUnitAndEmptiesTheOthers)
{
    DurationPickerPanel* picker = DurationPickerPanel::sharedInstance();
    // The pieces need no spaces between them on the way in, yet durationString writes them with
    // spaces.
    picker->setDurationWithString(QStringLiteral("1y2M3w4d5h6m7s"));
    EXPECT_EQ(picker->durationString(), QStringLiteral("1y 2M 3w 4d 5h 6m 7s "));
    EXPECT_EQ(picker->hoursField()->text(), QStringLiteral("5"));

    picker->setDurationWithString(QStringLiteral("2w 3d"));
    // The 5 hours from the first text must go: a fill replaces all fields, not just the units it
    // names.
    EXPECT_EQ(picker->hoursField()->text(), QString());
    EXPECT_EQ(picker->yearsField()->text(), QString());
    EXPECT_EQ(picker->weeksField()->text(), QStringLiteral("2"));
    EXPECT_EQ(picker->durationString(), QStringLiteral("2w 3d "));

    // Text without any readable piece counts as an empty duration and leaves no earlier value
    // behind.
    picker->setDurationWithString(QStringLiteral("nothing"));
    EXPECT_EQ(picker->durationString(), QString());
}

TEST(DurationPickerPanel, CancelAnswersNothing)
{
    AnswerTarget target;
    DurationPickerPanel* picker = DurationPickerPanel::sharedInstance();
    picker->setDurationWithString(QStringLiteral("1d"));
    picker->showPanelAt(QPoint(0, 0), &target, target.action(), false);
    type(picker->daysField(), QStringLiteral("9"));
    QTest::keyClick(picker->daysField(), Qt::Key_Escape);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_TRUE(target.answers.empty());
    // Asking for another panel gives back the shared one.
    EXPECT_EQ(DurationPickerPanel::allocInit(), picker);
}
