#pragma once

// String-table look-ups the application shell sources share; not part of the library interface.

#include "platform/services/StringTables.h"

#include <QString>

namespace ziv {

inline QString defaultText(const QString& key)
{
    return localizedString(QStringLiteral("Localizable"), key);
}

} // namespace ziv
