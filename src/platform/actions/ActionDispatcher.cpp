/*
 * Resolves an action name to the responder that performs it, by walking a list built from the key
 * window, the main window and the application-wide objects. The list is built anew for each
 * lookup, so a change of focus counts at once and there is no cache to invalidate. Lookup by name,
 * validation and sending all rest on it, while an item with its own target bypasses it. The
 * registered pointers are not owned, so they must be replaced or cleared before their objects are
 * destroyed.
 */
#include "platform/actions/ActionDispatcher.h"

#include "platform/actions/MenuItem.h"
#include "platform/actions/Responder.h"

#include <QAction>

#include <algorithm>

namespace ziv {

FocusChain::~FocusChain() = default;

ActionDispatcher& ActionDispatcher::sharedDispatcher()
{
    static ActionDispatcher dispatcher;
    return dispatcher;
}

std::vector<Responder*> ActionDispatcher::responderChain() const
{
    std::vector<Responder*> chain;
    auto add = [&chain](Responder* responder) {
        // Skips a responder already present, for instance a window that the walk below reached
        // through nextResponder().
        if (responder && std::find(chain.begin(), chain.end(), responder) == chain.end())
            chain.push_back(responder);
    };
    auto addWindow = [&](const WindowResponders& window) {
        // Stops where the walk comes back to a responder already in the chain, so a chain that
        // loops cannot hang dispatch.
        for (Responder* r = window.firstResponder; r; r = r->nextResponder()) {
            // Also ends the main window's walk where it meets the key window's responders; its
            // window and delegate are still offered below.
            if (std::find(chain.begin(), chain.end(), r) != chain.end())
                break;
            chain.push_back(r);
        }
        add(window.window);
        add(window.delegate);
    };
    if (_focusChain) {
        addWindow(_focusChain->keyWindowResponders());
        addWindow(_focusChain->mainWindowResponders());
    }
    add(_application);
    add(_applicationDelegate);
    add(_documentController);
    return chain;
}

Responder* ActionDispatcher::targetForAction(const QString& action) const
{
    if (action.isEmpty())
        return nullptr;
    for (Responder* responder : responderChain())
        if (responder->respondsToAction(action))
            return responder;
    return nullptr;
}

Responder* ActionDispatcher::validatorForAction(const QString& action) const
{
    if (action.isEmpty())
        return nullptr;
    QAction probe;
    setMenuItemAction(&probe, action);
    // The probe is given only the action name, so a validator finds no title or other state of a
    // real item on it.
    for (Responder* responder : responderChain())
        if (responder->respondsToAction(action) && responder->validateMenuItem(&probe).value_or(true))
            return responder;
    return nullptr;
}

Responder* ActionDispatcher::targetForItem(const QAction* item) const
{
    const QString action = menuItemAction(item);
    if (action.isEmpty())
        return nullptr;
    if (Responder* target = menuItemTarget(item))
        return target->respondsToAction(action) ? target : nullptr;
    return targetForAction(action);
}

bool ActionDispatcher::validateItem(QAction* item) const
{
    if (!item)
        return false;
    Responder* target = targetForItem(item);
    const bool enabled = target && target->validateMenuItem(item).value_or(true);
    item->setEnabled(enabled);
    return enabled;
}

bool ActionDispatcher::sendAction(const QString& action, Responder* target, QObject* sender) const
{
    if (action.isEmpty())
        return false;
    if (!target)
        target = targetForAction(action);
    // A target passed in is checked here too; when it lacks the action, the chain is not tried in
    // its place.
    if (!target || !target->respondsToAction(action))
        return false;
    return target->performAction(action, sender);
}

bool ActionDispatcher::sendActionFromItem(QObject* item) const
{
    if (!item)
        return false;
    const QString action = menuItemAction(item);
    if (menuItemTarget(item))
        return sendAction(action, menuItemTarget(item), item);
    return sendAction(action, nullptr, item);
}

} // namespace ziv
