// The application-wide event filter: real key events reach the key-sequence machine once, bound
// keys are taken from the focused view, a failed sequence lets its last key through, the snooper
// swallows every keystroke, composing text bypasses the bindings, clicks are announced.
#include "app/Application.h"
#include "app/ShortcutManager.h"
#include "app_test_support.h"
#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/KeyCodes.h"
#include "platform/services/UserDefaults.h"
#include "support/qt_printers.h"
#include "toolbox/NotificationBus.h"
#include "toolbox_widgets/WindowHelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace ziv;
using ziv::test::RecordingResponder;

namespace {

// Sends key and mouse events to a focused view and checks where each one ends up: in the view, in
// a responder standing for the document, in a snooper, in a picker or as a notification. The
// fixture connects a menu, a shortcut manager, a focus chain and the application object, which has
// to exist before the events are sent. Helpers that live on a test's stack are registered by
// address and taken out again before they go. The last test builds its own setup around a focus
// chain with fixed responders.
class KeyRecordingView : public QWidget {
public:
    KeyRecordingView(QWidget* parent)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
    }
    QList<int> pressed;

protected:
    // The base class is not called, so the event stays accepted and Qt does not offer it to the
    // parent window as well.
    void keyPressEvent(QKeyEvent* event) override { pressed.append(event->key()); }
};

class Snooper : public KeySnooper {
public:
    void keyEventWithType(
        int type, const QString& characters, std::uint16_t, std::uint32_t modifierFlags) override
    {
        events.append({type, characters, modifierFlags});
    }
    struct Event {
        int type;
        QString characters;
        std::uint32_t modifiers;
    };
    QList<Event> events;
};

// Describes one stroke of a key sequence. With no unit it is a modifier pressed alone; with u'x'
// it also holds "x" under "key" and 120 under "unichar".
Ref<Dictionary> stroke(std::uint32_t modifiers, char16_t unit = 0)
{
    Ref<Dictionary> s = Dictionary::create({{QStringLiteral("modifiers"), Value(modifiers)}});
    if (unit) {
        s->setObject(QString(QChar(unit)), QStringLiteral("key"));
        s->setObject(Value(unsigned(unit)), QStringLiteral("unichar"));
    }
    return s;
}

class EventInterceptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("test.defaults")));
        // The manager gets a plain pointer to the defaults, so the defaults are made first.
        shortcuts = std::make_unique<ShortcutManager>(defaults.get());
        QMenu* file = mainMenu.addMenu(QStringLiteral("File"));
        QAction* save = file->addAction(QStringLiteral("Save"));
        setMenuItemAction(save, QStringLiteral("saveDocument:"));
        shortcuts->setMainMenu(&mainMenu);
        shortcuts->createDefaultMenuDictionary();
        // [Control, x, Control, s] saves.
        Ref<Dictionary> menu = Dictionary::create({{QStringLiteral("[saveDocument:] [] [0]"),
            Dictionary::create({{QStringLiteral("key sequences"),
                Array::create({Array::create({stroke(ControlKeyMask), stroke(ControlKeyMask, u'x'),
                    stroke(ControlKeyMask), stroke(ControlKeyMask, u's')})})}})}});
        // Two chords take four strokes, because pressing Control by itself counts as a stroke
        // before x and again before s.
        shortcuts->applyMenuDictionary(menu);

        document.implement(QStringLiteral("moveToParent:"));
        document.implement(QStringLiteral("saveDocument:"));
        window.resize(300, 200);
        view = new KeyRecordingView(&window);
        setWindowDelegate(&window, &document);
        chain.install();
        application = std::make_unique<Application>(shortcuts.get());
        window.show();
        QApplication::setActiveWindow(&window);
        view->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), view);
    }

    // Members are destroyed in reverse order: the application goes before the shortcut manager it
    // points to, and the manager before its defaults.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ShortcutManager> shortcuts;
    QMenu mainMenu;
    RecordingResponder document {QStringLiteral("OutlinerDocument")};
    QWidget window;
    KeyRecordingView* view = nullptr;
    WidgetFocusChain chain;
    std::unique_ptr<Application> application;
};

TEST_F(EventInterceptionTest, CommandOptionLeftReachesTheDocumentAndNotTheView)
{
    // Qt's Control modifier stands for Command in these tests and Alt for Option; Qt's Meta
    // modifier is the one that matches ControlKeyMask.
    QTest::keyClick(view, Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(document.performed, QStringList {QStringLiteral("moveToParent:")});
    // Looks for the arrow key alone, since the presses of the modifiers themselves may still reach
    // the view.
    EXPECT_FALSE(view->pressed.contains(Qt::Key_Left));
    // An unbound key goes on to the view, once.
    QTest::keyClick(view, Qt::Key_Q);
    // An exact count is needed here: a key delivered twice would still pass a test for mere
    // presence.
    EXPECT_EQ(view->pressed.count(Qt::Key_Q), 1);
    EXPECT_EQ(document.performed.size(), 1);
}

TEST_F(EventInterceptionTest, TwoKeyMenuBindingAndAFailedSequence)
{
    // keyClick also presses and releases the modifier around the key, so two clicks produce the
    // four strokes of the binding.
    QTest::keyClick(view, Qt::Key_X, Qt::MetaModifier);
    EXPECT_FALSE(view->pressed.contains(Qt::Key_X));
    QTest::keyClick(view, Qt::Key_S, Qt::MetaModifier);
    EXPECT_EQ(document.performed, QStringList {QStringLiteral("saveDocument:")});
    EXPECT_FALSE(view->pressed.contains(Qt::Key_S));

    QTest::keyClick(view, Qt::Key_X, Qt::MetaModifier);
    // Control+A does not continue the sequence begun by Control+X. The A goes on to the view,
    // while the X, already taken as a possible start, is not handed over later.
    QTest::keyClick(view, Qt::Key_A, Qt::MetaModifier);
    // Modifier presses are not withheld from the view, so they are dropped before the comparison.
    view->pressed.removeAll(Qt::Key_Meta);
    EXPECT_EQ(view->pressed, QList<int>({Qt::Key_A}));
    EXPECT_EQ(document.performed.size(), 1);
    // A failed sequence leaves nothing in the log, so the next key starts afresh.
    EXPECT_TRUE(application->keySequences().keyLog().empty());
}

TEST_F(EventInterceptionTest, AHeldModifierThatRepeatsIsLoggedOnce)
{
    // Sends a bare key press without the modifier press and release that keyClick adds, so that
    // Control can stay held across several keys.
    auto send = [this](int key, bool autoRepeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::MetaModifier, QString(), autoRepeat);
        QApplication::sendEvent(view, &event);
    };
    QTest::keyPress(view, Qt::Key_Meta);
    send(Qt::Key_X);
    send(Qt::Key_Meta, true); // Control held, repeating
    send(Qt::Key_S);
    QTest::keyRelease(view, Qt::Key_Meta, Qt::MetaModifier);
    // The repeat adds no stroke, so the log reads Control, x, s where the binding wants Control,
    // x, Control, s. The sequence fails and S goes to the view. Had the repeat been logged, the
    // document would have saved.
    EXPECT_TRUE(document.performed.isEmpty());
    EXPECT_TRUE(view->pressed.contains(Qt::Key_S));
}

TEST_F(EventInterceptionTest, TheSnooperTakesEveryKeystroke)
{
    QAction quit(QStringLiteral("Quit"));
    quit.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    window.addAction(&quit);
    int quits = 0;
    QObject::connect(&quit, &QAction::triggered, [&quits] { ++quits; });
    QTest::keyClick(view, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(quits, 1); // the shortcut works at all
    // The first click left its modifier press in the list.
    view->pressed.clear();

    Snooper snooper;
    application->setSnooper(&snooper);
    QTest::keyClick(view, Qt::Key_Q, Qt::ControlModifier);
    // The snooper is a local object, so it is detached before the checks, one of which can leave
    // the test early.
    application->setSnooper(nullptr);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(view->pressed.isEmpty());
    // One click with a modifier gives four events: modifier down, key down, key up, modifier up.
    // The last reports no modifiers left.
    ASSERT_EQ(snooper.events.size(), 4);
    EXPECT_EQ(snooper.events[0].type, FlagsChangedEventType);
    EXPECT_EQ(snooper.events[0].modifiers, std::uint32_t(CommandKeyMask));
    EXPECT_EQ(snooper.events[1].type, KeyDownEventType);
    EXPECT_EQ(snooper.events[1].characters, QStringLiteral("q"));
    EXPECT_EQ(snooper.events[2].type, KeyUpEventType);
    EXPECT_EQ(snooper.events[3].type, FlagsChangedEventType);
    EXPECT_EQ(snooper.events[3].modifiers, 0u);
}

TEST_F(EventInterceptionTest, ComposingTextBypassesTheBindings)
{
    // This property on the focused view is what marks text as being composed. The same keystroke
    // reaches the document in the first test.
    view->setProperty("hasMarkedText", true);
    QTest::keyClick(view, Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(document.performed.isEmpty());
    EXPECT_TRUE(view->pressed.contains(Qt::Key_Left));
    // The keystroke is not even logged, so it cannot become the start of a later sequence.
    EXPECT_TRUE(application->keySequences().keyLog().empty());
}

TEST_F(EventInterceptionTest, ClicksAndModifierChangesAreAnnounced)
{
    QStringList heard;
    // Both observers are registered under the address of the list, so the single removal below
    // takes out the two of them.
    for (const QString& name : {ZiVMouseDownNotification, ZiVFlagsChangedNotification})
        NotificationCenter::defaultCenter().addObserver(
            &heard, [&heard](const Notification& n) { heard.append(n.name); }, name, Value());
    QTest::mouseClick(view, Qt::LeftButton);
    QTest::keyClick(view, Qt::Key_Shift);
    NotificationCenter::defaultCenter().removeObserver(&heard);
    EXPECT_EQ(heard.count(ZiVMouseDownNotification), 1);
    // Shift may be announced on its press and again on its release, so the count has only a lower
    // bound.
    EXPECT_GE(heard.count(ZiVFlagsChangedNotification), 1);
}

class FakePicker : public PopUpPicker {
public:
    FakePicker(Kind kind, QRect frame)
        : kind(kind)
        , frame(frame)
    {
    }
    Kind pickerKind() const override { return kind; }
    bool isWindowVisible() const override { return visible; }
    QRect windowFrame() const override { return frame; }
    void mouseDown(QMouseEvent*) override { ++mouseDowns; }
    Kind kind;
    QRect frame;
    bool visible = true;
    int mouseDowns = 0;
};

TEST_F(EventInterceptionTest, ClicksCloseOrReachTheFirstVisiblePicker)
{
    // The frame is in screen coordinates and starts at the view's corner. The click at (10, 10)
    // falls within its 50 by 50 area, while the other frame lies 1000 pixels away on both axes.
    const QRect inside(view->mapToGlobal(QPoint(0, 0)), QSize(50, 50));
    const QRect elsewhere(inside.topLeft() + QPoint(1000, 1000), QSize(50, 50));
    struct Case {
        PopUpPicker::Kind kind;
        bool visible;
        bool clickInside;
        QString expected; // notification heard; empty: none
        int pickerMouseDowns;
    };
    // A colour menu answers through notifications, a different one for a click outside and inside.
    // A date picker gets the mouse event itself, and a box menu takes the click with no sign. A
    // hidden picker is passed over, so the click is announced as an ordinary one.
    const Case cases[] = {
        {PopUpPicker::Kind::ColorMenu, true, false, ZiVHideMenuPanelNotification, 0},
        {PopUpPicker::Kind::ColorMenu, true, true, ZiVMouseDownToMenuPanelNotification, 0},
        {PopUpPicker::Kind::DatePicker, true, true, QString(), 1},
        {PopUpPicker::Kind::BoxMenu, true, true, QString(), 0},
        {PopUpPicker::Kind::DatePicker, false, true, ZiVMouseDownNotification, 0},
    };
    for (const Case& c : cases) {
        FakePicker picker(c.kind, c.clickInside ? inside : elsewhere);
        picker.visible = c.visible;
        application->addPopUpPicker(&picker);
        QStringList heard;
        for (const QString& name :
            {ZiVHideMenuPanelNotification, ZiVMouseDownToMenuPanelNotification, ZiVMouseDownNotification})
            NotificationCenter::defaultCenter().addObserver(
                &heard, [&heard](const Notification& n) { heard.append(n.name); }, name, Value());
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 10));
        NotificationCenter::defaultCenter().removeObserver(&heard);
        application->removePopUpPicker(&picker);
        // The whole list is compared, so a click handled by a picker and also announced as an
        // ordinary mouse down would fail.
        EXPECT_EQ(heard, c.expected.isEmpty() ? QStringList() : QStringList {c.expected}) << int(c.kind);
        EXPECT_EQ(picker.mouseDowns, c.pickerMouseDowns) << int(c.kind);
    }
}

TEST_F(EventInterceptionTest, PointerMovesReachTheDocumentsUnlessAPickerIsOpen)
{
    struct Tracking : PointerTracking {
        void pointerMoved(QMouseEvent*) override { ++moves; }
        int moves = 0;
    } tracking;
    application->setPointerTracking(&tracking);
    int announced = 0;
    NotificationCenter::defaultCenter().addObserver(
        &announced, [&announced](const Notification&) { ++announced; }, ZiVMouseMovedNotification, Value());
    // Without tracking, Qt delivers moves to a widget only while a button is held.
    view->setMouseTracking(true);
    QTest::mouseMove(view, QPoint(5, 5));
    QTest::mouseMove(view, QPoint(20, 20));
    // The number of moves so far is the baseline for the move made while the picker is open.
    const int tracked = tracking.moves;
    EXPECT_GE(tracked, 1);
    FakePicker picker(PopUpPicker::Kind::ColorMenu, QRect());
    application->addPopUpPicker(&picker);
    QTest::mouseMove(view, QPoint(30, 30));
    application->removePopUpPicker(&picker);
    application->setPointerTracking(nullptr);
    NotificationCenter::defaultCenter().removeObserver(&announced);
    EXPECT_EQ(tracking.moves, tracked);
    // An open picker stops the tracking but not the notification: the third move adds one
    // announcement and no tracked move.
    EXPECT_EQ(announced, tracked + 1);
}

} // namespace

namespace {

// Reports fixed key window responders whatever widget has the real focus, so a test decides who is
// asked to perform an action.
class FixedFocusChain : public FocusChain {
public:
    WindowResponders keyWindowResponders() const override { return key; }
    WindowResponders mainWindowResponders() const override { return {}; }
    WindowResponders key;
};

// The hidden text view that holds the focus while items are selected.
class HiddenSelectionView : public RecordingResponder {
public:
    HiddenSelectionView(Responder* textView)
        : RecordingResponder(QStringLiteral("YX_fontAttrConfTextView"))
        , _textView(textView)
    {
    }
    // Names the text view as the place where events should go; the pointer is borrowed and the
    // text view must outlive this object.
    Responder* eventPathResponder() const override { return _textView; }

private:
    Responder* _textView;
};

TEST(EditorActionTargetTest, TheHiddenSelectionViewPassesBoundActionsToItsTextView)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("test.defaults")));
    ShortcutManager shortcuts(&defaults);
    shortcuts.createDefaultMenuDictionary();
    RecordingResponder textView(QStringLiteral("YX_textView"));
    textView.implement(QStringLiteral("moveToParent:"));
    HiddenSelectionView hidden(&textView);
    // The hidden view, the text view and the document each implement the action, so the result
    // shows which one was chosen and not merely which one was able.
    hidden.implement(QStringLiteral("moveToParent:"));
    RecordingResponder document(QStringLiteral("OutlinerDocument"));
    document.implement(QStringLiteral("moveToParent:"));
    FixedFocusChain chain;
    chain.key = {&hidden, nullptr, &document};
    ActionDispatcher::sharedDispatcher().setFocusChain(&chain);
    {
        Application application(&shortcuts);
        QWidget window;
        window.show();
        QApplication::setActiveWindow(&window);
        window.setFocus();
        QTest::keyClick(&window, Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier);
    }
    // The dispatcher is shared and outlives the test, while the chain is a local object, so the
    // pointer is cleared before the chain goes.
    ActionDispatcher::sharedDispatcher().setFocusChain(nullptr);
    EXPECT_EQ(textView.performed, QStringList {QStringLiteral("moveToParent:")});
    EXPECT_TRUE(hidden.performed.isEmpty());
    EXPECT_TRUE(document.performed.isEmpty());
}

} // namespace
