/*
 * Translates Qt input events into the program's own event state and tracks which event is being
 * handled. A UserEventScope installs a state for its lifetime and puts the previous one back at
 * its end, so scopes nest like the event loops that create them. Work handed to whenOutermostEnds
 * waits until the last open scope closes. All of it rests on plain globals, with no locking.
 */
#include "platform/services/UserEvent.h"

#include "platform/actions/KeyCodes.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <utility>
#include <vector>

namespace ziv {

namespace {
// Main thread only, like every event.
EventState gCurrent;
// Number of scopes alive. With one scope inside another it goes 1, 2, 1, 0, and the waiting work
// runs at the 0.
int gDepth = 0;
struct EndWork {
    const void* owner;
    std::function<void()> work;
};
// The owner is only compared, to find the entries to cancel.
std::vector<EndWork> gEndWork;
} // namespace

bool isUserInputEvent(const QEvent* event)
{
    if (!event)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

EventState eventStateFromQtEvent(const QEvent* event)
{
    EventState state;
    // A null event, like a type not handled below, gives a default-constructed state.
    if (!event)
        return state;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<const QKeyEvent*>(event);
        state.type = event->type() == QEvent::KeyPress ? EventType::KeyDown : EventType::KeyUp;
        state.isARepeat = key->isAutoRepeat();
        state.modifierFlags = modifierFlagsFromQt(key->modifiers());
        return state;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        const bool right = mouse->button() == Qt::RightButton;
        if (event->type() == QEvent::MouseButtonRelease)
            state.type = right ? EventType::RightMouseUp : EventType::LeftMouseUp;
        else if (event->type() == QEvent::MouseMove)
            state.type = (mouse->buttons() & Qt::LeftButton) ? EventType::LeftMouseDragged : EventType::MouseMoved;
        else
            state.type = right ? EventType::RightMouseDown : EventType::LeftMouseDown;
        state.modifierFlags = modifierFlagsFromQt(mouse->modifiers());
        // The position in the scene, which for a widget or window event is relative to the window.
        state.locationInWindow = mouse->scenePosition();
        return state;
    }
    case QEvent::Wheel: {
        const auto* wheel = static_cast<const QWheelEvent*>(event);
        state.type = EventType::ScrollWheel;
        state.modifierFlags = modifierFlagsFromQt(wheel->modifiers());
        state.locationInWindow = wheel->scenePosition();
        return state;
    }
    default:
        return state;
    }
}

const EventState& CurrentEvent::state()
{
    return gCurrent;
}

void CurrentEvent::set(const EventState& state)
{
    gCurrent = state;
}

UserEventScope::UserEventScope(const EventState& state)
    : _previous(gCurrent)
{
    gCurrent = state;
    ++gDepth;
}

UserEventScope::~UserEventScope()
{
    // Restored before the end work runs, so that work sees the state from before this scope, not
    // the finished event's.
    gCurrent = _previous;
    if (--gDepth > 0)
        return;
    gDepth = 0;
    // Work added while running is for this same end: take it in rounds until none is left.
    while (!gEndWork.empty()) {
        // The list is emptied before the work runs, because work may open a scope of its own,
        // whose end goes through the same list; iterating over a local copy keeps the loop valid.
        std::vector<EndWork> work = std::exchange(gEndWork, {});
        for (EndWork& entry : work)
            if (entry.work)
                entry.work();
    }
}

int UserEventScope::depth()
{
    return gDepth;
}

void UserEventScope::whenOutermostEnds(const void* owner, std::function<void()> work)
{
    if (!work)
        return;
    // With no event under way there is no end to wait for, so the work runs before this call
    // returns.
    if (gDepth == 0) {
        work();
        return;
    }
    gEndWork.push_back(EndWork {owner, std::move(work)});
}

// For owners that go away during an event: their waiting work would otherwise run on a destroyed
// object.
void UserEventScope::cancelEndWork(const void* owner)
{
    std::erase_if(gEndWork, [owner](const EndWork& entry) { return entry.owner == owner; });
}

} // namespace ziv
