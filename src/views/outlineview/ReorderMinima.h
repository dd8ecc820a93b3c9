#pragma once

namespace ziv::reorder_minima {

// Whether the layout after a reordering keeps the minima of the rows whose chains keep their
// labels (the program's route) or walks every changed row again (the plain one the tests
// compare it with).
void setQuickRoute(bool on);
bool quickRoute();

} // namespace ziv::reorder_minima
