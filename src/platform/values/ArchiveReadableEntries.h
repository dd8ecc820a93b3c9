// Reading what is left of a damaged archive whose root is a dictionary: the entries before the
// damage, each read whole, for opening a document file that was cut short.
#pragma once

#include "platform/values/Dictionary.h"

#include <QByteArray>
#include <QString>

namespace ziv {

// What can still be read of an archive whose root is a dictionary (or a dictionary in parts) that
// is cut short or damaged further on: the entries read whole before the damage, in order. Later
// entries are read only where the archive marks where they start (the next part of a dictionary in
// parts). An entry is taken only when its value was read to its end, so nothing half-read is kept.
struct ReadableArchiveEntries {
    // Null when not even the root's start can be read, or the root is no dictionary.
    Ref<Dictionary> entries;
    // Every entry was read and nothing followed: the archive is sound.
    bool complete = false;
    // The entries a dictionary stored whole said it held; -1 where the archive does not tell
    // (a dictionary in parts).
    qsizetype declared = -1;
    // What stopped the reading, empty when it was complete.
    QString error;
};
ReadableArchiveEntries unarchiveReadableEntries(const QByteArray& data);

// What can still be read of an archive of nested arrays and dictionaries (a tree) that is cut
// short or damaged further on: every array and dictionary begun before the damage, holding the
// elements and entries read before it (a container read in part is kept in part, any other value
// only whole). Past a damaged part of an array in parts, the later parts are read.
struct ReadableArchiveTree {
    // Nil when not even the root's start can be read.
    Value root;
    // Everything was read and nothing followed: the archive is sound.
    bool complete = false;
    // What stopped the reading, empty when it was complete.
    QString error;
};
ReadableArchiveTree unarchiveReadableTree(const QByteArray& data);

} // namespace ziv
