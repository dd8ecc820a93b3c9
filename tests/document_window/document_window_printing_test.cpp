/*
 * Drives printing, the print options sheet and the page set-up of a real document window through
 * its menu items, then checks the PDF, the options and the saved package. Each test builds a
 * PrintingWindow, which opens a package from a temporary directory and installs FilePanels in
 * place of the system dialogs. choosePrintCommand triggers an item, and the window calls back into
 * FilePanels while the command is still running, so a test can look at the window in the middle of
 * a print. Two tests also open the saved file in a second window to see what was stored.
 */
#include "window_test_support.h"

#include "document_window/WindowPrinting.h"
#include "printing/PreviewViews.h"
#include "printing/QUR_printOptionsSheet.h"
#include "toolbox/Utilities.h"
#include "views/editor/YX_textView.h"
#include "views/outline/OutlineViewItemCell.h"

#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>

namespace ziv::test {
namespace {

using namespace print_keys;

// The print panel answered with a PDF file, the page set-up with a landscape paper.
class FilePanels : public PrintPanels {
public:
    explicit FilePanels(QString path)
        : pdf(std::move(path))
    {
    }
    bool runPrintPanel(QPrinter& printer, QWidget*) override
    {
        // Counted before the answer is given, so a cancelled panel counts too.
        ++printPanels;
        // Runs inside the print command, before the printer gets its file and range, so the
        // callback sees the window as it is while the panel is up.
        if (onPanel)
            onPanel();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // A from of 0 leaves the printer's range alone and the whole document prints.
        if (from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, to);
        }
        // The printer is set up even when the answer is false, so the returned value alone has to
        // stop the job.
        return answer;
    }
    bool runPageLayout(QPrinter& printer, QWidget*) override
    {
        printer.setPageOrientation(QPageLayout::Landscape);
        return true;
    }
    QString pdf;
    bool answer = true;
    int from = 0, to = 0;
    int printPanels = 0;
    // What the test checks while the pages are ready to print.
    std::function<void()> onPanel;
};

// Counts page objects by their text in the raw file, which works as long as the PDF writer leaves
// those objects uncompressed. A file that can't be opened gives -1, which differs from a PDF with
// no pages.
int pdfPageCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    // The character after Page must not be an s: a page's "/Type /Page" counts, while the page
    // tree's "/Type /Pages" does not.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    // Latin-1 turns each byte into one character, so the binary streams in the file can't upset
    // the decoding.
    return int(QString::fromLatin1(bytes).count(page));
}

// Through the File menu's item, as a user chooses it.
void choosePrintCommand(DocumentWindow& window, const char* action)
{
    QAction* item = window.menuItemWithAction(QString::fromLatin1(action));
    // A failed ASSERT leaves this helper and not the calling test, which goes on to its own
    // checks.
    ASSERT_TRUE(item);
    // The menu is validated before the item's enabled state is read, because triggering a disabled
    // action does nothing.
    window.validateMenu(qobject_cast<QMenu*>(item->parent()));
    ASSERT_TRUE(item->isEnabled()) << action;
    item->trigger();
}

// Members are built in the order they are declared: dir must exist before the package is written
// into it and before panels gets a path there. Destruction runs the other way, so the directory
// outlives the window that has the package open.
struct PrintingWindow {
    explicit PrintingWindow(int items = 120)
        : open(writePackage(dir.path(), items))
        , panels(dir.filePath(QStringLiteral("out.pdf")))
    {
        open.show();
        activate(window());
        window().printing().setPanels(&panels);
    }
    DocumentWindow& window() { return *open.window; }
    QTemporaryDir dir;
    OpenWindow open;
    FilePanels panels;
};

TEST(DocumentWindowPrinting, PrintingWritesEveryPageThroughTheMenu)
{
    // 300 items have to fill at least three pages, since the range printed below ends at page 3.
    PrintingWindow f(300);
    DocumentWindow& window = f.window();
    ControllerItem* first = itemNamed(window, QStringLiteral("item 1"));
    const double screenY = OutlineViewItemCell::cellOf(first)->itemFrame().y();

    choosePrintCommand(window, "printDocument:");
    EXPECT_EQ(f.panels.printPanels, 1);
    const int pages = window.printing().documentPrintManager().numberOfPages();
    ASSERT_GE(pages, 3);
    EXPECT_EQ(pdfPageCount(f.panels.pdf), pages);
    // The print layout shared the items' frames: the screen layout is back.
    EXPECT_DOUBLE_EQ(OutlineViewItemCell::cellOf(first)->itemFrame().y(), screenY);
    // The page set-up's scale is what it was.
    EXPECT_DOUBLE_EQ(window.printing().printInfo().scalingFactor, 1.0);

    // A range of pages, and a cancelled panel that prints nothing.
    QFile::remove(f.panels.pdf);
    // Both ends of the range are included, so 2 to 3 makes two pages. The full PDF was removed
    // first and can't be counted by mistake.
    f.panels.from = 2;
    f.panels.to = 3;
    choosePrintCommand(window, "printDocument:");
    EXPECT_EQ(pdfPageCount(f.panels.pdf), 2);
    QFile::remove(f.panels.pdf);
    // With the file gone again, a PDF found after this command could only come from a job that ran
    // despite the cancel.
    f.panels.answer = false;
    choosePrintCommand(window, "printDocument:");
    EXPECT_FALSE(QFile::exists(f.panels.pdf));
}

TEST(DocumentWindowPrinting, PrintingWhileEditingPrintsTheTypedText)
{
    PrintingWindow f(5);
    DocumentWindow& window = f.window();
    ControllerDocument& controller = window.documentController();
    ControllerItem* item = itemNamed(window, QStringLiteral("item 2"));
    // A click on the item's text starts editing there; the keys go where the focus is.
    controller.setCursoredField(FieldText);
    YX_baseView* pane = window.viewController().focusedBaseView();
    const QRectF rect = controller.cursoredFieldRectForItem(item);
    // The field's rectangle is in the coordinates of the scrolled content, so the visible origin
    // is subtracted to get a point in the pane. With a right edge at 300 and a pane scrolled by
    // 40, the click lands at x 258, just inside the text field.
    const QRectF visible = pane->visibleRect();
    QTest::mouseClick(pane, Qt::LeftButton, {},
        QPointF(rect.right() - 2 - visible.x(), rect.center().y() - visible.y()).toPoint());
    QApplication::processEvents();
    ASSERT_EQ(window.editingItem(), item);
    // End puts the caret after "item 2" wherever the click left it, so the keys give "item 2xyz".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xyz"));
    QApplication::processEvents();
    QString printed;
    // Starts as the opposite of the expected value, so the test fails if the callback does not
    // run.
    bool panesPainted = true;
    // Capturing locals by reference works because the callback runs inside choosePrintCommand. The
    // typed text must have reached the item by then, although its editor is still open.
    f.panels.onPanel = [&] {
        printed = item->attributedStringForIdentifier(FieldText)->string();
        panesPainted = window.editorBaseSplitView()->updatesEnabled();
    };
    choosePrintCommand(window, "printDocument:");
    EXPECT_EQ(printed, QStringLiteral("item 2xyz"));
    // The panes did not paint the print layout behind the panel, and paint again after.
    EXPECT_FALSE(panesPainted);
    EXPECT_TRUE(window.editorBaseSplitView()->updatesEnabled());
    // Editing goes on where it was.
    EXPECT_EQ(window.editingItem(), item);
    // Switching editing off must neither drop the typed text nor insert it a second time.
    controller.setEditingWoUndo(false, item, true);
    EXPECT_EQ(item->attributedStringForIdentifier(FieldText)->string(), QStringLiteral("item 2xyz"));
}

TEST(DocumentWindowPrinting, ThePreviewSheetOpensFromTheMenuAndShowsThePages)
{
    PrintingWindow f;
    DocumentWindow& window = f.window();
    WindowPrinting& printing = window.printing();
    choosePrintCommand(window, "showPrintOptionsSheet:");
    QUR_printOptionsSheet* sheet = printing.attachedSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
    QApplication::processEvents();
    QUR_documentPrintManager& manager = printing.documentPrintManager();
    const int pages = manager.numberOfPages();
    ASSERT_GT(pages, 1);
    EXPECT_EQ(sheet->pageView()->pageNumber(), 1);
    // Nothing has been changed yet, so there is nothing to accept, and page 1 has no page before
    // it.
    EXPECT_FALSE(sheet->okButton()->isEnabled());
    EXPECT_FALSE(sheet->previousPageButton()->isEnabled());

    // The preview shows pages drawn by the page drawing: header text at its top.
    QUR_previewDocumentView* page = sheet->pageView();
    ASSERT_GT(page->width(), 20);
    const QImage shown = page->grab().toImage();
    // The results of both saves are ignored, so a missing artifacts directory does not fail the
    // test.
    shown.save(QStringLiteral(ZIV_SOURCE_DIR "/build/artifacts/print_preview_page.png"));
    sheet->grab().toImage().save(QStringLiteral(ZIV_SOURCE_DIR "/build/artifacts/print_options_sheet.png"));
    // Searches the top 12 rows for one pixel below 200 on the 0 to 255 lightness scale and stops
    // at the first. A blank white page has 255 throughout and fails.
    bool inked = false;
    for (int x = 0; x < shown.width() && !inked; ++x)
        for (int y = 0; y < std::min(shown.height(), 12) && !inked; ++y)
            inked = shown.pixelColor(x, y).lightness() < 200;
    EXPECT_TRUE(inked);

    // Page navigation.
    QTest::mouseClick(sheet->nextPageButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->pageView()->pageNumber(), 2);
    QTest::mouseClick(sheet->lastPageButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->pageView()->pageNumber(), pages);
    EXPECT_FALSE(sheet->nextPageButton()->isEnabled());
    // Numbers beyond either end come back to the nearest page: pages + 7 gives the last and -2 the
    // first, whether the field or changePage does the limiting.
    sheet->pageNumberField()->setValue(pages + 7);
    sheet->changePage(sheet->pageNumberField());
    EXPECT_EQ(sheet->pageView()->pageNumber(), pages);
    sheet->pageNumberField()->setValue(-2);
    sheet->changePage(sheet->pageNumberField());
    EXPECT_EQ(sheet->pageView()->pageNumber(), 1);

    // While the sheet is up the cells read its live options, and the panes do not paint.
    EXPECT_EQ(window.printOptions().get(), manager.options().get());
    EXPECT_FALSE(window.editorBaseSplitView()->updatesEnabled());
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(printing.attachedSheet());
    EXPECT_TRUE(window.editorBaseSplitView()->updatesEnabled());
}

TEST(DocumentWindowPrinting, AcceptingStoresACopyAndCancellingRestoresIt)
{
    PrintingWindow f;
    DocumentWindow& window = f.window();
    WindowPrinting& printing = window.printing();
    QUR_documentPrintManager& manager = printing.documentPrintManager();
    EXPECT_FALSE(printing.storedOptions());

    // Sets the option through the sheet's own check box and requires the change to reach the
    // manager at once. A sheet must be attached. OK is expected to be enabled afterwards, so the
    // callers pass a value that differs from the current one.
    auto changeFooters = [&](bool on) {
        QUR_printOptionsSheet* sheet = printing.attachedSheet();
        auto* box = qobject_cast<QCheckBox*>(sheet->controlForOption(PrintFooters));
        ASSERT_TRUE(box);
        // A click toggles, so it is sent only when the state differs. It goes near the left edge
        // because a check box reacts over its indicator and label, not over the empty rest of a
        // wide control.
        if (box->isChecked() != on)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        EXPECT_EQ(manager.options()->boolForKey(PrintFooters), on);
        EXPECT_TRUE(sheet->okButton()->isEnabled());
    };

    // Cancelled while nothing is stored: the defaults come back.
    choosePrintCommand(window, "showPrintOptionsSheet:");
    changeFooters(false);
    QTest::mouseClick(printing.attachedSheet()->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(manager.options()->boolForKey(PrintFooters));
    EXPECT_FALSE(printing.storedOptions());

    choosePrintCommand(window, "showPrintOptionsSheet:");
    changeFooters(false);
    QTest::mouseClick(printing.attachedSheet()->okButton(), Qt::LeftButton);
    ASSERT_TRUE(printing.storedOptions());
    EXPECT_FALSE(printing.storedOptions()->boolForKey(PrintFooters));
    // The stored options must be a separate object. Otherwise the next change in the sheet would
    // alter the accepted value before OK, and Cancel would have nothing to restore from.
    EXPECT_NE(printing.storedOptions().get(), manager.options().get());
    EXPECT_EQ(window.printOptions().get(), printing.storedOptions().get());

    // Changed again and cancelled: the accepted value comes back into the manager.
    choosePrintCommand(window, "showPrintOptionsSheet:");
    changeFooters(true);
    EXPECT_FALSE(printing.storedOptions()->boolForKey(PrintFooters));
    QTest::mouseClick(printing.attachedSheet()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(manager.options()->boolForKey(PrintFooters));
    EXPECT_FALSE(printing.storedOptions()->boolForKey(PrintFooters));

    // A job prints with the options it paginated with; the stored copy keeps no page's edges.
    const bool hadEdge = printing.storedOptions()->containsKey(BottomEdge);
    const double edge = printing.storedOptions()->doubleForKey(BottomEdge);
    choosePrintCommand(window, "printDocument:");
    EXPECT_TRUE(manager.options()->containsKey(BottomEdge));
    EXPECT_EQ(printing.storedOptions()->containsKey(BottomEdge), hadEdge);
    EXPECT_DOUBLE_EQ(printing.storedOptions()->doubleForKey(BottomEdge), edge);

    // Saved with the document and read back.
    window.performAction(QStringLiteral("saveDocument:"));
    OpenWindow again(window.outlinerDocument().fileName());
    ASSERT_TRUE(again.opened);
    ASSERT_TRUE(again.window->printing().storedOptions());
    EXPECT_FALSE(again.window->printing().storedOptions()->boolForKey(PrintFooters));
}

TEST(DocumentWindowPrinting, PageSetupKeepsThePaperWithTheDocument)
{
    PrintingWindow f(3);
    DocumentWindow& window = f.window();
    // Copied before the set-up, because landscape swaps the sides: a paper of 595 by 842 becomes
    // 842 wide.
    const QSizeF portrait = window.printing().printInfo().paperSize;
    choosePrintCommand(window, "runPageLayout:");
    const PrintInfo& info = window.printing().printInfo();
    EXPECT_TRUE(info.landscape);
    EXPECT_DOUBLE_EQ(info.paperSize.width(), portrait.height());
    window.performAction(QStringLiteral("saveDocument:"));
    OpenWindow again(window.outlinerDocument().fileName());
    ASSERT_TRUE(again.opened);
    EXPECT_EQ(again.window->printing().printInfo().paperSize, info.paperSize);
    EXPECT_TRUE(again.window->printing().printInfo().landscape);
}

} // namespace
} // namespace ziv::test
