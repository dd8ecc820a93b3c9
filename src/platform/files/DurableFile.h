// Files written whole or not at all. A write the disk takes only in part (a full disk, a quota, a
// file-size limit) is an error here, never a shorter file: the bytes go to a new file beside the
// target, every write, the flush to the disk and the close are checked, and only then is the new
// file renamed over the target. Qt's buffered files can take a partial write for a whole one.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace ziv {

// Writes data as the file at path, replacing what stood there only on success; on failure the
// error holds the system's reason and the path is as it was.
bool writeFileDurably(const QString& path, const QByteArray& data, QString* error = nullptr);
// Hands a piece of the file to be written; answers false once the file cannot take it.
using DurablePieceWriter = std::function<bool(const QByteArray& piece)>;
// As writeFileDurably, with the bytes made while they are written: `produce` hands them on in
// order and answers whether it made them all. A file it gives up on is not written, and the error
// names no system reason.
bool writeFileDurablyBy(const QString& path, const std::function<bool(const DurablePieceWriter& write)>& produce,
    QString* error = nullptr);
// Copies the regular file at source to destination in the same way, a piece at a time.
bool copyFileDurably(const QString& source, const QString& destination, QString* error = nullptr);
// Puts the file or folder written at staged in destination's place. The two are exchanged in one
// step where the system can (what stood at destination is then at staged); otherwise what stood
// there is moved to aside first, and back when the second move fails. Nothing is removed, so the
// previous one is whole until the caller lets it go; on failure errno holds the reason.
bool swapIntoPlace(const QString& staged, const QString& destination, const QString& aside);
// Removes what a swap left at path: a folder with all it holds, a file or a link (not followed).
void removeReplacedPath(const QString& path);

} // namespace ziv
