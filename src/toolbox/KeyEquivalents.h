// Keys, modifiers and key sequences as menus and the key-binding tables show them: ⌃⌥⇧⌘ glyphs,
// arrow and function-key names.
#pragma once

#include "platform/values/Array.h"

#include <QString>

#include <cstdint>

namespace ziv {

// The name of a key by the character of its key equivalent ("F5", "Space", "↑", "K").
QString stringForMenuKeyEquivalentFromKeyCode(char16_t code);
// The glyphs of the set modifiers in the order control, option, shift, command; "(?)" for none.
QString stringFromModifier(std::uint64_t flags);
// A key sequence: strokes {"modifiers": flags} or {"key": a one-character string}. Names longer
// than one character show in brackets ("[F5]"); one upper-case letter implies Shift.
QString stringFromKeySequence(const Ref<Array>& sequence);

} // namespace ziv
