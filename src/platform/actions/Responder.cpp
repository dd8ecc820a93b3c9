/*
 * Holds a responder's handlers in a hash map keyed by action name, and shares a small heap cell
 * that contains the responder's address. The destructor nulls that cell, which is how a
 * WeakResponder that outlives the object learns of it.
 */
#include "platform/actions/Responder.h"

namespace ziv {

Responder::Responder()
    : _lifetime(std::make_shared<Responder*>(this))
{
}

Responder::~Responder()
{
    *_lifetime = nullptr;
}

bool Responder::respondsToAction(const QString& action) const
{
    return _actions.find(action) != _actions.end();
}

bool Responder::performAction(const QString& action, QObject* sender)
{
    const auto it = _actions.find(action);
    if (it == _actions.end())
        return false;
    // A copy: the handler may remove or replace its own entry.
    const ActionHandler handler = it->second;
    // An entry with an empty handler still counts as implemented: nothing runs, but the answer is
    // true. Calling an empty std::function would throw.
    if (handler)
        handler(sender);
    return true;
}

QStringList Responder::implementedActions() const
{
    QStringList names;
    names.reserve(qsizetype(_actions.size()));
    for (const auto& entry : _actions)
        names.append(entry.first);
    return names;
}

std::optional<bool> Responder::validateMenuItem(QAction*)
{
    return std::nullopt;
}

void Responder::storeActionHandler(const QString& action, ActionHandler handler)
{
    _actions[action] = std::move(handler);
}

void Responder::removeActionHandler(const QString& action)
{
    _actions.erase(action);
}

WeakResponder::WeakResponder(const Responder* responder)
    : _handle(responder ? responder->lifetimeHandle() : nullptr)
{
}

} // namespace ziv
