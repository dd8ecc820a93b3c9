#pragma once

#include "toolbox/RouteSwitch.h"

namespace ziv::sibling_runs {

// Whether a list of items that are siblings each below the one before (every child of a large
// family selected) is taken as its own topmost entries at once (the program's route), or
// through the lookups, sort and ancestry walk any list takes (the plain one the tests compare
// it with).
inline RouteSwitch quickRoute;

} // namespace ziv::sibling_runs
