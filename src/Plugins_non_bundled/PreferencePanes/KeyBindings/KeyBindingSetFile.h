// Key-binding set files: one set {"name", "menu", "editor"} as an XML property list, the form
// other installations export and import. The reader takes any bytes: what is not a well-formed
// property list holding a dictionary is refused with a reason, never half read.
#pragma once

#include "platform/values/Dictionary.h"

#include <QByteArray>
#include <QString>

namespace ziv {

QByteArray xmlPropertyListFromValue(const Value& value);
// Nil, with the reason in `error`, for anything that is not a property list.
Value valueFromXmlPropertyList(const QByteArray& bytes, QString* error = nullptr);

// Written whole beside the target and then moved over it.
bool writeKeyBindingSetFile(const QString& path, const Ref<Dictionary>& set);
// A mutable copy of the set in the file; null when the file holds no dictionary.
Ref<Dictionary> readKeyBindingSetFile(const QString& path, QString* error = nullptr);

} // namespace ziv
