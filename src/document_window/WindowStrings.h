#pragma once

// String-table look-ups and keys the window library sources share; not part of the library interface.

#include "platform/services/StringTables.h"

#include <QString>

namespace ziv {

inline QString guiString(const char* key)
{
    return localizedString(QStringLiteral("GUIStrings"), QString::fromLatin1(key));
}

inline QString guiText(const char* key)
{
    return guiString(key);
}

inline const QString kDisplayMode = QStringLiteral("comment.display_mode");

} // namespace ziv
