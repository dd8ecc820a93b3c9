// The register's flat id table against a standard map, through growth and removals that shift
// entries back along their probe runs (a few large ids used over and over, and many small ones).
#include "model/IdTable.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

using namespace ziv;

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
