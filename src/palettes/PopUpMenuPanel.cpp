/*
 * Shows and hides a borderless menu window, either fading it in and out or running it modally in a
 * nested event loop. present() starts a showing and hidePanel() ends it, whether called directly
 * or through the hide notification. The animation and loop pointers double as state: they are set
 * only while a fade or loop is running, and the guards read them.
 */
#include "palettes/PopUpMenuPanel.h"

#include "palettes/PopUpPanelGroundView.h"
#include "toolbox/NotificationBus.h"

#include <QEventLoop>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QWidget>

namespace ziv {

PopUpMenuPanel::PopUpMenuPanel(const QString& name)
{
    _window = new QUR_transparentWindow(QUR_transparentWindow::PopUpMenuLevel);
    _window->setObjectName(name);
    _window->setHasShadow(true);
    // A rounded panel: the window's corners beyond it stay clear.
    VIEW_panel = new PopUpPanelGroundView(QColor(240, 240, 240), QColor(150, 150, 150), CornerRadius);
    VIEW_panel->setObjectName(QStringLiteral("VIEW_panel"));
    _window->setContentView(VIEW_panel);

    auto* center = &NotificationCenter::defaultCenter();
    center->addObserver(
        this, [this](const Notification&) { hidePanel(); }, ZiVHideMenuPanelNotification, Value());
    center->addObserver(
        this,
        [this](const Notification& notification) {
            if (const auto* event = static_cast<const QMouseEvent*>(notification.object.toPointer()))
                mouseMovedAt(event->globalPosition().toPoint());
        },
        ZiVMouseMovedNotification, Value());
}

PopUpMenuPanel::~PopUpMenuPanel()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    if (_modalLoop)
        _modalLoop->quit();
    // The animations act on the window, so they go first. Their pointers are null when no fade is
    // running, and deleting null does nothing.
    delete _showAnimation;
    delete _hideAnimation;
    delete _window;
}

bool PopUpMenuPanel::isVisible() const
{
    return _window->isVisible();
}

bool PopUpMenuPanel::canShow() const
{
    // The window stays visible until a hiding fade has finished, so a panel that is fading out
    // cannot be shown again yet.
    return !_window->isVisible() && !_showAnimation;
}

void PopUpMenuPanel::present(QWidget* view, bool isModal, bool canBecomeKey)
{
    _isModal = isModal;
    _wasInside = false;
    _window->adjustSize();
    if (view)
        _window->move(view->mapToGlobal(QPoint(0, view->height())));
    _window->setCanBecomeKeyWindow(canBecomeKey);
    // Set before show() so the window does not flash at full strength ahead of the fade.
    _window->setWindowOpacity(0.0);
    _window->show();
    _window->raise();
    if (canBecomeKey)
        _window->activateWindow();
    if (!isModal) {
        _showAnimation = new QPropertyAnimation(_window, "windowOpacity");
        _showAnimation->setDuration(ShowDuration);
        _showAnimation->setStartValue(0.0);
        _showAnimation->setEndValue(1.0);
        _showAnimation->setEasingCurve(QEasingCurve::InQuad);
        connect(_showAnimation, &QPropertyAnimation::finished, this, [this] {
            _showAnimation->deleteLater();
            _showAnimation = nullptr;
        });
        _showAnimation->start();
        return;
    }
    _window->setWindowOpacity(1.0);
    // Other windows stay unblocked: a click on one reaches the application, which closes the menu.
    QEventLoop loop;
    // The loop lives on this stack frame, so the pointer is valid only during exec(). For a modal
    // menu present() returns only after the loop has quit.
    _modalLoop = &loop;
    loop.exec();
    _modalLoop = nullptr;
}

void PopUpMenuPanel::hidePanel()
{
    // The second test makes a repeated call during the fade do nothing, so endClient() is not run
    // twice for one showing.
    if (!_window->isVisible() || _hideAnimation)
        return;
    // quit() only marks the loop to end; exec() returns once this call has unwound, so the client
    // is told and the window hidden before present() goes on.
    if (_isModal && _modalLoop)
        _modalLoop->quit();
    endClient();
    if (_showAnimation) {
        // Stopping a fade before its end does not emit finished, so the cleanup done in that
        // handler is repeated here.
        _showAnimation->stop();
        _showAnimation->deleteLater();
        _showAnimation = nullptr;
    }
    if (_isModal) {
        _window->hide();
        return;
    }
    _hideAnimation = new QPropertyAnimation(_window, "windowOpacity");
    _hideAnimation->setDuration(HideDuration);
    // Starts from the current opacity: a menu closed when it has reached 0.4 fades from 0.4
    // without jumping to full strength first.
    _hideAnimation->setStartValue(_window->windowOpacity());
    _hideAnimation->setEndValue(0.0);
    _hideAnimation->setEasingCurve(QEasingCurve::InQuad);
    connect(_hideAnimation, &QPropertyAnimation::finished, this, [this] { finishHiding(); });
    _hideAnimation->start();
}

void PopUpMenuPanel::finishHiding()
{
    _window->hide();
    _hideAnimation->deleteLater();
    _hideAnimation = nullptr;
}

void PopUpMenuPanel::mouseMovedAt(QPoint globalPoint)
{
    // Only ever sets the flag; leaving the panel does not clear it, and present() resets it for
    // the next showing.
    if (_window->frameGeometry().contains(globalPoint))
        _wasInside = true;
}

} // namespace ziv
