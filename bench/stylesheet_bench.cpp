// Compiling the stylesheets of a large outline whose items share a few cascades: the document's
// built-in set at the root, a handful of parents with rules of their own, items at eight levels.
#include "bench_support.h"
#include "model/ModelKeys.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "stylesheet/CompiledStylesheet.h"
#include "stylesheet/DefaultStylesheets.h"
#include "stylesheet/StyleSheetManager.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

using namespace ziv;

namespace {

// Times compiling an item's stylesheet from its cascade, an array of entries that each pair a
// stylesheet with a bias and an ID. One benchmark walks many items over four prepared cascades at
// varying levels, the other repeats a single combination. The cascades are built before either
// timed loop starts.
Ref<Dictionary> entry(const Ref<Dictionary>& set, int bias, std::uint64_t id)
{
    return Dictionary::create({{CascadeStylesheet, Value(set)}, {CascadeBias, Value(bias)},
        {CascadeID, Value(id)}, {CascadeSerialNumber, Value(int(id))}});
}

// Four cascades: the root alone, and three parents (at levels 1, 2, 3) with their own rules.
std::vector<Ref<Array>> cascades()
{
    // One root set serves all four cascades.
    Ref<Dictionary> root = defaultStylesheets();
    std::vector<Ref<Array>> result;
    result.push_back(Array::create({Value(entry(root, 0, 1))}));
    for (int parent = 1; parent <= 3; ++parent) {
        auto own
            = Dictionary::create({{FieldItem, Value(Dictionary::create({{EntryField, Value(FieldItem)}}))},
                {FieldText, Value(Dictionary::create({{EntryField, Value(FieldText)}}))}});
        addRuleForIdentifierToStylesheet(defaultRuleWithTypeAndLevels(FormatBorder, 1, 999), FieldItem, own);
        addRuleForIdentifierToStylesheet(
            defaultRuleWithTypeAndLevels(FormatColorLabel, 0, 999), FieldItem, own);
        auto size = defaultRuleWithTypeAndLevels(FormatFontSize, 1, 2);
        // Gives the parents 11, 12 and 13. Set before the rule is added, so it holds whether
        // adding keeps the rule or a copy.
        size->setObject(Value(10.0 + parent), QStringLiteral("value"));
        addRuleForIdentifierToStylesheet(size, FieldText, own);
        addRuleForIdentifierToStylesheet(
            defaultRuleWithTypeAndLevels(FormatFontStyle, 0, 999), FieldText, own);
        // The parent's own entry comes before the root's, and its ID, 101 to 103, stays distinct
        // from the root's 1.
        result.push_back(Array::create({Value(entry(own, parent, 100 + parent)), Value(entry(root, 0, 1))}));
    }
    return result;
}

void BM_CompileItems(benchmark::State& state)
{
    const auto all = cascades();
    const int items = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < items; ++i) {
            const Ref<Array>& cascade = all[size_t(i) % all.size()];
            // For i from 0 to 7 this gives 1, 3, 5, 7, 5, 7, 9, 11, then repeats, because i % 4
            // both picks the cascade and adds to the level.
            const int level = 1 + (i % 8) + int(i % all.size());
            // The flag is true for one item in 50; those i are even, so it meets only cascades 0
            // and 2.
            Ref<Dictionary> compiled = compiledStylesheetForItem(cascade, level, i % 50 == 0, nullptr);
            benchmark::DoNotOptimize(compiled.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * items);
    state.counters["items"] = items;
    state.counters["cascades"] = double(all.size());
}
BENCHMARK(BM_CompileItems)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ComposeOneField(benchmark::State& state)
{
    const auto all = cascades();
    for (auto _ : state) {
        // The same input as item 1 of the larger benchmark: cascade 1, level 1 + 1 + 1 = 3, flag
        // false.
        Ref<Dictionary> compiled = compiledStylesheetForItem(all[1], 3, false, nullptr);
        benchmark::DoNotOptimize(compiled.get());
    }
}
BENCHMARK(BM_ComposeOneField)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return ziv::bench::runOffscreen(argc, argv);
}
