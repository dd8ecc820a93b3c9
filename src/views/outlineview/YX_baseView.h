// The drawing view of one editor pane: the viewport of the pane's scroll view. It hands its
// exposed rectangle to the view controller, draws the rubber band over it, and turns presses,
// releases and drags into calls of the column cells. Its coordinates (item frames, column
// locations) are unzoomed and scrolled: a widget point maps to (point + scroll offset) / zoom.
#pragma once

#include "controller/OutlineLayout.h"
#include "platform/values/Dictionary.h"
#include "views/outlineview/QUR_column_cell.h"

#include <QWidget>

namespace ziv {

class ControllerOutlinerView;
class QUR_docScrollView;

class YX_baseView : public QWidget, public DrawingView {
public:
    explicit YX_baseView(QWidget* parent = nullptr);
    ~YX_baseView() override;

    void setDocument(ControllerOutlinerView* document) { _theDocument = document; }
    ControllerOutlinerView* document() const { return _theDocument; }
    QUR_docScrollView* scrollView() const;

    // The document view's size in zoomed units, which sets the scroll ranges.
    QSizeF frameSize() const { return _frameSize; }
    void setFrameSize(QSizeF size);
    double scale() const;
    // Widget point to view (unzoomed document) coordinates.
    QPointF convertPoint(QPointF widgetPoint) const;

    // DrawingView
    QRectF visibleRect() const override;
    void setNeedsDisplayInRect(const QRectF& rect) override;
    void displayIfNeededInRect(const QRectF& rect) override;
    void directScrollPoint(const QPointF& point) override;
    void scrollRectToVisible(const QRectF& rect) override;
    std::vector<ControllerItem*>& onScreenItems() override { return _onScreenItems; }
    // The items of the item drag over this pane.
    std::vector<ControllerItem*>& dragSourceItems() { return _dragSourceItems; }

    ControllerItem* pointingItem() const { return _pointingItem; }
    const Ref<Dictionary>& pointingColumn() const { return _pointingColumn; }
    bool isSelectingByDragging() const { return _isSelectingByDragging; }
    QRectF rectForSelectingByDragging() const;
    QPointF onMousePoint() const { return _onMousePoint; }
    bool isMouseCursorOnHandle() const { return _isMouseCursorOnHandle; }
    bool shouldDrawHandlesAndStatusIndicators() const { return _shouldDrawHandlesAndStatusIndicators; }
    ViewCursor currentCursor() const { return _cursor; }

    // The row under a point (top <= y < bottom), or with the bottom edge included.
    ControllerItem* itemAtY(double y, bool includeBottom) const;
    // What lies under a point for drags and drops: the row (bottom edge included), the character
    // index in the field under the point (untouched without one), the column and the field, and
    // the field's rectangle; null without a row.
    struct HitResult {
        int characterIndex = -1;
        QString column;
        QString field;
        QRectF rect;
    };
    ControllerItem* itemAtPoint(QPointF point, HitResult& result);
    QRectF dragDestCellRect() const { return _dragDestCellRect; }
    QRectF dragDestCursorRect() const { return _dragDestCursorRect; }
    // Hover tracking and the cursor for a point in view coordinates.
    void changeMouseCursor(QPointF point, Qt::KeyboardModifiers modifiers);
    void changeMouseCursor(QPointF point);
    // The handle strip of every row on screen and the status-indicator strip redrawn.
    void updateHandlesAndStatusIndicators();
    void updateDrawHandlesAndStatusIndicators();
    void showHandlesAndStatusIndicatorsIfNecessary();
    void hideHandlesAndStatusIndicatorsIfNecessary();
    QRectF prevOnMouseRect() const { return _prevOnMouseRect; }

    // Drawing distance from the press at which a gesture stops being a click.
    static constexpr double DragThreshold = 12.0;
    // Width of the edge bands in which a rubber band scrolls the pane.
    static constexpr double AutoScrollBand = 14.0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void doMouseDown(QMouseEvent* event, QPointF point, int clickCount);
    void rightMouseDown(QPointF point, Qt::KeyboardModifiers modifiers);
    void deliverClick(QPointF point, Qt::KeyboardModifiers modifiers, int clickCount);
    void setViewCursor(ViewCursor cursor);
    QRectF toWidget(const QRectF& rect) const;

    ControllerOutlinerView* _theDocument = nullptr; // not owned
    ControllerItem* _pointingItem = nullptr;
    Ref<Dictionary> _pointingColumn;
    QPointF _clickedMouseLoc;
    QPointF _mouseDragOffset;
    QPointF _prevDraggedMouseLoc;
    Qt::KeyboardModifiers _dragModifiers;
    int _clickCount = 1;
    bool _mouseIsDown = false;
    std::vector<ControllerItem*> _onScreenItems;
    std::vector<ControllerItem*> _dragSourceItems;
    bool _clickDelivered = false;
    qint64 _lastDoubleClickTime = -1;
    QRectF _prevVisibleRect;
    QPointF _onMousePoint {-1234, -1234};
    QRectF _prevOnMouseRect;
    bool _isMouseCursorOnHandle = false;
    bool _shouldDrawHandlesAndStatusIndicators = true;
    bool _isSelectingByDragging = false;
    QPointF _selectingByDraggingSP;
    QPointF _selectingByDraggingCP;
    QSizeF _frameSize;
    QRectF _dragDestCellRect;
    QRectF _dragDestCursorRect;
    ViewCursor _cursor = ViewCursor::Arrow;
};

} // namespace ziv
