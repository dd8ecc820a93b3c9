#include "platform/values/Dictionary.h"

#include "platform/values/Archiver.h"
#include "platform/values/Array.h"

namespace ziv {

namespace {
const Value& nilValue()
{
    static const Value nil;
    return nil;
}
} // namespace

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

qsizetype Dictionary::findIndex(const QString& key) const
{
    if (_entries.size() < IndexThreshold) {
        for (size_t i = 0; i < _entries.size(); ++i)
            if (!_entries[i].value.isNil() && _entries[i].key == key)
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

const Value& Dictionary::objectForKey(const QString& key) const
{
    qsizetype i = findIndex(key);
    return i < 0 ? nilValue() : _entries[size_t(i)].value;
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
        if (equal && !(o->objectForKey(key) == value))
            equal = false;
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
