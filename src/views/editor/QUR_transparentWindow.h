// The borderless, see-through top-level window in which the pop-up palettes, pickers and link
// pop-ups are shown, and in which the connection line floats. It paints nothing of its own: its
// content view paints whatever ground it shows, and what that leaves unpainted is clear. It takes
// no keys unless allowed (the pickers allow it so that they can take typed values). Where the
// platform composes no see-through top-level windows (Wayland places no window of ours where we
// ask, and its pop-ups then stand as plain panels), the window is opaque.
#pragma once

#include <QColor>
#include <QWidget>

namespace ziv {

class QUR_transparentWindow : public QWidget {
public:
    // Above the document windows and their panels, never taking a task-bar entry.
    static constexpr Qt::WindowFlags PopUpMenuLevel = Qt::Tool | Qt::WindowStaysOnTopHint;

    explicit QUR_transparentWindow(Qt::WindowFlags extraFlags = {});

    bool canBecomeKeyWindow() const { return _canBecomeKeyWindow; }
    void setCanBecomeKeyWindow(bool value);
    // Whether windows of this class are see-through on this platform.
    static bool isTranslucencyAvailable();

    // The one view filling the window, resized with it and sizing it; the window owns it.
    QWidget* contentView() const { return _contentView; }
    void setContentView(QWidget* view);

    bool hasShadow() const { return !windowFlags().testFlag(Qt::NoDropShadowWindowHint); }
    void setHasShadow(bool value);

    // An opaque window fills itself with its background colour under its content view; a
    // see-through one (the start) lets everything the content leaves unpainted show what is
    // beneath. Both take effect before the window is first shown.
    bool isOpaque() const { return !testAttribute(Qt::WA_TranslucentBackground); }
    void setOpaque(bool value);
    QColor backgroundColor() const { return _backgroundColor; }
    void setBackgroundColor(const QColor& color);

private:
    bool _canBecomeKeyWindow = false;
    QWidget* _contentView = nullptr;
    QColor _backgroundColor = Qt::transparent;
};

} // namespace ziv
