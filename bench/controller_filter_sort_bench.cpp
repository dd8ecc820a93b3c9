// Filtering and sorting as user commands at scale, over the fakes of the controller's tests:
// a document filter by a word and by a date condition over 100,000 items (the command re-applies
// every item), sorting 100,000 children of one parent and a 100,000-item tree by their text.
#include "bench_support.h"
#include "../tests/controller/styling_fixture.h"

#include "stylesheet/FilterKeys.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdio>

using namespace ziv;
using namespace ziv::test;

namespace {

// The remainders by 9 in buildOutline must match the length of this list. "pineapple" also
// contains the letters of "apple", so with two words per text about 32 in 81 texts hold them, not
// 17 in 81.
const char* const Words[] = {"apple", "pie", "cat", "window", "sat", "pineapple", "note", "pear", "fig"};

// `parents` items under the root, each with `children` children, texts of two words and a
// number, dates in a date column scattered over a year; compiled, applied, laid out.
void buildOutline(StylingFixture& f, int parents, int children)
{
    Outline& outline = f.document->outline();
    // The column has to exist before the first item is stamped, since the stamps store their dates
    // under its identifier. In a fresh fixture it is taken as the first custom column.
    f.controller->addColumn(2); // a date column
    const QString dateColumn = f.controller->customColumnIdentifiers().first();
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    int n = 0;
    // Gives an item its text and date, both derived from its running number n. For n = 1 the key
    // is 2654435761 % 1000003 = 427799, so the text is "cat sat 427799" and the date lies 427799 %
    // 8760 = 7319 hours after the start. As 1000003 is prime, keys do not repeat below that many
    // items, and no two texts are equal. The 64-bit cast keeps the product from wrapping.
    auto stamp = [&](ControllerItem* item) {
        // Scrambled so that sorting has work to do.
        const int key = int((std::uint64_t(n) * 2654435761u) % 1000003u);
        const QString text
            = QStringLiteral("%1 %2 %3")
                  .arg(QString::fromLatin1(Words[key % 9]), QString::fromLatin1(Words[(key / 9) % 9]))
                  .arg(key);
        item->setObjectDirectly(AttributedString::create(text), KeyValue, FieldText);
        item->setObjectDirectly(Value::date(start.addSecs(3600LL * (key % 8760))), KeyValue, dateColumn);
        ++n;
    };
    for (int p = 0; p < parents; ++p) {
        ControllerItem* parent = f.make("p" + std::to_string(p));
        stamp(parent);
        // Appends below the last sibling, or as the first child when there is none yet, so the
        // tree keeps the order of creation. The outline is told of the item only once it has its
        // place.
        if (OutlineItem* last = f.root->bottomChild())
            last->insertLowerItem(parent);
        else
            f.root->insertChildItem(parent);
        outline.addItem(parent, false, true);
        for (int c = 0; c < children; ++c) {
            ControllerItem* child = f.make("p" + std::to_string(p) + "c" + std::to_string(c));
            stamp(child);
            if (OutlineItem* last = parent->bottomChild())
                last->insertLowerItem(child);
            else
                parent->insertChildItem(child);
            outline.addItem(child, false, true);
        }
    }
    // Settled once for the whole tree instead of once per item.
    f.settle();
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Wraps a single rule in the nested form the filter command takes: an array of filters, each a
// dictionary with a title, an array of rules and a version. Callers pick this filter by index 0.
Ref<Array> oneFilter(const QString& type, const QString& condition, const Value& value)
{
    Ref<Array> rules = Array::create();
    rules->addObject(Dictionary::create(
        {{FilterRuleType, type}, {FilterRuleCondition, condition}, {FilterRuleValue, value}}));
    Ref<Dictionary> filter = Dictionary::create();
    filter->setObject(QStringLiteral("bench"), FilterTitle);
    filter->setObject(rules, FilterRules);
    filter->setObject(2.0, FilterVersion);
    Ref<Array> filters = Array::create();
    filters->addObject(filter);
    return filters;
}

// Each iteration builds its own outline with the timer paused, so the command always starts from
// an unfiltered document. The printed seconds cover the command alone, and the undo is timed by
// its own clock while the benchmark's timer stands still.
void runDocumentFilter(benchmark::State& state, const Ref<Array>& filters, const char* label)
{
    for (auto _ : state) {
        state.PauseTiming();
        StylingFixture f;
        buildOutline(f, int(state.range(0)) / 100, 99);
        const int count = f.document->outline().count();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        f.userEvent([&] { f.controller->selectFilterForDocument(filters, 0); });
        const double seconds = secondsSince(start);
        state.PauseTiming();
        // Must be counted before the undo below, which takes the filter off again.
        int hidden = 0;
        for (OutlineItem* item : f.document->outline().items())
            hidden += static_cast<ControllerItem*>(item)->shouldBeHiddenByFilter() ? 1 : 0;
        const auto undoStart = std::chrono::steady_clock::now();
        f.userEvent([&] { f.owner.undo.undo(); });
        const double undoSeconds = secondsSince(undoStart);
        state.counters["items"] = count;
        state.counters["hidden"] = hidden;
        std::printf("filter by %s: %d items, %d hidden, %.3f s; undo %.3f s\n", label, count, hidden, seconds,
            undoSeconds);
        state.ResumeTiming();
    }
}

void BM_FilterDocumentByWord(benchmark::State& state)
{
    runDocumentFilter(state, oneFilter(TypeText, ConditionContains, QStringLiteral("apple")), "a word");
}
BENCHMARK(BM_FilterDocumentByWord)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FilterDocumentByDate(benchmark::State& state)
{
    // July 1 is 182 days, or 4,368 hours, after the first possible date, and the dates spread over
    // 8,760 hours, so the condition splits the items roughly in half.
    runDocumentFilter(state,
        oneFilter(TypeDate, ConditionGreater, Value::date(QDateTime(QDate(2024, 7, 1), QTime(0, 0)))),
        "a date condition");
}
BENCHMARK(BM_FilterDocumentByDate)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

Ref<Array> textRule()
{
    Ref<Dictionary> rule = Dictionary::create();
    rule->setObject(FieldText, QStringLiteral("field"));
    rule->setObject(QStringLiteral("text"), QStringLiteral("type"));
    rule->setObject(QStringLiteral("ascending"), QStringLiteral("order"));
    Ref<Array> rules = Array::create();
    rules->addObject(rule);
    return rules;
}

// Like runDocumentFilter, this builds a fresh, scrambled outline with the timer paused for each
// iteration; an outline already in order would give the sort different work.
void runSort(benchmark::State& state, int parents, int children, const char* label)
{
    for (auto _ : state) {
        state.PauseTiming();
        StylingFixture f;
        buildOutline(f, parents, children);
        const int count = f.document->outline().count();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        bool sorted = false;
        // The result comes out through the captured variable, because the command runs inside the
        // lambda given to userEvent.
        f.userEvent([&] { sorted = f.controller->sortChildrenOfSelectedItems(1, textRule(), false); });
        const double seconds = secondsSince(start);
        state.PauseTiming();
        // A command that sorted nothing would return quickly and look like a good time, so the run
        // is reported as an error instead.
        if (!sorted)
            state.SkipWithError("nothing was sorted");
        const auto undoStart = std::chrono::steady_clock::now();
        f.userEvent([&] { f.owner.undo.undo(); });
        const double undoSeconds = secondsSince(undoStart);
        f.relayout();
        state.counters["items"] = count;
        std::printf("sort %s: %d items, %.3f s; undo %.3f s\n", label, count, seconds, undoSeconds);
        state.ResumeTiming();
    }
}

// Nothing selected and no cursor: every item with two or more children is sorted.
void BM_SortChildrenOfOneParent(benchmark::State& state)
{
    // The root has a single child here, so only p0 has anything to sort. The label is fixed text
    // and has to be changed together with Arg.
    runSort(state, 1, int(state.range(0)), "100,000 children of one parent by text");
}
BENCHMARK(BM_SortChildrenOfOneParent)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SortTree(benchmark::State& state)
{
    // 100,000 / 100 gives the 1,000 parents named in the label; with 99 children each, many short
    // lists are sorted instead of one long one.
    runSort(state, int(state.range(0)) / 100, 99, "a tree (1,000 parents of 99) by text");
}
BENCHMARK(BM_SortTree)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return ziv::bench::runOffscreen(argc, argv);
}
