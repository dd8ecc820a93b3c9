/*
 * Puts numbered pages on a paged device or into an image, both through drawPaperPage(), so the two
 * share one coordinate system: points from the paper's corner. The device is given its layout and
 * asked what it really took before a painter is opened, so a rejected paper uses up no sheet. The
 * manager must have paginated first; without page bands its drawPage() draws nothing and the sheet
 * stays white.
 */
#include "printing/PrintJob.h"

#include "printing/QUR_documentPrintManager.h"

#include <QCoreApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>

#include <cmath>

namespace ziv {

using namespace print_keys;

void drawPaperPage(QPainter& painter, QUR_documentPrintManager& manager, int pageNumber)
{
    const Dictionary& o = *manager.options();
    painter.save();
    painter.fillRect(QRectF(QPointF(0, 0), manager.paperSize()), Qt::white);
    painter.translate(o.doubleForKey(LeftMargin), o.doubleForKey(TopMargin));
    const QRectF page(QPointF(0, 0), manager.pageSize());
    // Intersecting keeps a clip the caller has set; replacing it would let the page draw outside
    // that.
    painter.setClipRect(page, Qt::IntersectClip);
    manager.drawPage(painter, pageNumber);
    painter.restore();
}

PrintOutcome printPagesOnDevice(
    QUR_documentPrintManager& manager, QPagedPaintDevice& device, const PrintInfo& info, PageRange range)
{
    PrintOutcome outcome;
    if (range.count <= 0)
        return outcome;
    const QPageLayout wanted = info.fullPageLayout();
    const QSizeF paper = wanted.fullRectPoints().size();
    auto describe = [&paper] {
        return QCoreApplication::translate("PrintJob", "%1 \u00d7 %2 points, no margins")
            .arg(paper.width(), 0, 'f', 0)
            .arg(paper.height(), 0, 'f', 0);
    };
    const bool accepted = device.setPageLayout(wanted);
    // A printer may refuse, or answer yes and still snap to a paper or margins of its own.
    const QPageLayout taken = device.pageLayout();
    const QSizeF takenPaper = taken.fullRectPoints().size();
    const QMarginsF takenMargins = taken.marginsPoints();
    // The sizes compared are whole points, so a rounding difference of 1 passes. A4 against Letter
    // (595 × 842, 612 × 792) is off by 17 and 50 and fails.
    constexpr double tolerance = 1.0;
    if (std::abs(takenPaper.width() - paper.width()) > tolerance
        || std::abs(takenPaper.height() - paper.height()) > tolerance) {
        outcome.failure = QCoreApplication::translate(
            "PrintJob", "The printer cannot print on the paper of the page setup (%1); it offers %2 \u00d7 %3 points.")
                              .arg(describe())
                              .arg(takenPaper.width(), 0, 'f', 0)
                              .arg(takenPaper.height(), 0, 'f', 0);
        return outcome;
    }
    // Margins the printer keeps for itself shift nothing on a printer that draws from the paper's
    // corner (full page); on any other device the drawing would start at them.
    const auto* printer = dynamic_cast<const QPrinter*>(&device);
    const bool fromCorner = printer && printer->fullPage();
    const bool marginsTaken = takenMargins.left() <= tolerance && takenMargins.top() <= tolerance
        && takenMargins.right() <= tolerance && takenMargins.bottom() <= tolerance;
    // A full-page printer gets through even if it answered no, because its paper has already been
    // found to match.
    if (!fromCorner && (!accepted || !marginsTaken)) {
        outcome.failure = QCoreApplication::translate("PrintJob", "The printer refused the paper or its margins (%1).")
                              .arg(describe());
        return outcome;
    }
    QPainter painter;
    if (!painter.begin(&device)) {
        outcome.failure = QCoreApplication::translate("PrintJob", "The printer could not be opened.");
        return outcome;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The drawing is in points; the device counts in its own dots.
    const double dots = device.logicalDpiX() / 72.0;
    for (int page = range.first; page < range.first + range.count; ++page) {
        // The painter opens on the first page, so a new one is asked for only before the second
        // and later pages.
        if (outcome.printed > 0 && !device.newPage()) {
            outcome.failure = QCoreApplication::translate("PrintJob", "The printer stopped after %n page(s).", nullptr, outcome.printed);
            break;
        }
        painter.save();
        // At 600 dots an inch the factor is 600 / 72, about 8.33. Without the save and restore
        // around it, it would multiply from page to page.
        painter.scale(dots, dots);
        drawPaperPage(painter, manager, page);
        painter.restore();
        ++outcome.printed;
    }
    // An earlier failure is kept, since it names the first cause.
    if (!painter.end() && outcome.succeeded())
        outcome.failure = QCoreApplication::translate("PrintJob", "The printer could not finish the job.");
    return outcome;
}

QImage pageImage(QUR_documentPrintManager& manager, int pageNumber, double scale)
{
    const QSizeF paper = manager.paperSize() * scale;
    // Rounded up so that no edge is cut: 595 × 842 at 0.5 gives 298 × 421. The minimum of 1 avoids
    // a null image, which no painter can open.
    QImage image(std::max(1, int(std::ceil(paper.width()))), std::max(1, int(std::ceil(paper.height()))),
        QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the rounding can leave a sliver beyond the paper
    // that drawPaperPage() does not fill completely.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(scale, scale);
    drawPaperPage(painter, manager, pageNumber);
    return image;
}

} // namespace ziv
