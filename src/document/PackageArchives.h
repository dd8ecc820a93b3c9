// The two large data files of a package, archived straight from the model: the outline array from
// the items' links and the items dictionary from the items, without first building either as
// values (a million nodes or entries that would live only until they were written).
#pragma once

#include "platform/values/Archiver.h"
#include "toolbox/RouteSwitch.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <utility>
#include <vector>

namespace ziv {

class OutlineItem;

// Each answers the archive, or empty with the error. Given a sink, they hand it the archive in
// pieces while writing it and answer only the last piece.

// The archive of the outline array of the tree under the top item, as the register's
// outlineArray() would archive: one node {"ID", "attributes", "descendants"} per item. The count
// of items, when known, sizes the buffer once.
QByteArray archivedOutlineArray(const OutlineItem* topItem, QString* error = nullptr, qsizetype itemCount = 0,
    const ArchiveChunkSink& sink = {});

// The archive of the dictionary id text -> item dictionary, in the order given.
QByteArray archivedItemsDictionary(const std::vector<std::pair<QString, const OutlineItem*>>& items,
    QString* error = nullptr, const ArchiveChunkSink& sink = {});
// The same keyed by each item's own id text, made one at a time as it is written.
QByteArray archivedItemsDictionary(
    const std::vector<OutlineItem*>& items, QString* error = nullptr, const ArchiveChunkSink& sink = {});

namespace package_parts {
// Whether the parts of a large outline or item file are archived on the workers and handed on in
// order as each is ready (the program's route), or one after another on the calling thread (the
// plain one the tests compare it with). Both write the same bytes.
inline RouteSwitch quickRoute;
} // namespace package_parts

} // namespace ziv
