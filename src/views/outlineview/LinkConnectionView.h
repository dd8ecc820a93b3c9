// The line of a connection being drawn: the content view of a borderless, see-through window
// above every other window that spans from the origin square to the mouse, so that the line
// follows the mouse from one document window to another. Only the line shows; the view takes no
// input, and the drag goes on beneath it.
#pragma once

#include <QPointF>
#include <QRect>
#include <QWidget>

namespace ziv {

class LinkConnectionView : public QWidget {
public:
    LinkConnectionView();

    // The window's frame for a line from the origin square (centre and corner) to the mouse, all
    // in global coordinates: the end pulled back 8 points towards the origin, never under 2 x 2.
    static QRect frameFor(QPointF centre, QPointF corner, QPointF mouse);
    // Whether the platform lets a window be placed anywhere on the screen (not so under Wayland):
    // where it does not, the origin pane draws the line inside itself.
    static bool isAvailable();

    // Places the view's window for the line and redraws it.
    void updateLinkConnection(QPointF centre, QPointF corner, QPointF mouse);
    QPointF centre() const { return _centre; }
    QPointF mouse() const { return _mouse; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointF _centre;
    QPointF _mouse;
};

} // namespace ziv
