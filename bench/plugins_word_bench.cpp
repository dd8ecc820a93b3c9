// The two Word exports on an outline of 100,000 items: the Word-flavoured HTML folder and the
// word-processing document in each of its four formats. Each benchmark prints the size of the
// work and of what it wrote.
#include "bench_support.h"

#include "Plugins_non_bundled/DocumentImportExportBase.h"
#include "Plugins_non_bundled/FileExport/Word_HTNL/DocumentExportWordHtml.h"
#include "Plugins_non_bundled/FileExport/Word_Plain/DocumentExportWordPlain.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "toolbox/AdvancedLog.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace ziv;

// Counts the root as well, so 99,999 items lie below it.
constexpr int kItems = 100000;

// A root with 1,000 children of 99 grandchildren each (and one more): texts with their label
// and frames, every tenth item with a comment.
struct Request {
    // Fields of each item under its decimal id; the outline array refers to them by ID only.
    Ref<Dictionary> items = Dictionary::create();
    Ref<Array> outline = Array::create();
    Ref<Dictionary> attributes = Dictionary::create();

    Request()
    {
        std::uint64_t next = 1;
        // Numbers the item, stores its fields and returns a bare ID node, to which the caller adds
        // the descendants. The level serves only to indent the frames.
        auto make = [&](int level) {
            const std::uint64_t id = next++;
            Ref<Dictionary> item = Dictionary::create();
            auto set = [&item](const QString& field, const QString& key, const Value& value) {
                DocumentImportExportBase::setObject(value, key, field, item);
            };
            // Each level shifts the three frames right by 20. At level 2 the handle spans 50 to
            // 60, the label 64 to 82, and the text starts at 84. The label is the id modulo 100,
            // so item 205 is labelled "5." and labels repeat across the outline.
            const Ref<AttributedString> text = AttributedString::create(QStringLiteral("Item %1 with some words & a <mark>").arg(id));
            set(FieldItem, KeyUniqueId, Value::unsignedInteger(id));
            set(FieldText, KeyValue, Value(text));
            set(FieldText, QStringLiteral("description"), Value(text));
            set(FieldLabel, KeyValue, Value(AttributedString::create(QStringLiteral("%1.").arg(id % 100))));
            set(FieldItem, QStringLiteral("handle frame"), Value::rect(QRectF(10 + 20 * level, 0, 10, 14)));
            set(FieldItem, QStringLiteral("label frame"), Value::rect(QRectF(24 + 20 * level, 0, 18, 14)));
            set(FieldItem, QStringLiteral("text frame"), Value::rect(QRectF(44 + 20 * level, 0, 300, 14)));
            set(FieldItem, QStringLiteral("minimum content offset"), Value(24.0));
            if (id % 10 == 0) {
                const Ref<AttributedString> note = AttributedString::create(QStringLiteral("A comment\nof two lines"));
                set(FieldComment, KeyValue, Value(note));
                set(FieldComment, QStringLiteral("description"), Value(note));
            }
            items->setObject(item, QString::number(id));
            return Dictionary::create({{QStringLiteral("ID"), Value::unsignedInteger(id)}});
        };
        Ref<Dictionary> root = make(0);
        Ref<Array> top = Array::create();
        // The counter moves inside make, so both loops test it. The last parent is 99,902 and has
        // 98 children, which ends the outline at exactly 100,000.
        while (next <= kItems) {
            Ref<Dictionary> parent = make(1);
            Ref<Array> children = Array::create();
            for (int i = 0; i < 99 && next <= kItems; ++i)
                children->addObject(make(2));
            // Leaves the key out for a parent that used up the last id, instead of storing an
            // empty array.
            if (!children->isEmpty())
                parent->setObject(children, QStringLiteral("descendants"));
            top->addObject(parent);
        }
        root->setObject(top, QStringLiteral("descendants"));
        outline->addObject(root);
        attributes->setObject(false, QStringLiteral("document.show_root_item"));
    }
};

// Built once, on the first call, and reused by both exports, which therefore work on the same
// outline.
const Request& request()
{
    static const Request made;
    return made;
}

// Lives until the program ends and then deletes everything the exports wrote.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

void BM_ExportWordHtml(benchmark::State& state)
{
    // The export logs a line per text stretch; the log is not what is measured.
    AdvancedLog::sharedAdvancedLog()->setLoggingEnabled(false);
    const QString path = folder().filePath(QStringLiteral("bench.doc_files"));
    DocumentExportWordHtml exporter;
    for (auto _ : state)
        if (!exporter.exportTo(path, request().items, request().outline, request().attributes))
            state.SkipWithError("the export failed");
    state.counters["items"] = kItems;
    // The export path is a folder, and the size is that of the document inside it, named after the
    // folder without "_files".
    state.counters["file MB"] = double(QFile(path + QStringLiteral("/bench.doc")).size()) / (1 << 20);
    // The log object is shared by the whole program, so logging is switched on again for what runs
    // next. The loop has no early return, so this line is reached after a failed export too.
    AdvancedLog::sharedAdvancedLog()->setLoggingEnabled(true);
}
BENCHMARK(BM_ExportWordHtml)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ExportWordDocument(benchmark::State& state)
{
    // The index comes from the Arg values at the registration below. It picks both the file
    // extension and the exporter's format parameter, and the two must agree.
    const int format = int(state.range(0));
    const QString path = folder().filePath(QStringLiteral("bench.") + DocumentExportWordPlain::extensionOfFormatAtIndex(format));
    DocumentExportWordPlain exporter;
    // Has to precede exportTo, which is given no format of its own.
    exporter.parameterDidChange(kWordPlainFormatKey, format);
    for (auto _ : state)
        if (!exporter.exportTo(path, request().items, request().outline, request().attributes))
            state.SkipWithError("the export failed");
    state.counters["items"] = kItems;
    state.counters["file MB"] = double(QFile(path).size()) / (1 << 20);
}
// Each Arg registers a separate run with its own figures, so the four formats are timed apart, two
// iterations each.
BENCHMARK(BM_ExportWordDocument)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    return ziv::bench::runOffscreen(argc, argv);
}
