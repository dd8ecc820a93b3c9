/*
 * Turns the outline held in memory into a package folder on disk and back again. A save runs from
 * writeDocumentToURL() through saveToURL(), which has writeToURL() build a new package in a
 * staging folder, link or copy in what the previous package still supplies, and only then swaps it
 * into place. An item file is either whole or differential, and the outline's list of modified
 * items decides which: steps that fail mark the items as modified, so the next save writes a whole
 * file. Reading runs the other way, decoding the package into dictionaries before the current
 * contents are given up. Both directions share the document attributes, the record of lost package
 * parts and a cache that lets an unchanged outline file be used again.
 */
#include "document/OutlinerDocument.h"

#include "document/DocumentAttributes.h"

#include "document/DocumentReader.h"
#include "document/DocumentStrings.h"
#include "document/PackageArchives.h"
#include "document/PackageFiles.h"
#include "document/PasswordPanelController.h"
#include "model/ModelKeys.h"
#include "platform/files/DurableFile.h"
#include "platform/values/Archiver.h"
#include "platform/services/BackgroundJobs.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Utilities.h"
#include "toolbox/Gzip.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ziv {

namespace {

// The error is reset before it is filled, so nothing of an earlier failure stays in it and the
// last call wins. Callers may pass null when they do not want the reason.
void setError(DocumentError* error, DocumentError::Cause cause = DocumentError::Cause::Unspecified,
    const QString& reason = {})
{
    if (error) {
        *error = DocumentError();
        error->cause = cause;
        error->reason = reason;
    }
}

// Takes the number as an argument because errno has to be read straight after the failing call,
// before logging or a clean-up can change it.
QString systemError(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

// The flag tells a missing folder from an empty one, since both give an empty list. Hidden and
// system entries are included, so that a save does not silently drop them from the package.
QStringList directoryEntries(const QString& path, bool* ok)
{
    QDir dir(path);
    *ok = dir.exists();
    return *ok
        ? dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)
        : QStringList();
}

bool copyRecursively(const QString& source, const QString& destination)
{
    const QFileInfo info(source);
    // Links are tested first because isDir() and isFile() follow them: a link to a folder would
    // otherwise be copied as the folder's contents. An unreadable link text counts as a failed
    // copy.
    if (info.isSymLink()) {
        const QString text = linkText(source);
        return !text.isEmpty() && QFile::link(text, destination);
    }
    if (!info.isDir())
        return info.isFile() && copyFileDurably(source, destination);
    if (!QDir().mkpath(destination))
        return false;
    // The recursive call stands before "&& ok", so one failed entry does not stop its neighbours
    // from being copied; the result is still false at the end.
    bool ok = true;
    for (const QString& name : QDir(source).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        ok = copyRecursively(source + u'/' + name, destination + u'/' + name) && ok;
    return ok;
}

// A move that leaves the source in place: a hard link costs what a rename costs, and the previous
// package stays whole until the new one has been swapped in.
bool linkFile(const QString& source, const QString& destination)
{
    // Folders cannot be hard linked, and a symbolic link needs its own text copied, so both are
    // refused here and carryOver() falls back to copyRecursively() for them.
    const QFileInfo info(source);
    if (info.isDir() || info.isSymLink())
        return false;
    return ::link(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData()) == 0;
}

// Flushes a folder's entries, which is what makes a rename inside it survive a power loss. It
// reports nothing: by the time it is called the save itself has already succeeded.
void syncPath(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Bytes an item takes in an item file and in the outline file at most, as a rule: they size the
// compressed output once.
constexpr qsizetype kExpectedItemBytes = 512;
// An estimate and not a limit: 1,000 items give 32,000 bytes for the outline file and 512,000 for
// a whole item file.
constexpr qsizetype kExpectedOutlineBytes = 32;

// The names a whole item file can have, one for each suffix. Differential files, named "items_"
// and a time stamp, are deliberately absent: they hold changes to a base and cannot stand for it.
const QString kFullItemFiles[] = {QStringLiteral("items"), QStringLiteral("items.cmp"),
    QStringLiteral("items.enc"), QStringLiteral("items.cpe")};

} // namespace

// A null window or lifecycle is replaced by the matching member, so the rest of the class calls
// through _window and _lifecycle without testing them. The two factories both make view items of
// this document, one for new items and one for items that are filled from stored dictionaries.
OutlinerDocument::OutlinerDocument(StorageWindow* window, LifecycleWindow* lifecycle, Document::ColumnsFactory columns,
    DocumentAttributesWindow* attributesWindow)
    : _window(window ? window : &_noWindow)
    , _lifecycle(lifecycle ? lifecycle : &_noLifecycle)
    , _document(std::make_unique<Document>(this, std::move(columns),
          [this](Document&) { return Ref<OutlineItem>(OutlineViewItem::initWithDocument(this)); },
          [this](Document&) { return Ref<OutlineItem>(OutlineViewItem::initForStoredDictionary(this)); }))
    , _documentAttributes(std::make_unique<DocumentAttributes>(*_document, attributesWindow))
{
    // An untitled document has its type from the start, because fileWrapperOfType() refuses to
    // write anything else.
    setFileType(kZivDocumentType);
    _document->setUndoManager(&undoManager());
    installStorageHooks();
}

OutlinerDocument::~OutlinerDocument()
{
    _lifeToken.reset();
    if (_isUpdatingLinks)
        BackgroundJobs::shared().handleBackgroundJob(false);
}

// The document's own copy of the defaults goes first, the application's live defaults serve only
// while there is no copy.
bool OutlinerDocument::defaultBool(const QString& key) const
{
    if (_copiedDefaults)
        return _copiedDefaults->boolForKey(key);
    return UserDefaults::standardUserDefaults().boolForKey(key);
}

Ref<Dictionary> OutlinerDocument::dictionaryFromDocument()
{
    return _documentAttributes->dictionaryFromDocument();
}

// A path that does not exist, an empty one included, counts as not locked. Code that wants to
// write into the package therefore has to test for a file name as well.
bool OutlinerDocument::isFileLocked() const
{
    const QFileInfo info(fileName());
    return info.exists() && !info.isWritable();
}

// Returns whether a key text is present afterwards, not whether a new one was entered. While
// questions are forbidden no sheet is shown and the answer rests on the key already stored.
bool OutlinerDocument::setSavePassword()
{
    if (_questionsForbidden)
        return !_document->attributes()->stringForKey(kPasswordDigestKey).isEmpty();
    PasswordPrompt* prompt = _passwordPrompt ? _passwordPrompt : passwordPrompt();
    const auto entries = prompt ? prompt->runSavePasswordSheet() : std::nullopt;
    const Ref<Dictionary>& attributes = _document->attributes();
    // Cancelling also forgets an earlier key, so the next encrypted save has to ask again.
    if (!entries) {
        attributes->removeObjectForKey(kPasswordDigestKey);
        return false;
    }
    // Two different entries, or an empty one, only beep and leave the stored key as it was. If
    // there was one before, the method still returns true.
    if (!entries->password.isEmpty() && entries->password == entries->verify)
        attributes->setObject(keyTextForPassword(entries->password), kPasswordDigestKey);
    else
        prompt->beep();
    return !attributes->stringForKey(kPasswordDigestKey).isEmpty();
}

// The division is on integers: with 10 items the limit is 30 / 4 = 7, so 6 modified items give a
// differential file and 7 a whole one. Marking the whole outline as modified therefore forces a
// whole file. With a single item the limit is 0, and an untitled document has no base to build on,
// so both are written whole.
bool OutlinerDocument::isDifferentialDue(int modifiedCount, int registered) const
{
    return !documentFileName().isEmpty() && modifiedCount < 3 * registered / 4;
}

// Time stamps name the differential files and their order is the order of merging, so a new one
// must sort after every file of the package even when two saves fall in one millisecond.
QString OutlinerDocument::freshTimeStamp(const QString& prefix) const
{
    // Shared by the documents of the process and by both prefixes. It also covers a stamp handed
    // out for a save that never reached the package, which the folder listing below cannot show.
    static QString lastStamp;
    QString stamp = packageTimeStamp(QDateTime::currentDateTime());
    QString latest = lastStamp;
    bool ok = false;
    for (const QString& name : directoryEntries(fileName(), &ok))
        if (name.startsWith(prefix) && name.size() >= prefix.size() + 17) {
            // A stamp is 17 digits with the year first, so comparing the texts compares the times.
            const QString existing = name.mid(prefix.size(), 17);
            if (existing > latest)
                latest = existing;
        }
    // The clock may stand still or have been set back, so the new stamp is then taken from the
    // latest one plus a millisecond: a latest stamp ending in 12999 is followed by one ending in
    // 13000. If the 17 characters found are not a valid time, the clock's own stamp is kept.
    if (stamp <= latest) {
        const QDateTime last = QDateTime::fromString(latest, QStringLiteral("yyyyMMddHHmmsszzz"));
        stamp = last.isValid() ? packageTimeStamp(last.addMSecs(1)) : stamp;
    }
    lastStamp = stamp;
    return stamp;
}

// Builds the package in memory: attributes, outline, items and, for a document in the clear, the
// previews. Files of the previous package are not its concern; carryOver() adds them later. It
// returns null on failure with the error set, and on success the list of modified items is already
// empty although nothing is on disk yet.
Ref<FileWrapper> OutlinerDocument::fileWrapperOfType(const QString& type, DocumentError* error)
{
    Outline& outline = _document->outline();
    const Ref<Dictionary>& attributes = _document->attributes();
    OutlineItem* editing = _window->editingItem();
    const bool compress = isExactlyYes(attributes->objectForKey(kUseCompressionKey));
    const bool encrypt = isExactlyYes(attributes->objectForKey(kUseEncryptionKey));
    const QString suffix = dataSuffix(compress, encrypt);
    // Sets an unspecified error, so a caller with a better cause has to set it after calling this,
    // as the password test below does.
    auto fail = [&]() -> Ref<FileWrapper> {
        _window->hideProgressionRate();
        setError(error);
        return {};
    };

    if (encrypt && attributes->stringForKey(kPasswordDigestKey).isEmpty())
        setSavePassword();
    // Read after the sheet has run, so that a password entered just now is used. An encrypted
    // document without a key stops here instead of being written in the clear.
    const QString keyText = attributes->stringForKey(kPasswordDigestKey);
    if (encrypt && keyText.isEmpty()) {
        fail();
        setError(error, DocumentError::Cause::PasswordCancelled);
        return {};
    }

    // Text still in the field editor is stored in its item before anything is archived. The
    // visible rectangle of a comment is kept only while a comment is edited in display mode 0;
    // otherwise the old one is removed, so that it is not saved as if it were current.
    if (editing) {
        _window->forceStoreCurrentEditingTextToItem();
        if (_window->cursoredField() == u"_field_comment"
            && attributes->integerForKey(kCommentDisplayModeKey) == 0)
            attributes->setObject(Value::rect(_window->fieldEditorVisibleRect()), kCommentVisibleRectKey);
        else
            attributes->removeObjectForKey(kCommentVisibleRectKey);
    }
    // Documents of the older type can be read, but are written in the current type alone.
    if (type != kZivDocumentType)
        return fail();

    Ref<FileWrapper> wrapper = FileWrapper::directoryWithFileWrappers();
    // This is the outline's live list, not a copy: marking the items further down changes what the
    // tests and counts after it see.
    const Ref<Dictionary>& modified = outline.modifiedItems();
    _window->showProgressionRate();
    _window->setProgressionRate(0.0);

    // The key text is a password equivalent: it may travel only inside enciphered files.
    Ref<Dictionary> stored = dictionaryFromDocument();
    // The key is taken out of a copy, so that the dictionary dictionaryFromDocument() handed out
    // keeps it and the document does not lose its password by being saved.
    if (stored && !encrypt && stored->containsKey(kPasswordDigestKey)) {
        stored = stored->mutableCopy();
        stored->removeObjectForKey(kPasswordDigestKey);
    }
    QByteArray data = encodePackageData(archivedDataWithRootObject(stored), compress, encrypt, keyText);
    if (data.isEmpty())
        return fail();
    wrapper->addRegularFileWithContents(data, kAttributesFileName + suffix);
    _window->setProgressionRate(0.1);

    if (QString reason; !addOutlineFile(wrapper, kOutlineFileName + suffix, compress, encrypt, keyText, &reason)) {
        _window->hideProgressionRate();
        setError(error, DocumentError::Cause::Unspecified, reason);
        return {};
    }
    _window->setProgressionRate(0.2);

    const int registered = outline.count();
    // With nothing marked there would be no item file to write, so the save becomes a whole one.
    if (modified->isEmpty()) {
        ADVANCED_LOG("### no modified item: %d", registered);
        outline.markAllItemsAsModified();
    }
    if (!modified->isEmpty()) {
        // Marking everything lifts the count over the three-quarter limit of isDifferentialDue(),
        // which is how this default switches differential files off.
        if (defaultBool(kDontCreateDifferentialsKey))
            outline.markAllItemsAsModified();
        const int modifiedCount = int(modified->count());
        // Truncated for display: 3 modified items of 8 show as 37. An outline without registered
        // items would divide by zero.
        const int percent = registered > 0 ? int(double(modifiedCount) * 100.0 / double(registered)) : 0;
        _window->showProgressionMessage();
        _window->setProgressionMessage(stringWithFormat(
            localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Saving %d%% files")), percent));

        const bool differential = isDifferentialDue(modifiedCount, registered);
        if (!buildItemFile(wrapper, suffix, compress, encrypt, keyText, modified, differential))
            return fail();
        _window->setProgressionRate(0.5);

        // Previews hold text in the clear, so an encrypted package gets none. They are made before
        // the list is cleared because a differential preview file is built from the same list.
        if (!encrypt && defaultBool(kPreviewImageKey))
            addPreviewData(wrapper, suffix, compress, modified, registered);
        // The list is emptied before the package is on disk. If a later step fails, writeToURL()
        // or saveToURL() has to mark the items again, or the edits would be missing from the next
        // differential save.
        outline.clearModifiedItemsList();
    }
    _window->setProgressionRate(0.0);
    _window->hideProgressionRate();
    return wrapper;
}

// There are three ways to the outline file: enciphering a kept archive, sharing the file already
// on disk, or archiving the tree anew. The name given to the wrapper is noted in the cache, and
// rememberSavedOutlineFile() completes that note once the package is in place.
bool OutlinerDocument::addOutlineFile(const Ref<FileWrapper>& wrapper, const QString& name, bool compress,
    bool encrypt, const QString& keyText, QString* reason)
{
    // Every save writes the outline file, though most saves follow edits of text alone: while no
    // link or id of any item has changed, the file of the package is the file again, and the new
    // package shares it instead of archiving, compressing and writing it anew.
    compareOpenedOutlineFile();
    Outline& outline = _document->outline();
    const std::uint64_t generation = Item::outlineShapeGeneration();
    OutlineFileCache& cache = _outlineFileCache;
    // The cache describes one shape of one tree. A changed link or id, or another top item, makes
    // both the kept archive and the file on disk useless, so the whole cache goes.
    if (cache.generation != generation || cache.topItem != outline.topItem()) {
        cache = OutlineFileCache();
        cache.generation = generation;
        cache.topItem = outline.topItem();
    }
    // Cleared first, so that an encrypted save leaves no name and rememberSavedOutlineFile() then
    // records no file to share.
    cache.writtenName.clear();
    // The plain archive stays in memory between encrypted saves, so that an unchanged outline is
    // not archived again, only encoded.
    if (encrypt) {
        // Enciphered afresh each time, with a new salt.
        if (cache.archive.isEmpty())
            cache.archive = archivedOutlineArray(outline.topItem(), reason, outline.count());
        const QByteArray data = encodePackageData(cache.archive, compress, encrypt, keyText);
        if (data.isEmpty())
            return false;
        wrapper->addRegularFileWithContents(data, name);
        return true;
    }
    // A save in the clear can share the file on disk, so the archive need not be held in memory
    // any longer.
    cache.archive = QByteArray();
    cache.writtenName = name;
    // The file is shared only if it has the compression wanted now and is still the very file that
    // was recorded; one that was replaced or changed since has another identity and is written
    // anew.
    if (!cache.storedPath.isEmpty() && cache.storedCompressed == compress
        && fileIdentity(cache.storedPath) == cache.storedIdentity) {
        Ref<FileWrapper> shared = FileWrapper::regularFileSharingFile(cache.storedPath);
        shared->setPreferredFilename(name);
        wrapper->addFileWrapper(shared);
        return true;
    }
    // The archive is handed over in pieces as it is made, so the plain archive is not built whole
    // beside the encoded data.
    const QByteArray data = encodeArchivedPackageData(
        [&](const ArchiveChunkSink& sink) {
            return archivedOutlineArray(outline.topItem(), reason, outline.count(), sink);
        },
        qsizetype(outline.count()) * kExpectedOutlineBytes, compress, false, keyText);
    if (data.isEmpty())
        return false;
    wrapper->addRegularFileWithContents(data, name);
    return true;
}

// Must run after the swap and with the final path: the staging path the file was written to is
// gone by then. The file is accepted only if the tree still has the shape and top item it had when
// the file was made.
void OutlinerDocument::rememberSavedOutlineFile(const QString& packagePath)
{
    OutlineFileCache& cache = _outlineFileCache;
    // An empty path means that there is nothing to share. It is filled in again only after the
    // identity has proved valid, so an early return leaves the cache harmless.
    cache.storedPath.clear();
    if (cache.writtenName.isEmpty() || cache.generation != Item::outlineShapeGeneration()
        || cache.topItem != _document->outline().topItem())
        return;
    const QString path = QDir(packagePath).filePath(cache.writtenName);
    cache.storedIdentity = fileIdentity(path);
    if (!cache.storedIdentity.isValid())
        return;
    cache.storedPath = path;
    cache.storedCompressed = extensionIsCompressed(dataFileExtension(cache.writtenName));
}

void OutlinerDocument::rememberOpenedOutlineFile(const QString& packagePath, const QString& name)
{
    // At a million items archiving the tree takes a fifth of a second the first rows need not
    // wait for. Comparing later is as sound: the cache keeps the shape generation of the tree it
    // compared, whatever changed in between.
    _outlineFileCache = OutlineFileCache();
    _openedOutlineFile = OpenedOutlineFile {packagePath, name};
}

// Tells whether finishWorkLeftFromOpening() has anything to do. Putting that work off is optional:
// a save that comes first does the comparison itself through addOutlineFile().
bool OutlinerDocument::hasWorkLeftFromOpening()
{
    return !isOpenedOutlineFileCompared() || _document->outline().hasStatisticsLeftForLater();
}

void OutlinerDocument::finishWorkLeftFromOpening()
{
    _document->outline().countStatisticsLeftForLater();
    compareOpenedOutlineFile();
}

// Does its work once for each opening, since the record is given up at the start; later calls
// return at once. If it ends early or finds a difference, the cache stays without a path and the
// next save writes the outline file.
void OutlinerDocument::compareOpenedOutlineFile()
{
    if (!_openedOutlineFile)
        return;
    // Copied out before the reset, which destroys the strings they come from.
    const QString packagePath = _openedOutlineFile->packagePath, name = _openedOutlineFile->name;
    _openedOutlineFile.reset();
    // The file read is the file a save would write only when archiving the tree as it is gives
    // the same bytes: a file written by an older writer, or one that restoring mended, is written
    // anew by the first save.
    Outline& outline = _document->outline();
    OutlineFileCache& cache = _outlineFileCache;
    cache = OutlineFileCache();
    const QString extension = dataFileExtension(name);
    // An enciphered file is never shared, because each save uses a new salt, so comparing it would
    // gain nothing.
    if (name.isEmpty() || extensionIsEncrypted(extension))
        return;
    const QString path = QDir(packagePath).filePath(name);
    // Taken before the contents are read: if the file is replaced during or after the comparison,
    // its identity no longer matches at the next save and it is not shared.
    const FileIdentity identity = fileIdentity(path);
    QFile file(path);
    if (!identity.isValid() || !file.open(QIODevice::ReadOnly))
        return;
    // Compared piece by piece as the archive is made, so that neither is held whole.
    const bool compressed = extensionIsCompressed(extension);
    std::optional<GzipDeviceReader> inflater;
    if (compressed)
        inflater.emplace(file);
    QByteArray stored;
    bool same = true;
    // Archiving cannot be stopped from here, so after the first difference the remaining pieces
    // are simply ignored.
    auto compare = [&](const QByteArray& piece) {
        if (!same)
            return;
        stored.resize(piece.size());
        qsizetype got = 0;
        // A read may deliver less than asked for, so it is repeated until the piece is full. The
        // end of the file or a read error leaves it short, which counts as a difference.
        while (got < piece.size()) {
            const qsizetype n = compressed ? inflater->read(stored.data() + got, piece.size() - got)
                                           : qsizetype(file.read(stored.data() + got, piece.size() - got));
            if (n <= 0)
                break;
            got += n;
        }
        same = got == piece.size() && std::memcmp(stored.constData(), piece.constData(), size_t(got)) == 0;
    };
    const std::uint64_t generation = Item::outlineShapeGeneration();
    // The pieces went to the function and the last one is returned, so it has to be compared
    // separately. An empty result means that archiving failed.
    const QByteArray rest = archivedOutlineArray(outline.topItem(), nullptr, outline.count(), compare);
    compare(rest);
    // A file that starts with the same bytes but goes on afterwards is not the same file. Trying
    // to read one more byte finds this out, and a read error is not taken for the end.
    char extra = 0;
    same = same && !rest.isEmpty()
        && (compressed ? inflater->read(&extra, 1) == 0 : file.read(&extra, 1) == 0 && file.atEnd());
    if (!same)
        return;
    cache.generation = generation;
    cache.topItem = outline.topItem();
    cache.storedPath = path;
    cache.storedIdentity = identity;
    cache.storedCompressed = extensionIsCompressed(extension);
}

// Adds one item file in one of three ways: a differential one with the modified items, a whole one
// streamed to disk when it is neither compressed nor encrypted, or a whole one encoded in memory.
// Returns false when no data could be made, and then the count of saves stays as it was.
bool OutlinerDocument::buildItemFile(const Ref<FileWrapper>& wrapper, const QString& suffix, bool compress,
    bool encrypt, const QString& keyText, const Ref<Dictionary>& modified, bool differential)
{
    Outline& outline = _document->outline();
    QString name;
    QByteArray data;
    Ref<FileWrapper> made;
    DataFileStep failed = DataFileStep::None;
    if (differential) {
        name = QStringLiteral("items_") + freshTimeStamp(QStringLiteral("items_")) + suffix;
        const QFileInfo package(fileName());
        // Attachments link to the package itself, not through a link the document was opened by.
        const QString packagePath = resolvedDocumentPath(fileName());
        // Converting attachments works on the document's present package, so it is left out unless
        // that is a writable package folder of the current type.
        const bool inPlace = !isFileLocked() && !fileName().isEmpty() && fileType() == kZivDocumentType
            && package.exists() && package.isDir() && package.isWritable();
        std::vector<std::pair<QString, const OutlineItem*>> collected;
        collected.reserve(size_t(modified->count()));
        // A listed id whose item is no longer in the outline is logged and passed over; the other
        // items are still saved.
        modified->forEach([&](const QString& idText, const Value& id) {
            OutlineItem* item = outline.itemWithUniqueID(id);
            if (!item) {
                ADVANCED_LOG("*** failed to create data for item: %@", idText);
                return;
            }
            if (inPlace)
                _window->convertAttachmentsFromRegularOnesToSymbolicOnesWithPath(item, packagePath);
            collected.emplace_back(idText, item);
        });
        // Not one listed item was found, so the step fails rather than write an empty differential
        // file. writeToURL() then marks the items, and the next save is a whole one.
        if (collected.empty()) {
            ADVANCED_LOG("*** something wrong happened while converting attachments: %d/%d/%d", 0,
                int(modified->count()), outline.count());
            failed = DataFileStep::Archive;
        } else {
            data = encodeArchivedPackageData(
                [&](const ArchiveChunkSink& sink) { return archivedItemsDictionary(collected, nullptr, sink); },
                qsizetype(collected.size()) * kExpectedItemBytes, compress, encrypt, keyText, &failed);
        }
    } else if (!compress && !encrypt) {
        // Written to the disk as it is archived, so that the file of a large outline never stands
        // whole in memory. The wrapper is written before anything changes the items.
        name = kItemsFileName + suffix;
        // This function runs later, when the wrapper is written to disk. It owns its list of items
        // but not the items themselves, so they have to live until then.
        made = FileWrapper::regularFileMadeBy(
            [items = outline.registeredItems()](const std::function<bool(const QByteArray&)>& put) {
                // Once a piece could not be written, the later ones are not offered any more. The
                // last piece is returned rather than passed on, so it is written separately at the
                // end.
                bool taken = true;
                const QByteArray rest = archivedItemsDictionary(
                    items, nullptr, [&](const QByteArray& piece) { taken = taken && put(piece); });
                if (rest.isEmpty())
                    ADVANCED_LOG("*** failed to create data");
                return taken && !rest.isEmpty() && put(rest);
            });
    } else {
        name = kItemsFileName + suffix;
        const std::vector<OutlineItem*> items = outline.registeredItems();
        data = encodeArchivedPackageData(
            [&](const ArchiveChunkSink& sink) { return archivedItemsDictionary(items, nullptr, sink); },
            qsizetype(items.size()) * kExpectedItemBytes, compress, encrypt, keyText, &failed);
    }

    // The streamed file cannot be reported here, because it has not been made yet; its failure
    // shows up in writeToPath().
    if (failed == DataFileStep::Archive)
        ADVANCED_LOG("*** failed to create data");
    else if (failed == DataFileStep::Cipher)
        ADVANCED_LOG("*** failed to encrypt data");
    else if (failed == DataFileStep::Compression)
        ADVANCED_LOG("*** failed to compress data");
    if (made) {
        made->setPreferredFilename(name);
        wrapper->addFileWrapper(made);
    } else if (data.isEmpty()) {
        return false;
    } else {
        wrapper->addRegularFileWithContents(data, name);
    }
    const Ref<Dictionary>& attributes = _document->attributes();
    // saveDocument() divides this count by the compaction interval: with an interval of 50, a
    // count of 100 makes the next save compact the package if the other conditions hold.
    attributes->setObject(Value(qint64(attributes->integerForKey(kSavedTimesKey)) + 1), kSavedTimesKey);
    return true;
}

// Previews are an extra: when one cannot be made it is left out and the save goes on, which is why
// nothing is returned.
void OutlinerDocument::addPreviewData(const Ref<FileWrapper>& wrapper, const QString& suffix, bool compress,
    const Ref<Dictionary>& modified, int registered)
{
    Outline& outline = _document->outline();
    const QByteArray pdf = _window->previewPdfOfFocusedView();
    if (!pdf.isEmpty())
        wrapper->addRegularFileWithContents(pdf, kPreviewFileName);

    // A differential preview file needs a whole one with the same suffix in the present package.
    // After a change of compression there is none, so a whole one is written.
    const bool differential = !fileName().isEmpty()
        && QFileInfo::exists(QDir(fileName()).filePath(kViewItemsFileName + suffix))
        && int(modified->count()) < 3 * registered / 4;
    Ref<Dictionary> previews = Dictionary::create();
    QString name;
    if (differential) {
        name = kViewItemsFileName + u'_' + freshTimeStamp(kViewItemsFileName + u'_') + suffix;
        modified->forEach([&](const QString& idText, const Value& id) {
            if (OutlineItem* item = outline.itemWithUniqueID(id)) {
                const Ref<Dictionary> preview = _window->dictionaryForPreview(item);
                if (preview && !preview->isEmpty())
                    previews->setObject(preview, idText);
            }
        });
    } else {
        name = kViewItemsFileName + suffix;
        for (OutlineItem* item : _window->displayedItemsArray()) {
            const Ref<Dictionary> preview = item ? _window->dictionaryForPreview(item) : Ref<Dictionary>();
            if (preview && !preview->isEmpty())
                previews->setObject(preview, QString::number(item->uniqueIdValue()));
        }
    }
    // Without a new preview file, carryOver() keeps the preview files of the previous package.
    if (previews->isEmpty())
        return;
    const QByteArray data = encodePackageData(archivedDataWithRootObject(previews), compress, false, {});
    if (data.isEmpty()) {
        ADVANCED_LOG("*** fileWrapperRepresentationOfType: preview image: Caught %@: %@",
            QStringLiteral("PreviewData"), QStringLiteral("the preview data could not be encoded"));
        return;
    }
    wrapper->addRegularFileWithContents(data, name);
}

// Writes a complete package at the given path, which saveToURL() points into its staging folder;
// the original URL names the package that unchanged files are taken from. Editing is interrupted
// for the write and resumed afterwards, whether it succeeded or not.
bool OutlinerDocument::writeToURL(const QUrl& url, const QString& type, SaveOperation operation,
    const QUrl& originalContentsURL, DocumentError* error)
{
    _isSavingDocument = true;
    _window->showProgressionMessage();
    _window->setProgressionMessage(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Saving")));
    const QString newPath = url.isLocalFile() ? url.toLocalFile() : QString();
    const QString previousPath
        = originalContentsURL.isLocalFile() ? originalContentsURL.toLocalFile() : QString();
    Outline& outline = _document->outline();

    // Has to come before fileWrapperOfType(), which encodes the document attributes first.
    _window->saveEditorStatesToDocumentAttributes();
    OutlineItem* editing = _window->editingItem();
    std::vector<Range> ranges;
    // The selection is read before editing ends, since it would be gone afterwards; it is put back
    // when editing resumes below.
    if (editing) {
        ranges = _window->selectedRanges();
        if (!_window->endEditingForSave(editing))
            ADVANCED_LOG("writeToURL 1: Caught %@: %@", QStringLiteral("EditingEnd"),
                QStringLiteral("the field editor did not end editing"));
    }
    // Without a previous package there is no base file to carry over, so a differential item file
    // would be incomplete.
    if ((previousPath.isEmpty() || !QFileInfo::exists(previousPath))
        && outline.modifiedItems()->count() < outline.count())
        outline.markAllItemsAsModified();
    // A package read without some of its item files gets a whole item file, so that nothing of
    // the damaged ones is carried forward; so does an encrypted save over item files in the clear,
    // which a differential save would carry over unenciphered.
    bool plaintextItems = false;
    // Looks for names such as "items" or "items.cmp" in the previous package, differential files
    // included, since a single one in the clear is enough to require a whole file.
    if (isExactlyYes(_document->attributes()->objectForKey(kUseEncryptionKey)) && !previousPath.isEmpty()) {
        bool listed = false;
        for (const QString& name : directoryEntries(previousPath, &listed))
            plaintextItems = plaintextItems
                || (name.startsWith(u"items") && !extensionIsEncrypted(dataFileExtension(name)));
    }
    if (!_lostPackageParts.empty() || plaintextItems)
        outline.markAllItemsAsModified();

    bool outcome = false;
    // Set by a step that knows why it failed; the others leave the error to the end.
    bool explained = false;
    // Kept apart from other failures because the refusal has already set its own error, which must
    // not be overwritten at the end.
    const bool refused = !newPath.isEmpty() && refusesToReplaceDamagedPackage(newPath, error);
    if (!newPath.isEmpty() && !refused) {
        if (Ref<FileWrapper> wrapper = fileWrapperOfType(type, error)) {
            QString writeError;
            outcome = wrapper->writeToPath(newPath, &writeError);
            if (!outcome) {
                ADVANCED_LOG("*** OD: wtu: %@", writeError);
                // The wrapper names the file of the staging folder; the user needs only why.
                setError(error, DocumentError::Cause::Unspecified, writeError.section(QStringLiteral(": "), -1));
                explained = true;
            }
        } else {
            explained = error && (error->cause == DocumentError::Cause::PasswordCancelled || !error->reason.isEmpty());
        }
    }
    // The package must really be a writable folder before files of the previous one are added to
    // it.
    const QFileInfo destination(newPath);
    outcome = outcome && destination.isDir() && destination.isWritable();
    if (outcome && !previousPath.isEmpty() && QFileInfo(previousPath).isDir()) {
        outcome = carryOver(newPath, previousPath, operation);
        if (!outcome) {
            setError(error, DocumentError::Cause::Unspecified,
                QStringLiteral("The files kept from the previous version could not be copied."));
            explained = true;
        }
    }

    // Done after carryOver() and on failure too, so that the user can go on typing where the save
    // interrupted.
    if (editing) {
        if (!_window->setEditingWoUndo(true, editing, true))
            ADVANCED_LOG("writeToURL 3: Caught %@: %@", QStringLiteral("EditingResume"),
                QStringLiteral("the field editor did not resume editing"));
        else
            _window->setSelectedRangesWithoutScroll(ranges);
    }
    if (outcome)
        _shouldCreatePreviewForWholeDocument = true;
    else {
        // fileWrapperOfType() may already have emptied the list although the package did not come
        // about. Marking everything makes the next save carry all items.
        outline.markAllItemsAsModified();
        if (!refused && !explained)
            setError(error);
    }
    _window->hideProgressionMessage();
    _isSavingDocument = false;
    return outcome;
}

// Completes the new package with the files of the previous one that it has not replaced, such as
// attachments or the item files under a differential one. A file that fails does not stop the
// others, but the result is then false and the save fails.
bool OutlinerDocument::carryOver(const QString& newPath, const QString& previousPath, SaveOperation operation)
{
    bool outcome = true;
    bool listed = false;
    const QStringList newEntries = directoryEntries(newPath, &listed);
    if (!listed)
        ADVANCED_LOG("*** OD: wtu: contentsOfDirectoryAtPath: %@", newPath);
    bool fullItems = false;
    bool fullView = false;
    for (const QString& name : newEntries) {
        // Matches "items" and "items.cmp" but not a differential name such as "items_" with a time
        // stamp. After a whole item file the older item files are obsolete; after a differential
        // one they are its base and must stay.
        fullItems = fullItems || name == kItemsFileName || (name.size() > 5 && name.startsWith(u"items."));
        fullView = fullView || name == kViewItemsFileName
            || (name.size() > 18 && name.startsWith(u"view.outline.items."));
    }
    const QStringList previousEntries = directoryEntries(previousPath, &listed);
    if (!listed)
        ADVANCED_LOG("*** OD: wtu2: contentsOfDirectoryAtPath: %@", previousPath);
    if (!previousEntries.isEmpty()) {
        _window->setProgressionMessage(
            stringWithFormat(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Moving %d files")),
                int(previousEntries.size())));
    }
    // Hard links share their contents, which suits a plain save, where the new package takes the
    // place of the old. For another operation both packages may live on, so the files are really
    // copied.
    const bool move = operation == SaveOperation::Save && !fileName().isEmpty();
    const Ref<Dictionary>& attributes = _document->attributes();
    const bool compress = isExactlyYes(attributes->objectForKey(kUseCompressionKey));
    const bool encrypt = isExactlyYes(attributes->objectForKey(kUseEncryptionKey));
    for (const QString& name : previousEntries) {
        // Attributes and outline are skipped by prefix because they are written anew on each save:
        // with compression just switched on, the old "attributes" must not end up beside the new
        // "attributes.cmp".
        if (newEntries.contains(name) || name.startsWith(u"attributes") || name.startsWith(u"outline")
            || name == kPreviewFileName || name == kBusyFileName || (fullItems && name.startsWith(u"items"))
            || (fullView && name.startsWith(kViewItemsFileName)))
            continue;
        // The previews hold the document's text in the clear: an encrypted package keeps none.
        if (encrypt && (name.startsWith(kViewItemsFileName) || name == kFullPreviewFileName))
            continue;
        const QString source = QDir(previousPath).filePath(name);
        const QString target = QDir(newPath).filePath(name);
        const QFileInfo sourceInfo(source);
        // Pipes, sockets and the like cannot be copied as files. They are passed over without
        // failing the save.
        if (!sourceInfo.isSymLink() && !sourceInfo.isDir() && !sourceInfo.isFile()) {
            ADVANCED_LOG("*** OD: wtu: skipped %@: not a regular file", source);
            continue;
        }
        if (move) {
            // A failed link is no error yet: folders and symbolic links always come this way, and
            // copying is tried next.
            if (linkFile(source, target))
                continue;
            ADVANCED_LOG("*** OD: wtu: moveItemAtPath: %@", source);
            if (!copyRecursively(source, target)) {
                ADVANCED_LOG("*** OD: wtu: copyItemAtPath: %@", source);
                outcome = false;
            }
        } else if (!copyRecursively(source, target)) {
            ADVANCED_LOG("*** OD: wtu: copyItemAtPath2: %@", source);
            outcome = false;
        }
    }

    // Differential files are useless without the base they change. If neither the new files nor
    // the carried ones include a whole item file, one is written here from the items in memory.
    bool hasFullItems = false;
    for (const QString& name : kFullItemFiles)
        hasFullItems = hasFullItems || QFileInfo::exists(QDir(newPath).filePath(name));
    if (!hasFullItems) {
        ADVANCED_LOG("*** faild to create/copy items databsse in %@.", newPath);
        _window->beep();
        Outline& outline = _document->outline();
        outline.markAllItemsAsModified();
        // Written as the save wrote its other files: an encrypted document never gets its items
        // in the clear.
        const std::vector<OutlineItem*> items = outline.registeredItems();
        const QByteArray data = encodeArchivedPackageData(
            [&](const ArchiveChunkSink& sink) { return archivedItemsDictionary(items, nullptr, sink); },
            qsizetype(items.size()) * kExpectedItemBytes, compress, encrypt, attributes->stringForKey(kPasswordDigestKey));
        if (data.isEmpty()
            || !writeFileDurably(QDir(newPath).filePath(kItemsFileName + dataSuffix(compress, encrypt)), data)) {
            ADVANCED_LOG("*** faild to force to write items databsse in %@.", newPath);
            _window->beep();
            outcome = false;
        }
    }
    return outcome;
}

// The package at the path stays untouched until the new one is complete and flushed to disk. Only
// a save of the document itself then changes its name, type and date; other operations leave these
// alone.
bool OutlinerDocument::saveToURL(
    const QUrl& url, const QString& type, SaveOperation operation, DocumentError* error)
{
    const QString path = url.isLocalFile() ? resolvedDocumentPath(url.toLocalFile()) : QString();
    if (path.isEmpty()) {
        setError(error);
        return false;
    }
    // Tested before anything is created, with the final path; writeToURL() sees only the path in
    // the staging folder.
    if (refusesToReplaceDamagedPackage(path, error))
        return false;
    // Has to come before this save makes its own staging folder.
    removeStaleStagingFolders(path);
    const QFileInfo info(path);
    // The folder is removed with its contents on each return from here on, so a failed save leaves
    // no half-written package behind. It stands beside the destination, which keeps both on one
    // file system for the swap.
    QTemporaryDir stage(stagingFolderTemplate(path));
    if (!stage.isValid()) {
        ADVANCED_LOG("*** cannot make a folder beside %@ to save into: %@", path, stage.errorString());
        _document->outline().markAllItemsAsModified();
        setError(error, DocumentError::Cause::Unspecified, stage.errorString());
        return false;
    }
    const QString staged = stage.filePath(info.fileName());
    // Files are carried from the document's own package if it has one, otherwise from a package
    // already standing at the destination. Without either the new package is written whole.
    const QString original = QFileInfo(fileName()).isDir() ? resolvedDocumentPath(fileName())
        : info.isDir()                                    ? path
                                                          : QString();
    const QUrl originalURL = original.isEmpty() ? QUrl() : QUrl::fromLocalFile(original);
    if (!writeToURL(QUrl::fromLocalFile(staged), type, operation, originalURL, error))
        return false;
    // Flushed before the swap: otherwise a power loss could leave the final name on a package
    // whose contents never reached the disk.
    if (!syncTree(staged)) {
        const QString reason = systemError(errno);
        ADVANCED_LOG("*** cannot write the saved package to the disk: %@", staged);
        _document->outline().markAllItemsAsModified();
        setError(error, DocumentError::Cause::Unspecified, reason);
        return false;
    }
    if (!swapIntoPlace(staged, path, stage.filePath(QStringLiteral("previous")))) {
        // Read before the log call, which could change errno.
        const QString reason = systemError(errno);
        ADVANCED_LOG("*** cannot move the saved package into place: %@", path);
        _document->outline().markAllItemsAsModified();
        setError(error, DocumentError::Cause::Unspecified, reason);
        return false;
    }
    syncPath(info.absolutePath());
    if (operation == SaveOperation::Save || operation == SaveOperation::SaveAs) {
        // A link the document was opened through stays its name.
        if (resolvedDocumentPath(fileName()) != path)
            setFileName(path);
        setFileType(type);
        // Read after the swap, so that it is the date of the new package and not of the one it
        // replaced.
        setFileModificationDate(modificationDateOfPath(fileName()));
        rememberSavedOutlineFile(path);
        // The document's file now holds the whole outline again.
        _lostPackageParts.clear();
        _lostPartsAcknowledged = true;
    }
    return true;
}

// Returns true when the save must not go on, with the error already set. Links are resolved on
// both sides, so a second path to the same package is refused too, while a save to another place
// is let through.
bool OutlinerDocument::refusesToReplaceDamagedPackage(const QString& path, DocumentError* error)
{
    if (!hasUnacknowledgedLostParts() || fileName().isEmpty()
        || resolvedDocumentPath(path) != resolvedDocumentPath(fileName()))
        return false;
    ADVANCED_LOG("*** refused to replace %@: the user has not been told which parts of it were lost", path);
    setError(error, DocumentError::Cause::LostPartsNotAcknowledged,
        QStringLiteral("Parts of it could not be read when it was opened, and saving over it would lose them "
                       "for good. Save it under another name."));
    return true;
}

// The package is decoded first, and the present contents are replaced only when that has worked.
// Lost parts do not fail the reading: they are recorded, reported to the window, and block saving
// over the package until the user has acknowledged them.
bool OutlinerDocument::readFromURL(const QUrl& url, const QString& type, DocumentError* error)
{
    if (!url.isLocalFile()) {
        setError(error);
        return false;
    }
    const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
    const QString extension = QFileInfo(path).suffix();
    Ref<Dictionary> dictionary;
    PackageReadReport report;
    // Set in advance for a file with neither of the two extensions, which is never handed to the
    // reader and so gets no cause from it.
    report.failure = DocumentError::Cause::Damaged;
    if (extension == kZivDocumentExtension || extension == kQurDocumentExtension) {
        QString wrapperError;
        // The items of a large package are made by the workers that decode it; an older format's
        // items are converted as dictionaries first.
        StoredItemMaker maker;
        StoredEntriesItemMaker entriesMaker;
        // For the current type both makers are set, so that items come out of decoding finished.
        // For the older type they stay empty and the dictionaries pass through
        // convertQurItemsToZiV() first.
        if (type != kQurDocumentType) {
            maker = [this](Ref<Dictionary>&& fields) {
                return Value(Ref<Object>(_document->itemFromStoredDictionary(std::move(fields))));
            };
            entriesMaker = [this](std::vector<ArchiveFieldEntry>& fields) {
                const Ref<OutlineItem> item = _document->itemFromStoredEntries(fields);
                return item ? Value(Ref<Object>(item)) : Value();
            };
        }
        dictionary = readDocumentWithFileWrapperWIthPassword(
            packageWrapperAtPath(path, &wrapperError), {}, _passwordPrompt, &report, maker, entriesMaker);
    }
    // The contents have not been replaced yet, so a failed or cancelled revert leaves the user's
    // outline in the window.
    if (!dictionary) {
        setError(error, report.failure, report.reason);
        return false;
    }
    // The read replaces the contents of an open window: a revert.
    if (_windowFrameInitFlag && _isDocumentAlive)
        handleRevertDocumentInitializer();
    // Named before the conversion: links into the package are followed by their package path.
    setFileName(path);
    setFileType(type);
    if (type == kQurDocumentType)
        convertQurItemsToZiV(dictionary);
    if (!restoreDocumentWithDictionary(dictionary)) {
        setError(error, DocumentError::Cause::Damaged);
        return false;
    }
    _lostPackageParts = std::move(report.lostParts);
    // Without lost parts there is nothing to acknowledge, and saving over the package is allowed
    // at once.
    _lostPartsAcknowledged = _lostPackageParts.empty();
    for (const LostPackagePart& part : _lostPackageParts)
        ADVANCED_LOG("*** opened without %@: %@", part.fileName, part.reason);
    // What an interrupted save or backup rotation left beside the package is cleared away here.
    removeStaleStagingFolders(resolvedDocumentPath(path));
    removeStaleStagingFolders(resolvedDocumentPath(path), QStringLiteral("rotating"));
    // Items just read from a package of the current type match what is on disk, so the next save
    // may be differential.
    if (type == kZivDocumentType)
        _document->outline().clearModifiedItemsList();
    else
        _lifecycle->updateConnectionLineNumber();
    setFileName(path);
    setFileType(type);
    const Value version = _document->attributeForKey(QStringLiteral("document.format_version"));
    // Version 1.9 goes through the conversion, 2.0 does not.
    if (version.toDouble() < 2.0)
        preProcessObsoletedData();
    const QFileInfo info(path);
    if (!info.exists())
        ADVANCED_LOG("*** OD: rff: attributesOfItemAtPath: %@", path);
    setFileModificationDate(modificationDateOfPath(path));
    rememberDocumentFileAttributes();
    reportUnreadableAttachments(path);
    if (!_lostPackageParts.empty())
        _window->reportLostPackageParts(_lostPackageParts);
    // Done before the outline file is noted below, so the later comparison sees the tree as these
    // updates left it.
    doUpdateLinksAndConnections();
    if (type == kZivDocumentType)
        rememberOpenedOutlineFile(resolvedDocumentPath(path), report.outlineFileName);
    // What reading held (the package's bytes, every item's dictionaries) stays with the
    // allocator: the window's cells and labels made next take those pages again. Handed back
    // here, the free runs split the heap's 2 MB pages, and every later touch of the items cost
    // more than the opening (at a million items it doubled the time to the first rows, for the
    // same resident size once the window shows).
    return true;
}

bool OutlinerDocument::restoreDocumentWithDictionary(const Ref<Dictionary>& dictionary)
{
    // The three parts are checked before anything is reset: if one is missing, the present
    // contents stay as they are.
    const Ref<Dictionary> attributes = dictionary->dictionaryForKey(QStringLiteral("attributes"));
    const Ref<Array> outlineArray = dictionary->arrayForKey(QStringLiteral("outline"));
    const Ref<Dictionary> items = dictionary->dictionaryForKey(QStringLiteral("items"));
    if (!attributes || !outlineArray || !items)
        return false;
    // The document object, its undo manager and whoever holds them stay; only the contents go,
    // and with them every undo step, which could only reach items that no longer exist.
    _document->resetContents();
    undoManager().removeAllActions();
    _document->setAttributes(attributes);
    _documentAttributes->setDocumentAttributes(_document->attributes());
    // Items read in parts are taken part by part, in order, each part going as it is taken: the
    // register is made for all of them at once.
    if (const Ref<Array> parts = dictionary->arrayForKey(kPackageItemPartsKey)) {
        _window->setProgressionMessage(guiString(QStringLiteral("Restoring Items")));
        // Counted first so that the register grows once: with 100 items here and parts of 400 and
        // 500, room is made for 1,000 beyond those already registered.
        qsizetype total = items->count();
        for (const Value& part : *parts)
            if (const Ref<Dictionary> entries = part.toDictionary())
                total += entries->count();
        Outline& outline = _document->outline();
        outline.reserveItems(outline.registeredCount() + total);
        for (const Value& part : *parts)
            if (const Ref<Dictionary> entries = part.toDictionary())
                _document->itemsFromItemsDictionary(entries, nullptr, true);
        // The parts are dropped here, before the outline is restored, so that nothing left of them
        // takes up memory during that step.
        parts->removeAllObjects();
        dictionary->removeObjectForKey(kPackageItemPartsKey);
    }
    // What was just read is given up: the items take its dictionaries as their own.
    restoreModelFromDictionary(items, outlineArray, true);
    return true;
}

// The error is cleared first, so that the message can only describe this attempt.
bool OutlinerDocument::writeDocumentToURL(const QUrl& url, const QString& type, SaveOperation operation)
{
    _lastError = DocumentError();
    if (saveToURL(url, type, operation, &_lastError))
        return true;
    reportSaveFailure();
    return false;
}

void OutlinerDocument::reportSaveFailure()
{
    ADVANCED_LOG("*** the document %@ was not saved: %@", displayName(), _lastError.reason);
    // A cancelled password sheet is the user's own answer; a timer's save only logs.
    if (_questionsForbidden || _lastError.cause == DocumentError::Cause::PasswordCancelled)
        return;
    QString message = QStringLiteral("The document \u201c%1\u201d could not be saved.").arg(displayName());
    if (!_lastError.reason.isEmpty())
        message += QStringLiteral("\n\n") + _lastError.reason;
    // This holds because the new package is built in a staging folder and the path itself is not
    // touched before the swap.
    message += QStringLiteral("\n\nThe file on disk was left as it was.");
    questions().reportProblem(message);
}

// One line for each part, as in "items.cmp: reason", or the file name alone when no reason is
// known.
QString OutlinerDocument::lostPackagePartsText() const
{
    QStringList lines;
    for (const LostPackagePart& part : _lostPackageParts)
        lines.append(part.reason.isEmpty() ? part.fileName : part.fileName + QStringLiteral(": ") + part.reason);
    return lines.join(u'\n');
}

QString OutlinerDocument::lostPackagePartsSummary() const
{
    // Worded for what was damaged: a damaged outline file loses no item's contents, only places.
    const bool outline = std::any_of(
        _lostPackageParts.begin(), _lostPackageParts.end(), [](const LostPackagePart& part) { return part.outline; });
    const bool items = std::any_of(
        _lostPackageParts.begin(), _lostPackageParts.end(), [](const LostPackagePart& part) { return !part.outline; });
    if (outline && items)
        return QStringLiteral("The items kept in these files are missing or show an older state, and the "
                              "outline that places the items is damaged:");
    if (outline)
        return QStringLiteral("The outline that places the items is damaged, so some items may stand in another "
                              "place:");
    return QStringLiteral("The items kept in these files are missing or show an older state:");
}

// Only an acknowledgement changes anything here: it lets refusesToReplaceDamagedPackage() pass
// from then on. Saving elsewhere or cancelling is left to the caller, and the block stays.
DocumentQuestions::LostPartsAnswer OutlinerDocument::askAboutLostPackageParts()
{
    const auto answer = questions().askAboutLostParts(displayName(), lostPackagePartsSummary(), lostPackagePartsText());
    if (answer == DocumentQuestions::LostPartsAnswer::Acknowledge)
        acknowledgeLostPackageParts();
    return answer;
}

// Unlike writeDocumentToURL() this shows no message; the reason stays in _lastError for the
// caller's side to use.
bool OutlinerDocument::readDocumentFromURL(const QUrl& url, const QString& type)
{
    _lastError = DocumentError();
    return readFromURL(url, type, &_lastError);
}

} // namespace ziv
