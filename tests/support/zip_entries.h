// Reads the entries of a zip archive back for the tests of the writers that make them: names in
// central-directory order, each entry's method and contents. A strict reader: any inconsistency
// gives no entries at all.
#pragma once

#include <QByteArray>
#include <QString>

#include <zlib.h>

#include <vector>

namespace ziv::test {

// localOffset keeps where the central directory says the entry's local header starts, so a test
// can look at the header bytes itself.
struct ZipEntry {
    QString name;
    int method = -1;
    quint32 localOffset = 0;
    QByteArray contents;
};

inline std::vector<ZipEntry> zipEntries(const QByteArray& zip)
{
    // A read past the end gives all ones, which matches none of the signatures below, so a
    // truncated archive or an offset outside it ends in an empty result instead of an
    // out-of-bounds access.
    auto u16 = [&zip](qsizetype at) -> quint32 {
        return at + 2 <= zip.size() ? quint32(uchar(zip[at])) | quint32(uchar(zip[at + 1])) << 8 : 0xffffffffu;
    };
    auto u32 = [&](qsizetype at) -> quint32 { return u16(at) | u16(at + 2) << 16; };
    // The end record is looked for exactly 22 bytes before the end, its size without a comment, so
    // an archive with a trailing comment gives no entries.
    const qsizetype end = zip.size() - 22;
    if (end < 0 || u32(end) != 0x06054b50)
        return {};
    const quint32 count = u16(end + 10);
    qsizetype at = qsizetype(u32(end + 16));
    std::vector<ZipEntry> entries;
    for (quint32 i = 0; i < count; ++i) {
        if (u32(at) != 0x02014b50)
            return {};
        ZipEntry entry;
        entry.method = int(u16(at + 10));
        const quint32 crc = u32(at + 16);
        const quint32 packed = u32(at + 20);
        const quint32 size = u32(at + 24);
        const quint32 nameLength = u16(at + 28);
        const quint32 extra = u16(at + 30);
        const quint32 comment = u16(at + 32);
        entry.localOffset = u32(at + 42);
        entry.name = QString::fromUtf8(zip.mid(at + 46, nameLength));
        const qsizetype local = entry.localOffset;
        if (u32(local) != 0x04034b50)
            return {};
        // The name and extra lengths are read again from the local header, because its extra field
        // may differ in length from the one in the central directory.
        const qsizetype data = local + 30 + u16(local + 26) + u16(local + 28);
        const QByteArray stored = zip.mid(data, packed);
        // mid() clips at the end of the archive, so a short result means the packed data is cut
        // off.
        if (stored.size() != qsizetype(packed))
            return {};
        if (entry.method == 0) {
            entry.contents = stored;
        } else if (entry.method == 8) {
            entry.contents.resize(qsizetype(size));
            z_stream stream {};
            // Negative window bits select raw deflate, since zip members carry no zlib header or
            // checksum of their own.
            if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
                return {};
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.constData()));
            stream.avail_in = uInt(stored.size());
            stream.next_out = reinterpret_cast<Bytef*>(entry.contents.data());
            stream.avail_out = uInt(size);
            const int result = inflate(&stream, Z_FINISH);
            inflateEnd(&stream);
            // The buffer holds exactly the declared size: longer data can't reach Z_STREAM_END,
            // and shorter data fails the total_out comparison.
            if (result != Z_STREAM_END || stream.total_out != size)
                return {};
        } else {
            return {};
        }
        if (quint32(crc32(0, reinterpret_cast<const Bytef*>(entry.contents.constData()), uInt(entry.contents.size()))) != crc)
            return {};
        entries.push_back(entry);
        at += 46 + nameLength + extra + comment;
    }
    return entries;
}

// An empty result can mean an unreadable archive, a missing name or an entry without contents.
// With duplicate names the first one wins.
inline QByteArray zipEntry(const QByteArray& zip, const QString& name)
{
    for (const ZipEntry& entry : zipEntries(zip))
        if (entry.name == name)
            return entry.contents;
    return {};
}

} // namespace ziv::test
