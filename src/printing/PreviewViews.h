// The views that show paginated pages in the print options sheet: the paper, a white sheet with
// a black outline at the preview's magnification, and on it the page view, the printable area,
// whose drawing is the print manager's page drawing (header, footer, the page's slice of the
// column headers and of the content). A job images the same page drawing (PrintJob.h).
#pragma once

#include "printing/PrintInfo.h"

#include <QRectF>
#include <QWidget>

namespace ziv {

class QUR_documentPrintManager;

class QUR_previewDocumentView : public QWidget {
public:
    explicit QUR_previewDocumentView(QWidget* parent = nullptr);

    // Not owned.
    void setPrintManager(QUR_documentPrintManager* manager) { _documentPrintManager = manager; }
    QUR_documentPrintManager* printManager() const { return _documentPrintManager; }
    int pageNumber() const { return _pageNumber; }
    void setPageNumber(int pageNumber);
    // Points to pixels.
    void setMagnification(double magnification);
    double magnification() const { return _magnification; }

    // The pages a job for this view prints: (first page, count) of the page set-up's range.
    PageRange knowsPageRange(const PrintInfo& info) const;
    // Takes the page as the one drawn next; the rectangle of the page in the view, unscaled.
    QRectF rectForPage(int pageNumber);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QUR_documentPrintManager* _documentPrintManager = nullptr; // not owned
    int _pageNumber = 1;
    double _magnification = 1.0;
};

class QUR_previewPaperView : public QWidget {
public:
    explicit QUR_previewPaperView(QWidget* parent = nullptr);
    QUR_previewDocumentView* pageView() const { return _pageView; }
    // Sizes the paper and places the page view on it at the margins, at the magnification.
    void setLayout(QSizeF paper, QPointF pageOrigin, QSizeF page, double magnification);
    double magnification() const { return _magnification; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QUR_previewDocumentView* _pageView;
    double _magnification = 1.0;
};

} // namespace ziv
