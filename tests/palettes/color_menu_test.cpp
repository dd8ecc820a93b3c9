// The pop-up colour menu and the colour menu button: who is told what when a colour is picked,
// the last colour and its swatch, taking over the menu, modal use, and keeping the last colour.
#include "palette_support.h"

#include "palettes/ColorMenuButton.h"
#include "palettes/ColorMenuPalette.h"
#include "toolbox/Colors.h"
#include "toolbox/NotificationBus.h"
#include "toolbox_widgets/ColorWell.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace ziv {
namespace {

using test::FakeLibraries;
using test::TemporaryDefaults;

struct Client : ColorMenuClient {
    std::vector<std::pair<Ref<Color>, QWidget*>> picks;
    std::vector<QWidget*> ends;
    void changeColorWithMenu(const Ref<Color>& color, QWidget* view) override { picks.emplace_back(color, view); }
    void endChangeColorWithView(QWidget* view) override { ends.push_back(view); }
};

class ColorMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        libraries.colors->addObject(Color::colorWithCalibratedRed(1, 0.5, 0, 1));
        menu = ColorMenuPalette::sharedInstance();
        menu->updatePalette();
        view.resize(40, 20);
        view.show();
    }
    void TearDown() override
    {
        menu->hidePanel();
        closeNow();
    }
    // Waits for a fade-out to end.
    void closeNow()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), 2000);
    }
    // The centre of the web grid's cell at the index.
    QPoint webCell(int index) const
    {
        return QPoint((index % 6) * 12 + 6, (index / 6) * 8 + 4);
    }

    TemporaryDefaults defaults;
    FakeLibraries libraries;
    ColorMenuPalette* menu = nullptr;
    QWidget view;
    // Outlives the test body: TearDown closes a menu still open, which ends its client.
    Client client;
};

TEST_F(ColorMenu, APickGoesToTheClientWithItsViewAndBecomesTheLastColour)
{
    menu->showPanelWithClient(&client, &view, false);
    ASSERT_TRUE(menu->isVisible());
    // Its top-left corner is at the view's bottom-left corner.
    EXPECT_EQ(menu->window()->pos(), view.mapToGlobal(QPoint(0, view.height())));
    EXPECT_EQ(menu->webColorsView()->colorList()->count(), 216);
    EXPECT_EQ(menu->webColorsView()->size(), QSize(72, 288));
    EXPECT_EQ(menu->customColorsView()->colorList()->count(), 1);

    QTest::mouseClick(menu->webColorsView(), Qt::LeftButton, {}, webCell(215)); // FF0000
    ASSERT_EQ(client.picks.size(), 1u);
    EXPECT_EQ(client.picks[0].second, &view);
    EXPECT_EQ(colorComponentBytes(client.picks[0].first), (std::array<int, 4> {255, 0, 0, 255}));
    EXPECT_EQ(client.ends, std::vector<QWidget*> {&view});
    EXPECT_TRUE(menu->lastSelectedColor()->isEqual(*client.picks[0].first));
    EXPECT_EQ(menu->lastColorValuesText()->text(), QStringLiteral("FF 00 00, FF"));
    EXPECT_EQ(menu->client(), nullptr);
    closeNow();

    // No colour: the client gets nil and the last colour is cleared, but its swatch stays.
    menu->showPanelWithClient(&client, &view, false);
    menu->setNoColor();
    ASSERT_EQ(client.picks.size(), 2u);
    EXPECT_FALSE(client.picks[1].first);
    EXPECT_FALSE(menu->lastSelectedColor());
    EXPECT_EQ(menu->lastColorValuesText()->text(), QStringLiteral("FF 00 00, FF"));
    closeNow();

    // Transparent: the clear colour as it is.
    menu->showPanelWithClient(&client, &view, false);
    QTest::mouseClick(menu->window()->findChild<QPushButton*>(QStringLiteral("BTN_transparent_color")), Qt::LeftButton);
    ASSERT_EQ(client.picks.size(), 3u);
    EXPECT_EQ(colorComponentBytes(client.picks[2].first), (std::array<int, 4> {0, 0, 0, 0}));
    closeNow();

    // The last-colour button answers the last colour without changing it.
    menu->showPanelWithClient(&client, &view, false);
    QTest::mouseClick(menu->lastColorButton(), Qt::LeftButton);
    ASSERT_EQ(client.picks.size(), 4u);
    EXPECT_TRUE(client.picks[3].first->isEqual(*client.picks[2].first));
}

TEST_F(ColorMenu, ASecondShowIsIgnoredAndAClientStillRecordedIsToldFirst)
{
    Client first;
    Client second;
    menu->showPanelWithClient(&first, &view, false);
    menu->showPanelWithClient(&second, &view, false);
    EXPECT_EQ(menu->client(), &first);
    EXPECT_TRUE(first.ends.empty());
    // The window went away without the menu closing: the next show tells the old client.
    menu->window()->hide();
    // A busy machine runs the fade-in's timer late: wait for the fade-in itself to end.
    QTRY_VERIFY_WITH_TIMEOUT(!menu->isShowing(), 5000);
    menu->showPanelWithClient(&second, &view, false);
    EXPECT_EQ(first.ends, std::vector<QWidget*> {&view});
    EXPECT_EQ(menu->client(), &second);
    // "ZiV hide menu panel" closes it and tells the client.
    postNotificationNameOnMainThread(ZiVHideMenuPanelNotification, Value());
    EXPECT_EQ(second.ends.size(), 1u);
    EXPECT_TRUE(menu->isHiding());
    // A hide while fading out is ignored.
    menu->hidePanel();
    EXPECT_EQ(second.ends.size(), 1u);
}

TEST_F(ColorMenu, PointerMovementOverTheMenuIsNotedAndTheHoverReadOutShowsTheColour)
{
    menu->showPanelWithClient(&client, &view, false);
    EXPECT_FALSE(menu->wasInside());
    const QPoint inside = menu->window()->frameGeometry().center();
    QMouseEvent moved(QEvent::MouseMove, QPointF(0, 0), QPointF(inside), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    postNotificationNameOnMainThread(ZiVMouseMovedNotification, Value::pointer(&moved));
    EXPECT_TRUE(menu->wasInside()) << "noted while still fading in";
    QTest::mouseMove(menu->webColorsView(), webCell(30)); // FFFFFF
    EXPECT_EQ(menu->colorValuesText()->text(), QStringLiteral("FF FF FF, FF"));
}

TEST_F(ColorMenu, AModalMenuHoldsItsCallerUntilAPickWhoseAnswerArrivesFirst)
{
    bool tookKeys = false;
    QTimer::singleShot(50, menu, [this, &tookKeys] {
        tookKeys = menu->window()->canBecomeKeyWindow();
        menu->setColorFromColorViewMatrix(Color::blackColor());
    });
    menu->showPanelWithClient(&client, &view, true);
    // Modal, the menu may take the keyboard; shown without a modal session it never does.
    EXPECT_TRUE(tookKeys);
    ASSERT_EQ(client.picks.size(), 1u);
    EXPECT_TRUE(client.picks[0].first->isEqual(*Color::blackColor()));
    EXPECT_FALSE(menu->isVisible()) << "a modal menu closes at once";
}

TEST_F(ColorMenu, TheLastColourIsKeptInTheDefaultsOrRemoved)
{
    menu->setColorFromColorViewMatrix(Color::colorWithCalibratedRed(0, 0, 1, 1));
    menu->doTermination(defaults.defaults);
    EXPECT_EQ(colorFromString(defaults.defaults.stringForKey(LastSelectedColorWithColorMenuKey))->blueComponent(), 1.0);
    menu->setNoColor();
    menu->doTermination(defaults.defaults);
    EXPECT_TRUE(defaults.defaults.objectForKey(LastSelectedColorWithColorMenuKey).isNil());
}

TEST_F(ColorMenu, TheButtonHandsThePickToItsWellWithTagOneForNoColour)
{
    ColorWell well(QStringLiteral("CW_color"));
    std::vector<std::pair<Ref<Color>, int>> told;
    well.setAction([&] { told.emplace_back(well.color(), well.tag()); });
    ColorMenuButton button(QStringLiteral("BTN_color_menu"));
    button.setClient(&well);
    button.show();

    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_TRUE(button.isChecked());
    QTest::mouseClick(menu->webColorsView(), Qt::LeftButton, {}, webCell(0)); // 000000
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].second, 0);
    EXPECT_FALSE(button.isChecked()) << "the menu closing turns the button off";
    closeNow();

    QTest::mouseClick(&button, Qt::LeftButton);
    menu->setNoColor();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[1].first->isEqual(*Color::whiteColor()));
    EXPECT_EQ(told[1].second, 1);
    EXPECT_EQ(well.tag(), 0) << "back to 0 once the menu closed";
    closeNow();

    // Without a client the picks are ignored.
    button.setClient(nullptr);
    QTest::mouseClick(&button, Qt::LeftButton);
    menu->setNoColor();
    EXPECT_EQ(told.size(), 2u);
}

} // namespace
} // namespace ziv
