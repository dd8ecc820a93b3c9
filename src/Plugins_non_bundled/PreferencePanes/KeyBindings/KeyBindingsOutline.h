// What the key-binding views share: the rows of the menus and of the editor actions with the
// shortcuts of a set as text, the clean-up of a stored set against the built-in one, and the
// order of the sets in their pop-ups.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QStringList>

class QMenu;
class QTreeWidget;

namespace ziv {

namespace key_bindings {

enum RowKind { SeparatorRow = 0, SubmenuRow, MenuItemRow, GroupRow, ActionRow };
// Item data of every row: its kind, the key of its entry (menu item identifier or action name),
// and for menu items the action.
constexpr int kKindRole = 0x0100; // Qt::UserRole
constexpr int kKeyRole = kKindRole + 1;
constexpr int kActionRole = kKindRole + 2;

// The sequences of the set's entry for the key as text, joined with " , "; " " for none.
QString shortcutsText(const Ref<Dictionary>& set, bool menu, const QString& key);
QString editorTitle(const QString& name);
void fillMenuOutline(QTreeWidget* outline, QMenu* mainMenu, const Ref<Dictionary>& set);
void fillEditorOutline(QTreeWidget* outline, const Ref<Array>& table, const Ref<Dictionary>& set);
// Removes from the set the entries the built-in set does not know, logging them under the two
// headings ("%1" the count).
void removeBogusEntries(const Ref<Dictionary>& set, const Ref<Dictionary>& builtIn,
    const QString& menuHeading, const QString& editorHeading);
// The user sets, each menu entry retitled with the built-in title of the running menus.
void retitleMenuEntries(const Ref<Dictionary>& sets, const Ref<Dictionary>& builtIn);
// Set numbers as text, sorted without regard to case.
QStringList sortedSetKeys(const Ref<Dictionary>& sets);

} // namespace key_bindings

} // namespace ziv
