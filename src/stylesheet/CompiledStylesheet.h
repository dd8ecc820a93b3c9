// Compiling: the cascade of stylesheet sets that reach one item folded into its compiled
// stylesheet (field id -> format -> winning rule, plus each field's "font" and the item's
// "rules for sort children").
//
// A compiled stylesheet is shared by identity between items and never changed in place once
// made: every dictionary in it is marked immutable. Build a new one to change anything.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

namespace ziv {

class Columns;

// cascade: cascade entries {"stylesheet": stylesheet set, "bias", "ID", "serial number"},
// nearest first. level: the item's indent level (the root is 0). columns orders the sort rules;
// it may be null (no field then has a shown column).
Ref<Dictionary> compiledStylesheetForItem(
    const Ref<Array>& cascade, int level, bool isAttributeItem, const Columns* columns);

// The order of two sort entries {"field", "order", "type", "priority"}: -1, 0 or 1.
int comparePriorityOfRuleForSortChildren(
    const Ref<Dictionary>& a, const Ref<Dictionary>& b, const Columns* columns);

// Step 1 alone, for one cascade entry: field id -> format -> the compiled copy of the rule that
// wins at the level inside that entry's set. Null when nothing in the entry matches.
Ref<Dictionary> matchedRulesOfCascadeEntry(const Ref<Dictionary>& entry, int level, bool isAttributeItem);

// Marks what compiling made immutable: the stylesheet, its field maps and compiled rules, the
// "font" attributes and the sort entries (not the rule values shared with the stored rules).
void freezeCompiledStylesheet(const Ref<Dictionary>& compiled);

} // namespace ziv
