// Objects that take part in action dispatch. User actions are named by their selector text
// ("promote:", "copy:") because menus, toolbars and key-binding files name them so; a responder
// declares the actions it implements and answers the validation of the menu items that send them.
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

class QAction;

namespace ziv {

// An action's work. The sender is the menu or toolbar item that sent it, null for a key binding
// or a call from code.
using ActionHandler = std::function<void(QAction* sender)>;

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
    bool performAction(const QString& action, QAction* sender = nullptr);
    // The actions implemented, in no particular order.
    QStringList implementedActions() const;

    // `validateMenuItem:`: whether the item may be used now; it may also set the item's title and
    // state. std::nullopt when this object does not answer the question (the platform then
    // enables an item whose action it implements).
    virtual std::optional<bool> validateMenuItem(QAction* item);

    // A handle that notices when this responder is gone; menu items hold their targets so.
    std::shared_ptr<Responder* const> lifetimeHandle() const { return _lifetime; }

protected:
    void setActionHandler(const QString& action, ActionHandler handler);
    void removeActionHandler(const QString& action);

private:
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
