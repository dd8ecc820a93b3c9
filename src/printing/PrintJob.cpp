#include "printing/PrintJob.h"

#include "printing/QUR_documentPrintManager.h"

#include <QPagedPaintDevice>
#include <QPainter>

namespace ziv {

using namespace print_keys;

void drawPaperPage(QPainter& painter, QUR_documentPrintManager& manager, int pageNumber)
{
    const Dictionary& o = *manager.options();
    painter.save();
    painter.fillRect(QRectF(QPointF(0, 0), manager.paperSize()), Qt::white);
    painter.translate(o.doubleForKey(LeftMargin), o.doubleForKey(TopMargin));
    const QRectF page(QPointF(0, 0), manager.pageSize());
    painter.setClipRect(page, Qt::IntersectClip);
    manager.drawPage(painter, pageNumber);
    painter.restore();
}

int printPagesOnDevice(
    QUR_documentPrintManager& manager, QPagedPaintDevice& device, const PrintInfo& info, PageRange range)
{
    device.setPageLayout(info.fullPageLayout());
    QPainter painter;
    if (range.count <= 0 || !painter.begin(&device))
        return 0;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The drawing is in points; the device counts in its own dots.
    const double dots = device.logicalDpiX() / 72.0;
    int printed = 0;
    for (int page = range.first; page < range.first + range.count; ++page) {
        if (printed > 0 && !device.newPage())
            break;
        painter.save();
        painter.scale(dots, dots);
        drawPaperPage(painter, manager, page);
        painter.restore();
        ++printed;
    }
    painter.end();
    return printed;
}

QImage pageImage(QUR_documentPrintManager& manager, int pageNumber, double scale)
{
    const QSizeF paper = manager.paperSize() * scale;
    QImage image(std::max(1, int(std::ceil(paper.width()))), std::max(1, int(std::ceil(paper.height()))),
        QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(scale, scale);
    drawPaperPage(painter, manager, pageNumber);
    return image;
}

} // namespace ziv
