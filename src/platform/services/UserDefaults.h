// User defaults: the user's preferences, kept in an archive file in the config folder, over a
// layer of registered defaults that answer for every key the user never set.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "platform/values/Value.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QObject;

namespace ziv {

class UserDefaults {
public:
    // The preferences of the running program, in defaultFilePath().
    static UserDefaults& standardUserDefaults();
    // configDirectory() + "/" + bundleIdentifier() + ".defaults".
    static QString defaultFilePath();

    // Reads the stored values from the file; a missing file is an empty store, a damaged one is
    // logged and ignored (and replaced at the next write).
    explicit UserDefaults(const QString& filePath);
    // Writes what changed since the last write.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const QString& filePath() const { return _filePath; }

    // Adds to the registered defaults (not stored; they answer under the stored values).
    void registerDefaults(const Dictionary& defaults);

    // The stored value, else the registered one, else nil. Arrays and dictionaries come back as
    // copies: changing them changes nothing here until they are set again.
    Value objectForKey(const QString& key) const;
    bool boolForKey(const QString& key) const { return objectForKey(key).toBool(); }
    qint64 integerForKey(const QString& key) const { return objectForKey(key).toInt64(); }
    double doubleForKey(const QString& key) const { return objectForKey(key).toDouble(); }
    float floatForKey(const QString& key) const { return objectForKey(key).toFloat(); }
    // Strings as they are and numbers as their text; a null string for anything else.
    QString stringForKey(const QString& key) const;
    Ref<Array> arrayForKey(const QString& key) const { return objectForKey(key).toArray(); }
    Ref<Dictionary> dictionaryForKey(const QString& key) const { return objectForKey(key).toDictionary(); }

    // Stores a copy of the value (nil removes the key) and schedules the write.
    void setObject(const Value& value, const QString& key);
    void setBool(bool value, const QString& key) { setObject(Value(value), key); }
    void setInteger(qint64 value, const QString& key) { setObject(Value(value), key); }
    void setDouble(double value, const QString& key) { setObject(Value(value), key); }
    void setFloat(float value, const QString& key) { setObject(Value(value), key); }
    void removeObjectForKey(const QString& key) { setObject(Value(), key); }

    // Registered defaults overlaid with the stored values, as a new dictionary.
    Ref<Dictionary> dictionaryRepresentation() const;

    // Writes now when something changed; false (and a log line) when the file cannot be written.
    bool synchronize();

    // Called with the key after every change, on the thread that made it.
    using ChangeHandler = std::function<void(const QString& key)>;
    void addChangeObserver(const void* owner, ChangeHandler handler);
    void removeChangeObserver(const void* owner);

private:
    void read();
    void scheduleWrite();

    const QString _filePath;
    mutable std::mutex _lock;
    Ref<Dictionary> _stored;
    Ref<Dictionary> _registered;
    bool _dirty = false;
    bool _writeScheduled = false;
    std::vector<std::pair<const void*, ChangeHandler>> _observers;
    // Context of the queued write; destroyed with the store, which cancels it.
    std::unique_ptr<QObject> _writeContext;
};

} // namespace ziv
