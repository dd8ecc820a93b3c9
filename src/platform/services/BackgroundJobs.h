// The count of running background jobs (backup rotations, link refreshes, the multi-file find);
// the application offers Quit only while it is zero. Changed under a lock from any thread.
#pragma once

#include <condition_variable>
#include <mutex>

namespace ziv {

class BackgroundJobs {
public:
    static BackgroundJobs& shared();

    // YES when a job starts, NO when it ends.
    void handleBackgroundJob(bool running);
    int count() const;
    // Blocks until no job runs (quitting, tests).
    void waitUntilIdle() const;

private:
    mutable std::mutex _lock;
    mutable std::condition_variable _idle;
    int _count = 0;
};

} // namespace ziv
