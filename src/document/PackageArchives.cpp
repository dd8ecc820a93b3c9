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

QByteArray archivedItemsDictionary(
    const std::vector<OutlineItem*>& items, QString* error, const ArchiveChunkSink& sink)
{
    ArchiveWriter writer;
    prepare(writer, qsizetype(items.size()) * kItemBytesPerItem, sink);
    writer.beginDictionary(qsizetype(items.size()));
    for (const OutlineItem* item : items) {
        writer.encodeKey(QString::number(item->uniqueIdValue()), false);
        writer.encodeUnsharedValue(item->itemRawDictionary());
    }
    writer.end();
    return finish(writer, error);
}

QByteArray archivedItemsDictionary(const std::vector<std::pair<QString, const OutlineItem*>>& items,
    QString* error, const ArchiveChunkSink& sink)
{
    ArchiveWriter writer;
    prepare(writer, qsizetype(items.size()) * kItemBytesPerItem, sink);
    writer.beginDictionary(qsizetype(items.size()));
    for (const auto& [idText, item] : items) {
        // Each id text keys one entry: entering it in the shared strings would cost a table
        // entry per item, here and in the reader.
        writer.encodeKey(idText, false);
        writer.encodeUnsharedValue(item->itemRawDictionary());
    }
    writer.end();
    return finish(writer, error);
}

} // namespace ziv
