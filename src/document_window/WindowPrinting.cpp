/*
 * Prints the document, renders its pages as PDF, and runs the page set-up and the print options
 * sheet. A print run goes through startPrinting(), which ends the current edit and paginates, then
 * sends pages to a device, then through finishPrinting(), which lays the outline out for the
 * screen again and resumes the edit. _isPrinting and _sheetAttached decide whether printOptions()
 * answers with the manager's working options or the document's stored ones. _printInfo carries the
 * paper, margins and scaling between these steps.
 */
#include "document_window/WindowPrinting.h"

#include "controller/ControllerDocument.h"
#include "document/DocumentAttributes.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "model/OutlineViewItem.h"
#include "platform/services/StringTables.h"
#include "printing/PrintJob.h"
#include "printing/QUR_printOptionsSheet.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Utilities.h"
#include "views/outlineview/ControllerOutlinerView.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QBuffer>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSplitter>

namespace ziv {

using namespace print_keys;

namespace {
// The editor panes show no layout between a pagination and the screen layout that follows it:
// the print layout shares the items' frames, and the panels run event loops that would paint them.
void suspendPanes(DocumentWindow* window, bool suspended)
{
    if (QWidget* panes = window->editorBaseSplitView())
        panes->setUpdatesEnabled(!suspended);
}

// Keeps the panes suspended for a scope. Declared before startPrinting() is called, it lets them
// paint again only when the method returns, after finishPrinting() has restored the screen layout,
// whichever way the run went.
struct SuspendedPanes {
    explicit SuspendedPanes(DocumentWindow* window)
        : _window(window)
    {
        suspendPanes(_window, true);
    }
    ~SuspendedPanes() { suspendPanes(_window, false); }
    DocumentWindow* _window;
};
} // namespace

bool PrintPanels::runPrintPanel(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // The pages of the layout: the command sets the printer's range to all of them.
    dialog.setMinMax(1, std::max(1, printer.toPage()));
    return dialog.exec() == QDialog::Accepted;
}

bool PrintPanels::runPageLayout(QPrinter& printer, QWidget* parent)
{
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void PrintPanels::reportPrintFailure(const QString& message, QWidget* parent)
{
    QMessageBox box(QMessageBox::Warning, QString(), QCoreApplication::translate("PrintJob", "The document was not printed."),
        QMessageBox::Ok, parent);
    box.setInformativeText(message);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
}

WindowPrinting::WindowPrinting(DocumentWindow* window)
    : _window(window)
    , _printInfo(PrintInfo::shared())
{
    _manager = std::make_unique<QUR_documentPrintManager>(this);
}

WindowPrinting::~WindowPrinting()
{
    // The manager is a member and outlives this body, so it gives up its pointer before the sheet
    // is deleted. If the sheet was never shown, the delete has nothing to do.
    _manager->setSheet(nullptr);
    delete _sheet.data();
}

void WindowPrinting::registerActions(const std::function<void(const QString&, std::function<void()>)>& add)
{
    // The closures hold this object's address, so it must live for as long as the registered
    // actions can be called.
    add(QStringLiteral("printDocument:"), [this] { printDocument(); });
    add(QStringLiteral("showPrintOptionsSheet:"), [this] { showPrintOptionsSheet(); });
    add(QStringLiteral("runPageLayout:"), [this] { runPageLayout(); });
}

// ---------------------------------------------------------------------------------------------
// PrintDocument
// ---------------------------------------------------------------------------------------------

ControllerDocument* WindowPrinting::documentController() const
{
    return &_window->documentController();
}

double WindowPrinting::outlineMinWidth() const
{
    return _window->viewController().outlineMinWidth();
}

Ref<Dictionary> WindowPrinting::storedOptions() const
{
    return _window->outlinerDocument().documentAttributes().printOptions();
}

// The stored options are the answer only when no sheet is open, no job runs and the document has
// some. While the sheet is open the manager's options are used, so choices not yet accepted
// already count.
Ref<Dictionary> WindowPrinting::printOptions() const
{
    // While a job prints, the options it was paginated with: the stored ones merged into the
    // manager's, with the entries the pagination works out ("base level", "front column width")
    // fresh rather than as they were when the sheet was last accepted.
    const Ref<Dictionary> stored = storedOptions();
    return _sheetAttached || _isPrinting || !stored ? _manager->options() : stored;
}

// The paper's width less the side margins of the manager's options, not those in _printInfo. A
// paper 595 wide with margins of 36 on each side leaves 523.
double WindowPrinting::printableWidth() const
{
    const Ref<Dictionary> options = _manager->options();
    return _printInfo.paperSize.width() - options->doubleForKey(LeftMargin)
        - options->doubleForKey(RightMargin);
}

QString WindowPrinting::documentFileName() const
{
    return _window->documentFileName();
}

QString WindowPrinting::displayName() const
{
    return _window->displayName();
}

// Passes on the measurement units alone. Without a value for them the dictionary is empty rather
// than holding a nil entry.
Ref<Dictionary> WindowPrinting::preferences() const
{
    const QString units = QStringLiteral("global.measurementUnits");
    const Value value = _window->preference(units);
    return value.isNil() ? Dictionary::create() : Dictionary::create({{units, value}});
}

void WindowPrinting::relayOutOutline()
{
    _window->recalculateOutlineLayoutOnlyForChangedItems(false, false);
}

void WindowPrinting::setPrintInformation(const Value& information)
{
    _printInfo = PrintInfo::fromValue(information);
}

// Only writes the paper and margins into the document's attributes. Counting this as a change of
// the document is left to the caller.
void WindowPrinting::storePrintInfo()
{
    _window->outlinerDocument().documentAttributes().setPrintInformation(Value(_printInfo.toDictionary()));
}

// ---------------------------------------------------------------------------------------------
// The options sheet
// ---------------------------------------------------------------------------------------------

QUR_printOptionsSheet* WindowPrinting::attachedSheet() const
{
    // The sheet is kept after it closes and used again, so the pointer alone does not tell whether
    // it is open: the flag does.
    return _sheetAttached ? _sheet.data() : nullptr;
}

void WindowPrinting::showPrintOptionsSheet()
{
    if (_sheetAttached)
        return;
    // The panes stay suspended after this method returns, as open() does not wait for the sheet.
    // printOptionsSheetDidEnd() lets them paint again.
    suspendPanes(_window, true);
    _window->forceStoreCurrentEditingTextToItem();
    if (!_sheet) {
        _sheet = new QUR_printOptionsSheet(_manager.get(), _window);
        _manager->setSheet(_sheet);
        // Connected only when the sheet is made. Connecting at each showing would handle one
        // closing several times.
        QObject::connect(
            _sheet, &QDialog::finished, _sheet, [this](int code) { printOptionsSheetDidEnd(code); });
    }
    // Set before the manager is filled, so that printOptions() answers with the manager's options
    // from here on.
    _sheetAttached = true;
    _manager->initPanelWithOptions(storedOptions());
    _sheet->open();
    // Fitting the paper needs the preview's final size.
    _sheet->changeMagnification();
}

void WindowPrinting::closePrintOptionsSheet(int returnCode)
{
    // done() emits the sheet's finished signal, which leads to printOptionsSheetDidEnd(): the
    // clean-up is there and not repeated here.
    if (_sheet && _sheetAttached)
        _sheet->done(returnCode);
}

void WindowPrinting::printOptionsSheetDidEnd(int returnCode)
{
    if (!_sheetAttached)
        return;
    // Cleared first, so a second end of the same showing is ignored, and printOptions() turns to
    // the stored options for the layout below.
    _sheetAttached = false;
    DocumentAttributes& attributes = _window->outlinerDocument().documentAttributes();
    // Code 1 stores the manager's options and marks the document changed, and code 0 loads the
    // stored ones back. Any other code does neither, but the screen layout and the panes are still
    // restored.
    if (returnCode == 1) {
        attributes.setPrintOptions(MakePlistMutable(Value(_manager->options())).toDictionary());
        _window->outlinerDocument().updateChangeCount(DocumentChange::Done);
    } else if (returnCode == 0) {
        // A document without stored options goes back to the defaults: a cancelled sheet
        // leaves nothing of its changes behind.
        if (!attributes.printOptions())
            _manager->resetOptions();
        _manager->initPanelWithOptions(attributes.printOptions());
    }
    // The layout comes before the panes are let go, or they could paint items with the frames of
    // the print layout.
    relayout(false);
    suspendPanes(_window, false);
}

// Brings back the screen layout after a pagination. Label sizes are worked out first, from the
// root down, and then the outline is laid out. The argument narrows only the label pass; the
// layout call is the same either way.
void WindowPrinting::relayout(bool displayedItemsOnly)
{
    ControllerDocument& controller = _window->documentController();
    controller.flushOnScreenItems();
    if (auto* root = dynamic_cast<OutlineViewItem*>(controller.rootItem()))
        root->recursiveUpdateLabelSizeWithNumber(0, QString(), root, displayedItemsOnly);
    _window->setProgressionMessage(
        localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Updating Layout")));
    _window->recalculateOutlineLayoutOnlyForChangedItems(false, true);
    _window->hideProgressionMessage();
}

// ---------------------------------------------------------------------------------------------
// Page set-up and printing
// ---------------------------------------------------------------------------------------------

void WindowPrinting::runPageLayout()
{
    // This printer only carries the paper into the dialog and back out; nothing is printed on it.
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(_printInfo.fullPageLayout());
    if (!_panels->runPageLayout(printer, _window))
        return;
    // Kept for comparison: accepting the dialog without choosing another paper stores nothing and
    // leaves the document unchanged.
    const PrintInfo before = _printInfo;
    _printInfo.takePaperFrom(printer.pageLayout());
    if (!(_printInfo == before)) {
        storePrintInfo();
        _window->outlinerDocument().updateChangeCount(DocumentChange::Done);
    }
}

void WindowPrinting::paginateWithStoredOptions()
{
    const Ref<Dictionary> options = printOptions();
    _printInfo.topMargin = float(options->doubleForKey(TopMargin));
    _printInfo.bottomMargin = float(options->doubleForKey(BottomMargin));
    _printInfo.leftMargin = float(options->doubleForKey(LeftMargin));
    _printInfo.rightMargin = float(options->doubleForKey(RightMargin));
    _manager->initPanelWithOptions(storedOptions());
}

std::vector<Range> WindowPrinting::startPrinting(OutlineItem* editing)
{
    // Set before the pagination, so that printOptions() answers with the manager's options
    // throughout the job. Each call must be matched by finishPrinting(), as pdfOfPages() returns
    // nothing while the flag is set.
    _isPrinting = true;
    // The typed text goes into its item before the rows are measured.
    std::vector<Range> ranges;
    if (editing) {
        // Read before the edit ends and returned to the caller, which hands them to
        // finishPrinting() to select again. Without an edit the list stays empty.
        ranges = _window->selectedRanges();
        _window->setEditingWoUndo(false, editing, false);
        if (auto* root = dynamic_cast<AttributedItem*>(_window->documentController().rootItem()))
            root->recursiveUpdateStatisticsFromItem(root);
    }
    paginateWithStoredOptions();
    return ranges;
}

// Undoes startPrinting() in a fixed order. The flag is cleared before the layout, so that
// printOptions() no longer answers for a job, and the edit resumes only after it, on items that
// have their screen frames again.
void WindowPrinting::finishPrinting(double scaling, OutlineItem* editing, const std::vector<Range>& ranges)
{
    _printInfo.scalingFactor = scaling;
    _isPrinting = false;
    relayout(true);
    if (editing) {
        _window->setEditingWoUndo(true, editing, true);
        _window->setSelectedRangesWithoutScroll(ranges);
    }
}

// Returns empty data when a job already runs, when there are no pages, or when the output fails.
// The caller may pass null for the image, which is written only when the PDF succeeded.
QByteArray WindowPrinting::pdfOfPages(bool firstPageOnly, QImage* firstPage)
{
    if (_isPrinting)
        return {};
    OutlineItem* editing = _window->editingItem();
    const SuspendedPanes suspended(_window);
    const std::vector<Range> ranges = startPrinting(editing);
    const double scaling = _printInfo.scalingFactor;
    // The pagination has already scaled the views, so the factor is set aside for the output: 0.8
    // would otherwise count twice and give 0.64. finishPrinting() puts it back.
    _printInfo.scalingFactor = 1.0;
    QByteArray pdf;
    const int pages = _manager->numberOfPages();
    if (pages > 0) {
        // The buffer writes into pdf itself. The writer is declared after it and so is destroyed
        // first, while its device still exists.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("ZiV"));
        writer.setTitle(displayName());
        writer.setPageLayout(_printInfo.fullPageLayout());
        const PrintOutcome outcome
            = printPagesOnDevice(*_manager, writer, _printInfo, {1, firstPageOnly ? 1 : pages});
        if (!outcome.succeeded()) {
            ADVANCED_LOG("*** preview stopped after %d pages: %@", outcome.printed, outcome.failure);
            // Pages written before the failure are dropped, so the caller gets a whole PDF or
            // none. The empty data also keeps the image below from being drawn.
            pdf.clear();
        }
        // Drawn now: the print layout shares the items' frames only until the relayout below.
        if (firstPage && !pdf.isEmpty())
            *firstPage = pageImage(*_manager, 1, 1.0);
    }
    finishPrinting(scaling, editing, ranges);
    return pdf;
}

void WindowPrinting::printDocument()
{
    OutlineItem* editing = _window->editingItem();
    const SuspendedPanes suspended(_window);
    const std::vector<Range> ranges = startPrinting(editing);

    // The views are already scaled by the pagination: the job prints at 1.0.
    const double scaling = _printInfo.scalingFactor;
    _printInfo.scalingFactor = 1.0;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(displayName());
    printer.setFullPage(true);
    printer.setPageLayout(_printInfo.fullPageLayout());
    // Set before the panel runs, as runPrintPanel() takes its highest page from toPage(). An
    // outline without pages still gives the range 1 to 1.
    printer.setFromTo(1, std::max(1, _manager->numberOfPages()));
    // A cancelled panel goes straight to finishPrinting(), since the pagination has changed the
    // layout even if nothing is printed.
    if (_panels->runPrintPanel(printer, _window)) {
        // A paper chosen in the panel is paginated for before anything is printed.
        PrintInfo chosen = _printInfo;
        chosen.takePaperFrom(printer.pageLayout());
        if (!(chosen.paperSize == _printInfo.paperSize) || chosen.landscape != _printInfo.landscape) {
            // The copy was taken with the factor at 1.0. The real one goes back in before the
            // paper is stored and the layout calculated, and 1.0 is set again afterwards for the
            // output.
            chosen.scalingFactor = scaling;
            _printInfo = chosen;
            storePrintInfo();
            _manager->calculateLayout();
            _printInfo.scalingFactor = 1.0;
        }
        const bool all = printer.printRange() != QPrinter::PageRange;
        // The pages are counted again here, as another paper may have changed their number since
        // the panel opened. Choosing pages 2 to 4 makes all false and passes 2 and 4; in the other
        // modes all is true.
        const PageRange range
            = pageRangeForJob(all, printer.fromPage(), printer.toPage(), _manager->numberOfPages());
        const PrintOutcome outcome = printPagesOnDevice(*_manager, printer, _printInfo, range);
        if (!outcome.succeeded()) {
            ADVANCED_LOG("*** printing stopped after %d of %d pages: %@", outcome.printed, range.count, outcome.failure);
            _panels->reportPrintFailure(outcome.failure, _window);
        }
    }
    // Reached after a finished, failed or cancelled job alike, so the scaling, the screen layout
    // and the edit come back each time.
    finishPrinting(scaling, editing, ranges);
}

} // namespace ziv
