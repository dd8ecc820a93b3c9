// The application's progress panel around a window's commands on a long outline: the layout passes
// of a command report to it and may bring it up, and it is gone once the program waits for the
// user again, whichever command it was and however it was reached.
#include "window_keys_support.h"

#include "app/ProgressionPanel.h"
#include "document_window/SharedProgressPanel.h"

#include <QEventLoop>
#include <QTimer>

namespace ziv::test {
namespace {

// The windows' reports reach the panel as the application forwards them; whether any report
// found the panel on screen is kept, so that a command that never showed it proves nothing.
struct ForwardingPanelOfTheTest : SharedProgressPanel {
    explicit ForwardingPanelOfTheTest(ProgressionPanel& panel) : panel(panel) { }
    void setMessage(const QString& message) override { panel.setMessage(message); }
    void setRate(double rate) override
    {
        panel.setRate(rate);
        shown = shown || panel.isPanelVisible();
    }
    void hidePanel() override { panel.hidePanel(); }
    ProgressionPanel& panel;
    bool shown = false;
};

class WindowProgressPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bindings = std::make_unique<InstalledKeyBindings>(dir.path());
        // Every reading of the clock is 5 s after the last: the second report of any burst shows
        // the panel, as a long one does.
        panel.setWallClock([this] { return now += 5; });
        SharedProgressPanel::install(&forwarding);
        // More than 999 rows: the layout passes report their progress.
        std::vector<std::pair<QString, int>> rows {{QStringLiteral("parent"), 1}, {QStringLiteral("child"), 2}};
        for (int i = 0; i < 1200; ++i)
            rows.emplace_back(QStringLiteral("row %1").arg(i), 1);
        const QString path = writeTree(dir.path(), rows, {QStringLiteral("parent")});
        ASSERT_FALSE(path.isEmpty());
        open = std::make_unique<OpenWindow>(path);
        ASSERT_TRUE(open->opened);
        showActive(*open);
        idle();
    }
    void TearDown() override
    {
        open.reset();
        SharedProgressPanel::install(nullptr);
        bindings.reset();
    }
    DocumentWindow& window() { return *open->window; }

    // The event loop runs until it waits for input, as it does between the user's commands.
    static void idle()
    {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    void clickHandleOf(const QString& name) { clickHandleOfRow(window(), name); }
    // The row and the one above it (for the first row, the parent with its child folded in),
    // selected as a user does: a click on the row's handle, then Shift+Up.
    void selectTwoRowsUpFrom(const QString& row)
    {
        clickHandleOf(row);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::ShiftModifier);
        QApplication::processEvents();
        ASSERT_EQ(window().documentController().selectedItems().size(), 2u);
    }
    // A key press and release, each delivered as the program delivers the user's input: a
    // command's undo step is what one user event registered.
    static void pressAsTheUserDoes(Qt::Key key)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier);
            deliverWithinUserEvent(&event, [&] { return QApplication::sendEvent(focus, &event); });
        }
        QApplication::processEvents();
    }
    bool chooseMenuCommand(const QString& menu, const QString& action)
    {
        window().validateMenu(window().menuNamed(menu));
        QAction* entry = window().menuItemWithAction(action);
        if (!entry || !entry->isEnabled())
            return false;
        {
            // A choice from the menu is one user event, as the commands' undo steps are.
            UserEventScope event {EventState {}};
            entry->trigger();
        }
        QApplication::processEvents();
        return true;
    }
    bool parentInOutline()
    {
        for (OutlineItem* item = window().outlinerDocument().document().outline().topItem()->child(); item;
             item = item->lower())
            if (textOf(item) == QLatin1String("parent"))
                return true;
        return false;
    }

    QTemporaryDir dir;
    std::unique_ptr<InstalledKeyBindings> bindings;
    std::int64_t now = 1000;
    ProgressionPanel panel;
    ForwardingPanelOfTheTest forwarding {panel};
    std::unique_ptr<OpenWindow> open;
};

TEST_F(WindowProgressPanelTest, ThePanelACommandBroughtUpIsGoneOnceTheProgramWaitsAgain)
{
    const struct {
        const char* step;
        std::function<void()> run;
        bool parentAfter;
    } steps[] = {
        {"the Delete key on two rows selected by their handles",
            [&] {
                selectTwoRowsUpFrom(QStringLiteral("row 0"));
                pressAsTheUserDoes(Qt::Key_Delete);
            },
            false},
        {"Edit > Undo", [&] { ASSERT_TRUE(chooseMenuCommand(QStringLiteral("Edit"), QStringLiteral("undo:"))); },
            true},
        {"Edit > Redo", [&] { ASSERT_TRUE(chooseMenuCommand(QStringLiteral("Edit"), QStringLiteral("redo:"))); },
            false},
        {"Edit > Undo again",
            [&] { ASSERT_TRUE(chooseMenuCommand(QStringLiteral("Edit"), QStringLiteral("undo:"))); }, true},
        {"expand all", [&] { ASSERT_TRUE(chooseMenuCommand(QStringLiteral("View"), QStringLiteral("expandAllItems:"))); },
            true},
        {"collapse all",
            [&] { ASSERT_TRUE(chooseMenuCommand(QStringLiteral("View"), QStringLiteral("collapseAllItems:"))); }, true},
        {"Edit > Delete",
            [&] {
                selectTwoRowsUpFrom(QStringLiteral("row 0"));
                ASSERT_TRUE(chooseMenuCommand(QStringLiteral("Edit"), QStringLiteral("delete:")));
            },
            false},
        {"Edit > Copy, then Edit > Paste",
            [&] {
                selectTwoRowsUpFrom(QStringLiteral("row 5"));
                ASSERT_TRUE(chooseMenuCommand(QStringLiteral("Edit"), QStringLiteral("copy:")));
                ASSERT_TRUE(chooseMenuCommand(QStringLiteral("Edit"), QStringLiteral("paste:")));
            },
            false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        // The panel came and went over the window: the user's click gives it the keyboard back.
        activate(window());
        forwarding.shown = false;
        s.run();
        EXPECT_EQ(parentInOutline(), s.parentAfter);
        EXPECT_TRUE(forwarding.shown) << "the command never brought the panel up";
        idle();
        EXPECT_FALSE(panel.isPanelVisible());
        EXPECT_EQ(panel.message(), QString());
    }
}

} // namespace
} // namespace ziv::test
