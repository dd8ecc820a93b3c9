// The items that many pointer dictionaries name, found together.
#pragma once

#include "controller/ControllerDocument.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"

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
        const Value id = entry.isDictionary()
            ? static_cast<const Dictionary*>(entry.toObjectPointer())->objectForKey(PointerID)
            : Value();
        withId[i] = !id.isNil();
        byId[i].id = id.isNil() ? 0 : id.toUInt64();
    }
    controller.outline().itemsWithUniqueIDs(byId);
    std::vector<ControllerItem*> items(count);
    for (std::size_t i = 0; i < count; ++i) {
        items[i] = withId[i] ? static_cast<ControllerItem*>(byId[i].item) : nullptr;
        // Not found by id (an item of another document, named by its file): the lookup of one.
        if (!items[i])
            if (const Value& entry = entries.objectAtIndex(qsizetype(i)); entry.isDictionary())
                items[i] = controller.itemWithPointer(entry.toDictionary());
    }
    return items;
}

} // namespace ziv
