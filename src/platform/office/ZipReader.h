// Reading zip archives, the container of the office document formats: the central directory
// is read whole on opening, an entry's bytes only when asked for. Stored and deflated entries
// are read; an entry whose bytes do not match the size and checksum the directory gives is
// damaged, never handed out cut short.
//
// The reader accepts any bytes: what is no archive, or a damaged one, gives no result and a
// reason, never a crash. An entry larger than the caller's limit is refused before it is
// inflated, so a small file cannot ask for unbounded memory.
#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace ziv {

class ZipReader {
public:
    // True when the data begins as a zip archive does (a local header, or the end record of an
    // empty archive).
    static bool hasSignature(const QByteArray& data);
    // The archive, or nothing and the reason when its central directory cannot be read.
    static std::optional<ZipReader> open(const QByteArray& data, QString* error = nullptr);

    bool contains(const QString& name) const { return _entries.count(name) != 0; }
    // The entry's bytes; nothing and the reason when it is missing, encrypted, compressed in a
    // way not read, larger than the limit or damaged.
    std::optional<QByteArray> file(const QString& name, qsizetype limit, QString* error = nullptr) const;

private:
    struct Entry {
        quint16 flags = 0;
        quint16 method = 0;
        quint32 crc = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        quint32 offset = 0;
    };
    explicit ZipReader(const QByteArray& data)
        : _data(data)
    {
    }
    QByteArray _data;
    std::map<QString, Entry> _entries;
};

} // namespace ziv
