// The border configurator's libraries of saved box styles and line styles, and the box-style menu
// built from the fixed scheme and the saved styles.
#include "palette_support.h"

#include "palettes/BorderConfigurator.h"
#include "palettes/BorderConfiguratorView.h"
#include "palettes/BoxMenuPalette.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace ziv {
namespace {

using test::FakeLibraries;
using test::TemporaryDefaults;

// Records what borderDictionary() returns at the moment of each change call. The length of boxes
// therefore counts the notifications, which lets a test prove that a stale index sent none.
struct LibraryHost : BorderConfiguratorTarget {
    std::vector<Ref<Dictionary>> boxes;
    void changeBoxStyle(BorderConfigurator& configurator) override { boxes.push_back(configurator.borderDictionary()); }
};

Ref<Dictionary> line(const char* style)
{
    Ref<Dictionary> line = Dictionary::create();
    line->setObject(QString::fromLatin1(style), QStringLiteral("style"));
    return line;
}

// Builds a record shaped like a saved box style. The key "style" occurs at two levels: on the
// record it holds the map of edges, and inside each edge it holds the line style's name. For
// example, savedBox({"top"}) gives {style: {top: {style: dotted}}}. No "description" is set, so
// these records are nameless.
Ref<Dictionary> savedBox(std::initializer_list<const char*> edges, const char* style = "dotted")
{
    Ref<Dictionary> sides = Dictionary::create();
    for (const char* edge : edges)
        sides->setObject(line(style), QString::fromLatin1(edge));
    Ref<Dictionary> record = Dictionary::create();
    record->setObject(sides, QStringLiteral("style"));
    return record;
}

class BorderLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        configurator = std::make_unique<BorderConfigurator>();
        configurator->setTarget(&host);
        // Starts at the narrow width, so the drawer test can tell a window that was left alone
        // from one that was resized. The panel view must be a child of this window for
        // toggleCustomizeDrawer() to have a window whose width the test can read.
        window.resize(BorderConfigurator::NarrowWidth, 300);
        configurator->panelView()->setParent(&window);
        configurator->panelView()->show();
        window.show();
    }
    void TearDown() override
    {
        // Drops the configurator while its target and the window that now parents its panel view
        // still exist.
        configurator.reset();
    }

    // Members are built in this order and destroyed in reverse, so the temporary defaults and the
    // fake libraries are in place before the configurator exists and outlast it.
    TemporaryDefaults defaults;
    FakeLibraries libraries;
    LibraryHost host;
    QWidget window;
    std::unique_ptr<BorderConfigurator> configurator;
};

TEST_F(BorderLibrary, SavingWithoutANameUsesTheDateAndAskingCanBeCancelledOrLeftNameless)
{
    BorderConfiguratorView* view = configurator->selectorView();
    view->mouseDown(QPointF(view->width() / 2.0, 1), Qt::NoModifier); // the top band
    // Gives the picked top edge a line, so that the box about to be saved has a "top" entry to
    // check.
    view->selectLineStyle(1);
    configurator->saveBorderStyleToLibrary(false);
    ASSERT_EQ(libraries.boxStyles->count(), 1);
    const Ref<Dictionary> record = libraries.boxStyles->objectAtIndex(0).toDictionary();
    EXPECT_FALSE(record->stringForKey(QStringLiteral("description")).isEmpty());
    EXPECT_TRUE(record->dictionaryForKey(QStringLiteral("style"))->containsKey(QStringLiteral("top")));
    EXPECT_EQ(libraries.boxMenuRebuilds, 1);
    // Two items are the title and the one saved style.
    EXPECT_EQ(configurator->libraryPopUp()->count(), 2);
    EXPECT_TRUE(configurator->libraryPopUp()->isEnabled());

    configurator->saveBorderStyleToLibrary(true);
    ASSERT_TRUE(configurator->namingSheet());
    // The sheet's return code decides the outcome: 0 drops the save, 1 carries it out.
    configurator->closeBorderStyleConfigSheet(0);
    EXPECT_EQ(libraries.boxStyles->count(), 1) << "cancelled";
    EXPECT_FALSE(configurator->namingSheet());

    configurator->saveLineStyleToLibrary(true);
    ASSERT_TRUE(configurator->namingSheet());
    configurator->nameField()->setText(QString());
    EXPECT_FALSE(configurator->nameOkButton()->isEnabled());
    // Closes with the accepting code directly, going round the disabled button. The style is still
    // saved, but the record gets no "description" key at all, not an empty one.
    configurator->closeBorderStyleConfigSheet(1);
    ASSERT_EQ(libraries.lineStyles->count(), 1);
    EXPECT_FALSE(libraries.lineStyles->objectAtIndex(0).toDictionary()->containsKey(QStringLiteral("description")));
    EXPECT_EQ(libraries.lineMenuRebuilds, 1);
    // Saved line styles follow the fixed items, so the first saved one sits at index
    // FixedStyleItems.
    EXPECT_EQ(configurator->stylePopUp()->count(), BorderConfiguratorView::FixedStyleItems + 1);

    configurator->saveBorderStyleToLibrary(true);
    configurator->nameField()->setText(QStringLiteral("Frame"));
    QTest::mouseClick(configurator->nameOkButton(), Qt::LeftButton);
    ASSERT_EQ(libraries.boxStyles->count(), 2);
    // Index 1, because the cancelled save added nothing and the new record follows the dated one.
    EXPECT_EQ(libraries.boxStyles->objectAtIndex(1).toDictionary()->stringForKey(QStringLiteral("description")),
        QStringLiteral("Frame"));
}

TEST_F(BorderLibrary, PastingASavedBoxRemovesTheEdgesItDoesNotNameAndAStaleIndexDoesNothing)
{
    libraries.boxStyles->addObject(savedBox({"top", "bottom"}));
    configurator->reconstructMenuForBoxLibrary();
    // Only record 0 exists, so index 5 must reach neither the editor nor the host.
    configurator->pasteBorderStylesFromLibrary(5);
    EXPECT_TRUE(host.boxes.empty());
    configurator->libraryPopUp()->setCurrentIndex(1);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
    // emits it by hand. Item 0 is the title, which makes item 1 saved record 0.
    emit configurator->libraryPopUp()->activated(1);
    ASSERT_EQ(host.boxes.size(), 1u);
    const Ref<Dictionary> box = host.boxes[0];
    // Six entries come from a record with two: the four sides and both diagonals. The edges the
    // record does not name arrive as empty dictionaries, which stand for removal, rather than
    // being absent.
    ASSERT_EQ(box->count(), 6);
    EXPECT_EQ(box->dictionaryForKey(QStringLiteral("top"))->stringForKey(QStringLiteral("style")), QStringLiteral("dotted"));
    EXPECT_TRUE(box->dictionaryForKey(QStringLiteral("left diagonal"))->isEmpty());

    // A saved line style applies to the picked edges.
    Ref<Dictionary> saved = Dictionary::create();
    saved->setObject(line("double"), QStringLiteral("style"));
    libraries.lineStyles->addObject(saved);
    configurator->reconstructMenuForLineStyleLibrary();
    BorderConfiguratorView* view = configurator->selectorView();
    view->mouseDown(QPointF(1, 1), Qt::NoModifier); // a corner: the four sides
    QComboBox* styles = configurator->stylePopUp();
    styles->setCurrentIndex(BorderConfiguratorView::FixedStyleItems);
    emit styles->activated(BorderConfiguratorView::FixedStyleItems);
    EXPECT_EQ(configurator->borderDictionary()->dictionaryForKey(QStringLiteral("left"))->stringForKey(QStringLiteral("style")),
        QStringLiteral("double"));
    view->pasteLineStylesFromLibrary(3); // out of range
    // One change came from the pasted box and one from the saved line style. Picking the corner
    // and the out-of-range paste added none.
    EXPECT_EQ(host.boxes.size(), 2u);
}

TEST_F(BorderLibrary, ASavedOrPastedStyleIsNotChangedByTheNextEdit)
{
    BorderConfiguratorView* view = configurator->selectorView();
    view->mouseDown(QPointF(view->width() / 2.0, 1), Qt::NoModifier); // the top band
    view->selectLineStyle(1);
    configurator->saveBorderStyleToLibrary(false);
    view->selectLineStyle(2);
    configurator->saveLineStyleToLibrary(false);
    ASSERT_EQ(libraries.boxStyles->count(), 1);
    ASSERT_EQ(libraries.lineStyles->count(), 1);
    // Deep copies are needed as the yardstick: a plain reference to the library's entry would
    // change along with it, and the comparisons below would pass even if an edit leaked into the
    // library.
    const Value box = libraries.boxStyles->objectAtIndex(0).deepCopy();
    const Value lineStyle = libraries.lineStyles->objectAtIndex(0).deepCopy();

    view->selectLineStyle(3);
    // Makes sure the third style really altered the edited box; without a change, the two
    // equalities below would prove nothing.
    ASSERT_NE(Value(configurator->borderDictionary()), box.toDictionary()->objectForKey(QStringLiteral("style")));
    EXPECT_EQ(libraries.boxStyles->objectAtIndex(0), box);
    EXPECT_EQ(libraries.lineStyles->objectAtIndex(0), lineStyle);

    // Pasting the saved box and editing it leaves the library alone as well.
    configurator->pasteBorderStylesFromLibrary(0);
    view->mouseDown(QPointF(view->width() / 2.0, 1), Qt::NoModifier);
    view->selectLineStyle(4);
    EXPECT_EQ(libraries.boxStyles->objectAtIndex(0), box);
}

TEST_F(BorderLibrary, TheLibraryControlsWidenOrNarrowTheWindowOnlyWhenNeeded)
{
    QToolButton* custom = configurator->customButton();
    custom->setChecked(false);
    // The method acts on the button's checked state, so each step sets that state first and then
    // calls it.
    configurator->toggleCustomizeDrawer();
    EXPECT_EQ(window.width(), BorderConfigurator::NarrowWidth) << "already narrow";
    EXPECT_FALSE(defaults.defaults.boolForKey(ShowCustomBorderStylesKey));
    custom->setChecked(true);
    configurator->toggleCustomizeDrawer();
    EXPECT_EQ(window.width(), BorderConfigurator::WideWidth);
    // Opening only guarantees a minimum width, so 500 is kept. Closing, below, goes back to
    // NarrowWidth even from 500.
    window.resize(500, 300);
    configurator->toggleCustomizeDrawer();
    EXPECT_EQ(window.width(), 500) << "already wider";
    custom->setChecked(false);
    configurator->toggleCustomizeDrawer();
    EXPECT_EQ(window.width(), BorderConfigurator::NarrowWidth);

    // An empty box library leaves only the title item, disabled.
    configurator->reconstructMenuForBoxLibrary();
    EXPECT_EQ(configurator->libraryPopUp()->count(), 1);
    EXPECT_FALSE(configurator->libraryPopUp()->isEnabled());
    configurator->setupPanelForModal(true);
    // isHidden() tests the widget's own hidden state, so the result does not depend on whether its
    // ancestors are shown.
    EXPECT_TRUE(configurator->libraryButton()->isHidden());
}

// Counts picks and endings separately, so a test can see that one pick also ends the session
// exactly once.
struct BoxClient : BoxMenuClient {
    std::vector<Ref<Dictionary>> picks;
    int ends = 0;
    void changeBoxStyleWithMenu(const Ref<Dictionary>& record, QWidget*) override { picks.push_back(record); }
    void endChangeBoxStyleWithView(QWidget*) override { ++ends; }
};

TEST_F(BorderLibrary, TheBoxMenuListsEightGroupsOfTenThenTheSavedStyles)
{
    BoxMenuPalette* menu = BoxMenuPalette::sharedInstance();
    menu->updatePalette();
    ASSERT_EQ(menu->boxStyles()->count(), 80);
    EXPECT_EQ(menu->numberOfRows(), 8);
    // Returns the edge map of a fixed entry. The index is group * 10 + column: 12 is group 1,
    // column 2 ("Hide", left), and 79 is group 7, column 9 (the last preset, all six edges).
    auto style = [menu](int index) {
        return menu->boxStyles()->objectAtIndex(index).toDictionary()->dictionaryForKey(QStringLiteral("style"));
    };
    // "Remove": empty line styles; "Hide": hidden ones; then the presets 1 to 6 only.
    EXPECT_TRUE(style(0)->dictionaryForKey(QStringLiteral("top"))->isEmpty());
    EXPECT_EQ(style(0)->count(), 1);
    EXPECT_EQ(style(9)->count(), 6);
    EXPECT_EQ(style(12)->dictionaryForKey(QStringLiteral("left"))->stringForKey(QStringLiteral("style")), QStringLiteral("none"));
    EXPECT_EQ(style(79)->dictionaryForKey(QStringLiteral("top"))->arrayForKey(QStringLiteral("dash pattern"))->objectAtIndex(0).toDouble(),
        2.0) << "the last group is preset 6";
    // The ten combinations of a group.
    const QStringList expected[] = {{"top"}, {"bottom"}, {"left"}, {"right"}, {"left diagonal"}, {"right diagonal"},
        {"top", "bottom"}, {"right", "left"}, {"top", "bottom", "right", "left"},
        {"top", "bottom", "right", "left", "right diagonal", "left diagonal"}};
    // Group 2, starting at index 20, is the first preset. The key lists are compared in order, so
    // {"right", "left"} would not match {"left", "right"}.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(style(20 + i)->allKeys(), expected[i]) << i;

    // Three saved styles make 83 entries, which need a ninth row. Columns 0 to 2 of row 8 are
    // filled, and columns 3 to 9 are padding: disabled, with tag -1.
    for (int i = 0; i < 3; ++i)
        libraries.boxStyles->addObject(savedBox({"left"}, "solid"));
    menu->updatePalette();
    EXPECT_EQ(menu->numberOfRows(), 9);
    EXPECT_TRUE(menu->cellAt(8, 2)->isEnabled());
    for (int column = 3; column < 10; ++column) {
        EXPECT_FALSE(menu->cellAt(8, column)->isEnabled());
        EXPECT_EQ(menu->cellAt(8, column)->property("tag").toInt(), -1);
    }

    QWidget view;
    view.show();
    BoxClient client;
    menu->showPanelWithClient(&client, &view, false);
    ASSERT_TRUE(menu->isVisible());
    menu->cellAt(8, 5)->click(); // disabled: nothing
    EXPECT_TRUE(client.picks.empty());
    // Index 3 is the fourth combination, the right edge alone. The client receives the whole
    // record, with an empty line style under "right".
    menu->cellAt(0, 3)->click(); // "Remove" on the right
    ASSERT_EQ(client.picks.size(), 1u);
    EXPECT_TRUE(client.picks[0]->dictionaryForKey(QStringLiteral("style"))->dictionaryForKey(QStringLiteral("right"))->isEmpty());
    EXPECT_EQ(client.ends, 1);
    // The menu does not vanish at once after a pick, so wait before using it again.
    QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), 2000);
    // With no client a pick only closes the menu.
    menu->changeBoxStyle(4);
    EXPECT_EQ(client.picks.size(), 1u);
    // The menu is a shared instance, so it is rebuilt from an emptied library to leave no saved
    // styles in it for later tests.
    libraries.boxStyles->removeAllObjects();
    menu->updatePalette();
}

} // namespace
} // namespace ziv
