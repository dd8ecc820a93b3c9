/*
 * Counts running jobs without a lock, so starts and ends may come from several threads.
 */
#include "app/BackgroundJobs.h"

namespace ziv {

void BackgroundJobs::handleBackgroundJob(bool starts)
{
    if (starts) {
        _autoSavingCount.fetch_add(1, std::memory_order_acq_rel);
        return;
    }
    int current = _autoSavingCount.load(std::memory_order_acquire);
    // A failed exchange reloads current, so the count is tested against 0 again before each retry.
    while (current > 0
        && !_autoSavingCount.compare_exchange_weak(current, current - 1, std::memory_order_acq_rel))
    {
    }
}

} // namespace ziv
