// Items that leave the outline in one step, as their links are undone one after another.
#pragma once

#include "toolbox/ThreadScope.h"

#include <unordered_set>

namespace ziv {

class OutlineItem;

// While one lives, the items of the set keep the parent and upper ids they hold as they and their
// neighbours are unlinked: all of them leave the outline in the same step, so each id a
// neighbour's departure would store in them (only for their own departure to remove it) is left
// out. The items that stay are written as always. Scopes nest; the set outlives the scope.
class LeavingTogether : public ThreadScope<LeavingTogether, const std::unordered_set<const OutlineItem*>> {
public:
    explicit LeavingTogether(const std::unordered_set<const OutlineItem*>* leaving)
        : ThreadScope(leaving)
    {
    }
};

} // namespace ziv
