// The text ruler over a text view: the paragraph at the cursor's stops and indents are shown
// where the text stops, and clicks and drags on the ruler set, move and remove them in every
// selected paragraph as one step of the view's undo.
#include "toolbox_widgets/TextRulerView.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace ziv;

namespace {

using Stops = std::vector<std::pair<double, QTextOption::TabType>>;

// A shown window with the ruler above an editor of three paragraphs, numbered from 0; the first
// two hold a tab. Tests turn text positions into ruler points with at(), send mouse events there,
// and read the outcome back from the paragraphs' block formats and from what the ruler says it
// shows.
struct RulerFixture {
    RulerFixture()
    {
        auto* layout = new QVBoxLayout(&host);
        layout->setSpacing(0);
        ruler = new TextRulerView;
        editor = new QTextEdit;
        editor->setLineWrapMode(QTextEdit::NoWrap);
        layout->addWidget(ruler);
        layout->addWidget(editor);
        host.resize(500, 160);
        editor->setPlainText(QStringLiteral("one\ttwo\nthree\tfour\nfive"));
        // The tests take isUndoAvailable() to mean that a gesture left a step, so the stack must
        // be empty before the first one.
        editor->document()->clearUndoRedoStacks();
        ruler->setZeroAtClientText(true);
        ruler->setClient(editor);
        host.show();
        ruler->show();
        // Points are mapped between ruler, host and viewport, which needs the geometry the layout
        // gives them once the window is shown.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    QTextBlock block(int n) const { return editor->document()->findBlockByNumber(n); }
    // The stops come in the order the format holds them, so comparing two lists checks the order
    // as well: a stop dragged from 100 past one at 200 must be listed after it.
    Stops stopsOf(int n) const
    {
        Stops stops;
        for (const QTextOption::Tab& tab : block(n).blockFormat().tabPositions())
            stops.emplace_back(tab.position, tab.type);
        return stops;
    }
    // Replaces the paragraph's whole block format, so indents set earlier are lost along with the
    // old stops; an empty list leaves a paragraph without stops. The undo stack is cleared
    // afterwards, which makes the new stops the starting state that an undo can't go behind.
    void setStops(int n, const Stops& stops)
    {
        QList<QTextOption::Tab> tabs;
        for (auto [position, type] : stops)
            tabs << QTextOption::Tab(position, type);
        QTextCursor cursor(block(n));
        QTextBlockFormat format;
        format.setTabPositions(tabs);
        cursor.setBlockFormat(format);
        editor->document()->clearUndoRedoStacks();
    }
    // The offset counts from the paragraph's start and must stay within it. Paragraph 1 starts at
    // document position 8, after the seven characters of "one\ttwo" and the separator, so the
    // default offset puts the cursor at 9.
    void putCursorIn(int n, int offset = 1)
    {
        QTextCursor cursor(block(n));
        cursor.setPosition(block(n).position() + offset);
        editor->setTextCursor(cursor);
    }
    // A point of the ruler over a place in the text; the top row holds no indent marker.
    QPoint at(double position, int y = 3) const
    {
        // Mouse events take whole pixels, so the point can lie up to half a pixel from the exact
        // place.
        return QPoint(int(std::lround(ruler->xForTextPosition(position))), y);
    }
    // The move halfway keeps the height of the press, so the pointer first travels along the ruler
    // and only with the second move goes to the height of the release. Drags that leave the ruler
    // therefore leave it at the end.
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(ruler, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(ruler, QPoint((from.x() + to.x()) / 2, from.y()));
        QTest::mouseMove(ruler, to);
        QTest::mouseRelease(ruler, Qt::LeftButton, Qt::NoModifier, to);
    }

    QWidget host;
    // Both widgets become children of the host when the layout takes them, so the host deletes
    // them and these pointers own nothing.
    TextRulerView* ruler = nullptr;
    QTextEdit* editor = nullptr;
};

TEST(TextRulerView, AClickSetsALeftStopWhereTheTextThenStops)
{
    RulerFixture f;
    f.putCursorIn(1);
    int changes = 0;
    QObject::connect(f.editor, &QTextEdit::textChanged, [&] { ++changes; });
    QTest::mouseClick(f.ruler, Qt::LeftButton, Qt::NoModifier, f.at(120));
    EXPECT_EQ(f.stopsOf(1), (Stops {{120, QTextOption::LeftTab}}));
    EXPECT_TRUE(f.stopsOf(0).empty());
    EXPECT_TRUE(f.stopsOf(2).empty());
    EXPECT_GE(changes, 1);
    // The text after the tab begins under the stop's mark.
    QTextCursor afterTab(f.block(1));
    // "three" has five letters and the tab is the sixth character, so offset 6 is the place just
    // behind the tab.
    afterTab.setPosition(f.block(1).position() + 6);
    const QPoint caret = f.ruler->mapFrom(
        &f.host, f.editor->viewport()->mapTo(&f.host, f.editor->cursorRect(afterTab).topLeft()));
    EXPECT_NEAR(caret.x(), f.ruler->xForTextPosition(120), 1.5);
    // The ruler shows the paragraph at the cursor.
    ASSERT_EQ(f.ruler->shownTabs().size(), 1);
    f.putCursorIn(0);
    EXPECT_TRUE(f.ruler->shownTabs().isEmpty());
    // One step of the view's undo takes it back.
    f.editor->undo();
    EXPECT_TRUE(f.stopsOf(1).empty());
    // Nothing may be left to undo after one step, or the click would have been recorded in
    // several.
    EXPECT_FALSE(f.editor->document()->isUndoAvailable());
}

TEST(TextRulerView, AClickSetsTheStopInEverySelectedParagraphAsOneStep)
{
    RulerFixture f;
    f.setStops(0, {{60, QTextOption::RightTab}});
    QTextCursor selection(f.editor->document());
    // The selection begins and ends in the middle of a paragraph; a paragraph that is only partly
    // selected still gets the stop.
    selection.setPosition(f.block(0).position() + 2);
    selection.setPosition(f.block(2).position() + 1, QTextCursor::KeepAnchor);
    f.editor->setTextCursor(selection);
    QTest::mouseClick(f.ruler, Qt::LeftButton, Qt::NoModifier, f.at(150));
    // The first selected paragraph's stops, with the new one, go to all of them.
    const Stops expected {{60, QTextOption::RightTab}, {150, QTextOption::LeftTab}};
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(f.stopsOf(n), expected) << "paragraph " << n;
    // One undo has to bring back different states: the right stop in the first paragraph and no
    // stops in the other two.
    f.editor->undo();
    EXPECT_EQ(f.stopsOf(0), (Stops {{60, QTextOption::RightTab}}));
    EXPECT_TRUE(f.stopsOf(1).empty());
    EXPECT_TRUE(f.stopsOf(2).empty());
    EXPECT_FALSE(f.editor->document()->isUndoAvailable());
}

TEST(TextRulerView, DraggingMovesRemovesAndReplacesStops)
{
    // Release heights beyond RemoveDistance on either side of the ruler; y grows downwards, so the
    // one above is negative.
    const int below = 22 + TextRulerView::RemoveDistance + 12;
    const int above = -TextRulerView::RemoveDistance - 12;
    struct Case {
        const char* name;
        Stops start;
        double from;
        double to;
        int releaseY;
        Stops expected;
    };
    // Each row drags from one text position to another and names the stops left afterwards. A stop
    // keeps its distance to the pointer: taken at 102 while it stands at 100 and released at 152,
    // it ends at 150. Dropped on another stop it replaces that one and keeps its own kind, and a
    // press on an empty place makes a left stop that the same drag carries along.
    const Case cases[] = {
        {"moved along", {{100, QTextOption::LeftTab}}, 100, 170, 3, {{170, QTextOption::LeftTab}}},
        {"keeps its kind", {{100, QTextOption::RightTab}, {200, QTextOption::LeftTab}}, 100, 140, 3,
            {{140, QTextOption::RightTab}, {200, QTextOption::LeftTab}}},
        {"passes another", {{100, QTextOption::CenterTab}, {200, QTextOption::LeftTab}}, 100, 260, 3,
            {{200, QTextOption::LeftTab}, {260, QTextOption::CenterTab}}},
        {"taken hold of off its centre", {{100, QTextOption::LeftTab}}, 102, 152, 3,
            {{150, QTextOption::LeftTab}}},
        {"dropped on another takes its place", {{100, QTextOption::RightTab}, {200, QTextOption::LeftTab}},
            100, 200, 3, {{200, QTextOption::RightTab}}},
        {"no further left than the text", {{100, QTextOption::LeftTab}}, 100, -300, 3,
            {{0, QTextOption::LeftTab}}},
        {"off below removes", {{100, QTextOption::LeftTab}, {200, QTextOption::LeftTab}}, 200, 200, below,
            {{100, QTextOption::LeftTab}}},
        {"off above removes", {{100, QTextOption::LeftTab}}, 100, 130, above, {}},
        {"a new stop dragged along", {{100, QTextOption::LeftTab}}, 40, 70, 3,
            {{70, QTextOption::LeftTab}, {100, QTextOption::LeftTab}}},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each row keeps stops and undo steps of one drag out of the next.
        RulerFixture f;
        f.setStops(1, c.start);
        f.putCursorIn(1);
        f.drag(f.at(c.from), f.at(c.to, c.releaseY));
        EXPECT_EQ(f.stopsOf(1), c.expected) << c.name;
        EXPECT_TRUE(f.stopsOf(0).empty()) << c.name;
        // Even a drag that both moved one stop and displaced another must come back whole with a
        // single undo.
        f.editor->undo();
        EXPECT_EQ(f.stopsOf(1), c.start) << c.name;
        EXPECT_FALSE(f.editor->document()->isUndoAvailable()) << c.name;
    }
}

TEST(TextRulerView, GesturesThatChangeNothingLeaveNoUndoStep)
{
    const int off = -TextRulerView::RemoveDistance - 12;
    struct Case {
        const char* name;
        double from;
        double to;
        int releaseY;
    };
    // The new stop dragged off is made by the press and gone by the release. As no textChanged may
    // be counted either, the ruler can't write to the text while the drag is still going on.
    const Case cases[] = {
        {"a click on a stop", 100, 100, 3},
        {"a new stop dragged off", 150, 160, off},
        {"an indent clicked", 0, 0, 22 - 2},
    };
    for (const Case& c : cases) {
        RulerFixture f;
        f.setStops(1, {{100, QTextOption::LeftTab}});
        f.putCursorIn(1);
        int changes = 0;
        QObject::connect(f.editor, &QTextEdit::textChanged, [&] { ++changes; });
        // The indent markers sit at the bottom of the ruler, so the row that releases there must
        // press there too; the other rows press in the top part, among the stops.
        const int pressY = c.releaseY == 22 - 2 ? c.releaseY : 3;
        f.drag(f.at(c.from, pressY), f.at(c.to, c.releaseY));
        EXPECT_EQ(f.stopsOf(1), (Stops {{100, QTextOption::LeftTab}})) << c.name;
        EXPECT_EQ(changes, 0) << c.name;
        EXPECT_FALSE(f.editor->document()->isUndoAvailable()) << c.name;
    }
    // A read-only view's ruler only shows.
    RulerFixture f;
    // The cursor was never moved, so it stands in paragraph 0, the one a click would change if the
    // view could be edited.
    f.editor->setReadOnly(true);
    QTest::mouseClick(f.ruler, Qt::LeftButton, Qt::NoModifier, f.at(120));
    EXPECT_TRUE(f.stopsOf(0).empty());
}

TEST(TextRulerView, IndentMarkersMoveTheOtherLinesAndTheFirstLine)
{
    RulerFixture f;
    f.putCursorIn(1);
    // Two heights inside the marker strip at the ruler's bottom: 3 pixels above the lower edge,
    // and 1 pixel below the strip's top.
    const int lowerHalf = f.ruler->height() - 3;
    const int upperHalf = f.ruler->height() - TextRulerView::MarkerStripHeight + 1;
    // Where the two markers meet, the lower half takes the other lines' indent: the first line
    // stays where it was.
    f.drag(f.at(0, lowerHalf), f.at(40, lowerHalf));
    EXPECT_DOUBLE_EQ(f.block(1).blockFormat().leftMargin(), 40);
    // textIndent counts from the left margin: with the margin at 40, an indent of -40 keeps the
    // first line at 40 - 40 = 0.
    EXPECT_DOUBLE_EQ(f.block(1).blockFormat().textIndent(), -40);
    EXPECT_DOUBLE_EQ(f.ruler->shownHeadIndent(), 40);
    EXPECT_DOUBLE_EQ(f.ruler->shownFirstLineIndent(), 0);
    f.drag(f.at(0, upperHalf), f.at(25, upperHalf));
    EXPECT_DOUBLE_EQ(f.block(1).blockFormat().leftMargin(), 40);
    // The ruler shows the first line's place from the text's edge, not the stored textIndent,
    // which for 25 with a margin of 40 is -15.
    EXPECT_DOUBLE_EQ(f.ruler->shownFirstLineIndent(), 25);
    EXPECT_DOUBLE_EQ(f.block(0).blockFormat().leftMargin(), 0);
    // The first line's text now begins under its marker.
    QTextCursor lineStart(f.block(1));
    const QPoint caret = f.ruler->mapFrom(
        &f.host, f.editor->viewport()->mapTo(&f.host, f.editor->cursorRect(lineStart).topLeft()));
    EXPECT_NEAR(caret.x(), f.ruler->xForTextPosition(25), 1.5);
    // Two drags made two steps: the first undo takes back the first line's move, the second the
    // margin and the indent that went with it.
    f.editor->undo();
    f.editor->undo();
    EXPECT_DOUBLE_EQ(f.block(1).blockFormat().leftMargin(), 0);
    EXPECT_DOUBLE_EQ(f.block(1).blockFormat().textIndent(), 0);
}

TEST(TextRulerView, MarksAreDrawnOverTheTextsStopsAndFollowAScrolledOrZoomedClient)
{
    RulerFixture f;
    f.setStops(0, {{150, QTextOption::LeftTab}});
    f.putCursorIn(0);
    // The mark is what differs from the same ruler without the stop.
    const QImage with = f.ruler->grab().toImage();
    // The cursor's paragraph loses its stop and nothing else, so the two pictures can differ just
    // where the mark was.
    f.setStops(0, {});
    const QImage without = f.ruler->grab().toImage();
    ASSERT_EQ(with.size(), without.size());
    std::vector<int> drawn;
    for (int x = 0; x < with.width(); ++x)
        for (int y = 0; y < with.height(); ++y)
            if (with.pixel(x, y) != without.pixel(x, y)) {
                // One differing pixel is enough for a column. Columns are visited from left to
                // right, so front() and back() are the mark's left and right edges.
                drawn.push_back(x);
                break;
            }
    ASSERT_FALSE(drawn.empty());
    EXPECT_NEAR(drawn.front(), f.ruler->xForTextPosition(150), 1.5);
    EXPECT_LE(drawn.back() - drawn.front(), 8);
    f.setStops(0, {{150, QTextOption::LeftTab}});
    // The ticks' zero sits at the text's left edge.
    const double zero = f.ruler->xForTextPosition(0);
    EXPECT_NEAR(zero,
        f.ruler->mapFrom(&f.host, f.editor->viewport()->mapTo(&f.host, QPoint(0, 0))).x()
            + f.editor->document()->documentMargin(),
        0.5);
    // A client drawn at twice the size: its stop lies twice as far from the text's edge.
    double zoom = 2.0;
    f.ruler->setClient(f.editor, [&] { return zoom; });
    const double zoomedZero = f.ruler->xForTextPosition(0);
    // At twice the size, position 150 lies 150 * 2 = 300 pixels from the zero; the next check goes
    // the other way, 300 / 2 = 150.
    EXPECT_NEAR(f.ruler->xForTextPosition(150) - zoomedZero, 300, 0.5);
    EXPECT_NEAR(f.ruler->textPositionForX(zoomedZero + 300), 150, 0.5);
    // Without a client only ticks are drawn, from the origin offset.
    f.ruler->setClient(nullptr);
    // The editor still exists but is no longer the client, so the click must leave its stops
    // alone.
    EXPECT_TRUE(f.ruler->shownTabs().isEmpty());
    QTest::mouseClick(f.ruler, Qt::LeftButton, Qt::NoModifier, QPoint(100, 3));
    EXPECT_EQ(f.stopsOf(0), (Stops {{150, QTextOption::LeftTab}}));
}

} // namespace
