// What a menu or toolbar item carries for action dispatch, kept on the QAction that shows it: the
// action's name, the target (none: the responder chain decides), the tag and the three-state
// check mark. A QAction given an action sends it through the ActionDispatcher when triggered.
// Any other sender (a button, a pop-up, a key binding's stand-in) carries its action, target and
// tag the same way, on the QObject itself.
#pragma once

#include <QString>

class QAction;
class QObject;

namespace ziv {

class Responder;

QString menuItemAction(const QObject* item);
// Also connects the item's trigger to the dispatcher, once.
void setMenuItemAction(QAction* item, const QString& action);

// Null when the item has none or its target is gone.
Responder* menuItemTarget(const QObject* item);
void setMenuItemTarget(QObject* item, Responder* target);

int menuItemTag(const QObject* item);
void setMenuItemTag(QObject* item, int tag);
// Gives a sender that is not a menu item its action (it sends with ActionDispatcher::sendAction).
void setSenderAction(QObject* sender, const QString& action);

// 1 on, 0 off, -1 mixed. Any state makes the item checkable; mixed shows unchecked.
int menuItemState(const QAction* item);
void setMenuItemState(QAction* item, int state);

// The title as given; the QAction's text escapes "&", which Qt would read as a mnemonic.
QString menuItemTitle(const QAction* item);
void setMenuItemTitle(QAction* item, const QString& title);

bool menuItemHasSubmenu(const QAction* item);

} // namespace ziv
