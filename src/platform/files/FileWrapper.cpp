/*
 * Holds files, folders and links as a tree in memory, reads such a tree from disk, writes it back
 * and archives it. fromPath walks a folder through readPath, where files below the top level only
 * note their path; regularFileContents reads them when first asked and keeps the bytes. A regular
 * file's bytes thus come from kept contents, a pending path or a maker, and writeToPath links,
 * streams or writes depending on which is set. addFileWrapper keeps child names unique, while
 * decode and deepCopy append entries as they are, so writeToPath checks the names itself.
 */
#include "platform/files/FileWrapper.h"

#include "platform/files/DurableFile.h"
#include "platform/files/ErrorOut.h"

#include "platform/services/ParallelWork.h"
#include "platform/services/PlatformLog.h"
#include "platform/values/Archiver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace ziv {

Ref<FileWrapper> readFileWrapperLazily(const QString& path)
{
    // Nothing on disk is touched here, not even to see whether the path exists; a bad path shows
    // up only when the contents are asked for.
    Ref<FileWrapper> wrapper = FileWrapper::regularFileWithContents({});
    wrapper->_pendingPath = path;
    return wrapper;
}

namespace {

// Depth 0 is the path the caller named. Any child that gives null abandons the whole read, with
// the error text set where the failure happened.
Ref<FileWrapper> readPath(const QString& path, int depth, QString* error)
{
    // Deeper than any real folder; stops a pathological tree before the stack does.
    if (depth > 256) {
        setError(error, QStringLiteral("folders nested too deep at %1").arg(path));
        return {};
    }
    QFileInfo info(path);
    Ref<FileWrapper> wrapper;
    // Links are tested first because isDir() and isFile() follow them: a link to a folder would
    // otherwise be walked as that folder, and a link to its own parent would recurse.
    if (info.isSymLink()) {
        // The link's own text, not the path it resolves to: a relative link stays relative.
        QByteArray target(4096, '\0');
        ssize_t n = ::readlink(QFile::encodeName(path).constData(), target.data(), size_t(target.size()));
        if (n < 0) {
            setError(error, QStringLiteral("cannot read the link %1").arg(path));
            return {};
        }
        // readlink adds no terminating zero and answers the length, so the rest of the buffer has
        // to be cut off.
        target.truncate(n);
        wrapper = FileWrapper::symbolicLinkWithDestination(QFile::decodeName(target));
    } else if (info.isDir()) {
        wrapper = FileWrapper::directoryWithFileWrappers();
        QDir dir(path);
        // QDir::System also lists links whose target is missing, which Qt otherwise leaves out;
        // the pipes and sockets it brings along are dropped in the loop. Sorting by name gives the
        // children a stable order, which isEqual and encode depend on.
        const QStringList names = dir.entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names) {
            // A pipe, socket or device would block the read or never end; only files, folders and
            // links are parts of a folder of files.
            const QFileInfo childInfo(dir.filePath(name));
            if (!childInfo.isSymLink() && !childInfo.isDir() && !childInfo.isFile()) {
                platformLog(QStringLiteral("*** skipped %1: not a regular file").arg(childInfo.filePath()));
                continue;
            }
            Ref<FileWrapper> child = readPath(dir.filePath(name), depth + 1, error);
            if (!child)
                return {};
            // addFileWrapper takes the preferred name first, so this keeps the child under its
            // name on disk.
            child->setPreferredFilename(name);
            child->setFilename(name);
            wrapper->addFileWrapper(child);
        }
    } else if (info.isFile() && depth > 0) {
        wrapper = readFileWrapperLazily(path);
    } else if (info.isFile()) {
        // The file the caller asked for is read at once, so that a failure reaches them as an
        // error instead of an empty file and a log line.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            setError(error, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
            return {};
        }
        wrapper = FileWrapper::regularFileWithContents(file.readAll());
    } else if (info.exists()) {
        setError(error, QStringLiteral("not a regular file: %1").arg(path));
        return {};
    } else {
        setError(error, QStringLiteral("no file at %1").arg(path));
        return {};
    }
    // For the top wrapper these are the only names it gets; children have the same names set again
    // by the caller.
    wrapper->setFilename(info.fileName());
    wrapper->setPreferredFilename(info.fileName());
    return wrapper;
}

} // namespace

Ref<FileWrapper> FileWrapper::regularFileWithContents(const QByteArray& contents)
{
    Ref<FileWrapper> w = makeRef<FileWrapper>();
    w->_kind = Kind::RegularFile;
    w->_contents = contents;
    return w;
}

Ref<FileWrapper> FileWrapper::directoryWithFileWrappers(const Children& children)
{
    Ref<FileWrapper> w = makeRef<FileWrapper>();
    w->_kind = Kind::Directory;
    for (const auto& [name, child] : children) {
        if (!child)
            continue;
        // The name in the list is only a fallback: a child that already has a preferred name is
        // added under that one, and the child itself is changed when it has none.
        if (child->preferredFilename().isEmpty())
            child->setPreferredFilename(name);
        w->addFileWrapper(child);
    }
    return w;
}

Ref<FileWrapper> FileWrapper::symbolicLinkWithDestination(const QString& destination)
{
    Ref<FileWrapper> w = makeRef<FileWrapper>();
    w->_kind = Kind::SymbolicLink;
    w->_destination = destination;
    return w;
}

Ref<FileWrapper> FileWrapper::fromPath(const QString& path, QString* error)
{
    return readPath(path, 0, error);
}

Ref<FileWrapper> FileWrapper::regularFileSharingFile(const QString& path)
{
    Ref<FileWrapper> wrapper = readFileWrapperLazily(path);
    // The flag counts only while the path is pending. Once the contents have been read or
    // replaced, writeToPath writes the bytes instead of linking.
    wrapper->_sharesPendingFile = true;
    return wrapper;
}

Ref<FileWrapper> FileWrapper::regularFileMadeBy(ContentsMaker maker)
{
    Ref<FileWrapper> w = makeRef<FileWrapper>();
    w->_kind = Kind::RegularFile;
    w->_maker = std::move(maker);
    return w;
}

// Settles whichever lazy source is set and caches the result in mutable members, so a const call
// can read the disk. The reference is to the member itself and shows later changes to it.
const QByteArray& FileWrapper::regularFileContents() const
{
    if (_maker) {
        QByteArray made;
        const bool complete = _maker([&made](const QByteArray& piece) {
            made.append(piece);
            return true;
        });
        // Dropped after a failure too, so a maker runs at most once here and failed contents stay
        // empty.
        _maker = nullptr;
        // Pieces gathered before a failure are thrown away, so a reader gets all of the contents
        // or none.
        _contents = complete ? made : QByteArray();
        if (!complete)
            platformLog(QStringLiteral("*** the contents of %1 could not be made").arg(_preferredFilename));
    }
    if (!_pendingPath.isEmpty()) {
        QFile file(_pendingPath);
        if (file.open(QIODevice::ReadOnly))
            _contents = file.readAll();
        else
            platformLog(QStringLiteral("*** cannot read %1: %2").arg(_pendingPath, file.errorString()));
        // Cleared even when the file could not be opened: the failure is logged once and later
        // calls answer the empty contents without trying again.
        _pendingPath.clear();
    }
    return _contents;
}

namespace {

// A 2 MB page each: a package of a hundred thousand items (about 15 MB of items) is already read
// by every core, where one thread faulting in and filling its pages took a tenth of the opening.
constexpr qint64 kBytesPerReadPiece = qint64(2) << 20;

// A large file read in pieces side by side: filling the pages that receive it (and faulting them
// in) took one thread longer than decoding the file on all of them. Answers false, with nothing
// read, when a piece falls short or the file is longer than it was when opened (it changed while
// read): the caller then reads it the ordinary way.
bool readFileInPieces(QFile& file, QByteArray& contents)
{
    const qint64 size = file.size();
    const int descriptor = file.handle();
    // Below two full pieces, 4 MB, splitting is not tried. The division further down rounds up: 5
    // MB gives three pieces, the last one 1 MB long.
    if (size < 2 * kBytesPerReadPiece || descriptor < 0)
        return false;
    // Left uninitialized because zeroing it would make this one thread touch all the pages, the
    // very cost the pieces are meant to share out.
    QByteArray buffer(size, Qt::Uninitialized);
    // Taken once before the work is shared out, so the workers use a plain pointer and never call
    // into the byte array. Their ranges do not overlap, so the writes need no lock.
    char* data = buffer.data();
    std::atomic<bool> whole {true};
    runPiecesInParallel(size_t((size + kBytesPerReadPiece - 1) / kBytesPerReadPiece), [&](size_t at) {
        qint64 from = qint64(at) * kBytesPerReadPiece;
        const qint64 end = std::min(size, from + kBytesPerReadPiece);
        // pread may return less than asked, so a piece loops until it is full; it gives up early
        // once another piece has failed.
        while (from < end && whole.load(std::memory_order_relaxed)) {
            const ssize_t n = ::pread(descriptor, data + from, size_t(end - from), off_t(from));
            if (n < 0 && errno == EINTR)
                continue;
            // Zero means the file now ends before the size seen at the start.
            if (n <= 0) {
                whole = false;
                return;
            }
            from += n;
        }
    });
    char beyond = 0;
    // Reading one byte past the expected end must give 0; a 1 means the file has grown. As pread
    // leaves the file position alone, the caller's readAll() still starts at the beginning.
    if (!whole || ::pread(descriptor, &beyond, 1, off_t(size)) != 0)
        return false;
    contents = std::move(buffer);
    return true;
}

} // namespace

QByteArray FileWrapper::regularFileContentsForOneReader(bool* only) const
{
    *only = false;
    // Contents already held, or still to be made by a maker, go through the caching call, so the
    // wrapper keeps them as well and *only stays false.
    if (_pendingPath.isEmpty())
        return regularFileContents();
    QFile file(_pendingPath);
    if (!file.open(QIODevice::ReadOnly))
        return regularFileContents(); // logs, as any read
    QByteArray contents;
    if (!readFileInPieces(file, contents))
        contents = file.readAll();
    *only = true;
    // _pendingPath is left set on purpose: the wrapper still counts as unread and can be read or
    // linked later.
    return contents;
}

bool FileWrapper::isReadable() const
{
    return _pendingPath.isEmpty() || QFileInfo(_pendingPath).isReadable();
}

Ref<FileWrapper> FileWrapper::fileWrapperNamed(const QString& name) const
{
    for (const auto& [childName, child] : _children)
        if (childName == name)
            return child;
    return {};
}

bool FileWrapper::isSafeChildName(const QString& name)
{
    // An empty name or "." would stand for the folder itself, ".." for its parent, a slash would
    // reach into another folder, and a zero character would cut the name short in system calls.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(u'/') && !name.contains(QChar(0));
}

QString FileWrapper::addFileWrapper(const Ref<FileWrapper>& child)
{
    if (_kind != Kind::Directory || !child)
        return {};
    QString base = child->preferredFilename().isEmpty() ? child->filename() : child->preferredFilename();
    // Cleaned before the test for "." and "..", since removing zero characters can leave just
    // those. "a/b" becomes "a_b".
    base.replace(u'/', u'_');
    base.remove(QChar(0));
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        base = QStringLiteral("Untitled");
    QString name = base;
    // A taken name gets a number before its extension: "a.png", "a 2.png", "a 3.png".
    QFileInfo parts(base);
    // Only the last extension is split off: "a.tar.gz" gives "a.tar" and ".gz", so the second one
    // is "a.tar 2.gz". ".profile" has an empty base name and is kept whole, giving ".profile 2".
    QString stem = parts.completeBaseName().isEmpty() ? base : parts.completeBaseName();
    QString suffix = parts.completeBaseName().isEmpty() || parts.suffix().isEmpty()
        ? QString()
        : QStringLiteral(".") + parts.suffix();
    for (int n = 2; fileWrapperNamed(name); ++n)
        name = QStringLiteral("%1 %2%3").arg(stem).arg(n).arg(suffix);
    // Only the current name takes the number; the preferred name stays as it was, so adding the
    // child elsewhere starts from the plain name again.
    child->setFilename(name);
    _children.emplace_back(name, child);
    return name;
}

QString FileWrapper::addRegularFileWithContents(const QByteArray& contents, const QString& preferredFilename)
{
    Ref<FileWrapper> child = regularFileWithContents(contents);
    child->setPreferredFilename(preferredFilename);
    return addFileWrapper(child);
}

void FileWrapper::removeFileWrapper(const Ref<FileWrapper>& child)
{
    // Takes out all entries that hold the child, as the same one can have been added under several
    // names.
    std::erase_if(_children, [&](const auto& entry) { return entry.second == child; });
}

bool FileWrapper::writeToPath(const QString& path, QString* error) const
{
    switch (_kind) {
    case Kind::RegularFile: {
        // Linking needs the path still pending, which means that the bytes were never read into
        // this wrapper.
        if (_sharesPendingFile && !_pendingPath.isEmpty()) {
            if (::link(QFile::encodeName(_pendingPath).constData(), QFile::encodeName(path).constData()) == 0)
                return true;
            // Another file system: a copy, but never an empty file in place of one that is gone.
            QString failure;
            if (!copyFileDurably(_pendingPath, path, &failure)) {
                setError(error, failure);
                return false;
            }
            return true;
        }
        QString failure;
        if (_maker) {
            // The pieces go straight to the file and the maker is kept, so writing again makes the
            // contents anew.
            if (!writeFileDurablyBy(path, _maker, &failure)) {
                setError(error, failure);
                return false;
            }
            return true;
        }
        if (!writeFileDurably(path, regularFileContents(), &failure)) {
            setError(error, failure);
            return false;
        }
        return true;
    }
    case Kind::SymbolicLink:
        // QFile::link does not replace an existing entry, so an old one has to go first. A failed
        // removal is not checked, because the link call then fails and reports it.
        QFile::remove(path);
        if (!QFile::link(_destination, path)) {
            setError(error, QStringLiteral("cannot make the link %1").arg(path));
            return false;
        }
        return true;
    case Kind::Directory:
        // mkpath also succeeds for a folder that exists, in which case the children are written
        // into it beside what is there.
        if (!QDir().mkpath(path)) {
            setError(error, QStringLiteral("cannot make the folder %1").arg(path));
            return false;
        }
        for (const auto& [name, child] : _children) {
            if (!isSafeChildName(name)) {
                setError(error, QStringLiteral("refused to write the file name \"%1\"").arg(name));
                return false;
            }
            // The path uses the name in the entry, which was just checked, not the child's own
            // filename. The first failure ends the loop and leaves the children already written on
            // disk.
            if (!child->writeToPath(QDir(path).filePath(name), error))
                return false;
        }
        return true;
    }
    return false;
}

Ref<Object> FileWrapper::deepCopy(CopyMemo& memo) const
{
    Ref<FileWrapper> copy = makeRef<FileWrapper>();
    // Recorded before the children are visited, so a child that leads back to this wrapper finds
    // the copy instead of recursing without end.
    memo.remember(this, copy.get());
    copy->_kind = _kind;
    copy->_filename = _filename;
    copy->_preferredFilename = _preferredFilename;
    // Loads pending or made contents now. The copy holds plain bytes and takes over neither path,
    // maker nor sharing, so it no longer depends on the file.
    copy->_contents = regularFileContents();
    copy->_destination = _destination;
    copy->_icon = _icon;
    for (const auto& [name, child] : _children) {
        // A child reached twice is copied once, and both places in the copy share that one.
        Object* done = memo.find(child.get());
        Ref<FileWrapper> childCopy = done ? Ref<FileWrapper>(static_cast<FileWrapper*>(done))
                                          : refCast<FileWrapper>(child->deepCopy(memo));
        copy->_children.emplace_back(name, childCopy);
    }
    copy->setMutable(isMutable());
    return copy;
}

bool FileWrapper::isEqual(const Object& other) const
{
    auto* o = dynamic_cast<const FileWrapper*>(&other);
    // The current filename and the icon do not count. Comparing contents reads both files if they
    // are still pending, so the cheaper tests on kind and name come first.
    if (!o || o->_kind != _kind || o->_preferredFilename != _preferredFilename
        || o->regularFileContents() != regularFileContents() || o->_destination != _destination
        || o->_children.size() != _children.size())
        return false;
    // Children are compared by position, so the same children in another order are not equal. The
    // size test above keeps the index in range for both.
    for (size_t i = 0; i < _children.size(); ++i)
        if (_children[i].first != o->_children[i].first
            || !_children[i].second->isEqual(*o->_children[i].second))
            return false;
    return true;
}

void FileWrapper::encode(ArchiveWriter& writer) const
{
    // The kind is stored as its number in the enum, so reordering Kind would change the meaning of
    // existing archives. decode reads the fields in exactly this order; the icon is not stored.
    writer.encodeUInt(std::uint8_t(_kind));
    writer.encodeString(_filename);
    writer.encodeString(_preferredFilename);
    switch (_kind) {
    case Kind::RegularFile:
        writer.encodeBytes(regularFileContents());
        break;
    case Kind::SymbolicLink:
        writer.encodeString(_destination);
        break;
    case Kind::Directory:
        writer.encodeUInt(_children.size());
        for (const auto& [name, child] : _children) {
            writer.encodeString(name);
            writer.encodeValue(Value(child));
        }
        break;
    }
}

Ref<Object> FileWrapper::decode(ArchiveReader& reader)
{
    std::uint64_t kind = reader.decodeUInt();
    // Compared at full width before the cast: 256 narrowed to a byte first would pass as 0, a
    // regular file. SymbolicLink has to remain the last kind for this test to hold.
    if (kind > std::uint8_t(Kind::SymbolicLink)) {
        reader.fail(QStringLiteral("unknown file wrapper kind"));
        return {};
    }
    Ref<FileWrapper> w = makeRef<FileWrapper>();
    w->_kind = Kind(kind);
    w->_filename = reader.decodeString();
    w->_preferredFilename = reader.decodeString();
    switch (w->_kind) {
    case Kind::RegularFile:
        w->_contents = reader.decodeBytes();
        break;
    case Kind::SymbolicLink:
        w->_destination = reader.decodeString();
        break;
    case Kind::Directory: {
        qsizetype n = reader.decodeCount();
        // Testing the reader in each round stops a damaged count from looping on after the data
        // has run out.
        for (qsizetype i = 0; i < n && reader.ok(); ++i) {
            QString name = reader.decodeString();
            Ref<FileWrapper> child = reader.decodeValue().as<FileWrapper>();
            // Comes before the null test, so the message below is kept for a value that was read
            // properly but is not a file wrapper.
            if (!reader.ok())
                break;
            if (!child) {
                reader.fail(QStringLiteral("a folder wrapper holds something else than a file wrapper"));
                break;
            }
            // Appended directly to keep the stored name; addFileWrapper would rename by the
            // preferred name. The name is not checked until writeToPath.
            w->_children.emplace_back(name, child);
        }
        break;
    }
    }
    // A wrapper filled only in part is dropped when the reader has failed.
    return reader.ok() ? Ref<Object>(w) : Ref<Object>();
}

QString FileWrapper::description() const
{
    // Indexed by the kind, so the order must match the enum.
    static const char* kinds[] = {"file", "folder", "link"};
    return QStringLiteral("<FileWrapper %1 \"%2\">")
        .arg(QLatin1String(kinds[int(_kind)]), _preferredFilename);
}

} // namespace ziv
