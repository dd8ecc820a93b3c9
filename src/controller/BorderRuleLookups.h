#pragma once

#include "toolbox/RouteSwitch.h"

namespace ziv::border_rules {

// Whether a change of the borders of many fields answers a field whose own rules are the rules of
// the field looked through before it, the same objects in the same order, with the border found
// there (the program's route), or looks through each field's rules (the plain route the tests
// compare it with).
inline RouteSwitch foundRulesReused;

// Whether such a change hands the rule change its fields with their items at hand (the program's
// route) or as pointers that name the items, looked up again by id (the plain route).
inline RouteSwitch targetsAtHand;

} // namespace ziv::border_rules
