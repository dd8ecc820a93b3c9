// The print manager of one document: its print options, the pagination of the outline into pages,
// the expansion of header and footer templates and the drawing of a page. The same drawing serves
// the options sheet's preview and the print job, so the preview shows exactly what is printed.
//
// Groups of methods: QUR_documentPrintManager.cpp (options, lifetime, sheet-facing operations),
// +HeaderFooter.cpp (templates), +Pagination.cpp (calculateLayout), +Drawing.cpp (pages).
#pragma once

#include "platform/text/AttributedString.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QDateTime>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace ziv {

class ControllerItem;
class PrintDocument;
class OutlineViewColumns;
class QUR_printOptionsSheet;

// Keys of the print options dictionary.
namespace print_keys {
inline const QString ItemAtCursorOnly = QStringLiteral("item at cursor only");
inline const QString ExpandAllItems = QStringLiteral("expand all items");
inline const QString Items = QStringLiteral("items");
inline const QString LevelFrom = QStringLiteral("level from");
inline const QString LevelTo = QStringLiteral("level to");
inline const QString BaseLevel = QStringLiteral("base level");
inline const QString Comments = QStringLiteral("comments");
inline const QString ShowAllComments = QStringLiteral("show all comments");
inline const QString CommentsLevelFrom = QStringLiteral("comments level from");
inline const QString CommentsLevelTo = QStringLiteral("comments level to");
inline const QString Handles = QStringLiteral("handles");
inline const QString HideHandlesWhenTextIsEmpty = QStringLiteral("hide handles when text is empty");
inline const QString StatusIndicators = QStringLiteral("status indicators");
inline const QString BackgroundColors = QStringLiteral("background colors");
inline const QString PageFittingMode = QStringLiteral("page fitting mode");
inline const QString PrintHeaders = QStringLiteral("print headers");
inline const QString PrintFooters = QStringLiteral("print footers");
inline const QString HeadersString = QStringLiteral("headers string");
inline const QString FootersString = QStringLiteral("footers string");
inline const QString PaperWidth = QStringLiteral("### paper width");
inline const QString FrontPageNumber = QStringLiteral("front page number");
inline const QString TopMargin = QStringLiteral("top margin");
inline const QString BottomMargin = QStringLiteral("bottom margin");
inline const QString LeftMargin = QStringLiteral("left margin");
inline const QString RightMargin = QStringLiteral("right margin");
inline const QString MarginUnit = QStringLiteral("margin unit");
inline const QString HeadersOffset = QStringLiteral("headers offset");
inline const QString HeadersOffsetUnit = QStringLiteral("headers offset unit");
inline const QString FootersOffset = QStringLiteral("footers offset");
inline const QString FootersOffsetUnit = QStringLiteral("footers offset unit");
inline const QString ColumnHeaders = QStringLiteral("column headers");
inline const QString ChooseColumnsToPrint = QStringLiteral("choose columns to print");
inline const QString CustomHeadersHeight = QStringLiteral("custom headers height");
inline const QString CustomFootersHeight = QStringLiteral("custom footers height");
inline const QString HeadersHeight = QStringLiteral("headers height");
inline const QString FootersHeight = QStringLiteral("footers height");
inline const QString HeadersBackgroundColor = QStringLiteral("headers background color");
inline const QString FootersBackgroundColor = QStringLiteral("footers background color");
inline const QString HeadersBorderStyle = QStringLiteral("headers border style");
inline const QString FootersBorderStyle = QStringLiteral("footers border style");
inline const QString FrontColumnWidth = QStringLiteral("front column width");
inline const QString TopEdge = QStringLiteral("top edge");
inline const QString BottomEdge = QStringLiteral("bottom edge");
// Column dictionary keys.
inline const QString ColumnPrintable = QStringLiteral("printable");
inline const QString ColumnPrintWidth = QStringLiteral("print width");
inline const QString ColumnPrintWidthForActualTextSize = QStringLiteral("print width for actual text size");
} // namespace print_keys

// Points per unit of a measurement unit index: 0 inches, 1 centimetres, 2 points, 3 picas; any
// other index counts as points.
double pointsFromValue(double value, int unit);
// The value of the points shown in the unit; nothing for an index outside 0-3.
std::optional<double> valueFromPoints(double points, int unit);

// One vertical page's band of the content, in unscaled content coordinates.
struct PageBand {
    double top = 0;
    double bottom = 0;
    bool operator==(const PageBand&) const = default;
};

class QUR_documentPrintManager {
public:
    explicit QUR_documentPrintManager(PrintDocument* document);
    ~QUR_documentPrintManager();
    QUR_documentPrintManager(const QUR_documentPrintManager&) = delete;
    QUR_documentPrintManager& operator=(const QUR_documentPrintManager&) = delete;

    // The options a new document prints with, from the application-wide page set-up and the
    // preference snapshot ("global.measurementUnits").
    static Ref<Dictionary> defaultOptions(const Ref<Dictionary>& preferences = nullptr);

    PrintDocument* document() const { return _theDocument; }
    const Ref<Dictionary>& options() const { return _printOptions; }
    const std::vector<Ref<ControllerItem>>& printItems() const { return _printItems; }
    int numberOfPages() const { return _numberOfPages; }
    float minOffsetToOutline() const { return _minOffsetToOutline; }
    bool areOptionsChanged() const { return _areOptionsChanged; }
    void setOptionsChanged(bool changed) { _areOptionsChanged = changed; }

    // Results of the last pagination.
    QSizeF paperSize() const { return _paperSize; }
    QSizeF pageSize() const { return _pageSize; }
    QSizeF contentSize() const { return _contentSize; }
    float columnHeadersHeight() const { return _columnHeadersHeight; }
    float scalingFactor() const { return _scalingFactor; }
    int numberOfColumns() const { return _numberOfColumns; }
    const std::vector<PageBand>& pageBreakRanges() const { return _pageBreakRanges; }

    // Merges a non-empty dictionary into the options (keys it lacks keep their values), marks
    // the options unchanged, fills the sheet's controls and paginates. The document's "fit to
    // page width" forces the page fitting to the page width; with one printed column or none
    // there is no column-header row.
    void initPanelWithOptions(const Ref<Dictionary>& options);

    // Puts the defaults back into the options, in place (the dictionary stays the same object).
    void resetOptions();

    // The options sheet that shows these options, made by the window; not owned.
    void setSheet(QUR_printOptionsSheet* sheet) { _sheet = sheet; }
    QUR_printOptionsSheet* sheet() const { return _sheet; }

    // The columns printed, in print order: the visible ones, or with "choose columns to print"
    // those of the print order marked "printable".
    Ref<Array> printColumnsDictArray() const;

    // --- headers and footers
    // The template with its codes expanded for the page (the number already counts from "front
    // page number") and its tab stops scaled to the page width of the last pagination.
    Ref<AttributedString> makeUpHeaderFooterStringWith(const AttributedString& format, int pageNumber) const;
    // The moment the date codes show; the current time when not set (tests fix it).
    void setFixedNow(const QDateTime& now) { _fixedNow = now; }

    // --- pagination
    void calculateLayout();
    // Called with the fraction of rows laid out while paginating.
    std::function<void(double)> paginationProgress;

    // --- page drawing; the painter's origin is the page's printable area, in points.
    // Page numbers count from 1 to numberOfPages(), strip by strip.
    void drawPage(QPainter& painter, int pageNumber);
    // The column-header row and the content, in unscaled content coordinates.
    void drawColumnHeaders(QPainter& painter);
    void drawContent(QPainter& painter, const QRectF& rect);
    // The vertical page and horizontal strip a page number shows.
    std::pair<int, int> pageAndStripOf(int pageNumber) const;

private:
    OutlineViewColumns* columnManager() const;
    // A column's width on paper: the mode-2 width, else its "print width" when columns are
    // chosen and it has one, else its "width".
    double printWidthOf(const Ref<Dictionary>& column) const;
    bool isOutlineShifted() const;
    double headerFooterHeight(const QString& stringKey, int pageNumber) const;

    PrintDocument* _theDocument; // not owned
    Ref<Dictionary> _printOptions;
    bool _areOptionsChanged = false;
    float _minOffsetToOutline = 0;
    float _diffWidthForOutline = 0;
    QSizeF _paperSize;
    QSizeF _pageSize;
    QSizeF _contentSize;
    float _columnHeadersHeight = 0;
    float _scalingFactor = 1;
    float _scalingFactorForWidth = 1;
    // Held so that an item deleted while a preview is up is not drawn from freed memory.
    std::vector<Ref<ControllerItem>> _printItems;
    std::vector<PageBand> _pageBreakRanges;
    int _numberOfPages = 0;
    int _numberOfColumns = 1;
    QDateTime _fixedNow;
    QUR_printOptionsSheet* _sheet = nullptr; // not owned
};

} // namespace ziv
