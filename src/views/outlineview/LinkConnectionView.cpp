/*
 * Draws an elbow-shaped line from an origin square to the mouse and fits the window to it.
 * updateLinkConnection stores both ends in global coordinates before moving the window, and
 * paintEvent maps them back into the view, so the line stays put on screen while the window
 * changes under it.
 */
#include "views/outlineview/LinkConnectionView.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>

namespace ziv {

LinkConnectionView::LinkConnectionView()
{
    setObjectName(QStringLiteral("LinkConnectionView"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAcceptDrops(false);
    resize(100, 100);
}

bool LinkConnectionView::isAvailable()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QRect LinkConnectionView::frameFor(QPointF centre, QPointF corner, QPointF mouse)
{
    // With corner (95, 95), centre (100, 100) and mouse (200, 150), the 55 point drop pulls the
    // end up to (200, 142), giving a 100 x 42 frame. A drop under 8 shortens the line sideways
    // instead.
    QPointF end = mouse;
    if (std::abs(corner.y() - mouse.y()) >= 8)
        end.ry() += mouse.y() > corner.y() ? -8 : 8;
    else
        end.rx() += mouse.x() > corner.x() ? -8 : 8;
    const double left = std::min(centre.x(), end.x());
    const double top = std::min(centre.y(), end.y());
    const double width = std::max(2.0, std::abs(centre.x() - end.x()));
    const double height = std::max(2.0, std::abs(centre.y() - end.y()));
    return QRectF(left, top, width, height).toAlignedRect();
}

void LinkConnectionView::updateLinkConnection(QPointF centre, QPointF corner, QPointF mouse)
{
    _centre = centre;
    _mouse = mouse;
    // A little room around the frame for the line's width.
    window()->setGeometry(frameFor(centre, corner, mouse).adjusted(-2, -2, 2, 2));
    update();
}

void LinkConnectionView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Source mode overwrites pixels with transparency; blending it over them would change nothing
    // and leave the previous line showing.
    painter.fillRect(event->rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPointF c = mapFromGlobal(_centre);
    const QPointF m = mapFromGlobal(_mouse);
    // Insets of 1.5, half the pen's width, keep the stroke's outer edge level with the two points.
    const double startX = m.x() > c.x() ? c.x() + 1.5 : c.x() - 1.5;
    const double endX = m.x() > c.x() ? m.x() - 1.5 : m.x() + 1.5;
    const double startY = m.y() > c.y() ? c.y() + 1.5 : c.y() - 1.5;
    const double endY = m.y() > c.y() ? m.y() - 1.5 : m.y() + 1.5;
    QPainterPath path;
    path.moveTo(startX, startY);
    path.lineTo(endX, startY);
    path.lineTo(endX, endY);
    const QColor selected = palette().color(QPalette::Highlight);
    QPen pen(selected.darker(111), 3.0);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawPath(path);
}

} // namespace ziv
