// The freedesktop Trash: the item goes into "files/" of the trash of its file system, with a
// ".trashinfo" record of where it came from in "info/", so that file managers can restore it.
#pragma once

#include <QString>

namespace ziv {

struct TrashResult {
    QString trashedPath; // where the item now lies
    int errorCode = 0; // errno of the failing step, 0 on success
    QString error;
};

// Moves a file or folder (a symbolic link itself, not what it points to) to the Trash: the home
// trash in $XDG_DATA_HOME/Trash, or "$topdir/.Trash-$uid" for an item on another file system.
// A name already taken in the trash becomes "name 2.ext", "name 3.ext", ...
bool moveItemToTrash(const QString& path, TrashResult* result = nullptr);

// The home trash folder ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash).
QString homeTrashPath();

} // namespace ziv
