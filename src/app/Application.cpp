#include "app/Application.h"

#include "app/ShortcutManager.h"
#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/KeyCodes.h"
#include "platform/actions/MenuItem.h"
#include "toolbox/NotificationBus.h"
#include "views/outlineview/QUR_docScrollView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace ziv {

KeySnooper::~KeySnooper() = default;
PopUpPicker::~PopUpPicker() = default;
PointerTracking::~PointerTracking() = default;

namespace {

// The modifier flag a modifier key stands for; 0 for any other key.
std::uint32_t modifierFlagOfKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
        return ShiftKeyMask;
    case Qt::Key_Control:
        return CommandKeyMask;
    case Qt::Key_Meta:
        return ControlKeyMask;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return AlternateKeyMask;
    case Qt::Key_CapsLock:
        return AlphaShiftKeyMask;
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return FunctionKeyMask; // no recorded modifier, but still a modifier change
    default:
        return 0;
    }
}

char16_t characterOfEvent(const QKeyEvent* event)
{
    return keyCharacterFromQtKey(event->key(), event->modifiers(), event->text());
}

} // namespace

Application::Application(ShortcutManager* shortcuts, QObject* parent)
    : QObject(parent)
    , _shortcuts(shortcuts)
{
    if (_shortcuts)
        _machine.setTables(
            &_shortcuts->customizedEditorLookupArray(), &_shortcuts->customizedMenuLookupArray());
    if (qApp)
        qApp->installEventFilter(this);
    ActionDispatcher::sharedDispatcher().setApplication(this);
}

Application::~Application()
{
    if (qApp)
        qApp->removeEventFilter(this);
    if (ActionDispatcher::sharedDispatcher().application() == this)
        ActionDispatcher::sharedDispatcher().setApplication(nullptr);
}

void Application::removePopUpPicker(PopUpPicker* picker)
{
    std::erase(_pickers, picker);
}

bool Application::isFirstDelivery(QObject* receiver, QEvent* event)
{
    if (!receiver->isWidgetType())
        return false;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease
        || event->type() == QEvent::ShortcutOverride) {
        QWidget* focus = QApplication::focusWidget();
        return focus ? receiver == focus : static_cast<QWidget*>(receiver)->isWindow();
    }
    // A parent is handed a copy of the event, with the same time stamp and global position.
    const auto* pointer = static_cast<QMouseEvent*>(event);
    const SeenPointerEvent seen {event->type(), pointer->timestamp(), pointer->globalPosition()};
    if (_lastPointerEvent && *_lastPointerEvent == seen)
        return false;
    _lastPointerEvent = seen;
    return true;
}

bool Application::eventFilter(QObject* receiver, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
        break;
    default:
        return false;
    }
    if (!isFirstDelivery(receiver, event))
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        return handleShortcutOverride(static_cast<QKeyEvent*>(event));
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return handleKey(static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            handleMouseDown(static_cast<QMouseEvent*>(event));
        return false;
    case QEvent::MouseMove:
        handleMouseMoved(static_cast<QMouseEvent*>(event));
        return false;
    default:
        return false;
    }
}

bool Application::isComposing() const
{
    // An input method composing in the focused view: that view says so through this property.
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->property("hasMarkedText").toBool();
}

// Menu key equivalents are Qt shortcuts, which fire before the key press is delivered; the
// shortcut override is the first sight of a key, so the machine runs there and a key it takes
// keeps the shortcut from firing.
bool Application::handleShortcutOverride(QKeyEvent* event)
{
    // While the recorder listens, no key may fire a menu command: the key press then comes here
    // and goes to the recorder.
    if (_snoopTarget) {
        event->accept();
        return true;
    }
    if (modifierFlagOfKey(event->key()) || isComposing() || !characterOfEvent(event))
        return false;
    const KeyDecision decision = runMachine(event);
    const bool swallow = decision != KeyDecision::Dispatch;
    _decidedKey = DecidedKey {event->key(), event->modifiers(), swallow};
    if (swallow)
        event->accept();
    return swallow;
}

bool Application::handleKey(QKeyEvent* event)
{
    const bool press = event->type() == QEvent::KeyPress;
    if (modifierFlagOfKey(event->key()))
        return handleModifierKey(event);

    const char16_t character = characterOfEvent(event);
    if (_snoopTarget) {
        if (!isComposing())
            _snoopTarget->keyEventWithType(press ? KeyDownEventType : KeyUpEventType,
                character ? QString(QChar(character)) : QString(), std::uint16_t(event->nativeScanCode()),
                modifierFlagsFromQt(event->modifiers()));
        return true;
    }
    if (!press || !character || isComposing())
        return false;
    if (_decidedKey && _decidedKey->key == event->key() && _decidedKey->modifiers == event->modifiers()) {
        const bool swallow = _decidedKey->swallow;
        _decidedKey.reset();
        return swallow;
    }
    _decidedKey.reset();
    return runMachine(event) != KeyDecision::Dispatch;
}

bool Application::handleModifierKey(QKeyEvent* event)
{
    // A held modifier key repeats on some desktops; only a real change counts, or holding
    // Control through X and S would log it twice.
    if (event->isAutoRepeat())
        return _snoopTarget != nullptr;
    const std::uint32_t own = modifierFlagOfKey(event->key());
    std::uint32_t flags = modifierFlagsFromQt(event->modifiers());
    flags = event->type() == QEvent::KeyPress ? flags | own : flags & ~own;
    if (_snoopTarget) {
        if (!isComposing())
            _snoopTarget->keyEventWithType(
                FlagsChangedEventType, QString(), std::uint16_t(event->nativeScanCode()), flags);
        return true;
    }
    postNotificationNameOnMainThread(ZiVFlagsChangedNotification, Value::pointer(event));
    if (!isComposing())
        _machine.flagsChanged(flags);
    return false;
}

KeyDecision Application::runMachine(QKeyEvent* event)
{
    return _machine.keyDown(modifierFlagsFromQt(event->modifiers()), characterOfEvent(event), *this);
}

void Application::handleMouseDown(QMouseEvent* event)
{
    for (PopUpPicker* picker : _pickers) {
        if (!picker->isWindowVisible())
            continue;
        // Only the first visible picker counts.
        if (!picker->windowFrame().contains(event->globalPosition().toPoint()))
            postNotificationNameOnMainThread(ZiVHideMenuPanelNotification, Value());
        else if (picker->pickerKind() == PopUpPicker::Kind::ColorMenu)
            postNotificationNameOnMainThread(ZiVMouseDownToMenuPanelNotification, Value::pointer(event));
        else if (picker->pickerKind() == PopUpPicker::Kind::DatePicker)
            picker->mouseDown(event);
        return;
    }
    postNotificationNameOnMainThread(ZiVMouseDownNotification, Value::pointer(event));
}

void Application::handleMouseMoved(QMouseEvent* event)
{
    const bool pickerOpen = std::any_of(
        _pickers.begin(), _pickers.end(), [](PopUpPicker* picker) { return picker->isWindowVisible(); });
    if (!pickerOpen && _pointerTracking)
        _pointerTracking->pointerMoved(event);
    postNotificationNameOnMainThread(ZiVMouseMovedNotification, Value::pointer(event));
}

bool Application::hasDocumentKeyWindow() const
{
    FocusChain* chain = ActionDispatcher::sharedDispatcher().focusChain();
    return chain && chain->keyWindowResponders().delegate;
}

bool Application::isItemLevelResponder() const
{
    FocusChain* chain = ActionDispatcher::sharedDispatcher().focusChain();
    Responder* first = chain ? chain->keyWindowResponders().firstResponder : nullptr;
    if (!first)
        return true;
    // The exact classes: a subclass of one of them does not count.
    const QString name = first->responderClassName();
    if (name == QLatin1String("YX_fontAttrConfTextView") || name == QLatin1String("YX_baseView")
        || name == QLatin1String("QUR_columnHeaderView"))
        return true;
    // The outline pane is no responder of its own: its scroll view holds the keyboard for the
    // selected items (the hidden configurer cannot), and the chain starts at the window. Without
    // this the item keys (Delete, Space) never reached the selected rows.
    return dynamic_cast<QUR_docScrollView*>(QApplication::focusWidget()) != nullptr;
}

Responder* Application::editorActionTarget(const QString& action) const
{
    const ActionDispatcher& dispatcher = ActionDispatcher::sharedDispatcher();
    std::vector<Responder*> visited;
    auto accepts
        = [&action](Responder* responder) { return responder && responder->respondsToAction(action); };
    auto walk = [&](const WindowResponders& window) -> Responder* {
        for (Responder* responder = window.firstResponder; responder;
             responder = responder->nextResponder()) {
            if (Responder* replacement = responder->eventPathResponder())
                responder = replacement;
            // A chain that comes back on itself ends there.
            if (std::find(visited.begin(), visited.end(), responder) != visited.end())
                break;
            visited.push_back(responder);
            if (accepts(responder))
                return responder;
        }
        if (accepts(window.window))
            return window.window;
        return accepts(window.delegate) ? window.delegate : nullptr;
    };
    if (FocusChain* chain = dispatcher.focusChain()) {
        if (Responder* target = walk(chain->keyWindowResponders()))
            return target;
        if (Responder* target = walk(chain->mainWindowResponders()))
            return target;
    }
    if (accepts(dispatcher.application()))
        return dispatcher.application();
    return accepts(dispatcher.applicationDelegate()) ? dispatcher.applicationDelegate() : nullptr;
}

bool Application::sendEditorActions(const QStringList& actions)
{
    if (actions.isEmpty())
        return false;
    Responder* target = editorActionTarget(actions.first());
    if (!target)
        return false;
    for (const QString& action : actions)
        if (target->respondsToAction(action))
            target->performAction(action);
    return true;
}

void Application::performMenuItem(QAction* item)
{
    Responder* target = ActionDispatcher::sharedDispatcher().targetForItem(item);
    if (!target)
        return;
    if (target->validateMenuItem(item).value_or(true))
        target->performAction(menuItemAction(item), item);
    else
        QApplication::beep();
}

} // namespace ziv
