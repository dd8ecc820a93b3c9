/*
 * Gives random access to the entries of a zip archive held in memory. open() finds the end record
 * from the back of the data, walks the central directory and keeps one Entry for each name. file()
 * then looks a name up, checks its flags, method and size, goes to its local header for the place
 * of the bytes, and returns them stored or inflated once their checksum matches. Every offset
 * comes from the archive itself, so each is tested through Bytes before it is used, and a failure
 * returns nothing with a reason in the caller's string.
 */
#include "platform/office/ZipReader.h"

#include "platform/files/ErrorOut.h"

#include <QtEndian>

#include <algorithm>

#include <zlib.h>

namespace ziv {

namespace {

constexpr quint32 kLocalHeader = 0x04034b50;
constexpr quint32 kCentralHeader = 0x02014b50;
constexpr quint32 kEndRecord = 0x06054b50;
constexpr qsizetype kEndRecordSize = 22;
constexpr qsizetype kLocalHeaderSize = 30;
constexpr qsizetype kCentralHeaderSize = 46;
constexpr quint16 kEncryptedFlag = 1u << 0;

struct Bytes {
    const QByteArray& data;
    // The length is subtracted from the data size rather than added to the offset, so a huge
    // offset cannot overflow the test. Reads outside the data give 0, which matches none of the
    // three signatures, so a signature test also fails cleanly on short data.
    bool has(qsizetype at, qsizetype length) const { return at >= 0 && length >= 0 && at <= data.size() - length; }
    quint16 u16(qsizetype at) const { return has(at, 2) ? qFromLittleEndian<quint16>(data.constData() + at) : 0; }
    quint32 u32(qsizetype at) const { return has(at, 4) ? qFromLittleEndian<quint32>(data.constData() + at) : 0; }
};

QString damaged(const QString& what)
{
    return QStringLiteral("the zip archive is damaged (%1)").arg(what);
}

// Raw deflate of exactly `size` bytes; nothing when the stream is cut, longer or broken.
std::optional<QByteArray> inflateRaw(QByteArrayView input, quint32 size)
{
    // The whole declared size is allocated up front, so the caller must already have held it
    // against a limit, as file() does.
    QByteArray output(qsizetype(size), Qt::Uninitialized);
    z_stream stream {};
    // Negative window bits tell zlib to expect bare deflate data, without the zlib header and
    // trailer that zip entries lack.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = uInt(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = uInt(output.size());
    int result = inflate(&stream, Z_FINISH);
    // An entry that should be empty still holds its end block.
    const bool ok = result == Z_STREAM_END && stream.total_out == size;
    inflateEnd(&stream);
    if (!ok)
        return std::nullopt;
    return output;
}

} // namespace

bool ZipReader::hasSignature(const QByteArray& data)
{
    const Bytes bytes {data};
    return bytes.u32(0) == kLocalHeader || (data.size() == kEndRecordSize && bytes.u32(0) == kEndRecord);
}

std::optional<ZipReader> ZipReader::open(const QByteArray& data, QString* error)
{
    const Bytes bytes {data};
    // The end record sits in the last 22 bytes plus a comment of at most 65,535.
    qsizetype end = -1;
    // Data shorter than 22 bytes makes the first position negative, so the loop below never runs
    // and the missing directory is reported.
    const qsizetype lowest = std::max<qsizetype>(0, data.size() - kEndRecordSize - 0xffff);
    for (qsizetype at = data.size() - kEndRecordSize; at >= lowest; --at) {
        // The signature alone is not enough, as its four bytes may also occur in a comment; the
        // comment length must fit too. In 1,000 bytes with a 10-byte comment the record is at 968,
        // since 968 + 22 + 10 = 1,000.
        if (bytes.u32(at) == kEndRecord && at + kEndRecordSize + bytes.u16(at + 20) <= data.size()) {
            end = at;
            break;
        }
    }
    if (end < 0) {
        fail(error, damaged(QStringLiteral("its directory is missing; the file may be cut short")));
        return std::nullopt;
    }
    const quint16 count = bytes.u16(end + 10);
    const quint32 directorySize = bytes.u32(end + 12);
    const quint32 directoryOffset = bytes.u32(end + 16);
    if (directoryOffset == 0xffffffffu || count == 0xffff) {
        fail(error, QStringLiteral("archives of more than 4 GB are not read"));
        return std::nullopt;
    }
    // The directory must also end before the end record, not merely inside the data.
    if (!bytes.has(directoryOffset, directorySize) || qsizetype(directoryOffset) + directorySize > end) {
        fail(error, damaged(QStringLiteral("its directory lies outside the file")));
        return std::nullopt;
    }
    ZipReader reader(data);
    qsizetype at = directoryOffset;
    for (quint16 i = 0; i < count; ++i) {
        if (!bytes.has(at, kCentralHeaderSize) || bytes.u32(at) != kCentralHeader) {
            fail(error, damaged(QStringLiteral("its directory is cut short")));
            return std::nullopt;
        }
        Entry entry;
        entry.flags = bytes.u16(at + 8);
        entry.method = bytes.u16(at + 10);
        entry.crc = bytes.u32(at + 16);
        entry.compressedSize = bytes.u32(at + 20);
        entry.size = bytes.u32(at + 24);
        const quint16 nameLength = bytes.u16(at + 28);
        // The extra field and the entry comment are not used, but their lengths are needed to
        // reach the next header, which follows without padding.
        const qsizetype skipped = qsizetype(bytes.u16(at + 30)) + bytes.u16(at + 32);
        entry.offset = bytes.u32(at + 42);
        if (!bytes.has(at + kCentralHeaderSize, nameLength + skipped)) {
            fail(error, damaged(QStringLiteral("its directory is cut short")));
            return std::nullopt;
        }
        const QString name = QString::fromUtf8(data.constData() + at + kCentralHeaderSize, nameLength);
        // When a name occurs twice, emplace keeps the entry listed first.
        reader._entries.emplace(name, entry);
        at += kCentralHeaderSize + nameLength + skipped;
    }
    return reader;
}

std::optional<QByteArray> ZipReader::file(const QString& name, qsizetype limit, QString* error) const
{
    const auto found = _entries.find(name);
    if (found == _entries.end()) {
        fail(error, QStringLiteral("the archive holds no \u201c%1\u201d").arg(name));
        return std::nullopt;
    }
    const Entry& entry = found->second;
    if (entry.flags & kEncryptedFlag) {
        fail(error, QStringLiteral("the archive is protected by a password"));
        return std::nullopt;
    }
    if (entry.method != 0 && entry.method != Z_DEFLATED) {
        fail(error, QStringLiteral("\u201c%1\u201d is compressed in a way ZiV does not read").arg(name));
        return std::nullopt;
    }
    if (qsizetype(entry.size) > limit || (entry.method == 0 && entry.compressedSize != entry.size)) {
        fail(error, entry.method == 0 ? damaged(name) : QStringLiteral("\u201c%1\u201d is too large").arg(name));
        return std::nullopt;
    }
    const Bytes bytes {_data};
    const qsizetype local = entry.offset;
    if (!bytes.has(local, kLocalHeaderSize) || bytes.u32(local) != kLocalHeader) {
        fail(error, damaged(name));
        return std::nullopt;
    }
    // The name and extra lengths are read again from the local header because its extra field may
    // differ in length from the one in the directory. The sizes and checksum still come from the
    // directory.
    const qsizetype start = local + kLocalHeaderSize + bytes.u16(local + 26) + bytes.u16(local + 28);
    if (!bytes.has(start, entry.compressedSize)) {
        fail(error, damaged(QStringLiteral("%1 is cut short").arg(name)));
        return std::nullopt;
    }
    const QByteArrayView stored(_data.constData() + start, entry.compressedSize);
    std::optional<QByteArray> contents
        = entry.method == 0 ? std::optional<QByteArray>(stored.toByteArray()) : inflateRaw(stored, entry.size);
    // The checksum covers the unpacked bytes, so this one test serves stored and inflated entries
    // alike.
    if (!contents
        || quint32(crc32(0, reinterpret_cast<const Bytef*>(contents->constData()), uInt(contents->size()))) != entry.crc) {
        fail(error, damaged(name));
        return std::nullopt;
    }
    return contents;
}

} // namespace ziv
