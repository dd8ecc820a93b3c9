// An item's stylesheet saved from the Format menu into the library and into a file of the user's
// choice, and an entry of the Stylesheet Library menu pasted onto another item, all through the
// window.
#include "../document_window/context_menu_support.h"
#include "application_shell.h"

#include "controller/LibraryManager.h"
#include "platform/values/Archiver.h"
#include "support/scoped_environment.h"

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace ziv::test {
namespace {

using Shell = ApplicationShell;

Ref<Dictionary> readArchive(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return unarchiveObjectWithData(file.readAll()).toDictionary();
}

// A dialog up over the window, wherever the panel put it; a missing one closes whatever is modal so
// that the test fails instead of waiting.
template<class Dialog> Dialog* dialogNamed(const QString& name)
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->objectName() == name && dialog->isVisible())
            return dialog;
    if (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
    return nullptr;
}

struct StyleSheetLibraryWindow : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid() && home.isValid());
        LibraryManager::sharedInstance().updateStyleSheetLibraryList();
        defaults = std::make_unique<UserDefaults>(home.filePath(QStringLiteral("test.defaults")));
        shell = std::make_unique<Shell>(*defaults);
        window = shell->controller.openDocumentWithContentsOfFile(writePackage(home.path(), 4), true);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        activate(*window);
    }
    void TearDown() override { shell.reset(); }

    QMenu* barMenu(const char* name) { return window->menuBar()->findChild<QMenu*>(QString::fromLatin1(name)); }
    ControllerItem* item(const char* name) { return itemNamed(*window, QString::fromLatin1(name)); }
    ControllerDocument& controller() { return window->documentController(); }
    // A click on the item's text puts the cursor there, as a user would.
    void clickOn(const char* name)
    {
        controller().changeActiveTextTo(nullptr);
        QTest::mouseClick(firstPaneOf(*window), Qt::LeftButton, {}, itemTextPoint(*window, item(name)));
        QApplication::processEvents();
        ASSERT_EQ(controller().itemAtCursor(), item(name));
    }
    // The menu item with the action and tag, validated as its menu shows; null when disabled.
    QAction* enabled(const QString& action, int tag = 0)
    {
        QAction* found = window->menuItemWithAction(action, tag);
        if (!found)
            return nullptr;
        ActionDispatcher::sharedDispatcher().validateItem(found);
        return found->isEnabled() ? found : nullptr;
    }
    QString topLineStyle()
    {
        const Ref<Dictionary> top = controller().boxStyleForCurrentSelectedField()->dictionaryForKey(QStringLiteral("top"));
        return top ? top->stringForKey(QStringLiteral("style")) : QString();
    }

    QTemporaryDir data;
    ScopedEnvironment dataHome {"XDG_DATA_HOME", data.path()};
    QTemporaryDir home;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<Shell> shell;
    DocumentWindow* window = nullptr;
};

TEST_F(StyleSheetLibraryWindow, AStyleSavedToTheLibraryIsListedAndPastedOntoAnotherItemFromTheMenu)
{
    // Item 1 gets a style of its own: a double line at its top, from the Borders menu.
    clickOn("item 1");
    EXPECT_FALSE(enabled(QStringLiteral("saveStyleSheetsToLibrary:"), 0));
    QMenu* top = barMenu("MENU_border_top");
    ASSERT_TRUE(top);
    emit top->aboutToShow();
    QAction* doubleLine = top->actions()[5];
    ASSERT_TRUE(doubleLine->isEnabled());
    doubleLine->trigger();
    ASSERT_EQ(topLineStyle(), QStringLiteral("double"));

    // Format > Save Style to Library…, named in the sheet.
    QAction* save = enabled(QStringLiteral("saveStyleSheetsToLibrary:"), 0);
    ASSERT_TRUE(save);
    QTimer::singleShot(0, [&] {
        auto* sheet = dialogNamed<QDialog>(QStringLiteral("WIN_library"));
        ASSERT_TRUE(sheet);
        auto* title = sheet->findChild<QLineEdit*>(QStringLiteral("TEXT_library"));
        title->selectAll();
        QTest::keyClicks(title, QStringLiteral("Double Top"));
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("BTN_library_ok")), Qt::LeftButton);
    });
    save->trigger();
    QMenu* library = barMenu("MENU_stylesheet");
    ASSERT_TRUE(library);
    ASSERT_EQ(library->actions().size(), 1);
    QAction* entry = library->actions()[0];
    EXPECT_EQ(entry->text(), QStringLiteral("Double Top"));

    // Item 3 has no style; the menu's entry gives it item 1's, and Undo takes it away.
    clickOn("item 3");
    EXPECT_TRUE(topLineStyle().isEmpty());
    emit library->aboutToShow();
    ASSERT_TRUE(entry->isEnabled());
    entry->trigger();
    EXPECT_TRUE(item("item 3")->hasItemStyleSheets());
    EXPECT_EQ(topLineStyle(), QStringLiteral("double"));
    QAction* undo = enabled(QStringLiteral("undo:"));
    ASSERT_TRUE(undo);
    undo->trigger();
    EXPECT_TRUE(topLineStyle().isEmpty());

    // The same entry from the item's context menu.
    MenuSpy spy(*window);
    spy.use = [](QMenu* menu) {
        QMenu* copy = nullptr;
        for (QAction* each : menu->actions())
            if (each->menu() && each->menu()->objectName() == QLatin1String("CMENU_stylesheet"))
                copy = each->menu();
        ASSERT_TRUE(copy);
        emit copy->aboutToShow();
        QAction* pasted = menuEntry(copy, QStringLiteral("pasteStyleSheetsFromLibrary:"), 0);
        ASSERT_TRUE(pasted && pasted->isEnabled());
        pasted->trigger();
    };
    QTest::mouseClick(firstPaneOf(*window), Qt::RightButton, {}, itemTextPoint(*window, item("item 2")));
    ASSERT_EQ(spy.names, QStringList {QStringLiteral("item")});
    EXPECT_TRUE(item("item 2")->hasItemStyleSheets());
}

TEST_F(StyleSheetLibraryWindow, SaveToFileWritesWhereThePanelSaysWithTheExtensionAndTheTitleGiven)
{
    clickOn("item 2");
    QMenu* top = barMenu("MENU_border_top");
    emit top->aboutToShow();
    top->actions()[4]->trigger();
    QAction* save = enabled(QStringLiteral("saveStyleSheetsToLibrary:"), 1);
    ASSERT_TRUE(save);

    // A name without the extension gets it; the title goes into the file.
    QString proposed, presetTitle;
    auto answer = [&](const QString& name, const std::optional<QString>& title, bool ok) {
        QTimer::singleShot(0, [&, name, title, ok] {
            auto* panel = dialogNamed<QFileDialog>(QStringLiteral("SavePanel"));
            ASSERT_TRUE(panel);
            auto* field = panel->findChild<QLineEdit*>(QStringLiteral("TEXT_title"));
            ASSERT_TRUE(field);
            ASSERT_TRUE(panel->findChild<QWidget*>(QStringLiteral("VIEW_title"))->isVisible());
            presetTitle = field->text();
            proposed = QFileInfo(panel->selectedFiles().value(0)).fileName();
            if (title)
                field->setText(*title);
            panel->selectFile(home.filePath(name));
            if (ok)
                QMetaObject::invokeMethod(panel, "accept");
            else
                panel->reject();
        });
    };
    answer(QStringLiteral("solid top"), QStringLiteral("Solid Top"), true);
    save->trigger();
    EXPECT_EQ(presetTitle, QStringLiteral("Untitled"));
    EXPECT_EQ(proposed, QStringLiteral("Untitled.ziv2_stylesheet"));
    const Ref<Dictionary> written = readArchive(home.filePath(QStringLiteral("solid top.ziv2_stylesheet")));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->stringForKey(QStringLiteral("title")), QStringLiteral("Solid Top"));
    ASSERT_TRUE(written->dictionaryForKey(QStringLiteral("stylesheet")));
    EXPECT_FALSE(written->dictionaryForKey(QStringLiteral("stylesheet"))->isEmpty());
    // Nothing goes into the library folder.
    EXPECT_EQ(LibraryManager::sharedInstance().styleSheetLibraryList()->count(), 0);

    // An empty title leaves the file without one; a name with the extension keeps it once.
    answer(QStringLiteral("plain.ziv2_stylesheet"), QString(), true);
    save->trigger();
    const Ref<Dictionary> plain = readArchive(home.filePath(QStringLiteral("plain.ziv2_stylesheet")));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->containsKey(QStringLiteral("title")));

    // Cancelling writes nothing.
    answer(QStringLiteral("cancelled"), std::nullopt, false);
    save->trigger();
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("cancelled.ziv2_stylesheet"))));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("cancelled"))));
}

} // namespace
} // namespace ziv::test
