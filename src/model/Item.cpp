#include "model/Item.h"

#include "model/ModelKeys.h"
#include "model/ModelServices.h"
#include "platform/values/Archiver.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Utilities.h"

#include <QMutex>

#include <atomic>
#include <cstdlib>

namespace ziv {

namespace {

// Item dictionaries read from packages then key their fields with these very strings.
const bool modelKeysInterned = [] {
    registerInternedStrings({FieldItem, FieldText, FieldComment, FieldLabel, FieldSpeakersNote, ColumnOutline,
        ColumnCreationDate, ColumnModificationDate, ColumnLevel, ColumnSerialNumber, ColumnCharacterCount,
        ColumnWordCount, ColumnTag, ColumnValue, ColumnLineNumber, ColumnCheckbox, KeyValue, KeyStylesheet,
        KeyUniqueId, KeyParentID, KeyUpperID, KeyBookmark, KeyCheck, KeyInvisible, KeyLock, KeyPageBreak,
        KeyFiltered, PointerID, PointerField, PointerTextID, PointerFileInfo, NodeAttributes, NodeDescendants});
    return true;
}();

} // namespace

namespace {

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

Item::Item()
    : _itemDictionary(Dictionary::create())
{
}

Item::~Item()
{
    // The dictionary may be shared with a copy or the package writer: empty only our hold on it.
    _itemDictionary = nullptr;
}

Ref<Object> Item::deepCopy(CopyMemo&) const
{
    return Ref<Object>(const_cast<Item*>(this));
}

void Item::encode(ArchiveWriter& writer) const
{
    writer.fail(QStringLiteral("an item is archived through its item dictionary"));
}

void Item::configureWithOwnDictionary(const Ref<Dictionary>& dictionary)
{
    if (dictionary)
        _itemDictionary = dictionary;
    configureWithDictionary(_itemDictionary);
}

void Item::configureWithDictionary(const Ref<Dictionary>& dictionary)
{
    if (dictionary != _itemDictionary) {
        _itemDictionary->removeAllObjects();
        if (dictionary)
            _itemDictionary->addEntriesFromDictionary(*dictionary);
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
    if (key.isNull() || field.isNull())
        return {};
    const Value& entry = _itemDictionary->objectForKey(field);
    if (entry.isNil())
        return {};
    if (!entry.isDictionary()) {
        ADVANCED_LOG("*** get: field dictionary is %@.\t[%@ : %@]",
            entry.isObject() ? entry.toObject()->className() : entry.description(), key, field);
        return {};
    }
    return entry.toDictionary();
}

Value Item::objectForKey(const QString& key, const QString& field) const
{
    Ref<Dictionary> fieldDictionary = fieldForReading(key, field);
    if (!fieldDictionary)
        return {};
    Value value = fieldDictionary->objectForKey(key);
    if (key == KeyValue)
        model_services::restoreValueAfterArchiving(value);
    return value;
}

Value Item::objectForKeyDirectly(const QString& key, const QString& field) const
{
    if (key.isNull() || field.isNull())
        return {};
    // The field dictionary is looked at in place: reads of the item's own fields are the most
    // frequent calls there are, and each handle taken costs two atomic counts.
    const Dictionary* fieldDictionary = _itemDictionary->readObjectForKey(field, [](const Value& entry) {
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
    const Value& entry = _itemDictionary->objectForKey(field);
    Ref<Dictionary> fieldDictionary;
    if (entry.isNil()) {
        if (value.isNil())
            return;
        fieldDictionary = Dictionary::create();
        _itemDictionary->setObject(fieldDictionary, field);
    } else if (!entry.isDictionary()) {
        ADVANCED_LOG("*** set: field dictionary is %@.\t[%@ : %@]",
            entry.isObject() ? entry.toObject()->className() : entry.description(), key, field);
        fieldDictionary = Dictionary::create();
        _itemDictionary->setObject(fieldDictionary, field);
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
            _itemDictionary->removeObjectForKey(field);
    }

    if (field == FieldItem)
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
