#include "stylesheet/SharedCompiledStylesheets.h"

#include "model/ModelKeys.h"
#include "stylesheet/CompiledStylesheet.h"
#include "stylesheet/StylesheetHooks.h"
#include "stylesheet/StylesheetKeys.h"

#include <QHash>

#include <cstring>
#include <unordered_map>
#include <vector>

namespace ziv {

namespace {

// Past this many kept cascades the cache starts again: items whose own rules all differ would
// otherwise keep every cascade they compiled alive.
constexpr size_t MaximumKept = 4096;

void combine(size_t& seed, size_t value)
{
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// A cheap hash of a key: keys are a small vocabulary, told apart by their length and a few of
// their characters, and the entries are compared in full where hashes agree. Hashing each key in
// full cost a good part of a style change on many items.
size_t hashOfKey(const QString& key)
{
    const qsizetype n = key.size();
    if (n == 0)
        return 0;
    const QChar* c = key.constData();
    return size_t(n) * 0x9e3779b1u ^ (size_t(c[0].unicode()) << 16) ^ (size_t(c[n / 2].unicode()) << 8)
        ^ size_t(c[n - 1].unicode());
}

// A hash that equal values (as equalAsStored tells) share; nested objects other than arrays and
// dictionaries count by their type only.
size_t hashOf(const Value& value)
{
    size_t seed = size_t(value.type());
    switch (value.type()) {
    case Value::Type::String:
        combine(seed, qHash(value.toString()));
        break;
    case Value::Type::Integer:
    case Value::Type::Bool:
        combine(seed, size_t(value.toInt64()));
        break;
    case Value::Type::Real: {
        const double real = value.toDouble();
        std::uint64_t bits = 0;
        std::memcpy(&bits, &real, sizeof bits);
        combine(seed, size_t(bits));
        break;
    }
    case Value::Type::Dictionary:
        // Read in place: a handle taken at every node costs two atomic counts.
        for (const auto& entry : *static_cast<const Dictionary*>(value.toObjectPointer())) {
            combine(seed, hashOfKey(entry.key));
            combine(seed, hashOf(entry.value));
        }
        break;
    case Value::Type::Array:
        for (const Value& element : *static_cast<const Array*>(value.toObjectPointer()))
            combine(seed, hashOf(element));
        break;
    default:
        break;
    }
    return seed;
}

bool scanForListStyle(const Dictionary& set)
{
    for (const auto& field : set) {
        const Ref<Dictionary> entry = field.value.toDictionary();
        const Ref<Array> rules = entry ? entry->arrayForKey(EntryStylesheet) : nullptr;
        if (!rules)
            continue;
        for (const Value& rule : *rules)
            if (const Ref<Dictionary> dictionary = rule.toDictionary();
                dictionary && dictionary->objectForKey(RuleFormat) == Value(FormatListStyleType))
                return true;
    }
    return false;
}

// Sets are never changed in place once compiled from, and the items compiled one after another
// mostly hold one set alike: the answer for the last set is kept.
bool hasListStyle(const Dictionary& set)
{
    thread_local Ref<Dictionary> last;
    thread_local bool lastAnswer = false;
    if (&set != last.get()) {
        lastAnswer = scanForListStyle(set);
        last = Ref<Dictionary>(const_cast<Dictionary*>(&set));
    }
    return lastAnswer;
}

// What of a cascade entry the compiled stylesheet depends on: its set and bias, and where a list
// style is in the set, the holder's id and serial number too.
size_t hashOfEntry(const Dictionary& entry)
{
    size_t seed = hashOf(entry.objectForKey(CascadeStylesheet));
    combine(seed, hashOf(entry.objectForKey(CascadeBias)));
    const Ref<Dictionary> set = entry.dictionaryForKey(CascadeStylesheet);
    if (set && hasListStyle(*set)) {
        combine(seed, hashOf(entry.objectForKey(CascadeID)));
        combine(seed, hashOf(entry.objectForKey(CascadeSerialNumber)));
    }
    return seed;
}

bool sameEntry(const Dictionary& a, const Dictionary& b)
{
    if (&a == &b)
        return true;
    if (!equalAsStored(a.objectForKey(CascadeStylesheet), b.objectForKey(CascadeStylesheet))
        || !equalAsStored(a.objectForKey(CascadeBias), b.objectForKey(CascadeBias)))
        return false;
    const Ref<Dictionary> set = a.dictionaryForKey(CascadeStylesheet);
    if (set && hasListStyle(*set))
        return equalAsStored(a.objectForKey(CascadeID), b.objectForKey(CascadeID))
            && equalAsStored(a.objectForKey(CascadeSerialNumber), b.objectForKey(CascadeSerialNumber));
    return true;
}

// The entries the item holds itself lead the cascade and carry its id; the rest are its
// ancestors' lists, shared by identity.
qsizetype ownEntryCount(const Array& cascade)
{
    const Ref<Dictionary> first = cascade.objectAtIndex(0).toDictionary();
    const Value id = first ? first->objectForKey(CascadeID) : Value();
    qsizetype count = 1;
    while (count < cascade.count()) {
        const Ref<Dictionary> entry = cascade.objectAtIndex(count).toDictionary();
        if (!entry || id.isNil() || !equalAsStored(entry->objectForKey(CascadeID), id))
            break;
        ++count;
    }
    return count;
}

// Sort rules are ordered by the columns' places, which may change without a new columns object.
bool dependsOnColumnOrder(const Dictionary& compiled)
{
    const Ref<Dictionary> item = compiled.dictionaryForKey(FieldItem);
    const Ref<Dictionary> sort = item ? item->dictionaryForKey(CompiledRulesForSortChildren) : nullptr;
    const Ref<Array> entries = sort ? sort->arrayForKey(RuleValue) : nullptr;
    return entries && entries->count() > 1;
}

struct Kept {
    Ref<Array> cascade; // holds the entries, so that their identities stay theirs
    qsizetype ownCount;
    int level;
    bool isAttributeItem;
    const Columns* columns;
    Ref<Dictionary> defaultFont;
    Ref<Dictionary> compiled;
};

struct Cache {
    std::unordered_multimap<size_t, Kept> kept;
    // The one the last call answered with: items compiled one after another are mostly siblings
    // with equal cascades, and trying it first spares hashing theirs.
    const Kept* last = nullptr;
};

bool sameFont(const Ref<Dictionary>& a, const Ref<Dictionary>& b)
{
    return a == b || (a && b && Value(a) == Value(b));
}

// The last compile of an own set answered by sharedCompiledStylesheetForOwnSet, with what it was
// compiled from: the handles keep those objects, so that none is freed and its address taken by
// another while the memo names it.
struct OwnSetCompile {
    Ref<Dictionary> ownSet;
    Ref<Array> inherited;
    int level = 0;
    bool isAttributeItem = false;
    const Columns* columns = nullptr;
    Ref<Dictionary> defaultFont;
    Ref<Dictionary> compiled;
};

} // namespace

Ref<Dictionary> sharedCompiledStylesheetForOwnSet(const Ref<Array>& cascade, const Ref<Dictionary>& ownSet,
    const Ref<Array>& inherited, int level, bool isAttributeItem, const Columns* columns)
{
    if (!shared_compiles::quickRoute() || !ownSet)
        return sharedCompiledStylesheetForItem(cascade, level, isAttributeItem, columns);
    // Compiling may run on a worker's copy of a document: each thread keeps its own.
    thread_local OwnSetCompile last;
    Ref<Dictionary> defaultFont = applicationDefaultFontDict();
    if (last.compiled && last.ownSet == ownSet && last.inherited == inherited && last.level == level
        && last.isAttributeItem == isAttributeItem && last.columns == columns && last.defaultFont == defaultFont)
        return last.compiled;
    Ref<Dictionary> compiled = sharedCompiledStylesheetForItem(cascade, level, isAttributeItem, columns);
    // A list style's compiled rule names its holder, and sort rules follow the columns' places:
    // those are compiled for each item.
    if (compiled && !dependsOnColumnOrder(*compiled) && !hasListStyle(*ownSet))
        last = {ownSet, inherited, level, isAttributeItem, columns, std::move(defaultFont), compiled};
    else
        last = {};
    return compiled;
}

size_t hashAsStored(const Value& value)
{
    return hashOf(value);
}

bool equalAsStored(const Value& a, const Value& b)
{
    if (a.type() != b.type())
        return false;
    if (a.isIdenticalTo(b))
        return true;
    switch (a.type()) {
    case Value::Type::Integer:
        return a.numberKind() == b.numberKind() && a == b;
    case Value::Type::Dictionary: {
        // Read in place, as hashOf does.
        const auto* x = static_cast<const Dictionary*>(a.toObjectPointer());
        const auto* y = static_cast<const Dictionary*>(b.toObjectPointer());
        if (x->count() != y->count())
            return false;
        for (auto i = x->begin(), j = y->begin(); i != x->end(); ++i, ++j)
            if ((*i).key != (*j).key || !equalAsStored((*i).value, (*j).value))
                return false;
        return true;
    }
    case Value::Type::Array: {
        const auto* x = static_cast<const Array*>(a.toObjectPointer());
        const auto* y = static_cast<const Array*>(b.toObjectPointer());
        if (x->count() != y->count())
            return false;
        for (qsizetype i = 0; i < x->count(); ++i)
            if (!equalAsStored(x->objectAtIndex(i), y->objectAtIndex(i)))
                return false;
        return true;
    }
    default:
        return a == b;
    }
}

Ref<Dictionary> sharedCompiledStylesheetForItem(
    const Ref<Array>& cascade, int level, bool isAttributeItem, const Columns* columns)
{
    if (!cascade || cascade->isEmpty())
        return compiledStylesheetForItem(cascade, level, isAttributeItem, columns);
    // Compiling may run on a worker's copy of a document: each thread keeps its own.
    thread_local Cache cache;
    const Ref<Dictionary> defaultFont = applicationDefaultFontDict();
    const qsizetype ownCount = ownEntryCount(*cascade);
    auto matches = [&](const Kept& kept) {
        if (kept.level != level || kept.isAttributeItem != isAttributeItem || kept.columns != columns
            || kept.ownCount != ownCount || kept.cascade->count() != cascade->count()
            || !sameFont(kept.defaultFont, defaultFont))
            return false;
        for (qsizetype i = 0; i < cascade->count(); ++i) {
            const Dictionary* mine = cascade->objectAtIndex(i).toDictionary().get();
            const Dictionary* theirs = kept.cascade->objectAtIndex(i).toDictionary().get();
            if (!mine || !theirs || !(i < ownCount ? sameEntry(*mine, *theirs) : mine == theirs))
                return false;
        }
        return true;
    };
    // Kept cascades never equal one another, so the one found first is the one the table holds.
    // The cascade matched is kept in its place: equal in content to the one it replaces, and the
    // items that follow mostly hold its own entries' sets by identity, which compare at once.
    if (cache.last && matches(*cache.last)) {
        const_cast<Kept*>(cache.last)->cascade = cascade;
        return cache.last->compiled;
    }
    size_t key = size_t(level) * 2 + (isAttributeItem ? 1 : 0);
    combine(key, std::hash<const void*>()(columns));
    combine(key, size_t(cascade->count()));
    for (qsizetype i = 0; i < cascade->count(); ++i) {
        const Ref<Dictionary> entry = cascade->objectAtIndex(i).toDictionary();
        if (!entry)
            return compiledStylesheetForItem(cascade, level, isAttributeItem, columns);
        combine(key, i < ownCount ? hashOfEntry(*entry) : std::hash<const void*>()(entry.get()));
    }
    const auto [first, last] = cache.kept.equal_range(key);
    for (auto found = first; found != last; ++found)
        if (matches(found->second)) {
            found->second.cascade = cascade;
            cache.last = &found->second;
            return found->second.compiled;
        }
    Ref<Dictionary> compiled = compiledStylesheetForItem(cascade, level, isAttributeItem, columns);
    if (!compiled || dependsOnColumnOrder(*compiled))
        return compiled;
    if (cache.kept.size() >= MaximumKept) {
        cache.kept.clear();
        cache.last = nullptr;
    }
    cache.last = &cache.kept.emplace(key, Kept {cascade, ownCount, level, isAttributeItem, columns, defaultFont, compiled})
                      ->second;
    return compiled;
}

} // namespace ziv
