// Putting paginated pages on paper: onto a printer or a PDF writer, one device page per page, or
// into an image. Every page is drawn by the print manager's page drawing, as the preview is.
#pragma once

#include "printing/PrintInfo.h"

#include <QImage>
#include <QString>

class QPagedPaintDevice;
class QPainter;

namespace ziv {

class QUR_documentPrintManager;

// One page on a painter whose origin is the paper's top-left corner, in points: white paper,
// then the page drawn at the options' top and left margins.
void drawPaperPage(QPainter& painter, QUR_documentPrintManager& manager, int pageNumber);

// What a print job did: the pages put on the device, and why it stopped when it failed.
struct PrintOutcome {
    int printed = 0;
    QString failure; // empty when every page of the range was printed

    bool succeeded() const { return failure.isEmpty(); }
};

// Prints the pages of the range on a device set to the paper of the page set-up (no margins of
// its own). A device that refuses that paper or those margins, or takes another paper in their
// place, prints nothing: every page would come out shifted.
PrintOutcome printPagesOnDevice(
    QUR_documentPrintManager& manager, QPagedPaintDevice& device, const PrintInfo& info, PageRange range);

// A page as an image, the paper at the given scale (1.0: a pixel a point).
QImage pageImage(QUR_documentPrintManager& manager, int pageNumber, double scale = 1.0);

} // namespace ziv
