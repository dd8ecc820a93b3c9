// Which route a statistics pass over a large family takes to add its head's children to the head.
#pragma once

#include "toolbox/RouteSwitch.h"

namespace ziv::head_sums {

// Whether the children of a large pass's first item have their sums added up side by side, run
// by run, and each run's sums added to the first item (the quick route), or each child adds its
// own to the first item one after another (the plain one). For tests.
inline RouteSwitch quickRoute;

// Whether a large pass that met whole families under one parent it did not meet (the families a
// paste puts in one place) sums them run by run into that parent as the children of a head are
// summed (the quick route), or each item adds its own to its parent one after another. For tests.
inline RouteSwitch siblingFamiliesRoute;

} // namespace ziv::head_sums
