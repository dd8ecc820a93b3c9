#pragma once

#include "toolbox/RouteSwitch.h"

#include <cstdint>

namespace ziv::listed_row_stacking {

// Whether expanding a family stacks each new row as the walk that lists it reaches it (the
// program's route) or in a second pass over the rows after the walk (the plain one the tests
// compare it with).
inline RouteSwitch quickRoute;
// How many rows were stacked as they were listed, for tests.
std::uint64_t rowsStackedAsListed();

} // namespace ziv::listed_row_stacking
