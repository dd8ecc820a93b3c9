/*
 * Each paint event fills its exposed rectangle with grey first and then hands the same painter and
 * rectangle to the target, so with no target set only the grey shows.
 */
#include "stylesheet_editors/QUR_stylesheetSetEditorPreview.h"

#include <QPaintEvent>
#include <QPainter>

namespace ziv {

QUR_stylesheetSetEditorPreview::QUR_stylesheetSetEditorPreview(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VIEW_preview"));
}

void QUR_stylesheetSetEditorPreview::drawRect(QPainter& painter, const QRectF& rect)
{
    painter.fillRect(rect, QColor(Qt::gray));
    if (_target)
        _target->drawPreview(painter, rect);
}

void QUR_stylesheetSetEditorPreview::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    drawRect(painter, event->rect());
}

} // namespace ziv
