/*
 * Paints the chart's ground and grid and leaves the rest to a target. A paint event runs drawRect,
 * where the target draws last, over the grid. Without a target the grid still appears and presses
 * have no effect.
 */
#include "stylesheet_editors/StyleSheetRuleBrowserView.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace ziv {

StyleSheetRuleBrowserView::StyleSheetRuleBrowserView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VIEW_chart"));
}

std::vector<double> StyleSheetRuleBrowserView::gridLinesForRect(const QRectF& rect)
{
    std::vector<double> lines;
    // Starts on the multiple of 40 at or before a non-negative left edge and excludes the right
    // edge: x 50 with width 100 gives 40, 80 and 120.
    for (double x = std::trunc(rect.x() / GridSpacing) * GridSpacing; x < rect.x() + rect.width(); x += GridSpacing)
        lines.push_back(x);
    return lines;
}

void StyleSheetRuleBrowserView::drawRect(QPainter& painter, const QRectF& rect)
{
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size())), Qt::white);
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen {QColor(Qt::lightGray)};
    // A hairline: the thinnest line the device draws, whatever the scale.
    pen.setWidth(0);
    painter.setPen(pen);
    for (double x : gridLinesForRect(rect))
        painter.drawLine(QPointF(x, rect.top()), QPointF(x, rect.bottom()));
    // The target gets the caller's antialiasing back, but still finds the grid's pen set.
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    if (_target)
        _target->drawRuleChart(painter, rect);
}

void StyleSheetRuleBrowserView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    drawRect(painter, event->rect());
}

void StyleSheetRuleBrowserView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // popup returns at once, so the menu must outlive this call. A right press never becomes a
        // chart click, even without a menu.
        if (QMenu* menu = menuForEvent(event))
            menu->popup(event->globalPosition().toPoint());
        return;
    }
    if (_target)
        _target->clickOnChartView(event);
}

QMenu* StyleSheetRuleBrowserView::menuForEvent(QMouseEvent* event)
{
    return _target ? _target->menuForChartView(event) : nullptr;
}

} // namespace ziv
