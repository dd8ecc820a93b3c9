// What the pop-up colour menu and the box-style menu share: a frameless window above the others
// that drops down below the view it was opened from, fades in (0.1 s) and out (0.3 s), or, opened
// modally, shows at once and holds its caller until it closes. States: hidden, fading in, shown,
// fading out; a show while shown or fading in and a hide while fading out are ignored. A click
// outside closes it: the application posts "ZiV hide menu panel".
#pragma once

#include "views/editor/QUR_transparentWindow.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

class QEventLoop;
class QPropertyAnimation;
class QVBoxLayout;
class QWidget;

namespace ziv {

class PopUpMenuPanel : public QObject {
public:
    static constexpr int ShowDuration = 100;
    static constexpr int HideDuration = 300;
    // The rounding of the panel's corners, in points.
    static constexpr double CornerRadius = 4.0;

    ~PopUpMenuPanel() override;

    QUR_transparentWindow* window() const { return _window; }
    bool isVisible() const;
    bool isModal() const { return _isModal; }
    bool wasInside() const { return _wasInside; }
    bool isShowing() const { return _showAnimation != nullptr; }
    bool isHiding() const { return _hideAnimation != nullptr; }

    void hidePanel();
    // "ZiV mouse moved": the pointer has been inside since the menu opened.
    void mouseMovedAt(QPoint globalPoint);

protected:
    explicit PopUpMenuPanel(const QString& name);
    // The content, laid out by the menu.
    QWidget* panel() const { return VIEW_panel; }
    // Whether a show may start now (not visible, not fading in).
    bool canShow() const;
    // Places the window's top-left corner at the view's bottom-left corner and shows it; a modal
    // show returns when the menu has closed.
    void present(QWidget* view, bool isModal, bool canBecomeKey);
    // Tells the client the menu closed and forgets client and view.
    virtual void endClient() = 0;
    void setWasInside() { _wasInside = true; }

private:
    void finishHiding();

    QUR_transparentWindow* _window = nullptr;
    QWidget* VIEW_panel = nullptr;
    QPropertyAnimation* _showAnimation = nullptr;
    QPropertyAnimation* _hideAnimation = nullptr;
    QEventLoop* _modalLoop = nullptr;
    bool _isModal = false;
    bool _wasInside = false;
};

} // namespace ziv
