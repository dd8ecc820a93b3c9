// What a data file of a package that does not decode whole still holds.
#pragma once

#include "platform/values/ArchiveReadableEntries.h"

namespace ziv {

// As much as inflates and deciphers of the file, then the entries of its dictionary read whole
// before the damage (see unarchiveReadableEntries).
ReadableArchiveEntries readableEntriesOfPackageDataFile(
    const QByteArray& data, const QString& extension, const QString& keyText);
// As much as inflates and deciphers of the file, then the tree of its arrays and dictionaries as
// far as it can be read (see unarchiveReadableTree).
ReadableArchiveTree readableTreeOfPackageDataFile(
    const QByteArray& data, const QString& extension, const QString& keyText);

} // namespace ziv
