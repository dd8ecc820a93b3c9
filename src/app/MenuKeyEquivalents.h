// A menu item's key equivalent as the binding tables store it: a one-character string and the
// modifier flags (Command, Option, Control, Shift masks), shown on the item as its Qt shortcut.
#pragma once

#include <QString>

#include <cstdint>

class QAction;

namespace ziv {

struct KeyEquivalent {
    QString key; // empty: none
    std::uint32_t modifierMask = 0;
};

// The item's key equivalent as set here, or read back from a shortcut given to the item directly.
KeyEquivalent menuItemKeyEquivalent(const QAction* item);
// An empty key clears the item's shortcut.
void setMenuItemKeyEquivalent(QAction* item, const QString& key, std::uint32_t modifierMask);

} // namespace ziv
