// Copy, paste and cut of whole outlines as user commands, over the fakes of the controller's tests:
// all top items of an outline of N items (parents with 99 children each, the default stylesheets
// applied) selected, copied (text forms and item data), pasted after the last item, the paste
// undone, and the selection cut.
#include "controller_bench_support.h"

#include "../tests/controller/pasteboard_support.h"
#include "../tests/controller/styling_fixture.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdio>

using namespace ziv;
using namespace ziv::test;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void selectTopItems(PasteboardFixture& f)
{
    Ref<Array> selection = Array::create();
    for (OutlineItem* item = f.root->child(); item; item = item->lower()) {
        Ref<Dictionary> pointer = item->pointerDictionary();
        pointer->setObject(FieldItem, PointerField);
        selection->addObject(pointer);
    }
    f.controller->setSelectedObjectsWithUndo(selection);
}

void BM_CopyPasteCut(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        PasteboardFixture f;
        installItemStylesheetService();
        ziv::bench::addNamedParentsWithChildren(f, int(state.range(0)) / 100, 99);
        // Compiled and applied as after opening, with the default stylesheets.
        settle(f);
        selectTopItems(f);
        f.owner.undo.removeAllActions();
        const int count = f.document->outline().count();
        state.ResumeTiming();

        auto start = std::chrono::steady_clock::now();
        f.userEvent([&] { f.controller->doCopy(); });
        const double copy = secondsSince(start);
        const qsizetype bytes = f.board().dataForType(DocumentFormatPboardType).size();

        start = std::chrono::steady_clock::now();
        f.userEvent([&] { f.controller->paste(); });
        const double paste = secondsSince(start);
        const int pasted = f.document->outline().count() - count;

        start = std::chrono::steady_clock::now();
        f.userEvent([&] { f.owner.undo.undo(); });
        const double undo = secondsSince(start);

        f.relayout();
        selectTopItems(f);
        start = std::chrono::steady_clock::now();
        f.userEvent([&] { f.controller->doCut(); });
        const double cut = secondsSince(start);

        state.PauseTiming();
        state.counters["items"] = count;
        std::printf("%d items (%lld bytes of item data): copy %.3f s, paste %d items %.3f s, undo %.3f s, "
                    "cut %.3f s\n",
            count, static_cast<long long>(bytes), copy, pasted, paste, undo, cut);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyPasteCut)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return ziv::bench::runOffscreen(argc, argv);
}
