// The text encodings the plain-text formats offer, numbered as the stored options number them
// (the platform's encoding numbers), with the codec that reads and writes each.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace ziv {

struct TextEncoding {
    unsigned number;
    const char* name; // shown in the pop-up
    const char* codec; // for QStringEncoder and QStringDecoder
};

inline constexpr unsigned kUTF8StringEncoding = 4;
inline constexpr unsigned kUTF16StringEncoding = 10;
inline constexpr unsigned kUTF32StringEncoding = 0x8C000100;

// The encodings this program can convert, in menu order.
const std::vector<TextEncoding>& availableTextEncodings();
// The default encoding for byte strings here: UTF-8.
unsigned defaultCStringEncoding();
// The text of the bytes, or nothing when they are not text in that encoding (or the encoding is
// unknown). A byte-order mark matching a Unicode encoding is dropped.
std::optional<QString> decodeText(const QByteArray& bytes, unsigned encoding);
// The bytes of the text; characters the encoding cannot hold are replaced (a lossy conversion).
// UTF-16 and UTF-32 begin with a byte-order mark. Nothing when the encoding is unknown.
std::optional<QByteArray> encodeText(const QString& text, unsigned encoding);

} // namespace ziv
