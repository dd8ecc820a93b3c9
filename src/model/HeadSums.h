// Which route a statistics pass over a large family takes to add its head's children to the head.
#pragma once

namespace ziv::head_sums {

// Whether the children of a large pass's first item have their sums added up side by side, run
// by run, and each run's sums added to the first item (the quick route), or each child adds its
// own to the first item one after another (the plain one). For tests.
void setQuickRoute(bool on);
bool quickRoute();

} // namespace ziv::head_sums
