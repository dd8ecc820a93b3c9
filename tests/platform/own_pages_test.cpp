// Large entry blocks of dictionaries live on pages of their own that go back to the system when
// the block goes: a dictionary grown, reserved, emptied or joined across that size keeps every
// entry, and freeing a large one lowers the resident size, where the allocator would keep it.
#include "platform/values/ArchiveParts.h"
#include "platform/values/Dictionary.h"
#include "platform/values/OwnPages.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <vector>

using namespace ziv;

namespace {

// Whether the page holding the address is in memory.
bool ownPagesResident(const void* address)
{
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    unsigned char resident = 0;
    if (mincore(reinterpret_cast<void*>(std::uintptr_t(address) & ~(page - 1)), page, &resident) != 0)
        return false;
    return resident & 1;
}

long ownPagesResidentKilobytes()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The entries in order, for comparison with what was put in.
std::vector<std::pair<QString, qint64>> ownPagesEntriesOf(const Dictionary& dictionary)
{
    std::vector<std::pair<QString, qint64>> entries;
    for (const auto& entry : dictionary)
        entries.emplace_back(entry.key, entry.value.toInt64());
    return entries;
}

} // namespace

TEST(OwnPages, LargeBlocksGiveTheirPagesBackWhenFreedAndSmallOnesStayWithTheAllocator)
{
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    auto filled = [&](std::size_t bytes) {
        auto* block = static_cast<char*>(own_pages::allocate(bytes));
        for (std::size_t at = 0; at < bytes; at += page)
            block[at] = char(at / page + 1);
        block[bytes - 1] = 1;
        return block;
    };
    // Below the size, the allocator's; from it on, apart.
    for (const std::size_t bytes : {own_pages::kSmallestBlock - 8, own_pages::kSmallestBlock, std::size_t(3) << 20}) {
        char* block = filled(bytes);
        EXPECT_EQ(own_pages::isApart(block), bytes >= own_pages::kSmallestBlock) << bytes;
        own_pages::release(block, bytes);
    }
    // A small block freed stays in memory for the allocator's next use.
    char* small = filled(own_pages::kSmallestBlock - 8);
    own_pages::release(small, own_pages::kSmallestBlock - 8);
    EXPECT_TRUE(ownPagesResident(small));
    // Large ones freed give their pages back in runs: of 24 MB freed, at most 16 MB stays.
    std::vector<char*> large;
    for (int i = 0; i < 24; ++i)
        large.push_back(filled(std::size_t(1) << 20));
    for (char* block : large)
        own_pages::release(block, std::size_t(1) << 20);
    int gone = 0;
    for (char* block : large)
        gone += !ownPagesResident(block) && !ownPagesResident(block + (std::size_t(1) << 20) - 1);
    EXPECT_GE(gone, 8);
    own_pages::release(nullptr, std::size_t(1) << 20); // nothing to give back

    // Runs freed are taken again, whole or in part, and what is written in one block stays
    // while its neighbours come and go.
    std::vector<std::pair<char*, std::size_t>> blocks;
    for (std::size_t i = 0; i < 40; ++i) {
        const std::size_t bytes = own_pages::kSmallestBlock * (1 + i % 5) + i * 24;
        auto* block = static_cast<char*>(own_pages::allocate(bytes));
        std::fill(block, block + bytes, char(i));
        blocks.emplace_back(block, bytes);
    }
    for (std::size_t i = 0; i < blocks.size(); i += 2)
        own_pages::release(blocks[i].first, blocks[i].second);
    for (std::size_t i = 0; i < blocks.size(); i += 2) {
        blocks[i].second = own_pages::kSmallestBlock * (1 + (i + 3) % 5);
        blocks[i].first = static_cast<char*>(own_pages::allocate(blocks[i].second));
        std::fill(blocks[i].first, blocks[i].first + blocks[i].second, char(i));
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto [block, bytes] = blocks[i];
        ASSERT_EQ(std::count(block, block + bytes, char(i)), std::ptrdiff_t(bytes)) << i;
        own_pages::release(block, bytes);
    }
}

// Entry counts on both sides of the size from which a dictionary's block has pages of its own,
// each reached by growing, by reserving, after emptying, and by joining parts read with keys kept
// as numbers: every way a block is made, moved and freed.
TEST(OwnPages, DictionariesAcrossTheBlockSizeKeepEveryEntry)
{
    for (const int count : {1, 2, 1300, 1365, 1366, 1400, 5000, 40000}) {
        SCOPED_TRACE(count);
        std::vector<std::pair<QString, qint64>> expected;
        for (int i = 0; i < count; ++i)
            expected.emplace_back(QString::number(std::uint64_t(i) * 7919u + 11u), qint64(i) * 3 - 5);

        Ref<Dictionary> grown = Dictionary::create();
        for (const auto& [key, value] : expected)
            grown->setObject(Value(value), key);
        EXPECT_EQ(ownPagesEntriesOf(*grown), expected);

        Ref<Dictionary> reserved = Dictionary::create();
        reserved->reserve(count);
        for (const auto& [key, value] : expected)
            reserved->appendReadEntryKeepingNumber(key, Value(value));
        reserved->finishReadEntries();
        EXPECT_EQ(ownPagesEntriesOf(*reserved), expected);
        EXPECT_EQ(reserved->objectForKey(expected.back().first).toInt64(), expected.back().second);

        // Emptied, a large block goes; filled again, the dictionary grows anew.
        grown->removeAllObjects();
        EXPECT_EQ(grown->count(), 0);
        for (const auto& [key, value] : expected)
            grown->setObject(Value(value), key);
        EXPECT_EQ(ownPagesEntriesOf(*grown), expected);

        // Parts as a package's reading keeps them, joined into one.
        std::vector<Ref<Dictionary>> parts;
        for (int from = 0; from < count; from += 1500) {
            Ref<Dictionary> part = Dictionary::create();
            const int end = std::min(count, from + 1500);
            part->reserve(end - from);
            for (int i = from; i < end; ++i)
                part->appendReadEntryKeepingNumber(expected[size_t(i)].first, Value(expected[size_t(i)].second));
            part->finishReadEntries();
            parts.push_back(part);
        }
        Ref<Dictionary> joined = Dictionary::create();
        joinDictionaryParts(*joined, parts);
        EXPECT_EQ(ownPagesEntriesOf(*joined), expected);
        for (int i = 0; i < count; i += std::max(1, count / 50))
            EXPECT_EQ(joined->objectForKey(expected[size_t(i)].first).toInt64(), expected[size_t(i)].second);
    }
}

TEST(OwnPages, AFreedLargeDictionaryLowersTheResidentSize)
{
    constexpr int kEntries = 400000; // a block of about 9.6 MB
    Ref<Dictionary> large = Dictionary::create();
    large->reserve(kEntries);
    for (int i = 0; i < kEntries; ++i)
        large->appendReadEntryKeepingNumber(QString::number(i + 1), Value(i));
    large->finishReadEntries();
    ASSERT_EQ(large->count(), kEntries);
    const long before = ownPagesResidentKilobytes();
    large = nullptr;
    const long after = ownPagesResidentKilobytes();
    // The entry block and the table of its numbers: 12.8 MB, all of it given back.
    EXPECT_GT(before - after, 9000) << before << " kB before, " << after << " kB after";
}
