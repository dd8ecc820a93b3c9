#include "toolbox/Utilities.h"

#include "platform/values/Archiver.h"
#include "platform/text/AttributedString.h"
#include "platform/services/StringTables.h"
#include "toolbox/AdvancedLog.h"

#include <QUuid>

#include <dlfcn.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <random>
#include <unordered_map>

namespace ziv {

namespace {

std::uint64_t splitmix64(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint64_t processSeed()
{
    std::random_device device;
    return (std::uint64_t(device()) << 32) ^ std::uint64_t(device())
        ^ std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
}

} // namespace

std::uint64_t randomIdWithObject(const void* /*object*/, int /*random*/)
{
    // Time of day, address and rand() left about 33 bits of difference between ids made in the
    // same second, and a collision silently merged two items. Instead: a counter started at a
    // random point once per process, stepped by an odd constant (so it runs through all 2^64
    // values before repeating) and mixed by a bijection, so no id repeats within the process.
    static std::atomic<std::uint64_t> counter {processSeed()};
    for (;;) {
        const std::uint64_t id
            = splitmix64(counter.fetch_add(0x9E3779B97F4A7C15ULL, std::memory_order_relaxed));
        if (id != 0) // 0 means "no id" to the callers
            return id;
    }
}

QString uuidString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

double microsecond()
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return double(micros / 1000000) + double(micros % 1000000) * 0.000001;
}

std::int32_t getOSVersion()
{
    // There is no Mac system version here. Every feature switched on by release is meant to be
    // on, so this answers a version above all the thresholds callers test (10.6, 10.7).
    return 0x1099;
}

namespace {

// The containers being copied on the current path: a container that holds itself would
// otherwise be copied forever. Such a value is shared instead, and reported.
using CopyPath = std::vector<const Object*>;

Value mutableCopyOfElement(const Value& value, CopyPath& path);

Ref<Dictionary> mutableDictionaryCopy(const Dictionary& dictionary, CopyPath& path)
{
    path.push_back(&dictionary);
    Ref<Dictionary> copy = Dictionary::create();
    dictionary.forEach([&](const QString& key, const Value& value) {
        copy->setObject(mutableCopyOfElement(value, path), key);
    });
    path.pop_back();
    return copy;
}

Ref<Array> mutableArrayCopy(const Array& array, CopyPath& path)
{
    path.push_back(&array);
    Ref<Array> copy = Array::create();
    copy->reserve(array.count());
    for (const Value& value : array)
        copy->addObject(mutableCopyOfElement(value, path));
    path.pop_back();
    return copy;
}

Value mutableCopyOfElement(const Value& value, CopyPath& path)
{
    if (!value.isArray() && !value.isDictionary())
        return value;
    const Object* object = value.as<Object>().get();
    if (std::find(path.begin(), path.end(), object) != path.end()) {
        ADVANCED_LOG("*** MakeMutableCopy: a container holds itself; the inner reference stays shared");
        return value;
    }
    if (value.isArray())
        return mutableArrayCopy(*value.toArray(), path);
    return mutableDictionaryCopy(*value.toDictionary(), path);
}

} // namespace

Ref<Dictionary> MakeMutableDictionaryCopy(const Ref<Dictionary>& dictionary)
{
    if (!dictionary)
        return nullptr;
    CopyPath path;
    return mutableDictionaryCopy(*dictionary, path);
}

Ref<Array> MakeMutableArrayCopy(const Ref<Array>& array)
{
    if (!array)
        return nullptr;
    CopyPath path;
    return mutableArrayCopy(*array, path);
}

Value MakePlistMutable(const Value& plist)
{
    if (plist.isNil())
        return Value();
    QString error;
    Value copy = unarchiveObjectWithData(archivedDataWithRootObject(plist, &error), &error);
    if (copy.isNil()) {
        // A value the archive cannot hold (an outside pointer): still hand back a private copy.
        ADVANCED_LOG("*** MakePlistMutable: %@", error);
        copy = plist.deepCopy();
    }
    if (copy.isArray())
        return MakeMutableArrayCopy(copy.toArray());
    if (copy.isDictionary())
        return MakeMutableDictionaryCopy(copy.toDictionary());
    return copy;
}

Value MakePlistMutableByCopying(const Value& plist)
{
    // Every array and dictionary deepCopy makes is new and mutable.
    return plist.deepCopy();
}

qsizetype indexOfObjectInArray(const Value& object, const Ref<Array>& array)
{
    if (!array)
        return -1;
    const qsizetype index = array->indexOfObjectIdenticalTo(object);
    return index == Range::NotFound ? -1 : index;
}

namespace {
// A bucket for identity: the address for the kinds whose identity is one, 0 for the rest.
// Members of one bucket are told apart by isIdenticalTo.
std::uint64_t identityBucket(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Array:
    case Value::Type::Dictionary:
    case Value::Type::Object:
        return std::uint64_t(std::uintptr_t(value.as<Object>().get()));
    case Value::Type::Pointer:
        return std::uint64_t(std::uintptr_t(value.toPointer()));
    case Value::Type::String:
        return std::uint64_t(std::uintptr_t(value.toString().constData()));
    default:
        return 0;
    }
}
} // namespace

void arrayRemovingRedundantObjects(const Ref<Array>& array)
{
    if (!array || array->isEmpty())
        return;
    std::unordered_multimap<std::uint64_t, Value> seen;
    std::vector<Value> kept; // last occurrences, from the end
    for (qsizetype i = array->count() - 1; i >= 0; --i) {
        const Value& value = array->objectAtIndex(i);
        const std::uint64_t bucket = identityBucket(value);
        const auto [first, last] = seen.equal_range(bucket);
        if (std::any_of(first, last, [&](const auto& entry) { return entry.second.isIdenticalTo(value); }))
            continue;
        seen.emplace(bucket, value);
        kept.push_back(value);
    }
    if (qsizetype(kept.size()) == array->count())
        return;
    // Rebuilt in one pass: removing one by one would be quadratic on long item lists.
    array->removeAllObjects();
    array->reserve(qsizetype(kept.size()));
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        array->addObject(*it);
}

QString plainTextOfValue(const Value& value)
{
    if (value.isString())
        return value.toString();
    if (Ref<AttributedString> attributed = value.as<AttributedString>())
        return attributed->string();
    return QString();
}

bool containsStringInArrayWithCase(const QString& string, const Ref<Array>& array, bool caseSensitive)
{
    if (string.isEmpty() || !array || array->isEmpty())
        return false;
    const QString wanted = caseSensitive ? string : string.toLower();
    for (const Value& element : *array) {
        const QString text = plainTextOfValue(element);
        if (text.isNull())
            continue;
        if ((caseSensitive ? text : text.toLower()) == wanted)
            return true;
    }
    return false;
}

bool containsStringInArray(const QString& string, const Ref<Array>& array)
{
    return containsStringInArrayWithCase(string, array, true);
}

namespace {
bool isEmptyRect(const QRectF& r)
{
    return !(r.width() > 0) || !(r.height() > 0);
}
bool intersectsRect(const QRectF& a, const QRectF& b)
{
    return !(isEmptyRect(a) || isEmptyRect(b) || a.x() + a.width() <= b.x() || b.x() + b.width() <= a.x()
        || a.y() + a.height() <= b.y() || b.y() + b.height() <= a.y());
}
bool containsRect(const QRectF& a, const QRectF& b)
{
    return !isEmptyRect(b) && a.x() <= b.x() && a.y() <= b.y() && a.x() + a.width() >= b.x() + b.width()
        && a.y() + a.height() >= b.y() + b.height();
}
bool equalRects(const QRectF& a, const QRectF& b)
{
    // Exactly equal: QRectF's own comparison is fuzzy.
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}
} // namespace

bool rectOverlapRect(const QRectF& a, const QRectF& b)
{
    return containsRect(a, b) || containsRect(b, a) || intersectsRect(a, b) || equalRects(a, b);
}

Ref<Dictionary> defaultFilter()
{
    Ref<Dictionary> rule = Dictionary::create({
        {QStringLiteral("type"), QStringLiteral("type.condition")},
        {QStringLiteral("condition"), QStringLiteral("condition.all")},
        {QStringLiteral("value"), Array::create()},
    });
    return Dictionary::create({
        {QStringLiteral("version"), 2.0},
        {QStringLiteral("title"), localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Untitled"))},
        {QStringLiteral("rules"), Array::create({rule})},
    });
}

void releaseFreeMemoryToSystem()
{
    // The fast allocator is linked where present; the C library's is asked otherwise.
    using Release = void (*)();
    static const auto release = reinterpret_cast<Release>(dlsym(RTLD_DEFAULT, "MallocExtension_ReleaseFreeMemory"));
    if (release)
        release();
    else
        malloc_trim(0);
}

} // namespace ziv
