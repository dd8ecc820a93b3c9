// Measuring and laying out outline rows: 100,000 items of two-line rich text in three columns
// (the outline column and two text columns), a full pass, a pass after 1,000 items changed, the
// first screen of a fresh outline, and the bytes the cells keep per item.
// The outline and its stand-in view are the cell tests' fixtures.
#include "bench_support.h"

#include "../tests/views/cell_test_support.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <chrono>

using namespace ziv;
using namespace ziv::test;

namespace {

const QString Column1 = QStringLiteral("column_1");
const QString Column2 = QStringLiteral("column_2");

Ref<AttributedString> richText(int n)
{
    Ref<AttributedString> t
        = text(QStringLiteral("Item %1 with a first line of words\nand a second line").arg(n));
    t->addAttribute(
        FontAttributeName, Value(Font::fontWithName(QStringLiteral("DejaVu Sans Bold"), 12)), {0, 4});
    return t;
}

// 1,000 parents of 99 children each.
std::unique_ptr<CellTree> makeOutline(int count)
{
    auto tree = std::make_unique<CellTree>();
    const Ref<Dictionary> sheet = handled(); // rows with handles, as the default stylesheets give
    std::string parent;
    for (int i = 0; i < count; ++i) {
        const std::string name = std::to_string(i);
        OutlineCellItem* item
            = (i % 100 == 0) ? tree->child("root", name, sheet) : tree->child(parent, name, sheet);
        if (i % 100 == 0)
            parent = name;
        item->setObject(richText(i), KeyValue, FieldText);
        item->setObject(text(QStringLiteral("value %1").arg(i)), KeyValue, Column1);
        item->setObject(text(QStringLiteral("%1 more").arg(i * 7)), KeyValue, Column2);
    }
    return tree;
}

void measureColumns(CellTree& tree)
{
    for (OutlineCellItem* item : tree.displayed()) {
        item->outlineCell()->sizeOfField(Column1, 120, nullptr);
        item->outlineCell()->sizeOfField(Column2, 120, nullptr);
    }
}

size_t bytesPerItem(CellTree& tree)
{
    size_t bytes = 0;
    const std::vector<OutlineCellItem*> items = tree.displayed();
    for (OutlineCellItem* item : items) {
        const OutlineViewItemCell* cell = item->outlineCell();
        bytes += sizeof(OutlineViewItemCell);
        bytes += cell->workingDictionary().capacity() * sizeof(FieldMeasurements::value_type);
        bytes += cell->lineFragmentsArray().capacity() * sizeof(LineFragment);
    }
    return items.empty() ? 0 : bytes / items.size();
}

void BM_LayoutPasses(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::unique_ptr<CellTree> tree = makeOutline(count);
    using Clock = std::chrono::steady_clock;
    auto seconds
        = [](Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); };
    for (auto _ : state) {
        int before = OutlineViewItemCell::measurementCount();
        auto start = Clock::now();
        tree->layout(400);
        measureColumns(*tree);
        state.counters["full_pass_s"] = seconds(start);
        state.counters["full_pass_measurements"] = OutlineViewItemCell::measurementCount() - before;

        // 1,000 items get new texts; the pass answers the rest from the records.
        const std::vector<OutlineCellItem*> items = tree->displayed();
        for (int i = 0; i < 1000 && i < int(items.size()); ++i)
            items[size_t(i) * items.size() / 1000]->setObject(richText(-i), KeyValue, FieldText);
        before = OutlineViewItemCell::measurementCount();
        start = Clock::now();
        tree->layout(400);
        measureColumns(*tree);
        state.counters["changed_pass_s"] = seconds(start);
        state.counters["changed_pass_measurements"] = OutlineViewItemCell::measurementCount() - before;
    }
    state.counters["cell_bytes_per_item"] = double(bytesPerItem(*tree));
    state.counters["items"] = count;
}

// A fresh outline's first screen: the horizontal pass over every item (no text measured) and
// 60 rows measured.
void BM_FirstScreen(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::unique_ptr<CellTree> tree = makeOutline(count);
    for (auto _ : state) {
        tree->root->outlineCell()->recursiveUpdateCheckboxSizeWithItem(tree->root);
        tree->root->outlineCell()->recursiveUpdateMinOffsetsToCalculateLayout(tree->root);
        const std::vector<OutlineCellItem*> items = tree->displayed();
        double y = 0;
        for (size_t i = 0; i < 60 && i < items.size(); ++i) {
            const QSizeF size = items[i]->outlineCell()->layoutOutlineCellWithWidth(
                400, nullptr, false, items[0], tree->root);
            items[i]->outlineCell()->setItemFrame(QRectF(0, y, 400, size.height()));
            y += size.height();
            items[i]->outlineCell()->sizeOfField(Column1, 120, nullptr);
            items[i]->outlineCell()->sizeOfField(Column2, 120, nullptr);
        }
    }
    state.counters["items"] = count;
}

// One screen of 60 rows in three columns painted into a picture, then the same screen scrolled by
// one row (painted whole again, as an expose of the full view would).
void BM_PaintScreen(benchmark::State& state)
{
    std::unique_ptr<CellTree> tree = makeOutline(1000);
    tree->layout(400);
    measureColumns(*tree);
    const std::vector<OutlineCellItem*> items = tree->displayed();
    QImage image(400 + 2 * 120, 60 * 40, QImage::Format_ARGB32_Premultiplied);
    auto paint = [&](size_t first) {
        image.fill(Qt::white);
        QPainter painter(&image);
        const double top = items[first]->outlineCell()->itemFrame().y();
        painter.translate(0, -top);
        for (size_t i = first; i < first + 60 && i < items.size(); ++i) {
            OutlineViewItemCell* cell = items[i]->outlineCell();
            const QPointF origin(0, cell->itemFrame().y());
            cell->drawOutlineCellBgAt(painter, origin, false);
            cell->drawOutlineCellAt(painter, origin, false);
            for (int c = 0; c < 2; ++c) {
                const QString field = c == 0 ? Column1 : Column2;
                cell->drawField(painter, field,
                    QRectF(400 + c * 120, origin.y() + cell->spaceBefore(), 120, cell->itemFrame().height()),
                    false);
            }
        }
    };
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto start = Clock::now();
        paint(0);
        state.counters["screen_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        start = Clock::now();
        paint(1);
        state.counters["scrolled_ms"]
            = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    state.counters["rows"] = 60;
}

} // namespace

BENCHMARK(BM_PaintScreen)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutPasses)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstScreen)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ziv::bench::runOffscreen(argc, argv);
}
