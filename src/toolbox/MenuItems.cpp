/*
 * Builds a menu item's identifier from its action, target class and tag, and asks the item's
 * target, or a fallback object, whether the item is valid.
 */
#include "toolbox/MenuItems.h"

#include "platform/actions/MenuItem.h"
#include "platform/actions/Responder.h"

#include <QAction>

namespace ziv {

QString identifierForMenuItem(const QAction* item)
{
    if (!item || item->isSeparator() || menuItemHasSubmenu(item))
        return QString();
    const Responder* target = menuItemTarget(item);
    // Joined, not formatted: an action name must not be read as a placeholder.
    return QLatin1Char('[') + menuItemAction(item) + QStringLiteral("] [")
        + (target ? target->responderClassName() : QString()) + QStringLiteral("] [")
        + QString::number(menuItemTag(item)) + QLatin1Char(']');
}

bool validateMenuItemWithTarget(QAction* item, Responder* fallback)
{
    if (!item)
        return false;
    Responder* target = menuItemTarget(item);
    if (!target)
        target = fallback;
    // An object that gives no answer, or no object at all, leaves the item invalid.
    return target ? target->validateMenuItem(item).value_or(false) : false;
}

} // namespace ziv
