#pragma once

#include "toolbox/RouteSwitch.h"

namespace ziv::reorder_layout {

// Whether a reordering of siblings lays out again only the chains whose labels follow their
// order (the program's route) or every moved item as any other change (the plain one the tests
// compare it with).
inline RouteSwitch quickRoute;
// Whether, on the quick route, a chain whose rows were never labelled keeps their labels due
// (they are made as the rows are shown or read) rather than labelling every moved row now.
inline RouteSwitch unlabelledRowsRoute;

} // namespace ziv::reorder_layout
