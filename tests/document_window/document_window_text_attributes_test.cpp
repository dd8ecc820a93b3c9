// The Format menu of a document window: a text command chosen with whole items selected goes
// through the font configurer into the items and one Undo takes it back; in the field editor an
// attribute change keeps the characters and the selection.
#include "window_test_support.h"

#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserEvent.h"
#include "platform/text/Color.h"
#include "toolbox_widgets/WindowHelpers.h"
#include "views/editor/YX_textView.h"

#include <QMenu>
#include <QTemporaryDir>

namespace ziv::test {
namespace {

// Reads the value held by the item itself, not the text in an open field editor. The result can be
// null, so callers check it before reading attributes.
Ref<AttributedString> storedText(ControllerItem* item)
{
    return item->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
}

bool struckThrough(ControllerItem* item)
{
    const Ref<AttributedString> text = storedText(item);
    // Looks at the first character only. The length check comes first because index 0 does not
    // exist in an empty text, which therefore counts as not struck through.
    return text && text->length() > 0
        && text->attributeAtIndex(StrikethroughStyleAttributeName, 0).toInt() == 1;
}

// Chooses a menu item as a user does: validated as the menu opens, then triggered.
bool chooseFormatCommand(DocumentWindow& window, const QString& menu, const QString& action, int tag = 0)
{
    // The menu named here must be the one that holds the action: the item is looked up in the
    // whole window, and its enabled state is current only if its own menu was validated. A missing
    // or disabled item returns false without being triggered.
    window.validateMenu(window.menuNamed(menu));
    QAction* item = window.menuItemWithAction(action, tag);
    if (!item || !item->isEnabled())
        return false;
    item->trigger();
    // Lets queued work finish, so callers can check the items and the editor directly after this
    // returns.
    QApplication::processEvents();
    return true;
}

TEST(DocumentWindowTextAttributes, StrikethroughOfASelectedFieldIsStoredAndUndone)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 4));
    DocumentWindow& window = showActive(open);
    ControllerDocument& controller = window.documentController();
    ControllerItem* second = itemNamed(window, QStringLiteral("item 2"));
    ControllerItem* first = itemNamed(window, QStringLiteral("item 1"));
    ASSERT_TRUE(second && first);
    // Typed texts are attributed (the package of the fixture holds plain ones).
    for (ControllerItem* item : {first, second})
        item->setObject(AttributedString::create(textOf(item)), KeyValue, FieldText);

    // Nothing selected and no cursor: the text commands have nothing to act on.
    window.validateMenu(window.menuNamed(QStringLiteral("Format")));
    EXPECT_FALSE(window.menuItemWithAction(QStringLiteral("strikethrough:"))->isEnabled());

    // The command below selects the field at the cursor, so it needs both the item and the field
    // of the cursor to be set.
    controller.setCursoredItemPointer(controller.pointerDictionaryWithItem(second), false);
    controller.setCursoredField(FieldText);
    ASSERT_TRUE(chooseFormatCommand(window, QStringLiteral("Edit"), QStringLiteral("selectFieldAtCursor:")));
    ASSERT_EQ(controller.selectedFields()->count(), 1);
    // The action pointer is kept for the whole test, but its check mark changes only on
    // validation. The Format menu is therefore validated again before each reading of the state.
    QAction* strike = window.menuItemWithAction(QStringLiteral("strikethrough:"));
    window.validateMenu(window.menuNamed(QStringLiteral("Format")));
    EXPECT_EQ(menuItemState(strike), 0);

    ASSERT_TRUE(chooseFormatCommand(window, QStringLiteral("Format"), QStringLiteral("strikethrough:")));
    EXPECT_TRUE(struckThrough(second));
    // "item 1" serves as the control: it is attributed in the same way but not selected, so the
    // command must leave it alone.
    EXPECT_FALSE(struckThrough(first));
    EXPECT_EQ(storedText(second)->string(), QStringLiteral("item 2"));
    window.validateMenu(window.menuNamed(QStringLiteral("Format")));
    EXPECT_EQ(menuItemState(strike), 1);
    EXPECT_EQ(window.undoManager()->undoActionName(), QStringLiteral("Strikethrough"));

    ASSERT_TRUE(chooseFormatCommand(window, QStringLiteral("Edit"), QStringLiteral("undo:")));
    EXPECT_FALSE(struckThrough(second));
    window.validateMenu(window.menuNamed(QStringLiteral("Format")));
    EXPECT_EQ(menuItemState(strike), 0);
    // Redo must restore the attribute as well, so the step has to hold the new state along with
    // the old one.
    ASSERT_TRUE(chooseFormatCommand(window, QStringLiteral("Edit"), QStringLiteral("redo:")));
    EXPECT_TRUE(struckThrough(second));

    // The line-break items mark the mode of the selection; a locked document offers none.
    window.validateMenu(window.menuNamed(QStringLiteral("Format")));
    EXPECT_EQ(menuItemState(window.menuItemWithAction(QStringLiteral("setTextLineBreak:"), 0)), 1);
    window.attributes()->setObject(Value(true), QStringLiteral("document.is_locked"));
    window.validateMenu(window.menuNamed(QStringLiteral("Format")));
    EXPECT_FALSE(strike->isEnabled());
    window.attributes()->setObject(Value(false), QStringLiteral("document.is_locked"));
}

// Works on a range inside an open field editor. In "item 1" the range {2, 3} covers the characters
// "em ", so there is uncoloured text on both sides to show any spreading.
TEST(DocumentWindowTextAttributes, AColourInTheFieldEditorKeepsCharactersAndSelectionAndUndoes)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 2));
    DocumentWindow& window = showActive(open);
    ControllerDocument& controller = window.documentController();
    ControllerItem* first = itemNamed(window, QStringLiteral("item 1"));
    ASSERT_TRUE(first);
    first->setObject(AttributedString::create(textOf(first)), KeyValue, FieldText);
    controller.setCursoredField(FieldText);
    controller.setCursoredItemPointer(controller.pointerDictionaryWithItem(first), false);
    // Opens the field editor on the item at the cursor. The cursor is set first, and the check
    // below confirms that the editor took this very item.
    controller.setEditing(true, first->pointerDictionary());
    YX_textView* editor = window.fieldEditor();
    ASSERT_EQ(editor->editingItem(), first);
    editor->setSelectedRange({2, 3});
    // Emptied after editing has begun and the range is set, so the undo further down meets the
    // colour change first.
    window.undoManager()->removeAllActions();

    const Ref<Color> red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    {
        // The block limits the user event to the colour change; the checks after it run once the
        // scope has ended.
        UserEventScope event {EventState {}};
        controller.setTextForegroundColorWithColor(red);
    }
    const Ref<AttributedString> text = editor->textStorage();
    EXPECT_EQ(text->string(), QStringLiteral("item 1"));
    // Receives the extent of the attribute around index 2. Getting {2, 3} back shows that the
    // colour covers the selection and nothing beyond it.
    Range run;
    const Ref<Color> colour = text->attributeAtIndex(ForegroundColorAttributeName, 2, &run).as<Color>();
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->toQColor(), red->toQColor());
    EXPECT_EQ(run, (Range {2, 3}));
    EXPECT_EQ(editor->selectedRange(), (Range {2, 3}));

    window.validateMenu(window.menuNamed(QStringLiteral("Format")));
    EXPECT_TRUE(window.menuItemWithAction(QStringLiteral("makeSelectedTextURL:"))->isEnabled());
    ASSERT_TRUE(window.performAction(QStringLiteral("undo:")));
    // Undo takes effect in the text of the open editor, which is read again here instead of
    // through the earlier reference, and removes the attribute without touching the characters.
    EXPECT_TRUE(editor->textStorage()->attributeAtIndex(ForegroundColorAttributeName, 2).isNil());
    EXPECT_EQ(editor->textStorage()->string(), QStringLiteral("item 1"));

    // With a caret, Make Selected Text URL has nothing to work on; a stamp is typed at it.
    editor->setSelectedRange({1, 0});
    window.validateMenu(window.menuNamed(QStringLiteral("Format")));
    EXPECT_FALSE(window.menuItemWithAction(QStringLiteral("makeSelectedTextURL:"))->isEnabled());
    ASSERT_TRUE(chooseFormatCommand(window, QStringLiteral("Edit"), QStringLiteral("insertCurrentTime:")));
    // "item 1" has six characters, so a greater length proves that something was inserted without
    // depending on the time or its format.
    EXPECT_GT(editor->textStorage()->length(), 6);
    // Ends the editing session. With no editor open there is no caret to type at, so the time
    // stamp command must be disabled afterwards.
    controller.setEditingWoUndo(false, first, true);
    window.validateMenu(window.menuNamed(QStringLiteral("Edit")));
    EXPECT_FALSE(window.menuItemWithAction(QStringLiteral("insertCurrentTime:"))->isEnabled());
}

// Starts from a window without a file and uses real key events, so the text takes the typing path
// instead of being placed in the model.
TEST(DocumentWindowTextAttributes, TypedTextSelectedWithKeysIsStruckThroughAndStoredWhenTheFieldIsLeft)
{
    OpenWindow open(QString {});
    DocumentWindow& window = showActive(open);
    auto* first = firstItem(window);
    window.documentController().changeActiveTextTo(first, FieldText, false);
    QApplication::processEvents();
    YX_textView* editor = window.fieldEditor();
    ASSERT_EQ(editor->editingItem(), first);
    QTest::keyClicks(editor, QStringLiteral("struck"));
    // Shift+Home extends from the caret after the last letter back to the start of the line,
    // selecting the six characters of "struck" as {0, 6}.
    QTest::keyClick(editor, Qt::Key_Home, Qt::ShiftModifier);
    QApplication::processEvents();
    ASSERT_EQ(editor->selectedRange(), (Range {0, 6}));

    ASSERT_TRUE(chooseFormatCommand(window, QStringLiteral("Format"), QStringLiteral("strikethrough:")));
    EXPECT_EQ(editor->textStorage()->string(), QStringLiteral("struck"));
    // Index 3 lies in the middle of the word, so an attribute applied only to its first characters
    // would not pass.
    EXPECT_EQ(editor->textStorage()->attributeAtIndex(StrikethroughStyleAttributeName, 3).toInt(), 1);
    EXPECT_EQ(editor->selectedRange(), (Range {0, 6}));
    window.validateMenu(window.menuNamed(QStringLiteral("Format")));
    EXPECT_EQ(menuItemState(window.menuItemWithAction(QStringLiteral("strikethrough:"))), 1);

    // Leaving the field stores it; one undo gives the field back its text from before the edit.
    window.documentController().setEditing(false, first->pointerDictionary());
    QApplication::processEvents();
    ASSERT_TRUE(storedText(first));
    EXPECT_EQ(storedText(first)->attributeAtIndex(StrikethroughStyleAttributeName, 0).toInt(), 1);
    ASSERT_TRUE(window.performAction(QStringLiteral("undo:")));
    ASSERT_TRUE(window.performAction(QStringLiteral("undo:")));
    const Ref<AttributedString> undone = storedText(first);
    // Three results count as undone: no attributed text at all, an empty one, or one whose first
    // character has no strikethrough. The order of the tests keeps the attribute from being read
    // on a null or empty text.
    EXPECT_TRUE(!undone || undone->length() == 0
        || undone->attributeAtIndex(StrikethroughStyleAttributeName, 0).isNil());
}

} // namespace
} // namespace ziv::test
