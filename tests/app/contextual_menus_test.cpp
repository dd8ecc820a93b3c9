// The application's menus in a window's context menus: the border, box-style and colour menus and
// the outline and stylesheet libraries, reached by a right click, the same as the menu bar's after
// every rebuild, and doing their work on what was clicked.
#include "../document_window/context_menu_support.h"
#include "application_shell.h"

#include "controller/LibraryManager.h"
#include "model/ModelKeys.h"
#include "platform/text/Color.h"
#include "platform/values/Archiver.h"
#include "support/scoped_environment.h"

#include <QMenuBar>
#include <QTemporaryDir>

namespace ziv::test {
namespace {

using Shell = ApplicationShell;

// What a user sees of a menu, submenus included: titles, actions, tags and whether they have an
// image, one line per item.
QStringList shapeOf(const QMenu* menu, const QString& indent = {})
{
    // Submenu lines are indented by two more spaces per level, so an item that moved to another
    // level makes two shapes differ even if its text is the same.
    QStringList lines;
    for (QAction* item : menu->actions()) {
        if (item->isSeparator()) {
            lines.append(indent + QStringLiteral("---"));
            continue;
        }
        // A library entry without an image gives "Snippet pasteItemsFromLibrary: 0 0": title,
        // action, tag 0, and 0 for the empty icon.
        lines.append(indent + QStringLiteral("%1 %2 %3 %4")
                                  .arg(item->text(), menuItemAction(item))
                                  .arg(menuItemTag(item))
                                  .arg(item->icon().isNull() ? 0 : 1));
        if (item->menu())
            lines += shapeOf(item->menu(), indent + QStringLiteral("  "));
    }
    return lines;
}

// Matches the object name of the submenu, not its visible title, and looks at direct children
// only. The answer is null when there is none, which the tests use to check that a menu is absent.
QMenu* submenuNamed(QMenu* menu, const char* name)
{
    for (QAction* item : menu->actions())
        if (item->menu() && item->menu()->objectName() == QLatin1String(name))
            return item->menu();
    return nullptr;
}

// Every item of the menu and its submenus, validated as each shows, either reaches a handler or
// is disabled; answers how many are enabled.
int checkEveryEntry(QMenu* menu, const QString& where)
{
    // Sending the signal by hand runs whatever prepares the menu for showing, without a popup that
    // would block the test.
    emit menu->aboutToShow();
    int enabled = 0;
    for (QAction* item : menu->actions()) {
        if (item->isSeparator())
            continue;
        // An item that opens a submenu is not counted itself; its entries are. The path grows on
        // the way down, for example "item > CMENU_border_text", so a failure names the menu it
        // happened in.
        if (QMenu* submenu = item->menu()) {
            enabled += checkEveryEntry(submenu, where + QStringLiteral(" > ") + submenu->objectName());
            continue;
        }
        EXPECT_TRUE(ActionDispatcher::sharedDispatcher().targetForItem(item) || !item->isEnabled())
            << where.toStdString() << " " << menuItemAction(item).toStdString();
        // The bool adds 1 for an enabled entry and 0 for a disabled one.
        enabled += item->isEnabled();
    }
    return enabled;
}

// Builds a custom box style in the form the application's list holds: a description and, under
// "style", one line per edge. Only top and bottom are given, both the same double black line of
// thickness 3, and the tests look for that "double" on the item afterwards.
Ref<Dictionary> boxStyle(const char* description)
{
    const Ref<Dictionary> line = Dictionary::create({{QStringLiteral("style"), QStringLiteral("double")},
        {QStringLiteral("thickness"), 3.0}, {QStringLiteral("color"), Value(Color::blackColor())}});
    return Dictionary::create({{QStringLiteral("style"),
                                   Dictionary::create({{QStringLiteral("top"), line}, {QStringLiteral("bottom"), line}})},
        {QStringLiteral("description"), QString::fromLatin1(description)}});
}

// Runs a whole shell on private preferences and a private data folder, with one four-item document
// in front. A MenuSpy on that window hands each context menu to the test while it is up.
struct ContextualMenus : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid() && home.isValid());
        // The outline library has to be on disk before the lists are updated, and both come before
        // the shell is built, so that its menus find the "Snippet" entry.
        writeArchive(LibraryManager::libraryFolder(QStringLiteral("Outlines/s.ziv2_outlines")),
            Dictionary::create({{QStringLiteral("outlines"), Array::create()}, {QStringLiteral("title"), QStringLiteral("Snippet")}}));
        LibraryManager::sharedInstance().updateOutlineLibraryList();
        LibraryManager::sharedInstance().updateStyleSheetLibraryList();
        defaults = std::make_unique<UserDefaults>(home.filePath(QStringLiteral("test.defaults")));
        shell = std::make_unique<Shell>(*defaults);
        // Starting from empty lists keeps the entry counts and tags in the tests fixed: "Frame" is
        // the one custom box style and so has tag 0.
        shell->applicationDefaults.customLineStyles()->removeAllObjects();
        shell->applicationDefaults.customBoxStyles()->removeAllObjects();
        shell->applicationDefaults.customBoxStyles()->addObject(boxStyle("Frame"));
        window = shell->controller.openDocumentWithContentsOfFile(writePackage(home.path(), 4), true);
        ASSERT_NE(window, nullptr);
        // The tests click at positions in the pane, so the window has to be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        activate(*window);
        spy = std::make_unique<MenuSpy>(*window);
    }
    void TearDown() override
    {
        // The spy was made on a window that belongs to the shell's controller, so it goes first.
        // The preferences, which the shell was given by reference, stay until the fixture itself
        // is destroyed.
        spy.reset();
        shell.reset();
    }
    QMenu* barMenu(const char* name) { return window->menuBar()->findChild<QMenu*>(QString::fromLatin1(name)); }
    ControllerItem* item(const char* name) { return itemNamed(*window, QString::fromLatin1(name)); }
    // The menu a right click at the point shows; `use` runs on it while it is up.
    void rightClick(QPoint at, const std::function<void(QMenu*)>& use)
    {
        // The callback usually captures locals of the test by reference, so it is set for this one
        // click and cleared right after.
        spy->use = use;
        QTest::mouseClick(firstPaneOf(*window), Qt::RightButton, {}, at);
        spy->use = nullptr;
    }

    QTemporaryDir data;
    // Declared after `data`, whose path it needs, and set before SetUp asks for the library
    // folder. Members are destroyed in reverse, so the variable is dealt with before the directory
    // is removed.
    ScopedEnvironment dataHome {"XDG_DATA_HOME", data.path()};
    QTemporaryDir home;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<Shell> shell;
    DocumentWindow* window = nullptr;
    std::unique_ptr<MenuSpy> spy;
};

TEST_F(ContextualMenus, TheItemsMenuCarriesCopiesOfTheBarsMenusWhoseEntriesAllReachAHandler)
{
    // An ASSERT inside the lambda leaves only the lambda, and the lambda would not run at all if
    // no menu came up. Collecting the names lets the check after the click prove that exactly one
    // menu was shown.
    QStringList shown;
    rightClick(itemTextPoint(*window, item("item 2")), [&](QMenu* menu) {
        shown.append(menu->objectName());
        QMenu* border = submenuNamed(menu, "CMENU_border_text");
        ASSERT_TRUE(border);
        EXPECT_EQ(shapeOf(border), shapeOf(barMenu("MENU_border")));
        QMenu* boxes = submenuNamed(menu, "CMENU_custom_box");
        ASSERT_TRUE(boxes);
        EXPECT_EQ(shapeOf(boxes), shapeOf(barMenu("MENU_custom_box")));
        QMenu* colors = submenuNamed(menu, "CMENU_si_bgc");
        ASSERT_TRUE(colors);
        EXPECT_EQ(shapeOf(colors), shapeOf(barMenu("MENU_BGC")));
        QMenu* outlines = submenuNamed(menu, "CMENU_library_outline");
        ASSERT_TRUE(outlines);
        // Compared with a literal rather than a menu of the bar: the single library written in
        // SetUp, with tag 0 and no image.
        EXPECT_EQ(shapeOf(outlines), (QStringList {QStringLiteral("Snippet pasteItemsFromLibrary: 0 0")}));
        ASSERT_TRUE(submenuNamed(menu, "CMENU_stylesheet"));
        EXPECT_GT(checkEveryEntry(menu, QStringLiteral("item")), 0);
    });
    EXPECT_EQ(shown, QStringList {QStringLiteral("item")});

    // A rebuild of the bar's menus reaches the next context menu too.
    shell->applicationDefaults.customLineStyles()->addObject(Dictionary::create(
        {{QStringLiteral("style"), Dictionary::create({{QStringLiteral("style"), QStringLiteral("dotted")}})},
            {QStringLiteral("description"), QStringLiteral("Dots")}}));
    // The new style was added to the list directly, so the border menus are rebuilt explicitly
    // before the next click.
    shell->delegate.reconstructBorderMenus(&ApplicationDelegate::reconstructMenusForLineStyleLibrary);
    rightClick(itemTextPoint(*window, item("item 2")), [&](QMenu* menu) {
        QMenu* border = submenuNamed(menu, "CMENU_border_text");
        ASSERT_TRUE(border);
        EXPECT_EQ(shapeOf(border), shapeOf(barMenu("MENU_border")));
        QMenu* bottom = submenuNamed(border, "MENU_border_bottom");
        ASSERT_TRUE(bottom);
        // With the added style the submenu has 17 entries, so index 16 is the last one; it carries
        // tag 100000.
        ASSERT_EQ(bottom->actions().size(), 17);
        EXPECT_EQ(menuItemTag(bottom->actions()[16]), 100000);
    });
}

TEST_F(ContextualMenus, ABoxStyleAndAColourChosenFromTheItemsMenuGoToTheClickedItem)
{
    const Ref<Array>& colors = shell->applicationDefaults.backgroundColorsArray();
    // Colour 2 is chosen further down, so the array needs at least three entries.
    ASSERT_GT(colors->count(), 2);
    ControllerDocument& c = window->documentController();
    rightClick(itemTextPoint(*window, item("item 3")), [&](QMenu* menu) {
        QMenu* boxes = submenuNamed(menu, "CMENU_custom_box");
        ASSERT_TRUE(boxes);
        // The submenu is never really opened here, so the signal is sent to have its entries
        // validated before isEnabled() is read.
        emit boxes->aboutToShow();
        QAction* frame = menuEntry(boxes, QStringLiteral("setCustomBoxStyle:"), 0);
        ASSERT_TRUE(frame && frame->isEnabled());
        frame->trigger();
    });
    // The right click also moved the cursor to the clicked item. The box style read next is that
    // of the current field, so it would say nothing about item 3 otherwise.
    ASSERT_EQ(c.itemAtCursor(), item("item 3"));
    const Ref<Dictionary> box = c.boxStyleForCurrentSelectedField();
    ASSERT_TRUE(box->dictionaryForKey(QStringLiteral("top")));
    EXPECT_EQ(box->dictionaryForKey(QStringLiteral("top"))->stringForKey(QStringLiteral("style")), QStringLiteral("double"));
    EXPECT_EQ(box->dictionaryForKey(QStringLiteral("bottom"))->stringForKey(QStringLiteral("style")), QStringLiteral("double"));

    rightClick(itemTextPoint(*window, item("item 3")), [&](QMenu* menu) {
        QMenu* swatches = submenuNamed(menu, "CMENU_si_bgc");
        ASSERT_TRUE(swatches);
        emit swatches->aboutToShow();
        QAction* third = menuEntry(swatches, QStringLiteral("setFieldBackgroundColor:"), 2);
        ASSERT_TRUE(third && third->isEnabled());
        // Position and tag are different things: the colour with tag 2 stands at index 5, after
        // other entries. Entries are therefore looked up by action and tag.
        EXPECT_EQ(swatches->actions().indexOf(third), 5);
        third->trigger();
    });
    // The colour may be stored under any of these three fields of the item; finding it under one
    // of them is enough.
    bool coloured = false;
    for (const QString& field : {FieldItem, FieldText, ColumnOutline})
        if (const Ref<Color> color = item("item 3")->objectForKey(QStringLiteral("background-color"), field).as<Color>())
            coloured = coloured || color->toQColor() == colors->objectAtIndex(2).as<Color>()->toQColor();
    EXPECT_TRUE(coloured);
    // The same action can also colour the document's background, so this checks that the item's
    // menu left that alone.
    EXPECT_TRUE(window->documentController().documentAttributes()->objectForKey(QStringLiteral("document.background_color")).isNil());
}

TEST_F(ContextualMenus, TheWindowsMenuColoursTheDocumentsBackgroundAndTheTabsMenuHasTheBorders)
{
    const Ref<Array>& colors = shell->applicationDefaults.backgroundColorsArray();
    ASSERT_GT(colors->count(), 1);
    QWidget* pane = firstPaneOf(*window);
    // Eight pixels above the lower edge of the pane the click is below the four items, and the
    // menu's name confirms that it landed on the window and not on an item.
    rightClick(QPoint(40, pane->height() - 8), [&](QMenu* menu) {
        EXPECT_EQ(menu->objectName(), QStringLiteral("window"));
        EXPECT_FALSE(submenuNamed(menu, "CMENU_border"));
        EXPECT_FALSE(submenuNamed(menu, "CMENU_stylesheet"));
        ASSERT_TRUE(submenuNamed(menu, "CMENU_library_outline"));
        QMenu* swatches = submenuNamed(menu, "CMENU_window_bgc");
        ASSERT_TRUE(swatches);
        EXPECT_GT(checkEveryEntry(menu, QStringLiteral("window")), 0);
        // The document's colours: the tags are offset by 100000, the fixed items too.
        EXPECT_TRUE(menuEntry(swatches, QStringLiteral("setFieldBackgroundColor:"), 99999));
        // 100001 less the offset of 100000 is colour 1, which is what the document's background is
        // compared with below.
        QAction* second = menuEntry(swatches, QStringLiteral("setFieldBackgroundColor:"), 100001);
        ASSERT_TRUE(second && second->isEnabled());
        second->trigger();
    });
    const Ref<Color> background
        = window->documentController().documentAttributes()->objectForKey(QStringLiteral("document.background_color")).as<Color>();
    ASSERT_TRUE(background);
    EXPECT_EQ(background->toQColor(), colors->objectAtIndex(1).as<Color>()->toQColor());

    // This menu is popped up by name instead of by a click, so the spy is set up by hand, and
    // cleared again afterwards because the lambda refers to this test's locals.
    spy->use = [&](QMenu* menu) {
        QMenu* border = submenuNamed(menu, "CMENU_border");
        ASSERT_TRUE(border);
        EXPECT_EQ(shapeOf(border), shapeOf(barMenu("MENU_border")));
        ASSERT_TRUE(submenuNamed(menu, "CMENU_tab_bgc"));
        ASSERT_TRUE(submenuNamed(menu, "CMENU_stylesheet"));
        EXPECT_GT(checkEveryEntry(menu, QStringLiteral("tab")), 0);
    };
    window->popUpNamedContextMenu(QStringLiteral("tab"), QPointF());
    spy->use = nullptr;
    // Shows that the menu did come up; without it the checks in the lambda could have been skipped
    // unnoticed.
    EXPECT_EQ(spy->names.last(), QStringLiteral("tab"));
}

} // namespace
} // namespace ziv::test
