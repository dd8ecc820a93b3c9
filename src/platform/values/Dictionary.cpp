#include "platform/values/Dictionary.h"

#include "platform/values/Archiver.h"
#include "platform/values/Array.h"

namespace ziv {

Dictionary::Dictionary(std::initializer_list<std::pair<QString, Value>> entries)
{
    for (const auto& [key, value] : entries)
        setObject(value, key);
}

Ref<Dictionary> Dictionary::dictionaryWithDictionary(const Dictionary& other)
{
    Ref<Dictionary> d = makeRef<Dictionary>();
    d->_entries.reserve(size_t(other._count));
    other.forEach([&](const QString& key, const Value& value) { d->_entries.push_back({key, value}); });
    d->_count = other._count;
    return d;
}

namespace {

// Keys mostly share their text with the program's constants (the archive reader interns them),
// so equal data is found without comparing characters.
inline bool sameKey(const QString& a, const QString& b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || QStringView(a) == QStringView(b));
}

} // namespace

qsizetype Dictionary::findIndex(const QString& key) const
{
    if (_entries.size() < IndexThreshold) {
        for (size_t i = 0; i < _entries.size(); ++i)
            if (sameKey(_entries[i].key, key) && !_entries[i].value.isNil())
                return qsizetype(i);
        return -1;
    }
    if (!_indexed)
        rebuildIndex();
    auto it = _index.constFind(key);
    return it == _index.constEnd() ? -1 : it.value();
}

void Dictionary::rebuildIndex() const
{
    _index.clear();
    _index.reserve(qsizetype(_count));
    for (size_t i = 0; i < _entries.size(); ++i)
        if (!_entries[i].value.isNil())
            _index.insert(_entries[i].key, qsizetype(i));
    _indexed = true;
}

Value Dictionary::objectForKey(const QString& key) const
{
    qsizetype i = findIndex(key);
    return i < 0 ? Value() : _entries[size_t(i)].value;
}

void Dictionary::setObject(const Value& value, const QString& key)
{
    if (value.isNil()) {
        removeObjectForKey(key);
        return;
    }
    ++_changeCount;
    qsizetype i = findIndex(key);
    if (i >= 0) {
        _entries[size_t(i)].value = value;
        return;
    }
    _entries.push_back({key, value});
    ++_count;
    if (_indexed)
        _index.insert(key, qsizetype(_entries.size() - 1));
}

void Dictionary::adoptEntries(std::vector<Entry>&& entries)
{
    if (!_entries.empty()) {
        for (Entry& entry : entries)
            setObject(entry.value, entry.key);
        return;
    }
    _entries = std::move(entries);
    std::erase_if(_entries, [](const Entry& e) { return e.value.isNil(); });
    _count = qsizetype(_entries.size());
    _indexed = false;
    _index.clear();
    if (_entries.size() < 2)
        return;
    // Archives written by us never repeat a key; a damaged or hostile one may.
    bool repeated = false;
    if (_entries.size() < IndexThreshold) {
        for (size_t i = 1; i < _entries.size() && !repeated; ++i)
            for (size_t j = 0; j < i && !repeated; ++j)
                repeated = sameKey(_entries[i].key, _entries[j].key);
    } else {
        // Open addressing over entry positions: no allocation per key for a million keys.
        size_t capacity = 16;
        while (capacity < 2 * _entries.size())
            capacity *= 2;
        std::vector<std::uint32_t> taken(capacity, 0); // position + 1; 0 is empty
        for (size_t i = 0; i < _entries.size() && !repeated; ++i) {
            const QString& key = _entries[i].key;
            for (size_t s = qHash(QStringView(key)) & (capacity - 1);; s = (s + 1) & (capacity - 1)) {
                if (!taken[s]) {
                    taken[s] = std::uint32_t(i + 1);
                    break;
                }
                if (sameKey(_entries[taken[s] - 1].key, key)) {
                    repeated = true;
                    break;
                }
            }
        }
    }
    if (!repeated)
        return;
    std::vector<Entry> all = std::move(_entries);
    _entries.clear();
    _count = 0;
    for (Entry& entry : all)
        setObject(entry.value, entry.key);
}

void Dictionary::removeObjectForKey(const QString& key)
{
    qsizetype i = findIndex(key);
    if (i < 0)
        return;
    ++_changeCount;
    // Leave a hole so other positions stay valid; compact once holes outnumber entries.
    _entries[size_t(i)].value = Value();
    --_count;
    if (_indexed)
        _index.remove(key);
    if (size_t(_count) * 2 < _entries.size())
        compact();
}

void Dictionary::compact()
{
    std::erase_if(_entries, [](const Entry& e) { return e.value.isNil(); });
    _indexed = false;
    _index.clear();
}

void Dictionary::removeAllObjects()
{
    ++_changeCount;
    _entries.clear();
    _index.clear();
    _indexed = false;
    _count = 0;
}

void Dictionary::addEntriesFromDictionary(const Dictionary& other)
{
    if (&other == this)
        return;
    if (_entries.empty())
        _entries.reserve(size_t(other._count));
    if (!_indexed && _entries.size() >= IndexThreshold && other._count >= 1
        && size_t(other._count) * 8 < _entries.size()) {
        // A few entries over many (a differential item file over the full one): one sweep with a
        // table of the few costs less than an index of the many, which nothing else may need.
        std::vector<const Entry*> given;
        given.reserve(size_t(other._count));
        for (const Entry& entry : other._entries)
            if (!entry.value.isNil())
                given.push_back(&entry);
        size_t capacity = 16;
        while (capacity < 2 * given.size())
            capacity *= 2;
        std::vector<std::uint32_t> table(capacity, 0); // position in given + 1; 0 is empty
        for (size_t i = 0; i < given.size(); ++i)
            for (size_t t = qHash(QStringView(given[i]->key)) & (capacity - 1);; t = (t + 1) & (capacity - 1))
                if (!table[t]) {
                    table[t] = std::uint32_t(i + 1);
                    break;
                }
        std::vector<bool> placed(given.size(), false);
        for (Entry& entry : _entries) {
            if (entry.value.isNil())
                continue;
            for (size_t t = qHash(QStringView(entry.key)) & (capacity - 1); table[t]; t = (t + 1) & (capacity - 1))
                if (sameKey(given[table[t] - 1]->key, entry.key)) {
                    entry.value = given[table[t] - 1]->value;
                    placed[table[t] - 1] = true;
                    break;
                }
        }
        for (size_t i = 0; i < given.size(); ++i)
            if (!placed[i]) {
                _entries.push_back(*given[i]);
                ++_count;
            }
        return;
    }
    other.forEach([&](const QString& key, const Value& value) { setObject(value, key); });
}

QStringList Dictionary::allKeys() const
{
    QStringList keys;
    keys.reserve(_count);
    forEach([&](const QString& key, const Value&) { keys.append(key); });
    return keys;
}

std::vector<Value> Dictionary::allValues() const
{
    std::vector<Value> values;
    values.reserve(size_t(_count));
    forEach([&](const QString&, const Value& value) { values.push_back(value); });
    return values;
}

Ref<Array> Dictionary::allValuesArray() const
{
    return makeRef<Array>(allValues());
}

QStringList Dictionary::allKeysForObject(const Value& value) const
{
    QStringList keys;
    forEach([&](const QString& key, const Value& v) {
        if (v == value)
            keys.append(key);
    });
    return keys;
}

Ref<Array> Dictionary::arrayForKey(const QString& key) const
{
    return objectForKey(key).toArray();
}

Ref<Object> Dictionary::deepCopy(CopyMemo& memo) const
{
    Ref<Dictionary> copy = makeRef<Dictionary>();
    memo.remember(this, copy.get());
    copy->_entries.reserve(size_t(_count));
    forEach([&](const QString& key, const Value& value) {
        copy->_entries.push_back({key, value.deepCopy(memo)});
    });
    copy->_count = _count;
    return copy;
}

bool Dictionary::isEqual(const Object& other) const
{
    auto* o = dynamic_cast<const Dictionary*>(&other);
    if (!o || o->_count != _count)
        return false;
    bool equal = true;
    forEach([&](const QString& key, const Value& value) {
        if (!equal)
            return;
        const qsizetype i = o->findIndex(key);
        equal = i >= 0 && o->_entries[size_t(i)].value == value;
    });
    return equal;
}

void Dictionary::encode(ArchiveWriter&) const
{
    // Written by the archiver itself, which needs the entries in its own framing.
}

QString Dictionary::description() const
{
    QStringList parts;
    forEach([&](const QString& key, const Value& value) {
        parts << key + QStringLiteral(" = ") + value.description();
    });
    return QStringLiteral("{") + parts.join(QStringLiteral("; ")) + QStringLiteral("}");
}

} // namespace ziv
