// How an undone deletion gathers the records of siblings deleted together into runs.
#pragma once

#include "toolbox/RouteSwitch.h"

namespace ziv::restored_runs {

// Whether the records of a run of siblings are gathered in one pass, each record's last id read
// once and its nodes added to the run at once (the quick route), or each next record compared
// with the run as it grows (the plain one). For tests.
inline RouteSwitch quickRoute;

} // namespace ziv::restored_runs
