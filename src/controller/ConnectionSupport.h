// The keys of connection dictionaries and the order of two connection ends, shared by the
// connection engine, its commands and the windows that list or draw connections.
#pragma once

#include "platform/values/Dictionary.h"
#include "platform/values/Value.h"

#include <QString>

namespace ziv {

class Outline;
class OutlineItem;

namespace connection_keys {
inline const QString Source = QStringLiteral("source");
inline const QString Destination = QStringLiteral("destination");
inline const QString Direction = QStringLiteral("direction");
inline const QString Description = QStringLiteral("description");
inline const QString UniqueId = QStringLiteral("unique id");
inline const QString SelectedRange = QStringLiteral("selected range");
inline const QString SourceTerminalType = QStringLiteral("source terminal type");
inline const QString SourceTerminalColor = QStringLiteral("source terminal color");
inline const QString SourceTerminalFill = QStringLiteral("source terminal fill");
inline const QString DestinationTerminalType = QStringLiteral("destination terminal type");
inline const QString DestinationTerminalColor = QStringLiteral("destination terminal color");
inline const QString DestinationTerminalFill = QStringLiteral("destination terminal fill");
inline const QString LineMode = QStringLiteral("connection line mode");
inline const QString LineColor = QStringLiteral("connection line color");
inline const QString LinePattern = QStringLiteral("connection line pattern");
inline const QString LineWidth = QStringLiteral("connection line width");
} // namespace connection_keys

// The range from the first to the last run of the field's text whose attribute holds the id
// (anchors: "ziv text connection"); {NotFound, 0} when there is none. The text may be an
// immutable one.
Range anchorRangeInField(
    OutlineItem* item, const QString& field, const Value& textId, const QString& attribute);

// Orders two ends: unresolved ends first (two of them compare equal), then by document path
// (from "YX file info", else the file of the item's document; `ownPath` stands for the document
// of `outline`), serial number, field (missing: the whole item) and "text ID" (missing first).
// 0: the same end.
int compareSerialNumberWithLinkPointer(
    const Ref<Dictionary>& a, const Ref<Dictionary>& b, Outline& outline, const QString& ownPath);

} // namespace ziv
