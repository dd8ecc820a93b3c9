#pragma once

#include "toolbox/RouteSwitch.h"

namespace ziv::field_value_records {

// Whether the text commands on whole fields set each field's new value with the item at hand (the
// program's route) or make a record of each changed field that the setter reads and looks up again
// (the plain one the tests compare it with).
inline RouteSwitch quickRoute;

} // namespace ziv::field_value_records
