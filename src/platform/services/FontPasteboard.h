// The font pasteboard: where "Copy Font" leaves a font as a little rich text and "Paste Font"
// finds it, apart from the general pasteboard so that copying a font keeps the copied text.
#pragma once

#include "platform/services/Pasteboard.h"

namespace ziv {

// The font data type: RTF of one character carrying the font.
inline const QString FontPboardType = QStringLiteral("NSFontPboardType");

// The process's one font pasteboard.
Pasteboard& fontPasteboard();

} // namespace ziv
