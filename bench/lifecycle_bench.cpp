// The life of a document of 100,000 items as a user drives it: a new document filled and saved,
// opened again, 100 edits saved differentially, and an auto-save backup of an untitled document.
// Prints each time and the size of the work.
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
using namespace ziv::bench;

namespace {

// Runs a document through making, saving, reopening, editing and a backup, timing the stages with
// a clock that is restarted between them. The save question is answered with a preset path, so
// saving needs no dialog. The second document reads the package the first one saved, so the stages
// have to stay in this order. The untitled document is built separately and leaves its backup in
// place until its existence has been checked.
class SavePath : public DocumentQuestions {
public:
    QString path;
    QString askSavePath(const QString&, const QString&) override { return path; }
};

// The items of a new document: sections of 100 items, each under a heading below the root.
std::vector<OutlineItem*> fill(OutlinerDocument& document, int count)
{
    // Headings fall on multiples of 101 and the 100 indices after each are its children: 0 is a
    // heading, 1 to 100 lie under it, and 101 is the next heading. For 100,000 items that makes
    // 991 headings, the last at 99,990 with 9 children. The returned pointers are borrowed from
    // the document.
    Outline& outline = document.document().outline();
    OutlineItem* top = outline.topItem();
    OutlineItem* parent = top;
    OutlineItem* lastHeading = nullptr;
    OutlineItem* last = nullptr;
    std::vector<OutlineItem*> items;
    items.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        Ref<OutlineItem> item = document.document().newItem();
        item->setObject(
            Value(QStringLiteral("item number %1 with some words of text").arg(i)), KeyValue, FieldText);
        if (i % 101 == 0) {
            // A heading: the next sibling of the previous heading.
            if (lastHeading)
                lastHeading->insertLowerItem(item.get());
            else
                top->insertChildItem(item.get());
            lastHeading = item.get();
            parent = item.get();
            // With no previous sibling, the next item takes the branch that makes it the first
            // child of the new heading.
            last = nullptr;
        } else if (last) {
            last->insertLowerItem(item.get());
        } else {
            parent->insertChildItem(item.get());
        }
        outline.addItem(item.get(), true, true);
        // A heading must not become last, or the item after it would be placed beside the heading
        // and not under it.
        if (i % 101 != 0)
            last = item.get();
        items.push_back(item.get());
    }
    outline.reconstructSerializedItemsIDs();
    return items;
}

void BM_DocumentLifecycle(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        QTemporaryDir dir;
        // Points the user data folder into the temporary directory before any document exists in
        // this pass.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        const QString path = dir.filePath(QStringLiteral("bench.ziv2"));
        // Declared ahead of the documents that are given its address, so it is destroyed after
        // them.
        SavePath questions;
        questions.path = path;

        auto clock = std::chrono::steady_clock::now();
        OutlinerDocument document;
        document.setCopiedDefaults(Dictionary::create());
        document.setQuestions(&questions);
        document.makeNewDocument();
        std::vector<OutlineItem*> items = fill(document, count);
        const double made = secondsSince(clock);

        clock = std::chrono::steady_clock::now();
        // The new document has no file yet, so the path comes from askSavePath().
        const bool saved = document.saveDocument();
        const double save = secondsSince(clock);

        clock = std::chrono::steady_clock::now();
        OutlinerDocument opened;
        opened.setCopiedDefaults(Dictionary::create());
        opened.setQuestions(&questions);
        DocumentError error;
        const bool read = opened.readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, &error);
        const double open = secondsSince(clock);

        std::vector<OutlineItem*> openedItems = opened.document().outline().items();
        // Restarted after the item list has been fetched, so the time covers the edits and the
        // save that follows.
        clock = std::chrono::steady_clock::now();
        // Spreads 100 edits evenly and skips index 0. With a list of 100,001 entries they land on
        // 1, 1001, 2001 and so on up to 99,001; multiplying before dividing keeps the spacing even
        // when the size is no multiple of 100.
        for (int i = 0; i < 100; ++i)
            openedItems[1 + size_t(i) * (openedItems.size() - 1) / 100]->setObject(
                Value(QStringLiteral("edited %1").arg(i)), KeyValue, FieldText);
        // One change is counted for the whole batch of edits, ahead of the save.
        opened.updateChangeCount(DocumentChange::Done);
        const bool differential = opened.saveDocument();
        const double incremental = secondsSince(clock);

        // An untitled document of the same size backed up by auto-save.
        OutlinerDocument untitled;
        untitled.setCopiedDefaults(Dictionary::create({{QStringLiteral("global.autoSaveInterval"), 1}}));
        untitled.makeNewDocument();
        fill(untitled, count);
        untitled.updateChangeCount(DocumentChange::Done);
        clock = std::chrono::steady_clock::now();
        // Called directly, so the backup is measured at once without waiting for an interval to
        // pass. Filling the document happened before the clock was restarted.
        untitled.doAutoSave();
        const double backup = secondsSince(clock);
        // Checked after the time is taken and before the backup is removed, so the printed status
        // reflects a file that was really there.
        const bool backedUp = QFileInfo::exists(untitled.backupPathForUnsavedDocument());
        untitled.removeBackupForUnsavedDocument();

        std::printf(
            "life cycle, %d items: new document filled %.3f s, save %.3f s (%s), open %.3f s (%s, %d items), "
            "100 edits + differential save %.3f s (%s), auto-save backup of an untitled document %.3f s "
            "(%s)\n",
            count, made, save, saved ? "ok" : "FAILED", open, read ? "ok" : "FAILED",
            opened.document().outline().count(), incremental, differential ? "ok" : "FAILED", backup,
            backedUp ? "ok" : "FAILED");
        // Failures do not stop the benchmark; they show as FAILED in the printed line, while these
        // counters carry times alone. The fill time is printed but has no counter.
        state.counters["save_s"] = save;
        state.counters["open_s"] = open;
        state.counters["differential_s"] = incremental;
        state.counters["backup_s"] = backup;
        (void)items;
    }
}

} // namespace

BENCHMARK(BM_DocumentLifecycle)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    return ziv::bench::runOffscreen(argc, argv);
}
