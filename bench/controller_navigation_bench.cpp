// Navigation and the rebuilding commands at scale, over the fakes of the controller's tests (no
// window): paging through a 100,000-item outline, hoisting and unhoisting in it, focusing an item
// inside collapsed branches, joining 1,000 items with their 9,000 children, and gathering 1,000
// items from 1,000 parents into one, each with its undo.
#include "controller_bench_support.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdio>

using namespace ziv;
using namespace ziv::test;
using namespace ziv::bench;

namespace {

void BM_PageDownThroughTheOutline(benchmark::State& state)
{
    ControllerFixture f;
    buildLaidOutOutline(f, int(state.range(0)) / 100, 99);
    const int rows = int(f.controller->displayedItemsArray().size());
    // The pane is made as high as all the rows together, which relies on every row having the
    // height RowHeight.
    f.owner.pane.height = RowHeight * rows;
    for (auto _ : state) {
        state.PauseTiming();
        // The outline is shared by all iterations, so the view and the cursor go back to the first
        // row before the clock starts.
        f.owner.pane.visible.moveTop(0.0);
        f.controller->changeActiveTextTo(f.controller->displayedItemsArray().front());
        f.owner.undo.removeAllActions();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        // Until a page changes nothing: at the end the cursor stays on the row at the last top.
        int pages = 0;
        // Starting from null makes the first page happen whenever there is a cursor, so the
        // division by pages below is not by zero. The last pass, which leaves the cursor where it
        // was, is counted too: three pages that move and one that does not make 4.
        for (ControllerItem* before = nullptr; before != f.controller->itemAtCursor(); ++pages) {
            before = f.controller->itemAtCursor();
            f.controller->scrollPageDown();
        }
        const double seconds = secondsSince(start);
        std::printf("page down: %d pages over %d rows in %.1f ms (%.1f us per page)\n", pages, rows,
            seconds * 1e3, seconds * 1e6 / pages);
    }
}

void BM_HoistAndUnhoist(benchmark::State& state)
{
    ControllerFixture f;
    buildLaidOutOutline(f, int(state.range(0)) / 100, 99);
    for (auto _ : state) {
        // hoist() takes no item, so the cursor is put on p500 first. That parent exists only with
        // at least 501 parents, an argument of 50,100 or more.
        f.controller->changeActiveTextTo(f["p500"]);
        const auto start = std::chrono::steady_clock::now();
        f.userEvent([&] { f.controller->hoist(); });
        const double hoisted = secondsSince(start);
        // Unhoisting also brings back the full outline for the next iteration. Its time is the
        // difference of two readings from the same start.
        f.userEvent([&] { f.controller->unhoist(); });
        const double both = secondsSince(start);
        std::printf("hoist: %.1f ms, unhoist: %.1f ms (%d items, each relaying out the displayed rows)\n",
            hoisted * 1e3, (both - hoisted) * 1e3, f.document->outline().count());
        f.owner.undo.removeAllActions();
    }
}

void BM_FocusInsideCollapsedBranches(benchmark::State& state)
{
    ControllerFixture f;
    buildLaidOutOutline(f, int(state.range(0)) / 100, 99);
    // Collapses every parent by writing its expand flag directly, then lays out once for all of
    // them, so the displayed rows no longer include the children.
    for (int p = 0; p < int(state.range(0)) / 100; ++p)
        f["p" + std::to_string(p)]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
    f.relayout();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The target needs at least 701 parents and 51 children each; 100,000 items give 1,000 and
        // 99.
        f.userEvent([&] { f.controller->focusItem(f["p700c50"]); });
        const double focused = secondsSince(start);
        // Besides being timed, the undo closes the branch again, so that the next iteration has a
        // collapsed one to open.
        f.userEvent([&] { f.owner.undo.undo(); });
        std::printf("focus inside a collapsed branch: %.1f ms, undo %.1f ms\n", focused * 1e3,
            (secondsSince(start) - focused) * 1e3);
        f.owner.undo.removeAllActions();
    }
}

void BM_JoinItemsWithChildren(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ControllerFixture f;
        // Here the argument is the number of parents, not of items: 1,000 parents with 9 children
        // each make 10,000 items.
        buildLaidOutOutline(f, int(state.range(0)), 9);
        Ref<Array> selection = Array::create();
        for (int p = 0; p < int(state.range(0)); ++p)
            selection->addObject(f.pointer("p" + std::to_string(p)));
        f.controller->setSelectedObjectsWithUndo(selection);
        // Drops what the setup recorded, so that the undo below has only the join to take back.
        f.owner.undo.removeAllActions();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        f.userEvent([&] { f.controller->combine(1); });
        const double joined = secondsSince(start);
        // The timer is not paused before the undo, so the benchmark's own figure covers the join
        // and its undo together; the printed line separates them.
        f.userEvent([&] { f.owner.undo.undo(); });
        std::printf("join: %lld items and their %lld children in %.1f ms, undo %.1f ms\n",
            static_cast<long long>(state.range(0)), static_cast<long long>(state.range(0) * 9), joined * 1e3,
            (secondsSince(start) - joined) * 1e3);
    }
}

void BM_GatherFromManyParents(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ControllerFixture f;
        buildLaidOutOutline(f, int(state.range(0)), 2);
        Ref<Array> selection = Array::create();
        // Starts at p1 because p0 is where the items are gathered. Each other parent gives its
        // second child, so 1,000 parents yield 999 items, the range(0) - 1 that is printed.
        for (int p = 1; p < int(state.range(0)); ++p)
            selection->addObject(f.pointer("p" + std::to_string(p) + "c1"));
        f.controller->setSelectedObjectsWithUndo(selection);
        // gatherSelectedItems() takes no arguments, so the cursor on p0 and the choice held by the
        // fake owner have to be set before it is called.
        f.controller->setCursoredItemPointer(f["p0"]->pointerDictionary(), false);
        f.owner.gatherChoice = {1, 1, 1};
        f.owner.undo.removeAllActions();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        f.userEvent([&] { f.controller->gatherSelectedItems(); });
        const double gathered = secondsSince(start);
        f.userEvent([&] { f.owner.undo.undo(); });
        std::printf("gather (move): %lld items from as many parents in %.1f ms, undo %.1f ms\n",
            static_cast<long long>(state.range(0) - 1), gathered * 1e3,
            (secondsSince(start) - gathered) * 1e3);
    }
}

} // namespace

BENCHMARK(BM_PageDownThroughTheOutline)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoistAndUnhoist)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FocusInsideCollapsedBranches)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);
// For this and the next benchmark Arg counts parents, while for the three above it counts items.
BENCHMARK(BM_JoinItemsWithChildren)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatherFromManyParents)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ziv::bench::runOffscreen(argc, argv);
}
