// The item's stylesheet set for callers that only read it.
#pragma once

#include "platform/values/Dictionary.h"

namespace ziv {

class OutlineItem;

// As stylesheetsForItem, but each entry holds the item's own rule list, not a copy. Rule lists
// stored in items are replaced when they change, never changed in place, so the set stays as it
// was read; a set to change comes from stylesheetsForItem.
Ref<Dictionary> stylesheetsForItemSharingRules(
    OutlineItem* item, const Ref<Dictionary>& columnsDictionary, bool allFields);

} // namespace ziv
