// One item's part of a copy record, made alone: the record tree's builder and the writer that
// archives records item by item, without holding them all, make each item's data the same way.
#pragma once

#include "platform/values/Dictionary.h"
#include "platform/values/Value.h"

namespace ziv {

class Item;
class StyledItem;

// The item's entries copied deep, as a mutable copy of its dictionary copied deep would be (every
// array and dictionary new and mutable, values shared between entries shared alike in the copy),
// made in one copy instead of two. The item is left as it is.
Ref<Dictionary> deepCopyOfItemEntries(const Item& item);

// The instant written into the modification dates of copied items.
Value copyRecordTimestamp();

// The "data" of an item's copy record: a private copy of its entries with the compiled
// stylesheet shared, the id, clone marks and clone lists kept or dropped as asked, and the
// modification date set to `now` where the id is dropped.
Ref<Dictionary> copyRecordDataOfItem(
    StyledItem* item, bool withUniqueID, bool makeClone, bool withClones, const Value& now);

} // namespace ziv
