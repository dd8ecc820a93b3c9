#pragma once

#include "toolbox/RouteSwitch.h"

namespace ziv::shown_families {

// Whether the first pass over a document just opened walks only the families that show rows
// where that gives the same minima (the program's route) or every item (the plain one the tests
// compare it with).
inline RouteSwitch quickRoute;

} // namespace ziv::shown_families
