// The package on disk as the writer handles it: links copied as they are, files made durable
// before a save is swapped in, staging folders of interrupted saves, and documents reached
// through a link.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace ziv {

// What tells a file apart from the one that stood at its path before: a file of a package is
// replaced, never changed in place, so a file with the same identity holds the same bytes.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
    bool isValid() const { return size >= 0; }
};
// The identity of the regular file at the path (a link is not followed); invalid when there is
// none.
FileIdentity fileIdentity(const QString& path);

// The text a symbolic link holds, unresolved; empty when the path is not a readable link.
QString linkText(const QString& path);

// Flushes every regular file and folder of the tree to the disk, each folder after its contents;
// links are not followed and other kinds of files are left alone. False when the disk reported a
// failure to flush; a file that cannot be opened is logged and left.
bool syncTree(const QString& path);
// Told of every path syncTree flushes (tests watch the order of a save with it).
void setSyncObserver(std::function<void(const QString& path)> observer);

// The path a document is saved to: where a link at the path leads, so the link keeps working;
// otherwise the absolute path.
QString resolvedDocumentPath(const QString& path);

// The staging folder a save of the document makes beside it: "." + name + ".saving-XXXXXX"; the
// backup rotation's copy of a saved package is "." + name + ".rotating-XXXXXX".
QString stagingFolderTemplate(const QString& documentPath, const QString& kind = QStringLiteral("saving"));
// Removes the staging folders of that kind that interrupted saves of this document left beside it:
// only names of that pattern, only real folders the user owns, only beside this document.
void removeStaleStagingFolders(const QString& documentPath, const QString& kind = QStringLiteral("saving"));

// A copy of the tree that shares every regular file's bytes (hard links), links copied as they
// are: as cheap as listing it, and since a package's files are replaced, never changed in place,
// the copy keeps the state it was taken in. False when a file could not be linked.
bool linkTree(const QString& source, const QString& destination);

} // namespace ziv
