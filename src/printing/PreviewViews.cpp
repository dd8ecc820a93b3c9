/*
 * Shows one page of a print job on a sheet of paper. The paper view turns a layout in points into
 * pixels, places its child page view on the sheet and hands it the magnification; the page view
 * then scales its painter and lets the print manager draw the current page.
 */
#include "printing/PreviewViews.h"

#include "printing/QUR_documentPrintManager.h"

#include <QPainter>

#include <cmath>

namespace ziv {

QUR_previewDocumentView::QUR_previewDocumentView(QWidget* parent)
    : QWidget(parent)
{
}

void QUR_previewDocumentView::setPageNumber(int pageNumber)
{
    _pageNumber = pageNumber;
    update();
}

void QUR_previewDocumentView::setMagnification(double magnification)
{
    _magnification = magnification > 0 ? magnification : 1.0;
    update();
}

PageRange QUR_previewDocumentView::knowsPageRange(const PrintInfo& info) const
{
    const int pages = _documentPrintManager ? _documentPrintManager->numberOfPages() : 0;
    return pageRangeForJob(info.allPages, info.firstPage, info.lastPage, pages);
}

QRectF QUR_previewDocumentView::rectForPage(int pageNumber)
{
    _pageNumber = pageNumber;
    repaint();
    // The widget's size in unscaled units: 600 pixels at magnification 2 answer 300.
    return QRectF(0, 0, width() / _magnification, height() / _magnification);
}

void QUR_previewDocumentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(rect(), Qt::white);
    if (!_documentPrintManager)
        return;
    painter.scale(_magnification, _magnification);
    // Set after the scaling, so the clip is in page units like the drawing.
    painter.setClipRect(QRectF(QPointF(0, 0), _documentPrintManager->pageSize()), Qt::IntersectClip);
    _documentPrintManager->drawPage(painter, _pageNumber);
}

QUR_previewPaperView::QUR_previewPaperView(QWidget* parent)
    : QWidget(parent)
    , _pageView(new QUR_previewDocumentView(this))
{
}

void QUR_previewPaperView::setLayout(QSizeF paper, QPointF pageOrigin, QSizeF page, double magnification)
{
    _magnification = magnification > 0 ? magnification : 1.0;
    auto pixels = [this](double points) { return int(std::lround(points * _magnification)); };
    // The extra pixel makes room for the outline's right and bottom lines: 612 points at 0.5 give
    // 306 pixels and a widget 307 wide, from which paintEvent takes the one off again.
    setFixedSize(std::max(1, pixels(paper.width())) + 1, std::max(1, pixels(paper.height())) + 1);
    _pageView->setGeometry(pixels(pageOrigin.x()), pixels(pageOrigin.y()), std::max(0, pixels(page.width())),
        std::max(0, pixels(page.height())));
    _pageView->setMagnification(_magnification);
    update();
}

void QUR_previewPaperView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect paper(0, 0, width() - 1, height() - 1);
    painter.fillRect(paper, Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(paper);
}

} // namespace ziv
