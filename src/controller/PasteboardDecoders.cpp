/*
 * Turns clipboard or drop bytes into checked property lists for stylesheets, columns and item
 * pointers. Each decode function unarchives the bytes, checks the outer containers itself, hands
 * the inner parts to shape helpers, and only then has MakePlistMutable build the result from the
 * root. The shape helpers test required keys and kinds, while a Walker bounds nesting, lengths and
 * the number of values. A Walker keeps its count from call to call, so one decode uses one Walker
 * throughout. The isValid functions run the same helpers on values already in memory, with a new
 * Walker for each call.
 */
#include "controller/PasteboardDecoders.h"

#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/values/Archiver.h"
#include "toolbox/Utilities.h"

#include <functional>

namespace ziv {

namespace {

// Bounds far above what a real copy holds, so that hostile data cannot make the paste slow.
constexpr int kMaxDepth = 16;
// Counted over the whole life of one Walker, whereas the two lengths below apply to each string,
// text or data value by itself.
constexpr qsizetype kMaxElements = 2'000'000;
constexpr qsizetype kMaxDecodedStringLength = 1'000'000;
constexpr qsizetype kMaxDataLength = 64 * 1024 * 1024;
constexpr std::int64_t kMaxDecodedLevel = 999;

// What may sit anywhere inside a property list we store into items: plain leaves, the text
// objects of rules and fields, arrays and dictionaries, within the bounds above.
class Walker {
public:
    // Goes depth first and stops at the first refusal. `depth` is the level the caller assigns to
    // the value: starting from 0, values may sit at levels 0 to 16, and a start at 2 leaves 14
    // levels below it. The limit also bounds the stack this recursion uses.
    bool plain(const Value& value, int depth = 0)
    {
        // Containers count as well as leaves, dictionary keys do not. The 2,000,000th value still
        // passes and the next is refused, even if it comes in a later call on the same Walker.
        if (depth > kMaxDepth || ++_elements > kMaxElements)
            return false;
        switch (value.type()) {
        // Nil is refused here, so callers must settle an absent optional key before they pass its
        // value on.
        case Value::Type::Nil:
        case Value::Type::Pointer:
            return false;
        case Value::Type::String:
            return value.toString().size() <= kMaxDecodedStringLength;
        case Value::Type::Data:
            return value.toData().size() <= kMaxDataLength;
        case Value::Type::Array: {
            Ref<Array> array = value.toArray();
            for (const Value& element : *array)
                if (!plain(element, depth + 1))
                    return false;
            return true;
        }
        case Value::Type::Dictionary: {
            // The loop over a dictionary is not left early: once `ok` is false, the remaining
            // entries fall through the first test and add nothing to the count.
            bool ok = true;
            value.toDictionary()->forEach([&](const QString& key, const Value& element) {
                if (ok && (key.size() > kMaxDecodedStringLength || !plain(element, depth + 1)))
                    ok = false;
            });
            return ok;
        }
        case Value::Type::Object:
            return value.as<Color>() || value.as<Font>() || value.as<ParagraphStyle>()
                || (value.as<AttributedString>() && value.as<AttributedString>()->length() <= kMaxDecodedStringLength);
        // Kinds without a case of their own, such as Integer, Bool, Real and Range, pass. A kind
        // added to Value::Type would pass too until it is given a case.
        default:
            return true;
        }
    }

private:
    qsizetype _elements = 0;
};

bool isIntegerNumber(const Value& value)
{
    return value.type() == Value::Type::Integer || value.type() == Value::Type::Bool;
}

// Looser than the name: any number will do as a flag, not just 0 and 1.
bool isBoolLike(const Value& value)
{
    return value.isNumber();
}

bool isText(const Value& value)
{
    return value.isString() || bool(value.as<AttributedString>());
}

// The dictionary must not be null, as it is used without a test; the callers in the unnamed
// namespace and the decoders check that first. An empty dictionary passes, so required keys need
// tests of their own.
bool onlyKeys(const Ref<Dictionary>& dictionary, const QStringList& allowed)
{
    bool ok = true;
    dictionary->forEach([&](const QString& key, const Value&) {
        if (!allowed.contains(key))
            ok = false;
    });
    return ok;
}

// An absent level passes. Otherwise 0 to 999 inclusive is accepted, fractions such as 2.5 too; NaN
// fails because both comparisons with it are false.
bool isLevel(const Value& value)
{
    if (value.isNil())
        return true;
    if (!isIntegerNumber(value) && value.type() != Value::Type::Real)
        return false;
    const double level = value.toDouble();
    return level >= 0 && level <= kMaxDecodedLevel;
}

// Only "format" is required. Keys not tested here are allowed, as long as the walk at the end
// accepts their values.
bool ruleShape(const Value& value, Walker& walker)
{
    Ref<Dictionary> rule = value.toDictionary();
    if (!rule || !rule->objectForKey(QStringLiteral("format")).isString()
        || rule->stringForKey(QStringLiteral("format")).isEmpty())
        return false;
    if (!isLevel(rule->objectForKey(QStringLiteral("level from")))
        || !isLevel(rule->objectForKey(QStringLiteral("level to"))))
        return false;
    const Value attribute = rule->objectForKey(QStringLiteral("rule for attribute"));
    if (!attribute.isNil() && !isBoolLike(attribute))
        return false;
    // The level is fixed at 2 wherever the rule came from, so a rule meets the same nesting limit
    // alone as it does inside a set.
    return walker.plain(value, 2);
}

// The set maps field names to entries. An empty set passes, and so does an entry without rules,
// but one bad entry refuses the whole set.
bool stylesheetSetShape(const Value& value, Walker& walker)
{
    Ref<Dictionary> set = value.toDictionary();
    if (!set)
        return false;
    bool ok = true;
    set->forEach([&](const QString& field, const Value& entryValue) {
        // A `return` in this lambda ends the current entry only, so failure travels through `ok`
        // and later entries are skipped here.
        if (!ok)
            return;
        Ref<Dictionary> entry = entryValue.toDictionary();
        if (field.isEmpty() || !entry
            || !onlyKeys(entry,
                {QStringLiteral("field"), QStringLiteral("name"), QStringLiteral("type"),
                    QStringLiteral("stylesheet")})) {
            ok = false;
            return;
        }
        // The entry may repeat its field name, but it must then equal the key: under "Topic", an
        // entry whose "field" is "Notes" is refused.
        const Value entryField = entry->objectForKey(QStringLiteral("field"));
        if (!entryField.isNil() && (!entryField.isString() || entryField.toString() != field)) {
            ok = false;
            return;
        }
        const Value name = entry->objectForKey(QStringLiteral("name"));
        const Value type = entry->objectForKey(QStringLiteral("type"));
        if ((!name.isNil() && !isText(name)) || (!type.isNil() && !type.isString())) {
            ok = false;
            return;
        }
        const Value rules = entry->objectForKey(QStringLiteral("stylesheet"));
        if (rules.isNil())
            return;
        if (!rules.isArray()) {
            ok = false;
            return;
        }
        for (const Value& rule : *rules.toArray())
            if (!ruleShape(rule, walker)) {
                ok = false;
                return;
            }
    });
    return ok;
}

// Unarchiving is tried only on bytes that isArchiveData accepts.
Value unarchivePasteboardData(const QByteArray& data)
{
    if (data.isEmpty() || !isArchiveData(data))
        return {};
    return unarchiveObjectWithData(data);
}

bool pointerShape(const Value& value, Walker& walker)
{
    Ref<Dictionary> pointer = value.toDictionary();
    if (!pointer
        || !onlyKeys(pointer,
            {QStringLiteral("ID"), QStringLiteral("field"), QStringLiteral("text ID"),
                QStringLiteral("selected range"), QStringLiteral("YX file info")}))
        return false;
    // The type is compared directly instead of through isIntegerNumber, which would let a Bool
    // pass as an ID.
    const Value id = pointer->objectForKey(QStringLiteral("ID"));
    if (id.type() != Value::Type::Integer || id.toUInt64() == 0)
        return false;
    const Value field = pointer->objectForKey(QStringLiteral("field"));
    if (!field.isNil() && (!field.isString() || field.toString().isEmpty()))
        return false;
    const Value textId = pointer->objectForKey(QStringLiteral("text ID"));
    if (!textId.isNil() && textId.type() != Value::Type::Integer)
        return false;
    const Value range = pointer->objectForKey(QStringLiteral("selected range"));
    if (!range.isNil() && range.type() != Value::Type::Range)
        return false;
    const Value file = pointer->objectForKey(QStringLiteral("YX file info"));
    if (!file.isNil() && !file.isDictionary())
        return false;
    // Level 1, since the pointer sits directly in the root array. This walk is also what bounds
    // the "YX file info" dictionary, whose keys are not checked above.
    return walker.plain(value, 1);
}

// A new column key needs an entry here and a test of its kind in columnShape; without the entry, a
// paste holding it is refused whole.
const QStringList kColumnKeys {QStringLiteral("identifier"), QStringLiteral("title"), QStringLiteral("cell"),
    QStringLiteral("width"), QStringLiteral("location"), QStringLiteral("editable"), QStringLiteral("visible"),
    QStringLiteral("printable"), QStringLiteral("preferred left column"), QStringLiteral("preferred right column"),
    QStringLiteral("header background color")};

bool columnShape(const Ref<Dictionary>& column)
{
    if (!column || !onlyKeys(column, kColumnKeys))
        return false;
    // Absent keys pass, so each key of a column is optional and is judged only when present.
    auto kindIs = [&column](const char* key, const std::function<bool(const Value&)>& test) {
        const Value value = column->objectForKey(QString::fromLatin1(key));
        return value.isNil() || test(value);
    };
    // The range 0 to 100000 also shuts out infinity, and NaN fails both comparisons.
    auto finiteSize = [](const Value& v) {
        return v.isNumber() && v.toDouble() >= 0 && v.toDouble() <= 100000;
    };
    const Value cell = column->objectForKey(QStringLiteral("cell"));
    // The order matters for "cell": its kind is tested before its text is compared, and "text" is
    // the one value accepted.
    return kindIs("identifier", [](const Value& v) { return v.isString() && !v.toString().isEmpty(); })
        && kindIs("title", isText) && kindIs("cell", [](const Value& v) { return v.isString(); })
        && (cell.isNil() || cell.toString() == QStringLiteral("text"))
        && kindIs("width", finiteSize) && kindIs("location", finiteSize) && kindIs("editable", isBoolLike)
        && kindIs("visible", isBoolLike) && kindIs("printable", isBoolLike)
        && kindIs("preferred left column", [](const Value& v) { return v.isString(); })
        && kindIs("preferred right column", [](const Value& v) { return v.isString(); })
        && kindIs("header background color", [](const Value& v) { return bool(v.as<Color>()); });
}

} // namespace

bool isValidRule(const Value& value)
{
    Walker walker;
    return ruleShape(value, walker);
}

bool hasOnlyKeys(const Ref<Dictionary>& dictionary, const QStringList& allowed)
{
    return onlyKeys(dictionary, allowed);
}

bool isPlainPropertyList(const Value& value)
{
    Walker walker;
    return walker.plain(value);
}

bool isValidStylesheetSet(const Value& value)
{
    Walker walker;
    return stylesheetSetShape(value, walker);
}

// Both "stylesheet" and "title" may be missing from an accepted document, so callers must be ready
// for either to be absent.
Ref<Dictionary> decodeStylesheetPasteboardData(const QByteArray& data)
{
    const Value root = unarchivePasteboardData(data);
    Ref<Dictionary> top = root.toDictionary();
    if (!top || !onlyKeys(top, {QStringLiteral("stylesheet document")}))
        return nullptr;
    Ref<Dictionary> document = top->dictionaryForKey(QStringLiteral("stylesheet document"));
    if (!document || !onlyKeys(document, {QStringLiteral("stylesheet"), QStringLiteral("title")}))
        return nullptr;
    const Value title = document->objectForKey(QStringLiteral("title"));
    if (!title.isNil() && !title.isString())
        return nullptr;
    const Value set = document->objectForKey(QStringLiteral("stylesheet"));
    Walker walker;
    if (!set.isNil() && !stylesheetSetShape(set, walker))
        return nullptr;
    return MakePlistMutable(root).toDictionary();
}

Ref<Array> decodeColumnsPasteboardData(const QByteArray& data)
{
    const Value root = unarchivePasteboardData(data);
    Ref<Array> records = root.toArray();
    if (!records || records->isEmpty())
        return nullptr;
    // Shared by all records, so the limit on values holds for the paste as a whole and not for
    // each column.
    Walker walker;
    for (const Value& recordValue : *records) {
        Ref<Dictionary> record = recordValue.toDictionary();
        if (!record
            || !onlyKeys(record, {QStringLiteral("column"), QStringLiteral("cell data"), QStringLiteral("source document")}))
            return nullptr;
        const Value source = record->objectForKey(QStringLiteral("source document"));
        if (!source.isNil() && (!source.isString() || source.toString().size() > 100))
            return nullptr;
        // A record without a "column" dictionary gives null here, which columnShape refuses, so
        // the column is required.
        if (!columnShape(record->dictionaryForKey(QStringLiteral("column"))))
            return nullptr;
        // columnShape has settled the kinds; this adds the length limits and counts the values.
        if (!walker.plain(record->objectForKey(QStringLiteral("column")), 1))
            return nullptr;
        const Value cells = record->objectForKey(QStringLiteral("cell data"));
        // A column may come without cell data; the record is then complete.
        if (cells.isNil())
            continue;
        if (!cells.isArray())
            return nullptr;
        for (const Value& entryValue : *cells.toArray()) {
            Ref<Dictionary> entry = entryValue.toDictionary();
            if (!entry || !onlyKeys(entry, {QStringLiteral("ID"), QStringLiteral("field"), QStringLiteral("object")}))
                return nullptr;
            const Value id = entry->objectForKey(QStringLiteral("ID"));
            if (id.type() != Value::Type::Integer || id.toUInt64() == 0
                || !entry->objectForKey(QStringLiteral("field")).isString()
                || !entry->objectForKey(QStringLiteral("object")).isDictionary())
                return nullptr;
            // The object's keys are left open. Only "stylesheet" must have a set form, an array of
            // rules, and the walk below covers the rest.
            Ref<Dictionary> object = entry->dictionaryForKey(QStringLiteral("object"));
            const Value rules = object->objectForKey(QStringLiteral("stylesheet"));
            if (!rules.isNil()) {
                if (!rules.isArray())
                    return nullptr;
                for (const Value& rule : *rules.toArray())
                    if (!ruleShape(rule, walker))
                        return nullptr;
            }
            // Rules checked above are walked again as part of their entry, so their values count
            // twice towards the limit. In this walk the entry is at level 2, its object at 3, the
            // rule array at 4 and each rule at 5.
            if (!walker.plain(entryValue, 2))
                return nullptr;
        }
    }
    // Reached only once all records have passed: a bad record is never dropped to save the others.
    return MakePlistMutable(root).toArray();
}

Ref<Array> decodeItemIdentifierPasteboardData(const QByteArray& data)
{
    const Value root = unarchivePasteboardData(data);
    Ref<Array> pointers = root.toArray();
    if (!pointers || pointers->isEmpty())
        return nullptr;
    Walker walker;
    for (const Value& pointer : *pointers)
        if (!pointerShape(pointer, walker))
            return nullptr;
    return MakePlistMutable(root).toArray();
}

} // namespace ziv
