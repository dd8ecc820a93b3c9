// What the parts of the window's toolbar share: its string tables, its identifiers by exported
// name and the pictures of the add-column button.
#pragma once

#include "document_window/ToolbarCatalogue.h"
#include "platform/services/StringTables.h"

#include <QString>

namespace ziv::toolbar_support {

inline const char* const kIdentifierProperty = "toolbarIdentifier";

inline QString toolbarString(const char* key)
{
    return localizedString(QStringLiteral("ToolbarStrings"), QString::fromUtf8(key));
}

inline QString undoString(const char* key)
{
    return localizedString(QStringLiteral("UndoStrings"), QString::fromUtf8(key));
}

inline QString id(const char* exportedName)
{
    return toolbarIdentifier(exportedName);
}

// The bundle image of a column type (0 text, 1 checkbox, 2 date, 3 number, 4 pop-up list,
// 5 duration); any other type shows the text column's.
inline QString addColumnImageName(int type)
{
    static const char* const names[] = {"add_column_text", "add_column_button", "add_column_date",
        "add_column_number", "add_column_popup", "add_column_duration"};
    return QString::fromLatin1(type >= 0 && type < 6 ? names[type] : names[0]);
}

} // namespace ziv::toolbar_support
