// The root of the item class chain: the item dictionary, an item's only saved state, and the
// reports of its changes to an observer (the item's register once registered).
#pragma once

#include "platform/values/Dictionary.h"
#include "platform/values/Object.h"
#include "platform/values/Value.h"

#include <QStringList>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace ziv {
class ArchiveWriter;
struct ArchiveFieldEntry;
}

namespace ziv {

class Item;

// Told of an item's changes. The register implements it; the actions choose which of its
// operations an item calls.
class ItemObserver {
public:
    virtual ~ItemObserver() = default;
    virtual void addValueChangedItem(Item* item) = 0;
    virtual void addModifiedItem(Item* item) = 0;
};
using ItemAction = void (ItemObserver::*)(Item* item);

// Items are shared by reference count (the register, undo and the clipboard hold them); an item
// is an identity, so it compares and copies as itself and is never archived (its dictionary is).
class Item : public Object {
public:
    Item();
    ~Item() override;

    QString className() const override { return QStringLiteral("Item"); }
    Ref<Object> deepCopy(CopyMemo& memo) const override;
    bool isEqual(const Object& other) const override { return this == &other; }
    void encode(ArchiveWriter& writer) const override;

    // Replaces the entries of the item dictionary by those given (field dictionaries taken over,
    // not copied); stamps a fresh "unique id" when there is none.
    virtual void configureWithDictionary(const Ref<Dictionary>& dictionary);
    // As configureWithDictionary, but the item takes the dictionary itself as its item dictionary
    // instead of copying its entries: for a dictionary just read, which nothing else will use.
    // Given up by the caller (moved in) and held by nothing else, its fields go flat.
    void configureWithOwnDictionary(Ref<Dictionary> dictionary);
    // As configureWithOwnDictionary for the dictionary of dictionaries the entries stand for
    // (each field's entries together, fields in order, each field dictionary mutable and met once,
    // as ArchiveReader::decodeFieldEntries reads them), on an item just made: straight into the
    // flat form, their values taken. Only for entries the subclasses' configuring takes nothing
    // out of (Document::itemFromStoredEntries checks). Answers false, the item and the entries
    // left as they were, when some text cannot be numbered as a key.
    bool configureWithStoredEntries(std::vector<ArchiveFieldEntry>& entries);
    // The item dictionary, field name -> field dictionary. An item read from a package keeps the
    // same entries in one flat run instead (a dictionary per field cost more than its text);
    // asking for the dictionary turns the run back into one for good, so that callers who change
    // it in place keep working. Readers of every item use the accessors below, which read either.
    Ref<Dictionary> itemRawDictionary() const;
    // Whether the item keeps its fields in the flat run (itemRawDictionary() would end that).
    bool keepsFieldsFlat() const { return _flat; }
    QStringList namesOfAllFields() const;
    bool hasField(const QString& field) const;
    // Visits each entry of each field as f(field, key, value) until f answers false. Answers
    // false, having visited what came before, at a field that is not a dictionary.
    template<class F> bool forEachFieldEntry(F&& f) const;
    // As forEachFieldEntry with field and key as Dictionary::keyCode numbers, f(fieldCode, keyCode,
    // value), for an item that keeps its fields flat; answers false, visiting nothing, for one
    // that does not. Walks over every row read a few flags this way without touching key texts.
    template<class F> bool forEachFlatFieldEntry(F&& f) const;
    // The flags of the item field that decide an item's row: each as the first entry of its key
    // reads as a bool, absent ones false.
    struct RowFlags {
        bool filtered = false;
        bool invisible = false;
        bool expand = false;
        bool showAttributes = false;
        bool checkbox = false;
    };
    // For an item that keeps its fields flat, its row flags as kept beside the run (renewed by
    // every change of an entry of theirs): a walk over hundreds of thousands of rows reads them
    // from the item itself instead of scanning each item's entries, a block of its own. False,
    // nothing read, for an item that does not, or while the kept flags are switched off.
    bool keptRowFlags(RowFlags& flags) const
    {
        if (!_flat || !keptRowFlagsInUse)
            return false;
        flags.filtered = _rowFiltered;
        flags.invisible = _rowInvisible;
        flags.expand = _rowExpand;
        flags.showAttributes = _rowShowAttributes;
        flags.checkbox = _rowCheckbox;
        return true;
    }
    // Whether keptRowFlags answers (the program's route) or every reader reads the entries (the
    // plain route the tests compare it with).
    static void setKeptRowFlagsInUse(bool on) { keptRowFlagsInUse = on; }
    // Writes the item dictionary as the archiver writes a dictionary met once.
    void encodeItemDictionary(ArchiveWriter& writer) const;
    // A new item dictionary of the same fields and entries (values shared); the item is left as
    // it is.
    Ref<Dictionary> copyOfItemDictionary() const;
    // One field as the item dictionary holds it, read and replaced without turning a flat item
    // back into its dictionary (commands that change one field of 100,000 items would otherwise
    // build every item's whole dictionary).
    // copyOfField: the field as a new value, nil when absent: a field dictionary is a new one with
    // the same entries, its values shared, or copied through `memo` when one is given, as a deep
    // copy of the field would copy them.
    Value copyOfField(const QString& field, CopyMemo* memo = nullptr) const;
    // replaceField: as itemRawDictionary()->setObject(object, field), or removeObjectForKey(field)
    // for nil, in its dictionary's order; no report, no id refresh, as that did not either. A flat
    // item takes the entries of a field dictionary (values shared) and stays flat.
    void replaceField(const QString& field, const Value& object);
    // The "unique id" of "_field_item" (nil until stamped); uniqueIdValue() is its number, 0 when
    // absent.
    Value uniqueId() const;
    std::uint64_t uniqueIdValue() const;

    Value objectForKey(const QString& key, const QString& field) const;
    Value objectForKeyDirectly(const QString& key, const QString& field) const;
    // A null QString stands for nil: nil key or field reads nil and writes nothing.
    virtual void setObject(const Value& value, const QString& key, const QString& field);
    virtual void setObjectDirectly(const Value& value, const QString& key, const QString& field);
    virtual void setObjectNoValueChange(const Value& value, const QString& key, const QString& field);
    virtual bool boolForKey(const QString& key, const QString& field) const;
    void setBool(bool value, const QString& key, const QString& field);

    // Raised by every change of what an outline file holds: the child, next-sibling and
    // attribute links of any item, and any item's unique id. Equal counts mean that an outline
    // written before is still what would be written now.
    static std::uint64_t outlineShapeGeneration()
    {
        return _outlineShapeGeneration.load(std::memory_order_relaxed);
    }
    static void noteOutlineShapeChange() { _outlineShapeGeneration.fetch_add(1, std::memory_order_relaxed); }

    ItemObserver* observer() const { return _observer; }
    void setObserver(ItemObserver* observer) { _observer = observer; }
    ItemAction action() const { return actionOfCode(_actionCodes & 0x0f); }
    void setAction(ItemAction action)
    {
        _actionCodes = std::uint8_t((_actionCodes & 0xf0) | codeOfAction(action));
    }
    ItemAction actionForModification() const { return actionOfCode(_actionCodes >> 4); }
    void setActionForModification(ItemAction action)
    {
        _actionCodes = std::uint8_t((_actionCodes & 0x0f) | (codeOfAction(action) << 4));
    }

protected:
    // The id text that keys the register's dictionaries and the package's item files.
    static QString idString(std::uint64_t id) { return QString::number(id); }

private:
    enum class SetMode { Archiving, Directly, NoValueChange };
    void store(const Value& value, const QString& key, const QString& field, SetMode mode);
    // The store into the dictionary form; answers whether the key had a value, or nothing when
    // there was nothing to do.
    std::optional<bool> storeInDictionary(
        const Value& value, const QString& key, const QString& field, SetMode mode);
    // What follows every store: the id cache and the observer's reports.
    void reportStore(
        const Value& value, const QString& key, const QString& field, SetMode mode, bool hadOldValue);
    // The field dictionary for reading, or null (logging a corrupt entry).
    Ref<Dictionary> fieldForReading(const QString& key, const QString& field) const;

    // The stored "unique id" when it is an integer, so that the register and the writers read it
    // without two dictionary lookups per item. Refreshed by every store into "_field_item" and by
    // configuring; the id is never written into a live item's dictionary any other way.
    void refreshUniqueIdCache();
    // Actions are a handful of the observer's operations, so an item keeps each as four bits that
    // number it in a table shared by all items (0: none) instead of a two-word member pointer.
    static ItemAction actionOfCode(std::uint8_t code);
    static std::uint8_t codeOfAction(ItemAction action);
    static inline std::atomic<std::uint64_t> _outlineShapeGeneration {0};
    bool _uniqueIdCached : 1 = false;
    // The fields are kept in _run, not in _dictionary.
    mutable bool _flat : 1 = true;
    // For OutlineItem: whether its rare members may hold attribute links, kept in this spare bit
    // so that walks learn "none" from the item's first cache line.
    friend class OutlineItem;
    bool _mayHaveAttributeLinks : 1 = false;
    // The row flags keptRowFlags reads, in the same byte: renewed by refreshRowFlags at every
    // change of the run that may touch them; meaningless while the fields are not flat.
    bool _rowFiltered : 1 = false;
    bool _rowInvisible : 1 = false;
    bool _rowExpand : 1 = false;
    bool _rowShowAttributes : 1 = false;
    bool _rowCheckbox : 1 = false;
    static inline bool keptRowFlagsInUse = true;
    NumberKind _uniqueIdKind = NumberKind::UInt64;
    std::uint8_t _actionCodes = 0; // the value action in the low four bits, the modification action above
    std::uint64_t _uniqueIdBits = 0;

public:
    // One entry of one field dictionary, its field and key as numbered texts (Dictionary::keyCode):
    // two numbers take the room of one pointer, and an item keeps several entries.
    struct FieldEntry {
        std::uint32_t field;
        std::uint32_t key;
        Value value;
    };

private:
    // The entries of every field in one block: a header, then the entries in the order they were
    // stored (a field's entries need not be adjacent; the dictionary they stand for lists the
    // fields in the order of their first entry).
    struct FieldRun {
        std::uint32_t count;
        std::uint32_t capacity;
        FieldEntry* entries() { return reinterpret_cast<FieldEntry*>(this + 1); }
        const FieldEntry* entries() const { return reinterpret_cast<const FieldEntry*>(this + 1); }
    };
    static_assert(sizeof(FieldRun) % alignof(FieldEntry) == 0);
    // Into the flat form when every field is a dictionary no one else holds; else left as it is.
    void flattenFields();
    // Reads the row flags from the run again.
    void refreshRowFlags();
    void keepRowFlags(const RowFlags& flags)
    {
        _rowFiltered = flags.filtered;
        _rowInvisible = flags.invisible;
        _rowExpand = flags.expand;
        _rowShowAttributes = flags.showAttributes;
        _rowCheckbox = flags.checkbox;
    }
    void freeRun();
    const FieldEntry* findEntry(const QString& key, const QString& field) const;
    // Key and field as Dictionary::keyCode numbers them.
    void appendEntry(std::uint32_t keyCode, std::uint32_t fieldCode, const Value& value);
    void removeEntry(const FieldEntry* entry);
    std::uint32_t entryCount() const { return _run ? _run->count : 0; }
    // Only one of them is in use, as _flat says: nullptr is an item without fields.
    union {
        mutable Dictionary* _dictionary;
        mutable FieldRun* _run = nullptr;
    };
    ItemObserver* _observer = nullptr; // not owned
};

template<class F> bool Item::forEachFieldEntry(F&& f) const
{
    if (_flat) {
        for (std::uint32_t i = 0; i < entryCount(); ++i) {
            const FieldEntry& entry = _run->entries()[i];
            if (!f(Dictionary::keyTextOfCode(entry.field), Dictionary::keyTextOfCode(entry.key), entry.value))
                return true;
        }
        return true;
    }
    bool dictionaries = true, going = true;
    _dictionary->forEach([&](const QString& field, const Value& fieldValue) {
        if (!going || !dictionaries)
            return;
        if (!fieldValue.isDictionary()) {
            dictionaries = false;
            return;
        }
        static_cast<const Dictionary*>(fieldValue.toObjectPointer())
            ->forEach([&](const QString& key, const Value& value) {
                if (going)
                    going = f(field, key, value);
            });
    });
    return dictionaries;
}

template<class F> bool Item::forEachFlatFieldEntry(F&& f) const
{
    if (!_flat)
        return false;
    for (std::uint32_t i = 0; i < entryCount(); ++i) {
        const FieldEntry& entry = _run->entries()[i];
        if (!f(entry.field, entry.key, entry.value))
            break;
    }
    return true;
}

} // namespace ziv
