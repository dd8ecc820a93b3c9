// A shared map from string keys to values that keeps insertion order, so that every walk over
// it is deterministic (the platform's dictionary and mutable dictionary).
#pragma once

#include "platform/values/Value.h"

#include <QHash>
#include <QStringList>
#include <initializer_list>
#include <vector>

namespace ziv {

class Array;

class Dictionary final : public Object {
public:
    struct Entry {
        QString key;
        Value value; // nil marks a removed entry awaiting compaction
    };

    Dictionary() = default;
    Dictionary(std::initializer_list<std::pair<QString, Value>> entries);

    static Ref<Dictionary> create() { return makeRef<Dictionary>(); }
    static Ref<Dictionary> create(std::initializer_list<std::pair<QString, Value>> entries)
    {
        return makeRef<Dictionary>(entries);
    }
    static Ref<Dictionary> dictionaryWithDictionary(const Dictionary& other);

    qsizetype count() const { return _count; }
    // Raised by every change of an entry, so a cache holding this dictionary can tell an edit
    // made in place.
    std::uint64_t changeCount() const { return _changeCount; }
    bool isEmpty() const { return _count == 0; }
    // Nil when the key is absent. A copy of the stored handle: a reference into the dictionary
    // would dangle as soon as another key is stored, and values are cheap handles.
    Value objectForKey(const QString& key) const;
    Value operator[](const QString& key) const { return objectForKey(key); }
    // Hands the stored value (nil when absent) to `read` without copying its handle, for lookups
    // made millions of times; `read` must not change this dictionary, and keeps nothing it got by
    // reference.
    template<class F> decltype(auto) readObjectForKey(const QString& key, F&& read) const
    {
        static const Value nil;
        const qsizetype i = findIndex(key);
        return read(i < 0 ? nil : _entries[size_t(i)].value);
    }
    bool containsKey(const QString& key) const { return findIndex(key) >= 0; }

    // Storing nil removes the key. A new key goes last; an existing key keeps its place.
    void setObject(const Value& value, const QString& key);
    void removeObjectForKey(const QString& key);
    void removeAllObjects();
    void addEntriesFromDictionary(const Dictionary& other);
    // Room for this many entries, so that a dictionary of known size is allocated once.
    void reserve(qsizetype n) { _entries.reserve(size_t(std::max<qsizetype>(n, 0))); }
    // Takes entries as read from an archive: in order, without a lookup per entry; a key that
    // comes again keeps its first place and takes the later value, as setObject would.
    void adoptEntries(std::vector<Entry>&& entries);

    QStringList allKeys() const;
    std::vector<Value> allValues() const;
    Ref<Array> allValuesArray() const;
    // The keys whose value is equal to the given one, in order.
    QStringList allKeysForObject(const Value& value) const;

    // Typed helpers: numbers stored with the width the name says; getters read whatever is
    // stored through its value message (so the string "12" answers 12) and 0/NO when absent.
    void setInteger(int value, const QString& key) { setObject(Value(value), key); }
    void setFloat(float value, const QString& key) { setObject(Value(value), key); }
    void setDouble(double value, const QString& key) { setObject(Value(value), key); }
    void setBool(bool value, const QString& key) { setObject(Value(value), key); }
    int integerForKey(const QString& key) const { return objectForKey(key).toInt(); }
    float floatForKey(const QString& key) const { return objectForKey(key).toFloat(); }
    double doubleForKey(const QString& key) const { return objectForKey(key).toDouble(); }
    bool boolForKey(const QString& key) const { return objectForKey(key).toBool(); }
    QString stringForKey(const QString& key) const { return objectForKey(key).toString(); }
    Ref<Dictionary> dictionaryForKey(const QString& key) const { return objectForKey(key).toDictionary(); }
    Ref<Array> arrayForKey(const QString& key) const;

    // A new dictionary holding the same entries (values shared).
    Ref<Dictionary> mutableCopy() const { return dictionaryWithDictionary(*this); }

    // Visits live entries in insertion order.
    template<class F> void forEach(F&& f) const
    {
        for (const Entry& e : _entries)
            if (!e.value.isNil())
                f(e.key, e.value);
    }

    class const_iterator {
    public:
        const_iterator(const std::vector<Entry>* entries, size_t index)
            : _entries(entries)
            , _index(index)
        {
            skip();
        }
        const Entry& operator*() const { return (*_entries)[_index]; }
        const Entry* operator->() const { return &(*_entries)[_index]; }
        const_iterator& operator++()
        {
            ++_index;
            skip();
            return *this;
        }
        bool operator==(const const_iterator& o) const { return _index == o._index; }

    private:
        void skip()
        {
            while (_index < _entries->size() && (*_entries)[_index].value.isNil())
                ++_index;
        }
        const std::vector<Entry>* _entries;
        size_t _index;
    };
    const_iterator begin() const { return const_iterator(&_entries, 0); }
    const_iterator end() const { return const_iterator(&_entries, _entries.size()); }

    QString className() const override { return QStringLiteral("Dictionary"); }
    Ref<Object> deepCopy(CopyMemo& memo) const override;
    bool isEqual(const Object& other) const override;
    void encode(ArchiveWriter& writer) const override;
    QString description() const override;

private:
    qsizetype findIndex(const QString& key) const;
    void compact();
    void rebuildIndex() const;

    // Small dictionaries (most field dictionaries) are searched linearly; larger ones get a hash
    // index from key to entry position.
    static constexpr size_t IndexThreshold = 12;
    std::vector<Entry> _entries;
    mutable QHash<QString, qsizetype> _index;
    mutable bool _indexed = false;
    qsizetype _count = 0;
    std::uint64_t _changeCount = 0;
};

} // namespace ziv
