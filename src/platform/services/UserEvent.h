// The event being handled now, as the code that reacts to it reads it (the platform's current
// event): its kind, its modifier keys and whether a held key repeats. The window sets it around
// the handling of each user event; tests set it directly.
//
// A UserEventScope also marks how long the handling of one user event lasts, so that what must
// last exactly that long (the undo group of the event) outlives any event loop run inside it: a
// modal dialog, a processEvents, a progress repaint.
#pragma once

#include <QPointF>

class QEvent;

#include <cstdint>
#include <functional>

namespace ziv {

// The platform's event type codes, which stored key bindings and the controller's rules name.
enum class EventType : int {
    None = 0,
    LeftMouseDown = 1,
    LeftMouseUp = 2,
    RightMouseDown = 3,
    RightMouseUp = 4,
    MouseMoved = 5,
    LeftMouseDragged = 6,
    KeyDown = 10,
    KeyUp = 11,
    FlagsChanged = 12,
    AppKitDefined = 13,
    SystemDefined = 14,
    ScrollWheel = 22,
};

// The platform's modifier masks; Command, Option and Control are Ctrl, Alt and Meta here, mapped
// once where Qt's events come in.
namespace ModifierFlag {
inline constexpr unsigned AlphaShift = 1u << 16;
inline constexpr unsigned Shift = 1u << 17;
inline constexpr unsigned Control = 1u << 18;
inline constexpr unsigned Option = 1u << 19;
inline constexpr unsigned Command = 1u << 20;
inline constexpr unsigned NumericPad = 1u << 21;
inline constexpr unsigned Function = 1u << 23;
// Shift, Control, Option and Command: the keys whose exact combination commands compare.
inline constexpr unsigned CommandKeys = Shift | Control | Option | Command;
} // namespace ModifierFlag

struct EventState {
    EventType type = EventType::None;
    unsigned modifierFlags = 0;
    bool isARepeat = false; // a key-down sent again because the key is held
    QPointF locationInWindow;
    // The window the event went to, as the window side knows it; never dereferenced here.
    const void* window = nullptr;

    bool hasModifiers(unsigned mask) const { return (modifierFlags & mask) == mask; }
    // The Shift, Control, Option and Command keys held, and nothing else of the flags.
    unsigned commandKeys() const { return modifierFlags & ModifierFlag::CommandKeys; }
    bool isRepeatingKeyDown() const { return type == EventType::KeyDown && isARepeat; }
};

// The state of a Qt input event as the platform described it (Ctrl, Alt and Meta read as Command,
// Option and Control); the empty state for events that are not input.
EventState eventStateFromQtEvent(const QEvent* event);

class CurrentEvent {
public:
    // The event being handled; the empty state between events.
    static const EventState& state();
    // Sets the current event without opening a user event (a window's own bookkeeping).
    static void set(const EventState& state);
    static void clear() { set(EventState {}); }
};

// Whether Qt delivers `event` for the user's input: keys, the shortcut a key fires (a menu's key
// equivalent reaches its action as an event of its own, apart from the key press), the mouse, the
// wheel, input methods and drops.
bool isUserInputEvent(const QEvent* event);

// Marks the handling of one user event: sets the current event for its duration (restoring the
// previous one after, for events handled inside others) and counts the depth of nesting.
class UserEventScope {
public:
    explicit UserEventScope(const EventState& state = EventState {});
    ~UserEventScope();
    UserEventScope(const UserEventScope&) = delete;
    UserEventScope& operator=(const UserEventScope&) = delete;

    // How many user events are being handled, one inside the other; 0 between events.
    static int depth();
    // Runs `work` when the outermost user event being handled now ends (at once when none is).
    // `owner` names whoever asked, so that a departing owner can cancel with cancelEndWork.
    static void whenOutermostEnds(const void* owner, std::function<void()> work);
    static void cancelEndWork(const void* owner);

private:
    EventState _previous;
};

// Hands `event` on through `deliver` (the application's delivery), inside one UserEventScope when
// it is the user's input: all that one input changes is then one undo step, however many event
// loops run while it is handled.
template<class Deliver> bool deliverWithinUserEvent(const QEvent* event, Deliver&& deliver)
{
    if (!isUserInputEvent(event))
        return deliver();
    const UserEventScope scope(eventStateFromQtEvent(event));
    return deliver();
}

} // namespace ziv
