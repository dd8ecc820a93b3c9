// Gzip (RFC 1952) in memory, for the compressed data files of a document package.
#pragma once

#include <QByteArray>
#include <optional>

namespace ziv {

// Inflated data larger than this is refused, so that a small hostile file cannot take all memory.
inline constexpr qsizetype kGzipMaximumUncompressedLength = qsizetype(1) << 30;

// The gzip form of the data; nothing for empty data or when zlib fails (logged).
std::optional<QByteArray> compressedDataWithData(const QByteArray& data);

// The inflated bytes of one or more concatenated gzip members, each of whose trailer (CRC32 and
// length) must match and after which only another member may follow; data without an acceptable
// gzip header is inflated as a raw deflate stream. Nothing on any failure (logged).
std::optional<QByteArray> uncompressedDataWithData(
    const QByteArray& data, qsizetype maximumLength = kGzipMaximumUncompressedLength);

// The offset at which the deflate stream of a gzip member begins, or -1 when the bytes do not
// begin with an acceptable gzip header (a header CRC, when present, must match). Never answers a
// position beyond the given length.
qsizetype GzipHeaderCheck(const unsigned char* bytes, qsizetype length);

} // namespace ziv
