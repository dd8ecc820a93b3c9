// The register's flat id table against a standard map, through growth and removals that shift
// entries back along their probe runs (a few large ids used over and over, and many small ones).
#include "model/IdTable.h"
#include "model/Outline.h"
#include "model_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

using namespace ziv;
using namespace ziv::test;

TEST(IdTable, AgreesWithAStandardMapThroughAddsAndRemovals)
{
    for (const bool colliding : {false, true}) {
        SCOPED_TRACE(colliding);
        std::mt19937_64 random(99);
        IdTable table;
        std::unordered_map<std::uint64_t, std::uint32_t> expected;
        auto anyId = [&] { return colliding ? (random() % 40) << 40 : random() % 5000; };
        for (int step = 0; step < 20000; ++step) {
            const std::uint64_t id = anyId();
            switch (random() % 3) {
            case 0: {
                const auto [value, added] = table.emplace(id, std::uint32_t(step));
                const auto [it, inserted] = expected.emplace(id, std::uint32_t(step));
                ASSERT_EQ(added, inserted);
                ASSERT_EQ(*value, it->second);
                break;
            }
            case 1:
                ASSERT_EQ(table.erase(id), expected.erase(id) == 1);
                break;
            default:
                table.assign(id, std::uint32_t(step));
                expected[id] = std::uint32_t(step);
            }
            ASSERT_EQ(table.size(), expected.size());
        }
        for (std::uint64_t id = 0; id < 5000; ++id) {
            const std::uint64_t probe = colliding ? (id % 40) << 40 : id;
            const std::uint32_t* found = table.find(probe);
            const auto it = expected.find(probe);
            ASSERT_EQ(found != nullptr, it != expected.end()) << probe;
            if (found) {
                EXPECT_EQ(*found, it->second);
            }
        }
        table.clear();
        EXPECT_TRUE(table.empty());
        EXPECT_FALSE(table.contains(0));
    }
}

// The register's lookup of many ids at once works a few ids ahead of the one it answers: each
// answer must be find()'s for the same id, across runs shorter and longer than that distance,
// with ids absent, repeated and removed (a removed item leaves a hole in the record's order).
TEST(ItemRecord, FindingManyIdsAtOnceAnswersAsFindingEach)
{
    std::mt19937_64 random(7);
    for (const std::size_t count : {0, 1, 15, 16, 17, 31, 32, 33, 1000}) {
        SCOPED_TRACE(count);
        ItemRecord record;
        std::vector<Ref<OutlineItem>> items;
        for (std::size_t i = 0; i < 300; ++i) {
            items.push_back(newItemWithId(1 + random() % 100000));
            record.add(items.back().get());
        }
        for (std::size_t i = 0; i < items.size(); i += 3)
            record.remove(items[i]->uniqueIdValue());
        std::vector<ItemRecord::IdOrItem> entries;
        std::vector<std::uint64_t> ids;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t id = random() % 4 == 0 ? random() : items[random() % items.size()]->uniqueIdValue();
            ids.push_back(id);
            entries.push_back({id});
        }
        record.findEach(entries);
        ASSERT_EQ(entries.size(), count);
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(entries[i].item, record.find(ids[i])) << i;
    }
    // An empty record answers null throughout.
    ItemRecord empty;
    std::vector<ItemRecord::IdOrItem> entries(40, ItemRecord::IdOrItem {5});
    for (auto& e : entries) e.item = empty.find(e.id);
    for (const ItemRecord::IdOrItem& entry : entries)
        EXPECT_EQ(entry.item, nullptr);
}

namespace {

// The id the table's mixing multiplies into `mixed` (the multiplier is odd, so it has an inverse).
std::uint64_t idMixedTo(std::uint64_t mixed)
{
    constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ull;
    std::uint64_t inverse = multiplier;
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - multiplier * inverse;
    return mixed * inverse;
}

} // namespace

// Tables of any size, not only powers of two: each filled to the size it was reserved for, then
// grown past it, with ids crowded into the slots that wrap around from the last slot to the first;
// every id is found with its value, removed ids are not, and a table whose room was given up
// (its pages handed back) starts again empty and usable.
TEST(IdTable, KeepsEveryIdThroughReservedSizesGrowthAndGivingUpItsRoom)
{
    for (const std::size_t reserved : {std::size_t(0), std::size_t(1), std::size_t(12), std::size_t(13),
             std::size_t(1000), std::size_t(200000)}) {
        SCOPED_TRACE(reserved);
        std::mt19937_64 random(reserved + 1);
        IdTable table;
        table.reserve(reserved);
        std::unordered_map<std::uint64_t, std::uint32_t> expected;
        const std::size_t total = 2 * reserved + 40;
        for (std::uint64_t step = 0; expected.size() < total; ++step) {
            // Every other id of the first hundred has its home in the table's last slot, whatever
            // the table's size: their run continues at its first slot.
            const std::uint64_t id = step < 100 && step % 2 ? idMixedTo(0 - step) : random();
            const std::uint32_t value = std::uint32_t(expected.size());
            if (expected.emplace(id, value).second) {
                ASSERT_TRUE(table.emplace(id, value).second) << id;
            }
            if (expected.size() == reserved) {
                for (const auto& [kept, number] : expected)
                    ASSERT_EQ(table.find(kept) ? *table.find(kept) : IdTable::kFree, number);
            }
        }
        std::size_t seen = 0;
        std::vector<std::uint64_t> removed;
        for (auto it = expected.begin(); it != expected.end();) {
            if (seen++ % 3 == 0) {
                ASSERT_TRUE(table.erase(it->first));
                removed.push_back(it->first);
                it = expected.erase(it);
            } else {
                ++it;
            }
        }
        ASSERT_EQ(table.size(), expected.size());
        for (const auto& [kept, number] : expected)
            ASSERT_EQ(table.find(kept) ? *table.find(kept) : IdTable::kFree, number) << kept;
        for (const std::uint64_t gone : removed)
            ASSERT_FALSE(table.contains(gone)) << gone;

        table.releaseRoom();
        EXPECT_TRUE(table.empty());
        EXPECT_FALSE(table.contains(expected.empty() ? 0 : expected.begin()->first));
        EXPECT_TRUE(table.emplace(5, 7).second);
        EXPECT_EQ(*table.find(5), 7u);
    }
}

// A table whose slots the cores mark free, in pieces, as it is reserved or grows, is the table
// the calling thread alone makes, slot for slot, for sizes that split into uneven pieces.
TEST(IdTable, MarkedInPiecesItIsThePlainTable)
{
    struct RouteRestored {
        ~RouteRestored() { IdTable::quickRoute.set(true); }
    } restored;
    for (const std::size_t reserved : {0, 1, 17, 1000, 70001}) {
        SCOPED_TRACE(reserved);
        auto made = [reserved](bool quick) {
            IdTable::quickRoute.set(quick, 1);
            std::mt19937_64 random(reserved);
            IdTable table;
            table.reserve(reserved);
            for (std::uint32_t i = 0; i < reserved + 3000; ++i)
                table.emplace(random(), i);
            return table;
        };
        const IdTable quick = made(true);
        const IdTable plain = made(false);
        EXPECT_EQ(quick.size(), reserved + 3000);
        EXPECT_TRUE(quick == plain);
        std::mt19937_64 random(reserved);
        for (std::uint32_t i = 0; i < reserved + 3000; ++i) {
            const std::uint32_t* found = quick.find(random());
            ASSERT_TRUE(found && *found == i) << i;
        }
        EXPECT_FALSE(quick.contains(0));
    }
}
