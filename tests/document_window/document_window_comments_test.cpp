// The comment pane as a user works it: opened from the View menu, following the cursor, a click
// in it starting the edit of the comment, typing, going back to the text with the menu, a double
// click on its divider closing it, and comments moved inline and back.
#include "window_test_support.h"

#include "model/ModelKeys.h"
#include "views/editor/QUR_noteScrollView.h"
#include "views/editor/YX_noteView.h"
#include "views/editor/YX_textView.h"

#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWheelEvent>

namespace ziv::test {
namespace {

QString commentOf(OutlineItem* item)
{
    const Ref<AttributedString> text
        = item->objectForKeyDirectly(KeyValue, FieldComment).as<AttributedString>();
    return text ? text->string() : QString();
}

// Chooses a menu command as a user does: its menu validated, the item enabled, then triggered.
void choose(DocumentWindow& window, const char* menu, const char* action, const QString& title = {})
{
    QMenu* items = window.menuNamed(QString::fromLatin1(menu));
    ASSERT_NE(items, nullptr);
    window.validateMenu(items);
    QAction* item = window.menuItemWithAction(QString::fromLatin1(action));
    ASSERT_NE(item, nullptr) << action;
    ASSERT_TRUE(item->isEnabled()) << action;
    if (!title.isEmpty()) {
        EXPECT_EQ(item->text(), title) << action;
    }
    item->trigger();
    QApplication::processEvents();
}

TEST(DocumentWindowComments, ThePaneOpensFromTheMenuAndAClickInItTypesTheComment)
{
    OpenWindow open(QString {});
    DocumentWindow& window = showActive(open);
    auto* first = firstItem(window);
    ASSERT_NE(first, nullptr);
    // Written once the field editor a new document opens on its first item has left it.
    window.documentController().changeActiveTextTo(nullptr);
    first->setObject(AttributedString::create(QStringLiteral("Groceries")), KeyValue, FieldText);
    window.documentController().changeActiveTextTo(first, FieldText, false);
    QApplication::processEvents();
    YX_textView* editor = window.fieldEditor();
    ASSERT_EQ(editor->editingItem(), first);
    // A new document opens with the pane open (the preferences' default), at its first size.
    ASSERT_TRUE(window.isCommentPaneOpened());
    EXPECT_EQ(window.documentView()->sizes().value(1), 150);
    // Closing and opening the pane is the window's own switch: no undo step, no unsaved change.
    window.undoManager()->removeAllActions();
    window.outlinerDocument().updateChangeCount(DocumentChange::Cleared);
    choose(window, "View", "toggleNoteStatus:", QStringLiteral("Close"));
    ASSERT_FALSE(window.isCommentPaneOpened());
    EXPECT_FALSE(window.outlinerDocument().isDocumentEdited());
    EXPECT_FALSE(window.undoManager()->canUndo());
    EXPECT_EQ(editor->editingItem(), first);

    // View > Open: the pane opens below the editor at the size it had; the text stays edited.
    choose(window, "View", "toggleNoteStatus:", QStringLiteral("Open"));
    ASSERT_TRUE(window.isCommentPaneOpened());
    EXPECT_TRUE(window.notePane()->isVisible());
    EXPECT_EQ(window.documentView()->sizes().value(1), 150);
    EXPECT_FALSE(window.attributes()->boolForKey(QStringLiteral("comment.closed_by_default")));
    EXPECT_EQ(editor->editingItem(), first);
    EXPECT_EQ(window.documentController().cursoredField(), FieldText);

    // The pane follows the cursor once the deferred refresh ran.
    window.commentPane().refreshNow();
    YX_noteView* note = window.commentView();
    EXPECT_EQ(note->clientItem(), first);

    // A click in the pane puts the field editor there, on the comment; keys type into it.
    QTest::mouseClick(note->viewport(), Qt::LeftButton, {}, QPoint(12, 8));
    QApplication::processEvents();
    ASSERT_EQ(editor->editingItem(), first);
    EXPECT_EQ(window.documentController().cursoredField(), FieldComment);
    EXPECT_TRUE(editor->isEditingInNotePane());
    EXPECT_EQ(window.notePane()->widget(), editor);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("milk, bread"));
    QApplication::processEvents();
    EXPECT_TRUE(window.documentController().shouldDrawIndicatorForCommentForItem(first));
    if (const QByteArray dir = qgetenv("ZIV_TEST_GRAB_DIR"); !dir.isEmpty())
        open.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/comment_pane.png"));

    // View > Edit Text: back in the item's text; the comment is stored and shown in the pane.
    choose(window, "View", "toggleEditTextOrNote:", QStringLiteral("Edit Text"));
    EXPECT_EQ(window.documentController().cursoredField(), FieldText);
    EXPECT_EQ(editor->editingItem(), first);
    EXPECT_FALSE(editor->isEditingInNotePane());
    EXPECT_EQ(commentOf(first), QStringLiteral("milk, bread"));
    EXPECT_EQ(window.notePane()->widget(), note);
    EXPECT_EQ(note->toPlainText(), QStringLiteral("milk, bread"));
    // The pane was open before the move into the comment: it stays open.
    EXPECT_TRUE(window.isCommentPaneOpened());
    if (const QByteArray dir = qgetenv("ZIV_TEST_GRAB_DIR"); !dir.isEmpty())
        open.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/comment_shown.png"));

    // The comment is written with the document and read back.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/comment.ziv2");
    DocumentError error;
    ASSERT_TRUE(window.outlinerDocument().saveToURL(
        QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error));
    OutlinerDocument reread;
    reread.setCopiedDefaults(Dictionary::create());
    ASSERT_TRUE(reread.readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, &error));
    EXPECT_EQ(commentOf(reread.document().outline().topItem()->child()), QStringLiteral("milk, bread"));
    EXPECT_TRUE(reread.document().attributes()->boolForKey(QStringLiteral("comment.open_pane")));

    // A double click on the pane's divider closes it through the comment toggle, and the next
    // opening gives it back the size it had.
    window.documentView()->setSizes(
        {window.documentView()->height() - 200, 200 - window.documentView()->handleWidth()});
    const int height = window.documentView()->sizes().value(1);
    QWidget* divider = window.documentView()->handle(1);
    ASSERT_NE(divider, nullptr);
    QTest::mouseDClick(divider, Qt::LeftButton, {}, divider->rect().center());
    QApplication::processEvents();
    EXPECT_FALSE(window.isCommentPaneOpened());
    choose(window, "View", "toggleNoteStatus:", QStringLiteral("Open"));
    EXPECT_EQ(window.documentView()->sizes().value(1), height);

    // While the window grows or shrinks the pane keeps its thickness; the editor takes the rest.
    window.resize(window.width(), window.height() + 120);
    QApplication::processEvents();
    EXPECT_EQ(window.documentView()->sizes().value(1), height);
    window.resize(window.width(), window.height() - 200);
    QApplication::processEvents();
    EXPECT_EQ(window.documentView()->sizes().value(1), height);

    // A long comment makes the pane scroll: the note view is as tall as its text.
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    first->setObject(AttributedString::create(lines.join(QLatin1Char('\n'))), KeyValue, FieldComment);
    window.documentController().setNoteEditorTextWithItem(first);
    QApplication::processEvents();
    EXPECT_GT(note->height(), window.notePane()->viewport()->height());
    EXPECT_GT(window.notePane()->verticalScrollBar()->maximum(), 0);

    // Back on an item whose comment stood scrolled, the pane shows the same lines again.
    const int width = window.notePane()->viewport()->width();
    Ref<Dictionary> rects = Dictionary::create();
    rects->setObject(Value::rect(QRectF(0, 60, width, note->height())), QStringLiteral("0"));
    first->setObjectDirectly(rects, QStringLiteral("visible rects"), FieldComment);
    window.documentController().resetNoteEditorText();
    window.commentPane().refreshNow();
    QApplication::processEvents();
    EXPECT_EQ(note->clientItem(), first);
    EXPECT_EQ(window.notePane()->verticalScrollBar()->value(), 60);
    EXPECT_EQ(note->y(), -60);
    // The wheel over the comment scrolls the pane.
    const QPoint at = note->viewport()->rect().center();
    QWheelEvent wheel(at, note->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(note->viewport(), &wheel);
    QApplication::processEvents();
    EXPECT_GT(window.notePane()->verticalScrollBar()->value(), 60);

    // The pane's own close button closes it.
    auto* pane = dynamic_cast<QUR_noteScrollView*>(window.notePane());
    ASSERT_NE(pane, nullptr);
    QTest::mouseClick(pane->closeButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(window.isCommentPaneOpened());
}

TEST(DocumentWindowComments, ADoubleClickOnTheSidePanesDividerClosesItThroughItsToggle)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 3));
    open.show();
    DocumentWindow& window = *open.window;
    window.performAction(QStringLiteral("toggleSidePaneStatus:"));
    QApplication::processEvents();
    ASSERT_TRUE(window.sidePane()->isVisible());
    QSplitter* split = window.windowSplitView();
    QWidget* divider = split->handle(split->indexOf(window.sidePane()) + 1);
    ASSERT_NE(divider, nullptr);
    QTest::mouseDClick(divider, Qt::LeftButton, {}, divider->rect().center());
    QApplication::processEvents();
    EXPECT_FALSE(window.sidePane()->isVisible());
    EXPECT_FALSE(window.attributes()->boolForKey(QStringLiteral("window.show_side_pane")));
}

TEST(DocumentWindowComments, InlineCommentsTakeThePaneOutAndUndoPutsItBack)
{
    OpenWindow open(QString {});
    open.window->outlinerDocument().document().setAttribute(Value(true), QStringLiteral("comment.open_pane"));
    DocumentWindow& window = showActive(open);
    auto* first = firstItem(window);
    first->setObject(AttributedString::create(QStringLiteral("see the plan")), KeyValue, FieldComment);
    window.documentController().changeActiveTextTo(first, FieldText, false);
    QApplication::processEvents();
    ASSERT_TRUE(window.isCommentPaneOpened());
    OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(first);
    ASSERT_NE(cell, nullptr);
    const double rowHeight = cell->itemFrame().height();

    choose(window, "View", "toggleNoteDisplayMode:", QStringLiteral("Display Inline"));
    EXPECT_EQ(window.attributes()->integerForKey(QStringLiteral("comment.display_mode")), 1);
    EXPECT_FALSE(window.notePane()->isVisible());
    EXPECT_FALSE(window.isCommentPaneOpened());

    // Inline, the View menu's toggle shows the cursor item's comment under its text.
    choose(window, "View", "toggleNoteStatus:", QStringLiteral("Open"));
    EXPECT_TRUE(first->boolForKey(QStringLiteral("show"), FieldComment));
    EXPECT_GT(cell->itemFrame().height(), rowHeight);
    EXPECT_GT(cell->commentFrame().height(), 0.0);
    choose(window, "View", "toggleNoteStatus:", QStringLiteral("Close"));
    EXPECT_FALSE(first->boolForKey(QStringLiteral("show"), FieldComment));
    EXPECT_NEAR(cell->itemFrame().height(), rowHeight, 0.5);

    // Undo: the comment shown again, then the comments back in the pane.
    ASSERT_TRUE(window.performAction(QStringLiteral("undo:")));
    EXPECT_TRUE(first->boolForKey(QStringLiteral("show"), FieldComment));
    ASSERT_TRUE(window.performAction(QStringLiteral("undo:")));
    EXPECT_FALSE(first->boolForKey(QStringLiteral("show"), FieldComment));
    ASSERT_TRUE(window.performAction(QStringLiteral("undo:")));
    QApplication::processEvents();
    EXPECT_EQ(window.attributes()->integerForKey(QStringLiteral("comment.display_mode")), 0);
    EXPECT_TRUE(window.notePane()->isVisible());
    EXPECT_TRUE(window.isCommentPaneOpened());
}

TEST(DocumentWindowComments, TheOrientationPutsThePaneBesideTheEditorAndTheSpeakersNoteOpens)
{
    OpenWindow open(QString {});
    open.window->outlinerDocument().document().setAttribute(Value(true), QStringLiteral("comment.open_pane"));
    DocumentWindow& window = showActive(open);
    ASSERT_TRUE(window.isCommentPaneOpened());
    auto* top = firstItem(window);
    window.documentController().changeActiveTextTo(top, FieldText, false);
    window.undoManager()->removeAllActions();
    window.outlinerDocument().updateChangeCount(DocumentChange::Cleared);
    choose(window, "View", "toggleNoteEditorOrientation:", QStringLiteral("Vertical"));
    // The window's own switch: no undo step, no unsaved change, and the edit goes on.
    EXPECT_FALSE(window.undoManager()->canUndo());
    EXPECT_FALSE(window.outlinerDocument().isDocumentEdited());
    EXPECT_EQ(window.fieldEditor()->editingItem(), top);
    EXPECT_EQ(window.documentView()->orientation(), Qt::Horizontal);
    // The pane's orientation button offers the other orientation.
    auto* pane = dynamic_cast<QUR_noteScrollView*>(window.notePane());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->orientationImageName(), QStringLiteral("split_hori"));
    EXPECT_TRUE(window.isCommentPaneOpened());
    EXPECT_EQ(window.notePane()->width(), 150);
    EXPECT_GT(window.notePane()->height(), window.notePane()->width());

    auto* first = firstItem(window);
    window.documentController().changeActiveTextTo(first, FieldText, false);
    choose(window, "View", "toggleShowSpeakersNote:");
    QWidget* notes = window.commentPane().speakersNoteWindow();
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->isVisible());
    EXPECT_EQ(notes->size(), QSize(480, 360));
    QTextEdit* text = window.commentPane().speakersNoteTextView();
    EXPECT_FALSE(text->isReadOnly());
    QTest::keyClicks(text, QStringLiteral("speak slowly"));
    choose(window, "View", "toggleShowSpeakersNote:");
    EXPECT_FALSE(notes->isVisible());
    const Ref<AttributedString> note
        = first->objectForKeyDirectly(KeyValue, FieldSpeakersNote).as<AttributedString>();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->string(), QStringLiteral("speak slowly"));
}

TEST(DocumentWindowComments, TheSpeakersNoteWindowComesBackWhereItWasSaved)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 3,
        Dictionary::create({{QStringLiteral("speakers_note.is_visible"), Value(true)},
            {QStringLiteral("speakers_note.frame"), Value::rect(QRectF(40, 60, 300, 200))}})));
    open.show();
    DocumentWindow& window = *open.window;
    QWidget* notes = window.commentPane().speakersNoteWindow();
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->isVisible());
    EXPECT_EQ(notes->size(), QSize(300, 200));
    // Saving writes its state back.
    window.outlinerDocument().documentAttributes().dictionaryFromDocument();
    EXPECT_TRUE(window.attributes()->boolForKey(QStringLiteral("speakers_note.is_visible")));
    EXPECT_EQ(window.attributes()->objectForKey(QStringLiteral("speakers_note.frame")).toRect().size(),
        QSizeF(300, 200));
}

} // namespace
} // namespace ziv::test
