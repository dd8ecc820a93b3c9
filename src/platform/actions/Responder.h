// Objects that take part in action dispatch. User actions are named by their selector text
// ("promote:", "copy:") because menus, toolbars and key-binding files name them so; a responder
// declares the actions it implements and answers the validation of the menu items that send them.
#pragma once

#include <QAction>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>

class QAction;

namespace ziv {

// An action's work. The sender is whatever sent it: a menu or toolbar item, a button, a pop-up
// (their tag is menuItemTag(sender)); null for a key binding or a call from code.
using ActionHandler = std::function<void(QObject* sender)>;

class Responder {
public:
    Responder();
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    virtual ~Responder();

    // The class name menu identifiers show ("OutlinerDocument").
    virtual QString responderClassName() const = 0;
    // The next object of the chain: a view's enclosing view that is a responder, and so on.
    virtual Responder* nextResponder() const { return nullptr; }
    // The responder that takes key bindings' actions in this one's place, null for itself: the
    // hidden text view that holds the focus while whole items are selected answers its text view.
    // The walk goes on from the replacement's next responder.
    virtual Responder* eventPathResponder() const { return nullptr; }

    bool respondsToAction(const QString& action) const;
    // Runs the action; false when this object does not implement it.
    bool performAction(const QString& action, QObject* sender = nullptr);
    // The actions implemented, in no particular order.
    QStringList implementedActions() const;

    // `validateMenuItem:`: whether the item may be used now; it may also set the item's title and
    // state. std::nullopt when this object does not answer the question (the platform then
    // enables an item whose action it implements).
    virtual std::optional<bool> validateMenuItem(QAction* item);

    // A handle that notices when this responder is gone; menu items hold their targets so.
    std::shared_ptr<Responder* const> lifetimeHandle() const { return _lifetime; }

protected:
    // A handler may take the sender as a QObject, or as a QAction (null for other senders).
    template<class F> void setActionHandler(const QString& action, F&& handler)
    {
        if constexpr (std::is_invocable_v<F&, QObject*>)
            storeActionHandler(action, ActionHandler(std::forward<F>(handler)));
        else
            storeActionHandler(action,
                [work = std::forward<F>(handler)](QObject* sender) mutable { work(qobject_cast<QAction*>(sender)); });
    }
    void removeActionHandler(const QString& action);

private:
    void storeActionHandler(const QString& action, ActionHandler handler);

    std::unordered_map<QString, ActionHandler> _actions;
    std::shared_ptr<Responder*> _lifetime;
};

// A non-owning reference to a responder that reads null once the responder is destroyed.
class WeakResponder {
public:
    WeakResponder() = default;
    WeakResponder(const Responder* responder);
    Responder* get() const { return _handle ? *_handle : nullptr; }
    explicit operator bool() const { return get() != nullptr; }

private:
    std::shared_ptr<Responder* const> _handle;
};

} // namespace ziv

Q_DECLARE_METATYPE(ziv::WeakResponder)
