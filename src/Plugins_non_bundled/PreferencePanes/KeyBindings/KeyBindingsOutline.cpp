/*
 * Turns menus, the editor action table and a key-binding set into tree rows, and tidies stored
 * sets. Both fill functions walk their source recursively, tag the rows with kind and key as item
 * data, and ask shortcutsText for the second column, so that column can be worked out again later
 * from a row's data without rebuilding the tree. The set functions change the dictionaries they
 * are given in place and take the built-in set as the reference. Nothing is kept between calls.
 */
#include "Plugins_non_bundled/PreferencePanes/KeyBindings/KeyBindingsOutline.h"

#include "Plugins_non_bundled/PreferencePanes/PreferencePanesShared.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/PlatformLog.h"
#include "platform/services/StringTables.h"
#include "toolbox/KeyEquivalents.h"
#include "toolbox/MenuItems.h"

#include <QMenu>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace ziv::key_bindings {

QString editorTitle(const QString& name)
{
    return localizedString(QStringLiteral("EditorMenuTitles"), name);
}

QString shortcutsText(const Ref<Dictionary>& set, bool menu, const QString& key)
{
    // A missing set, part, entry or list passes down as null, so one test at the end covers every
    // level.
    const Ref<Dictionary> entries = set ? set->dictionaryForKey(menu ? kMenu : kEditor) : nullptr;
    const Ref<Dictionary> entry = entries ? entries->dictionaryForKey(key) : nullptr;
    const Ref<Array> sequences = entry ? entry->arrayForKey(kKeySequences) : nullptr;
    if (!sequences || !sequences->count())
        return QStringLiteral(" ");
    QStringList texts;
    for (const Value& sequence : *sequences)
        texts.append(stringFromKeySequence(sequence.toArray()));
    return texts.join(QStringLiteral(" , "));
}

void fillMenuOutline(QTreeWidget* outline, QMenu* mainMenu, const Ref<Dictionary>& set)
{
    // Cleared before the null test, so a missing main menu leaves an empty outline rather than old
    // rows.
    outline->clear();
    if (!mainMenu)
        return;
    // A named std::function because the lambda calls itself for submenus; a null parent means the
    // top level.
    std::function<void(QMenu*, QTreeWidgetItem*)> walk = [&](QMenu* menu, QTreeWidgetItem* parent) {
        for (QAction* action : menu->actions()) {
            auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(outline);
            // Set first because separators and submenus leave the loop early; only menu items
            // overwrite it.
            row->setText(1, QStringLiteral(" "));
            if (action->isSeparator()) {
                row->setText(0, QString(9, QChar(0x2500)));
                row->setTextAlignment(0, Qt::AlignCenter);
                row->setData(0, kKindRole, SeparatorRow);
                // Enabled alone drops the selectable flag, so the row cannot be picked for
                // editing.
                row->setFlags(Qt::ItemIsEnabled);
                continue;
            }
            row->setText(0, menuItemTitle(action));
            if (QMenu* submenu = action->menu()) {
                row->setData(0, kKindRole, SubmenuRow);
                row->setFlags(Qt::ItemIsEnabled);
                walk(submenu, row);
                continue;
            }
            const QString identifier = identifierForMenuItem(action);
            row->setData(0, kKindRole, MenuItemRow);
            // The identifier is the entry's key in the set; keeping it on the row allows a later
            // refresh of the key column.
            row->setData(0, kKeyRole, identifier);
            row->setData(0, kActionRole, menuItemAction(action));
            row->setText(1, shortcutsText(set, true, identifier));
        }
    };
    walk(mainMenu, nullptr);
}

void fillEditorOutline(QTreeWidget* outline, const Ref<Array>& table, const Ref<Dictionary>& set)
{
    outline->clear();
    if (!table)
        return;
    std::function<void(const Ref<Array>&, QTreeWidgetItem*)> walk
        = [&](const Ref<Array>& entries, QTreeWidgetItem* parent) {
              for (const Value& entry : *entries) {
                  auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(outline);
                  // A dictionary is a group with a title and perhaps nested items; anything else
                  // is read as an action name.
                  if (const Ref<Dictionary> group = entry.toDictionary()) {
                      row->setText(0, editorTitle(group->stringForKey(kTitle)));
                      row->setText(1, QStringLiteral(" "));
                      row->setData(0, kKindRole, GroupRow);
                      row->setData(0, kKeyRole, group->stringForKey(kTitle));
                      row->setFlags(Qt::ItemIsEnabled);
                      if (const Ref<Array> items = group->arrayForKey(kItems))
                          walk(items, row);
                      continue;
                  }
                  const QString action = entry.toString();
                  row->setText(0, editorTitle(action));
                  row->setData(0, kKindRole, ActionRow);
                  row->setData(0, kKeyRole, action);
                  row->setText(1, shortcutsText(set, false, action));
              }
          };
    walk(table, nullptr);
}

void removeBogusEntries(const Ref<Dictionary>& set, const Ref<Dictionary>& builtIn,
    const QString& menuHeading, const QString& editorHeading)
{
    if (!set || !builtIn)
        return;
    for (const auto& [part, heading] : {std::pair {kMenu, menuHeading}, std::pair {kEditor, editorHeading}}) {
        const Ref<Dictionary> entries = set->dictionaryForKey(part);
        const Ref<Dictionary> known = builtIn->dictionaryForKey(part);
        // Without the built-in part every entry would look unknown and be deleted, so that part is
        // skipped.
        if (!entries || !known)
            continue;
        // Keys are collected before removal, because the heading needs their number first: three
        // unknown keys log "(3)" and then the three names.
        QStringList bogus;
        for (const QString& key : entries->allKeys())
            if (!known->containsKey(key))
                bogus.append(key);
        if (bogus.isEmpty())
            continue;
        platformLog(heading.arg(bogus.size()));
        for (const QString& key : bogus) {
            platformLog(key);
            entries->removeObjectForKey(key);
        }
    }
}

void retitleMenuEntries(const Ref<Dictionary>& sets, const Ref<Dictionary>& builtIn)
{
    const Ref<Dictionary> builtInMenu = builtIn ? builtIn->dictionaryForKey(kMenu) : nullptr;
    if (!sets || !builtInMenu)
        return;
    for (const auto& set : *sets) {
        const Ref<Dictionary> dictionary = set.value.toDictionary();
        const Ref<Dictionary> menu = dictionary ? dictionary->dictionaryForKey(kMenu) : nullptr;
        if (!menu)
            continue;
        // Going through the built-in entries leaves user entries unknown there with their stored
        // title.
        for (const auto& entry : *builtInMenu)
            if (const Ref<Dictionary> userEntry = menu->dictionaryForKey(entry.key))
                if (const Ref<Dictionary> builtInEntry = entry.value.toDictionary())
                    userEntry->setObject(builtInEntry->objectForKey(kTitle), kTitle);
    }
}

QStringList sortedSetKeys(const Ref<Dictionary>& sets)
{
    QStringList keys = sets ? sets->allKeys() : QStringList();
    // The order is that of text, not of numbers: "10" comes before "9", while keys of equal length
    // such as "1700000000" and "1700000005" come out in numeric order.
    std::sort(keys.begin(), keys.end(),
        [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return keys;
}

} // namespace ziv::key_bindings
