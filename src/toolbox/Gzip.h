// Gzip (RFC 1952) in memory, for the compressed data files of a document package.
#pragma once

#include <QByteArray>
#include <QIODevice>

#include <memory>
#include <optional>

namespace ziv {

// Inflated data larger than this is refused, so that a small hostile file cannot take all memory.
inline constexpr qsizetype kGzipMaximumUncompressedLength = qsizetype(1) << 30;

// Deflate's fastest level: data files are large and saved often; level 1 takes a quarter of the
// time of the default level for about an eighth more bytes.
inline constexpr int kGzipCompressionLevel = 1;
// Data is deflated in blocks of this size, each on whichever thread is free.
inline constexpr qsizetype kGzipBlockLength = qsizetype(1) << 20;

// The gzip form of the data, one member; nothing for empty data or when zlib fails (logged).
std::optional<QByteArray> compressedDataWithData(const QByteArray& data);

// Compresses data handed over piece by piece into one gzip member, deflating its blocks in
// parallel worker threads while more data is being made. Every block after the first is primed
// with the 32 KiB before it and all but the last end on a byte boundary (a sync flush), so the
// blocks join into a single deflate stream that any gzip reader inflates; the output does not
// depend on the number of threads. The workers see only the bytes handed to them.
class GzipStreamCompressor {
public:
    // `workers` below 0 chooses from the processors; 0 deflates everything on the calling thread.
    // `expectedLength`, when known, sizes the output once.
    explicit GzipStreamCompressor(qsizetype expectedLength = 0, int workers = -1,
        int level = kGzipCompressionLevel, qsizetype blockLength = kGzipBlockLength);
    ~GzipStreamCompressor();
    GzipStreamCompressor(const GzipStreamCompressor&) = delete;
    GzipStreamCompressor& operator=(const GzipStreamCompressor&) = delete;

    // The next bytes of the data. They are shared, not copied, until their block is deflated.
    void append(const QByteArray& bytes);
    // The whole member; nothing when no byte was given or zlib failed (logged).
    std::optional<QByteArray> finish();

    // The workers a compressor makes when asked to choose.
    static int defaultWorkerCount();

private:
    struct State;
    std::unique_ptr<State> _state;
};

// The inflated bytes of one or more concatenated gzip members, each of whose trailer (CRC32 and
// length) must match and after which only another member may follow; data without an acceptable
// gzip header is inflated as a raw deflate stream. Nothing on any failure (logged).
std::optional<QByteArray> uncompressedDataWithData(
    const QByteArray& data, qsizetype maximumLength = kGzipMaximumUncompressedLength);

// As much of the data as inflates before the deflate stream breaks off or turns out damaged, for
// reading what a cut or damaged file still holds; no trailer is checked. Empty when nothing
// inflates.
QByteArray inflatedPrefixOfData(
    const QByteArray& data, qsizetype maximumLength = kGzipMaximumUncompressedLength);

// Reads the inflated bytes of gzip data (one or more members, trailers checked) from a device
// piece by piece, so that a large file is never held whole.
class GzipDeviceReader {
public:
    explicit GzipDeviceReader(QIODevice& device);
    ~GzipDeviceReader();
    GzipDeviceReader(const GzipDeviceReader&) = delete;
    GzipDeviceReader& operator=(const GzipDeviceReader&) = delete;

    // Up to `length` next inflated bytes into the buffer: how many, 0 at the end of the data, -1
    // when the data is damaged or cannot be read.
    qsizetype read(char* buffer, qsizetype length);

private:
    struct State;
    std::unique_ptr<State> _state;
};

// The offset at which the deflate stream of a gzip member begins, or -1 when the bytes do not
// begin with an acceptable gzip header (a header CRC, when present, must match). Never answers a
// position beyond the given length.
qsizetype GzipHeaderCheck(const unsigned char* bytes, qsizetype length);

} // namespace ziv
