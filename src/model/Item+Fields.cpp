// One whole field of an item read and replaced in either form of the item's fields.
#include "model/Item.h"

#include "model/ModelKeys.h"
#include "platform/values/KeyText.h"

#include <QVarLengthArray>

namespace ziv {

namespace {

// Whether the numbered text is `text` (numbers of equal texts may differ).
bool wholeFieldCodeIs(std::uint32_t code, const QString& text)
{
    return sameKeyText(Dictionary::keyTextOfCode(code), text);
}

} // namespace

Value Item::copyOfField(const QString& field, CopyMemo* memo) const
{
    if (!_flat) {
        if (!_dictionary)
            return {};
        const Value stored = _dictionary->objectForKey(field);
        if (memo)
            return stored.deepCopy(*memo);
        if (stored.isDictionary())
            return Value(static_cast<const Dictionary*>(stored.toObjectPointer())->mutableCopy());
        return stored;
    }
    Ref<Dictionary> copy;
    for (std::uint32_t i = 0; i < entryCount(); ++i) {
        const FieldEntry& entry = _run->entries()[i];
        if (!wholeFieldCodeIs(entry.field, field))
            continue;
        if (!copy)
            copy = Dictionary::create();
        copy->setObject(
            memo ? entry.value.deepCopy(*memo) : entry.value, Dictionary::keyTextOfCode(entry.key));
    }
    return copy ? Value(copy) : Value();
}

void Item::replaceField(const QString& field, const Value& object)
{
    if (_flat) {
        const std::uint32_t n = entryCount();
        if (object.isNil()) {
            std::uint32_t kept = 0;
            for (std::uint32_t i = 0; i < n; ++i) {
                FieldEntry& entry = _run->entries()[i];
                if (wholeFieldCodeIs(entry.field, field))
                    continue;
                if (kept != i) {
                    FieldEntry& into = _run->entries()[kept];
                    into.field = entry.field;
                    into.key = entry.key;
                    into.value = std::move(entry.value);
                }
                ++kept;
            }
            for (std::uint32_t i = kept; i < n; ++i)
                _run->entries()[i].~FieldEntry();
            if (_run)
                _run->count = kept;
            if (kept == 0)
                freeRun();
            else if (field == FieldItem)
                refreshRowFlags();
            return;
        }
        // What the flat form can show: a field dictionary with entries, open to change (one that
        // is not stays the object it is, as when the fields went flat), of keys it can number.
        const auto* given
            = object.isDictionary() ? static_cast<const Dictionary*>(object.toObjectPointer()) : nullptr;
        const std::uint32_t fieldCode = Dictionary::keyCode(field);
        bool plain = given && !given->isEmpty() && given->isMutable() && fieldCode != Dictionary::NoKeyCode;
        QVarLengthArray<std::uint32_t, 8> keys;
        if (plain)
            given->forEach([&](const QString& key, const Value&) {
                keys.append(Dictionary::keyCode(key));
                plain = plain && keys.back() != Dictionary::NoKeyCode;
            });
        if (plain) {
            // The field keeps the place of its first entry, as a dictionary keeps a key's place
            // when its value is replaced; a new field comes last.
            std::uint32_t first = n, kept = 0;
            for (std::uint32_t i = 0; i < n; ++i) {
                if (!wholeFieldCodeIs(_run->entries()[i].field, field))
                    ++kept;
                else if (first == n)
                    first = i;
            }
            const std::uint32_t total = kept + std::uint32_t(keys.size());
            auto* run = static_cast<FieldRun*>(::operator new(sizeof(FieldRun) + sizeof(FieldEntry) * total));
            run->count = 0;
            run->capacity = total;
            auto moveOthers = [&](std::uint32_t from, std::uint32_t to) {
                for (std::uint32_t i = from; i < to; ++i) {
                    FieldEntry& entry = _run->entries()[i];
                    if (!wholeFieldCodeIs(entry.field, field))
                        new (&run->entries()[run->count++])
                            FieldEntry {entry.field, entry.key, std::move(entry.value)};
                }
            };
            moveOthers(0, first);
            qsizetype at = 0;
            given->forEach([&](const QString&, const Value& value) {
                new (&run->entries()[run->count++]) FieldEntry {fieldCode, keys[at++], value};
            });
            moveOthers(first, n);
            // Another field leaves the row flags as they were.
            const RowFlags flags = {_rowFiltered, _rowInvisible, _rowExpand, _rowShowAttributes, _rowCheckbox};
            freeRun();
            _run = run;
            if (field == FieldItem)
                refreshRowFlags();
            else
                keepRowFlags(flags);
            return;
        }
    }
    const Ref<Dictionary> dictionary = itemRawDictionary();
    if (!dictionary)
        return;
    if (object.isNil())
        dictionary->removeObjectForKey(field);
    else
        dictionary->setObject(object, field);
}

} // namespace ziv
