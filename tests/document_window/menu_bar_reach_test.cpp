// The menu bar's commands as a user reaches them: the menu opened by a click on its title, its
// submenus by the Right key, an entry chosen with Return. Each entry is enabled when it can act,
// shows the check of what it toggles, and does its work.
#include "window_test_support.h"

#include "controller/SortTags.h"
#include "model/Outline.h"
#include "stylesheet/ItemStylesheets.h"
#include "platform/actions/MenuItem.h"
#include "views/editor/YX_textView.h"

#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>

namespace ziv::test {
namespace {

// Opens the menu bar's menu path.front() with a click on its title and each submenu of the rest
// of the path (by object name) with the Right key; answers the menu opened last.
QMenu* openMenuPath(DocumentWindow& window, const QStringList& path)
{
    // The path must hold at least one name, since front() of an empty list is undefined. Each
    // failure below returns null without closing what was opened so far, so callers run
    // closeMenus() on that way out too.
    QMenu* menu = window.menuNamed(path.front());
    if (!menu)
        return nullptr;
    QMenuBar* bar = window.menuBar();
    // A title is no widget of its own but an area of the bar, so the click goes to the bar at the
    // centre of the title's rectangle, in the bar's coordinates.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    // qWaitFor keeps the event loop running while it waits, so the popup can appear; it returns as
    // soon as the menu is visible and gives up after five seconds.
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000))
        return nullptr;
    for (qsizetype i = 1; i < path.size(); ++i) {
        QMenu* submenu = menu->findChild<QMenu*>(path[i]);
        if (!submenu)
            return nullptr;
        // The Right key acts on the active entry, so the submenu's own entry is made active first.
        // Without that the key would have no submenu to open and could move on to the next title
        // of the bar.
        menu->setActiveAction(submenu->menuAction());
        QTest::keyClick(menu, Qt::Key_Right);
        if (!QTest::qWaitFor([submenu] { return submenu->isVisible(); }, 5000))
            return nullptr;
        // The next round searches from the submenu just opened, so a path such as "Item", "Color
        // Label" is resolved one level at a time.
        menu = submenu;
    }
    return menu;
}

// Finds an entry by action and tag together, since entries may share an action: "selectLabel:"
// stands in the Color Label menu under several tags. It looks at the menu's direct entries and
// does not go into submenus, hence the full path in openMenuPath(); null when nothing matches.
QAction* entryOf(QMenu* menu, const QString& action, int tag)
{
    for (QAction* entry : menu->actions())
        if (menuItemAction(entry) == action && menuItemTag(entry) == tag)
            return entry;
    return nullptr;
}

void closeMenus()
{
    // Qt answers the popup opened last, so submenus close before the menu that holds them, until
    // none is left. With no popup open the loop does nothing, which makes the call harmless after
    // a failed opening.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    // Lets the work queued by the closing, or by the entry just chosen, run before the caller
    // looks at the document.
    QApplication::processEvents();
}

// The entry as it shows while its menu is open: enabled, checked and titled for this moment.
struct Shown {
    // Tells a missing entry from a disabled one, since both leave enabled false.
    bool found = false;
    bool enabled = false;
    bool checked = false;
    QString title;
};

// Reads the entry between opening and closing its menu and answers copies of its state, so the
// result stays valid after the menu is gone. A path that cannot be opened and an entry that is not
// there both give the default Shown.
Shown showEntry(DocumentWindow& window, const QStringList& path, const char* action, int tag = 0)
{
    Shown shown;
    if (QMenu* menu = openMenuPath(window, path))
        if (QAction* entry = entryOf(menu, QString::fromLatin1(action), tag))
            shown = {true, entry->isEnabled(), entry->isCheckable() && entry->isChecked(), entry->text()};
    closeMenus();
    return shown;
}

// Chooses the entry with Return in its open menu; false when it is missing or disabled.
bool choose(DocumentWindow& window, const QStringList& path, const char* action, int tag = 0)
{
    QMenu* menu = openMenuPath(window, path);
    QAction* entry = menu ? entryOf(menu, QString::fromLatin1(action), tag) : nullptr;
    // The entry is judged while its menu is open, as a user would find it. The menus are closed on
    // this way out as well, or the popup would take the next click.
    if (!entry || !entry->isEnabled()) {
        closeMenus();
        return false;
    }
    // Return triggers whichever entry is active, so the wanted one is made active just before the
    // key.
    menu->setActiveAction(entry);
    QTest::keyClick(menu, Qt::Key_Return);
    closeMenus();
    return true;
}

// Each row is a text and its level. A row belongs to the nearest row above it with a smaller
// level: "alpha" holds "beta", which holds "gamma", while "delta" at level 1 is the sibling of
// "alpha". The tests below rely on this shape.
const std::vector<std::pair<QString, int>> kRows = {
    {QStringLiteral("alpha"), 1}, {QStringLiteral("beta"), 2}, {QStringLiteral("gamma"), 3}, {QStringLiteral("delta"), 1}};

// GoogleTest makes a new fixture for each test, so each one starts from its own tree and window,
// and neither edits nor undo steps pass from one test to another.
struct MenuBarReachTest : ::testing::Test {
    // A fatal failure here keeps the test body from running, so the tests may use window() without
    // asking whether the document opened. The window is made active last because the menus are
    // driven by mouse and key events.
    void SetUp() override
    {
        ASSERT_FALSE(tree.path.isEmpty());
        ASSERT_TRUE(tree.open.opened);
        showActive(tree.open);
    }
    DocumentWindow& window() { return *tree.open.window; }
    ControllerDocument& controller() { return window().documentController(); }
    ControllerItem* item(const char* name) { return itemNamed(window(), QString::fromLatin1(name)); }
    // Puts the cursor on the item and selects it as a whole, then lets the events run so that the
    // menus see the new selection. Tests that need the cursor away from the selection make the two
    // calls themselves.
    void selectWhole(const char* name)
    {
        putCursorOn(window(), item(name));
        selectWholeItems(window(), {QString::fromLatin1(name)});
        QApplication::processEvents();
    }
    TreeWindow tree {kRows};
};

// Two rounds take the setting on and off again. In the first the entry must start unchecked
// (!true), and after the choice both the attribute and the check are true; the second starts from
// that state and ends with both false.
TEST_F(MenuBarReachTest, ShowInvisibleItemsIsCheckedWhileInvisibleItemsShow)
{
    const QStringList view {QStringLiteral("View")};
    const char* toggle = "toggleHiddenItemsAppearance:";
    const QString key = QStringLiteral("document.show_invisible_items");
    for (const bool shownAfter : {true, false}) {
        EXPECT_EQ(showEntry(window(), view, toggle).checked, !shownAfter);
        ASSERT_TRUE(choose(window(), view, toggle));
        EXPECT_EQ(window().attributes()->objectForKey(key).toBool(), shownAfter);
        const Shown shown = showEntry(window(), view, toggle);
        EXPECT_TRUE(shown.enabled);
        EXPECT_EQ(shown.checked, shownAfter);
    }
}

// The same entry is asked three times: for an item without siblings, for one with a sibling, and
// for the latter again in a locked document. The second answer shows that the third is due to the
// lock.
TEST_F(MenuBarReachTest, SortIsOfferedOnlyWhereItReorders)
{
    const QStringList menu {QStringLiteral("Item")};
    // A lone child has no sibling to be sorted with; "alpha" has "delta".
    selectWhole("beta");
    EXPECT_FALSE(showEntry(window(), menu, "sortItems:", kSortInDocumentOrder).enabled);
    selectWhole("alpha");
    EXPECT_TRUE(showEntry(window(), menu, "sortItems:", kSortInDocumentOrder).enabled);
    window().attributes()->setObject(Value(true), QStringLiteral("document.is_locked"));
    EXPECT_FALSE(showEntry(window(), menu, "sortItems:", kSortInDocumentOrder).enabled);
    window().attributes()->setObject(Value(false), QStringLiteral("document.is_locked"));
}

// Switching the order retitles the entry and turns the plain Sort around; Undo switches back.
TEST_F(MenuBarReachTest, SwitchingTheSortOrderDecidesHowSortOrdersTheItems)
{
    const QStringList menu {QStringLiteral("Item")};
    const char* toggle = "toggleSortOrder:";
    const QString key = QStringLiteral("document.sort_descending");
    // Siblings "alpha" and "delta" under the top item.
    const auto order = [this] {
        // Works because just two items stand at the top level: if "alpha" has an item above it,
        // that item is "delta". Read afresh at each call, so it gives the order after the latest
        // sort.
        const ControllerItem* first = item("alpha")->upper() ? item("delta") : item("alpha");
        return QString::fromLatin1(first == item("alpha") ? "alpha first" : "delta first");
    };
    struct Step {
        const char* titleBefore;
        bool descendingAfter;
        const char* sortedAfter;
    };
    // The second step needs the state the first one leaves: descending on, so the title offers the
    // way back, and "delta" first, so that sorting to "alpha first" is a visible change.
    for (const Step& step : {Step {"Switch to Descending Order", true, "delta first"},
             Step {"Switch to Ascending Order", false, "alpha first"}}) {
        SCOPED_TRACE(step.titleBefore);
        const Shown shown = showEntry(window(), menu, toggle);
        ASSERT_TRUE(shown.enabled);
        EXPECT_EQ(shown.title, QString::fromLatin1(step.titleBefore));
        ASSERT_TRUE(choose(window(), menu, toggle));
        EXPECT_EQ(window().attributes()->objectForKey(key).toBool(), step.descendingAfter);
        // Sort needs a selected item with siblings to be enabled, so the selection is made again
        // after the switch. The order is compared after this plain Sort, not after the switch
        // alone.
        selectWhole("alpha");
        ASSERT_TRUE(choose(window(), menu, "sortItems:", kSortInDocumentOrder));
        QApplication::processEvents();
        EXPECT_EQ(order(), QString::fromLatin1(step.sortedAfter));
    }
    // One Undo takes a switch back.
    ASSERT_TRUE(choose(window(), menu, toggle));
    // The loop ended in ascending order, so this choice sets descending. The Undo must then bring
    // both the attribute and the title back to ascending.
    ASSERT_TRUE(window().attributes()->objectForKey(key).toBool());
    window().undoManager()->undo();
    EXPECT_FALSE(window().attributes()->objectForKey(key).toBool());
    EXPECT_EQ(showEntry(window(), menu, toggle).title, QStringLiteral("Switch to Descending Order"));
    window().attributes()->setObject(Value(true), QStringLiteral("document.is_locked"));
    EXPECT_FALSE(showEntry(window(), menu, toggle).enabled) << "in a locked document";
    window().attributes()->setObject(Value(false), QStringLiteral("document.is_locked"));
}

// Clone and Unclone stand once each in the Item menu, whatever the selection; the combined
// Clone/Unclone is the toolbar's, and beside them it showed a second "Clone" or "Unclone".
TEST_F(MenuBarReachTest, TheItemMenuShowsEachCloneTitleOnce)
{
    const QStringList menu {QStringLiteral("Item")};
    // Collects the titles while the menu is open, leaving out separators and hidden entries, so
    // that the counts below cover what a user would see.
    const auto titles = [this, &menu] {
        QStringList shown;
        if (QMenu* opened = openMenuPath(window(), menu))
            for (QAction* entry : opened->actions())
                if (!entry->isSeparator() && entry->isVisible())
                    shown.append(entry->text());
        closeMenus();
        return shown;
    };
    selectWhole("alpha");
    // The first round ends by cloning "alpha", which gives the second round its clone. The order
    // of the two values therefore cannot be swapped.
    for (const bool cloned : {false, true}) {
        SCOPED_TRACE(cloned ? "a clone selected" : "no clone selected");
        const QStringList shown = titles();
        EXPECT_EQ(shown.count(QStringLiteral("Clone")), 1);
        EXPECT_EQ(shown.count(QStringLiteral("Unclone")), 1);
        EXPECT_EQ(showEntry(window(), menu, "uncloneSelectedItems:").enabled, cloned);
        if (!cloned) {
            ASSERT_TRUE(choose(window(), menu, "cloneSelectedItems:"));
            QApplication::processEvents();
            ASSERT_TRUE(item("alpha")->isCloned());
            // Selects "alpha" by name again, so the second round does not depend on what the clone
            // command left selected.
            selectWhole("alpha");
        }
    }
}

// Which attributes the clones of the selection share: off, on or mixed over its cloned roots, and
// a choice makes all share unless all already do.
TEST_F(MenuBarReachTest, ClonesShareShowsAndSetsWhatTheSelectedClonesShare)
{
    const QStringList share {QStringLiteral("Item"), QStringLiteral("Clones Share")};
    const char* set = "setClonedAttribute:";
    // Takes the items themselves rather than names and builds the selection from their pointers.
    // Setting the field of each pointer to FieldItem selects the item whole instead of one of its
    // fields. The list must not be empty, as the cursor goes to its first item.
    const auto selectItems = [this](const std::vector<ControllerItem*>& items) {
        Ref<Array> selection = Array::create();
        for (ControllerItem* each : items) {
            Ref<Dictionary> pointer = each->pointerDictionary();
            pointer->setObject(FieldItem, PointerField);
            selection->addObject(pointer);
        }
        putCursorOn(window(), items.front());
        controller().setSelectedObjectsWithUndo(selection);
        QApplication::processEvents();
    };
    selectWhole("alpha");
    // The two tags stand for the two attributes the steps below switch; neither may be offered
    // before there is a clone.
    for (const int tag : {0, 102})
        EXPECT_FALSE(showEntry(window(), share, set, tag).enabled) << "no clone selected, tag " << tag;
    controller().cloneSelectedItems();
    QApplication::processEvents();
    ControllerItem* original = item("alpha");
    // The copy is expected directly below the original. The assertion checks this before the steps
    // use it.
    auto* copy = static_cast<ControllerItem*>(original->lower());
    ASSERT_TRUE(copy && copy->isCloned());
    struct Step {
        std::vector<ControllerItem*> selected;
        int stateBefore; // 1 on, 0 off, -1 mixed
        bool sharesAfter; // for the original
    };
    // Each step starts where the last one ended. Both share at first (1), and choosing with the
    // original alone turns its sharing off. With both selected the state is then mixed (-1), so
    // the choice turns sharing on for both; the next turns it off (1 to 0), and the last on again.
    const Step steps[] = {{{original}, 1, false}, {{original, copy}, -1, true}, {{original, copy}, 1, false},
        {{original, copy}, 0, true}};
    // The steps run in full for each tag. The second tag's first step expects state 1, so
    // switching the first attribute must leave the other alone.
    for (const int tag : {102, 0}) {
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << "tag " << tag << " state before " << step.stateBefore);
            selectItems(step.selected);
            // The menu is opened by hand here because Shown holds a plain bool for the check and
            // could not tell mixed from off. The entry's state is read before closeMenus(), and
            // choose() then opens the path anew.
            QMenu* menu = openMenuPath(window(), share);
            QAction* entry = menu ? entryOf(menu, QString::fromLatin1(set), tag) : nullptr;
            ASSERT_NE(entry, nullptr);
            EXPECT_TRUE(entry->isEnabled());
            EXPECT_EQ(menuItemState(entry), step.stateBefore);
            closeMenus();
            ASSERT_TRUE(choose(window(), share, set, tag));
            QApplication::processEvents();
            // Tag 102 is read back through cloneCheckedState() and tag 0 through
            // cloneStylesheets(). The original is looked at because it is selected in each step.
            EXPECT_EQ(tag == 102 ? original->cloneCheckedState() : original->cloneStylesheets(), step.sharesAfter);
        }
    }
}

// The item commands that the bars mirror, each reached from the menu bar on "alpha" selected whole:
// what each changes is changed once chosen and back after one Undo.
TEST_F(MenuBarReachTest, ItemCommandsOfTheBarsAreInTheMenus)
{
    struct Case {
        QStringList path;
        const char* action;
        int tag;
        const char* titleBefore; // null: not checked
        // Takes the test as a parameter, so the functions in the table need no capture. It is
        // called before and after the choice and again around Undo and Redo, and the answers are
        // compared as QVariants.
        std::function<QVariant(MenuBarReachTest&)> observe;
        QVariant after; // invalid: any change
        bool undoable = true; // expansion is the view's, not an edit
    };
    const QStringList itemMenu {QStringLiteral("Item")};
    const QStringList viewMenu {QStringLiteral("View")};
    // Gives one place to each item, empty when it is hidden. With "alpha" collapsed the answer is
    // {"alpha", "", ""}; with all expanded it is the three names.
    const auto shown = [](MenuBarReachTest& t) {
        return QVariant(QStringList {t.item("alpha")->isShown() ? "alpha" : "", t.item("beta")->isShown() ? "beta" : "",
            t.item("gamma")->isShown() ? "gamma" : ""});
    };
    const Case cases[] = {
        // Without a modifier the children get their checkboxes, as the title says.
        {itemMenu, "hasCheckboxSelectedItems:", 0, "Show Checkboxes For Children",
            [](MenuBarReachTest& t) {
                return QVariant(QStringList {t.item("alpha")->hasCheckbox() ? "alpha" : "",
                    t.item("beta")->hasCheckbox() ? "beta" : ""});
            },
            QVariant(QStringList {"", "beta"})},
        {itemMenu, "pageBreakSelectedItems:", 0, "Start New Page",
            [](MenuBarReachTest& t) { return QVariant(t.controller().pageBreakState()); }, QVariant(1)},
        {{QStringLiteral("Item"), QStringLiteral("Color Label")}, "selectLabel:", 2, nullptr,
            [](MenuBarReachTest& t) {
                return QVariant(t.item("alpha")->objectForKey(KeyColorLabel, FieldItem).toInt());
            },
            QVariant(2)},
        {{QStringLiteral("Item"), QStringLiteral("Labeling")}, "setNumberingStyle:", 3, "Decimal",
            [](MenuBarReachTest& t) { return QVariant(t.item("beta")->labelString()); }, QVariant()},
        {viewMenu, "toggleExpansionStateOfSelectedItems:", 1, "Collapse Family", shown,
            QVariant(QStringList {"alpha", "", ""}), false},
        {{QStringLiteral("View"), QStringLiteral("Expand To")}, "showNthLevel:", 1, "Level 1", shown,
            QVariant(QStringList {"alpha", "", ""}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // The selection is made again for each case, since the commands, Undo and Redo of the case
        // before may have changed it.
        selectWhole("alpha");
        const Shown entry = showEntry(window(), c.path, c.action, c.tag);
        ASSERT_TRUE(entry.found);
        ASSERT_TRUE(entry.enabled);
        if (c.titleBefore)
            EXPECT_EQ(entry.title, QString::fromLatin1(c.titleBefore));
        // Taken just before the choice, as the value must differ afterwards and come back on Undo.
        // A command that did nothing would fail even where no exact result is given.
        const QVariant before = c.observe(*this);
        ASSERT_TRUE(choose(window(), c.path, c.action, c.tag));
        QApplication::processEvents();
        const QVariant after = c.observe(*this);
        EXPECT_NE(after, before);
        if (c.after.isValid())
            EXPECT_EQ(after, c.after);
        // One choice is one step back, and one step forth again.
        if (c.undoable) {
            window().undoManager()->undo();
            QApplication::processEvents();
            EXPECT_EQ(c.observe(*this), before) << "after Undo";
            window().undoManager()->redo();
            QApplication::processEvents();
            EXPECT_EQ(c.observe(*this), after) << "after Redo";
            // This second Undo leaves the document as the case found it, so the next case does not
            // start from this one's edit.
            window().undoManager()->undo();
            QApplication::processEvents();
        }
        // Expansion is not undone by the steps above, so it is reset here. Otherwise "Level 1"
        // would start from the family collapsed by the case before it, show {"alpha", "", ""} both
        // before and after, and fail the check for a change.
        controller().expandAllItems();
        QApplication::processEvents();
    }
}

// Unlike Check, which turns the marks over, these set the marks whatever they were; an item
// without a checkbox is left alone.
TEST_F(MenuBarReachTest, CheckAndUncheckAllSelectedSetTheMarksWhateverTheyWere)
{
    const QStringList itemMenu {QStringLiteral("Item")};
    // The marks start out different, "beta" unchecked and "delta" checked. A command that turned
    // marks over would uncheck "delta" in the first step, where setting them keeps it checked.
    item("beta")->setHasCheckbox(true);
    item("delta")->setHasCheckbox(true);
    item("delta")->setObject(Value(true), KeyCheck, FieldItem);
    const auto marks = [this] {
        QStringList checked;
        for (const char* name : {"alpha", "beta", "gamma", "delta"})
            if (item(name)->boolForKey(KeyCheck, FieldItem))
                checked.append(QString::fromLatin1(name));
        return checked;
    };
    struct Step {
        const char* action;
        QStringList after;
    };
    // Beta's mark reaches its child, which has no checkbox of its own.
    const QStringList allChecked {"beta", "gamma", "delta"};
    // Each command is chosen twice in a row: the first time it changes marks, the second time they
    // already stand as asked and must stay so.
    const Step steps[] = {{"setChecked:", allChecked}, {"setChecked:", allChecked}, {"setUnchecked:", {}},
        {"setUnchecked:", {}}};
    putCursorOn(window(), item("beta"));
    selectWholeItems(window(), {QStringLiteral("beta"), QStringLiteral("delta")});
    QApplication::processEvents();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        ASSERT_TRUE(choose(window(), itemMenu, step.action));
        QApplication::processEvents();
        EXPECT_EQ(marks(), step.after);
    }
    // A single Undo has to pass over the fourth choice and take back the third. Had the fourth
    // been recorded, this Undo would leave the marks empty instead of bringing back all three.
    window().undoManager()->undo();
    QApplication::processEvents();
    EXPECT_EQ(marks(), allChecked) << "the unchecking that changed nothing is no step of its own";
}

// Deselect Field at Cursor takes the field at the cursor out of the selection and leaves the rest.
TEST_F(MenuBarReachTest, DeselectFieldAtCursorLeavesTheOtherSelectedItems)
{
    const QStringList edit {QStringLiteral("Edit")};
    // "alpha" is selected first and the cursor then moved to "beta", so the field at the cursor is
    // not yet part of the selection. Choosing the select command makes two selected fields, and
    // unselecting must take out the one at the cursor.
    selectWholeItems(window(), {QStringLiteral("alpha")});
    putCursorOn(window(), item("beta"));
    QApplication::processEvents();
    ASSERT_TRUE(choose(window(), edit, "selectFieldAtCursor:"));
    QApplication::processEvents();
    ASSERT_EQ(controller().selectedFields()->count(), 2);
    ASSERT_TRUE(choose(window(), edit, "unselectFieldAtCursor:"));
    QApplication::processEvents();
    ASSERT_EQ(controller().selectedFields()->count(), 1);
    // A count of one would also fit if the wrong field had been removed, so the remaining pointer
    // is compared with the id of "alpha".
    EXPECT_EQ(controller().selectedFields()->objectAtIndex(0).toDictionary()->objectForKey(PointerID).toUInt64(),
        item("alpha")->uniqueId());
    controller().setCursoredItemPointer(nullptr, false);
    QApplication::processEvents();
    EXPECT_FALSE(showEntry(window(), edit, "unselectFieldAtCursor:").enabled) << "without a cursor";
}

// Levels counted from the cursor item go as deep as its family: "alpha" has two levels below it,
// "delta" none.
TEST_F(MenuBarReachTest, ExpandCursorItemToOffersTheLevelsOfItsFamily)
{
    const QStringList levels {QStringLiteral("View"), QStringLiteral("Expand Cursor Item To")};
    const char* expand = "showNthLevelFromCurrent:";
    struct Case {
        const char* cursor; // null: no cursor
        int level;
        bool enabled;
    };
    // Below "alpha" lie "beta" at level 1 and "gamma" at level 2, so levels 1 and 2 are enabled
    // and 3 is not. "delta" has no children, so even level 1 is disabled, as it is without a
    // cursor.
    const Case cases[] = {{"alpha", 1, true}, {"alpha", 2, true}, {"alpha", 3, false}, {"delta", 1, false},
        {nullptr, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.cursor ? c.cursor : "no cursor") << " level " << c.level);
        if (c.cursor)
            putCursorOn(window(), item(c.cursor));
        else
            controller().setCursoredItemPointer(nullptr, false);
        QApplication::processEvents();
        const Shown shown = showEntry(window(), levels, expand, c.level);
        ASSERT_TRUE(shown.found);
        EXPECT_EQ(shown.enabled, c.enabled);
    }
    putCursorOn(window(), item("alpha"));
    QApplication::processEvents();
    // Level 1 comes first because it hides "gamma"; only then does level 2 have something to show.
    ASSERT_TRUE(choose(window(), levels, expand, 1));
    QApplication::processEvents();
    EXPECT_TRUE(item("beta")->isShown());
    EXPECT_FALSE(item("gamma")->isShown()) << "one level below the cursor item";
    ASSERT_TRUE(choose(window(), levels, expand, 2));
    QApplication::processEvents();
    EXPECT_TRUE(item("gamma")->isShown());
}

// The tag is the number of the label. After label 3 is chosen its entry carries the check, and
// label 2 is asked as well to show that the check belongs to the chosen one.
TEST_F(MenuBarReachTest, ColorLabelShowsTheLabelOfTheSelection)
{
    const QStringList labels {QStringLiteral("Item"), QStringLiteral("Color Label")};
    selectWhole("alpha");
    ASSERT_TRUE(choose(window(), labels, "selectLabel:", 3));
    EXPECT_TRUE(showEntry(window(), labels, "selectLabel:", 3).checked);
    EXPECT_FALSE(showEntry(window(), labels, "selectLabel:", 2).checked);
}

TEST_F(MenuBarReachTest, TextIsDividedIntoANewUpperOrLowerSibling)
{
    for (const char* action : {"divideIntoUpper:", "divideIntoLower:"}) {
        SCOPED_TRACE(action);
        // Looked up by name in each round; the Undo at the end of the round before has put the
        // full text back.
        ControllerItem* alpha = item("alpha");
        const size_t before = window().outlinerDocument().document().outline().items().size();
        putCursorOn(window(), alpha);
        controller().setEditingWoUndo(true, alpha, true);
        window().fieldEditor()->setFocus();
        // An empty range at position 2 is a bare cursor between "al" and "pha", so there is text
        // on both sides to divide. The editor is given focus before the range is set.
        window().fieldEditor()->setSelectedRange({2, 0});
        QApplication::processEvents();
        ASSERT_TRUE(choose(window(), {QStringLiteral("Item")}, action));
        QApplication::processEvents();
        EXPECT_EQ(window().outlinerDocument().document().outline().items().size(), before + 1);
        window().undoManager()->undo();
        QApplication::processEvents();
        // Fatal, because the second command needs the undivided text and counts from the number of
        // items it finds.
        ASSERT_EQ(window().outlinerDocument().document().outline().items().size(), before);
    }
}

TEST_F(MenuBarReachTest, TheTopPaneTabsAreChosenFromTheWindowMenu)
{
    const QStringList windowMenu {QStringLiteral("Window")};
    const char* select = "selectTopPaneAtIndexFromMenu:";
    // The const reference picks the const form of topPaneTabs(). The pointer is checked before the
    // tabs are counted.
    QTabWidget* tabs = std::as_const(window()).topPaneTabs();
    ASSERT_NE(tabs, nullptr);
    ASSERT_GE(tabs->count(), 2);
    const auto open = [this] { return window().attributes()->objectForKey(QStringLiteral("window.show_top_pane")).toBool(); };
    ASSERT_FALSE(open());
    struct Step {
        int tab;
        bool openAfter; // a closed pane opens on the tab; the tab shown closes it; another is shown
        int shownAfter;
    };
    // The tag is the tab's index. From a closed pane, 1 opens it on tab 1; 0 then shows tab 0 with
    // the pane still open; 0 again closes the pane, and the tab widget stays at index 0.
    for (const Step step : {Step {1, true, 1}, Step {0, true, 0}, Step {0, false, 0}}) {
        SCOPED_TRACE(step.tab);
        ASSERT_TRUE(choose(window(), windowMenu, select, step.tab));
        QApplication::processEvents();
        EXPECT_EQ(open(), step.openAfter);
        // isVisibleTo() asks whether the pane would show if the window did, so the answer does not
        // depend on whether the window itself is visible at that moment.
        EXPECT_EQ(window().topPane()->isVisibleTo(&window()), step.openAfter);
        EXPECT_EQ(tabs->currentIndex(), step.shownAfter);
        // Both entries are asked: while the pane is open just the shown tab is checked, and once
        // it is closed neither is, though a current index remains.
        for (int tab = 0; tab < 2; ++tab)
            EXPECT_EQ(showEntry(window(), windowMenu, select, tab).checked, step.openAfter && tab == step.shownAfter)
                << "tab " << tab;
    }
}

// The same entry is tried twice on one field: disabled while its text is being edited, and at work
// once editing has ended. Tag 1 turns the type from "text" to "bool", and one Undo brings "text"
// back.
TEST_F(MenuBarReachTest, TheFieldAtTheCursorTakesATypeFromTheColumnMenu)
{
    const QStringList types {QStringLiteral("Column"), QStringLiteral("Field Type")};
    const char* change = "changeFieldType:";
    ControllerItem* alpha = item("alpha");
    putCursorOn(window(), alpha);
    controller().setEditingWoUndo(true, alpha, true);
    window().fieldEditor()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(showEntry(window(), types, change, 1).enabled) << "under the text being edited";
    controller().setEditingWoUndo(false, alpha, false);
    // The cursor is put on the item again after editing ends, since the command acts on the field
    // at the cursor.
    putCursorOn(window(), alpha);
    QApplication::processEvents();
    ASSERT_EQ(fieldTypeForItem(alpha, FieldText), QStringLiteral("text"));
    ASSERT_TRUE(choose(window(), types, change, 1));
    QApplication::processEvents();
    EXPECT_EQ(fieldTypeForItem(alpha, FieldText), QStringLiteral("bool"));
    window().undoManager()->undo();
    QApplication::processEvents();
    EXPECT_EQ(fieldTypeForItem(alpha, FieldText), QStringLiteral("text"));
}

// With nothing to act on, the new entries are there but disabled.
// Select All chosen again and again while an item is hoisted widens to the hoisted family and no
// further: it once went on to the hoisted item's siblings, out of view, and the Delete key then
// emptied their fields unseen.
TEST_F(MenuBarReachTest, SelectAllStaysWithinTheHoistedFamily)
{
    const QStringList edit {QStringLiteral("Edit")};
    const QString field = QString::fromLatin1("_field_text");
    // The names are sorted so that the comparison does not depend on the order in which the
    // selection lists its items.
    const auto selectedNames = [this, &field] {
        QStringList names;
        for (ControllerItem* each : controller().selectedItemsForField(field))
            names.append(plain(each, field));
        names.sort();
        return names;
    };
    selectWhole("alpha");
    ASSERT_TRUE(choose(window(), {QStringLiteral("View")}, "hoist:"));
    ASSERT_EQ(controller().hoistedItem(), item("alpha"));
    putCursorOn(window(), item("alpha"));
    controller().deselectAllObjects();
    QApplication::processEvents();
    // Chooses the command up to four times and stops early once the entry is disabled. What counts
    // is the selection at the end, not how many steps it took.
    for (int step = 0; step < 4; ++step) {
        if (!choose(window(), edit, "selectAll:"))
            break;
        QApplication::processEvents();
    }
    EXPECT_EQ(selectedNames(),
        (QStringList {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));

    // Unhoisted, the steps go on to the whole outline.
    ASSERT_TRUE(choose(window(), {QStringLiteral("View")}, "unhoistAll:"));
    // Cursor and selection are set back, so the second run widens from the same start as the
    // hoisted one and differs from it by the hoist alone.
    putCursorOn(window(), item("alpha"));
    controller().deselectAllObjects();
    for (int step = 0; step < 4; ++step)
        if (!choose(window(), edit, "selectAll:"))
            break;
    EXPECT_TRUE(selectedNames().contains(QStringLiteral("delta")));
}

TEST_F(MenuBarReachTest, TheItemEntriesAreDisabledWithNothingSelectedOrALockedDocument)
{
    struct Entry {
        QStringList path;
        const char* action;
        int tag;
    };
    // Each entry is named with its full path and tag, since an entry in a submenu is not found
    // from the menu above it.
    const Entry entries[] = {{{QStringLiteral("Item")}, "hasCheckboxSelectedItems:", 0},
        {{QStringLiteral("Item")}, "pageBreakSelectedItems:", 0}, {{QStringLiteral("Item")}, "setChecked:", 0},
        {{QStringLiteral("Item")}, "setUnchecked:", 0},
        {{QStringLiteral("Item"), QStringLiteral("Color Label")}, "selectLabel:", 1},
        {{QStringLiteral("Item"), QStringLiteral("Labeling")}, "setNumberingStyle:", 3},
        {{QStringLiteral("Item")}, "cancelAutomaticSortChildren:", 0},
        {{QStringLiteral("Item")}, "swapSelectedFields:", 0}, {{QStringLiteral("Item")}, "divideIntoUpper:", 0},
        {{QStringLiteral("Column"), QStringLiteral("Field Type")}, "changeFieldType:", 1},
        {{QStringLiteral("View")}, "toggleExpansionStateOfSelectedItems:", 1}};
    // Both the selection and the cursor are cleared, because some of these commands act on the
    // cursor and others on the selection.
    controller().deselectAllObjects();
    controller().setCursoredItemPointer(nullptr, false);
    QApplication::processEvents();
    for (const Entry& entry : entries) {
        const Shown shown = showEntry(window(), entry.path, entry.action, entry.tag);
        // Checked apart from enabled: a missing entry also reads as disabled, so without this line
        // a wrong path or tag would go unnoticed.
        EXPECT_TRUE(shown.found) << entry.action;
        EXPECT_FALSE(shown.enabled) << entry.action << " with nothing selected";
    }
    // A selection is made before locking, so that the entries are no longer disabled just for want
    // of one.
    selectWhole("alpha");
    window().attributes()->setObject(Value(true), QStringLiteral("document.is_locked"));
    for (const Entry& entry : entries)
        if (QLatin1String(entry.action) != QLatin1String("toggleExpansionStateOfSelectedItems:"))
            EXPECT_FALSE(showEntry(window(), entry.path, entry.action, entry.tag).enabled)
                << entry.action << " in a locked document";
    window().attributes()->setObject(Value(false), QStringLiteral("document.is_locked"));
}

} // namespace
} // namespace ziv::test
