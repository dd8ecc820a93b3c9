// The display record of one rule for the rule lists of the stylesheet editors and the compiled
// stylesheet browser: the format's name, a short rendering of the value and the row colour.
#pragma once

#include "platform/values/Dictionary.h"

namespace ziv {

// A new record {"format": localised format name, "value": string or attributed string, "color":
// row colour}. fontSize: the calling view's font size, used for the title of a colour label.
Ref<Dictionary> formattedDictionaryForRule(const Ref<Dictionary>& rule, double fontSize);

} // namespace ziv
