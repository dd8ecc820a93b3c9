/*
 * Keeps a property-list value in two words and handles its passing between holders. Numbers, dates
 * and pointers sit inline in `_u`; texts, data and pairs of numbers sit in counted boxes; arrays,
 * dictionaries, rectangles and other objects are retained handles. `_type` says which member of
 * the union is live, so copyFrom, moveFrom and destroy go by it to count holders. The public
 * readers check it before they touch the union, and answer an empty or zero value for a type they
 * do not read. A box does not change once a value holds it, which lets copies, deep ones too,
 * share it.
 */
#include "platform/values/Value.h"

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QTimeZone>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <typeinfo>

namespace ziv {

// The address, in hexadecimal without a prefix, tells two objects of one class apart in a log.
QString Object::description() const
{
    return QStringLiteral("<%1 %2>").arg(className()).arg(quintptr(this), 0, 16);
}

namespace {

// Rectangles do not fit the value's inline storage; they live in a small immutable box.
class RectBox final : public Object {
public:
    explicit RectBox(const QRectF& r)
        : rect(r)
    {
        // deepCopy answers this very box and copies of a value retain it, so a change made through
        // one holder would show in the others.
        setMutable(false);
    }
    QString className() const override { return QStringLiteral("Rect"); }
    Ref<Object> deepCopy(CopyMemo&) const override { return Ref<Object>(const_cast<RectBox*>(this)); }
    bool isEqual(const Object& other) const override
    {
        auto* o = dynamic_cast<const RectBox*>(&other);
        return o && o->rect == rect;
    }
    void encode(ArchiveWriter&) const override { }
    const QRectF rect;
};

} // namespace

// Boxes are immutable once made and shared by every copy of the value; the type of the value
// says which kind of box it holds.
struct Value::LeafBox {
    // A box is born with one holder, the value setBox gives it to. There is no virtual destructor,
    // so destroy must cast to the derived box before deleting.
    std::atomic<int> refs {1};
};

namespace {

// Holds the text of String and Decimal values alike; the value's type tells them apart.
struct StringBox final : Value::LeafBox {
    explicit StringBox(QString text)
        : s(std::move(text))
    {
    }
    const QString s;
};

struct DataBox final : Value::LeafBox {
    explicit DataBox(QByteArray data)
        : bytes(std::move(data))
    {
    }
    const QByteArray bytes;
};

// Two doubles for a point or a size. A range puts two integers in the same bytes, so `pair` holds
// readable doubles only for the first two.
struct PairBox final : Value::LeafBox {
    PairBox(double a, double b)
        : pair {a, b}
    {
    }
    double pair[2];
};

// The readers answer by reference, so the empty text given for another type has to outlive the
// call, as a function static does.
const QString& emptyString()
{
    static const QString s;
    return s;
}

const QByteArray& emptyData()
{
    static const QByteArray d;
    return d;
}

// Together with isBoxedType this sorts the types into retained objects, counted boxes and plain
// inline values. No type may be in both lists, and a handle type left out here would be copied
// without a retain and never released. toObjectPointer in the header repeats these four types.
bool isHandleType(Value::Type t)
{
    return t == Value::Type::Array || t == Value::Type::Dictionary || t == Value::Type::Object
        || t == Value::Type::Rect;
}

// The platform's reading of a number from text: leading blanks, an optional sign, digits, and for
// reals a fraction and exponent; whatever follows is ignored, and no number reads as 0.
double leadingDouble(const QString& s)
{
    // `latin` must stay alive while `p` and `end` are in use, since both point into its buffer.
    QByteArray latin = s.trimmed().toLatin1();
    const char* p = latin.constData();
    char* end = nullptr;
    double d = std::strtod(p, &end);
    // `end` still at the start means that no number was read. An overflow such as "1e999" comes
    // back from strtod as infinity and answers 0 as well.
    if (end == p || !std::isfinite(d))
        return 0;
    return d;
}

// Stops at the first character that is not a digit, so "12.9" reads as 12. Beyond the 64-bit range
// strtoll answers the nearest limit, which is passed on.
std::int64_t leadingInteger(const QString& s)
{
    QByteArray latin = s.trimmed().toLatin1();
    const char* p = latin.constData();
    char* end = nullptr;
    long long v = std::strtoll(p, &end, 10);
    if (end == p)
        return 0;
    return v;
}

// Canonical decimal text: optional "-", digits without leading zeros, and a fraction without
// trailing zeros; nil for anything else.
QString canonicalDecimal(const QString& text)
{
    // " -007.250 " loses its blanks and sign, splits into "007" and "250", is trimmed to "7" and
    // "25" and comes out as "-7.25"; ".5" gives "0.5". Equal numbers end in the same text, so
    // operator== can compare two decimals as strings and toBool need only look for "0".
    QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    bool negative = false;
    qsizetype i = 0;
    if (t[0] == u'-' || t[0] == u'+') {
        negative = t[0] == u'-';
        ++i;
    }
    QString intPart, fracPart;
    bool seenPoint = false, seenDigit = false;
    for (; i < t.size(); ++i) {
        QChar c = t[i];
        // isDigit accepts the digits of other scripts too; the bound keeps to ASCII, which
        // leadingDouble can read back.
        if (c.isDigit() && c.unicode() < 128) {
            (seenPoint ? fracPart : intPart).append(c);
            seenDigit = true;
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
        } else {
            return {};
        }
    }
    // Turns away texts such as "-" or ".", which pass the loop without a digit.
    if (!seenDigit)
        return {};
    while (intPart.size() > 1 && intPart[0] == u'0')
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    while (!fracPart.isEmpty() && fracPart.back() == u'0')
        fracPart.chop(1);
    QString out = intPart;
    if (!fracPart.isEmpty())
        out += u'.' + fracPart;
    // Zero carries no sign: "-0.0" becomes "0", or one number would have two texts.
    if (negative && out != QLatin1String("0"))
        out.prepend(u'-');
    return out;
}

} // namespace

Value::Value(const QString& s)
    : _type(Type::String)
    , _kind(NumberKind::Int64)
{
    _u.box = new StringBox(s);
}

Value::Value(QString&& s) noexcept
    : _type(Type::String)
    , _kind(NumberKind::Int64)
{
    _u.box = new StringBox(std::move(s));
}

// Takes over the box's first count and releases nothing, so the value must not hold a box or
// handle beforehand; the callers pass a fresh nil value.
void Value::setBox(Type type, LeafBox* box)
{
    _type = type;
    _u.box = box;
}

// For String and Decimal alone; the type is not checked here. The reference lasts as long as some
// value holds the box.
const QString& Value::boxedString() const
{
    return static_cast<const StringBox*>(_u.box)->s;
}

const QByteArray& Value::boxedData() const
{
    return static_cast<const DataBox*>(_u.box)->bytes;
}

// For Point, Size and Range. With a range the doubles are raw integer bits, to be read through
// toRange.
const double* Value::boxedPair() const
{
    return static_cast<const PairBox*>(_u.box)->pair;
}

Value::Value(const Ref<Array>& array)
    : _type(Type::Nil)
    , _kind(NumberKind::Int64)
{
    setHandle(Type::Array, array.get());
}

Value::Value(const Ref<Dictionary>& dictionary)
    : _type(Type::Nil)
    , _kind(NumberKind::Int64)
{
    setHandle(Type::Dictionary, dictionary.get());
}

namespace {

// The kind of handle an object of the given dynamic type makes. The three kinds are final
// classes, so the dynamic type names them exactly: one look at it instead of a cast tried per
// kind. Two type_info objects of different types compare by their names, which every text and
// style read from an archive paid three times over: the last few types met on this thread are
// known by their type_info's address, which stands for one type alone.
Value::Type handleTypeOf(const std::type_info& type)
{
    // A subclass would bring a type_info of its own and be taken for a plain Object, so the three
    // must stay final.
    static_assert(std::is_final_v<Array> && std::is_final_v<Dictionary> && std::is_final_v<RectBox>);
    struct Known {
        const std::type_info* type = nullptr;
        Value::Type kind = Value::Type::Object;
    };
    // Kept per thread, so no lock is needed. The slots start with null addresses, which match no
    // type.
    thread_local Known known[4];
    thread_local unsigned replaced = 0;
    for (const Known& entry : known)
        if (entry.type == &type)
            return entry.kind;
    const Value::Type kind = type == typeid(Array) ? Value::Type::Array
        : type == typeid(Dictionary)               ? Value::Type::Dictionary
        : type == typeid(RectBox)                  ? Value::Type::Rect
                                                   : Value::Type::Object;
    // The slots are refilled in turn: the fifth type met takes slot 0, however recently that one
    // was used. A type pushed out is simply compared the slow way at its next meeting.
    known[replaced++ % 4] = {&type, kind};
    return kind;
}

} // namespace

Value::Value(const Ref<Object>& object)
    : _type(Type::Nil)
    , _kind(NumberKind::Int64)
{
    Object* o = object.get();
    // typeid on a null pointer's target throws, so null goes straight to setHandle, which makes
    // the value nil.
    if (!o) {
        setHandle(Type::Object, o);
        return;
    }
    setHandle(handleTypeOf(typeid(*o)), o);
}

// Adds a holder of its own, unlike setBox, so the caller keeps whatever reference it had. Nothing
// held before is released: call it on a value that holds nothing.
void Value::setHandle(Type type, Object* object)
{
    if (!object) {
        _type = Type::Nil;
        _u.i = 0;
        return;
    }
    _type = type;
    _u.obj = object;
    object->retain();
}

Value::Value(const Value& other)
    : _type(Type::Nil)
    , _kind(NumberKind::Int64)
{
    copyFrom(other);
}

Value::Value(Value&& other) noexcept
    : _type(Type::Nil)
    , _kind(NumberKind::Int64)
{
    moveFrom(other);
}

Value& Value::operator=(const Value& other)
{
    if (this != &other) {
        // The copy is taken before anything is let go: `other` may lie inside the array this value
        // holds, and destroy could free it along with that array. moveFrom leaves the temporary
        // nil, so its destructor releases nothing.
        Value tmp(other);
        destroy();
        moveFrom(tmp);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept
{
    if (this != &other) {
        destroy();
        moveFrom(other);
    }
    return *this;
}

Value::~Value()
{
    destroy();
}

void Value::destroy() noexcept
{
    if (isBoxedType(_type)) {
        // Whoever takes the count from 1 to 0 deletes the box. The acquire-release order puts the
        // other holders' last reads before the deletion.
        if (_u.box->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            switch (_type) {
            case Type::String:
            case Type::Decimal:
                delete static_cast<StringBox*>(_u.box);
                break;
            case Type::Data:
                delete static_cast<DataBox*>(_u.box);
                break;
            // Point, Size and Range, the boxed types that remain.
            default:
                delete static_cast<PairBox*>(_u.box);
                break;
            }
        }
    } else if (isHandleType(_type)) {
        _u.obj->release();
    }
    // Left nil, so that moveFrom may overwrite the value and a second destroy does nothing.
    _type = Type::Nil;
    _u.i = 0;
}

// Overwrites the fields without a release, so this value must hold nothing. Relaxed order is
// enough for the count, because `other` keeps the box alive meanwhile.
void Value::copyFrom(const Value& other)
{
    _type = other._type;
    _kind = other._kind;
    _u = other._u;
    if (isBoxedType(_type))
        _u.box->refs.fetch_add(1, std::memory_order_relaxed);
    else if (isHandleType(_type))
        _u.obj->retain();
}

// The reference changes hands without touching a count; `other` must become nil, or both would
// release it.
void Value::moveFrom(Value& other) noexcept
{
    _type = other._type;
    _kind = other._kind;
    _u = other._u;
    other._type = Type::Nil;
    other._u.i = 0;
}

Value Value::null()
{
    Value v;
    v._type = Type::Null;
    return v;
}

// The kind chooses the storage: Float and Double make a Real, the unsigned kinds go to
// unsignedInteger, the rest stay signed. An integer is not narrowed to its kind: 300 made as UInt8
// still reads as 300.
Value Value::integer(std::int64_t v, NumberKind kind)
{
    switch (kind) {
    case NumberKind::Float:
        return Value(float(v));
    case NumberKind::Double:
        return Value(double(v));
    case NumberKind::UInt8:
    case NumberKind::UInt16:
    case NumberKind::UInt32:
    case NumberKind::UInt64:
        return unsignedInteger(std::uint64_t(v), kind);
    default:
        return Value(v, kind);
    }
}

Value Value::unsignedInteger(std::uint64_t v, NumberKind kind)
{
    Value r(std::int64_t(v), kind);
    r._u.u = v;
    return r;
}

Value Value::decimal(const QString& text)
{
    QString canonical = canonicalDecimal(text);
    // A failed reading gives a null string; a good one has at least one digit.
    if (canonical.isNull())
        return {};
    Value v;
    v.setBox(Type::Decimal, new StringBox(std::move(canonical)));
    return v;
}

Value Value::decimal(double d)
{
    if (!std::isfinite(d))
        return {};
    // Prints fifteen places and lets canonicalDecimal drop the zeros: 0.1 prints as
    // "0.100000000000000" and is kept as "0.1".
    return decimal(QString::number(d, 'f', 15));
}

Value Value::data(const QByteArray& bytes)
{
    Value v;
    v.setBox(Type::Data, new DataBox(bytes));
    return v;
}

Value Value::date(double secondsSince1970)
{
    Value v;
    v._type = Type::Date;
    v._u.d = secondsSince1970;
    return v;
}

Value Value::date(const QDateTime& dateTime)
{
    return date(double(dateTime.toMSecsSinceEpoch()) / 1000.0);
}

Value Value::point(QPointF p)
{
    Value v;
    v.setBox(Type::Point, new PairBox(p.x(), p.y()));
    return v;
}

Value Value::size(QSizeF s)
{
    Value v;
    v.setBox(Type::Size, new PairBox(s.width(), s.height()));
    return v;
}

Value Value::range(Range r)
{
    Value v;
    auto* box = new PairBox(0, 0);
    // The integers are copied bit for bit into the doubles' space, not converted: NotFound, 2^63 -
    // 1, would round to 2^63 as a double. toRange copies them back the same way.
    const std::int64_t parts[2] = {std::int64_t(r.location), std::int64_t(r.length)};
    std::memcpy(static_cast<void*>(box->pair), parts, sizeof parts);
    v.setBox(Type::Range, box);
    return v;
}

Value Value::rect(const QRectF& r)
{
    Value v;
    v.setHandle(Type::Rect, new RectBox(r));
    return v;
}

Value Value::pointer(const void* p)
{
    Value v;
    // A null address makes a nil value, so a value of type Pointer holds a non-null one.
    if (p) {
        v._type = Type::Pointer;
        v._u.ptr = p;
    }
    return v;
}

bool Value::isNumber() const
{
    return _type == Type::Bool || _type == Type::Integer || _type == Type::Real || _type == Type::Decimal;
}

static bool isUnsignedKind(NumberKind k)
{
    return k == NumberKind::UInt8 || k == NumberKind::UInt16 || k == NumberKind::UInt32
        || k == NumberKind::UInt64;
}

bool Value::toBool() const
{
    switch (_type) {
    case Type::Bool:
        return _u.b;
    case Type::Integer:
        return _u.i != 0;
    case Type::Real:
        return _u.d != 0;
    case Type::Decimal:
        return boxedString() != QLatin1String("0");
    case Type::String: {
        // The platform's boolValue: "Y", "y", "T", "t" or a non-zero leading digit mean YES.
        QString t = boxedString().trimmed();
        // One sign and then the leading zeros are skipped, and the next character decides: "+007"
        // leaves "7" and is true, "000" leaves nothing and is false, "0.5" leaves ".5" and is
        // false.
        if (t.startsWith(u'+') || t.startsWith(u'-'))
            t.remove(0, 1);
        while (t.startsWith(u'0'))
            t.remove(0, 1);
        if (t.isEmpty())
            return false;
        QChar c = t[0];
        return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
    }
    default:
        return false;
    }
}

int Value::toInt() const
{
    return int(toInt64());
}

std::int64_t Value::toInt64() const
{
    switch (_type) {
    case Type::Bool:
        return _u.b ? 1 : 0;
    case Type::Integer:
        return _u.i;
    case Type::Real: {
        double d = _u.d;
        if (!std::isfinite(d))
            return 0;
        // Casting a double outside the 64-bit range is undefined, so the bounds lie just inside
        // its limit of about 9.223e18. 9.21e18 therefore already reads as the largest integer.
        if (d >= 9.2e18)
            return std::numeric_limits<std::int64_t>::max();
        if (d <= -9.2e18)
            return std::numeric_limits<std::int64_t>::min();
        return std::int64_t(d);
    }
    case Type::Decimal:
        // Read as a Real, so the fraction is dropped toward zero and the limits above apply.
        return Value(leadingDouble(boxedString())).toInt64();
    case Type::String:
        return leadingInteger(boxedString());
    default:
        return 0;
    }
}

std::uint64_t Value::toUInt64() const
{
    if (_type == Type::Integer)
        return _u.u;
    if (_type == Type::String) {
        QByteArray latin = boxedString().trimmed().toLatin1();
        char* end = nullptr;
        // A minus sign sends the text to the signed reader, and its bits are taken as unsigned:
        // "-1" gives 2^64 - 1, as the Integer -1 does.
        if (latin.startsWith('-'))
            return std::uint64_t(leadingInteger(boxedString()));
        unsigned long long v = std::strtoull(latin.constData(), &end, 10);
        return end == latin.constData() ? 0 : v;
    }
    return std::uint64_t(toInt64());
}

double Value::toDouble() const
{
    switch (_type) {
    case Type::Bool:
        return _u.b ? 1 : 0;
    case Type::Integer:
        // The same bits mean different numbers by kind: all ones is -1 when signed and 2^64 - 1
        // when unsigned.
        return isUnsignedKind(_kind) ? double(_u.u) : double(_u.i);
    case Type::Real:
        return _u.d;
    case Type::Decimal:
    case Type::String:
        return leadingDouble(boxedString());
    // A date reads as its seconds here, while toInt64 answers 0 for it.
    case Type::Date:
        return _u.d;
    default:
        return 0;
    }
}

const QString& Value::toString() const&
{
    return _type == Type::String ? boxedString() : emptyString();
}

const QString& Value::decimalText() const&
{
    return _type == Type::Decimal ? boxedString() : emptyString();
}

const QByteArray& Value::toData() const&
{
    return _type == Type::Data ? boxedData() : emptyData();
}

double Value::toDateSeconds() const
{
    return _type == Type::Date ? _u.d : 0;
}

QDateTime Value::toDateTime() const
{
    if (_type != Type::Date)
        return {};
    // Rounded, not cut off: a millisecond count divided by 1000.0 in date() may come back a hair
    // too small, and cutting would lose a millisecond.
    return QDateTime::fromMSecsSinceEpoch(std::int64_t(std::llround(_u.d * 1000.0)), QTimeZone::utc());
}

QPointF Value::toPoint() const
{
    return _type == Type::Point ? QPointF(boxedPair()[0], boxedPair()[1]) : QPointF();
}

QSizeF Value::toSize() const
{
    return _type == Type::Size ? QSizeF(boxedPair()[0], boxedPair()[1]) : QSizeF();
}

Range Value::toRange() const
{
    if (_type != Type::Range)
        return {};
    std::int64_t parts[2];
    std::memcpy(parts, static_cast<const void*>(boxedPair()), sizeof parts);
    return Range {qsizetype(parts[0]), qsizetype(parts[1])};
}

QRectF Value::toRect() const
{
    // The cast is unchecked; it rests on the Rect type being given to a RectBox alone, by rect()
    // or handleTypeOf.
    return _type == Type::Rect ? static_cast<RectBox*>(_u.obj)->rect : QRectF();
}

const void* Value::toPointer() const
{
    return _type == Type::Pointer ? _u.ptr : nullptr;
}

Ref<Array> Value::toArray() const
{
    return _type == Type::Array ? Ref<Array>(static_cast<Array*>(_u.obj)) : Ref<Array>();
}

Ref<Dictionary> Value::toDictionary() const
{
    return _type == Type::Dictionary ? Ref<Dictionary>(static_cast<Dictionary*>(_u.obj)) : Ref<Dictionary>();
}

Ref<Object> Value::toObject() const
{
    return isHandleType(_type) ? Ref<Object>(_u.obj) : Ref<Object>();
}

bool Value::operator==(const Value& other) const
{
    // Numbers of different types meet as doubles at the end of this branch, so true equals both 1
    // and 1.0.
    if (isNumber() && other.isNumber()) {
        if (_type == Type::Decimal && other._type == Type::Decimal)
            return boxedString() == other.boxedString();
        if (_type == Type::Integer && other._type == Type::Integer) {
            bool au = isUnsignedKind(_kind), bu = isUnsignedKind(other._kind);
            if (au == bu)
                return _u.i == other._u.i;
            // Mixed signedness: equal only when both are non-negative and the bits agree.
            std::int64_t s = au ? other._u.i : _u.i;
            // -1 and 2^64 - 1 have the same bits, but the negative signed side makes them unequal.
            return s >= 0 && _u.u == other._u.u;
        }
        return toDouble() == other.toDouble();
    }
    if (_type != other._type)
        return false;
    switch (_type) {
    case Type::Nil:
    case Type::Null:
        return true;
    case Type::String:
        return boxedString() == other.boxedString();
    case Type::Data:
        return boxedData() == other.boxedData();
    case Type::Date:
        return _u.d == other._u.d;
    case Type::Point:
    case Type::Size:
        return boxedPair()[0] == other.boxedPair()[0] && boxedPair()[1] == other.boxedPair()[1];
    case Type::Range:
        return toRange() == other.toRange();
    case Type::Pointer:
        return _u.ptr == other._u.ptr;
    default:
        // The types agree, so both sides hold objects. The same object is equal without a look at
        // its contents.
        return _u.obj == other._u.obj || _u.obj->isEqual(*other._u.obj);
    }
}

bool Value::isIdenticalTo(const Value& other) const
{
    if (_type != other._type)
        return false;
    switch (_type) {
    case Type::String:
    case Type::Decimal:
        // Two values made from one QString have separate boxes but share its characters, so the
        // address of the text is compared, not that of the box.
        return boxedString().constData() == other.boxedString().constData()
            && boxedString().size() == other.boxedString().size();
    case Type::Data:
        return boxedData().constData() == other.boxedData().constData()
            && boxedData().size() == other.boxedData().size();
    case Type::Pointer:
        return _u.ptr == other._u.ptr;
    default:
        if (isHandleType(_type))
            return _u.obj == other._u.obj;
        // Scalars, and also points, sizes and ranges, need the same kind and an equal value: 1 as
        // Int32 is not identical to 1 as Int64.
        return _kind == other._kind && *this == other;
    }
}

Value Value::deepCopy() const
{
    if (!isHandleType(_type))
        return *this;
    // One memo serves the whole walk, so sharing is kept within this copy but not between two
    // separate calls.
    CopyMemo memo;
    return deepCopy(memo);
}

Value Value::deepCopy(CopyMemo& memo) const
{
    if (!isHandleType(_type))
        return *this;
    // An object the memo already knows is not copied again, so two handles to it lead to one copy.
    Object* done = memo.find(_u.obj);
    const Ref<Object> copy = done ? Ref<Object>(done) : _u.obj->deepCopy(memo);
    // Every kind copies to its own kind (an array to an array, a text to a text, a rectangle to
    // itself): the copy's handle takes the kind as it is instead of asking the copy for it, which
    // cost more than the copying of a small dictionary, and for each text of an undo record a
    // good part of its copy.
    if (copy) {
        Value typed;
        typed.setHandle(_type, copy.get());
        return typed;
    }
    return Value(copy);
}

QString Value::description() const
{
    switch (_type) {
    case Type::Nil:
        return QStringLiteral("(null)");
    case Type::Null:
        return QStringLiteral("<null>");
    case Type::Bool:
        return _u.b ? QStringLiteral("1") : QStringLiteral("0");
    case Type::Integer:
        return isUnsignedKind(_kind) ? QString::number(_u.u) : QString::number(_u.i);
    case Type::Real:
        // Seven digits suit a float, so 0.1f prints as "0.1"; a double gets 17, enough to read
        // back the same number, and 0.1 prints as "0.10000000000000001".
        return QString::number(_u.d, 'g', _kind == NumberKind::Float ? 7 : 17);
    case Type::Decimal:
    case Type::String:
        return boxedString();
    case Type::Data:
        return QStringLiteral("<%1>").arg(QString::fromLatin1(boxedData().toHex()));
    case Type::Date:
        // The fixed "+0000" holds because toDateTime answers in UTC.
        return toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
    case Type::Point:
        return QStringLiteral("{%1, %2}").arg(boxedPair()[0]).arg(boxedPair()[1]);
    case Type::Size:
        return QStringLiteral("{%1, %2}").arg(boxedPair()[0]).arg(boxedPair()[1]);
    case Type::Range:
        return QStringLiteral("{%1, %2}").arg(toRange().location).arg(toRange().length);
    case Type::Rect: {
        QRectF r = toRect();
        return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    case Type::Pointer:
        return QStringLiteral("<%1>").arg(quintptr(_u.ptr), 0, 16);
    default:
        return _u.obj->description();
    }
}

} // namespace ziv
