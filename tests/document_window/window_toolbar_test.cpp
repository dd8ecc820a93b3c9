/*
 * Drives the toolbar of a document window as a user would, and checks the catalogue, validation
 * pass, find field, images and font picker behind it. A typical window test installs the items it
 * needs, places the cursor or selection, lets the deferred pass run, then reads the actions or
 * clicks their buttons. That order matters, because titles and enabled states are brought up to
 * date by the pass. The toolbar configuration is shared between document windows and the find
 * panel is one shared instance, so tests that change them restore the default set or empty the
 * panel's string at their end.
 */
#include "bars_test_support.h"

#include "document_window/FontPickerButton.h"
#include "document_window/ToolbarCatalogue.h"
#include "document_window/ToolbarImages.h"
#include "document_window/WindowFind.h"
#include "document_window/WindowValidation.h"
#include "filters/FindPanel.h"
#include "model/ModelKeys.h"
#include "platform/text/Font.h"
#include "toolbox/NotificationBus.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSlider>

namespace ziv::test {
namespace {

// Lets the tests and their case tables name a toolbar item by a plain C string and still hand the
// toolbar the identifier it works with.
QString id(const char* exportedName)
{
    return toolbarIdentifier(exportedName);
}

TEST(ToolbarCatalogue, AllowedAndDefaultSetsInTheirOrder)
{
    const QStringList allowed = toolbarAllowedItemIdentifiers();
    // An assertion that stops the test, since the lookups below, index 94 among them, need a list
    // of the full length.
    ASSERT_EQ(allowed.size(), 102);
    EXPECT_EQ(allowed.constFirst(), QStringLiteral("Toggle Expansion State Toolbar Identifier"));
    EXPECT_EQ(allowed.at(94), QStringLiteral("Save Document Item Identifier"));
    EXPECT_EQ(allowed.constLast(), ToolbarSeparatorItemIdentifier);
    EXPECT_TRUE(allowed.contains(QStringLiteral("underline Font Toolbar Identifier")));
    // A set drops repeats, so 102 distinct strings from a list of 102 show that no identifier is
    // listed twice.
    EXPECT_EQ(QSet<QString>(allowed.begin(), allowed.end()).size(), 102);

    const QStringList defaults = toolbarDefaultItemIdentifiers();
    // The separator stands three times among these 14 entries, so the default set, unlike the
    // allowed one, is a sequence with repeats and has to be compared as a list.
    const QStringList expected = {QStringLiteral("Add Sibling Below Toolbar Identifier"),
        QStringLiteral("Add Child Toolbar Identifier"), QStringLiteral("Add Column Of Type Toolbar Identifier"),
        ToolbarSeparatorItemIdentifier, QStringLiteral("Move Left Toolbar Identifier"),
        QStringLiteral("Move Right Toolbar Identifier"), ToolbarSeparatorItemIdentifier,
        QStringLiteral("Font Toolbar Identifier"), QStringLiteral("Text Color Toolbar Identifier"),
        QStringLiteral("Background Color Toolbar Identifier"), QStringLiteral("Box Toolbar Identifier"),
        ToolbarSeparatorItemIdentifier, QStringLiteral("Search String Toolbar Identifier"),
        QStringLiteral("Search Forward Toolbar Identifier")};
    EXPECT_EQ(defaults, expected);

    int images = 0, views = 0;
    for (const ToolbarItemSpec& spec : toolbarItemSpecs()) {
        // A comparison adds 0 or 1 to its counter. The totals of 77 and 18 make 95 specs of these
        // two kinds; adding an item to the catalogue means changing one of them along with the
        // size of the allowed set.
        images += spec.kind == ToolbarItemSpec::Kind::Image;
        views += spec.kind == ToolbarItemSpec::Kind::View;
    }
    EXPECT_EQ(images, 77);
    EXPECT_EQ(views, 18);
}

TEST(WindowToolbar, ItemsCarryTheirLabelsActionsAndTagsOnceInTheToolbar)
{
    BarsWindow w;
    WindowToolbar& toolbar = w.window().windowToolbar();
    // A new window takes up the shared configuration, so this also fails when an earlier test has
    // left its own set of items behind.
    EXPECT_EQ(toolbar.itemIdentifiers(), toolbarDefaultItemIdentifiers());

    // Two tags are kept for one kind because the same identifier gives different tags: one on an
    // item made for the customisation palette, the other on the item that stands in the toolbar.
    struct Case {
        const char* name;
        const char* action;
        int paletteTag;
        int toolbarTag;
        const char* label;
    };
    // Several items share an action and differ in the tag that tells the command which variant to
    // run: modifyFont: with 3 is Bigger and with 4 is Smaller, addFontTrait: with 2 is Bold and
    // with 1 is Italic. The Check item needs no variant, so its tag is 0 in both places.
    const Case cases[] = {
        {"LargeFontDocToolbarItemIdentifier", "modifyFont:", 0, 3, "Bigger"},
        {"SmallFontDocToolbarItemIdentifier", "modifyFont:", 0, 4, "Smaller"},
        {"BoldFontDocToolbarItemIdentifier", "addFontTrait:", 0, 2, "Bold"},
        {"ItalicFontDocToolbarItemIdentifier", "addFontTrait:", 0, 1, "Italic"},
        {"ToggleExpansionFamilyDocToolbarItemIdentifier", "toggleExpansionStateOfSelectedItems:", 0, 1, "Collapse Family"},
        {"LinkTwoWayDocToolbarItemIdentifier", "connectSelectedObjects:", 0, 3, "Connect (Two-Way)"},
        {"LinkForwardDocToolbarItemIdentifier", "connectSelectedObjects:", 0, 1, "Connect (Forward)"},
        {"CheckedDocToolbarItemIdentifier", "checkSelectedItems:", 0, 0, "Check"},
    };
    QStringList identifiers;
    for (const Case& c : cases)
        identifiers.append(id(c.name));
    // The whole set goes in before the loop, because itemWithIdentifier looks among the items
    // standing in the toolbar.
    toolbar.setItemIdentifiers(identifiers);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made for the palette the item keeps the factory's tag.
        std::unique_ptr<QAction> palette(toolbar.itemForItemIdentifier(id(c.name), false));
        ASSERT_TRUE(palette);
        EXPECT_EQ(menuItemTag(palette.get()), c.paletteTag);
        EXPECT_EQ(palette->text(), QString::fromLatin1(c.label));
        EXPECT_EQ(palette->toolTip(), QString::fromLatin1(c.label));
        // This item belongs to the toolbar and is merely borrowed here, whereas the palette item
        // above was made for the caller, who has to delete it.
        QAction* item = toolbar.itemWithIdentifier(id(c.name));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(menuItemAction(item), QString::fromLatin1(c.action));
        EXPECT_EQ(menuItemTag(item), c.toolbarTag);
    }
    // The platform's identifiers and unknown ones make no item of the document's.
    EXPECT_EQ(toolbar.itemForItemIdentifier(ToolbarPrintItemIdentifier, true), nullptr);
    EXPECT_EQ(toolbar.itemForItemIdentifier(QStringLiteral("No Such Identifier"), true), nullptr);
    // Puts the shared configuration back, or the windows of later tests would open with these
    // eight items.
    toolbar.setItemIdentifiers(toolbarDefaultItemIdentifiers());
}

TEST(WindowToolbar, ACustomisedConfigurationReachesEveryDocumentWindow)
{
    // Two windows are open before the change and a third opens after it, which covers both ways a
    // configuration reaches a window: the update of a live toolbar and the set a new one starts
    // with.
    BarsWindow a;
    BarsWindow b;
    const QStringList chosen = {id("AddChildDocToolbarItemIdentifier"), ToolbarSpaceItemIdentifier,
        id("DeleteDocToolbarItemIdentifier"), ToolbarFlexibleSpaceItemIdentifier, id("SearchDocToolbarItemIdentifier")};
    // A kind asked for twice stands once; an identifier of no kind is left out.
    a.window().windowToolbar().setItemIdentifiers(
        QStringList(chosen) << id("SearchDocToolbarItemIdentifier") << QStringLiteral("Gone Toolbar Identifier"));
    // Seven identifiers were asked for and five come back in their order: the second search item
    // and the unknown identifier are dropped, while the two kinds of space are kept.
    EXPECT_EQ(a.window().windowToolbar().itemIdentifiers(), chosen);
    EXPECT_EQ(b.window().windowToolbar().itemIdentifiers(), chosen);
    // A window opened afterwards starts with it too; the find field survives the rebuilds.
    BarsWindow c;
    EXPECT_EQ(c.window().windowToolbar().itemIdentifiers(), chosen);
    a.window().windowToolbar().setItemIdentifiers(toolbarDefaultItemIdentifiers());
    // Lets the rebuilt toolbars lay themselves out before the visibility of the find field is
    // read.
    QApplication::processEvents();
    EXPECT_TRUE(a.window().windowToolbar().searchField()->isVisible());
}

TEST(WindowToolbar, AButtonRunsItsCommandOnTheSelectedItems)
{
    BarsWindow w;
    WindowToolbar& toolbar = w.window().windowToolbar();
    toolbar.setItemIdentifiers({id("CheckedDocToolbarItemIdentifier"), id("AddChildDocToolbarItemIdentifier")});
    ControllerItem* second = itemNamed(w.window(), QStringLiteral("item 1"));
    ASSERT_NE(second, nullptr);
    // Both items get a checkbox, so that a check straying from the selected item to its neighbour
    // would show in the expectations below.
    second->setHasCheckbox(true);
    itemNamed(w.window(), QStringLiteral("item 0"))->setHasCheckbox(true);
    clickIntoText(w.window(), second);
    w.controller().selectItemAtCursor();
    runDeferredPasses();
    // Looks the button up afresh for each click and runs the deferred pass afterwards, so the next
    // expectation sees updated titles. An assertion failing in here leaves the lambda alone; the
    // test itself goes on.
    const auto click = [&](const char* name) {
        QToolButton* button = buttonOf(toolbar.toolbar(), toolbar.itemWithIdentifier(id(name)));
        // A hidden or disabled button would swallow the click without a word, and the failure
        // would then seem to lie in the command.
        ASSERT_TRUE(button && button->isVisible() && button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        runDeferredPasses();
    };

    // The check goes on the selected item alone.
    click("CheckedDocToolbarItemIdentifier");
    EXPECT_TRUE(second->objectForKey(KeyCheck, FieldItem).toBool());
    EXPECT_FALSE(itemNamed(w.window(), QStringLiteral("item 0"))->objectForKey(KeyCheck, FieldItem).toBool());
    // The pass turns the items to what their next click does.
    EXPECT_EQ(toolbar.itemWithIdentifier(id("CheckedDocToolbarItemIdentifier"))->toolTip(), QStringLiteral("Uncheck"));

    // Add Child adds under the cursor item.
    click("AddChildDocToolbarItemIdentifier");
    EXPECT_NE(second->child(), nullptr);
    toolbar.setItemIdentifiers(toolbarDefaultItemIdentifiers());
}

// The combined Clone/Unclone item clones what is not a clone and unclones what is, titled for what
// its next click does; with nothing selected it has nothing to do.
TEST(WindowToolbar, CloneUncloneClonesOrUnclonesAsItsTitleSays)
{
    BarsWindow w;
    WindowToolbar& toolbar = w.window().windowToolbar();
    toolbar.setItemIdentifiers({id("CloneUncloneDocToolbarItemIdentifier")});
    QAction* combined = toolbar.itemWithIdentifier(id("CloneUncloneDocToolbarItemIdentifier"));
    ASSERT_NE(combined, nullptr);
    // Counts the outline's items anew at each call, so that the clone, undo and redo steps can be
    // compared with the number before them.
    const auto count = [&] { return w.window().outlinerDocument().document().outline().items().size(); };
    ControllerItem* second = itemNamed(w.window(), QStringLiteral("item 1"));
    ASSERT_NE(second, nullptr);
    // The cursor is taken away along with the selection, so that neither of them gives the command
    // an item to work on.
    w.controller().deselectAllObjects();
    w.controller().setCursoredItemPointer(nullptr, false);
    w.window().validatePanelButtons();
    runDeferredPasses();
    EXPECT_FALSE(combined->isEnabled()) << "with nothing selected";

    clickIntoText(w.window(), second);
    w.controller().selectItemAtCursor();
    w.window().validatePanelButtons();
    runDeferredPasses();
    const size_t before = count();
    QToolButton* button = buttonOf(toolbar.toolbar(), combined);
    ASSERT_TRUE(button && button->isVisible() && combined->isEnabled());
    EXPECT_EQ(combined->toolTip(), QStringLiteral("Clone"));
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(count(), before + 1);
    EXPECT_TRUE(second->isCloned());
    // One undo has to take back both halves of the command, the added copy and the clone state of
    // the original, and one redo has to bring the copy back.
    w.window().undoManager()->undo();
    EXPECT_EQ(count(), before);
    EXPECT_FALSE(second->isCloned());
    w.window().undoManager()->redo();
    EXPECT_EQ(count(), before + 1);

    // The second round starts from the redone clone. The item is selected again and the pass run
    // before the click, because the title has to have turned to Unclone by then.
    clickIntoText(w.window(), second);
    w.controller().selectItemAtCursor();
    w.window().validatePanelButtons();
    runDeferredPasses();
    EXPECT_EQ(combined->toolTip(), QStringLiteral("Unclone"));
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(second->isCloned());
    EXPECT_EQ(count(), before + 1) << "unclone keeps the copy";
    w.window().undoManager()->undo();
    EXPECT_TRUE(second->isCloned());
    toolbar.setItemIdentifiers(toolbarDefaultItemIdentifiers());
}

TEST(WindowToolbar, ThePassEnablesItemsAsTheSelectionChanges)
{
    BarsWindow w;
    WindowToolbar& toolbar = w.window().windowToolbar();
    toolbar.setItemIdentifiers({id("MoveRightDocToolbarItemIdentifier"), id("MoveUpDocToolbarItemIdentifier"),
        id("UnselectAllDocToolbarItemIdentifier"), id("JotDocToolbarItemIdentifier"), id("SaveDocToolbarItemIdentifier")});
    // The actions are fetched after the new set is installed and are used until the default set
    // replaces it; they should not be kept beyond such a change.
    QAction* right = toolbar.itemWithIdentifier(id("MoveRightDocToolbarItemIdentifier"));
    QAction* up = toolbar.itemWithIdentifier(id("MoveUpDocToolbarItemIdentifier"));
    QAction* unselect = toolbar.itemWithIdentifier(id("UnselectAllDocToolbarItemIdentifier"));
    QAction* jot = toolbar.itemWithIdentifier(id("JotDocToolbarItemIdentifier"));
    QAction* save = toolbar.itemWithIdentifier(id("SaveDocToolbarItemIdentifier"));

    // The first item can move neither right nor up.
    clickIntoText(w.window(), itemNamed(w.window(), QStringLiteral("item 0")));
    // The click moves the cursor, but the enabled states follow in the deferred pass, so it has to
    // run before they are read.
    runDeferredPasses();
    EXPECT_FALSE(right->isEnabled());
    EXPECT_FALSE(up->isEnabled());
    // A cursor in an item's text is not a selection, so there is nothing to deselect yet.
    EXPECT_FALSE(unselect->isEnabled());
    // A command nothing carries out yet stays disabled.
    EXPECT_FALSE(jot->isEnabled());

    // The third can do both; with it selected, Deselect All is possible; typing makes Save possible.
    clickIntoText(w.window(), itemNamed(w.window(), QStringLiteral("item 2")));
    w.controller().selectItemAtCursor();
    w.window().validatePanelButtons();
    runDeferredPasses();
    EXPECT_TRUE(right->isEnabled());
    EXPECT_TRUE(up->isEnabled());
    EXPECT_TRUE(unselect->isEnabled());
    // Clicking into the text again gives the keyboard focus to the text, since the key below is
    // sent to whichever widget holds it.
    clickIntoText(w.window(), itemNamed(w.window(), QStringLiteral("item 2")));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    runDeferredPasses();
    EXPECT_TRUE(save->isEnabled());
    toolbar.setItemIdentifiers(toolbarDefaultItemIdentifiers());
}

TEST(WindowValidation, ABurstOfRequestsGivesOnePassAfterTheLast)
{
    BarsWindow w;
    WindowValidation& validation = w.window().windowValidation();
    int selected = 0;
    // The observer is bound to this document's notification object, so that passes for other
    // documents are not counted.
    const Value document = w.window().outlinerDocument().notificationObject();
    safelyAddObserverToNotificationCenter(
        &selected, [&selected](const Notification&) { ++selected; }, ZiVValidatePanelButtonsForSelectedItemsNotification, document);
    // Runs whatever opening the window has queued, so that the baseline taken next is not raised
    // by a pass the test did not ask for.
    runDeferredPasses();
    const int before = validation.panelPassCount();
    selected = 0;
    // Ten requests leave the pass count where it was and one pass pending; once that has run, the
    // count is up by one and the observer has been told once, not ten times.
    for (int i = 0; i < 10; ++i)
        validation.validatePanelButtons();
    EXPECT_TRUE(validation.hasPendingPass());
    EXPECT_EQ(validation.panelPassCount(), before);
    runDeferredPasses();
    EXPECT_EQ(validation.panelPassCount(), before + 1);
    EXPECT_EQ(selected, 1);
    // Cancelled, nothing runs.
    validation.validatePanelButtons();
    validation.invalidatePanelUpdateTimer();
    runDeferredPasses();
    EXPECT_EQ(validation.panelPassCount(), before + 1);
    // The observer is registered under the address of a local variable and its closure writes to
    // that variable, so it has to be removed before the test returns.
    NotificationCenter::defaultCenter().removeObserver(&selected);
}

TEST(FindBar, TypingInTheFindFieldFollowsThePanelAndReturnFindsTheText)
{
    BarsWindow w(4);
    WindowToolbar& toolbar = w.window().windowToolbar();
    QLineEdit* search = toolbar.searchField();
    ASSERT_TRUE(search->isVisible());
    QAction* forward = toolbar.itemWithIdentifier(id("SearchForwardDocToolbarItemIdentifier"));
    search->clear();
    // The field and the shared panel are emptied separately, because a string left in the panel by
    // an earlier search could otherwise enable the Find Forward item.
    FindPanel::sharedInstance()->setFindStringToPanel(QString());
    runDeferredPasses();
    // Validates the toolbar's items at once, without waiting for a deferred pass.
    w.window().windowToolbar().doValidateToolbarItem();
    EXPECT_FALSE(forward->isEnabled());

    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("item 2"));
    EXPECT_EQ(FindPanel::sharedInstance()->findString(), QStringLiteral("item 2"));
    runDeferredPasses();
    EXPECT_TRUE(forward->isEnabled());

    QTest::keyClick(search, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(w.controller().itemAtCursor(), itemNamed(w.window(), QStringLiteral("item 2")));
    // The focus stays in the find field although the cursor has moved to the found item, so a
    // further Return would search again instead of editing the outline.
    EXPECT_TRUE(search->hasFocus());

    // The panel's string comes back into the field; the Find Forward item copies the field into
    // the panel before it finds.
    w.window().windowFind().setFindStringToToolbar(QStringLiteral("item 3"));
    EXPECT_EQ(search->text(), QStringLiteral("item 3"));
    // Gives the panel a string that differs from the field's, so that finding "item 3" in it after
    // the click proves the click copied the field.
    FindPanel::sharedInstance()->setFindStringToPanel(QStringLiteral("elsewhere"));
    runDeferredPasses();
    QToolButton* forwardButton = buttonOf(toolbar.toolbar(), forward);
    ASSERT_TRUE(forwardButton && forwardButton->isVisible() && forwardButton->isEnabled());
    QTest::mouseClick(forwardButton, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(FindPanel::sharedInstance()->findString(), QStringLiteral("item 3"));

    // Composing with an input method decides nothing until the text is committed.
    search->clear();
    toolbar.doValidateToolbarItem();
    ASSERT_FALSE(forward->isEnabled());
    search->setFocus();
    // The text being composed is shown in the field, but QLineEdit's text() leaves it out, so
    // validation still sees an empty string. After the commit event the character is part of
    // text() and the item is enabled.
    QInputMethodEvent compose(QStringLiteral("ka"), {});
    QApplication::sendEvent(search, &compose);
    toolbar.doValidateToolbarItem();
    EXPECT_FALSE(forward->isEnabled());
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u304B"));
    QApplication::sendEvent(search, &commit);
    toolbar.doValidateToolbarItem();
    EXPECT_TRUE(forward->isEnabled());
    // The panel outlives this window, so its string is emptied for the tests that follow.
    search->clear();
    FindPanel::sharedInstance()->setFindStringToPanel(QString());
}

TEST(ToolbarImages, ColourImagesForNoColour)
{
    // A black "T" for no text colour, a white tile for no background, the half-black tile for no
    // item background.
    const QImage foreground = textForegroundColorImage(nullptr);
    // The loops below read pixels up to (17, 17), so a smaller image has to stop the test here.
    ASSERT_EQ(foreground.size(), QSize(18, 18));
    // One fully opaque pixel with a grey value below 20 is enough; the softened edge pixels of the
    // letter do not count, and neither do transparent ones, whose colour may read as black.
    bool black = false;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x)
            black = black || (qAlpha(foreground.pixel(x, y)) == 255 && qGray(foreground.pixel(x, y)) < 20);
    EXPECT_TRUE(black);
    const QImage background = textBackgroundColorImage(nullptr);
    // QColor built from a pixel value ignores its alpha, so this compares the colour alone.
    EXPECT_EQ(QColor(background.pixel(15, 3)), QColor(Qt::white));
    const QImage item = backgroundColorImage(nullptr);
    const QColor upperLeft = item.pixel(5, 3);
    const QColor lowerRight = item.pixel(15, 8);
    // Compares two yes-or-no answers: one corner has to be dark and the other light, whichever way
    // round the tile is drawn.
    EXPECT_NE(qGray(upperLeft.rgb()) < 128, qGray(lowerRight.rgb()) < 128);
    // No border style leaves the border image blank.
    const QImage blank = boxStyleImage(nullptr, 24, false);
    EXPECT_EQ(qAlpha(blank.pixel(12, 12)), 0);
}


TEST(WindowToolbar, ZoomEntriesFollowTheScaleInPerCent)
{
    // The tags are percentages, and the entry tagged 0 stands for a scale that has no entry of its
    // own. 1.25 gives 125 at index 3 and 0.333 gives 33 at index 6, while 0.9 gives 90, which is
    // not listed, and so falls to the 0 entry at index 7.
    const std::vector<int> tags = {50, 75, 100, 125, 150, 200, 33, 0};
    struct Case {
        double scale;
        int index;
    };
    const Case cases[] = {{1.25, 3}, {0.333, 6}, {2.0, 5}, {1.0, 2}, {0.9, 7}, {0.0, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(WindowToolbar::zoomEntryForScale(tags, c.scale), c.index) << c.scale;
    // Without an entry tagged 0 there is nothing to fall back on, and the answer is -1.
    EXPECT_EQ(WindowToolbar::zoomEntryForScale({50, 100}, 0.9), -1);
}

// The slider opens at the document's opacity (it showed fully opaque whatever the document said),
// and moving it with the keys changes the window's opacity, not only the stored number.
TEST(WindowToolbar, TheOpacitySliderShowsAndSetsTheWindowsOpacity)
{
    QTemporaryDir dir;
    const QString key = QStringLiteral("window.opacity");
    // The opacity is written into the package before the window opens, so the slider has to take
    // its first value from the document.
    OpenWindow open(writePackage(dir.path(), 3, Dictionary::create({{key, Value(0.5)}})));
    ASSERT_TRUE(open.opened);
    DocumentWindow& window = showActive(open);
    WindowToolbar& toolbar = window.windowToolbar();
    // The slider's item is not in the default set, so it has to be installed before the slider can
    // be found as a child of the window.
    toolbar.setItemIdentifiers({id("WindowOpacityToolbarItemIdentifier")});
    QApplication::processEvents();
    auto* slider = window.findChild<QSlider*>(QStringLiteral("SLDR_window_opacity"));
    ASSERT_TRUE(slider && slider->isVisible());
    EXPECT_EQ(slider->value(), 50);
    // A tolerance is needed because QWidget keeps the opacity in 255ths: 0.5 comes back as about
    // 0.498. The stored attribute is compared as a plain double below.
    EXPECT_NEAR(window.windowOpacity(), 0.5, 0.01);
    struct Step {
        Qt::Key key;
        double opacity;
    };
    slider->setFocus();
    // The steps build on each other in the slider's whole per cents: Page Up takes 50 to 60, End
    // goes to the maximum of 100, and Home goes to the minimum of 20, so the keys cannot make the
    // window vanish.
    for (const Step step : {Step {Qt::Key_PageUp, 0.6}, Step {Qt::Key_End, 1.0}, Step {Qt::Key_Home, 0.2}}) {
        QTest::keyClick(slider, step.key);
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(window.attributes()->objectForKey(key).toDouble(), step.opacity);
        EXPECT_NEAR(window.windowOpacity(), step.opacity, 0.01);
    }
    toolbar.setItemIdentifiers(toolbarDefaultItemIdentifiers());
}

TEST(WindowToolbar, CustomisationIsRefusedWhileTheToolbarIsHidden)
{
    BarsWindow w;
    WindowToolbar& toolbar = w.window().windowToolbar();
    toolbar.toolbar()->hide();
    // With the toolbar hidden the request is dropped, and no palette is left running.
    toolbar.customizeToolbar();
    EXPECT_FALSE(toolbar.isCustomizationPaletteRunning());
    // A bare action carrying just the command's name is enough for validation; it needs no menu
    // around it.
    QAction probe;
    setMenuItemAction(&probe, QStringLiteral("customizeToolbar:"));
    // The comparison is with an optional that holds false, so an empty answer would fail here
    // instead of passing for a refusal.
    EXPECT_EQ(toolbar.validateAction(QStringLiteral("customizeToolbar:"), &probe), std::optional<bool>(false));
    toolbar.toolbar()->show();
    EXPECT_EQ(toolbar.validateAction(QStringLiteral("customizeToolbar:"), &probe), std::optional<bool>(true));
}


TEST(FontPickerButton, ListsEachFamilyOnceInOrderAndReportsTheChosenFont)
{
    FontPickerButton picker;
    const std::vector<Ref<Font>>& fonts = picker.fontList();
    ASSERT_FALSE(fonts.empty());
    // Requiring each name to be strictly less than the next checks the order and rules out repeats
    // in one go; two families differing in case alone would count as a repeat.
    for (size_t i = 1; i < fonts.size(); ++i)
        EXPECT_LT(fonts[i - 1]->familyName().compare(fonts[i]->familyName(), Qt::CaseInsensitive), 0)
            << fonts[i - 1]->familyName().toStdString() << " / " << fonts[i]->familyName().toStdString();
    for (const Ref<Font>& font : fonts)
        EXPECT_DOUBLE_EQ(font->pointSize(), 14.0);
    Ref<Font> reported;
    picker.setExternalAction([&reported](const Ref<Font>& font) { reported = font; });
    // The index one past the end chooses nothing: the external action is not called and the
    // reported font stays null.
    picker.doneChoosingFont(int(fonts.size()));
    EXPECT_FALSE(reported);
    picker.doneChoosingFont(0);
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->familyName(), fonts.front()->familyName());
    // The button shows the font's display name, while the check above compares the family name.
    EXPECT_EQ(picker.text(), fonts.front()->displayName());
}

} // namespace
} // namespace ziv::test
