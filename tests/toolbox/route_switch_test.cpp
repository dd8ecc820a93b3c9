// The switches between the program's quick routes and the plain ones the tests compare them with.
#include "toolbox/RouteSwitch.h"

#include <gtest/gtest.h>

using namespace ziv;

// A switch starts on the program's route. A test that lowers a sized switch's size to take a small
// fixture through the quick route puts the program's size back by turning it on again alone: a
// size left lowered would send every later test's small outlines down the quick route.
TEST(RouteSwitch, StartsOnAndASizedSwitchTurnedAloneTakesTheProgramsSizeBack)
{
    const RouteSwitch plain;
    EXPECT_TRUE(plain());

    SizedRouteSwitch sized {4096};
    EXPECT_TRUE(sized());
    EXPECT_EQ(sized.least(), 4096u);
    const struct {
        const char* name;
        bool on;
        int least; // -1: set without a size
        bool expectedOn;
        std::size_t expectedLeast;
    } steps[] = {
        {"off for small fixtures", false, 1, false, 1},
        {"on for small fixtures", true, 1, true, 1},
        {"on alone", true, -1, true, 4096},
        {"off at another size", false, 10, false, 10},
        {"off alone", false, -1, false, 4096},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.least < 0)
            sized.set(step.on);
        else
            sized.set(step.on, std::size_t(step.least));
        EXPECT_EQ(sized(), step.expectedOn);
        EXPECT_EQ(sized.least(), step.expectedLeast);
    }
}
