// The pieces connection lines are drawn from: a stroked line in a connection's style, the
// terminal shapes at its ends, and the small picture of a style that lists and the line editor
// show.
#pragma once

#include "platform/values/Dictionary.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPointF>

#include <vector>

class QPainter;

namespace ziv {

// One shape to draw: the path stroked with the pen, or filled with the brush.
struct ConnectionStroke {
    QPainterPath path;
    QPen pen;
    QBrush brush;
    bool filled = false;
};

// A new empty path in a line style: the dash lengths (at most six are used), the width (never
// below 0.5) and the colour at the alpha.
ConnectionStroke connectionBezierPathWIthProperties(
    const std::vector<double>& dashes, double width, const QColor& color, double alpha);

// A terminal whose tip is at `tip`, reaching `size` points back against the direction it points
// in (+1: right, -1: left) in a size x size square: type 1 a circle, 2 a square, any other an
// arrow head; filled or stroked with `width` (never below 0.5).
ConnectionStroke connectionTerminal(int type, bool filled, const QColor& color, double alpha, double width,
    QPointF tip, int pointing, double size = 5.0);

// The dash lengths of a connection's "connection line pattern": positive numbers, at most six.
std::vector<double> connectionDashPattern(const Ref<Dictionary>& connection);

void drawConnectionStroke(QPainter& painter, const ConnectionStroke& stroke);

// A picture of the style's line and terminals (source at the left unless reversed): the
// terminals scale with the height, the line is dashed only when its mode is not 0.
QImage imageForConnectionLine(const Ref<Dictionary>& style, int width, int height, bool reversed);

} // namespace ziv
