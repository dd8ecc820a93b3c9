/*
 * Implements small widgets that differ from a plain QWidget or QSplitter in little more than their
 * painting, mouse handling, focus or divider width. They are independent of one another and share
 * only the two drawing helpers below. The flat fills cover just the exposed rectangle, while the
 * gradient views repaint their whole area, because a gradient depends on the full size of the
 * widget.
 */
#include "palettes/BackgroundViews.h"

#include "toolbox/Drawing.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace ziv {

namespace {

// An opaque grey; value runs from 0 for black to 255 for white.
QColor grey(int value)
{
    return QColor(value, value, value);
}

// A line along the bottom edge across the width, without antialiasing.
void bottomLine(QPainter& painter, const QRect& bounds, const QColor& color)
{
    // Without smoothing the one-pixel line fills a single pixel row instead of blurring over two.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(color, 1.0));
    // QRect's bottom is its last row inside: at a height of 24 the line lies on row 23, still
    // within the widget.
    painter.drawLine(bounds.bottomLeft(), bounds.bottomRight());
}

} // namespace

QUR_transparentView::QUR_transparentView(QWidget* parent)
    : QWidget(parent)
{
    // Qt must not erase the area first, or the content beneath would be covered before paintEvent
    // runs.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void QUR_transparentView::paintEvent(QPaintEvent*) { }

GuiMaskView::GuiMaskView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void GuiMaskView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // With alpha 0 and the painter's normal blending this leaves the pixels as they are.
    painter.fillRect(event->rect(), QColor(255, 255, 255, 0));
}

void GuiMaskView::mousePressEvent(QMouseEvent* event)
{
    // An accepted event stops here; an ignored one would travel on to the parent widget.
    event->accept();
}

void GuiMaskView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void GuiMaskView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the second press of a double click as this event, so it needs stopping on its
    // own.
    event->accept();
}

ColorView::ColorView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

void ColorView::setColor(const Ref<Color>& color)
{
    _color = color;
    // Schedules a repaint for later, so several changes in a row cost one painting.
    update();
}

void ColorView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), _color ? _color->toQColor() : QColor(Qt::white));
}

PaneBackgroundView::PaneBackgroundView(QWidget* parent)
    : QWidget(parent)
{
}

void PaneBackgroundView::paintEvent(QPaintEvent* event)
{
    QPainter(this).fillRect(event->rect(), grey(232));
}

PreferencePaneView::PreferencePaneView(QWidget* parent)
    : QWidget(parent)
{
}

void PreferencePaneView::paintEvent(QPaintEvent* event)
{
    QPainter(this).fillRect(event->rect(), grey(224));
}

FirstResponderView::FirstResponderView(QWidget* parent)
    : QWidget(parent)
{
    // Focus comes by Tab as well as by a click.
    setFocusPolicy(Qt::StrongFocus);
}

ToolbarItemBackgroundView::ToolbarItemBackgroundView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

void ToolbarItemBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.setPen(QPen(grey(32), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(bezierPathWithRoundRect(bounds, 3.0));
    // The gradient runs from the top (254) down to the bottom (184).
    QLinearGradient fill(bounds.topLeft(), bounds.bottomLeft());
    fill.setColorAt(0.0, grey(254));
    fill.setColorAt(1.0, grey(184));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(bezierPathWithRoundRect(bounds, 3.0));
}

LinkToolbarBackgroundView::LinkToolbarBackgroundView(QWidget* parent)
    : QWidget(parent)
{
}

void LinkToolbarBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Runs from the bottom up, but the stops mirror each other around the middle, so it looks the
    // same either way. 0.87 is about 222 of 255.
    QLinearGradient fill(QPointF(0, height()), QPointF(0, 0));
    fill.setColorAt(0.0, Qt::white);
    fill.setColorAt(0.5, QColor::fromRgbF(0.87f, 0.87f, 0.87f));
    fill.setColorAt(1.0, Qt::white);
    painter.fillRect(rect(), fill);
    // Drawn after the fill, which would otherwise cover it.
    bottomLine(painter, rect(), grey(137));
}

PaletteToolbarBackgroundView::PaletteToolbarBackgroundView(QWidget* parent)
    : QWidget(parent)
{
}

void PaletteToolbarBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // From the top down; halfway the grey is about 202, between 218 and 187.
    QLinearGradient fill(QPointF(0, 0), QPointF(0, height()));
    fill.setColorAt(0.0, grey(218));
    fill.setColorAt(1.0, grey(187));
    painter.fillRect(rect(), fill);
    bottomLine(painter, rect(), grey(85));
}

OutlinerDocumentBaseSplitView::OutlinerDocumentBaseSplitView(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent)
{
    // Set in the constructor, so it replaces the divider width of the platform style.
    setHandleWidth(3);
}

QUR_previewPaneSplitterView::QUR_previewPaneSplitterView(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent)
{
    setHandleWidth(8);
}

} // namespace ziv
