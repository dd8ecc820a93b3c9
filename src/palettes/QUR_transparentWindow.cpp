#include "palettes/QUR_transparentWindow.h"

#include <QGuiApplication>

namespace ziv {

QUR_transparentWindow::QUR_transparentWindow(Qt::WindowFlags extraFlags)
    : QWidget(nullptr, Qt::FramelessWindowHint | extraFlags)
{
    if (isTranslucencyAvailable()) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    // Hover effects of the pop-ups need the moves without a button held.
    setMouseTracking(true);
    setCanBecomeKeyWindow(false);
}

bool QUR_transparentWindow::isTranslucencyAvailable()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void QUR_transparentWindow::setCanBecomeKeyWindow(bool value)
{
    _canBecomeKeyWindow = value;
    setAttribute(Qt::WA_ShowWithoutActivating, !value);
    // The flag takes effect with the next show, as the window's flags do.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, !value);
    if (visible)
        show();
}

} // namespace ziv
