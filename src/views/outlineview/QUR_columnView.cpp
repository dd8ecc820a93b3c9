/*
 * Stacks the column header over the scroll view and repeats that layout on every resize and
 * whenever a document is set. The header is never hidden as a widget but parked far above the
 * pane, and its height follows the document's zoom. A pane's own y decides whether it counts as
 * topmost, which affects both the layout and the separator line.
 */
#include "views/outlineview/QUR_columnView.h"

#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/OutlineViewColumns.h"
#include "views/outlineview/QUR_columnHeaderView.h"
#include "views/outlineview/QUR_docScrollView.h"
#include "views/outlineview/YX_baseView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QSplitter>

#include <cmath>

namespace ziv {

QUR_columnView::QUR_columnView(QWidget* parent)
    : QWidget(parent)
    , _columnHeaderView(new QUR_columnHeaderView(this))
{
    _columnHeaderView->setGeometry(1, 0, width(), 18);
}

void QUR_columnView::setDocument(
    ControllerOutlinerView* document, QUR_docScrollView* scrollView, OutlineViewColumns* columns)
{
    _theDocument = document;
    _docScrollView = scrollView;
    _columnManager = columns;
    _columnHeaderView->setDocument(document, columns);
    // Qt hides a widget when its parent changes, so it must be shown again.
    scrollView->setParent(this);
    scrollView->show();
    // Keeps the header above the scroll view just added.
    _columnHeaderView->raise();
    updateColumnHeaderVisibility();
}

int QUR_columnView::headerHeightOnScreen() const
{
    if (!_columnManager)
        return 0;
    const double scale = _theDocument ? _theDocument->scalingFactor() : 1.0;
    // Rounded up so the zoomed header is not cut off: 18 at 1.25 is 22.5 and becomes 23.
    return int(std::ceil(_columnManager->headerHeight() * scale));
}

bool QUR_columnView::isTopmostPane() const
{
    return y() <= 0;
}

void QUR_columnView::updateColumnHeaderVisibility()
{
    if (!_docScrollView)
        return;
    const int W = width();
    const int H = height();
    const int h = headerHeightOnScreen();
    // Out of sight unless the header is shown.
    int headerY = -1000;
    if (_columnManager && _columnManager->isHeaderShown()) {
        _docScrollView->setGeometry(0, h, W, std::max(0, H - h));
        headerY = 0;
    } else if (isTopmostPane()) {
        // Moved up by one pixel and made one taller, so the bottom edge stays in place.
        _docScrollView->setGeometry(0, -1, W, H + 1);
    } else {
        _docScrollView->setGeometry(0, 0, W, H);
    }
    // Never over the pane's vertical scroller.
    _columnHeaderView->setGeometry(1, headerY, _docScrollView->viewport()->width(), h);
    _columnHeaderView->update();
}

void QUR_columnView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateColumnHeaderVisibility();
}

void QUR_columnView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    if (_columnManager && _columnManager->isHeaderShown() && !isTopmostPane()) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(Qt::lightGray);
        pen.setWidthF(0.5);
        painter.setPen(pen);
        painter.drawLine(QPointF(0, 0.1), QPointF(100000, 0.1));
    }
}

} // namespace ziv
