// Exporting and importing an outline of 100,000 items: the OPML, plain-text, HTML and fixed-width
// writers on a prepared export request, the readers on the files they wrote, and the rebuilding of a new
// document from the OPML import result. Each benchmark prints the size of the work.
#include "bench_support.h"

#include "Plugins_non_bundled/DocumentImportExportBase.h"
#include "Plugins_non_bundled/FileExport/HTML/DocumentExportHtml.h"
#include "Plugins_non_bundled/FileExport/HTML_Styled/DocumentExportHtmlStyled.h"
#include "Plugins_non_bundled/FileExport/OPML/DocumentExportOpml.h"
#include "Plugins_non_bundled/FileExport/Text/DocumentExportText.h"
#include "Plugins_non_bundled/FileExport/Text_Columns/DocumentExportTextColumn.h"
#include "Plugins_non_bundled/FileImport/OPML/DocumentImportOpml.h"
#include "Plugins_non_bundled/FileImport/Text/DocumentImportText.h"
#include "document/OutlinerDocument.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/text/AttributedString.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace ziv;

// The count includes the root. It bounds the building loops and is also what the checks on the
// imports and the rebuilt document compare with, so changing it here changes both sides.
constexpr int kItems = 100000;

// A root with 1,000 children of 99 grandchildren each (and one more): texts, every tenth item
// with a comment, every seventh checked, a user column.
struct Request {
    // Flat map from an item's id, written as a decimal string, to the dictionary of its fields.
    // The nesting is held apart from it, in the outline array.
    Ref<Dictionary> items = Dictionary::create();
    // Holds one node, the root. A node carries an ID and, if it has children, an array of further
    // nodes under "descendants".
    Ref<Array> outline = Array::create();
    Ref<Dictionary> attributes = Dictionary::create();

    Request()
    {
        // The root takes id 1. With 100,000 items, 999 full groups of 100 take ids 2 to 99,901,
        // and the last parent, 99,902, gets the remaining 98 children up to id 100,000.
        std::uint64_t next = 1;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Takes the next id, files the item's fields in the flat map and returns a new node
        // holding only the ID. The caller hangs the descendants on that node, so the order of
        // calls decides the ids: a parent is numbered before its children.
        auto make = [&](int level) {
            const std::uint64_t id = next++;
            Ref<Dictionary> item = Dictionary::create();
            // Puts the field first, as the calls below read better that way; setObject takes
            // value, key, field and item.
            auto set = [&item](const QString& field, const QString& key, const Value& value) {
                DocumentImportExportBase::setObject(value, key, field, item);
            };
            // The ampersand and angle brackets have to be escaped in markup, so every item gives
            // the OPML and HTML writers that work too.
            const QString text = QStringLiteral("Item %1 with some words & a <mark>").arg(id);
            set(FieldItem, KeyUniqueId, Value::unsignedInteger(id));
            set(FieldItem, QStringLiteral("expand"), level < 2);
            if (id % 7 == 0)
                set(FieldItem, KeyCheck, true);
            set(FieldText, KeyValue, Value(AttributedString::create(text)));
            set(FieldText, QStringLiteral("description"), Value(AttributedString::create(text)));
            // Ids 10, 20 and so on. Id 70 is also a multiple of seven, so it carries both a check
            // and a comment.
            if (id % 10 == 0) {
                const QString note = QStringLiteral("A comment\nof two lines");
                set(FieldComment, KeyValue, Value(AttributedString::create(note)));
                set(FieldComment, QStringLiteral("description"), Value(AttributedString::create(note)));
            }
            set(QStringLiteral("column_price"), KeyValue, Value(AttributedString::create(QString::number(id % 100))));
            set(ColumnCreationDate, KeyValue, Value::date(now));
            set(ColumnModificationDate, KeyValue, Value::date(now));
            set(ColumnLevel, KeyValue, level);
            items->setObject(item, QString::number(id));
            return Dictionary::create({{QStringLiteral("ID"), Value::unsignedInteger(id)}});
        };
        Ref<Dictionary> root = make(0);
        Ref<Array> top = Array::create();
        while (next <= kItems) {
            Ref<Dictionary> parent = make(1);
            Ref<Array> children = Array::create();
            // The second condition is tested before each child because make advances the counter;
            // without it the last group could run past the item count.
            for (int i = 0; i < 99 && next <= kItems; ++i)
                children->addObject(make(2));
            // A parent that took the very last id has no children and gets no "descendants" key,
            // rather than an empty array. A count of 102 would give this case: parent 102 is left
            // alone.
            if (!children->isEmpty())
                parent->setObject(children, QStringLiteral("descendants"));
            top->addObject(parent);
        }
        root->setObject(top, QStringLiteral("descendants"));
        outline->addObject(root);
        // The root is marked as not shown, which fits the import checks below: they expect 99,999
        // items, one fewer than the request holds.
        attributes->setObject(false, QStringLiteral("document.show_root_item"));
        Ref<Dictionary> column = Dictionary::create({{QStringLiteral("identifier"), QStringLiteral("column_price")},
            {QStringLiteral("title"), Value(AttributedString::create(QStringLiteral("Price")))}});
        // The same column description is entered twice, here under its identifier and below in a
        // plain list.
        attributes->setObject(Dictionary::create({{QStringLiteral("column_price"), column}}), QStringLiteral("document.columns"));
        attributes->setObject(Array::create({Value(column)}), QStringLiteral("_serialized dictionaries of all columns"));
    }
};

// Made on the first call and then shared by all the benchmarks in the program. A benchmark that
// needs other attributes has to work on a copy, as the text column one does.
const Request& request()
{
    static const Request made;
    return made;
}

// One directory for the whole run, removed with its contents when the program ends. Benchmarks
// that use the same file name in it overwrite each other's file.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Called after the timing loop, so looking up the size costs the figures nothing. A megabyte is
// 1,048,576 bytes here, and the cast to double keeps the fraction.
void reportFile(benchmark::State& state, const QString& path)
{
    state.counters["items"] = kItems;
    state.counters["file MB"] = double(QFile(path).size()) / (1 << 20);
}

void BM_ExportOpml(benchmark::State& state)
{
    const QString path = folder().filePath(QStringLiteral("bench.opml"));
    DocumentExportOpml exporter;
    for (auto _ : state)
        benchmark::DoNotOptimize(exporter.exportTo(path, request().items, request().outline, request().attributes));
    reportFile(state, path);
}
BENCHMARK(BM_ExportOpml)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportOpml(benchmark::State& state)
{
    const QString path = folder().filePath(QStringLiteral("bench.opml"));
    // The input is written here, before the timed loop, so the benchmark also works when it is run
    // alone by a filter.
    DocumentExportOpml().exportTo(path, request().items, request().outline, request().attributes);
    DocumentImportOpml importer;
    for (auto _ : state) {
        Ref<Dictionary> result = importer.importFrom(path);
        // The null test comes first, so the count is only asked of a result that exists.
        if (!result || result->dictionaryForKey(QStringLiteral("items"))->count() != kItems - 1)
            state.SkipWithError("the import lost items");
    }
    reportFile(state, path);
}
BENCHMARK(BM_ImportOpml)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportText(benchmark::State& state)
{
    const QString path = folder().filePath(QStringLiteral("bench.txt"));
    DocumentExportText exporter;
    for (auto _ : state)
        benchmark::DoNotOptimize(exporter.exportTo(path, request().items, request().outline, request().attributes));
    reportFile(state, path);
}
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond)->Iterations(3);

// The HTML pages of the outline; the page's size is reported.
void BM_ExportHtml(benchmark::State& state)
{
    const QString path = folder().filePath(QStringLiteral("bench.html_files"));
    DocumentExportHtml exporter;
    for (auto _ : state)
        benchmark::DoNotOptimize(exporter.exportTo(path, request().items, request().outline, request().attributes));
    // The export path names a folder; only the size of its index page is counted.
    reportFile(state, path + QStringLiteral("/index.html"));
}
BENCHMARK(BM_ExportHtml)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportStyledHtml(benchmark::State& state)
{
    const QString path = folder().filePath(QStringLiteral("bench_styled.html_files"));
    DocumentExportHtmlStyled exporter;
    for (auto _ : state)
        benchmark::DoNotOptimize(exporter.exportTo(path, request().items, request().outline, request().attributes));
    reportFile(state, path + QStringLiteral("/index.html"));
}
BENCHMARK(BM_ExportStyledHtml)->Unit(benchmark::kMillisecond)->Iterations(3);

// Two columns, the outline's 40 cells wide and the price's 10.
void BM_ExportTextColumns(benchmark::State& state)
{
    const QString path = folder().filePath(QStringLiteral("bench_columns.txt"));
    // The widths and visible columns are set on a copy, so the shared request stays as the other
    // benchmarks expect it.
    Ref<Dictionary> attributes = request().attributes->mutableCopy();
    Ref<Dictionary> outline = Dictionary::create({{QStringLiteral("identifier"), ColumnOutline}, {QStringLiteral("width"), 280.0}});
    Ref<Dictionary> price = request().attributes->dictionaryForKey(QStringLiteral("document.columns"))
                                ->dictionaryForKey(QStringLiteral("column_price"))
                                ->mutableCopy();
    // Both widths come to 7 units a cell: 280 / 7 = 40 for the outline and 70 / 7 = 10 for the
    // price.
    price->setObject(Value(70.0), QStringLiteral("width"));
    attributes->setObject(Dictionary::create({{ColumnOutline, outline}, {QStringLiteral("column_price"), price}}),
        QStringLiteral("document.columns"));
    attributes->setObject(Array::create({Value(QString(ColumnOutline)), Value(QStringLiteral("column_price"))}),
        QStringLiteral("document.visible_columns"));
    DocumentExportTextColumn exporter;
    for (auto _ : state)
        benchmark::DoNotOptimize(exporter.exportTo(path, request().items, request().outline, attributes));
    reportFile(state, path);
}
BENCHMARK(BM_ExportTextColumns)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportText(benchmark::State& state)
{
    const QString path = folder().filePath(QStringLiteral("bench.txt"));
    DocumentExportText exporter;
    // Set before the export, so that the two-line comments stay out of the file and the count
    // checked below is one of item texts alone.
    exporter.parameterDidChange(kTextIncludesNotesKey, false);
    exporter.exportTo(path, request().items, request().outline, request().attributes);
    DocumentImportText importer;
    for (auto _ : state) {
        Ref<Dictionary> result = importer.importFrom(path);
        if (!result || result->dictionaryForKey(QStringLiteral("items"))->count() != kItems - 1)
            state.SkipWithError("the import lost items");
    }
    reportFile(state, path);
}
BENCHMARK(BM_ImportText)->Unit(benchmark::kMillisecond)->Iterations(3);

// The OPML import result made into a new untitled document, as the Import menu does.
void BM_RebuildDocumentFromOpmlImport(benchmark::State& state)
{
    const QString path = folder().filePath(QStringLiteral("bench.opml"));
    DocumentExportOpml().exportTo(path, request().items, request().outline, request().attributes);
    DocumentImportOpml importer;
    for (auto _ : state) {
        // Reading the file, renumbering and setting up an empty document are kept out of the
        // timing. Each iteration imports afresh, so no document is built from a dictionary that an
        // earlier one was given.
        state.PauseTiming();
        Ref<Dictionary> result = DocumentImportExportBase::renumberReservedItemIdOfImportResult(importer.importFrom(path));
        auto document = std::make_unique<OutlinerDocument>();
        document->setCopiedDefaults(Dictionary::create());
        document->doInitialization();
        state.ResumeTiming();
        document->restoreDocumentWithImportedDictionary(result, true, nullptr);
        state.PauseTiming();
        // Expects the full 100,000, one more than the imports are checked for.
        if (document->document().outline().count() != kItems)
            state.SkipWithError("the document lost items");
        // Destroyed by hand while the clock is stopped; left to the end of the scope, the teardown
        // of the document would fall after ResumeTiming and be measured.
        document.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = kItems;
}
BENCHMARK(BM_RebuildDocumentFromOpmlImport)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

// The BENCHMARK lines register their functions during static initialization, before main is
// entered.
int main(int argc, char** argv)
{
    return ziv::bench::runOffscreen(argc, argv);
}
