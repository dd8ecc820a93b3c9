// A shared map from string keys to values that keeps insertion order, so that every walk over
// it is deterministic (the platform's dictionary and mutable dictionary).
#pragma once

#include "platform/values/Value.h"

#include <QHash>
#include <QStringList>
#include <initializer_list>
#include <vector>

namespace ziv {

class Array;

// Keys that dictionaries keep as a pointer to the program's own copy instead of a copy of their
// own: the small fixed vocabulary of field and item keys. Registered strings live for the whole
// run; a key is recognised by the identity of its text (the archive reader hands out the
// registered copies), never by hashing.
void registerDictionaryKeys(std::initializer_list<QString> keys);

class Dictionary final : public Object {
public:
    // An entry as given to adoptEntries.
    struct Entry {
        QString key;
        Value value; // nil marks a removed entry
    };
    // An entry as a walk over the dictionary shows it.
    struct EntryRef {
        const QString& key;
        const Value& value;
    };

    Dictionary() = default;
    Dictionary(std::initializer_list<std::pair<QString, Value>> entries);
    ~Dictionary() override;

    static Ref<Dictionary> create() { return makeRef<Dictionary>(); }
    static Ref<Dictionary> create(std::initializer_list<std::pair<QString, Value>> entries)
    {
        return makeRef<Dictionary>(entries);
    }
    static Ref<Dictionary> dictionaryWithDictionary(const Dictionary& other);

    qsizetype count() const { return qsizetype(_count); }
    // Raised by every change of an entry, so a cache holding this dictionary can tell an edit
    // made in place.
    std::uint64_t changeCount() const { return _changeCount; }
    bool isEmpty() const { return _count == 0; }
    // Nil when the key is absent. A copy of the stored handle: a reference into the dictionary
    // would dangle as soon as another key is stored, and values are cheap handles.
    Value objectForKey(const QString& key) const;
    Value operator[](const QString& key) const { return objectForKey(key); }
    // Hands the stored value (nil when absent) to `read` without copying its handle, for lookups
    // made millions of times; `read` must not change this dictionary, and keeps nothing it got by
    // reference.
    template<class F> decltype(auto) readObjectForKey(const QString& key, F&& read) const
    {
        static const Value nil;
        const qsizetype i = findIndex(key);
        return read(i < 0 ? nil : cells()[size_t(i)].value);
    }
    bool containsKey(const QString& key) const { return findIndex(key) >= 0; }
    // As objectForKey, but making nothing a lookup keeps (no index, no texts of keys kept as
    // numbers), so that several threads may read one dictionary at once while none changes it.
    Value objectForKeyMakingNothing(const QString& key) const;

    // Storing nil removes the key. A new key goes last; an existing key keeps its place.
    void setObject(const Value& value, const QString& key);
    void removeObjectForKey(const QString& key);
    void removeAllObjects();
    void addEntriesFromDictionary(const Dictionary& other);
    // Room for this many entries, so that a dictionary of known size is allocated once.
    void reserve(qsizetype n);
    // Takes entries as read from an archive: in order, without a lookup per entry; a key that
    // comes again keeps its first place and takes the later value, as setObject would.
    void adoptEntries(std::vector<Entry>&& entries);
    // The same for a reader that makes one entry at a time: append every entry, then finish once.
    void appendReadEntry(const QString& key, Value&& value);
    // As appendReadEntry, but a key that is the decimal text of a number (no sign, no leading
    // zero) is kept as the number until a caller asks for its text: the million ids that key a
    // package's items cost more as texts than the items themselves, and opening never reads them.
    void appendReadEntryKeepingNumber(const QString& key, Value&& value);
    // Moves every entry of `other` (a dictionary just read, in the same state) behind these,
    // keys and all, and leaves it empty: the parts of a dictionary read side by side become one.
    // finishReadEntries() afterwards, as for single entries.
    void appendReadEntriesOf(Dictionary& other);
    void finishReadEntries();

    QStringList allKeys() const;
    std::vector<Value> allValues() const;
    Ref<Array> allValuesArray() const;
    // The keys whose value is equal to the given one, in order.
    QStringList allKeysForObject(const Value& value) const;

    // Typed helpers: numbers stored with the width the name says; getters read whatever is
    // stored through its value message (so the string "12" answers 12) and 0/NO when absent.
    void setInteger(int value, const QString& key) { setObject(Value(value), key); }
    void setFloat(float value, const QString& key) { setObject(Value(value), key); }
    void setDouble(double value, const QString& key) { setObject(Value(value), key); }
    void setBool(bool value, const QString& key) { setObject(Value(value), key); }
    int integerForKey(const QString& key) const { return objectForKey(key).toInt(); }
    float floatForKey(const QString& key) const { return objectForKey(key).toFloat(); }
    double doubleForKey(const QString& key) const { return objectForKey(key).toDouble(); }
    bool boolForKey(const QString& key) const { return objectForKey(key).toBool(); }
    QString stringForKey(const QString& key) const { return objectForKey(key).toString(); }
    Ref<Dictionary> dictionaryForKey(const QString& key) const { return objectForKey(key).toDictionary(); }
    Ref<Array> arrayForKey(const QString& key) const;

    // A new dictionary holding the same entries (values shared).
    Ref<Dictionary> mutableCopy() const { return dictionaryWithDictionary(*this); }

    // Hands each live entry in order to take(key, value), then frees the entry before the next,
    // and leaves the dictionary empty: for a reader's container that is given up as its parts are
    // taken, so that the whole is never held twice. `take` must not touch this dictionary.
    template<class F> void takeEach(F&& take)
    {
        giveUpEntries([&](std::uintptr_t key, Value&& value) {
            take(keyText(key), std::move(value));
            releaseKey(key);
        });
    }

    // As takeEach, but hands over the key itself (a handle as makeKey makes, now the taker's to
    // release) with the value: for flat containers of our own that take a dictionary's entries.
    template<class F> void giveUpEntries(F&& take)
    {
        static const QString none;
        if (_numberKeys)
            makeNumberKeysTexts();
        for (std::uint32_t i = 0; i < used(); ++i) {
            Slot& slot = cells()[i];
            if (slot.value.isNil())
                continue;
            take(slot.key, std::move(slot.value));
            slot.value = Value();
            slot.key = std::uintptr_t(&none);
        }
        removeAllObjects();
    }

    // As takeEach without the keys, which are never made into texts.
    template<class F> void takeEachValue(F&& take)
    {
        Slot* all = cells();
        for (std::uint32_t i = 0, n = used(); i < n; ++i) {
            if (all[i].value.isNil())
                continue;
            take(std::move(all[i].value));
            all[i].value = Value();
        }
        removeAllObjects();
    }

    // A key as replaceEachValueByKey shows it: the text, or the number kept in its place (text null).
    struct ReadKey {
        const QString* text;
        std::uint64_t number;
    };
    // As replaceEachValue, without making texts of the keys kept as numbers.
    template<class F> void replaceEachValueByKey(F&& f)
    {
        Slot* all = cells();
        for (std::uint32_t i = 0, n = used(); i < n; ++i) {
            if (all[i].value.isNil())
                continue;
            if (isNumberKey(all[i].key))
                f(ReadKey {nullptr, numberOfKey(all[i].key)}, all[i].value);
            else
                f(ReadKey {&all[i].keyText(), 0}, all[i].value);
        }
    }

    // Hands each live entry in order to f(key, value) to change or replace the value in place;
    // the value must not become nil (that would drop the entry without removing its key).
    template<class F> void replaceEachValue(F&& f)
    {
        if (_numberKeys)
            makeNumberKeysTexts();
        Slot* all = cells();
        for (std::uint32_t i = 0, n = used(); i < n; ++i)
            if (!all[i].value.isNil())
                f(all[i].keyText(), all[i].value);
    }

    // Visits live entries in insertion order.
    template<class F> void forEach(F&& f) const
    {
        if (_numberKeys)
            makeNumberKeysTexts();
        const Slot* all = cells();
        for (std::uint32_t i = 0, n = used(); i < n; ++i)
            if (!all[i].value.isNil())
                f(all[i].keyText(), all[i].value);
    }

    // Keys as entries keep them: a pointer to the text, the low bit set when it is a copy the holder
    // owns (released with releaseKey), clear for a registered key. For flat containers of our own
    // that hold dictionary entries by other means.
    static std::uintptr_t makeKey(const QString& key);
    static std::uintptr_t copyKey(std::uintptr_t key);
    static void releaseKey(std::uintptr_t key);
    static const QString& keyText(std::uintptr_t key)
    {
        return *reinterpret_cast<const QString*>(key & ~std::uintptr_t(1));
    }
    // Whether the key's text is `text`; registered keys and the constants they came from compare
    // without reading characters.
    static bool keyIs(std::uintptr_t key, const QString& text)
    {
        const QString& mine = keyText(key);
        return mine.size() == text.size()
            && (mine.constData() == text.constData() || QStringView(mine) == QStringView(text));
    }

    // Keys as 32-bit numbers, for flat containers that hold many entries of a few distinct keys:
    // a registered key is numbered by its place in the vocabulary, any other text is kept for
    // the rest of the run on its first use. Numbers are not texts: two numbers may stand for equal
    // texts, so keys compare by keyIs on their texts. NoKeyCode when no more texts can be kept.
    static constexpr std::uint32_t NoKeyCode = 0xffffffffu;
    static std::uint32_t keyCode(const QString& key);
    static const QString& keyTextOfCode(std::uint32_t code);

private:
    // The key is a pointer to its text; the low bit set marks a copy the slot owns, clear a
    // registered key. A key kept as a number (appendReadEntryKeepingNumber) has the second bit
    // set instead, and in the bits above it the number's place in the dictionary's table of
    // numbers; only the dictionary itself ever sees such a key.
    static constexpr std::uintptr_t NumberKeyBit = 2;
    static bool isNumberKey(std::uintptr_t key) { return key & NumberKeyBit; }
    std::uint64_t numberOfKey(std::uintptr_t key) const;
    // Gives every key kept as a number its text, once a caller needs keys as texts.
    void makeNumberKeysTexts() const;
    struct NumberKeys;
    struct Slot {
        std::uintptr_t key;
        Value value;
        const QString& keyText() const { return *reinterpret_cast<const QString*>(key & ~std::uintptr_t(1)); }
    };

public:
    class const_iterator {
    public:
        struct Arrow {
            EntryRef entry;
            const EntryRef* operator->() const { return &entry; }
        };
        const_iterator(const Slot* cells, std::uint32_t size, std::uint32_t index)
            : _slots(cells)
            , _size(size)
            , _index(index)
        {
            skip();
        }
        EntryRef operator*() const { return {_slots[_index].keyText(), _slots[_index].value}; }
        Arrow operator->() const { return {**this}; }
        const_iterator& operator++()
        {
            ++_index;
            skip();
            return *this;
        }
        bool operator==(const const_iterator& o) const { return _index == o._index; }

    private:
        void skip()
        {
            while (_index < _size && _slots[_index].value.isNil())
                ++_index;
        }
        const Slot* _slots;
        std::uint32_t _size;
        std::uint32_t _index;
    };
    const_iterator begin() const
    {
        if (_numberKeys)
            makeNumberKeysTexts();
        return const_iterator(cells(), used(), 0);
    }
    const_iterator end() const { return const_iterator(cells(), used(), used()); }

    QString className() const override { return QStringLiteral("Dictionary"); }
    Ref<Object> deepCopy(CopyMemo& memo) const override;
    bool isEqual(const Object& other) const override;
    void encode(ArchiveWriter& writer) const override;
    QString description() const override;

private:
    qsizetype findIndex(const QString& key) const;
    void compact();
    void rebuildIndex() const;
    void grow(std::uint32_t minimum);
    void append(std::uintptr_t key, Value&& value);
    void clearSlots();
    void removeHoles();
    void dropIndex();

    // Small dictionaries (most field dictionaries) are searched linearly; larger ones get a hash
    // index from key to entry position, made when first needed.
    static constexpr std::uint32_t IndexThreshold = 12;
    // Entries live in a block of their own, except that a dictionary of one entry at most (most
    // field dictionaries of an item) keeps it in place of the block's pointer and counts.
    struct HeapCells {
        Slot* block;
        std::uint32_t size; // slots in use, holes included
        std::uint32_t capacity;
        // A dictionary with keys kept as numbers has their table here, and no index until
        // they are texts.
        union {
            QHash<QString, qsizetype>* index;
            NumberKeys* numbers;
        };
    };
    union Storage {
        Storage()
            : heap {nullptr, 0, 0, nullptr}
        {
        }
        ~Storage() { }
        HeapCells heap;
        Slot one;
    };
    enum : std::uint8_t { InBlock, InPlaceEmpty, InPlaceOne };
    Slot* cells() const { return _mode == InBlock ? _storage.heap.block : const_cast<Slot*>(&_storage.one); }
    std::uint32_t used() const
    {
        return _mode == InBlock ? _storage.heap.size : std::uint32_t(_mode - InPlaceEmpty);
    }
    void setUsed(std::uint32_t n);
    QHash<QString, qsizetype>* index() const
    {
        return _mode == InBlock && !_numberKeys ? _storage.heap.index : nullptr;
    }
    void moveToBlock(std::uint32_t capacity);

    std::uint8_t _mode = InBlock; // in the base's spare bytes
    mutable bool _numberKeys = false; // some keys are kept as numbers (in a block only)
    mutable Storage _storage;
    std::uint32_t _count = 0; // live entries
    std::uint32_t _changeCount = 0;
};

} // namespace ziv
