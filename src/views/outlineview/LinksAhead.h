#pragma once

#include "toolbox/RouteSwitch.h"

#include <cstddef>

namespace ziv::links_ahead {

// Whether a pass that lists the rows of an outline just opened, with many top rows, has the
// blocks their displayed links live in made on helper threads first (the program's route), or
// lets the listing walk make each as it links the row (the plain one the tests compare it with).
// From `least()` top rows on; tests lower it to take small outlines through the quick route.
inline SizedRouteSwitch quickRoute {4096};
// How many rows have had their block made ahead in this process, for tests.
std::size_t rowsGivenRoomAhead();

} // namespace ziv::links_ahead
