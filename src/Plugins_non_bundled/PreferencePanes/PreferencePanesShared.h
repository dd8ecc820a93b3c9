// Keys and small helpers several preference panes share; not part of their interface. One
// definition each, so the panes can be compiled as one unit.
#pragma once

#include <QString>

namespace ziv {

// Keys of key-binding sets and of their menu and editor outlines.
inline const QString kName = QStringLiteral("name");
inline const QString kMenu = QStringLiteral("menu");
inline const QString kEditor = QStringLiteral("editor");
inline const QString kTitle = QStringLiteral("title");
inline const QString kItems = QStringLiteral("items");
inline const QString kKeySequences = QStringLiteral("key sequences");

// A defaults key written as a C string.
inline QString key(const char* name)
{
    return QString::fromLatin1(name);
}

} // namespace ziv
