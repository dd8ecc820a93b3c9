/*
 * Draws a list of colours as a grid and turns pointer positions into list indices. The mouse
 * events go to mouseDown and mouseMoved, which share indexAtPoint and check its result against the
 * list's length before fetching a colour. Moves record the position in _pointer, leaving clears
 * it, and paintEvent outlines the cell that contains it. Colours are reported when both a target
 * and an action are set.
 */
#include "palettes/QUR_view_color_matrix.h"

#include "toolbox/Drawing.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace ziv {

std::array<int, 4> colorComponentBytes(const Ref<Color>& color)
{
    const Ref<Color> rgb = color ? color->colorUsingCalibratedRGB() : nullptr;
    if (!rgb)
        return {0, 0, 0, 0};
    // Truncated, not rounded: 0.5 gives 127.5 and so 127.
    auto byte = [](double component) { return int(std::trunc(component * 255.0)) & 0xFF; };
    return {byte(rgb->redComponent()), byte(rgb->greenComponent()), byte(rgb->blueComponent()),
        byte(rgb->alphaComponent())};
}

QUR_view_color_matrix::QUR_view_color_matrix(const QString& objectName, QWidget* parent)
    : QWidget(parent)
    , _colorList(Array::create())
{
    setObjectName(objectName);
    setMouseTracking(true);
    // A click on a swatch must not take the keyboard from the control being edited.
    setFocusPolicy(Qt::NoFocus);
}

void QUR_view_color_matrix::setColorList(const Ref<Array>& colors)
{
    // The elements go into the view's own array, so colours added to the caller's array later do
    // not appear here.
    _colorList->removeAllObjects();
    if (colors)
        for (const Value& color : *colors)
            _colorList->addObject(color);
}

QSize QUR_view_color_matrix::sizeHint() const
{
    // Rounded up so that fractional cells fit: 3 columns of 12.5 need 37.5 and get 38.
    return QSize(int(std::ceil(_cellSize.width() * _column)), int(std::ceil(_cellSize.height() * _row)));
}

std::optional<int> QUR_view_color_matrix::indexAtPoint(QPointF point) const
{
    if (!QRectF(rect()).contains(point) || _column <= 0 || _cellSize.width() <= 0 || _cellSize.height() <= 0)
        return std::nullopt;
    // With 6 columns of 10 x 10 cells, the point (25, 13) is in row 1, column 2, which gives index
    // 1 * 6 + 2 = 8.
    return int(point.y() / _cellSize.height()) * _column + int(point.x() / _cellSize.width());
}

void QUR_view_color_matrix::mouseDown(QPointF point)
{
    if (!_target || !_action)
        return;
    const std::optional<int> index = indexAtPoint(point);
    if (index && *index < _colorList->count())
        _action(_colorList->objectAtIndex(*index).as<Color>());
}

void QUR_view_color_matrix::mouseMoved(QPointF point)
{
    if (!QRectF(rect()).contains(point))
        return;
    // Recorded before the target is checked, so the outline follows the pointer without a target
    // too.
    _pointer = point;
    update();
    if (!_target || !_action)
        return;
    const std::optional<int> index = indexAtPoint(point);
    if (index && *index < _colorList->count())
        _target->showColorValue(_colorList->objectAtIndex(*index).as<Color>());
}

void QUR_view_color_matrix::paintEvent(QPaintEvent*)
{
    if (_row <= 0 || _column <= 0 || _colorList->isEmpty())
        return;
    QPainter painter(this);
    const double width = _cellSize.width();
    const double height = _cellSize.height();
    for (int r = 0; r < _row; ++r) {
        for (int c = 0; c < _column; ++c) {
            const int index = r * _column + c;
            // A list shorter than the grid leaves its last cells blank.
            if (index >= _colorList->count())
                continue;
            // The swatch is 1 smaller than its cell, which leaves a gap to its neighbours. The
            // outline below uses the full cell, moved in by 0.5 so that its line falls on pixel
            // centres.
            const QRectF swatch(width * c, height * r, width - 1.0, height - 1.0);
            drawTileForColorInRect(painter, _colorList->objectAtIndex(index).as<Color>(), swatch, true);
            const QRectF cell(width * c, height * r, width, height);
            if (_pointer && cell.contains(*_pointer)) {
                painter.setPen(QPen(Qt::black, 1.0));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(cell.adjusted(0.5, 0.5, -0.5, -0.5));
            }
        }
    }
}

void QUR_view_color_matrix::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        mouseDown(event->position());
    update();
}

void QUR_view_color_matrix::mouseMoveEvent(QMouseEvent* event)
{
    mouseMoved(event->position());
}

void QUR_view_color_matrix::leaveEvent(QEvent*)
{
    _pointer.reset();
    update();
}

} // namespace ziv
