// The count of background jobs running (document saves, the rotation of backups, link updates),
// which keeps Quit disabled while any runs. Jobs report from any thread.
#pragma once

#include <atomic>

namespace ziv {

class BackgroundJobs {
public:
    // true when a job starts, false when it ends; an end without a start leaves the count at 0.
    void handleBackgroundJob(bool starts);
    int count() const { return _autoSavingCount.load(std::memory_order_acquire); }
    bool isIdle() const { return count() < 1; }

private:
    // Atomic, so that Quit's validation on the main thread reads it safely while a worker changes
    // it.
    std::atomic<int> _autoSavingCount {0};
};

} // namespace ziv
