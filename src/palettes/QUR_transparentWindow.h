// The borderless, see-through top-level window in which the pop-up palettes, pickers and link
// pop-ups are shown. It takes no keys unless allowed (the pickers allow it so that they can take
// typed values). Where the platform composes no see-through top-level windows (Wayland places no
// window of ours where we ask, and its pop-ups then stand as plain panels), the window is opaque
// and its content paints the background as before.
#pragma once

#include <QWidget>

namespace ziv {

class QUR_transparentWindow : public QWidget {
public:
    explicit QUR_transparentWindow(Qt::WindowFlags extraFlags = {});

    bool canBecomeKeyWindow() const { return _canBecomeKeyWindow; }
    void setCanBecomeKeyWindow(bool value);
    // Whether windows of this class are see-through on this platform.
    static bool isTranslucencyAvailable();

private:
    bool _canBecomeKeyWindow = false;
};

} // namespace ziv
