// Style, column and flag commands at scale, over the fakes of the controller's tests: bolding the
// text of 100,000 selected items and undoing it, adding a column to a 100,000-item outline, and
// checking 10,000 items with the recomputation of their parents' check marks.
#include "controller_bench_support.h"

#include "../tests/controller/styling_fixture.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdio>

using namespace ziv;
using namespace ziv::test;
using namespace ziv::bench;

namespace {

// `parents` items under the root, each with `children` children; compiled, applied, laid out.
void buildOutline(StylingFixture& f, int parents, int children)
{
    addNamedParentsWithChildren(f, parents, children);
    // Styles are in place before any clock starts, so a timed command does not also pay for the
    // first compiling of the sheets.
    f.settle();
}

// Nests two dictionaries the way changeStyleSheetRules is handed them below: the format, level
// range and value sit in a rule under "rule", and the field the rule is for stands beside it under
// PointerField, not inside it. The result is an array of that one request.
Ref<Array> oneRequest(const QString& format, int from, int to, const Value& value, const QString& field)
{
    Ref<Dictionary> rule = Dictionary::create();
    rule->setObject(format, QStringLiteral("format"));
    rule->setObject(from, QStringLiteral("level from"));
    rule->setObject(to, QStringLiteral("level to"));
    rule->setObject(value, QStringLiteral("value"));
    Ref<Dictionary> request = Dictionary::create();
    request->setObject(rule, QStringLiteral("rule"));
    request->setObject(field, PointerField);
    Ref<Array> requests = Array::create();
    requests->addObject(request);
    return requests;
}

// Both times are in seconds, as secondsSince returns them; the callers multiply by 1e3 to print
// milliseconds.
struct BoldTimes {
    double bold = 0;
    double undo = 0;
};

// Selects the fields, bolds them with a rule of their own level, and undoes it, each timed.
BoldTimes boldSelectionThenUndo(StylingFixture& f, const Ref<Array>& selection)
{
    // The order matters: the selection is made first and the history emptied after it, so the undo
    // timed below can take back nothing but the bolding.
    f.controller->setSelectedObjectsWithUndo(selection);
    f.owner.undo.removeAllActions();
    // Gathered before the clock starts, so that finding the selected fields is not counted as part
    // of bolding them.
    Ref<Array> pointers = f.controller->selectedFieldsIncludingCursor();
    BoldTimes times;
    auto start = std::chrono::steady_clock::now();
    f.userEvent([&] {
        // Levels 0 to 0 keep the rule to the level of the items themselves, and the value 1 turns
        // the weight on.
        f.controller->changeStyleSheetRules(
            oneRequest(QStringLiteral("font-weight"), 0, 0, 1, FieldText), pointers, nullptr);
    });
    times.bold = secondsSince(start);
    start = std::chrono::steady_clock::now();
    f.userEvent([&] { f.owner.undo.undo(); });
    times.undo = secondsSince(start);
    return times;
}

void BM_BoldFieldOfSelectedItemsAndUndo(benchmark::State& state)
{
    StylingFixture f;
    // For the argument 100,000 this makes 1,000 parents with 99 children each: 1,000 + 99,000 =
    // 100,000 items besides the root.
    buildOutline(f, int(state.range(0)) / 100, 99);
    Ref<Array> selection = Array::create();
    // The items come from the outline's flat list, which spares a walk down the tree. The root is
    // in that list too and must be passed over, or it would be bolded and counted with the rest.
    for (OutlineItem* item : f.document->outline().items())
        if (item != f.root)
            selection->addObject(item->pointerDictionaryWithField(FieldText));
    const qsizetype count = selection->count();
    for (auto _ : state) {
        // The library's own time for an iteration also covers selecting the items and printing,
        // since the timer is not paused here; the printed figures cover the two events alone.
        const BoldTimes times = boldSelectionThenUndo(f, selection);
        std::printf("bold the text of %lld selected items: %.0f ms; undo: %.0f ms\n", static_cast<long long>(count),
            times.bold * 1e3, times.undo * 1e3);
        // The undone bolding could still be redone; dropping it gives the next iteration an empty
        // history.
        f.owner.undo.removeAllActions();
    }
    state.counters["items"] = double(count);
}

// A few items changed in a large outline: bolding ten parents of 99 children each must cost what
// those families cost, whatever the size of the outline.
void BM_BoldFieldOfTenItemsAndUndo(benchmark::State& state)
{
    StylingFixture f;
    buildOutline(f, int(state.range(0)) / 100, 99);
    Ref<Array> selection = Array::create();
    // Takes parents only, from the top. The smaller argument, 10,000, still makes 100 parents, so
    // both sizes give a selection of ten and their times can be compared.
    for (OutlineItem* parent = f.root->child(); parent && selection->count() < 10; parent = parent->lower())
        selection->addObject(parent->pointerDictionaryWithField(FieldText));
    for (auto _ : state) {
        const BoldTimes times = boldSelectionThenUndo(f, selection);
        auto start = std::chrono::steady_clock::now();
        // This relies on boldSelectionThenUndo ending with its undo and leaving the history alone,
        // so that the bolding is there to be redone.
        f.userEvent([&] { f.owner.undo.redo(); });
        const double redo = secondsSince(start);
        std::printf("bold the text of 10 parents in an outline of %d: %.2f ms; undo: %.2f ms; redo: %.2f ms\n",
            f.document->outline().count(), times.bold * 1e3, times.undo * 1e3, redo * 1e3);
        // Untimed: takes the redone bolding back so that the next iteration starts from plain
        // text. It has to come before the history is emptied.
        f.userEvent([&] { f.owner.undo.undo(); });
        f.owner.undo.removeAllActions();
    }
}

void BM_AddColumn(benchmark::State& state)
{
    StylingFixture f;
    buildOutline(f, int(state.range(0)) / 100, 99);
    const int count = f.document->outline().count();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        f.userEvent([&] { f.controller->addColumn(3); });
        const double add = secondsSince(start);
        start = std::chrono::steady_clock::now();
        // Besides being measured, the undo removes the column, so the second iteration adds to the
        // same set of columns as the first.
        f.userEvent([&] { f.owner.undo.undo(); });
        const double undo = secondsSince(start);
        std::printf("add a number column to %d items: %.0f ms; undo: %.0f ms\n", count, add * 1e3, undo * 1e3);
        f.owner.undo.removeAllActions();
    }
    state.counters["items"] = count;
}

void BM_CheckItemsWithParents(benchmark::State& state)
{
    StylingFixture f;
    // The outline keeps this size whatever the argument is, which here sets how many items are
    // checked.
    buildOutline(f, 1000, 99);
    // Checkboxes are shown, and the changed style sheet settled, before the clock starts, so the
    // timed event is left with the checking itself.
    f.userEvent([&] { f.controller->applyStyleSheetToShowCheckbox(); });
    f.settle();
    // Every child of the first parents: each parent becomes checked by the parent rule.
    const int checks = int(state.range(0));
    Ref<Array> pointers = Array::create();
    // Both loops stop at the wanted count. For 10,000 that is 101 whole families (101 * 99 = 9,999
    // children) and one child of the 102nd parent. The parents are never put in the list
    // themselves.
    for (OutlineItem* parent = f.root->child(); parent && pointers->count() < checks; parent = parent->lower())
        for (OutlineItem* child = parent->child(); child && pointers->count() < checks; child = child->lower())
            pointers->addObject(child->pointerDictionary());
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        f.userEvent([&] { f.controller->setCheckedPointers(true, pointers); });
        const double check = secondsSince(start);
        start = std::chrono::steady_clock::now();
        f.userEvent([&] { f.owner.undo.undo(); });
        const double undo = secondsSince(start);
        std::printf("check %lld items (parents recomputed) in an outline of %d: %.0f ms; undo: %.0f ms\n",
            static_cast<long long>(pointers->count()), f.document->outline().count(), check * 1e3, undo * 1e3);
        f.owner.undo.removeAllActions();
    }
    // Reports the pointers collected, not the argument, so the figure stays true if the outline
    // has fewer children than asked for.
    state.counters["checks"] = double(pointers->count());
}

} // namespace

BENCHMARK(BM_BoldFieldOfSelectedItemsAndUndo)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond);
// Two outline sizes for the same ten parents: times that rise from the first to the second show a
// cost that depends on the outline.
BENCHMARK(BM_BoldFieldOfTenItemsAndUndo)->Arg(10000)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddColumn)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckItemsWithParents)->Arg(10000)->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ziv::bench::runOffscreen(argc, argv);
}
