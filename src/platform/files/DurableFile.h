// Files written whole or not at all. A write the disk takes only in part (a full disk, a quota, a
// file-size limit) is an error here, never a shorter file: the bytes go to a new file beside the
// target, every write, the flush to the disk and the close are checked, and only then is the new
// file renamed over the target. Qt's buffered files can take a partial write for a whole one.
#pragma once

#include <QByteArray>
#include <QString>

namespace ziv {

// Writes data as the file at path, replacing what stood there only on success; on failure the
// error holds the system's reason and the path is as it was.
bool writeFileDurably(const QString& path, const QByteArray& data, QString* error = nullptr);
// Copies the regular file at source to destination in the same way, a piece at a time.
bool copyFileDurably(const QString& source, const QString& destination, QString* error = nullptr);

} // namespace ziv
