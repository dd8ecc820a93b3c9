// The active key set lives on the menus of one window at a time: when that window closes, the
// menus of a window still open take its place, whichever window closes first.
#include "application_shell.h"

#include "app/ShortcutManager.h"

#include <algorithm>

#include <QMenu>
#include <QPointer>
#include <QMenuBar>
#include <QTest>

namespace ziv::test {
namespace {

// The menu of menus a window's key bindings see.
QMenu* keyMenuOf(DocumentWindow* window)
{
    return window->menuBar()->findChild<QMenu*>(QStringLiteral("MainMenu"), Qt::FindDirectChildrenOnly);
}

using WindowMenuKeysTest = ApplicationShellTest;

TEST_F(WindowMenuKeysTest, ClosingTheWindowWhoseMenusHoldTheKeysHandsThemToAnOpenWindow)
{
    ShortcutManager* shortcuts = ShortcutManager::sharedInstance();
    shortcuts->setMainMenu(nullptr);
    struct Case {
        const char* name;
        int closing; // of the three windows, in the order they opened
    };
    for (const Case& c : {Case {"the first", 0}, Case {"a later", 2}}) {
        SCOPED_TRACE(c.name);
        std::vector<DocumentWindow*> windows;
        for (int i = 0; i < 3; ++i) {
            windows.push_back(controller->openUntitledDocumentAndDisplay(true));
            ASSERT_NE(windows.back(), nullptr);
            ASSERT_NE(keyMenuOf(windows.back()), nullptr);
        }
        QMenu* const holding = shortcuts->mainMenu();
        ASSERT_NE(holding, nullptr);
        DocumentWindow* closing = windows[size_t(c.closing)];
        const bool closingHolds = keyMenuOf(closing) == holding;
        // The next case starts once every window of this one is gone, its menus with it.
        std::vector<QPointer<DocumentWindow>> closed(windows.begin(), windows.end());
        closing->outlinerDocument().updateChangeCount(DocumentChange::Cleared);
        closing->close();
        windows.erase(windows.begin() + c.closing);
        ASSERT_TRUE(QTest::qWaitFor([&] { return closed[size_t(c.closing)].isNull(); }, 10000));
        // The keys stay with a window still open: the one they were on, else the next.
        EXPECT_TRUE(shortcuts->mainMenu() == keyMenuOf(windows[0]) || shortcuts->mainMenu() == keyMenuOf(windows[1]));
        if (!closingHolds) {
            EXPECT_EQ(shortcuts->mainMenu(), holding);
        }
        for (DocumentWindow* window : windows) {
            window->outlinerDocument().updateChangeCount(DocumentChange::Cleared);
            window->close();
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return std::all_of(closed.begin(), closed.end(), [](const QPointer<DocumentWindow>& w) { return w.isNull(); }); },
            10000));
        EXPECT_EQ(shortcuts->mainMenu(), nullptr);
    }
}

} // namespace
} // namespace ziv::test
