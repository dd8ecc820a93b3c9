// The strip above an editor pane that shows one title per visible column; clicks select
// columns, a control-click opens a column's menu, a title dragged moves its column, and the
// boundary between two columns dragged resizes them. It keeps no column data of its own.
#pragma once

#include "platform/values/Dictionary.h"
#include "views/outlineview/QUR_column_cell.h"

#include <QWidget>

class QLineEdit;

namespace ziv {

class ControllerOutlinerView;
class OutlineViewColumns;

class QUR_columnHeaderView : public QWidget {
public:
    enum class Zone { None, LeftEdge, Middle, RightEdge };
    enum DraggingMode { NoDrag = -1, Moving = 0, Resizing = 1 };

    explicit QUR_columnHeaderView(QWidget* parent = nullptr);
    void setDocument(ControllerOutlinerView* document, OutlineViewColumns* columns);
    // Header x follows the pane's horizontal scrolling.
    void setScrollX(double x);
    double scrollX() const { return _scrollX; }

    // Zone of an x in header coordinates (unzoomed), with the column it falls in.
    Zone zoneAtX(double x, Ref<Dictionary>* column = nullptr) const;
    ViewCursor changeMouseCursorAt(QPointF point);
    // In-place editing of the title of the editable column at x; the editor takes the keyboard
    // after "global.GuiDelayTime" + 0.1 seconds.
    void editColumnTitleAt(double x, bool selectAll);
    void endEditColumnTitle();
    QLineEdit* titleEditor() const { return TEXT_text; }
    const Ref<Dictionary>& editingColumnDict() const { return _editingColumnDict; }
    int draggingMode() const { return _draggingMode; }
    const Ref<Dictionary>& moveDestColumnDict() const { return _moveDestColumnDict; }
    bool moveToBackOfColumn() const { return _moveToBackOfColumn; }
    QPointF resizeMarkerLoc() const { return _resizeMarkerLoc; }

    static constexpr double EdgeZone = 4.0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Escape in the title editor.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointF convertPoint(QPointF widgetPoint) const;
    double scale() const;
    void click(QPointF point, Qt::KeyboardModifiers modifiers, int clickCount);
    void endDrag(bool asClick, QPointF pressPoint, Qt::KeyboardModifiers modifiers);

    void saveValue();
    // Ends the editing of a title and leaves the title as it was.
    void cancelEditColumnTitle();

    ControllerOutlinerView* _theDocument = nullptr; // not owned
    OutlineViewColumns* _columnManager = nullptr; // not owned
    QLineEdit* TEXT_text = nullptr;
    Ref<Dictionary> _editingColumnDict;
    double _scrollX = 0;
    int _draggingMode = NoDrag;
    bool _pressed = false;
    bool _moved = false;
    QPointF _pressPoint;
    Qt::KeyboardModifiers _pressModifiers;
    QRectF _rectOfDraggedImage;
    QPointF _offsetForDragging;
    Ref<Dictionary> _draggedColumnDict;
    Ref<Dictionary> _moveDestColumnDict;
    bool _moveToBackOfColumn = false;
    QPointF _resizeMarkerLoc;
    QPointF _resizeOrigin;
    Ref<Dictionary> _rightResizedColumn;
    Ref<Dictionary> _leftResizedColumn;
};

} // namespace ziv
