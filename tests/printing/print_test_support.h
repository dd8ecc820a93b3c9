// Fixtures of the printing tests: an outline shown in one pane of the outline view, a document
// standing in for the window that gives the print manager its controller and page set-up, and
// the manager itself, answering the cells' print options as a window does.
#pragma once

#include "../views/outline_view_support.h"

#include "printing/PrintDocument.h"
#include "printing/QUR_documentPrintManager.h"

namespace ziv::test {

class TestPrintDocument : public PrintDocument {
public:
    explicit TestPrintDocument(ViewFixture& view)
        : _view(view)
    {
    }
    ControllerDocument* documentController() const override { return _view.controller.get(); }
    PrintInfo& printInfo() override { return info; }
    double outlineMinWidth() const override { return _view.view->outlineMinWidth(); }
    Ref<Dictionary> printOptions() const override { return manager ? manager->options() : nullptr; }
    QString documentFileName() const override { return path; }
    QString displayName() const override { return QStringLiteral("Untitled"); }
    Ref<Dictionary> preferences() const override { return prefs; }
    void relayOutOutline() override { ++relayouts; }

    PrintInfo info;
    QString path;
    Ref<Dictionary> prefs = Dictionary::create();
    QUR_documentPrintManager* manager = nullptr;
    int relayouts = 0;

private:
    ViewFixture& _view;
};

// Paper of `room` points of content height (no margins), and a fixed moment for the date codes.
struct PrintFixture {
    explicit PrintFixture(double width = 1000, double room = 1000)
        : document(view)
        , manager(&document)
    {
        document.manager = &manager;
        view.window.printOptionsInForce = manager.options();
        view.window.minOffset = [this] { return manager.minOffsetToOutline(); };
        setPaper(width, room);
        manager.setFixedNow(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 4)));
        // Rows alone: no header, footer or column headers take room unless a test asks.
        options()->setObject(Value(false), print_keys::PrintHeaders);
        options()->setObject(Value(false), print_keys::PrintFooters);
        options()->setObject(Value(false), print_keys::ColumnHeaders);
        // At the page set-up's scale, so that a page holds its height of content.
        options()->setObject(Value(0), print_keys::PageFittingMode);
    }
    void setPaper(double width, double height)
    {
        document.info.paperSize = QSizeF(width, height);
        for (const QString& key : {print_keys::TopMargin, print_keys::BottomMargin, print_keys::LeftMargin,
                 print_keys::RightMargin})
            options()->setObject(Value(0.0), key);
    }
    Ref<Dictionary> options() const { return manager.options(); }
    // Items "item 1" ... "item n" under the root, shown, and the screen layout run once.
    void fill(int count)
    {
        for (int i = 1; i <= count; ++i)
            view.child("root", "item " + std::to_string(i));
        view.show();
    }
    QRectF frameOf(const std::string& name) const { return view[name]->outlineCell()->itemFrame(); }
    void paginate() { manager.calculateLayout(); }

    ViewFixture view;
    TestPrintDocument document;
    QUR_documentPrintManager manager;
};

} // namespace ziv::test
