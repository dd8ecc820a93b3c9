// The compound file of the older office documents: a small file system of sectors holding named
// streams in a tree of storages. Only reading, and only the streams directly under the root.
//
// The reader takes any bytes: chains that loop, point outside the file or claim more than the
// file holds give an error text, never a crash or a read past the data.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ziv {

class CompoundFile {
public:
    // Null with a reason when the data is no compound file or its tables are damaged.
    static std::optional<CompoundFile> open(const QByteArray& data, QString* error = nullptr);
    // True when the data begins with the compound file's signature.
    static bool hasSignature(const QByteArray& data);

    // The contents of the stream of that name directly under the root (names compare without
    // case, as the format asks); null with a reason when it is missing or damaged.
    std::optional<QByteArray> stream(const QString& name, QString* error = nullptr) const;

private:
    struct Entry {
        QString name;
        std::uint8_t type = 0;
        std::uint32_t left = 0, right = 0, child = 0;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };

    CompoundFile() = default;
    bool chain(const std::vector<std::uint32_t>& table, std::uint32_t start, std::vector<std::uint32_t>& out) const;
    bool readChain(std::uint32_t start, std::uint64_t size, QByteArray& out) const;
    bool readMiniChain(std::uint32_t start, std::uint64_t size, QByteArray& out) const;

    QByteArray _data;
    std::uint32_t _sectorSize = 512;
    std::uint32_t _miniSectorSize = 64;
    std::uint32_t _miniStreamCutoff = 4096;
    std::uint32_t _sectorCount = 0;
    std::vector<std::uint32_t> _fat;
    std::vector<std::uint32_t> _miniFat;
    std::vector<Entry> _entries;
    QByteArray _miniStream;
};

} // namespace ziv
