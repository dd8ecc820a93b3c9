#pragma once

#include "toolbox/RouteSwitch.h"

namespace ziv::family_relayout {

// Whether a row being laid out lays itself out again without bias only where its family or its
// own label or checkbox changed since it last did (the program's route), or every time (the
// plain one the tests compare it with).
inline RouteSwitch quickRoute;

} // namespace ziv::family_relayout
