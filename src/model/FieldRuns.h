#pragma once

#include "model/Item.h"

#include <span>

namespace ziv {

// What a flat run of an item's entries stands for, as Item::namesOfAllFields and
// Item::copyOfItemDictionary answer for an item keeping it: for a run copied out of an item, read
// once the item has changed.
QStringList namesOfFieldsIn(std::span<const Item::FieldEntry> entries);
Ref<Dictionary> dictionaryOfEntries(std::span<const Item::FieldEntry> entries);

} // namespace ziv
