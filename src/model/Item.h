// The root of the item class chain: the item dictionary, an item's only saved state, and the
// reports of its changes to an observer (the item's register once registered).
#pragma once

#include "platform/values/Dictionary.h"
#include "platform/values/Object.h"
#include "platform/values/Value.h"

#include <QStringList>

#include <atomic>
#include <cstdint>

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
    void configureWithOwnDictionary(const Ref<Dictionary>& dictionary);
    const Ref<Dictionary>& itemRawDictionary() const { return _itemDictionary; }
    QStringList namesOfAllFields() const { return _itemDictionary->allKeys(); }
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
    static std::uint64_t outlineShapeGeneration() { return _outlineShapeGeneration.load(std::memory_order_relaxed); }
    static void noteOutlineShapeChange() { _outlineShapeGeneration.fetch_add(1, std::memory_order_relaxed); }

    ItemObserver* observer() const { return _observer; }
    void setObserver(ItemObserver* observer) { _observer = observer; }
    ItemAction action() const { return actionOfCode(_actionCodes & 0x0f); }
    void setAction(ItemAction action) { _actionCodes = std::uint8_t((_actionCodes & 0xf0) | codeOfAction(action)); }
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
    bool _uniqueIdCached = false;
    NumberKind _uniqueIdKind = NumberKind::UInt64;
    std::uint8_t _actionCodes = 0; // the value action in the low four bits, the modification action above
    std::uint64_t _uniqueIdBits = 0;

    Ref<Dictionary> _itemDictionary;
    ItemObserver* _observer = nullptr; // not owned
};

} // namespace ziv
