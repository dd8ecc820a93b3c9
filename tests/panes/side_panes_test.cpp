// The side pane's tabs, the bookmark pane and the map, driven through the window's menus and
// the panes' own views.
#include "document_window/bars_test_support.h"

#include "controller/PasteboardDecoders.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/OutlineViewItem.h"
#include "panes/DocumentSidebarView.h"
#include "panes/LinkPane.h"
#include "panes/MapPane.h"
#include "panes/SidePanes.h"
#include "panes/WindowBars.h"
#include "palettes/DecolatedViews.h"
#include "platform/services/Pasteboard.h"
#include "platform/values/Archiver.h"
#include "platform/values/Array.h"

#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabWidget>

namespace ziv::test {
namespace {

// Exercises the side pane, its bookmark table and the map inside real document windows, apart from
// two map tests and one sidebar test that need no window. Most tests open a BarsWindow, whose
// optional dictionary sets which panes start shown, then act through menu items or synthetic mouse
// events and read the result from the controller or the pane. Panes refresh later than the change
// that causes it, so the helpers run the deferred passes and results are often awaited with QTRY
// macros. An expectation that nothing changed needs the pending refresh finished first, or it
// would pass too early.
Ref<Dictionary> showingKey(const char* key)
{
    return Dictionary::create({{QString::fromLatin1(key), Value(true)}});
}

// Chooses a Window menu item as the user does: validated first, then triggered.
void choose(DocumentWindow& window, const char* action, int tag = 0)
{
    // The tag tells apart menu items that share one action, as with the side pane tabs, where tag
    // 0 stands for the first tab.
    QAction* item = window.menuItemWithAction(QString::fromLatin1(action), tag);
    ASSERT_NE(item, nullptr) << action;
    // Validation sets the enabled and checked states, so it has to come before the check on
    // isEnabled.
    window.validateMenu(window.menuNamed(QStringLiteral("Window")));
    ASSERT_TRUE(item->isEnabled()) << action;
    item->trigger();
    // Events first, then the deferred passes, so that work queued by the triggered command is done
    // when the caller looks at the window.
    QApplication::processEvents();
    runDeferredPasses();
}

// Uses EXPECT because the ASSERT macros return without a value, which a function returning a
// reference cannot do.
SidePanes& panesOf(DocumentWindow& window)
{
    SidePanes* panes = SidePanes::of(window);
    EXPECT_NE(panes, nullptr);
    return *panes;
}

// Bookmarks the named items in one call and waits for the pane's refresh, so callers can read rows
// straight away. Rows are expected in the order of the items, not numbered by them: with items 0,
// 2 and 3 bookmarked, row 1 is item 2.
void bookmark(DocumentWindow& window, std::initializer_list<const char*> names)
{
    std::vector<ControllerItem*> items;
    for (const char* name : names)
        items.push_back(itemNamed(window, QString::fromLatin1(name)));
    window.documentController().setBookmark(true, items, QStringLiteral("Bookmark"));
    QApplication::processEvents();
    runDeferredPasses();
    // The wait is skipped when the window has no side panes or no bookmark pane.
    if (LinkPane* pane = SidePanes::of(window) ? SidePanes::of(window)->linkPane() : nullptr)
        QTRY_VERIFY(!pane->isRefreshPending());
}

// A child under "item 1", so that it can be hoisted.
void giveChild(DocumentWindow& window)
{
    // Hoisting needs a child to show: the leaf test below finds that a bookmark without one is
    // jumped to but not hoisted.
    ControllerItem* parent = itemNamed(window, QStringLiteral("item 1"));
    Ref<OutlineViewItem> child = OutlineViewItem::initWithDocument(&window.outlinerDocument());
    child->setObject(Value(QStringLiteral("inner")), KeyValue, FieldText);
    parent->insertChildItem(child.get());
    window.outlinerDocument().document().outline().addItem(child.get(), true, true);
}

// Clicks the middle of a row's first cell with the given modifier keys held. Waiting for the
// refresh first keeps the rows from being replaced between finding the cell and clicking it.
void clickRow(LinkPane& pane, int row, Qt::KeyboardModifiers keys)
{
    QTRY_VERIFY(!pane.isRefreshPending());
    // Sent to the table itself: clicks made through the window system pair into double-clicks
    // when they fall on one place, whatever the time between them.
    QWidget* viewport = pane.table()->viewport();
    // A lambda, so that each retry below measures the row afresh; a centre computed once could
    // date from before the layout.
    const auto centre = [&pane, row] { return pane.table()->visualRect(pane.table()->model()->index(row, 0)).center(); };
    // The table laid out: the row lies where the click goes.
    QTRY_COMPARE(pane.table()->indexAt(centre()).row(), row);
    const QPointF at = QPointF(centre());
    // Qt reports the buttons held after the event: the press therefore lists the left button as
    // held, while the release below lists none.
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, keys);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, keys);
    QApplication::sendEvent(viewport, &release);
    QApplication::processEvents();
}

TEST(SidebarTabView, TheWindowMenuOpensTheSidePaneOnTheBookmarkTabAndRemembersIt)
{
    // No attributes are given, so the side pane starts hidden and the menu item has to open it.
    BarsWindow w(3, nullptr, &WindowBars::shared());
    DocumentWindow& window = w.window();
    SidePanes& panes = panesOf(window);
    EXPECT_FALSE(window.sidePane()->isVisible());
    choose(window, "toggleSidePaneStatus:");
    ASSERT_TRUE(window.sidePane()->isVisible());
    EXPECT_TRUE(panes.sidebar()->isVisible());
    EXPECT_EQ(panes.sidebar()->identifierOfSelectedPane(), QStringLiteral("link"));
    EXPECT_TRUE(panes.linkPane()->panelView()->isVisible());
    EXPECT_TRUE(panes.linkPane()->isPaneShown());

    // A negative index changes neither the tab nor the remembered index.
    window.attributes()->setObject(Value(0), QStringLiteral("window.selected_side_pane"));
    // The stored index was just set to 0, so a -1 written by mistake would show in the attribute
    // as well as in the pane's own index.
    panes.sidebar()->selectPaneAtIndex(-1, false);
    EXPECT_EQ(panes.indexOfSelectedPane(), 0);
    EXPECT_EQ(window.attributes()->integerForKey(QStringLiteral("window.selected_side_pane")), 0);

    // "Bookmark Pane" on the tab shown closes the pane, and again opens it.
    QAction* bookmarks = window.menuItemWithAction(QStringLiteral("selectSidePaneAtIndexMenu:"), 0);
    ASSERT_NE(bookmarks, nullptr);
    // The check mark is brought up to date by validation, so the menu is validated again before
    // isChecked is read.
    window.validateMenu(window.menuNamed(QStringLiteral("Window")));
    EXPECT_TRUE(bookmarks->isChecked());
    choose(window, "selectSidePaneAtIndexMenu:", 0);
    EXPECT_FALSE(window.sidePane()->isVisible());
    EXPECT_FALSE(panes.linkPane()->isPaneShown());
    choose(window, "selectSidePaneAtIndexMenu:", 0);
    EXPECT_TRUE(window.sidePane()->isVisible());
}

// With a null document the sidebar still switches tabs, but the refresher callback must not run.
// The counter proves this, since the callback does nothing except increase it.
TEST(SidebarTabView, AViewWithoutDocumentSelectsTabsButStoresAndRefreshesNothing)
{
    DocumentSidebarView view;
    int refreshed = 0;
    view.setPaneRefresher([&refreshed](const QString&) { ++refreshed; });
    view.addPane(new QWidget, QStringLiteral("link"), QStringLiteral("Bookmark"));
    view.addPane(new QWidget, QStringLiteral("folder"), QStringLiteral("Folder"));
    view.initWithDocument(nullptr);
    // The second tab is chosen so that index and identifier both have to differ from those of the
    // first.
    view.selectPaneAtIndex(1, false);
    EXPECT_EQ(view.indexOfSelectedPane(), 1);
    EXPECT_EQ(view.identifierOfSelectedPane(), QStringLiteral("folder"));
    EXPECT_EQ(refreshed, 0);
}

TEST(BookmarkPane, TheHeaderCountsTheBookmarksAndTheRowsFollowThem)
{
    BarsWindow w(4, showingKey("window.show_side_pane"), &WindowBars::shared());
    DocumentWindow& window = w.window();
    LinkPane& pane = *panesOf(window).linkPane();
    runDeferredPasses();
    EXPECT_EQ(pane.headerTitle(), QStringLiteral("Bookmark"));
    EXPECT_EQ(pane.table()->model()->rowCount(), 0);

    // Item 1 is left out on purpose: row numbers and item numbers then differ, and there is an
    // item without a bookmark for the cursor to move to later.
    bookmark(window, {"item 0", "item 2", "item 3"});
    // The pane hears of the bookmarks through a deferred notice, which a busy machine may not
    // have delivered yet when the refresh is looked for.
    QTRY_COMPARE(pane.headerTitle(), QStringLiteral("Bookmark (3)"));
    EXPECT_EQ(pane.table()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Bookmark (3)"));
    ASSERT_EQ(pane.table()->model()->rowCount(), 3);
    // Only the end of the cell is compared, which leaves room for anything shown in front of the
    // item's text.
    EXPECT_TRUE(pane.table()->model()->index(1, 0).data().toString().endsWith(QStringLiteral("item 2")));
    // A row past the bookmarks gives an empty cell.
    EXPECT_FALSE(pane.objectValue(QStringLiteral("item"), 3).isValid());

    // The cursor moving onto a bookmark selects its row; onto another item keeps the selection.
    putCursorOn(window, itemNamed(window, QStringLiteral("item 3")));
    pane.updateForCursorChange();
    // Item 3 is the third bookmark, hence row 2.
    QTRY_COMPARE(pane.table()->currentIndex().row(), 2);
    putCursorOn(window, itemNamed(window, QStringLiteral("item 1")));
    pane.updateForCursorChange();
    // The selection is expected to stay at row 2, which is already true before the refresh.
    // Waiting for the refresh to end makes the check count.
    QTRY_VERIFY(!pane.isRefreshPending());
    EXPECT_EQ(pane.table()->currentIndex().row(), 2);
}

// Option reverses the preference, so a click hoists exactly when one of the two is on and the
// other is off. Each combination gets a new window, which keeps hoist levels and bookmarks from
// carrying over.
TEST(BookmarkPane, AClickJumpsAndOptionOrThePreferenceHoists)
{
    struct Case {
        bool preference;
        Qt::KeyboardModifiers keys;
        bool hoists;
    };
    const Case cases[] = {
        {false, Qt::NoModifier, false},
        {false, Qt::AltModifier, true},
        {true, Qt::NoModifier, true},
        {true, Qt::AltModifier, false},
    };
    for (const Case& c : cases) {
        BarsWindow w(4, showingKey("window.show_side_pane"), &WindowBars::shared());
        DocumentWindow& window = w.window();
        // The dictionary handed to the window holds just these two entries, so the short delay for
        // tests goes in together with the preference under test.
        Ref<Dictionary> preferences = Dictionary::create(
            {{QStringLiteral("global.GuiDelayTime"), Value(kTestGuiDelay)},
                {QStringLiteral("global.hoistAfterJumpWhenClickingLinkSidebar"), Value(c.preference)}});
        window.setPreferences(preferences);
        giveChild(window);
        bookmark(window, {"item 0", "item 1"});
        LinkPane& pane = *panesOf(window).linkPane();
        ASSERT_EQ(pane.table()->model()->rowCount(), 2);
        clickRow(pane, 1, c.keys);
        ControllerDocument& controller = window.documentController();
        QTRY_COMPARE(controller.itemAtCursor(), itemNamed(window, QStringLiteral("item 1")));
        // The history array may be null when nothing has been hoisted, which counts as no levels.
        const int levels = controller.hoistHistoryArray() ? int(controller.hoistHistoryArray()->count()) : 0;
        EXPECT_EQ(levels, c.hoists ? 1 : 0) << c.preference << " " << int(c.keys);
        // Only the hoisting combinations have a level to return from, so the others end here.
        if (!c.hoists)
            continue;
        // The same click on the hoisted bookmark returns from it.
        clickRow(pane, 1, c.keys);
        EXPECT_EQ(controller.hoistHistoryArray()->count(), 0);
    }
}

// Row 0 is a leaf and row 1 has a child. Option-clicking the leaf still moves the cursor but adds
// no hoist level, while the same click on row 1 adds one, which a click on the table's header then
// removes.
TEST(BookmarkPane, ALeafIsNeverHoistedAndTheHeaderLeavesEveryLevel)
{
    BarsWindow w(4, showingKey("window.show_side_pane"), &WindowBars::shared());
    DocumentWindow& window = w.window();
    giveChild(window);
    bookmark(window, {"item 0", "item 1"});
    LinkPane& pane = *panesOf(window).linkPane();
    ControllerDocument& controller = window.documentController();
    clickRow(pane, 0, Qt::AltModifier);
    EXPECT_EQ(controller.itemAtCursor(), itemNamed(window, QStringLiteral("item 0")));
    EXPECT_EQ(controller.hoistHistoryArray()->count(), 0);

    clickRow(pane, 1, Qt::AltModifier);
    ASSERT_EQ(controller.hoistHistoryArray()->count(), 1);
    QHeaderView* header = pane.table()->horizontalHeader();
    // Aims at the middle of the first header section, away from its edges, where Qt would take a
    // press as the start of a resize.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionSize(0) / 2, header->height() / 2));
    QApplication::processEvents();
    EXPECT_EQ(controller.hoistHistoryArray()->count(), 0);
}

// Calls the table's two drag steps directly, without a real drag: prepareForDragOperation decides
// whether a drop is accepted, and concludeDragOperation reads the dropped data.
TEST(BookmarkPane, DroppedItemsBecomeBookmarksUnlessTheDocumentIsLocked)
{
    BarsWindow w(4, showingKey("window.show_side_pane"), &WindowBars::shared());
    DocumentWindow& window = w.window();
    LinkPane& pane = *panesOf(window).linkPane();
    ControllerDocument& controller = window.documentController();
    // What an item drag out of the outline carries.
    const Ref<Array> pointers = Array::create({Value(itemNamed(window, QStringLiteral("item 2"))->pointerDictionary())});
    QMimeData data;
    // The drop is stored under the first MIME type registered for item identifiers, as an archived
    // array of pointer dictionaries; the same form must be used here as the decoder expects.
    data.setData(mimeTypesForPasteboardType(ItemIdentifierPasteboardType).front(),
        archivedDataWithRootObject(Value(pointers)));

    // The lock is read when the drag is prepared, so setting the attribute and clearing it again
    // on the same window is enough to test both answers.
    window.attributes()->setObject(Value(true), QStringLiteral("document.is_locked"));
    EXPECT_FALSE(pane.table()->prepareForDragOperation());
    window.attributes()->setObject(Value(false), QStringLiteral("document.is_locked"));
    ASSERT_TRUE(pane.table()->prepareForDragOperation());
    pane.table()->concludeDragOperation(&data);
    QTRY_VERIFY(!pane.isRefreshPending());
    ASSERT_EQ(controller.bookmarkedItems().size(), 1u);
    EXPECT_EQ(controller.bookmarkedItems().front(), itemNamed(window, QStringLiteral("item 2")));
    EXPECT_EQ(pane.headerTitle(), QStringLiteral("Bookmark (1)"));
}

// With the side pane hidden, a new bookmark leaves no refresh pending and the title keeps its old
// text. The bookmark itself is kept in the document, so opening the pane later gives a count of 1.
TEST(BookmarkPane, AHiddenPaneIgnoresItsNotifications)
{
    BarsWindow w(4, nullptr, &WindowBars::shared());
    DocumentWindow& window = w.window();
    LinkPane& pane = *panesOf(window).linkPane();
    bookmark(window, {"item 0"});
    EXPECT_FALSE(pane.isRefreshPending());
    EXPECT_EQ(pane.headerTitle(), QStringLiteral("Bookmark"));
    // Shown again, the pane brings itself up to date.
    choose(window, "toggleSidePaneStatus:");
    EXPECT_EQ(pane.headerTitle(), QStringLiteral("Bookmark (1)"));
}

// --- The map ---

TEST(MapPane, RowsSampleTheOutlineAndTheScaleFitsTheHeight)
{
    // With 1000 items on 400 rows each row advances 2.5 items and the fraction is dropped: 0, 2.5,
    // 5 and 7.5 become 0, 2, 5 and 7. The last row, 399, gives 997.5 and so 997, which means the
    // final items need not have a row.
    const std::vector<int> rows = MapPane::sampledIndices(1000, 400);
    ASSERT_EQ(rows.size(), 400u);
    EXPECT_EQ((std::vector<int>(rows.begin(), rows.begin() + 4)), (std::vector<int> {0, 2, 5, 7}));
    EXPECT_EQ(rows.back(), 997);
    EXPECT_EQ(MapPane::sampledIndices(10, 10).back(), 9);
    // Below one the scale is the plain ratio, 400 / 1000 = 0.4. Enlargement is not: 400 / 10 would
    // be 40 but gives 8, and 300 / 100 would be 3 but gives 2. An empty outline also gives 8
    // instead of dividing by zero.
    EXPECT_FLOAT_EQ(MapPane::magnificationFor(1000, 400), 0.4f);
    EXPECT_FLOAT_EQ(MapPane::magnificationFor(10, 400), 8.0f);
    EXPECT_FLOAT_EQ(MapPane::magnificationFor(0, 400), 8.0f);
    EXPECT_FLOAT_EQ(MapPane::magnificationFor(100, 300), 2.0f);
}

TEST(MapPane, ARowShowsStripeIndentationAndBody)
{
    struct Case {
        MapPane::RowSource source;
        std::vector<std::pair<int, int>> columns; // column, value
    };
    // The body spans columns 21 to 70, with 80 on either side. Level 1 moves its start to column
    // 24 and leaves 128 in columns 21 to 23; at level 13 even column 70 is still 128. In the last
    // case the third flag halves column 21 from 176 to 88.
    const Case cases[] = {
        {{99, 0, true, false, false}, {{0, 80}, {1, 255}, {4, 216}, {20, 80}, {21, 255}, {70, 255}, {71, 80}}},
        {{150, 1, true, false, false}, {{1, 211}, {4, 186}, {21, 128}, {23, 128}, {24, 255}}},
        {{0, 13, true, false, false}, {{21, 128}, {70, 128}, {71, 80}}},
        {{0, 0, false, false, false}, {{21, 176}, {70, 176}}},
        {{0, 0, true, true, false}, {{21, 202}}},
        {{0, 0, false, false, true}, {{21, 88}, {22, 176}, {70, 176}}},
    };
    // Only the listed columns are compared; they mark the edges where the value changes.
    for (const Case& c : cases) {
        unsigned char row[MapPane::kMapWidth] = {};
        MapPane::fillRow(c.source, row);
        for (const auto& [column, value] : c.columns)
            EXPECT_EQ(int(row[column]), value) << "serial " << c.source.serialNumber << " column " << column;
    }
}

TEST(MapPane, TheMapToggleShowsTheMapAndAClickMovesTheCursor)
{
    BarsWindow w(10, nullptr, &WindowBars::shared());
    DocumentWindow& window = w.window();
    MapPane* map = panesOf(window).mapPane();
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->isVisible());
    choose(window, "toggleMapSidebarStatus:");
    ASSERT_TRUE(map->isVisible());
    EXPECT_EQ(map->width(), MapPane::kMapWidth);
    const int items = window.outlinerDocument().document().outline().count();
    // The image has one row per item until the items outnumber the pixels of the map's height, and
    // from then on one row per pixel.
    QTRY_COMPARE(map->mapImage().height(), std::min(items, map->height()));
    QTRY_VERIFY(!map->isUpdatingMap());
    // Unlike update, repaint draws at once, so the label is read after the finished image has been
    // painted.
    map->repaint();
    EXPECT_EQ(map->labelText(), QString::asprintf("x %1.2f", double(MapPane::magnificationFor(items, map->height()))));

    // A click on the row of "item 4" puts the cursor there.
    ControllerItem* target = itemNamed(window, QStringLiteral("item 4"));
    // Adding half an item aims at the middle of its band. At a scale of 8, serial number 4 covers
    // y 32 to 39 and the click falls on 36.
    const int y = int((target->serialNumber() + 0.5) * map->magnification());
    QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(30, y));
    QApplication::processEvents();
    EXPECT_EQ(window.documentController().itemAtCursor(), target);
    // Below the last item nothing happens.
    QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(30, map->height() - 1));
    EXPECT_EQ(window.documentController().itemAtCursor(), target);

    choose(window, "toggleMapSidebarStatus:");
    EXPECT_FALSE(map->isVisible());
}

// Asks for the image and at once for a rebuild, so the second request can arrive while the first
// is being worked on. Once the map is neither updating nor busy, the label must show the scale and
// the image must have its full height.
TEST(MapPane, ALargeOutlineShowsItsProgressUntilTheImageArrives)
{
    BarsWindow w(600, showingKey("window.show_map"), &WindowBars::shared());
    MapPane* map = panesOf(w.window()).mapPane();
    ASSERT_TRUE(map->isVisible());
    map->updateOutlineBitmapImage();
    map->setNeedsRebuild();
    QTRY_VERIFY(!map->isUpdatingMap() && !map->isBusy());
    EXPECT_TRUE(map->labelText().startsWith(QStringLiteral("x ")));
    const int items = w.window().outlinerDocument().document().outline().count();
    EXPECT_EQ(map->mapImage().height(), std::min(items, map->height()));
}

} // namespace
} // namespace ziv::test
