// A map from unique ids to small numbers (positions in a list) in one flat array: a node per entry
// cost an allocation and a cache miss per lookup, which a register of a million items felt at
// every opening.
#pragma once

#include <cassert>
#include <cstdint>
#include <utility>
#include <vector>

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
    void reserve(std::size_t n)
    {
        if (2 * n > _slots.size())
            rehash(capacityFor(n));
    }

    const std::uint32_t* find(std::uint64_t id) const
    {
        if (_slots.empty())
            return nullptr;
        for (std::size_t i = home(id);; i = (i + 1) & mask()) {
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
        if (2 * (_size + 1) > _slots.size())
            rehash(capacityFor(_size + 1));
        for (std::size_t i = home(id);; i = (i + 1) & mask()) {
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
        for (;; i = (i + 1) & mask()) {
            if (!_slots[i].used())
                return false;
            if (_slots[i].id == id)
                break;
        }
        // Backward shift: later entries of the probe run move up, so no tombstone is left.
        for (std::size_t j = (i + 1) & mask(); _slots[j].used(); j = (j + 1) & mask()) {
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

private:
    // Twelve bytes a slot, a free slot marked by its value: the register of a million items keeps
    // twice as many slots, and a flag word of its own made each a third larger.
    struct __attribute__((packed, aligned(4))) Slot {
        std::uint64_t id = 0;
        std::uint32_t value = kFree;
        bool used() const { return value != kFree; }
    };
    static_assert(sizeof(Slot) == 12);

    static std::size_t capacityFor(std::size_t n)
    {
        std::size_t capacity = 16;
        while (capacity < 2 * n)
            capacity *= 2;
        return capacity;
    }
    std::size_t mask() const { return _slots.size() - 1; }
    std::size_t home(std::uint64_t id) const
    {
        return std::size_t((id * 0x9E3779B97F4A7C15ull) >> 32) & mask();
    }
    void rehash(std::size_t capacity)
    {
        std::vector<Slot> old = std::move(_slots);
        _slots.assign(capacity, Slot());
        _size = 0;
        for (const Slot& slot : old)
            if (slot.used())
                emplace(slot.id, slot.value);
    }

    std::vector<Slot> _slots;
    std::size_t _size = 0;
};

} // namespace ziv
