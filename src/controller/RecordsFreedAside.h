#pragma once

#include "platform/values/Array.h"

#include <atomic>
#include <future>
#include <system_error>

namespace ziv {

// Frees a command's records (the dictionaries and texts a paste read or a deletion kept) on a
// thread of their own: nothing but the records holds their containers, and the values items
// share with them are counted atomically, so the last holder frees each, on whichever thread.
// One batch at a time: the next waits for the last to be gone, so that memory is never held for
// more than one of them. Meant to be held in a function's static, made after whatever the
// records' values use; records given once it is gone are freed where they go.
class RecordsFreedAside {
public:
    ~RecordsFreedAside()
    {
        wait();
        gone = true;
    }

    void free(Ref<Array>&& records)
    {
        wait();
        try {
            _running = std::async(std::launch::async, [held = std::move(records)]() mutable { held = nullptr; });
        } catch (const std::system_error&) {
            // No thread to be had: the records were freed here, with the task that held them.
        }
    }

    // Set as the program ends.
    static inline std::atomic<bool> gone {false};

private:
    void wait()
    {
        if (_running.valid())
            _running.get();
    }

    std::future<void> _running;
};

} // namespace ziv
