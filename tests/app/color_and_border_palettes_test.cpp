// The background-colour and border palettes as a user reaches them: the Window menu opens and
// closes them and remembers which are open, and what is picked in them reaches the front document.
#include "../document_window/window_test_support.h"
#include "application_shell.h"

#include "app/ApplicationDefaults.h"
#include "app/ApplicationDelegate.h"
#include "app/ZivDocumentController.h"
#include "model/ModelDefaults.h"
#include "palettes/BackgroundColorPalette.h"
#include "palettes/BorderConfiguratorView.h"
#include "palettes/BorderPalette.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserDefaults.h"

#include <QMenu>
#include <QTemporaryDir>

namespace ziv::test {
namespace {

// Each test starts with one untitled document in front and works through that window's own menus.
// The palettes are shared instances, not members here, so whatever a test does to them has to be
// undone in TearDown.
class ColorAndBorderPalettes : public ApplicationShellTest {
protected:
    void SetUp() override
    {
        ApplicationShellTest::SetUp();
        window = controller->openUntitledDocumentAndDisplay(true);
        ASSERT_TRUE(window);
        activate(*window);
    }
    void TearDown() override
    {
        // A test that stops early can leave a palette open, and the next test's first choose()
        // would then close it instead of opening it. They are closed while the shell still exists,
        // before the base class takes it down.
        BackgroundColorPalette::sharedInstance()->close();
        BorderPalette::sharedInstance()->close();
        ApplicationShellTest::TearDown();
    }
    // Chooses the Window menu's command as a user does.
    QAction* choose(const char* action)
    {
        QMenu* menu = window->menuNamed(QStringLiteral("Window"));
        EXPECT_NE(menu, nullptr);
        // Validation is what a real opening of the menu would bring about; without it the enabled
        // state read below could be stale.
        window->validateMenu(menu);
        QAction* item = window->menuItemWithAction(QString::fromLatin1(action));
        EXPECT_NE(item, nullptr) << action;
        // ASSERT macros need a void function, so a missing item is reported by the EXPECT above
        // and answered with null here.
        if (!item)
            return nullptr;
        EXPECT_TRUE(item->isEnabled()) << action;
        item->trigger();
        QApplication::processEvents();
        // Validated a second time so that the check mark of the returned item shows the state
        // after the command, which callers read through isChecked().
        window->validateMenu(menu);
        return item;
    }

    DocumentWindow* window = nullptr;
};

TEST_F(ColorAndBorderPalettes, TheWindowMenuOpensTheBackgroundPaletteWhoseSwatchesColourTheDocument)
{
    // The same action is kept for both halves of the test: checked once the palette is open,
    // unchecked after the second choose() closes it.
    QAction* item = choose("openBGColorPanel:");
    BackgroundColorPalette* palette = BackgroundColorPalette::sharedInstance();
    ASSERT_TRUE(palette->isVisible());
    EXPECT_TRUE(defaults->boolForKey(IsBGColorsPanelShownKey));
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(palette->customColorsView()->colorList()->count(), applicationDefaults->backgroundColorsArray()->count());

    QTest::mouseClick(palette->webColorsView(), Qt::LeftButton, {}, QPoint(6, 4));
    // The undo name shows that the click on the swatch went through to the front document's undo
    // manager, not just to the palette.
    EXPECT_EQ(window->undoManager()->undoActionName(),
        localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Change Background Color")));

    // The command is a toggle, so choosing it again closes the palette and clears the stored flag.
    choose("openBGColorPanel:");
    EXPECT_FALSE(palette->isVisible());
    EXPECT_FALSE(defaults->boolForKey(IsBGColorsPanelShownKey));
    EXPECT_FALSE(item->isChecked());
}

TEST_F(ColorAndBorderPalettes, TheWindowMenuOpensTheBorderPaletteOnTheFrontDocument)
{
    choose("openBoxPanel:");
    BorderPalette* palette = BorderPalette::sharedInstance();
    ASSERT_TRUE(palette->isVisible());
    EXPECT_TRUE(defaults->boolForKey(IsBoxPanelShownKey));
    EXPECT_EQ(palette->windowTitle(), QStringLiteral("Border (%1)").arg(window->displayName()));

    // The palette draws a box around the field at the cursor.
    window->documentController().selectAll();
    BorderConfiguratorView* view = palette->configurator().selectorView();
    // The click comes before the line style because it picks the lines of the box that the style
    // is then applied to.
    view->mouseDown(QPointF(view->width() / 2.0, view->height() / 2.0), Qt::NoModifier); // all six
    view->selectLineStyle(1);
    EXPECT_EQ(window->undoManager()->undoActionName(),
        localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Change Border Style")));

    choose("openBoxPanel:");
    EXPECT_FALSE(palette->isVisible());
    EXPECT_FALSE(defaults->boolForKey(IsBoxPanelShownKey));
}

TEST_F(ColorAndBorderPalettes, ShowPalettesBringsTheBorderPaletteBackOnTheDocumentInFrontNow)
{
    choose("openBoxPanel:");
    BorderPalette* palette = BorderPalette::sharedInstance();
    ASSERT_EQ(palette->windowTitle(), QStringLiteral("Border (%1)").arg(window->displayName()));
    // Hides the open palette without going through its own command, so that the same toggle can
    // bring it back below.
    choose("togglePalettesVisibility:");
    ASSERT_FALSE(palette->isVisible());
    DocumentWindow* other = frontNewUntitledDocument(*controller);
    ASSERT_TRUE(other);
    // The title check at the end proves something only if the two documents have different names.
    ASSERT_NE(other->displayName(), window->displayName());
    // choose() works on the menus of `window`, so the fixture has to point at the new front
    // document before the next command.
    window = other;
    choose("togglePalettesVisibility:");
    ASSERT_TRUE(palette->isVisible());
    // The palette was titled for the first document when it was hidden; coming back, it must name
    // the one in front now.
    EXPECT_EQ(palette->windowTitle(), QStringLiteral("Border (%1)").arg(other->displayName()));
}

} // namespace
} // namespace ziv::test
