// The low-level readers of Acta files: big-endian numbers through the bounds-checked reader,
// text in the classic Mac OS encoding chosen by the font of the text, and sounds kept in the
// file's resource fork.
#pragma once

#include "Plugins_non_bundled/FileImport/ClassicMacFiles.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ziv {

// The file handle of the readers: the whole file, read once, and a position in it.
using ActaFileHandle = BigEndianReader;

// Exactly length bytes from the position, or nothing (the position kept) when fewer remain.
std::optional<QByteArrayView> acta_readDataOfLengthWithFileHandle(qint64 length, ActaFileHandle& handle);
std::optional<std::uint16_t> acta_read16bitValuehWithFileHandle(ActaFileHandle& handle);
std::optional<std::uint32_t> acta_read32bitValuehWithFileHandle(ActaFileHandle& handle);

// The classic text encoding of a font-family number (base encoding in the low 16 bits, variant
// above); 0, Mac OS Roman, for a number the table does not list.
std::uint32_t acta_textEncodingForFontFamily(qint16 fontFamily);
// The number of font numbers the encoding table lists.
int acta_conversionTableSize();
// The bytes in the encoding of the font, carriage returns as line feeds, at most 32768 UTF-16
// code units. Undecodable bytes become replacement characters.
QString acta_unicodeStringFromCharactersWithFontFamily(QByteArrayView bytes, qint16 fontFamily);

// ---- Resource forks ----

struct ResourceEntry {
    std::uint16_t id = 0;
    std::uint8_t attributes = 0;
    // Where the data lies in the table's fork: references may share data, so copying each would
    // let a small fork ask for a great deal of memory.
    qint64 dataOffset = 0;
    qint64 dataLength = 0;
};
struct ResourceTypeEntry {
    QByteArray type; // four bytes
    std::vector<ResourceEntry> resources; // in the reverse of the fork's order
};
struct ResourceTable {
    QByteArray fork;
    std::uint16_t attributes = 0;
    std::vector<ResourceTypeEntry> types; // in the reverse of the fork's order
};

// The table of a fork, or nothing with the reason when an offset, count or length of the fork
// points outside it.
std::optional<ResourceTable> rf_import(const QByteArray& fork, QString* error = nullptr);
// The data of the resource of that type and id that stands last in the fork and is not empty.
std::optional<QByteArray> rf_get(const ResourceTable& table, const QByteArray& type, std::uint16_t id);
void rf_free(ResourceTable& table);

// The resource fork of the file at path. Where Linux keeps one: the extended attribute
// "user.com.apple.ResourceFork" (as copied from a Mac), else the AppleDouble file "._name"
// beside it (as archivers and network shares write it). A Mac reads it at "path/..namedfork/rsrc",
// a form that exists on no other system. Nothing when the file has none.
std::optional<QByteArray> acta_resourceForkOfFile(const QString& path);
// The resource fork held by AppleDouble (or AppleSingle) data; nothing when it holds none or its
// entries point outside it.
std::optional<QByteArray> acta_resourceForkOfAppleDouble(QByteArrayView appleDouble);
// The resource of that type and id from the fork of the file at path.
std::optional<QByteArray> getDataFromResourceFork(const QString& path, const QByteArray& type, qint16 id);

} // namespace ziv
