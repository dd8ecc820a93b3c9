// The undo manager: inverse operations registered as closures, grouped per user event, undone
// group by group in reverse order of registration.
//
// Grouping: a registration (or a beginUndoGrouping) while no group is open opens the event
// group, which closes by itself when the handling of the user event under way returns (see
// UserEventScope), or, outside any user event, when control returns to the event loop; explicit groups nest
// inside it and inside each other, and everything registered within one event group is one
// step of undo. Registrations made while undoing form the redo step, those made while redoing
// the undo step, so undo and redo alternate without the callers knowing which one runs them.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QObject;

namespace ziv {

// What a step of the manager did to the document, in the document architecture's terms: a new
// change, one undone, one redone, or every step forgotten.
enum class UndoChange { Done, Undone, Redone, Cleared };

class UndoManager {
public:
    using Action = std::function<void()>;
    using ChangeObserver = std::function<void(UndoChange)>;

    UndoManager();
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // `target` names the object the action works on, so that its actions can be removed when it
    // goes away; it is never dereferenced. An action that only puts back where the user was (the
    // cursor, the scroll position) is still undone and redone with its step, but a step made of
    // such actions alone does not change the document: observers hear of no change for it.
    void registerUndo(const void* target, Action action, bool changesDocument = true);
    // A change the document's file already holds (saved while it was being made): undoing and
    // redoing it change the document, registering it does not; another change registered in the
    // same step still tells the observers.
    void registerUndoOfSavedChange(const void* target, Action action);

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return int(_open.size()); }

    // Closes the event group if it is the only open group, then replays the newest undo step in
    // reverse order. Refused (with a log line) while a nested group is open or while undoing or
    // redoing.
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    bool isUndoing() const { return _state == State::Undoing; }
    bool isRedoing() const { return _state == State::Redoing; }
    // Called by an action being replayed that cannot do its work (what it was to restore has no
    // place any more): the replay stops, the actions replayed so far are taken back through what
    // they registered, and the step stays on its stack as it was. Outside a replay it does nothing
    // but answer false.
    bool failReplay();

    // Names the step being built (the open group), or else the newest undo step. The redo step
    // made by an undo keeps the undone step's name unless the actions set another one.
    void setActionName(const QString& name);
    QString undoActionName() const;
    QString redoActionName() const;

    // Clears both stacks and every open group, and enables registration again.
    void removeAllActions();
    // Removes the target's actions everywhere; steps left empty disappear.
    void removeAllActionsWithTarget(const void* target);

    // 0 keeps every step; otherwise the oldest steps beyond the limit are dropped.
    void setLevelsOfUndo(int levels);
    int levelsOfUndo() const { return _levels; }

    // Told once per user-level change (at its first registration that changes the document, so a
    // change is counted before its event ends), after each undo and redo step that changes the
    // document, and when every action is removed.
    void addChangeObserver(const void* owner, ChangeObserver observer);
    void removeChangeObserver(const void* owner);

    // Counted: each disable needs its enable.
    void disableUndoRegistration() { ++_disabled; }
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return _disabled == 0; }

private:
    enum class State { Normal, Undoing, Redoing };
    struct Step {
        const void* target;
        Action action;
        bool changesDocument;
    };
    struct Group {
        std::vector<Step> steps;
        QString name;
        std::uint64_t eventSerial = 0; // non-zero for the group opened for an event
        bool eventOver = false; // its event ended while nested groups were still open
        bool announced = false; // observers have been told of this change
    };

    void openEventGroup();
    // Adds the step to the innermost open group; false where registration is disabled.
    bool addStep(const void* target, Action action, bool changesDocument);
    void eventEnded(std::uint64_t serial, bool userEventOver);
    void closeOutermost(Group group);
    void replay(std::vector<Group>& from, State state);
    void trim(std::vector<Group>& stack) const;
    bool openGroupsHaveActions() const;
    void announce(UndoChange change);
    static bool changesDocument(const Group& group);

    std::vector<Group> _undoStack; // newest last
    std::vector<Group> _redoStack;
    std::vector<Group> _open; // outermost first
    State _state = State::Normal;
    bool _replayFailed = false;
    int _disabled = 0;
    int _levels = 0;
    std::uint64_t _eventSerial = 0;
    std::vector<std::pair<const void*, ChangeObserver>> _changeObservers;
    // Context of the queued end-of-event call; destroyed with the manager, which cancels it.
    std::unique_ptr<QObject> _eventContext;
};

} // namespace ziv
