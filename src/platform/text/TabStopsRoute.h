// Whether a paragraph style keeps a frozen list of tab stops that needs no change as it is given
// (as it does), or makes its own copy of it as it does of any other list; tests compare the two.
#pragma once

namespace ziv::tab_stops {

void setQuickRoute(bool on);

} // namespace ziv::tab_stops
