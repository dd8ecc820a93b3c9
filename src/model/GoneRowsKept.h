// The rows of the last large family that went out of a list of displayed rows, kept on the
// thread that listed them so that expanding that family again fetches its rows ahead
// (ControllerItem.cpp). They can run to megabytes; the list's owner lets them go with it.
#pragma once

#include "model/ControllerItem.h"

#include <cstddef>
#include <vector>

namespace ziv {

// Lets go of the rows kept, with their room, when they went out of `rows`, a list that is going
// away; rows kept from another list stay.
void forgetGoneRowsOf(const std::vector<ControllerItem*>* rows);
// The bytes the rows kept hold on this thread, their room included.
std::size_t goneRowsBytesHeld();

// Puts back under `item`, at the place its children's rows take, the rows a splice of it took
// (`rows`, in their order), each marked shown and numbered with its place; they keep the
// displayed links they had. Only for a caller that knows the walk would list them again as they
// were: nothing that decides rows (see RowDecisionChanges.h) and no link of the outline changed
// since they went. Does nothing, answering an empty splice, when the item's row is not where it
// stands, its children are not entered or rows of theirs are listed.
ControllerItem::DisplayedSplice spliceGoneRowsBack(ControllerItem* item, std::vector<ControllerItem*>& array,
    const std::vector<ControllerItem*>& rows, bool showInvisibleItems);

} // namespace ziv
