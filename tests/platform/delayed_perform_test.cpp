// Delayed performs: work runs once, later, in order of its delays; cancelling by target (or by
// target, selector and argument) drops what is pending, also from inside a running request.
#include "platform/services/DelayedPerform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

using namespace ziv;

namespace {
void runLoopFor(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
} // namespace

TEST(DelayedPerform, RunsLaterInOrderOfDelayNeverAtOnce)
{
    int owner = 0;
    QStringList ran;
    performAfterDelay(&owner, "b", [&] { ran.append("b"); }, 0.03);
    performAfterDelay(&owner, "a", [&] { ran.append("a"); }, 0.0);
    EXPECT_TRUE(ran.isEmpty()) << "a delayed perform ran before the event loop";
    EXPECT_EQ(pendingPerformRequestCount(&owner), 2);
    runLoopFor(80);
    EXPECT_EQ(ran, (QStringList {"a", "b"}));
    EXPECT_EQ(pendingPerformRequestCount(&owner), 0);
}

TEST(DelayedPerform, CancellingByTargetSelectorAndArgument)
{
    int first = 0, second = 0;
    QStringList ran;
    performAfterDelay(&first, "update", Value(1), [&] { ran.append("first update 1"); }, 0.0);
    performAfterDelay(&first, "update", Value(2), [&] { ran.append("first update 2"); }, 0.0);
    performAfterDelay(&first, "other", [&] { ran.append("first other"); }, 0.0);
    performAfterDelay(&second, "update", Value(1), [&] { ran.append("second update 1"); }, 0.0);

    cancelPreviousPerformRequests(&first, "update", Value(1));
    EXPECT_EQ(pendingPerformRequestCount(&first), 2);
    runLoopFor(20);
    EXPECT_EQ(ran, (QStringList {"first update 2", "first other", "second update 1"}));

    // A request that cancels its target's other requests while it runs.
    ran.clear();
    performAfterDelay(&first, "x", [&] {
        ran.append("x");
        cancelPreviousPerformRequestsWithTarget(&first);
    }, 0.0);
    performAfterDelay(&first, "y", [&] { ran.append("y"); }, 0.01);
    performAfterDelay(&second, "z", [&] { ran.append("z"); }, 0.01);
    runLoopFor(40);
    EXPECT_EQ(ran, (QStringList {"x", "z"}));
}
