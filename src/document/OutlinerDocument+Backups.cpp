// The safety nets: auto-save, the backup of a document that has no file yet, and the numbered
// backup copies rotated after each save.
#include "document/OutlinerDocument.h"

#include "document/PackageFiles.h"

#include "model/ModelDefaults.h"
#include "platform/files/DurableFile.h"
#include "platform/files/ApplicationFolders.h"
#include "platform/services/BackgroundJobs.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Files.h"
#include "toolbox/HtmlEntities.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <condition_variable>
#include <deque>
#include <thread>

#include <cstdio>

namespace ziv {

namespace {

// Registers the fallback values once per defaults object: the static pointer remembers the last
// object served, so repeated calls cost nothing, while another object handed in later is
// registered too. With a level of 0 the numbered backups are off, and a location of 0 puts them in
// the library's folder.
void registerLifecycleDefaults(UserDefaults& defaults)
{
    static const UserDefaults* registered = nullptr;
    if (registered == &defaults)
        return;
    registered = &defaults;
    defaults.registerDefaults(Dictionary({
        {QStringLiteral("global.isAutoSave"), false},
        {QStringLiteral("global.autoSaveInterval"), 5},
        {QStringLiteral("global.autoSaveLevel"), 0},
        {QStringLiteral("global.autoSaveLocation"), 0},
    }));
}

// Copies a file, link or whole folder tree by calling itself for each entry, and answers false if
// any part failed.
bool copyItem(const QString& source, const QString& destination)
{
    // The link test must come before the folder test: isDir() follows links, so a link to a folder
    // would otherwise be copied as that folder's contents.
    const QFileInfo info(source);
    if (info.isSymLink())
        return QFile::link(info.symLinkTarget(), destination);
    if (!info.isDir())
        return copyFileDurably(source, destination);
    if (!QDir().mkpath(destination))
        return false;
    // A failed entry does not stop the others. The recursive call stands left of the && so that it
    // still runs once ok is false. Hidden and System bring in dot files and broken links, which
    // the listing would otherwise omit.
    bool ok = true;
    for (const QString& name :
        QDir(source).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        ok = copyItem(source + u'/' + name, destination + u'/' + name) && ok;
    return ok;
}

// Makes the folder on demand; answers an empty string when there is no library directory.
QString autoSaveLibraryFolder()
{
    const QString library = libraryDirectory();
    if (library.isEmpty())
        return {};
    const QString folder = library + QStringLiteral("/Auto Save");
    QDir().mkpath(folder);
    return folder;
}

// The rotation itself; touches only files, so it may run on a worker thread.
// `progress` is told each generation's message before it is rotated.
void rotate(const QString& path, int level, const QStringList& openPaths,
    const std::function<QString(int)>& numbered, const std::function<void(const QString&)>& progress)
{
    // Compares exact strings, so the callers must hand over openPaths already made absolute.
    const auto isOpen
        = [&openPaths](const QString& p) { return openPaths.contains(QFileInfo(p).absoluteFilePath()); };
    const QString backingUp = localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Backing up"));
    // Goes from the oldest generation down, so that each rename finds its target just vacated.
    // With level 3: 2 becomes 3, 1 becomes 2, then the document is copied to 1. Upwards, the first
    // rename would land on a generation not yet moved on.
    for (int g = level; g >= 1; --g) {
        // Counts upwards for the user while g falls: with level 3, g = 3 shows (1/3) and g = 1
        // shows (3/3).
        progress(QStringLiteral("%1 (%2/%3)").arg(backingUp).arg(level + 1 - g).arg(level));
        const QString dst = numbered(g);
        const QString src = g == 1 ? path : numbered(g - 1);
        // A backup opened in a window is never moved, replaced or deleted.
        if ((g > 1 && isOpen(src)) || isOpen(dst))
            continue;
        // The newest generation is copied, not renamed, because its source is the document's
        // package itself, which must stay where it is.
        if (g == 1) {
            // Usually the step for generation 2 has already moved this one away. It is still here
            // when level is 1, or when that step was skipped or failed. exists() follows links and
            // answers false for a broken one, hence the separate link test.
            if (QFileInfo::exists(dst) || QFileInfo(dst).isSymLink()) {
                if (!moveFileToTrash(dst)) {
                    ADVANCED_LOG("*** failed to remove file %@\t%@", dst, QString());
                    continue;
                }
            }
            // Copied beside and renamed, so that a copy cut short (a full disk, the program
            // ending) never stands as a generation.
            const QString partial = dst + QStringLiteral(".partial");
            // Clears what an interrupted copy left behind. A package may be a folder or a single
            // file, so both ways of removing are tried and their results ignored.
            QDir(partial).removeRecursively();
            QFile::remove(partial);
            if (!copyItem(path, partial)
                || ::rename(QFile::encodeName(partial).constData(), QFile::encodeName(dst).constData()) != 0) {
                ADVANCED_LOG("*** failed to copy file %@ to %@\t%@", path, dst, QString());
                QDir(partial).removeRecursively();
                QFile::remove(partial);
            }
            continue;
        }
        // Only the oldest generation has no later number to move to, so it goes to the trash
        // before its place is taken.
        if (g == level && QFileInfo::exists(dst) && !moveFileToTrash(dst))
            ADVANCED_LOG("*** failed to remove backup file %@", dst);
        // A missing source is normal and leaves a gap: after the first save with level 3 only
        // generation 1 exists, and the later saves fill 2 and 3.
        if (QFileInfo::exists(src)
            && ::rename(QFile::encodeName(src).constData(), QFile::encodeName(dst).constData()) != 0)
            ADVANCED_LOG("*** failed to rotate backup file %@ to %@ [%@]", src, dst,
                QString::fromLocal8Bit(strerror(errno)));
    }
}

// One worker thread runs the rotations of every document, one after another in the order of the
// saves: a rotation never runs beside another over the same generations, and nobody waits for it
// on the main thread. Never destroyed: the worker may still be rotating as the program ends.
class RotationWorker {
public:
    static RotationWorker& shared()
    {
        static auto* worker = new RotationWorker;
        return *worker;
    }
    // Queues a job and starts the thread with the first one. The flag is read and set under the
    // lock, so two callers cannot start two threads and break the one-at-a-time order.
    void post(std::function<void()> job)
    {
        std::lock_guard<std::mutex> guard(_lock);
        _jobs.push_back(std::move(job));
        if (!_started) {
            _started = true;
            std::thread([this] { run(); }).detach();
        }
        _wake.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> guard(_lock);
                // The condition is tested before sleeping and after each wake, so a job posted
                // while the thread was busy is not missed and a spurious wake does not reach
                // front() on an empty queue.
                _wake.wait(guard, [this] { return !_jobs.empty(); });
                job = std::move(_jobs.front());
                _jobs.pop_front();
            }
            // Runs with the lock released, so posting does not wait for a rotation in progress. A
            // job must catch its own exceptions: one that escaped here would end the program.
            job();
        }
    }
    std::mutex _lock;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    bool _started = false;
};

// Answers a reference, so the setter below assigns to the very object that later posts copy. No
// lock guards it: set it on the thread that starts the rotations.
std::function<void(const QString&)>& rotationObserver()
{
    static std::function<void(const QString&)> observer;
    return observer;
}

} // namespace

// The observer is called on the worker thread, just before a rotation starts. Each posted job
// carries its own copy, so a change here affects later posts and not jobs already queued.
void OutlinerDocument::setBackgroundRotationObserver(std::function<void(const QString& path)> observer)
{
    rotationObserver() = std::move(observer);
}

// Prefers the document's own copy of the settings when it has one. Otherwise the fallback values
// are registered first, so that the dictionary taken from the user defaults is not missing the
// backup keys.
Ref<Dictionary> OutlinerDocument::copiedDefaults() const
{
    if (_copiedDefaults)
        return _copiedDefaults;
    UserDefaults& defaults = model_defaults::userDefaults();
    registerLifecycleDefaults(defaults);
    return defaults.dictionaryRepresentation();
}

// One tick of the auto-save timer. Ticks that arrive during a save or a rotation on this thread
// are dropped without being counted.
void OutlinerDocument::doAutoSave()
{
    if (_isSavingDocument || _isSavingBackups)
        return;
    // Saving waits while text is being composed. The flag makes the next tick that gets past this
    // point due whatever the interval says.
    if (_lifecycle->hasMarkedText()) {
        _shouldRedoAutoSaving = true;
        return;
    }
    const int interval = int(copiedDefaults()->integerForKey(QStringLiteral("global.autoSaveInterval")));
    ++_autoSavingCounterInMinute;
    // With an interval of 5 the fifth counted tick is due; if nothing was edited by then the count
    // runs on and the tenth is due. Testing interval > 0 first avoids a remainder by zero, and
    // leaves an interval of 0 due only through the redo flag.
    const bool due = (interval > 0 && _autoSavingCounterInMinute % interval == 0) || _shouldRedoAutoSaving;
    if (due && isDocumentEdited() && !isFileLocked()
        && !_document->attributes()->boolForKey(QStringLiteral("document.do_not_autosave"))) {
        // A package opened with parts it could not read is replaced by the user's own save alone:
        // saved over by the timer, what it still held would be gone before the user chose so.
        if (!isUntitled() && !_lostPackageParts.empty())
            ADVANCED_LOG("*** auto-save skipped: %@ was opened damaged and is replaced only by a save of the user's",
                fileName());
        else if (!isUntitled())
            saveDocument(false);
        else
            saveBackupForUnsavedDocument();
        // Also reset when a damaged document was skipped, so the log repeats once per interval and
        // not at each tick.
        _autoSavingCounterInMinute = 0;
    }
    _shouldRedoAutoSaving = false;
}

// Builds the name from the low 32 bits of two addresses, the application object's and this
// document's, each as eight hex digits: an address 0x7f001a2b3c4d gives 1a2b3c4d. The name stays
// the same while the document lives, so each backup replaces the one before and
// removeBackupForUnsavedDocument can find it again.
QString OutlinerDocument::backupPathForUnsavedDocument() const
{
    const QString folder = model_defaults::pathForAutoSave(copiedDefaults());
    if (folder.isEmpty())
        return {};
    const auto low32 = [](const void* p) { return unsigned(quintptr(p) & 0xFFFFFFFFu); };
    return QStringLiteral("%1/%2%3.ziv2")
        .arg(folder)
        .arg(low32(QCoreApplication::instance()), 8, 16, QLatin1Char('0'))
        .arg(low32(this), 8, 16, QLatin1Char('0'));
}

void OutlinerDocument::saveBackupForUnsavedDocument()
{
    if (!isUntitled())
        return;
    const QString path = backupPathForUnsavedDocument();
    if (path.isEmpty())
        return;
    writeBackupPackage(path);
    // The change count stays: the document itself is still unsaved.
    _window->hideProgressionRate();
    _window->hideProgressionMessage();
}

// Writes a complete package to the path without letting the document count as saved. The list of
// modified items and the saved times are set aside, every item is marked so that the wrapper holds
// them all, and both records are then put back, even when no wrapper came out.
bool OutlinerDocument::writeBackupPackage(const QString& path)
{
    const Ref<Dictionary>& attributes = _document->attributes();
    // A backup asks nothing, and an encrypted document is never written in the clear.
    if (isExactlyYes(attributes->objectForKey(kUseEncryptionKey))
        && attributes->stringForKey(kPasswordDigestKey).isEmpty()) {
        ADVANCED_LOG("*** backup skipped: the encrypted document has no password yet: %@", path);
        return false;
    }
    // The backup is a copy: the document's record of what its own package lacks stays.
    Outline& outline = _document->outline();
    // A copy is needed because marking and clearing below change the live list.
    const Ref<Dictionary> keptModified = outline.modifiedItems()->mutableCopy();
    const Value keptSavedTimes = attributes->objectForKey(kSavedTimesKey);
    const bool before = _questionsForbidden;
    _questionsForbidden = true;
    outline.markAllItemsAsModified();
    Ref<FileWrapper> wrapper = fileWrapperOfType(kZivDocumentType, nullptr);
    _questionsForbidden = before;
    outline.clearModifiedItemsList();
    keptModified->forEach([&outline](const QString& idText, const Value& id) {
        outline.modifiedItems()->setObject(id, idText);
    });
    // An absent key is put back as absent, not as a nil value stored under it.
    if (keptSavedTimes.isNil())
        attributes->removeObjectForKey(kSavedTimesKey);
    else
        attributes->setObject(keptSavedTimes, kSavedTimesKey);
    if (!wrapper)
        return false;

    // The package is written and synced in a staging folder first, so the previous backup is
    // touched only once the new one is complete. QTemporaryDir deletes the folder on leaving,
    // together with the old backup moved into it.
    const QFileInfo info(path);
    QTemporaryDir stage(stagingFolderTemplate(path));
    const QString staged = stage.isValid() ? stage.filePath(info.fileName()) : QString();
    bool written = !staged.isEmpty() && wrapper->writeToPath(staged) && syncTree(staged);
    if (written) {
        const QString aside = stage.filePath(QStringLiteral("previous"));
        const bool had = QFileInfo::exists(path);
        // The old backup must step aside because rename cannot replace a folder that is not empty.
        // If the new one then fails to take its place, the old one is renamed back.
        if (had && ::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
            written = false;
        else if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()) != 0) {
            if (had)
                ::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData());
            written = false;
        }
    }
    if (!written)
        ADVANCED_LOG("*** failed to write backup at %@", path);
    return written;
}

// Works out the path from this object's address, so it must run on the same document, in the same
// run of the program, that wrote the backup.
void OutlinerDocument::removeBackupForUnsavedDocument()
{
    const QString path = backupPathForUnsavedDocument();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    const bool removed = QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
    ADVANCED_LOG("Remove backup file: %@ (%d)", path, removed ? 1 : 0);
    if (!removed)
        ADVANCED_LOG("*** OD: rbfud: removeItemAtPath: %@", path);
}

QString OutlinerDocument::numberedBackupPath(const QString& path, int generation) const
{
    const Ref<Dictionary> defaults = copiedDefaults();
    const QFileInfo info(path);
    const QString tag = CMString(info.absolutePath()).mid(24, 8);
    const QString stem = info.completeBaseName();
    QString base;
    const int location = int(defaults->integerForKey(QStringLiteral("global.autoSaveLocation")));
    const QFileInfo chosen(defaults->stringForKey(QStringLiteral("global.autoSaveLocationPath")));
    if (location == 1)
        base = info.absolutePath() + u'/' + stem;
    else if (location == 2 && !chosen.filePath().isEmpty() && chosen.isDir() && chosen.isWritable())
        base = chosen.absoluteFilePath() + u'/' + stem;
    else
        base = autoSaveLibraryFolder() + u'/' + stem;
    return QStringLiteral("%1_%2_%3.%4")
        .arg(base, tag)
        .arg(generation, 2, 10, QLatin1Char('0'))
        .arg(info.suffix());
}

// Rotates on the calling thread and returns when it is done. While it runs, _isSavingBackups makes
// doAutoSave skip its ticks.
void OutlinerDocument::rotateBackupFilesWithPath(const QString& path)
{
    const int level = int(copiedDefaults()->integerForKey(QStringLiteral("global.autoSaveLevel")));
    if (level <= 0)
        return;
    _isSavingBackups = true;
    BackgroundJobs::shared().handleBackgroundJob(true);
    _window->showProgressionMessage();
    _window->showProgressionRate();
    _window->setProgressionRate(0.0);
    _window->setProgressionMessage(
        localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Backing up")));
    QStringList open;
    for (const QString& p : _lifecycle->openDocumentPaths())
        open.append(QFileInfo(p).absoluteFilePath());
    // An exception is caught and logged here so that the lines below still run: the progress
    // display must go, the background job must be closed and the flag must fall, or auto-save
    // would stay off.
    try {
        rotate(
            path, level, open, [this, &path](int g) { return numberedBackupPath(path, g); },
            [this](const QString& message) { _window->setProgressionMessage(message); });
    } catch (const std::exception& e) {
        ADVANCED_LOG(
            "saveToURL: Caught %@: %@", QStringLiteral("std::exception"), QString::fromLocal8Bit(e.what()));
    }
    _window->setProgressionRate(1.0);
    _window->hideProgressionRate();
    _window->hideProgressionMessage();
    BackgroundJobs::shared().handleBackgroundJob(false);
    _isSavingBackups = false;
}

// Takes a snapshot of the package and leaves the rotation to the worker. When no snapshot can be
// made it falls back to rotating at once, so the save still gets its backup.
void OutlinerDocument::rotateBackupFilesInBackground(const QString& path)
{
    const int level = int(copiedDefaults()->integerForKey(QStringLiteral("global.autoSaveLevel")));
    if (level <= 0)
        return;
    // The worker copies the package as this save left it, whatever later saves do meanwhile: a
    // copy sharing its files, taken now, as cheap as listing the package.
    QTemporaryDir stage(stagingFolderTemplate(path, QStringLiteral("rotating")));
    // The staging folder has to outlive this function, since the worker reads from it later. From
    // here on it must be removed by hand: below on failure, or by the job at its end.
    stage.setAutoRemove(false);
    const QString snapshot = stage.isValid() ? stage.filePath(QFileInfo(path).fileName()) : QString();
    if (snapshot.isEmpty() || !linkTree(path, snapshot)) {
        ADVANCED_LOG("*** cannot take the package's files for the backup; backing up now: %@", path);
        if (stage.isValid())
            QDir(stage.path()).removeRecursively();
        rotateBackupFilesWithPath(path);
        return;
    }
    const QString stageFolder = stage.path();
    // Everything the worker needs is taken here, on the main thread: it never touches the
    // document's model or window.
    QStringList open;
    for (const QString& p : _lifecycle->openDocumentPaths())
        open.append(QFileInfo(p).absoluteFilePath());
    // The names come from the real path, not the snapshot's, whose folder would give another tag
    // and perhaps another location. Starting at 0 lets the generation serve directly as the index.
    std::vector<QString> names;
    for (int g = 0; g <= level; ++g)
        names.push_back(numberedBackupPath(path, g));
    // The job holds the state through its own shared pointer, so it can still report the end after
    // the document has gone. Counting before posting makes isSavingBackups answer true at once.
    const std::shared_ptr<RotationState> state = _rotationState;
    {
        std::lock_guard<std::mutex> guard(state->lock);
        ++state->pending;
    }
    BackgroundJobs::shared().handleBackgroundJob(true);
    ADVANCED_LOG("rotate backup files: bigan");
    // The progress display belongs to the main thread: the worker queues its messages there and
    // never waits for them, and a message that arrives after the document has gone is dropped.
    StorageWindow* window = _window;
    std::weak_ptr<bool> alive = _lifeToken;
    const auto onMainThread = [window, alive](std::function<void(StorageWindow&)> step) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [window, alive, step] {
                // The token is tested when the step runs, not when it is queued, since the
                // document may go in between and the window pointer must not be used after that.
                if (!alive.expired())
                    step(*window);
            },
            Qt::QueuedConnection);
    };
    onMainThread([](StorageWindow& w) {
        w.showProgressionMessage();
        w.showProgressionRate();
        w.setProgressionRate(0.0);
    });
    // Everything is captured by value, because this function has returned by the time the job
    // runs.
    RotationWorker::shared().post([path, snapshot, stageFolder, level, open, names, onMainThread, state,
                                      observer = rotationObserver()] {
        if (observer)
            observer(path);
        try {
            rotate(
                snapshot, level, open, [&names](int g) { return names[size_t(g)]; },
                [&onMainThread](const QString& message) {
                    onMainThread([message](StorageWindow& w) { w.setProgressionMessage(message); });
                });
        } catch (const std::exception& e) {
            ADVANCED_LOG("rotate backup files: Caught %@: %@", QStringLiteral("std::exception"),
                QString::fromLocal8Bit(e.what()));
        }
        // Runs after an exception as well, as do the steps below: the snapshot must go, the
        // display must close, and the job count must balance the true passed before posting.
        QDir(stageFolder).removeRecursively();
        onMainThread([](StorageWindow& w) {
            w.setProgressionRate(1.0);
            w.hideProgressionRate();
            w.hideProgressionMessage();
        });
        BackgroundJobs::shared().handleBackgroundJob(false);
        ADVANCED_LOG("rotate backup files: finished");
        // Comes last, so whoever waits for the rotation finds the snapshot already removed.
        std::lock_guard<std::mutex> guard(state->lock);
        --state->pending;
        state->finished.notify_all();
    });
}

// Covers both kinds of rotation, the one on this thread through the flag and the queued ones
// through the count. doAutoSave looks at the flag alone, so a background rotation does not hold it
// up.
bool OutlinerDocument::isSavingBackups() const
{
    if (_isSavingBackups)
        return true;
    std::lock_guard<std::mutex> guard(_rotationState->lock);
    return _rotationState->pending > 0;
}

// Blocks until each rotation posted for this document has ended. It may be called on the main
// thread, because the worker only queues its progress steps there and does not wait for them;
// those steps may still arrive after this returns.
void OutlinerDocument::waitForBackupRotation()
{
    std::unique_lock<std::mutex> guard(_rotationState->lock);
    _rotationState->finished.wait(guard, [this] { return _rotationState->pending == 0; });
}

} // namespace ziv
