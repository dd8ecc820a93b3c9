// Which route finds the items of the selected fields for those who read them often (each paint).
#pragma once

#include "toolbox/RouteSwitch.h"

namespace ziv::selected_fields_items {

// Whether the items are those found as the selection was set, kept while no item is registered
// or removed (the quick route), or looked up again at every request (the plain one). For tests.
inline RouteSwitch quickRoute;

} // namespace ziv::selected_fields_items
