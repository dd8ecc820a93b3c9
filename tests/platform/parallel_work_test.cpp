// Pieces spread over kept helper threads: each runs once, whatever the count, from calls made on
// several threads at once and from inside a piece; an exception in a piece reaches the caller
// and leaves the helpers serving later calls.
#include "platform/services/ParallelWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace ziv;

namespace {
// How many times each piece of a call of `count` pieces ran.
std::vector<int> runsOfEachPiece(std::size_t count)
{
    std::vector<std::atomic<int>> runs(count);
    runPiecesInParallel(count, [&](std::size_t i) { ++runs[i]; });
    std::vector<int> seen;
    for (const std::atomic<int>& each : runs)
        seen.push_back(each.load());
    return seen;
}
} // namespace

TEST(ParallelWork, EveryPieceRunsOnceWhateverTheCount)
{
    for (std::size_t count : {0u, 1u, 2u, 3u, 7u, 8u, 9u, 64u, 5000u}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(runsOfEachPiece(count), std::vector<int>(count, 1));
    }
}

TEST(ParallelWork, CallsFromSeveralThreadsAndFromInsidePiecesAllFinish)
{
    // Each of four threads runs pieces that each run pieces of their own: a helper busy with an
    // outer piece never waits for an inner piece no thread took.
    std::atomic<int> inner {0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            for (int round = 0; round < 20; ++round)
                runPiecesInParallel(6, [&](std::size_t) { runPiecesInParallel(5, [&](std::size_t) { ++inner; }); });
        });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(inner.load(), 4 * 20 * 6 * 5);
}

TEST(ParallelWork, AnExceptionInAPieceReachesTheCallerAndTheHelpersServeOn)
{
    for (std::size_t failing : {std::size_t(0), std::size_t(5), std::size_t(99)}) {
        SCOPED_TRACE(failing);
        std::atomic<int> ran {0};
        EXPECT_THROW(runPiecesInParallel(100,
                         [&](std::size_t i) {
                             ++ran;
                             if (i == failing)
                                 throw std::runtime_error("piece failed");
                         }),
            std::runtime_error);
        EXPECT_GE(ran.load(), 1);
    }
    EXPECT_EQ(runsOfEachPiece(300), std::vector<int>(300, 1));
}
