// The address tables of the changed-item passes answer as the standard node-based ones do,
// through growth, removals that leave probe runs wrapping round the table's end, and null.
#include "controller/PointerSet.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <unordered_set>

namespace ziv::test {

namespace {

// Addresses as objects have them: 16 bytes apart, from one block.
struct Addresses {
    alignas(16) char block[16 * 4096];
    const void* at(size_t i) const { return i == 0 ? nullptr : block + 16 * (i - 1); }
};

} // namespace

TEST(PointerSet, AnswersAsTheStandardSetThroughInsertionsAndRemovals)
{
    static Addresses addresses;
    struct Case {
        const char* name;
        size_t reserved;
        size_t distinct; // addresses drawn from, null among them
        int eraseOneIn; // operations that are removals
    };
    const Case cases[] = {
        {"few addresses, many removals: long probe runs emptied and refilled", 0, 40, 2},
        {"grows from nothing", 0, 3000, 6},
        {"reserved up front", 2000, 3000, 4},
        {"insertions only", 0, 4000, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(11);
        PointerSet set(c.reserved);
        std::unordered_set<const void*> expected;
        for (int step = 0; step < 20000; ++step) {
            const void* pointer = addresses.at(random() % c.distinct);
            if (int(random() % unsigned(c.eraseOneIn)) == 0) {
                ASSERT_EQ(set.erase(pointer), expected.erase(pointer) == 1) << "step " << step;
            } else {
                ASSERT_EQ(set.insert(pointer), expected.insert(pointer).second) << "step " << step;
            }
            ASSERT_EQ(set.size(), expected.size()) << "step " << step;
            if (step % 97 == 0)
                for (size_t i = 0; i < c.distinct; ++i)
                    ASSERT_EQ(set.contains(addresses.at(i)), expected.count(addresses.at(i)) == 1)
                        << "step " << step << " address " << i;
        }
        for (size_t i = 0; i < c.distinct; ++i)
            EXPECT_EQ(set.contains(addresses.at(i)), expected.count(addresses.at(i)) == 1) << "address " << i;
    }
}

TEST(PointerMap, KeepsEachValueAndTheOrderOfFirstInsertionThroughGrowth)
{
    static Addresses addresses;
    std::mt19937 random(5);
    PointerMap<int> map;
    std::unordered_map<const void*, int> expected;
    std::vector<const void*> order;
    for (int step = 0; step < 20000; ++step) {
        const void* pointer = addresses.at(1 + random() % 3000);
        auto [value, added] = map.tryEmplace(pointer);
        ASSERT_EQ(added, expected.count(pointer) == 0) << "step " << step;
        if (added) {
            ASSERT_EQ(*value, 0) << "a new value starts empty";
            order.push_back(pointer);
        }
        *value += step;
        expected[pointer] += step;
    }
    EXPECT_EQ(map.keys(), order);
    for (const auto& [pointer, value] : expected) {
        ASSERT_TRUE(map.find(pointer));
        EXPECT_EQ(*map.find(pointer), value);
    }
    for (size_t i = 3001; i < 3100; ++i)
        EXPECT_FALSE(map.contains(addresses.at(i)));
}

// The filter never turns a member away, and turns away nearly every other address, from a
// single member to more members than it has room to keep apart well.
TEST(PointerFilter, KeepsEveryMemberAndTurnsAwayNearlyAllOthers)
{
    static Addresses addresses;
    struct Case {
        size_t members;
        double mostMaybe; // the share of other addresses it may answer as maybe members
    };
    const Case cases[] = {{1, 0.01}, {90, 0.01}, {1500, 0.02}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        PointerFilter filter(c.members);
        // Every other address a member, the others between them: neighbours differ in one bit.
        for (size_t i = 0; i < c.members; ++i)
            filter.insert(addresses.at(1 + 2 * i));
        size_t maybe = 0;
        for (size_t i = 0; i < c.members; ++i) {
            ASSERT_TRUE(filter.mayContain(addresses.at(1 + 2 * i))) << i;
            maybe += filter.mayContain(addresses.at(2 + 2 * i)) ? 1 : 0;
        }
        for (size_t i = 2 * c.members + 1; i < 4096; ++i)
            maybe += filter.mayContain(addresses.at(i)) ? 1 : 0;
        EXPECT_LE(double(maybe), c.mostMaybe * double(4096 - c.members)) << maybe;
    }
}

} // namespace ziv::test
