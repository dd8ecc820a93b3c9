#pragma once

#include "toolbox/RouteSwitch.h"

#include <cstdint>

namespace ziv::listed_pieces {

// Whether a large family expanded again, walked because something was laid out or a link of the
// outline changed since it collapsed, is listed and stacked in pieces side by side on the cores,
// cut at children the rows that went named (the program's route, for families of `least()` rows
// or more), or by one walk on the window's thread (the plain one the tests compare it with).
inline SizedRouteSwitch quickRoute {32768};
// How many rows were listed and stacked in pieces, for tests.
std::uint64_t rowsListedInPieces();
// How many pieces kept the frames their rows were stacked with as they were listed, and how many
// were found to start elsewhere and were stacked again, for tests.
std::uint64_t piecesStackedAsListed();
std::uint64_t piecesStackedAgain();

} // namespace ziv::listed_pieces
