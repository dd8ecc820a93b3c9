// Commands of the application as a user reaches them from a document window's menus: the
// clipboard services, hiding and showing the palettes, the commands that stay disabled, and
// preferences that reach the open windows at once.
#include "../document_window/window_test_support.h"
#include "application_shell.h"

#include "app/ApplicationDefaults.h"
#include "app/ApplicationDelegate.h"
#include "app/ShortcutManager.h"
#include "app/ZivDocumentController.h"
#include "document_window/WindowToolbar.h"
#include "filters/FilterPalette.h"
#include "model/ModelDefaults.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "palettes/BackgroundColorPalette.h"
#include "palettes/BorderPalette.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/UserDefaults.h"
#include "stylesheet_editors/StyleFileDocument.h"
#include "stylesheet_editors/StyleSheetPanel.h"
#include "support/scoped_environment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QToolButton>

namespace ziv::test {
namespace {

// Fixture with one untitled document window in front, driven through its menus. item() looks an
// action up and validates it, choose() passes that item to triggerIfEnabled, and textsUnderRoot()
// reads back what a command put into a document. All of them work on window or on a window passed
// in, so a test that brings another document to the front has to reassign window first.
class ApplicationCommands : public ApplicationShellTest {
protected:
    void SetUp() override
    {
        // The base fixture creates the shell and sets controller, so it has to run before a
        // document can be opened.
        ApplicationShellTest::SetUp();
        window = controller->openUntitledDocumentAndDisplay(true);
        ASSERT_TRUE(window);
        activate(*window);
    }
    void TearDown() override
    {
        // The palettes are shared instances and outlive a single test. One left open would count
        // as open in the next test, and the palette toggle test starts by expecting that nothing
        // is.
        BackgroundColorPalette::sharedInstance()->close();
        BorderPalette::sharedInstance()->close();
        // exists() is asked first so that the teardown does not call for a palette the test never
        // used.
        if (FilterPalette::exists())
            FilterPalette::sharedInstance()->close();
        // The stylesheet panel the Window menu opened keeps these defaults: they go with the test.
        if (StyleSheetPanel::exists())
            StyleSheetPanel::sharedInstance()->close();
        StyleSheetPanel::setUserDefaults(nullptr);
        // Goes last, because it destroys the shell and clears controller and delegate.
        ApplicationShellTest::TearDown();
    }
    // The window's menu item of the action, validated as the menu shows it.
    QAction* item(const char* action)
    {
        QAction* found = validatedMenuItem(*window, QString::fromLatin1(action));
        EXPECT_NE(found, nullptr) << action;
        return found;
    }
    bool choose(const char* action) { return triggerIfEnabled(item(action)); }
    static QStringList textsUnderRoot(DocumentWindow* document)
    {
        // Text still being typed is held by the editor, so it is stored into its item before the
        // items are read.
        document->forceStoreCurrentEditingTextToItem();
        QStringList texts;
        OutlineItem* top = document->outlinerDocument().document().outline().topItem();
        // Walks only the direct children of the top item, from the first one down through lower().
        // Deeper items are left out, and an outline without a top item gives an empty list.
        for (OutlineItem* child = top ? top->child() : nullptr; child; child = child->lower())
            texts.append(textOf(child));
        return texts;
    }

    // A member rather than a line in SetUp, so the variable is set before the shell is built. It
    // takes its folder from home, which belongs to the base class and is therefore constructed
    // earlier.
    ScopedEnvironment dataHome {"XDG_DATA_HOME", home.filePath(QStringLiteral("data"))};
    DocumentWindow* window = nullptr;
};

TEST_F(ApplicationCommands, TheClipboardGoesIntoANewDocumentOrTheClippingsWithTheirCreationDates)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("copied elsewhere"));
    ASSERT_TRUE(choose("addToNewDocument:"));
    ASSERT_EQ(controller->documents().size(), 2u);
    // Takes whichever of the two documents is not the fixture's window, so the test does not
    // depend on the order of the list.
    DocumentWindow* fresh = controller->documents().front() == window ? controller->documents().back()
                                                                      : controller->documents().front();
    EXPECT_TRUE(textsUnderRoot(fresh).contains(QStringLiteral("copied elsewhere")));

    ASSERT_TRUE(choose("addToClippings:"));
    DocumentWindow* clippings = controller->documentForPath(ApplicationDelegate::defaultClippingsPath());
    ASSERT_TRUE(clippings);
    EXPECT_TRUE(clippings->documentController().columnManager().isColumnForIdentifierVisible(ColumnCreationDate));
    // The clippings document opens with a heading row of its own; the clipboard text follows as
    // its sibling.
    EXPECT_EQ(textsUnderRoot(clippings), (QStringList {QStringLiteral("Default Clippings"), QStringLiteral("copied elsewhere")}));

    // A clipboard holding no text is told, and nothing is made.
    auto* picture = new QMimeData;
    // An image with no text beside it, so the clipboard is not empty yet offers nothing to import.
    // The clipboard takes ownership of the object in setMimeData.
    picture->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(picture);
    const size_t before = controller->documents().size();
    // The command stays enabled and does trigger. The refusal shows only in the unchanged document
    // count and in the message, which the base fixture's reporter collects in problems.
    ASSERT_TRUE(choose("addToNewDocument:"));
    EXPECT_EQ(controller->documents().size(), before);
    EXPECT_EQ(problems, QStringList {QStringLiteral("No valid pasteboard")});
}

TEST_F(ApplicationCommands, HidePalettesPutsTheOpenOnesAwayAndShowPalettesBringsThemBack)
{
    // Title and enabled state are brought up to date when item() validates the action, so the test
    // fetches the toggle again after each change instead of reading the old pointer.
    QAction* toggle = item("togglePalettesVisibility:");
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->isEnabled()) << "nothing open, nothing hidden";

    ASSERT_TRUE(choose("openBGColorPanel:"));
    ASSERT_TRUE(choose("openBoxPanel:"));
    // Both windows are kept from here on, so the later checks show that the same widgets are
    // hidden and shown again rather than replaced.
    QWidget* colours = BackgroundColorPalette::sharedInstance()->window();
    QWidget* borders = BorderPalette::sharedInstance()->window();
    ASSERT_TRUE(colours->isVisible() && borders->isVisible());
    toggle = item("togglePalettesVisibility:");
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_EQ(toggle->text(), QStringLiteral("Hide Palettes"));

    ASSERT_TRUE(choose("togglePalettesVisibility:"));
    EXPECT_FALSE(colours->isVisible());
    EXPECT_FALSE(borders->isVisible());
    toggle = item("togglePalettesVisibility:");
    EXPECT_EQ(toggle->text(), QStringLiteral("Show Palettes"));
    EXPECT_TRUE(toggle->isEnabled());
    // The hidden palettes' items show the mixed state; the others are off.
    QAction* colourItem = item("openBGColorPanel:");
    // The three states used in this test are 1 for a visible palette, 0 for one that is not open
    // and -1 for one put away by the toggle.
    EXPECT_EQ(menuItemState(colourItem), -1);
    EXPECT_EQ(menuItemState(item("openFilterPalette:")), 0);

    ASSERT_TRUE(choose("togglePalettesVisibility:"));
    EXPECT_TRUE(colours->isVisible());
    EXPECT_TRUE(borders->isVisible());
    EXPECT_EQ(menuItemState(item("openBGColorPanel:")), 1);

    // Opening one palette while they are hidden brings the hidden ones back too.
    ASSERT_TRUE(choose("togglePalettesVisibility:"));
    ASSERT_FALSE(borders->isVisible());
    // The colour palette is hidden, not closed, at this point, so its own command shows it instead
    // of closing it, and the border palette returns with it although it was not chosen.
    ASSERT_TRUE(choose("openBGColorPanel:"));
    EXPECT_TRUE(colours->isVisible());
    EXPECT_TRUE(borders->isVisible());
    EXPECT_EQ(item("togglePalettesVisibility:")->text(), QStringLiteral("Hide Palettes"));
}

TEST_F(ApplicationCommands, TheStylesheetAndFilterPalettesOpenOnWhatIsInFrontNow)
{
    // The stylesheet panel shows the item at the cursor each time the Window menu opens it.
    ControllerDocument& document = window->documentController();
    ControllerItem* first = firstItem(*window);
    // Gives the first item a lower sibling, so the panel has two different items to follow.
    document.addLower();
    auto* second = static_cast<ControllerItem*>(first->lower());
    ASSERT_TRUE(second);
    StyleSheetPanel* stylesheets = nullptr;
    // Each round opens the panel on one item and closes it again with the same command. Without
    // the closing step the second round's command would hide the panel instead of opening it on
    // the second item.
    for (ControllerItem* item : {first, second}) {
        document.unselectAll();
        document.setCursoredItemPointer(item->pointerDictionary());
        ASSERT_TRUE(choose("editStylesheet:"));
        stylesheets = StyleSheetPanel::sharedInstance();
        ASSERT_TRUE(stylesheets->isVisible());
        EXPECT_EQ(stylesheets->editingItem(), item) << (item == first ? "first" : "second");
        EXPECT_TRUE(stylesheets->windowTitle().endsWith(QStringLiteral("(%1)").arg(window->displayName())))
            << stylesheets->windowTitle().toStdString();
        ASSERT_TRUE(choose("editStylesheet:"));
        ASSERT_FALSE(stylesheets->isVisible());
    }

    // The filter palette's document list follows the window in front when the menu opens it again.
    ASSERT_TRUE(choose("openFilterPalette:"));
    FilterPalette* filters = FilterPalette::sharedInstance();
    filters->selectSet(1);
    filters->updateEditor();
    EXPECT_TRUE(filters->windowTitle().endsWith(QStringLiteral("(%1)").arg(window->displayName())));
    ASSERT_TRUE(choose("openFilterPalette:"));
    ASSERT_FALSE(filters->isVisible());
    DocumentWindow* other = frontNewUntitledDocument(*controller);
    ASSERT_TRUE(other);
    // The palette's title is compared by document name, so two equal names would let a palette
    // that still shows the old document pass.
    ASSERT_NE(other->displayName(), window->displayName());
    // choose() looks its menu item up in window, so the new front document has to take that place
    // before the palette is opened again.
    window = other;
    ASSERT_TRUE(choose("openFilterPalette:"));
    ASSERT_TRUE(filters->isVisible());
    EXPECT_TRUE(filters->windowTitle().endsWith(QStringLiteral("(%1)").arg(other->displayName())))
        << filters->windowTitle().toStdString();
    ASSERT_TRUE(choose("openFilterPalette:"));
}

TEST_F(ApplicationCommands, TheStyleSetCommandsOpenUntitledDocumentsAndTheOtherCommandsHaveHandlers)
{
    // Each opens an untitled document of its type in a window of its own.
    for (const auto& [action, windowName] : {std::pair("openNewStylesheetSet:", "WIN_panel"),
             std::pair("openNewNamedStyleSet:", "WIN_tag_set")}) {
        ASSERT_TRUE(choose(action)) << action;
        StyleFileDocument* opened = nullptr;
        // The command hands nothing back, so the new document is searched for among the top-level
        // widgets. The object name tells the two kinds of style document apart, and the visibility
        // test skips those already closed.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* document = dynamic_cast<StyleFileDocument*>(top);
                document && document->isVisible() && document->objectName() == QLatin1String(windowName))
                opened = document;
        ASSERT_TRUE(opened) << action;
        EXPECT_TRUE(opened->isUntitled());
        EXPECT_FALSE(opened->isDocumentEdited());
        opened->close();
        // Lets the events of the closing run before the next command opens its document.
        QApplication::processEvents();
    }
    // ZiV in front: bringing it to the front is offered only when it is not.
    QAction* front = item("bringQURtoFront:");
    ASSERT_TRUE(front);
    // Whether the application is active depends on the platform the test runs on, so the expected
    // value is taken from Qt instead of being fixed.
    EXPECT_EQ(front->isEnabled(), QGuiApplication::applicationState() != Qt::ApplicationActive);
    EXPECT_TRUE(delegate->respondsToAction(QStringLiteral("bringQURtoFront:")));
    EXPECT_TRUE(delegate->respondsToAction(QStringLiteral("forceUpdateStylesheetsOfAllDocuments:")));
}

TEST_F(ApplicationCommands, ConfirmedPreferencesReachTheOpenWindowsAtOnce)
{
    // Date and time: the window's stamp pop-up lists the new formats' stamps before it is opened.
    defaults->setObject(Value(Array::create({Value(QStringLiteral("stamped")), Value(QStringLiteral("also"))})),
        QStringLiteral("global.date_stamp_formats"));
    // The dictionary names the groups that changed; the new formats are already in the defaults,
    // and saving is what makes the open window pick them up.
    applicationDefaults->savePreferences(Dictionary::create({{QStringLiteral("date & time"), true}}));
    QApplication::processEvents();
    QToolButton* stamps = window->windowToolbar().control(QStringLiteral("PUB_date_time_stamp"));
    ASSERT_TRUE(stamps && stamps->menu());
    QStringList titles;
    for (QAction* entry : stamps->menu()->actions())
        titles.append(entry->text());
    EXPECT_EQ(titles, (QStringList {QStringLiteral("stamped"), QStringLiteral("also")}));

    // Key bindings: the set chosen becomes the one the editor's keys follow.
    ShortcutManager shortcuts(defaults.get());
    shortcuts.createDefaultMenuDictionary();
    // The manager is a local object while the delegate lives until the teardown, so the test takes
    // it back out at the end.
    delegate->setShortcutManager(&shortcuts);
    // Kept to show that the set in use really changed: the custom set has exactly one entry, so
    // the check below requires that the built-in one has a different number.
    const size_t builtIn = shortcuts.customizedEditorLookupArray().size();
    // The nesting is command name, then its list of key sequences, then the strokes of one
    // sequence, then the key, character and modifiers of one stroke. This one binds a plain d.
    Ref<Dictionary> editor = Dictionary::create({{QStringLiteral("Delete Item"),
        Dictionary::create({{QStringLiteral("key sequences"),
            Array::create({Array::create({Dictionary::create({{QStringLiteral("key"), QStringLiteral("d")},
                {QStringLiteral("unichar"), Value(unsigned(u'd'))}, {QStringLiteral("modifiers"), Value(0u)}})})})}})}});
    // Sets are stored under their number written as a string, so the set under "1" is the one that
    // the integer 1 selects below.
    defaults->setObject(Dictionary::create({{QStringLiteral("1"),
                            Dictionary::create({{QStringLiteral("name"), QStringLiteral("mine")},
                                {QStringLiteral("menu"), Dictionary::create()}, {QStringLiteral("editor"), editor}})}}),
        kKeyBindingsSetsKey);
    defaults->setInteger(1, kKeyBindingsSetNumberKey);
    applicationDefaults->savePreferences(Dictionary::create({{QStringLiteral("key bindings"), true}}));
    QApplication::processEvents();
    ASSERT_EQ(shortcuts.customizedEditorLookupArray().size(), 1u);
    EXPECT_NE(builtIn, 1u);
    // The character d is 0x64; it sits above the low sixteen bits, which stay zero here because
    // the stroke has no modifiers: 0x64 shifted left by 16 is 0x640000.
    EXPECT_EQ(shortcuts.customizedEditorLookupArray()[0].codes, (KeyCodes {0x640000}));
    delegate->setShortcutManager(nullptr);
}

} // namespace
} // namespace ziv::test
