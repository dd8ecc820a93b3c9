// The export command's work on a 100,000-item document in a shown window (headless): the export
// request built from the live document (a copy of every item's fields with its layout, CSS and
// displayed values) and written by the OPML and plain-text formats.
#include "../tests/document/storage_test_support.h"

#include "Plugins_non_bundled/DocumentPluginManagers.h"
#include "document_window/DocumentWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace ziv;
using namespace ziv::test;

namespace {

// Saves a filled document as a package, reopens it in a shown window and times how long that
// window takes to export it. The document is built and saved first, the window then loads it and
// gets its format chosen by plugin identifier, and only the export call sits in the timed loop. A
// failed save or load ends the run before the loop is reached.
void BM_ExportFromWindow(benchmark::State& state, const QString& identifier)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.ziv2"));
    {
        // The inner scope destroys this document before the window opens the package, so the
        // export works on items read from disk.
        OutlinerDocument owner;
        owner.setCopiedDefaults(Dictionary::create());
        fillDocument(owner, int(state.range(0)));
        DocumentError error;
        if (!owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error)) {
            state.SkipWithError("the package could not be written");
            return;
        }
    }
    auto window = std::make_unique<DocumentWindow>();
    window->setPreferences(Dictionary::create());
    window->outlinerDocument().setCopiedDefaults(Dictionary::create());
    if (!window->openDocument(path)) {
        state.SkipWithError("the package could not be read");
        return;
    }
    window->show();
    QApplication::processEvents();
    const auto& plugins = window->exportPluginManager().plugins();
    // The pop-up's rows carry the plugin's index as their data, so the row is looked up by that
    // data and need not equal the index.
    for (size_t i = 0; i < plugins.size(); ++i)
        if (plugins[i]->identifier() == identifier)
            window->fileFormatPopUp()->setCurrentIndex(window->fileFormatPopUp()->findData(int(i)));
    const QString out = dir.filePath(QStringLiteral("out"));
    for (auto _ : state)
        if (!window->exportFileToPath(out))
            state.SkipWithError("the export failed");
    state.counters["items"] = double(state.range(0));
    // Read after the loop, so it is the size of the last file written, in units of 1,048,576
    // bytes: 3,145,728 bytes give 3.
    state.counters["file MB"] = double(QFile(out).size()) / (1 << 20);
    window->outlinerDocument().updateChangeCount(DocumentChange::Cleared);
    window->close();
}

} // namespace

BENCHMARK_CAPTURE(BM_ExportFromWindow, opml, QStringLiteral("OPML (QUR file export)"))
    ->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportFromWindow, text, QStringLiteral("Text (QUR file export)"))
    ->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
