#pragma once

#include "toolbox/RouteSwitch.h"

namespace ziv::links_refresh {

// Whether the refresh of links and connections after opening first lets go, on several threads,
// of the items it could not change, and goes through the others alone (the program's route), or
// goes through every item itself (the plain one the tests compare it with).
inline RouteSwitch quickRoute;

} // namespace ziv::links_refresh
