// Connections at scale, over the fakes of the controller tests (no window): the anchor check every
// item goes through after a document is read, one connect command and one structure change (which
// prunes) among many connections, and the lane numbering; at two outline sizes and two numbers of
// connections, so that growth shows.
#include "controller_bench_support.h"

#include "controller/ConnectionSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace ziv;
using namespace ziv::test;
using namespace ziv::bench;

namespace {

// Connections between items spread over the outline, one in ten anchored in a run of text.
void addConnections(ControllerFixture& f, int count)
{
    const std::vector<OutlineItem*>& items = f.document->outline().items();
    Ref<Array> requests = Array::create();
    for (int i = 0; i < count; ++i) {
        auto* from = static_cast<ControllerItem*>(items[size_t(1 + (i * 7919) % (items.size() - 1))]);
        auto* to = static_cast<ControllerItem*>(items[size_t(1 + (i * 104729 + 13) % (items.size() - 1))]);
        Ref<Dictionary> source = from->pointerDictionary();
        if (i % 10 == 0) {
            source->setObject(FieldText, PointerField);
            source->setObject(Value::range({0, 1}), connection_keys::SelectedRange);
        }
        requests->addObject(Dictionary::create({{connection_keys::Source, Value(source)},
            {connection_keys::Destination, Value(to->pointerDictionary())},
            {connection_keys::Direction, 1}}));
    }
    f.controller->changeConnectionsWithObjects(requests, nullptr);
}

void BM_Connections(benchmark::State& state)
{
    const int size = int(state.range(0));
    const int connections = int(state.range(1));
    for (auto _ : state) {
        ControllerFixture f;
        buildLaidOutOutline(f, size / 100, 99);
        f.document->outline().reconstructSerializedItemsIDs();
        addConnections(f, connections);

        auto start = std::chrono::steady_clock::now();
        int removed = 0;
        for (OutlineItem* item : f.document->outline().items())
            removed += f.controller->removeInvalidConnectionsFromTextsOfItem(item) ? 1 : 0;
        const double anchors = secondsSince(start);

        start = std::chrono::steady_clock::now();
        f.controller->updateConnectionLineNumber();
        const double lanes = secondsSince(start);

        OutlineItem* middle = f.root->child();
        for (int p = 0; p < size / 200; ++p)
            middle = middle->lower();
        f.userEvent([&] {
            f.controller->setCursoredItemPointer(middle->pointerDictionary(), false);
            f.controller->setSelectedObjectsWithUndo(
                Array::create({Value(middle->child()->pointerDictionary())}));
        });
        start = std::chrono::steady_clock::now();
        f.userEvent([&] { f.controller->connectSelectedObjects(1); });
        const double connect = secondsSince(start);

        // The fake view rebuilds its displayed rows from the whole tree on every change, which
        // the outline view does not: that time is left out.
        double fakeView = 0;
        f.owner.onReconstructDisplayedItems = [&f, &fakeView] {
            const auto begin = std::chrono::steady_clock::now();
            f.relayout();
            fakeView += secondsSince(begin);
        };
        start = std::chrono::steady_clock::now();
        f.userEvent([&] { f.controller->addLower(); });
        const double addItem = secondsSince(start) - fakeView;

        std::printf(
            "outline %6d, %5d connections: anchor check of every item %7.1f ms (%d changed), lanes %7.2f ms, "
            "connect %7.2f ms, add an item (pruning) %7.2f ms\n",
            size, connections, anchors * 1e3, removed, lanes * 1e3, connect * 1e3, addItem * 1e3);
    }
}

} // namespace

BENCHMARK(BM_Connections)
    ->Args({100000, 0})
    ->Args({10000, 100})
    ->Args({100000, 100})
    ->Args({100000, 1000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ziv::bench::runOffscreen(argc, argv);
}
