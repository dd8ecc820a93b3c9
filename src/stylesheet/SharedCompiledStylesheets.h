// Compiled stylesheets shared between items whose cascades are alike: an item with rules of its
// own (a border put on each of many selected items) compiles a cascade no other item holds by
// identity, yet most such cascades are equal in content to a sibling's. Each distinct one is
// compiled once and the result shared, as the items without rules of their own share theirs.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "toolbox/RouteSwitch.h"

#include <cstddef>

namespace ziv {

class Columns;

// compiledStylesheetForItem's result, taken from an earlier call when the cascade matches one
// compiled before: the entries the item holds itself (those with the first entry's "ID") equal in
// content, the inherited ones the same objects, and the level, the attribute flag and the columns
// the same. Entries are compared without their "ID" and "serial number" unless a rule of theirs
// is a list style (whose compiled rule carries them).
Ref<Dictionary> sharedCompiledStylesheetForItem(
    const Ref<Array>& cascade, int level, bool isAttributeItem, const Columns* columns);

// sharedCompiledStylesheetForItem's result for a cascade that is one entry of the item's own, its
// set `ownSet` at the bias `level`, followed by the list `inherited` of its parent (null for
// none). Items given one rule by a command on many hold one set, and siblings one inherited list:
// the last compile of a set without a list style is answered again when the set, the list, the
// level, the attribute flag, the columns and the default font are the same objects, without
// reading the cascade.
Ref<Dictionary> sharedCompiledStylesheetForOwnSet(const Ref<Array>& cascade, const Ref<Dictionary>& ownSet,
    const Ref<Array>& inherited, int level, bool isAttributeItem, const Columns* columns);

namespace shared_compiles {

// Whether sharedCompiledStylesheetForOwnSet answers from its last compile (the program's route)
// or always as sharedCompiledStylesheetForItem (the plain route the tests compare it with).
inline RouteSwitch quickRoute;

} // namespace shared_compiles

// Equal as stored: deep equality that also holds the types, the kinds of integers and the order of
// keys alike (1 and 1.0, or two key orders, are equal values but not equal as stored).
bool equalAsStored(const Value& a, const Value& b);

// A hash that values equal as stored share, for tables of values equal in content: nested objects
// other than arrays and dictionaries count by their type only.
size_t hashAsStored(const Value& value);

} // namespace ziv
