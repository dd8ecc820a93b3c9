#pragma once

#include "toolbox/RouteSwitch.h"

namespace ziv::clone_guards {

// Whether promote's and demote's checks for clones of one another among the selected items look
// the pairs up in the clones' family lists (the program's route) or ask every pair (the plain
// one the tests compare it with).
inline RouteSwitch quickRoute;

} // namespace ziv::clone_guards
