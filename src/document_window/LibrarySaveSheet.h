// The sheet that asks for the title of what is saved into the library: the title field starts
// with "Untitled", and OK is enabled only while the title is not empty.
#pragma once

#include "platform/values/Dictionary.h"

#include <QString>

#include <optional>

class QWidget;

namespace ziv {

// The title, or nothing when the sheet was cancelled.
std::optional<QString> runLibrarySheet(QWidget* window);

// The whole save into the library: a free name in the type's folder, the title asked for, the
// object written with it. A failed write beeps; a cancelled sheet writes nothing. The library's
// list of that type is read again when something was written.
void saveObjectToLibrary(QWidget* window, const Ref<Dictionary>& object, const QString& type,
    const QString& titleKey, const QString& extension);

// The save panel of "Save to File": the file's name and folder, and beside them the title kept in
// the file, both starting as "Untitled". Answers the path, with a dot and the extension added when
// the name chosen has another or none, and the title; nothing when cancelled.
struct SaveToFileChoice {
    QString path;
    QString title;
};
std::optional<SaveToFileChoice> runSaveToFilePanel(QWidget* window, const QString& extension);

// The whole save to a file: the panel, then the object written there with the title given (an
// empty title leaves the object's own). A failed write beeps; a cancelled panel writes nothing.
void saveObjectToFile(QWidget* window, const Ref<Dictionary>& object, const QString& titleKey, const QString& extension);

} // namespace ziv
