// Window > Information opens and closes the information palette, which fills itself from the
// front document, answers the document's controller, and comes back at the next launch.
#include "../document_window/window_test_support.h"
#include "application_shell.h"

#include "app/ApplicationDefaults.h"
#include "app/ApplicationDelegate.h"
#include "app/ZivDocumentController.h"
#include "panes/InformationPalette.h"
#include "platform/services/UserDefaults.h"

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

namespace ziv::test {
namespace {

// Runs the information palette through a real application shell: by its Window menu item, by the
// command that hides and shows the palettes, and by the launch routine. Each test builds a
// temporary home, then a defaults file in it, then the shell over those defaults, and destruction
// runs in the reverse order. The palette is one shared object, so the shell deletes it at its own
// end; left alive, it would make the next test's exists() check pass for nothing. What the tests
// compare is the palette's visibility, its author field and the remembered key in the defaults.
struct PaletteShell : ApplicationShell {
    using ApplicationShell::ApplicationShell;
    ~PaletteShell()
    {
        // The shared palette was made with these defaults: it goes with them.
        if (InformationPalette::exists())
            delete InformationPalette::sharedInstance();
    }
};

TEST(InformationPaletteCommand, TheWindowMenuItemOpensThePaletteOnTheFrontDocumentAndClosesIt)
{
    QTemporaryDir home;
    UserDefaults defaults(home.filePath(QStringLiteral("test.defaults")));
    // The author is nested one level down, under document.properties in the package's attributes;
    // "Ann" must come back out in the palette's TEXT_author field.
    Ref<Dictionary> properties = Dictionary::create({{QStringLiteral("author"), Value(QStringLiteral("Ann"))}});
    Ref<Dictionary> attributes = Dictionary::create({{QStringLiteral("document.properties"), Value(properties)}});
    const QString path = writePackage(home.path(), 3, attributes);
    ASSERT_FALSE(path.isEmpty());
    PaletteShell shell(defaults);
    DocumentWindow* window = shell.controller.openDocumentWithContentsOfFile(path, true);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    QAction* item = window->menuItemWithAction(QStringLiteral("openDocumentPropertiesPanel:"));
    ASSERT_NE(item, nullptr);
    // The menu is never opened on screen, so it is validated by hand before the item's enabled
    // state is read.
    window->validateMenu(qobject_cast<QMenu*>(item->parent()));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    // Asked before the test itself calls sharedInstance(), so a palette found here is the
    // command's work.
    ASSERT_TRUE(InformationPalette::exists());
    InformationPalette* palette = InformationPalette::sharedInstance();
    EXPECT_TRUE(palette->isVisible());
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("global.isDocumentPropertiesPanelShown")));
    // Polls for up to three seconds with events running, since the field may be filled only after
    // trigger() has returned.
    EXPECT_TRUE(QTest::qWaitFor([palette] {
        return palette->control<QLineEdit>(QStringLiteral("TEXT_author"))->text() == QStringLiteral("Ann");
    }, 3000));
    EXPECT_TRUE(palette->windowTitle().contains(window->displayName()));
    // The document's controller sees the palette shown.
    ASSERT_NE(window->stylingServices(), nullptr);
    EXPECT_TRUE(window->stylingServices()->isInformationPaletteVisible());

    // The same item now closes. The pointer is read again afterwards, so closing has to hide the
    // shared palette and not delete it.
    item->trigger();
    EXPECT_FALSE(palette->isVisible());
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("global.isDocumentPropertiesPanelShown")));
    EXPECT_FALSE(window->stylingServices()->isInformationPaletteVisible());
}

TEST(InformationPaletteCommand, ShowPalettesBringsItBackOnTheDocumentInFrontNow)
{
    QTemporaryDir home;
    UserDefaults defaults(home.filePath(QStringLiteral("test.defaults")));
    // Writes a package into a folder of its own under home, so the two documents stay apart, and
    // returns its path.
    const auto authored = [&home](const char* folder, const char* author) {
        const Ref<Dictionary> properties
            = Dictionary::create({{QStringLiteral("author"), Value(QString::fromLatin1(author))}});
        QDir(home.path()).mkdir(QString::fromLatin1(folder));
        return writePackage(home.filePath(QString::fromLatin1(folder)), 3,
            Dictionary::create({{QStringLiteral("document.properties"), Value(properties)}}));
    };
    PaletteShell shell(defaults);
    // A failed ASSERT leaves only this lambda; the test itself goes on to its next check.
    const auto choose = [](DocumentWindow* window, const char* action) {
        QAction* item = window->menuItemWithAction(QString::fromLatin1(action));
        ASSERT_NE(item, nullptr) << action;
        window->validateMenu(qobject_cast<QMenu*>(item->parent()));
        ASSERT_TRUE(item->isEnabled()) << action;
        item->trigger();
        QApplication::processEvents();
    };
    DocumentWindow* ann = shell.controller.openDocumentWithContentsOfFile(authored("ann", "Ann"), true);
    ASSERT_NE(ann, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ann));
    choose(ann, "openDocumentPropertiesPanel:");
    InformationPalette* palette = InformationPalette::sharedInstance();
    // Reads the field afresh at each call, so the waits below see it change.
    const auto author = [palette] { return palette->control<QLineEdit>(QStringLiteral("TEXT_author"))->text(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return author() == QStringLiteral("Ann"); }, 3000));

    // Hidden with the other palettes while another document comes to the front, then shown again.
    choose(ann, "togglePalettesVisibility:");
    // Must hold before going on: the command is a toggle, and if the palette were still visible
    // the second call would hide it.
    ASSERT_FALSE(palette->isVisible());
    DocumentWindow* bob = shell.controller.openDocumentWithContentsOfFile(authored("bob", "Bob"), true);
    ASSERT_NE(bob, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bob));
    activate(*bob);
    // Gives the activation time to arrive, so that bob is in front when the palettes are shown
    // again.
    QTest::qWait(100);
    choose(bob, "togglePalettesVisibility:");
    ASSERT_TRUE(palette->isVisible());
    // The field last held "Ann", so "Bob" proves that showing the palette read the front document
    // anew; on a timeout the text it still holds is printed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return author() == QStringLiteral("Bob"); }, 3000))
        << author().toStdString();
}

TEST(InformationPaletteCommand, APaletteOpenAtQuitComesBackAtLaunch)
{
    QTemporaryDir home;
    UserDefaults defaults(home.filePath(QStringLiteral("test.defaults")));
    // Stands for an earlier session that ended with the palette open; it is set before the launch
    // routine runs.
    defaults.setBool(true, QStringLiteral("global.isDocumentPropertiesPanelShown"));
    PaletteShell shell(defaults);
    shell.delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(InformationPalette::exists());
    EXPECT_TRUE(InformationPalette::sharedInstance()->isVisible());
    // Closing it by its window remembers that too.
    InformationPalette::sharedInstance()->close();
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("global.isDocumentPropertiesPanelShown")));
}

} // namespace
} // namespace ziv::test
