// The column header's gestures in a document window: a title typed for a column just added, a
// column dragged by its title and a boundary dragged are kept, undone and saved with the document.
#include "window_test_support.h"

#include "model/Columns.h"
#include "platform/services/UndoManager.h"
#include "views/outlineview/QUR_columnHeaderView.h"
#include "views/outlineview/OutlineViewColumns.h"
#include "views/outlineview/QUR_columnView.h"

#include <QLineEdit>

namespace ziv::test {
namespace {

QString titleOf(DocumentWindow& window, const QString& identifier)
{
    Ref<Dictionary> column
        = window.outlinerDocument().document().columns().columnsDictionary()->dictionaryForKey(identifier);
    if (!column)
        return {};
    const Value title = column->objectForKey(ColumnKeyTitle);
    if (Ref<AttributedString> text = title.as<AttributedString>())
        return text->string();
    return title.toString();
}

QStringList shownColumns(DocumentWindow& window)
{
    return window.outlinerDocument().document().columns().visibleColumnsIdentifiers();
}

double widthOf(DocumentWindow& window, const QString& identifier)
{
    return window.viewController().columnManager()->rectForIdentifier(identifier).width();
}

// A press, a move in steps and a release in the header, as a drag by the mouse.
void dragInHeader(QWidget* header, double fromX, double toX)
{
    const int y = header->height() / 2;
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(int(fromX), y));
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(header, QPoint(int(fromX + (toX - fromX) * step / 4), y));
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(int(toX), y));
    QApplication::processEvents();
}

QUR_columnHeaderView* headerOf(DocumentWindow& window)
{
    YX_baseView* pane = window.viewController().focusedBaseView();
    QUR_columnView* holder = pane ? window.viewController().paneOf(pane) : nullptr;
    return holder ? holder->columnHeaderView() : nullptr;
}

TEST(ColumnTitleEditing, ATitleTypedForANewColumnIsKeptUndoneAndSaved)
{
    QTemporaryDir dir;
    // The header shows for two or more columns, as in a new document.
    OpenWindow open(writePackage(
        dir.path(), 3, Dictionary::create({{QStringLiteral("document.column_display_mode"), Value(-1)}})));
    ASSERT_TRUE(open.opened);
    DocumentWindow& window = showActive(open);
    QAction* add = window.menuItemWithAction(QStringLiteral("addColumn:"), 0);
    ASSERT_TRUE(add);
    {
        UserEventScope event {EventState {}};
        add->trigger();
    }
    QUR_columnHeaderView* header = headerOf(window);
    ASSERT_TRUE(header);
    ASSERT_TRUE(header->editingColumnDict()) << "a new column's title is edited at once";
    const QString identifier = header->editingColumnDict()->stringForKey(ColumnKeyIdentifier);
    const QString given = titleOf(window, identifier);
    QLineEdit* editor = header->titleEditor();
    // The editor takes the keyboard after the interface delay, as the user sees it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }));
    QTest::keyClicks(editor, QStringLiteral("Notes"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(titleOf(window, identifier), QStringLiteral("Notes"));

    window.outlinerDocument().undoManager().undo();
    EXPECT_EQ(titleOf(window, identifier), given);
    window.outlinerDocument().undoManager().redo();
    EXPECT_EQ(titleOf(window, identifier), QStringLiteral("Notes"));


    // The new column dragged by its title onto the front half of the outline column goes before it.
    const QStringList order = shownColumns(window);
    ASSERT_EQ(order.indexOf(identifier), order.indexOf(ColumnOutline) + 1);
    const QRectF outline = window.viewController().columnManager()->rectForIdentifier(ColumnOutline);
    const QRectF notes = window.viewController().columnManager()->rectForIdentifier(identifier);
    dragInHeader(header, notes.center().x(), outline.x() + 10);
    EXPECT_EQ(shownColumns(window).indexOf(identifier), order.indexOf(ColumnOutline));
    window.outlinerDocument().undoManager().undo();
    EXPECT_EQ(shownColumns(window), order);

    // The boundary between the outline column and the new one dragged left widens the new one.
    const double outlineWidth = widthOf(window, ColumnOutline);
    const double notesWidth = widthOf(window, identifier);
    dragInHeader(header, notes.x(), notes.x() - 40);
    EXPECT_EQ(widthOf(window, ColumnOutline), outlineWidth - 40);
    EXPECT_EQ(widthOf(window, identifier), notesWidth + 40);
    window.outlinerDocument().undoManager().undo();
    EXPECT_EQ(widthOf(window, ColumnOutline), outlineWidth);
    window.outlinerDocument().undoManager().redo();

    ASSERT_TRUE(window.performAction(QStringLiteral("saveDocument:")));
    OpenWindow again(window.outlinerDocument().fileName());
    ASSERT_TRUE(again.opened);
    again.show();
    EXPECT_EQ(titleOf(*again.window, identifier), QStringLiteral("Notes"));
    EXPECT_EQ(shownColumns(*again.window), order);
    EXPECT_EQ(widthOf(*again.window, identifier), notesWidth + 40);
}

// A title edited by a double-click on the column's header: the typed title is kept by Return and
// undone as one change; Escape leaves the title as it was and ends the editing.
TEST(ColumnTitleEditing, ADoubleClickedTitleIsKeptByReturnAndLeftAsItWasByEscape)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(
        dir.path(), 3, Dictionary::create({{QStringLiteral("document.column_display_mode"), Value(-1)}})));
    ASSERT_TRUE(open.opened);
    DocumentWindow& window = showActive(open);
    window.documentController().addColumn(0);
    QApplication::processEvents();
    QUR_columnHeaderView* header = headerOf(window);
    ASSERT_TRUE(header);
    header->endEditColumnTitle();
    const QString identifier = window.documentController().customColumnIdentifiers().front();
    const QString given = titleOf(window, identifier);
    const QRectF column = window.viewController().columnManager()->rectForIdentifier(identifier);
    const QPoint onTitle(int(column.center().x() - header->scrollX()), header->height() / 2);
    QLineEdit* editor = header->titleEditor();
    const auto edit = [&](const QString& typed, Qt::Key key) {
        QTest::mouseDClick(header, Qt::LeftButton, {}, onTitle);
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor->isVisible() && editor->hasFocus(); }));
        EXPECT_EQ(editor->text(), titleOf(window, identifier));
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, key);
        QApplication::processEvents();
        EXPECT_FALSE(editor->isVisible());
        EXPECT_FALSE(header->editingColumnDict());
    };

    const QString lastUndo = window.outlinerDocument().undoManager().undoActionName();
    edit(QStringLiteral("Dropped"), Qt::Key_Escape);
    EXPECT_EQ(titleOf(window, identifier), given);
    EXPECT_EQ(window.outlinerDocument().undoManager().undoActionName(), lastUndo) << "nothing to undo";

    edit(QStringLiteral("Amount"), Qt::Key_Return);
    EXPECT_EQ(titleOf(window, identifier), QStringLiteral("Amount"));
    window.outlinerDocument().undoManager().undo();
    EXPECT_EQ(titleOf(window, identifier), given);
    window.outlinerDocument().undoManager().redo();
    EXPECT_EQ(titleOf(window, identifier), QStringLiteral("Amount"));
}

} // namespace
} // namespace ziv::test
