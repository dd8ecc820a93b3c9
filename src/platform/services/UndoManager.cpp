/*
 * Collects inverse closures into groups and replays the newest group backwards to undo or redo it.
 * A registration goes to the innermost open group; ending a nested group folds its steps into the
 * parent, and the outermost one lands on the undo or redo stack according to the state. An event
 * group opened on demand is closed later by eventEnded. During a replay the actions register their
 * own inverses into a fresh group, which becomes the step for the opposite direction, or is run to
 * roll back when an action reports failure.
 */
#include "platform/services/UndoManager.h"

#include "platform/services/PlatformLog.h"
#include "platform/services/UserEvent.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <algorithm>

namespace ziv {

namespace {
void reportMisuse(const char* message)
{
    platformLog(QStringLiteral("*** UndoManager: ") + QLatin1String(message));
}
} // namespace

UndoManager::UndoManager()
    : _eventContext(std::make_unique<QObject>())
{
}

UndoManager::~UndoManager()
{
    // End-of-event work captures this, so it has to be withdrawn before the manager is gone.
    UserEventScope::cancelEndWork(this);
}

void UndoManager::openEventGroup()
{
    Group group;
    // The serial ties the closing call to this very group. If group 1 is closed early by undo and
    // group 2 opens in the same event, the late call for 1 finds 2 in front and leaves it alone.
    group.eventSerial = ++_eventSerial;
    _open.push_back(std::move(group));
    const std::uint64_t serial = _eventSerial;
    if (UserEventScope::depth() > 0) {
        // The group of a user event lasts until the event's handling returns, whatever event
        // loops (a modal dialog, processEvents, a progress repaint) run inside it.
        UserEventScope::whenOutermostEnds(this, [this, serial] { eventEnded(serial, true); });
        return;
    }
    // Without an application object no closing call is queued, and the group stays open until
    // something else closes it, such as undo, redo or an explicit end.
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(
            _eventContext.get(), [this, serial] { eventEnded(serial, false); }, Qt::QueuedConnection);
}

void UndoManager::eventEnded(std::uint64_t serial, bool userEventOver)
{
    if (_open.empty() || _open.front().eventSerial != serial)
        return; // closed already (by undo, redo or an explicit end)
    if (!userEventOver && UserEventScope::depth() > 0) {
        // Delivered by a loop running inside the handling of a user event: that event's end
        // closes the group, so the event stays one step of undo.
        UserEventScope::whenOutermostEnds(this, [this, serial] { eventEnded(serial, true); });
        return;
    }
    if (_open.size() > 1) {
        // Closed as soon as the nested groups are; polling for that would keep the loop busy.
        reportMisuse("an undo group was left open at the end of an event");
        // endUndoGrouping looks at this flag when the last nested group closes, and then closes
        // the event group as well.
        _open.front().eventOver = true;
        return;
    }
    endUndoGrouping();
}

void UndoManager::registerUndo(const void* target, Action action, bool changesDocument)
{
    if (!addStep(target, std::move(action), changesDocument))
        return;
    // addStep has made sure that a group is open, so front() is valid. The flag sits on the
    // outermost group, so ten registrations in one event announce one change; replays are
    // announced by undo and redo instead.
    if (changesDocument && _state == State::Normal && !_open.front().announced) {
        _open.front().announced = true;
        announce(UndoChange::Done);
    }
}

void UndoManager::registerUndoOfSavedChange(const void* target, Action action)
{
    // Leaves announced unset, so a later registerUndo in the same group still reaches the
    // observers.
    addStep(target, std::move(action), true);
}

bool UndoManager::addStep(const void* target, Action action, bool changesDocument)
{
    if (!action || _disabled > 0)
        return false;
    // During a replay the redo stack must survive: it is either receiving the inverse step or
    // being worked through.
    if (_state == State::Normal) {
        // A new change makes the undone steps unreachable.
        _redoStack.clear();
        if (_open.empty())
            openEventGroup();
    } else if (_open.empty()) {
        // An action cleared everything while being replayed; its registrations start afresh.
        _open.push_back(Group {});
    }
    _open.back().steps.push_back(Step {target, std::move(action), changesDocument});
    return true;
}

void UndoManager::addChangeObserver(const void* owner, ChangeObserver observer)
{
    if (observer)
        _changeObservers.emplace_back(owner, std::move(observer));
}

void UndoManager::removeChangeObserver(const void* owner)
{
    std::erase_if(_changeObservers, [owner](const auto& entry) { return entry.first == owner; });
}

bool UndoManager::changesDocument(const Group& group)
{
    return std::any_of(group.steps.begin(), group.steps.end(), [](const Step& step) { return step.changesDocument; });
}

void UndoManager::announce(UndoChange change)
{
    // A copy: an observer may remove itself.
    const auto observers = _changeObservers;
    for (const auto& entry : observers)
        entry.second(change);
}

void UndoManager::beginUndoGrouping()
{
    // The first call with nothing open makes two groups, level 2. The matching end returns to
    // level 1, and the event group stays open to gather what else the event registers.
    if (_open.empty() && _state == State::Normal)
        openEventGroup();
    _open.push_back(Group {});
}

void UndoManager::endUndoGrouping()
{
    if (_open.empty()) {
        reportMisuse("endUndoGrouping without beginUndoGrouping");
        return;
    }
    Group group = std::move(_open.back());
    _open.pop_back();
    if (_open.empty()) {
        closeOutermost(std::move(group));
        return;
    }
    Group& parent = _open.back();
    // Appending keeps the order of registration across nesting, which the backwards replay relies
    // on.
    parent.steps.insert(parent.steps.end(), std::make_move_iterator(group.steps.begin()),
        std::make_move_iterator(group.steps.end()));
    if (parent.name.isEmpty())
        parent.name = group.name;
    // The event ended while this group was nested, so nobody else will close the outer one.
    if (_open.size() == 1 && _open.front().eventOver)
        endUndoGrouping();
}

void UndoManager::closeOutermost(Group group)
{
    // An event that registered nothing leaves no step, so undo has no empty steps to go through.
    if (group.steps.empty())
        return;
    group.eventSerial = 0;
    // Undoing fills the redo stack; both a normal change and a redo fill the undo stack.
    std::vector<Group>& stack = _state == State::Undoing ? _redoStack : _undoStack;
    stack.push_back(std::move(group));
    trim(stack);
}

void UndoManager::undo()
{
    if (_state != State::Normal) {
        reportMisuse("undo while undoing or redoing");
        return;
    }
    if (_open.size() > 1) {
        reportMisuse("undo with a nested undo group open");
        return;
    }
    // The current event's changes are the newest step, so they must be on the stack before its top
    // is taken.
    if (_open.size() == 1)
        endUndoGrouping();
    if (_undoStack.empty())
        return;
    // Asked before the replay, because replay takes the group off the stack.
    const bool changes = changesDocument(_undoStack.back());
    // With 5 steps, a completed undo leaves 4 and is announced; a rolled back one leaves 5 again
    // and is not.
    const std::size_t before = _undoStack.size();
    replay(_undoStack, State::Undoing);
    // A step rolled back stays on its stack: nothing changed.
    if (changes && _undoStack.size() < before)
        announce(UndoChange::Undone);
}

void UndoManager::redo()
{
    if (_state != State::Normal) {
        reportMisuse("redo while undoing or redoing");
        return;
    }
    if (_open.size() > 1) {
        reportMisuse("redo with a nested undo group open");
        return;
    }
    if (_open.size() == 1)
        endUndoGrouping();
    if (_redoStack.empty())
        return;
    const bool changes = changesDocument(_redoStack.back());
    const std::size_t before = _redoStack.size();
    replay(_redoStack, State::Redoing);
    if (changes && _redoStack.size() < before)
        announce(UndoChange::Redone);
}

void UndoManager::replay(std::vector<Group>& from, State state)
{
    if (from.empty())
        return;
    // Moved out before any action runs, so an action that clears the stacks does not destroy the
    // closures being replayed.
    Group group = std::move(from.back());
    from.pop_back();

    struct Restore {
        UndoManager* manager;
        // Runs on every way out, exceptions included, and only after closeOutermost has used the
        // state to choose the stack.
        ~Restore() { manager->_state = State::Normal; }
    } restore {this};
    _state = state;
    // The inverse step collects what the actions register, under the same name.
    Group inverse;
    inverse.name = group.name;
    _open.push_back(std::move(inverse));
    _replayFailed = false;
    // Backwards, since each action expects the document as it was right after its own change. A
    // failure stops the loop after the action that reported it.
    for (auto it = group.steps.rbegin(); it != group.steps.rend() && !_replayFailed; ++it)
        it->action();
    // Groups the actions left open fold into the inverse step.
    while (_open.size() > 1)
        endUndoGrouping();
    if (_replayFailed) {
        // Roll back: the inverses the replayed actions registered, newest first, with nothing
        // registered anew; the step goes back where it came from, so nothing is half undone.
        _replayFailed = false;
        Group collected;
        // An action that removed all actions during the replay leaves no group here, and then
        // there is nothing to take back.
        if (!_open.empty()) {
            collected = std::move(_open.back());
            _open.pop_back();
        }
        // With registration off, the inverse actions run without adding steps of their own.
        ++_disabled;
        for (auto it = collected.steps.rbegin(); it != collected.steps.rend(); ++it)
            it->action();
        --_disabled;
        _open.clear();
        // Returns to the end of the stack it came from, so the same step is again the next one to
        // replay.
        from.push_back(std::move(group));
        reportMisuse("a step could not be replayed and was rolled back");
        return;
    }
    if (!_open.empty()) {
        Group collected = std::move(_open.back());
        _open.pop_back();
        closeOutermost(std::move(collected));
    }
}

bool UndoManager::failReplay()
{
    // Only sets a flag during a replay; the rollback itself happens in replay once the calling
    // action has returned.
    if (_state == State::Normal)
        return false;
    _replayFailed = true;
    return true;
}

bool UndoManager::openGroupsHaveActions() const
{
    return std::any_of(_open.begin(), _open.end(), [](const Group& g) { return !g.steps.empty(); });
}

bool UndoManager::canUndo() const
{
    // Steps in a group still open count too, because undo closes that group before it replays.
    return !_undoStack.empty() || (_state == State::Normal && openGroupsHaveActions());
}

bool UndoManager::canRedo() const
{
    return !_redoStack.empty();
}

void UndoManager::setActionName(const QString& name)
{
    if (!_open.empty()) {
        // The outermost group is the one that becomes the step, so its name is set even when
        // nested groups are open.
        _open.front().name = name;
        return;
    }
    if (!_undoStack.empty())
        _undoStack.back().name = name;
}

QString UndoManager::undoActionName() const
{
    if (_state == State::Normal && openGroupsHaveActions())
        return _open.front().name;
    return _undoStack.empty() ? QString() : _undoStack.back().name;
}

QString UndoManager::redoActionName() const
{
    return _redoStack.empty() ? QString() : _redoStack.back().name;
}

void UndoManager::removeAllActions()
{
    _undoStack.clear();
    _redoStack.clear();
    _open.clear();
    // Drops pending disables whatever their number; an enable that was meant to match one is then
    // reported as misuse.
    _disabled = 0;
    announce(UndoChange::Cleared);
}

void UndoManager::removeAllActionsWithTarget(const void* target)
{
    auto strip = [target](Group& group) {
        std::erase_if(group.steps, [target](const Step& step) { return step.target == target; });
    };
    for (std::vector<Group>* stack : {&_undoStack, &_redoStack}) {
        for (Group& group : *stack)
            strip(group);
        std::erase_if(*stack, [](const Group& group) { return group.steps.empty(); });
    }
    // Emptied open groups are kept, because their ends are still to come; closeOutermost discards
    // them if they stay empty.
    for (Group& group : _open)
        strip(group);
}

void UndoManager::setLevelsOfUndo(int levels)
{
    // A negative count becomes 0, which means no limit.
    _levels = std::max(0, levels);
    trim(_undoStack);
    trim(_redoStack);
}

void UndoManager::trim(std::vector<Group>& stack) const
{
    // The oldest steps are in front: with a limit of 3 and 5 steps, the first 2 are erased.
    if (_levels > 0 && stack.size() > size_t(_levels))
        stack.erase(stack.begin(), stack.begin() + qsizetype(stack.size() - size_t(_levels)));
}

void UndoManager::enableUndoRegistration()
{
    if (_disabled == 0) {
        reportMisuse("enableUndoRegistration without disableUndoRegistration");
        return;
    }
    --_disabled;
}

} // namespace ziv
