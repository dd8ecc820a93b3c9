// Strict readers of stylesheet files, named-style files and the named-style clipboard types. A
// file can come from anywhere, so each reader checks the archive's shape (keys, the kind of every
// value, sizes and nesting) and refuses anything else with a reason a user can read. What they
// answer is a fresh, mutable copy that shares nothing with any other document.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QByteArray>
#include <QString>

namespace ziv {

// Files larger than this are not ours: they are refused before decoding.
inline constexpr qint64 MaximumStyleFileSize = 64 * 1024 * 1024;

// The document types and extensions of the two files.
inline const QString StylesheetDocumentType = QStringLiteral("ZiV Stylesheet Version 2");
inline const QString StylesheetDocumentTypeVersion1 = QStringLiteral("QUR Stylesheet Version 1");
inline const QString StylesheetExtension = QStringLiteral("ziv2_stylesheet");
inline const QString StylesheetExtensionVersion1 = QStringLiteral("qur1_stylesheet");
inline const QString NamedStyleDocumentType = QStringLiteral("ZiV Named Style Version 2");
inline const QString NamedStyleDocumentTypeVersion1 = QStringLiteral("QUR Tag Set Version 1");
inline const QString NamedStyleExtension = QStringLiteral("ziv2_named_style");
inline const QString NamedStyleExtensionVersion1 = QStringLiteral("qur1_tag_set");

// The clipboard types of the named styles editor.
inline const QString NamedStylesPBoardType = QStringLiteral("ZiV Named Styles PBoard Data");
inline const QString BoundStylesPBoardType = QStringLiteral("ZiV Bound Styles PBoard Data");
inline const QString NamedStyleIndexesPBoardType = QStringLiteral("ZiV Named Style Indexes PBoard Data");
inline const QString BoundStyleIndexesPBoardType = QStringLiteral("ZiV Bound Style Indexes PBoard Data");

// The dictionary of a stylesheet file: "stylesheet" (a valid set), "title", "comment", "window
// frame", "panel layout", "version", each optional and of its kind; other keys are dropped. Null,
// with the reason, for anything else.
Ref<Dictionary> decodeStylesheetFileData(const QByteArray& data, QString* reason = nullptr);
// The dictionary of a named-style file: "tags" (required, a valid named-style list), "name",
// "window frame", "version"; other keys are dropped. Null, with the reason, for anything else.
Ref<Dictionary> decodeNamedStyleFileData(const QByteArray& data, QString* reason = nullptr);
// Reads the file with the size bound first; null, with the reason, when it cannot be used.
Ref<Dictionary> readStylesheetFileAtPath(const QString& path, QString* reason = nullptr);
Ref<Dictionary> readNamedStyleFileAtPath(const QString& path, QString* reason = nullptr);

// A named-style list: named styles {"name": string, "stylesheet": entries}.
bool isValidNamedStyleList(const Value& value);
// The entries of one named style: reference strings, local stylesheets and bound files.
bool isValidNamedStyleEntries(const Value& value);
// The clipboard's arrays: a non-empty list of named styles, or of entries. Null for anything else.
Ref<Array> decodeNamedStylesPasteboardData(const QByteArray& data);
Ref<Array> decodeBoundStylesPasteboardData(const QByteArray& data);

} // namespace ziv
