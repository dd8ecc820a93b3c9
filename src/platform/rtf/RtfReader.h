// Reading RTF into attributed strings: what our writer produces and what common writers
// produce (word processors, office suites and the platform's own text system).
//
// The reader accepts any bytes. Damaged input (unbalanced groups, truncated data, absurd
// numbers, deep nesting) gives the text that could be read and an error text; input that is not
// RTF at all gives null. Time is linear in the input and memory bounded by a small multiple of it.
#pragma once

#include "platform/text/AttributedString.h"
#include "platform/values/Dictionary.h"

#include <QByteArray>
#include <QString>

namespace ziv {

class FileWrapper;

// Document attributes read and written with the text ("PaperSize", "LeftMargin", ...).
inline const QString PaperSizeDocumentAttribute = QStringLiteral("PaperSize");
inline const QString LeftMarginDocumentAttribute = QStringLiteral("LeftMargin");
inline const QString RightMarginDocumentAttribute = QStringLiteral("RightMargin");
inline const QString TopMarginDocumentAttribute = QStringLiteral("TopMargin");
inline const QString BottomMarginDocumentAttribute = QStringLiteral("BottomMargin");
inline const QString ViewSizeDocumentAttribute = QStringLiteral("ViewSize");
inline const QString ViewZoomDocumentAttribute = QStringLiteral("ViewZoom");
inline const QString ViewModeDocumentAttribute = QStringLiteral("ViewMode");
inline const QString ReadOnlyDocumentAttribute = QStringLiteral("ReadOnly");
inline const QString HyphenationFactorDocumentAttribute = QStringLiteral("HyphenationFactor");
inline const QString BackgroundColorDocumentAttribute = QStringLiteral("BackgroundColor");

// Null when the data does not begin as RTF. `error`, when given, is set to a description of
// the damage found (empty when none); the text read so far is answered all the same.
Ref<AttributedString> attributedStringWithRTF(
    const QByteArray& data, Ref<Dictionary>* documentAttributes = nullptr, QString* error = nullptr);

// RTFD: a folder with "TXT.rtf" and the files
// its attachments name. A folder without "TXT.rtf" gives null; a regular file is read as RTF.
Ref<AttributedString> attributedStringWithRTFDFileWrapper(
    const FileWrapper& wrapper, Ref<Dictionary>* documentAttributes = nullptr, QString* error = nullptr);

namespace rtf {
// The reader proper; `folder`, when given, resolves the file names of attachments.
Ref<AttributedString> read(
    const QByteArray& data, const FileWrapper* folder, Ref<Dictionary>* documentAttributes, QString* error);
} // namespace rtf

} // namespace ziv
