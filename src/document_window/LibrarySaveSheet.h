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

} // namespace ziv
