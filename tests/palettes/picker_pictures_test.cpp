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

namespace {

// Keeps the picture in the temporary folder's "ziv-picker-pictures", for a look.
bool keepPicture(const QImage& image, const char* name)
{
    const QDir folder(QDir::temp().filePath(QStringLiteral("ziv-picker-pictures")));
    // The folder has to exist before the save, and mkpath also succeeds when it is already there.
    // The result is false if either step fails.
    return QDir().mkpath(folder.path()) && image.save(folder.filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

// A borderless window above the other windows.
void expectPopUpWindow(const QUR_transparentWindow* window)
{
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
}

} // namespace

TEST(PickerPictures, EveryPickerDrawsItsControlsOnTheLightBackground)
{
    // Fixed values go in first, so the pictures show filled fields and do not change with the day
    // of the run.
    DatePickerPanel::sharedInstance()->setDate(QDateTime(QDate(2009, 3, 5), QTime(9, 0)));
    DurationPickerPanel::sharedInstance()->setDurationWithString(QStringLiteral("1y 30m"));
    ColorLabelPickerPanel::sharedInstance()->setSelectedLabels(Value(9u));
    const std::pair<const char*, PopUpPickerPanel*> pickers[] = {
        {"date", DatePickerPanel::sharedInstance()},
        {"duration", DurationPickerPanel::sharedInstance()},
        {"colour-labels", ColorLabelPickerPanel::sharedInstance()},
    };
    for (const auto& [name, picker] : pickers) {
        SCOPED_TRACE(name);
        // It takes typed values.
        QUR_transparentWindow* window = picker->window();
        expectPopUpWindow(window);
        EXPECT_TRUE(window->canBecomeKeyWindow());
        EXPECT_TRUE(window->isOpaque());
        picker->showPanelAt(QPoint(0, 0), nullptr, nullptr, false);
        // The grab is a copy, so the panel can be hidden before the checks and a failed one does
        // not leave the shared panel open. The conversion gives plain, unpremultiplied colours
        // with alpha for the comparisons.
        const QImage image = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        picker->hidePanel();
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(image.width(), 150);
        EXPECT_GT(image.height(), 100);
        // The panel's ground is its own light grey, not the platform's default nor see-through,
        // into every corner, inside an edge of its own.
        EXPECT_EQ(QColor::fromRgba(image.pixel(2, 2)), QColor(237, 237, 237));
        // Together with (2, 2) this tests two opposite corners, just inside the edge.
        EXPECT_EQ(QColor::fromRgba(image.pixel(image.width() - 3, image.height() - 3)), QColor(237, 237, 237));
        const int right = image.width() - 1;
        const int bottom = image.height() - 1;
        // The four corner pixels belong to the edge, so these panels are square, unlike the menus
        // further down.
        for (const QPoint edge : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom),
                 QPoint(right / 2, 0), QPoint(0, bottom / 2)})
            EXPECT_EQ(QColor::fromRgba(image.pixel(edge)), QColor(160, 160, 160)) << edge.x() << "," << edge.y();
        // The flag is part of both loop conditions, so the search stops at the first pixel that is
        // not fully opaque.
        bool seeThrough = false;
        for (int y = 0; y <= bottom && !seeThrough; ++y)
            for (int x = 0; x <= right && !seeThrough; ++x)
                seeThrough = qAlpha(image.pixel(x, y)) != 255;
        EXPECT_FALSE(seeThrough);
        EXPECT_TRUE(keepPicture(image, name));
    }
}

TEST(PickerPictures, ARefusedEntryShowsItsMessageAboveTheButtons)
{
    DurationPickerPanel* picker = DurationPickerPanel::sharedInstance();
    // All the other fields are emptied, so "soon" is the only entry that can be refused.
    picker->setDurationWithString(QString());
    picker->showPanelAt(QPoint(0, 0), nullptr, nullptr, false);
    picker->daysField()->setText(QStringLiteral("soon"));
    // This takes the same way as OK. The entry is refused, so the panel must still be open for the
    // picture.
    picker->closeWindow(PopUpPickerPanel::OkTag);
    ASSERT_TRUE(picker->isVisible());
    const QImage image = picker->window()->grab().toImage();
    picker->hidePanel();
    // The geometry is relative to the label's parent but is used below as a position in the
    // window's image. That fits only while the parent starts at the window's top left corner.
    const QRect message = picker->errorLabel()->geometry();
    EXPECT_LT(message.bottom(), picker->okButton()->geometry().top());
    EXPECT_LE(message.right(), image.width());
    // Some of the message's red shows.
    bool red = false;
    // Much red with little green rules out both the grey ground at 237, 237, 237 and dark text,
    // while leaving room for the softened edges of the letters.
    for (int y = message.top(); y <= message.bottom() && !red; ++y)
        for (int x = message.left(); x <= message.right() && !red; ++x)
            red = QColor(image.pixel(x, y)).red() > 150 && QColor(image.pixel(x, y)).green() < 80;
    EXPECT_TRUE(red);
    keepPicture(image, "duration-refused");
}

TEST(PickerPictures, TheMenusStandOnARoundedGroundWhoseCornersAreClear)
{
    // The defaults and the library arrays are what the palettes read, so both must be in place
    // before the first palette call.
    test::TemporaryDefaults defaults;
    test::FakeLibraries libraries;
    QWidget view;
    view.resize(40, 20);
    view.show();
    ColorMenuPalette* colours = ColorMenuPalette::sharedInstance();
    colours->updatePalette();
    BoxMenuPalette* boxes = BoxMenuPalette::sharedInstance();
    const std::pair<const char*, PopUpMenuPanel*> menus[] = {{"colour-menu", colours}, {"box-menu", boxes}};
    for (const auto& [name, menu] : menus) {
        SCOPED_TRACE(name);
        // See-through and shadowed; it takes no keys.
        QUR_transparentWindow* window = menu->window();
        expectPopUpWindow(window);
        EXPECT_FALSE(window->isOpaque());
        EXPECT_TRUE(window->hasShadow());
        // The table holds base pointers, so each menu is shown through its own palette pointer.
        if (menu == colours)
            colours->showPanelWithClient(nullptr, &view, false);
        else
            boxes->showPanelWithClient(nullptr, &view, false);
        EXPECT_FALSE(window->canBecomeKeyWindow());
        const QImage image = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        menu->hidePanel();
        // The menu may still be visible just after hidePanel. This keeps events running until it
        // has gone, for at most five seconds, so the next menu does not open beside it.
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
        // (3, 3) is already ground while (0, 0) is clear, which limits how far the rounding may
        // cut into a corner.
        for (const QPoint ground : {QPoint(right / 2, 2), QPoint(2, bottom / 2), QPoint(3, 3), QPoint(right - 3, bottom - 3)})
            EXPECT_EQ(QColor::fromRgba(image.pixel(ground)), QColor(240, 240, 240)) << ground.x() << "," << ground.y();
        EXPECT_TRUE(keepPicture(image, name));
    }
}
