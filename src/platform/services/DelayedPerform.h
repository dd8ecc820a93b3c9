// Work run later on the main thread's event loop, filed under the object it is for and a name,
// so that pending requests can be cancelled by their object (the platform's delayed performs and
// their cancellation). A request never runs before control returns to the event loop, even with
// no delay.
#pragma once

#include "platform/values/Value.h"

#include <QString>

#include <functional>

namespace ziv {

// Runs `work` once after `seconds` (0: at the next turn of the event loop). `target` names the
// object the work is for and is never dereferenced here; `selector` and `argument` name the
// request for a selective cancel.
void performAfterDelay(const void* target, const QString& selector, const Value& argument,
    std::function<void()> work, double seconds);
inline void performAfterDelay(const void* target, const QString& selector, std::function<void()> work, double seconds)
{
    performAfterDelay(target, selector, Value(), std::move(work), seconds);
}

// Cancels every pending request of the target.
void cancelPreviousPerformRequestsWithTarget(const void* target);
// Cancels the target's pending requests with that selector and an equal argument.
void cancelPreviousPerformRequests(const void* target, const QString& selector, const Value& argument = Value());
// How many requests of the target are pending (for checks and tests).
int pendingPerformRequestCount(const void* target);

} // namespace ziv
