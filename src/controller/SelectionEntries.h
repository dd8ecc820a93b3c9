// Reading the entries of a selection and other pointer dictionaries: "ID", an optional "field"
// (absent: the row field "_field_item") and an optional "text ID". Shared by the groups.
#pragma once

#include "controller/ConnectionSupport.h"
#include "model/ModelKeys.h"
#include "platform/values/Dictionary.h"

#include <QString>

#include <cstdint>

namespace ziv::selection_entries {

inline const QString TextRange = QStringLiteral("text range");
// The same key as in connection requests.
using connection_keys::SelectedRange;

inline std::uint64_t idOf(const Dictionary& entry)
{
    return entry.objectForKey(PointerID).toUInt64();
}
// The entry's "field"; a null string when it has none.
inline QString fieldOf(const Dictionary& entry)
{
    const Value& field = entry.objectForKey(PointerField);
    return field.isString() ? field.toString() : QString();
}
// The field, "_field_item" standing for an absent one.
inline QString fieldOrItem(const Dictionary& entry)
{
    const Value& field = entry.objectForKey(PointerField);
    return field.isString() ? field.toString() : FieldItem;
}
inline bool hasTextId(const Dictionary& entry)
{
    return !entry.objectForKey(PointerTextID).isNil();
}
// Both absent, or both present and equal.
inline bool sameOptionalField(const QString& a, const QString& b)
{
    return a.isNull() ? b.isNull() : (!b.isNull() && a == b);
}
inline bool sameOptionalTextId(const Value& a, const Value& b)
{
    return a.isNil() ? b.isNil() : (!b.isNil() && a.toUInt64() == b.toUInt64());
}
// Item and field as one key; an absent field and a present one never share a key.
inline QString entryKey(std::uint64_t id, const QString& field)
{
    return QString::number(id) + (field.isNull() ? QStringLiteral("\t-") : QStringLiteral("\t+") + field);
}
inline bool isRowEntry(const Dictionary& entry)
{
    return fieldOf(entry) == ColumnSerialNumber;
}

} // namespace ziv::selection_entries
