// Walks every command a document window offers (its menu bar as the command catalogue builds it,
// its context menus and every item of the toolbar catalogue) in three states of a document, and runs a table of
// cases through the menus, the toolbar and the pane buttons.
#include "window_test_support.h"

#include "document_window/ToolbarCatalogue.h"
#include "document_window/WindowCommandCatalogue.h"
#include "document_window/WindowToolbar.h"
#include "model/Columns.h"
#include "model/Outline.h"
#include "views/editor/YX_textView.h"
#include "platform/actions/ActionDispatcher.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/QUR_docScrollView.h"
#include "views/outlineview/YX_baseView.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <map>
#include <set>

namespace ziv::test {
namespace {

// The walk tries each command in all three states, since having a handler and being enabled can
// depend on the selection and on an open editor. enterState moves the window from whichever state
// it is in to the one asked for.
enum class State { Nothing, ItemsSelected, Editing };
const char* stateName(State state)
{
    // The last branch takes whatever is left, so a state added to the enum reads as "editing" in
    // failure messages until it gets a branch here.
    return state == State::Nothing ? "nothing selected" : state == State::ItemsSelected ? "items selected" : "editing";
}

// The item the states work on: "item 2" of a written package, or a new document's first item.
ControllerItem* stateItem(DocumentWindow& window)
{
    if (ControllerItem* item = itemNamed(window, QStringLiteral("item 2")))
        return item;
    return firstItem(window);
}

// Whatever the last state left behind (an open editor, a selection, a cursor) is cleared first,
// then the new state is built up. State::Nothing is just that cleared window and has no branch of
// its own.
void enterState(DocumentWindow& window, State state)
{
    ControllerDocument& controller = window.documentController();
    // Editing is ended on the item the editor itself names, which need not be the one stateItem
    // would pick.
    if (YX_textView* editor = window.fieldEditor(); editor && editor->editingItem())
        controller.setEditingWoUndo(false, static_cast<ControllerItem*>(editor->editingItem()), false);
    controller.deselectAllObjects();
    controller.hideObjectCursor();
    controller.setCursoredItemPointer(nullptr, false);
    if (state == State::ItemsSelected) {
        // The selection goes by way of the cursor: selectItemAtCursor takes no item, so the cursor
        // has to stand on the right one first.
        putCursorOn(window, stateItem(window));
        controller.selectItemAtCursor();
    } else if (state == State::Editing) {
        ControllerItem* item = stateItem(window);
        putCursorOn(window, item);
        controller.setEditingWoUndo(true, item, true);
        window.fieldEditor()->setFocus();
    }
    // Events posted by these changes are delivered here, so callers that validate commands next
    // see the settled state.
    QApplication::processEvents();
}

using Command = std::pair<QString, int>; // action, tag

// Every command of the menu bar, submenus included, with where it stands.
void collectMenu(QMenu* menu, const QString& path, std::map<Command, QString>& commands)
{
    // Commands are keyed by action and tag together, so one action with tags 1, 2 and 3 gives
    // three entries. emplace leaves an existing key alone: a command met again elsewhere keeps the
    // place where it was first found.
    for (QAction* item : menu->actions()) {
        // An entry that opens a submenu is not a command itself; only what the submenu holds is
        // collected, with its title added to the path.
        if (QMenu* submenu = item->menu()) {
            collectMenu(submenu, path + QStringLiteral(" > ") + submenu->title(), commands);
            continue;
        }
        const QString action = menuItemAction(item);
        // Entries without an action, separators among them, would have nothing to look a handler
        // up for.
        if (!action.isEmpty())
            commands.emplace(Command(action, menuItemTag(item)), path + QStringLiteral(" > ") + item->text());
    }
}

// Every command the toolbar's items and their controls send, with every item of the catalogue
// standing in the toolbar.
void collectToolbar(DocumentWindow& window, std::map<Command, QString>& commands)
{
    // This setting stays in force after the function returns, so the caller has to remember the
    // earlier identifiers and set them again.
    window.windowToolbar().setItemIdentifiers(toolbarAllowedItemIdentifiers());
    QToolBar* toolbar = window.windowToolbar().toolbar();
    // findChildren searches at every depth, so controls nested inside a toolbar widget are reached
    // too. They are reported by object name, as a plain QObject has no text.
    for (QObject* object : toolbar->findChildren<QObject*>()) {
        const QString action = menuItemAction(object);
        if (!action.isEmpty())
            commands.emplace(Command(action, menuItemTag(object)), QStringLiteral("toolbar > ") + object->objectName());
    }
    // The toolbar's actions need not be its child objects, so they are read separately. A command
    // found by both passes is entered once.
    for (QAction* item : toolbar->actions()) {
        const QString action = menuItemAction(item);
        if (!action.isEmpty())
            commands.emplace(Command(action, menuItemTag(item)), QStringLiteral("toolbar > ") + item->text());
        // Controls inside an item's own widget can send commands different from the item's. They
        // are listed under the item's text, which tells more in a failure message.
        if (auto* view = qobject_cast<QWidgetAction*>(item); view && view->defaultWidget())
            for (QObject* object : view->defaultWidget()->findChildren<QObject*>())
                if (const QString inner = menuItemAction(object); !inner.isEmpty())
                    commands.emplace(Command(inner, menuItemTag(object)), QStringLiteral("toolbar > ") + item->text());
    }
}

// Tells whether anyone would take the action, enabled or not: the window first, then the
// dispatcher's target, then the field editor. The tag plays no part.
bool hasHandler(DocumentWindow& window, const QString& action)
{
    if (window.respondsToAction(action) || ActionDispatcher::sharedDispatcher().targetForAction(action))
        return true;
    // The field editor's own commands (font panel, text view) while a text is edited.
    YX_textView* editor = window.fieldEditor();
    return editor && editor->respondsToAction(action);
}

// Validates a throwaway action carrying the command's action and tag. That way a command sent by a
// toolbar control can be asked about just like a menu entry, and the real items keep their state.
bool enabledNow(const Command& command)
{
    QAction probe;
    setMenuItemAction(&probe, command.first);
    setMenuItemTag(&probe, command.second);
    return ActionDispatcher::sharedDispatcher().validateItem(&probe);
}

// Gathers the commands once, then checks them in each state. A command awaiting its part must be
// disabled in all three states and needs no handler; any other must have a handler in all three,
// though it may be disabled. The checks inside the loop are EXPECTs, so one run reports every
// offender.
TEST(WindowCommandWalk, EveryCommandOfTheMenusAndTheToolbarHasAHandlerOrAwaitsItsPart)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 6));
    DocumentWindow& window = showActive(open);

    std::map<Command, QString> commands;
    for (QAction* top : window.menuBar()->actions())
        if (QMenu* menu = top->menu())
            collectMenu(menu, menu->title(), commands);
    // Counted before the toolbar and context menus are added, so it holds the distinct commands of
    // the menu bar alone.
    const size_t fromMenus = commands.size();
    // The toolbar's configuration is every window's: it is put back after the walk.
    const QStringList configured = window.windowToolbar().itemIdentifiers();
    collectToolbar(window, commands);
    // The context menus: an item's, the window's, a column title's, and the field editor's text menu.
    for (const char* name : {"item", "tab", "window", "text column", "non-text column"}) {
        // The menu is destroyed at the end of each turn. That is fine for the map, which holds
        // copied strings and tags and no pointers to the menu's actions.
        const std::unique_ptr<QMenu> menu = window.makeContextMenu(QString::fromLatin1(name));
        ASSERT_TRUE(menu && !menu->actions().isEmpty()) << name;
        collectMenu(menu.get(), QStringLiteral("context menu ") + QString::fromLatin1(name), commands);
    }
    // makeTextMenu hands over a bare pointer, and the test takes ownership of it here.
    const std::unique_ptr<QMenu> textMenu(window.fieldEditor()->makeTextMenu());
    collectMenu(textMenu.get(), QStringLiteral("text menu"), commands);
    // Guards against an empty walk: with few or no commands collected, the loops below would pass
    // without having checked much.
    ASSERT_GT(fromMenus, 200u);
    // Known keys are not entered twice, so a larger map proves that the toolbar or a context menu
    // offered something the menu bar lacks.
    ASSERT_GT(commands.size(), fromMenus);
    // Every menu of the catalogue is in the menu bar.
    for (const WindowMenuDefinition& menu : windowMenuDefinitions())
        EXPECT_NE(window.menuNamed(QString::fromLatin1(menu.title)), nullptr) << menu.title;

    std::set<QString> unhandled;
    for (State state : {State::Nothing, State::ItemsSelected, State::Editing}) {
        enterState(window, state);
        for (const auto& [command, where] : commands) {
            const bool handled = hasHandler(window, command.first);
            if (!handled)
                unhandled.insert(command.first);
            const bool enabled = enabledNow(command);
            // The lookup goes by action alone, so all tags of an awaiting action are treated
            // alike.
            if (isCommandAwaitingItsPart(command.first)) {
                EXPECT_FALSE(enabled) << where.toStdString() << " awaits its part but is enabled, "
                                      << stateName(state);
                continue;
            }
            EXPECT_TRUE(handled) << where.toStdString() << " (" << command.first.toStdString()
                                 << ") has no handler and is not listed as awaiting its part";
        }
    }
    // The list of commands awaiting their parts names only commands that are offered and lack work.
    for (const AwaitingCommand& awaiting : commandsAwaitingTheirParts()) {
        const QString action = QString::fromLatin1(awaiting.action);
        // One offered entry with this action is enough, whatever its tag.
        const bool offered = std::any_of(
            commands.begin(), commands.end(), [&action](const auto& entry) { return entry.first.first == action; });
        EXPECT_TRUE(offered) << awaiting.action << " is listed as awaiting but offered nowhere";
    }
    // Editing and selection are ended before the toolbar is rebuilt with its former items.
    enterState(window, State::Nothing);
    window.windowToolbar().setItemIdentifiers(configured);
}

// One case: in a state, the command (sent as a menu item would send it) is enabled and does
// what `effect` checks, after `before` has set the scene.
struct Case {
    const char* action;
    int tag;
    State state;
    // Called twice per case, right before the trigger and again once the events it caused are
    // processed.
    std::function<QVariant(DocumentWindow&)> observe;
    // Judges the two observed values: `flipped` wants them to differ as booleans, `equals` looks
    // only at the later one.
    std::function<bool(const QVariant&, const QVariant&)> changed; // before, after
};

// An attribute that was never set reads as 0.0, so a switch that is absent before the command and
// true after it goes from 0.0 to 1.0 and counts as flipped.
QVariant attribute(DocumentWindow& window, const char* key)
{
    // Booleans and numbers alike as a double: what the cases compare.
    const Value value = window.attributes()->objectForKey(QString::fromLatin1(key));
    return value.isNull() || value.isNil() ? QVariant(0.0) : QVariant(value.toDouble());
}

// All cases and column toggles share one window, so each starts from the attributes the earlier
// ones left.
TEST(WindowCommandWalk, EachCommandOfTheTableHasItsEffect)
{
    // A new document: it has the built-in columns the column commands show and hide.
    OpenWindow open(QString {});
    DocumentWindow& window = showActive(open);
    window.documentController().addLower();
    const auto flipped = [](const QVariant& before, const QVariant& after) { return before.toBool() != after.toBool(); };
    // The lambda keeps the bare pointer, so the key must outlive it; the string literals in the
    // table do.
    const auto attributeOf = [](const char* key) {
        return [key](DocumentWindow& window) { return attribute(window, key); };
    };
    // Expected values are written as doubles because attribute() returns doubles.
    const auto equals = [](QVariant value) {
        return [value](const QVariant&, const QVariant& after) { return after == value; };
    };
    // The order of the zoom rows matters: 1.25 is one step up from 1.0, tag 2 steps back to 1.0,
    // tag 400 sets 4.0 outright, and tag 3 returns from there to 1.0. A row moved or added between
    // them can change what the next must expect.
    const Case cases[] = {
        {"setColumnGridAppearance:", 1, State::Nothing, attributeOf("document.is_horizontal_grid_on_column_shown"),
            flipped},
        {"setColumnHeaderDisplayMode:", 1, State::Nothing, attributeOf("document.column_display_mode"),
            equals(QVariant(1.0))},
        {"toggleHiddenItemsAppearance:", 0, State::ItemsSelected, attributeOf("document.show_invisible_items"),
            flipped},
        {"toggleStripedBGColor:", 0, State::Nothing, attributeOf("document.use_alternating_row_colors"), flipped},
        {"toggleFitToPageWidth:", 0, State::Nothing, attributeOf("document.fit_to_page_width"), flipped},
        {"zoomOutlineEditorWithButton:", 1, State::Nothing, attributeOf("editor.scaling_factor"),
            equals(QVariant(1.25))},
        {"zoomOutlineEditorWithButton:", 2, State::ItemsSelected, attributeOf("editor.scaling_factor"),
            equals(QVariant(1.0))},
        {"zoomOutlineEditor:", 400, State::Editing, attributeOf("editor.scaling_factor"), equals(QVariant(4.0))},
        {"zoomOutlineEditorWithButton:", 3, State::Nothing, attributeOf("editor.scaling_factor"),
            equals(QVariant(1.0))},
    };
    for (const Case& c : cases) {
        enterState(window, c.state);
        QAction* item = window.menuItemWithAction(QString::fromLatin1(c.action), c.tag);
        ASSERT_NE(item, nullptr) << c.action << " " << c.tag << " is in no menu";
        // Validated afresh because the item may still carry the enabled flag of an earlier state,
        // and triggering a disabled QAction does nothing.
        ActionDispatcher::sharedDispatcher().validateItem(item);
        ASSERT_TRUE(item->isEnabled()) << c.action << " " << c.tag << " with " << stateName(c.state);
        const QVariant before = c.observe(window);
        item->trigger();
        QApplication::processEvents();
        const QVariant after = c.observe(window);
        EXPECT_TRUE(c.changed(before, after)) << c.action << " " << c.tag << " with " << stateName(c.state) << ": "
                                              << before.toString().toStdString() << " -> "
                                              << after.toString().toStdString();
    }
    // Every built-in column of a new document is in its column set, hidden: each toggle from the
    // View menu shows its column and hides it again.
    const std::pair<const char*, QString> toggles[] = {{"toggleValueShown:", ColumnValue},
        {"toggleLevelShown:", ColumnLevel}, {"toggleWordCount:", ColumnWordCount},
        {"toggleCheckboxShown:", ColumnCheckbox}, {"toggleCreatedDateShown:", ColumnCreationDate}};
    // A reference to the controller's own column manager, so the checks below see what each toggle
    // just did.
    Columns& columns = window.documentController().columnManager();
    for (const auto& [toggle, column] : toggles) {
        ASSERT_FALSE(columns.isColumnForIdentifierVisible(column)) << toggle;
        // `shown` is the visibility expected after the trigger. The check mark is read before it
        // and must therefore be the opposite: unchecked on the first turn, checked on the second.
        for (const bool shown : {true, false}) {
            QAction* item = window.menuItemWithAction(QString::fromLatin1(toggle));
            ASSERT_NE(item, nullptr) << toggle;
            ActionDispatcher::sharedDispatcher().validateItem(item);
            ASSERT_TRUE(item->isEnabled()) << toggle;
            EXPECT_EQ(item->isChecked(), !shown) << toggle;
            item->trigger();
            QApplication::processEvents();
            EXPECT_EQ(columns.isColumnForIdentifierVisible(column), shown) << toggle;
        }
    }
    enterState(window, State::Nothing);
}

TEST(WindowCommandWalk, TheZoomStepsStopAtTheirEnds)
{
    struct Row {
        double current;
        unsigned flags;
        double expected;
    };
    // In these rows flags 0 step up, 0x80000 step down and 0x20000 goes to 1.0. A factor between
    // two steps moves to the neighbour in that direction (0.3 gives 0.5 or 0.25), an end step
    // stays put (12.0, 0.25), and a factor beyond the ends comes back to the nearest end (20.0
    // gives 12.0, 0.1 gives 0.25).
    const Row rows[] = {
        {1.0, 0, 1.25}, {1.0, 0x80000, 0.75}, {12.0, 0, 12.0}, {0.25, 0x80000, 0.25}, {3.0, 0x20000, 1.0},
        {0.3, 0, 0.5}, {0.3, 0x80000, 0.25}, {20.0, 0x80000, 12.0}, {0.1, 0, 0.25},
    };
    for (const Row& row : rows)
        EXPECT_DOUBLE_EQ(DocumentWindow::zoomStep(row.current, row.flags), row.expected)
            << row.current << " flags " << row.flags;
}

TEST(WindowCommandWalk, ThePaneZoomButtonStepsAndAControlClickShowsTheZoomMenu)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 4));
    DocumentWindow& window = showActive(open);
    // A null pane stays null through the cast, so the assertion after it still catches a window
    // without a focused pane.
    auto* pane = static_cast<YX_baseView*>(window.viewController().focusedBaseView());
    ASSERT_NE(pane, nullptr);
    QToolButton* zoom = pane->scrollView()->zoomButton();
    ASSERT_NE(zoom, nullptr);
    const auto factor = [&window] { return window.attributes()->doubleForKey(QStringLiteral("editor.scaling_factor")); };
    // Starting at 8.0, one click reaches the top step of 12.0, and the second click can show that
    // it holds.
    window.attributes()->setObject(Value(8.0), QStringLiteral("editor.scaling_factor"));
    QTest::mouseClick(zoom, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(factor(), 12.0);
    QTest::mouseClick(zoom, Qt::LeftButton); // the last step holds
    EXPECT_DOUBLE_EQ(factor(), 12.0);
    QTest::mouseClick(zoom, Qt::LeftButton, Qt::AltModifier);
    EXPECT_DOUBLE_EQ(factor(), 8.0);
    QTest::mouseClick(zoom, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(factor(), 1.0);
    // Qt reports the Control key of macOS as MetaModifier. This click must leave the factor alone,
    // and it has to return with the menu still open, so the menu cannot be run as a blocking one.
    QTest::mouseClick(zoom, Qt::LeftButton, Qt::MetaModifier);
    EXPECT_DOUBLE_EQ(factor(), 1.0);
    ASSERT_NE(window.zoomMenu(), nullptr);
    EXPECT_TRUE(window.zoomMenu()->isVisible());
    // The menu's entries zoom; "Fit To Window" (tag 0) is never offered.
    QAction* twice = nullptr;
    // Looks for the entry with tag 200 and checks on the way that an entry with tag 0 is disabled.
    for (QAction* entry : window.zoomMenu()->actions()) {
        if (menuItemTag(entry) == 0)
            EXPECT_FALSE(entry->isEnabled());
        if (menuItemTag(entry) == 200)
            twice = entry;
    }
    ASSERT_NE(twice, nullptr);
    window.zoomMenu()->close();
    // The entry is used after its menu was closed, so closing must not destroy the menu. Its tag
    // is a percentage: 200 gives a factor of 2.0.
    twice->trigger();
    EXPECT_DOUBLE_EQ(factor(), 2.0);
    // The window's zoom pop-up follows the pane.
    ASSERT_NE(window.windowToolbar().zoomPopUp(true), nullptr);
    EXPECT_EQ(window.windowToolbar().zoomPopUp(true)->text(), QStringLiteral("200 %"));

    // The options button shows the View menu.
    QToolButton* options = pane->scrollView()->optionButton();
    ASSERT_NE(options, nullptr);
    QTest::mouseClick(options, Qt::LeftButton);
    QMenu* view = window.menuNamed(QStringLiteral("View"));
    EXPECT_TRUE(view->isVisible());
    view->close();
}

TEST(WindowCommandWalk, PanesNotBuiltYetAreNeitherOfferedNorChecked)
{
    QTemporaryDir dir;
    // The package asks for both panes to be shown, so a check mark taken straight from these
    // stored values would come out set and fail the test.
    const Ref<Dictionary> shown = Dictionary::create(
        {{QStringLiteral("window.show_map"), Value(true)}, {QStringLiteral("window.show_side_pane"), Value(true)}});
    OpenWindow open(writePackage(dir.path(), 3, shown));
    DocumentWindow& window = showActive(open);
    for (const char* action : {"toggleMapSidebarStatus:", "toggleSidePaneStatus:"}) {
        QAction* item = window.menuItemWithAction(QString::fromLatin1(action));
        ASSERT_NE(item, nullptr) << action;
        // Validation sets both the enabled flag and the check mark, so it has to run before either
        // is read.
        window.validateMenu(window.menuNamed(QStringLiteral("Window")));
        EXPECT_FALSE(item->isEnabled()) << action;
        EXPECT_FALSE(item->isChecked()) << action;
    }
}

TEST(WindowCommandWalk, SavingAsATemplateAsksForANameAndKeepsTheDocumentsOwnFile)
{
    QTemporaryDir dir;
    // Declared before the window, so the directory is removed only after the window is gone.
    QTemporaryDir home;
    // Set before the document opens, so that data folders derived from this variable lie in the
    // temporary directory and not in the user's own.
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    OpenWindow open(writePackage(dir.path(), 3));
    DocumentWindow& window = showActive(open);
    const QString ownFile = window.outlinerDocument().fileName();
    window.outlinerDocument().updateChangeCount(DocumentChange::Done);
    QAction* item = window.menuItemWithAction(QStringLiteral("saveDocumentAsTemplate:"));
    ASSERT_NE(item, nullptr);
    ActionDispatcher::sharedDispatcher().validateItem(item);
    ASSERT_TRUE(item->isEnabled());
    // trigger() has to return while the sheet is still open, because the test fills it in from the
    // outside.
    item->trigger();
    auto* sheet = window.findChild<QDialog*>(QStringLiteral("WIN_library_name"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->isModal());
    auto* name = sheet->findChild<QLineEdit*>(QStringLiteral("TEXT_library_name"));
    auto* ok = sheet->findChild<QAbstractButton*>(QStringLiteral("BTN_library_name_ok"));
    ASSERT_TRUE(name && ok);
    // The field may come with a suggested name; clearing it shows that an empty name cannot be
    // confirmed.
    name->clear();
    EXPECT_FALSE(ok->isEnabled());
    name->setText(QStringLiteral("My Template"));
    ASSERT_TRUE(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    // The typed name becomes the file name, with the extension added by the save.
    const QString saved = window.outlinerDocument().libraryDocumentsFolder() + QStringLiteral("/My Template.ziv2");
    EXPECT_TRUE(QFileInfo::exists(saved)) << saved.toStdString();
    // Saving the template must not turn the window's document into the template: later saves still
    // go to the file it was opened from.
    EXPECT_EQ(window.outlinerDocument().fileName(), ownFile);
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run.
    qunsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace ziv::test
