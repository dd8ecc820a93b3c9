#pragma once

#include "toolbox/RouteSwitch.h"

namespace ziv::queued_job_rules {

// Whether the queued filter and no-children jobs read a compiled rule once for each run of
// rechecked items that share a compiled stylesheet (the program's route) or once for every item
// (the plain one the tests compare it with).
inline RouteSwitch quickRoute;

} // namespace ziv::queued_job_rules
