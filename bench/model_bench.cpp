// The outline model at scale: an outline of random shape (depth up to 12) is built, registered,
// walked, every item looked up by pointer, and 10,000 items moved. Prints the time of each step
// per item and the peak memory per item. Also rebuilds, labels and applies the compiled
// stylesheets of 100,000 items.
#include "bench_support.h"
#include "model/AttributedItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/OutlineItem.h"
#include "model/StoredOutlineNodes.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "stylesheet/ItemStylesheets.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>

using namespace ziv;

namespace {

long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// An outline of random shape: each new item becomes the last child of an item on the path to the
// previous one, at most 12 levels deep. `decorate(item, i, hasParent)` adds what a benchmark needs.
template<class T, class Decorate>
std::vector<Ref<T>> randomOutline(int count, std::mt19937& random, Decorate decorate)
{
    std::vector<Ref<T>> items;
    items.reserve(size_t(count));
    std::vector<OutlineItem*> path;
    for (int i = 0; i < count; ++i) {
        Ref<T> item = makeRef<T>();
        item->configureWithDictionary(nullptr);
        if (!path.empty()) {
            const size_t depth
                = std::uniform_int_distribution<size_t>(1, std::min<size_t>(path.size(), 12))(random);
            path.resize(depth);
            OutlineItem* parent = path.back();
            if (OutlineItem* last = parent->bottomChild())
                last->insertLowerItem(item.get());
            else
                parent->insertChildItem(item.get());
        }
        decorate(item.get(), i, !path.empty());
        path.push_back(item.get());
        items.push_back(item);
    }
    return items;
}

void BM_OutlineModel(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        const long peakBefore = peakKilobytes();
        std::mt19937 random(12345);
        auto clock = std::chrono::steady_clock::now();

        // Build: each new item becomes the last child of an item on the path to the previous one.
        std::vector<Ref<OutlineItem>> items
            = randomOutline<OutlineItem>(count, random, [](OutlineItem*, int, bool) {});
        const double build = secondsSince(clock);

        clock = std::chrono::steady_clock::now();
        auto outline = std::make_unique<Outline>();
        outline->setTopItem(items[0].get());
        for (const auto& item : items)
            outline->addItem(item.get(), false, false);
        outline->reconstructSerializedItemsIDs();
        outline->updateLevelTable();
        const double registering = secondsSince(clock);

        clock = std::chrono::steady_clock::now();
        std::vector<OutlineItem*> walked;
        walked.reserve(size_t(count));
        items[0]->recursiveCollectFamilyIDsInArray(walked, items[0].get());
        const double walk = secondsSince(clock);

        clock = std::chrono::steady_clock::now();
        size_t found = 0;
        for (const auto& item : items)
            found += outline->itemWithPointer(item->pointerDictionary()) == item.get();
        const double lookup = secondsSince(clock);

        clock = std::chrono::steady_clock::now();
        int moved = 0;
        std::uniform_int_distribution<int> any(1, count - 1);
        for (int i = 0; i < 10000; ++i) {
            OutlineItem* x = items[size_t(any(random))].get();
            OutlineItem* t = items[size_t(any(random))].get();
            moved
                += (i % 2 ? outline->moveItemAsLowerOf(x, t, true) : outline->moveItemAsChildOf(x, t, true));
        }
        const int listed = outline->count(); // one rebuild of the ordered lists after the moves
        const double moves = secondsSince(clock);

        const long peakAfter = peakKilobytes();
        state.counters["build_ns_per_item"] = build * 1e9 / count;
        state.counters["register_ns_per_item"] = registering * 1e9 / count;
        state.counters["walk_ns_per_item"] = walk * 1e9 / count;
        state.counters["lookup_ns_per_item"] = lookup * 1e9 / count;
        state.counters["move_us_per_move"] = moves * 1e6 / 10000;
        state.counters["peak_bytes_per_item"] = double(peakAfter - peakBefore) * 1024.0 / count;
        std::printf("%d items: build %.3f s, register %.3f s, walk %.3f s, lookup %.3f s (%zu found), "
                    "10000 moves %.3f s (%d moved, %d listed), peak memory +%ld KiB (%.0f bytes per item)\n",
            count, build, registering, walk, lookup, found, moves, moved, listed, peakAfter - peakBefore,
            double(peakAfter - peakBefore) * 1024.0 / count);
        std::fflush(stdout);
        state.PauseTiming();
        outline.reset();
        items.clear();
        state.ResumeTiming();
    }
}

Ref<Dictionary> benchRule(const QString& format, const Value& value, int from, int to)
{
    return Dictionary::create({{QStringLiteral("format"), format}, {KeyValue, value},
        {QStringLiteral("level from"), from}, {QStringLiteral("level to"), to}});
}

// The label walk of the outline view, children by recursion (the depth is at most 13 here).
void labelFamily(StyledItem* first, int number, const QString& prefix)
{
    for (OutlineItem* it = first; it; it = it->lower()) {
        auto* item = static_cast<StyledItem*>(it);
        item->updateLabelingWithNumber(number, prefix);
        if (item->child())
            labelFamily(static_cast<StyledItem*>(item->child()), 0, item->labelString());
        number = item->headingNumber();
    }
}

// Styled outline: the root holds a colour label, a text size and legal numbering for all levels;
// one item in a hundred holds a rule of its own for its children. Rebuilds every item's compiled
// stylesheet (ancestors first), then labels every item twice (the second time nothing changed).
void BM_StylesheetCacheAndLabels(benchmark::State& state)
{
    const int count = int(state.range(0));
    installItemStylesheetService();
    for (auto _ : state) {
        std::mt19937 random(12345);
        auto outline = std::make_unique<Outline>();
        std::vector<Ref<AttributedItem>> items
            = randomOutline<AttributedItem>(count, random, [](AttributedItem* item, int i, bool hasParent) {
                  if (hasParent && i % 100 == 0)
                      item->setObjectDirectly(
                          Array::create({benchRule(QStringLiteral("color-label"), 3, 1, 2)}), KeyStylesheet,
                          FieldItem);
              });
        AttributedItem* root = items[0].get();
        root->setObjectDirectly(
            Array::create({benchRule(QStringLiteral("color-label"), 2, 0, 999)}), KeyStylesheet, FieldItem);
        root->setObjectDirectly(
            Array::create({benchRule(QStringLiteral("font-size"), 13.0, 0, 999)}), KeyStylesheet, FieldText);
        root->setObjectDirectly(Array::create({benchRule(QStringLiteral("list-style-type"), 2, 0, 999)}),
            KeyStylesheet, FieldLabel);
        outline->setTopItem(root);
        for (const auto& item : items)
            outline->addItem(item.get(), false, false);
        outline->reconstructSerializedItemsIDs();

        auto clock = std::chrono::steady_clock::now();
        root->recursiveUpdateStylesheetArrayCacheWithColumns(nullptr, root);
        const double rebuild = secondsSince(clock);

        clock = std::chrono::steady_clock::now();
        labelFamily(root, 0, QString());
        const double label = secondsSince(clock);
        clock = std::chrono::steady_clock::now();
        labelFamily(root, 0, QString());
        const double relabel = secondsSince(clock);

        std::set<const Dictionary*> compiled;
        for (const auto& item : items)
            compiled.insert(item->stylesheetArrayCache().get());
        state.counters["rebuild_us_per_item"] = rebuild * 1e6 / count;
        state.counters["label_us_per_item"] = label * 1e6 / count;
        state.counters["relabel_us_per_item"] = relabel * 1e6 / count;
        std::printf("%d items: caches rebuilt in %.3f s (%zu compiled stylesheets), labelled in %.3f s, "
                    "labelled again unchanged in %.3f s\n",
            count, rebuild, compiled.size(), label, relabel);
        std::fflush(stdout);
        state.PauseTiming();
        outline.reset();
        items.clear();
        state.ResumeTiming();
    }
}

// Rebuilds and applies every item's compiled stylesheet, ancestors first, as opening does; answers
// how many items changed their filtered flag.
int applyAll(AttributedItem* root)
{
    int changed = 0;
    root->walkFamilies(root, true, [&](OutlineItem* item, bool) {
        changed += static_cast<StyledItem*>(item)->applyStylesheetArrayWithColumns(nullptr);
        return OutlineItem::WalkStep::Continue;
    });
    return changed;
}

// Applying compiled stylesheets to an outline whose items each hold a line of text: the root holds
// a colour label, a background, a checkbox, a text size and numbering for all levels; one item in
// a hundred a border for its children. Applied three times: first (every text restyled to the new
// size), again unchanged, and after the root's text size changed (every text restyled again).
void BM_ApplyCompiledStylesheets(benchmark::State& state)
{
    const int count = int(state.range(0));
    installItemStylesheetService();
    const Ref<Dictionary> border = Dictionary::create(
        {{QStringLiteral("top"), Dictionary::create({{QStringLiteral("thickness"), 1.0}})}});
    for (auto _ : state) {
        std::mt19937 random(12345);
        auto outline = std::make_unique<Outline>();
        std::vector<Ref<AttributedItem>> items
            = randomOutline<AttributedItem>(count, random, [&](AttributedItem* item, int i, bool hasParent) {
                  item->setObjectDirectly(
                      AttributedString::create(QStringLiteral("Item number %1 of the outline").arg(i)),
                      KeyValue, FieldText);
                  if (hasParent && i % 100 == 0)
                      item->setObjectDirectly(
                          Array::create({benchRule(QStringLiteral("border"), border, 1, 1)}), KeyStylesheet,
                          FieldItem);
              });
        AttributedItem* root = items[0].get();
        root->setObjectDirectly(Array::create({benchRule(QStringLiteral("color-label"), 2, 0, 999),
                                    benchRule(QStringLiteral("background-color"),
                                        Color::colorWithCalibratedRed(1, 1, 0.8, 1), 0, 999),
                                    benchRule(QStringLiteral("checkbox"), true, 1, 999)}),
            KeyStylesheet, FieldItem);
        root->setObjectDirectly(
            Array::create({benchRule(QStringLiteral("font-size"), 13.0, 0, 999)}), KeyStylesheet, FieldText);
        root->setObjectDirectly(Array::create({benchRule(QStringLiteral("list-style-type"), 2, 0, 999)}),
            KeyStylesheet, FieldLabel);
        outline->setTopItem(root);
        for (const auto& item : items)
            outline->addItem(item.get(), false, false);
        outline->reconstructSerializedItemsIDs();

        auto clock = std::chrono::steady_clock::now();
        applyAll(root);
        const double first = secondsSince(clock);

        clock = std::chrono::steady_clock::now();
        applyAll(root);
        const double unchanged = secondsSince(clock);

        root->setObjectDirectly(
            Array::create({benchRule(QStringLiteral("font-size"), 15.0, 0, 999)}), KeyStylesheet, FieldText);
        clock = std::chrono::steady_clock::now();
        applyAll(root);
        const double resized = secondsSince(clock);

        int restyled = 0;
        for (const auto& item : items) {
            auto text = item->objectForKey(KeyValue, FieldText).as<AttributedString>();
            auto font = text ? text->attributeAtIndex(FontAttributeName, 0).as<Font>() : nullptr;
            restyled += font && font->pointSize() == 15;
        }
        state.counters["apply_first_us_per_item"] = first * 1e6 / count;
        state.counters["apply_unchanged_us_per_item"] = unchanged * 1e6 / count;
        state.counters["apply_resized_us_per_item"] = resized * 1e6 / count;
        std::printf("%d items: rebuilt and applied in %.3f s, again unchanged in %.3f s, after a text size "
                    "change in %.3f s (%d texts at the new size)\n",
            count, first, unchanged, resized, restyled);
        std::fflush(stdout);
        state.PauseTiming();
        outline.reset();
        items.clear();
        state.ResumeTiming();
    }
}

// The two steps of opening that follow the decoding on one thread: the items the decoding made
// are registered, then linked as the stored outline nodes say. Ids are random, as stored ids are.
// The best of five rounds, each on a fresh document.
void BM_RestoreStoredTree(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        // What a saved document stores: each item's dictionary (link ids and level included) by its
        // id text, and the outline nodes.
        Ref<Dictionary> stored;
        Ref<Array> outline;
        {
            std::mt19937_64 random(4242);
            Document written;
            Ref<Dictionary> items = Dictionary::create();
            std::vector<Ref<Array>> path {Array::create()};
            for (int i = 0; i < count; ++i) {
                const std::uint64_t id = random() >> 1;
                const QString key = QString::number(id);
                items->setObject(
                    Dictionary::create({{FieldItem, Dictionary::create({{KeyUniqueId, Value::unsignedInteger(id)}})},
                        {FieldText, Dictionary::create({{KeyValue, key}})}}),
                    key);
                Ref<Dictionary> node = Dictionary::create({{QStringLiteral("ID"), Value::unsignedInteger(id)}});
                Ref<Array> descendants = Array::create();
                node->setObject(descendants, QStringLiteral("descendants"));
                if (i > 0)
                    path.resize(std::uniform_int_distribution<size_t>(2, std::min<size_t>(path.size(), 13))(random));
                path.back()->addObject(node);
                path.push_back(descendants);
            }
            written.itemsFromItemsDictionary(items, nullptr, true);
            written.outlinesFromOutlineArray(path[0]);
            stored = Value(written.outline().itemsDictionary()).deepCopy().toDictionary();
            outline = Array::create(
                {Value(Ref<Object>(StoredOutlineNodes::fromNodeDictionaries(*written.outline().outlineArray())))});
        }
        double bestRegister = 1e9, bestLink = 1e9;
        for (int round = 0; round < 5; ++round) {
            Document document;
            // As the decoding leaves them: items made of their own copies of the dictionaries.
            Ref<Dictionary> items = Dictionary::create();
            stored->forEach([&](const QString& key, const Value& value) {
                items->setObject(Value(Ref<Object>(document.itemFromStoredDictionary(
                                     Value(value).deepCopy().toDictionary()))),
                    key);
            });
            auto clock = std::chrono::steady_clock::now();
            document.itemsFromItemsDictionary(items, nullptr, true);
            bestRegister = std::min(bestRegister, secondsSince(clock));
            clock = std::chrono::steady_clock::now();
            document.outlinesFromOutlineArray(outline);
            bestLink = std::min(bestLink, secondsSince(clock));
            if (document.outline().count() != count || document.outline().modifiedItems()->count() != 0)
                state.SkipWithError("the outline was not read as it was written");
        }
        state.counters["register_ns_per_item"] = bestRegister * 1e9 / count;
        state.counters["link_ns_per_item"] = bestLink * 1e9 / count;
        std::printf("%d stored items: registered in %.3f s, linked in %.3f s (best of 5)\n", count, bestRegister,
            bestLink);
        std::fflush(stdout);
    }
}

} // namespace

BENCHMARK(BM_RestoreStoredTree)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyCompiledStylesheets)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StylesheetCacheAndLabels)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlineModel)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Fonts and the font database need an application object; no window is shown.
int main(int argc, char** argv)
{
    return ziv::bench::runOffscreen(argc, argv);
}
