// The Gather, Swap Fields and sort configurator sheets as a user reaches them: the menu item,
// the sheet filled with the mouse, OK or Cancel, and the outline afterwards.
#include "window_test_support.h"

#include "document_window/WindowSheets.h"
#include "model/ModelKeys.h"
#include "platform/services/UndoManager.h"
#include "platform/text/AttributedString.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace ziv::test {
namespace {

// Follows the first child and then the lower() links, so the texts come in sibling order. A null
// parent gives an empty list, which makes a comparison fail instead of crashing.
QStringList childrenTexts(OutlineItem* parent)
{
    QStringList texts;
    for (OutlineItem* child = parent ? parent->child() : nullptr; child; child = child->lower())
        texts.append(plain(child, FieldText));
    return texts;
}

// Chooses the menu item as a user does: the menu validates, the item must be enabled, and the
// sheet it opens is answered by `answer` once the sheet runs.
template<class Sheet>
void chooseAndAnswer(DocumentWindow& window, const char* action, int tag, std::function<void(Sheet&)> answer)
{
    // Action and tag together identify the item: "swapTwoFields:" exists with tag 0 and with tag
    // 1, and the two act on different sets of items.
    QAction* item = window.menuItemWithAction(QString::fromLatin1(action), tag);
    ASSERT_TRUE(item) << action;
    // The enabled state is brought up to date by validating the menu that owns the item; without
    // this call the next check would read the state left by an earlier validation.
    window.validateMenu(qobject_cast<QMenu*>(item->parent()));
    ASSERT_TRUE(item->isEnabled()) << action;
    bool answered = false;
    // The zero timer must be started before trigger(), which returns only after the sheet has
    // closed. The callback then runs while the sheet is up, and its references to `answered` and
    // `answer` are still valid.
    QTimer::singleShot(0, &window, [&] {
        auto* sheet = dynamic_cast<Sheet*>(window.windowSheet());
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->parentWidget(), &window);
        // Set before the script runs, so it records that the right sheet appeared even when a
        // check inside the script returns early.
        answered = true;
        answer(*sheet);
    });
    item->trigger();
    EXPECT_TRUE(answered) << action;
    // The window must have let go of the sheet by now, since a window that still has one disables
    // the other sheet commands.
    EXPECT_FALSE(window.windowSheet());
}

// Puts the cursor on one item without a field and replaces the selection by the named items. An
// empty list clears the selection. The names must exist, because the looked-up items are used
// without a null check.
void sheetCursorAndSelection(DocumentWindow& window, const QString& cursor, const QStringList& selected)
{
    ControllerDocument& c = window.documentController();
    c.setCursoredItemPointer(itemNamed(window, cursor)->pointerDictionary(), false);
    c.setCursoredField(QString());
    Ref<Array> selection = Array::create();
    // Each selected pointer carries ColumnSerialNumber as its field, unlike the cursor, whose
    // field is emptied above.
    for (const QString& name : selected)
        selection->addObject(itemNamed(window, name)->pointerDictionaryWithField(ColumnSerialNumber));
    // This setter works with undo, so a test that later expects an empty undo stack has to clear
    // the stack after calling this helper.
    c.setSelectedObjectsWithUndo(selection);
}

// Holds an opened six-item package, "item 0" to "item 5", for the length of a test. Items are
// looked up afresh by name on each use instead of being stored.
struct SheetWindow {
    SheetWindow()
        : open(writePackage(dir.path(), 6))
    {
        EXPECT_TRUE(open.opened);
        showActive(open);
        // Clears what opening and showing may have recorded, so that undo checks see the steps of
        // the test itself.
        window().undoManager()->removeAllActions();
    }
    DocumentWindow& window() { return *open.window; }
    OutlineItem* top() { return window().outlinerDocument().document().outline().topItem(); }
    // Finds an item by its current text. After a command changes the texts, the item has to be
    // asked for under its new one.
    ControllerItem* operator[](const char* name) { return itemNamed(window(), QString::fromLatin1(name)); }

    // The order of these two members matters: the folder is created before the package is written
    // into it, and it is removed only after the window has been destroyed.
    QTemporaryDir dir;
    OpenWindow open;
};

// Opens the sheet twice. The first run changes both matrices and cancels, the second finds those
// choices still set, puts the originals back and confirms.
TEST(WindowSheets, GatherMovesTheSelectionIntoTheItemAtTheCursorAndCancelChangesNothing)
{
    SheetWindow t;
    const QStringList before = childrenTexts(t.top());
    sheetCursorAndSelection(t.window(), QStringLiteral("item 0"), {QStringLiteral("item 2"), QStringLiteral("item 4")});
    // The selection made just above goes through an undo-aware setter, so the stack is emptied
    // again; otherwise canUndo() after Cancel could be true without any gathering.
    t.window().undoManager()->removeAllActions();
    // Cancel, with other cells chosen: nothing moves, but the matrices keep the choice.
    chooseAndAnswer<GatherSheet>(t.window(), "gatherSelectedItems:", 0, [](GatherSheet& sheet) {
        EXPECT_EQ(sheet.mode(), 1); // move
        EXPECT_EQ(sheet.destination(), 1); // into
        // The numbers passed to button() are button group ids, the same values that mode() and
        // destination() report, not positions in the layout.
        sheet.modeMatrix()->button(2)->click();
        sheet.destinationMatrix()->button(3)->click();
        sheet.cancelButton()->click();
    });
    EXPECT_EQ(childrenTexts(t.top()), before);
    EXPECT_FALSE(t.window().undoManager()->canUndo());

    chooseAndAnswer<GatherSheet>(t.window(), "gatherSelectedItems:", 0, [](GatherSheet& sheet) {
        // These are the ids clicked before Cancel, so the sheet carries its choices over from one
        // opening to the next. That is why the script sets move and into explicitly before OK.
        EXPECT_EQ(sheet.mode(), 2);
        EXPECT_EQ(sheet.destination(), 3);
        sheet.modeMatrix()->button(1)->click();
        sheet.destinationMatrix()->button(1)->click();
        sheet.okButton()->click();
    });
    // The gathered items keep their relative order under "item 0", and the top level is left with
    // items 0, 1, 3 and 5.
    EXPECT_EQ(childrenTexts(t["item 0"]), (QStringList {QStringLiteral("item 2"), QStringLiteral("item 4")}));
    EXPECT_EQ(childrenTexts(t.top()),
        (QStringList {QStringLiteral("item 0"), QStringLiteral("item 1"), QStringLiteral("item 3"),
            QStringLiteral("item 5")}));
    EXPECT_EQ(t.window().undoManager()->undoActionName(), QStringLiteral("Gather..."));
    // One undo must bring back both moved items, so the whole gathering has to be a single undo
    // step.
    t.window().undoManager()->undo();
    EXPECT_EQ(childrenTexts(t.top()), before);
}

// Copying leaves the source where it was: six top-level items become seven, with "item 4" standing
// both before "item 1" and in its old place.
TEST(WindowSheets, GatherCopiesBeforeTheItemAtTheCursor)
{
    SheetWindow t;
    sheetCursorAndSelection(t.window(), QStringLiteral("item 1"), {QStringLiteral("item 4")});
    chooseAndAnswer<GatherSheet>(t.window(), "gatherSelectedItems:", 0, [](GatherSheet& sheet) {
        // Mode id 0 is copy and destination id 3 is before. Both are clicked because the sheet may
        // still hold choices from an earlier opening.
        sheet.modeMatrix()->button(0)->click();
        sheet.destinationMatrix()->button(3)->click();
        sheet.okButton()->click();
    });
    EXPECT_EQ(childrenTexts(t.top()),
        (QStringList {QStringLiteral("item 0"), QStringLiteral("item 4"), QStringLiteral("item 1"),
            QStringLiteral("item 2"), QStringLiteral("item 3"), QStringLiteral("item 4"), QStringLiteral("item 5")}));
}

// Only items 0 and 1 receive a comment, so one run covers both the items that are exchanged and
// those that are skipped for an empty value. The selection is empty, yet both commented items
// change, so tag 0 does not depend on a selection.
TEST(WindowSheets, SwapFieldsExchangesTextAndCommentLeavingEmptyValuesAlone)
{
    SheetWindow t;
    t["item 0"]->setObject(Value(QStringLiteral("note 0")), KeyValue, FieldComment);
    t["item 1"]->setObject(Value(QStringLiteral("note 1")), KeyValue, FieldComment);
    sheetCursorAndSelection(t.window(), QStringLiteral("item 0"), {});
    // Cancel after choosing: nothing changes.
    chooseAndAnswer<SwapFieldsSheet>(t.window(), "swapTwoFields:", 0, [](SwapFieldsSheet& sheet) {
        // The two popups start on different fields, index 0 for the text and 1 for the comment, so
        // OK is usable without touching them.
        EXPECT_EQ(sheet.firstField()->currentIndex(), 0);
        EXPECT_EQ(sheet.secondField()->currentIndex(), 1);
        sheet.actionPopUp()->setCurrentIndex(2);
        sheet.cancelButton()->click();
    });
    EXPECT_EQ(plain(t["item 0"], FieldText), QStringLiteral("item 0"));
    EXPECT_EQ(plain(t["item 0"], FieldComment), QStringLiteral("note 0"));

    // The script walks the sheet through an invalid and a valid pair of fields before confirming,
    // which shows that OK follows each change of the popup and not just the state at opening.
    chooseAndAnswer<SwapFieldsSheet>(t.window(), "swapTwoFields:", 0, [](SwapFieldsSheet& sheet) {
        ASSERT_GE(sheet.firstField()->count(), 2);
        EXPECT_TRUE(sheet.okButton()->isEnabled());
        // The same field twice cannot be swapped.
        sheet.secondField()->setCurrentIndex(0);
        EXPECT_FALSE(sheet.okButton()->isEnabled());
        sheet.secondField()->setCurrentIndex(1);
        EXPECT_TRUE(sheet.okButton()->isEnabled());
        // Index 0 is the exchange. It is chosen explicitly because the cancelled run had moved
        // this popup to index 2.
        sheet.actionPopUp()->setCurrentIndex(0);
        sheet.dontSwapEmpty()->setChecked(true);
        sheet.okButton()->click();
    });
    // The item is looked up as "note 0" because its text now is the former comment; its comment
    // holds the former text "item 0".
    EXPECT_EQ(plain(t["note 0"], FieldComment), QStringLiteral("item 0"));
    EXPECT_EQ(plain(t["note 1"], FieldComment), QStringLiteral("item 1"));
    // Without a comment the item is skipped.
    EXPECT_EQ(plain(t["item 2"], FieldText), QStringLiteral("item 2"));
    EXPECT_TRUE(plain(t["item 2"], FieldComment).isEmpty());
    EXPECT_EQ(t.window().undoManager()->undoActionName(), QStringLiteral("Move Fields"));
    t.window().undoManager()->undo();
    // The lookup by "item 0" itself depends on the undo, since that text had moved into the
    // comment.
    EXPECT_EQ(plain(t["item 0"], FieldComment), QStringLiteral("note 0"));
}

// Tag 1 limits the command to the selection. "item 3" ends with the same string in both fields,
// while the unselected "item 2" keeps an empty comment.
TEST(WindowSheets, SwapFieldsOfTheSelectionCopiesIntoTheSecondFieldOfTheSelectedItemsOnly)
{
    SheetWindow t;
    sheetCursorAndSelection(t.window(), QStringLiteral("item 3"), {QStringLiteral("item 3")});
    chooseAndAnswer<SwapFieldsSheet>(t.window(), "swapTwoFields:", 1, [](SwapFieldsSheet& sheet) {
        sheet.actionPopUp()->setCurrentIndex(1); // copy
        sheet.okButton()->click();
    });
    EXPECT_EQ(plain(t["item 3"], FieldText), QStringLiteral("item 3"));
    EXPECT_EQ(plain(t["item 3"], FieldComment), QStringLiteral("item 3"));
    EXPECT_TRUE(plain(t["item 2"], FieldComment).isEmpty());
}

// The cursor is set by hand with a field here, because the sheet takes its first offer from the
// cursor's field; the shared cursor helper would leave that field empty.
TEST(WindowSheets, SortWithOptionsSortsTheSiblingsByTheChosenRuleAndCancelChangesNothing)
{
    SheetWindow t;
    ControllerDocument& c = t.window().documentController();
    c.setCursoredItemPointer(t["item 3"]->pointerDictionary(), false);
    c.setCursoredField(FieldText);
    const QStringList before = childrenTexts(t.top());
    chooseAndAnswer<SortConfiguratorSheet>(t.window(), "sortItemsWithOptions:", 0, [](SortConfiguratorSheet& sheet) {
        sheet.orderPopUp()->setCurrentIndex(1);
        sheet.cancelButton()->click();
    });
    EXPECT_EQ(childrenTexts(t.top()), before);

    chooseAndAnswer<SortConfiguratorSheet>(t.window(), "sortItemsWithOptions:", 0, [](SortConfiguratorSheet& sheet) {
        // The field at the cursor is offered first; the item's states are compared otherwise.
        EXPECT_EQ(sheet.fieldPopUp()->currentIndex(), 1);
        EXPECT_EQ(sheet.optionPopUp()->count(), 2);
        // Going to entry 0 and back shows that the options are rebuilt for each field: two for the
        // text, five for entry 0, then two again, without leftovers.
        sheet.fieldPopUp()->setCurrentIndex(0);
        EXPECT_EQ(sheet.optionPopUp()->count(), 5);
        sheet.fieldPopUp()->setCurrentIndex(1);
        EXPECT_EQ(sheet.optionPopUp()->count(), 2);
        sheet.orderPopUp()->setCurrentIndex(1);
        sheet.okButton()->click();
    });
    // The items start in ascending order, 0 to 5, so sorting them in descending order must give
    // exactly the reversed list.
    QStringList descending = before;
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(childrenTexts(t.top()), descending);
    EXPECT_EQ(t.window().undoManager()->undoActionName(), QStringLiteral("Sort"));
    t.window().undoManager()->undo();
    EXPECT_EQ(childrenTexts(t.top()), before);
}

// The same commands are asked about in three states: idle, with a sheet open, and with the
// document locked. Cursor and selection stay the same, so a disabled item is due to the sheet or
// the lock.
TEST(WindowSheets, OneSheetAtATimeAndNoneWhileTheDocumentIsLocked)
{
    SheetWindow t;
    sheetCursorAndSelection(t.window(), QStringLiteral("item 0"), {QStringLiteral("item 2")});
    // Validates on each call, since the enabled state of an action changes only when its menu is
    // validated.
    auto enabled = [&](const char* action, int tag) {
        QAction* item = t.window().menuItemWithAction(QString::fromLatin1(action), tag);
        t.window().validateMenu(qobject_cast<QMenu*>(item->parent()));
        return item->isEnabled();
    };
    EXPECT_TRUE(enabled("swapTwoFields:", 0));
    EXPECT_TRUE(enabled("swapTwoFields:", 1));
    EXPECT_TRUE(enabled("sortItemsWithOptions:", 0));
    // The checks run inside the sheet's own answer, the only moment at which the window has a
    // sheet. The closing click is needed for the trigger to return.
    chooseAndAnswer<SwapFieldsSheet>(t.window(), "swapTwoFields:", 0, [&](SwapFieldsSheet& sheet) {
        EXPECT_FALSE(enabled("gatherSelectedItems:", 0));
        EXPECT_FALSE(enabled("sortItemsWithOptions:", 0));
        sheet.cancelButton()->click();
    });
    // The lock is written straight into the window's attributes, so the next validation has to
    // read it from there.
    t.window().attributes()->setObject(Value(true), QStringLiteral("document.is_locked"));
    EXPECT_FALSE(enabled("swapTwoFields:", 0));
    EXPECT_FALSE(enabled("sortItemsWithOptions:", 0));
    EXPECT_FALSE(enabled("gatherSelectedItems:", 0));
}

} // namespace
} // namespace ziv::test
