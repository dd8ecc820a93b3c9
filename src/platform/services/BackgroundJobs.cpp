/*
 * Keeps a locked counter of running jobs and wakes the waiters when it stands at zero.
 */
#include "platform/services/BackgroundJobs.h"

namespace ziv {

BackgroundJobs& BackgroundJobs::shared()
{
    static BackgroundJobs jobs;
    return jobs;
}

void BackgroundJobs::handleBackgroundJob(bool running)
{
    std::lock_guard<std::mutex> guard(_lock);
    // An end without a start leaves the count at 0; at -1 waitUntilIdle would not see it as idle.
    if (running)
        ++_count;
    else if (_count > 0)
        --_count;
    if (_count == 0)
        _idle.notify_all();
}

int BackgroundJobs::count() const
{
    std::lock_guard<std::mutex> guard(_lock);
    return _count;
}

void BackgroundJobs::waitUntilIdle() const
{
    std::unique_lock<std::mutex> guard(_lock);
    _idle.wait(guard, [this] { return _count == 0; });
}

} // namespace ziv
