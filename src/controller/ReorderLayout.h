#pragma once

namespace ziv::reorder_layout {

// Whether a reordering of siblings lays out again only the chains whose labels follow their
// order (the program's route) or every moved item as any other change (the plain one the tests
// compare it with).
void setQuickRoute(bool on);
bool quickRoute();

} // namespace ziv::reorder_layout
