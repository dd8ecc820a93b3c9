// Extended attributes of files in the "user." namespace, never following a symbolic link at the
// end of the path. A file system without them answers a failure (ENOTSUP), never a crash.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace ziv {

// The name as stored: "user." is put in front unless it is there already.
QByteArray userAttributeName(const QString& name);

// 0 on success, else the errno.
int setExtendedAttribute(const QString& path, const QString& name, const QByteArray& value);
// The value, or nothing with the errno in *error (ENODATA when the attribute is absent).
std::optional<QByteArray> extendedAttribute(const QString& path, const QString& name, int* error = nullptr);
int removeExtendedAttribute(const QString& path, const QString& name);

} // namespace ziv
