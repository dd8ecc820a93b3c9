#pragma once

#include "toolbox/RouteSwitch.h"

namespace ziv {

namespace field_value_records {

// Whether the text commands on whole fields set each field's new value with the item at hand (the
// program's route) or make a record of each changed field that the setter reads and looks up again
// (the plain one the tests compare it with).
inline RouteSwitch quickRoute;

} // namespace field_value_records

namespace undo_field_copies {

// Whether the copy of a field that a set keeps for its undo shares the texts' attribute runs (the
// program's route) or copies them too (the plain one the tests compare it with).
inline RouteSwitch quickRoute;

} // namespace undo_field_copies

} // namespace ziv
