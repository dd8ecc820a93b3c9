/*
 * Holds an ordered list of values in one vector and gives bounds-checked access to it. Reads
 * outside the range answer a shared nil, and single-element writes outside it change nothing.
 * Adding, inserting and replacing also ignore nil, so a caller sees no error and must compare
 * counts to notice. Searches and removals come in pairs, one by equality and one by identity.
 */
#include "platform/values/Array.h"

#include "platform/values/Archiver.h"

namespace ziv {

namespace {
const Value& nilValue()
{
    // Static because objectAtIndex returns a reference, which must outlive the call.
    static const Value nil;
    return nil;
}
} // namespace

const Value& Array::objectAtIndex(qsizetype index) const
{
    if (index < 0 || index >= count())
        return nilValue();
    return _items[size_t(index)];
}

qsizetype Array::indexOfObject(const Value& value) const
{
    for (size_t i = 0; i < _items.size(); ++i)
        if (_items[i] == value)
            return qsizetype(i);
    return Range::NotFound;
}

qsizetype Array::indexOfObjectIdenticalTo(const Value& value) const
{
    for (size_t i = 0; i < _items.size(); ++i)
        if (_items[i].isIdenticalTo(value))
            return qsizetype(i);
    return Range::NotFound;
}

void Array::addObject(const Value& value)
{
    if (!value.isNil())
        _items.push_back(value);
}

void Array::addObjectsFromArray(const Array& other)
{
    if (&other == this) {
        // Inserting a vector's own range into itself is undefined, as growth may move the elements
        // being read; hence the copy.
        std::vector<Value> copy = _items;
        _items.insert(_items.end(), copy.begin(), copy.end());
        return;
    }
    _items.insert(_items.end(), other._items.begin(), other._items.end());
}

void Array::insertObject(const Value& value, qsizetype index)
{
    // An index equal to count() is allowed and appends.
    if (value.isNil() || index < 0 || index > count())
        return;
    _items.insert(_items.begin() + index, value);
}

void Array::replaceObjectAtIndex(qsizetype index, const Value& value)
{
    if (value.isNil() || index < 0 || index >= count())
        return;
    _items[size_t(index)] = value;
}

void Array::removeObjectAtIndex(qsizetype index)
{
    if (index < 0 || index >= count())
        return;
    _items.erase(_items.begin() + index);
}

void Array::removeLastObject()
{
    if (!_items.empty())
        _items.pop_back();
}

void Array::removeObject(const Value& value)
{
    // Erasing shifts elements, which would change a reference into the array midway. Every match
    // goes: removing a from (a, b, a) leaves (b).
    Value keep = value; // the value may live in this array
    std::erase_if(_items, [&](const Value& v) { return v == keep; });
}

void Array::removeObjectIdenticalTo(const Value& value)
{
    Value keep = value;
    std::erase_if(_items, [&](const Value& v) { return v.isIdenticalTo(keep); });
}

void Array::exchangeObjectAtIndex(qsizetype a, qsizetype b)
{
    if (a < 0 || b < 0 || a >= count() || b >= count())
        return;
    std::swap(_items[size_t(a)], _items[size_t(b)]);
}

Ref<Object> Array::deepCopy(CopyMemo& memo) const
{
    Ref<Array> copy = makeRef<Array>();
    // Remembered before the elements are copied, so that an element leading back here can find
    // this copy.
    memo.remember(this, copy.get());
    copy->_items.reserve(_items.size());
    for (const Value& v : _items)
        copy->_items.push_back(v.deepCopy(memo));
    return copy;
}

bool Array::isEqual(const Object& other) const
{
    auto* o = dynamic_cast<const Array*>(&other);
    if (!o || o->_items.size() != _items.size())
        return false;
    // Order counts: (1, 2) differs from (2, 1).
    for (size_t i = 0; i < _items.size(); ++i)
        if (!(_items[i] == o->_items[i]))
            return false;
    return true;
}

void Array::encode(ArchiveWriter&) const
{
    // Written by the archiver itself, which needs the elements in its own framing.
}

QString Array::description() const
{
    QStringList parts;
    for (const Value& v : _items)
        parts << v.description();
    return QStringLiteral("(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
}

} // namespace ziv
