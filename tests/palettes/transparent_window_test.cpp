// The see-through pop-up window: borderless, tracking the mouse, taking no keys unless allowed,
// and transparent where its content paints nothing.
#include "palettes/QUR_transparentWindow.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace ziv {
namespace {

TEST(TransparentWindow, IsBorderlessSeeThroughAndTakesKeysOnlyWhenAllowed)
{
    QUR_transparentWindow window(Qt::Tool);
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.windowFlags() & Qt::Tool);
    EXPECT_TRUE(window.hasMouseTracking());
    EXPECT_FALSE(window.canBecomeKeyWindow());
    EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    ASSERT_TRUE(QUR_transparentWindow::isTranslucencyAvailable()) << "offscreen composes see-through windows";
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));

    // Nothing painted: nothing shows.
    window.resize(40, 30);
    window.show();
    QApplication::processEvents();
    const QImage image = window.grab().toImage();
    EXPECT_EQ(qAlpha(image.pixel(20, 15)), 0);

    // Allowed, it takes keys; the flag is kept across a visible window's change.
    window.setCanBecomeKeyWindow(true);
    EXPECT_TRUE(window.canBecomeKeyWindow());
    EXPECT_FALSE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(window.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(window.isVisible());
    window.setCanBecomeKeyWindow(false);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowDoesNotAcceptFocus);
}

} // namespace
} // namespace ziv
