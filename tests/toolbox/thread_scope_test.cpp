#include "toolbox/ThreadScope.h"

#include <gtest/gtest.h>

#include <thread>

namespace ziv {
namespace {

struct Numbers : ThreadScope<Numbers, int> {
    using ThreadScope::ThreadScope;
    int* hidden() const { return outer(); }
};
struct Others : ThreadScope<Others, int> {
    using ThreadScope::ThreadScope;
};

// Scopes nest, each giving back the value it hid as it goes; uses of other tags and other threads
// see values of their own.
TEST(ThreadScope, ScopesNestPerTagAndPerThread)
{
    int one = 1;
    int two = 2;
    int three = 3;
    EXPECT_EQ(Numbers::current(), nullptr);
    {
        const Numbers outer(&one);
        EXPECT_EQ(Numbers::current(), &one);
        EXPECT_EQ(outer.hidden(), nullptr);
        {
            const Others other(&three);
            const Numbers inner(&two);
            EXPECT_EQ(Numbers::current(), &two);
            EXPECT_EQ(inner.hidden(), &one);
            EXPECT_EQ(Others::current(), &three);
            int* seenThere = &three;
            std::thread([&seenThere] { seenThere = Numbers::current(); }).join();
            EXPECT_EQ(seenThere, nullptr);
        }
        EXPECT_EQ(Numbers::current(), &one);
        EXPECT_EQ(Others::current(), nullptr);
        {
            // A scope of no value hides the one outside it too.
            const Numbers none(nullptr);
            EXPECT_EQ(Numbers::current(), nullptr);
        }
        EXPECT_EQ(Numbers::current(), &one);
    }
    EXPECT_EQ(Numbers::current(), nullptr);
}

} // namespace
} // namespace ziv
