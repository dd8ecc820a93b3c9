// Comments as user commands at scale, over the fakes of the controller's tests: showing and hiding
// every inline comment of a 100,000-item outline (half of the items have one) with their undo, and
// the toggle of a large selection's comments.
#include "controller_bench_support.h"

#include "../tests/controller/comment_fakes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace ziv;
using namespace ziv::test;
using namespace ziv::bench;

namespace {

// Builds items / 100 parents of 99 children, so 100,000 gives 1,000 * 100 items; a count that is
// no multiple of 100 is rounded down. The root is skipped before n is advanced, so the first,
// third, fifth and so on of the other items get a comment, each its own mutable copy.
void buildCommentedOutline(ControllerFixture& f, int items)
{
    buildLaidOutOutline(f, items / 100, 99);
    int n = 0;
    for (OutlineItem* item : f.document->outline().items())
        if (item != f.root && n++ % 2 == 0)
            item->setObjectDirectly(
                AttributedString::create(QStringLiteral("a comment"))->mutableCopy(), KeyValue, FieldComment);
    f.document->attributes()->setObject(Value(1), QStringLiteral("comment.display_mode"));
}

// One outline serves all iterations, so each has to end as it began, with the comments hidden and
// the undo history empty.
void BM_ShowAndHideAllComments(benchmark::State& state)
{
    ControllerFixture f;
    FakeCommentServices pane;
    f.owner.comments = &pane;
    buildCommentedOutline(f, int(state.range(0)));
    for (auto _ : state) {
        // The three readings all count from this start, and the printed times are their
        // differences: shown at 0.2 s and hidden at 0.5 s means that hiding took 0.3 s.
        const auto start = std::chrono::steady_clock::now();
        f.userEvent([&] { f.controller->showAllComments(); });
        const double shown = secondsSince(start);
        f.userEvent([&] { f.controller->hideAllComments(); });
        const double hidden = secondsSince(start);
        f.userEvent([&] { f.owner.undo.undo(); });
        const double undone = secondsSince(start);
        std::printf(
            "show all comments: %.1f ms, hide all: %.1f ms, undo the hiding: %.1f ms (%d items, %d with "
            "a comment)\n",
            shown * 1e3, (hidden - shown) * 1e3, (undone - hidden) * 1e3, f.document->outline().count(),
            f.document->outline().count() / 2);
        // The undo has brought the comments back, so they are hidden again for the next iteration.
        // The printed times leave this step out.
        f.userEvent([&] { f.controller->hideAllComments(); });
        f.owner.undo.removeAllActions();
    }
}

void BM_ToggleTheCommentsOfASelection(benchmark::State& state)
{
    ControllerFixture f;
    FakeCommentServices pane;
    f.owner.comments = &pane;
    buildCommentedOutline(f, int(state.range(0)));
    Ref<Array> selection = Array::create();
    // Selects the parents only, by the names the builder gave them: p0 to p999 for 100,000 items.
    for (int p = 0; p < int(state.range(0)) / 100; ++p)
        selection->addObject(f.pointer("p" + std::to_string(p), ColumnSerialNumber));
    f.controller->setSelectedObjectsWithUndo(selection);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        f.userEvent([&] { f.controller->toggleNoteStatus(); });
        const double shown = secondsSince(start);
        // The second toggle reverses the first, so the next iteration again starts by showing. Its
        // time is worked out among the arguments of printf, before anything is printed.
        f.userEvent([&] { f.controller->toggleNoteStatus(); });
        std::printf("toggle the comments of %lld selected parents: show %.1f ms, hide %.1f ms\n",
            static_cast<long long>(selection->count()), shown * 1e3, (secondsSince(start) - shown) * 1e3);
        f.owner.undo.removeAllActions();
    }
}

} // namespace

BENCHMARK(BM_ShowAndHideAllComments)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToggleTheCommentsOfASelection)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ziv::bench::runOffscreen(argc, argv);
}
