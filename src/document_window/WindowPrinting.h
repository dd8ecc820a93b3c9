// The window side of printing: the document's print manager and page set-up, the print options
// sheet run on the window, and the print command, which paginates from the stored options, runs
// the print panel and puts the pages on the printer, then lays the outline out again for the
// screen (the print layout shares the items' frames).
#pragma once

#include "printing/PrintDocument.h"
#include "printing/QUR_documentPrintManager.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QImage;
class QPrinter;
class QWidget;

namespace ziv {

class DocumentWindow;
class OutlineItem;
class QUR_printOptionsSheet;

// The platform's print and page set-up panels; tests answer them with a file printer.
class PrintPanels {
public:
    virtual ~PrintPanels() = default;
    // Lets the user choose the printer, paper and pages; false when cancelled.
    virtual bool runPrintPanel(QPrinter& printer, QWidget* parent);
    // Lets the user choose the paper and its orientation; false when cancelled.
    virtual bool runPageLayout(QPrinter& printer, QWidget* parent);
    // Tells the user why a job printed nothing or stopped.
    virtual void reportPrintFailure(const QString& message, QWidget* parent);
};

class WindowPrinting : public PrintDocument {
public:
    explicit WindowPrinting(DocumentWindow* window);
    ~WindowPrinting() override;

    QUR_documentPrintManager& documentPrintManager() { return *_manager; }
    void registerActions(const std::function<void(const QString&, std::function<void()>)>& add);

    // The menu commands.
    void printDocument();
    void showPrintOptionsSheet();
    void closePrintOptionsSheet(int returnCode);
    void runPageLayout();

    // The pages the print command would print with the stored options, as a PDF (the first page
    // only when asked); empty when there is nothing to draw. Neither the edit nor the screen
    // layout is disturbed for long: both are put back before this returns.
    QByteArray pdfOfPages(bool firstPageOnly, QImage* firstPage = nullptr);

    // The sheet while it is attached to the window; null otherwise.
    QUR_printOptionsSheet* attachedSheet() const;
    // The stored options (null for a document that never accepted the sheet).
    Ref<Dictionary> storedOptions() const;
    // Paper width less the left and right margins of the options in force.
    double printableWidth() const;
    // The saved page set-up of an opened document.
    void setPrintInformation(const Value& information);
    void setPanels(PrintPanels* panels) { _panels = panels ? panels : &_defaultPanels; }

    // PrintDocument
    ControllerDocument* documentController() const override;
    PrintInfo& printInfo() override { return _printInfo; }
    double outlineMinWidth() const override;
    Ref<Dictionary> printOptions() const override;
    QString documentFileName() const override;
    QString displayName() const override;
    Ref<Dictionary> preferences() const override;
    void relayOutOutline() override;

private:
    void printOptionsSheetDidEnd(int returnCode);
    // After the sheet and after a print job: list labels, then a full layout pass.
    void relayout(bool displayedItemsOnly);
    void storePrintInfo();
    // The options' margins into the page set-up and the pagination made from the stored options.
    void paginateWithStoredOptions();
    // Around a print job: the edit ended (its text stored) and the stored options paginated;
    // then the screen layout, the page set-up's scale and the edit put back.
    std::vector<Range> startPrinting(OutlineItem* editing);
    void finishPrinting(double scaling, OutlineItem* editing, const std::vector<Range>& ranges);

    DocumentWindow* _window; // not owned
    std::unique_ptr<QUR_documentPrintManager> _manager;
    PrintInfo _printInfo;
    QPointer<QUR_printOptionsSheet> _sheet;
    bool _sheetAttached = false;
    bool _isPrinting = false;
    PrintPanels _defaultPanels;
    PrintPanels* _panels = &_defaultPanels;
};

} // namespace ziv
