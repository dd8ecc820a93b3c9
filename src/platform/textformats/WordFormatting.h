// What the readers of both Word formats make alike: the font of a run and the address a link
// field names.
#pragma once

#include "platform/text/Font.h"

#include <QString>

namespace ziv {

// The family's face of that size; a family this machine lacks, or lacks the face of, keeps its
// name and the face asked. No family: the user's font.
Ref<Font> wordFont(QString family, bool bold, bool italic, double size);

// The address of a HYPERLINK field instruction; empty for other fields.
QString linkOfFieldInstruction(const QString& instruction);

} // namespace ziv
