/*
 * Builds a zip archive in memory. Each addFile() call appends a local header, the name and the
 * packed bytes to _body and remembers the entry's offset, sizes and checksum. finish() copies that
 * body and appends the central directory and the end record, both made from the remembered
 * entries. The constructor fixes one time stamp that all entries share.
 */
#include "platform/office/ZipWriter.h"

#include <zlib.h>

#include <limits>

namespace ziv {

namespace {

// Zip fields are little-endian whatever the host: 0x0314 is written as the bytes 14 03.
void put16(QByteArray& out, quint16 value)
{
    out.append(char(value & 0xff));
    out.append(char(value >> 8));
}

void put32(QByteArray& out, quint32 value)
{
    put16(out, quint16(value & 0xffff));
    put16(out, quint16(value >> 16));
}

// Raw deflate (no zlib header or trailer), as zip entries hold it; empty on failure.
bool deflateRaw(const QByteArray& input, QByteArray& output)
{
    z_stream stream {};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // deflateBound gives the largest size the packed data can reach, so a single deflate call with
    // Z_FINISH has room to complete and no output loop is needed.
    output.resize(qsizetype(deflateBound(&stream, uLong(input.size()))));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream.avail_in = uInt(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = uInt(output.size());
    const int result = deflate(&stream, Z_FINISH);
    const bool ok = result == Z_STREAM_END;
    output.resize(ok ? qsizetype(stream.total_out) : 0);
    deflateEnd(&stream);
    return ok;
}

constexpr quint32 kUtf8NamesFlag = 1u << 11;

} // namespace

ZipWriter::ZipWriter(const QDateTime& modified)
{
    // Zip times are local MS-DOS times, which begin in 1980.
    const QDate date = modified.date().year() >= 1980 ? modified.date() : QDate(1980, 1, 1);
    const QTime time = modified.time();
    _dosDate = quint16(((date.year() - 1980) << 9) | (date.month() << 5) | date.day());
    // MS-DOS times count seconds in pairs to fit 16 bits, so odd seconds are rounded down:
    // 13:45:30 becomes 13 << 11 | 45 << 5 | 15, which is 28079.
    _dosTime = quint16((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
}

bool ZipWriter::addFile(const QString& name, const QByteArray& contents, bool compress)
{
    const QByteArray utf8 = name.toUtf8();
    if (utf8.isEmpty() || utf8.size() > 0xffff || _entries.size() >= 0xffff)
        return false;
    // Names are compared in UTF-8, the form they are written in. The search is linear, so the cost
    // of adding grows with the number of entries.
    for (const Entry& entry : _entries)
        if (entry.name == utf8)
            return false;
    Entry entry;
    entry.name = utf8;
    entry.size = quint32(contents.size());
    entry.crc = quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(contents.constData()),
        uInt(contents.size())));
    QByteArray packed;
    // The deflated form is kept only when it is really smaller. Empty contents, a failed deflate
    // and data that does not shrink all fall back to being stored with method 0.
    if (compress && !contents.isEmpty() && deflateRaw(contents, packed) && packed.size() < contents.size()) {
        entry.method = 8;
    } else {
        entry.method = 0;
        packed = contents;
    }
    entry.compressedSize = quint32(packed.size());
    // Every size and offset must fit the 32-bit fields, central directory included.
    constexpr qint64 limit = std::numeric_limits<quint32>::max();
    if (qint64(contents.size()) >= limit || qint64(_body.size()) + 30 + utf8.size() + packed.size() >= limit / 2)
        return false;
    // The offset must be taken before the header is appended, as the directory entry has to point
    // at the header's first byte.
    entry.offset = quint32(_body.size());

    put32(_body, 0x04034b50);
    put16(_body, 20); // version needed: 2.0, deflate
    put16(_body, quint16(kUtf8NamesFlag));
    put16(_body, entry.method);
    put16(_body, _dosTime);
    put16(_body, _dosDate);
    put32(_body, entry.crc);
    put32(_body, entry.compressedSize);
    put32(_body, entry.size);
    put16(_body, quint16(utf8.size()));
    put16(_body, 0); // no extra field
    _body.append(utf8);
    _body.append(packed);
    // The entry is recorded only after its bytes are in the body, and each refusal above returns
    // before either is touched, so a refused file leaves the archive as it was.
    _entries.push_back(entry);
    return true;
}

QByteArray ZipWriter::finish() const
{
    // Working on a copy leaves the writer unchanged, so more files may be added and finish()
    // called again.
    QByteArray out = _body;
    const quint32 directoryOffset = quint32(out.size());
    for (const Entry& entry : _entries) {
        put32(out, 0x02014b50);
        put16(out, 0x0314); // made by: Unix, 2.0
        put16(out, 20);
        put16(out, quint16(kUtf8NamesFlag));
        put16(out, entry.method);
        put16(out, _dosTime);
        put16(out, _dosDate);
        put32(out, entry.crc);
        put32(out, entry.compressedSize);
        put32(out, entry.size);
        put16(out, quint16(entry.name.size()));
        put16(out, 0); // extra
        put16(out, 0); // comment
        put16(out, 0); // disk
        put16(out, 0); // internal attributes
        put32(out, quint32(0100644) << 16); // a plain file readable by all
        put32(out, entry.offset);
        out.append(entry.name);
    }
    const quint32 directorySize = quint32(out.size()) - directoryOffset;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count is written twice, for this disk and for the whole archive, which are the same in a
    // single-part archive.
    put16(out, quint16(_entries.size()));
    put16(out, quint16(_entries.size()));
    put32(out, directorySize);
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

} // namespace ziv
