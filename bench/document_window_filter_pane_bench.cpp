// The filter pane over 100,000 items: a full string search with its hit list (about one item in
// ten matches), and following an edit of one item without searching again.
#include "document_window_bench_support.h"

#include "../tests/document/storage_test_support.h"

#include "controller/ControllerDocument.h"
#include "document_window/DocumentWindow.h"
#include "filters/FilterPane.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/text/AttributedString.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace ziv;
using namespace ziv::test;

namespace {

// Times a string search in the filter pane of a shown window, and separately how long the pane
// takes to follow one edited item. The package is built and saved first, then opened in a window
// whose pane gets its kind and search text once. Each pass then searches with the timing on and
// edits with it paused, so the edit's cost appears only in its own counter.
void BM_FilterPaneSearch(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.ziv2"));
    {
        // This document is gone by the end of the scope, before the window opens the package.
        OutlinerDocument owner;
        owner.setCopiedDefaults(Dictionary::create());
        for (OutlineItem* item : fillDocument(owner, int(state.range(0))))
            item->setObject(Value(AttributedString::create(textOf(item))), KeyValue, FieldText);
        owner.document().outline().clearModifiedItemsList();
        // Set before the save so that the package carries it to the window, whose filter pane is
        // required below.
        owner.document().setAttribute(Value(true), QStringLiteral("window.show_top_pane"));
        DocumentError error;
        if (!owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error)) {
            state.SkipWithError("the package could not be written");
            return;
        }
    }
    const std::unique_ptr<DocumentWindow> window = ziv::bench::openWindow(path);
    if (!window) {
        state.SkipWithError("the package could not be read");
        return;
    }
    window->show();
    QApplication::processEvents();
    FilterPane* pane = window->filterPane();
    if (!pane) {
        state.SkipWithError("no filter pane");
        return;
    }
    pane->chooseKind(FilterPane::KindString);
    pane->findField()->setText(QStringLiteral("item 9"));
    size_t hits = 0;
    double followMs = 0;
    for (auto _ : state) {
        pane->changeCondition();
        hits = pane->filteredItems().size();
        // The edit and its follow-up stay out of the benchmark's own time; the timer below
        // measures the follow-up alone.
        state.PauseTiming();
        // One edited item: the pane evaluates it alone.
        auto* item = static_cast<ControllerItem*>(window->documentController().outline().items()[10]);
        // The new text still contains "item 9", and later passes write it again, so from the
        // second pass on the search runs over an already edited item.
        item->setObject(Value(AttributedString::create(QStringLiteral("item 9 edited"))), KeyValue, FieldText);
        window->documentController().outline().addValueChangedItem(item);
        QElapsedTimer timer;
        timer.start();
        // Runs the queued work here rather than in a later turn of the event loop, so the timer
        // covers it.
        window->doProcessQueuedJobs();
        // Overwritten on each pass, so the counter reports the last one: 2,500,000 ns become 2.5
        // ms.
        followMs = double(timer.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    state.counters["items"] = double(state.range(0));
    state.counters["hits"] = double(hits);
    state.counters["follow_edit_ms"] = followMs;
    window->outlinerDocument().updateChangeCount(DocumentChange::Cleared);
    window->close();
}

} // namespace

BENCHMARK(BM_FilterPaneSearch)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ziv::bench::runOffscreen<QApplication>(argc, argv);
}
