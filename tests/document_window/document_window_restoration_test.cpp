/*
 * Checks which parts of a document window's state survive saving and reopening, and how the window
 * arranges its panes and frame. The restoration tests set up a window, save it, close it and open
 * the same package again, so the second window can take its state from the file alone. Other tests
 * write the settings straight into a package, or call the static functions that compute frames and
 * lengths with plain numbers and no window. The tiling tests toggle panes, and check that this
 * leaves the document unedited and that the panes are destroyed with the window.
 */
#include "window_test_support.h"

#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QTextEdit>

namespace ziv::test {
namespace {

// Saves in place, over the file the document was opened from, so that a later OpenWindow on the
// same path reads the result. The error details are dropped and the caller sees just success or
// failure.
bool save(DocumentWindow& window)
{
    DocumentError error;
    return window.outlinerDocument().saveToURL(QUrl::fromLocalFile(window.outlinerDocument().fileName()),
        kZivDocumentType, SaveOperation::Save, &error);
}

TEST(DocumentWindowRestoration, FramePanesAndCommentPaneComeBackAsSaved)
{
    QTemporaryDir dir;
    const QString path = writePackage(dir.path(), 60);
    QRect savedFrame;
    // Declared outside the inner block because the first window is destroyed at its end, before
    // the second one opens.
    QList<int> savedCommentSplit;
    {
        OpenWindow first(path);
        first.show();
        DocumentWindow& window = *first.window;
        window.setGeometry(QRect(40, 60, 620, 470));
        QApplication::processEvents();
        window.setCommentPaneOpened(true);
        QApplication::processEvents();
        // The two sizes leave out the divider. Sizes that add up to this total are used as they
        // are, while another sum would make the splitter scale them and the pane would not get its
        // 120.
        const int total = window.documentView()->sizes().value(0) + window.documentView()->sizes().value(1);
        window.documentView()->setSizes({total - 120, 120});
        window.viewController().splitEditor();
        QApplication::processEvents();
        // Read back from the window instead of repeating the requested numbers, since the platform
        // or minimum sizes may have adjusted them.
        savedFrame = window.geometry();
        savedCommentSplit = window.documentView()->sizes();
        ASSERT_TRUE(window.isCommentPaneOpened());
        ASSERT_TRUE(save(window));
    }
    OpenWindow second(path);
    second.show();
    DocumentWindow& window = *second.window;
    EXPECT_EQ(window.geometry(), savedFrame);
    EXPECT_TRUE(window.isCommentPaneOpened());
    EXPECT_EQ(window.documentView()->sizes(), savedCommentSplit);
    // One view from the start and one from splitEditor.
    EXPECT_EQ(window.viewController().drawingBaseViews().size(), 2u);
    // Reopening changes nothing that needs saving.
    EXPECT_FALSE(window.outlinerDocument().isDocumentEdited());
}

TEST(DocumentWindowRestoration, AClosedCommentPaneStaysClosedAndReopensAtItsSize)
{
    QTemporaryDir dir;
    const QString path = writePackage(dir.path(), 5);
    int openHeight = 0;
    {
        OpenWindow first(path);
        first.show();
        DocumentWindow& window = *first.window;
        window.setCommentPaneOpened(true);
        const int total = window.documentView()->sizes().value(0) + window.documentView()->sizes().value(1);
        window.documentView()->setSizes({total - 170, 170});
        // Measured while the pane is open. The pane is then closed before saving, so the height
        // has to be remembered apart from the pane's current size.
        openHeight = window.documentView()->sizes().value(1);
        window.setCommentPaneOpened(false);
        ASSERT_FALSE(window.isCommentPaneOpened());
        ASSERT_TRUE(save(window));
    }
    OpenWindow second(path);
    second.show();
    EXPECT_FALSE(second.window->isCommentPaneOpened());
    second.window->setCommentPaneOpened(true);
    EXPECT_EQ(second.window->documentView()->sizes().value(1), openHeight);
}

TEST(DocumentWindowRestoration, AFrameOffEveryScreenIsMovedOntoOne)
{
    // Two screens side by side: the first covers x from 0 to 1280, the second from 1280 to 2304
    // and is 32 shorter.
    const QList<QRect> screens = {QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 768)};
    struct Case {
        QRectF stored;
        bool kept;
    };
    // The cases sit close to the limits. A frame at x -580 that is 600 wide ends at 20, so a strip
    // of 20 is still on the first screen. A top edge at 790 leaves 10 above the bottom at 800 and
    // is kept, while 810 is already below it and is moved.
    const Case cases[] = {
        {QRectF(100, 100, 600, 400), true}, // on the first screen
        {QRectF(1500, 200, 600, 400), true}, // on the second
        {QRectF(-580, 100, 600, 400), true}, // the title band overlaps the first by 20 points
        {QRectF(100, 790, 600, 400), true}, // only the title band is on screen
        {QRectF(100, 810, 600, 400), false}, // below every screen
        {QRectF(5000, 5000, 600, 400), false}, // on a screen that is gone
        {QRectF(-3000, -3000, 2000, 1500), false}, // gone, and larger than the screen it comes to
    };
    for (const Case& c : cases) {
        const std::optional<QRect> frame = DocumentWindow::restorableFrame(c.stored, screens);
        ASSERT_TRUE(frame.has_value());
        if (c.kept) {
            EXPECT_EQ(*frame, c.stored.toRect());
        } else {
            // A moved frame must lie wholly inside the first screen, not just touch it.
            EXPECT_TRUE(screens.first().contains(*frame)) << frame->x() << "," << frame->y();
            // The size is kept unless it exceeds the screen: 600 by 400 stays, while 2000 by 1500
            // is cut to 1280 by 800.
            EXPECT_EQ(frame->size(), c.stored.size().toSize().boundedTo(screens.first().size()));
        }
    }
    // An empty rectangle gives no frame at all, unlike one that is merely out of reach.
    EXPECT_FALSE(DocumentWindow::restorableFrame(QRectF(), screens).has_value());

    // A package saved on a screen that is no longer attached opens on one that is.
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 3,
        Dictionary::create({{QStringLiteral("window.frame"), Value::rect(QRectF(9000, 9000, 500, 400))}})));
    open.show();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Overlap is enough here, because the real screen's size isn't known to the test; the stored
    // size must still come through unchanged.
    EXPECT_TRUE(available.intersects(open.window->geometry()));
    EXPECT_EQ(open.window->geometry().size(), QSize(500, 400));
}

TEST(DocumentWindowRestoration, CommentPaneLengthKeepsTheEditorAndNeverGoesNegative)
{
    // length is the whole split view, divider the handle between its two parts, and expected what
    // the comment pane gets.
    struct Case {
        double remembered, length, divider, expected;
    };
    // The limit is the length less the divider less 150 for the editor: 600 - 9 - 150 = 441 cuts
    // 500 down, while 200 passes. For 250 the limit is 91, below the default of 150. For 100 it
    // would be -59, so the result stops at 0.
    const Case cases[] = {
        {0, 600, 9, 150}, // never opened: 150
        {500, 600, 9, 441}, // capped so the editor keeps 150
        {200, 600, 9, 200},
        {0, 250, 9, 91},
        {0, 100, 9, 0}, // the split view is smaller than the editor's minimum
        {300, 0, 9, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentWindow::commentPaneLengthForOpening(c.remembered, c.length, c.divider), c.expected)
            << c.remembered << " in " << c.length;
}

TEST(DocumentWindowRestoration, CommentsShownInlineTakeThePaneOutOfTheWindow)
{
    QTemporaryDir dir;
    // The two settings disagree on purpose: the pane is marked as open, but display mode 1 has to
    // win.
    OpenWindow open(writePackage(dir.path(), 3,
        Dictionary::create({{QStringLiteral("comment.display_mode"), Value(1)},
            {QStringLiteral("comment.open_pane"), Value(true)}})));
    open.show();
    EXPECT_FALSE(open.window->isCommentPaneOpened());
    EXPECT_FALSE(open.window->noteView()->isVisible());
}

} // namespace
} // namespace ziv::test

namespace ziv::test {
namespace {

TEST(DocumentWindowTiling, HalfOfTheScreen)
{
    // 1 gives the right half, while 0 and 7 both give the left. The last case has a screen that
    // does not start at the origin: its corner at 1280, 25 is kept and the width of 1024 is halved
    // to 512.
    EXPECT_EQ(DocumentWindow::halfScreenFrame(QRect(0, 0, 1280, 800), 1), QRect(640, 0, 640, 800));
    EXPECT_EQ(DocumentWindow::halfScreenFrame(QRect(0, 0, 1280, 800), 0), QRect(0, 0, 640, 800));
    EXPECT_EQ(DocumentWindow::halfScreenFrame(QRect(1280, 25, 1024, 743), 7), QRect(1280, 25, 512, 743));
}

TEST(DocumentWindowTiling, TogglesShowAndHideTheirPlacesAndKeepThePaneSize)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 3));
    open.show();
    DocumentWindow& window = *open.window;
    EXPECT_FALSE(window.sidePane()->isVisible());
    window.performAction(QStringLiteral("toggleSidePaneStatus:"));
    QApplication::processEvents();
    ASSERT_TRUE(window.sidePane()->isVisible());
    // A width set by hand, so that the comparison after hiding and showing can't pass just because
    // the pane returned to a default.
    window.windowSplitView()->setSizes({180, window.windowSplitView()->width() - 180});
    const int width = window.sidePane()->width();
    window.performAction(QStringLiteral("toggleSidePaneStatus:"));
    EXPECT_FALSE(window.sidePane()->isVisible());
    window.performAction(QStringLiteral("toggleSidePaneStatus:"));
    QApplication::processEvents();
    // Events are processed before this, as the splitter has to lay the pane out again before its
    // width means anything.
    EXPECT_EQ(window.sidePane()->width(), width);

    // The status bar takes its height from the bottom of the window.
    const int before = window.windowSplitView()->height();
    window.performAction(QStringLiteral("toggleStatusbarStatus:"));
    QApplication::processEvents();
    EXPECT_EQ(window.windowSplitView()->height(), before - window.statusBarView()->height());
    // None of the switches is an undoable change.
    EXPECT_FALSE(window.undoManager()->canUndo());
    EXPECT_FALSE(window.outlinerDocument().isDocumentEdited());
}

TEST(DocumentWindowTiling, TheSideAndTopPanesGoWithTheWindowShownOrNot)
{
    // The toggles sent before the window closes; a pane out of the window has no parent.
    const std::vector<std::vector<const char*>> cases = {{},
        {"toggleSidePaneStatus:", "toggleSidePaneStatus:"}, {"toggleTopPaneStatus:", "toggleTopPaneStatus:"},
        {"toggleSidePaneStatus:", "toggleTopPaneStatus:"}};
    for (const std::vector<const char*>& toggles : cases) {
        SCOPED_TRACE(toggles.size());
        QTemporaryDir dir;
        // A QPointer turns null when its object is destroyed, so it shows after the window is gone
        // whether the pane went with it. Toggling twice leaves the pane hidden again, the case in
        // which no parent widget would delete it.
        QPointer<QWidget> side;
        QPointer<QWidget> top;
        {
            OpenWindow open(writePackage(dir.path(), 3));
            open.show();
            for (const char* action : toggles) {
                open.window->performAction(QString::fromLatin1(action));
                QApplication::processEvents();
            }
            side = open.window->sidePane();
            top = open.window->topPane();
            // Both panes must exist before the window closes, even if they were not shown.
            // Otherwise the null checks below would pass without proving that anything was
            // deleted.
            ASSERT_TRUE(side && top);
        }
        EXPECT_TRUE(side.isNull());
        EXPECT_TRUE(top.isNull());
    }
}

} // namespace
} // namespace ziv::test
