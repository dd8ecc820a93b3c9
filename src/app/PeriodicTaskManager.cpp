/*
 * Runs the program's recurring work from one counter of beats. The timer calls beatHeart, which
 * picks the foreground tasks of doBeatHeart or, in the background, the placing of previews;
 * periodic tasks run when the counter divides by their period. Preferences come from the snapshot
 * in the defaults object and outside work from hooks, where an unset one is skipped or has a
 * default. Two flags keep a beat or a poll from being started again by a task that lets events
 * run.
 */
#include "app/PeriodicTaskManager.h"

#include "app/ApplicationDefaults.h"
#include "document/PackageFormat.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Files.h"
#include "toolbox/NotificationBus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <exception>
#include <typeinfo>

namespace ziv {

namespace {

PeriodicTaskManager::Hooks& sharedHooks()
{
    static PeriodicTaskManager::Hooks hooks;
    return hooks;
}

QDateTime modificationDateOf(const QString& path)
{
    return QFileInfo(path).lastModified();
}

bool pathExists(const QString& path)
{
    return QFileInfo::exists(path);
}

} // namespace

// The hooks are copied at the first call, so setSharedHooks has an effect only before it. The
// manager is never deleted.
PeriodicTaskManager* PeriodicTaskManager::sharedInstance()
{
    static PeriodicTaskManager* manager
        = new PeriodicTaskManager(*ApplicationDefaults::sharedInstance(), sharedHooks(), true);
    return manager;
}

void PeriodicTaskManager::setSharedHooks(Hooks hooks)
{
    sharedHooks() = std::move(hooks);
}

PeriodicTaskManager::PeriodicTaskManager(ApplicationDefaults& defaults, Hooks hooks, bool startTimer)
    : _defaults(defaults)
    , _hooks(std::move(hooks))
{
    // Starting from today keeps the first check from announcing a change of day.
    _previousDayOfMonth = now().date().day();
    if (startTimer) {
        _heartBeatTimer.setInterval(1000);
        QObject::connect(&_heartBeatTimer, &QTimer::timeout, [this] { beatHeart(); });
        _heartBeatTimer.start();
    }
}

PeriodicTaskManager::~PeriodicTaskManager()
{
    _heartBeatTimer.stop();
}

QDateTime PeriodicTaskManager::now() const
{
    return _hooks.now ? _hooks.now() : QDateTime::currentDateTime();
}

std::int64_t PeriodicTaskManager::updateCheckInterval(std::int64_t frequency)
{
    if (frequency == 0)
        return 86400;
    if (frequency == 2)
        return 2678400;
    return 604800;
}

void PeriodicTaskManager::beatHeart()
{
    // A beat that arrives during another is dropped before it is counted.
    if (_isDoingTask)
        return;
    _isDoingTask = true;
    ++_ticks;
    const bool active = _hooks.isApplicationActive
        ? _hooks.isApplicationActive()
        : QGuiApplication::applicationState() == Qt::ApplicationActive;
    // An exception ends the remaining tasks of this beat; caught here, it lets the flag below be
    // reset, without which no later beat would run.
    try {
        if (active)
            doBeatHeart();
        else if (_ticks % 30 == 0)
            embedFullQuickLookPreviews();
    } catch (const std::exception& exception) {
        ADVANCED_LOG("*** beatHeart: Caught %@: %@", QString::fromLatin1(typeid(exception).name()),
            QString::fromLocal8Bit(exception.what()));
    }
    _isDoingTask = false;
}

// Background beats advance the counter too, and multiples that fall there are not made up: if beat
// 3600 comes in the background, the update check waits for beat 7200.
void PeriodicTaskManager::doBeatHeart()
{
    const QDateTime current = now();
    if (_ticks % 60 == 0) {
        const int day = current.date().day();
        if (day != _previousDayOfMonth) {
            _previousDayOfMonth = day;
            postNotificationNameOnMainThread(ZiVDayChangeNotification, Value());
        }
    }
    if (_hooks.processQueuedJobs)
        _hooks.processQueuedJobs();
    // pollPaths can also be called directly; the flag keeps a beat inside one of its callbacks
    // from polling again.
    if (_ticks % 30 == 0 && !_isPollingPathes && !_polledPathInfo.empty())
        pollPaths();
    const Ref<Dictionary>& preferences = _defaults.copiedDefaults();
    if (_ticks % 60 == 0 && preferences->boolForKey(QStringLiteral("global.isAutoSave")) && _hooks.doAutoSave)
        _hooks.doAutoSave();
    if (_ticks % 3600 == 0 && preferences->boolForKey(QStringLiteral("global.checkUpdate")))
        checkUpdateWhenDue(current);
}

void PeriodicTaskManager::embedFullQuickLookPreviews()
{
    const QString cache = directoryForQuickLookFullPreviewCache();
    if (cache.isEmpty())
        return;
    ADVANCED_LOG("### updating QuickLook previews: %@", cache);
    QDir folder(cache);
    if (!folder.exists()) {
        ADVANCED_LOG("*** error while getting full QuickLook previews [%d] %@", 2, cache);
        return;
    }
    const QStringList open = _hooks.openDocumentPaths ? _hooks.openDocumentPaths() : QStringList();
    auto removeFile = [](const QString& path) {
        QFile file(path);
        if (file.remove())
            ADVANCED_LOG("### removed the previous QuickLook preview: %@", QFileInfo(path).fileName());
        else
            ADVANCED_LOG("*** failed to remove a previous QuickLook preview: [%d] %@", int(file.error()),
                file.errorString());
    };
    // entryList is a finished list, so removing and renaming files in the loop does not disturb
    // it.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (QFileInfo(name).suffix() != QLatin1String("pdf"))
            continue;
        const QString cached = folder.filePath(name);
        // The cached file carries the path of its document in an extra attribute; without a string
        // there it is left alone.
        const Value owner = getPropertyListInExtraAttributeWithPath(cached);
        if (owner.type() != Value::Type::String)
            continue;
        const QString ownerPath = owner.toString();
        // An open document's preview is placed once the document is closed.
        if (open.contains(ownerPath))
            continue;
        const QFileInfo ownerInfo(ownerPath);
        if (!ownerInfo.exists()) {
            removeFile(cached);
            continue;
        }
        // Only a package that can be written takes the preview; anything else leaves it cached.
        if (!ownerInfo.isDir() || !ownerInfo.isWritable())
            continue;
        const QString target = QDir(ownerPath).filePath(kFullPreviewFileName);
        // QFile::rename refuses an existing target, so the old preview must go first. One that is
        // not writable stays, the rename fails, and the new preview remains cached for the next
        // run.
        if (const QFileInfo previous(target); previous.exists() && previous.isWritable())
            removeFile(target);
        if (QFile file(cached); !file.rename(target)) {
            ADVANCED_LOG("*** failed to update full QuickLook preview: [%d] %@", int(file.error()), file.errorString());
        }
    }
}

void PeriodicTaskManager::checkUpdateWhenDue(const QDateTime& current)
{
    const Value next = _defaults.copiedDefaults()->objectForKey(kNextDateToCheckForUpdateKey);
    // Without a stored date no check is started and none is scheduled.
    if (next.isNil())
        return;
    if (!(current > next.toDateTime()))
        return;
    // The next date goes to the user defaults when a check starts, and only then: kept in the
    // snapshot alone it was lost at the next refresh, and moved ahead every hour it was never due.
    const std::int64_t frequency
        = _defaults.copiedDefaults()->integerForKey(QStringLiteral("global.updateCheckingFrequency"));
    // The date is written before the check starts, so a check that fails is not repeated at the
    // next hourly beat: with a frequency of 1 the next is due 604800 seconds, seven days, from
    // now.
    _defaults.defaults().setObject(
        Value::date(current.addSecs(updateCheckInterval(frequency))), kNextDateToCheckForUpdateKey);
    _defaults.defaults().synchronize();
    if (_hooks.checkForUpdate)
        _hooks.checkForUpdate();
}

void PeriodicTaskManager::setPolledPath(
    const QString& path, const void* owner, std::function<void()> callback)
{
    if (path.isEmpty() || !callback || !pathExists(path))
        return;
    QDateTime date = modificationDateOf(path);
    if (!date.isValid()) {
        ADVANCED_LOG("*** PTM: spp: attributesOfItemAtPath: %@", path);
        date = QDateTime::currentDateTime();
    }
    // A path registered twice is called back twice, even for the same owner.
    _polledPathInfo.push_back(WatchRecord {path, owner, std::move(callback), date});
}

void PeriodicTaskManager::removePolledPaths(const void* owner)
{
    std::erase_if(_polledPathInfo, [owner](const WatchRecord& record) { return record.owner == owner; });
}

void PeriodicTaskManager::pollPaths()
{
    _isPollingPathes = true;
    // By index: a callback may add or remove registrations.
    for (size_t i = 0; i < _polledPathInfo.size(); ++i) {
        const QString path = _polledPathInfo[i].path;
        if (!pathExists(path))
            continue; // keeps its old date until it is back
        const QDateTime date = modificationDateOf(path);
        if (!date.isValid()) {
            ADVANCED_LOG("*** PTM: pp: attributesOfItemAtPath: %@", path);
            continue;
        }
        if (date == _polledPathInfo[i].modificationDate)
            continue;
        // The date is stored before the call, because the callback may change the list and index i
        // may then name another record. A change made by the callback itself is noticed at the
        // next poll.
        _polledPathInfo[i].modificationDate = date;
        // A copy, since removePolledPaths inside the callback would destroy the function while it
        // runs.
        const std::function<void()> callback = _polledPathInfo[i].callback;
        callback();
    }
    _isPollingPathes = false;
}

} // namespace ziv
