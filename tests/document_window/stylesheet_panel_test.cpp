// The floating stylesheet panel over a real document window: which stylesheet it shows, edits
// made through its rule list becoming undoable document changes, the locked document, the
// hidden-fields switch and closing.
#include "window_test_support.h"

#include "model/Columns.h"
#include "platform/services/OpenDocuments.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserDefaults.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/StyleSheetManager.h"
#include "stylesheet_editors/QUR_stylesheetRuleEditor.h"
#include "stylesheet_editors/NamedStylesEditor.h"
#include "stylesheet_editors/StyleSheetPanel.h"
#include "toolbox/NotificationBus.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace ziv;
using namespace ziv::test;

namespace {

// The panel is a shared instance that the fixture borrows and does not delete, so whatever a test
// changes on it has to be undone in the destructor. Members are destroyed in reverse order after
// the destructor's body has run: the defaults go first, then the window, then the folder holding
// the files of both. Keep that declaration order.
struct StylesheetPanelFixture {
    QTemporaryDir folder;
    OpenWindow open {writePackage(folder.path(), 3)};
    UserDefaults defaults {folder.filePath(QStringLiteral("test.defaults"))};
    StyleSheetPanel* panel = nullptr;

    StylesheetPanelFixture()
    {
        showActive(open);
        OpenDocuments::sharedDocuments().addDocument(open.window.get());
        StyleSheetPanel::setUserDefaults(&defaults);
        panel = StyleSheetPanel::sharedInstance();
        // Answers in place of the rule editor by handing back a mutable copy of the rule it is
        // given, so a rule added through the list keeps the content it was offered with and no
        // test waits for input.
        QUR_stylesheetRuleEditor::setAnswerForTesting([](const Ref<Dictionary>& r) { return r->mutableCopy(); });
    }
    // The body runs while the window and the defaults are still alive, which lets the panel be
    // hidden and reset before the document leaves the shared list and before the defaults pointer
    // is cleared. Clearing that pointer matters because it refers to a member of this fixture.
    ~StylesheetPanelFixture()
    {
        QUR_stylesheetRuleEditor::setAnswerForTesting(nullptr);
        StyleSheetEditor::popUpHandlerForTesting() = nullptr;
        panel->hide();
        panel->resetAllPanels();
        OpenDocuments::sharedDocuments().removeDocument(open.window.get());
        StyleSheetPanel::setUserDefaults(nullptr);
    }
    ControllerDocument& controller() { return open.window->documentController(); }
    StyleSheetEditor& editor() { return *panel->stylesheetEditor(); }
    // The selection is cleared first because the item segment also depends on it: with two items
    // selected it shows nothing, whatever item the cursor is on.
    void putCursorOn(ControllerItem* item)
    {
        controller().unselectAll();
        controller().setCursoredItemPointer(item->pointerDictionary());
    }
    // Finds the widget item of a visible row by counting top-level items and the children of
    // expanded ones in display order. If the first field is expanded and has two rules, row 0 is
    // that field, rows 1 and 2 are its rules and row 3 is the second field; collapsed, the second
    // field is row 1. A row past the end gives null.
    QTreeWidgetItem* treeItem(int row)
    {
        int index = 0;
        QTreeWidget* list = editor().ruleList();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* f = list->topLevelItem(i);
            if (index++ == row)
                return f;
            // The expansion test belongs to the loop condition so that children of a collapsed
            // field use up no index; counting them would shift the rows below it.
            for (int j = 0; f->isExpanded() && j < f->childCount(); ++j)
                if (index++ == row)
                    return f->child(j);
        }
        return nullptr;
    }
    // Rule rows are passed over even if their "field" value matches, so the result is the field's
    // own row, the one with the add button. The result is -1 when the list does not show the
    // field.
    int rowOfField(const QString& id)
    {
        for (int row = 0; row < editor().numberOfRows(); ++row)
            if (editor().itemAtRow(row)->stringForKey(QStringLiteral("field")) == id && !editor().isRuleRow(editor().itemAtRow(row)))
                return row;
        return -1;
    }
    // Through the widgets: a click on the field's row, then its add button's "format" item.
    void addRuleThroughList(const QString& fieldId, const QString& format)
    {
        const int row = rowOfField(fieldId);
        // A failed ASSERT returns only from this helper and the calling test goes on, so callers
        // check the resulting rule count themselves.
        ASSERT_GE(row, 0);
        QTreeWidget* list = editor().ruleList();
        const QRect rect = list->visualItemRect(treeItem(row));
        // visualItemRect() answers in viewport coordinates, which is why the click goes to the
        // viewport and not to the list. It lands 30 pixels into the row at half its height.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 30, rect.center().y()));
        const QString kind = editor().itemAtRow(row)->stringForKey(QStringLiteral("type"));
        const Ref<Array> formats = availableFormatsForFields()->arrayForKey(kind);
        // The menu item is recognised by its tag, which is the format's position in the list for
        // this field's type: a format at index 2 is looked for under tag 2. The value stays -1 if
        // the type has no list or the list lacks the format, and the ASSERT below then stops
        // before any menu opens.
        int tag = -1;
        for (int i = 0; formats && i < formats->count(); ++i)
            if (formats->objectAtIndex(i).toString() == format)
                tag = i;
        ASSERT_GE(tag, 0);
        // The handler has to be in place before the button is clicked, since the click is what
        // brings up the menu. It triggers the matching action directly and is cleared right
        // afterwards, so that a later pop-up does not add the same rule again.
        StyleSheetEditor::popUpHandlerForTesting() = [tag](QMenu* menu) {
            for (QAction* item : menu->actions())
                if (menuItemAction(item) == QLatin1String("addNewRule:") && menuItemTag(item) == tag)
                    item->trigger();
        };
        // The row's tree item is looked up again here instead of being kept from before the first
        // click, so a list rebuilt by the selection leaves no stale pointer. The add button is the
        // widget in column 3.
        QTest::mouseClick(qobject_cast<QPushButton*>(list->itemWidget(treeItem(row), 3)), Qt::LeftButton);
        StyleSheetEditor::popUpHandlerForTesting() = nullptr;
    }
    // Counts the rules of one format in the item's stylesheet entry for the field. A missing
    // stylesheet, field entry or rule array counts as 0, and duplicates add up: two "font-size"
    // rules give 2, so a test expecting 1 also rules out a double insertion.
    int ownRuleCount(ControllerItem* item, const QString& fieldId, const QString& format)
    {
        const Ref<Dictionary> set = stylesheetsForItem(item, controller().columnManager().columnsDictionary(), false);
        const Ref<Dictionary> entry = set ? set->dictionaryForKey(fieldId) : nullptr;
        const Ref<Array> rules = entry ? entry->arrayForKey(QStringLiteral("stylesheet")) : nullptr;
        int count = 0;
        if (!rules)
            return 0;
        for (const Value& r : *rules)
            count += r.toDictionary()->stringForKey(QStringLiteral("format")) == format ? 1 : 0;
        return count;
    }
};

} // namespace

TEST(StyleSheetPanel, ShowsTheItemAtTheCursorThenTheDocument)
{
    StylesheetPanelFixture f;
    ControllerItem* item = firstItem(*f.open.window);
    f.putCursorOn(item);
    f.panel->show();
    EXPECT_EQ(f.panel->windowTitle(), QStringLiteral("Style sheet (%1)").arg(f.open.window->displayName()));
    EXPECT_EQ(f.panel->selectedSegment(), 0);
    EXPECT_EQ(f.panel->editingItem(), item);
    EXPECT_GT(f.editor().numberOfFields(), 0);
    EXPECT_TRUE(f.editor().target());
    EXPECT_TRUE(f.panel->segments()->button(1)->isEnabled());

    QTest::mouseClick(f.panel->segments()->button(1), Qt::LeftButton);
    EXPECT_EQ(f.panel->selectedSegment(), 1);
    // A null editing item is the normal state of the document segment, not a sign of an empty
    // panel: the editor still lists fields here.
    EXPECT_EQ(f.panel->editingItem(), nullptr);
    EXPECT_GT(f.editor().numberOfFields(), 0);

    // With two items selected there is nothing to edit in the item segment.
    QTest::mouseClick(f.panel->segments()->button(0), Qt::LeftButton);
    f.controller().setSelectedItem(item);
    f.controller().addSelectedItem(static_cast<ControllerItem*>(item->lower()));
    // The refresh is requested directly, so the checks below do not depend on when the panel would
    // react to the selection by itself.
    f.panel->updateEditor();
    EXPECT_EQ(f.editor().numberOfRows(), 0);
    EXPECT_EQ(f.editor().target(), nullptr);
    EXPECT_TRUE(f.panel->segments()->button(1)->isEnabled());
    // The named styles are offered too.
    EXPECT_TRUE(f.panel->segments()->button(2)->isEnabled());
}

TEST(StyleSheetPanel, NamedStylesSegmentEditsTheDocumentsNamedStylesAndTheirRules)
{
    StylesheetPanelFixture f;
    f.panel->show();
    QTest::mouseClick(f.panel->segments()->button(2), Qt::LeftButton);
    EXPECT_EQ(f.panel->selectedSegment(), 2);
    ASSERT_TRUE(f.panel->namedStylesDrawer()->isVisible());
    NamedStylesEditor* editor = f.panel->namedStylesEditor();
    EXPECT_TRUE(editor->exportButton()->isVisible());
    EXPECT_EQ(f.editor().numberOfRows(), 0);

    // A named style added in the drawer is the document's, as one undoable step.
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    // The add button can leave a name field with the focus. Escape ends that edit without typing
    // anything, which leaves the name "Style" expected below. With no focus widget the cast gives
    // null and the step is skipped.
    if (QWidget* field = QApplication::focusWidget(); qobject_cast<QLineEdit*>(field))
        QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(f.controller().documentTags());
    EXPECT_EQ(namesForTag(f.controller().documentTags()), QStringList({QStringLiteral("Style")}));
    EXPECT_EQ(f.open.window->undoManager()->undoActionName(), QStringLiteral("Edit Named Style"));

    // A local stylesheet: the panel's rule list edits it, starting from the document's fields.
    const auto textRuleCount = [](const Ref<Array>& tags) {
        const Ref<Dictionary> style = tags ? tags->objectAtIndex(0).toDictionary() : nullptr;
        const Ref<Array> entries = style ? style->arrayForKey(QStringLiteral("stylesheet")) : nullptr;
        const Ref<Dictionary> entry = entries && entries->count() == 1 ? entries->objectAtIndex(0).toDictionary() : nullptr;
        const Ref<Dictionary> document = entry ? entry->dictionaryForKey(QStringLiteral("stylesheet document")) : nullptr;
        const Ref<Dictionary> set = document ? document->dictionaryForKey(QStringLiteral("stylesheet")) : nullptr;
        const Ref<Dictionary> text = set ? set->dictionaryForKey(QStringLiteral("_field_text")) : nullptr;
        if (!text)
            return -1;
        const Ref<Array> rules = text->arrayForKey(QStringLiteral("stylesheet"));
        return rules ? int(rules->count()) : 0;
    };
    editor->selectRows({0});
    editor->addStylesheet();
    QApplication::processEvents();
    // Row 0 is the style itself; its new stylesheet comes in below it as row 1 and is selected,
    // which is what makes the panel's rule list edit it.
    ASSERT_EQ(editor->selectedRow(), 1);
    EXPECT_GT(f.editor().numberOfFields(), 0);
    EXPECT_EQ(textRuleCount(f.controller().documentTags()), 0);
    f.addRuleThroughList(QStringLiteral("_field_text"), QStringLiteral("font-size"));
    QApplication::processEvents();
    EXPECT_EQ(textRuleCount(f.controller().documentTags()), 1);

    // Undo reaches the document; the drawer follows at its next refresh.
    f.open.window->undoManager()->undo();
    f.panel->doUpdateNamedStyleEditor();
    // The expected value is 0 and not -1: undo takes back the rule alone, while the local
    // stylesheet added one step earlier stays.
    EXPECT_EQ(textRuleCount(f.controller().documentTags()), 0);
    EXPECT_EQ(textRuleCount(editor->tags()), 0);

    // Back in the item segment the drawer closes.
    QTest::mouseClick(f.panel->segments()->button(0), Qt::LeftButton);
    EXPECT_FALSE(f.panel->namedStylesDrawer()->isVisible());
}

TEST(StyleSheetPanel, RuleAddedInTheListIsAnUndoableDocumentChange)
{
    StylesheetPanelFixture f;
    ControllerItem* item = firstItem(*f.open.window);
    f.putCursorOn(item);
    f.panel->show();
    // The zero beforehand is what ties the later count of 1 to the clicks and not to a rule the
    // item already had.
    ASSERT_EQ(f.ownRuleCount(item, QStringLiteral("_field_text"), QStringLiteral("font-size")), 0);
    f.addRuleThroughList(QStringLiteral("_field_text"), QStringLiteral("font-size"));
    EXPECT_EQ(f.ownRuleCount(item, QStringLiteral("_field_text"), QStringLiteral("font-size")), 1);
    UndoManager* undo = f.open.window->undoManager();
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Change Style Sheet"));
    // The panel was not rebuilt by its own change: the new rule is still the selected row.
    EXPECT_EQ(f.editor().itemAtRow(f.editor().selectedRow())->stringForKey(QStringLiteral("format")), QStringLiteral("font-size"));

    // Undo and redo go through the editor's own action handling here, not straight to the window's
    // undo manager, so the path from the panel to the document's undo stack is covered as well.
    f.editor().performAction(QStringLiteral("undo:"));
    EXPECT_EQ(f.ownRuleCount(item, QStringLiteral("_field_text"), QStringLiteral("font-size")), 0);
    f.editor().performAction(QStringLiteral("redo:"));
    EXPECT_EQ(f.ownRuleCount(item, QStringLiteral("_field_text"), QStringLiteral("font-size")), 1);
}

TEST(StyleSheetPanel, DocumentStylesheetChangesTheRootItem)
{
    StylesheetPanelFixture f;
    f.putCursorOn(firstItem(*f.open.window));
    f.panel->show();
    f.panel->showDocumentStylesheet();
    ControllerItem* root = f.controller().rootItem();
    f.addRuleThroughList(QStringLiteral("_field_text"), QStringLiteral("text-indent"));
    EXPECT_EQ(f.ownRuleCount(root, QStringLiteral("_field_text"), QStringLiteral("text-indent")), 1);
    // The first item must still count 0, which shows that the rule is stored on the root item and
    // not copied to the items below it.
    EXPECT_EQ(f.ownRuleCount(firstItem(*f.open.window), QStringLiteral("_field_text"), QStringLiteral("text-indent")), 0);
}

TEST(StyleSheetPanel, LockedDocumentRefusesEveryChange)
{
    StylesheetPanelFixture f;
    ControllerItem* item = firstItem(*f.open.window);
    f.putCursorOn(item);
    f.panel->show();
    // The lock is set after the panel has filled its list, so the field's row and its add button
    // are still there to click. The refusal therefore has to happen when the change is attempted.
    f.open.window->outlinerDocument().document().attributes()->setBool(true, QStringLiteral("document.is_locked"));
    UndoManager* undo = f.open.window->undoManager();
    const bool couldUndo = undo->canUndo();
    f.addRuleThroughList(QStringLiteral("_field_text"), QStringLiteral("font-size"));
    EXPECT_EQ(f.ownRuleCount(item, QStringLiteral("_field_text"), QStringLiteral("font-size")), 0);
    EXPECT_EQ(undo->canUndo(), couldUndo);
    EXPECT_EQ(f.panel->emptyStylesheetForDocument(), nullptr);
    f.open.window->outlinerDocument().document().attributes()->setBool(false, QStringLiteral("document.is_locked"));
    // Unlocked again, the same call yields a skeleton: each entry names its field but carries no
    // "stylesheet" array.
    const Ref<Dictionary> skeleton = f.panel->emptyStylesheetForDocument();
    ASSERT_TRUE(skeleton);
    skeleton->forEach([](const QString&, const Value& entry) {
        EXPECT_FALSE(entry.toDictionary()->containsKey(QStringLiteral("stylesheet")));
        EXPECT_TRUE(entry.toDictionary()->containsKey(QStringLiteral("field")));
    });
}

TEST(StyleSheetPanel, LockedDocumentKeepsItsNamedStylesAndItsDocumentStylesheet)
{
    StylesheetPanelFixture f;
    f.putCursorOn(firstItem(*f.open.window));
    f.panel->show();
    QTest::mouseClick(f.panel->segments()->button(2), Qt::LeftButton);
    NamedStylesEditor* editor = f.panel->namedStylesEditor();
    // One named style made while the document is open for changes.
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    if (QWidget* field = QApplication::focusWidget(); qobject_cast<QLineEdit*>(field))
        QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_EQ(namesForTag(f.controller().documentTags()), QStringList({QStringLiteral("Style")}));

    f.open.window->outlinerDocument().document().attributes()->setBool(true, QStringLiteral("document.is_locked"));
    UndoManager* undo = f.open.window->undoManager();
    const QString lastAction = undo->undoActionName();
    // A deep copy is needed for the comparison. Holding the document's own array would let an
    // in-place change show up on both sides and still compare equal.
    const Ref<Array> before = Value(f.controller().documentTags()).deepCopy().toArray();

    // The drawer's add button, an inserted stylesheet and the remove button all leave the
    // document's named styles as they were, with no undo step; the next refresh shows them again.
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    if (QWidget* field = QApplication::focusWidget(); qobject_cast<QLineEdit*>(field))
        QTest::keyClick(field, Qt::Key_Escape);
    f.panel->doUpdateNamedStyleEditor();
    editor->selectRows({0});
    editor->addStylesheet();
    // The style's row is selected again because adding a stylesheet can move the selection to the
    // new row, and the remove button is meant to be tried on the style itself.
    editor->selectRows({0});
    QTest::mouseClick(editor->removeButton(), Qt::LeftButton);
    EXPECT_TRUE(f.controller().documentTags()->isEqual(*before));
    EXPECT_EQ(undo->undoActionName(), lastAction);
    f.panel->doUpdateNamedStyleEditor();
    EXPECT_TRUE(editor->tags()->isEqual(*before));

    // The document's own stylesheet takes no rule either.
    QTest::mouseClick(f.panel->segments()->button(1), Qt::LeftButton);
    ASSERT_EQ(f.panel->selectedSegment(), 1);
    f.addRuleThroughList(QStringLiteral("_field_text"), QStringLiteral("text-indent"));
    EXPECT_EQ(f.ownRuleCount(f.controller().rootItem(), QStringLiteral("_field_text"), QStringLiteral("text-indent")), 0);
    EXPECT_EQ(undo->undoActionName(), lastAction);
}

TEST(StyleSheetPanel, SwitchShowsTheFieldsOfHiddenColumns)
{
    StylesheetPanelFixture f;
    f.putCursorOn(firstItem(*f.open.window));
    // A "Value" column that is not shown.
    const QString hidden = QStringLiteral("_column_value");
    f.controller().columnManager().addColumnWithIdentifier(
        hidden, 60, QStringLiteral("text"), true, false, QString(), QString(), Value());
    // Without this check a column that happened to be visible would make the switch look effective
    // when it had changed nothing.
    ASSERT_FALSE(f.controller().columnManager().isColumnForIdentifierVisible(hidden));
    f.panel->show();
    EXPECT_FALSE(f.editor().styleSheets()->containsKey(hidden));
    QTest::mouseClick(f.panel->showAllFieldsSwitch(), Qt::LeftButton);
    EXPECT_TRUE(f.panel->showAllFieldsSwitch()->isChecked());
    EXPECT_TRUE(f.editor().styleSheets()->containsKey(hidden));
}

TEST(StyleSheetPanel, ClosingRemembersAndHidesMenuPanels)
{
    StylesheetPanelFixture f;
    f.panel->show();
    // Set to true first, so that the false read after closing can only come from the panel writing
    // it.
    f.defaults.setBool(true, QStringLiteral("global.isStyleSheetPanelShown"));
    int hideMenus = 0;
    // Only the address of this variable is used, as the observer's identity. The observer is
    // removed before the test ends because its callback holds a reference to the local counter.
    int token = 0;
    NotificationCenter::defaultCenter().addObserver(&token, [&hideMenus](const Notification&) { ++hideMenus; },
        ZiVHideMenuPanelNotification, Value());
    f.panel->close();
    NotificationCenter::defaultCenter().removeObserver(&token);
    EXPECT_EQ(hideMenus, 1);
    EXPECT_FALSE(f.defaults.boolForKey(QStringLiteral("global.isStyleSheetPanelShown")));
    f.panel->savePanelLayout();
    EXPECT_TRUE(f.defaults.objectForKey(QStringLiteral("stylesheetPanel.panel_state")).isDictionary());
}

TEST(StyleSheetPanel, BurstOfNamedStyleResetsRefreshesOnce)
{
    StylesheetPanelFixture f;
    // The counter lives on the shared panel and may already have been raised by earlier tests, so
    // only the difference is checked.
    const int before = f.panel->namedStyleRefreshCount();
    for (int i = 0; i < 3; ++i)
        postNotificationNameOnMainThread(ZiVValidatePanelResetNotification, Value());
    // qWait() keeps the event loop running, which the posted notifications and the delayed refresh
    // need. The three posts come without a pause, so they have to end in one refresh: a count of 4
    // before means 5 after, not 7.
    QTest::qWait(450);
    EXPECT_EQ(f.panel->namedStyleRefreshCount(), before + 1);
}

TEST(StyleSheetPanel, WithoutADocumentThePanelIsEmpty)
{
    StylesheetPanelFixture f;
    OpenDocuments::sharedDocuments().removeDocument(f.open.window.get());
    // This is a copy of the current function, since auto drops the reference. It is put back
    // straight after show(), ahead of the checks, so that later tests find the usual front
    // document again.
    auto front = StyleSheetPanel::frontDocument();
    StyleSheetPanel::frontDocument() = [] { return static_cast<StyleSheetPanelDocument*>(nullptr); };
    f.panel->show();
    StyleSheetPanel::frontDocument() = front;
    EXPECT_EQ(f.panel->windowTitle(), QStringLiteral("Style sheet"));
    EXPECT_FALSE(f.panel->segments()->button(0)->isEnabled());
    EXPECT_FALSE(f.panel->showAllFieldsSwitch()->isEnabled());
    EXPECT_EQ(f.editor().numberOfRows(), 0);
    EXPECT_FALSE(f.panel->canUndo());
}
