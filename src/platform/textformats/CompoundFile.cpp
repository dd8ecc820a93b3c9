/*
 * Reads named streams out of a compound document, a file laid out like a small disk whose sectors
 * are linked into chains by an allocation table. Opening parses in a fixed order, because each
 * step reads through the one before: header, allocation table, directory, then the small-stream
 * table and area. Afterwards a lookup searches the root's children and follows the matching
 * entry's chain, through small or regular sectors depending on its size. Damage is reported
 * through the optional error text and an empty result.
 */
#include "platform/textformats/CompoundFile.h"
#include "platform/files/ErrorOut.h"

#include <QtEndian>

#include <algorithm>

namespace ziv {

namespace {

constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
// Numbers above this are markers such as EndOfChain and NoStream, not sectors that can be read.
constexpr std::uint32_t MaximumRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t NoStream = 0xFFFFFFFF;
constexpr std::uint8_t StreamEntry = 2, RootEntry = 5;
const char Signature[8] = {char(0xD0), char(0xCF), char(0x11), char(0xE0), char(0xA1), char(0xB1), char(0x1A), char(0xE1)};

// Checks no bounds: the caller must already know that the bytes from `at` on lie within the data.
std::uint16_t u16(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<std::uint16_t>(data.constData() + at);
}

std::uint32_t u32(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<std::uint32_t>(data.constData() + at);
}

} // namespace

bool CompoundFile::hasSignature(const QByteArray& data)
{
    return data.size() >= 8 && std::equal(Signature, Signature + 8, data.constData());
}

std::optional<CompoundFile> CompoundFile::open(const QByteArray& data, QString* error)
{
    // The 512 bytes cover every fixed header offset read below, including the 109 table sectors,
    // which end at 0x4C + 4 * 109 = 512.
    if (!hasSignature(data) || data.size() < 512) {
        fail(error, QStringLiteral("not a compound document"));
        return std::nullopt;
    }
    CompoundFile file;
    file._data = data;
    const std::uint16_t sectorShift = u16(data, 0x1E);
    const std::uint16_t miniShift = u16(data, 0x20);
    if ((sectorShift != 9 && sectorShift != 12) || miniShift != 6) {
        fail(error, QStringLiteral("the compound document has sectors of an unknown size"));
        return std::nullopt;
    }
    // A shift of 9 gives sectors of 512 bytes and 12 gives 4096; small sectors have 64.
    file._sectorSize = 1u << sectorShift;
    file._miniSectorSize = 1u << miniShift;
    file._miniStreamCutoff = u32(data, 0x38);
    // The header takes up one sector's space and isn't counted, and a partial sector at the end is
    // dropped: 2048 bytes with 512-byte sectors make 3.
    file._sectorCount = std::uint32_t((data.size() - file._sectorSize) / file._sectorSize);
    // A file of 512 bytes passes the first check, yet can't hold the header space of 4096-byte
    // sectors.
    if (qsizetype(file._sectorSize) > data.size()) {
        fail(error, QStringLiteral("the compound document is truncated"));
        return std::nullopt;
    }
    const std::uint32_t perSector = file._sectorSize / 4;

    // The sectors of the allocation table: 109 in the header, the rest in a chain of their own.
    std::vector<std::uint32_t> fatSectors;
    const std::uint32_t fatSectorCount = u32(data, 0x2C);
    // Bounds the vectors filled below by the size of the file rather than by a number read from
    // it.
    if (fatSectorCount > file._sectorCount + 1) {
        fail(error, QStringLiteral("the compound document's allocation table is larger than the file"));
        return std::nullopt;
    }
    for (int i = 0; i < 109 && fatSectors.size() < fatSectorCount; ++i)
        fatSectors.push_back(u32(data, 0x4C + 4 * i));
    std::uint32_t difat = u32(data, 0x44);
    // The step count ends a chain that loops without yielding enough sectors.
    for (std::uint32_t steps = 0; fatSectors.size() < fatSectorCount; ++steps) {
        if (difat > MaximumRegularSector || difat >= file._sectorCount || steps > file._sectorCount) {
            fail(error, QStringLiteral("the compound document's allocation table is damaged"));
            return std::nullopt;
        }
        // Sector 0 follows the header, hence the + 1: with 512-byte sectors, sector 2 starts at
        // 1536.
        const qsizetype at = qsizetype(difat + 1) * file._sectorSize;
        // The last slot of such a sector links to the next one, so a 512-byte sector lists 127
        // table sectors, not 128.
        for (std::uint32_t i = 0; i + 1 < perSector && fatSectors.size() < fatSectorCount; ++i)
            fatSectors.push_back(u32(data, at + 4 * i));
        difat = u32(data, at + 4 * (perSector - 1));
    }
    file._fat.reserve(size_t(fatSectors.size()) * perSector);
    for (const std::uint32_t sector : fatSectors) {
        if (sector >= file._sectorCount) {
            fail(error, QStringLiteral("the compound document's allocation table lies outside the file"));
            return std::nullopt;
        }
        const qsizetype at = qsizetype(sector + 1) * file._sectorSize;
        // The index in _fat is a sector's number and the value is the sector that follows it, so
        // table sectors must be appended in their listed order.
        for (std::uint32_t i = 0; i < perSector; ++i)
            file._fat.push_back(u32(data, at + 4 * i));
    }

    // The directory.
    std::vector<std::uint32_t> directory;
    // An immediate end of chain counts as success in chain(), so the empty directory needs its own
    // test.
    if (!file.chain(file._fat, u32(data, 0x30), directory) || directory.empty()) {
        fail(error, QStringLiteral("the compound document's directory is damaged"));
        return std::nullopt;
    }
    for (const std::uint32_t sector : directory) {
        const qsizetype base = qsizetype(sector + 1) * file._sectorSize;
        for (std::uint32_t offset = 0; offset + 128 <= file._sectorSize; offset += 128) {
            const qsizetype at = base + offset;
            Entry entry;
            // The length is in bytes and includes the closing zero: 22 bytes are 11 units, so 10
            // characters. A length of 0 gives an empty name, and the cap of 64 keeps the read
            // inside the name field.
            const int nameBytes = std::min<int>(u16(data, at + 0x40), 64);
            const int units = std::max(0, nameBytes / 2 - 1);
            for (int i = 0; i < units; ++i)
                entry.name.append(QChar(u16(data, at + 2 * i)));
            entry.type = std::uint8_t(data.at(at + 0x42));
            entry.left = u32(data, at + 0x44);
            entry.right = u32(data, at + 0x48);
            entry.child = u32(data, at + 0x4C);
            entry.start = u32(data, at + 0x74);
            entry.size = u32(data, at + 0x78);
            // The upper half of the size is used only with 4096-byte sectors; with 512-byte ones
            // it is ignored.
            if (file._sectorSize == 4096)
                entry.size |= std::uint64_t(u32(data, at + 0x7C)) << 32;
            // Entries of any type are kept, since left, right and child refer to entries by their
            // position in this list.
            file._entries.push_back(entry);
        }
    }
    if (file._entries.empty() || file._entries[0].type != RootEntry) {
        fail(error, QStringLiteral("the compound document has no root"));
        return std::nullopt;
    }

    // The small streams live in the root's stream, in sectors of their own table.
    std::vector<std::uint32_t> miniFatSectors;
    const std::uint32_t miniFatStart = u32(data, 0x3C);
    if (miniFatStart != EndOfChain && miniFatStart != NoStream) {
        if (!file.chain(file._fat, miniFatStart, miniFatSectors)) {
            fail(error, QStringLiteral("the compound document's small-stream table is damaged"));
            return std::nullopt;
        }
        for (const std::uint32_t sector : miniFatSectors) {
            const qsizetype at = qsizetype(sector + 1) * file._sectorSize;
            for (std::uint32_t i = 0; i < perSector; ++i)
                file._miniFat.push_back(u32(data, at + 4 * i));
        }
        const Entry& root = file._entries[0];
        // The root's stream is read through the regular table whatever its size, because the small
        // sectors are found inside it.
        if (!file.readChain(root.start, root.size, file._miniStream)) {
            fail(error, QStringLiteral("the compound document's small-stream area is damaged"));
            return std::nullopt;
        }
    }
    return file;
}

// Appends to `out`, which must come in empty: its length is what the loop test measures.
bool CompoundFile::chain(const std::vector<std::uint32_t>& table, std::uint32_t start, std::vector<std::uint32_t>& out) const
{
    const size_t limit = table.size();
    for (std::uint32_t sector = start; sector != EndOfChain; sector = table[sector]) {
        // A chain longer than the table has a loop.
        if (sector > MaximumRegularSector || sector >= table.size() || out.size() >= limit)
            return false;
        // The table is told by its address, so pass _fat itself, not a copy. It can have more
        // slots than the file has sectors, as it grows by whole sectors; small sectors are checked
        // in readMiniChain() instead.
        if (&table == &_fat && sector >= _sectorCount)
            return false;
        out.push_back(sector);
    }
    return true;
}

bool CompoundFile::readChain(std::uint32_t start, std::uint64_t size, QByteArray& out) const
{
    // Comes before the reserve below, so a damaged size can't ask for more memory than the file's
    // own length.
    if (size > std::uint64_t(_data.size()))
        return false;
    std::vector<std::uint32_t> sectors;
    // An empty stream's start is never looked at, so it may hold anything.
    if (size > 0 && !chain(_fat, start, sectors))
        return false;
    if (std::uint64_t(sectors.size()) * _sectorSize < size)
        return false;
    out.clear();
    out.reserve(qsizetype(size));
    for (const std::uint32_t sector : sectors) {
        // The last sector is taken in part: 1000 bytes are 512 and then 488. Sectors beyond the
        // size are ignored.
        const qsizetype take = qsizetype(std::min<std::uint64_t>(_sectorSize, size - std::uint64_t(out.size())));
        if (take <= 0)
            break;
        out.append(_data.constData() + qsizetype(sector + 1) * _sectorSize, take);
    }
    return true;
}

bool CompoundFile::readMiniChain(std::uint32_t start, std::uint64_t size, QByteArray& out) const
{
    std::vector<std::uint32_t> sectors;
    if (size > 0 && !chain(_miniFat, start, sectors))
        return false;
    if (std::uint64_t(sectors.size()) * _miniSectorSize < size)
        return false;
    out.clear();
    for (const std::uint32_t sector : sectors) {
        // No + 1 here, as the small-stream area has no header before its sector 0.
        const qsizetype at = qsizetype(sector) * _miniSectorSize;
        const qsizetype take = qsizetype(std::min<std::uint64_t>(_miniSectorSize, size - std::uint64_t(out.size())));
        if (take <= 0)
            break;
        // The small table can name sectors past the end of the area, which chain() doesn't check.
        if (at + take > _miniStream.size())
            return false;
        out.append(_miniStream.constData() + at, take);
    }
    return true;
}

// Finds only streams directly under the root, ignoring case; the children of other entries aren't
// searched.
std::optional<QByteArray> CompoundFile::stream(const QString& name, QString* error) const
{
    // The root's children form a binary tree of siblings; walked with a stack of our own and at
    // most once per entry, so a tree that loops ends.
    std::vector<std::uint32_t> pending {_entries[0].child};
    std::vector<bool> seen(_entries.size(), false);
    while (!pending.empty()) {
        const std::uint32_t index = pending.back();
        pending.pop_back();
        // NoStream, the mark for an absent sibling, is dropped here too, being beyond the last
        // entry.
        if (index >= _entries.size() || seen[index])
            continue;
        seen[index] = true;
        const Entry& entry = _entries[index];
        // Siblings are queued before the name is compared, so the walk goes on past entries that
        // don't match.
        pending.push_back(entry.left);
        pending.push_back(entry.right);
        if (entry.type != StreamEntry || entry.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QByteArray contents;
        // The cutoff itself belongs to the regular sectors: with 4096, a stream of 4095 bytes is
        // small and one of 4096 is not.
        const bool read = entry.size < _miniStreamCutoff ? readMiniChain(entry.start, entry.size, contents)
                                                         : readChain(entry.start, entry.size, contents);
        if (!read) {
            fail(error, QStringLiteral("the stream \"%1\" is damaged").arg(name));
            return std::nullopt;
        }
        return contents;
    }
    fail(error, QStringLiteral("the document has no stream \"%1\"").arg(name));
    return std::nullopt;
}

} // namespace ziv
