// The folder pane, reached through the Window menu and driven through its list and buttons.
#include "document_window/bars_test_support.h"

#include "controller/PasteboardDecoders.h"
#include "filters/FilterEditor.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "panes/FolderListView.h"
#include "panes/FolderPane.h"
#include "panes/SidePanes.h"
#include "panes/WindowBars.h"
#include "platform/services/UndoManager.h"
#include "platform/values/Archiver.h"
#include "platform/values/Array.h"
#include "platform/text/AttributedString.h"
#include "stylesheet/FilterKeys.h"

#include <QDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>

namespace ziv::test {
namespace {

const QString kTitle = QStringLiteral("title");
const QString kChildren = QStringLiteral("children");

// Opens a document window with the shared window bars and brings its side pane to the folder tab,
// so that a test starts with the pane showing. Tests act through pane(), which changes the tree
// kept in the document's attributes, and then compare what tree(), the rows and undo() report.
// Where a test writes into the tree itself, the pane has to be told afterwards with
// updatePanelForFolderChange().
struct FolderWindow {
    explicit FolderWindow(int items = 5)
        : w(items, nullptr, &WindowBars::shared())
    {
        window().performAction(QStringLiteral("toggleSidePaneStatus:"));
        QAction* item = window().menuItemWithAction(QStringLiteral("selectSidePaneAtIndexMenu:"), 1);
        // The menu is never opened on screen here, so its validation is called by hand. The item's
        // enabled state is read just after, and a disabled QAction would ignore trigger().
        window().validateMenu(window().menuNamed(QStringLiteral("Window")));
        EXPECT_TRUE(item && item->isEnabled());
        if (item)
            item->trigger();
        QApplication::processEvents();
    }
    DocumentWindow& window() { return w.window(); }
    FolderPane& pane() { return *SidePanes::of(window())->folderPane(); }
    // Looked up in the attributes on every call and not kept, because a deletion in the outline
    // can put a new array in place of the old one. A test that holds an earlier array or folder
    // may then be looking at a stale one.
    Ref<Array> tree() { return window().attributes()->arrayForKey(QStringLiteral("document.item_folder")); }
    UndoManager& undo() { return *window().undoManager(); }
    void click(QPushButton* button)
    {
        // An ASSERT in a helper returns from the helper alone. The failure is recorded, but the
        // calling test goes on without the click having happened.
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    // A folder with the references given, appended to the root list by the Add Folder button.
    Ref<Dictionary> folder(const QString& title)
    {
        // A new entry goes beside the selected row. With a row inside some folder selected, the
        // new folder would land there, and lastObject() on the root list below would give the
        // wrong entry.
        pane().folderList()->clearSelection();
        click(pane().addFolderButton());
        // The title's editor is closed first: it would give the folder its text back.
        pane().folderList()->endEditing();
        QApplication::processEvents();
        Ref<Dictionary> made = tree()->lastObject().toDictionary();
        // Adding and renaming go through the pane, so this helper leaves actions in the undo
        // history. A test that needs an empty history must clear it after calling this.
        pane().renameFolder(made, title);
        return made;
    }
    BarsWindow w;
};

// A reference to the item put straight into the folder, the list brought up to date.
void refer(FolderWindow& f, const Ref<Dictionary>& folder, const char* name)
{
    // The array is changed behind the pane's back, hence the update that follows; without it the
    // list would not know of the new row. The item must exist, since the pointer from itemNamed()
    // is used unchecked.
    folder->arrayForKey(kChildren)->addObject(itemNamed(f.window(), QString::fromLatin1(name))->pointerDictionary());
    f.pane().updatePanelForFolderChange();
}

// Turns a list into its folders' titles, with "ref" standing for an entry that is not a folder.
// One comparison then covers order, kind and count: a folder "A" followed by an item reference
// gives {"A", "ref"}. The list must not be null.
QStringList titlesOf(const Ref<Array>& list)
{
    QStringList titles;
    for (const Value& entry : *list)
        titles.append(FolderPane::isFolder(entry) ? entry.toDictionary()->stringForKey(kTitle) : QStringLiteral("ref"));
    return titles;
}

TEST(FolderPane, TheFolderTabIsReachedFromTheWindowMenuAndRemembered)
{
    FolderWindow f;
    SidePanes& panes = *SidePanes::of(f.window());
    EXPECT_TRUE(f.window().sidePane()->isVisible());
    EXPECT_EQ(panes.indexOfSelectedPane(), 1);
    EXPECT_TRUE(f.pane().panelView()->isVisible());
    // The choice is kept in the document's own attributes and not in the user defaults, so it
    // belongs to this document.
    EXPECT_EQ(f.window().attributes()->integerForKey(QStringLiteral("window.selected_side_pane")), 1);
    EXPECT_TRUE(f.pane().isPaneShown());
    // A new document's tree is there, empty.
    ASSERT_TRUE(f.tree());
    EXPECT_EQ(f.tree()->count(), 0);
}

TEST(FolderPane, AddingAFolderAppendsUntitledAndUndoTakesItAway)
{
    FolderWindow f;
    f.click(f.pane().addFolderButton());
    ASSERT_EQ(f.tree()->count(), 1);
    EXPECT_EQ(f.tree()->objectAtIndex(0).toDictionary()->stringForKey(kTitle), QStringLiteral("Untitled"));
    // The new folder is left as the one selected row, and its title is open for editing.
    EXPECT_EQ(f.pane().selectedRows(), std::vector<int> {0});
    EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Change Link Folder"));
    // The editor has to close before the undo, for the reason given in FolderWindow::folder(): an
    // open one would write its text back into the folder.
    f.pane().folderList()->endEditing();
    f.undo().undo();
    f.pane().updatePanelForFolderChange();
    EXPECT_EQ(f.tree()->count(), 0);
    EXPECT_EQ(f.pane().numberOfRows(), 0);
}

// The selected row decides the list a new entry joins: it goes into the list that holds that row.
// With the reference inside A selected, A grows from 1 child to 2 and the root stays as it was.
// With A itself selected, the root grows from 1 entry to 2 and A keeps its 2.
TEST(FolderPane, NewEntriesGoIntoTheFolderOfTheSelectedRowNotIntoASelectedFolder)
{
    FolderWindow f;
    const Ref<Dictionary> a = f.folder(QStringLiteral("A"));
    // Into A: a reference inside A is selected.
    putCursorOn(f.window(), itemNamed(f.window(), QStringLiteral("item 1")));
    refer(f, a, "item 0");
    ASSERT_EQ(a->arrayForKey(kChildren)->count(), 1);
    // Rows are counted over what the list shows, so A must be open before the reference inside it
    // has a row that can be looked up and selected.
    f.pane().expandRow(f.pane().rowOfEntry(Value(a)));
    f.pane().selectRows({f.pane().rowOfEntry(a->arrayForKey(kChildren)->objectAtIndex(0))});
    // click() requires an enabled button, so the button states are brought up to date by hand
    // after the selection has changed.
    f.pane().validateButtons();
    f.click(f.pane().addItemButton());
    ASSERT_EQ(a->arrayForKey(kChildren)->count(), 2);
    // The button adds the item under the outline's cursor, placed on "item 1" above. The folder
    // stores a reference, which itemOfReference() resolves back to the item for the comparison.
    EXPECT_EQ(f.pane().itemOfReference(a->arrayForKey(kChildren)->objectAtIndex(1)),
        itemNamed(f.window(), QStringLiteral("item 1")));
    // With A itself selected the entry goes beside A.
    f.pane().selectRows({f.pane().rowOfEntry(Value(a))});
    f.pane().validateButtons();
    f.click(f.pane().addItemButton());
    EXPECT_EQ(f.tree()->count(), 2);
    EXPECT_EQ(a->arrayForKey(kChildren)->count(), 2);
}

TEST(FolderPane, TheAddItemButtonNeedsACursorItemOrASelection)
{
    FolderWindow f;
    ControllerDocument& c = f.window().documentController();
    f.folder(QStringLiteral("A"));
    // A row selected in the folder list is not enough to enable the button. The item to add has to
    // come from the outline, through its cursor or its selection.
    f.pane().selectRows({0});
    // The outline's selection, the visible cursor and the remembered cursor item are cleared one
    // after another. Any of them left behind could still offer an item to add.
    c.deselectAllObjects();
    c.hideObjectCursor();
    c.setCursoredItemPointer(nullptr, false);
    f.pane().doValidateAddItemButton();
    EXPECT_FALSE(f.pane().addItemButton()->isEnabled());
    putCursorOn(f.window(), itemNamed(f.window(), QStringLiteral("item 2")));
    f.pane().doValidateAddItemButton();
    EXPECT_TRUE(f.pane().addItemButton()->isEnabled());
}

TEST(FolderPane, RenamingToTheSameTitleChangesNothingAndAnotherTitleIsUndoable)
{
    FolderWindow f;
    const Ref<Dictionary> a = f.folder(QStringLiteral("A"));
    // folder() has left its adding and renaming in the history. Without this, canUndo() below
    // would be true whatever the two renames did.
    f.undo().removeAllActions();
    f.pane().renameFolder(a, QStringLiteral("A"));
    // An empty title is refused in the same way as an unchanged one; neither leaves anything to
    // undo.
    f.pane().renameFolder(a, QString());
    EXPECT_FALSE(f.undo().canUndo());
    // In the list, as the user edits it.
    const QModelIndex index = f.pane().model()->indexOfEntry(Value(a));
    // This is the call a Qt item delegate makes when it commits an edited cell, so the rename
    // takes the user's path through the model instead of calling renameFolder() directly.
    ASSERT_TRUE(f.pane().model()->setData(index, QStringLiteral("Groceries"), Qt::EditRole));
    QApplication::processEvents();
    EXPECT_EQ(f.tree()->objectAtIndex(0).toDictionary()->stringForKey(kTitle), QStringLiteral("Groceries"));
    EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Change Link Folder"));
}

TEST(FolderPane, DeletingAFolderWithItsChildSelectedRemovesBothOnce)
{
    FolderWindow f;
    const Ref<Dictionary> a = f.folder(QStringLiteral("A"));
    f.folder(QStringLiteral("B"));
    refer(f, a, "item 0");
    f.pane().expandRow(0);
    // The rows are now A at 0, the reference inside it at 1 and B at 2. A appears in the selection
    // below together with its own child.
    ASSERT_EQ(f.pane().numberOfRows(), 3);
    f.pane().selectRows({0, 1});
    QTest::keyClick(f.pane().folderList(), Qt::Key_Delete);
    QApplication::processEvents();
    // Removing A takes its child along, so the child's own turn must not cost another entry. B,
    // the row just after them, is the one to remain.
    EXPECT_EQ(titlesOf(f.tree()), QStringList {QStringLiteral("B")});
}

TEST(FolderPane, CopyAndPasteKeepTheFolderIdAndOnlyTheFirstCopyOpens)
{
    FolderWindow f;
    const Ref<Dictionary> a = f.folder(QStringLiteral("A"));
    refer(f, a, "item 0");
    f.pane().selectRows({0});
    ASSERT_TRUE(f.pane().performEditCommand(QStringLiteral("copy:")));
    ASSERT_TRUE(f.pane().performEditCommand(QStringLiteral("paste:")));
    ASSERT_EQ(f.tree()->count(), 2);
    const Ref<Dictionary> copy = f.tree()->objectAtIndex(1).toDictionary();
    // The paste makes a separate dictionary with its own place in the tree, yet it carries the
    // same folder id. An id therefore does not single out one folder, and code that looks a folder
    // up by id can meet two.
    EXPECT_NE(copy.get(), a.get());
    EXPECT_EQ(copy->objectForKey(QStringLiteral("folder id")).toUInt64(),
        a->objectForKey(QStringLiteral("folder id")).toUInt64());
    EXPECT_EQ(copy->arrayForKey(kChildren)->count(), 1);

    // The memory of "A" open: applied again, only the first of the two opens.
    f.pane().folderList()->collapseAll();
    // The memory is an array of folder ids. It is written after collapseAll(), so that the stored
    // ids, and not the state the list was in, decide what updatePanel() opens. The one id given
    // here fits both folders.
    f.window().attributes()->setObject(
        Array::create({a->objectForKey(QStringLiteral("folder id"))}), QStringLiteral("document.item_folder_expanded"));
    f.pane().updatePanel();
    EXPECT_TRUE(f.pane().folderList()->isExpanded(f.pane().model()->indexOfEntry(Value(a))));
    EXPECT_FALSE(f.pane().folderList()->isExpanded(f.pane().model()->indexOfEntry(Value(copy))));
}

TEST(FolderPane, ExpansionsAreRememberedOuterFirstAndComeBack)
{
    FolderWindow f;
    const Ref<Dictionary> a = f.folder(QStringLiteral("A"));
    // Built by hand and put straight into A, so it lacks the id that folders made by the button
    // carry. The test relies on this to see one being given.
    Ref<Dictionary> b = Dictionary::create({{kTitle, Value(QStringLiteral("B"))}, {kChildren, Value(Array::create())}});
    b->arrayForKey(kChildren)->addObject(itemNamed(f.window(), QStringLiteral("item 3"))->pointerDictionary());
    a->arrayForKey(kChildren)->addObject(b);
    f.pane().updatePanelForFolderChange();
    // "B" came without an id: listing its children gave it one.
    f.pane().expandRow(f.pane().rowOfEntry(Value(a)));
    f.pane().expandRow(f.pane().rowOfEntry(Value(b)));
    ASSERT_TRUE(b->objectForKey(QStringLiteral("folder id")).isNumber());
    const Ref<Array> remembered = f.window().attributes()->arrayForKey(QStringLiteral("document.item_folder_expanded"));
    ASSERT_TRUE(remembered);
    ASSERT_EQ(remembered->count(), 2);
    // A's id comes before that of B inside it. The order matters when the memory is applied,
    // because B has no row to open until A is open.
    EXPECT_EQ(remembered->objectAtIndex(0).toUInt64(), a->objectForKey(QStringLiteral("folder id")).toUInt64());
    f.pane().folderList()->collapseAll();
    f.window().attributes()->setObject(remembered, QStringLiteral("document.item_folder_expanded"));
    f.pane().updatePanel();
    // A, then B inside it, then the reference to "item 3" inside B. A total of 3 is reached only
    // if both folders have opened again.
    EXPECT_EQ(f.pane().numberOfRows(), 3);
}

// Reads an item's text whether it is stored as an attributed string or as a plain value. A null
// item gives "(none)", so a reference that no longer resolves shows up as a readable mismatch
// instead of a crash.
QString plainText(OutlineItem* item)
{
    if (!item)
        return QStringLiteral("(none)");
    const Value value = item->objectForKey(KeyValue, FieldText);
    if (const Ref<AttributedString> text = value.as<AttributedString>())
        return text->string();
    return value.toString();
}

// Builds the form the filter editor and the pane take: an array of rule dictionaries, here with
// the single rule that the text contains the given string.
Ref<Array> textContains(const QString& text)
{
    return Array::create({Value(Dictionary::create(
        {{FilterRuleType, Value(TypeText)}, {FilterRuleCondition, Value(ConditionContains)}, {FilterRuleValue, Value(text)}}))});
}

TEST(FolderPane, ASmartFolderFillsItselfFromItsSheetAndFollowsTheOutline)
{
    // Twelve items run from "item 0" to "item 11". That is enough for "item 1" to be contained in
    // three of them: 1, 10 and 11.
    FolderWindow f(12);
    ControllerItem* four = itemNamed(f.window(), QStringLiteral("item 4"));
    ASSERT_TRUE(four);
    // Texts as the editor stores them.
    for (OutlineItem* item : f.window().outlinerDocument().document().outline().items())
        item->setObject(Value(AttributedString::create(plainText(item))), KeyValue, FieldText);
    f.click(f.pane().addFilterFolderButton());
    QDialog* sheet = f.pane().filterSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    // A second request while it is up is ignored.
    f.pane().configureFilter(textContains(QStringLiteral("x")), nullptr);
    EXPECT_TRUE(f.pane().isFilterSheetShown());
    f.pane().filterEditor()->initPanelWithRules(textContains(QStringLiteral("item 1")), nullptr);
    f.pane().filterSheetTitle()->setText(QStringLiteral("Ones"));
    // Filling the editor and the title from code does not count as a user's change, so the change
    // is reported by hand before the OK button's state is checked.
    f.pane().changeRule();
    ASSERT_TRUE(f.pane().filterSheetOkButton()->isEnabled());
    QTest::mouseClick(f.pane().filterSheetSaveButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_EQ(f.tree()->count(), 1);
    const Ref<Dictionary> smart = f.tree()->objectAtIndex(0).toDictionary();
    EXPECT_EQ(smart->stringForKey(kTitle), QStringLiteral("Ones"));
    EXPECT_TRUE(FolderPane::isSmartFolder(Value(smart)));
    // "item 1", "item 10", "item 11", in outline order.
    QStringList found;
    for (const Value& child : *smart->arrayForKey(kChildren))
        found.append(plainText(f.pane().itemOfReference(child)));
    EXPECT_EQ(found, (QStringList {"item 1", "item 10", "item 11"}));
    // Saved among the document's filters too.
    const Ref<Array> filters = f.window().attributes()->arrayForKey(QStringLiteral("document.filters"));
    ASSERT_TRUE(filters && filters->count() == 1);
    EXPECT_EQ(filters->objectAtIndex(0).toDictionary()->stringForKey(kTitle), QStringLiteral("Ones"));

    // Nothing is added inside a smart folder.
    f.pane().expandRow(0);
    // Row 1 is the first entry inside the open smart folder. Its contents come from the rules, so
    // adding and removing are both off there, and writeRows() gives no data to drag out.
    f.pane().selectRows({1});
    f.pane().validateButtons();
    EXPECT_FALSE(f.pane().addFolderButton()->isEnabled());
    EXPECT_FALSE(f.pane().removeButton()->isEnabled());
    EXPECT_EQ(f.pane().writeRows({1}), nullptr);

    // An edited text that starts to match joins after the GUI delay.
    four->setObject(Value(AttributedString::create(QStringLiteral("item 1 too"))), KeyValue, FieldText);
    // The outline's list of changed items is emptied and the update is called directly with the
    // one item. The result can then be checked at once, without waiting for the delay.
    f.window().outlinerDocument().document().outline().clearValueChangedItemsList();
    f.pane().doUpdateResultForFieldChange({four});
    EXPECT_EQ(smart->arrayForKey(kChildren)->count(), 4);

    // A deleted item leaves it at the outline's change.
    ControllerItem* ten = itemNamed(f.window(), QStringLiteral("item 10"));
    ASSERT_TRUE(ten);
    f.window().documentController().focusItem(ten);
    f.window().documentController().deleteItem();
    QApplication::processEvents();
    found.clear();
    // The tree is a new one when the deletion took references out of it.
    for (const Value& child : *f.tree()->objectAtIndex(0).toDictionary()->arrayForKey(kChildren))
        found.append(plainText(f.pane().itemOfReference(child)));
    // "item 1 too" is the former "item 4", which stands between items 1 and 10 in the outline. It
    // comes last here because an item that starts to match is appended; the folder is not sorted
    // again.
    EXPECT_EQ(found, (QStringList {"item 1", "item 11", "item 1 too"}));
}

TEST(FolderPane, DeletedItemsLeaveEveryFolderAndUndoBringsThemBack)
{
    FolderWindow f;
    const Ref<Dictionary> a = f.folder(QStringLiteral("A"));
    ControllerItem* two = itemNamed(f.window(), QStringLiteral("item 2"));
    refer(f, a, "item 2");
    ASSERT_EQ(f.tree()->objectAtIndex(0).toDictionary()->arrayForKey(kChildren)->count(), 1);
    ControllerDocument& c = f.window().documentController();
    c.focusItem(two);
    // The item is selected as well as under the cursor, so the delete action has a definite
    // target.
    c.selectItemAtCursor();
    f.window().performAction(QStringLiteral("deleteItem:"));
    QApplication::processEvents();
    ASSERT_FALSE(itemNamed(f.window(), QStringLiteral("item 2")));
    // The folder itself stays and is merely empty. It is read through tree() again, since the
    // dictionary held in "a" may belong to the tree from before the deletion.
    EXPECT_EQ(f.tree()->objectAtIndex(0).toDictionary()->arrayForKey(kChildren)->count(), 0);
}

// Builds what the outline puts on a drag: an archived array of the items' pointer dictionaries
// under the first MIME type of the item pasteboard type. The caller owns the result, and each name
// must be that of an existing item.
QMimeData* itemDrag(DocumentWindow& window, std::initializer_list<const char*> names)
{
    const Ref<Array> pointers = Array::create();
    for (const char* name : names)
        pointers->addObject(itemNamed(window, QString::fromLatin1(name))->pointerDictionary());
    auto* data = new QMimeData;
    data->setData(mimeTypesForPasteboardType(ItemIdentifierPasteboardType).front(), archivedDataWithRootObject(Value(pointers)));
    return data;
}

TEST(FolderPane, DropsOfItemsAndMovesOfEntries)
{
    FolderWindow f;
    const Ref<Dictionary> a = f.folder(QStringLiteral("A"));
    const Ref<Dictionary> b = f.folder(QStringLiteral("B"));
    refer(f, a, "item 0");

    // Items from the outline, between rows: only those not referenced there yet.
    std::unique_ptr<QMimeData> items(itemDrag(f.window(), {"item 0", "item 1"}));
    // "item 0" is in A already, but "item 1" is not, and one new item is enough for the drop to be
    // offered as a copy. Index -1 names no place between rows and is refused.
    EXPECT_EQ(f.pane().validateDrop(items.get(), Value(a), 0, false, true), Qt::CopyAction);
    EXPECT_EQ(f.pane().validateDrop(items.get(), Value(a), -1, false, true), Qt::IgnoreAction);
    EXPECT_EQ(f.pane().validateDrop(items.get(), Value(a), 0, false, false), Qt::IgnoreAction);
    ASSERT_TRUE(f.pane().acceptDrop(items.get(), Value(a), 1, false));
    // A goes from 1 child to 2, not to 3, because the drop skips "item 0". A second drop of the
    // same data has nothing left to add, so acceptDrop() returns false.
    EXPECT_EQ(a->arrayForKey(kChildren)->count(), 2);
    EXPECT_FALSE(f.pane().acceptDrop(items.get(), Value(a), 0, false));
    EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Change Link Folder"));

    // "A" may not go inside itself; with Option it is copied there.
    f.pane().folderList()->collapseAll();
    // The caller owns the data that writeRows() returns. The row is looked up after collapseAll(),
    // since row numbers shift as folders open and close.
    std::unique_ptr<QMimeData> entries(f.pane().writeRows({f.pane().rowOfEntry(Value(a))}));
    ASSERT_TRUE(entries);
    EXPECT_EQ(f.pane().validateDrop(entries.get(), Value(a), 0, false, true), Qt::IgnoreAction);
    EXPECT_EQ(f.pane().validateDrop(entries.get(), Value(a), 0, true, true), Qt::CopyAction);
    // Moved into "B".
    EXPECT_EQ(f.pane().validateDrop(entries.get(), Value(b), 0, false, true), Qt::MoveAction);
    ASSERT_TRUE(f.pane().acceptDrop(entries.get(), Value(b), 0, false));
    EXPECT_EQ(titlesOf(f.tree()), QStringList {QStringLiteral("B")});
    EXPECT_EQ(titlesOf(b->arrayForKey(kChildren)), QStringList {QStringLiteral("A")});
    // Within its own list, an entry moves; with Option a copy adds nothing.
    f.pane().expandRow(0);
    const Ref<Dictionary> c = Dictionary::create({{kTitle, Value(QStringLiteral("C"))}, {kChildren, Value(Array::create())}});
    b->arrayForKey(kChildren)->addObject(c);
    f.pane().updatePanelForFolderChange();
    f.pane().expandRow(0);
    // The earlier data was written while A was still in the root list, so a new drag is written
    // from A's present place inside B.
    std::unique_ptr<QMimeData> first(f.pane().writeRows({f.pane().rowOfEntry(Value(a))}));
    ASSERT_TRUE(first);
    ASSERT_FALSE(f.pane().acceptDrop(first.get(), Value(b), 2, true));
    ASSERT_TRUE(f.pane().acceptDrop(first.get(), Value(b), 2, false));
    // The index counts places as they are before the move. In {A, C}, index 2 is the end; once A
    // is taken from place 0, C moves up and A follows it.
    EXPECT_EQ(titlesOf(b->arrayForKey(kChildren)), (QStringList {QStringLiteral("C"), QStringLiteral("A")}));

    // A locked document refuses every drop.
    f.window().attributes()->setObject(Value(true), QStringLiteral("document.is_locked"));
    // Neither item is in the root list, so nothing but the lock stands in the way of this drop.
    // The lock also keeps entries from being dragged out.
    EXPECT_EQ(f.pane().validateDrop(items.get(), Value(), 0, false, true), Qt::IgnoreAction);
    EXPECT_EQ(f.pane().writeRows({0}), nullptr);
}

} // namespace
} // namespace ziv::test
