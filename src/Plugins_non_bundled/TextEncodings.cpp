#include "Plugins_non_bundled/TextEncodings.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace ziv {

const std::vector<TextEncoding>& availableTextEncodings()
{
    static const std::vector<TextEncoding> encodings = [] {
        const std::vector<TextEncoding> all = {
            {4, "Unicode (UTF-8)", "UTF-8"},
            {kUTF16StringEncoding, "Unicode (UTF-16)", "UTF-16"},
            {0x90000100, "Unicode (UTF-16BE)", "UTF-16BE"},
            {0x94000100, "Unicode (UTF-16LE)", "UTF-16LE"},
            {kUTF32StringEncoding, "Unicode (UTF-32)", "UTF-32"},
            {1, "Western (ASCII)", "US-ASCII"},
            {5, "Western (ISO Latin 1)", "ISO-8859-1"},
            {9, "Central European (ISO Latin 2)", "ISO-8859-2"},
            {12, "Western (Windows Latin 1)", "windows-1252"},
            {15, "Central European (Windows Latin 2)", "windows-1250"},
            {11, "Cyrillic (Windows)", "windows-1251"},
            {13, "Greek (Windows)", "windows-1253"},
            {14, "Turkish (Windows Latin 5)", "windows-1254"},
            {30, "Western (Mac OS Roman)", "macintosh"},
            {8, "Japanese (Shift JIS)", "Shift_JIS"},
            {3, "Japanese (EUC)", "EUC-JP"},
            {21, "Japanese (ISO 2022-JP)", "ISO-2022-JP"},
            {0x80000632, "Simplified Chinese (GBK)", "GBK"},
            {0x80000A03, "Traditional Chinese (Big 5)", "Big5"},
            {0x80000940, "Korean (EUC)", "EUC-KR"},
            {0x80000A02, "Cyrillic (KOI8-R)", "KOI8-R"},
        };
        std::vector<TextEncoding> usable;
        for (const TextEncoding& encoding : all)
            if (QStringDecoder(encoding.codec).isValid() && QStringEncoder(encoding.codec).isValid())
                usable.push_back(encoding);
        return usable;
    }();
    return encodings;
}

unsigned defaultCStringEncoding()
{
    return kUTF8StringEncoding;
}

namespace {

const TextEncoding* encodingNumbered(unsigned number)
{
    for (const TextEncoding& encoding : availableTextEncodings())
        if (encoding.number == number)
            return &encoding;
    return nullptr;
}

} // namespace

std::optional<QString> decodeText(const QByteArray& bytes, unsigned number)
{
    const TextEncoding* encoding = encodingNumbered(number);
    if (!encoding)
        return std::nullopt;
    QStringDecoder decoder(encoding->codec, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        // Bytes the chosen encoding cannot read, behind a byte-order mark of UTF-16 or UTF-32 (as
        // other programs save "Unicode" text): the mark says what they are.
        const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
        if (!marked || *marked == QStringConverter::Utf8)
            return std::nullopt;
        // Cut inside a character: the decoder would drop the part silently.
        const bool wide = *marked == QStringConverter::Utf32 || *marked == QStringConverter::Utf32LE
            || *marked == QStringConverter::Utf32BE;
        if (bytes.size() % (wide ? 4 : 2) != 0)
            return std::nullopt;
        QStringDecoder byMark(*marked, QStringConverter::Flag::Stateless);
        text = byMark.decode(bytes);
        if (byMark.hasError())
            return std::nullopt;
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

std::optional<QByteArray> encodeText(const QString& text, unsigned number)
{
    const TextEncoding* encoding = encodingNumbered(number);
    if (!encoding)
        return std::nullopt;
    // UTF-16 and UTF-32 of no stated byte order say theirs with a mark, as the platform wrote them:
    // without it other programs guess, and a guess of the other order reads every character wrong.
    const bool marked = number == kUTF16StringEncoding || number == kUTF32StringEncoding;
    QStringEncoder encoder(encoding->codec,
        marked ? QStringConverter::Flag::Stateless | QStringConverter::Flag::WriteBom
               : QStringConverter::Flags(QStringConverter::Flag::Stateless));
    QByteArray bytes = encoder.encode(text);
    return bytes;
}

} // namespace ziv
