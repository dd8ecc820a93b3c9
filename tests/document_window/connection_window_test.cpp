// Connections in a document window: the menu commands and their validation, the connection sheet
// and its line editor, and connections kept across saving and opening.
#include "window_test_support.h"

#include "controller/ConnectionSupport.h"
#include "document_window/ConnectionLineEditorView.h"
#include "document_window/ConnectionPane.h"
#include "platform/actions/MenuItem.h"
#include "stylesheet/FilterEvaluation.h"
#include "stylesheet/FilterKeys.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

namespace ziv::test {
namespace {

using namespace connection_keys;

// Puts the cursor on the row named `cursor` and makes the rows named in `selected` the whole
// selection, which gives a connect command its two ends. An empty list leaves nothing selected.
// The item found is used without a check, so each name has to be one of the document's items.
void cursorAndSelection(DocumentWindow& window, const QString& cursor, const QStringList& selected)
{
    ControllerDocument& c = window.documentController();
    // The row at the cursor, not one of its fields.
    c.setCursoredItemPointer(itemNamed(window, cursor)->pointerDictionary(), false);
    c.setCursoredField(QString());
    Ref<Array> selection = Array::create();
    for (const QString& name : selected)
        selection->addObject(itemNamed(window, name)->pointerDictionaryWithField(ColumnSerialNumber));
    // The list is built in full first and handed over in one call, so it replaces the earlier
    // selection rather than adding to it.
    c.setSelectedObjectsWithUndo(selection);
}

// Whether the menu entry with this action and tag can be chosen now. An entry that isn't found
// counts as disabled, so only a true result proves that the entry exists.
bool enabled(DocumentWindow& window, const char* action, int tag = 0)
{
    QAction* item = window.menuItemWithAction(QString::fromLatin1(action), tag);
    if (!item)
        return false;
    // The state is worked out when the menu is validated, so validation is run here before it is
    // read. Without it the answer could date from before the last change of cursor or selection.
    // The entry's parent has to be its QMenu.
    window.validateMenu(qobject_cast<QMenu*>(item->parent()));
    return item->isEnabled();
}

TEST(ConnectionWindow, MenuCommandsConnectAndDisconnectAndConnectionsAreSaved)
{
    QTemporaryDir dir;
    const QString path = writePackage(dir.path(), 4);
    {
        // The first window lives only in this block, so it is gone before the same path is opened
        // again and what is checked later can come only from the saved package.
        OpenWindow open(path);
        ASSERT_TRUE(open.opened);
        DocumentWindow& window = showActive(open);
        EXPECT_FALSE(enabled(window, "connectSelectedObjects:", 1));
        EXPECT_FALSE(enabled(window, "disconnectAllToSelectedObjects:"));
        cursorAndSelection(window, QStringLiteral("item 0"), {QStringLiteral("item 3")});
        EXPECT_TRUE(enabled(window, "connectSelectedObjects:", 1));
        EXPECT_TRUE(enabled(window, "enterLinkDescription:"));

        QAction* forward = window.menuItemWithAction(QStringLiteral("connectSelectedObjects:"), 1);
        ASSERT_TRUE(forward);
        // With the cursor on item 0 and item 3 selected, the entry with tag 1 makes one connection
        // from item 0 to item 3, with Direction 1.
        forward->trigger();
        ControllerDocument& c = window.documentController();
        ASSERT_EQ(c.connectionDescriptionArray()->count(), 1);
        EXPECT_EQ(
            c.connectionDescriptionArray()->objectAtIndex(0).toDictionary()->integerForKey(Direction), 1);
        EXPECT_TRUE(enabled(window, "disconnectAllToSelectedObjects:"));
        // Filters see the connection before it is saved.
        const Ref<Array> hasConnection = Array::create({Value(
            Dictionary::create({{FilterRuleType, TypeConnection}, {FilterRuleCondition, ConditionYes}}))});
        // Item 3 is only the destination, yet it satisfies the rule: either end counts as having a
        // connection. Item 2, which is at neither end, does not.
        EXPECT_TRUE(isItemSatisfiedFilterRule(
            hasConnection, itemNamed(window, QStringLiteral("item 3")), false, nullptr));
        EXPECT_FALSE(isItemSatisfiedFilterRule(
            hasConnection, itemNamed(window, QStringLiteral("item 2")), false, nullptr));
        ASSERT_TRUE(window.performAction(QStringLiteral("saveDocument:")));
    }
    // Opened again: the connection, its lane and the menu's state come back.
    OpenWindow again(path);
    ASSERT_TRUE(again.opened);
    again.show();
    DocumentWindow& window = *again.window;
    ControllerDocument& c = window.documentController();
    ASSERT_EQ(c.connectionDescriptionArray()->count(), 1);
    EXPECT_EQ(c.connectionSerialArray()->count(), 1);
    const Ref<Dictionary> connection = c.connectionDescriptionArray()->objectAtIndex(0).toDictionary();
    // The stored ends are pointers, resolved here in the new window and compared with that
    // window's own items.
    EXPECT_EQ(
        c.itemWithPointer(connection->dictionaryForKey(Source)), itemNamed(window, QStringLiteral("item 0")));
    EXPECT_EQ(c.itemWithPointer(connection->dictionaryForKey(Destination)),
        itemNamed(window, QStringLiteral("item 3")));
    // The cursor is now at the destination and nothing is selected, so this shows that the command
    // also removes a connection that comes into the cursor's item.
    cursorAndSelection(window, QStringLiteral("item 3"), {});
    ASSERT_TRUE(window.performAction(QStringLiteral("disconnectAllToSelectedObjects:")));
    EXPECT_TRUE(c.connectionDescriptionArray()->isEmpty());
    ASSERT_TRUE(window.performAction(QStringLiteral("undo:")));
    EXPECT_EQ(c.connectionDescriptionArray()->count(), 1);
}

TEST(ConnectionWindow, TheSheetConnectsWithTheStyleSetInIt)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 3));
    ASSERT_TRUE(open.opened);
    open.show();
    DocumentWindow& window = *open.window;
    cursorAndSelection(window, QStringLiteral("item 0"), {QStringLiteral("item 2")});
    // Queues the answer to the sheet, so it has to be called before the command that opens it. The
    // timer fires from the event loop that runs while the command is under way; queued afterwards,
    // it would come too late to close the sheet. A failed ASSERT_TRUE in the lambda leaves only
    // the lambda, not the test.
    auto answer = [&](bool confirm) {
        QTimer::singleShot(0, &window, [&window, confirm] {
            ConnectionLineEditorView* editor = window.connectionLineEditorView();
            ASSERT_TRUE(editor);
            // Checked on both openings: the confirm button starts disabled until something is
            // changed, and the entries dropped by the cancelled run do not enable it for the next
            // one.
            EXPECT_FALSE(editor->okButton()->isEnabled());
            editor->directionPopUp()->setCurrentIndex(3);
            editor->descriptionView()->setPlainText(QStringLiteral("see also"));
            (confirm ? editor->okButton() : editor->cancelButton())->click();
        });
    };
    // Cancelled first, while the document has no connections: the same entries must leave the list
    // empty, so the single connection found later comes from the confirmed run alone.
    answer(false);
    ASSERT_TRUE(window.performAction(QStringLiteral("enterLinkDescription:")));
    EXPECT_TRUE(window.documentController().connectionDescriptionArray()->isEmpty());
    EXPECT_FALSE(window.connectionSheet());
    answer(true);
    ASSERT_TRUE(window.performAction(QStringLiteral("enterLinkDescription:")));
    const Ref<Array>& connections = window.documentController().connectionDescriptionArray();
    ASSERT_EQ(connections->count(), 1);
    const Ref<Dictionary> connection = connections->objectAtIndex(0).toDictionary();
    // The index chosen in the popup is the Direction stored: index 3 gives 3.
    EXPECT_EQ(connection->integerForKey(Direction), 3);
    ASSERT_TRUE(connection->objectForKey(Description).as<AttributedString>());
    EXPECT_EQ(
        connection->objectForKey(Description).as<AttributedString>()->string(), QStringLiteral("see also"));
    // The width was not touched in the sheet, so the connection gets the starting value of 1.0.
    EXPECT_DOUBLE_EQ(connection->doubleForKey(LineWidth), 1.0);
}

TEST(ConnectionLineEditor, ControlsFollowTheDictionaryAndTheDashPattern)
{
    ConnectionLineEditorView view;
    // Without a dictionary the view starts from its defaults and still gives one back from
    // connectionDictionary(), as the steps below rely on.
    view.setConnectionDictionary(nullptr);
    EXPECT_EQ(view.directionPopUp()->currentIndex(), 0);
    // Each end's shape can be chosen only where the direction uses that end: 0 uses neither, 1 the
    // destination, and 2, loaded at the end of this test, enables the source's.
    EXPECT_FALSE(view.sourceShapePopUp()->isEnabled());
    EXPECT_FALSE(view.destinationShapePopUp()->isEnabled());
    EXPECT_FALSE(view.okButton()->isEnabled());
    EXPECT_FALSE(view.dashCell(0)->isEnabled());
    EXPECT_EQ(view.lineWidthBox()->currentText(), QStringLiteral("1.0"));

    // The description alone enables the confirm button.
    view.descriptionView()->setPlainText(QStringLiteral("x"));
    EXPECT_TRUE(view.okButton()->isEnabled());

    view.directionPopUp()->setCurrentIndex(1);
    EXPECT_FALSE(view.sourceShapePopUp()->isEnabled());
    EXPECT_TRUE(view.destinationShapePopUp()->isEnabled());

    // A dashed line without a pattern starts as 5 on, 5 off.
    view.lineModePopUp()->setCurrentIndex(1);
    EXPECT_EQ(view.dashCell(0)->text(), QStringLiteral("5.0"));
    EXPECT_EQ(view.dashCell(1)->text(), QStringLiteral("5.0"));
    Ref<Dictionary> d = view.connectionDictionary();
    ASSERT_TRUE(d->arrayForKey(LinePattern));
    EXPECT_EQ(d->arrayForKey(LinePattern)->count(), 2);

    // Reading stops at the first value that is not positive.
    const char* typed[] = {"4", "2", "0", "3", "", ""};
    // The cells become 4, 2, 0, 3 and two empty ones. The 0 in the third cell ends the pattern, so
    // the 3 after it is ignored and the result is 4, 2. changeParameter is called by hand for each
    // cell, since the text is set by code and not typed.
    for (int k = 0; k < 6; ++k) {
        view.dashCell(k)->setText(QString::fromLatin1(typed[k]));
        view.changeParameter(view.dashCell(k));
    }
    d = view.connectionDictionary();
    ASSERT_TRUE(d->arrayForKey(LinePattern));
    EXPECT_EQ(d->arrayForKey(LinePattern)->count(), 2);
    EXPECT_DOUBLE_EQ(d->arrayForKey(LinePattern)->objectAtIndex(0).toDouble(), 4.0);
    EXPECT_DOUBLE_EQ(d->arrayForKey(LinePattern)->objectAtIndex(1).toDouble(), 2.0);

    // Solid again: the cells empty and the pattern goes.
    view.lineModePopUp()->setCurrentIndex(0);
    EXPECT_TRUE(view.dashCell(0)->text().isEmpty());
    EXPECT_FALSE(view.connectionDictionary()->containsKey(LinePattern));
    // The description was set to "x" above, yet stringForKey gives an empty string, because the
    // value is an AttributedString and not a plain one. Read it through as<AttributedString>(), as
    // the next check does.
    EXPECT_EQ(view.connectionDictionary()->stringForKey(Description), QString());
    EXPECT_TRUE(view.connectionDictionary()->objectForKey(Description).as<AttributedString>());

    // A dictionary is edited in place; loading a shorter pattern shows only its values.
    auto patterned = [](std::initializer_list<double> lengths) {
        Ref<Array> pattern = Array::create();
        for (double length : lengths)
            pattern->addObject(length);
        return Dictionary::create({{Direction, 2}, {LineMode, 1}, {LinePattern, Value(pattern)}});
    };
    // Four lengths are loaded first so that the third cell holds a 3, which the shorter pattern
    // then has to clear.
    view.setConnectionDictionary(patterned({1, 2, 3, 4}));
    const Ref<Dictionary> two = patterned({6, 7});
    view.setConnectionDictionary(two);
    // Loaded lengths are shown in the "%f" form, so 7 reads 7.000000, while the starting pattern
    // above reads 5.0.
    EXPECT_EQ(view.dashCell(1)->text(), QString::asprintf("%f", 7.0));
    EXPECT_TRUE(view.dashCell(2)->text().isEmpty());
    EXPECT_TRUE(view.sourceShapePopUp()->isEnabled());
    // Loading a dictionary is not a change by the user, so the confirm button is disabled again
    // although it was enabled earlier in this test.
    EXPECT_FALSE(view.okButton()->isEnabled());
    // The same object comes back and not a copy, so edits in the view reach the caller's
    // dictionary directly.
    EXPECT_EQ(view.connectionDictionary().get(), two.get());
    EXPECT_EQ(two->arrayForKey(LinePattern)->count(), 2);
}

} // namespace
} // namespace ziv::test

namespace ziv::test {
namespace {

TEST(ConnectionPanes, ListTheCursorsConnectionsAndAllOfThem)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 4));
    ASSERT_TRUE(open.opened);
    open.show();
    DocumentWindow& window = *open.window;
    ControllerDocument& c = window.documentController();
    // Two connections are made, item 0 to item 3 and then item 1 to item 0, so item 0 is the
    // source of one and the destination of the other.
    cursorAndSelection(window, QStringLiteral("item 0"), {QStringLiteral("item 3")});
    c.connectSelectedObjects(1);
    cursorAndSelection(window, QStringLiteral("item 1"), {QStringLiteral("item 0")});
    c.connectSelectedObjects(0);
    ASSERT_EQ(c.connectionDescriptionArray()->count(), 2);

    ASSERT_TRUE(window.performAction(QStringLiteral("toggleTopPaneStatus:")));
    QApplication::processEvents();
    ConnectionPane& pane = *window.connectionPane();
    auto* tabs = window.topPane()->findChild<QTabWidget*>();
    ASSERT_TRUE(tabs);
    tabs->setCurrentWidget(pane.panelView());
    cursorAndSelection(window, QStringLiteral("item 0"), {});
    // Runs the event loop for a moment so that the list can follow the new tab and cursor before
    // its rows are read.
    QTest::qWait(20);
    ASSERT_TRUE(pane.isPaneShown());
    ASSERT_EQ(pane.numberOfRows(), 2);
    EXPECT_EQ(pane.headerTitle(QStringLiteral("item")), QStringLiteral("Connection (2)"));
    // The other end of each row: the destination, or the source where the cursor is the destination.
    EXPECT_TRUE(pane.objectValue(QStringLiteral("item"), 0)
                    .toList()
                    .at(1)
                    .toString()
                    .contains(QStringLiteral("item 3")));
    EXPECT_TRUE(pane.objectValue(QStringLiteral("item"), 1)
                    .toList()
                    .at(1)
                    .toString()
                    .contains(QStringLiteral("item 1")));
    EXPECT_EQ(pane.objectValue(QStringLiteral("direction"), 0).value<QImage>().size(), QSize(60, 9));
    // Rows count from 0, so with two rows, row 2 is just past the end and gives an invalid value.
    EXPECT_FALSE(pane.objectValue(QStringLiteral("item"), 2).isValid());

    // Disconnecting the selected rows: one step each, named for the list.
    pane.table()->selectAll();
    // Brings the buttons in line with the selection made by code. With two rows selected,
    // disconnecting is possible but editing is not.
    pane.clickTable();
    EXPECT_TRUE(pane.disconnectButton()->isEnabled());
    EXPECT_FALSE(pane.editButton()->isEnabled());
    pane.disconnect();
    EXPECT_TRUE(c.connectionDescriptionArray()->isEmpty());
    EXPECT_EQ(window.undoManager()->undoActionName(), QStringLiteral("Change Connection State"));
    window.undoManager()->undo();
    window.undoManager()->undo();
    EXPECT_EQ(c.connectionDescriptionArray()->count(), 2);

    // Without a cursor the list is empty and the header says so.
    c.setCursoredItemPointer(nullptr, false);
    // Refreshes the list at once, so the checks need no wait for a delayed update.
    pane.doUpdateDescriptionList();
    EXPECT_EQ(pane.numberOfRows(), 0);
    EXPECT_EQ(pane.headerTitle(QStringLiteral("item")), QStringLiteral("Connection"));
    EXPECT_FALSE(pane.isDroppingAllowedForConnection());

    // The other tab lists every connection, the description header counting them.
    AllConnectionsPane& all = *window.allConnectionsPane();
    tabs->setCurrentWidget(all.panelView());
    QTest::qWait(20);
    EXPECT_FALSE(pane.isPaneShown());
    ASSERT_TRUE(all.isPaneShown());
    EXPECT_EQ(all.numberOfRows(), 2);
    EXPECT_EQ(all.headerTitle(QStringLiteral("description")), QStringLiteral("Description (2)"));
    // After the two undos the rows are again in the order in which the connections were made: item
    // 0 is the source in row 0 and the destination in row 1.
    EXPECT_TRUE(all.objectValue(QStringLiteral("source"), 0)
                    .toList()
                    .at(1)
                    .toString()
                    .contains(QStringLiteral("item 0")));
    EXPECT_TRUE(all.objectValue(QStringLiteral("destination"), 1)
                    .toList()
                    .at(1)
                    .toString()
                    .contains(QStringLiteral("item 0")));
    // The end at the cursor shows in the selection's colours.
    cursorAndSelection(window, QStringLiteral("item 3"), {});
    all.doUpdateDescriptionList();
    // Item 3 is the destination in row 0, so the cell in column 2 turns white, while the source
    // cell in column 0, for item 0, keeps another colour.
    EXPECT_EQ(all.table()->item(0, 2)->foreground().color(), QColor(Qt::white));
    EXPECT_NE(all.table()->item(0, 0)->foreground().color(), QColor(Qt::white));
}

} // namespace
} // namespace ziv::test

#include "views/editor/YX_textView.h"
#include "views/outlineview/YX_baseView.h"

namespace ziv::test {
namespace {

// A run of text connected from the field editor; deleting it in the editor disconnects it.
TEST(ConnectionWindow, DeletingAnAnchoredRunInTheEditorDisconnectsIt)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 3));
    ASSERT_TRUE(open.opened);
    DocumentWindow& window = showActive(open);
    ControllerDocument& c = window.documentController();
    ControllerItem* first = itemNamed(window, QStringLiteral("item 0"));
    // Stored as the field editor stores texts: an immutable attributed string.
    first->setObjectDirectly(AttributedString::create(QStringLiteral("item 0"))->copy(), KeyValue, FieldText);
    c.setCursoredItemPointer(first->pointerDictionary(), false);
    // Starts editing the text field, so that the field editor works on this item before a range is
    // selected in it.
    c.changeActiveTextTo(first, FieldText, true);
    // The other item's text field is selected while the first is edited.
    c.selectedObjects()->addObject(
        itemNamed(window, QStringLiteral("item 2"))->pointerDictionaryWithField(FieldText));
    ASSERT_EQ(c.selectedObjects()->count(), 1);
    YX_textView* editor = window.fieldEditor();
    ASSERT_EQ(editor->editingItem(), first);
    editor->setFocus();
    // The first four characters, "item" out of "item 0", are the run to be connected.
    editor->setSelectedRanges({{0, 4}});
    c.connectSelectedObjects(1);
    ASSERT_EQ(c.connectionDescriptionArray()->count(), 1);
    const Ref<Dictionary> source
        = c.connectionDescriptionArray()->objectAtIndex(0).toDictionary()->dictionaryForKey(
            connection_keys::Source);
    // PointerTextID shows that the source is the run of text selected in the editor and not the
    // whole item.
    ASSERT_TRUE(source->containsKey(PointerTextID))
        << qPrintable(Value(source).description())
        << " value: " << qPrintable(first->objectForKeyDirectly(KeyValue, FieldText).description());
    // The editor is back on the item with its selection.
    ASSERT_EQ(editor->editingItem(), first);
    EXPECT_TRUE(c.isConnectionValid(source));

    // The whole run is selected again so that one Backspace removes all of it. Index 1, looked up
    // next, lies inside the run.
    editor->setSelectedRanges({{0, 4}});
    // The editor's text carries the anchor.
    EXPECT_FALSE(editor->textStorage()->attributeAtIndex(TextConnectionAttributeName, 1).isNil());
    EXPECT_EQ(editor->selectedRanges().front(), (Range {0, 4}));
    QTest::keyClick(editor, Qt::Key_Backspace);
    QApplication::processEvents();
    EXPECT_TRUE(c.connectionDescriptionArray()->isEmpty());
    // Editing goes on where it was.
    EXPECT_EQ(editor->editingItem(), first);
    QTest::keyClicks(editor, QStringLiteral("xyz"));
    QApplication::processEvents();
    // Backspace took "item" and left " 0" with the caret at the start, so the typed letters give
    // "xyz 0".
    EXPECT_EQ(editor->textStorage()->string(), QStringLiteral("xyz 0"));
}

} // namespace
} // namespace ziv::test
