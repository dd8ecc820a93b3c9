// Comparing the texts of dictionary keys and field names.
#pragma once

#include <QString>
#include <QStringView>

#include <cstring>

namespace ziv {

// Whether two key texts are equal. Keys read or registered mostly share their characters with the
// constants and names they are compared with, so those answer without reading a character. Keys of
// one length (the fields of an item, the attributes of a font) are compared here, not in the
// string library: its call cost more than the comparing, in every lookup of a small dictionary.
inline bool sameKeyText(const QString& a, const QString& b)
{
    return a.size() == b.size()
        && (a.constData() == b.constData()
            || std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0);
}

} // namespace ziv
