// Recounting the statistics of many changed families at once.
#pragma once

#include "toolbox/RouteSwitch.h"

#include <vector>

namespace ziv {

class ControllerItem;

// The families of the items given recounted as one recursiveUpdateStatisticsFromItem per item
// would (each family's own counts, its sums up to its root, the root's sums added to its parent),
// in one statistics pass: the pass's look-ups are made once and the own counts side by side.
// Families that share an item are recounted one by one, in order, as before.
void recountFamiliesInOnePass(const std::vector<ControllerItem*>& roots);

namespace family_statistics {
// Whether items only added under the top item have their sums added to its counts (the quick
// route) or the top item sums all its children again (the plain one). For tests.
inline RouteSwitch quickRoute;
} // namespace family_statistics

} // namespace ziv
