#pragma once

// String-table look-ups the document library sources share; not part of the library interface.

#include "platform/services/StringTables.h"

#include <QString>

namespace ziv {

inline QString guiString(const QString& key)
{
    return localizedString(QStringLiteral("GUIStrings"), key);
}

} // namespace ziv
