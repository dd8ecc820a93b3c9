// How a change of a field's text rules reaches the text already typed: the difference between the
// newly and the previously compiled text rules of one field, and the rewriting of the runs that
// still look like the previous defaults (formatting the user chose by hand stays).
#pragma once

#include "platform/text/AttributedString.h"
#include "platform/values/Dictionary.h"

namespace ziv {

// The twelve text formats, in the order they are compared.
const QStringList& textFormats();
bool isTextFormat(const QString& format);

// newRules and previousRules: format -> compiled rule of one field (either may be null). The
// answer maps each changed text format to the rule to apply (the new rule, a copy of it with an
// adjusted trait mask, or a reset rule made from the previous one); null when nothing changed,
// never an empty dictionary.
Ref<Dictionary> diffBetweenTwoTextAttributes(
    const Ref<Dictionary>& newRules, const Ref<Dictionary>& previousRules);

// Rewrites, in place, the runs of text whose attributes equal the previous defaults (or, where
// those say nothing, the platform's defaults) attribute by attribute, then prepares the text for
// archiving. newDefaults: the field's current text attributes; previousDefaults: those of the
// previous compiled stylesheet, possibly null.
void changeTextAttributesWithDiffDict(AttributedString& text, const Ref<Dictionary>& difference,
    const Ref<Dictionary>& newDefaults, const Ref<Dictionary>& previousDefaults);

} // namespace ziv
