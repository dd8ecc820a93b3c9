// The difference of two plain texts as a shortest edit script (the O(NP) sequence comparison),
// compared UTF-16 unit by unit.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Value.h"

#include <QString>
#include <vector>

namespace ziv {

class AttributedString;

// Appends to `result` the runs of the edit script in text order, each {"range": range,
// "type": -1 removed (located in s1) / 0 kept (located in the shorter text) / 1 added (located
// in s2)}. Answers the swapped flag (YES when s1 is longer, so kept runs count in s2), or NO
// when nothing was compared. Nothing is appended when either text is empty or the texts share
// no character.
//
// Memory grows with (M+N)·D, D the number of differences. Texts longer together than
// `TextDifferenceSizeBound`, or whose difference would need more than `TextDifferencePointBound`
// path points, are compared only by their common start and end: what lies between is one
// replacement.
bool edit_graph_string(const QString& s1, const QString& s2, const Ref<Array>& result);

inline constexpr qsizetype TextDifferenceSizeBound = 1'000'000;
inline constexpr qsizetype TextDifferencePointBound = 4'000'000;

// The edit script as replacements: each replaces oldRange of the old text by newRange of the new
// text. Positions are those of the untouched texts, so applying them from the last to the first
// keeps the earlier ones valid. Texts that differ but gave an empty script (no common character,
// an empty text) give one replacement of the whole.
struct TextReplacement {
    Range oldRange;
    Range newRange;
    bool operator==(const TextReplacement&) const = default;
};
std::vector<TextReplacement> textReplacementsFromEditScript(
    const Array& script, qsizetype oldLength, qsizetype newLength);
// Carries an edit to a text that equals the old text (a clone of the edited one): the
// replacements are applied from the last to the first, the new characters taken with their
// attributes from newText.
void applyTextReplacements(AttributedString& text, const std::vector<TextReplacement>& replacements,
    const AttributedString& newText);

} // namespace ziv
