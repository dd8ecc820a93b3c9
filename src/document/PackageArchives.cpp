#include "document/PackageArchives.h"

#include "model/ModelKeys.h"
#include "model/OutlineItem.h"
#include "platform/services/ParallelWork.h"
#include "platform/values/Archiver.h"
#include "toolbox/Gzip.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <future>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

namespace ziv {

namespace {

qsizetype chainLength(const OutlineItem* first)
{
    qsizetype n = 0;
    for (const OutlineItem* it = first; it; it = it->lower())
        ++n;
    return n;
}

constexpr qsizetype kOutlineBytesPerItem = 32;
constexpr qsizetype kItemBytesPerItem = 512;

// Outlines this large write the chain under their top item in parts that opening decodes side by
// side, each about this many nodes.
constexpr qsizetype kNodesPerPart = 65536;

// Nodes in the family of `item` (itself, its attribute items and its descendants, each with
// theirs), walked with `pending` as the stack so that no deep tree overflows the thread's own.
qsizetype familySize(const OutlineItem* item, std::vector<const OutlineItem*>& pending)
{
    qsizetype n = 0;
    pending.clear();
    pending.push_back(item);
    while (!pending.empty()) {
        const OutlineItem* it = pending.back();
        pending.pop_back();
        ++n;
        for (const OutlineItem* below : {it->attribute(), it->child()})
            for (; below; below = below->lower())
                pending.push_back(below);
    }
    return n;
}

size_t hardwareThreads()
{
    static const size_t threads = std::max<size_t>(1, std::thread::hardware_concurrency());
    return threads;
}

// Parts made on the workers and handed on in order as each is ready, while the workers go on
// with those after it: the writer takes every part's bytes in turn (and its sink writes them
// out) without waiting for a whole batch. At most `ahead` parts are held beyond the one the
// writer waits for, which bounds the bytes held ahead of the file. The calling thread makes a
// part only when no worker has taken the one it waits for (no thread to be had).
void encodePartsInOrder(ArchiveWriter& writer, size_t parts,
    const std::function<QByteArray(size_t part, QString& error)>& make)
{
    const size_t cores = hardwareThreads();
    const size_t ahead = cores;
    struct Made {
        QByteArray bytes;
        QString error;
        std::exception_ptr thrown;
        bool done = false;
    };
    std::vector<Made> made(parts);
    std::mutex lock;
    std::condition_variable changed;
    size_t taken = 0; // parts given to a thread
    size_t handed = 0; // parts given to the writer
    bool stopped = false;
    // Under the lock: whether a thread may take the next part now.
    auto mayTake = [&] { return !stopped && taken < parts && taken < handed + ahead; };
    auto makeOne = [&](std::unique_lock<std::mutex>& held) {
        const size_t at = taken++;
        held.unlock();
        Made result;
        try {
            result.bytes = make(at, result.error);
        } catch (...) {
            result.thrown = std::current_exception();
        }
        held.lock();
        result.done = true;
        made[at] = std::move(result);
        changed.notify_all();
    };
    auto help = [&] {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            changed.wait(held, [&] { return mayTake() || stopped || taken >= parts; });
            if (!mayTake())
                return;
            makeOne(held);
        }
    };
    std::vector<std::future<void>> helpers;
    for (size_t i = 0; i < std::min(cores, parts); ++i) {
        try {
            helpers.push_back(std::async(std::launch::async, help));
        } catch (const std::system_error&) {
            break; // no thread to be had: the parts left are made here
        }
    }
    std::exception_ptr thrown;
    {
        std::unique_lock<std::mutex> held(lock);
        for (size_t at = 0; at < parts && writer.ok() && !thrown; ++at) {
            while (!made[at].done) {
                if (taken == at && mayTake())
                    makeOne(held);
                else
                    changed.wait(held);
            }
            Made part = std::move(made[at]);
            ++handed;
            changed.notify_all();
            held.unlock();
            if (part.thrown)
                thrown = part.thrown;
            else if (!part.error.isEmpty())
                writer.fail(part.error);
            else
                writer.encodePartData(part.bytes);
            part = Made();
            held.lock();
        }
        stopped = true;
        changed.notify_all();
    }
    for (std::future<void>& helper : helpers)
        helper.get();
    if (thrown)
        std::rethrow_exception(thrown);
}

// No family count is known for the chain: it may hold any number of nodes.
constexpr qsizetype kUnbounded = std::numeric_limits<qsizetype>::max();

void writeChain(ArchiveWriter& writer, const OutlineItem* first, bool maySplit, qsizetype bound);

// The nodes of the chain from `first` to before `end`. `sizes`, when given, holds the family size
// of each of them in turn; otherwise `bound` is at least the nodes of the whole chain. Written by
// a loop over chains of its own: an outline thousands of levels deep took a frame of the saving
// thread's stack for each level. Only the top item's children, which may be cut into parts, go
// through writeChain, one level down.
void writeNodes(ArchiveWriter& writer, const OutlineItem* first, const OutlineItem* end, const qsizetype* sizes,
    qsizetype bound)
{
    struct Chain {
        const OutlineItem* it; // the item to write next, or the one whose node is open
        const OutlineItem* end;
        const qsizetype* sizes;
        qsizetype bound;
        bool ownArray; // a chain below an item, in an array of its own
        int stage = 0; // 0: the item is next; 1: its attribute items are written; 2: its children
        qsizetype below = 0;
    };
    std::vector<Chain> chains {{first, end, sizes, bound, false}};
    // As writeChain writes a chain that is not cut: in one array.
    const auto openChain = [&](const OutlineItem* chainFirst, qsizetype chainBound) {
        writer.beginArray(chainLength(chainFirst));
        chains.push_back({chainFirst, nullptr, nullptr, chainBound, true});
    };
    while (!chains.empty() && writer.ok()) {
        Chain& chain = chains.back();
        const OutlineItem* const it = chain.it;
        if (chain.stage == 0) {
            if (it == chain.end) {
                const bool ownArray = chain.ownArray;
                chains.pop_back();
                if (ownArray)
                    writer.end();
                continue;
            }
            // Whatever hangs below the item is part of its family, and of the chain's.
            chain.below = chain.sizes ? *chain.sizes++ - 1 : chain.bound;
            const Value id = it->uniqueId();
            writer.beginDictionary((id.isNil() ? 0 : 1) + (it->attribute() ? 1 : 0) + (it->child() ? 1 : 0));
            if (!id.isNil()) {
                writer.encodeKey(PointerID);
                writer.encodeValue(id);
            }
            chain.stage = 1;
            if (it->attribute()) {
                writer.encodeKey(NodeAttributes);
                openChain(it->attribute(), chain.below);
                continue;
            }
        }
        if (chain.stage == 1) {
            chain.stage = 2;
            if (it->child()) {
                writer.encodeKey(NodeDescendants);
                // The top item's children hold nearly the whole outline.
                if (!it->parent() && !it->attributeParent()) {
                    writeChain(writer, it->child(), true, chain.below);
                } else {
                    openChain(it->child(), chain.below);
                    continue;
                }
            }
        }
        writer.end();
        chain.it = it->lower();
        chain.stage = 0;
    }
}

// The siblings of the chain from `first`, in order, with the family size of each.
struct CountedChain {
    std::vector<const OutlineItem*> siblings;
    std::vector<qsizetype> sizes;
};

CountedChain countedChain(const OutlineItem* first)
{
    CountedChain chain;
    for (const OutlineItem* it = first; it; it = it->lower())
        chain.siblings.push_back(it);
    chain.sizes.resize(chain.siblings.size());
    constexpr size_t kSiblingsPerPiece = 1024;
    auto count = [&](size_t piece) {
        std::vector<const OutlineItem*> stack;
        const size_t end = std::min(chain.siblings.size(), (piece + 1) * kSiblingsPerPiece);
        for (size_t i = piece * kSiblingsPerPiece; i < end; ++i)
            chain.sizes[i] = familySize(chain.siblings[i], stack);
    };
    const size_t pieces = (chain.siblings.size() + kSiblingsPerPiece - 1) / kSiblingsPerPiece;
    if (pieces > 1 && hardwareThreads() > 1) {
        runPiecesInParallel(pieces, count);
    } else {
        for (size_t piece = 0; piece < pieces; ++piece)
            count(piece);
    }
    return chain;
}

// Where each part of a chain holding a large outline starts, given the family size of each
// sibling in turn: parts of consecutive siblings of about kNodesPerPart nodes each, a part ending
// once it holds that many. The first part starts at 0; a chain of one part has only that.
struct PartStarts {
    std::vector<size_t> starts {0};
    qsizetype inPart = 0;
    size_t next = 0;

    void add(qsizetype familySize)
    {
        if (inPart >= kNodesPerPart) {
            starts.push_back(next);
            inPart = 0;
        }
        inPart += familySize;
        ++next;
    }
};

void writeParts(ArchiveWriter& writer, size_t parts, const std::function<void(ArchiveWriter& part, size_t at)>& write,
    qsizetype bytesPerPart)
{
    writer.beginArrayParts(qsizetype(parts));
    if (package_parts::quickRoute()) {
        // Each part reads only its own families.
        encodePartsInOrder(writer, parts, [&](size_t at, QString& error) {
            ArchiveWriter part = ArchiveWriter::partWriter();
            part.reserve(bytesPerPart);
            write(part, at);
            error = part.error();
            return part.ok() ? part.takeData() : QByteArray();
        });
    } else {
        for (size_t at = 0; at < parts && writer.ok(); ++at) {
            ArchiveWriter part = ArchiveWriter::partWriter();
            write(part, at);
            writer.encodePart(part);
        }
    }
    writer.end();
}

// One array of nodes for a sibling chain, as deep as the tree, which the archiver bounds as it
// bounds every nested value. A chain that may split and holds a large
// outline is written in parts of consecutive siblings of about kNodesPerPart nodes each. `bound`
// is at least the nodes of the chain's families: no chain of kNodesPerPart nodes or fewer is cut,
// and the quick route counts no family in it.
void writeChain(ArchiveWriter& writer, const OutlineItem* first, bool maySplit, qsizetype bound)
{
    const bool mayCut = maySplit && first && first->lower();
    if (mayCut && !package_parts::quickRoute()) {
        std::vector<const OutlineItem*> pending;
        PartStarts cut;
        for (const OutlineItem* it = first; it; it = it->lower())
            cut.add(familySize(it, pending));
        const std::vector<size_t>& starts = cut.starts;
        if (starts.size() > 1) {
            std::vector<const OutlineItem*> firsts;
            size_t i = 0;
            for (const OutlineItem* it = first; it; it = it->lower(), ++i)
                if (std::binary_search(starts.begin(), starts.end(), i))
                    firsts.push_back(it);
            firsts.push_back(nullptr);
            writeParts(writer, starts.size(), [&](ArchiveWriter& part, size_t at) {
                qsizetype n = 0;
                for (const OutlineItem* it = firsts[at]; it != firsts[at + 1]; it = it->lower())
                    ++n;
                part.beginArray(n);
                writeNodes(part, firsts[at], firsts[at + 1], nullptr, bound);
                part.end();
            }, kNodesPerPart * kOutlineBytesPerItem);
            return;
        }
    } else if (mayCut && bound > kNodesPerPart) {
        // The siblings are walked once: a long chain's items lie far apart in memory.
        const CountedChain chain = countedChain(first);
        PartStarts cut;
        for (const qsizetype size : chain.sizes)
            cut.add(size);
        std::vector<size_t>& starts = cut.starts;
        const size_t parts = starts.size();
        starts.push_back(chain.siblings.size());
        auto write = [&](ArchiveWriter& to, size_t at) {
            const size_t from = starts[at], end = starts[at + 1];
            to.beginArray(qsizetype(end - from));
            writeNodes(to, chain.siblings[from], end < chain.siblings.size() ? chain.siblings[end] : nullptr,
                chain.sizes.data() + from, bound);
            to.end();
        };
        if (parts > 1)
            writeParts(writer, parts, write, kNodesPerPart * kOutlineBytesPerItem);
        else
            write(writer, 0);
        return;
    }
    writer.beginArray(chainLength(first));
    writeNodes(writer, first, nullptr, nullptr, bound);
    writer.end();
}

// Room a buffer is given ahead: pages never written are never made resident, while growing a
// buffer by copying would leave every earlier, smaller copy resident in the allocator. Pieces
// for a sink are as long as the blocks the compressor deflates.
void prepare(ArchiveWriter& writer, qsizetype bytes, const ArchiveChunkSink& sink)
{
    if (sink)
        writer.setChunkSink(kGzipBlockLength, sink);
    else
        writer.reserve(bytes);
}

QByteArray finish(ArchiveWriter& writer, QString* error)
{
    if (error)
        *error = writer.error();
    return writer.ok() ? writer.takeData() : QByteArray();
}

// Whether the tree under the top item nests its items (children and attribute items alike) more
// levels deep than a package holds.
bool nestsTooDeeply(const OutlineItem* top)
{
    std::vector<std::pair<const OutlineItem*, int>> pending {{top, 0}};
    while (!pending.empty()) {
        const auto [item, level] = pending.back();
        pending.pop_back();
        if (level > kArchiveOutlineLevels)
            return true;
        for (const OutlineItem* below : {item->attribute(), item->child()})
            for (const OutlineItem* it = below; it; it = it->lower())
                pending.emplace_back(it, level + 1);
    }
    return false;
}

} // namespace

QByteArray archivedOutlineArray(
    const OutlineItem* topItem, QString* error, qsizetype itemCount, const ArchiveChunkSink& sink)
{
    ArchiveWriter writer;
    prepare(writer, itemCount * kOutlineBytesPerItem, sink);
    if (topItem) {
        writeChain(writer, topItem, false, kUnbounded);
    } else {
        writer.beginArray(0);
        writer.end();
    }
    QByteArray archive = finish(writer, error);
    // Said in the user's terms, levels of items.
    if (!writer.ok() && error && topItem && nestsTooDeeply(topItem))
        *error = QStringLiteral("The outline is nested more than %1 levels deep.").arg(kArchiveOutlineLevels);
    return archive;
}

namespace {

// Item files of large outlines are written in parts that opening decodes side by side; a part
// is large enough that what each part repeats (its own table of keys) stays negligible.
constexpr size_t kItemsPerPart = 4096;

template<class Entries, class IdText>
QByteArray archivedItems(const Entries& items, IdText idText, QString* error, const ArchiveChunkSink& sink)
{
    ArchiveWriter writer;
    prepare(writer, qsizetype(items.size()) * kItemBytesPerItem, sink);
    // Each id text keys one entry: entering it in the shared strings would cost a table entry per
    // item, here and in the reader.
    auto writeEntries = [&](ArchiveWriter& to, size_t from, size_t end) {
        to.beginDictionary(qsizetype(end - from));
        for (size_t i = from; i < end && to.ok(); ++i) {
            const auto& [key, item] = idText(items[i]);
            to.encodeKey(key, false);
            item->encodeItemDictionary(to);
        }
        to.end();
    };
    const size_t parts = (items.size() + kItemsPerPart - 1) / kItemsPerPart;
    if (parts < 2) {
        writeEntries(writer, 0, items.size());
    } else {
        writer.beginDictionaryParts(qsizetype(parts));
        auto writePart = [&](ArchiveWriter& part, size_t at) {
            const size_t from = at * kItemsPerPart;
            const size_t end = std::min(items.size(), from + kItemsPerPart);
            part.reserve(qsizetype(end - from) * kItemBytesPerItem);
            writeEntries(part, from, end);
        };
        if (package_parts::quickRoute()) {
            // Each part reads only its own items.
            encodePartsInOrder(writer, parts, [&](size_t at, QString& partError) {
                ArchiveWriter part = ArchiveWriter::partWriter();
                writePart(part, at);
                partError = part.error();
                return part.ok() ? part.takeData() : QByteArray();
            });
        } else {
            for (size_t at = 0; at < parts && writer.ok(); ++at) {
                ArchiveWriter part = ArchiveWriter::partWriter();
                writePart(part, at);
                writer.encodePart(part);
            }
        }
        writer.end();
    }
    return finish(writer, error);
}

} // namespace

QByteArray archivedItemsDictionary(
    const std::vector<OutlineItem*>& items, QString* error, const ArchiveChunkSink& sink)
{
    return archivedItems(
        items,
        [](const OutlineItem* item) {
            return std::pair<QString, const OutlineItem*>(QString::number(item->uniqueIdValue()), item);
        },
        error, sink);
}

QByteArray archivedItemsDictionary(const std::vector<std::pair<QString, const OutlineItem*>>& items,
    QString* error, const ArchiveChunkSink& sink)
{
    return archivedItems(
        items, [](const std::pair<QString, const OutlineItem*>& entry) -> const auto& { return entry; },
        error, sink);
}

} // namespace ziv
