#include "platform/services/ParallelWork.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace ziv {

namespace {

// One call's pieces, shared by the calling thread and the helpers that joined it. It lives on the
// caller's stack: the caller takes back the tickets no helper picked up and waits for those that
// did before it returns.
struct Job {
    const std::function<void(std::size_t)>* each = nullptr;
    std::size_t count = 0;
    std::atomic<std::size_t> next {0};
    std::atomic<bool> failed {false};
    // Guarded by the pool's lock.
    std::size_t running = 0;
    std::exception_ptr error;

    // Takes pieces until none is left; the first exception stops this thread's share and is kept
    // for the caller.
    void work()
    {
        try {
            for (std::size_t at = next++; at < count && !failed.load(std::memory_order_relaxed); at = next++)
                (*each)(at);
        } catch (...) {
            std::exception_ptr caught = std::current_exception();
            failed = true;
            noteError(caught);
        }
    }
    void noteError(const std::exception_ptr& caught);
};

// Helper threads made once and kept: a thread made for each call took from a tenth of a
// millisecond on a quiet machine to tens of milliseconds on a loaded one before it ran (a new
// thread waits its turn behind every other runnable one; a waiting one woken is run at once),
// and a large family's expansion calls for pieces twice.
class Helpers {
public:
    static Helpers& shared()
    {
        // Never destroyed: its threads wait for work until the program ends.
        static Helpers* helpers = new Helpers;
        return *helpers;
    }

    std::size_t size() const { return _threads; }

    // Offers the job to `tickets` helpers; a helper that takes a ticket works on the job.
    void post(Job& job, std::size_t tickets)
    {
        {
            std::lock_guard lock(_mutex);
            for (std::size_t i = 0; i < tickets; ++i)
                _queue.push_back(&job);
        }
        if (tickets == 1)
            _wake.notify_one();
        else
            _wake.notify_all();
    }

    // Takes back the job's tickets no helper took, then waits until the helpers that took one are
    // done with it.
    void settle(Job& job)
    {
        std::unique_lock lock(_mutex);
        _queue.erase(std::remove(_queue.begin(), _queue.end(), &job), _queue.end());
        _done.wait(lock, [&] { return job.running == 0; });
    }

    std::mutex& mutex() { return _mutex; }

private:
    Helpers()
    {
        const std::size_t wanted = std::max(1u, std::thread::hardware_concurrency()) - 1;
        for (std::size_t i = 0; i < wanted; ++i) {
            try {
                std::thread(&Helpers::serve, this).detach();
                ++_threads;
            } catch (const std::system_error&) {
                break; // no more threads to be had: the calling thread runs what is left
            }
        }
    }

    void serve()
    {
        std::unique_lock lock(_mutex);
        for (;;) {
            _wake.wait(lock, [&] { return !_queue.empty(); });
            Job* job = _queue.front();
            _queue.pop_front();
            ++job->running;
            lock.unlock();
            job->work();
            lock.lock();
            if (--job->running == 0)
                _done.notify_all();
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _done;
    std::deque<Job*> _queue;
    std::size_t _threads = 0;
};

void Job::noteError(const std::exception_ptr& caught)
{
    std::lock_guard lock(Helpers::shared().mutex());
    if (!error)
        error = caught;
}

} // namespace

void runPiecesInParallel(std::size_t count, const std::function<void(std::size_t)>& each)
{
    if (count == 0)
        return;
    if (count == 1) {
        each(0);
        return;
    }
    Helpers& helpers = Helpers::shared();
    Job job;
    job.each = &each;
    job.count = count;
    const std::size_t tickets = std::min(count - 1, helpers.size());
    if (tickets > 0)
        helpers.post(job, tickets);
    job.work();
    if (tickets > 0)
        helpers.settle(job);
    if (job.error)
        std::rethrow_exception(job.error);
}

} // namespace ziv
