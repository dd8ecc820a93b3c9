#include "platform/values/OwnPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace ziv::own_pages {

namespace {

// Address space set aside once and handed out in runs of pages. A mapping made and unmapped for
// each block takes the process's map lock for writing, which waits for the page faults of every
// other thread under way (a decoding's workers, the heap's page-ahead thread), and stalls those
// that come after it; giving pages back within the region takes that lock only for reading.
constexpr std::size_t kReserved = std::size_t(16) << 30;

// Runs freed keep their pages until a run of this length has gathered, or this much is free
// and resident in all: each giving back interrupts every core the process runs on (their address
// caches are cleared), which for the blocks of a million items' opening given back one at a time
// took the opening's thread half a second. Blocks freed one after another next to each other (as
// a reading's parts are) join into long runs, given back a few times in all.
constexpr std::size_t kRunGivenBack = std::size_t(4) << 20;
// Only whole huge pages go back: giving back part of one splits it for the blocks still in it.
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kMostKept = std::size_t(16) << 20;

class Region {
public:
    Region()
        : _page(std::size_t(sysconf(_SC_PAGESIZE)))
    {
        void* region = mmap(nullptr, kReserved + kHugePage, PROT_READ | PROT_WRITE,
            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (region == MAP_FAILED)
            return;
        // In huge pages where the system grants them: the first touch of each small page cost
        // the workers that fill the blocks a trap of its own, which in a virtual machine took
        // longer than the decoding they were filled by.
        _begin = reinterpret_cast<char*>(
            (std::uintptr_t(region) + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1));
        _end = _begin + kReserved;
        madvise(_begin, kReserved, MADV_HUGEPAGE);
        _top = _begin;
    }

    bool contains(const void* block) const
    {
        return _begin && static_cast<const char*>(block) >= _begin && static_cast<const char*>(block) < _end;
    }

    std::size_t rounded(std::size_t bytes) const { return (bytes + _page - 1) & ~(_page - 1); }

    // The first free run that fits, else new room at the top; null when the region is full.
    char* take(std::size_t length)
    {
        if (!_begin)
            return nullptr;
        std::lock_guard<std::mutex> hold(_lock);
        for (auto run = _free.begin(); run != _free.end(); ++run) {
            if (run->second.length < length)
                continue;
            char* const block = run->first;
            const Run left {run->second.length - length, run->second.kept > length ? run->second.kept - length : 0};
            _kept -= run->second.kept - left.kept;
            _free.erase(run);
            if (left.length > 0)
                _free.emplace(block + length, left);
            return block;
        }
        if (std::size_t(_end - _top) < length)
            return nullptr;
        char* const block = _top;
        _top += length;
        return block;
    }

    // The run joins its free neighbours; pages go back once enough is free (see kRunGivenBack).
    void give(char* block, std::size_t length)
    {
        std::vector<std::pair<char*, Run>> giving;
        {
            std::lock_guard<std::mutex> hold(_lock);
            const auto [start, run] = join(block, Run {length, length});
            _kept += length;
            if (run.length >= kRunGivenBack) {
                giving.emplace_back(start, run);
                _free.erase(start);
            } else if (_kept > kMostKept) {
                for (auto at = _free.begin(); at != _free.end();)
                    if (at->second.kept > 0) {
                        giving.emplace_back(*at);
                        at = _free.erase(at);
                    } else
                        ++at;
            }
            for (const auto& [at, given] : giving)
                _kept -= given.kept;
        }
        if (giving.empty())
            return;
        // Out of the free list meanwhile, so that no block handed out loses what it holds. What
        // lies beyond the whole huge pages stays, counted as kept again.
        std::size_t stays = 0;
        for (const auto& [at, given] : giving) {
            char* const first = reinterpret_cast<char*>(
                (std::uintptr_t(at) + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1));
            char* const last = reinterpret_cast<char*>(std::uintptr_t(at + given.length) & ~std::uintptr_t(kHugePage - 1));
            if (last > first)
                madvise(first, std::size_t(last - first), MADV_DONTNEED);
            stays += last > first ? given.length - std::size_t(last - first) : given.length;
        }
        std::lock_guard<std::mutex> hold(_lock);
        for (const auto& [at, given] : giving)
            join(at, Run {given.length, 0});
        _kept += stays;
    }

private:
    struct Run {
        std::size_t length;
        std::size_t kept; // at most this much of it still resident
    };

    // Enters the run into the free list, joined with the free runs on either side; answers the
    // joined run. Called with the lock held.
    std::pair<char*, Run> join(char* block, Run run)
    {
        auto after = _free.lower_bound(block);
        if (after != _free.begin()) {
            auto before = std::prev(after);
            if (before->first + before->second.length == block) {
                block = before->first;
                run = Run {run.length + before->second.length, run.kept + before->second.kept};
                _free.erase(before);
            }
        }
        if (after != _free.end() && block + run.length == after->first) {
            run = Run {run.length + after->second.length, run.kept + after->second.kept};
            _free.erase(after);
        }
        _free.emplace(block, run);
        return {block, run};
    }

    const std::size_t _page;
    char* _begin = nullptr;
    char* _end = nullptr;
    char* _top = nullptr;
    std::map<char*, Run> _free; // by address, for joining neighbours
    std::size_t _kept = 0; // free and perhaps resident
    std::mutex _lock;
};

Region& region()
{
    // Made on first use and never destroyed: blocks may be freed by static destructors.
    static Region* const made = new Region;
    return *made;
}

} // namespace

void* allocate(std::size_t bytes)
{
    if (ownsPages(bytes)) {
        Region& pages = region();
        if (char* block = pages.take(pages.rounded(bytes)))
            return block;
    }
    return ::operator new(bytes);
}

void release(void* block, std::size_t bytes)
{
    if (!block)
        return;
    // Only blocks asked at this size or more are ever apart.
    if (!ownsPages(bytes)) {
        ::operator delete(block);
        return;
    }
    Region& pages = region();
    if (pages.contains(block))
        pages.give(static_cast<char*>(block), pages.rounded(bytes));
    else
        ::operator delete(block);
}

bool isApart(const void* block)
{
    return region().contains(block);
}

} // namespace ziv::own_pages
