/*
 * Drives a document window through its menus: it validates items, triggers their actions and
 * checks the result in the outline, the selection, the undo manager and the window's own flags. A
 * test opens a window on a package written to a temporary folder, or on no path for a new
 * document, then sets a state with the cursor, an attribute or the change count. Validation comes
 * before a trigger or a check of an item, because it refreshes the enabled state, mark and title.
 * Steps within one test build on each other, so their order matters.
 */
#include "window_test_support.h"

#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "toolbox_widgets/WindowHelpers.h"
#include "views/outlineview/QUR_columnHeaderView.h"
#include "views/outlineview/QUR_columnView.h"

#include <QClipboard>
#include <QMenu>

namespace ziv::test {
namespace {

enum Verdict { On, Off, Chain }; // enabled, disabled, left to the responder chain

// Runs a table of actions through three document states and compares each verdict, then checks a
// few of the same rules on the real menus.
TEST(DocumentWindowMenus, ValidationFollowsTheDocumentsState)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 8));
    open.show();
    DocumentWindow& window = *open.window;
    Outline& outline = window.outlinerDocument().document().outline();

    // An attribute sub-item under "item 2".
    ControllerItem* owner = itemNamed(window, QStringLiteral("item 2"));
    // The Ref keeps the item alive for the whole test, since the Attribute scene reaches it
    // through a raw pointer. It is attached to its owner first and added to the outline after.
    Ref<OutlineItem> attribute = window.outlinerDocument().document().newItem();
    attribute->configureWithDictionary(nullptr);
    setText(attribute.get(), QStringLiteral("attribute"));
    owner->insertAttributeItem(attribute.get());
    outline.addItem(attribute.get(), false, true);

    enum Scene { Locked, Attribute, Empty };
    // Clears selection and cursor first, so that no scene inherits them from the one before. Empty
    // takes neither branch below and is left with no cursor at all.
    auto setUp = [&](Scene scene) {
        ControllerDocument& controller = window.documentController();
        controller.deselectAllObjects();
        controller.hideObjectCursor();
        controller.setCursoredItemPointer(nullptr, false);
        // Written in every scene, not just Locked: going from Locked to Attribute stores false
        // here, without which the later scenes would still run on a locked document.
        window.attributes()->setObject(Value(scene == Locked), QStringLiteral("document.is_locked"));
        if (scene == Locked)
            putCursorOn(window, itemNamed(window, QStringLiteral("item 1")));
        if (scene == Attribute)
            putCursorOn(window, static_cast<ControllerItem*>(attribute.get()));
    };

    // One action with its expected verdict in each scene. The tag matters to commands that pick
    // their target by it, such as the named style with tag 7.
    struct Row {
        const char* action;
        int tag;
        Verdict locked, attribute, empty;
    };
    const Row rows[] = {
        {"saveDocumentAs:", 0, On, On, On},
        {"selectAll:", 0, On, On, On},
        {"printDocument:", 0, On, On, On},
        {"toggleSidePaneStatus:", 0, Off, Off, Off}, // the side pane's contents are not built yet
        {"toggleControlCharacters:", 0, On, On, On},
        {"unselectAll:", 0, On, On, Off},
        {"selectItemAtCursor:", 0, On, On, Off},
        {"collapseEditor:", 0, Off, Off, Off}, // one pane
        {"goNextObjectAccessHistory:", 0, Off, Off, Off}, // empty history
        {"paste:", 0, Off, Off, Off}, // nothing on the clipboard
        {"deleteComment:", 0, Off, On, Off}, // editing rules keep their own on attribute items
        {"deleteItem:", 0, Off, Off, Off}, // a text field at the cursor, or nothing
        {"copy:", 0, On, On, Off}, // copying changes nothing: a locked document copies too
        {"checkSelectedItems:", 0, Off, Chain, Off}, // needs a selection or a cursor
        {"setNamedStyleToItem:", 7, Off, Off, Off}, // tag beyond "document.tags"
        {"promote:", 0, Off, Off, Off}, // structure: nothing to promote without a selection
        {"addChild:", 0, Off, Off, Off},
        {"moveUp:", 0, Off, Off, Chain}, // named by no rule
    };
    // The clipboard is shared with the rest of the session, so content left there by another
    // program could turn the paste: row On.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->clear();
    const Scene scenes[] = {Locked, Attribute, Empty};
    for (Scene scene : scenes) {
        setUp(scene);
        for (const Row& row : rows) {
            // A fresh action that belongs to no menu, so no enabled state or title carries over
            // from the row before.
            QAction item;
            setMenuItemAction(&item, QString::fromLatin1(row.action));
            setMenuItemTag(&item, row.tag);
            const Verdict expected = scene == Locked ? row.locked : scene == Attribute ? row.attribute : row.empty;
            const std::optional<bool> verdict = window.validateMenuItem(&item);
            // The empty optional has to be tested before the bool is read. For moveUp: the verdict
            // is Off in Locked but empty in Empty, and folding empty into false would hide that
            // difference.
            const Verdict actual = !verdict ? Chain : *verdict ? On : Off;
            EXPECT_EQ(actual, expected) << row.action << " in scene " << int(scene);
        }
    }

    // Through the menus: an item is enabled only when validation allows it and someone performs
    // it; commands whose work is not built yet are present and disabled.
    activate(window);
    // Back to no cursor and no selection, which the unselectAll: check at the end of the test
    // relies on.
    setUp(Empty);
    QMenu* item = window.menuNamed(QStringLiteral("Item"));
    ASSERT_NE(item, nullptr);
    window.validateMenu(item);
    for (const char* action : {"promote:", "addChild:", "lockSelectedItems:"}) {
        QAction* menuItem = window.menuItemWithAction(QString::fromLatin1(action));
        ASSERT_NE(menuItem, nullptr) << action;
        EXPECT_FALSE(menuItem->isEnabled()) << action;
    }
    QMenu* edit = window.menuNamed(QStringLiteral("Edit"));
    window.validateMenu(edit);
    // The same verdicts as the last column of the table, On for selectAll: and Off for
    // unselectAll:, now read from the menu's actions after validateMenu has applied them.
    EXPECT_TRUE(window.menuItemWithAction(QStringLiteral("selectAll:"))->isEnabled());
    EXPECT_FALSE(window.menuItemWithAction(QStringLiteral("unselectAll:"))->isEnabled());
}

TEST(DocumentWindowMenus, ToggleTitlesAndMarksFollowTheAttributes)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 3));
    open.show();
    DocumentWindow& window = *open.window;
    QAction* statusBar = window.menuItemWithAction(QStringLiteral("toggleStatusbarStatus:"));
    QAction* orientation = window.menuItemWithAction(QStringLiteral("toggleNoteEditorOrientation:"));
    ASSERT_TRUE(statusBar && orientation);
    // The mark is brought up to date by validation, so it is validated again after the toggle
    // before the state is read.
    window.validateMenuItem(statusBar);
    EXPECT_EQ(menuItemState(statusBar), 0);
    EXPECT_FALSE(window.statusBarView()->isVisible());
    window.performAction(QStringLiteral("toggleStatusbarStatus:"), statusBar);
    window.validateMenuItem(statusBar);
    EXPECT_EQ(menuItemState(statusBar), 1);
    EXPECT_TRUE(window.statusBarView()->isVisible());
    // The window's own switches are never offered by Undo.
    EXPECT_FALSE(window.undoManager()->canUndo());

    window.validateMenuItem(orientation);
    EXPECT_EQ(menuItemTitle(orientation), QStringLiteral("Vertical"));
    // The title reads opposite to the attribute, naming the layout to switch to: Vertical before
    // this line, Horizontal once the attribute is true.
    window.attributes()->setObject(Value(true), QStringLiteral("comment.vertical_pane"));
    window.validateMenuItem(orientation);
    EXPECT_EQ(menuItemTitle(orientation), QStringLiteral("Horizontal"));
}

TEST(DocumentWindowMenus, ACommandFromTheMenuReachesTheControllerAndOneUndoTakesItBack)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 6));
    DocumentWindow& window = showActive(open);
    putCursorOn(window, itemNamed(window, QStringLiteral("item 3")));
    // Starting from an empty selection lets the count of 0 after the undo prove that the selection
    // was put back.
    ASSERT_EQ(window.documentController().selectedObjects()->count(), 0);

    QAction* selectAll = window.menuItemWithAction(QStringLiteral("selectAll:"));
    // QAction::trigger does nothing on a disabled action, so the menu is validated first and the
    // enabled state asserted.
    window.validateMenu(window.menuNamed(QStringLiteral("Edit")));
    ASSERT_TRUE(selectAll->isEnabled());
    selectAll->trigger();
    EXPECT_GT(window.documentController().selectedObjects()->count(), 0);

    QAction* undo = window.menuItemWithAction(QStringLiteral("undo:"));
    window.validateMenu(window.menuNamed(QStringLiteral("Edit")));
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(window.documentController().selectedObjects()->count(), 0);
    // Undo is disabled after a single step, so Select All left exactly one entry and placing the
    // cursor left none.
    window.validateMenu(window.menuNamed(QStringLiteral("Edit")));
    EXPECT_FALSE(undo->isEnabled());

    // A structure command: a new item below the cursor's, gone again after one undo.
    Outline& outline = window.outlinerDocument().document().outline();
    // The count includes the outline's top item, so the test compares with this starting value
    // instead of a fixed number.
    const int before = outline.count();
    putCursorOn(window, itemNamed(window, QStringLiteral("item 3")));
    QAction* addLower = window.menuItemWithAction(QStringLiteral("addLower:"));
    window.validateMenu(window.menuNamed(QStringLiteral("Item")));
    ASSERT_TRUE(addLower->isEnabled());
    addLower->trigger();
    EXPECT_EQ(outline.count(), before + 1);
    window.validateMenu(window.menuNamed(QStringLiteral("Edit")));
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(outline.count(), before);
}

TEST(DocumentWindowMenus, ClosingAnEditedDocumentAsksAndCancelLeavesAWorkingWindow)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 4));
    open.show();
    DocumentWindow& window = *open.window;
    // Marks the document edited without changing any item, which is enough to make closing ask.
    window.outlinerDocument().updateChangeCount(DocumentChange::Done);

    // The scripted answer replaces the question a user would get. With Cancel, close() returns
    // false and both the window and its document stay alive.
    open.questions.closeAnswers = {DocumentQuestions::CloseAnswer::Cancel};
    EXPECT_FALSE(window.close());
    EXPECT_EQ(open.questions.closeAsked, 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isDocumentAlive());
    // Still working: a command runs and the document still saves.
    activate(window);
    putCursorOn(window, itemNamed(window, QStringLiteral("item 1")));
    QAction* selectAll = window.menuItemWithAction(QStringLiteral("selectAll:"));
    window.validateMenu(window.menuNamed(QStringLiteral("Edit")));
    EXPECT_TRUE(selectAll->isEnabled());
    selectAll->trigger();
    EXPECT_GT(window.documentController().selectedObjects()->count(), 0);

    open.questions.closeAnswers = {DocumentQuestions::CloseAnswer::DontSave};
    EXPECT_TRUE(window.close());
    // The counter runs on from the first attempt. Reaching 2 shows that the cancelled close left
    // the document edited, so it had to ask again.
    EXPECT_EQ(open.questions.closeAsked, 2);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.isDocumentAlive());
}

TEST(DocumentWindowMenus, TheEditedMarkComesFromTheChangeCountAlone)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 3));
    open.show();
    DocumentWindow& window = *open.window;
    // A change on no undo stack: nothing to undo, but unsaved all the same.
    window.outlinerDocument().updateChangeCount(DocumentChange::Done);
    // With nothing to undo, the modified mark checked below can come only from the change count.
    ASSERT_FALSE(window.undoManager()->canUndo());
    activate(window);
    // qWait keeps events running, which gives a deferred update of the mark time to happen.
    QTest::qWait(500);
    EXPECT_TRUE(window.isWindowModified());
    QAction* save = window.menuItemWithAction(QStringLiteral("saveDocument:"));
    window.validateMenuItem(save);
    // Compares with a filled optional, so an empty verdict, left to the responder chain, fails as
    // well.
    EXPECT_EQ(window.validateMenuItem(save), std::optional<bool>(true));
}

// Whether the first editor pane shows its column header: above the rows, which start below it.
bool columnHeaderShown(DocumentWindow& window)
{
    QUR_columnView* pane = window.viewController().paneOf(paneOf(window));
    if (!pane)
        return false;
    const QRect header = pane->columnHeaderView()->geometry();
    // Judged by layout, not by a visibility flag. QRect::bottom() is y + height - 1, so a header
    // 20 high has its bottom at 19 and the rows must start at 19 or lower down.
    return header.y() == 0 && header.height() > 0 && pane->docScrollView()->y() >= header.bottom();
}

TEST(DocumentWindowMenus, TheColumnMenuShowsAndHidesTheColumnHeader)
{
    OpenWindow open(QString {});
    DocumentWindow& window = showActive(open);
    // A new document shows the header for two or more columns: it has one.
    EXPECT_FALSE(columnHeaderShown(window));
    // Returns void because the ASSERT macros need it; a failed one leaves only this lambda, and
    // the loop goes on to the next step.
    const auto choose = [&window](const char* action, int tag) {
        QAction* item = window.menuItemWithAction(QString::fromLatin1(action), tag);
        ASSERT_NE(item, nullptr) << action << " " << tag;
        const std::optional<bool> valid = window.validateMenuItem(item);
        // An empty verdict passes too, since it leaves the command to the responder chain and does
        // not refuse it.
        ASSERT_TRUE(!valid || *valid) << action << " " << tag << " is disabled";
        UserEventScope event {EventState {}};
        item->trigger();
    };
    struct Step {
        const char* action;
        int tag;
        bool shown;
    };
    // Tag 0 hides the header, 1 shows it and -1 goes by the number of columns. The undo takes back
    // addColumn: although four mode changes came after it, so those are not undo steps. One column
    // is then left, mode -1 hides the header, and the last step shows it even so.
    const Step steps[] = {
        {"addColumn:", 3, true}, // a number column: two columns
        {"setColumnHeaderDisplayMode:", 0, false},
        {"setColumnHeaderDisplayMode:", 1, true},
        {"setColumnHeaderDisplayMode:", 0, false},
        {"setColumnHeaderDisplayMode:", -1, true},
        {"undo:", 0, false}, // the number column goes again
        {"setColumnHeaderDisplayMode:", 1, true},
    };
    for (const Step& step : steps) {
        choose(step.action, step.tag);
        // Lets pending layout run before the geometry is read.
        QApplication::processEvents();
        EXPECT_EQ(columnHeaderShown(window), step.shown) << step.action << " " << step.tag;
    }
}

TEST(DocumentWindowMenus, ADocumentSavedWithItsColumnHeaderShownOpensWithIt)
{
    QTemporaryDir dir;
    // The mode is written into the package itself, with the value that shows the header in the
    // steps above, so no command is needed after opening.
    OpenWindow open(writePackage(
        dir.path(), 3, Dictionary::create({{QStringLiteral("document.column_display_mode"), Value(1)}})));
    DocumentWindow& window = showActive(open);
    EXPECT_TRUE(columnHeaderShown(window));
}

} // namespace
} // namespace ziv::test
