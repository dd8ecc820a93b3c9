// Counts the changes that may change which rows a walk over the outline lists: an item's row
// flags (expand, invisible, filtered, show attributes), its fields given or taken whole, and its
// stylesheets compiled. With the outline's shape generation (Item::outlineShapeGeneration) it
// tells a view that a family's rows, taken out of its list, would be listed again as they were.
#pragma once

#include <cstdint>

namespace ziv {
class Item;
}

namespace ziv::row_decisions {

// Changes are counted on the thread that makes them (windows and their commands run on one); a
// run of changes to one item counts once, so that a view can allow the changes of the item it
// expands or collapses.
struct Mark {
    std::uint64_t count = 0;
    const Item* last = nullptr; // the item of the last run counted
};
// The changes counted so far; the next change, whichever item it is of, starts a new run.
Mark mark();
void noteChangeOf(const Item* item);
// Whether, between two marks, no item but `item` changed.
bool onlyItemChangedBetween(const Mark& before, const Mark& after, const Item* item);

} // namespace ziv::row_decisions
