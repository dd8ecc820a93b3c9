// The undo manager: grouping per event and by explicit brackets, reverse replay, undo and redo
// alternating through the registrations made while replaying, action names, targets and limits.
#include "platform/services/UndoManager.h"
#include "platform/services/UserEvent.h"
#include "support/qt_printers.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <QStringList>

#include <gtest/gtest.h>

using namespace ziv;

namespace {

void endOfEvent()
{
    QCoreApplication::processEvents();
}

// A tiny model: a list of strings whose every change registers its inverse.
struct Model {
    UndoManager undo;
    QStringList items;

    void add(const QString& s)
    {
        items.append(s);
        undo.registerUndo(this, [this] { removeLast(); });
    }
    void removeLast()
    {
        const QString s = items.takeLast();
        undo.registerUndo(this, [this, s] { add(s); });
    }
};

} // namespace

TEST(UndoManager, RegistrationsOfOneEventAreOneStepReplayedInReverse)
{
    UndoManager undo;
    QStringList log;
    undo.registerUndo(&log, [&] { log << "first"; });
    undo.registerUndo(&log, [&] { log << "second"; });
    undo.registerUndo(&log, [&] { log << "third"; });
    EXPECT_EQ(undo.groupingLevel(), 1);
    endOfEvent();
    EXPECT_EQ(undo.groupingLevel(), 0);
    undo.registerUndo(&log, [&] { log << "next event"; });
    endOfEvent();

    undo.undo();
    EXPECT_EQ(log, QStringList({"next event"}));
    undo.undo();
    EXPECT_EQ(log, QStringList({"next event", "third", "second", "first"}));
    EXPECT_FALSE(undo.canUndo());
}

TEST(UndoManager, UndoAndRedoAlternateThroughTheirRegistrations)
{
    Model m;
    m.add("a");
    m.add("b");
    endOfEvent();
    m.add("c");
    endOfEvent();

    struct Step {
        void (UndoManager::*operation)();
        QStringList expected;
        bool canUndo, canRedo;
    };
    const Step steps[] = {
        {&UndoManager::undo, {"a", "b"}, true, true},
        {&UndoManager::undo, {}, false, true},
        {&UndoManager::undo, {}, false, true}, // nothing left: no effect
        {&UndoManager::redo, {"a", "b"}, true, true},
        {&UndoManager::redo, {"a", "b", "c"}, true, false},
        {&UndoManager::undo, {"a", "b"}, true, true},
    };
    for (const Step& s : steps) {
        (m.undo.*s.operation)();
        EXPECT_EQ(m.items, s.expected);
        EXPECT_EQ(m.undo.canUndo(), s.canUndo);
        EXPECT_EQ(m.undo.canRedo(), s.canRedo);
        EXPECT_FALSE(m.undo.isUndoing());
        EXPECT_FALSE(m.undo.isRedoing());
    }

    // A new change drops what could have been redone.
    m.add("d");
    endOfEvent();
    EXPECT_FALSE(m.undo.canRedo());
    m.undo.undo();
    EXPECT_EQ(m.items, QStringList({"a", "b"}));
    m.undo.undo();
    EXPECT_TRUE(m.items.isEmpty());
}

TEST(UndoManager, ReplayKnowsWhetherItUndoesOrRedoes)
{
    UndoManager undo;
    std::vector<std::pair<bool, bool>> seen;
    std::function<void()> action = [&] {
        seen.emplace_back(undo.isUndoing(), undo.isRedoing());
        undo.registerUndo(&undo, action);
    };
    undo.registerUndo(&undo, action);
    undo.undo();
    undo.redo();
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>> {{true, false}, {false, true}}));
}

TEST(UndoManager, ExplicitGroupsNestInsideTheEvent)
{
    UndoManager undo;
    QStringList log;
    undo.beginUndoGrouping();
    EXPECT_EQ(undo.groupingLevel(), 2); // the event's group and ours
    undo.registerUndo(&log, [&] { log << "1"; });
    undo.beginUndoGrouping();
    undo.registerUndo(&log, [&] { log << "2"; });
    undo.endUndoGrouping();
    undo.endUndoGrouping();
    undo.beginUndoGrouping();
    undo.registerUndo(&log, [&] { log << "3"; });
    undo.endUndoGrouping();

    // Undo refuses while a nested group is open, and closes the event's group itself.
    undo.beginUndoGrouping();
    undo.undo();
    EXPECT_TRUE(log.isEmpty());
    undo.endUndoGrouping();
    undo.undo();
    EXPECT_EQ(log, QStringList({"3", "2", "1"}));
    EXPECT_FALSE(undo.canUndo());

    // An unbalanced end is refused, not a crash.
    undo.endUndoGrouping();
    EXPECT_EQ(undo.groupingLevel(), 0);
}

TEST(UndoManager, ActionNamesFollowTheStepsBetweenStacks)
{
    Model m;
    m.add("a");
    m.undo.setActionName("Add Child");
    endOfEvent();
    m.add("b");
    endOfEvent();
    m.undo.setActionName("Add Sibling"); // names the newest closed step
    EXPECT_EQ(m.undo.undoActionName(), "Add Sibling");

    m.undo.undo();
    EXPECT_EQ(m.undo.undoActionName(), "Add Child");
    EXPECT_EQ(m.undo.redoActionName(), "Add Sibling");
    m.undo.undo();
    EXPECT_EQ(m.undo.undoActionName(), "");
    EXPECT_EQ(m.undo.redoActionName(), "Add Child");
    m.undo.redo();
    EXPECT_EQ(m.undo.undoActionName(), "Add Child");
    EXPECT_EQ(m.undo.redoActionName(), "Add Sibling");
}

TEST(UndoManager, RemovingTargetsLimitsAndDisabling)
{
    UndoManager undo;
    int a = 0, b = 0;
    const int targetA = 0, targetB = 0;
    auto step = [&](int n) {
        undo.registerUndo(&targetA, [&a, n] { a += n; });
        undo.registerUndo(&targetB, [&b, n] { b += n; });
        endOfEvent();
    };
    step(1);
    step(10);
    undo.registerUndo(&targetA, [&a] { a += 100; });
    endOfEvent();

    undo.removeAllActionsWithTarget(&targetA);
    undo.undo(); // the step that held only A's action is gone
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 10);

    undo.setLevelsOfUndo(1);
    step(1000);
    step(5);
    undo.undo();
    EXPECT_EQ(b, 15);
    EXPECT_FALSE(undo.canUndo()); // older steps dropped beyond the limit

    undo.disableUndoRegistration();
    undo.disableUndoRegistration();
    undo.registerUndo(&targetA, [&a] { a = -1; });
    undo.enableUndoRegistration();
    undo.registerUndo(&targetA, [&a] { a = -1; });
    EXPECT_FALSE(undo.canUndo());
    undo.enableUndoRegistration();
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());

    undo.registerUndo(&targetA, [&a] { a = -1; });
    undo.removeAllActions();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(undo.groupingLevel(), 0);
}

TEST(UndoManager, AQueuedEndOfEventDoesNotCloseALaterGroup)
{
    UndoManager undo;
    QStringList log;
    undo.registerUndo(&log, [&] { log << "1"; });
    undo.undo(); // closes the event's group before the event ends
    undo.beginUndoGrouping();
    undo.registerUndo(&log, [&] { log << "2"; });
    endOfEvent(); // the old end-of-event call must not touch the new groups
    EXPECT_EQ(undo.groupingLevel(), 2);
    undo.endUndoGrouping(); // the event is over: its group closes with the last nested one
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_TRUE(undo.canUndo());
    undo.undo();
    EXPECT_EQ(log, QStringList({"1", "2"}));
}

// A modal dialog, a processEvents or a progress repaint inside the handling of one user event
// runs the event loop; the event's group must not close there, or one event becomes two steps.
TEST(UndoManager, AUserEventStaysOneStepThroughNestedEventLoops)
{
    Model model;
    {
        UserEventScope event;
        model.add("a");
        QCoreApplication::processEvents(); // the nested loop
        {
            UserEventScope inner; // an event handled inside the first one
            model.add("b");
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(model.undo.groupingLevel(), 1) << "closed before the user event ended";
        model.add("c");
    }
    EXPECT_EQ(model.undo.groupingLevel(), 0);
    model.undo.undo();
    EXPECT_TRUE(model.items.isEmpty());
    model.undo.redo();
    EXPECT_EQ(model.items, (QStringList {"a", "b", "c"}));

    // Outside any user event the group still closes when control returns to the loop.
    model.add("d");
    endOfEvent();
    model.add("e");
    endOfEvent();
    model.undo.undo();
    EXPECT_EQ(model.items, (QStringList {"a", "b", "c", "d"}));
}

// A menu's key equivalent reaches its action as a shortcut event of its own, after the key press:
// delivered as the application delivers input, the command it runs is one undo step, though it
// runs the event loop (as a paste into a large outline does).
TEST(UndoManager, ACommandAKeyEquivalentRunsIsOneStepThroughNestedEventLoops)
{
    Model model;
    QAction action;
    action.setShortcut(QKeySequence(QKeySequence::Paste));
    QObject::connect(&action, &QAction::triggered, [&] {
        model.add("a");
        QCoreApplication::processEvents();
        model.add("b");
    });
    QShortcutEvent shortcut(action.shortcut(), 0);
    EXPECT_TRUE(deliverWithinUserEvent(&shortcut, [&] { return QCoreApplication::sendEvent(&action, &shortcut); }));
    endOfEvent();
    ASSERT_EQ(model.items, (QStringList {"a", "b"}));
    model.undo.undo();
    EXPECT_TRUE(model.items.isEmpty()) << "one key equivalent made two undo steps";
}

// A group opened by code outside any user event whose queued end is delivered by a loop running
// inside a user event lasts until that event ends.
TEST(UndoManager, AQueuedEndDeliveredInsideAUserEventWaitsForItsEnd)
{
    Model model;
    model.add("a");
    {
        UserEventScope event;
        QCoreApplication::processEvents();
        model.add("b");
    }
    model.undo.undo();
    EXPECT_TRUE(model.items.isEmpty());
}

TEST(CurrentEvent, AUserEventSetsTheCurrentEventAndRestoresThePreviousOne)
{
    EventState key;
    key.type = EventType::KeyDown;
    key.isARepeat = true;
    key.modifierFlags = ModifierFlag::Option | ModifierFlag::AlphaShift;
    {
        UserEventScope outer(key);
        EXPECT_TRUE(CurrentEvent::state().isRepeatingKeyDown());
        EXPECT_EQ(CurrentEvent::state().commandKeys(), ModifierFlag::Option);
        {
            UserEventScope inner;
            EXPECT_EQ(CurrentEvent::state().type, EventType::None);
            EXPECT_EQ(UserEventScope::depth(), 2);
        }
        EXPECT_EQ(CurrentEvent::state().type, EventType::KeyDown);
    }
    EXPECT_EQ(UserEventScope::depth(), 0);
    EXPECT_EQ(CurrentEvent::state().type, EventType::None);
}

// An action that cannot replay stops the replay: the actions replayed before it are taken back
// and the step stays undoable as it was; redo is not touched.
TEST(UndoManager, AFailedReplayRollsTheStepBackAndKeepsIt)
{
    Model model;
    bool failing = true;
    model.add("a");
    endOfEvent();
    model.add("b");
    model.undo.registerUndo(&model, [&] {
        if (failing)
            model.undo.failReplay();
    });
    model.add("c");
    endOfEvent();
    ASSERT_EQ(model.items, QStringList({"a", "b", "c"}));

    model.undo.undo(); // removes "c", then fails before removing "b"
    EXPECT_EQ(model.items, QStringList({"a", "b", "c"}));
    EXPECT_FALSE(model.undo.canRedo());
    EXPECT_TRUE(model.undo.canUndo());
    EXPECT_FALSE(model.undo.isUndoing());
    EXPECT_FALSE(model.undo.failReplay()) << "outside a replay nothing fails";

    failing = false;
    model.undo.undo();
    EXPECT_EQ(model.items, QStringList({"a"}));
    model.undo.redo();
    EXPECT_EQ(model.items, QStringList({"a", "b", "c"}));
}

TEST(CurrentEvent, QtInputEventsReadAsThePlatformsEvents)
{
    const QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier, QString(), true);
    const EventState key = eventStateFromQtEvent(&repeat);
    EXPECT_TRUE(key.isRepeatingKeyDown());
    EXPECT_EQ(key.commandKeys(), ModifierFlag::Option | ModifierFlag::Shift);

    const QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 4), QPointF(3, 4), QPointF(3, 4), Qt::LeftButton,
        Qt::LeftButton, Qt::ControlModifier);
    const EventState mouse = eventStateFromQtEvent(&press);
    EXPECT_EQ(mouse.type, EventType::LeftMouseDown);
    EXPECT_EQ(mouse.commandKeys(), ModifierFlag::Command);
    EXPECT_EQ(mouse.locationInWindow, QPointF(3, 4));

    const QEvent other(QEvent::Show);
    EXPECT_EQ(eventStateFromQtEvent(&other).type, EventType::None);
}

// What the document's edited mark hears: changes only. A step of cursor moves alone is undone and
// redone like any other, and a failed replay changed nothing.
TEST(UndoManager, ObserversHearOfStepsThatChangeTheDocumentOnly)
{
    UndoManager undo;
    std::vector<UndoChange> heard;
    undo.addChangeObserver(&heard, [&](UndoChange change) { heard.push_back(change); });
    QStringList log;
    const auto cursor = [&](const QString& name) { undo.registerUndo(&log, [&log, name] { log << name; }, false); };

    cursor("cursor back");
    endOfEvent();
    EXPECT_TRUE(heard.empty());
    ASSERT_TRUE(undo.canUndo());
    undo.undo();
    undo.redo();
    EXPECT_EQ(log, QStringList({"cursor back"}));
    EXPECT_TRUE(heard.empty());

    // A change after a cursor move in the same event is heard once, from the change.
    cursor("cursor");
    undo.registerUndo(&log, [&] { log << "text"; });
    undo.registerUndo(&log, [&] { log << "more text"; });
    endOfEvent();
    EXPECT_EQ(heard, std::vector<UndoChange>({UndoChange::Done}));
    undo.undo();
    EXPECT_EQ(heard, std::vector<UndoChange>({UndoChange::Done, UndoChange::Undone}));

    heard.clear();
    undo.registerUndo(&log, [&] { undo.failReplay(); });
    endOfEvent();
    undo.undo();
    EXPECT_EQ(heard, std::vector<UndoChange>({UndoChange::Done})) << "a rolled-back undo changed nothing";
}

// A change the file already holds (saved while it was being made) is not heard when registered,
// but its undo and redo are; another change in the same event is heard.
TEST(UndoManager, ASavedChangeIsHeardOnlyWhenUndoneAndRedoneOrJoinedByAnother)
{
    UndoManager undo;
    std::vector<UndoChange> heard;
    undo.addChangeObserver(&heard, [&](UndoChange change) { heard.push_back(change); });
    QStringList log;
    // Each replay registers the step back, as the document's changes do.
    std::function<void()> typing = [&] {
        log << "typing";
        undo.registerUndo(&log, typing);
    };

    undo.registerUndoOfSavedChange(&log, typing);
    endOfEvent();
    EXPECT_TRUE(heard.empty());
    undo.undo();
    undo.redo();
    EXPECT_EQ(heard, std::vector<UndoChange>({UndoChange::Undone, UndoChange::Redone}));

    heard.clear();
    undo.registerUndoOfSavedChange(&log, typing);
    undo.registerUndo(&log, [&] { log << "new row"; });
    endOfEvent();
    EXPECT_EQ(heard, std::vector<UndoChange>({UndoChange::Done}));
}
