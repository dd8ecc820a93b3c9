// The library: the lists the library manager keeps (and what it refuses), the library menus of a
// window, new documents from the document library, removal of entries and the save sheet.
#include "../document_window/window_test_support.h"
#include "application_shell.h"

#include "app/ApplicationDefaults.h"
#include "app/ApplicationDelegate.h"
#include "app/ZivDocumentController.h"
#include "controller/LibraryManager.h"
#include "document_window/LibrarySaveSheet.h"
#include "platform/values/Archiver.h"
#include "platform/services/UserDefaults.h"
#include "support/scoped_environment.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace ziv::test {
namespace {

// The tests put files into a library folder inside a temporary directory and look at them again
// through the shared LibraryManager, the save sheet or a window's menus. Files written straight to
// disk show up in the manager's lists only after the matching update call, so each test writes
// first, updates next and reads last. Saving through the sheet and removing through a menu need no
// such call from the test. The last test goes the whole way: files on disk, the manager's lists,
// the menus of an open window, and back to the disk when an entry is removed.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Takes both kinds of record: the document list holds plain path strings, the other lists hold
// dictionaries with the path under "path". The folder is dropped, so a test that cares about it
// has to look at the path itself.
QStringList fileNames(const Ref<Array>& records)
{
    QStringList names;
    for (const Value& record : *records)
        names.append(QFileInfo(record.isString() ? record.toString() : record.toDictionary()->stringForKey(QStringLiteral("path"))).fileName());
    return names;
}

// The least a style sheet file needs to be listed here: a "stylesheet" dictionary, which may be
// empty, and a text title, which may be empty too.
Ref<Dictionary> styleSheetFile(const QString& title)
{
    return Dictionary::create({{QStringLiteral("stylesheet"), Dictionary::create()}, {QStringLiteral("title"), title}});
}

// Takes every action of the menu, so a separator or an extra item would lengthen the list and fail
// a comparison.
QStringList titlesOf(QMenu* menu)
{
    QStringList titles;
    for (QAction* item : menu->actions())
        titles.append(item->text());
    return titles;
}

struct Library : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid());
        folder = LibraryManager::libraryFolder(QString());
        // A fatal failure in SetUp keeps the test body from running, so nothing is written or
        // removed should the library resolve to a folder outside the temporary directory.
        ASSERT_TRUE(folder.startsWith(data.path()));
    }
    // Asks the manager for the path instead of building it, so that expected paths match the
    // manager's own to the letter.
    QString in(const QString& relative) const { return LibraryManager::libraryFolder(relative); }

    QTemporaryDir data;
    // Has to stay below data, whose path it reads when it is constructed. Members go in reverse
    // order, so the override ends before the directory is deleted.
    ScopedEnvironment home {"XDG_DATA_HOME", data.path()};
    QString folder;
};

TEST_F(Library, TheListsKeepWhatDecodesInTheirOrderAndLeaveTheRestOut)
{
    // File b is written before a and its title "New" sorts before "Old", yet a is expected first:
    // neither the time of writing nor the title sets the order, the file name does.
    writeArchive(in("Style Sheets/b.ziv2_stylesheet"), styleSheetFile("New"));
    writeArchive(in("Style Sheets/a.qur1_stylesheet"), styleSheetFile("Old"));
    // Another program's files: bytes that are no archive, an archive that is no dictionary, a
    // title that is no text.
    writeBytes(in("Style Sheets/c.ziv2_stylesheet"), "garbage");
    writeArchive(in("Style Sheets/d.ziv2_stylesheet"), Value(QStringLiteral("a string")));
    writeArchive(in("Style Sheets/e.ziv2_stylesheet"), Dictionary::create({{QStringLiteral("title"), 5}}));
    writeBytes(in("Outlines/x.ziv2_outlines"), "garbage");
    // A title alone is enough for a named style, and both extensions end up in the same list.
    writeArchive(in("Named Styles/n.ziv2_named_style"), Dictionary::create({{QStringLiteral("title"), QStringLiteral("N")}}));
    writeArchive(in("Named Styles/m.qur1_tag_set"), Dictionary::create({{QStringLiteral("title"), QStringLiteral("M")}}));
    // A document is a folder, which writeBytes creates on the way to the outline file inside it.
    // So old.qur1 is a package one level down, while notes.txt is a plain file that must not be
    // listed.
    writeBytes(in("Documents/sub/old.qur1/outline"), "x");
    writeBytes(in("Documents/plan.ziv2/outline"), "x");
    writeBytes(in("Documents/notes.txt"), "x");

    LibraryManager& library = LibraryManager::sharedInstance();
    // The manager is shared by the whole process and may still hold lists read from another test's
    // folder, so all four are read anew before the checks.
    library.updateStyleSheetLibraryList();
    library.updateOutlineLibraryList();
    library.updateNamedStyleLibraryList();
    library.updateDocumentLibraryList();
    EXPECT_EQ(fileNames(library.styleSheetLibraryList()), (QStringList {"a.qur1_stylesheet", "b.ziv2_stylesheet"}));
    EXPECT_TRUE(library.outlineLibraryList()->isEmpty());
    EXPECT_EQ(fileNames(library.namedStyleLibraryList()), (QStringList {"m.qur1_tag_set", "n.ziv2_named_style"}));
    // By name alone old.qur1 would come first. The order expected agrees with the paths, where
    // "plan.ziv2" sorts before "sub/old.qur1".
    EXPECT_EQ(fileNames(library.documentLibraryList()), (QStringList {"plan.ziv2", "old.qur1"}));
    EXPECT_TRUE(library.documentLibraryList()->objectAtIndex(1).toString().endsWith(QStringLiteral("/Documents/sub/old.qur1")));
}

TEST_F(Library, RepeatedTitlesAreToldApartByTheirPaths)
{
    Ref<Array> records = Array::create();
    for (const auto& [title, path] : std::initializer_list<std::pair<const char*, const char*>> {
             {"Report", "/l/one.ziv2_stylesheet"}, {"Report", "/l/two.ziv2_stylesheet"}, {"", "/l/three.ziv2_stylesheet"},
             {"Report", "/l/four.ziv2_stylesheet"}})
        records->addObject(Dictionary::create({{QStringLiteral("object"), styleSheetFile(QString::fromLatin1(title))},
            {QStringLiteral("path"), QString::fromLatin1(path)}}));
    // The first two Reports are neighbours and both get their path, without the extension. The
    // fourth is parted from them by the untitled one and keeps its bare title.
    EXPECT_EQ(LibraryManager::menuTitlesForRecords(records),
        (QStringList {"Report (/l/one)", "Report (/l/two)", "Untitled", "Report"}));
    // Documents differ in two ways: the first of two equal neighbours stays bare, and the second
    // is marked with its folder, /d/b, instead of its own path. A name that is nothing but the
    // extension gives "Untitled".
    EXPECT_EQ(LibraryManager::menuTitlesForDocuments(Array::create({QStringLiteral("/d/a/Plan.ziv2"),
                  QStringLiteral("/d/b/Plan.ziv2"), QStringLiteral("/d/.ziv2")})),
        (QStringList {"Plan", "Plan (/d/b)", "Untitled"}));
}

TEST_F(Library, ANewFileNeverTakesAnExistingNameNorLeavesItsFolder)
{
    const QString first = LibraryManager::newLibraryPath(QStringLiteral("Outlines"), QStringLiteral("ziv2_outlines"), 0xabc);
    EXPECT_TRUE(first.startsWith(in("Outlines/")));
    // The number ends the name as eight hexadecimal digits, so 0xabc becomes _00000abc.
    EXPECT_TRUE(first.endsWith(QStringLiteral("_00000abc.ziv2_outlines")));
    // Once the file exists, the same type, extension and number must lead to another name, or a
    // save would overwrite an earlier entry.
    writeBytes(first, "taken");
    const QString second = LibraryManager::newLibraryPath(QStringLiteral("Outlines"), QStringLiteral("ziv2_outlines"), 0xabc);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second.startsWith(in("Outlines/")));
    // Either part could lead out of the library: the type by ".." and the extension by its
    // slashes. An empty type is refused as well. The refusal is an empty path, which a caller must
    // check for before writing.
    for (const auto& [type, extension] : std::initializer_list<std::pair<const char*, const char*>> {
             {"..", "ziv2_outlines"}, {"../Logs", "ziv2_outlines"}, {"Outlines", "x/../../y"}, {"", "ziv2_outlines"}})
        EXPECT_TRUE(LibraryManager::newLibraryPath(QString::fromLatin1(type), QString::fromLatin1(extension), 1).isEmpty())
            << type << " " << extension;
}

TEST_F(Library, TheSaveSheetKeepsOkDisabledForAnEmptyTitleAndWritesTheTitleGiven)
{
    QWidget window;
    window.show();
    // Stays -1 if the timer's code never gets as far as the button, which tells that case from a
    // button found disabled (0).
    int okEnabledWhenEmpty = -1;
    // Queued before the sheet is opened, because saveObjectToLibrary returns only once the sheet
    // is closed. The timer fires in the sheet's own event loop and plays the user.
    QTimer::singleShot(0, [&] {
        auto* sheet = window.findChild<QDialog*>(QStringLiteral("WIN_library"));
        ASSERT_NE(sheet, nullptr);
        auto* title = sheet->findChild<QLineEdit*>(QStringLiteral("TEXT_library"));
        auto* ok = sheet->findChild<QPushButton*>(QStringLiteral("BTN_library_ok"));
        EXPECT_EQ(title->text(), QStringLiteral("Untitled"));
        title->clear();
        okEnabledWhenEmpty = ok->isEnabled() ? 1 : 0;
        // The typing must also enable OK again, since a disabled button ignores the click and the
        // sheet would stay open. The "../" is there to show that the title is not used as a path.
        QTest::keyClicks(title, QStringLiteral("../My Set"));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    saveObjectToLibrary(&window, styleSheetFile(QString()), QStringLiteral("Style Sheets"), QStringLiteral("title"),
        QStringLiteral("ziv2_stylesheet"));
    EXPECT_EQ(okEnabledWhenEmpty, 0);
    // No update call comes before this, so the save itself must have refreshed the list.
    const Ref<Array>& list = LibraryManager::sharedInstance().styleSheetLibraryList();
    ASSERT_EQ(list->count(), 1);
    const Ref<Dictionary> record = list->objectAtIndex(0).toDictionary();
    // The title is kept inside the file; the name in the folder is the library's own.
    EXPECT_EQ(record->dictionaryForKey(QStringLiteral("object"))->stringForKey(QStringLiteral("title")), QStringLiteral("../My Set"));
    // Had the title served as file name, "../My Set" would have landed one folder higher.
    EXPECT_EQ(QFileInfo(record->stringForKey(QStringLiteral("path"))).path(), in("Style Sheets"));

    // Cancelling writes nothing.
    QTimer::singleShot(0, [&] {
        if (auto* sheet = window.findChild<QDialog*>(QStringLiteral("WIN_library")))
            sheet->reject();
    });
    saveObjectToLibrary(&window, styleSheetFile(QString()), QStringLiteral("Style Sheets"), QStringLiteral("title"),
        QStringLiteral("ziv2_stylesheet"));
    // The one file is that of the first save.
    EXPECT_EQ(QDir(in("Style Sheets")).entryList(QDir::Files).size(), 1);
}

using Shell = ApplicationShell;

TEST_F(Library, TheWindowsMenusListTheLibraryOpenNewDocumentsFromItAndRemoveEntries)
{
    QDir().mkpath(in("Documents"));
    const QString plan = writePackage(in("Documents"), 3);
    ASSERT_FALSE(plan.isEmpty());
    writeArchive(in("Style Sheets/r1.ziv2_stylesheet"), styleSheetFile("Report"));
    writeArchive(in("Style Sheets/r2.ziv2_stylesheet"), styleSheetFile("Report"));
    // The lists must be current before the window opens below, as its menus are filled from them.
    LibraryManager::sharedInstance().updateDocumentLibraryList();
    LibraryManager::sharedInstance().updateStyleSheetLibraryList();

    // Hides the fixture's member of the same name, whose override of XDG_DATA_HOME stays in force.
    // This directory only holds the settings file.
    QTemporaryDir home;
    UserDefaults defaults(home.filePath(QStringLiteral("test.defaults")));
    Shell shell(defaults);
    QStringList asked;
    bool answer = false;
    // Takes the place of the question to the user. It reads answer by reference, so setting the
    // variable later changes the reply of the next removal.
    shell.delegate.setLibraryRemovalQuestion([&](const QString&, const QString& title) {
        asked.append(title);
        return answer;
    });
    QStringList revealed;
    shell.delegate.setFolderRevealer([&](const QString& path) { revealed.append(path); });
    DocumentWindow* window = shell.controller.openUntitledDocumentAndDisplay(true);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    auto* documents = window->menuBar()->findChild<QMenu*>(QStringLiteral("MENU_collection_document"));
    auto* styleSheets = window->menuBar()->findChild<QMenu*>(QStringLiteral("MENU_stylesheet"));
    auto* styleRemoval = window->menuBar()->findChild<QMenu*>(QStringLiteral("MENU_stylesheet_library_delete"));
    auto* documentRemoval = window->menuBar()->findChild<QMenu*>(QStringLiteral("MENU_library_document_delete"));
    ASSERT_TRUE(documents && styleSheets && styleRemoval && documentRemoval);
    EXPECT_EQ(titlesOf(documents), (QStringList {"doc"}));
    // The two files are neighbours with equal titles, so both entries carry their path.
    const QStringList reports = {QStringLiteral("Report (%1)").arg(in("Style Sheets/r1")),
        QStringLiteral("Report (%1)").arg(in("Style Sheets/r2"))};
    EXPECT_EQ(titlesOf(styleSheets), reports);
    EXPECT_EQ(titlesOf(styleRemoval), reports);

    // New from Library: an untitled, edited copy; the library's file stays as it was.
    const size_t before = shell.controller.documents().size();
    QAction* item = documents->actions().front();
    // The menu is not popped up here, so the test asks for the validation that decides whether the
    // item is enabled.
    window->validateMenu(documents);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    ASSERT_EQ(shell.controller.documents().size(), before + 1);
    DocumentWindow* copy = nullptr;
    // Two documents are open by now, so the one that is not the first window must be the copy.
    for (DocumentWindow* open : shell.controller.documents())
        if (open != window)
            copy = open;
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->outlinerDocument().fileName().isEmpty());
    EXPECT_TRUE(copy->outlinerDocument().isDocumentEdited());
    EXPECT_EQ(copy->outlinerDocument().document().outline().topItem()->child() != nullptr, true);

    // Removing and cancelling leaves the file and the menus as they were.
    QAction* removal = styleRemoval->actions().front();
    removal->trigger();
    // The question names the entry as the menu shows it, path included, so the user can tell equal
    // titles apart.
    EXPECT_EQ(asked, (QStringList {reports.front()}));
    EXPECT_TRUE(QFileInfo::exists(in("Style Sheets/r1.ziv2_stylesheet")));
    EXPECT_EQ(titlesOf(styleSheets), reports);
    // OK: the file goes to the Trash and every window's menus are rebuilt.
    answer = true;
    removal->trigger();
    EXPECT_FALSE(QFileInfo::exists(in("Style Sheets/r1.ziv2_stylesheet")));
    // With r1 gone no neighbour shares the title, so r2 drops its path.
    EXPECT_EQ(titlesOf(styleSheets), (QStringList {"Report"}));
    EXPECT_EQ(titlesOf(styleRemoval), (QStringList {"Report"}));

    // A stale tag does nothing.
    asked.clear();
    // One style sheet is left, so 5 lies past the end of the list, and -1 lies before the start of
    // the other.
    shell.delegate.removeStyleSheetsFromLibrary(5);
    shell.delegate.removeDocumentFromLibrary(-1);
    EXPECT_TRUE(asked.isEmpty());

    // The library folders, by tag.
    auto* libraryMenu = window->menuBar()->findChild<QMenu*>(QStringLiteral("MENU_library"));
    ASSERT_NE(libraryMenu, nullptr);
    // The four entries share one action and differ by tag. Comparing the whole list also checks
    // their order and that each reveals one folder.
    for (QAction* entry : libraryMenu->actions())
        if (menuItemAction(entry) == QLatin1String("openLibraryFolder:"))
            entry->trigger();
    EXPECT_EQ(revealed, (QStringList {in("Documents"), in("Outlines"), in("Style Sheets"), in("Named Styles")}));
}

} // namespace
} // namespace ziv::test
