// The multi-file find over a folder of documents: 100 packages of 10,000 items each, read one by
// one off the main thread and tested against a find string, as the panel's worker does.
#include "bench_support.h"
#include "document/OutlinerDocument.h"
#include "filters/MultiFileSearch.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/OutlineItem.h"
#include "platform/text/AttributedString.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

using namespace ziv;

namespace {

// One package of `count` items whose texts say "word <n>"; every 1000th says "needle".
bool writePackage(const QString& path, int count)
{
    OutlinerDocument owner;
    owner.setCopiedDefaults(Dictionary::create());
    Document& document = owner.document();
    Outline& outline = document.outline();
    // The top item is registered and made the outline's top before anything is hung below it.
    Ref<OutlineItem> top = document.newItem();
    top->configureWithDictionary(nullptr);
    outline.addItem(top.get(), false, true);
    outline.setTopItem(top.get());
    OutlineItem* last = nullptr;
    for (int i = 0; i < count; ++i) {
        Ref<OutlineItem> item = document.newItem();
        item->configureWithDictionary(nullptr);
        // The remainder 7 picks items 7, 1007, 2007 and so on: 10 needles in a package of 10,000
        // items, and none when count is 7 or less.
        item->setObject(AttributedString::create(i % 1000 == 7 ? QStringLiteral("the needle %1").arg(i)
                                                               : QStringLiteral("word %1").arg(i)),
            KeyValue, FieldText);
        // The first item becomes the child of the top item and later ones go below their
        // predecessor, which gives one flat list in the order of i.
        if (last)
            last->insertLowerItem(item.get());
        else
            top->insertChildItem(item.get());
        outline.addItem(item.get(), false, true);
        // A raw pointer that is used in the next round, after this round's Ref has gone, so the
        // outline has to keep the item alive.
        last = item.get();
    }
    // Runs once, after the last item is linked and before the package is saved.
    outline.reconstructSerializedItemsIDs();
    DocumentError error;
    return owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error);
}

int run(int documents, int items)
{
    // The folder is deleted with this object, so it has to last until the search has read the
    // files.
    QTemporaryDir folder;
    QStringList files;
    const auto made = std::chrono::steady_clock::now();
    for (int i = 0; i < documents; ++i) {
        const QString path = folder.filePath(QStringLiteral("doc%1.ziv2").arg(i));
        // The first package that fails to write ends the run with exit code 1, before any search
        // is timed.
        if (!writePackage(path, items)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
        files.append(path);
    }
    std::printf("wrote %d documents of %d items in %.1f s\n", documents, items, bench::secondsSince(made));

    MultiFileSearchJob job;
    job.files = files;
    job.rules = Array::create({findStringRule(QStringLiteral("needle"), true, 0)});
    std::vector<MultiFileSearchResult> results;
    const auto start = std::chrono::steady_clock::now();
    // On a worker, as the panel runs it.
    QThread* worker = QThread::create([&] { results = runMultiFileSearch(job); });
    worker->start();
    // The lambda writes to results by reference. Waiting here means the thread has finished before
    // results is read or the thread object is deleted, so no lock is needed.
    worker->wait();
    delete worker;
    // Includes starting and joining the thread, but not writing the packages, which was timed from
    // its own start above.
    const double seconds = bench::secondsSince(start);
    qsizetype hits = 0;
    // A result without a hit list counts as zero.
    for (const MultiFileSearchResult& result : results)
        hits += result.hits ? result.hits->count() : 0;
    // The product is widened before multiplying, so large arguments do not overflow int. With 100
    // documents, 5 s in total prints as 50.0 ms per document.
    std::printf("multi-file find: %d documents x %d items (%lld items) in %.2f s, %.1f ms per document, %lld hits\n",
        documents, items, static_cast<long long>(documents) * items, seconds, seconds * 1000.0 / documents,
        static_cast<long long>(hits));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the application object is made, because Qt picks its platform plugin in
    // that constructor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int documents = argc > 1 ? std::atoi(argv[1]) : 100;
    const int items = argc > 2 ? std::atoi(argv[2]) : 10000;
    return run(documents, items);
}
