// The background colours of an item's fields in the outline column, read together.
#pragma once

#include "platform/text/Color.h"

#include <array>

namespace ziv {

class ControllerItem;

// What item.backgroundColorForField(field, {NotFound, 0}, withDocument) answers for the text,
// the note and the label, in that order, the item's colour entries read once for all three.
std::array<Ref<Color>, 3> backgroundColorsOfOutlineFields(ControllerItem& item, bool withDocument);

} // namespace ziv
