// The drawing view of one editor pane: the viewport of the pane's scroll view. It hands its
// exposed rectangle to the view controller, draws the rubber band over it, and turns presses,
// releases and drags into calls of the column cells. Its coordinates (item frames, column
// locations) are unzoomed and scrolled: a widget point maps to (point + scroll offset) / zoom.
#pragma once

#include "controller/OutlineLayout.h"
#include "platform/values/Dictionary.h"
#include "views/outlineview/QUR_column_cell.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QDrag;
class QDropEvent;
class QMimeData;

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
    // The widget point showing a point of the view (convertPoint's inverse).
    QPointF widgetPointOf(QPointF viewPoint) const;

    // DrawingView
    QRectF visibleRect() const override;
    void setNeedsDisplayInRect(const QRectF& rect) override;
    void displayIfNeededInRect(const QRectF& rect) override;
    void directScrollPoint(const QPointF& point) override;
    void scrollRectToVisible(const QRectF& rect) override;
    qreal frameHeight() const override;
    qreal verticalLineScroll() const override;
    qreal verticalPageScroll() const override;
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

    // --- Dragging items and connections (+Dragging.cpp), drops of other content (+Drops.cpp)
    // Runs a drag the pane started; QDrag::exec by default, which is modal: tests replace it.
    static std::function<Qt::DropAction(QDrag&)>& dragExecutor();
    // The object a drop came from (a pane, a text view, another program's: null); the event's
    // own source by default.
    static std::function<QObject*(const QDropEvent&)>& dropSourceFinder();
    // Drag updates since the drag entered a pane; it paces spring-loading and the pointer's blink.
    static int animationCounter() { return _animationCounter; }
    const std::vector<ControllerItem*>& dragDestinationItems() const { return _dragDestinationItems; }
    // Where dropped content would go: item, character index, column and field.
    ControllerItem* dragDestItem() const { return _dragDestItem; }
    int dragDestCurLoc() const { return _dragDestCurLoc; }
    const QString& dragDestIdentifier() const { return _dragDestIdentifier; }
    const QString& dragDestCellIdentifier() const { return _dragDestCellIdentifier; }
    // The rectangle of the field or text run a pointer dictionary names; empty when none.
    QRectF rectWithPointer(const Ref<Dictionary>& pointer) const;

    // Drawing distance from the press at which a gesture stops being a click.
    static constexpr double DragThreshold = 12.0;
    // Width of the edge bands in which a rubber band scrolls the pane.
    static constexpr double AutoScrollBand = 14.0;
    // What a page scroll keeps of the page it leaves.
    static constexpr double PageOverlap = 20.0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Drag sources.
    void startItemDrag(QPointF point);
    void startConnectionDrag(QPointF point);
    QPixmap imageOfDraggedItems(const std::vector<ControllerItem*>& items, double& offset) const;
    void draggingEnded();
    // Drag destinations: the operation answered (none is Qt::IgnoreAction).
    Qt::DropAction itemFeedback(QPointF windowPoint, QPointF point, Qt::KeyboardModifiers modifiers);
    Qt::DropAction connectionFeedback(QPointF point);
    Qt::DropAction foreignFeedback(QDragMoveEvent* event, QPointF point, QObject* source);
    void concludeItemDrop(Qt::KeyboardModifiers modifiers, const Ref<Array>& pointers);
    void concludeConnectionDrop();
    void concludeForeignDrop(QDropEvent* event, QObject* source);
    void finishDrop();
    void prepareDestinationItems();
    // Spring-loading: the item under a drag opens after a while; true when it did now.
    bool springLoad(ControllerItem* item, QPointF point);
    void collapseSpringLoadedItems();
    void clearDropState();
    bool isOverFieldEditor(QPointF point) const;
    bool isDropTargetComplete() const
    {
        return _dragDestItem && !_dragDestIdentifier.isEmpty() && !_dragDestCellIdentifier.isEmpty();
    }
    void drawDragFeedback(QPainter& painter, const QRectF& dirty);
    // Which side of the drag this is: the item type of ours on the data.
    static bool carriesItems(const QMimeData* data);
    // A colour alone, as a colour chooser drags it.
    static bool isColorOnly(const QMimeData* data);
    void autoScrollForDrag(QPointF widgetPoint);
    // A view of this window: one of its widgets, or its field editor wherever that is parked.
    bool isViewOfThisWindow(QObject* source) const;

    void listOnScreenItemsIfLetGo();
    void doMouseDown(QMouseEvent* event, QPointF point, int clickCount);
    void rightMouseDown(QPointF point, Qt::KeyboardModifiers modifiers);
    void deliverClick(QPointF point, Qt::KeyboardModifiers modifiers, int clickCount);
    void setViewCursor(ViewCursor cursor);
    QRectF toWidget(const QRectF& rect) const;
    void logFirstPaintedRows();
    // A press that put the field editor on the text under it goes on to the editor, which then
    // tracks the drag as a text selection until the release.
    bool forwardPressToFieldEditor(QMouseEvent* event);
    bool forwardToFieldEditor(QMouseEvent* event);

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
    QPointer<QWidget> _fieldEditorTracking; // the field editor's viewport while it tracks a press
    qint64 _lastDoubleClickTime = -1;
    QRectF _prevVisibleRect;
    QPointF _onMousePoint {-1234, -1234};
    QRectF _prevOnMouseRect;
    bool _isMouseCursorOnHandle = false;
    bool _shouldDrawHandlesAndStatusIndicators = true;
    bool _isSelectingByDragging = false;
    bool _hasLoggedFirstPaintedRows = false;
    QPointF _selectingByDraggingSP;
    QPointF _selectingByDraggingCP;
    QSizeF _frameSize;
    QRectF _dragDestCellRect;
    QRectF _dragDestCursorRect;
    ViewCursor _cursor = ViewCursor::Arrow;
    std::vector<ControllerItem*> _dragDestinationItems;
    ControllerItem* _dragDestItem = nullptr;
    int _dragDestCurLoc = 0;
    QString _dragDestIdentifier;
    QString _dragDestCellIdentifier;
    static int _animationCounter;
};

} // namespace ziv
