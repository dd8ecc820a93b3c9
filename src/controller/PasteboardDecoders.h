// Strict readers of the pasteboard types of our own. Any program can put bytes of these types on
// the clipboard or into a drop, so each reader checks the archive's shape (the keys it allows, the
// kind of every value, sizes and nesting) and answers null for anything else: to its caller that
// means "nothing to paste". What they answer is a fresh, mutable copy that shares nothing.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ziv {

inline const QString StylesheetPasteboardType = QStringLiteral("QUR Stylesheet");
inline const QString ColumnsDataPasteboardType = QStringLiteral("QUR Columns Data");
inline const QString ItemIdentifierPasteboardType = QStringLiteral("YX Item Identifier PBoard Data");

// {"stylesheet document": {"stylesheet": stylesheet set, "title": string}}.
Ref<Dictionary> decodeStylesheetPasteboardData(const QByteArray& data);
// A non-empty array of column records {"column": column dictionary, "cell data": entries,
// "source document": the copying document's token}.
Ref<Array> decodeColumnsPasteboardData(const QByteArray& data);
// A non-empty array of pointer dictionaries {"ID", and optionally "field", "text ID",
// "selected range", "YX file info"}.
Ref<Array> decodeItemIdentifierPasteboardData(const QByteArray& data);

// The checks alone, for values that did not come through the archive (a stylesheet set, a rule).
bool isValidStylesheetSet(const Value& value);
bool isValidRule(const Value& value);
// Leaves, arrays and dictionaries of the kinds we store, within the readers' size and depth bounds.
bool isPlainPropertyList(const Value& value);
// Every key of the dictionary is one of the allowed.
bool hasOnlyKeys(const Ref<Dictionary>& dictionary, const QStringList& allowed);

} // namespace ziv
