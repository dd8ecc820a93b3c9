// Comparing the texts of dictionary keys and field names.
#pragma once

#include <QString>
#include <QStringView>

namespace ziv {

// Whether two key texts are equal. Keys read or registered mostly share their characters with the
// constants and names they are compared with, so those answer without reading a character.
inline bool sameKeyText(const QString& a, const QString& b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || QStringView(a) == QStringView(b));
}

} // namespace ziv
