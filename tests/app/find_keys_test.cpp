// The find commands' keys in a window the shell opened: Ctrl+F opens the find panel, Ctrl+G and
// Ctrl+Shift+G find the next and the previous match in the window.
#include "../document_window/window_test_support.h"

#include "app/ApplicationDefaults.h"
#include "app/ApplicationDelegate.h"
#include "app/ZivDocumentController.h"
#include "filters/FindPanel.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/UserDefaults.h"
#include "toolbox_widgets/WindowHelpers.h"
#include "views/editor/YX_textView.h"

#include <QLineEdit>
#include <QTemporaryDir>

namespace ziv::test {
namespace {

TEST(FindKeys, ControlFOpensThePanelAndControlGFindsForwardAndBackward)
{
    QTemporaryDir home;
    UserDefaults defaults(home.filePath(QStringLiteral("test.defaults")));
    ApplicationDefaults applicationDefaults(defaults);
    ZivDocumentController controller(defaults);
    ApplicationDelegate delegate(applicationDefaults, controller);
    DocumentWindow* window = controller.openUntitledDocumentAndDisplay(true);
    ASSERT_NE(window, nullptr);
    static WidgetFocusChain chain;
    chain.install();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    // Two items saying "fig", the first edited at its start.
    Outline& outline = window->outlinerDocument().document().outline();
    auto* first = static_cast<ControllerItem*>(outline.topItem()->child());
    // A new document opens editing its first item: its text is written once the editor has left.
    window->documentController().changeActiveTextTo(nullptr);
    first->setObjectDirectly(AttributedString::create(QStringLiteral("a fig")), KeyValue, FieldText);
    window->documentController().changeActiveTextTo(first, FieldText, true);
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("one fig"));
    YX_textView* editor = window->fieldEditor();
    ControllerItem* second = editor->editingItem();
    ASSERT_NE(second, first);

    FindPanel& panel = *FindPanel::sharedInstance();
    panel.hide();
    panel.findField()->clear();
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_TRUE(panel.isFindPanelShown());
    panel.setFindStringToPanel(QStringLiteral("fig"));

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    editor->setFocus();
    editor->setSelectedRange({0, 0});
    window->documentController().resetCurrentFindTarget();
    QTest::keyClick(window, Qt::Key_G, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(editor->editingItem(), second);
    EXPECT_EQ(editor->selectedRange(), (Range {4, 3}));
    QTest::keyClick(window, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(editor->editingItem(), first);
    EXPECT_EQ(editor->selectedRange(), (Range {2, 3}));

    panel.hide();
    window->outlinerDocument().updateChangeCount(DocumentChange::Cleared);
    window->close();
}

} // namespace
} // namespace ziv::test
