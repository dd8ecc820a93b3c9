// The views make list labels only when a row or a reader needs one; a read of the label field
// through Item::objectForKey first calls the preparer they set, which makes the item's label
// current.
#pragma once

namespace ziv {

class Item;

using LabelPreparer = void (*)(const Item*);
void setLabelPreparer(LabelPreparer preparer);

} // namespace ziv
