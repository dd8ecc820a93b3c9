// What the imports of the classic Mac OS outliners (Acta and MORE) share: a bounds-checked
// reader of big-endian numbers, the outline built from a list of levels, the classic font list,
// and pictures as text attachments. Every number in such a file comes from outside: a reader
// never lets one reach past the bytes it was given, so no count or length read from the file
// can make an allocation larger than the file itself.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ziv {

class AttributedString;

// Big-endian numbers and byte runs of one buffer, read in sequence from a position or at an
// absolute offset. A read that would pass the end answers nothing and leaves the position where
// it was; offsets and lengths are 64-bit, so a 32-bit value from the file cannot wrap around.
class BigEndianReader {
public:
    explicit BigEndianReader(QByteArrayView data)
        : _data(data)
    {
    }

    qint64 size() const { return _data.size(); }
    qint64 position() const { return _position; }
    qint64 remaining() const { return size() - _position; }
    bool atEnd() const { return _position >= size(); }
    // False, and the position kept, when offset lies beyond the end.
    bool seek(qint64 offset);
    bool skip(qint64 count) { return seek(_position + count); }

    std::optional<std::uint8_t> u8();
    std::optional<std::uint16_t> u16();
    std::optional<std::uint32_t> u32();
    // A view of the next count bytes (never a copy), or nothing when fewer remain.
    std::optional<QByteArrayView> bytes(qint64 count);

    // Whether [offset, offset + length) lies inside the buffer.
    bool contains(qint64 offset, qint64 length) const
    {
        return offset >= 0 && length >= 0 && offset <= size() && length <= size() - offset;
    }
    std::optional<std::uint8_t> u8At(qint64 offset) const;
    std::optional<std::uint16_t> u16At(qint64 offset) const;
    std::optional<std::uint32_t> u32At(qint64 offset) const;
    std::optional<QByteArrayView> bytesAt(qint64 offset, qint64 length) const;

private:
    QByteArrayView _data;
    qint64 _position = 0;
};

// The deepest level an imported outline keeps; deeper ones are placed at it.
inline constexpr int kClassicImportMaximumLevel = 1023;

// The outline nodes of items given in outline order with their levels: an item one level
// deeper than the one before is its child, at the same level its next sibling; a jump of several
// levels nests one level only.
Ref<Array> classicImportOutlineFromLevels(const std::vector<std::pair<int, Value>>& levelsAndIds);

// The font list of the classic outliners: classic font-family numbers as decimal text to font
// names, read by fontNameForFontFamily. Made anew for every import.
Ref<Dictionary> classicImportFontTable();

// The platform font of that name and size, or the user font of that size when none has the name.
class Font;
Ref<Font> classicImportFontWithNameAndSize(const QString& name, double size);

// A picture of an imported file as one attachment character, or nothing when no picture can be
// made of the data (logged "Failed to create image\n"). PDF and PICT data are kept as they are;
// any picture the platform can read becomes TIFF. With a frame, a bitmap of another size is
// redrawn at the frame's size. `number` makes the names unique within one import.
struct ClassicPictureFrame {
    int width = 0;
    int height = 0;
};
Ref<AttributedString> classicImportPictureAttachment(
    QByteArrayView data, std::uint32_t number, const std::optional<ClassicPictureFrame>& frame = std::nullopt);

// Mac OS Roman text as a string (every byte maps to a character).
QString classicImportMacRomanString(QByteArrayView bytes);

} // namespace ziv
