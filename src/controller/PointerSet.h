// Sets and maps keyed by object addresses for the passes over every changed item of a command:
// one block of slots, probed in place. Node-based tables of 100,000 items cost a node and a cache
// miss per insertion and a walk over the nodes to free them, which a command on a large outline
// and the changed-item passes after it paid several times over.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace ziv {

namespace pointer_table {

// Objects are at least 16 bytes apart: the low bits say nothing.
inline size_t home(const void* pointer, size_t mask)
{
    const std::uint64_t bits = std::uint64_t(reinterpret_cast<std::uintptr_t>(pointer)) >> 4;
    return size_t((bits * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

inline size_t capacityFor(size_t members)
{
    size_t capacity = 16;
    while (capacity < members * 2 + 2)
        capacity *= 2;
    return capacity;
}

} // namespace pointer_table

class PointerSet {
public:
    // Room for `expected` members before the table grows.
    explicit PointerSet(size_t expected = 0) { rehash(pointer_table::capacityFor(expected)); }

    void reserve(size_t expected)
    {
        if (pointer_table::capacityFor(expected) > _slots.size())
            rehash(pointer_table::capacityFor(expected));
    }

    // Whether the address was new (and is now a member).
    bool insert(const void* pointer)
    {
        if (!pointer) {
            const bool added = !_hasNull;
            _hasNull = true;
            return added;
        }
        if ((_size + 1) * 2 > _slots.size())
            rehash(_slots.size() * 2);
        for (size_t at = pointer_table::home(pointer, _mask);; at = (at + 1) & _mask) {
            if (_slots[at] == pointer)
                return false;
            if (!_slots[at]) {
                _slots[at] = pointer;
                ++_size;
                return true;
            }
        }
    }

    bool contains(const void* pointer) const
    {
        if (!pointer)
            return _hasNull;
        for (size_t at = pointer_table::home(pointer, _mask);; at = (at + 1) & _mask) {
            if (_slots[at] == pointer)
                return true;
            if (!_slots[at])
                return false;
        }
    }

    // Whether the address was a member (and is no longer).
    bool erase(const void* pointer)
    {
        if (!pointer) {
            const bool was = _hasNull;
            _hasNull = false;
            return was;
        }
        size_t hole = pointer_table::home(pointer, _mask);
        for (;; hole = (hole + 1) & _mask) {
            if (!_slots[hole])
                return false;
            if (_slots[hole] == pointer)
                break;
        }
        // The members after the hole that probed past it move back into it, so that every
        // member stays reachable from its home slot without a gap.
        for (size_t at = (hole + 1) & _mask; _slots[at]; at = (at + 1) & _mask) {
            const size_t from = pointer_table::home(_slots[at], _mask);
            const bool between = hole <= at ? (hole < from && from <= at) : (hole < from || from <= at);
            if (between)
                continue;
            _slots[hole] = _slots[at];
            hole = at;
        }
        _slots[hole] = nullptr;
        --_size;
        return true;
    }

    size_t size() const { return _size + (_hasNull ? 1 : 0); }
    bool empty() const { return size() == 0; }

    // Loads the slot where looking the address up starts: a walk over 100,000 rows checks each
    // against a set far larger than the cache, and asks for the slots some rows ahead.
    void prefetch(const void* pointer) const
    {
        if (pointer && !_slots.empty())
            __builtin_prefetch(&_slots[pointer_table::home(pointer, _mask)]);
    }

private:
    void rehash(size_t capacity)
    {
        std::vector<const void*> old(capacity, nullptr);
        old.swap(_slots);
        _mask = capacity - 1;
        _size = 0;
        for (const void* pointer : old)
            if (pointer)
                insert(pointer);
    }

    std::vector<const void*> _slots;
    size_t _mask = 0;
    size_t _size = 0;
    bool _hasNull = false;
};

// Whether addresses may be among a few, for checking many addresses against them: one bit per
// home, hundreds of homes per member, so all but a few addresses that are no member are told so
// by one bit in the cache, where a table a quarter full sent a fourth of them down a mispredicted
// probe. An address answered as maybe a member may be none: callers check those exactly.
class PointerFilter {
public:
    explicit PointerFilter(size_t members)
    {
        size_t homes = MinHomes;
        while (homes < members * HomesPerMember && homes < MaxHomes)
            homes *= 2;
        _words.assign(homes / 64, 0);
        _mask = homes - 1;
    }

    void insert(const void* pointer)
    {
        const size_t at = pointer_table::home(pointer, _mask);
        _words[at >> 6] |= std::uint64_t(1) << (at & 63);
    }

    bool mayContain(const void* pointer) const
    {
        const size_t at = pointer_table::home(pointer, _mask);
        return (_words[at >> 6] >> (at & 63)) & 1;
    }

private:
    static constexpr size_t MinHomes = 4096;
    static constexpr size_t HomesPerMember = 256;
    // 128 KB: many members then answer more addresses as maybe members, but the filter stays
    // in the second-level cache.
    static constexpr size_t MaxHomes = size_t(1) << 20;

    std::vector<std::uint64_t> _words;
    size_t _mask = 0;
};

// Addresses to values, which stay where they were put: a value is found through its address
// and read in the order the addresses came. Null is no key.
template<class V> class PointerMap {
public:
    explicit PointerMap(size_t expected = 0) { reserve(expected); }

    void reserve(size_t expected)
    {
        _values.reserve(expected);
        _keys.reserve(expected);
        if (pointer_table::capacityFor(expected) > _slots.size())
            rehash(pointer_table::capacityFor(expected));
    }

    // The value of the address, made from no arguments the first time, and whether it was.
    std::pair<V*, bool> tryEmplace(const void* key)
    {
        if ((_values.size() + 1) * 2 > _slots.size())
            rehash(std::max<size_t>(16, _slots.size() * 2));
        size_t at = pointer_table::home(key, _mask);
        for (; _slots[at] != Empty; at = (at + 1) & _mask)
            if (_keys[_slots[at]] == key)
                return {&_values[_slots[at]], false};
        _slots[at] = std::uint32_t(_values.size());
        _keys.push_back(key);
        _values.emplace_back();
        return {&_values.back(), true};
    }

    V& operator[](const void* key) { return *tryEmplace(key).first; }

    // The value of the address, or null.
    V* find(const void* key)
    {
        if (_slots.empty())
            return nullptr;
        for (size_t at = pointer_table::home(key, _mask); _slots[at] != Empty; at = (at + 1) & _mask)
            if (_keys[_slots[at]] == key)
                return &_values[_slots[at]];
        return nullptr;
    }
    const V* find(const void* key) const { return const_cast<PointerMap*>(this)->find(key); }
    bool contains(const void* key) const { return find(key) != nullptr; }

    size_t size() const { return _values.size(); }
    bool empty() const { return _values.empty(); }
    // In the order the addresses came.
    const std::vector<const void*>& keys() const { return _keys; }
    const std::vector<V>& values() const { return _values; }

private:
    static constexpr std::uint32_t Empty = 0xffffffffu;

    void rehash(size_t capacity)
    {
        _slots.assign(capacity, Empty);
        _mask = capacity - 1;
        for (size_t i = 0; i < _keys.size(); ++i) {
            size_t at = pointer_table::home(_keys[i], _mask);
            while (_slots[at] != Empty)
                at = (at + 1) & _mask;
            _slots[at] = std::uint32_t(i);
        }
    }

    std::vector<std::uint32_t> _slots;
    size_t _mask = 0;
    std::vector<const void*> _keys;
    std::vector<V> _values;
};

} // namespace ziv
