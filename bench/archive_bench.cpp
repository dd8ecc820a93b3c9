// Archiving and unarchiving a value graph shaped like the items of a 100,000-item outline: each
// item a dictionary of about ten field dictionaries holding short strings and numbers.
#include "platform/values/Archiver.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <benchmark/benchmark.h>

using namespace ziv;

namespace {

constexpr int ItemCount = 100000;

struct Graph {
    Value root;
    // Counted by hand while the graph is built, as the basis of the values/s figures. An item adds
    // 32: ten field dictionaries with two entries each make 30, the item dictionary and its unique
    // id 2. That gives 3,200,000 for 100,000 items; keys and the root dictionary are left out.
    std::int64_t values = 0;
};

// Built on the first call and kept for the life of the process, so the benchmarks share one graph
// and must leave it unchanged. They fetch it before their timing loops, which keeps the building
// out of the measured time.
const Graph& outlineGraph()
{
    static const Graph graph = [] {
        Graph g;
        Ref<Dictionary> items = Dictionary::create();
        static const char* fields[] = {"_field_item", "_field_text", "_field_comment", "_field_label",
            "_column_creation_date", "_column_modification_date", "_column_level", "_column_serial_number",
            "_column_character_count", "_column_word_count"};
        for (int i = 0; i < ItemCount; ++i) {
            Ref<Dictionary> item = Dictionary::create();
            for (const char* field : fields) {
                Ref<Dictionary> f = Dictionary::create();
                f->setObject(QStringLiteral("item %1 of %2").arg(i).arg(field), "value");
                f->setObject(i % 7, "count");
                item->setObject(f, QString::fromLatin1(field));
                g.values += 3;
            }
            // This has to follow the field loop, which stores the dictionary the id goes into.
            // 0x1000000000 is 2^36, so the ids need more than 32 bits; the same number in decimal
            // is the item's key in the root, "68719476736" for item 0.
            item->dictionaryForKey("_field_item")
                ->setObject(Value::unsignedInteger(0x1000000000ull + i), "unique id");
            items->setObject(item, QString::number(0x1000000000ull + i));
            g.values += 2;
        }
        g.root = Value(items);
        return g;
    }();
    return graph;
}

// The first pass of each operation in a fresh process pays for new pages from the system; it is
// reported on its own because opening a document in a new process is exactly that case.
void BM_FirstPass(benchmark::State& state)
{
    const Graph& g = outlineGraph();
    for (auto _ : state) {
        QByteArray data = archivedDataWithRootObject(g.root);
        Value v = unarchiveObjectWithData(data);
        benchmark::DoNotOptimize(v.type());
    }
    state.counters["values"] = double(g.values);
}
// Benchmarks run in the order they are registered, so this one has to stay first to meet a fresh
// process, and the single iteration keeps warmed-up passes out of its figure.
BENCHMARK(BM_FirstPass)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Archive(benchmark::State& state)
{
    const Graph& g = outlineGraph();
    qsizetype bytes = 0;
    for (auto _ : state) {
        QByteArray data = archivedDataWithRootObject(g.root);
        bytes = data.size();
        benchmark::DoNotOptimize(data.data());
    }
    // The counter is multiplied by the iterations and divided by the measured time: 10 iterations
    // in 4 s would give 3,200,000 * 10 / 4 = 8,000,000 values/s.
    state.counters["values/s"]
        = benchmark::Counter(double(g.values), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB/s"]
        = benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["archive MB"] = double(bytes) / 1e6;
    state.counters["values"] = double(g.values);
}
BENCHMARK(BM_Archive)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Unarchive(benchmark::State& state)
{
    const Graph& g = outlineGraph();
    // Archived once, ahead of the loop, so that only the reading is timed.
    QByteArray data = archivedDataWithRootObject(g.root);
    for (auto _ : state) {
        Value v = unarchiveObjectWithData(data);
        benchmark::DoNotOptimize(v.type());
    }
    state.counters["values/s"]
        = benchmark::Counter(double(g.values), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB/s"]
        = benchmark::Counter(double(data.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Unarchive)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DeepCopy(benchmark::State& state)
{
    const Graph& g = outlineGraph();
    for (auto _ : state) {
        Value v = g.root.deepCopy();
        benchmark::DoNotOptimize(v.type());
    }
    state.counters["values/s"]
        = benchmark::Counter(double(g.values), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DeepCopy)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
