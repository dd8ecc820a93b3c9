#pragma once

#include "toolbox/RouteSwitch.h"

#include <cstddef>

namespace ziv::row_cells {

// Whether a pass that finds many rows without cells (a long outline just opened) has the window
// make them at once, their memory first touched on helper threads (the program's route), or
// looks each up in turn (the plain one the tests compare it with). From `least()` rows without
// cells on; tests lower it to take small outlines through the quick route.
inline SizedRouteSwitch quickRoute {4096};
// How many rows have had their cells made at once in this process, for tests.
std::size_t rowsMadeAtOnce();

} // namespace ziv::row_cells
