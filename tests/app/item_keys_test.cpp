// The item keys of the built-in editor bindings as a user reaches them: the application's event
// filter with the shortcut manager installed, a row selected by a click on its handle, then a key.
#include "../document_window/context_menu_support.h"

#include "app/Application.h"
#include "app/ShortcutManager.h"
#include "platform/services/UserDefaults.h"
#include "views/editor/YX_textView.h"

namespace ziv::test {
namespace {

class ItemKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("test.defaults")));
        shortcuts = std::make_unique<ShortcutManager>(defaults.get());
        shortcuts->createDefaultMenuDictionary();
        application = std::make_unique<Application>(shortcuts.get());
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
        application.reset();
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
    void clickHandleOf(const QString& name)
    {
        ControllerItem* item = itemNamed(window(), name);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(firstPaneOf(window()), Qt::LeftButton, {}, itemHandlePoint(window(), item));
        QApplication::processEvents();
    }

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ShortcutManager> shortcuts;
    std::unique_ptr<Application> application;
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

} // namespace
} // namespace ziv::test
