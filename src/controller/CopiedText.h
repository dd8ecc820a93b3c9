// The text of a field with the system's own attributes as it travels between fields on the
// pasteboard ("ziv copied text pasteboard type"): an archived attributed string whose fonts and
// paragraph settings are kept as plain attributes, without the marks of selections, links and
// connection anchors, which name places in the text it came from.
#pragma once

#include "platform/text/AttributedString.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace ziv {

inline const QString CopiedTextPasteboardType = QStringLiteral("ziv copied text pasteboard type");

// The ranges of the text joined by "\n", in the given order.
QByteArray copiedTextPasteboardData(const AttributedString& text, const std::vector<Range>& ranges);
// Null for anything but the archive of one attributed string.
Ref<AttributedString> attributedStringWithCopiedTextPasteboardData(const QByteArray& data);

} // namespace ziv
