// The title a document window shows names its document as the user knows it, untitled, saved and
// saved under another name, with the edited mark; a document saved to a file joins Open Recent.
#include "application_shell.h"

#include "views/editor/YX_textView.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

namespace ziv::test {
namespace {

class WindowTitleTest : public ApplicationShellTest {
public:
    // Outlives the windows, which the shell closes at the tear-down.
    ScriptedQuestions questions;

    // What the desktop shows: the placeholder resolved to the edited mark or to nothing.
    static QString shownTitle(DocumentWindow* window)
    {
        return window->windowHandle() ? window->windowHandle()->title() : QString();
    }
    static void typeIntoFirstItem(DocumentWindow* window)
    {
        ControllerDocument& controller = window->documentController();
        controller.changeActiveTextTo(firstItem(*window), FieldText, false);
        ASSERT_TRUE(window->fieldEditor()->editingItem());
        QTest::keyClicks(window->fieldEditor(), QStringLiteral("typed"));
        QApplication::processEvents();
    }
};

TEST_F(WindowTitleTest, TheTitleFollowsTheDocumentFromUntitledThroughSaveAndSaveAs)
{
    DocumentWindow* window = controller->openUntitledDocumentAndDisplay(true);
    ASSERT_TRUE(window);
    window->outlinerDocument().setQuestions(&questions);
    QApplication::processEvents();
    const QString untitled = window->displayName();
    ASSERT_TRUE(untitled.startsWith(QStringLiteral("Untitled")));
    EXPECT_EQ(shownTitle(window), untitled);
    EXPECT_EQ(window->shownTitle(), untitled) << "the name lists and the link bar give the window";

    typeIntoFirstItem(window);
    EXPECT_EQ(shownTitle(window), untitled + u'*');

    const QString plan = QDir(home.path()).filePath(QStringLiteral("Plan.ziv2"));
    questions.savePath = plan;
    ASSERT_TRUE(window->performAction(QStringLiteral("saveDocument:")));
    EXPECT_EQ(shownTitle(window), QStringLiteral("Plan.ziv2"));

    typeIntoFirstItem(window);
    EXPECT_EQ(shownTitle(window), QStringLiteral("Plan.ziv2*"));
    const QString renamed = QDir(home.path()).filePath(QStringLiteral("Renamed.ziv2"));
    questions.savePath = renamed;
    ASSERT_TRUE(window->performAction(QStringLiteral("saveDocumentAs:")));
    EXPECT_EQ(shownTitle(window), QStringLiteral("Renamed.ziv2"));
    EXPECT_EQ(window->shownTitle(), QStringLiteral("Renamed.ziv2"));

    // Both files the document was saved to are offered again, the last first.
    EXPECT_EQ(controller->recentDocumentPaths(), (QStringList {renamed, plan}));
    EXPECT_TRUE(questions.problems.isEmpty()) << qPrintable(questions.problems.join(u'\n'));
}

} // namespace
} // namespace ziv::test
