// The responder chain: menu items, toolbar items, buttons and key bindings send an action by
// name, and the first object of the chain that implements it performs it.
//
// The chain, in order: the key window's first responder and its next responders, the key
// window, the key window's delegate (its document); then the same for the main window when it is
// another window; then the application, the application delegate and last the document
// controller. The widgets layer tells the dispatcher which window is key and main and what has
// focus (FocusChain), so this core needs no widgets.
//
// Validation is for menus and toolbars: they ask before they show or enable an item
// (validateItem). Sending never validates, so a validator runs once per display and an action
// sent by code is never refused; a key binding looks for the first responder that implements the
// action and does not refuse it (validatorForAction) and sends it there.
#pragma once

#include <QString>

#include <vector>

class QAction;
class QObject;

namespace ziv {

class Responder;

// The responders of one window.
struct WindowResponders {
    Responder* firstResponder = nullptr; // the focused view that is a responder, if any
    Responder* window = nullptr;
    Responder* delegate = nullptr; // the window's document
};

// Filled by the widgets layer from the focused widget and the active windows.
class FocusChain {
public:
    virtual ~FocusChain();
    virtual WindowResponders keyWindowResponders() const = 0;
    // The main window's, when it is not the key window (a palette can be key); empty otherwise.
    virtual WindowResponders mainWindowResponders() const = 0;
};

class ActionDispatcher {
public:
    static ActionDispatcher& sharedDispatcher();

    // Not owned; null for none.
    void setFocusChain(FocusChain* chain) { _focusChain = chain; }
    FocusChain* focusChain() const { return _focusChain; }
    void setApplication(Responder* application) { _application = application; }
    Responder* application() const { return _application; }
    void setApplicationDelegate(Responder* delegate) { _applicationDelegate = delegate; }
    Responder* applicationDelegate() const { return _applicationDelegate; }
    void setDocumentController(Responder* controller) { _documentController = controller; }
    Responder* documentController() const { return _documentController; }

    // The chain now, each responder once, the document controller last.
    std::vector<Responder*> responderChain() const;

    // The first responder of the chain that implements the action; null when none does.
    Responder* targetForAction(const QString& action) const;
    // The first that implements the action and does not refuse it in validation (one that does
    // not answer validates): where a key binding sends its action. A responder that refuses is
    // passed over for the next one.
    Responder* validatorForAction(const QString& action) const;
    // Where an item's action goes: its own target when that implements the action, otherwise
    // the chain's target. An item whose target lacks the action does not fall back to the chain.
    Responder* targetForItem(const QAction* item) const;

    // Enables or disables the item as its target decides: disabled without a target, enabled
    // when the target does not answer validation. Answers the new enabled state.
    bool validateItem(QAction* item) const;

    // Sends the action to the target, or to the chain's first implementer when the target is
    // null. The sender is any object (a menu item, a button, a pop-up) or null. False when no
    // object implements the action.
    bool sendAction(const QString& action, Responder* target, QObject* sender = nullptr) const;
    // A triggered menu or toolbar item, button or pop-up: its action to its target.
    bool sendActionFromItem(QObject* item) const;

private:
    FocusChain* _focusChain = nullptr;
    Responder* _application = nullptr;
    Responder* _applicationDelegate = nullptr;
    Responder* _documentController = nullptr;
};

} // namespace ziv
