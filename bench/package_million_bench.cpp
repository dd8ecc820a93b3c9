// A large outline on disk: opening it, saving it whole and saving it after a few edits, each in a
// process of its own so that every figure starts from a clean heap. Memory is the kernel's count
// of resident pages (VmRSS, and VmHWM for the peak), per item.
//
//   package_million_bench [count ...]        runs every step for each count (default 100000)
//   package_million_bench --step <step> <count> <folder>   one step, as the driver runs it
//
// The outline has a random shape (each item the last child of an item on the path to the previous
// one, at most 12 levels deep) and one line of text of about 33 characters per item, no notes.
#include "document/OutlinerDocument.h"
#include "document/PackageArchives.h"
#include "model/AttributedItem.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "stylesheet/DefaultStylesheets.h"
#include "stylesheet/ItemStylesheets.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

extern char** environ;

using namespace ziv;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Kilobytes of a "Vm..." line of /proc/self/status.
long statusKilobytes(const char* name)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(name) + ':';
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

long residentKilobytes()
{
    return statusKilobytes("VmRSS");
}

long peakKilobytes()
{
    return statusKilobytes("VmHWM");
}

// Starts a new peak at the current resident size, so that a step's peak is its own.
bool resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

// The bytes the allocator has handed out and not had back, when it can tell (tcmalloc can):
// resident pages also hold what was freed and kept for reuse. -1 when unknown.
long heapKilobytesInUse()
{
    using Property = int (*)(const char*, size_t*);
    static const auto property = reinterpret_cast<Property>(dlsym(RTLD_DEFAULT, "MallocExtension_GetNumericProperty"));
    size_t bytes = 0;
    return property && property("generic.current_allocated_bytes", &bytes) ? long(bytes / 1024) : -1;
}

// The allocator's own account of its memory (tcmalloc's statistics: bytes in use, free in each
// cache, handed back), printed when ZIV_BENCH_HEAP_STATS is set: what stands between the heap in
// use and the resident size.
void printHeapStatistics()
{
    using Stats = void (*)(char*, int);
    static const auto stats = reinterpret_cast<Stats>(dlsym(RTLD_DEFAULT, "MallocExtension_GetStats"));
    if (!stats || !std::getenv("ZIV_BENCH_HEAP_STATS"))
        return;
    std::vector<char> text(1 << 20);
    stats(text.data(), int(text.size()));
    std::printf("%s\n", text.data());
}

double bytesPerItem(long kilobytes, int count)
{
    return double(kilobytes) * 1024.0 / double(count);
}

// Results go to a file the driver reads back: "<key> <value>" per line.
void record(const QString& folder, const QString& key, double value)
{
    QFile file(QDir(folder).filePath(QStringLiteral("results.txt")));
    if (file.open(QIODevice::Append))
        file.write(QStringLiteral("%1 %2\n").arg(key).arg(value, 0, 'g', 10).toUtf8());
}

const char* const kWords[] = {"plan", "the", "garden", "call", "river", "meeting", "notes", "on", "draft",
    "budget", "review", "and", "ideas", "for", "spring", "trip", "list", "of", "books", "to", "read",
    "chapter", "outline", "check", "invoice", "with", "team", "project", "summary", "next", "week"};

QString lineOfText(std::mt19937& random)
{
    std::uniform_int_distribution<int> word(0, int(std::size(kWords)) - 1);
    const int target = std::uniform_int_distribution<int>(24, 42)(random);
    QString text;
    while (text.size() < target) {
        if (!text.isEmpty())
            text += u' ';
        text += QLatin1String(kWords[word(random)]);
    }
    return text;
}

QString packagePath(const QString& folder, bool compress)
{
    return QDir(folder).filePath(compress ? QStringLiteral("compressed.ziv2") : QStringLiteral("plain.ziv2"));
}

// Builds the outline in memory and saves it whole, plain and compressed.
int stepCreate(int count, const QString& folder)
{
    std::mt19937 random(12345);
    OutlinerDocument owner;
    owner.setCopiedDefaults(Dictionary::create());
    Document& document = owner.document();
    Outline& outline = document.outline();
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000);
    std::vector<OutlineItem*> path;
    for (int i = 0; i < count; ++i) {
        Ref<OutlineItem> item = document.newItem();
        item->configureWithDictionary(nullptr);
        static_cast<AttributedItem*>(item.get())->setCreatedDate(start.addSecs(i));
        item->setObject(AttributedString::create(lineOfText(random)), KeyValue, FieldText);
        if (!path.empty()) {
            const size_t depth = std::uniform_int_distribution<size_t>(1, std::min<size_t>(path.size(), 12))(random);
            path.resize(depth);
            OutlineItem* parent = path.back();
            if (OutlineItem* last = parent->bottomChild())
                last->insertLowerItem(item.get());
            else
                parent->insertChildItem(item.get());
        } else {
            // A new document's top item carries the built-in stylesheets.
            defaultStylesheets()->forEach([&](const QString& field, const Value& entry) {
                if (Ref<Dictionary> set = entry.toDictionary())
                    item->setObjectDirectly(set->objectForKey(KeyStylesheet), KeyStylesheet, field);
            });
            outline.setTopItem(item.get());
        }
        outline.addItem(item.get(), false, false);
        path.push_back(item.get());
    }
    outline.reconstructSerializedItemsIDs();
    outline.updateLevelTable();
    for (bool compress : {false, true}) {
        document.setAttribute(Value(compress), kUseCompressionKey);
        outline.markAllItemsAsModified();
        const QString target = packagePath(folder, compress);
        QDir(target).removeRecursively();
        if (!owner.saveToURL(QUrl::fromLocalFile(target), kZivDocumentType, SaveOperation::SaveTo, nullptr)) {
            std::fprintf(stderr, "the package %s could not be written\n", qPrintable(target));
            return 1;
        }
    }
    qint64 bytes = 0;
    for (const QFileInfo& info : QDir(packagePath(folder, false)).entryInfoList(QDir::Files))
        bytes += info.size();
    record(folder, QStringLiteral("stored_bytes_per_item"), double(bytes) / count);
    std::printf("%d items made; the plain package holds %.1f MB (%.0f bytes per item)\n", count,
        double(bytes) / 1e6, double(bytes) / count);
    return 0;
}

// Processor seconds of the whole process or of the calling thread: wall time drifts on a machine
// shared with builds, the work done does not.
double processorSeconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct Opened {
    std::unique_ptr<OutlinerDocument> owner;
    double seconds = 0;
    double processor = 0;
    double mainThread = 0;
    long residentBefore = 0;
    long heapBefore = 0;
};

Opened openPackage(const QString& path, int count)
{
    installItemStylesheetService();
    Opened opened;
    opened.owner = std::make_unique<OutlinerDocument>();
    opened.owner->setCopiedDefaults(Dictionary::create());
    opened.residentBefore = residentKilobytes();
    opened.heapBefore = heapKilobytesInUse();
    resetPeak();
    const auto clock = std::chrono::steady_clock::now();
    const double processor = processorSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double mainThread = processorSeconds(CLOCK_THREAD_CPUTIME_ID);
    const bool ok = opened.owner->readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, nullptr);
    opened.seconds = secondsSince(clock);
    opened.processor = processorSeconds(CLOCK_PROCESS_CPUTIME_ID) - processor;
    opened.mainThread = processorSeconds(CLOCK_THREAD_CPUTIME_ID) - mainThread;
    const int read = ok ? opened.owner->document().outline().count() : 0;
    if (read != count)
        std::fprintf(stderr, "*** %s: %d items read of %d\n", qPrintable(path), read, count);
    return opened;
}

int stepOpen(int count, const QString& folder, bool compress)
{
    const QString kind = compress ? QStringLiteral("compressed") : QStringLiteral("plain");
    Opened opened = openPackage(packagePath(folder, compress), count);
    const long live = residentKilobytes() - opened.residentBefore;
    const long heap = heapKilobytesInUse() - opened.heapBefore;
    const long peak = peakKilobytes() - opened.residentBefore;
    // Opening is the whole restore: items, tree, every item's compiled stylesheet and statistics.
    std::printf("open %s, %d items: %.3f s (processor %.2f s, of which the opening thread %.2f s); peak %.0f bytes "
                "per item, live %.0f",
        qPrintable(kind), count, opened.seconds, opened.processor, opened.mainThread, bytesPerItem(peak, count),
        bytesPerItem(live, count));
    if (opened.heapBefore >= 0)
        std::printf(" (of which heap in use %.0f)", bytesPerItem(heap, count));
    std::printf("\n");
    printHeapStatistics();
    record(folder, QStringLiteral("open_%1_s").arg(kind), opened.seconds);
    record(folder, QStringLiteral("open_%1_peak_bytes_per_item").arg(kind), bytesPerItem(peak, count));
    record(folder, QStringLiteral("open_%1_live_bytes_per_item").arg(kind), bytesPerItem(live, count));
    return 0;
}

int stepSave(int count, const QString& folder, bool compress)
{
    const QString kind = compress ? QStringLiteral("compressed") : QStringLiteral("plain");
    const QString path = packagePath(folder, compress);
    Opened opened = openPackage(path, count);
    const long openPeak = peakKilobytes() - opened.residentBefore;
    OutlinerDocument& owner = *opened.owner;
    owner.document().outline().markAllItemsAsModified();
    const long before = residentKilobytes();
    resetPeak();
    const auto clock = std::chrono::steady_clock::now();
    const bool ok = owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, nullptr);
    const double seconds = secondsSince(clock);
    const long added = peakKilobytes() - before;
    std::printf("full save %s, %d items: %.3f s%s; the save adds %.0f bytes per item at its peak "
                "(%.0f%% of the peak while opening)\n",
        qPrintable(kind), count, seconds, ok ? "" : " (FAILED)", bytesPerItem(added, count),
        openPeak > 0 ? 100.0 * double(added) / double(openPeak) : 0.0);
    record(folder, QStringLiteral("save_%1_s").arg(kind), seconds);
    record(folder, QStringLiteral("save_%1_added_bytes_per_item").arg(kind), bytesPerItem(added, count));
    return ok ? 0 : 1;
}

int stepDifferential(int count, const QString& folder, bool compress)
{
    const QString kind = compress ? QStringLiteral("compressed") : QStringLiteral("plain");
    const QString path = packagePath(folder, compress);
    Opened opened = openPackage(path, count);
    OutlinerDocument& owner = *opened.owner;
    const std::vector<OutlineItem*> items = owner.document().outline().items();
    std::mt19937 random(777);
    auto editAndSave = [&](int round) {
        for (int i = 0; i < 100; ++i)
            items[(size_t(i) * items.size() / 100 + size_t(round)) % items.size()]->setObject(
                AttributedString::create(lineOfText(random)), KeyValue, FieldText);
        const auto clock = std::chrono::steady_clock::now();
        const bool ok
            = owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, nullptr);
        const double seconds = secondsSince(clock);
        return ok ? seconds : -1.0;
    };
    auto clock = std::chrono::steady_clock::now();
    const QByteArray outlineFile = archivedOutlineArray(
        owner.document().outline().topItem(), nullptr, owner.document().outline().count());
    const double outlineSeconds = secondsSince(clock);
    // Saves after edits of text alone give the new package the outline file of the previous one
    // (opening checked that the file read is what the tree archives to); the figure in brackets is
    // what writing it anew would start from.
    const double first = editAndSave(0);
    const double later = editAndSave(1);
    std::printf("differential save %s of 100 changed items, %d items: %.3f s the first time after opening, "
                "%.3f s later%s (the outline file alone, %.1f MB archived: %.3f s)\n",
        qPrintable(kind), count, first, later, first < 0 || later < 0 ? " (FAILED)" : "",
        double(outlineFile.size()) / 1e6, outlineSeconds);
    record(folder, QStringLiteral("differential_%1_s").arg(kind), first);
    record(folder, QStringLiteral("differential_later_%1_s").arg(kind), later);
    return first >= 0 && later >= 0 ? 0 : 1;
}

int runStep(const QString& step, int count, const QString& folder)
{
    if (step == u"create")
        return stepCreate(count, folder);
    const bool compress = step.endsWith(u"-compressed");
    const QString base = compress ? step.chopped(int(std::strlen("-compressed"))) : step;
    if (base == u"open")
        return stepOpen(count, folder, compress);
    if (base == u"save")
        return stepSave(count, folder, compress);
    if (base == u"differential")
        return stepDifferential(count, folder, compress);
    std::fprintf(stderr, "unknown step %s\n", qPrintable(step));
    return 2;
}

int runChild(const char* self, const QString& step, int count, const QString& folder)
{
    std::fflush(stdout);
    const std::string stepText = step.toStdString(), countText = std::to_string(count),
                      folderText = folder.toStdString();
    const char* arguments[] = {self, "--step", stepText.c_str(), countText.c_str(), folderText.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, const_cast<char**>(arguments), environ) != 0)
        return 1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

std::map<QString, double> readResults(const QString& folder)
{
    std::map<QString, double> results;
    QFile file(QDir(folder).filePath(QStringLiteral("results.txt")));
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2)
                results[QString::fromUtf8(parts[0])] = parts[1].toDouble();
        }
    return results;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 5 && std::string(argv[1]) == "--step")
        return runStep(QString::fromUtf8(argv[2]), std::atoi(argv[3]), QString::fromUtf8(argv[4]));

    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts.push_back(100000);
    const QString base = QDir::temp().filePath(QStringLiteral("ziv-million-bench-%1").arg(getpid()));
    std::map<int, std::map<QString, double>> all;
    const QStringList steps {QStringLiteral("create"), QStringLiteral("open"), QStringLiteral("open-compressed"),
        QStringLiteral("save"), QStringLiteral("save-compressed"), QStringLiteral("differential"),
        QStringLiteral("differential-compressed")};
    for (int count : counts) {
        const QString folder = base + QStringLiteral("/%1").arg(count);
        QDir().mkpath(folder);
        for (const QString& step : steps)
            if (runChild(argv[0], step, count, folder) != 0) {
                std::fprintf(stderr, "the step %s failed\n", qPrintable(step));
                break;
            }
        all[count] = readResults(folder);
    }
    QDir(base).removeRecursively();

    // Linearity: each figure of the largest count over the same figure of the smallest.
    if (all.size() > 1) {
        const auto& small = all.begin()->second;
        const auto& large = all.rbegin()->second;
        const double factor = double(all.rbegin()->first) / double(all.begin()->first);
        std::printf("%d items over %d items (%.0fx the items):\n", all.rbegin()->first, all.begin()->first, factor);
        for (const auto& [key, value] : large)
            if (key.endsWith(u"_s") && small.count(key) && small.at(key) > 0)
                std::printf("  %-28s %.1fx\n", qPrintable(key), value / small.at(key));
    }
    return 0;
}
