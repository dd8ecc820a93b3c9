// The four column cells: the outline column (handles, checkbox, label, text and comment, which
// the item's outline cell measures and draws), the text columns, the checkbox column and the
// line-number column.
#pragma once

#include "views/outlineview/QUR_column_cell.h"

#include <QString>

namespace ziv {

class ControllerDocument;

// A press in the connection corner of the item's field: the menu of the field's connection ends
// pops up at the point (pane coordinates), or goes to the one end; NO when the field has none.
bool popUpConnectionsOfField(ControllerDocument* controller, ControllerItem* item, const QString& field, QPointF point);

class QUR_column_cell_outline : public QUR_column_cell {
public:
    using QUR_column_cell::QUR_column_cell;
    QSizeF sizeOfCellWithItem(ControllerItem* item, float columnWidth, const Ref<Dictionary>& columnDict,
        std::vector<QRectF>* rowSegments, bool inPrinting) override;
    void drawCellBgWithItem(QPainter& painter, ControllerItem* item, const QRectF& rect,
        const Ref<Dictionary>& columnDict, bool inPrinting) override;
    void drawCellWithItem(QPainter& painter, ControllerItem* item, const QRectF& rect,
        const Ref<Dictionary>& columnDict, bool inPrinting) override;
    QRectF cellRectForIdentifier(const QString& field, ControllerItem* item) override;
    void clickItem(ControllerItem* item, QPointF point, const Ref<Dictionary>& columnDict,
        const CellEvent& event) override;
    void doubleClick(ControllerItem* item, QPointF point, const Ref<Dictionary>& columnDict,
        const CellEvent& event) override;
    void rightClick(ControllerItem* item, QPointF point, const Ref<Dictionary>& columnDict,
        const CellEvent& event) override;
    ViewCursor mouseCursorForItem(ControllerItem* item, QPointF point, const Ref<Dictionary>& columnDict,
        Qt::KeyboardModifiers modifiers) override;

    // The field a press lands in: "_field_text", "_field_comment", "_column_outline" left of the
    // handle, or none.
    static QString fieldAtPoint(ControllerItem* item, QPointF point);

private:
    void rowSelection(ControllerItem* item, const QString& field);
    void modifierSelection(ControllerItem* item, const QString& field, Qt::KeyboardModifiers modifiers);
    void toggleExpansion(ControllerItem* item, Qt::KeyboardModifiers modifiers);
    // A press on a status indicator; NO when the indicator has nothing to act on.
    bool pressIndicator(ControllerItem* item, QPointF point);
};

class QUR_column_cell_text : public QUR_column_cell {
public:
    using QUR_column_cell::QUR_column_cell;
    QSizeF sizeOfCellWithItem(ControllerItem* item, float columnWidth, const Ref<Dictionary>& columnDict,
        std::vector<QRectF>* rowSegments, bool inPrinting) override;
    void drawCellBgWithItem(QPainter& painter, ControllerItem* item, const QRectF& rect,
        const Ref<Dictionary>& columnDict, bool inPrinting) override;
    void drawCellWithItem(QPainter& painter, ControllerItem* item, const QRectF& rect,
        const Ref<Dictionary>& columnDict, bool inPrinting) override;
    QRectF cellRectForIdentifier(const QString& field, ControllerItem* item) override;
    void clickItem(ControllerItem* item, QPointF point, const Ref<Dictionary>& columnDict,
        const CellEvent& event) override;
    void doubleClick(ControllerItem* item, QPointF point, const Ref<Dictionary>& columnDict,
        const CellEvent& event) override;
    void rightClick(ControllerItem* item, QPointF point, const Ref<Dictionary>& columnDict,
        const CellEvent& event) override;
    ViewCursor mouseCursorForItem(ControllerItem* item, QPointF point, const Ref<Dictionary>& columnDict,
        Qt::KeyboardModifiers modifiers) override;
};

class QUR_column_cell_checkbox : public QUR_column_cell {
public:
    using QUR_column_cell::QUR_column_cell;
    QSizeF sizeOfCellWithItem(ControllerItem* item, float columnWidth, const Ref<Dictionary>& columnDict,
        std::vector<QRectF>* rowSegments, bool inPrinting) override;
    void drawCellBgWithItem(QPainter&, ControllerItem*, const QRectF&, const Ref<Dictionary>&, bool) override
    {
    }
    void drawCellWithItem(QPainter& painter, ControllerItem* item, const QRectF& rect,
        const Ref<Dictionary>& columnDict, bool inPrinting) override;
    QRectF cellRectForIdentifier(const QString& field, ControllerItem* item) override;
    void clickItem(ControllerItem* item, QPointF point, const Ref<Dictionary>& columnDict,
        const CellEvent& event) override;
    void doubleClick(ControllerItem* item, QPointF point, const Ref<Dictionary>& columnDict,
        const CellEvent& event) override;
    void rightClick(ControllerItem* item, QPointF point, const Ref<Dictionary>& columnDict,
        const CellEvent& event) override;
    ViewCursor mouseCursorForItem(ControllerItem* item, QPointF point, const Ref<Dictionary>& columnDict,
        Qt::KeyboardModifiers modifiers) override;
    // 1 checked, -1 mixed (part of the family checked), 0 empty.
    static int checkboxState(ControllerItem* item);
    // The box (cell-local) and the area a press toggles it in, 4 points larger on every side.
    static QRectF boxRect(ControllerItem* item, float columnWidth);
};

class QUR_column_cell_line : public QUR_column_cell {
public:
    using QUR_column_cell::QUR_column_cell;
    QSizeF sizeOfCellWithItem(ControllerItem* item, float columnWidth, const Ref<Dictionary>& columnDict,
        std::vector<QRectF>* rowSegments, bool inPrinting) override;
    void drawCellBgWithItem(QPainter& painter, ControllerItem* item, const QRectF& rect,
        const Ref<Dictionary>& columnDict, bool inPrinting) override;
    void drawCellWithItem(QPainter& painter, ControllerItem* item, const QRectF& rect,
        const Ref<Dictionary>& columnDict, bool inPrinting) override;
    QRectF cellRectForIdentifier(const QString& field, ControllerItem* item) override;
    void clickItem(ControllerItem* item, QPointF point, const Ref<Dictionary>& columnDict,
        const CellEvent& event) override;
    void doubleClick(ControllerItem* item, QPointF point, const Ref<Dictionary>& columnDict,
        const CellEvent& event) override;
    void rightClick(ControllerItem* item, QPointF point, const Ref<Dictionary>& columnDict,
        const CellEvent& event) override;
    ViewCursor mouseCursorForItem(ControllerItem* item, QPointF point, const Ref<Dictionary>& columnDict,
        Qt::KeyboardModifiers modifiers) override;

private:
    float _column_width = 0;
};

} // namespace ziv
