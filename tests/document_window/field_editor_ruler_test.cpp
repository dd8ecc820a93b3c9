// The window's ruler over the field editor: while a field is edited the ruler shows its
// paragraph's stops where the text stops, a click sets one that the item keeps when the field
// is left, and the editor's undo takes it back; between edits the ruler shows ticks alone.
#include "window_test_support.h"

#include "document_window/RulerView.h"
#include "model/ModelKeys.h"
#include "platform/text/ParagraphStyle.h"
#include "views/editor/YX_textView.h"
#include "views/text/TextSystem.h"

#include <QTextBlock>

namespace ziv::test {
namespace {

QPoint fieldCentreOnPane(DocumentWindow& window, ControllerItem* item)
{
    YX_baseView* pane = window.viewController().focusedBaseView();
    const QRectF rect = window.documentController().cursoredFieldRectForItem(item);
    const QRectF visible = pane->visibleRect();
    const double scale = visible.width() > 0 ? pane->width() / visible.width() : 1.0;
    return QPointF((rect.center().x() - visible.x()) * scale, (rect.center().y() - visible.y()) * scale)
        .toPoint();
}

std::vector<double> editorStops(YX_textView* editor)
{
    std::vector<double> stops;
    for (const QTextOption::Tab& tab : editor->document()->firstBlock().blockFormat().tabPositions())
        stops.push_back(tab.position);
    return stops;
}

TEST(FieldEditorRuler, TheRulerSetsTheEditedFieldsStopsWhichTheItemKeeps)
{
    OpenWindow open(QString {});
    DocumentWindow& window = showActive(open);
    if (!window.attributes()->boolForKey(QStringLiteral("editor.show_ruler")))
        ASSERT_TRUE(window.performAction(QStringLiteral("toggleRulerView:")));
    RulerView* ruler = window.rulerView();
    ASSERT_TRUE(ruler && ruler->isVisible());
    YX_textView* editor = window.fieldEditor();
    ASSERT_EQ(ruler->client(), editor);

    auto* first = firstItem(window);
    window.documentController().setCursoredField(FieldText);
    YX_baseView* pane = window.viewController().focusedBaseView();
    QTest::mouseClick(pane, Qt::LeftButton, {}, fieldCentreOnPane(window, first));
    QApplication::processEvents();
    ASSERT_EQ(editor->editingItem(), first);
    QTest::keyClicks(editor, QStringLiteral("left"));
    editor->textCursor().insertText(QStringLiteral("\tright"));
    QApplication::processEvents();

    // A click at 60 pt on the ruler: the text after the tab begins under the mark the ruler
    // draws, 60 pt into the field, where the outline's cell draws it once the field is left.
    const QPoint at(int(std::lround(ruler->xForTextPosition(60))), 3);
    QTest::mouseClick(ruler, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(editorStops(editor).size(), 1u);
    EXPECT_NEAR(ruler->xForTabPosition(editorStops(editor)[0]), at.x(), 0.5);
    QTextCursor afterTab(editor->document());
    afterTab.setPosition(5);
    QPoint caret
        = ruler->mapFromGlobal(editor->viewport()->mapToGlobal(editor->cursorRect(afterTab).topLeft()));
    EXPECT_NEAR(caret.x(), ruler->xForTextPosition(60), 1.5);
    editor->undo();
    EXPECT_TRUE(editorStops(editor).empty());
    // The first line's indent, dragged along the upper half of the markers' strip, moves the
    // text's start under the marker.
    const int upperHalf = ruler->height() - TextRulerView::MarkerStripHeight + 1;
    const QPoint indentFrom(int(std::lround(ruler->xForTextPosition(0))), upperHalf);
    const QPoint indentTo(int(std::lround(ruler->xForTextPosition(30))), upperHalf);
    QTest::mousePress(ruler, Qt::LeftButton, Qt::NoModifier, indentFrom);
    QTest::mouseMove(ruler, indentTo);
    QTest::mouseRelease(ruler, Qt::LeftButton, Qt::NoModifier, indentTo);
    EXPECT_DOUBLE_EQ(ruler->shownFirstLineIndent(), 30);
    const QPoint lineStart = ruler->mapFromGlobal(
        editor->viewport()->mapToGlobal(editor->cursorRect(QTextCursor(editor->document())).topLeft()));
    EXPECT_NEAR(lineStart.x(), ruler->xForTextPosition(30), 1.5);
    editor->undo();
    EXPECT_DOUBLE_EQ(ruler->shownFirstLineIndent(), 0);

    QTest::mouseClick(ruler, Qt::LeftButton, Qt::NoModifier, at);
    editor->forceStoreCurrentEditingTextToItemWithUndo(true);
    const Ref<AttributedString> stored
        = first->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->string(), QStringLiteral("left\tright"));
    const Ref<ParagraphStyle> style
        = stored->attributeAtIndex(ParagraphStyleAttributeName, 0).as<ParagraphStyle>();
    ASSERT_TRUE(style && style->tabStops());
    ASSERT_EQ(style->tabStops()->count(), 1);
    EXPECT_DOUBLE_EQ(style->tabStops()->objectAtIndex(0).as<TextTab>()->location(), 60);
    TextSystem cell;
    cell.setString(*stored);
    cell.setContainerWidth(400);
    EXPECT_NEAR(cell.caretRectAtIndex(5).x(), 60, 0.5);

    // Edited again, the field shows the stop where it was stored, and a store without a change
    // of the paragraph keeps the stored stop as it is.
    editor->setEditingItem(nullptr);
    QApplication::processEvents();
    QTest::mouseClick(pane, Qt::LeftButton, {}, fieldCentreOnPane(window, first));
    QApplication::processEvents();
    ASSERT_EQ(editor->editingItem(), first);
    ASSERT_EQ(editorStops(editor).size(), 1u);
    EXPECT_NEAR(ruler->xForTabPosition(editorStops(editor)[0]), ruler->xForTextPosition(60), 0.5);
    QTextCursor afterTabAgain(editor->document());
    afterTabAgain.setPosition(5);
    caret = ruler->mapFromGlobal(
        editor->viewport()->mapToGlobal(editor->cursorRect(afterTabAgain).topLeft()));
    EXPECT_NEAR(caret.x(), ruler->xForTextPosition(60), 1.5);
    editor->textCursor().insertText(QStringLiteral("!"));
    editor->forceStoreCurrentEditingTextToItemWithUndo(true);
    const Ref<AttributedString> again
        = first->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
    ASSERT_TRUE(again);
    EXPECT_NE(again->string(), stored->string());
    const Ref<ParagraphStyle> kept = again->attributeAtIndex(ParagraphStyleAttributeName, 0).as<ParagraphStyle>();
    ASSERT_TRUE(kept && kept->tabStops() && kept->tabStops()->count() == 1);
    EXPECT_EQ(kept->tabStops()->objectAtIndex(0).as<TextTab>()->location(), 60);

    // Between edits a click on the ruler sets nothing anywhere.
    editor->setEditingItem(nullptr);
    QApplication::processEvents();
    ASSERT_FALSE(editor->isVisible());
    QTest::mouseClick(ruler, Qt::LeftButton, Qt::NoModifier, QPoint(at.x() + 40, 3));
    EXPECT_TRUE(editorStops(editor).empty());
}

} // namespace
} // namespace ziv::test
