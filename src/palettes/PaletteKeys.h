#pragma once

// Dictionary keys the palettes library sources share; not part of its interface.

#include <QString>

namespace ziv {

inline const QString kStyle = QStringLiteral("style");
inline const QString kDescription = QStringLiteral("description");

} // namespace ziv
