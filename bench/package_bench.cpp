// Saving and opening a document of 100,000 items: a full save, an incremental save after 100
// edits, and opening the package with both item files; plain and compressed. Prints each time
// and the size of the work.
#include "bench_support.h"
#include "document/OutlinerDocument.h"
#include "model/ModelKeys.h"
#include "model/OutlineItem.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

using namespace ziv;

namespace {

// The steady clock never goes backwards, so a change of the system time during a save cannot
// distort a figure.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Registers a top item and then `count` items below it, so the outline gets one item more than the
// returned vector, which leaves the top item out. The vector holds plain pointers in creation
// order and keeps no item alive; use it only while `owner` exists.
std::vector<OutlineItem*> fill(OutlinerDocument& owner, int count)
{
    Document& document = owner.document();
    Outline& outline = document.outline();
    Ref<OutlineItem> top = document.newItem();
    top->configureWithDictionary(nullptr);
    outline.addItem(top.get(), false, true);
    outline.setTopItem(top.get());
    std::vector<OutlineItem*> items;
    items.reserve(size_t(count));
    OutlineItem* parent = top.get();
    OutlineItem* last = nullptr;
    for (int i = 0; i < count; ++i) {
        Ref<OutlineItem> item = document.newItem();
        item->configureWithDictionary(nullptr);
        item->setObject(
            Value(QStringLiteral("item number %1 with some words of text").arg(i)), KeyValue, FieldText);
        // Groups of 50 siblings under every 50th item, so the tree has depth.
        if (i % 50 == 0 && last) {
            // Items 0 to 49 go under the top item, as `last` is still null at i = 0. At i = 50
            // item 49 becomes the parent of items 50 to 99, then item 99 of the next group, so
            // 100,000 items nest 2,000 levels deep below the top.
            parent = last;
            last = nullptr;
        }
        if (last)
            last->insertLowerItem(item.get());
        else
            parent->insertChildItem(item.get());
        outline.addItem(item.get(), false, true);
        last = item.get();
        items.push_back(item.get());
    }
    outline.reconstructSerializedItemsIDs();
    outline.clearModifiedItemsList();
    return items;
}

void BM_PackageSaveAndOpen(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bool compress = state.range(1) != 0;
    for (auto _ : state) {
        // Declared before the documents, so it is destroyed after them: the folder outlasts both.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.ziv2"));
        OutlinerDocument owner;
        owner.setCopiedDefaults(Dictionary::create());
        std::vector<OutlineItem*> items = fill(owner, count);
        owner.document().setAttribute(Value(compress), kUseCompressionKey);

        auto clock = std::chrono::steady_clock::now();
        owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, nullptr);
        const double full = secondsSince(clock);

        // Spreads the edits evenly: for 100,000 items the step is 1,000, giving indices 0, 1,000
        // up to 99,000. A count below 100 makes the step 0, and every edit would hit item 0.
        for (int i = 0; i < 100; ++i)
            items[size_t(i) * size_t(count / 100)]->setObject(
                Value(QStringLiteral("edited")), KeyValue, FieldText);
        clock = std::chrono::steady_clock::now();
        // Same document and same path as the full save, so this one meets the package already
        // written there.
        owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, nullptr);
        const double incremental = secondsSince(clock);

        clock = std::chrono::steady_clock::now();
        // A separate document does the reading; constructing it is part of the measured time.
        OutlinerDocument reader;
        const bool opened = reader.readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, nullptr);
        const double open = secondsSince(clock);

        qint64 bytes = 0;
        for (const QFileInfo& info : QDir(path).entryInfoList(QDir::Files))
            bytes += info.size();
        std::printf(
            "package %s, %d items: full save %.3f s, incremental save (100 items) %.3f s, open %.3f s "
            "(%s, %d items read), package %.1f MB\n",
            compress ? "compressed" : "plain", count, full, incremental, open, opened ? "ok" : "FAILED",
            reader.document().outline().count(), double(bytes) / 1e6);
        // The benchmark's own time also covers building the outline, so the steps are reported as
        // counters.
        state.counters["full_s"] = full;
        state.counters["incremental_s"] = incremental;
        state.counters["open_s"] = open;
    }
}

} // namespace

// The second argument switches compression: 0 is plain, 1 compressed.
BENCHMARK(BM_PackageSaveAndOpen)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    return ziv::bench::runOffscreen(argc, argv);
}
