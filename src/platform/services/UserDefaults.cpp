/*
 * Keeps preferences in two dictionaries, stored values over registered defaults, and saves the
 * stored ones to an archive file. A change is copied in under the lock, marks the store dirty,
 * queues one write for the event loop and then tells the observers. synchronize does the writing,
 * whether called from the queue, by a caller or by the destructor. The lock covers the
 * dictionaries, flags and observer list, but is released for file writing and for handlers.
 */
#include "platform/services/UserDefaults.h"

#include "platform/files/ApplicationFolders.h"
#include "platform/values/Archiver.h"
#include "platform/services/PlatformLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QSaveFile>

namespace ziv {

namespace {
// Containers and objects are deep-copied on the way in and out, so a caller cannot alter the
// store's contents without the lock; other values are returned as they are.
Value copyOf(const Value& value)
{
    return value.isArray() || value.isDictionary() || value.isObject() ? value.deepCopy() : value;
}
} // namespace

UserDefaults& UserDefaults::standardUserDefaults()
{
    // Destroyed at exit, which writes what is still unwritten.
    static UserDefaults defaults(defaultFilePath());
    return defaults;
}

QString UserDefaults::defaultFilePath()
{
    return configDirectory() + QLatin1Char('/') + bundleIdentifier() + QStringLiteral(".defaults");
}

UserDefaults::UserDefaults(const QString& filePath)
    : _filePath(filePath)
    , _stored(Dictionary::create())
    , _registered(Dictionary::create())
    , _writeContext(std::make_unique<QObject>())
{
    // Queued writes run on the main thread even when the store was first used on a worker.
    if (QCoreApplication* app = QCoreApplication::instance())
        _writeContext->moveToThread(app->thread());
    // Reads without the lock, which holds only because nobody else can reach the object during
    // construction.
    read();
}

UserDefaults::~UserDefaults()
{
    // Goes first, so that a queued write is cancelled before the final one is made here.
    _writeContext.reset();
    synchronize();
}

void UserDefaults::read()
{
    QFile file(_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        platformLog(
            QStringLiteral("*** can't read the defaults file %1: %2").arg(_filePath, file.errorString()));
        return;
    }
    QString error;
    const Value root = unarchiveObjectWithData(file.readAll(), &error);
    if (!root.isDictionary()) {
        platformLog(QStringLiteral("*** damaged defaults file %1 ignored: %2")
                        .arg(_filePath, error.isEmpty() ? QStringLiteral("not a dictionary") : error));
        return;
    }
    _stored = root.toDictionary();
}

void UserDefaults::registerDefaults(const Dictionary& defaults)
{
    // Neither marks the store dirty nor tells observers, since these values are not saved. A key
    // registered again takes the new value.
    std::lock_guard guard(_lock);
    defaults.forEach(
        [this](const QString& key, const Value& value) { _registered->setObject(copyOf(value), key); });
}

Value UserDefaults::objectForKey(const QString& key) const
{
    std::lock_guard guard(_lock);
    // A reference into the dictionary, so the copy must be made while the lock is held. Only nil
    // falls through: a stored false hides a registered true.
    const Value& stored = _stored->objectForKey(key);
    return copyOf(stored.isNil() ? _registered->objectForKey(key) : stored);
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const Value value = objectForKey(key);
    if (value.isString())
        return value.toString();
    if (value.isNumber())
        return value.description();
    return QString();
}

void UserDefaults::setObject(const Value& value, const QString& key)
{
    // Handlers are copied out and called after the lock is released, because the mutex is not
    // recursive and a handler may well read or set a default.
    std::vector<ChangeHandler> observers;
    {
        std::lock_guard guard(_lock);
        _stored->setObject(copyOf(value), key);
        _dirty = true;
        for (const auto& entry : _observers)
            observers.push_back(entry.second);
    }
    scheduleWrite();
    for (const ChangeHandler& handler : observers)
        handler(key);
}

Ref<Dictionary> UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard guard(_lock);
    // Both layers are copied before merging, so the overlay does not write into the registered
    // defaults.
    Ref<Dictionary> all = Value(_registered).deepCopy().toDictionary();
    all->addEntriesFromDictionary(*Value(_stored).deepCopy().toDictionary());
    return all;
}

void UserDefaults::scheduleWrite()
{
    bool queued;
    {
        std::lock_guard guard(_lock);
        // A write already queued will pick up this change too, as it archives the store when it
        // runs.
        if (_writeScheduled)
            return;
        queued = QCoreApplication::instance() != nullptr && _writeContext != nullptr;
        _writeScheduled = queued;
    }
    if (!queued) {
        synchronize(); // no event loop to come back to
        return;
    }
    // Many changes in one event make one write.
    QMetaObject::invokeMethod(
        _writeContext.get(), [this] { synchronize(); }, Qt::QueuedConnection);
}

bool UserDefaults::synchronize()
{
    QByteArray bytes;
    {
        std::lock_guard guard(_lock);
        // Reset before archiving, so a change made while the file is being written can queue
        // another write.
        _writeScheduled = false;
        if (!_dirty)
            return true;
        QString error;
        bytes = archivedDataWithRootObject(Value(_stored), &error);
        if (bytes.isEmpty()) {
            platformLog(QStringLiteral("*** can't archive the defaults: %1").arg(error));
            return false;
        }
        // Cleared under the same lock as the snapshot: a later change sets it again and is not
        // mistaken for saved.
        _dirty = false;
    }
    QDir().mkpath(QFileInfo(_filePath).absolutePath());
    QSaveFile file(_filePath);
    // QSaveFile replaces the target only at commit, so a failure at any of these steps leaves the
    // previous file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        platformLog(
            QStringLiteral("*** can't write the defaults file %1: %2").arg(_filePath, file.errorString()));
        std::lock_guard guard(_lock);
        // The changes are still unsaved; the next synchronize tries again, but none is queued
        // here.
        _dirty = true;
        return false;
    }
    return true;
}

void UserDefaults::addChangeObserver(const void* owner, ChangeHandler handler)
{
    if (!handler)
        return;
    std::lock_guard guard(_lock);
    _observers.emplace_back(owner, std::move(handler));
}

void UserDefaults::removeChangeObserver(const void* owner)
{
    std::lock_guard guard(_lock);
    std::erase_if(_observers, [owner](const auto& entry) { return entry.first == owner; });
}

} // namespace ziv
