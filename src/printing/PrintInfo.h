// A document's page set-up: paper size, margins and the user's print scale, in points, and the
// range of pages a job asks for. One per document, saved with it as a dictionary
// ("printing.information"); the application-wide one seeds the print options' defaults.
#pragma once

#include "platform/values/Dictionary.h"

#include <QPageLayout>
#include <QSizeF>

class QPrinter;

namespace ziv {

struct PrintInfo {
    QSizeF paperSize {595.0, 842.0};
    double topMargin = 90.0;
    double bottomMargin = 90.0;
    double leftMargin = 72.0;
    double rightMargin = 72.0;
    // The user's scale; 0 counts as 1.0 where the pagination reads it.
    double scalingFactor = 1.0;
    bool landscape = false;
    // The pages a job prints: all, or first to last (1-based).
    bool allPages = true;
    int firstPage = 1;
    int lastPage = 1;

    // The application-wide set-up: A4 or Letter as the locale measures, the platform's margins.
    static PrintInfo& shared();

    Ref<Dictionary> toDictionary() const;
    // Keys that are missing or of the wrong kind keep the shared set-up's values; anything that
    // is not a dictionary gives the shared set-up.
    static PrintInfo fromValue(const Value& value);

    // The paper with no margins (the page drawing places the printable area itself).
    QPageLayout fullPageLayout() const;
    // Paper size and orientation from a printer the user has set up; margins stay.
    void takePaperFrom(const QPageLayout& layout);

    bool operator==(const PrintInfo&) const = default;
};

// The pages a job prints for a layout of `numberOfPages`: (first page, count). All pages, or the
// asked range with first and last swapped when reversed, the first raised to 1 and the last cut
// at the page count; a count below 0 becomes 0.
struct PageRange {
    int first = 1;
    int count = 0;
    bool operator==(const PageRange&) const = default;
};
PageRange pageRangeForJob(bool allPages, int firstPage, int lastPage, int numberOfPages);

} // namespace ziv
