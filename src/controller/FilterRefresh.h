#pragma once

#include "toolbox/RouteSwitch.h"

namespace ziv::filter_refresh {

// Whether a replacement of whole stylesheets that changes nothing but filter rules refreshes only
// the items whose rows it shows or hides (the program's route) or every item of the families it
// reached (the plain route the tests compare it with).
inline RouteSwitch quickRoute;
// How many replacements took the narrowed route since the program started: a comparison of the
// routes shows something only where the quick one was taken.
int narrowedCount();

} // namespace ziv::filter_refresh
