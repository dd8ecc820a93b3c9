// A heap that grows by hundreds of megabytes, pauses, and grows again keeps every byte written
// into it: the pages the program's allocator faults in ahead of need, and gives back when growth
// pauses, are never pages already handed out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t BlockSize = std::size_t(1) << 20;

std::unique_ptr<std::uint64_t[]> filledBlock(std::uint64_t seed)
{
    constexpr std::size_t words = BlockSize / sizeof(std::uint64_t);
    auto block = std::make_unique_for_overwrite<std::uint64_t[]>(words);
    for (std::size_t i = 0; i < words; i += 512)
        block[i] = seed * 1000003u + i;
    block[words - 1] = ~seed;
    return block;
}

bool blockHolds(const std::uint64_t* block, std::uint64_t seed)
{
    constexpr std::size_t words = BlockSize / sizeof(std::uint64_t);
    for (std::size_t i = 0; i < words; i += 512)
        if (block[i] != seed * 1000003u + i)
            return false;
    return block[words - 1] == ~seed;
}

TEST(GrowingHeap, KeepsEveryByteThroughPausesInGrowth)
{
    std::vector<std::unique_ptr<std::uint64_t[]>> blocks;
    auto grow = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            blocks.push_back(filledBlock(blocks.size()));
    };
    // Past the size where pages start being faulted in ahead; each pause is long enough for the
    // pages faulted in but not taken to be given back.
    for (std::size_t round = 0; round < 3; ++round) {
        grow(120);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    for (std::size_t i = 0; i < blocks.size(); ++i)
        ASSERT_TRUE(blockHolds(blocks[i].get(), i)) << "block " << i;
}

} // namespace
