#include "toolbox/Gzip.h"

#include "toolbox/AdvancedLog.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace ziv {

namespace {

enum GzipFlag : unsigned char {
    FTEXT = 0x01,
    FHCRC = 0x02,
    FEXTRA = 0x04,
    FNAME = 0x08,
    FCOMMENT = 0x10,
    FRESERVED = 0xE0,
};

constexpr qsizetype kInflateChunk = 16384;
// zlib counts in unsigned int; larger buffers are handed over in pieces of this size.
constexpr qsizetype kZlibMaximumChunk = qsizetype(UINT_MAX / 2 + 1);

QString zlibReason(int code, bool starting)
{
    if (starting) {
        switch (code) {
        case Z_MEM_ERROR:
            return QStringLiteral("low memory");
        case Z_STREAM_ERROR:
            return QStringLiteral("invalid parameter");
        case Z_VERSION_ERROR:
            return QStringLiteral("linked library do not match");
        default:
            return QStringLiteral("unknown");
        }
    }
    switch (code) {
    case Z_ERRNO:
        return QStringLiteral("failed to read");
    case Z_STREAM_ERROR:
        return QStringLiteral("stream state");
    case Z_DATA_ERROR:
        return QStringLiteral("invalid data");
    case Z_MEM_ERROR:
        return QStringLiteral("low memory");
    case Z_BUF_ERROR:
        return QStringLiteral("ran out of buffer");
    case Z_VERSION_ERROR:
        return QStringLiteral("linked library do not match");
    default:
        return QStringLiteral("unknown");
    }
}

const char* zlibMessage(const z_stream& stream)
{
    return stream.msg ? stream.msg : "???";
}

std::uint32_t readLittleEndian32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
        | std::uint32_t(p[3]) << 24;
}

// Advances past the zero byte that ends a header string; -1 when there is none inside the data.
qsizetype skipZeroTerminated(const unsigned char* bytes, qsizetype position, qsizetype length)
{
    if (position >= length)
        return -1;
    const void* zero = std::memchr(bytes + position, 0, size_t(length - position));
    if (!zero)
        return -1;
    return static_cast<const unsigned char*>(zero) - bytes + 1;
}

std::uint16_t headerCrc16(const unsigned char* bytes, qsizetype length)
{
    return std::uint16_t(crc32(crc32(0L, Z_NULL, 0), bytes, uInt(length)) & 0xFFFF);
}

} // namespace

qsizetype GzipHeaderCheck(const unsigned char* bytes, qsizetype length)
{
    if (!bytes || length <= 9 || bytes[0] != 0x1F || bytes[1] != 0x8B || bytes[2] != Z_DEFLATED
        || (bytes[3] & FRESERVED))
        return -1;
    const unsigned char flags = bytes[3];
    qsizetype position = 10;
    if (flags & FEXTRA) {
        if (length < 12)
            return -1;
        position = 12 + qsizetype(bytes[10] | bytes[11] << 8);
    }
    if (flags & FNAME) {
        position = skipZeroTerminated(bytes, position, length);
        if (position < 0)
            return -1;
    }
    if (flags & FCOMMENT) {
        position = skipZeroTerminated(bytes, position, length);
        if (position < 0)
            return -1;
    }
    if (flags & FHCRC) {
        // The low 16 bits of the CRC32 of every header byte before it.
        if (position + 2 > length
            || headerCrc16(bytes, position) != std::uint16_t(bytes[position] | bytes[position + 1] << 8))
            return -1;
        position += 2;
    }
    return position <= length ? position : -1;
}

namespace {

// A header that would be acceptable but for its header CRC.
bool hasBadHeaderCrc(const unsigned char* bytes, qsizetype length)
{
    if (length <= 9 || !(bytes[3] & FHCRC))
        return false;
    QByteArray unchecked(reinterpret_cast<const char*>(bytes), length);
    unchecked[3] = char(bytes[3] & ~FHCRC);
    const qsizetype position
        = GzipHeaderCheck(reinterpret_cast<const unsigned char*>(unchecked.constData()), length);
    return position >= 0 && position + 2 <= length;
}

} // namespace

std::optional<QByteArray> compressedDataWithData(const QByteArray& data)
{
    static const char* const function = "compressedDataWithData";
    if (data.isEmpty()) {
        ADVANCED_LOG("%@", QString::asprintf("*** %s: inputted empty data.", function));
        return std::nullopt;
    }

    z_stream stream {};
    int rc = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK) {
        ADVANCED_LOG("%@", 
            QStringLiteral("*** %1: deflateInit2: (%2) [%3]")
                .arg(QLatin1String(function), zlibReason(rc, true), QLatin1String(zlibMessage(stream))));
        return std::nullopt;
    }

    // deflateBound covers the gzip wrapper and incompressible input of any size; a fixed 2n+12
    // buffer is too small for inputs of a few bytes.
    QByteArray out;
    out.resize(qsizetype(deflateBound(&stream, uLong(data.size()))));
    const auto* input = reinterpret_cast<const Bytef*>(data.constData());
    qsizetype consumed = 0;
    qsizetype produced = 0;
    do {
        const qsizetype inChunk = std::min(data.size() - consumed, kZlibMaximumChunk);
        const qsizetype outChunk = std::min(out.size() - produced, kZlibMaximumChunk);
        stream.next_in = const_cast<Bytef*>(input + consumed);
        stream.avail_in = uInt(inChunk);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = uInt(outChunk);
        const bool last = consumed + inChunk == data.size();
        rc = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
        consumed += inChunk - qsizetype(stream.avail_in);
        produced += outChunk - qsizetype(stream.avail_out);
        if (rc == Z_OK && produced == out.size())
            rc = Z_BUF_ERROR; // the bound was not enough: never grow silently past it
    } while (rc == Z_OK);

    if (rc != Z_STREAM_END) {
        ADVANCED_LOG("%@", 
            QStringLiteral("*** %1: compress: (%2) [%3]")
                .arg(QLatin1String(function), zlibReason(rc, false), QLatin1String(zlibMessage(stream))));
        deflateEnd(&stream);
        return std::nullopt;
    }
    deflateEnd(&stream);
    out.resize(produced);
    return out;
}

std::optional<QByteArray> uncompressedDataWithData(const QByteArray& data, qsizetype maximumLength)
{
    if (data.isEmpty())
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype length = data.size();

    qsizetype offset = GzipHeaderCheck(bytes, length);
    const bool hasGzipHeader = offset >= 0;
    if (!hasGzipHeader) {
        if (hasBadHeaderCrc(bytes, length)) {
            ADVANCED_LOG(
                "%@", QStringLiteral("*** uncompressedDataWithData: gzip header CRC does not match"));
            return std::nullopt;
        }
        ADVANCED_LOG("%@", QStringLiteral("*** bad Gzip format"));
        offset = 0;
    }

    z_stream stream {};
    int rc = inflateInit2(&stream, -15);
    if (rc != Z_OK) {
        ADVANCED_LOG("%@", QString::asprintf("failed to initialize to inflate: %s", zlibMessage(stream)));
        return std::nullopt;
    }

    // Start from the length the trailer claims, within what deflate could possibly expand the
    // input to; a lying trailer costs at most one reallocation or some slack.
    qsizetype capacity = kInflateChunk;
    if (hasGzipHeader && length - offset >= 8) {
        const qsizetype claimed = qsizetype(readLittleEndian32(bytes + length - 4));
        const qsizetype possible = (length - offset) * 1032 + kInflateChunk;
        capacity = std::clamp(claimed + 1, kInflateChunk, std::min(possible, maximumLength + 1));
    }
    capacity = std::min(capacity, maximumLength + 1);

    QByteArray out;
    out.resize(capacity);
    qsizetype consumed = offset;
    qsizetype produced = 0;
    auto fail = [&](const QString& line) -> std::optional<QByteArray> {
        ADVANCED_LOG("%@", line);
        inflateEnd(&stream);
        return std::nullopt;
    };

    // Concatenated members make one file, as gzip -d reads them; every member's trailer must match
    // its own data, and nothing but another member may follow one.
    for (;;) {
        const qsizetype memberStart = produced;
        uLong crc = crc32(0L, Z_NULL, 0);
        for (;;) {
            if (produced == out.size()) {
                if (out.size() > maximumLength)
                    return fail(QStringLiteral("*** uncompressedDataWithData: inflated data exceeds %1 bytes")
                                    .arg(maximumLength));
                out.resize(std::min(maximumLength + 1, std::max(out.size() * 2, kInflateChunk)));
            }
            const qsizetype inChunk = std::min(length - consumed, kZlibMaximumChunk);
            const qsizetype outChunk = std::min(out.size() - produced, kZlibMaximumChunk);
            stream.next_in = const_cast<Bytef*>(bytes + consumed);
            stream.avail_in = uInt(inChunk);
            stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
            stream.avail_out = uInt(outChunk);
            rc = inflate(&stream, Z_NO_FLUSH);
            const qsizetype made = outChunk - qsizetype(stream.avail_out);
            crc = crc32(crc, reinterpret_cast<const Bytef*>(out.constData() + produced), uInt(made));
            produced += made;
            consumed += inChunk - qsizetype(stream.avail_in);
            if (rc == Z_STREAM_END)
                break;
            if (rc == Z_OK || (rc == Z_BUF_ERROR && stream.avail_out == 0))
                continue;
            // Damaged data, or input used up before the end of the deflate stream.
            return fail(QString::asprintf(
                "failed to inflate at %08x: %s\n", unsigned(quintptr(bytes)), zlibMessage(stream)));
        }
        if (produced > maximumLength)
            return fail(QStringLiteral("*** uncompressedDataWithData: inflated data exceeds %1 bytes")
                            .arg(maximumLength));
        if (!hasGzipHeader)
            break;
        // Without the trailer check a damaged member whose deflate stream still parses would be
        // read as good data.
        if (length - consumed < 8)
            return fail(QStringLiteral("*** uncompressedDataWithData: gzip trailer missing"));
        const std::uint32_t storedCrc = readLittleEndian32(bytes + consumed);
        const std::uint32_t storedSize = readLittleEndian32(bytes + consumed + 4);
        if (storedCrc != std::uint32_t(crc) || storedSize != std::uint32_t(produced - memberStart))
            return fail(QStringLiteral("*** uncompressedDataWithData: gzip trailer does not match the data"));
        consumed += 8;
        if (consumed == length)
            break;
        const qsizetype next = GzipHeaderCheck(bytes + consumed, length - consumed);
        if (next < 0)
            return fail(
                QStringLiteral("*** uncompressedDataWithData: %1 bytes of garbage after the gzip data")
                    .arg(length - consumed));
        consumed += next;
        inflateReset(&stream);
    }

    rc = inflateEnd(&stream);
    if (rc != Z_OK) {
        ADVANCED_LOG("%@", QString::asprintf("failed to end inflating: %s\n", zlibMessage(stream)));
        return std::nullopt;
    }

    out.resize(produced);
    if (out.capacity() - produced > produced / 4 + kInflateChunk)
        out.squeeze();
    return out;
}

} // namespace ziv
