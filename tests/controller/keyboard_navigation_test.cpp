// Keyboard navigation: the cursor over displayed rows (collapsed, invisible and hoisted items are
// not among them), through the fields of a row, by pages and to either end; the selection and the
// column selection by keys; the next pane; and the keyboard forms of the clicks.
#include "undo_harness.h"

#include "model/ModelHooks.h"
#include "platform/services/StringTables.h"

namespace ziv::test {

namespace {

// root: a (a1, a2 (a2x), a3), b collapsed (b1, b2), c invisible, d.
void buildKeyboardNavigationOutline(ControllerFixture& f)
{
    f.child("root", "a");
    f.children("a", "a", 3);
    f.child("a2", "a2x");
    f.child("root", "b");
    f.children("b", "b", 2);
    f["b"]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
    f.child("root", "c");
    f["c"]->setObjectDirectly(true, KeyInvisible, FieldItem);
    f.child("root", "d");
    f.relayout();
}

std::string nameOf(ControllerFixture& f, ControllerItem* item)
{
    for (const auto& [name, each] : f.byName)
        if (each == item)
            return name;
    return item ? "?" : "none";
}

struct MoveCase {
    const char* start;
    const char* hoist; // "" for none
    void (ControllerDocument::*command)();
    const char* expected;
    const char* field = nullptr; // the cursored field at the start; none: the row
};

} // namespace

ZIV_UNDO_CASES(navigation)
{
    return {
        {"MoveToChildInAHoistedOutline",
            [](ControllerFixture& f) {
                buildKeyboardNavigationOutline(f);
                f.controller->changeActiveTextTo(f["a2"]);
                f.controller->hoist();
            },
            [](ControllerFixture& f) { f.controller->moveToChild(); }},
        {"CheckByTheKeyboardInALockedDocument",
            [](ControllerFixture& f) {
                buildKeyboardNavigationOutline(f);
                f["a1"]->setHasCheckbox(true);
                // Unchecked as stored (undo puts back NO, not an absent key).
                f["a1"]->setObjectDirectly(false, KeyCheck, FieldItem);
                f.controller->changeActiveTextTo(f["a1"], QString());
                f.owner.locked = true;
            },
            [](ControllerFixture& f) { f.controller->doSingleClickActionViaShortcut(); }},
        {"ColumnSelectionByTheKeyboard", [](ControllerFixture& f) { buildKeyboardNavigationOutline(f); },
            [](ControllerFixture& f) {
                f.controller->moveForward();
                f.controller->moveForwardAndModifySelection();
            }},
    };
}

TEST(KeyboardNavigation, RowMovesSkipCollapsedHiddenAndOutOfHoistRows)
{
    using C = ControllerDocument;
    const MoveCase cases[] = {
        {"a3", "", &C::moveDown, "b"},
        {"b", "", &C::moveDown, "d"}, // over the collapsed b1, b2 and the invisible c
        {"d", "", &C::moveUp, "b"},
        {"a", "", &C::moveUp, "a"}, // first row: nothing
        {"d", "", &C::moveDown, "d"}, // last row: nothing
        {"a", "", &C::moveToChild, "a3"}, // the last displayed child
        {"b", "", &C::moveToChild, "b"}, // collapsed: no displayed child
        {"a2x", "", &C::moveToParent, "a2"},
        {"a3", "", &C::moveToUpper, "a2"},
        {"a2", "", &C::moveToLower, "a3"},
        {"b", "", &C::moveToLower, "d"},
        {"a3", "", &C::scrollToBeginningOfDocument, "a"},
        {"a", "", &C::scrollToEndOfDocument, "d"},
        {"a", "a", &C::moveUp, "a"}, // the hoisted item is the first row
        {"a3", "a", &C::moveDown, "a3"}, // b lies outside the hoisted branch
        {"a", "a", &C::scrollToEndOfDocument, "a3"},
        {"a2x", "a2", &C::moveDown, "a2x"},
        {"a2x", "a2", &C::moveToParent, "a2"},
        // Field moves wrap to the next or previous displayed row.
        {"b", "", &C::moveForward, "d", "_column_note"},
        {"d", "", &C::moveBackward, "b", "_column_front"},
        {"a3", "a", &C::moveForward, "a3", "_column_note"},
        {"a", "a", &C::moveBackward, "a", "_column_front"},
        // Pages: the row at the new top, else the first or last displayed row.
        {"d", "", &C::scrollPageUp, "a"},
        {"a", "", &C::scrollPageDown, "d"},
        {"a", "a", &C::scrollPageDown, "a3"},
    };
    for (const MoveCase& c : cases) {
        ControllerFixture f;
        buildKeyboardNavigationOutline(f);
        if (*c.hoist) {
            f.controller->changeActiveTextTo(f[c.hoist]);
            f.controller->hoist();
        }
        if (c.field)
            f.controller->changeActiveTextTo(f[c.start], QString::fromLatin1(c.field));
        else
            f.controller->changeActiveTextTo(f[c.start]);
        f.owner.pane.visible = QRectF(0.0, 0.0, RowWidth, 200.0);
        (f.controller.get()->*c.command)();
        EXPECT_EQ(nameOf(f, f.controller->itemAtCursor()), c.expected)
            << "from " << c.start << " hoist " << c.hoist;
    }
}

TEST(KeyboardNavigation, FieldMovesRunThroughTheRowAndWrapWithoutEditing)
{
    ControllerFixture f;
    buildKeyboardNavigationOutline(f);
    ControllerDocument& c = *f.controller;
    // Columns: _column_front, _column_outline (text, comment), _column_note.
    c.changeActiveTextTo(f["a1"], FieldText);
    ASSERT_EQ(f.owner.editor.editingItem(), f["a1"]);

    c.moveForward(); // the comment is no stop: not shown, comments in the pane
    EXPECT_EQ(c.cursoredField(), QStringLiteral("_column_note"));
    EXPECT_EQ(f.owner.editor.editingItem(), f["a1"]);
    EXPECT_EQ(f.owner.editor.selectedRange(), (Range {0, 0}));

    c.moveForward(); // wraps to the leftmost field of the next row, no edit started
    EXPECT_EQ(c.itemAtCursor(), f["a2"]);
    EXPECT_EQ(c.cursoredField(), QStringLiteral("_column_front"));
    EXPECT_EQ(f.owner.editor.editingItem(), nullptr);

    c.moveBackward(); // back to the previous row's last field, caret at the end of its text
    EXPECT_EQ(c.itemAtCursor(), f["a1"]);
    EXPECT_EQ(c.cursoredField(), QStringLiteral("_column_note"));

    c.changeActiveTextTo(f["a1"], FieldText);
    c.moveBackward(); // from the text: the row itself
    EXPECT_EQ(c.itemAtCursor(), f["a1"]);
    EXPECT_TRUE(c.cursoredField().isNull());

    // The comment stops the move when comments show in the items and this one is shown.
    f.document->attributes()->setObject(1, QStringLiteral("comment.display_mode"));
    f["a1"]->setObjectDirectly(true, QStringLiteral("show"), FieldComment);
    c.changeActiveTextTo(f["a1"], FieldText);
    c.moveForward();
    EXPECT_EQ(c.cursoredField(), FieldComment);
    c.changeActiveTextTo(f["a2"], FieldText);
    c.moveForward();
    EXPECT_EQ(c.cursoredField(), QStringLiteral("_column_note")) << "a2's comment is not shown";
}

TEST(KeyboardNavigation, ForwardAtTheLastRowAndBackwardAtTheFirstDoNothing)
{
    ControllerFixture f;
    buildKeyboardNavigationOutline(f);
    ControllerDocument& c = *f.controller;
    c.changeActiveTextTo(f["d"], QStringLiteral("_column_note"));
    c.moveForward();
    EXPECT_EQ(c.itemAtCursor(), f["d"]);
    EXPECT_EQ(c.cursoredField(), QStringLiteral("_column_note"));
    c.changeActiveTextTo(f["a"], QStringLiteral("_column_front"));
    c.moveBackward();
    EXPECT_EQ(c.itemAtCursor(), f["a"]);
    EXPECT_EQ(c.cursoredField(), QStringLiteral("_column_front"));
}

TEST(KeyboardNavigation, BackwardIntoAFoldedItemPutsTheCaretAtTheEndOfItsFirstLine)
{
    ControllerFixture f;
    buildKeyboardNavigationOutline(f);
    ControllerDocument& c = *f.controller;
    f["a1"]->setObjectDirectly(
        AttributedString::create(QStringLiteral("first line\nsecond")), KeyValue, FieldText);
    c.changeActiveTextTo(f["a1"], FieldText);
    c.changeActiveTextTo(f["a1"], QStringLiteral("_column_note"));
    f.owner.editor.firstLineGlyphs = 11;
    c.moveBackward(); // note -> comment (no stop) -> text
    EXPECT_EQ(c.cursoredField(), FieldText);
    EXPECT_EQ(f.owner.editor.selectedRange(), (Range {17, 0}));
    f["a1"]->setObjectDirectly(true, QStringLiteral("fold"), FieldItem);
    c.changeActiveTextTo(f["a1"], QStringLiteral("_column_note"));
    c.moveBackward();
    EXPECT_EQ(f.owner.editor.selectedRange(), (Range {11, 0}));
}

TEST(KeyboardNavigation, WithoutACursorLinesScrollTwoLinesWithinTheDocument)
{
    ControllerFixture f;
    buildKeyboardNavigationOutline(f);
    FakeDrawingView& pane = f.owner.pane;
    pane.visible = QRectF(0.0, 5.0, RowWidth, 200.0);
    f.controller->moveUp();
    EXPECT_EQ(pane.visible.y(), 0.0) << "never above the top";
    f.controller->moveDown();
    EXPECT_EQ(pane.visible.y(), 20.0);
    pane.visible.moveTop(795.0);
    f.controller->moveDown();
    EXPECT_EQ(pane.visible.y(), 800.0) << "never past the end (1000 - 200)";
    EXPECT_EQ(f.controller->itemAtCursor(), nullptr);
}

TEST(KeyboardNavigation, PageDownPutsTheCursorOnTheRowAtTheNewTopOrLeavesItBelow)
{
    ControllerFixture f;
    f.children("root", "r", 30);
    f.relayout();
    FakeDrawingView& pane = f.owner.pane;
    f.controller->changeActiveTextTo(f["r1"]);
    pane.visible = QRectF(0.0, 0.0, RowWidth, 200.0);
    f.controller->scrollPageDown(); // new top 190: row 10 (180..200)
    EXPECT_EQ(pane.visible.y(), 190.0);
    EXPECT_EQ(f.controller->itemAtCursor(), f["r10"]);
    f.controller->scrollPageUp();
    EXPECT_EQ(pane.visible.y(), 0.0);
    EXPECT_EQ(f.controller->itemAtCursor(), f["r1"]);
    // The cursored row lies below the new top: it stays (walking on sent it to the last row).
    f.controller->changeActiveTextTo(f["r25"]);
    pane.visible.moveTop(0.0);
    f.controller->scrollPageDown();
    EXPECT_EQ(f.controller->itemAtCursor(), f["r25"]);
}

TEST(KeyboardNavigation, ExtendingTheSelectionByRows)
{
    ControllerFixture f;
    buildKeyboardNavigationOutline(f);
    ControllerDocument& c = *f.controller;
    c.changeActiveTextTo(f["a1"]);
    c.moveDownAndModifySelection();
    c.moveDownAndModifySelection();
    EXPECT_EQ(c.itemAtCursor(), f["a2x"]);
    EXPECT_EQ(c.selectedItems().size(), 3u);
    c.moveUpAndModifySelection();
    EXPECT_EQ(c.selectedItems().size(), 2u);
}

TEST(KeyboardNavigation, ColumnSelectionMovesAndExtends)
{
    ControllerFixture f;
    buildKeyboardNavigationOutline(f);
    ControllerDocument& c = *f.controller;
    c.moveForward(); // no cursor: the first column
    EXPECT_TRUE(c.selectedColumnIdentifiers()->containsKey(QStringLiteral("_column_front")));
    c.moveForward();
    EXPECT_TRUE(c.selectedColumnIdentifiers()->containsKey(ColumnOutline));
    EXPECT_EQ(c.selectedColumnIdentifiers()->count(), 1);
    c.moveForwardAndModifySelection();
    EXPECT_EQ(c.selectedColumnIdentifiers()->count(), 2);
    c.moveBackward(); // the left neighbour of the leftmost selected column
    EXPECT_TRUE(c.selectedColumnIdentifiers()->containsKey(QStringLiteral("_column_front")));
    EXPECT_EQ(c.selectedColumnIdentifiers()->count(), 1);
    // Down from a selected column: the first on-screen row in that column's field.
    c.moveForward();
    f.owner.pane.onScreen = {f["a2"]};
    c.moveDown();
    EXPECT_TRUE(c.selectedColumnIdentifiers()->isEmpty());
    EXPECT_EQ(c.itemAtCursor(), f["a2"]);
    EXPECT_EQ(c.cursoredField(), FieldText);
}

TEST(KeyboardNavigation, SelectColumnBeepsWhileTheHeaderIsHidden)
{
    ControllerFixture f;
    buildKeyboardNavigationOutline(f);
    f.controller->selectColumn();
    EXPECT_EQ(f.owner.beeps, 1);
    EXPECT_TRUE(f.controller->selectedColumnIdentifiers()->isEmpty());
}

TEST(KeyboardNavigation, NextEditorAlternatesPanesAndLandsOnTheFirstFullyVisibleRow)
{
    ControllerFixture f;
    buildKeyboardNavigationOutline(f);
    FakeDrawingView second;
    second.visible = QRectF(0.0, 30.0, RowWidth, 100.0); // rows 2.. fully inside from y 40
    f.controller->changeActiveTextTo(f["a"], FieldText);
    f.controller->moveToNextEditor(); // one pane: nothing
    EXPECT_EQ(f.owner.focused, nullptr);
    f.owner.panes = {&f.owner.pane, &second};
    f.controller->moveToNextEditor();
    EXPECT_EQ(f.owner.focused, &second);
    EXPECT_EQ(f.controller->itemAtCursor(), f["a2"]);
    f.controller->moveToNextEditor();
    EXPECT_EQ(f.owner.focused, &f.owner.pane);
    EXPECT_EQ(f.controller->itemAtCursor(), f["a"]);
}

TEST(KeyboardNavigation, ClickShortcuts)
{
    ControllerFixture f;
    buildKeyboardNavigationOutline(f);
    ControllerDocument& c = *f.controller;
    // No cursor: the first on-screen row.
    f.owner.pane.onScreen = {f["a1"], f["a2"]};
    c.doSingleClickActionViaShortcut();
    EXPECT_EQ(c.itemAtCursor(), f["a1"]);
    // A field: a click inside its cell.
    c.changeActiveTextTo(f["a1"], QStringLiteral("_column_note"));
    c.doSingleClickActionViaShortcut();
    ASSERT_EQ(f.owner.clicks.size(), 1u);
    EXPECT_EQ(f.owner.clicks[0].field, QStringLiteral("_column_note"));
    EXPECT_EQ(f.owner.clicks[0].pointInView, QPointF(440.0 + 32.0, 20.0 + 32.0));
    // Option-click only on dates and durations.
    c.doOptionClickActionViaShortcut();
    EXPECT_TRUE(f.owner.optionClicks.empty());
    {
        auto saved = ModelHooks::fieldTypeForItem();
        ModelHooks::fieldTypeForItem() = [](OutlineItem*, const QString&) { return QStringLiteral("date"); };
        c.doOptionClickActionViaShortcut();
        ModelHooks::fieldTypeForItem() = saved;
    }
    ASSERT_EQ(f.owner.optionClicks.size(), 1u);
    EXPECT_EQ(f.owner.optionClicks[0], QPointF(441.0, 21.0));
    // Context menus: item menu with a field, tab menu without, window menu without a cursor.
    c.doRightClickActionViaShortcut();
    c.changeActiveTextTo(f["a1"], QString());
    c.doRightClickActionViaShortcut();
    ASSERT_EQ(f.owner.menus.size(), 2u);
    EXPECT_EQ(f.owner.menus[0].first, ContextMenuKind::Item);
    EXPECT_EQ(f.owner.menus[1].first, ContextMenuKind::Tab);
}

TEST(KeyboardNavigation, SingleClickOnARowWithACheckboxTogglesTheCheckAsOneStep)
{
    ControllerFixture f;
    buildKeyboardNavigationOutline(f);
    f["a1"]->setHasCheckbox(true);
    f.controller->changeActiveTextTo(f["a1"], QString());
    f.owner.undo.removeAllActions();
    f.userEvent([&] { f.controller->doSingleClickActionViaShortcut(); });
    EXPECT_TRUE(f["a1"]->boolForKey(KeyCheck, FieldItem));
    EXPECT_EQ(f.owner.undo.undoActionName(),
        localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Check")));
    f.userEvent([&] { f.controller->doSingleClickActionViaShortcut(); });
    EXPECT_FALSE(f["a1"]->boolForKey(KeyCheck, FieldItem));
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_TRUE(f["a1"]->boolForKey(KeyCheck, FieldItem));
    // Without a checkbox nothing happens.
    f.controller->changeActiveTextTo(f["a2"], QString());
    f.controller->doSingleClickActionViaShortcut();
    EXPECT_FALSE(f["a2"]->boolForKey(KeyCheck, FieldItem));
}

TEST(KeyboardNavigation, MovesToRelativesNameTheirStep)
{
    ControllerFixture f;
    buildKeyboardNavigationOutline(f);
    f.controller->changeActiveTextTo(f["a"]);
    f.owner.undo.removeAllActions();
    f.userEvent([&] { f.controller->moveToChild(); });
    EXPECT_EQ(f.owner.undo.undoActionName(),
        localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Move To Child")));
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(f.controller->itemAtCursor(), f["a"]);
}

} // namespace ziv::test
