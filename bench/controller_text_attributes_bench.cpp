// A text attribute command on whole selected fields: every item's text field selected, the font
// configurer filled with their texts, the size changed and written back as one undo step, and
// that step undone; over the fakes of the controller's tests.
#include "controller_bench_support.h"

#include "../tests/controller/text_configurer_support.h"

#include "controller/FontConfigurerContents.h"
#include "platform/text/Font.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace ziv;
using namespace ziv::test;

namespace {

// Does the whole setup in its constructor, so a benchmark can build it while the timer is paused.
// The texts are set before the layout, and the selection is made last, over the finished outline.
struct TextBenchFixture : ControllerFixture {
    explicit TextBenchFixture(int count)
    {
        // The count should be a multiple of 100: 10,000 gives 100 parents and 9,900 children, but
        // 250 would give only 200 items.
        bench::addNamedParentsWithChildren(*this, count / 100, 99);
        // Size 12 differs from the 14 the benchmarks set, so the command has something to change
        // in each field.
        const Ref<Dictionary> attributes = Dictionary::create(
            {{FontAttributeName, Font::fontWithName(QStringLiteral("DejaVu Sans"), 12)}});
        Ref<Array> selection = Array::create();
        int n = 0;
        for (OutlineItem* item : document->outline().items()) {
            if (item == root)
                continue;
            item->setObjectDirectly(
                AttributedString::create(QStringLiteral("item %1 of the outline").arg(n++), attributes),
                KeyValue, FieldText);
            selection->addObject(item->pointerDictionaryWithField(FieldText));
        }
        relayout();
        installConfigurer(*this);
        userEvent([&] { controller->setSelectedObjectsWithUndo(selection); });
        // Forgets the selection step, so that whatever can be undone later comes from the size
        // command.
        owner.undo.removeAllActions();
    }
};

void BM_TextSizeOfWholeSelectedFields(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that reset() can destroy the outline while the timer is paused; a
        // plain local would be destroyed at the end of the body, after timing has resumed.
        auto fixture = std::make_unique<TextBenchFixture>(int(state.range(0)));
        TextBenchFixture& f = *fixture;
        state.ResumeTiming();
        f.userEvent([&] { f.controller->setTextSizeWithSize(14); });
        state.PauseTiming();
        // The history was empty before the command, so having nothing to undo means no size was
        // changed. SkipWithError does not leave the body: the cleanup below still runs.
        if (!f.owner.undo.canUndo())
            state.SkipWithError("nothing changed");
        fixture.reset();
        // The library stops the timer itself when the loop ends, so it must be running again by
        // then.
        state.ResumeTiming();
    }
    state.counters["fields"] = double(state.range(0));
}
BENCHMARK(BM_TextSizeOfWholeSelectedFields)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_UndoTextSizeOfWholeSelectedFields(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<TextBenchFixture>(int(state.range(0)));
        TextBenchFixture& f = *fixture;
        // Run while paused: it only provides the step whose undo is timed.
        f.userEvent([&] { f.controller->setTextSizeWithSize(14); });
        state.ResumeTiming();
        f.userEvent([&] { f.owner.undo.undo(); });
        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
    }
    state.counters["fields"] = double(state.range(0));
}
BENCHMARK(BM_UndoTextSizeOfWholeSelectedFields)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Finding the fields of every selected row, as a text command on rows does twice (for the
// menu's state, then for the change), without joining their texts.
void BM_FindFieldsOfSelectedRows(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<TextBenchFixture>(int(state.range(0)));
        TextBenchFixture& f = *fixture;
        Ref<Array> rows = Array::create();
        // A pointer to the serial number column stands for the whole row, unlike the text field
        // pointers the fixture selected.
        for (OutlineItem* item : f.document->outline().items())
            if (item != f.root)
                rows->addObject(item->pointerDictionaryWithField(ColumnSerialNumber));
        f.userEvent([&] { f.controller->setSelectedObjectsWithUndo(rows); });
        state.ResumeTiming();
        size_t placed = 0;
        for (int i = 0; i < 2; ++i)
            placed += fillFontConfigurerContents(*f.controller, false).placed.size();
        state.PauseTiming();
        // One text is expected for each row in each of the two passes: 200,000 for 100,000 rows.
        if (placed != 2 * size_t(state.range(0)))
            state.SkipWithError("not every row's text was found");
        fixture.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(state.range(0));
}
BENCHMARK(BM_FindFieldsOfSelectedRows)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return ziv::bench::runOffscreen(argc, argv);
}
