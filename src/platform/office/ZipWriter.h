// Writing zip archives, the container of the office document formats: entries in the order
// added, each stored or deflated, with the central directory at the end.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

namespace ziv {

class ZipWriter {
public:
    // Entries carry this time; the current local time by default.
    explicit ZipWriter(const QDateTime& modified = QDateTime::currentDateTime());

    // False when the name is empty or already used, or the archive would outgrow what a zip
    // without 64-bit extensions holds (4 GiB, 65,535 entries). A stored entry is kept as it is:
    // the office formats want their "mimetype" entry readable at a fixed offset.
    bool addFile(const QString& name, const QByteArray& contents, bool compress = true);
    // The whole archive.
    QByteArray finish() const;

    qsizetype count() const { return qsizetype(_entries.size()); }

private:
    struct Entry {
        QByteArray name; // UTF-8
        quint32 crc = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        quint16 method = 0;
        quint32 offset = 0;
    };
    QByteArray _body;
    std::vector<Entry> _entries;
    quint16 _dosTime = 0;
    quint16 _dosDate = 0;
};

} // namespace ziv
