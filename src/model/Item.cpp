#include "model/Item.h"

#include "model/FieldRuns.h"
#include "model/LabelReading.h"
#include "model/ModelFileKeys.h"
#include "model/ModelKeys.h"
#include "model/ModelServices.h"
#include "model/RowDecisionChanges.h"
#include "platform/values/Archiver.h"
#include "platform/values/KeyText.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Utilities.h"

#include <QMutex>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>

namespace ziv {

namespace {

// Item dictionaries read from packages then key their fields with these very strings.
const bool modelKeysInterned = [] {
    registerInternedStrings(
        {FieldItem, FieldText, FieldComment, FieldLabel, FieldSpeakersNote, ColumnOutline, ColumnCreationDate,
            ColumnModificationDate, ColumnLevel, ColumnSerialNumber, ColumnCharacterCount, ColumnWordCount,
            ColumnTag, ColumnValue, ColumnLineNumber, ColumnCheckbox, KeyValue, KeyStylesheet, KeyUniqueId,
            KeyParentID, KeyUpperID, KeyBookmark, KeyCheck, KeyInvisible, KeyLock, KeyPageBreak, KeyFiltered,
            PointerID, PointerField, PointerTextID, PointerFileInfo, NodeAttributes, NodeDescendants});
    return true;
}();

} // namespace

namespace row_decisions {

namespace {
thread_local Mark t_rowDecisions;
} // namespace

Mark mark()
{
    const Mark now = t_rowDecisions;
    t_rowDecisions.last = nullptr;
    return now;
}

void noteChangeOf(const Item* item)
{
    if (t_rowDecisions.last != item) {
        t_rowDecisions.last = item;
        ++t_rowDecisions.count;
    }
}

bool onlyItemChangedBetween(const Mark& before, const Mark& after, const Item* item)
{
    // The first change after `before` was taken started a run of its own.
    return after.count == before.count || (after.count == before.count + 1 && after.last == item);
}

} // namespace row_decisions

namespace {

// Whether the numbered key's text is `text`; constants and the keys read with them share their
// characters, so most answers come without reading any.
bool itemKeyCodeIs(std::uint32_t code, const QString& text)
{
    return sameKeyText(Dictionary::keyTextOfCode(code), text);
}

// Whether two numbered keys have the same text (equal numbers always do).
bool itemKeyCodesMatch(std::uint32_t a, std::uint32_t b)
{
    if (a == b)
        return true;
    // A number keeps its text for the whole run, so the answer for a pair is kept: naming an
    // item's fields compares every field's number with those met before, the same few pairs for
    // every item, and their texts mostly share their length and first characters.
    struct Known {
        std::uint64_t pair = ~std::uint64_t(0); // no pair of differing numbers
        bool same = false;
    };
    thread_local Known known[1024];
    const std::uint64_t pair = a < b ? (std::uint64_t(a) << 32 | b) : (std::uint64_t(b) << 32 | a);
    Known& slot = known[(pair * 0x9E3779B97F4A7C15ull) >> 54];
    if (slot.pair != pair)
        slot = {pair, itemKeyCodeIs(a, Dictionary::keyTextOfCode(b))};
    return slot.same;
}

// The row flags by bit, and the mark of the item field's name.
constexpr unsigned RowFiltered = 1, RowInvisible = 2, RowExpand = 4, RowShowAttributes = 8, RowCheckbox = 16,
                   RowAllFlags = 31, RowFieldBit = 32;

const QString RowKeyShowAttributes = QStringLiteral("show attributes");
const QString RowKeyCheckbox = QStringLiteral("checkbox");

// The row flag a key's text names, 0 for any other key; the lengths tell most keys apart.
unsigned rowFlagOfKey(const QString& key)
{
    switch (key.size()) {
    case 6:
        return sameKeyText(key, KeyExpand) ? RowExpand : 0;
    case 8:
        if (key.front() == KeyFiltered.front())
            return sameKeyText(key, KeyFiltered) ? RowFiltered : 0;
        return sameKeyText(key, RowKeyCheckbox) ? RowCheckbox : 0;
    case 9:
        return sameKeyText(key, KeyInvisible) ? RowInvisible : 0;
    case 15:
        return sameKeyText(key, RowKeyShowAttributes) ? RowShowAttributes : 0;
    default: return 0;
    }
}

// What a key number stands for among the row flags. Numbers keep their texts for the whole run
// but several numbers may stand for one text, so each number met is judged by its text once and
// remembered in a small table per thread (items are made on several at opening); a slot holds
// the number in its high half and a mark with the bits in its low half, all zero when empty.
thread_local std::uint64_t knownRowCodes[256];
constexpr std::uint64_t JudgedRowMark = 1u << 8;

std::uint64_t knownRowCodeSlot(std::uint32_t code)
{
    return (std::uint64_t(code) << 32) | JudgedRowMark;
}

[[gnu::noinline]] unsigned judgeRowCode(std::uint32_t code, std::uint64_t& slot)
{
    const QString& text = Dictionary::keyTextOfCode(code);
    const unsigned bits = rowFlagOfKey(text)
        | (text.size() == FieldItem.size() && sameKeyText(text, FieldItem) ? RowFieldBit : 0);
    slot = knownRowCodeSlot(code) | bits;
    return bits;
}

inline unsigned rowClassOfCode(std::uint32_t code)
{
    std::uint64_t& slot = knownRowCodes[(code ^ (code >> 8)) & 255];
    if ((slot & ~std::uint64_t(0xff)) == knownRowCodeSlot(code))
        return unsigned(slot & 0xff);
    return judgeRowCode(code, slot);
}

struct ActionTable {
    static constexpr int Capacity = 15;
    QMutex lock;
    std::atomic<int> count {0};
    ItemAction actions[Capacity] = {};
};

ActionTable& actionTable()
{
    static ActionTable table;
    return table;
}

} // namespace

ItemAction Item::actionOfCode(std::uint8_t code)
{
    if (!code)
        return nullptr;
    ActionTable& table = actionTable();
    return code <= table.count.load(std::memory_order_acquire) ? table.actions[code - 1] : nullptr;
}

std::uint8_t Item::codeOfAction(ItemAction action)
{
    if (!action)
        return 0;
    ActionTable& table = actionTable();
    int count = table.count.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (table.actions[i] == action)
            return std::uint8_t(i + 1);
    QMutexLocker locker(&table.lock);
    count = table.count.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
        if (table.actions[i] == action)
            return std::uint8_t(i + 1);
    if (count >= ActionTable::Capacity) {
        ADVANCED_LOG("*** no room for another item action");
        return 0;
    }
    table.actions[count] = action;
    table.count.store(count + 1, std::memory_order_release);
    return std::uint8_t(count + 1);
}

Item::Item() = default;

Item::~Item()
{
    // The dictionary may be shared with a copy or the package writer: only our hold on it goes.
    if (_flat)
        freeRun();
    else if (_dictionary)
        _dictionary->release();
}

Ref<Object> Item::deepCopy(CopyMemo&) const
{
    return Ref<Object>(const_cast<Item*>(this));
}

void Item::encode(ArchiveWriter& writer) const
{
    writer.fail(QStringLiteral("an item is archived through its item dictionary"));
}

void Item::freeRun()
{
    if (!_run)
        return;
    FieldEntry* entries = _run->entries();
    for (std::uint32_t i = 0; i < _run->count; ++i)
        entries[i].~FieldEntry();
    ::operator delete(_run);
    _run = nullptr;
    _rowFiltered = _rowInvisible = _rowExpand = _rowShowAttributes = _rowCheckbox = false;
    row_decisions::noteChangeOf(this);
}

void Item::refreshRowFlags()
{
    row_decisions::noteChangeOf(this);
    // The first entry of each key counts, as a lookup finds it.
    unsigned seen = 0, on = 0;
    for (std::uint32_t i = 0; i < entryCount() && seen != RowAllFlags; ++i) {
        const FieldEntry& entry = _run->entries()[i];
        if (!(rowClassOfCode(entry.field) & RowFieldBit))
            continue;
        const unsigned bit = rowClassOfCode(entry.key) & RowAllFlags;
        if (!bit || (seen & bit))
            continue;
        seen |= bit;
        if (entry.value.toBool())
            on |= bit;
    }
    _rowFiltered = on & RowFiltered;
    _rowInvisible = on & RowInvisible;
    _rowExpand = on & RowExpand;
    _rowShowAttributes = on & RowShowAttributes;
    _rowCheckbox = on & RowCheckbox;
}

Ref<Dictionary> Item::itemRawDictionary() const
{
    // The caller may change any entry through it.
    row_decisions::noteChangeOf(this);
    if (!_flat)
        return Ref<Dictionary>(_dictionary);
    Ref<Dictionary> dictionary = copyOfItemDictionary();
    const_cast<Item*>(this)->freeRun();
    _flat = false;
    _dictionary = dictionary.get();
    _dictionary->retain();
    return dictionary;
}

Ref<Dictionary> Item::copyOfItemDictionary() const
{
    if (!_flat)
        return _dictionary ? Dictionary::dictionaryWithDictionary(*_dictionary) : Dictionary::create();
    return dictionaryOfEntries({_run ? _run->entries() : nullptr, entryCount()});
}

Ref<Dictionary> dictionaryOfEntries(std::span<const Item::FieldEntry> entries)
{
    Ref<Dictionary> dictionary = Dictionary::create();
    // The fields met so far by their numbers: an item has a handful, and looking through them
    // costs less than finding each entry's field by its text (a deletion's records copy every
    // deleted item).
    QVarLengthArray<std::pair<std::uint32_t, Dictionary*>, 16> fields;
    for (const Item::FieldEntry& entry : entries) {
        Dictionary* fieldDictionary = nullptr;
        for (const auto& [code, made] : fields)
            if (itemKeyCodesMatch(code, entry.field)) {
                fieldDictionary = made;
                break;
            }
        if (!fieldDictionary) {
            Ref<Dictionary> made = Dictionary::create();
            dictionary->setObject(made, Dictionary::keyTextOfCode(entry.field));
            fieldDictionary = made.get(); // held by the dictionary from now on
            fields.append({entry.field, fieldDictionary});
        }
        fieldDictionary->setObject(entry.value, Dictionary::keyTextOfCode(entry.key));
    }
    return dictionary;
}

QStringList Item::namesOfAllFields() const
{
    if (!_flat)
        return _dictionary ? _dictionary->allKeys() : QStringList();
    return namesOfFieldsIn({_run ? _run->entries() : nullptr, entryCount()});
}

QStringList namesOfFieldsIn(std::span<const Item::FieldEntry> entries)
{
    // Gathered by number and turned into texts once: a field's entries mostly come together, and
    // comparing every entry's text with every name gathered was most of reading the names of a
    // large outline's items (each change of rules on it does, before and after). Two numbers may
    // stand for one text, so differing numbers are told apart by their texts.
    QVarLengthArray<std::uint32_t, 16> codes;
    std::uint32_t last = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::uint32_t code = entries[i].field;
        if (i > 0 && code == last)
            continue;
        last = code;
        if (std::none_of(codes.begin(), codes.end(), [code](std::uint32_t known) { return itemKeyCodesMatch(known, code); }))
            codes.append(code);
    }
    QStringList names;
    names.reserve(codes.size());
    for (const std::uint32_t code : codes)
        names.append(Dictionary::keyTextOfCode(code));
    return names;
}

bool Item::hasField(const QString& field) const
{
    if (!_flat)
        return _dictionary && _dictionary->containsKey(field);
    for (std::uint32_t i = 0; i < entryCount(); ++i)
        if (itemKeyCodeIs(_run->entries()[i].field, field))
            return true;
    return false;
}

void Item::encodeItemDictionary(ArchiveWriter& writer) const
{
    if (!_flat) {
        writer.encodeUnsharedValue(Value(Ref<Dictionary>(_dictionary)));
        return;
    }
    // The same bytes as the dictionary this stands for: fields in the order of their first entry,
    // each a dictionary met once.
    const std::uint32_t n = entryCount();
    const FieldEntry* entries = n ? _run->entries() : nullptr;
    auto firstOfItsField = [&](std::uint32_t i) {
        for (std::uint32_t j = 0; j < i; ++j)
            if (itemKeyCodesMatch(entries[j].field, entries[i].field))
                return false;
        return true;
    };
    qsizetype fields = 0;
    for (std::uint32_t i = 0; i < n; ++i)
        fields += firstOfItsField(i);
    writer.beginDictionary(fields);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!firstOfItsField(i))
            continue;
        const QString& field = Dictionary::keyTextOfCode(entries[i].field);
        qsizetype keys = 0;
        for (std::uint32_t j = i; j < n; ++j)
            keys += itemKeyCodesMatch(entries[j].field, entries[i].field);
        writer.encodeKey(field);
        writer.beginDictionary(keys);
        for (std::uint32_t j = i; j < n; ++j)
            if (itemKeyCodesMatch(entries[j].field, entries[i].field)) {
                writer.encodeKey(Dictionary::keyTextOfCode(entries[j].key));
                writer.encodeValue(entries[j].value);
            }
        writer.end();
    }
    writer.end();
}

void Item::flattenFields()
{
    if (_flat || !_dictionary || _dictionary->referenceCount() > 1)
        return;
    std::uint32_t n = 0;
    bool plain = true;
    // Each field's number, then those of its keys, in the order the entries are given up below.
    QVarLengthArray<std::uint32_t, 32> codes;
    _dictionary->forEach([&](const QString& field, const Value& fieldValue) {
        // A field dictionary held elsewhere too (or marked immutable) must stay the object it is.
        // An empty one is kept as it is read, which the flat form could not show.
        plain = plain && fieldValue.isDictionary() && fieldValue.toObjectPointer()->referenceCount() == 1
            && fieldValue.toObjectPointer()->isMutable()
            && !static_cast<const Dictionary*>(fieldValue.toObjectPointer())->isEmpty();
        if (!plain)
            return;
        const auto* fieldDictionary = static_cast<const Dictionary*>(fieldValue.toObjectPointer());
        n += std::uint32_t(fieldDictionary->count());
        codes.append(Dictionary::keyCode(field));
        plain = codes.back() != Dictionary::NoKeyCode;
        fieldDictionary->forEach([&](const QString& key, const Value&) {
            codes.append(Dictionary::keyCode(key));
            plain = plain && codes.back() != Dictionary::NoKeyCode;
        });
    });
    if (!plain || !_dictionary->isMutable())
        return;
    FieldRun* run = nullptr;
    if (n > 0) {
        run = static_cast<FieldRun*>(::operator new(sizeof(FieldRun) + sizeof(FieldEntry) * n));
        run->count = 0;
        run->capacity = n;
        // No one else holds the dictionaries: their values move over as they are, their keys
        // give way to the numbers.
        qsizetype at = 0;
        _dictionary->giveUpEntries([&](std::uintptr_t field, Value&& fieldValue) {
            const std::uint32_t fieldCode = codes[at++];
            Dictionary::releaseKey(field);
            static_cast<Dictionary*>(const_cast<Object*>(fieldValue.toObjectPointer()))
                ->giveUpEntries([&](std::uintptr_t key, Value&& value) {
                    Dictionary::releaseKey(key);
                    new (&run->entries()[run->count++]) FieldEntry {fieldCode, codes[at++], std::move(value)};
                });
        });
    }
    _dictionary->release();
    _flat = true;
    _run = run;
    refreshRowFlags();
}

const Item::FieldEntry* Item::findEntry(const QString& key, const QString& field) const
{
    for (std::uint32_t i = 0; i < entryCount(); ++i) {
        const FieldEntry& entry = _run->entries()[i];
        if (itemKeyCodeIs(entry.key, key) && itemKeyCodeIs(entry.field, field))
            return &entry;
    }
    return nullptr;
}

void Item::appendEntry(std::uint32_t keyCode, std::uint32_t fieldCode, const Value& value)
{
    const std::uint32_t n = entryCount();
    if (!_run || n == _run->capacity) {
        const std::uint32_t capacity = std::max<std::uint32_t>(4, n + n / 2 + 1);
        auto* grown
            = static_cast<FieldRun*>(::operator new(sizeof(FieldRun) + sizeof(FieldEntry) * capacity));
        grown->count = n;
        grown->capacity = capacity;
        for (std::uint32_t i = 0; i < n; ++i) {
            new (&grown->entries()[i]) FieldEntry {
                _run->entries()[i].field, _run->entries()[i].key, std::move(_run->entries()[i].value)};
            _run->entries()[i].~FieldEntry();
        }
        ::operator delete(_run);
        _run = grown;
    }
    new (&_run->entries()[n]) FieldEntry {fieldCode, keyCode, value};
    ++_run->count;
}

void Item::removeEntry(const FieldEntry* entry)
{
    FieldEntry* entries = _run->entries();
    const std::uint32_t at = std::uint32_t(entry - entries);
    for (std::uint32_t i = at; i + 1 < _run->count; ++i) {
        entries[i].field = entries[i + 1].field;
        entries[i].key = entries[i + 1].key;
        entries[i].value = std::move(entries[i + 1].value);
    }
    entries[_run->count - 1].~FieldEntry();
    if (--_run->count == 0)
        freeRun();
}

void Item::configureWithOwnDictionary(Ref<Dictionary> dictionary)
{
    if (dictionary) {
        if (_flat)
            freeRun();
        else if (_dictionary)
            _dictionary->release();
        _flat = false;
        _dictionary = dictionary.get();
        _dictionary->retain();
        dictionary = nullptr; // the item's hold is the only one the caller gave
    }
    configureWithDictionary(itemRawDictionary());
    // Every class has taken what it wanted from the dictionary: the rest goes flat.
    flattenFields();
}

bool Item::configureWithStoredEntries(std::vector<ArchiveFieldEntry>& entries)
{
    const std::uint32_t n = std::uint32_t(entries.size());
    QVarLengthArray<std::uint32_t, 32> codes;
    for (const ArchiveFieldEntry& entry : entries) {
        codes.append(Dictionary::keyCode(entry.field));
        codes.append(Dictionary::keyCode(entry.key));
        if (codes[codes.size() - 2] == Dictionary::NoKeyCode || codes.back() == Dictionary::NoKeyCode)
            return false;
    }
    // What configureWithOwnDictionary leaves of the dictionary: the run flattenFields makes of it.
    if (_flat)
        freeRun();
    else if (_dictionary)
        _dictionary->release();
    _flat = true;
    _run = nullptr;
    if (n > 0) {
        _run = static_cast<FieldRun*>(::operator new(sizeof(FieldRun) + sizeof(FieldEntry) * n));
        _run->count = 0;
        _run->capacity = n;
        for (std::uint32_t i = 0; i < n; ++i)
            new (&_run->entries()[_run->count++])
                FieldEntry {codes[2 * qsizetype(i)], codes[2 * qsizetype(i) + 1], std::move(entries[i].value)};
    }
    refreshRowFlags();
    refreshUniqueIdCache();
    if (objectForKeyDirectly(KeyUniqueId, FieldItem).isNil())
        setObject(Value::unsignedInteger(randomIdWithObject(this, std::rand())), KeyUniqueId, FieldItem);
    return true;
}

void Item::configureWithDictionary(const Ref<Dictionary>& dictionary)
{
    row_decisions::noteChangeOf(this);
    if (_flat && !dictionary) {
        freeRun();
    } else if (_flat || dictionary.get() != _dictionary) {
        Ref<Dictionary> own = itemRawDictionary();
        own->removeAllObjects();
        if (dictionary)
            own->addEntriesFromDictionary(*dictionary);
    }
    refreshUniqueIdCache();
    if (objectForKeyDirectly(KeyUniqueId, FieldItem).isNil())
        setObject(Value::unsignedInteger(randomIdWithObject(this, std::rand())), KeyUniqueId, FieldItem);
}

Value Item::uniqueId() const
{
    if (!_uniqueIdCached)
        return objectForKeyDirectly(KeyUniqueId, FieldItem);
    const bool isUnsigned = _uniqueIdKind == NumberKind::UInt8 || _uniqueIdKind == NumberKind::UInt16
        || _uniqueIdKind == NumberKind::UInt32 || _uniqueIdKind == NumberKind::UInt64;
    return isUnsigned ? Value::unsignedInteger(_uniqueIdBits, _uniqueIdKind)
                      : Value::integer(std::int64_t(_uniqueIdBits), _uniqueIdKind);
}

std::uint64_t Item::uniqueIdValue() const
{
    // A cached integer id is its bits, whichever kind it was stored as: read without making the
    // value, as the id is read several times over for each of 100,000 items an undo brings back.
    if (_uniqueIdCached && _uniqueIdKind != NumberKind::Float && _uniqueIdKind != NumberKind::Double)
        return _uniqueIdBits;
    return _uniqueIdCached ? uniqueId().toUInt64() : objectForKeyDirectly(KeyUniqueId, FieldItem).toUInt64();
}

void Item::refreshUniqueIdCache()
{
    const bool wasCached = _uniqueIdCached;
    const std::uint64_t wasBits = _uniqueIdBits;
    const NumberKind wasKind = _uniqueIdKind;
    _uniqueIdCached = false;
    const Value id = objectForKeyDirectly(KeyUniqueId, FieldItem);
    if (id.type() != Value::Type::Integer) {
        noteOutlineShapeChange(); // anything else is read from the dictionary each time, as stored
        return;
    }
    _uniqueIdKind = id.numberKind();
    const bool isUnsigned = _uniqueIdKind == NumberKind::UInt8 || _uniqueIdKind == NumberKind::UInt16
        || _uniqueIdKind == NumberKind::UInt32 || _uniqueIdKind == NumberKind::UInt64;
    _uniqueIdBits = isUnsigned ? id.toUInt64() : std::uint64_t(id.toInt64());
    _uniqueIdCached = true;
    if (!wasCached || wasBits != _uniqueIdBits || wasKind != _uniqueIdKind)
        noteOutlineShapeChange();
}

Ref<Dictionary> Item::fieldForReading(const QString& key, const QString& field) const
{
    if (key.isNull() || field.isNull() || _flat || !_dictionary)
        return {};
    const Value& entry = _dictionary->objectForKey(field);
    if (entry.isNil())
        return {};
    if (!entry.isDictionary()) {
        ADVANCED_LOG("*** get: field dictionary is %@.\t[%@ : %@]",
            entry.isObject() ? entry.toObject()->className() : entry.description(), key, field);
        return {};
    }
    return entry.toDictionary();
}

namespace {
LabelPreparer labelPreparer = nullptr;
} // namespace

void setLabelPreparer(LabelPreparer preparer)
{
    labelPreparer = preparer;
}

namespace {
PendingLabelReader pendingLabelReader = nullptr;
} // namespace

void setPendingLabelReader(PendingLabelReader reader)
{
    pendingLabelReader = reader;
}

Value labelLeavingPending(const Item& item)
{
    Value label;
    if (pendingLabelReader && pendingLabelReader(&item, label))
        return label;
    return item.objectForKey(KeyValue, FieldLabel);
}

Value Item::objectForKey(const QString& key, const QString& field) const
{
    if (labelPreparer && field.size() == FieldLabel.size() && field == FieldLabel)
        labelPreparer(this);
    Value value = objectForKeyDirectly(key, field);
    if (key == KeyValue && !value.isNil())
        model_services::restoreValueAfterArchiving(value);
    return value;
}

Value Item::objectForKeyDirectly(const QString& key, const QString& field) const
{
    if (key.isNull() || field.isNull())
        return {};
    if (_flat) {
        const FieldEntry* entry = findEntry(key, field);
        return entry ? entry->value : Value();
    }
    if (!_dictionary)
        return {};
    // The field dictionary is looked at in place: reads of the item's own fields are the most
    // frequent calls there are, and each handle taken costs two atomic counts.
    const Dictionary* fieldDictionary = _dictionary->readObjectForKey(field, [](const Value& entry) {
        return entry.isDictionary() ? static_cast<const Dictionary*>(entry.toObjectPointer()) : nullptr;
    });
    if (fieldDictionary)
        return fieldDictionary->objectForKey(key);
    fieldForReading(key, field); // logs an entry that is there but is not a dictionary
    return {};
}

void Item::setObject(const Value& value, const QString& key, const QString& field)
{
    store(value, key, field, SetMode::Archiving);
}

void Item::setObjectDirectly(const Value& value, const QString& key, const QString& field)
{
    store(value, key, field, SetMode::Directly);
}

void Item::setObjectNoValueChange(const Value& value, const QString& key, const QString& field)
{
    store(value, key, field, SetMode::NoValueChange);
}

void Item::store(const Value& value, const QString& key, const QString& field, SetMode mode)
{
    if (field.isNull() || key.isNull())
        return;
    bool hadOldValue = false;
    const FieldEntry* entry = _flat ? findEntry(key, field) : nullptr;
    std::uint32_t keyCode = Dictionary::NoKeyCode, fieldCode = Dictionary::NoKeyCode;
    if (_flat && !entry && !value.isNil()) {
        keyCode = Dictionary::keyCode(key);
        fieldCode = Dictionary::keyCode(field);
        // A key the flat form cannot number: the item goes back to its dictionary for good.
        if (keyCode == Dictionary::NoKeyCode || fieldCode == Dictionary::NoKeyCode)
            itemRawDictionary();
    }
    if (_flat) {
        hadOldValue = entry != nullptr;
        if (!value.isNil()) {
            if (mode == SetMode::Archiving && key == KeyValue)
                model_services::prepareValueForArchiving(value);
            if (entry)
                const_cast<FieldEntry*>(entry)->value = value;
            else
                appendEntry(keyCode, fieldCode, value);
        } else if (entry) {
            removeEntry(entry);
        } else if (!hasField(field)) {
            return; // as the dictionary form: a removal from a field that exists still reports
        }
        if (rowFlagOfKey(key) && field.size() == FieldItem.size() && sameKeyText(field, FieldItem))
            refreshRowFlags();
    } else if (const std::optional<bool> had = storeInDictionary(value, key, field, mode)) {
        hadOldValue = *had;
        if (rowFlagOfKey(key) && field.size() == FieldItem.size() && sameKeyText(field, FieldItem))
            row_decisions::noteChangeOf(this);
    } else {
        return;
    }
    reportStore(value, key, field, mode, hadOldValue);
}

std::optional<bool> Item::storeInDictionary(
    const Value& value, const QString& key, const QString& field, SetMode mode)
{
    if (!_dictionary) {
        const Ref<Dictionary> created = Dictionary::create();
        created->retain();
        _dictionary = created.get();
    }
    Dictionary* const itemDictionary = _dictionary;
    const Value& entry = itemDictionary->objectForKey(field);
    Ref<Dictionary> fieldDictionary;
    if (entry.isNil()) {
        if (value.isNil())
            return std::nullopt;
        fieldDictionary = Dictionary::create();
        itemDictionary->setObject(fieldDictionary, field);
    } else if (!entry.isDictionary()) {
        ADVANCED_LOG("*** set: field dictionary is %@.\t[%@ : %@]",
            entry.isObject() ? entry.toObject()->className() : entry.description(), key, field);
        fieldDictionary = Dictionary::create();
        itemDictionary->setObject(fieldDictionary, field);
    } else {
        fieldDictionary = entry.toDictionary();
    }

    const bool hadOldValue = fieldDictionary->containsKey(key);
    if (!value.isNil()) {
        if (mode == SetMode::Archiving && key == KeyValue)
            model_services::prepareValueForArchiving(value);
        fieldDictionary->setObject(value, key);
    } else {
        fieldDictionary->removeObjectForKey(key);
        if (fieldDictionary->isEmpty())
            itemDictionary->removeObjectForKey(field);
    }
    return hadOldValue;
}

void Item::reportStore(
    const Value& value, const QString& key, const QString& field, SetMode mode, bool hadOldValue)
{
    // Linking stores the upper or the parent id of every item it places (100,000 of a paste): in
    // the flat form that store changes no other entry, so the id stays as it was, and reading it
    // again after each was a second scan of the item's entries.
    const bool linkId = _flat && (sameKeyText(key, KeyUpperID) || sameKeyText(key, KeyParentID));
    if (field == FieldItem && !linkId)
        refreshUniqueIdCache();

    if (!_observer)
        return;
    const ItemAction valueAction = actionOfCode(_actionCodes & 0x0f);
    if (mode != SetMode::NoValueChange && valueAction && (hadOldValue || !value.isNil())) {
        const bool visible = field == FieldItem ? (key == KeyBookmark || key == KeyCheck
                                 || key == KeyInvisible || key == KeyLock || key == KeyPageBreak)
                                                : (field != FieldLabel && key == KeyValue);
        if (visible)
            (_observer->*valueAction)(this);
    }
    if (const ItemAction modification = actionOfCode(_actionCodes >> 4))
        (_observer->*modification)(this);
}

bool Item::boolForKey(const QString& key, const QString& field) const
{
    return objectForKey(key, field).toBool();
}

void Item::setBool(bool value, const QString& key, const QString& field)
{
    if (key.isNull() || field.isNull())
        return;
    setObject(Value(value), key, field);
}

} // namespace ziv
