// Switches between one of the program's quick routes and the plain route its tests compare it with.
#pragma once

#include <atomic>
#include <cstddef>

namespace ziv {

// On (the quick route) unless a test turns it off: `route()` reads it, `route.set(false)` takes
// the plain route. Hot loops read some of these, so a read is one relaxed load, as cheap as a
// plain flag; being atomic, it may be read on worker threads while a test sets it.
class RouteSwitch {
public:
    constexpr RouteSwitch() = default;
    RouteSwitch(const RouteSwitch&) = delete;
    RouteSwitch& operator=(const RouteSwitch&) = delete;

    bool operator()() const { return _on.load(std::memory_order_relaxed); }
    void set(bool on) { _on.store(on, std::memory_order_relaxed); }

private:
    std::atomic<bool> _on {true};
};

// A switch whose quick route is taken only from a size on (rows, nodes): tests lower the size to
// take small fixtures through it, and `set(on)` alone puts back the program's size.
class SizedRouteSwitch : public RouteSwitch {
public:
    explicit constexpr SizedRouteSwitch(std::size_t least)
        : _programLeast(least)
        , _least(least)
    {
    }

    void set(bool on, std::size_t least)
    {
        RouteSwitch::set(on);
        _least.store(least, std::memory_order_relaxed);
    }
    void set(bool on) { set(on, _programLeast); }
    std::size_t least() const { return _least.load(std::memory_order_relaxed); }

private:
    const std::size_t _programLeast;
    std::atomic<std::size_t> _least;
};

} // namespace ziv
