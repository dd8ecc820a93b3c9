// Deep copies that share the attribute runs of texts with their originals.
//
// A run's attribute dictionary never changes once made, so a copy that stays in memory may take
// it as it is instead of copying it: for many items this is most of a deep copy's cost. A copy
// that is archived beside other copies must not share them, since the archive writes a shared
// object once and refers to it after; those copies are made outside a scope.
#pragma once

namespace ziv {

// While one is alive, deep copies of attributed strings made on this thread share their runs.
class SharedTextRunsScope {
public:
    SharedTextRunsScope();
    ~SharedTextRunsScope();
    SharedTextRunsScope(const SharedTextRunsScope&) = delete;
    SharedTextRunsScope& operator=(const SharedTextRunsScope&) = delete;

    static bool active();
};

} // namespace ziv
