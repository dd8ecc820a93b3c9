// The bars of a document window, driven through their buttons.
#include "panes_test_support.h"

#include "model/ModelKeys.h"
#include "platform/values/Array.h"
#include "panes/FontToolbar.h"
#include "panes/ItemPalette.h"
#include "panes/OrganizePalette.h"
#include "panes/StatusBar.h"
#include "panes/ViewPalette.h"
#include "panes/WindowBars.h"
#include "platform/services/UndoManager.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "toolbox/NotificationBus.h"

#include <QButtonGroup>
#include <QLabel>
#include <QTextCursor>

namespace ziv::test {
namespace {

// A click on a shown, enabled button of a bar; the command it sends runs at once.
void pressButton(QToolButton* button)
{
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
}

void clickButton(QToolButton* button)
{
    pressButton(button);
    runDeferredPasses();
}

TEST(ItemBar, TheCheckButtonChecksTheSelectedItemAndTurnsToUncheck)
{
    BarsWindow w(3, showing({"window.show_item_bar"}), &WindowBars::shared());
    auto* bar = barOf<ItemPalette>(w.window(), WindowBar::Item);
    ASSERT_NE(bar, nullptr);
    ControllerItem* second = itemNamed(w.window(), QStringLiteral("item 1"));
    second->setHasCheckbox(true);
    clickIntoText(w.window(), second);
    w.controller().selectItemAtCursor();
    w.window().validatePanelButtons();
    ASSERT_TRUE(settleBars(w.window(), bar));
    QToolButton* checked = bar->control(QStringLiteral("BTN_checked"));
    EXPECT_EQ(checked->toolTip(), QStringLiteral("Check"));
    pressButton(checked);
    ASSERT_TRUE(settleBars(w.window(), bar));
    EXPECT_TRUE(second->objectForKey(KeyCheck, FieldItem).toBool());
    EXPECT_FALSE(itemNamed(w.window(), QStringLiteral("item 0"))->objectForKey(KeyCheck, FieldItem).toBool());
    EXPECT_EQ(checked->toolTip(), QStringLiteral("Uncheck"));
    // And back.
    pressButton(checked);
    ASSERT_TRUE(settleBars(w.window(), bar));
    EXPECT_FALSE(second->objectForKey(KeyCheck, FieldItem).toBool());

    // Lock, the same way; a locked item offers to unlock.
    QToolButton* lock = bar->control(QStringLiteral("BTN_lock"));
    pressButton(lock);
    ASSERT_TRUE(settleBars(w.window(), bar));
    EXPECT_EQ(w.controller().lockState(), 1);
    EXPECT_EQ(lock->toolTip(), QStringLiteral("Unlock"));
}

TEST(ItemBar, ModifierIndicatorsAndTheBoxStyleThatIsNotApplied)
{
    struct Case {
        Qt::KeyboardModifiers keys;
        const char* box;
        const char* items;
    };
    const Case cases[] = {
        {Qt::AltModifier, "target_box_family", "target_family"},
        {Qt::ShiftModifier, "target_box_descendants", "target_descendants"},
        {Qt::ControlModifier, "target_box_self", "target_self"},
        {Qt::NoModifier, "target_box_self", "target_children"},
        {Qt::ShiftModifier | Qt::AltModifier, "target_box_self", "target_children"},
        {Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier, "target_box_self", "target_children"},
    };
    for (const Case& c : cases) {
        const auto [box, items] = ItemPalette::indicatorImages(c.keys);
        EXPECT_EQ(box, QString::fromLatin1(c.box));
        EXPECT_EQ(items, QString::fromLatin1(c.items));
    }

    BarsWindow w(2, showing({"window.show_item_bar"}), &WindowBars::shared());
    auto* bar = barOf<ItemPalette>(w.window(), WindowBar::Item);
    ASSERT_NE(bar, nullptr);
    // The initial style is a one-point solid black frame.
    const Ref<Dictionary> style = bar->lastBoxStyle()->dictionaryForKey(QStringLiteral("style"));
    ASSERT_TRUE(style);
    EXPECT_EQ(style->dictionaryForKey(QStringLiteral("top"))->stringForKey(QStringLiteral("style")), QStringLiteral("solid"));
    // A style whose "style" is empty changes nothing and is not an undo step.
    Ref<Dictionary> empty = Dictionary::create();
    empty->setObject(Value(Dictionary::create()), QStringLiteral("style"));
    clickIntoText(w.window(), itemNamed(w.window(), QStringLiteral("item 0")));
    const bool couldUndo = w.window().undoManager()->canUndo();
    bar->changeBoxStyleWithMenu(empty);
    EXPECT_EQ(w.window().undoManager()->canUndo(), couldUndo);
}

TEST(Bars, ABurstOfNotificationsGivesOneRefreshBehindTheMask)
{
    BarsWindow w(2, showing({"window.show_organize_bar", "window.show_view_bar"}), &WindowBars::shared());
    auto* organize = barOf<OrganizePalette>(w.window(), WindowBar::Organize);
    ASSERT_NE(organize, nullptr);
    runDeferredPasses();
    const int before = organize->refreshCount();
    const Value document = w.window().outlinerDocument().notificationObject();
    for (int i = 0; i < 10; ++i)
        postNotificationNameOnMainThread(ZiVValidatePanelButtonsForSelectedItemsNotification, document);
    EXPECT_TRUE(organize->maskView()->isVisible());
    EXPECT_TRUE(organize->isRefreshPending());
    runDeferredPasses();
    EXPECT_EQ(organize->refreshCount(), before + 1);
    EXPECT_FALSE(organize->maskView()->isVisible());

    // Another document's notifications are not this bar's.
    postNotificationNameOnMainThread(ZiVValidatePanelButtonsForSelectedItemsNotification, Value::pointer(&before));
    EXPECT_FALSE(organize->isRefreshPending());

    // A bar whose attribute is off ignores them and shows no mask.
    w.window().attributes()->setObject(Value(false), QStringLiteral("window.show_organize_bar"));
    postNotificationNameOnMainThread(ZiVValidatePanelButtonsForSelectedItemsNotification, document);
    EXPECT_FALSE(organize->maskView()->isVisible());
    EXPECT_FALSE(organize->isRefreshPending());

    // Option held turns the unclone button into Unclone All while the bar is shown.
    w.window().attributes()->setObject(Value(true), QStringLiteral("window.show_organize_bar"));
    organize->flagsChangedWithModifiers(Qt::AltModifier);
    EXPECT_EQ(organize->control(QStringLiteral("BTN_unclone"))->toolTip(), QStringLiteral("Unclone All"));
    organize->flagsChangedWithModifiers(Qt::NoModifier);
    EXPECT_EQ(organize->control(QStringLiteral("BTN_unclone"))->toolTip(), QStringLiteral("Unclone"));

    // The view bar: nothing expanded offers to expand.
    auto* view = barOf<ViewPalette>(w.window(), WindowBar::View);
    ASSERT_NE(view, nullptr);
    clickIntoText(w.window(), itemNamed(w.window(), QStringLiteral("item 0")));
    w.window().validatePanelButtons();
    runDeferredPasses();
    EXPECT_EQ(view->control(QStringLiteral("BTN_expansion"))->toolTip(), QStringLiteral("Expand"));
}

TEST(OrganizeBar, AButtonRunsItsStructureCommand)
{
    BarsWindow w(3, showing({"window.show_organize_bar"}), &WindowBars::shared());
    auto* organize = barOf<OrganizePalette>(w.window(), WindowBar::Organize);
    ASSERT_NE(organize, nullptr);
    ControllerItem* second = itemNamed(w.window(), QStringLiteral("item 1"));
    clickIntoText(w.window(), second);
    w.window().validatePanelButtons();
    ASSERT_TRUE(settleBars(w.window(), organize));
    // The first item cannot move up; the second moves right under it.
    EXPECT_TRUE(organize->control(QStringLiteral("BTN_move_right"))->isEnabled());
    pressButton(organize->control(QStringLiteral("BTN_move_right")));
    ASSERT_TRUE(settleBars(w.window(), organize));
    EXPECT_EQ(second->indentLevel(), 2);
    EXPECT_EQ(second->parent(), itemNamed(w.window(), QStringLiteral("item 0")));
}

TEST(FontBar, BoldMakesTheSelectedTextBold)
{
    BarsWindow w(2, showing({"window.show_format_bar"}), &WindowBars::shared());
    auto* bar = barOf<FontToolbar>(w.window(), WindowBar::Format);
    ASSERT_NE(bar, nullptr);
    // Without a text view at work every formatting control is disabled.
    runDeferredPasses();
    bar->validatePanelButtonsForSelectedItems();
    runDeferredPasses();
    EXPECT_FALSE(bar->control(QStringLiteral("BTN_bold"))->isEnabled());

    ControllerItem* first = itemNamed(w.window(), QStringLiteral("item 0"));
    clickIntoText(w.window(), first);
    YX_textView* editor = w.window().fieldEditor();
    ASSERT_EQ(editor->editingItem(), first);
    QTextCursor cursor = editor->textCursor();
    cursor.select(QTextCursor::Document);
    editor->setTextCursor(cursor);
    bar->validatePanelButtonsForSelectedItems();
    runDeferredPasses();
    QToolButton* bold = bar->control(QStringLiteral("BTN_bold"));
    EXPECT_FALSE(bold->isChecked());
    clickButton(bold);
    const Ref<AttributedString> text = editor->textStorage();
    ASSERT_TRUE(text && text->length() > 0);
    const Ref<Font> font = text->attributeAtIndex(FontAttributeName, 1).as<Font>();
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->isBold());
    // One undo step, undone and redone.
    w.window().undoManager()->undo();
    EXPECT_FALSE(editor->textStorage()->attributeAtIndex(FontAttributeName, 1).as<Font>()->isBold());
    w.window().undoManager()->redo();
    EXPECT_TRUE(editor->textStorage()->attributeAtIndex(FontAttributeName, 1).as<Font>()->isBold());
    // The button shows the state of the selection, and a second click takes bold away.
    bar->validatePanelButtonsForSelectedItems();
    runDeferredPasses();
    EXPECT_TRUE(bold->isChecked());
    clickButton(bold);
    EXPECT_FALSE(editor->textStorage()->attributeAtIndex(FontAttributeName, 1).as<Font>()->isBold());
    // Bigger: one point up.
    const double size = editor->textStorage()->attributeAtIndex(FontAttributeName, 1).as<Font>()->pointSize();
    clickButton(bar->control(QStringLiteral("BTN_large_font")));
    EXPECT_DOUBLE_EQ(editor->textStorage()->attributeAtIndex(FontAttributeName, 1).as<Font>()->pointSize(), size + 1);
    // A size entry that does not read as a positive number changes nothing.
    bar->changeTextSizeFromList(QStringLiteral("big"));
    EXPECT_DOUBLE_EQ(editor->textStorage()->attributeAtIndex(FontAttributeName, 1).as<Font>()->pointSize(), size + 1);
    // The alignment matrix: centred, and the refresh shows it.
    clickButton(static_cast<QToolButton*>(bar->alignment()->button(1)));
    const Ref<ParagraphStyle> paragraph
        = editor->textStorage()->attributeAtIndex(ParagraphStyleAttributeName, 1).as<ParagraphStyle>();
    ASSERT_TRUE(paragraph);
    EXPECT_EQ(paragraph->alignment(), TextAlignment::Center);
    bar->validatePanelButtonsForSelectedItems();
    runDeferredPasses();
    EXPECT_EQ(bar->alignment()->checkedId(), 1);
    // Undo puts the text back as it was before the alignment.
    w.window().undoManager()->undo();
    const Ref<ParagraphStyle> undone
        = editor->textStorage()->attributeAtIndex(ParagraphStyleAttributeName, 1).as<ParagraphStyle>();
    EXPECT_TRUE(!undone || undone->alignment() != TextAlignment::Center);
}

// Lets the status bar's deferred passes come and go, however long a busy machine takes: each
// change requests the window's validation and the bar's passes again, which run a delay later,
// so no fixed wait is long enough for a slow build (the bar then still showed the item before).
void settleStatusBar(DocumentWindow& window, StatusBar* status)
{
    runDeferredPasses();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !window.windowValidation().hasPendingPass() && !status->isUpdatePending(); }, 60000));
}

TEST(StatusBarInWindow, AClickShowsTheItemsFiguresAndASelectionTheirSum)
{
    BarsWindow w(3, showing({"window.show_statusbar"}), &WindowBars::shared());
    StatusBar* status = WindowBars::statusBarOf(w.window().statusBarView()->findChild<QWidget*>(QStringLiteral("StatusBar")));
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(status->view()->isVisible());
    ControllerItem* second = itemNamed(w.window(), QStringLiteral("item 1"));
    clickIntoText(w.window(), second);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    settleStatusBar(w.window(), status);
    // Editing: the live length, the level, the dates of the item.
    EXPECT_EQ(status->field(QStringLiteral("TEXT_status_char"))->text(), QStringLiteral("6"));
    EXPECT_EQ(status->field(QStringLiteral("TEXT_status_level"))->text(), QStringLiteral("1"));
    EXPECT_EQ(status->field(QStringLiteral("TEXT_status_clone"))->text(), QStringLiteral("0"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
    settleStatusBar(w.window(), status);
    EXPECT_EQ(status->field(QStringLiteral("TEXT_status_char"))->text(), QStringLiteral("8"));
    // The character at the caret: none at the end of the text.
    EXPECT_EQ(status->field(QStringLiteral("TEXT_status_unicode"))->text(), QString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    status->updateFontInfoOnStatusbar();
    settleStatusBar(w.window(), status);
    EXPECT_EQ(status->field(QStringLiteral("TEXT_status_unicode"))->text(), QStringLiteral("0062"));
    EXPECT_TRUE(status->field(QStringLiteral("TEXT_status_font_name"))->text().startsWith(QLatin1Char('(')));

    // Two items selected, nothing edited: their figures added up, no details of one item.
    ControllerItem* first = itemNamed(w.window(), QStringLiteral("item 0"));
    ControllerItem* third = itemNamed(w.window(), QStringLiteral("item 2"));
    w.window().setEditingWoUndo(false, second, false);
    // Texts written as the field editor writes them, which counts their characters and words.
    for (ControllerItem* item : {first, third})
        item->setString(AttributedString::create(textOf(item)), FieldText);
    w.controller().updateStatisticsForChangedItems({first, third});
    Ref<Array> selection = Array::create();
    selection->addObject(Value(first->pointerDictionary()));
    selection->addObject(Value(third->pointerDictionary()));
    w.controller().setSelectedObjectsWithUndo(selection);
    w.controller().setCursoredItemPointer(nullptr, false);
    status->updateItemsStatistics();
    settleStatusBar(w.window(), status);
    EXPECT_EQ(w.controller().selectedItemsIncludingItemAtCursor().size(), 2u);
    EXPECT_EQ(status->field(QStringLiteral("TEXT_status_char"))->text(), QStringLiteral("12"));
    EXPECT_EQ(status->field(QStringLiteral("TEXT_status_word"))->text(), QStringLiteral("4"));
    EXPECT_EQ(status->field(QStringLiteral("TEXT_status_level"))->text(), QStringLiteral("1"));
    EXPECT_EQ(status->field(QStringLiteral("TEXT_status_created"))->text(), QString());
    EXPECT_EQ(status->field(QStringLiteral("TEXT_status_clone"))->text(), QString());
}

TEST(StatusBarInWindow, ShownAgainItShowsTheItemEditedMeanwhile)
{
    BarsWindow w(3, showing({"window.show_statusbar"}), &WindowBars::shared());
    StatusBar* status = WindowBars::statusBarOf(w.window().statusBarView()->findChild<QWidget*>(QStringLiteral("StatusBar")));
    ASSERT_NE(status, nullptr);
    clickIntoText(w.window(), itemNamed(w.window(), QStringLiteral("item 1")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    settleStatusBar(w.window(), status);
    ASSERT_EQ(status->field(QStringLiteral("TEXT_status_char"))->text(), QStringLiteral("6"));
    ASSERT_EQ(status->field(QStringLiteral("TEXT_status_unicode"))->text(), QStringLiteral("0031"));

    // Hidden from the Window menu, another item edited, shown again.
    chooseFromMenu(w.window(), QStringLiteral("toggleStatusbarStatus:"));
    ASSERT_FALSE(status->view()->isVisible());
    clickIntoText(w.window(), itemNamed(w.window(), QStringLiteral("item 2")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    settleStatusBar(w.window(), status);
    chooseFromMenu(w.window(), QStringLiteral("toggleStatusbarStatus:"));
    ASSERT_TRUE(status->view()->isVisible());
    settleStatusBar(w.window(), status);
    EXPECT_EQ(status->field(QStringLiteral("TEXT_status_char"))->text(), QStringLiteral("9"));
    EXPECT_EQ(status->field(QStringLiteral("TEXT_status_unicode"))->text(), QStringLiteral("0063"));
}

} // namespace
} // namespace ziv::test
