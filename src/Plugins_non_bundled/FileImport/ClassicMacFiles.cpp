#include "Plugins_non_bundled/FileImport/ClassicMacFiles.h"

#include "Plugins_non_bundled/DocumentImportExportBase.h"
#include "Plugins_non_bundled/TextEncodings.h"
#include "model/ModelKeys.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "platform/text/TextAttachment.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Images.h"

#include <QImage>

#include <algorithm>

namespace ziv {

// ---------------------------------------------------------------------------------------------
// Big-endian reading

bool BigEndianReader::seek(qint64 offset)
{
    if (offset < 0 || offset > size())
        return false;
    _position = offset;
    return true;
}

std::optional<std::uint8_t> BigEndianReader::u8()
{
    const auto value = u8At(_position);
    if (value)
        _position += 1;
    return value;
}

std::optional<std::uint16_t> BigEndianReader::u16()
{
    const auto value = u16At(_position);
    if (value)
        _position += 2;
    return value;
}

std::optional<std::uint32_t> BigEndianReader::u32()
{
    const auto value = u32At(_position);
    if (value)
        _position += 4;
    return value;
}

std::optional<QByteArrayView> BigEndianReader::bytes(qint64 count)
{
    const auto value = bytesAt(_position, count);
    if (value)
        _position += count;
    return value;
}

std::optional<std::uint8_t> BigEndianReader::u8At(qint64 offset) const
{
    if (!contains(offset, 1))
        return std::nullopt;
    return std::uint8_t(_data[offset]);
}

std::optional<std::uint16_t> BigEndianReader::u16At(qint64 offset) const
{
    if (!contains(offset, 2))
        return std::nullopt;
    return std::uint16_t((std::uint8_t(_data[offset]) << 8) | std::uint8_t(_data[offset + 1]));
}

std::optional<std::uint32_t> BigEndianReader::u32At(qint64 offset) const
{
    if (!contains(offset, 4))
        return std::nullopt;
    std::uint32_t value = 0;
    for (qint64 i = 0; i < 4; ++i)
        value = (value << 8) | std::uint8_t(_data[offset + i]);
    return value;
}

std::optional<QByteArrayView> BigEndianReader::bytesAt(qint64 offset, qint64 length) const
{
    if (!contains(offset, length))
        return std::nullopt;
    return _data.sliced(offset, length);
}

// ---------------------------------------------------------------------------------------------
// The outline

Ref<Array> classicImportOutlineFromLevels(const std::vector<std::pair<int, Value>>& levelsAndIds)
{
    // The open ancestors with their levels, outermost first. A node deeper than the innermost
    // one is its child; otherwise the nodes deeper than it are closed and it follows the last
    // one of its level (or of the nearest shallower level). So two topics at the same level are
    // siblings however far below their parent they were written.
    std::vector<std::pair<int, Ref<Dictionary>>> open;
    Ref<Dictionary> lastTop;
    // Every linked record, so that the chains are cut before they are freed: freeing a chain of
    // "lower" links one by one would nest as deep as the outline is long.
    std::vector<Ref<Dictionary>> linkedRecords;
    linkedRecords.reserve(levelsAndIds.size());
    for (const auto& [givenLevel, id] : levelsAndIds) {
        Ref<Dictionary> linked = Dictionary::create({{PointerID, id}});
        linkedRecords.push_back(linked);
        const int level = std::clamp(givenLevel, 0, kClassicImportMaximumLevel);
        Ref<Dictionary> previous;
        while (!open.empty() && open.back().first >= level) {
            previous = open.back().second;
            open.pop_back();
        }
        if (previous)
            previous->setObject(linked, QStringLiteral("lower"));
        else if (!open.empty())
            open.back().second->setObject(linked, QStringLiteral("child"));
        else if (lastTop)
            lastTop->setObject(linked, QStringLiteral("lower"));
        if (open.empty())
            lastTop = linked;
        open.emplace_back(level, linked);
    }
    Ref<Array> outline = Array::create();
    if (!linkedRecords.empty())
        DocumentImportExportBase::recursiveCreateOutline(outline, linkedRecords.front());
    for (const Ref<Dictionary>& record : linkedRecords)
        record->removeAllObjects();
    return outline;
}

// ---------------------------------------------------------------------------------------------
// Fonts

Ref<Dictionary> classicImportFontTable()
{
    // The families of the classic system, under their numbers; a name no installed font has
    // falls back to the user font where the text is set.
    static const std::pair<int, const char*> families[] = {
        {0, "Chicago"}, {1, "Geneva"}, {2, "New York"}, {3, "Geneva"}, {4, "Monaco"}, {5, "Venice"},
        {6, "London"}, {7, "Athens"}, {8, "San Francisco"}, {9, "Toronto"}, {11, "Cairo"},
        {12, "Los Angeles"}, {13, "Zapf Dingbats"}, {14, "Bookman"}, {15, "Helvetica Narrow"},
        {16, "Palatino"}, {18, "Zapf Chancery"}, {20, "Times"}, {21, "Helvetica"}, {22, "Courier"},
        {23, "Symbol"}, {24, "Taliesin"}, {33, "Avant Garde"}, {34, "New Century Schoolbook"},
    };
    Ref<Dictionary> table = Dictionary::create();
    for (const auto& [number, name] : families)
        table->setObject(QString::fromLatin1(name), QString::number(number));
    return table;
}

Ref<Font> classicImportFontWithNameAndSize(const QString& name, double size)
{
    if (Ref<Font> font = Font::fontWithName(name, size))
        return font;
    return Font::userFontOfSize(size);
}

QString classicImportMacRomanString(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    // Mac OS Roman gives every byte a character, so the conversion cannot fail.
    return decodeText(bytes.toByteArray(), 30).value_or(QString::fromLatin1(bytes));
}

// ---------------------------------------------------------------------------------------------
// Pictures

namespace {

// A QuickDraw picture as a program keeps it in its data: a size word, the frame (top, left,
// bottom, right) and the version opcode of version 1 (0x1101) or 2 (0x0011 0x02FF).
std::optional<ClassicPictureFrame> pictFrame(QByteArrayView data)
{
    const BigEndianReader reader(data);
    const auto top = reader.u16At(2), left = reader.u16At(4), bottom = reader.u16At(6), right = reader.u16At(8);
    const auto version = reader.u16At(10), version2 = reader.u16At(12);
    if (!top || !version)
        return std::nullopt;
    if (*version != 0x1101 && !(*version == 0x0011 && version2 == 0x02FF))
        return std::nullopt;
    return ClassicPictureFrame {std::int16_t(*right - *left), std::int16_t(*bottom - *top)};
}

Ref<FileWrapper> namedFile(const QByteArray& contents, const QString& name)
{
    Ref<FileWrapper> file = FileWrapper::regularFileWithContents(contents);
    file->setFilename(name);
    file->setPreferredFilename(name);
    return file;
}

} // namespace

Ref<AttributedString> classicImportPictureAttachment(
    QByteArrayView view, std::uint32_t number, const std::optional<ClassicPictureFrame>& frame)
{
    const QByteArray data = view.toByteArray();
    const QString hex = QStringLiteral("%1").arg(number, 8, 16, QLatin1Char('0'));
    QString kind;
    QString name;
    QString sourceName;
    QByteArray contents;
    if (data.startsWith("%PDF-")) {
        // Kept as it is: the text system shows it as its file.
        kind = QStringLiteral("PDF");
        name = sourceName = hex + QStringLiteral(".pdf");
        contents = data;
    } else if (pictFrame(view)) {
        // No reader here draws QuickDraw; the picture is kept whole for a program that can.
        kind = QStringLiteral("PICT");
        name = sourceName = hex + QStringLiteral(".pict");
        contents = data;
    } else {
        const QImage image = QImage::fromData(data);
        if (image.isNull()) {
            ADVANCED_LOG("Failed to create image\n");
            return nullptr;
        }
        kind = QStringLiteral("bitmap");
        name = hex + QStringLiteral(".tiff");
        sourceName = hex + QStringLiteral(".bitmap");
        double width = image.width();
        double height = image.height();
        if (frame && frame->width > 0 && frame->height > 0 && (frame->width != image.width() || frame->height != image.height())) {
            width = frame->width;
            height = frame->height;
        }
        contents = TIFFDataWithData(data, width, height);
        if (contents.isEmpty()) {
            ADVANCED_LOG("Failed to create image\n");
            return nullptr;
        }
    }
    ADVANCED_LOG("Got image:\t\t%08x (%@)\t%@\n", number, kind, name);
    Ref<AttributedString> text = AttributedString::attributedStringWithAttachment(
        TextAttachment::create(namedFile(contents, name)));
    text->addAttribute(QURImageFileAttributeName, Value(namedFile(data, sourceName)), {0, text->length()});
    return text;
}

} // namespace ziv
