// The operations by which every column of the outline view is measured, drawn and hit-tested:
// one shared cell object per cell type ("outline", "text", "line number", "checkbox"), handed
// out by the column manager, called with the item and the column dictionary every time.
#pragma once

#include "platform/values/Dictionary.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <Qt>

#include <vector>

class QPainter;

namespace ziv {

class ControllerItem;
class ControllerOutlinerView;

// What a press carries to a cell: its modifiers (Ctrl stands for the Mac's command key, Alt for
// option, Meta for control) and its count.
struct CellEvent {
    Qt::KeyboardModifiers modifiers;
    int clickCount = 1;
};

// The cursor a cell asks for.
enum class ViewCursor {
    Arrow,
    Crosshair,
    IBeam,
    PointingHand,
    Link,
    Popup,
    Rev,
    Select,
    Deselect,
    SelectCell,
    DeselectCell,
    Expand,
    Collapse,
    Note,
    Lock,
    Unlock,
    Attribute,
    Bookmark,
    Unbookmark,
    StyleSheet,
    NamedStyle,
    SpeakersNote,
    Move,
    MoveAsChild,
    ClosedHand,
    ResizeLeftRight
};

class QUR_column_cell {
public:
    explicit QUR_column_cell(ControllerOutlinerView* document)
        : _theDocument(document)
    {
    }
    void setDocument(ControllerOutlinerView* document) { _theDocument = document; }
    virtual ~QUR_column_cell() = default;

    // Width and height the item's cell needs; line-fragment rectangles (row coordinates) are
    // appended when an array is given.
    virtual QSizeF sizeOfCellWithItem(ControllerItem* item, float columnWidth,
        const Ref<Dictionary>& columnDict, std::vector<QRectF>* rowSegments, bool inPrinting)
        = 0;
    // The rectangle is the cell in pane coordinates (column x and width, row y and height).
    virtual void drawCellBgWithItem(QPainter& painter, ControllerItem* item, const QRectF& rect,
        const Ref<Dictionary>& columnDict, bool inPrinting)
        = 0;
    virtual void drawCellWithItem(QPainter& painter, ControllerItem* item, const QRectF& rect,
        const Ref<Dictionary>& columnDict, bool inPrinting)
        = 0;
    // Where a field lies inside the cell (cell-local); zero when the cell has no such field.
    virtual QRectF cellRectForIdentifier(const QString& field, ControllerItem* item) = 0;
    // Points are cell-local: x from the column's left edge, y from the row's top.
    virtual void clickItem(
        ControllerItem* item, QPointF point, const Ref<Dictionary>& columnDict, const CellEvent& event)
        = 0;
    virtual void doubleClick(
        ControllerItem* item, QPointF point, const Ref<Dictionary>& columnDict, const CellEvent& event)
        = 0;
    virtual void rightClick(
        ControllerItem* item, QPointF point, const Ref<Dictionary>& columnDict, const CellEvent& event)
        = 0;
    virtual ViewCursor mouseCursorForItem(ControllerItem* item, QPointF point,
        const Ref<Dictionary>& columnDict, Qt::KeyboardModifiers modifiers)
        = 0;

protected:
    ControllerOutlinerView* _theDocument; // not owned
};

} // namespace ziv
