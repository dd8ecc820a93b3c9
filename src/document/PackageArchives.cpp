#include "document/PackageArchives.h"

#include "model/ModelKeys.h"
#include "model/OutlineItem.h"
#include "platform/values/Archiver.h"
#include "toolbox/Gzip.h"

namespace ziv {

namespace {

qsizetype chainLength(const OutlineItem* first)
{
    qsizetype n = 0;
    for (const OutlineItem* it = first; it; it = it->lower())
        ++n;
    return n;
}

// One array of nodes for a sibling chain; the recursion is as deep as the tree, which the
// archiver bounds as it bounds every nested value.
void writeChain(ArchiveWriter& writer, const OutlineItem* first)
{
    writer.beginArray(chainLength(first));
    for (const OutlineItem* it = first; it && writer.ok(); it = it->lower()) {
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
            writeChain(writer, it->child());
        }
        writer.end();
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
constexpr size_t kItemsPerPart = 16384;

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
        for (size_t from = 0; from < items.size() && writer.ok(); from += kItemsPerPart) {
            const size_t end = std::min(items.size(), from + kItemsPerPart);
            ArchiveWriter part = ArchiveWriter::partWriter();
            part.reserve(qsizetype(end - from) * kItemBytesPerItem);
            writeEntries(part, from, end);
            writer.encodeDictionaryPart(part);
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
