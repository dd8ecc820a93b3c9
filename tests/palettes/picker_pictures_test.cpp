// Each picker and pop-up menu drawn as it opens, kept as a picture for a look and checked for its
// controls and its ground: the windows are see-through, so each panel paints its own.
#include "palette_support.h"

#include "palettes/BoxMenuPalette.h"
#include "palettes/ColorLabelPickerPanel.h"
#include "palettes/ColorMenuPalette.h"
#include "palettes/DatePickerPanel.h"
#include "palettes/DurationPickerPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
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
        // A borderless window above the others that takes typed values.
        QUR_transparentWindow* window = picker->window();
        EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(window->canBecomeKeyWindow());
        EXPECT_TRUE(window->isOpaque());
        picker->showPanelAt(QPoint(0, 0), nullptr, nullptr, false);
        const QImage image = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        picker->hidePanel();
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(image.width(), 150);
        EXPECT_GT(image.height(), 100);
        // The panel's ground is its own light grey, not the platform's default nor see-through,
        // into every corner, inside an edge of its own.
        EXPECT_EQ(QColor::fromRgba(image.pixel(2, 2)), QColor(237, 237, 237));
        EXPECT_EQ(QColor::fromRgba(image.pixel(image.width() - 3, image.height() - 3)), QColor(237, 237, 237));
        const int right = image.width() - 1;
        const int bottom = image.height() - 1;
        for (const QPoint edge : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom),
                 QPoint(right / 2, 0), QPoint(0, bottom / 2)})
            EXPECT_EQ(QColor::fromRgba(image.pixel(edge)), QColor(160, 160, 160)) << edge.x() << "," << edge.y();
        bool seeThrough = false;
        for (int y = 0; y <= bottom && !seeThrough; ++y)
            for (int x = 0; x <= right && !seeThrough; ++x)
                seeThrough = qAlpha(image.pixel(x, y)) != 255;
        EXPECT_FALSE(seeThrough);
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

TEST(PickerPictures, TheMenusStandOnARoundedGroundWhoseCornersAreClear)
{
    test::TemporaryDefaults defaults;
    test::FakeLibraries libraries;
    QWidget view;
    view.resize(40, 20);
    view.show();
    ColorMenuPalette* colours = ColorMenuPalette::sharedInstance();
    colours->updatePalette();
    BoxMenuPalette* boxes = BoxMenuPalette::sharedInstance();
    const std::pair<const char*, PopUpMenuPanel*> menus[] = {{"colour-menu", colours}, {"box-menu", boxes}};
    const QString folder = QDir::temp().filePath(QStringLiteral("ziv-picker-pictures"));
    QDir().mkpath(folder);
    for (const auto& [name, menu] : menus) {
        SCOPED_TRACE(name);
        // A see-through, shadowed, borderless window above the others that takes no keys.
        QUR_transparentWindow* window = menu->window();
        EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_FALSE(window->isOpaque());
        EXPECT_TRUE(window->hasShadow());
        if (menu == colours)
            colours->showPanelWithClient(nullptr, &view, false);
        else
            boxes->showPanelWithClient(nullptr, &view, false);
        EXPECT_FALSE(window->canBecomeKeyWindow());
        const QImage image = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        menu->hidePanel();
        QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), 5000);
        ASSERT_GT(image.width(), 100);
        ASSERT_GT(image.height(), 100);
        const int right = image.width() - 1;
        const int bottom = image.height() - 1;
        // Beyond the rounded corners the window is clear.
        for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
        // The edge runs along each side, the ground lies inside it.
        for (const QPoint edge : {QPoint(right / 2, 0), QPoint(right / 2, bottom), QPoint(0, bottom / 2),
                 QPoint(right, bottom / 2)})
            EXPECT_EQ(QColor::fromRgba(image.pixel(edge)), QColor(150, 150, 150)) << edge.x() << "," << edge.y();
        for (const QPoint ground : {QPoint(right / 2, 2), QPoint(2, bottom / 2), QPoint(3, 3), QPoint(right - 3, bottom - 3)})
            EXPECT_EQ(QColor::fromRgba(image.pixel(ground)), QColor(240, 240, 240)) << ground.x() << "," << ground.y();
        EXPECT_TRUE(image.save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png"))));
    }
}
