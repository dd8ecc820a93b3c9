// The overlay laid over a picture in the text being edited: a translucent box with eight
// handles whose drag gives the picture a new display size, a menu to type the size or copy the
// picture, and a double click to save the attached file. It only proposes sizes; the editor
// makes the change, with undo.
#pragma once

#include "platform/values/Value.h"

#include <QSizeF>
#include <QWidget>

#include <functional>

namespace ziv {

class ImageResizeView : public QWidget {
public:
    explicit ImageResizeView(QWidget* parent = nullptr);

    // The eight handles, in the order a press tests them.
    enum Handle { BottomLeft, BottomRight, TopLeft, TopRight, BottomMiddle, TopMiddle, LeftMiddle, RightMiddle, None };
    static constexpr double HandleSide = 8;
    static constexpr double SmallestSide = 8;

    // Shows the overlay over rect (in the parent's coordinates) for the picture character at
    // range; ignored while shown.
    void activateIn(const QRect& rect, Range range);
    // Hides it; nothing while hidden.
    void hideOverlay();
    bool isActivated() const { return _isActivated; }
    Range imageRange() const { return _imageRange; }

    // The handle under a point of the overlay's own coordinates (None: no handle).
    Handle handleAt(const QPointF& point) const;
    // The frame a drag of the handle to the pointer gives (all in the parent's coordinates), the
    // grab offset as the press left it, the proportion kept when keepProportion is set.
    static QRectF draggedFrame(Handle handle, const QRectF& frame, const QPointF& grab, const QPointF& pointer,
        bool keepProportion, double proportion);

    // What the overlay asks of the editor: a new size (on release), the size panel, a copy of the
    // picture, the attached file saved (double click), and the editor back (any key).
    std::function<void(QSizeF size, Range range)> onResize;
    std::function<void(Range range)> onSpecifySize;
    std::function<void(Range range)> onCopyImage;
    std::function<void(Range range)> onDoubleClick;
    std::function<void()> onKey;
    // Shows the overlay's menu; tests replace it.
    static std::function<void(class QMenu*, const QPoint& globalPosition)>& menuPresenter();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRectF handleRect(Handle handle, double width, double height) const;

    bool _isActivated = false;
    Range _imageRange {0, 0};
    Handle _dragged = None;
    QPointF _grab;
    QRectF _startFrame;
    double _proportion = 1;
    bool _menuOpen = false;
};

} // namespace ziv
