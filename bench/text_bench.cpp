// Attributes over a large text, and the difference of two field-sized texts.
#include "bench_support.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "toolbox/TextDifference.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <random>

using namespace ziv;

namespace {

// Times two text operations on generated input: setting, enumerating and looking up attributes
// over a long string, and computing the difference between a text and an edited copy. Fixed seeds
// make the texts and the edits the same on each run, so timings can be compared.
QString words(qsizetype length, unsigned seed)
{
    std::mt19937 random(seed);
    QString s;
    s.reserve(length);
    while (s.size() < length)
        s += (random() % 7 == 0) ? QChar(u' ') : QChar(char16_t(u'a' + random() % 26));
    return s;
}

// 1 MB of UTF-16 text; every 64 units a run gets a colour and every 256 a font.
void BM_ApplyAndReadAttributes(benchmark::State& state)
{
    const qsizetype length = 512 * 1024;
    const QString text = words(length, 1);
    const auto red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    const auto font = Font::fontWithFamilyFace(QStringLiteral("DejaVu Sans"), QStringLiteral("Bold"), 12);
    qsizetype runs = 0;
    for (auto _ : state) {
        // A fresh string for each pass, so attributes from the pass before do not pile up;
        // creating it is part of the time.
        auto s = AttributedString::create(text);
        for (qsizetype i = 0; i < length; i += 64)
            s->addAttribute(ForegroundColorAttributeName, Value(red), {i, 32});
        // The font covers units 16 to 143 of each 256 and so cuts across the coloured stretches,
        // splitting each block into ten stretches of differing attributes.
        for (qsizetype i = 0; i < length; i += 256)
            s->addAttribute(FontAttributeName, Value(font), {i + 16, 128});
        qsizetype seen = 0;
        s->enumerateAttributes({0, length}, [&](const Ref<Dictionary>&, Range, bool*) { ++seen; });
        // 97 shares no factor with 256, so the lookups drift through all positions of the pattern
        // instead of hitting the same ones.
        for (qsizetype i = 0; i < length; i += 97)
            benchmark::DoNotOptimize(s->attributeAtIndex(FontAttributeName, i));
        runs = seen;
    }
    state.counters["runs"] = double(runs);
    state.counters["bytes"] = double(length * 2);
}
BENCHMARK(BM_ApplyAndReadAttributes)->Unit(benchmark::kMillisecond);

void BM_TextDifference(benchmark::State& state)
{
    const QString a = words(10000, 2);
    QString b = a;
    const int edits = int(state.range(0));
    std::mt19937 random(3);
    for (int i = 0; i < edits; ++i) {
        // Stopping 10 short of the end leaves a full 5 units to remove. Even edits remove 5 and
        // odd ones insert 4, so five edits turn 10,000 units into 9,993.
        qsizetype at = qsizetype(random() % (b.size() - 10));
        if (i % 2)
            b.insert(at, QStringLiteral("edit"));
        else
            b.remove(at, 5);
    }
    qsizetype runs = 0;
    for (auto _ : state) {
        auto result = Array::create();
        edit_graph_string(a, b, result);
        runs = result->count();
    }
    state.counters["runs"] = double(runs);
    state.counters["chars"] = double(a.size());
}
BENCHMARK(BM_TextDifference)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return ziv::bench::runOffscreen(argc, argv);
}
