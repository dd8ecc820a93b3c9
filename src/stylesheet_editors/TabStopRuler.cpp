/*
 * Keeps a sorted list of tab stops and edits it with the mouse. A press either picks up the tab
 * under the pointer or adds one, moves replace the picked tab, and the release may remove it.
 * These edits end in changed, which repaints and runs the action. The index of the dragged tab is
 * held between events and is -1 when nothing is dragged.
 */
#include "stylesheet_editors/TabStopRuler.h"

#include "platform/text/ParagraphStyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace ziv {

namespace {
// Serves both as half the drawn marker's base and as the reach of tabAt, so what is seen is what
// can be grabbed.
constexpr double MarkerHalfWidth = 4.0;
// Points of text per ruler tick, and a label every inch.
constexpr double Tick = 9.0;
} // namespace

TabStopRuler::TabStopRuler(QWidget* parent)
    : QWidget(parent)
    , _tabs(Array::create())
{
    setObjectName(QStringLiteral("RULER_tab_stops"));
    setMinimumHeight(22);
    setMouseTracking(false);
}

void TabStopRuler::setTabStops(const Ref<Array>& tabs)
{
    // A fresh array keeps the caller's own unsorted and unfiltered. Null empties the ruler, and
    // values other than TextTab are dropped because the other methods use the cast without a
    // check. The action is not run, so it may itself call this.
    _tabs = Array::create();
    if (tabs)
        for (const Value& tab : *tabs)
            if (tab.as<TextTab>())
                _tabs->addObject(tab);
    sortTabs();
    update();
}

void TabStopRuler::sortTabs()
{
    std::vector<Value> all(_tabs->begin(), _tabs->end());
    // The stable sort keeps tabs at the same location in their earlier order.
    std::stable_sort(all.begin(), all.end(),
        [](const Value& a, const Value& b) { return a.as<TextTab>()->location() < b.as<TextTab>()->location(); });
    _tabs = makeRef<Array>(std::move(all));
}

int TabStopRuler::tabAt(double x) const
{
    // The reach is inclusive and the leftmost match wins: with tabs at 100 and 106, x 103 gives
    // the one at 100.
    for (qsizetype i = 0; i < _tabs->count(); ++i)
        if (std::abs(_tabs->objectAtIndex(i).as<TextTab>()->location() - x) <= MarkerHalfWidth)
            return int(i);
    return -1;
}

void TabStopRuler::addTabAt(double x)
{
    // Locations are whole and not negative: 37.6 becomes 38 and -3 becomes 0.
    _tabs->addObject(Value(TextTab::create(TextTabType::Left, std::max(0.0, std::round(x)))));
    sortTabs();
    changed();
}

void TabStopRuler::moveTab(int index, double x)
{
    if (index < 0 || index >= _tabs->count())
        return;
    const Ref<TextTab> tab = _tabs->objectAtIndex(index).as<TextTab>();
    _tabs->replaceObjectAtIndex(index, Value(TextTab::create(tab->tabStopType(), std::max(0.0, std::round(x)))));
    sortTabs();
    changed();
}

void TabStopRuler::removeTab(int index)
{
    if (index < 0 || index >= _tabs->count())
        return;
    _tabs->removeObjectAtIndex(index);
    changed();
}

void TabStopRuler::changed()
{
    update();
    if (_action)
        _action();
}

void TabStopRuler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(245, 245, 245));
    painter.setPen(QColor(150, 150, 150));
    painter.drawLine(0, height() - 1, width(), height() - 1);
    // Eight ticks of 9 points make the 72 points of an inch, so the long tick at x 72 is labelled
    // 1; zero gets no label.
    for (int i = 0; i * Tick < width(); ++i) {
        const double x = i * Tick;
        const double length = i % 8 == 0 ? 8 : 3;
        painter.drawLine(QPointF(x, height() - 1), QPointF(x, height() - 1 - length));
        if (i % 8 == 0 && i > 0)
            painter.drawText(QPointF(x + 2, 10), QString::number(i / 8));
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(60, 60, 60));
    for (const Value& value : *_tabs) {
        const double x = value.as<TextTab>()->location();
        const QPolygonF marker({QPointF(x, height() - 10.0), QPointF(x - MarkerHalfWidth, height() - 2.0),
            QPointF(x + MarkerHalfWidth, height() - 2.0)});
        painter.drawPolygon(marker);
    }
}

void TabStopRuler::mousePressEvent(QMouseEvent* event)
{
    const double x = event->position().x();
    _dragged = tabAt(x);
    if (_dragged < 0)
        addTabAt(x);
}

void TabStopRuler::mouseMoveEvent(QMouseEvent* event)
{
    if (_dragged < 0)
        return;
    const double x = event->position().x();
    // Sorting can change the index: with tabs at 50 and 100, dragging the first to 120 makes it
    // the second.
    moveTab(_dragged, x);
    // The moved tab's new place in the sorted list.
    _dragged = tabAt(std::max(0.0, std::round(x)));
}

void TabStopRuler::mouseReleaseEvent(QMouseEvent* event)
{
    // There are 8 pixels of slack above and below but none at the ends. At a height of 22, y 29
    // keeps the tab and y 30 removes it.
    if (_dragged >= 0 && !rect().adjusted(0, -8, 0, 8).contains(event->position().toPoint()))
        removeTab(_dragged);
    _dragged = -1;
}

} // namespace ziv
