// The cells of rows put into a laid-out outline (a paste, an undone deletion) made ahead of the
// labelling walk that asks for them, their fresh memory first touched on helper threads, then
// handed out one by one as the walk asks: each is still attached and prepared where a cell made
// on demand would be, so the walk sees what it saw before.
#pragma once

#include "toolbox/RouteSwitch.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace ziv {

class ControllerItem;
class ItemCell;
class OutlineItem;

namespace cells_ahead {

// Whether the labelling of a change has runs of sibling rows without cells made at once (the
// program's route), or each made as the walk reaches it (the plain one the tests compare it
// with). From `least()` rows in a run on; tests lower it to take small outlines through it.
inline SizedRouteSwitch quickRoute {64};

// Makes the cells of `count` rows apart from their items, on helper threads, where the window
// can: one for each row (null where it made none: the row has a cell, or is not the window's).
// Installed by the window.
using Maker = std::function<std::vector<std::unique_ptr<ItemCell>>(ControllerItem* const* rows, std::size_t count)>;
Maker& maker();

// The cell made ahead for `item`, taken by the factory that would otherwise make it; null when
// none was. Only the thread that labels takes them.
std::unique_ptr<ItemCell> take(const OutlineItem* item);

// How many cells have been made ahead in this process, for tests.
std::size_t cellsMadeAhead();

} // namespace cells_ahead
} // namespace ziv
