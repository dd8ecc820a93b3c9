#pragma once

#include "toolbox/RouteSwitch.h"

namespace ziv::style_records {

// Whether the undo records of style changes keep each field's old entries as a list walked beside
// the field as it became (the program's route) or as a copied dictionary whose entries are each
// looked up by name (the plain one the tests compare it with).
inline RouteSwitch quickRoute;

// Whether those records leave out a text the change left in its place and equal to what it was
// (the program's route) or record every text of the fields they reach (the plain one).
inline RouteSwitch unchangedTextsLeftOut;

// Whether a change of the rules of many fields reads each field's own rules once, before writing
// them, and takes them after from what it wrote (the program's route), or reads them again after
// (the plain one).
inline RouteSwitch ownRulesReadOnce;

// Whether an item whose fields a change replaced alike to those of the item recorded before it is
// listed in that item's entry of the record (the program's route) or has an entry of its own.
inline RouteSwitch alikeItemsShareEntries;

// Whether a change of one rule on many fields merges it once for each run of fields in a row that
// hold the same rule objects, the others of the run taking a copy of its list and its answers (the
// program's route), or merges and reads it again for each field (the plain one).
inline RouteSwitch alikeRunsMergedOnce;

// Whether a change of the rules over many items tells the items it left as they were by their
// flat entries copied before it (the program's route) or by reading each item's entries before
// and after it (the plain one).
inline RouteSwitch unchangedItemsToldByRun;

// Whether such a change tells the fields it changed in an item kept flat by comparing the item's
// runs before and after it (the program's route) or by comparing its entries read by name from
// both runs (the plain one).
inline RouteSwitch changedFieldsToldByRun;

} // namespace ziv::style_records
