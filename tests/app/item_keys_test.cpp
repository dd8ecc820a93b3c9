// The item keys of the built-in editor bindings as a user reaches them: the application's event
// filter with the shortcut manager installed, a row selected by a click on its handle, then a key.
#include "window_keys_support.h"

#include "platform/services/UserEvent.h"
#include "views/editor/YX_textView.h"

namespace ziv::test {
namespace {

class ItemKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bindings = std::make_unique<InstalledKeyBindings>(dir.path());
        const QString path = writeTree(dir.path(),
            {{QStringLiteral("alpha"), 1}, {QStringLiteral("bravo"), 1}, {QStringLiteral("charlie"), 1},
                {QStringLiteral("delta"), 1}},
            {}, {QStringLiteral("charlie")});
        ASSERT_FALSE(path.isEmpty());
        open = std::make_unique<OpenWindow>(path);
        ASSERT_TRUE(open->opened);
        showActive(*open);
    }
    void TearDown() override
    {
        open.reset();
        bindings.reset();
    }
    DocumentWindow& window() { return *open->window; }
    QStringList texts()
    {
        QStringList all;
        for (OutlineItem* item = window().outlinerDocument().document().outline().topItem()->child(); item;
             item = item->lower())
            all.append(textOf(item));
        return all;
    }
    // A click on the handle of the row, as a user selects the whole item.
    void clickHandleOf(const QString& name) { clickHandleOfRow(window(), name); }

    // The row the cursor stands on, by its text; empty without a cursor.
    QString cursorRow() { return textOf(window().documentController().itemAtCursor()); }
    QStringList selectedRows()
    {
        QStringList rows;
        for (ControllerItem* item : window().documentController().selectedItems())
            rows.append(textOf(item));
        return rows;
    }
    // A key the desktop repeats while it is held, or its last release, delivered as the program
    // delivers the user's input (the current event tells a repeat).
    void heldKey(QEvent::Type type, Qt::Key key, bool repeat)
    {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
        deliverWithinUserEvent(&event, [&] { return QApplication::sendEvent(QApplication::focusWidget(), &event); });
        QApplication::processEvents();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QApplication::processEvents();
    }

    QTemporaryDir dir;
    std::unique_ptr<InstalledKeyBindings> bindings;
    std::unique_ptr<OpenWindow> open;
};

// Backspace sends the delete character, the Delete key of a PC keyboard the delete-forward key:
// both are the item's delete once the click left the keyboard with the selection.
TEST_F(ItemKeysTest, DeleteAndBackspaceDeleteTheRowSelectedByItsHandle)
{
    const struct {
        Qt::Key key;
        const char* row;
    } cases[] = {{Qt::Key_Backspace, "bravo"}, {Qt::Key_Delete, "delta"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const QStringList before = texts();
        clickHandleOf(QString::fromLatin1(c.row));
        ASSERT_EQ(window().documentController().selectedItems().size(), 1u);
        EXPECT_EQ(window().fieldEditor()->editingItem(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), c.key);
        QApplication::processEvents();
        QStringList expected = before;
        expected.removeOne(QString::fromLatin1(c.row));
        EXPECT_EQ(texts(), expected);
        // One step, which the undo brings back whole.
        window().documentController().undoManager()->undo();
        QApplication::processEvents();
        EXPECT_EQ(texts(), before);
    }
}

// Space is the row's single click: the check box of the selected row turns on, then off.
TEST_F(ItemKeysTest, SpaceChecksTheRowSelectedByItsHandle)
{
    ControllerItem* charlie = itemNamed(window(), QStringLiteral("charlie"));
    ASSERT_TRUE(charlie && charlie->hasCheckbox());
    clickHandleOf(QStringLiteral("charlie"));
    for (const bool checked : {true, false}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QApplication::processEvents();
        EXPECT_EQ(charlie->boolForKey(KeyCheck, FieldItem), checked);
    }
    EXPECT_EQ(texts().size(), 4);
}

// With the caret in a field the same keys edit its text and leave the items alone.
TEST_F(ItemKeysTest, InAFieldBackspaceAndDeleteStayTextKeys)
{
    ControllerItem* bravo = itemNamed(window(), QStringLiteral("bravo"));
    QTest::mouseClick(firstPaneOf(window()), Qt::LeftButton, {}, itemTextPoint(window(), bravo));
    QApplication::processEvents();
    YX_textView* editor = window().fieldEditor();
    ASSERT_EQ(editor->editingItem(), bravo);
    editor->setSelectedRange({5, 0});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    editor->setSelectedRange({0, 0});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("rav"));
    EXPECT_EQ(texts().size(), 4);
}


// Up and Down move the cursor from row to row, as the outline's own commands; they neither
// scroll the pane nor start an edit, and at either end nothing moves.
TEST_F(ItemKeysTest, UpAndDownMoveTheCursorFromTheRowSelectedByItsHandle)
{
    clickHandleOf(QStringLiteral("bravo"));
    ASSERT_EQ(cursorRow(), QStringLiteral("bravo"));
    const struct {
        Qt::Key key;
        const char* row;
    } steps[] = {{Qt::Key_Down, "charlie"}, {Qt::Key_Down, "delta"}, {Qt::Key_Down, "delta"}, {Qt::Key_Up, "charlie"},
        {Qt::Key_Up, "bravo"}, {Qt::Key_Up, "alpha"}, {Qt::Key_Up, "alpha"}, {Qt::Key_Down, "bravo"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.row);
        press(step.key);
        EXPECT_EQ(cursorRow(), QString::fromLatin1(step.row));
        EXPECT_EQ(window().fieldEditor()->editingItem(), nullptr);
    }
    // The keyboard stayed with the items: Delete now acts on the selected row.
    press(Qt::Key_Delete);
    EXPECT_EQ(texts(), (QStringList {QStringLiteral("alpha"), QStringLiteral("charlie"), QStringLiteral("delta")}));
}

// Shift with Up or Down extends the selection from the row clicked, and takes it back.
TEST_F(ItemKeysTest, ShiftUpAndDownExtendTheSelectionFromTheRowSelectedByItsHandle)
{
    clickHandleOf(QStringLiteral("bravo"));
    const struct {
        Qt::Key key;
        QStringList rows;
    } steps[] = {{Qt::Key_Down, {QStringLiteral("bravo"), QStringLiteral("charlie")}},
        {Qt::Key_Down, {QStringLiteral("bravo"), QStringLiteral("charlie"), QStringLiteral("delta")}},
        {Qt::Key_Up, {QStringLiteral("bravo"), QStringLiteral("charlie")}}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.rows.join(u' ').toStdString());
        press(step.key, Qt::ShiftModifier);
        EXPECT_EQ(selectedRows(), step.rows);
    }
}

// Right goes from the row to its text, Left back to the row as a whole; Tab and Shift+Tab type
// nothing and leave the keyboard with the items, so the next arrow still moves the cursor.
TEST_F(ItemKeysTest, RightLeftAndTabKeepTheKeyboardWithTheRowSelectedByItsHandle)
{
    clickHandleOf(QStringLiteral("bravo"));
    QWidget* holder = QApplication::focusWidget();
    press(Qt::Key_Right);
    EXPECT_EQ(window().documentController().cursoredField(), FieldText);
    press(Qt::Key_Left);
    EXPECT_NE(window().documentController().cursoredField(), FieldText);
    EXPECT_EQ(cursorRow(), QStringLiteral("bravo"));
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        press(key);
        EXPECT_EQ(QApplication::focusWidget(), holder);
    }
    press(Qt::Key_Down);
    EXPECT_EQ(cursorRow(), QStringLiteral("charlie"));
    EXPECT_EQ(texts().size(), 4);
    EXPECT_EQ(window().fieldEditor()->editingItem(), nullptr);
}

// In a field the arrows stay the field editor's: they move the caret, and leave the field at its
// edge for the next row, once (the pane around the editor does not move the cursor as well).
// Left at the start of the text ends the edit; the keyboard then goes to the items, and Down
// moves the cursor on from that row.
TEST_F(ItemKeysTest, InAFieldTheArrowsMoveTheCaretAndLeaveTheFieldOnce)
{
    ControllerItem* bravo = itemNamed(window(), QStringLiteral("bravo"));
    QTest::mouseClick(firstPaneOf(window()), Qt::LeftButton, {}, itemTextPoint(window(), bravo));
    QApplication::processEvents();
    YX_textView* editor = window().fieldEditor();
    ASSERT_EQ(editor->editingItem(), bravo);
    editor->setSelectedRange({0, 0});
    press(Qt::Key_Right);
    EXPECT_EQ(editor->editingItem(), bravo);
    EXPECT_EQ(editor->selectedRange().location, 1);
    press(Qt::Key_Down);
    EXPECT_EQ(editor->editingItem(), itemNamed(window(), QStringLiteral("charlie")));
    press(Qt::Key_Up);
    ASSERT_EQ(editor->editingItem(), bravo);
    editor->setSelectedRange({0, 0});
    press(Qt::Key_Left);
    EXPECT_EQ(editor->editingItem(), nullptr);
    EXPECT_EQ(cursorRow(), QStringLiteral("bravo"));
    press(Qt::Key_Down);
    EXPECT_EQ(cursorRow(), QStringLiteral("charlie"));
    EXPECT_EQ(texts().size(), 4);
}

// A held Down runs the cursor over the rows without setting up the field editor on each; once
// the key is released the field at the cursor is edited again, and typing goes into it.
TEST_F(ItemKeysTest, AHeldArrowMovesWithoutEditingAndTheReleaseEditsAgain)
{
    ControllerItem* bravo = itemNamed(window(), QStringLiteral("bravo"));
    QTest::mouseClick(firstPaneOf(window()), Qt::LeftButton, {}, itemTextPoint(window(), bravo));
    QApplication::processEvents();
    YX_textView* editor = window().fieldEditor();
    ASSERT_EQ(editor->editingItem(), bravo);
    for (int repeat = 0; repeat < 2; ++repeat) {
        heldKey(QEvent::KeyPress, Qt::Key_Down, true);
        EXPECT_EQ(editor->editingItem(), nullptr);
    }
    EXPECT_EQ(cursorRow(), QStringLiteral("delta"));
    heldKey(QEvent::KeyRelease, Qt::Key_Down, false);
    ASSERT_EQ(editor->editingItem(), itemNamed(window(), QStringLiteral("delta")));
    editor->setSelectedRange({0, 0});
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("xdelta"));
}

// The page keys after a click on a handle scroll the pane the user sees by one page, as they did
// before the pane handed the outline's keys on: the outline's page command measured the whole
// outline and ran to its end.
TEST(ItemPageKeys, PageDownAndUpAfterAHandleClickScrollThePaneByAPage)
{
    QTemporaryDir shell;
    InstalledKeyBindings bindings(shell.path());
    std::vector<std::pair<QString, int>> rows;
    for (int i = 0; i < 300; ++i)
        rows.emplace_back(QStringLiteral("row %1").arg(i), 1);
    TreeWindow tree(rows);
    ASSERT_TRUE(tree.open.opened);
    DocumentWindow& window = showActive(tree.open);
    clickHandleOfRow(window, QStringLiteral("row 0"));
    QUR_docScrollView* pane = nullptr;
    for (QUR_docScrollView* candidate : window.findChildren<QUR_docScrollView*>())
        if (!pane || candidate->verticalScrollBar()->maximum() > pane->verticalScrollBar()->maximum())
            pane = candidate;
    ASSERT_NE(pane, nullptr);
    QScrollBar* bar = pane->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 2 * bar->pageStep());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    QApplication::processEvents();
    EXPECT_GT(bar->value(), 0);
    EXPECT_LT(bar->value(), bar->maximum());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
}

// The hoisted item's own fields, selected, are offered neither to Delete nor to Cut in the Edit
// menu, and the Delete key leaves them too: it once emptied them. A field of the family below is
// still emptied by the key, as the menu offers.
TEST(HoistedItemKeys, TheDeleteKeyLeavesTheHoistedItemsFieldsAsTheMenuDoes)
{
    QTemporaryDir shell;
    InstalledKeyBindings bindings(shell.path());
    TreeWindow tree({{QStringLiteral("alpha"), 1}, {QStringLiteral("bravo"), 2}, {QStringLiteral("charlie"), 1}});
    ASSERT_TRUE(tree.open.opened);
    DocumentWindow& window = showActive(tree.open);
    ControllerDocument& controller = window.documentController();
    const auto entry = [&window](const char* action) { return validatedMenuItem(window, QString::fromLatin1(action)); };
    const auto choose = [&entry](const char* action) { return triggerIfEnabled(entry(action)); };
    // Clicks the row's text, then selects that field from the Edit menu.
    const auto selectFieldOf = [&](ControllerItem* item) {
        QTest::mouseClick(firstPaneOf(window), Qt::LeftButton, {}, itemTextPoint(window, item));
        QApplication::processEvents();
        ASSERT_TRUE(choose("selectFieldAtCursor:"));
        ASSERT_EQ(window.fieldEditor()->editingItem(), nullptr);
    };
    const auto pressDelete = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QApplication::processEvents();
    };
    ControllerItem* alpha = itemNamed(window, QStringLiteral("alpha"));
    ControllerItem* bravo = itemNamed(window, QStringLiteral("bravo"));
    QTest::mouseClick(firstPaneOf(window), Qt::LeftButton, {}, itemTextPoint(window, alpha));
    QApplication::processEvents();
    ASSERT_TRUE(choose("hoist:"));
    ASSERT_EQ(controller.hoistedItem(), alpha);

    selectFieldOf(alpha);
    ASSERT_EQ(controller.selectedItems().size(), 1u);
    for (const char* action : {"delete:", "cut:"}) {
        QAction* found = entry(action);
        ASSERT_TRUE(found) << action;
        EXPECT_FALSE(found->isEnabled()) << action;
    }
    pressDelete();
    EXPECT_EQ(textOf(alpha), QStringLiteral("alpha"));
    EXPECT_EQ(textOf(bravo), QStringLiteral("bravo"));

    selectFieldOf(bravo);
    ASSERT_TRUE(entry("delete:") && entry("delete:")->isEnabled());
    pressDelete();
    EXPECT_EQ(textOf(bravo), QString());
    EXPECT_EQ(textOf(alpha), QStringLiteral("alpha"));
}

} // namespace
} // namespace ziv::test

namespace ziv::test {
namespace {

// A window of 300 rows shown with the built-in key bindings, and what its first pane shows.
class PagedRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bindings = std::make_unique<InstalledKeyBindings>(shell.path());
        std::vector<std::pair<QString, int>> rows;
        for (int i = 0; i < 300; ++i)
            rows.emplace_back(QStringLiteral("row %1").arg(i), 1);
        tree = std::make_unique<TreeWindow>(rows);
        ASSERT_TRUE(tree->open.opened);
        showActive(tree->open);
        ASSERT_GT(bar()->maximum(), 3 * bar()->pageStep());
    }
    void TearDown() override
    {
        tree.reset();
        bindings.reset();
    }
    DocumentWindow& window() { return *tree->open.window; }
    YX_baseView* pane() { return firstPaneOf(window()); }
    QScrollBar* bar() { return pane()->scrollView()->verticalScrollBar(); }
    QRectF frameOf(ControllerItem* item) { return OutlineViewItemCell::cellOf(item)->itemFrame(); }
    const std::vector<ControllerItem*>& rows() { return window().documentController().displayedItemsArray(); }
    void press(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget(), key);
        QApplication::processEvents();
    }

    QTemporaryDir shell;
    std::unique_ptr<InstalledKeyBindings> bindings;
    std::unique_ptr<TreeWindow> tree;
};

// After a click on a handle the page keys are the outline's: the pane moves by its height less
// one line kept in sight, and the cursor goes to the row at the new top; Home and End go to
// either end. Each stops at its end.
TEST_F(PagedRowsTest, PageKeysAfterAHandleClickMoveTheCursorWithThePage)
{
    clickHandleOfRow(window(), QStringLiteral("row 0"));
    ControllerDocument& controller = window().documentController();
    ASSERT_EQ(controller.itemAtCursor(), rows().front());
    const double page = pane()->visibleRect().height() - YX_baseView::PageOverlap;
    const double end = bar()->maximum() / pane()->scale();
    // At the end the cursor stays on the last row: it lies below the new top.
    const struct {
        Qt::Key key;
        double top; // the pane's new top, unzoomed
        bool onLastRow;
    } steps[] = {{Qt::Key_PageDown, page, false}, {Qt::Key_PageDown, 2 * page, false}, {Qt::Key_PageUp, page, false},
        {Qt::Key_PageUp, 0, false}, {Qt::Key_PageUp, 0, false}, {Qt::Key_End, end, true},
        {Qt::Key_PageDown, end, true}, {Qt::Key_PageUp, end - page, false}, {Qt::Key_Home, 0, false}};
    int at = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(at++);
        press(step.key);
        const QRectF visible = pane()->visibleRect();
        EXPECT_NEAR(visible.y(), step.top, 1.0);
        ControllerItem* cursor = controller.itemAtCursor();
        ASSERT_NE(cursor, nullptr);
        if (step.onLastRow) {
            EXPECT_EQ(cursor, rows().back());
        } else {
            const QRectF frame = frameOf(cursor);
            EXPECT_LE(frame.top(), visible.y() + 0.5);
            EXPECT_GE(frame.bottom(), visible.y() - 0.5);
        }
        EXPECT_EQ(window().fieldEditor()->editingItem(), nullptr);
    }
    EXPECT_EQ(controller.itemAtCursor(), rows().front());
}

// A cursor already past the new top in the page's direction stays on its row: the walk away from
// it finds no row at the top, and sent the cursor to the outline's last (first) row.
TEST_F(PagedRowsTest, PageKeysLeaveACursorPastTheNewTopOnItsRow)
{
    ControllerDocument& controller = window().documentController();
    const double scale = pane()->scale();
    auto placeCursorOn = [&](int row, int barValue) {
        bar()->setValue(int(frameOf(rows().at(size_t(row))).y() * scale) - 40);
        QApplication::processEvents();
        clickHandleOfRow(window(), QStringLiteral("row %1").arg(row));
        ASSERT_EQ(controller.itemAtCursor(), rows().at(size_t(row)));
        bar()->setValue(barValue);
        QApplication::processEvents();
    };
    const double page = pane()->visibleRect().height() - YX_baseView::PageOverlap;
    placeCursorOn(150, 0);
    ASSERT_GT(frameOf(rows().at(150)).y(), page);
    press(Qt::Key_PageDown);
    EXPECT_NEAR(pane()->visibleRect().y(), page, 1.0);
    EXPECT_EQ(controller.itemAtCursor(), rows().at(150));

    placeCursorOn(10, bar()->maximum());
    const double top = pane()->visibleRect().y() - page;
    ASSERT_LT(frameOf(rows().at(10)).bottom(), top);
    press(Qt::Key_PageUp);
    EXPECT_NEAR(pane()->visibleRect().y(), top, 1.0);
    EXPECT_EQ(controller.itemAtCursor(), rows().at(10));
}

// In an outline shorter than the pane the page keys cannot scroll: Page Down leaves the cursor on
// its row (it lies past the top), Page Up takes it to the first row, the row at the top. An outline
// without rows takes both keys without a cursor or a scroll.
TEST(ItemPageKeys, PageKeysInAShortOrEmptyOutline)
{
    QTemporaryDir shell;
    InstalledKeyBindings bindings(shell.path());
    const struct {
        const char* name;
        int rows;
        int clicked; // the row whose handle is clicked first; -1: none
        Qt::Key key;
        int expected; // the row at the cursor after the key; -1: none
    } cases[] = {
        {"short, page down from the first row", 4, 0, Qt::Key_PageDown, 0},
        {"short, page down from a middle row", 4, 2, Qt::Key_PageDown, 2},
        {"short, page down from the last row", 4, 3, Qt::Key_PageDown, 3},
        {"short, page up from the last row", 4, 3, Qt::Key_PageUp, 0},
        {"short, page up from the first row", 4, 0, Qt::Key_PageUp, 0},
        {"empty, page down", 0, -1, Qt::Key_PageDown, -1},
        {"empty, page up", 0, -1, Qt::Key_PageUp, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<QString, int>> rows;
        for (int i = 0; i < c.rows; ++i)
            rows.emplace_back(QStringLiteral("row %1").arg(i), 1);
        TreeWindow tree(rows);
        ASSERT_TRUE(tree.open.opened);
        DocumentWindow& window = showActive(tree.open);
        ControllerDocument& controller = window.documentController();
        const std::vector<ControllerItem*>& displayed = controller.displayedItemsArray();
        if (c.clicked >= 0)
            clickHandleOfRow(window, QStringLiteral("row %1").arg(c.clicked));
        else
            firstPaneOf(window)->setFocus();
        QApplication::processEvents();
        QScrollBar* bar = firstPaneOf(window)->scrollView()->verticalScrollBar();
        ASSERT_EQ(bar->maximum(), 0);
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : firstPaneOf(window), c.key);
        QApplication::processEvents();
        EXPECT_EQ(bar->value(), 0);
        ASSERT_EQ(displayed.size(), size_t(c.rows));
        EXPECT_EQ(controller.itemAtCursor(), c.expected < 0 ? nullptr : displayed.at(size_t(c.expected)));
    }
}

// While a field is edited the page keys are the field editor's: the pane moves by a page and the
// edit goes to the row a page below (above) the caret; Page Up brings it back, and at either end
// the edit stops on the last (first) row.
TEST_F(PagedRowsTest, PageKeysWhileEditingMoveTheEditByAPage)
{
    ControllerItem* second = rows().at(1);
    QTest::mouseClick(pane(), Qt::LeftButton, {}, itemTextPoint(window(), second));
    QApplication::processEvents();
    YX_textView* editor = window().fieldEditor();
    ASSERT_EQ(editor->editingItem(), second);
    const double page = pane()->visibleRect().height() - YX_baseView::PageOverlap;
    const double caret = frameOf(second).center().y();
    press(Qt::Key_PageDown);
    EXPECT_NEAR(pane()->visibleRect().y(), page, 1.0);
    ASSERT_NE(editor->editingItem(), nullptr);
    const QRectF landed = frameOf(editor->editingItem());
    EXPECT_LE(landed.top() - 1.0, caret + page);
    EXPECT_GE(landed.bottom() + 1.0, caret + page);
    EXPECT_TRUE(pane()->visibleRect().contains(landed));
    press(Qt::Key_PageUp);
    EXPECT_EQ(editor->editingItem(), second);
    EXPECT_EQ(bar()->value(), 0);

    for (int i = 0; i < 40 && bar()->value() < bar()->maximum(); ++i)
        press(Qt::Key_PageDown);
    press(Qt::Key_PageDown);
    EXPECT_EQ(bar()->value(), bar()->maximum());
    EXPECT_EQ(editor->editingItem(), rows().back());
    for (int i = 0; i < 40 && bar()->value() > 0; ++i)
        press(Qt::Key_PageUp);
    press(Qt::Key_PageUp);
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_EQ(editor->editingItem(), rows().front());
}

} // namespace
} // namespace ziv::test
