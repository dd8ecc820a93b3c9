// Text attributes from text rules: the font, colours and further attributes of one field made
// from the rules that won for it.
#pragma once

#include "platform/values/Dictionary.h"
#include "platform/text/Font.h"

namespace ziv {

// Applies the "text-style", font and colour rules of one field (format -> compiled rule) to the
// attributes, in place. A font whose family is not installed is replaced by a face of the user
// font's family with the same traits and size; the rules themselves are never changed.
void composeFontAttributesWithRules(const Ref<Dictionary>& fieldRules, const Ref<Dictionary>& attributes);

// The font set to a weight (1-14): the exact weight first, then steps heavier or lighter, and
// when the family has no further step the bold or not-bold trait.
Ref<Font> fontWithWeight(const Ref<Font>& font, int weight);

// The face with that name at that size, or the system font of that size when no installed font
// has the name.
Ref<Font> fontOfNameOrSystem(const QString& fontName, double size);

// The font itself when its family is installed; otherwise the same size and traits in the user
// font's family (the system font when that fails too).
Ref<Font> installedFontOrFallback(const Ref<Font>& font);

} // namespace ziv
