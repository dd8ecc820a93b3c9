#include "document_window/RulerView.h"

#include <QPainter>

#include <cmath>

namespace ziv {

RulerView::RulerView(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(22);
    setAutoFillBackground(true);
}

void RulerView::setUnitCode(int code)
{
    if (code != _unitCode) {
        _unitCode = code;
        update();
    }
}

void RulerView::setOriginOffset(double points)
{
    if (points != _origin) {
        _origin = points;
        update();
    }
}

void RulerView::setScale(double scale)
{
    scale = scale > 0 ? scale : 1.0;
    if (scale != _scale) {
        _scale = scale;
        update();
    }
}

double RulerView::pointsPerUnit(int code)
{
    switch (code) {
    case 1: return 72.0 / 2.54; // a centimetre
    case 2: return 50.0; // points, labelled every 50
    case 3: return 12.0; // a pica
    default: return 72.0; // an inch
    }
}

int RulerView::divisionsOfUnit(int code)
{
    switch (code) {
    case 1: return 2;
    case 2: return 5;
    case 3: return 2;
    default: return 8;
    }
}

QString RulerView::unitName(int code)
{
    switch (code) {
    case 1: return QStringLiteral("Centimeters");
    case 2: return QStringLiteral("Points");
    case 3: return QStringLiteral("Picas");
    default: return QStringLiteral("Inches");
    }
}

void RulerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, height() - 1, width(), height() - 1);
    painter.setPen(palette().color(QPalette::WindowText));
    QFont font = painter.font();
    font.setPointSizeF(7.5);
    painter.setFont(font);
    const double unit = pointsPerUnit(_unitCode) * _scale;
    const int divisions = divisionsOfUnit(_unitCode);
    const double tick = unit / divisions;
    if (tick < 2)
        return;
    const double zero = _origin * _scale;
    // From the first tick left of the view to the right edge.
    const long first = long(std::floor(-zero / tick));
    for (long n = first; zero + n * tick <= width(); ++n) {
        const double x = zero + n * tick;
        const bool labelled = n % divisions == 0;
        const int length = labelled ? 10 : (divisions % 2 == 0 && n % (divisions / 2) == 0 ? 6 : 3);
        painter.drawLine(QPointF(x, height() - 1), QPointF(x, height() - 1 - length));
        if (labelled) {
            const long number = n / divisions * (_unitCode == 2 ? 50 : 1);
            painter.drawText(QPointF(x + 2, height() - 10), QString::number(number));
        }
    }
}

} // namespace ziv
