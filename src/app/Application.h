// The application-wide event interception: every event of the process passes here before normal
// dispatch. Keystrokes feed the key-sequence machine (bindings of several keys, matched against
// the shortcut manager's tables); while the key-binding recorder of the preferences is open, raw
// keystrokes go to it instead; pointer and modifier activity is announced as notifications, and
// clicks outside an open pop-up picker close it. The one global hot key is kept here too.
//
// Start-up, in order: the launch's log file (startLaunchLog), the library folders
// (checkAndCreateLibraryFolder), then this object; the shortcut manager is given hotKeys() and
// the application delegate as the hot key's target before the first set is applied.
#pragma once

#include "app/GlobalHotKey.h"
#include "app/KeySequenceMachine.h"
#include "platform/actions/Responder.h"

#include <QEvent>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

class QKeyEvent;
class QMouseEvent;

namespace ziv {

class ShortcutManager;

// The event types the snooper is told, as the key-binding recorder numbers them.
enum SnoopedEventType : int {
    KeyDownEventType = 10,
    KeyUpEventType = 11,
    FlagsChangedEventType = 12,
};

// Receives raw keystrokes while set (the key-binding recorder).
class KeySnooper {
public:
    virtual ~KeySnooper();
    // The characters ignoring modifiers (empty for a modifier change), the key's code as the
    // recorder stores it, and the full modifier flags.
    virtual void keyEventWithType(
        int type, const QString& characters, std::uint16_t keyCode, std::uint32_t modifierFlags)
        = 0;
};

// A pop-up picker (colour menu, box menu, date, duration and colour-label pickers), as far as the
// interception needs it.
class PopUpPicker {
public:
    enum class Kind { ColorMenu, BoxMenu, DatePicker, DurationPicker, ColorLabelPicker };
    virtual ~PopUpPicker();
    virtual Kind pickerKind() const = 0;
    virtual bool isWindowVisible() const = 0;
    // In global coordinates.
    virtual QRect windowFrame() const = 0;
    // The date picker handles clicks inside itself.
    virtual void mouseDown(QMouseEvent*) { }
};

// The document windows' side of pointer movement: the document whose window is main and under
// the pointer sets its cursor and shows or hides its hover handles.
class PointerTracking {
public:
    virtual ~PointerTracking();
    virtual void pointerMoved(QMouseEvent* event) = 0;
};

class Application : public QObject, public Responder, private KeySequenceHost {
public:
    // Installs itself as the application's event filter and takes its place in the responder
    // chain, before the application delegate.
    explicit Application(ShortcutManager* shortcuts, QObject* parent = nullptr);
    ~Application() override;

    QString responderClassName() const override { return QStringLiteral("Application"); }

    HotKeyCenter& hotKeys() { return _hotKeys; }
    KeySequenceMachine& keySequences() { return _machine; }

    // Plain assignment; null ends snooping.
    void setSnooper(KeySnooper* snooper) { _snoopTarget = snooper; }
    // Pickers in the order they are examined.
    void addPopUpPicker(PopUpPicker* picker) { _pickers.push_back(picker); }
    void removePopUpPicker(PopUpPicker* picker);
    // Not owned; null for none. Not told while a picker is open.
    void setPointerTracking(PointerTracking* tracking) { _pointerTracking = tracking; }

    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    bool handleKey(QKeyEvent* event);
    bool handleShortcutOverride(QKeyEvent* event);
    bool handleModifierKey(QKeyEvent* event);
    KeyDecision runMachine(QKeyEvent* event);
    void handleMouseDown(QMouseEvent* event);
    void handleMouseMoved(QMouseEvent* event);
    bool isComposing() const;
    bool isFirstDelivery(QObject* receiver, QEvent* event);
    // The first object along the chains that implements the action, each responder replaced by
    // the one it routes key bindings to.
    Responder* editorActionTarget(const QString& action) const;

    // KeySequenceHost
    bool hasDocumentKeyWindow() const override;
    bool isItemLevelResponder() const override;
    bool sendEditorActions(const QStringList& actions) override;
    void performMenuItem(QAction* item) override;

    ShortcutManager* _shortcuts;
    HotKeyCenter _hotKeys;
    KeySequenceMachine _machine;
    KeySnooper* _snoopTarget = nullptr;
    std::vector<PopUpPicker*> _pickers;
    PointerTracking* _pointerTracking = nullptr;
    // The key whose shortcut override was decided: its key press then follows with the same
    // decision, so one keystroke runs the machine once.
    struct DecidedKey {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool swallow;
    };
    std::optional<DecidedKey> _decidedKey;
    // Events travel up the widget tree and pass here once per widget; only the first counts.
    struct SeenPointerEvent {
        QEvent::Type type;
        quint64 timestamp;
        QPointF globalPosition;
        bool operator==(const SeenPointerEvent&) const = default;
    };
    std::optional<SeenPointerEvent> _lastPointerEvent;
};

} // namespace ziv
