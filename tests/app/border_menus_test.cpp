// The border, line-style and colour menus of a window: their items, tags and images, the custom
// styles after every rebuild, and the removal of a custom style.
#include "../document_window/context_menu_support.h"
#include "application_shell.h"

#include "app/ApplicationDefaults.h"
#include "views/editor/YX_textView.h"
#include "app/ApplicationDelegate.h"
#include "app/ZivDocumentController.h"
#include "controller/ControllerDocument.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/NotificationBus.h"

#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

namespace ziv::test {
namespace {

using Shell = ApplicationShell;

Ref<Dictionary> lineStyle(const char* description)
{
    return Dictionary::create({{QStringLiteral("style"),
                                   Dictionary::create({{QStringLiteral("style"), QStringLiteral("solid")},
                                       {QStringLiteral("thickness"), 2.0}})},
        {QStringLiteral("description"), QString::fromLatin1(description)}});
}

// Fixture with an application shell, one exposed document window and empty custom style libraries.
// Tests change a library, call the matching rebuild and read the window's menus. The shell is
// built on a reference to the defaults, so it is declared after them and released first.
struct BorderMenusFixture : ::testing::Test {
    void SetUp() override
    {
        defaults = std::make_unique<UserDefaults>(home.filePath(QStringLiteral("test.defaults")));
        shell = std::make_unique<Shell>(*defaults);
        // Both libraries start empty, so the item counts in the tests are the fixed items plus
        // what the test itself adds.
        shell->applicationDefaults.customLineStyles()->removeAllObjects();
        shell->applicationDefaults.customBoxStyles()->removeAllObjects();
        // Stands in for the question put to the user: it notes the style's title and agrees, so
        // the removal goes on without a dialog.
        shell->delegate.setLibraryRemovalQuestion([this](const QString&, const QString& title) {
            asked.append(title);
            return true;
        });
        window = shell->controller.openUntitledDocumentAndDisplay(true);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override { shell.reset(); }
    QMenu* menu(const char* name) { return window->menuBar()->findChild<QMenu*>(QString::fromLatin1(name)); }
    // The member function passed in decides which library's menus are rebuilt; this one covers the
    // line styles, and the box style test passes the other.
    void rebuildLineStyles() { shell->delegate.reconstructBorderMenus(&ApplicationDelegate::reconstructMenusForLineStyleLibrary); }

    QTemporaryDir home;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<Shell> shell;
    DocumentWindow* window = nullptr;
    QStringList asked;
};

TEST_F(BorderMenusFixture, EachDirectionHoldsItsFixedItemsAndTheCustomStylesWithTheirTags)
{
    const char* const directions[] = {"MENU_border_top", "MENU_border_bottom", "MENU_border_left",
        "MENU_border_right", "MENU_border_left_diagonal", "MENU_border_right_diagonal", "MENU_border_box",
        "MENU_border_top_bottom", "MENU_border_left_right", "MENU_border_selection"};
    for (const char* name : directions) {
        ASSERT_NE(menu(name), nullptr) << name;
        // Without custom styles each direction holds 16 actions, so custom ones start at index 16.
        EXPECT_EQ(menu(name)->actions().size(), 16) << name;
    }
    QMenu* left = menu("MENU_border_left");
    EXPECT_EQ(menuItemAction(left->actions()[0]), QStringLiteral("inheritLineAt:"));
    EXPECT_EQ(menuItemTag(left->actions()[0]), 2);
    EXPECT_EQ(menuItemAction(left->actions()[2]), QStringLiteral("setNoLineAt:"));
    // The third default style of "left".
    EXPECT_EQ(menuItemAction(left->actions()[6]), QStringLiteral("setLineAt:"));
    // Left has the number 2, as the tag of its inherit item shows, and the third style is number 2
    // counted from zero; 202 carries both.
    EXPECT_EQ(menuItemTag(left->actions()[6]), 202);
    EXPECT_FALSE(left->actions()[6]->icon().isNull());
    EXPECT_FALSE(left->menuAction()->icon().isNull());
    // The selection menu differs from the directions: it starts with the no-line item instead of
    // an inherit item, and its styles use an action of their own.
    QMenu* selection = menu("MENU_border_selection");
    EXPECT_EQ(menuItemAction(selection->actions()[0]), QStringLiteral("setNoLineAt:"));
    EXPECT_EQ(menuItemTag(selection->actions()[0]), 9);
    EXPECT_EQ(menuItemAction(selection->actions()[4]), QStringLiteral("setBorderStyleFromMenu:"));
    EXPECT_EQ(menuItemTag(selection->actions()[4]), 2);

    // Adding to the library leaves the menus as they are until the rebuild below.
    shell->applicationDefaults.customLineStyles()->addObject(lineStyle("Thin"));
    shell->applicationDefaults.customLineStyles()->addObject(lineStyle("Thick"));
    rebuildLineStyles();
    QMenu* bottom = menu("MENU_border_bottom");
    // The 16 fixed items and the two custom styles, which take indexes 16 and 17.
    ASSERT_EQ(bottom->actions().size(), 18);
    EXPECT_EQ(menuItemAction(bottom->actions()[17]), QStringLiteral("setCustomLineAt:"));
    EXPECT_EQ(menuItemTag(bottom->actions()[17]), 100001);
    EXPECT_EQ(menuItemAction(selection->actions()[17]), QStringLiteral("setCustomBorderStyleFromMenu:"));
    // In the selection menu the tag is just the style's place in the library, 1 for the second
    // one, whereas the directions use large tags for custom styles.
    EXPECT_EQ(menuItemTag(selection->actions()[17]), 1);
    QMenu* remove = menu("MENU_custom_line_style_remove");
    // The removal menu has no fixed items, only one entry per custom style.
    ASSERT_EQ(remove->actions().size(), 2);
    // A rebuild replaces the custom styles, never adds them twice.
    rebuildLineStyles();
    // A rebuild that only appended would give 20. The menu object itself is kept and refilled, so
    // the pointer fetched earlier can still be read.
    EXPECT_EQ(bottom->actions().size(), 18);

    // Removing one asks with its name, takes it out and rebuilds the menus.
    int posted = 0;
    // The address of the counter serves as the observer's identity. The handler writes to that
    // local variable, so it is removed as soon as the trigger returns.
    NotificationCenter::defaultCenter().addObserver(
        &posted, [&posted](const Notification&) { ++posted; }, ZiVCustomLineStyleListChangeNotification, Value());
    // The first entry belongs to Thin, the style added first. Triggering it also rebuilds this
    // very menu, so its actions are fetched anew afterwards.
    remove->actions()[0]->trigger();
    NotificationCenter::defaultCenter().removeObserver(&posted);
    EXPECT_EQ(asked, (QStringList {"Thin"}));
    EXPECT_EQ(posted, 1);
    // One custom style is left, so 16 + 1 here and a single entry in the removal menu.
    EXPECT_EQ(bottom->actions().size(), 17);
    EXPECT_EQ(remove->actions().size(), 1);
}

TEST_F(BorderMenusFixture, RemovingTheOnlyBoxStyleEmptiesItsMenusAndTellsOnce)
{
    shell->applicationDefaults.customBoxStyles()->addObject(Dictionary::create(
        {{QStringLiteral("style"), Dictionary::create()}, {QStringLiteral("description"), QStringLiteral("Frame")}}));
    // Box styles have their own rebuild function; the line-style one used by the other test is not
    // called here.
    shell->delegate.reconstructBorderMenus(&ApplicationDelegate::reconstructMenusForBorderLibrary);
    QMenu* boxes = menu("MENU_custom_box");
    QMenu* remove = menu("MENU_custom_box_remove");
    // Unlike the direction menus, this one has no fixed items, so its size equals the number of
    // box styles.
    ASSERT_EQ(boxes->actions().size(), 1);
    EXPECT_EQ(menuItemAction(boxes->actions()[0]), QStringLiteral("setCustomBoxStyle:"));
    EXPECT_FALSE(boxes->actions()[0]->icon().isNull());
    int posted = 0;
    NotificationCenter::defaultCenter().addObserver(
        &posted, [&posted](const Notification&) { ++posted; }, ZiVCustomBorderListChangeNotification, Value());
    remove->actions()[0]->trigger();
    NotificationCenter::defaultCenter().removeObserver(&posted);
    // Exactly one notification, although the removal changes the library and two menus.
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(boxes->actions().isEmpty());
    EXPECT_TRUE(remove->actions().isEmpty());
    EXPECT_TRUE(shell->applicationDefaults.customBoxStyles()->isEmpty());
}

TEST_F(BorderMenusFixture, TheColourMenuHoldsItsFixedItemsAndOneSwatchPerColour)
{
    // The first default line style of "top": the front document decodes the tag.
    QAction* line = menu("MENU_border_top")->actions()[4];
    EXPECT_EQ(menuItemAction(line), QStringLiteral("setLineAt:"));
    // Top is number 0 and so is its first style, which makes the whole tag 0; a tag of 0 is
    // therefore a real choice and not a missing one.
    EXPECT_EQ(menuItemTag(line), 0);

    // The background colours: three fixed items, then one per colour with its swatch.
    QMenu* colors = menu("MENU_BGC");
    const qsizetype count = shell->applicationDefaults.backgroundColorsArray()->count();
    // The number of colours is read from the registry, so the test holds for a list of any length.
    ASSERT_EQ(colors->actions().size(), 3 + count);
    // With no colours there is no fourth action to look at.
    if (count > 0) {
        EXPECT_EQ(menuItemAction(colors->actions()[3]), QStringLiteral("setFieldBackgroundColor:"));
        EXPECT_FALSE(colors->actions()[3]->icon().isNull());
    }
}

// A new document's item has no border to change; choosing a line must still give it one.
TEST_F(BorderMenusFixture, ALineChosenFromTheBordersMenuBordersAnItemThatHadNone)
{
    // The new document's one row, clicked as a user starts typing into it.
    activate(*window);
    OutlineItem* row = firstItem(*window);
    ASSERT_NE(row, nullptr);
    // The click puts the cursor on the row, which gives the border command an item to work on.
    QTest::mouseClick(firstPaneOf(*window), Qt::LeftButton, {}, itemTextPoint(*window, row));
    QApplication::processEvents();
    ControllerDocument& c = window->documentController();
    ControllerItem* item = c.itemAtCursor();
    ASSERT_NE(item, nullptr);
    // No border reads as an empty dictionary, not as null.
    EXPECT_TRUE(c.boxStyleForCurrentSelectedField()->isEmpty());

    // Format > Borders > Top, the first default line (solid, 1 point).
    QMenu* top = menu("MENU_border_top");
    // The menu is never really opened, so the signal is sent by hand to have its items validated
    // as if it were.
    emit top->aboutToShow();
    QAction* line = top->actions()[4];
    ASSERT_EQ(menuItemTag(line), 0);
    ASSERT_TRUE(line->isEnabled());
    line->trigger();
    // The command has to change the item in place; the same pointer at the cursor shows that it
    // was not replaced.
    ASSERT_EQ(c.itemAtCursor(), item);
    Ref<Dictionary> box = c.boxStyleForCurrentSelectedField();
    ASSERT_TRUE(box->dictionaryForKey(QStringLiteral("top")));
    EXPECT_EQ(box->dictionaryForKey(QStringLiteral("top"))->stringForKey(QStringLiteral("style")), QStringLiteral("solid"));
    EXPECT_EQ(box->dictionaryForKey(QStringLiteral("top"))->doubleForKey(QStringLiteral("thickness")), 1.0);
    const Ref<Dictionary> bottom = box->dictionaryForKey(QStringLiteral("bottom"));
    // Only the chosen side gets a line. The bottom may be absent or present without a style, and
    // both count as no border.
    EXPECT_TRUE(!bottom || bottom->stringForKey(QStringLiteral("style")).isEmpty());

    // Now there is a border, its colour can be changed; Undo takes the line away again.
    QAction* undo = window->menuItemWithAction(QStringLiteral("undo:"));
    ASSERT_NE(undo, nullptr);
    // The undo item is taken directly from the window and no menu is opened for it, so it is
    // validated explicitly before its state is read.
    ActionDispatcher::sharedDispatcher().validateItem(undo);
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_TRUE(c.boxStyleForCurrentSelectedField()->isEmpty());

    // Without an item at the cursor or a selection there is nothing to border.
    c.changeActiveTextTo(nullptr);
    c.deselectAllObjects();
    c.setCursoredItemPointer(nullptr, false);
    // Validates the menu once more; line is still the same action, so its state can be read
    // directly.
    emit top->aboutToShow();
    EXPECT_FALSE(line->isEnabled());
}

} // namespace
} // namespace ziv::test
