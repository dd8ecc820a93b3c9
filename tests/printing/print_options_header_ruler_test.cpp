// The rulers over the header and footer editors of the print options sheet: a stop set, moved or
// removed on a ruler is stored in the options as typing stores the text, prints where the ruler's
// ticks said, and the editor's undo takes it back.
#include "print_test_support.h"

#include "platform/text/ParagraphStyle.h"
#include "printing/QUR_printOptionsSheet.h"
#include "toolbox_widgets/TextRulerView.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace ziv::test {
namespace {

using namespace print_keys;

struct RulerSheetFixture : PrintFixture {
    explicit RulerSheetFixture(int units)
        : PrintFixture(600, 800)
        , sheet(&manager, nullptr)
    {
        view.child("root", "a");
        view.show();
        document.prefs->setObject(Value(units), QStringLiteral("global.measurementUnits"));
        manager.setSheet(&sheet);
        manager.paginationProgress = [this](double) { ++rowsLaidOut; };
        sheet.resize(900, 700);
        sheet.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    }
    ~RulerSheetFixture() { manager.setSheet(nullptr); }
    // The stops of the stored text's first paragraph, and of the text as a page prints it.
    static std::vector<double> stopsOf(const Ref<AttributedString>& text)
    {
        std::vector<double> stops;
        const Ref<ParagraphStyle> style
            = text ? text->attributeAtIndex(ParagraphStyleAttributeName, 0).as<ParagraphStyle>() : nullptr;
        if (style && style->tabStops())
            for (const Value& tab : *style->tabStops())
                stops.push_back(tab.as<TextTab>()->location());
        return stops;
    }
    std::vector<double> stored(const QString& key) const
    {
        return stopsOf(options()->objectForKey(key).as<AttributedString>());
    }
    std::vector<double> printed(const QString& key) const
    {
        const Ref<AttributedString> text = options()->objectForKey(key).as<AttributedString>();
        return text ? stopsOf(manager.makeUpHeaderFooterStringWith(*text, 1)) : std::vector<double>();
    }
    // The ruler's x over a place on the printed page, in points from the page's left edge.
    static QPoint overPage(TextRulerView* ruler, double points, int y = 3)
    {
        return QPoint(int(std::lround(ruler->xForTextPosition(points * ruler->scale()))), y);
    }

    QUR_printOptionsSheet sheet;
    int rowsLaidOut = 0;
};

TEST(PrintOptionsHeaderRuler, AStopClickedOnTheRulerIsStoredPrintsAtItsTickAndIsUndone)
{
    RulerSheetFixture f(0);
    QTextEdit* editor = f.sheet.headerEditor();
    const double width = editor->viewport()->width();
    ASSERT_GT(width, 0);
    // A header without stops, stored against an editor half as wide as this one.
    f.options()->setObject(Value(AttributedString::create(QStringLiteral("?pn?\tend"))), HeadersString);
    f.options()->setObject(Value(width / 2), PaperWidth);
    f.manager.initPanelWithOptions(nullptr);
    TextRulerView* ruler = f.sheet.headerRuler();
    ASSERT_TRUE(ruler && ruler->client() == editor);
    EXPECT_EQ(ruler->unitCode(), 0);
    const double pageWidth = f.manager.pageSize().width();
    ASSERT_GT(pageWidth, 0);
    EXPECT_DOUBLE_EQ(ruler->scale(), width / pageWidth);
    EXPECT_FALSE(f.sheet.okButton()->isEnabled());
    const int laidOut = f.rowsLaidOut;

    // Two inches on the ruler.
    editor->moveCursor(QTextCursor::End);
    QTest::mouseClick(ruler, Qt::LeftButton, Qt::NoModifier, RulerSheetFixture::overPage(ruler, 144));
    const double tolerance = 0.5 / ruler->scale() + 0.01;
    ASSERT_EQ(f.stored(HeadersString).size(), 1u);
    EXPECT_NEAR(f.stored(HeadersString)[0], 144 * width / pageWidth, 0.51);
    // Stored against the editor's width as it is, which printing scales to the page's.
    EXPECT_DOUBLE_EQ(f.options()->doubleForKey(PaperWidth), width);
    ASSERT_EQ(f.printed(HeadersString).size(), 1u);
    EXPECT_NEAR(f.printed(HeadersString)[0], 144, tolerance);
    EXPECT_TRUE(f.sheet.okButton()->isEnabled());
    EXPECT_GT(f.rowsLaidOut, laidOut);

    // Dragged to three inches, then undone to two and to none.
    QTest::mousePress(ruler, Qt::LeftButton, Qt::NoModifier, RulerSheetFixture::overPage(ruler, 144));
    QTest::mouseMove(ruler, RulerSheetFixture::overPage(ruler, 180));
    QTest::mouseRelease(ruler, Qt::LeftButton, Qt::NoModifier, RulerSheetFixture::overPage(ruler, 216));
    ASSERT_EQ(f.printed(HeadersString).size(), 1u);
    EXPECT_NEAR(f.printed(HeadersString)[0], 216, 2 * tolerance);
    editor->undo();
    ASSERT_EQ(f.printed(HeadersString).size(), 1u);
    EXPECT_NEAR(f.printed(HeadersString)[0], 144, tolerance);
    editor->undo();
    EXPECT_TRUE(f.stored(HeadersString).empty());
    EXPECT_EQ(f.options()->objectForKey(HeadersString).as<AttributedString>()->string(),
        QStringLiteral("?pn?\tend"));
}

TEST(PrintOptionsHeaderRuler, AnEditorOfANewWidthShowsTheStopsAgainScaledToIt)
{
    RulerSheetFixture f(2);
    QTextEdit* editor = f.sheet.headerEditor();
    // A centre stop in the middle of the width it was stored against.
    Ref<ParagraphStyle> paragraph = ParagraphStyle::create();
    Ref<Array> stops = Array::create();
    stops->addObject(TextTab::create(TextTabType::Center, 150));
    paragraph->setTabStops(stops);
    f.options()->setObject(Value(AttributedString::create(QStringLiteral("a\tmiddle"),
                               Dictionary::create({{ParagraphStyleAttributeName, Value(paragraph)}}))),
        HeadersString);
    f.options()->setObject(Value(300.0), PaperWidth);
    f.manager.initPanelWithOptions(nullptr);
    TextRulerView* ruler = f.sheet.headerRuler();
    const double pageWidth = f.manager.pageSize().width();
    auto expectCentred = [&](const char* when) {
        const double width = editor->viewport()->width();
        ASSERT_EQ(ruler->shownTabs().size(), 1) << when;
        EXPECT_NEAR(ruler->shownTabs()[0].position, width / 2, 0.01) << when;
        // The ruler tells the middle of the page.
        EXPECT_NEAR(ruler->shownTabs()[0].position / ruler->scale(), pageWidth / 2, 0.01) << when;
    };
    expectCentred("as filled");
    QTextCursor cursor(editor->document());
    cursor.setPosition(3);
    editor->setTextCursor(cursor);
    const int widthBefore = editor->viewport()->width();
    f.sheet.resize(1300, 700);
    QApplication::processEvents();
    ASSERT_NE(editor->viewport()->width(), widthBefore);
    expectCentred("widened");
    EXPECT_EQ(editor->textCursor().position(), 3);
    // Showing again is no edit: nothing is stored and OK stays off.
    EXPECT_DOUBLE_EQ(f.options()->doubleForKey(PaperWidth), 300.0);
    EXPECT_FALSE(f.sheet.okButton()->isEnabled());
}

TEST(PrintOptionsHeaderRuler, TheFootersStopsAreMovedAndRemovedOnItsOwnRuler)
{
    RulerSheetFixture f(1);
    f.manager.initPanelWithOptions(nullptr);
    QTextEdit* editor = f.sheet.footerEditor();
    TextRulerView* ruler = f.sheet.footerRuler();
    ASSERT_TRUE(ruler && ruler->client() == editor);
    EXPECT_EQ(ruler->unitCode(), 1);
    EXPECT_EQ(f.sheet.headerRuler()->unitCode(), 1);
    editor->selectAll();
    // The template's centre and right stops, as the editor shows them.
    const QList<QTextOption::Tab> shown = ruler->shownTabs();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].type, QTextOption::CenterTab);
    EXPECT_EQ(shown[1].type, QTextOption::RightTab);
    const std::vector<double> printedBefore = f.printed(FootersString);
    ASSERT_EQ(printedBefore.size(), 2u);
    const std::vector<double> headerBefore = f.stored(HeadersString);

    // The centre stop dragged off the ruler: only the right one is left, where it printed.
    const QPoint centre(int(std::lround(ruler->xForTextPosition(shown[0].position))), 3);
    QTest::mousePress(ruler, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseMove(ruler, centre + QPoint(0, 30));
    QTest::mouseRelease(ruler, Qt::LeftButton, Qt::NoModifier, centre + QPoint(0, 40));
    const std::vector<double> printedAfter = f.printed(FootersString);
    ASSERT_EQ(printedAfter.size(), 1u);
    EXPECT_NEAR(printedAfter[0], printedBefore[1], 0.5 / ruler->scale() + 0.01);
    EXPECT_EQ(ruler->shownTabs().size(), 1);
    // The header keeps its own stops.
    EXPECT_EQ(f.stored(HeadersString).size(), headerBefore.size());

    // The right stop moved to 5 cm from the page's left edge.
    const QPoint right(int(std::lround(ruler->xForTextPosition(ruler->shownTabs()[0].position))), 3);
    QTest::mousePress(ruler, Qt::LeftButton, Qt::NoModifier, right);
    QTest::mouseMove(ruler, RulerSheetFixture::overPage(ruler, 5 * 72 / 2.54));
    QTest::mouseRelease(
        ruler, Qt::LeftButton, Qt::NoModifier, RulerSheetFixture::overPage(ruler, 5 * 72 / 2.54));
    ASSERT_EQ(f.printed(FootersString).size(), 1u);
    EXPECT_NEAR(f.printed(FootersString)[0], 5 * 72 / 2.54, 1.0 / ruler->scale() + 0.01);
    editor->undo();
    editor->undo();
    ASSERT_EQ(f.printed(FootersString).size(), 2u);
    EXPECT_NEAR(f.printed(FootersString)[0], printedBefore[0], 0.01);
}

TEST(PrintOptionsHeaderRuler, UndoDoesNotTakeOutTheTextTheSheetShowed)
{
    RulerSheetFixture f(0);
    f.manager.initPanelWithOptions(nullptr);
    for (QTextEdit* editor : {f.sheet.headerEditor(), f.sheet.footerEditor()}) {
        const QString key = editor == f.sheet.headerEditor() ? HeadersString : FootersString;
        const QString shown = editor->toPlainText();
        ASSERT_FALSE(shown.isEmpty());
        // As opened, and again after the sheet was widened (which shows the text anew).
        for (const int width : {0, 1300}) {
            if (width) {
                f.sheet.resize(width, 700);
                QApplication::processEvents();
            }
            EXPECT_FALSE(editor->document()->isUndoAvailable()) << key.toStdString() << width;
            editor->undo();
            EXPECT_EQ(editor->toPlainText(), shown) << key.toStdString() << width;
            EXPECT_FALSE(f.sheet.okButton()->isEnabled());
        }
    }
    // A user's edit after that is still undone, back to what was shown.
    QTextEdit* header = f.sheet.headerEditor();
    const QString before = header->toPlainText();
    header->moveCursor(QTextCursor::End);
    QTest::keyClicks(header, QStringLiteral("x"));
    ASSERT_EQ(header->toPlainText(), before + QStringLiteral("x"));
    header->undo();
    EXPECT_EQ(header->toPlainText(), before);
    EXPECT_EQ(f.options()->objectForKey(HeadersString).as<AttributedString>()->string(), before);
}

} // namespace
} // namespace ziv::test
