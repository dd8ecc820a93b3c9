// Large blocks of a value's own, placed on pages of their own that go back to the system when the
// block is freed. The fast allocator keeps what is freed for reuse: the entry blocks of the item
// dictionaries a package's reading made (about 24 MB at a million items) stood as free runs of a
// size nothing later asked for, resident to the end, after the document had let them go.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <new>

namespace ziv::own_pages {

// Blocks from this size on get pages of their own: a few pages each at least, so that the page
// rounding costs little, and rare enough that the system calls do not show.
inline constexpr std::size_t kSmallestBlock = std::size_t(32) << 10;

// Whether a block of this size has its own pages: the size given back to release must be the size
// asked for, as the route is told by the size alone.
inline bool ownsPages(std::size_t bytes)
{
    return bytes >= kSmallestBlock;
}

inline void* allocate(std::size_t bytes)
{
    if (!ownsPages(bytes))
        return ::operator new(bytes);
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    // Large tables are searched at random: where the system has huge pages, they take fewer
    // translations.
    if (bytes >= (std::size_t(2) << 20))
        madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}

inline void release(void* block, std::size_t bytes)
{
    if (!block)
        return;
    if (!ownsPages(bytes))
        ::operator delete(block);
    else
        munmap(block, bytes);
}

// For the standard containers of such blocks.
template<class T> struct Allocator {
    using value_type = T;
    Allocator() = default;
    template<class U> Allocator(const Allocator<U>&) noexcept { }
    T* allocate(std::size_t n) { return static_cast<T*>(own_pages::allocate(n * sizeof(T))); }
    void deallocate(T* block, std::size_t n) noexcept { own_pages::release(block, n * sizeof(T)); }
    template<class U> bool operator==(const Allocator<U>&) const noexcept { return true; }
};

} // namespace ziv::own_pages
