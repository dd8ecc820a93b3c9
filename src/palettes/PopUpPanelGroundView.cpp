#include "palettes/PopUpPanelGroundView.h"

#include <QPainter>

namespace ziv {

PopUpPanelGroundView::PopUpPanelGroundView(QColor ground, QColor edge, double cornerRadius)
    : _ground(ground)
    , _edge(edge)
    , _cornerRadius(cornerRadius)
{
    // The ground is painted here, never by the platform's style, whose colour would show instead.
    setAttribute(Qt::WA_NoSystemBackground);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ground);
    setPalette(colours);
}

void PopUpPanelGroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The edge's 1-point line lies on the pixel centres of the outermost row and column.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(_edge, 1.0));
    painter.setBrush(_ground);
    if (_cornerRadius <= 0) {
        painter.drawRect(outline);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawRoundedRect(outline, _cornerRadius, _cornerRadius);
}

} // namespace ziv
