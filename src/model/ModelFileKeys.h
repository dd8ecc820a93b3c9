#pragma once

// Dictionary keys the model library's own sources share; not part of its interface.

#include <QString>

namespace ziv {

inline const QString KeyWidth = QStringLiteral("width");
inline const QString KeyVisible = QStringLiteral("visible");
inline const QString KeyExpand = QStringLiteral("expand");
inline const QString KeySelectedRange = QStringLiteral("selected range");

} // namespace ziv
