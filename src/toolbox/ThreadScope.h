// A value installed for the current thread while a scope object lives, the scopes nesting.
#pragma once

#include <utility>

namespace ziv {

// While one lives, current() answers the value it was made with on the thread that made it; the
// value of the scope it hides comes back when it goes. `Tag` keeps each use's value apart
// (usually the deriving class). The slot is a plain pointer read in place: callers on hot paths
// pay one load for it.
template<class Tag, class T>
class ThreadScope {
public:
    explicit ThreadScope(T* value)
        : _outer(std::exchange(slot, value))
    {
    }
    ~ThreadScope() { slot = _outer; }
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;

    // The value of the innermost scope alive on this thread, or null.
    static T* current() { return slot; }

protected:
    // The value this scope hides (null for the outermost).
    T* outer() const { return _outer; }

private:
    static inline thread_local T* slot = nullptr;
    T* _outer;
};

} // namespace ziv
