// The sketch panel: strokes drawn with the mouse, their undo history, and the drawing inserted
// into the text being edited from the font bar's button.
#include "document_window/bars_test_support.h"

#include "panes/FontToolbar.h"
#include "panes/JotViewController.h"
#include "panes/SidePanes.h"
#include "panes/WindowBars.h"
#include "platform/text/AttributedString.h"

#include <QClipboard>
#include <QDialog>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

namespace ziv::test {
namespace {

// Draws with synthetic mouse events on the sketch panel's view and checks the records this leaves
// in the points array, then the way a finished drawing reaches the text being edited. A stroke is
// a press, moves and a release, and undo treats it as one step however many records it made.
// Inserting puts a PDF on the clipboard and an attachment character into the field editor's text;
// an empty sketch touches neither. The panel must be exposed before strokes are sent, and the
// insertion tests need an item's text clicked into first.
void stroke(QWidget* view, QPoint from, QPoint to)
{
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, (from + to) / 2);
    // Built by hand so that the move carries the held left button: in a move event the button
    // argument is NoButton and the buttons argument tells what is down.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    QApplication::processEvents();
}

// Reads the mark that separates strokes in the flat list of records: a lone click gives 1 for its
// first record and -1 for its last.
int directionAt(JotViewController& jot, int index)
{
    return jot.points()->objectAtIndex(index).toDictionary()->objectForKey(QStringLiteral("direction")).toInt();
}

// Keeps the window and hands out its sketch controller, which is looked up through the window, so
// the reference is to be used only while this object lives.
struct SketchWindow {
    SketchWindow()
        : w(2, nullptr, &WindowBars::shared())
    {
    }
    JotViewController& jot() { return *SidePanes::of(w.window())->jotViewController(); }
    BarsWindow w;
};

TEST(SketchPanel, StrokesAreUndoneWholeAndClearIsUndoable)
{
    SketchWindow s;
    JotViewController& jot = s.jot();
    jot.panel()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(jot.panel()));
    QWidget* view = jot.drawingView();
    // A click alone is a stroke of two records.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(30, 30));
    QApplication::processEvents();
    ASSERT_EQ(jot.points()->count(), 2);
    EXPECT_EQ(directionAt(jot, 0), 1);
    EXPECT_EQ(directionAt(jot, 1), -1);
    // The pen is changed between the strokes, so the second one can be told from the first by its
    // size and colour. Size choice 2 is stored as 3.
    jot.changePenColor(1);
    jot.changePenSize(2);
    stroke(view, QPoint(50, 50), QPoint(120, 90));
    const qsizetype both = jot.points()->count();
    // The first click accounts for two records, so more than three means the second stroke added
    // at least two of its own.
    ASSERT_GT(both, 3);
    const Ref<Dictionary> last = jot.points()->lastObject().toDictionary();
    EXPECT_EQ(last->objectForKey(QStringLiteral("size")).toInt(), 3);
    EXPECT_EQ(jot.lastPoint(), QPointF(120, 90));

    // Undo takes the second stroke whole; redo puts it back.
    ASSERT_TRUE(jot.undoButton()->isEnabled());
    QTest::mouseClick(jot.undoButton(), Qt::LeftButton);
    EXPECT_EQ(jot.points()->count(), 2);
    QTest::mouseClick(jot.redoButton(), Qt::LeftButton);
    EXPECT_EQ(jot.points()->count(), both);

    QTest::mouseClick(jot.clearButton(), Qt::LeftButton);
    EXPECT_EQ(jot.points()->count(), 0);
    // Clear validates as unavailable once there are no points, and its button follows.
    EXPECT_FALSE(jot.validateCommand(QStringLiteral("clear:")));
    EXPECT_FALSE(jot.clearButton()->isEnabled());
    QTest::mouseClick(jot.undoButton(), Qt::LeftButton);
    EXPECT_EQ(jot.points()->count(), both);

    // The drawing shows on the view.
    const QImage shot = view->grab().toImage();
    // The point (85, 70) is halfway between (50, 50) and (120, 90), so it lies on the second
    // stroke, which undoing the clear has brought back. High red with low green tells the pen's
    // colour from a white background.
    EXPECT_EQ(shot.pixelColor(85, 70).red(), 255);
    EXPECT_LT(shot.pixelColor(85, 70).green(), 60);
    jot.done(0);
    EXPECT_EQ(jot.points()->count(), 0);
}

TEST(SketchPanel, TheFontBarButtonInsertsTheSketchIntoTheEditedText)
{
    SketchWindow s;
    DocumentWindow& window = s.w.window();
    window.performAction(QStringLiteral("toggleFormatToolbarStatus:"));
    auto* bar = dynamic_cast<FontToolbar*>(WindowBars::barOf(window.barView(WindowBar::Format)));
    ASSERT_NE(bar, nullptr);
    ControllerItem* first = itemNamed(window, QStringLiteral("item 0"));
    clickIntoText(window, first);
    ASSERT_EQ(window.fieldEditor()->editingItem(), first);
    // The button is enabled only by a validation pass, which has to run after the click into the
    // text.
    bar->validatePanelButtonsForSelectedItems();
    runDeferredPasses();
    QToolButton* button = bar->control(QStringLiteral("BTN_jot"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());

    JotViewController& jot = s.jot();
    bool drawn = false;
    // Queued before the button is clicked, because the lines after the click already expect the
    // stroke drawn and the panel closed again.
    QTimer::singleShot(50, [&] {
        QTest::qWaitForWindowExposed(jot.panel());
        stroke(jot.drawingView(), QPoint(20, 20), QPoint(140, 60));
        drawn = true;
        QTest::mouseClick(jot.insertButton(), Qt::LeftButton);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(drawn);
    EXPECT_FALSE(jot.panel()->isVisible());
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->data(QStringLiteral("application/pdf")).startsWith("%PDF"));
    const Ref<AttributedString> text = window.fieldEditor()->textStorage();
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->string().contains(QChar(AttachmentCharacter)));
}

TEST(SketchPanel, AnEmptySketchInsertsNothing)
{
    SketchWindow s;
    DocumentWindow& window = s.w.window();
    ControllerItem* first = itemNamed(window, QStringLiteral("item 0"));
    clickIntoText(window, first);
    // Known text on the clipboard makes any write by the insert command visible.
    QApplication::clipboard()->setText(QStringLiteral("left on the clipboard"));
    const QString before = window.fieldEditor()->textStorage()->string();
    JotViewController& jot = s.jot();
    QTimer::singleShot(50, [&] { QTest::mouseClick(jot.insertButton(), Qt::LeftButton); });
    window.performAction(QStringLiteral("insertJot:"));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("left on the clipboard"));
    EXPECT_EQ(window.fieldEditor()->textStorage()->string(), before);
}

} // namespace
} // namespace ziv::test
