// A grid of colour swatches: the swatch under the pointer is outlined and reported to the target
// (showColorValue), and a click on a swatch hands its colour to the action. Row 0 is at the top;
// the colours fill the grid row by row. Shared by the background-colour palette and the pop-up
// colour menu.
#pragma once

#include "platform/text/Color.h"
#include "platform/values/Array.h"

#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace ziv {

// Told of the colour under the pointer.
class ColorMatrixTarget {
public:
    virtual ~ColorMatrixTarget() = default;
    virtual void showColorValue(const Ref<Color>& color) = 0;
};

// Red, green, blue and alpha of the colour in calibrated RGB, each times 255, truncated, low 8
// bits; zeros for a colour without RGB components.
std::array<int, 4> colorComponentBytes(const Ref<Color>& color);

class QUR_view_color_matrix : public QWidget {
public:
    using Action = std::function<void(const Ref<Color>&)>;

    explicit QUR_view_color_matrix(const QString& objectName, QWidget* parent = nullptr);

    // Plain setters: nothing is redrawn by them.
    void setTarget(ColorMatrixTarget* target) { _target = target; }
    void setAction(Action action) { _action = std::move(action); }
    void setNumberOfRows(int rows) { _row = rows; }
    void setNumberOfColumns(int columns) { _column = columns; }
    void setCellSize(QSizeF size) { _cellSize = size; }
    // Null empties the list; otherwise the list takes the array's elements.
    void setColorList(const Ref<Array>& colors);

    int numberOfRows() const { return _row; }
    int numberOfColumns() const { return _column; }
    QSizeF cellSize() const { return _cellSize; }
    const Ref<Array>& colorList() const { return _colorList; }
    // rows x columns cells.
    QSize sizeHint() const override;

    // The index of the cell under the point (view coordinates), when the point is in the view;
    // it may lie beyond the list.
    std::optional<int> indexAtPoint(QPointF point) const;
    // A click at the point: the colour there goes to the action.
    void mouseDown(QPointF point);
    // The pointer at the point: redisplay, and the colour there goes to the target.
    void mouseMoved(QPointF point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Action _action;
    ColorMatrixTarget* _target = nullptr;
    int _row = 0;
    int _column = 0;
    QSizeF _cellSize {10.0, 10.0};
    Ref<Array> _colorList;
    // Where the pointer was last seen over the view.
    std::optional<QPointF> _pointer;
};

} // namespace ziv
