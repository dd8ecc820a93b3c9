// The style commands that ask for a rule open the shared rule editor over the window.
#include "bars_test_support.h"

#include "platform/actions/MenuItem.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "stylesheet_editors/QUR_labelingConfiguratorView.h"
#include "stylesheet_editors/QUR_stylesheetRuleEditor.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace ziv;
using namespace ziv::test;

namespace {

// Sends the custom numbering command as its menu item would; the script answers the editor.
void chooseCustomNumbering(DocumentWindow& window, const std::function<void(QUR_stylesheetRuleEditor&)>& script, bool confirm)
{
    // The editor is a single shared instance, so both runs of the test below talk to the same
    // object, and its title and labeling view must be read anew each time the command is sent.
    QUR_stylesheetRuleEditor* editor = QUR_stylesheetRuleEditor::sharedInstance();
    bool opened = false;
    // The timer is armed before the command is sent because performAction returns only once the
    // editor has been answered: `opened` is checked right after it with no event processing in
    // between. The captures by reference rely on this too, since they point at locals of this
    // function.
    QTimer::singleShot(0, editor, [&] {
        opened = editor->window()->isVisible();
        script(*editor);
        (confirm ? editor->okButton() : editor->cancelButton())->click();
    });
    QAction custom;
    // The tag picks the custom entry of the numbering command. The same -1 comes back as the
    // labeling view's formatValue in the confirmed run below.
    setMenuItemTag(&custom, -1);
    ASSERT_TRUE(window.performAction(QStringLiteral("setNumberingStyle:"), &custom));
    EXPECT_TRUE(opened);
}

} // namespace

TEST(DocumentWindowRuleEditor, CustomNumberingIsEditedInTheRuleEditorAndUndoable)
{
    BarsWindow w;
    DocumentWindow& window = w.window();
    UndoManager* undo = window.undoManager();
    ASSERT_TRUE(undo);
    ASSERT_TRUE(window.stylingServices());
    ControllerItem* item = itemNamed(window, QStringLiteral("item 1"));
    ASSERT_NE(item, nullptr);
    clickIntoText(window, item);
    w.controller().selectItemAtCursor();
    QApplication::processEvents();
    // The name is noted after the click, the selection and the pending events, so that whatever
    // they left on the undo stack is not mistaken for the work of the command.
    const QString before = undo->undoActionName();

    // The prefix is changed before Cancel so that there is an edit to discard; cancelling an
    // untouched editor would prove nothing.
    chooseCustomNumbering(window, [](QUR_stylesheetRuleEditor& editor) {
        EXPECT_EQ(editor.titleField()->text(), localizedString(QStringLiteral("StylesheetEditorStrings"), QStringLiteral("list-style-type")));
        editor.labelingView()->prefixField()->setText(QStringLiteral("A"));
    }, false);
    QApplication::processEvents();
    EXPECT_EQ(undo->undoActionName(), before);

    chooseCustomNumbering(window, [](QUR_stylesheetRuleEditor& editor) {
        EXPECT_EQ(editor.labelingView()->formatValue(), -1);
        editor.labelingView()->prefixField()->setText(QStringLiteral("A"));
    }, true);
    QApplication::processEvents();
    EXPECT_TRUE(undo->canUndo());
    // The expected name is fetched from the string table, so the check follows the table's wording
    // instead of repeating it here.
    EXPECT_EQ(undo->undoActionName(), localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Set Labeling Style")));
}
