// Large blocks of a value's own, placed on pages apart from the allocator's heap that go back to
// the system when the block is freed. The fast allocator keeps what is freed for reuse: the entry
// blocks of the item dictionaries a package's reading made (about 32 MB at a million items) stood
// as free runs of a size nothing later asked for, resident to the end, after the document had let
// them go.
#pragma once

#include <cstddef>

namespace ziv::own_pages {

// Blocks from this size on get pages apart: a few pages each at least, so that the page rounding
// costs little.
inline constexpr std::size_t kSmallestBlock = std::size_t(32) << 10;

// Whether a block of this size is asked of the pages apart (where they cannot be had, it comes
// from the allocator all the same).
inline bool ownsPages(std::size_t bytes)
{
    return bytes >= kSmallestBlock;
}

// Never null: throws std::bad_alloc as operator new does.
void* allocate(std::size_t bytes);
// The size must be the one the block was asked with; null is ignored.
void release(void* block, std::size_t bytes);
// Whether the block lies on the pages apart (for tests).
bool isApart(const void* block);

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
