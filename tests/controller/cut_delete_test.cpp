// Cut and delete: field texts, whole items, column values and comments, each one undo step;
// where the text cursor goes after a deletion; what is never deleted; the deletion alert.
#include "pasteboard_support.h"

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

// root: a (a1, a2), b (b1), c.
void buildCutDeleteOutline(ControllerFixture& f)
{
    // A parent is added before its children, which name it. With root left out, treeOf lists six
    // rows for this outline, the number later tests compare with.
    f.child("root", "a");
    f.children("a", "a", 2);
    f.child("root", "b");
    f.child("b", "b1");
    f.child("root", "c");
    f.relayout();
}

TEST(CutFields, TextsGoToThePasteboardAndOneUndoBringsThemBack)
{
    PasteboardFixture f;
    buildCutDeleteOutline(f);
    // The two fields lie under different parents, so the cut has to work across branches.
    selectFields(f, {{"a1", FieldText}, {"c", FieldText}});
    ASSERT_TRUE(f.controller->canCutDelete());
    // Both texts are emptied within one user event, which makes them a single undo step.
    f.userEvent([&] { f.controller->doCut(); });
    EXPECT_EQ(f.board().stringForType(StringPboardType), QStringLiteral("a1\nc\n"));
    EXPECT_EQ(textOf(f["a1"]), QString());
    EXPECT_EQ(textOf(f["c"]), QString());
    EXPECT_EQ(f.owner.undo.undoActionName(), QStringLiteral("Cut"));
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(textOf(f["a1"]), QStringLiteral("a1"));
    EXPECT_EQ(textOf(f["c"]), QStringLiteral("c"));
    // An empty undo stack shows that both texts came back in one step and that selecting them left
    // no step behind.
    EXPECT_FALSE(f.owner.undo.canUndo());
}

TEST(CutItems, ItemsGoWithTheirSubtreesAndComeBackOnPaste)
{
    PasteboardFixture f;
    buildCutDeleteOutline(f);
    selectFields(f, {{"b", FieldItem}});
    f.userEvent([&] { f.controller->doCut(); });
    f.relayout();
    // treeOf indents by two spaces a level and leaves out root. b1 was not selected but went with
    // b.
    EXPECT_EQ(treeOf(f.root), (QStringList {"a", "  a1", "  a2", "c"}));
    // The text cursor went to the item above; the destination is where it is put now.
    EXPECT_EQ(f.controller->itemAtCursor(), f["a2"]);
    selectAt(f, "c");
    f.controller->paste();
    // b comes back after c, the item at the cursor, and not in its old place; b1 is again its
    // child.
    EXPECT_EQ(treeOf(f.root), (QStringList {"a", "  a1", "  a2", "c", "b", "  b1"}));
}

TEST(DeleteItems, TheTextCursorGoesAboveOrToTheNextItemOutsideTheSubtree)
{
    struct Case {
        const char* name;
        // An initializer_list only refers to its elements, so a Case copied out of the array must
        // not outlive it.
        std::initializer_list<std::pair<const char*, QString>> selected;
        QString cursorText;
    };
    // Above a2 stands a1. Above a there is no displayed row, and a1 and a2 go with it, so the
    // cursor passes over them to b.
    const Case cases[] = {
        {"the last of a branch: the item above", {{"a2", FieldItem}}, QStringLiteral("a1")},
        {"the first displayed: the next outside it", {{"a", FieldItem}}, QStringLiteral("b")},
    };
    for (const Case& c : cases) {
        PasteboardFixture f;
        buildCutDeleteOutline(f);
        selectFields(f, c.selected);
        f.userEvent([&] { f.controller->deleteItem(); });
        ASSERT_TRUE(f.controller->itemAtCursor()) << c.name;
        EXPECT_EQ(textOf(f.controller->itemAtCursor()), c.cursorText) << c.name;
        EXPECT_EQ(f.owner.undo.undoActionName(), QStringLiteral("Delete")) << c.name;
    }
}

TEST(DeleteItems, TheTopAndTheHoistedItemAreNeverDeleted)
{
    PasteboardFixture f;
    buildCutDeleteOutline(f);
    selectFields(f, {{"root", FieldItem}});
    EXPECT_FALSE(f.controller->canCutDelete());
    // Both are called in spite of the refusal above, so each has to protect the top item on its
    // own.
    f.controller->doCut();
    f.controller->deleteItem();
    EXPECT_EQ(treeOf(f.root).size(), 6);

    // With no selection, the item at the cursor is the one that hoist acts on.
    f.controller->deselectAllObjects();
    putCursor(f, "b");
    f.controller->hoist();
    f.relayout();
    // Selection and cursor are set again, so the check rests on b at the cursor and not on what
    // hoisting left.
    f.controller->deselectAllObjects();
    putCursor(f, "b");
    EXPECT_FALSE(f.controller->canCutDelete());
    f.controller->deleteItem();
    EXPECT_EQ(treeOf(f.root).size(), 6);
}

// The top item's family counts follow items deleted or cut from directly under it, one or a
// family at a time, and their undo and redo: they always count the items the outline holds.
TEST(DeleteItems, TheTopItemCountsWhatIsLeftUnderIt)
{
    // The cases remove one item (c), three (b with b1, and c) and three (a with a1 and a2), so a
    // count lowered by the number of selected items would be wrong in the last two.
    const struct {
        const char* name;
        std::initializer_list<std::pair<const char*, QString>> selected;
        bool cut;
    } cases[] = {
        {"one plain row", {{"c", FieldItem}}, false},
        {"a family and a row", {{"b", FieldItem}, {"c", FieldItem}}, false},
        {"a family, cut", {{"a", FieldItem}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PasteboardFixture f;
        buildCutDeleteOutline(f);
        // Computes the counts once as a starting point. Nothing below asks for a new computation,
        // so deletion, undo and redo must keep them right themselves.
        f.root->recursiveUpdateStatisticsFromItem(f.root);
        const auto topCount = [&] { return f.root->statistic(StatFamilyItemCount, FieldItem); };
        // The stored count has to agree with the outline beforehand, or the later comparisons
        // would prove nothing.
        ASSERT_EQ(topCount(), f.document->outline().count());
        const int before = topCount();
        selectFields(f, c.selected);
        f.userEvent([&] { c.cut ? f.controller->doCut() : f.controller->deleteItem(); });
        // Makes sure that something was removed; otherwise the next check would hold for an
        // untouched outline.
        EXPECT_LT(f.document->outline().count(), before);
        EXPECT_EQ(topCount(), f.document->outline().count()) << "deleted";
        f.userEvent([&] { f.owner.undo.undo(); });
        EXPECT_EQ(topCount(), before) << "undone";
        f.userEvent([&] { f.owner.undo.redo(); });
        EXPECT_EQ(topCount(), f.document->outline().count()) << "redone";
    }
}

TEST(DeleteItems, TheAlertIsAskedAsThePreferencesSay)
{
    // answer is what the alert returns if it comes up; asked and deleted are the expected outcome.
    struct Case {
        const char* name;
        bool warn;
        bool onlyWithDescendants;
        const char* item;
        bool answer;
        bool asked;
        bool deleted;
    };
    // With "no warning" the answer is false and c still goes, so the answer was not consulted.
    // Under the descendants preference c has no children and is deleted unasked, while b has b1,
    // so the question comes and the false answer keeps it.
    const Case cases[] = {
        {"no warning", false, false, "c", false, false, true},
        {"warning, confirmed", true, false, "c", true, true, true},
        {"warning, cancelled", true, false, "c", false, true, false},
        {"only with descendants, none", true, true, "c", false, false, true},
        {"only with descendants, some", true, true, "b", false, true, false},
    };
    for (const Case& c : cases) {
        // Declared before the fixture, so it is set up before the controller exists and destroyed
        // after it.
        ScopedDefaults defaults({{"global.warnBeforeDeleteItem", Value(c.warn)},
            {"global.onlyWarnWhenItemHasDescendants", Value(c.onlyWithDescendants)}});
        PasteboardFixture f;
        buildCutDeleteOutline(f);
        f.clipboard.answer = c.answer;
        selectFields(f, {{c.item, FieldItem}});
        f.controller->deleteItem();
        EXPECT_EQ(f.clipboard.questions.size(), c.asked ? 1 : 0) << c.name;
        // contains compares whole rows, so "  b1" does not count as "b". Both tested items are at
        // the top level and have no indent in the list.
        EXPECT_EQ(treeOf(f.root).contains(QString::fromLatin1(c.item)), !c.deleted) << c.name;
    }
}

TEST(DeleteComment, OnlyTheTopSelectedItemsLoseTheirComments)
{
    PasteboardFixture f;
    buildCutDeleteOutline(f);
    setText(f["b"], FieldComment, QStringLiteral("parent"));
    setText(f["b1"], FieldComment, QStringLiteral("child"));
    // b1 is selected too but lies under b, so only b counts as a top item and the child keeps its
    // comment.
    selectFields(f, {{"b", FieldItem}, {"b1", FieldItem}});
    ASSERT_TRUE(f.controller->canDeleteComment());
    f.userEvent([&] { f.controller->deleteComment(); });
    EXPECT_EQ(textOf(f["b"], FieldComment), QString());
    EXPECT_EQ(textOf(f["b1"], FieldComment), QStringLiteral("child"));
}

TEST(DeleteKey, AColumnIsEmptiedInEveryItemButLockedOnes)
{
    PasteboardFixture f;
    buildCutDeleteOutline(f);
    const QString note = QStringLiteral("_column_note");
    // a2 and b get no value, so the column also has items with nothing to empty.
    for (const char* name : {"a", "a1", "b1", "c"})
        setText(f[name], note, QStringLiteral("v"));
    // Hidden by a collapsed parent: emptied all the same.
    f["b"]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
    f["c"]->setObjectDirectly(true, KeyLock, FieldItem);
    f.relayout();
    // The selection is a column, not items, so the key clears values and removes no rows.
    f.controller->selectColumnWithIdentifier(note);
    f.userEvent([&] { f.controller->deleteWithKey(); });
    EXPECT_EQ(textOf(f["a"], note), QString());
    EXPECT_EQ(textOf(f["a1"], note), QString());
    EXPECT_EQ(textOf(f["b1"], note), QString());
    EXPECT_EQ(textOf(f["c"], note), QStringLiteral("v"));
    EXPECT_EQ(f.owner.undo.undoActionName(), QStringLiteral("Delete"));
}

// The Delete key deletes items selected whole (or as rows), but empties selected text cells:
// a cell selected and deleted must not take its item and the item's subtree with it.
TEST(DeleteKey, SelectedCellsAreEmptiedAndWholeItemsDeleted)
{
    PasteboardFixture f;
    buildCutDeleteOutline(f);
    selectFields(f, {{"b", FieldText}});
    f.userEvent([&] { f.controller->deleteWithKey(); });
    // The empty row is b: it lost its text but kept its place and its child b1.
    EXPECT_EQ(treeOf(f.root), (QStringList {"a", "  a1", "  a2", "", "  b1", "c"}));

    selectFields(f, {{"a", FieldItem}});
    f.userEvent([&] { f.controller->deleteWithKey(); });
    // Selected as a whole this time, a goes together with a1 and a2.
    EXPECT_EQ(treeOf(f.root), (QStringList {"", "  b1", "c"}));

    f.controller->hideObjectCursor(); // the item at the cursor would go too
    selectWithUndo(f, {"c"});
    f.userEvent([&] { f.controller->deleteWithKey(); });
    // A row selection counts as the whole item, so c is removed and not just emptied.
    EXPECT_EQ(treeOf(f.root), (QStringList {"", "  b1"}));
}

TEST(ReplaceTexts, LockedItemsAreSkippedAndTheEditedCaretStays)
{
    PasteboardFixture f;
    buildCutDeleteOutline(f);
    f["a1"]->setObjectDirectly(true, KeyLock, FieldItem);
    // One selected field is in a locked item, the other is a note still without a value.
    selectFields(f, {{"a1", FieldText}, {"a2", QStringLiteral("_column_note")}});
    putCursor(f, "c", FieldText);
    // Puts c into the state of being edited without selecting it, with the caret after its only
    // character.
    f.owner.editor.editing = f["c"];
    f.owner.editor.ranges = {{1, 0}};
    // The result is true although the locked a1 was skipped: the other fields were replaced.
    EXPECT_TRUE(
        f.controller->replaceTextsInSelectedFields(AttributedString::create(QStringLiteral("X")), false));
    EXPECT_EQ(textOf(f["a1"]), QStringLiteral("a1"));
    EXPECT_EQ(textOf(f["a2"], QStringLiteral("_column_note")), QStringLiteral("X"));
    // c was not selected; its text changes because it is the field being edited.
    EXPECT_EQ(textOf(f["c"]), QStringLiteral("X"));
    // "c" became "X": the same length, so the caret is where it was.
    EXPECT_EQ(f.owner.editor.editing, f["c"]);
    EXPECT_EQ(f.owner.editor.ranges, (std::vector<Range> {{1, 0}}));
}

TEST(CutDeleteValidation, ALockedDocumentRefusesEverything)
{
    PasteboardFixture f;
    buildCutDeleteOutline(f);
    selectFields(f, {{"b", FieldItem}});
    // Locked only after b was selected, an item that can be cut and deleted otherwise, so the
    // refusals come from the lock.
    f.owner.locked = true;
    EXPECT_FALSE(f.controller->canCutDelete());
    EXPECT_FALSE(f.controller->canDeleteItems());
    EXPECT_FALSE(f.controller->canDeleteComment());
    // The three commands run without regard to the checks above and must each leave the outline as
    // it is.
    f.controller->doCut();
    f.controller->doDelete();
    f.controller->deleteWithKey();
    EXPECT_EQ(treeOf(f.root).size(), 6);
    // Copy changes nothing and stays allowed.
    EXPECT_TRUE(f.controller->canCopy());
}

} // namespace
} // namespace ziv::test
