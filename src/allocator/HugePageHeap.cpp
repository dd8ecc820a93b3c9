// The fast allocator's heap grows in runs of 2 MB pages where the system grants them. Opening a
// large outline touches about a gigabyte of new memory in small objects; with 4 KB pages every
// page cost a fault, which took more of the opening than the decoding itself (and more again in
// a virtual machine). Compiled into each program that links the fast allocator, not into a
// library: it sets up the allocator of the whole process once, before main.
//
// A heap that keeps growing also has its next pages faulted in ahead of need by a thread of its
// own: the first touch of a page (the system zeroing it, and in a virtual machine the host
// backing it) then costs that thread instead of the thread that allocates, which while a large
// document opens and lays out is the main thread. ZIV_NO_PREFAULT in the environment turns this
// off, to compare.
#if __has_include(<gperftools/malloc_extension.h>)
#include <gperftools/malloc_extension.h>

#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <pthread.h>
#include <time.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
// Address space set aside once for the heap's growth: only reserved, never charged until used.
constexpr std::size_t kReserve = std::size_t(64) << 30;
// Pages are faulted in ahead only once the heap has grown this far (small programs never start
// the thread's work), then a sixteenth of the heap's size ahead, at most this far. Pages faulted
// in ahead that the heap has not taken when it stops growing for a while are given back. Two huge
// pages keep ahead of the fastest growth (the thread fills pages many times faster than a
// program allocates); every page more is resident before any use, and 16 MB of them stood in the
// peak of a large document's opening.
constexpr std::size_t kPrefaultFrom = std::size_t(64) << 20;
constexpr std::size_t kMostAhead = std::size_t(4) << 20;
constexpr long kIdleNanoseconds = 300'000'000;
constexpr std::size_t kStep = 4 * kHugePage;

long futex(std::atomic<std::uint32_t>* word, int op, std::uint32_t value, const timespec* timeout = nullptr)
{
    return syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), op, value, timeout, nullptr, 0);
}

// Held for a few instructions by the allocator and, rarely, while the thread gives pages back.
class SpinLock {
public:
    void lock()
    {
        while (_flag.test_and_set(std::memory_order_acquire))
            while (_flag.test(std::memory_order_relaxed))
                __builtin_ia32_pause();
    }
    void unlock() { _flag.clear(std::memory_order_release); }

private:
    std::atomic_flag _flag = ATOMIC_FLAG_INIT;
};

class HugePageAllocator : public SysAllocator {
public:
    explicit HugePageAllocator(SysAllocator* fallback)
        : _fallback(fallback)
    {
        void* region = mmap(nullptr, kReserve + kHugePage, PROT_READ | PROT_WRITE,
            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (region == MAP_FAILED)
            return;
        char* const begin = static_cast<char*>(region);
        _reserveBegin
            = reinterpret_cast<char*>((std::uintptr_t(begin) + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1));
        _reserveEnd = _reserveBegin + kReserve;
        madvise(_reserveBegin, kReserve, MADV_HUGEPAGE);
        _handedEnd.store(_reserveBegin);
        _wantedEnd.store(_reserveBegin);
        if (std::getenv("ZIV_NO_PREFAULT"))
            return;
        pthread_t thread;
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, 64 * 1024);
        if (pthread_create(&thread, &attributes, &HugePageAllocator::prefaultLoop, this) == 0)
            pthread_detach(thread);
        pthread_attr_destroy(&attributes);
    }

    // A child forked while the thread gave pages back would find the lock held forever.
    void lockForFork() { _lock.lock(); }
    void unlockAfterFork() { _lock.unlock(); }

    // Called by the allocator with its heap locked, so it allocates nothing itself.
    void* Alloc(std::size_t size, std::size_t* actualSize, std::size_t alignment) override
    {
        if (alignment > kHugePage || size > SIZE_MAX - 2 * kHugePage)
            return fallback(size, actualSize, alignment);
        const std::size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
        if (_reserveBegin) {
            _lock.lock();
            char* const handed = _handedEnd.load(std::memory_order_relaxed);
            const bool fits = std::size_t(_reserveEnd - handed) >= rounded;
            if (fits)
                _handedEnd.store(handed + rounded, std::memory_order_release);
            _lock.unlock();
            if (fits) {
                askForPagesAhead(handed + rounded);
                if (actualSize)
                    *actualSize = rounded;
                return handed;
            }
        }
        // Mapped one page longer, then trimmed, so that the run starts on a huge page's edge.
        const std::size_t mapped = rounded + kHugePage;
        void* region = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (region == MAP_FAILED)
            return fallback(size, actualSize, alignment);
        char* const begin = static_cast<char*>(region);
        char* const aligned
            = reinterpret_cast<char*>((std::uintptr_t(begin) + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1));
        char* const end = aligned + rounded;
        if (aligned > begin)
            munmap(begin, std::size_t(aligned - begin));
        if (begin + mapped > end)
            munmap(end, std::size_t(begin + mapped - end));
        // Only advice: where the system keeps huge pages for itself, the run gets small ones.
        madvise(aligned, rounded, MADV_HUGEPAGE);
        if (actualSize)
            *actualSize = rounded;
        return aligned;
    }

private:
    void* fallback(std::size_t size, std::size_t* actualSize, std::size_t alignment)
    {
        return _fallback ? _fallback->Alloc(size, actualSize, alignment) : nullptr;
    }

    void askForPagesAhead(char* handedEnd)
    {
        const std::size_t grown = std::size_t(handedEnd - _reserveBegin);
        if (grown < kPrefaultFrom)
            return;
        const std::size_t ahead = std::min(grown / 16, kMostAhead);
        char* const wanted = handedEnd + std::min(ahead, std::size_t(_reserveEnd - handedEnd));
        if (wanted <= _wantedEnd.load(std::memory_order_relaxed))
            return;
        _wantedEnd.store(wanted, std::memory_order_release);
        _wakeups.fetch_add(1, std::memory_order_release);
        futex(&_wakeups, FUTEX_WAKE_PRIVATE, 1);
    }

    static void* prefaultLoop(void* self)
    {
        static_cast<HugePageAllocator*>(self)->prefault();
        return nullptr;
    }

    // Populating maps the pages into the system's tables only. A virtual machine whose host keeps
    // tables of its own (shadow paging) still traps the first touch of each small page from user
    // space, which there costs several times what populating it did: this thread takes that trap
    // too, by reading a byte of each page. A read changes nothing, so it needs no lock either,
    // even where the page was handed out meanwhile.
    static void touchFromUserSpace(const char* begin, std::size_t length)
    {
        constexpr std::size_t kSmallPage = 4096;
        for (std::size_t at = 0; at < length; at += kSmallPage) {
            const char byte = *static_cast<const volatile char*>(begin + at);
            asm volatile("" : : "r"(byte));
        }
    }

    // Populating only maps pages in, writing nothing: pages already handed out and in use are
    // left as they are, so faulting in needs no lock against the allocator; giving pages back
    // does, so that none is handed out meanwhile.
    void prefault()
    {
        char* done = _reserveBegin;
        for (;;) {
            const std::uint32_t seen = _wakeups.load(std::memory_order_acquire);
            char* const wanted = _wantedEnd.load(std::memory_order_acquire);
            char* const handed = _handedEnd.load(std::memory_order_acquire);
            if (done < handed)
                done = handed;
            if (done < wanted) {
                const std::size_t length = std::min(kStep, std::size_t(wanted - done));
                if (madvise(done, length, MADV_POPULATE_WRITE) != 0)
                    return; // a system without it: the allocating threads fault their pages in
                touchFromUserSpace(done, length);
                done += length;
                continue;
            }
            const timespec idle {0, kIdleNanoseconds};
            const bool woken = futex(&_wakeups, FUTEX_WAIT_PRIVATE, seen, done > handed ? &idle : nullptr) == 0
                || _wakeups.load(std::memory_order_acquire) != seen;
            if (woken)
                continue;
            _lock.lock();
            char* const now = _handedEnd.load(std::memory_order_relaxed);
            if (now < done)
                madvise(now, std::size_t(done - now), MADV_DONTNEED);
            // Asked again from where the heap ends now, should it grow again.
            _wantedEnd.store(now, std::memory_order_release);
            _lock.unlock();
            done = now;
        }
    }

    SysAllocator* _fallback;
    char* _reserveBegin = nullptr;
    char* _reserveEnd = nullptr;
    std::atomic<char*> _handedEnd {nullptr};
    std::atomic<char*> _wantedEnd {nullptr};
    std::atomic<std::uint32_t> _wakeups {0};
    SpinLock _lock;
};

const bool installed = [] {
    MallocExtension* extension = MallocExtension::instance();
    // Made once and never freed: the allocator calls it until the process ends.
    static HugePageAllocator allocator(extension->GetSystemAllocator());
    extension->SetSystemAllocator(&allocator);
    pthread_atfork([] { allocator.lockForFork(); }, [] { allocator.unlockAfterFork(); },
        [] { allocator.unlockAfterFork(); });
    return true;
}();

} // namespace
#endif
