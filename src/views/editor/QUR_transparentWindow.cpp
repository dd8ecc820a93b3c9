#include "views/editor/QUR_transparentWindow.h"

#include <QGuiApplication>
#include <QVBoxLayout>

namespace ziv {

QUR_transparentWindow::QUR_transparentWindow(Qt::WindowFlags extraFlags)
    : QWidget(nullptr, Qt::FramelessWindowHint | extraFlags)
{
    setOpaque(false);
    // Hover effects of the pop-ups need the moves without a button held.
    setMouseTracking(true);
    setCanBecomeKeyWindow(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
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

void QUR_transparentWindow::setContentView(QWidget* view)
{
    if (view == _contentView)
        return;
    delete _contentView;
    _contentView = view;
    if (!view)
        return;
    view->setParent(this);
    view->setMouseTracking(true);
    layout()->addWidget(view);
}

void QUR_transparentWindow::setHasShadow(bool value)
{
    const bool visible = isVisible();
    setWindowFlag(Qt::NoDropShadowWindowHint, !value);
    if (visible)
        show();
}

void QUR_transparentWindow::setOpaque(bool value)
{
    const bool seeThrough = !value && isTranslucencyAvailable();
    setAttribute(Qt::WA_TranslucentBackground, seeThrough);
    // Cleared by hand: dropping the see-through attribute leaves the window unpainted otherwise.
    setAttribute(Qt::WA_NoSystemBackground, seeThrough);
    setAutoFillBackground(!seeThrough);
    setBackgroundColor(_backgroundColor);
}

void QUR_transparentWindow::setBackgroundColor(const QColor& color)
{
    _backgroundColor = color;
    QPalette colours = palette();
    // An opaque window cannot show the clear colour; it shows the platform's window colour.
    colours.setColor(QPalette::Window, color.alpha() == 0 && isOpaque() ? QPalette().color(QPalette::Window) : color);
    setPalette(colours);
}

} // namespace ziv
