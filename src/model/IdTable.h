// A map from unique ids to small numbers (positions in a list) in one flat array: a node per entry
// cost an allocation and a cache miss per lookup, which a register of a million items felt at
// every opening.
#pragma once

#include "toolbox/RouteSwitch.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace ziv {

class IdTable {
public:
    std::size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    void clear()
    {
        _slots.clear();
        _size = 0;
    }
    // Empties the table, giving its room up with its pages handed straight back to the system. For
    // a large table made for a while: the allocator keeps what is freed resident, and may place
    // the next large block elsewhere (the tree's ids checked at an opening stayed resident beside
    // the register made after them).
    void releaseRoom()
    {
        if (_slots.capacity() * sizeof(Slot) >= kPagesGivenBackFrom) {
            const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
            const std::uintptr_t first = (std::uintptr_t(_slots.data()) + page - 1) & ~(page - 1);
            const std::uintptr_t last
                = std::uintptr_t(_slots.data() + _slots.capacity()) & ~(page - 1);
            if (last > first)
                madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
        }
        Slots().swap(_slots);
        _size = 0;
    }
    // Room for n ids. A table grown this way doubles, so that reserving a little more each time
    // stays linear; an empty one takes exactly the room for n.
    void reserve(std::size_t n)
    {
        if (n > mostBeforeGrowing())
            rehash(std::max(capacityFor(n), _slots.empty() ? 0 : 2 * _slots.size()));
    }

    const std::uint32_t* find(std::uint64_t id) const
    {
        if (_slots.empty())
            return nullptr;
        for (std::size_t i = home(id);; i = next(i)) {
            const Slot& slot = _slots[i];
            if (!slot.used())
                return nullptr;
            if (slot.id == id)
                return &slot.value;
        }
    }
    bool contains(std::uint64_t id) const { return find(id) != nullptr; }
    // Where a lookup of the id starts. A table of a million ids misses the cache at nearly every
    // lookup; a loop that knows its ids a few steps ahead loads their slots early
    // (__builtin_prefetch) and waits for several misses at once instead of one after another. The
    // loading is the caller's: GCC drops a call to a function that does nothing but load ahead.
    const void* slotOf(std::uint64_t id) const { return _slots.empty() ? nullptr : &_slots[home(id)]; }

    // The entry of the id, added with the value when absent; the flag tells whether it was added.
    // Values are below kFree (they number places in a list).
    std::pair<std::uint32_t*, bool> emplace(std::uint64_t id, std::uint32_t value)
    {
        assert(value != kFree);
        if (_size + 1 > mostBeforeGrowing())
            rehash(std::max(capacityFor(_size + 1), 2 * _slots.size()));
        for (std::size_t i = home(id);; i = next(i)) {
            Slot& slot = _slots[i];
            if (!slot.used()) {
                slot = Slot {id, value};
                ++_size;
                return {&slot.value, true};
            }
            if (slot.id == id)
                return {&slot.value, false};
        }
    }
    void assign(std::uint64_t id, std::uint32_t value) { *emplace(id, value).first = value; }

    bool erase(std::uint64_t id)
    {
        if (_slots.empty())
            return false;
        std::size_t i = home(id);
        for (;; i = next(i)) {
            if (!_slots[i].used())
                return false;
            if (_slots[i].id == id)
                break;
        }
        // Backward shift: later entries of the probe run move up, so no tombstone is left.
        for (std::size_t j = next(i); _slots[j].used(); j = next(j)) {
            const std::size_t k = home(_slots[j].id);
            const bool between = i <= j ? (i < k && k <= j) : (i < k || k <= j);
            if (!between) {
                _slots[i] = _slots[j];
                i = j;
            }
        }
        _slots[i].value = kFree;
        --_size;
        return true;
    }

    static constexpr std::uint32_t kFree = UINT32_MAX;
    static constexpr std::size_t kPagesGivenBackFrom = std::size_t(1) << 20;

    // The same slots, byte for byte (for checks of the routes that make a table).
    friend bool operator==(const IdTable& a, const IdTable& b);

    // For tests: off, every table's slots are marked free on the calling thread alone; its size
    // is from how many slots the cores share the marking (tests give small tables that route).
    // 4 MB: a table of about 260,000 ids. Below, the helpers' start costs more than they share.
    static inline SizedRouteSwitch quickRoute {(std::size_t(4) << 20) / 12};

private:
    // Twelve bytes a slot, a free slot marked by its value: a flag word of its own made each a
    // third larger.
    struct __attribute__((packed, aligned(4))) Slot {
        std::uint64_t id = 0;
        std::uint32_t value = kFree;
        bool used() const { return value != kFree; }
    };
    static_assert(sizeof(Slot) == 12);
    // Makes slots without writing them: markFree writes them all at once, on the cores for a large
    // table. A million items' table is 16 MB of pages the system has yet to give: written on the
    // opening thread alone, their first touch was most of the time the table took there.
    template<class T> struct LeftUnset : std::allocator<T> {
        LeftUnset() = default;
        template<class U> LeftUnset(const LeftUnset<U>&) noexcept { }
        template<class U> void construct(U*) noexcept { }
        template<class U, class... A> void construct(U* at, A&&... args)
        {
            ::new (static_cast<void*>(at)) U(std::forward<A>(args)...);
        }
    };
    using Slots = std::vector<Slot, LeftUnset<Slot>>;
    static void markFree(Slot* table, std::size_t count);

    // Filled to three quarters when reserved for n, grown past four fifths. A power-of-two table
    // filled at most half gave the register of a million items 25 MB where 16 MB hold them; the
    // room from three quarters to four fifths lets items be added after an opening without
    // copying the table at the first one.
    static std::size_t capacityFor(std::size_t n) { return std::max<std::size_t>(16, n + n / 3 + 1); }
    std::size_t mostBeforeGrowing() const { return _slots.size() / 5 * 4 + _slots.size() % 5 * 4 / 5; }
    std::size_t next(std::size_t i) const { return i + 1 == _slots.size() ? 0 : i + 1; }
    // The id's mixed bits scaled onto the slots (the high half of their product), which needs no
    // power-of-two size.
    std::size_t home(std::uint64_t id) const
    {
        const std::uint64_t mixed = id * 0x9E3779B97F4A7C15ull;
        return std::size_t((unsigned __int128)(mixed) * _slots.size() >> 64);
    }
    void rehash(std::size_t capacity)
    {
        Slots old = std::move(_slots);
        _slots = Slots();
        _slots.resize(capacity);
        markFree(_slots.data(), capacity);
        _size = 0;
        for (const Slot& slot : old)
            if (slot.used())
                emplace(slot.id, slot.value);
    }

    Slots _slots;
    std::size_t _size = 0;
};

} // namespace ziv
