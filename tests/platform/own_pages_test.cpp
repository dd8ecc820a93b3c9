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

#include <cerrno>
#include <map>
#include <vector>

using namespace ziv;

namespace {

// Whether the page holding the address is mapped at all.
bool ownPagesMapped(const void* address)
{
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    unsigned char resident = 0;
    const int answer = mincore(reinterpret_cast<void*>(std::uintptr_t(address) & ~(page - 1)), page, &resident);
    return answer == 0 || errno != ENOMEM;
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

TEST(OwnPages, LargeBlocksAreUnmappedWhenFreedAndSmallOnesStayWithTheAllocator)
{
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    struct Case {
        std::size_t bytes;
        bool ownPages;
    };
    const Case cases[] = {{own_pages::kSmallestBlock - 8, false}, {own_pages::kSmallestBlock, true},
        {std::size_t(1) << 20, true}, {(std::size_t(3) << 20) + 40, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto* block = static_cast<char*>(own_pages::allocate(c.bytes));
        for (std::size_t at = 0; at < c.bytes; at += page)
            block[at] = char(at);
        block[c.bytes - 1] = 1;
        EXPECT_EQ(own_pages::ownsPages(c.bytes), c.ownPages);
        own_pages::release(block, c.bytes);
        // A block of the allocator's stays mapped for its next use; one of its own is gone.
        EXPECT_EQ(ownPagesMapped(block), !c.ownPages);
        EXPECT_EQ(ownPagesMapped(block + c.bytes - 1), !c.ownPages);
    }
    own_pages::release(nullptr, std::size_t(1) << 20); // nothing to give back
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
