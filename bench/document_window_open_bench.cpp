// Opening a package of 100,000 items into a document window: reading the package, the window's
// make-up (first layout pass included) and the first paint of the editor pane, headless.
#include "document_window_bench_support.h"

#include "../tests/document/storage_test_support.h"

#include "controller/ControllerDocument.h"
#include "document_window/DocumentWindow.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/YX_baseView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace ziv;
using namespace ziv::test;

namespace {

// Writes a package of the asked number of items to a temporary folder, then opens it in a window
// and times the stages up to the pane's first watched paint. One timer runs through reading,
// showing and painting, and the stage values are taken from its successive readings. The event
// filter sets its flag when a paint event arrives and passes the event on, so the pane still
// draws.
class PaintWatcher : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(object, event);
    }
};

void BM_OpenIntoShownWindow(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.ziv2"));
    {
        // The writing document lives in this block alone, so it is gone before the loop reads the
        // package from disk.
        OutlinerDocument owner;
        owner.setCopiedDefaults(Dictionary::create());
        fillDocument(owner, int(state.range(0)));
        DocumentError error;
        if (!owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error)) {
            state.SkipWithError("the package could not be written");
            return;
        }
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<DocumentWindow> window = ziv::bench::openWindow(path);
        if (!window) {
            state.SkipWithError("the package could not be read");
            return;
        }
        const double read = double(timer.nsecsElapsed()) / 1e6;
        window->show();
        const double madeUp = double(timer.nsecsElapsed()) / 1e6;
        PaintWatcher watcher;
        YX_baseView* pane = window->viewController().drawingBaseViews().front();
        pane->installEventFilter(&watcher);
        // Requested after the filter is in place, so a paint is pending for the loop below, which
        // has no time limit and ends on that flag alone.
        pane->update();
        while (!watcher.painted)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        const double painted = double(timer.nsecsElapsed()) / 1e6;
        state.counters["read_ms"] = read;
        // Readings of 400 at the end of reading and 650 after show() give 250 here, while
        // first_paint_ms keeps the whole time since the start.
        state.counters["makeup_ms"] = madeUp - read;
        state.counters["first_paint_ms"] = painted;
        pane->removeEventFilter(&watcher);
        window->outlinerDocument().updateChangeCount(DocumentChange::Cleared);
        window->close();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = double(state.range(0));
}

} // namespace

BENCHMARK(BM_OpenIntoShownWindow)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ziv::bench::runOffscreen<QApplication>(argc, argv);
}
