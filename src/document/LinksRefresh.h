#pragma once

#include <atomic>

namespace ziv::links_refresh {

// Whether the refresh of links and connections after opening first lets go, on several threads,
// of the items it could not change, and goes through the others alone (the program's route), or
// goes through every item itself (the plain one the tests compare it with).
inline std::atomic<bool>& quickRouteFlag()
{
    static std::atomic<bool> on {true};
    return on;
}
inline void setQuickRoute(bool on)
{
    quickRouteFlag().store(on);
}
inline bool quickRoute()
{
    return quickRouteFlag().load();
}

} // namespace ziv::links_refresh
