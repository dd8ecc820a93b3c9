// The views make list labels only when a row or a reader needs one; a read of the label field
// through Item::objectForKey first calls the preparer they set, which makes the item's label
// current.
#pragma once

#include "platform/values/Value.h"

namespace ziv {

class Item;

using LabelPreparer = void (*)(const Item*);
void setLabelPreparer(LabelPreparer preparer);

// A reader that keeps nothing of a label (a copy, which writes it into its texts) needs no label
// stored for it: where the views tell that the item's own label is still to be made and will be
// a handle, the reader they set answers it in `label`, made for that reader alone, and the item
// keeps its label to be made. False where the label is to be read as stored.
using PendingLabelReader = bool (*)(const Item*, Value& label);
void setPendingLabelReader(PendingLabelReader reader);
// The item's label for such a reader: as the views answer it, else as Item::objectForKey reads it.
Value labelLeavingPending(const Item& item);

} // namespace ziv
