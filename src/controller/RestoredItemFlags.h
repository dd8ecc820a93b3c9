#pragma once

#include "toolbox/RouteSwitch.h"

#include <cstdint>

namespace ziv {

class ControllerItem;

// The flags of an item's item field that an undo of a style change compares before and after
// the restore: the ones that decide its row (filtered, invisible, expanded, showing attributes)
// and the ones filters and sorts read (checkbox, bookmark, page break). Read in one walk of the
// item's entries: read one by one, each looking the field up again, the two reads of every
// restored item cost a tenth of an undo of many.
struct RestoredItemFlags {
    bool filtered = false;
    bool invisible = false;
    bool expand = false;
    bool showAttributes = false;
    bool checkbox = false; // never for an attribute item, as hasCheckbox answers
    bool bookmark = false;
    bool pageBreak = false;

    bool operator==(const RestoredItemFlags&) const = default;
};

RestoredItemFlags readRestoredItemFlags(const ControllerItem& item);

namespace restored_item_flags {

// Whether readRestoredItemFlags walks the entries once (the program's route) or asks for each
// flag by its key (the plain route the tests compare it with).
inline RouteSwitch quickRoute;

} // namespace restored_item_flags

} // namespace ziv
