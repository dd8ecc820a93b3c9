#include "platform/services/ParallelWork.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

namespace ziv {

void runPiecesInParallel(std::size_t count, const std::function<void(std::size_t)>& each)
{
    std::atomic<std::size_t> next {0};
    auto work = [&] {
        for (std::size_t at = next++; at < count; at = next++)
            each(at);
    };
    const std::size_t helpers = std::min<std::size_t>(
        count == 0 ? 0 : count - 1, std::max(1u, std::thread::hardware_concurrency()) - 1);
    std::vector<std::future<void>> running;
    for (std::size_t i = 0; i < helpers; ++i) {
        try {
            running.push_back(std::async(std::launch::async, work));
        } catch (const std::system_error&) {
            break; // no thread to be had: the pieces left are run here
        }
    }
    work();
    for (std::future<void>& helper : running)
        helper.get();
}

} // namespace ziv
