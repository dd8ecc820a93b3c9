#pragma once

#include "toolbox/RouteSwitch.h"

#include <cstdint>

namespace ziv::family_frame_runs {

// Whether rows stacked in their order grow their ancestors' descendants frames once for each run
// of rows under one parent (the program's route) or once for each row (the plain one the tests
// compare it with).
inline RouteSwitch quickRoute;
// How many rows were stacked in runs, for tests.
std::uint64_t rowsStackedInRuns();

} // namespace ziv::family_frame_runs
