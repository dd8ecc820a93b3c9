// The context menus of a document window: a right click on an item's text, below the rows and on a
// column's title shows its menu; every entry has a handler or is disabled; entries do their work.
#include "context_menu_support.h"
#include "editor_media_support.h"

#include "model/Columns.h"
#include "model/ModelKeys.h"
#include "platform/actions/ActionDispatcher.h"
#include "views/editor/YX_textView.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/OutlineViewColumns.h"
#include "views/outlineview/QUR_columnHeaderView.h"
#include "views/outlineview/QUR_columnView.h"

#include <QClipboard>
#include <QMenu>

#include <map>

namespace ziv::test {
namespace {

struct MenuWindow {
    MenuWindow()
        : open(writePackage(dir.path(), 5))
    {
        EXPECT_TRUE(open.opened);
        showActive(open);
    }
    DocumentWindow& window() { return *open.window; }
    ControllerItem* operator[](const char* name) { return itemNamed(window(), QString::fromLatin1(name)); }

    QTemporaryDir dir;
    OpenWindow open;
};

TEST(WindowContextMenus, EveryEntryOfEveryMenuHasAHandlerOrIsDisabledWhateverTheState)
{
    MenuWindow t;
    ControllerDocument& c = t.window().documentController();
    c.addColumn(0);
    c.addColumn(2);
    QApplication::processEvents();
    enum State { Nothing, Items, Editing };
    for (State state : {Nothing, Items, Editing}) {
        c.deselectAllObjects();
        c.changeActiveTextTo(nullptr);
        c.setCursoredItemPointer(nullptr, false);
        if (state == Items) {
            c.setCursoredItemPointer(t["item 1"]->pointerDictionary(), false);
            Ref<Array> selection = Array::create();
            for (const char* name : {"item 1", "item 2"})
                selection->addObject(t[name]->pointerDictionaryWithField(ColumnSerialNumber));
            c.setSelectedObjectsWithUndo(selection);
        } else if (state == Editing) {
            c.changeActiveTextTo(t["item 3"], FieldText, false);
            ASSERT_EQ(t.window().fieldEditor()->editingItem(), t["item 3"]);
            t.window().fieldEditor()->setFocus();
            QApplication::processEvents();
        }
        int enabled = 0;
        for (const char* name : {"item", "tab", "window", "text column", "non-text column"}) {
            std::unique_ptr<QMenu> menu = t.window().makeContextMenu(QString::fromLatin1(name));
            t.window().validateMenu(menu.get());
            ASSERT_FALSE(menu->actions().isEmpty()) << name;
            for (QAction* item : menu->actions()) {
                if (item->isSeparator())
                    continue;
                const QString action = menuItemAction(item);
                EXPECT_TRUE(ActionDispatcher::sharedDispatcher().targetForItem(item) || !item->isEnabled())
                    << name << " " << action.toStdString() << " in state " << state;
                // Every entry names an action the window (or the text it edits) implements.
                EXPECT_TRUE(t.window().respondsToAction(action)) << name << " " << action.toStdString();
                enabled += item->isEnabled();
            }
        }
        EXPECT_GT(enabled, 0) << state;
    }
}

TEST(WindowContextMenus, ARightClickOnAnItemsTextShowsTheItemMenuWhoseEntriesActOnThatItem)
{
    MenuWindow t;
    MenuSpy spy(t.window());
    YX_baseView* pane = firstPaneOf(t.window());
    bool enabledChild = false;
    spy.use = [&](QMenu* menu) {
        QAction* child = menuEntry(menu, QStringLiteral("addChild:"));
        ASSERT_TRUE(child);
        enabledChild = child->isEnabled();
        child->trigger();
    };
    QTest::mouseClick(pane, Qt::RightButton, {}, itemTextPoint(t.window(), t["item 4"]));
    ASSERT_EQ(spy.names, QStringList {QStringLiteral("item")});
    EXPECT_TRUE(enabledChild);
    // New Child adds under the clicked item, not under the others.
    EXPECT_FALSE(t["item 3"]->child());
    EXPECT_TRUE(t["item 4"]->child());
}

// Select All, chosen until it selects every item of the first level, then a right click on a selected row's text: the
// item menu shows with its entries enabled as for any selection. On a large selection the menu's
// checks asked every pair of selected items and the menu never came.
TEST(WindowContextMenus, ARightClickOnARowAfterSelectAllShowsTheItemMenu)
{
    for (const int count : {5, 3000}) {
        SCOPED_TRACE(count);
        QTemporaryDir folder;
        std::vector<std::pair<QString, int>> rows;
        for (int i = 0; i < count; ++i) {
            rows.emplace_back(QStringLiteral("item %1").arg(i), 1);
            if (i % 3 == 0)
                rows.emplace_back(QStringLiteral("child %1").arg(i), 2);
        }
        OpenWindow open(writeTree(folder.path(), rows));
        ASSERT_TRUE(open.opened);
        DocumentWindow& window = showActive(open);
        ControllerDocument& c = window.documentController();
        YX_baseView* pane = firstPaneOf(window);
        QTest::mouseClick(pane, Qt::LeftButton, {}, itemTextPoint(window, itemNamed(window, QStringLiteral("item 1"))));
        QApplication::processEvents();
        // Select All of the Edit menu, as its key chooses it: the text first, then the field,
        // then the items.
        QAction* selectAll = window.menuItemWithAction(QStringLiteral("selectAll:"));
        ASSERT_TRUE(selectAll);
        size_t selected = 0;
        for (int press = 0; press < 6 && selected < size_t(count); ++press) {
            window.validateMenu(qobject_cast<QMenu*>(selectAll->parent()));
            ASSERT_TRUE(selectAll->isEnabled());
            selectAll->trigger();
            QApplication::processEvents();
            selected = size_t(c.selectedFields()->count());
        }
        ASSERT_GE(selected, size_t(count)) << "every item of the first level; items " << c.selectedItemFields().size()
                                          << ", editing " << (window.fieldEditor()->editingItem() != nullptr);

        MenuSpy spy(window);
        std::map<QString, bool> enabled;
        spy.use = [&](QMenu* menu) {
            for (const char* action : {"sortItems:", "copy:", "checkSelectedItems:", "promote:", "demote:", "groupSelectedItems:"}) {
                QAction* entry = menuEntry(menu, QString::fromLatin1(action));
                ASSERT_TRUE(entry) << action;
                enabled[QString::fromLatin1(action)] = entry->isEnabled();
            }
        };
        ControllerItem* clicked = itemNamed(window, QStringLiteral("item 2"));
        QTest::mouseClick(pane, Qt::RightButton, {}, itemTextPoint(window, clicked));
        ASSERT_EQ(spy.names, QStringList {QStringLiteral("item")});
        EXPECT_TRUE(enabled[QStringLiteral("sortItems:")]);
        EXPECT_TRUE(enabled[QStringLiteral("copy:")]);
        EXPECT_TRUE(enabled[QStringLiteral("checkSelectedItems:")]);
        EXPECT_TRUE(enabled[QStringLiteral("promote:")]) << "some selected items have children";
        EXPECT_FALSE(enabled[QStringLiteral("demote:")]) << "every sibling is selected";
        EXPECT_EQ(size_t(c.selectedFields()->count()), selected) << "the click keeps the selection";
    }
}

// A package written without a window stores no built-in column but the outline's; an item with a
// checkbox is checked from its menu, and the checkbox column is reached from the View menu all the
// same.
TEST(WindowContextMenus, AnItemCheckedFromItsMenuShowsInTheCheckboxColumnOfAPackageWrittenWithoutOne)
{
    MenuWindow t;
    MenuSpy spy(t.window());
    t["item 2"]->setHasCheckbox(true);
    spy.use = [&](QMenu* menu) {
        QAction* check = menuEntry(menu, QStringLiteral("checkSelectedItems:"));
        ASSERT_TRUE(check);
        ASSERT_TRUE(check->isEnabled());
        check->trigger();
    };
    QTest::mouseClick(firstPaneOf(t.window()), Qt::RightButton, {}, itemTextPoint(t.window(), t["item 2"]));
    EXPECT_TRUE(t["item 2"]->boolForKey(KeyCheck, FieldItem));
    EXPECT_FALSE(t["item 3"]->boolForKey(KeyCheck, FieldItem));

    Columns& columns = t.window().documentController().columnManager();
    EXPECT_TRUE(columns.isColumnForIdentifierVisible(ColumnOutline));
    QAction* toggle = t.window().menuItemWithAction(QStringLiteral("toggleCheckboxShown:"));
    ASSERT_TRUE(toggle);
    ActionDispatcher::sharedDispatcher().validateItem(toggle);
    ASSERT_TRUE(toggle->isEnabled());
    toggle->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(columns.isColumnForIdentifierVisible(ColumnCheckbox));
    EXPECT_TRUE(columns.isColumnForIdentifierVisible(ColumnOutline));
}

TEST(WindowContextMenus, ARightClickBelowTheRowsShowsTheWindowMenu)
{
    MenuWindow t;
    MenuSpy spy(t.window());
    YX_baseView* pane = firstPaneOf(t.window());
    spy.use = [&](QMenu* menu) {
        QAction* all = menuEntry(menu, QStringLiteral("selectAll:"));
        ASSERT_TRUE(all);
        ASSERT_TRUE(all->isEnabled());
        all->trigger();
    };
    QTest::mouseClick(pane, Qt::RightButton, {}, QPoint(40, pane->height() - 8));
    ASSERT_EQ(spy.names, QStringList {QStringLiteral("window")});
    const Ref<Array>& selected = t.window().documentController().selectedObjects();
    EXPECT_TRUE(selected && selected->count() > 0);
}

TEST(WindowContextMenus, TheContextMenuOfAColumnTitleSelectsTheColumnAndItsMenuHidesIt)
{
    MenuWindow t;
    MenuSpy spy(t.window());
    ControllerDocument& c = t.window().documentController();
    c.addColumn(0);
    c.deselectAllColumns();
    QApplication::processEvents();
    const QStringList users = c.customColumnIdentifiers();
    ASSERT_EQ(users.size(), 1);
    const Ref<Dictionary> column = c.columnManager().columnsDictionary()->dictionaryForKey(users.front());
    ASSERT_TRUE(column);
    const double x = column->doubleForKey(QStringLiteral("location")) + column->doubleForKey(QStringLiteral("width")) / 2;
    bool hideEnabled = false;
    spy.use = [&](QMenu* menu) {
        QAction* hide = menuEntry(menu, QStringLiteral("hideSelectedColumn:"));
        ASSERT_TRUE(hide);
        hideEnabled = hide->isEnabled();
        hide->trigger();
    };
    t.window().showContextualMenuForColumnAt(QPointF(x, 2));
    ASSERT_EQ(spy.names, QStringList {QStringLiteral("text column")});
    EXPECT_TRUE(hideEnabled);
    EXPECT_FALSE(c.columnManager().isColumnForIdentifierVisible(users.front()));
}

// A right click on plain text being edited shows the text menu, whose entries are the window's
// commands, enabled as the menu bar's are, and act on the selected text.
TEST(WindowContextMenus, TheFieldEditorsTextMenuActsOnTheSelectedText)
{
    MenuWindow t;
    YX_textView* editor = editItem(t.window(), t["item 1"]);
    ASSERT_EQ(editor->editingItem(), t["item 1"]);
    editor->setSelectedRange({0, 4}); // "item"
    const QPoint inText = editor->cursorRect().center();

    withContextMenu(editor, inText, [](QMenu* menu) {
        const QStringList titles = menuTitles(menu);
        for (const char* title : {"Cut", "Copy", "Paste", "Select All", "Spelling", "Font"})
            EXPECT_TRUE(titles.contains(QString::fromLatin1(title))) << title << " in " << titles.join(QLatin1Char('|')).toStdString();
        // Qt's own entries, whose undo knew nothing of the document's, are gone.
        EXPECT_FALSE(titles.contains(QStringLiteral("&Undo")));
        for (QAction* item : menu->actions()) {
            if (item->isSeparator())
                continue;
            if (QMenu* submenu = item->menu()) {
                for (QAction* inner : submenu->actions())
                    EXPECT_TRUE(ActionDispatcher::sharedDispatcher().targetForItem(inner) || !inner->isEnabled())
                        << inner->text().toStdString();
                continue;
            }
            EXPECT_TRUE(ActionDispatcher::sharedDispatcher().targetForItem(item) || !item->isEnabled())
                << item->text().toStdString();
        }
        ASSERT_TRUE(menuEntryTitled(menu, QStringLiteral("Cut"))->isEnabled());
        ASSERT_TRUE(menuEntryTitled(menu, QStringLiteral("Copy"))->isEnabled());
        menuEntryTitled(menu, QStringLiteral("Cut"))->trigger();
    });
    EXPECT_EQ(editor->toPlainText(), QStringLiteral(" 1"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("item"));

    // Pasted back at the end, then made bold from the Font submenu.
    editor->setSelectedRange({2, 0});
    withContextMenu(editor, editor->cursorRect().center(), [](QMenu* menu) {
        QAction* paste = menuEntryTitled(menu, QStringLiteral("Paste"));
        ASSERT_TRUE(paste && paste->isEnabled());
        paste->trigger();
    });
    EXPECT_EQ(editor->toPlainText(), QStringLiteral(" 1item"));
    editor->setSelectedRange({2, 4});
    withContextMenu(editor, editor->cursorRect().center(), [](QMenu* menu) {
        QAction* font = menuEntryTitled(menu, QStringLiteral("Font"));
        ASSERT_TRUE(font && font->menu());
        QAction* bold = menuEntryTitled(font->menu(), QStringLiteral("Bold"));
        ASSERT_TRUE(bold && bold->isEnabled());
        bold->trigger();
    });
    QTextCursor inBold = editor->textCursor();
    inBold.setPosition(4);
    EXPECT_TRUE(inBold.charFormat().font().bold());
}

// A real right press on the text being edited belongs to the editor, whose text menu follows;
// passed on to the pane, it showed the item's menu first, and the text menu after it closed.
TEST(WindowContextMenus, ARightPressOnTheEditedTextShowsNoItemMenu)
{
    MenuWindow t;
    YX_textView* editor = editItem(t.window(), t["item 1"]);
    ASSERT_EQ(editor->editingItem(), t["item 1"]);
    MenuSpy spy(t.window());
    const QPoint inText = editor->cursorRect().center();
    QTest::mousePress(editor->viewport(), Qt::RightButton, {}, inText);
    QTest::mouseRelease(editor->viewport(), Qt::RightButton, {}, inText);
    QApplication::processEvents();
    EXPECT_TRUE(spy.names.isEmpty()) << spy.names.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(editor->editingItem(), t["item 1"]);
}


// A right click goes through the window as the desktop delivers it: a press, then the context
// menu event. After an entry of a column title's menu took the title strip away (its last added
// column hidden or deleted), the event fell through to the window, which opened its own toolbar
// menu over the outline.
TEST(WindowContextMenus, AnEntryOfAColumnTitlesMenuLeavesNoOtherMenuOpen)
{
    for (const char* action : {"hideSelectedColumn:", "delete:"}) {
        SCOPED_TRACE(action);
        QTemporaryDir dir;
        // The strip shows for two or more columns, as in a new document.
        OpenWindow open(writePackage(
            dir.path(), 3, Dictionary::create({{QStringLiteral("document.column_display_mode"), Value(-1)}})));
        ASSERT_TRUE(open.opened);
        DocumentWindow& window = showActive(open);
        ControllerDocument& c = window.documentController();
        c.addColumn(0);
        c.deselectAllColumns();
        QApplication::processEvents();
        const QStringList users = c.customColumnIdentifiers();
        ASSERT_EQ(users.size(), 1);
        const Ref<Dictionary> column = c.columnManager().columnsDictionary()->dictionaryForKey(users.front());
        ASSERT_TRUE(column);
        YX_baseView* pane = firstPaneOf(window);
        QUR_columnView* holder = window.viewController().paneOf(pane);
        QUR_columnHeaderView* header = holder ? holder->columnHeaderView() : nullptr;
        ASSERT_TRUE(header && header->y() >= 0 && header->height() > 0) << "the strip shows";
        header->endEditColumnTitle(); // the new column's title, as Return leaves it
        const QPoint title(int(column->doubleForKey(QStringLiteral("location"))
                               + column->doubleForKey(QStringLiteral("width")) / 2 - header->scrollX()),
            header->height() / 2);

        MenuSpy spy(window);
        bool chosen = false;
        spy.use = [&](QMenu* menu) {
            QAction* entry = menuEntry(menu, QString::fromLatin1(action));
            ASSERT_TRUE(entry && entry->isEnabled());
            entry->trigger();
            chosen = true;
        };
        QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, header->mapTo(&window, title));
        QApplication::processEvents();
        EXPECT_TRUE(chosen) << spy.names.join(QLatin1Char(' ')).toStdString();
        EXPECT_LT(header->y(), 0) << "the strip went with the column";
        QWidget* popup = QApplication::activePopupWidget();
        auto* other = qobject_cast<QMenu*>(popup);
        EXPECT_EQ(popup, nullptr) << (other ? menuTitles(other).join(QLatin1Char('|')).toStdString() : "");
        if (popup)
            popup->close();
    }
}

} // namespace
} // namespace ziv::test
