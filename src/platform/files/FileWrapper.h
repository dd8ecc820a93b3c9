// A file, a folder of files or a symbolic link held in memory: attachments, RTFD documents and
// package parts travel as these, and can be archived with the rest of the value graph.
#pragma once

#include "platform/values/Value.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace ziv {

class ArchiveReader;

class FileWrapper final : public Object {
public:
    enum class Kind : std::uint8_t { RegularFile, Directory, SymbolicLink };
    using Children = std::vector<std::pair<QString, Ref<FileWrapper>>>;

    static Ref<FileWrapper> regularFileWithContents(const QByteArray& contents);
    static Ref<FileWrapper> directoryWithFileWrappers(const Children& children = {});
    static Ref<FileWrapper> symbolicLinkWithDestination(const QString& destination);
    // Reads a file, a folder (recursively; links inside are kept as links) or a link. Null and
    // an error text when the path cannot be read. The contents of the files inside a folder are
    // read on first use, so a package costs what its used files cost, and one file that cannot
    // be read leaves only itself empty (with a log line), never the whole folder.
    static Ref<FileWrapper> fromPath(const QString& path, QString* error = nullptr);
    // A file whose contents are those of the file at the path, written as a second name of that
    // file (a hard link) where the file system allows, else as a copy; for files that are never
    // changed in place. Writing fails when the file can no longer be read.
    static Ref<FileWrapper> regularFileSharingFile(const QString& path);
    // Hands each piece of a file's contents on, in order; answers whether it made them all.
    using ContentsMaker = std::function<bool(const std::function<bool(const QByteArray& piece)>& put)>;
    // A file whose contents are made as it is written, so that a large file never stands whole in
    // memory; asked for its contents, it makes them and keeps them. The maker must answer the same
    // bytes until the wrapper is written.
    static Ref<FileWrapper> regularFileMadeBy(ContentsMaker maker);

    Kind kind() const { return _kind; }
    bool isRegularFile() const { return _kind == Kind::RegularFile; }
    bool isDirectory() const { return _kind == Kind::Directory; }
    bool isSymbolicLink() const { return _kind == Kind::SymbolicLink; }

    const QString& filename() const { return _filename; }
    void setFilename(const QString& name) { _filename = name; }
    const QString& preferredFilename() const { return _preferredFilename; }
    void setPreferredFilename(const QString& name) { _preferredFilename = name; }

    const QByteArray& regularFileContents() const;
    // The contents for one reader that keeps them to itself: a file not read yet is read without
    // being kept here (a later regularFileContents() reads it again), so the caller holds the only
    // copy; `only` tells whether it does (false when the wrapper already held the bytes).
    QByteArray regularFileContentsForOneReader(bool* only) const;
    void setRegularFileContents(const QByteArray& contents)
    {
        _contents = contents;
        _pendingPath.clear();
    }
    // A file of a folder read from disk whose contents were not read yet.
    bool hasPendingContents() const { return !_pendingPath.isEmpty(); }
    // Whether the pending contents could be read (true when nothing is pending).
    bool isReadable() const;
    const QString& symbolicLinkDestination() const { return _destination; }

    // Directory wrappers: children by name, in the order added.
    const Children& fileWrappers() const { return _children; }
    Ref<FileWrapper> fileWrapperNamed(const QString& name) const;
    // Adds under the wrapper's preferred (or current) name, made unique among the children and
    // safe as a file name; answers the name used, empty when this is not a directory.
    QString addFileWrapper(const Ref<FileWrapper>& child);
    QString addRegularFileWithContents(const QByteArray& contents, const QString& preferredFilename);
    void removeFileWrapper(const Ref<FileWrapper>& child);

    // Writes the wrapper at the path (a directory wrapper becomes a new folder there). Child
    // names that could leave the folder ("..", "/") are refused, since wrappers come from files.
    bool writeToPath(const QString& path, QString* error = nullptr) const;

    static bool isSafeChildName(const QString& name);

    // The picture shown for the file (a movie's preview picture); kept in memory only.
    const QImage& icon() const { return _icon; }
    void setIcon(const QImage& icon) { _icon = icon; }

    QString className() const override { return QStringLiteral("FileWrapper"); }
    Ref<Object> deepCopy(CopyMemo& memo) const override;
    bool isEqual(const Object& other) const override;
    void encode(ArchiveWriter& writer) const override;
    QString description() const override;
    static Ref<Object> decode(ArchiveReader& reader);

private:
    friend Ref<FileWrapper> readFileWrapperLazily(const QString& path);
    Kind _kind = Kind::RegularFile;
    QString _filename;
    QString _preferredFilename;
    mutable QByteArray _contents;
    // Where the contents are read from on first use; empty once read.
    mutable QString _pendingPath;
    bool _sharesPendingFile = false;
    mutable ContentsMaker _maker; // cleared once the contents are made in memory
    QString _destination;
    Children _children;
    QImage _icon;
};

} // namespace ziv
