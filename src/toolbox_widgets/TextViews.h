// The text views the system edits item text in.
#pragma once

#include "platform/text/AttributedString.h"

class QTextEdit;

namespace ziv {

// Inserts the text at the view's selection as one undoable edit, keeping the text's own
// attributes rather than the typing attributes.
void insertAttributedStringToText(const Ref<AttributedString>& text, QTextEdit* textView);
// Clear background, rich text with pictures, editable, links open and show their address.
void setupTextView(QTextEdit* textView);

} // namespace ziv
