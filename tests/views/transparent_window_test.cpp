// The see-through pop-up window: borderless, tracking the mouse, taking no keys unless allowed,
// and transparent where its content paints nothing; and the connection line floating in one.
#include "views/editor/QUR_transparentWindow.h"
#include "views/outlineview/LinkConnectionView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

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
    EXPECT_FALSE(window.isOpaque());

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

// A content view that paints a square of its own in its middle and nothing else.
class MiddleSquareView : public QWidget {
public:
    MiddleSquareView() { setFixedSize(60, 40); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(20, 10, 20, 20, Qt::red); }
};

TEST(TransparentWindow, TheContentViewSizesAndFillsTheWindowAndAloneShows)
{
    QUR_transparentWindow window(QUR_transparentWindow::PopUpMenuLevel);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.hasShadow());
    window.setHasShadow(false);
    EXPECT_TRUE(window.windowFlags() & Qt::NoDropShadowWindowHint);
    auto* view = new MiddleSquareView;
    window.setContentView(view);
    EXPECT_EQ(view->parentWidget(), &window);
    EXPECT_TRUE(view->hasMouseTracking());
    window.adjustSize();
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.size(), QSize(60, 40));
    EXPECT_EQ(view->geometry(), window.rect());

    const QImage image = window.grab().toImage();
    EXPECT_EQ(QColor(image.pixel(30, 20)), QColor(Qt::red));
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
    EXPECT_EQ(qAlpha(image.pixel(55, 35)), 0);
}

TEST(TransparentWindow, AnOpaqueWindowShowsItsBackgroundColourWhereItsContentPaintsNothing)
{
    QUR_transparentWindow window(QUR_transparentWindow::PopUpMenuLevel);
    window.setOpaque(true);
    window.setBackgroundColor(QColor(237, 237, 237));
    EXPECT_TRUE(window.isOpaque());
    EXPECT_FALSE(window.testAttribute(Qt::WA_TranslucentBackground));
    window.setContentView(new MiddleSquareView);
    window.adjustSize();
    window.show();
    QApplication::processEvents();

    const QImage image = window.grab().toImage();
    EXPECT_EQ(QColor(image.pixel(30, 20)), QColor(Qt::red));
    for (const QPoint corner : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 39), QPoint(59, 39)})
        EXPECT_EQ(QColor::fromRgba(image.pixel(corner)), QColor(237, 237, 237)) << corner.x() << "," << corner.y();
}

// The connection line: in its see-through window nothing but the line shows, every pixel either
// the line's own colour or clear.
TEST(TransparentWindow, TheConnectionLineWindowShowsOnlyTheLine)
{
    QUR_transparentWindow window(Qt::ToolTip | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput);
    window.setHasShadow(false);
    auto* line = new LinkConnectionView;
    window.setContentView(line);
    window.show();
    // From the origin square at (96, 96)-(104, 104) to a mouse below and to the right: the line
    // runs right along the window's top, then down its right side.
    line->updateLinkConnection(QPointF(100, 100), QPointF(96, 96), QPointF(300, 200));
    QApplication::processEvents();
    EXPECT_EQ(window.geometry(), QRect(98, 98, 204, 96));
    EXPECT_EQ(line->geometry(), window.rect());

    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb lineColour = image.pixel(100, 3);
    EXPECT_EQ(qAlpha(lineColour), 255);
    EXPECT_EQ(image.pixel(200, 50), lineColour) << "the line's downward leg";
    for (const QPoint clear : {QPoint(0, 0), QPoint(100, 50), QPoint(2, 95), QPoint(203, 95), QPoint(100, 10)})
        EXPECT_EQ(qAlpha(image.pixel(clear)), 0) << clear.x() << "," << clear.y();
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 0)
                continue;
            ++lit;
            ASSERT_EQ(pixel, lineColour) << x << "," << y;
        }
    // Two legs three points wide: the line and nothing beside it.
    EXPECT_GT(lit, 3 * 250);
    EXPECT_LT(lit, 3 * 310);
}

} // namespace
} // namespace ziv
