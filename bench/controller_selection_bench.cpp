// The editing controller at scale, over the fakes of its tests (no window): selecting every item
// of a 100,000-item outline through Select All, moving the cursor over 10,000 items as the arrow
// keys do (editing each), and the statistics and layout pass after 1,000 changed items.
#include "controller_bench_support.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdio>

using namespace ziv;
using namespace ziv::test;
using namespace ziv::bench;

namespace {

void BM_SelectAllItems(benchmark::State& state)
{
    ControllerFixture f;
    buildLaidOutOutline(f, int(state.range(0)) / 100, 99);
    const int count = f.document->outline().count();
    for (auto _ : state) {
        state.PauseTiming();
        f.controller->deselectAllObjects();
        f.owner.undo.removeAllActions();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        f.controller->selectAll(); // nothing selected, no cursor: every item
        const double seconds = secondsSince(start);
        if (f.controller->selectedItems().size() != size_t(count))
            state.SkipWithError("not every item was selected");
        std::printf("select all: %d items in %.1f ms (%.2f us per item)\n", count, seconds * 1e3,
            seconds * 1e6 / count);
    }
    state.counters["items"] = count;
}

// Select All step by step from the field at the cursor: its siblings, its whole level (99,000
// items), then the whole outline, each step adding to what is selected.
void BM_SelectAllSteps(benchmark::State& state)
{
    ControllerFixture f;
    buildLaidOutOutline(f, int(state.range(0)) / 100, 99);
    for (auto _ : state) {
        state.PauseTiming();
        f.controller->deselectAllObjects();
        f.controller->setCursoredItemPointer(f.pointer("p0c0"), false);
        f.controller->setCursoredField(FieldText);
        f.owner.undo.removeAllActions();
        state.ResumeTiming();
        for (int step = 1; step <= 4; ++step) {
            const auto start = std::chrono::steady_clock::now();
            f.controller->selectAll();
            const double seconds = secondsSince(start);
            std::printf("select all, step %d: %zu items selected in %.1f ms\n", step,
                f.controller->selectedItems().size(), seconds * 1e3);
        }
    }
}

void BM_MoveCursorOverItems(benchmark::State& state)
{
    ControllerFixture f;
    buildLaidOutOutline(f, 100, 99);
    const int moves = int(state.range(0));
    std::vector<ControllerItem*>& displayed = f.controller->displayedItemsArray();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < moves; ++i)
            f.userEvent([&] { f.controller->changeActiveTextTo(displayed[size_t(i) % displayed.size()], FieldText); });
        const double seconds = secondsSince(start);
        std::printf("cursor moves with editing: %d in %.1f ms (%.2f us per move)\n", moves, seconds * 1e3,
            seconds * 1e6 / moves);
        f.owner.undo.removeAllActions();
    }
    state.counters["moves"] = moves;
}

void BM_ChangedItemsPass(benchmark::State& state)
{
    ControllerFixture f;
    buildLaidOutOutline(f, 1000, 99);
    const int changes = int(state.range(0));
    std::vector<ControllerItem*> changed;
    const std::vector<ControllerItem*>& displayed = f.controller->displayedItemsArray();
    for (int i = 0; i < changes; ++i)
        changed.push_back(displayed[size_t(i) * displayed.size() / size_t(changes) + 1]); // a child of each parent
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        f.controller->updateStatisticsForChangedItems(changed);
        const double statistics = secondsSince(start);
        const bool more = f.controller->updateLayoutForChangedItems(changed);
        const double seconds = secondsSince(start);
        std::printf("statistics and layout of %d changed items (one child of each of %d parents) in an outline of %d: "
                    "%.1f ms, of which statistics %.1f ms (more layout: %d)\n",
            changes, changes, f.document->outline().count(), seconds * 1e3, statistics * 1e3, int(more));
        f.document->outline().clearChangedItemsList();
    }
    state.counters["changes"] = changes;
}

} // namespace

BENCHMARK(BM_SelectAllItems)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAllSteps)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveCursorOverItems)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangedItemsPass)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ziv::bench::runOffscreen(argc, argv);
}
