// A shared, ordered list of values (the platform's array and mutable array).
#pragma once

#include "platform/values/Value.h"

#include <initializer_list>
#include <vector>

namespace ziv {

class Array final : public Object {
public:
    Array() = default;
    Array(std::initializer_list<Value> values)
        : _items(values)
    {
    }
    explicit Array(std::vector<Value> values)
        : _items(std::move(values))
    {
    }

    static Ref<Array> create() { return makeRef<Array>(); }
    static Ref<Array> create(std::initializer_list<Value> values) { return makeRef<Array>(values); }
    static Ref<Array> arrayWithArray(const Array& other) { return makeRef<Array>(other._items); }

    qsizetype count() const { return qsizetype(_items.size()); }
    bool isEmpty() const { return _items.empty(); }
    // Out-of-range indexes answer nil instead of failing.
    const Value& objectAtIndex(qsizetype index) const;
    const Value& operator[](qsizetype index) const { return objectAtIndex(index); }
    const Value& firstObject() const { return objectAtIndex(0); }
    const Value& lastObject() const { return objectAtIndex(count() - 1); }

    // Index of the first equal element, or Range::NotFound.
    qsizetype indexOfObject(const Value& value) const;
    qsizetype indexOfObjectIdenticalTo(const Value& value) const;
    bool containsObject(const Value& value) const { return indexOfObject(value) != Range::NotFound; }

    // A nil value is not stored: the platform refused it, and a hole would break every walk.
    void addObject(const Value& value);
    void addObjectsFromArray(const Array& other);
    void insertObject(const Value& value, qsizetype index);
    void replaceObjectAtIndex(qsizetype index, const Value& value);
    void removeObjectAtIndex(qsizetype index);
    void removeLastObject();
    void removeObject(const Value& value);
    void removeObjectIdenticalTo(const Value& value);
    void removeAllObjects() { _items.clear(); }
    void exchangeObjectAtIndex(qsizetype a, qsizetype b);
    void reserve(qsizetype n) { _items.reserve(size_t(n)); }

    // A new array holding the same elements (elements shared).
    Ref<Array> mutableCopy() const { return arrayWithArray(*this); }

    std::vector<Value>::const_iterator begin() const { return _items.begin(); }
    std::vector<Value>::const_iterator end() const { return _items.end(); }
    const std::vector<Value>& items() const { return _items; }

    QString className() const override { return QStringLiteral("Array"); }
    Ref<Object> deepCopy(CopyMemo& memo) const override;
    bool isEqual(const Object& other) const override;
    void encode(ArchiveWriter& writer) const override;
    QString description() const override;

private:
    friend class ArchiveReader;
    std::vector<Value> _items;
};

} // namespace ziv
