#include "document/PackageArchives.h"

#include "model/ModelKeys.h"
#include "model/OutlineItem.h"
#include "platform/services/ParallelWork.h"
#include "platform/values/Archiver.h"
#include "toolbox/Gzip.h"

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

// Outlines this large write the chain under their top item in parts that opening decodes side by
// side, each about this many nodes.
constexpr qsizetype kNodesPerPart = 65536;

qsizetype familySize(const OutlineItem* item)
{
    qsizetype n = 0;
    std::vector<const OutlineItem*> pending {item};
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

void writeChain(ArchiveWriter& writer, const OutlineItem* first, bool maySplit = false);

// The nodes of the chain from `first` to before `end`.
void writeNodes(ArchiveWriter& writer, const OutlineItem* first, const OutlineItem* end)
{
    for (const OutlineItem* it = first; it != end && writer.ok(); it = it->lower()) {
        const Value id = it->uniqueId();
        writer.beginDictionary((id.isNil() ? 0 : 1) + (it->attribute() ? 1 : 0) + (it->child() ? 1 : 0));
        if (!id.isNil()) {
            writer.encodeKey(PointerID);
            writer.encodeValue(id);
        }
        if (it->attribute()) {
            writer.encodeKey(NodeAttributes);
            writeChain(writer, it->attribute());
        }
        if (it->child()) {
            writer.encodeKey(NodeDescendants);
            // The top item's children hold nearly the whole outline.
            writeChain(writer, it->child(), !it->parent() && !it->attributeParent());
        }
        writer.end();
    }
}

// One array of nodes for a sibling chain; the recursion is as deep as the tree, which the
// archiver bounds as it bounds every nested value. A chain holding a large outline is written in
// parts of consecutive siblings of about kNodesPerPart nodes each.
void writeChain(ArchiveWriter& writer, const OutlineItem* first, bool maySplit)
{
    std::vector<const OutlineItem*> cuts; // the first sibling of each part after the first
    if (maySplit && first && first->lower()) {
        qsizetype inPart = 0;
        for (const OutlineItem* it = first; it; it = it->lower()) {
            if (inPart >= kNodesPerPart) {
                cuts.push_back(it);
                inPart = 0;
            }
            inPart += familySize(it);
        }
    }
    if (cuts.empty()) {
        writer.beginArray(chainLength(first));
        writeNodes(writer, first, nullptr);
        writer.end();
        return;
    }
    writer.beginArrayParts(qsizetype(cuts.size()) + 1);
    const OutlineItem* from = first;
    for (size_t i = 0; i <= cuts.size() && writer.ok(); ++i) {
        const OutlineItem* end = i < cuts.size() ? cuts[i] : nullptr;
        qsizetype n = 0;
        for (const OutlineItem* it = from; it != end; it = it->lower())
            ++n;
        ArchiveWriter part = ArchiveWriter::partWriter();
        part.beginArray(n);
        writeNodes(part, from, end);
        part.end();
        writer.encodePart(part);
        from = end;
    }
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

} // namespace

constexpr qsizetype kOutlineBytesPerItem = 32;
constexpr qsizetype kItemBytesPerItem = 512;

QByteArray archivedOutlineArray(
    const OutlineItem* topItem, QString* error, qsizetype itemCount, const ArchiveChunkSink& sink)
{
    ArchiveWriter writer;
    prepare(writer, itemCount * kOutlineBytesPerItem, sink);
    if (topItem) {
        writeChain(writer, topItem);
    } else {
        writer.beginArray(0);
        writer.end();
    }
    return finish(writer, error);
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
        // Parts are written side by side, a batch at a time, and handed on in order: each reads
        // only its own items, and the batch bounds the bytes held ahead of the file.
        const size_t batch = 2 * std::max<size_t>(1, std::thread::hardware_concurrency());
        std::vector<QByteArray> bytes(batch);
        std::vector<QString> errors(batch);
        for (size_t first = 0; first < parts && writer.ok(); first += batch) {
            const size_t count = std::min(batch, parts - first);
            runPiecesInParallel(count, [&](size_t at) {
                const size_t from = (first + at) * kItemsPerPart;
                const size_t end = std::min(items.size(), from + kItemsPerPart);
                ArchiveWriter part = ArchiveWriter::partWriter();
                part.reserve(qsizetype(end - from) * kItemBytesPerItem);
                writeEntries(part, from, end);
                errors[at] = part.error();
                bytes[at] = part.ok() ? part.takeData() : QByteArray();
            });
            for (size_t at = 0; at < count; ++at) {
                if (!errors[at].isEmpty())
                    writer.fail(errors[at]);
                writer.encodePartData(bytes[at]);
                bytes[at] = QByteArray();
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
