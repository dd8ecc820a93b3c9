// A frame of the outline cell, kept in 32-bit floats as the cell's geometry is: half the size of
// a QRectF, which a cell holds sixteen of for every item. Converts to and from QRectF.
#pragma once

#include <QRectF>

namespace ziv {

class FrameF {
public:
    constexpr FrameF() = default;
    constexpr FrameF(double x, double y, double width, double height)
        : _x(float(x))
        , _y(float(y))
        , _w(float(width))
        , _h(float(height))
    {
    }
    FrameF(const QRectF& r)
        : FrameF(r.x(), r.y(), r.width(), r.height())
    {
    }
    operator QRectF() const { return QRectF(_x, _y, _w, _h); }
    QRectF toRectF() const { return *this; }

    double x() const { return _x; }
    double y() const { return _y; }
    double width() const { return _w; }
    double height() const { return _h; }
    double right() const { return double(_x) + _w; }
    double bottom() const { return double(_y) + _h; }
    QPointF topLeft() const { return QPointF(_x, _y); }
    QSizeF size() const { return QSizeF(_w, _h); }
    QRectF translated(QPointF offset) const { return toRectF().translated(offset); }

    void setWidth(double width) { _w = float(width); }
    void setHeight(double height) { _h = float(height); }
    void setSize(QSizeF size)
    {
        _w = float(size.width());
        _h = float(size.height());
    }
    void moveLeft(double x) { _x = float(x); }
    void moveTop(double y) { _y = float(y); }

private:
    float _x = 0, _y = 0, _w = 0, _h = 0;
};

} // namespace ziv
