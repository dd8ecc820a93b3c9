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

// Whether the field may carry rules of an item's own: a fixed field, or a column other than the
// checkbox.
bool isRuleField(const QString& field, const Ref<Dictionary>& columnsDictionary);

// The rule list the set above holds for one field (the item's own, not a copy), or null when the
// set holds none: the field carries no rules, or is neither a fixed field nor one of the columns.
// Reads one field where a whole set would be made only to look at it.
Ref<Array> ownRulesSharingRules(
    OutlineItem* item, const QString& field, const Ref<Dictionary>& columnsDictionary);

// Whether two rule lists hold the same rule objects in the same order: lists of many items given
// one rule by one command, each a list of its own, hold the same rules.
bool sameRuleObjects(const Array& a, const Array& b);

} // namespace ziv
