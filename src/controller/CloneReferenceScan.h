// Which route a paste takes to find the existing items whose clone lists its nodes may rewrite.
#pragma once

#include "toolbox/RouteSwitch.h"

#include <cstddef>

namespace ziv::clone_reference_scan {

// Whether the top-level nodes of a large paste (an undone deletion's records, a redone paste's) are
// read on several cores for the clone pointers they hold, which are then looked up in order (the
// quick route), or each node is read and looked up in turn (the plain one). Taken from this many
// top-level nodes on; tests lower it.
inline SizedRouteSwitch quickRoute {std::size_t(512)};

} // namespace ziv::clone_reference_scan
