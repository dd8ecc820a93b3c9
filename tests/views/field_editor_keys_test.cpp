// The field editor's keys at the edges of a field: where the caret goes, which field is edited
// next, and which structure command Return, Tab and Shift-Tab send.
#include "field_editor_test_support.h"

#include "model/ModelKeys.h"

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

// The cases below show the row order: Front, then the item's text, then Note. Right at the end of
// Note therefore goes on to Front of the next item, and Left at the start of Front goes back to
// Note of the previous one.
const QString Note = QStringLiteral("_column_note");
const QString Front = QStringLiteral("_column_front");

// One row of a key table, used by two tests. The caret is a bare position, so a case starts from
// the empty range {caret, 0} and not from a selection.
struct KeyCase {
    const char* name;
    std::string item;
    QString field;
    qsizetype caret;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Where editing goes on: the item (empty: no item edited), field and caret.
    std::string expectedItem;
    // Field and caret are compared only when an item is expected. With an empty expectedItem the
    // test looks at the controller's cursor instead.
    QString expectedField;
    qsizetype expectedCaret;
    QString expectedAction; // the action the key sent, if any
};

TEST(FieldEditorKeys, CaretAtTheEdgesOfAField)
{
    // The items a, b and c stand in that order and their texts are one character long, so caret 0
    // is the start of a text and 1 its end. A field is left only from its edge: Right from caret 0
    // of the text stops at 1, Right from 1 goes on to Note.
    const KeyCase cases[] = {
        {"Right inside the text moves the caret", "a", FieldText, 0, Qt::Key_Right, {}, "a", FieldText, 1, {}},
        // The comment is no stop while comments live in the comment pane.
        {"Right at the end of the text: next column", "a", FieldText, 1, Qt::Key_Right, {}, "a", Note, 0, {}},
        {"Right at the end of the last column: next item's first", "a", Note, 3, Qt::Key_Right, {}, "b", Front, 0,
            {}},
        {"Right at the end of the last item's row: nowhere", "c", Note, 3, Qt::Key_Right, {}, "c", Note, 3, {}},
        {"Left at the start of the text: the cursor stays on the item", "b", FieldText, 0, Qt::Key_Left, {}, "",
            QString(), 0, {}},
        {"Left at the start of a column: end of the text", "b", Note, 0, Qt::Key_Left, {}, "b", FieldText, 1, {}},
        {"Left at the start of the leftmost column: previous item's last", "b", Front, 0, Qt::Key_Left, {}, "a",
            Note, 3, {}},
        {"Left inside the text moves the caret", "b", FieldText, 1, Qt::Key_Left, {}, "b", FieldText, 0, {}},
        {"Up on the first item goes to the start and no further", "a", FieldText, 1, Qt::Key_Up, {}, "a",
            FieldText, 0, {}},
        {"Down on the last item goes to the end and no further", "c", FieldText, 0, Qt::Key_Down, {}, "c",
            FieldText, 1, {}},
        {"Up: the item above, same field", "b", FieldText, 0, Qt::Key_Up, {}, "a", FieldText, 0, {}},
        {"Down: the item below, same field", "a", Note, 0, Qt::Key_Down, {}, "b", Note, 0, {}},
        {"Return asks for a new item", "b", FieldText, 1, Qt::Key_Return, {}, "b", FieldText, 1,
            QStringLiteral("addNewItem:")},
        {"Tab indents", "b", FieldText, 1, Qt::Key_Tab, {}, "b", FieldText, 1, QStringLiteral("indentItems:")},
        {"Shift-Tab outdents", "b", FieldText, 1, Qt::Key_Backtab, Qt::ShiftModifier, "b", FieldText, 1,
            QStringLiteral("outdentItems:")},
        {"Shift-Return breaks the line in place", "b", FieldText, 1, Qt::Key_Return, Qt::ShiftModifier, "b",
            FieldText, 2, {}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case keeps the caret, remembered selections and recorded
        // actions of one case out of the next.
        EditorFixture f;
        f.edit(c.item, c.field, {c.caret, 0});
        // Without an editing session the key would prove nothing. A failed ASSERT returns from the
        // whole test, so the cases after it do not run either.
        ASSERT_EQ(f.editor->editingItem(), f[c.item]);
        f.key(c.key, c.modifiers);
        // No item expected means that editing ended while the cursor stayed: the controller still
        // points at the item, but at none of its fields.
        if (c.expectedItem.empty()) {
            EXPECT_EQ(f.editor->editingItem(), nullptr);
            EXPECT_EQ(f.controller->itemAtCursor(), f[c.item]);
            EXPECT_TRUE(f.controller->cursoredField().isNull());
        } else {
            EXPECT_EQ(f.editor->editingItem(), f[c.expectedItem]);
            EXPECT_EQ(f.editor->editingField(), c.expectedField);
            EXPECT_EQ(f.editor->selectedRange(), (Range {c.expectedCaret, 0}));
        }
        // The whole list is compared, so a plain caret move must send no action, and a command key
        // must send its action exactly once.
        EXPECT_EQ(f.recorder.performed, c.expectedAction.isEmpty() ? QStringList() : QStringList {c.expectedAction});
    }
}

// A field typed as number, date or duration turns Ctrl-Return into a move to the same field one
// item down. The empty action list shows that no new item was asked for.
TEST(FieldEditorKeys, ReturnInATypedFieldMovesToTheItemBelow)
{
    for (const QString& type : {QStringLiteral("number"), QStringLiteral("date"), QStringLiteral("duration")}) {
        SCOPED_TRACE(type.toStdString());
        EditorFixture f;
        f.setFieldType("a", Note, type);
        f.edit("a", Note, {1, 0});
        f.key(Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(f.editor->editingItem(), f["b"]);
        EXPECT_EQ(f.editor->editingField(), Note);
        EXPECT_TRUE(f.recorder.performed.isEmpty());
    }
}

TEST(FieldEditorKeys, LeavingAFieldByArrowKeepsTheCaretItLeftWith)
{
    EditorFixture f;
    // Three characters with the caret at 2 keep the start position apart from the end. With the
    // usual one-character text, a remembered range of 3 could not be told from the place where
    // editing began.
    f["a"]->setObjectDirectly(AttributedString::create(QStringLiteral("abc"), EditorFixture::font()), KeyValue, FieldText);
    f.edit("a", FieldText, {2, 0});
    f.key(Qt::Key_Down);
    ASSERT_EQ(f.editor->editingItem(), f["b"]);
    // Down on a one-line text first goes to its end, then leaves from there.
    const Ref<Array> remembered = f["a"]->selectedRangesForIdentifier(FieldText);
    // The ranges stay with the item after the editor has gone on to b. The count is asserted first
    // because the next line reads index 0.
    ASSERT_EQ(remembered->count(), 1);
    EXPECT_EQ(remembered->objectAtIndex(0).toRange(), (Range {3, 0}));
}

// The same key acts by the current selection. From a bare caret it selects the text, {0, 1} for
// one character; with the whole text already selected it ends editing and selects the field
// itself.
TEST(FieldEditorKeys, SelectAllTwiceSelectsTheFieldAsAnObject)
{
    EditorFixture f;
    f.edit("b", FieldText, {0, 0});
    f.key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.editor->selectedRange(), (Range {0, 1}));
    EXPECT_EQ(f.editor->editingItem(), f["b"]);
    f.key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.editor->editingItem(), nullptr);
    ASSERT_EQ(f.controller->selectedObjects()->count(), 1);
    // The controller's selection holds a pointer dictionary, and its PointerField entry names the
    // field that was selected.
    const Ref<Dictionary> selected = f.controller->selectedObjects()->objectAtIndex(0).toDictionary();
    EXPECT_EQ(selected->stringForKey(PointerField), FieldText);
}

// The steps build on each other. Location 5 lies past the one-character text, so the caret stays
// at 0; {0, 9} is then cut to {0, 1}; the empty list must leave that {0, 1}, which differs from
// the starting caret, so a reset would show.
TEST(FieldEditorKeys, SelectionOperationsClipOrRefuseRangesPastTheText)
{
    EditorFixture f;
    f.edit("a", FieldText, {0, 0});
    f.editor->setSelectedRange({5, 0});
    EXPECT_EQ(f.editor->selectedRange(), (Range {0, 0})) << "refused";
    f.editor->setSelectedRangesWithoutScroll({{0, 9}});
    EXPECT_EQ(f.editor->selectedRange(), (Range {0, 1})) << "clipped";
    f.editor->setSelectedRanges({});
    EXPECT_EQ(f.editor->selectedRange(), (Range {0, 1})) << "an empty list changes nothing";
}

TEST(FieldEditorKeys, StartAndEndOfDocumentEditTheFirstAndLastItem)
{
    EditorFixture f;
    // Starting from the middle item makes both keys real moves, to c and then to a.
    f.edit("b", FieldText, {0, 0});
    f.key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(f.editor->editingItem(), f["c"]);
    f.key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(f.editor->editingItem(), f["a"]);
    EXPECT_FALSE(f.owner.pane.scrolledTo.empty());
}


TEST(FieldEditorKeys, PageDownAndUpEditTheItemAPageAway)
{
    EditorFixture f;
    // Thirty more items make the outline taller than the pane, so that a page down has a row to
    // land on.
    for (int i = 0; i < 30; ++i)
        f.child("i" + std::to_string(i));
    // The paging below goes by row positions, so the new items need their rows laid out first.
    f.relayout();
    // Rows of 20 points, a pane 200 high: a page is 180 points, nine rows.
    f.edit("a", FieldText, {0, 0});
    f.key(Qt::Key_PageDown);
    // From row 0 a page of nine rows leads to index 9, whose top is at 9 * 20 = 180 points, the
    // scroll position expected below.
    EXPECT_EQ(f.editor->editingItem(), f.controller->displayedItemsArray()[9]);
    // Calling back() on an empty container is undefined, hence the ASSERT.
    ASSERT_FALSE(f.owner.pane.scrolledTo.empty());
    EXPECT_DOUBLE_EQ(f.owner.pane.scrolledTo.back().y(), 180.0);
    f.key(Qt::Key_PageUp);
    EXPECT_EQ(f.editor->editingItem(), f["a"]);
    // Item i28 is fewer than nine rows from the end, so a full page down would overshoot.
    f.edit("i28", FieldText, {0, 0});
    f.key(Qt::Key_PageDown);
    EXPECT_EQ(f.editor->editingItem(), f.controller->displayedItemsArray().back()) << "no row there: the last";
}


// Typing makes "ax" of "a". The first Ctrl-Z is handled inside the editor and sends nothing; with
// no typing left to take back, the second passes on as the document's undo: action.
TEST(FieldEditorKeys, UndoKeyUndoesTypingFirstThenTheDocument)
{
    EditorFixture f;
    f.edit("a", FieldText, {1, 0});
    f.type("x");
    f.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.editor->textStorage()->string(), QStringLiteral("a"));
    EXPECT_TRUE(f.recorder.performed.isEmpty());
    f.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.recorder.performed, QStringList {QStringLiteral("undo:")});
}


// Comments shown inline under their items are stops of their own; a folded item shows its first
// line only, and the caret leaves it past that line.
TEST(FieldEditorKeys, InlineCommentsAndFoldedItems)
{
    const QString Comment = FieldComment;
    // Every case here expects an item to be edited, so the loop has no branch for an ended
    // session, and it leaves expectedAction unchecked.
    const KeyCase cases[] = {
        {"Down from a text enters its comment", "a", FieldText, 0, Qt::Key_Down, {}, "a", Comment, 0, {}},
        {"Up from the next item's text enters the comment", "b", FieldText, 0, Qt::Key_Up, {}, "a", Comment, 0, {}},
        {"Up from a comment edits its own text", "a", Comment, 0, Qt::Key_Up, {}, "a", FieldText, 0, {}},
        {"Down from a comment edits the next item's text", "a", Comment, 0, Qt::Key_Down, {}, "b", FieldText, 0, {}},
        {"Right at the end of a text stops at its comment", "a", FieldText, 1, Qt::Key_Right, {}, "a", Comment, 0, {}},
        {"Left at the start of a column stops at the comment", "a", Note, 0, Qt::Key_Left, {}, "a", Comment, 4, {}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditorFixture f;
        f.document->attributes()->setObject(1, QStringLiteral("comment.display_mode"));
        // Four characters, which is why Left from Note lands at caret 4. Only a gets a comment, so
        // Up from b finds one and Down from a's comment goes straight to b's text.
        f["a"]->setObjectDirectly(AttributedString::create(QStringLiteral("note"), EditorFixture::font()), KeyValue,
            FieldComment);
        f["a"]->setObjectDirectly(true, QStringLiteral("show"), FieldComment);
        f.edit(c.item, c.field, {c.caret, 0});
        ASSERT_EQ(f.editor->editingItem(), f[c.item]);
        EXPECT_FALSE(f.editor->isEditingInNotePane());
        f.key(c.key, c.modifiers);
        EXPECT_EQ(f.editor->editingItem(), f[c.expectedItem]);
        EXPECT_EQ(f.editor->editingField(), c.expectedField);
        EXPECT_EQ(f.editor->selectedRange(), (Range {c.expectedCaret, 0}));
    }
}

TEST(FieldEditorKeys, AFoldedItemIsLeftPastItsFirstLine)
{
    EditorFixture f;
    // Far wider than the field: several lines, of which a folded item shows the first.
    QString long_;
    for (int i = 0; i < 40; ++i)
        long_ += QStringLiteral("word ");
    f["a"]->setObjectDirectly(AttributedString::create(long_, EditorFixture::font()), KeyValue, FieldText);
    f["a"]->setObjectDirectly(true, QStringLiteral("fold"), FieldItem);
    f.edit("a", FieldText, {0, 0});
    // Where the line wraps depends on font and field width, so the count is asked of the editor
    // and not written down as a number.
    const qsizetype firstLine = f.editor->glyphCountOfFirstLine();
    ASSERT_GT(firstLine, 0);
    // Proves that the text wraps. On a single line the caret would stand at the very end, and
    // Right would leave the field without any folding.
    ASSERT_LT(firstLine, long_.size());
    f.editor->setSelectedRangeWithoutScroll({firstLine, 0});
    f.key(Qt::Key_Right);
    EXPECT_EQ(f.editor->editingField(), Note) << "beyond the first line: the next field";

    // One position before the end is still on the first line. More lines follow in the text, but
    // folded they are no stops for Down.
    f.edit("a", FieldText, {firstLine - 1, 0});
    f.key(Qt::Key_Down);
    EXPECT_EQ(f.editor->editingItem(), f["b"]) << "Down at the end of the first line leaves the item";
}

} // namespace
} // namespace ziv::test
