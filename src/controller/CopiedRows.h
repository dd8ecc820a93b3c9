#pragma once

#include "toolbox/RouteSwitch.h"

namespace ziv::copied_rows {

// Whether a copy writes its common rows (a label and a text of one run each, in one paragraph,
// without a note) into its rich text run by run, each run's attributes made once (the
// program's route), or puts every row together as the item-by-item route does (the plain one
// the tests compare it with).
inline RouteSwitch quickRoute;

} // namespace ziv::copied_rows
