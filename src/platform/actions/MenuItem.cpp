/*
 * Keeps what action dispatch needs as dynamic properties on the Qt object itself, so an ordinary
 * QAction can carry it without a subclass. Setters ignore a null item and getters answer an empty
 * value for one. Giving a QAction its action also connects its trigger to the shared dispatcher,
 * while setSenderAction only stores the name. Title and state are written twice, to a property and
 * to the QAction's own text or check mark, and read back from the property.
 */
#include "platform/actions/MenuItem.h"

#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/Responder.h"

#include <QAction>
#include <QVariant>

namespace ziv {

namespace {
constexpr const char* actionProperty = "ziv.action";
constexpr const char* targetProperty = "ziv.target";
constexpr const char* tagProperty = "ziv.tag";
constexpr const char* stateProperty = "ziv.state";
constexpr const char* connectedProperty = "ziv.connected";
constexpr const char* titleProperty = "ziv.title";
} // namespace

QString menuItemAction(const QObject* item)
{
    return item ? item->property(actionProperty).toString() : QString();
}

void setMenuItemAction(QAction* item, const QString& action)
{
    if (!item)
        return;
    item->setProperty(actionProperty, action);
    // The flag lives on the item, so a second call only replaces the name. Without it each call
    // would add a connection, and one click would send the action several times.
    if (item->property(connectedProperty).toBool())
        return;
    item->setProperty(connectedProperty, true);
    QObject::connect(item, &QAction::triggered, item,
        [item](bool) { ActionDispatcher::sharedDispatcher().sendActionFromItem(item); });
}

void setSenderAction(QObject* sender, const QString& action)
{
    if (sender)
        sender->setProperty(actionProperty, action);
}

Responder* menuItemTarget(const QObject* item)
{
    // An item that never had a target yields a default WeakResponder, which reads null just as one
    // whose target was destroyed does.
    return item ? item->property(targetProperty).value<WeakResponder>().get() : nullptr;
}

void setMenuItemTarget(QObject* item, Responder* target)
{
    if (item)
        item->setProperty(targetProperty, QVariant::fromValue(WeakResponder(target)));
}

int menuItemTag(const QObject* item)
{
    return item ? item->property(tagProperty).toInt() : 0;
}

void setMenuItemTag(QObject* item, int tag)
{
    if (item)
        item->setProperty(tagProperty, tag);
}

int menuItemState(const QAction* item)
{
    return item ? item->property(stateProperty).toInt() : 0;
}

void setMenuItemState(QAction* item, int state)
{
    if (!item)
        return;
    // The property keeps the exact number, since a QAction's check mark has only two values: -1
    // reads back as -1 while the item shows unchecked.
    item->setProperty(stateProperty, state);
    item->setCheckable(true);
    item->setChecked(state == 1);
}

QString menuItemTitle(const QAction* item)
{
    if (!item)
        return QString();
    const QVariant title = item->property(titleProperty);
    // Tests for validity, not emptiness, so a title deliberately set to "" is returned as such and
    // does not fall back to the text.
    if (title.isValid())
        return title.toString();
    QString text = item->text();
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

void setMenuItemTitle(QAction* item, const QString& title)
{
    if (!item)
        return;
    item->setProperty(titleProperty, title);
    QString text = title;
    // replace() changes the string in place, hence the copy: the title "R&D" stays in the property
    // and "R&&D" becomes the text.
    item->setText(text.replace(QLatin1Char('&'), QStringLiteral("&&")));
}

bool menuItemHasSubmenu(const QAction* item)
{
    return item && item->menu<QObject*>() != nullptr;
}

} // namespace ziv
