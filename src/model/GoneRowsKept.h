// The rows of the last large family that went out of a list of displayed rows, kept on the
// thread that listed them so that expanding that family again fetches its rows ahead
// (ControllerItem.cpp). They can run to megabytes; the list's owner lets them go with it.
#pragma once

#include <cstddef>
#include <vector>

namespace ziv {

class ControllerItem;

// Lets go of the rows kept, with their room, when they went out of `rows`, a list that is going
// away; rows kept from another list stay.
void forgetGoneRowsOf(const std::vector<ControllerItem*>* rows);
// The bytes the rows kept hold on this thread, their room included.
std::size_t goneRowsBytesHeld();

} // namespace ziv
