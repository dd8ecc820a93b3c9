// What the gzip reader must hold for any bytes: no crash, no result beyond the bound, and a
// result that survives a round trip through the writer. Shared by the fuzzer and the seed test.
#pragma once

#include "toolbox/Gzip.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace ziv {

inline void gzipFuzzCheck(const std::uint8_t* bytes, std::size_t size)
{
    constexpr qsizetype maximum = 8 << 20;
    const qsizetype header = GzipHeaderCheck(bytes, qsizetype(size));
    if (header > qsizetype(size))
        std::abort();
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size));
    const auto inflated = uncompressedDataWithData(input, maximum);
    // What inflates of damaged data is never more than allowed, and of sound data, its start.
    const QByteArray prefix = inflatedPrefixOfData(input, maximum);
    if (prefix.size() > maximum || (inflated && !inflated->startsWith(prefix)))
        std::abort();

    // The reader in pieces: never more than asked for, and where both readers take the data
    // whole, the same bytes.
    QBuffer device;
    device.setData(input);
    device.open(QIODevice::ReadOnly);
    GzipDeviceReader reader(device);
    QByteArray pieces;
    QByteArray buffer(65536, '\0');
    bool whole = false;
    while (pieces.size() <= maximum) {
        const qsizetype n = reader.read(buffer.data(), buffer.size());
        if (n > buffer.size())
            std::abort();
        whole = n == 0;
        if (n <= 0)
            break;
        pieces.append(buffer.constData(), n);
    }
    if (whole && inflated && pieces != *inflated)
        std::abort();

    if (!inflated)
        return;
    if (inflated->size() > maximum)
        std::abort();
    if (inflated->isEmpty())
        return;
    const auto again = compressedDataWithData(*inflated);
    if (!again || uncompressedDataWithData(*again) != *inflated)
        std::abort();
}

} // namespace ziv
