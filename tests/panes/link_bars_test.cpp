// The link and connection bars and the window's lists behind them: the bookmark shown, the clone
// and connection counts, the lists they pop up and the entries' commands, and link pointers as
// menu entries.
#include "panes_test_support.h"

#include "document_window/LinkPointerMenus.h"
#include "model/CloneItem.h"
#include "model/ModelKeys.h"
#include "panes/LinkPalette.h"
#include "panes/LinkToolbar.h"
#include "panes/WindowBars.h"
#include "toolbox/Files.h"
#include "toolbox/NotificationBus.h"

#include <QLabel>
#include <QMenu>

namespace ziv::test {
namespace {

// Moves the cursor to the named item, clears the cursored field, replaces the whole selection and
// then refreshes the window, so a test can read the bars straight afterwards. Leaving out
// `selected` empties the selection instead of keeping the previous one. Each name must belong to
// an item in the window, because the lookup results are dereferenced unchecked.
void putCursor(DocumentWindow& window, const QString& name, const QStringList& selected = {})
{
    ControllerDocument& c = window.documentController();
    c.setCursoredItemPointer(itemNamed(window, name)->pointerDictionary(), false);
    c.setCursoredField(QString());
    Ref<Array> selection = Array::create();
    for (const QString& other : selected)
        selection->addObject(itemNamed(window, other)->pointerDictionaryWithField(ColumnSerialNumber));
    c.setSelectedObjectsWithUndo(selection);
    // This comes after cursor, field and selection are all set, so the buttons are judged on the
    // final state. The deferred passes then run before the caller looks at anything.
    window.validatePanelButtons();
    runDeferredPasses();
}

// Records each menu popped up (its entries' titles and tags) and chooses the entry of `choose`.
struct MenuRecorder {
    struct Entry {
        QString title;
        int tag;
        bool checked;
    };
    // One inner list per pop-up, in the order they appeared. It is never cleared, so a recorder
    // used for two clicks finds the second menu at index 1.
    std::vector<std::vector<Entry>> menus;
    // Matched as a substring of an entry's text. While empty, menus are recorded but nothing is
    // chosen.
    QString choose;
    MenuRecorder()
    {
        // The hook captures this recorder by pointer and must be installed before the click that
        // pops up a menu. Since the hook is set globally, a test should keep just one recorder
        // alive at a time.
        setMenuPopUpHookForTesting([this](QMenu* menu, QWidget*) -> QAction* {
            std::vector<Entry> entries;
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                // Separators are left out, so the indexes and sizes the tests check count real
                // entries only.
                if (action->isSeparator())
                    continue;
                entries.push_back({action->text(), menuItemTag(action), action->isChecked()});
                // Disabled entries are recorded but can't be chosen. The loop goes on after a
                // match, so if several entries contain the text, the last one wins.
                if (!choose.isEmpty() && action->isEnabled() && action->text().contains(choose))
                    chosen = action;
            }
            // Recorded before the trigger, so the menu is already in the list when the entry's
            // command runs.
            menus.push_back(entries);
            if (chosen)
                chosen->trigger();
            return chosen;
        });
    }
    // Clears the hook, which would otherwise keep a pointer to a destroyed recorder and be called
    // by a later test's pop-up.
    ~MenuRecorder() { setMenuPopUpHookForTesting({}); }
};

TEST(LinkBar, TheBookmarkButtonShowsTheBookmarkNearestTheCursorAndItsList)
{
    BarsWindow w(6, showing({"window.show_linkbar"}), &WindowBars::shared());
    auto* bar = barOf<LinkToolbar>(w.window(), WindowBar::Link);
    ASSERT_NE(bar, nullptr);
    QToolButton* bookmarks = bar->control(QStringLiteral("BTN_bookmarks"));
    // No bookmarks: disabled, empty, no marker, a count of 0.
    putCursor(w.window(), QStringLiteral("item 2"));
    EXPECT_FALSE(bookmarks->isEnabled());
    EXPECT_TRUE(bookmarks->text().isEmpty());
    EXPECT_FALSE(bar->bookmarksMarker()->isVisible());
    EXPECT_EQ(bookmarks->toolTip(), QStringLiteral("0 bookmarks."));

    putCursor(w.window(), QStringLiteral("item 0"), {QStringLiteral("item 0"), QStringLiteral("item 4")});
    ASSERT_TRUE(w.window().performAction(QStringLiteral("bookmarkSelectedItems:")));
    ASSERT_EQ(w.controller().bookmarkedItems().size(), 2u);
    // Between the two, nearer the first: the first is shown; a bookmarked cursor item shows itself.
    putCursor(w.window(), QStringLiteral("item 1"));
    EXPECT_TRUE(bookmarks->isEnabled());
    // Item 1 is one row from the bookmark on item 0 and three from the one on item 4, so item 0 is
    // shown.
    EXPECT_TRUE(bookmarks->text().contains(QStringLiteral("item 0")));
    // The tag is the index in the bookmark list, not the item's row: item 0 has tag 0, and item 4
    // below has tag 1.
    EXPECT_EQ(bookmarks->property("tag").toInt(), 0);
    EXPECT_TRUE(bar->bookmarksMarker()->isVisible());
    EXPECT_EQ(bookmarks->toolTip(), QStringLiteral("2 bookmarks."));
    putCursor(w.window(), QStringLiteral("item 4"));
    EXPECT_TRUE(bookmarks->text().contains(QStringLiteral("item 4")));
    EXPECT_EQ(bookmarks->property("tag").toInt(), 1);

    // The list pops up at the button; choosing an entry moves the cursor there and into the history.
    putCursor(w.window(), QStringLiteral("item 2"));
    MenuRecorder menus;
    menus.choose = QStringLiteral("item 4");
    QTest::mouseClick(bookmarks, Qt::LeftButton);
    ASSERT_EQ(menus.menus.size(), 1u);
    // A leading entry comes before the two bookmarks, which is why the bookmark indexes 0 and 1
    // are found as tags at positions 1 and 2.
    ASSERT_EQ(menus.menus[0].size(), 3u);
    EXPECT_EQ(menus.menus[0][1].tag, 0);
    EXPECT_EQ(menus.menus[0][2].tag, 1);
    // The cursor was put back on item 2 before the click, so finding it on item 4 shows that the
    // chosen entry's command moved it.
    EXPECT_EQ(w.controller().itemAtCursor(), itemNamed(w.window(), QStringLiteral("item 4")));
    EXPECT_GT(w.controller().objectAccessHistory()->count(), 0);
}

TEST(LinkBar, TheCloneButtonCountsAndListsTheClonesAndTheFilesButtonNamesTheDocument)
{
    BarsWindow w(4, showing({"window.show_linkbar"}), &WindowBars::shared());
    auto* bar = barOf<LinkToolbar>(w.window(), WindowBar::Link);
    ASSERT_NE(bar, nullptr);
    QToolButton* clone = bar->control(QStringLiteral("BTN_clone"));
    putCursor(w.window(), QStringLiteral("item 1"));
    EXPECT_FALSE(clone->isEnabled());
    EXPECT_EQ(clone->toolTip(), QStringLiteral("0 clones."));

    auto* first = itemNamed(w.window(), QStringLiteral("item 1"))->asCloneItem();
    auto* second = itemNamed(w.window(), QStringLiteral("item 3"))->asCloneItem();
    // Both conversions are checked here because the next step dereferences the first and hands
    // over the second.
    ASSERT_TRUE(first && second);
    // The clone is registered directly in the model and the cursor stays on item 1, so the bar is
    // told to update explicitly before its button is read.
    first->registerNewCloneToClones(second);
    bar->doUpdateBarForItemChanged();
    EXPECT_TRUE(clone->isEnabled());
    // The expected number is read from the model, so the check is that the tool tip agrees with
    // the item's own clone pointers.
    EXPECT_EQ(clone->toolTip(), QStringLiteral("%1 clones.").arg(first->cloneItemPointers()->count()));
    MenuRecorder menus;
    menus.choose = QStringLiteral("item 3");
    QTest::mouseClick(clone, Qt::LeftButton);
    ASSERT_EQ(menus.menus.size(), 1u);
    EXPECT_EQ(w.controller().itemAtCursor(), itemNamed(w.window(), QStringLiteral("item 3")));

    // Alone, the files button is disabled and shows the document's file name.
    QToolButton* files = bar->control(QStringLiteral("BTN_files"));
    bar->doUpdateBarForWindowChanged();
    EXPECT_FALSE(files->isEnabled());
    EXPECT_FALSE(bar->filesMarker()->isVisible());
    EXPECT_EQ(files->text(), QFileInfo(w.window().outlinerDocument().fileName()).fileName());
}

TEST(LinkBar, TheOtherDocumentsListBringsTheChosenWindowToThisOnesPlace)
{
    BarsWindow w(2, showing({"window.show_linkbar"}), &WindowBars::shared());
    BarsWindow other(2);
    // This title is the text the recorder later looks for in the popped-up list, so it has to be
    // set before the click.
    other.window().setWindowTitle(QStringLiteral("The other one"));
    auto* bar = barOf<LinkToolbar>(w.window(), WindowBar::Link);
    ASSERT_NE(bar, nullptr);
    bar->doUpdateBarForWindowChanged();
    QToolButton* files = bar->control(QStringLiteral("BTN_files"));
    EXPECT_TRUE(files->isEnabled());
    EXPECT_FALSE(bar->filesMarker()->isVisible());
    // The list holds the other window only; a window doesn't list itself.
    EXPECT_EQ(w.window().documentWindowList(), std::vector<DocumentWindow*> {&other.window()});
    // Gives this window a position of its own, so the geometry comparison at the end depends on
    // the chosen window being moved here.
    w.window().move(40, 50);
    MenuRecorder menus;
    menus.choose = QStringLiteral("The other one");
    QTest::mouseClick(files, Qt::LeftButton);
    ASSERT_EQ(menus.menus.size(), 1u);
    EXPECT_EQ(menus.menus[0][0].title, QStringLiteral("Documents"));
    // Compares the whole rectangle, so the chosen window must take over the size as well as the
    // position.
    EXPECT_EQ(other.window().geometry(), w.window().geometry());
}

TEST(ConnectionBar, CountsTheCursorsConnectionsListsTheirEndsAndTheHistory)
{
    BarsWindow w(4, showing({"window.show_connection_bar"}), &WindowBars::shared());
    auto* bar = barOf<LinkPalette>(w.window(), WindowBar::Connection);
    ASSERT_NE(bar, nullptr);
    QToolButton* list = bar->control(QStringLiteral("BTN_list"));
    putCursor(w.window(), QStringLiteral("item 0"));
    ASSERT_TRUE(settleBars(w.window(), bar));
    EXPECT_FALSE(list->isEnabled());
    EXPECT_EQ(list->toolTip(), QStringLiteral("0 connections."));
    EXPECT_FALSE(bar->control(QStringLiteral("BTN_connect"))->isEnabled());

    // With others selected the connect buttons work; one connects forward.
    putCursor(w.window(), QStringLiteral("item 0"), {QStringLiteral("item 2"), QStringLiteral("item 3")});
    ASSERT_TRUE(settleBars(w.window(), bar));
    QToolButton* forward = bar->control(QStringLiteral("BTN_connect_forward"));
    ASSERT_TRUE(forward->isEnabled());
    QTest::mouseClick(forward, Qt::LeftButton);
    // Lets events still queued after the click be handled before the connections are counted.
    QApplication::processEvents();
    // One connection is made for each selected item: items 2 and 3 give 2.
    ASSERT_EQ(w.controller().connectionDescriptionArray()->count(), 2);
    putCursor(w.window(), QStringLiteral("item 0"));
    ASSERT_TRUE(settleBars(w.window(), bar));
    EXPECT_TRUE(list->isEnabled());
    EXPECT_EQ(list->toolTip(), QStringLiteral("2 connections."));

    MenuRecorder menus;
    menus.choose = QStringLiteral("item 3");
    QTest::mouseClick(list, Qt::LeftButton);
    ASSERT_EQ(menus.menus.size(), 1u);
    // A leading entry plus the two connected ends, items 2 and 3, makes three.
    EXPECT_EQ(menus.menus[0].size(), 3u);
    EXPECT_EQ(w.controller().itemAtCursor(), itemNamed(w.window(), QStringLiteral("item 3")));

    // The history lists where the cursor jumped; a jump back through it lands there.
    putCursor(w.window(), QStringLiteral("item 1"));
    ASSERT_TRUE(settleBars(w.window(), bar));
    ASSERT_TRUE(bar->control(QStringLiteral("BTN_history"))->isEnabled());
    // The same recorder serves the second click, so its menu is checked at index 1. The cursor was
    // moved to item 1 beforehand, so landing on item 3 must come from the history entry.
    menus.choose = QStringLiteral("item 3");
    QTest::mouseClick(bar->control(QStringLiteral("BTN_history")), Qt::LeftButton);
    ASSERT_EQ(menus.menus.size(), 2u);
    EXPECT_EQ(menus.menus[1][0].title, QStringLiteral("History"));
    EXPECT_EQ(w.controller().itemAtCursor(), itemNamed(w.window(), QStringLiteral("item 3")));
}

TEST(LinkPointerMenus, PointersThatResolveNowhereAndIntoClosedDocuments)
{
    BarsWindow w(2);
    QTemporaryDir dir;
    const QString closed = dir.filePath(QStringLiteral("closed.ziv2"));
    // Creates the path on disk without opening it in a window. That sets it apart from `gone.ziv2`
    // below, which is never created.
    QDir().mkpath(closed);
    // Builds a pointer from an id and a placeholder content; the file information is added only
    // when a path is given, so without one the pointer names no other document.
    auto pointer = [](std::uint64_t id, const QString& file = {}) {
        Ref<Dictionary> p = Dictionary::create({{PointerID, Value::unsignedInteger(id)}, {"content", "x"}});
        if (!file.isEmpty())
            p->setObject(Value(resourceLocationDictionaryWithPathAndBasePath(file, QString())), PointerFileInfo);
        return p;
    };
    const Ref<Dictionary> here = itemNamed(w.window(), QStringLiteral("item 1"))->pointerDictionary();
    // Planted so the test can see that resolving the pointer removes the content key from the very
    // dictionary passed in.
    here->setObject(Value("x"), QStringLiteral("content"));
    const auto resolved = menuTitleWithPointer(here, w.window(), 12, true);
    ASSERT_TRUE(resolved);
    EXPECT_TRUE(resolved->title->string().contains(QStringLiteral("item 1")));
    EXPECT_FALSE(here->containsKey(QStringLiteral("content")));
    // An id that matches no item, with no file to blame, yields no title at all, whereas the two
    // pointers with a file below yield an explanatory one.
    EXPECT_FALSE(menuTitleWithPointer(pointer(987654321), w.window(), 12, true));
    const auto notOpen = menuTitleWithPointer(pointer(987654321, closed), w.window(), 12, true);
    ASSERT_TRUE(notOpen);
    EXPECT_EQ(notOpen->title->string(), QStringLiteral("(Linked document %1 not opened)").arg(closed));
    const auto gone = menuTitleWithPointer(pointer(987654321, dir.filePath(QStringLiteral("gone.ziv2"))), w.window(), 12, true);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->title->string(), QStringLiteral("(File not found)"));

    // Entries keep their pointers' indexes as tags when some yield nothing.
    QMenu menu;
    // Index 0 resolves nowhere and adds no entry, index 1 is the live item and index 2 the closed
    // document. The menu therefore has two actions, tagged 1 and 2; numbering them by menu
    // position would give 0 and 1 and lead back to the wrong pointers.
    addLinksToMenu(Array::create({Value(pointer(987654321)), Value(here), Value(pointer(987654321, closed))}), &menu,
        nullptr, QStringLiteral("focusSelectedConnectedObject:"), w.window());
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menuItemTag(menu.actions()[0]), 1);
    EXPECT_EQ(menuItemTag(menu.actions()[1]), 2);
}

} // namespace
} // namespace ziv::test
