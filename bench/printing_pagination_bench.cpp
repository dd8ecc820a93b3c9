// Printing at scale, as a timed run: an outline of 100,000 items (parents of 99 children each,
// two-line texts) shown in a 900 x 700 pane off screen, paginated for A4 with the default
// header and footer, then pages drawn. Measured: the first pagination (every row laid out for
// paper; rows never laid out on screen are laid out a second time for the outline offset), a
// second pagination, one page drawn into an image, and twenty pages written to a PDF file.
// Run: printing_pagination_bench [items...]  (default 100000)
#include "bench_support.h"

#include "../tests/printing/print_test_support.h"

#include "printing/PrintJob.h"

#include <QApplication>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

using namespace ziv;
using namespace ziv::test;

namespace {

using Clock = std::chrono::steady_clock;
using ziv::bench::msSince;

void build(PrintFixture& p, int count)
{
    ViewFixture& f = p.view;
    const Ref<Dictionary> stylesheet = compiledStylesheet();
    OutlineItem* lastParent = nullptr;
    OutlineItem* lastChild = nullptr;
    OutlineCellItem* parent = nullptr;
    f.held.reserve(size_t(count) + 1);
    for (int i = 0; i < count; ++i) {
        Ref<OutlineCellItem> item = makeCellItem(f.document.get(), &f.host,
            QStringLiteral("Item %1 with a first line of words\nand a second line").arg(i).toStdString(),
            stylesheet);
        f.held.push_back(item);
        if (i % 100 == 0) {
            if (lastParent)
                lastParent->insertLowerItem(item.get());
            else
                f.root->insertChildItem(item.get());
            lastParent = item.get();
            parent = item.get();
            lastChild = nullptr;
            item->setObject(Value(true), QStringLiteral("expand"), FieldItem);
        } else {
            if (lastChild)
                lastChild->insertLowerItem(item.get());
            else
                parent->insertChildItem(item.get());
            lastChild = item.get();
        }
        f.document->outline().addItem(item.get(), false, true);
    }
}

void run(int count)
{
    PrintFixture p(595, 842);
    for (const QString& key : {print_keys::TopMargin, print_keys::BottomMargin})
        p.options()->setObject(Value(72.0), key);
    for (const QString& key : {print_keys::LeftMargin, print_keys::RightMargin})
        p.options()->setObject(Value(54.0), key);
    p.options()->setObject(Value(true), print_keys::PrintHeaders);
    p.options()->setObject(Value(true), print_keys::PrintFooters);
    p.options()->setObject(Value(1), print_keys::PageFittingMode);
    auto start = Clock::now();
    build(p, count);
    p.view.split()->resize(900, 700);
    p.view.split()->show();
    QApplication::processEvents();
    p.view.view->recalculateOutlineLayoutOnlyForChangedItems(false, true);
    std::printf(
        "items %d: model built and shown in %.0f ms (not part of the figures)\n", count, msSince(start));

    start = Clock::now();
    p.manager.calculateLayout();
    std::printf("  first pagination:   %9.1f ms (%zu rows, %d pages)\n", msSince(start),
        p.manager.printItems().size(), p.manager.numberOfPages());
    start = Clock::now();
    p.manager.calculateLayout();
    std::printf("  second pagination:  %9.1f ms\n", msSince(start));

    start = Clock::now();
    const QImage page = pageImage(p.manager, p.manager.numberOfPages() / 2, 2.0);
    std::printf("  one page, image:    %9.2f ms (%dx%d)\n", msSince(start), page.width(), page.height());

    QTemporaryDir dir;
    QPdfWriter pdf(dir.filePath(QStringLiteral("bench.pdf")));
    start = Clock::now();
    const int printed = printPagesOnDevice(p.manager, pdf, p.document.info, PageRange {1, 20}).printed;
    std::printf("  20 pages to PDF:    %9.1f ms (%d pages)\n", msSince(start), printed);
}

} // namespace

int main(int argc, char** argv)
{
    return ziv::bench::runCountsOffscreen<QApplication>(argc, argv, {100000}, run);
}
