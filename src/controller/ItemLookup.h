// The items that many pointer dictionaries name, found together.
#pragma once

#include "controller/ControllerDocument.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"

#include <cstdint>
#include <vector>

namespace ziv {

// What itemWithPointer answers for each entry (null for an entry that is no dictionary), but the
// ids of a whole selection looked up at once: one by one, each lookup waits for its own cache
// misses, most of the time of a command's walk over 100,000 entries. The answers hold while no
// item is registered or removed.
inline std::vector<ControllerItem*> itemsWithPointers(
    const ControllerDocument& controller, const Array& entries)
{
    const std::size_t count = std::size_t(entries.count());
    std::vector<ItemRecord::IdOrItem> byId(count);
    std::vector<bool> withId(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Value& entry = entries.objectAtIndex(qsizetype(i));
        byId[i].id = 0;
        // Read in place: a copy of each id was a good part of the walk.
        if (entry.isDictionary())
            static_cast<const Dictionary*>(entry.toObjectPointer())->readObjectForKey(PointerID, [&](const Value& id) {
                withId[i] = !id.isNil();
                if (withId[i])
                    byId[i].id = id.toUInt64();
            });
    }
    controller.outline().itemsWithUniqueIDs(byId);
    std::vector<ControllerItem*> items(count);
    for (std::size_t i = 0; i < count; ++i) {
        items[i] = withId[i] ? static_cast<ControllerItem*>(byId[i].item) : nullptr;
        // Not found by id: only a pointer that names its file (an item of another document) can
        // still name an item. Every entry of a deleted selection was looked up twice without it.
        if (!items[i])
            if (const Value& entry = entries.objectAtIndex(qsizetype(i)); entry.isDictionary()
                && static_cast<const Dictionary*>(entry.toObjectPointer())->containsKey(PointerFileInfo))
                items[i] = controller.itemWithPointer(entry.toDictionary());
    }
    return items;
}

// The items of these ids, found together as itemsWithPointers finds them (null where none).
inline std::vector<ControllerItem*> itemsWithIds(const ControllerDocument& controller, const std::vector<std::uint64_t>& ids)
{
    std::vector<ItemRecord::IdOrItem> byId(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        byId[i].id = ids[i];
    controller.outline().itemsWithUniqueIDs(byId);
    std::vector<ControllerItem*> items(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        items[i] = static_cast<ControllerItem*>(byId[i].item);
    return items;
}

} // namespace ziv
