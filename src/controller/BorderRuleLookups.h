#pragma once

#include "toolbox/RouteSwitch.h"

namespace ziv::border_rules {

// Whether a change of the borders of many fields answers a field whose own rules are the rules of
// the field looked through before it, the same objects in the same order, with the border found
// there (the program's route), or looks through each field's rules (the plain route the tests
// compare it with).
inline RouteSwitch foundRulesReused;

} // namespace ziv::border_rules
