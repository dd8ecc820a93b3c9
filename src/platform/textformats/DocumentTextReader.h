// Reading a document whose format is told by its bytes alone: RTF, a Word 97-2003 document, a
// Word document of Office Open XML (a zip), HTML (in the encoding its mark or its meta tag
// names), or plain text (UTF-8, or UTF-16 with its byte-order mark). The readers that expect
// one format hand what they cannot read to this one.
#pragma once

#include "platform/text/AttributedString.h"
#include "platform/values/Dictionary.h"

#include <QByteArray>
#include <QString>

namespace ziv {

struct TextReadingError {
    enum Code : int { None = 0, UnknownFormat = 1, Damaged = 2 };
    int code = None;
    QString description;
    // With a text answered: the damage found in the data, whose text then holds only what came
    // before it or around it (empty when the whole data was read).
    QString damage;
};

// Null and the reason when the data is in none of these formats or is damaged.
Ref<AttributedString> attributedStringWithDocumentData(
    const QByteArray& data, Ref<Dictionary>* documentAttributes = nullptr, TextReadingError* error = nullptr);

} // namespace ziv
