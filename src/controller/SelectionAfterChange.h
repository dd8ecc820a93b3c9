// When the undo of a structure change that left none of the selection shown puts the selection
// back.
#pragma once

#include "toolbox/RouteSwitch.h"

namespace ziv::selection_after_change {

// Whether the selection is put back after the undo of the change's end has brought its items back
// (the quick route), or before the undo of its beginning, while the items are still gone, and
// then set again by the end as it is shown (the plain one). For tests.
inline RouteSwitch quickRoute;

} // namespace ziv::selection_after_change
