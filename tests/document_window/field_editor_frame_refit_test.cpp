// A field editor that grows while typing: the rows below it move once, after the event that
// grew it, and the editor does not draw until they have.
#include "window_test_support.h"

#include "model/ModelKeys.h"
#include "views/editor/YX_textView.h"
#include "views/outline/OutlineViewItemCell.h"

#include <QTemporaryDir>

namespace ziv::test {
namespace {

TEST(FieldEditorFrameRefit, TheRowsBelowMoveOnceTheGrowingEditHasSettled)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 3));
    ASSERT_TRUE(open.opened);
    DocumentWindow& window = showActive(open);
    ControllerDocument& controller = window.documentController();
    ControllerItem* first = firstItem(window);
    auto* second = static_cast<ControllerItem*>(first->lower());
    ASSERT_NE(second, nullptr);
    controller.setCursoredField(FieldText);
    controller.setEditing(true, first->pointerDictionary());
    QApplication::processEvents();
    YX_textView* editor = window.fieldEditor();
    ASSERT_EQ(editor->editingItem(), first);
    const double secondTop = OutlineViewItemCell::cellOf(second)->itemFrame().top();
    const double editorHeight = editor->frame().height();

    // Enough text to wrap onto further lines grows the editor in this one event.
    QTest::keyClicks(editor, QString(QStringLiteral("wrapping words ")).repeated(30));
    ASSERT_GT(editor->frame().height(), editorHeight + 5);
    EXPECT_TRUE(window.needUpdateTextViewFrame());
    EXPECT_TRUE(editor->isDrawingDisabled());
    EXPECT_DOUBLE_EQ(OutlineViewItemCell::cellOf(second)->itemFrame().top(), secondTop);

    QApplication::processEvents();
    EXPECT_FALSE(window.needUpdateTextViewFrame());
    EXPECT_FALSE(editor->isDrawingDisabled());
    EXPECT_GT(OutlineViewItemCell::cellOf(second)->itemFrame().top(), secondTop + 5);
    EXPECT_EQ(editor->editingItem(), first);
}

} // namespace
} // namespace ziv::test
