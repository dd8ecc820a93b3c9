// Find and replace over 100,000 items, over the fakes of the controller's tests: Find Next that
// walks every field of every item to the only match at the end, Find Next that finds nothing and
// comes back to where it started, one step of Find Next among many matches, and Replace All of a
// word held by every tenth item, with its undo; and what the marks cost the drawing of one field.
#include "controller_bench_support.h"

#include "../tests/controller/find_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace ziv;
using namespace ziv::test;

namespace {

using bench::secondsSince;

// Items "p<i>" under the root with 99 children each, every text "item <n> of the outline"; the
// items whose number is a multiple of `every` say "apple" too (none when every is 0). The top
// item holds the comment field, so Replace All walks texts and comments.
struct FindBenchFixture : ControllerFixture {
    FakeFindServices services;
    explicit FindBenchFixture(int count, int every)
    {
        owner.find = &services;
        root->setObjectDirectly(AttributedString::create(), KeyValue, FieldComment);
        bench::addNamedParentsWithChildren(*this, count / 100, 99);
        int n = 0;
        for (OutlineItem* item : document->outline().items()) {
            if (item == root)
                continue;
            const bool apple = every > 0 && n % every == 0;
            const QString text = apple ? QStringLiteral("item %1 of the apple outline").arg(n)
                                       : QStringLiteral("item %1 of the outline").arg(n);
            item->setObjectDirectly(AttributedString::create(text), KeyValue, FieldText);
            ++n;
        }
        relayout();
    }
    ControllerItem* firstItem() const { return static_cast<ControllerItem*>(root->child()); }
    ControllerItem* lastItem() const
    {
        return static_cast<ControllerItem*>(document->outline().items().back());
    }
};

void BM_FindNextWalkingEveryItem(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        FindBenchFixture f(int(state.range(0)), 0);
        f.lastItem()->setObjectDirectly(
            AttributedString::create(QStringLiteral("the only apple")), KeyValue, FieldText);
        f.userEvent([&] { f.controller->focusItemFieldHilightRange(f.firstItem(), FieldText, {0, 0}); });
        f.controller->resetCurrentFindTarget();
        const int count = f.document->outline().count();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        f.userEvent([&] { f.controller->findStringForward(findOptions({.find = QStringLiteral("apple")})); });
        const double seconds = secondsSince(start);
        state.PauseTiming();
        const bool found = f.owner.editor.editing == f.lastItem();
        // A string found nowhere: a new run from the first item walks every field once and comes
        // back to it.
        f.userEvent([&] { f.controller->focusItemFieldHilightRange(f.firstItem(), FieldText, {0, 0}); });
        f.controller->resetCurrentFindTarget();
        const auto again = std::chrono::steady_clock::now();
        f.userEvent([&] { f.controller->findStringForward(findOptions({.find = QStringLiteral("zebra")})); });
        const double notFoundSeconds = secondsSince(again);
        state.counters["items"] = count;
        std::printf("find next to the last of %d items: %.3f s (%s); not found: %.3f s (%s)\n", count,
            seconds, found ? "found" : "MISSED", notFoundSeconds,
            f.services.flashed.value(0).toUtf8().constData());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FindNextWalkingEveryItem)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same walk over the displayed items only.
void BM_FindNextWalkingEveryDisplayedItem(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        FindBenchFixture f(int(state.range(0)), 0);
        f.userEvent([&] { f.controller->focusItemFieldHilightRange(f.firstItem(), FieldText, {0, 0}); });
        f.controller->resetCurrentFindTarget();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        f.userEvent([&] {
            f.controller->findStringForward(
                findOptions({.find = QStringLiteral("zebra"), .displayedOnly = true}));
        });
        const double seconds = secondsSince(start);
        state.PauseTiming();
        std::printf("find next over %zu displayed items, not found: %.3f s (%s)\n",
            f.controller->displayedItemsArray().size(), seconds,
            f.services.flashed.value(0).toUtf8().constData());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FindNextWalkingEveryDisplayedItem)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FindNextAmongManyMatches(benchmark::State& state)
{
    FindBenchFixture f(int(state.range(0)), 10);
    f.userEvent([&] { f.controller->focusItemFieldHilightRange(f.firstItem(), FieldText, {0, 0}); });
    f.controller->resetCurrentFindTarget();
    const Ref<Dictionary> options = findOptions({.find = QStringLiteral("apple")});
    for (auto _ : state)
        f.userEvent([&] { f.controller->findStringForward(options); });
    state.counters["items"] = f.document->outline().count();
}
BENCHMARK(BM_FindNextAmongManyMatches)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ReplaceAll(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        FindBenchFixture f(int(state.range(0)), 10);
        const int count = f.document->outline().count();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        f.userEvent([&] {
            f.controller->replaceAll(
                findOptions({.find = QStringLiteral("apple"), .replace = QStringLiteral("plum")}));
        });
        const double seconds = secondsSince(start);
        state.PauseTiming();
        const auto undoStart = std::chrono::steady_clock::now();
        f.userEvent([&] { f.owner.undo.undo(); });
        const double undoSeconds = secondsSince(undoStart);
        state.counters["items"] = count;
        std::printf("replace all over %d items: %s, %.3f s; undo %.3f s\n", count,
            f.services.flashed.value(0).toUtf8().constData(), seconds, undoSeconds);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReplaceAll)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// What drawing one field costs the marks: a plain two-line text with nothing to find (every
// normal paint), and the same with a find string shown by the panel (two matches).
void runMarks(benchmark::State& state, const QString& find)
{
    FindBenchFixture f(100, 0);
    f.services.panelShown = true;
    f.services.find = find;
    const Ref<AttributedString> text = AttributedString::create(
        QStringLiteral("Item 12 with a first line of words\nand a second line of words"));
    ControllerItem* item = f.firstItem();
    int marks = 0;
    for (auto _ : state) {
        TemporaryTextMarks drawn;
        f.controller->addAttributesToDrawAttributedString(
            text.get(), item, FieldText, drawn, {0, text->length()});
        marks = int(drawn.marks().size());
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["marks"] = marks;
}

void BM_MarksOfAFieldWithNothingToFind(benchmark::State& state)
{
    runMarks(state, QString());
}
BENCHMARK(BM_MarksOfAFieldWithNothingToFind)->Unit(benchmark::kNanosecond);

void BM_MarksOfAFieldWithTwoMatches(benchmark::State& state)
{
    runMarks(state, QStringLiteral("words"));
}
BENCHMARK(BM_MarksOfAFieldWithTwoMatches)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv)
{
    return ziv::bench::runOffscreen(argc, argv);
}
