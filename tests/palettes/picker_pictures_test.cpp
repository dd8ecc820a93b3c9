// Each picker drawn as it opens, kept as a picture for a look and checked for its controls.
#include "palettes/ColorLabelPickerPanel.h"
#include "palettes/DatePickerPanel.h"
#include "palettes/DurationPickerPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

using namespace ziv;

TEST(PickerPictures, EveryPickerDrawsItsControlsOnTheLightBackground)
{
    DatePickerPanel::sharedInstance()->setDate(QDateTime(QDate(2009, 3, 5), QTime(9, 0)));
    DurationPickerPanel::sharedInstance()->setDurationWithString(QStringLiteral("1y 30m"));
    ColorLabelPickerPanel::sharedInstance()->setSelectedLabels(Value(9u));
    const std::pair<const char*, PopUpPickerPanel*> pickers[] = {
        {"date", DatePickerPanel::sharedInstance()},
        {"duration", DurationPickerPanel::sharedInstance()},
        {"colour-labels", ColorLabelPickerPanel::sharedInstance()},
    };
    const QString folder = QDir::temp().filePath(QStringLiteral("ziv-picker-pictures"));
    QDir().mkpath(folder);
    for (const auto& [name, picker] : pickers) {
        SCOPED_TRACE(name);
        picker->showPanelAt(QPoint(0, 0), nullptr, nullptr, false);
        const QImage image = picker->window()->grab().toImage();
        picker->hidePanel();
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(image.width(), 150);
        EXPECT_GT(image.height(), 100);
        // The panel's corner is its own light grey, not the platform's default.
        EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(237, 237, 237));
        EXPECT_TRUE(image.save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png"))));
    }
}

TEST(PickerPictures, ARefusedEntryShowsItsMessageAboveTheButtons)
{
    DurationPickerPanel* picker = DurationPickerPanel::sharedInstance();
    picker->setDurationWithString(QString());
    picker->showPanelAt(QPoint(0, 0), nullptr, nullptr, false);
    picker->daysField()->setText(QStringLiteral("soon"));
    picker->closeWindow(PopUpPickerPanel::OkTag);
    ASSERT_TRUE(picker->isVisible());
    const QImage image = picker->window()->grab().toImage();
    picker->hidePanel();
    const QRect message = picker->errorLabel()->geometry();
    EXPECT_LT(message.bottom(), picker->okButton()->geometry().top());
    EXPECT_LE(message.right(), image.width());
    // Some of the message's red shows.
    bool red = false;
    for (int y = message.top(); y <= message.bottom() && !red; ++y)
        for (int x = message.left(); x <= message.right() && !red; ++x)
            red = QColor(image.pixel(x, y)).red() > 150 && QColor(image.pixel(x, y)).green() < 80;
    EXPECT_TRUE(red);
    image.save(QDir::temp().filePath(QStringLiteral("ziv-picker-pictures/duration-refused.png")));
}
