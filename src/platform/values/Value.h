// Property-list values: the data every subsystem shares, stores and archives.
//
// A Value is either a leaf kept by value (numbers, strings, data, dates, geometry) or a handle to
// a shared Object (arrays, dictionaries and the richer kinds such as attributed strings): copying
// a Value that holds a handle makes a second holder of the same object. `deepCopy()` copies
// everything reachable, keeping the sharing inside the copied graph.
#pragma once

#include "platform/values/Object.h"

#include <QByteArray>
#include <QDateTime>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <limits>

namespace ziv {

class Array;
class Dictionary;

// A run of UTF-16 units or of indexes; `NotFound` marks a missing location.
struct Range {
    static constexpr qsizetype NotFound = std::numeric_limits<qint64>::max();
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    bool contains(qsizetype index) const { return index >= location && index < end(); }
    bool operator==(const Range&) const = default;
};

// Width and signedness of a number as it was made; archived with the number.
enum class NumberKind : std::uint8_t {
    Int8,
    Int16,
    Int32,
    Int64,
    UInt8,
    UInt16,
    UInt32,
    UInt64,
    Float,
    Double
};

class Value {
public:
    enum class Type : std::uint8_t {
        Nil, // no value at all: what a lookup of a missing key answers
        Null, // the null object, a placeholder that is a value
        Bool,
        Integer,
        Real,
        Decimal, // exact decimal number kept as its canonical text
        String,
        Data,
        Date, // seconds since 1970-01-01 UTC
        Point,
        Size,
        Range,
        Rect,
        Pointer, // a non-owning reference to an outside object; compared by identity, never archived
        Array,
        Dictionary,
        Object, // any other shared kind: attributed string, font, colour, file wrapper, ...
    };

    Value() noexcept
        : _type(Type::Nil)
        , _kind(NumberKind::Int64)
    {
        _u.i = 0;
    }
    Value(bool b) noexcept
        : _type(Type::Bool)
        , _kind(NumberKind::Int8)
    {
        _u.b = b;
    }
    Value(int v) noexcept
        : Value(std::int64_t(v), NumberKind::Int32)
    {
    }
    Value(unsigned v) noexcept
        : Value(std::uint64_t(v), NumberKind::UInt32)
    {
    }
    Value(long v) noexcept
        : Value(std::int64_t(v), NumberKind::Int64)
    {
    }
    Value(long long v) noexcept
        : Value(std::int64_t(v), NumberKind::Int64)
    {
    }
    Value(unsigned long v) noexcept
        : Value(std::uint64_t(v), NumberKind::UInt64)
    {
    }
    Value(unsigned long long v) noexcept
        : Value(std::uint64_t(v), NumberKind::UInt64)
    {
    }
    Value(double v) noexcept
        : _type(Type::Real)
        , _kind(NumberKind::Double)
    {
        _u.d = v;
    }
    Value(float v) noexcept
        : _type(Type::Real)
        , _kind(NumberKind::Float)
    {
        _u.d = v;
    }
    Value(const QString& s);
    Value(QString&& s) noexcept;
    Value(const char* utf8)
        : Value(QString::fromUtf8(utf8))
    {
    }
    Value(const Ref<Array>& array);
    Value(const Ref<Dictionary>& dictionary);
    template<class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
    Value(const Ref<T>& object)
        : Value(Ref<Object>(object))
    {
    }
    Value(const Ref<Object>& object);

    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value();

    static Value null();
    static Value integer(std::int64_t v, NumberKind kind);
    static Value unsignedInteger(std::uint64_t v, NumberKind kind = NumberKind::UInt64);
    // Decimal text such as "-12.50"; answers nil for text that is not a decimal number.
    static Value decimal(const QString& text);
    static Value decimal(double v);
    static Value data(const QByteArray& bytes);
    static Value date(double secondsSince1970);
    static Value date(const QDateTime& dateTime);
    static Value point(QPointF p);
    static Value size(QSizeF s);
    static Value range(Range r);
    static Value rect(const QRectF& r);
    static Value pointer(const void* p);

    Type type() const { return _type; }
    NumberKind numberKind() const { return _kind; }
    bool isNil() const { return _type == Type::Nil; }
    bool isNull() const { return _type == Type::Null; }
    // Bool, Integer, Real or Decimal: the kinds that answer a numeric value of their own.
    bool isNumber() const;
    bool isString() const { return _type == Type::String; }
    bool isArray() const { return _type == Type::Array; }
    bool isDictionary() const { return _type == Type::Dictionary; }
    bool isObject() const { return _type == Type::Object; }
    explicit operator bool() const { return _type != Type::Nil; }

    // Numeric readings follow the platform's value messages: numbers convert, strings are read
    // from their leading number ("12abc" is 12), anything else is 0.
    bool toBool() const;
    int toInt() const;
    std::int64_t toInt64() const;
    std::uint64_t toUInt64() const;
    double toDouble() const;
    float toFloat() const { return float(toDouble()); }

    // The string of a String value; an empty string for every other kind. On a temporary value
    // (what a lookup answers) these answer copies, so a reference to the text cannot outlive it.
    const QString& toString() const&;
    QString toString() const&& { return toString(); }
    // Decimal canonical text, for Decimal values; an empty string otherwise.
    const QString& decimalText() const&;
    QString decimalText() const&& { return decimalText(); }
    const QByteArray& toData() const&;
    QByteArray toData() const&& { return toData(); }
    double toDateSeconds() const;
    QDateTime toDateTime() const;
    QPointF toPoint() const;
    QSizeF toSize() const;
    Range toRange() const;
    QRectF toRect() const;
    const void* toPointer() const;

    Ref<Array> toArray() const;
    Ref<Dictionary> toDictionary() const;
    Ref<Object> toObject() const;
    // The held object without taking a reference (null for leaves); for hot loops that only look.
    const Object* toObjectPointer() const
    {
        return _type == Type::Array || _type == Type::Dictionary || _type == Type::Object || _type == Type::Rect
            ? _u.obj
            : nullptr;
    }
    template<class T> Ref<T> as() const
    {
        if (_type == Type::Array || _type == Type::Dictionary || _type == Type::Object)
            return Ref<T>(dynamic_cast<T*>(_u.obj));
        return {};
    }

    // Deep equality; numbers compare by numeric value across kinds, as the platform did.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }
    // The same object (handles, shared strings and data) or the same scalar.
    bool isIdenticalTo(const Value& other) const;

    // A copy that shares no mutable object with this value; shared sub-objects stay shared
    // among themselves in the copy.
    Value deepCopy() const;
    Value deepCopy(CopyMemo& memo) const;

    // A readable form for logs ("%@").
    QString description() const;

    // Strings, data and pairs of numbers live in a small shared box, so that a value takes two
    // words: an outline holds millions of values.
    struct LeafBox;

private:
    Value(std::int64_t v, NumberKind kind) noexcept
        : _type(Type::Integer)
        , _kind(kind)
    {
        _u.i = v;
    }
    void destroy() noexcept;
    void copyFrom(const Value& other);
    void moveFrom(Value& other) noexcept;
    Object* handle() const { return _u.obj; }
    void setHandle(Type type, Object* object);
    static bool isBoxedType(Type type)
    {
        return type == Type::String || type == Type::Decimal || type == Type::Data || type == Type::Point
            || type == Type::Size || type == Type::Range;
    }
    const QString& boxedString() const;
    const QByteArray& boxedData() const;
    const double* boxedPair() const;
    void setBox(Type type, LeafBox* box);

    Type _type;
    NumberKind _kind;
    union U {
        bool b;
        std::int64_t i;
        std::uint64_t u;
        double d;
        const void* ptr;
        Object* obj; // retained
        LeafBox* box; // retained
    } _u;
};

static_assert(sizeof(Value) == 16, "a value is two words");

// Ranges of text, made the way the platform spelled them.
inline Range MakeRange(qsizetype location, qsizetype length)
{
    return Range {location, length};
}

} // namespace ziv
