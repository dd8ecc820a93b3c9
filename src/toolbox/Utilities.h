// Small functions the whole system shares: unique ids, deep mutable copies of property lists,
// identity searches in arrays, string membership, rectangle overlap and the fresh filter record.
// (The typed number helpers are methods of Dictionary.)
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "platform/values/Value.h"

#include <QRectF>
#include <QString>

#include <cstdint>

namespace ziv {

// A new unique id for items, columns, connections, selections and folders: 64 bits, never 0,
// never repeated within the process. The arguments (the object being named and a pseudo-random
// number) are kept for the callers; the id no longer depends on them.
std::uint64_t randomIdWithObject(const void* object, int random);

// A new UUID: 36 characters, upper-case hexadecimal with hyphens.
QString uuidString();
// The time of day: seconds since 1970 plus the microseconds times 0.000001.
double microsecond();
// The system version in the form 0x10MB that callers compare with 0x105f and 0x106f.
std::int32_t getOSVersion();

// A deep copy made by archiving and unarchiving; arrays and dictionaries in it mutable at every
// level. Nil for nil.
Value MakePlistMutable(const Value& plist);
// The same copy made without the archive, by copying the value graph (shared objects stay shared
// within the copy): for copies made item by item, where archiving each one would cost far more.
Value MakePlistMutableByCopying(const Value& plist);
// A new mutable dictionary with the same keys; array and dictionary values are replaced by
// mutable copies of themselves (recursively), other values are shared. Null for null.
Ref<Dictionary> MakeMutableDictionaryCopy(const Ref<Dictionary>& dictionary);
Ref<Array> MakeMutableArrayCopy(const Ref<Array>& array);

// The first index holding that very object (identity, not equality); -1 when absent.
qsizetype indexOfObjectInArray(const Value& object, const Ref<Array>& array);
// Removes, in place, repeated occurrences of the same object (identity), keeping the last one.
void arrayRemovingRedundantObjects(const Ref<Array>& array);

// Whether an element's text equals the string; without case sensitivity both sides are compared
// in lower case. NO for an empty string or an empty array.
bool containsStringInArrayWithCase(const QString& string, const Ref<Array>& array, bool caseSensitive);
bool containsStringInArray(const QString& string, const Ref<Array>& array);
// The text an element stands for in string comparisons, or a null string for elements that are
// not text (skipped): strings are themselves, attributed strings their plain text.
QString plainTextOfValue(const Value& value);

// Whether either rectangle contains the other, they intersect, or they are equal (so two equal
// empty rectangles overlap; rectangles that only touch along an edge do not).
bool rectOverlapRect(const QRectF& a, const QRectF& b);

// A new filter record for a fresh filter: {"version": 2.0, "title": "Untitled" from "GUIStrings",
// "rules": [{"type": "type.condition", "condition": "condition.all", "value": []}]}.
Ref<Dictionary> defaultFilter();

// Hands memory the allocator keeps free back to the system: after work that briefly held far
// more than it leaves (reading a large document), so that the pages it no longer needs stop
// counting against the program.
void releaseFreeMemoryToSystem();

} // namespace ziv
