#pragma once

#include "toolbox/RouteSwitch.h"

namespace ziv::reorder_minima {

// Whether the layout after a reordering keeps the minima of the rows whose chains keep their
// labels (the program's route) or walks every changed row again (the plain one the tests
// compare it with).
inline RouteSwitch quickRoute;

} // namespace ziv::reorder_minima
