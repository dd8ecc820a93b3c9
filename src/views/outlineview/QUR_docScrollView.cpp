#include "views/outlineview/QUR_docScrollView.h"

#include "toolbox_widgets/ScrollerButtons.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/OutlineViewDocument.h"
#include "views/outlineview/YX_baseView.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QToolButton>

#include <cmath>

namespace ziv {

QUR_docScrollView::QUR_docScrollView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setViewport(new YX_baseView);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The pane's buttons stand above its vertical scroller, collapse first, 14 points apart.
    _collapseButton = makeButton(QStringLiteral("x"), QStringLiteral("Click to collapse the editor view."));
    _splitButton = makeButton(QStringLiteral("-"), QStringLiteral("Click to split the editor view."));
    _zoomButton = makeButton(QStringLiteral("+"),
        QStringLiteral(
            "Click to zoom in. Option + click to zoom out. Shift + click to set to 100 %. Control + click to "
            "show menu."));
    _optionButton = makeButton(QStringLiteral("*"), QStringLiteral("Click to show options for document."));
    _collapseButton->setEnabled(false);
    addScrollerButtonColumn(
        this, {_collapseButton, _splitButton, _zoomButton, _optionButton}, 3, int(_verticalSpace));
}

QToolButton* QUR_docScrollView::makeButton(const QString& title, const QString& toolTip)
{
    return makeScrollerButton(title, toolTip);
}

YX_baseView* QUR_docScrollView::baseView() const
{
    return static_cast<YX_baseView*>(viewport());
}

void QUR_docScrollView::setHighlighed(bool value)
{
    if (_isHighlighted == value)
        return;
    _isHighlighted = value;
    update();
}

QString QUR_docScrollView::zoomImageNameForFactor(double factor)
{
    if (factor == 1.0)
        return QStringLiteral("zoom_button");
    return factor > 1.0 ? QStringLiteral("zoom_in_button") : QStringLiteral("zoom_out_button");
}

void QUR_docScrollView::setZoomImageName(const QString& name)
{
    _zoomImageName = name;
    _zoomButton->setProperty("imageName", name);
}

void QUR_docScrollView::updateScrollRanges()
{
    const QSizeF frame = baseView()->frameSize();
    const QSize port = viewport()->size();
    verticalScrollBar()->setPageStep(port.height());
    verticalScrollBar()->setSingleStep(16);
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(frame.height())) - port.height()));
    horizontalScrollBar()->setPageStep(port.width());
    horizontalScrollBar()->setSingleStep(16);
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(frame.width())) - port.width()));
}

bool QUR_docScrollView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Resize:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        // The drawing view handles its own painting, mouse input and drops.
        return false;
    default:
        return QAbstractScrollArea::viewportEvent(event);
    }
}

// The pane holds the keyboard while whole items, not text, are selected (its drawing view hands
// the focus to it). The keys that move through the outline then act on the items, as they do from
// the window's event-path view; only the keys the window leaves alone scroll the pane.
void QUR_docScrollView::keyPressEvent(QKeyEvent* event)
{
    ControllerOutlinerView* document = baseView()->document();
    OutlineViewDocument* window = document ? document->nsDocument() : nullptr;
    // A key that a child (the field editor) passed up is not one for the items.
    if (hasFocus() && window && window->performItemLevelKey(event)) {
        event->accept();
        return;
    }
    // Tab and Shift+Tab type nothing while items are selected; passed up to the enclosing views
    // they would carry the keyboard off to a button or a field, away from the items.
    if (hasFocus() && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void QUR_docScrollView::keyReleaseEvent(QKeyEvent* event)
{
    ControllerOutlinerView* document = baseView()->document();
    if (OutlineViewDocument* window = document ? document->nsDocument() : nullptr; hasFocus() && window)
        window->performItemLevelKey(event);
    QAbstractScrollArea::keyReleaseEvent(event);
}

// The first stop of Tab: the pane keeps the keyboard (see keyPressEvent).
bool QUR_docScrollView::focusNextPrevChild(bool next)
{
    return hasFocus() ? false : QAbstractScrollArea::focusNextPrevChild(next);
}

void QUR_docScrollView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void QUR_docScrollView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Every re-layout clears the focus frame until the focus is set again.
    _isHighlighted = false;
    updateScrollRanges();
}

void QUR_docScrollView::paintEvent(QPaintEvent* event)
{
    QAbstractScrollArea::paintEvent(event);
    if (!_isHighlighted)
        return;
    QPainter painter(this);
    painter.setPen(QGuiApplication::palette().color(QPalette::Highlight));
    const QRect area = viewport()->geometry();
    painter.drawLine(area.topRight() + QPoint(1, -1), area.topLeft() + QPoint(-1, -1));
    painter.drawLine(area.topLeft() + QPoint(-1, -1), area.bottomLeft() + QPoint(-1, 1));
    painter.drawLine(area.bottomLeft() + QPoint(-1, 1), area.bottomRight() + QPoint(1, 1));
}

} // namespace ziv
