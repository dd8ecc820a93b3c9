#pragma once

#include "toolbox/RouteSwitch.h"

namespace ziv::record_restoring {

// Whether an undo or redo that changes an item's filtered flag alone leaves the item off the list
// of changed values the queued jobs go through (the program's route) or puts it there as any
// other restored item (the plain route the tests compare it with).
inline RouteSwitch filteredFlagAloneRoute;

// Whether an undo or redo of a change of rules keeps the filtered flags its record gives back
// where the filter rule answers without the clock (the program's route), or asks the rule of
// every item of the families again (the plain route the tests compare it with).
inline RouteSwitch recordedFilteredFlagsRoute;

// Whether the redo of a change of rules whose filters set every flag without reading the time (a
// test of stored dates against a date) keeps the flags its record gives back (the program's route)
// or asks a filter that may read the clock of every item again (the plain route).
inline RouteSwitch timeFreeAnswersRoute;

} // namespace ziv::record_restoring
