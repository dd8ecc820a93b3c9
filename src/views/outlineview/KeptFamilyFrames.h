#pragma once

#include "toolbox/RouteSwitch.h"

#include <cstddef>
#include <cstdint>

namespace ziv::kept_family_frames {

// Whether expanding a large family again, with nothing laid out since it collapsed, leaves its
// rows' frames as they were (the program's route, for families of `least()` rows or more) or
// stacks every row again (the plain one the tests compare it with).
inline SizedRouteSwitch quickRoute {2048};
// How many rows were found with their frames kept, for tests.
std::uint64_t rowsFoundKept();
// Whether such a family, when nothing decided rows and no link of the outline changed since it
// collapsed, has the rows that went put back without the walk that lists them (the program's
// route), or walks its rows to list them (the plain one the tests compare it with).
inline RouteSwitch putBackRoute;
// How many rows were put back so, for tests.
std::uint64_t rowsPutBack();
// Whether a large family collapsed from rows as a walk listed them, with no family kept from its
// expansion, is kept with the rows that went as one kept from its expansion is (the program's
// route), or only one kept from its expansion is (the plain one the tests compare it with).
inline RouteSwitch listedCollapseRoute;
// How many rows were kept so, for tests.
std::uint64_t rowsKeptCollapsedFromList();

} // namespace ziv::kept_family_frames
