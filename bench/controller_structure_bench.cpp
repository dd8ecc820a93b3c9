// Structure commands at scale, over the fakes of the controller tests (no window): adding 1,000
// items one by one, indenting and outdenting 10,000 selected items, moving a 10,000-item subtree,
// expanding and collapsing everything, each undone and redone; at two outline sizes, so that
// growth with the outline shows.
#include "controller_bench_support.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdio>

using namespace ziv;
using namespace ziv::test;
using namespace ziv::bench;

namespace {

// `parents` items under the root, each with `children` children, all expanded and laid out.
void buildOutline(ControllerFixture& f, int parents, int children)
{
    Outline& outline = f.document->outline();
    for (int p = 0; p < parents; ++p) {
        ControllerItem* parent = f.make("p" + std::to_string(p));
        if (OutlineItem* last = f.root->bottomChild())
            last->insertLowerItem(parent);
        else
            f.root->insertChildItem(parent);
        outline.addItem(parent, false, true);
        OutlineItem* previous = nullptr;
        for (int c = 0; c < children; ++c) {
            Ref<ControllerItem> child = ControllerItem::initWithDocument(f.document.get());
            child->setObjectDirectly(true, QStringLiteral("expand"), FieldItem);
            if (previous)
                previous->insertLowerItem(child.get());
            else
                parent->insertChildItem(child.get());
            outline.addItem(child.get(), false, true);
            previous = child.get();
        }
    }
    f.relayout();
}

// Times one user event of work, then its undo and its redo, and prints the three.
void timeWithUndo(ControllerFixture& f, const char* what, const std::function<void()>& work)
{
    auto start = std::chrono::steady_clock::now();
    f.userEvent(work);
    const double forward = secondsSince(start);
    start = std::chrono::steady_clock::now();
    f.userEvent([&] { f.owner.undo.undo(); });
    const double undo = secondsSince(start);
    start = std::chrono::steady_clock::now();
    f.userEvent([&] { f.owner.undo.redo(); });
    const double redo = secondsSince(start);
    std::printf("%-44s outline %6d: %8.1f ms, undo %8.1f ms, redo %8.1f ms\n", what, f.document->outline().count(),
        forward * 1e3, undo * 1e3, redo * 1e3);
}

void BM_AddItemsOneByOne(benchmark::State& state)
{
    const int size = int(state.range(0));
    for (auto _ : state) {
        ControllerFixture f;
        buildOutline(f, size / 100, 99);
        f.controller->setCursoredItemPointer(f.root->child()->child()->pointerDictionary(), false);
        const int adds = 1000;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < adds; ++i)
            f.userEvent([&] { f.controller->addLower(); });
        const double forward = secondsSince(start);
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < adds; ++i)
            f.userEvent([&] { f.owner.undo.undo(); });
        const double undo = secondsSince(start);
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < adds; ++i)
            f.userEvent([&] { f.owner.undo.redo(); });
        const double redo = secondsSince(start);
        std::printf("%-44s outline %6d: %8.1f ms, undo %8.1f ms, redo %8.1f ms (%d steps each)\n",
            "add 1,000 items one by one", size, forward * 1e3, undo * 1e3, redo * 1e3, adds);
    }
}

// One keystroke's worth: a new item in the middle of the outline, its undo and its redo, each a
// step of its own; what one step costs should not grow with the outline.
void BM_AddUndoRedoOneItem(benchmark::State& state)
{
    const int size = int(state.range(0));
    for (auto _ : state) {
        ControllerFixture f;
        buildOutline(f, size / 100, 99);
        OutlineItem* middle = f.root->child();
        for (int p = 0; p < size / 200; ++p)
            middle = middle->lower();
        f.controller->setCursoredItemPointer(middle->child()->pointerDictionary(), false);
        f.owner.undo.removeAllActions();
        // The fake view rebuilds its displayed rows from the whole tree on every change, which
        // the outline view does not: that time is measured apart and left out.
        double fakeView = 0;
        f.owner.onReconstructDisplayedItems = [&f, &fakeView] {
            const auto start = std::chrono::steady_clock::now();
            f.relayout();
            fakeView += secondsSince(start);
        };
        const int steps = 50;
        double forward = 0, undo = 0, redo = 0;
        for (int i = 0; i < steps; ++i) {
            auto timed = [&](const std::function<void()>& work) {
                const double fakeBefore = fakeView;
                const auto start = std::chrono::steady_clock::now();
                f.userEvent(work);
                return secondsSince(start) - (fakeView - fakeBefore);
            };
            forward += timed([&] { f.controller->addLower(); });
            undo += timed([&] { f.owner.undo.undo(); });
            redo += timed([&] { f.owner.undo.redo(); });
        }
        std::printf("%-44s outline %6d: %8.3f ms, undo %8.3f ms, redo %8.3f ms (per step, %d steps; fake "
                    "view's rebuild of the displayed rows, %.1f ms a step, left out)\n",
            "add one item, undo, redo", size, forward * 1e3 / steps, undo * 1e3 / steps, redo * 1e3 / steps, steps,
            fakeView * 1e3 / (3 * steps));
    }
}

void BM_IndentOutdent10000(benchmark::State& state)
{
    const int size = int(state.range(0));
    for (auto _ : state) {
        ControllerFixture f;
        // Parents of 10,000 children: the selection is children 2 to 10,001 of the first.
        buildOutline(f, size / 10001, 10000);
        Ref<Array> pointers = Array::create();
        for (OutlineItem* child = f.root->child()->child()->lower(); child; child = child->lower())
            pointers->addObject(child->pointerDictionary());
        f.controller->selectObjectsWithPointers(pointers);
        f.owner.undo.removeAllActions();
        timeWithUndo(f, "indent 10,000 selected items", [&] { f.controller->indentItems(); });
        timeWithUndo(f, "outdent 10,000 selected items", [&] { f.controller->outdentItems(); });
    }
}

void BM_MoveSubtree10000(benchmark::State& state)
{
    const int size = int(state.range(0));
    for (auto _ : state) {
        ControllerFixture f;
        buildOutline(f, size / 10001, 10000);
        f.controller->setCursoredItemPointer(f.root->child()->pointerDictionary(), false);
        f.owner.undo.removeAllActions();
        timeWithUndo(f, "move a 10,000-item subtree down", [&] { f.controller->moveItemToBelow(); });
    }
}

void BM_ExpandCollapseAll(benchmark::State& state)
{
    const int size = int(state.range(0));
    for (auto _ : state) {
        ControllerFixture f;
        buildOutline(f, size / 100, 99);
        timeWithUndo(f, "collapse all", [&] { f.controller->collapseAllItems(); });
        // Everything is collapsed again after the redo.
        timeWithUndo(f, "expand all", [&] { f.controller->expandAllItems(); });
    }
}

} // namespace

BENCHMARK(BM_AddItemsOneByOne)->Arg(50000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddUndoRedoOneItem)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndentOutdent10000)->Arg(50000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveSubtree10000)->Arg(50000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandCollapseAll)->Arg(50000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ziv::bench::runOffscreen(argc, argv);
}
