#include "window_test_support.h"

#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "toolbox_widgets/WindowHelpers.h"
#include "views/editor/YX_noteView.h"
#include "views/editor/YX_textView.h"

#include <QFileDialog>
#include <QScrollArea>

#include <QTemporaryDir>

namespace ziv::test {
namespace {

// The typed text of an item, stored as plain or attributed text.
QString typedText(OutlineItem* item)
{
    const Value value = item->objectForKeyDirectly(KeyValue, FieldText);
    if (const Ref<AttributedString> text = value.as<AttributedString>())
        return text->string();
    return value.toString();
}

// The items under the top item in outline order, as "text@level".
QStringList outlineOf(Outline& outline)
{
    QStringList lines;
    std::function<void(OutlineItem*)> walk = [&](OutlineItem* parent) {
        for (OutlineItem* child = parent->child(); child; child = child->lower()) {
            lines.append(QStringLiteral("%1@%2").arg(typedText(child)).arg(child->indentLevel()));
            walk(child);
        }
    };
    walk(outline.topItem());
    return lines;
}

// Where a field of an item lies on the focused pane's widget.
QPoint fieldCenterOnPane(DocumentWindow& window, ControllerItem* item)
{
    YX_baseView* pane = window.viewController().focusedBaseView();
    const QRectF rect = window.documentController().cursoredFieldRectForItem(item);
    const QRectF visible = pane->visibleRect();
    const double scale = visible.width() > 0 ? pane->width() / visible.width() : 1.0;
    return QPointF((rect.center().x() - visible.x()) * scale, (rect.center().y() - visible.y()) * scale).toPoint();
}

// Clicks into the item's text, as a user does, and types `text` at its end; false where the click
// did not start editing the item.
bool clickIntoTextAndTypeAtItsEnd(DocumentWindow& window, ControllerItem* item, const QString& text)
{
    window.documentController().setCursoredField(FieldText);
    QTest::mouseClick(
        window.viewController().focusedBaseView(), Qt::LeftButton, {}, fieldCenterOnPane(window, item));
    QApplication::processEvents();
    if (window.fieldEditor()->editingItem() != item)
        return false;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), text);
    QApplication::processEvents();
    return true;
}

TEST(DocumentWindowTyping, ItemsTypedIntoANewDocumentAreUndoneSavedAndReadBack)
{
    OpenWindow open(QString {});
    DocumentWindow& window = showActive(open);
    Outline& outline = window.outlinerDocument().document().outline();
    auto* first = static_cast<ControllerItem*>(outline.topItem()->child());
    ASSERT_NE(first, nullptr);
    YX_textView* editor = window.fieldEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(window.textview(), editor);

    // A click on the first item's text puts the field editor there, over the focused pane.
    window.documentController().setCursoredField(FieldText);
    YX_baseView* pane = window.viewController().focusedBaseView();
    QTest::mouseClick(pane, Qt::LeftButton, {}, fieldCenterOnPane(window, first));
    QApplication::processEvents();
    ASSERT_EQ(editor->editingItem(), first);
    EXPECT_EQ(editor->parentWidget(), pane);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->hasFocus());

    // Each key reaches the window in its own turn of the event loop, as a user's keys do, so each
    // command is an undo step of its own.
    auto typeText = [](const QString& text) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        QApplication::processEvents();
    };
    auto press = [](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QApplication::processEvents();
    };
    typeText(QStringLiteral("one"));
    press(Qt::Key_Return);
    typeText(QStringLiteral("two"));
    press(Qt::Key_Tab);
    press(Qt::Key_Return);
    typeText(QStringLiteral("three"));
    EXPECT_EQ(QApplication::focusWidget(), editor);
    QApplication::processEvents();
    const QImage typed = open.grab();
    if (const QByteArray dir = qgetenv("ZIV_TEST_GRAB_DIR"); !dir.isEmpty())
        typed.save(QString::fromLocal8Bit(dir) + QStringLiteral("/typed_outline.png"));

    // Leaving the field stores its text.
    ControllerItem* third = editor->editingItem();
    ASSERT_NE(third, nullptr);
    // The editor lays its text out as the cell does: a one-line text does not make it outgrow the row.
    EXPECT_NEAR(editor->frame().height(), window.documentController().cursoredFieldRectForItem(third).height(), 1.0);
    window.documentController().setEditingWoUndo(false, third, true);
    QApplication::processEvents();
    EXPECT_EQ(editor->editingItem(), nullptr);
    EXPECT_EQ(editor->parentWidget(), nullptr);
    const QStringList expected {QStringLiteral("one@1"), QStringLiteral("two@2"), QStringLiteral("three@2")};
    EXPECT_EQ(outlineOf(outline), expected);

    // One undo takes back the last command (the text of the third item), redo brings it back.
    ASSERT_TRUE(window.performAction(QStringLiteral("undo:")));
    EXPECT_EQ(outlineOf(outline), (QStringList {QStringLiteral("one@1"), QStringLiteral("two@2"), QStringLiteral("@2")}));
    ASSERT_TRUE(window.performAction(QStringLiteral("redo:")));
    EXPECT_EQ(outlineOf(outline), expected);

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/typed.ziv2");
    DocumentError error;
    ASSERT_TRUE(window.outlinerDocument().saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error));
    OutlinerDocument reread;
    reread.setCopiedDefaults(Dictionary::create());
    ASSERT_TRUE(reread.readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, &error));
    EXPECT_EQ(outlineOf(reread.document().outline()), expected);
}

// A new document opens ready for typing: the first keystrokes land in its first item (or in
// its top item where the root is shown), with nothing clicked first.
TEST(DocumentWindowTyping, ANewDocumentIsTypedIntoAtOnce)
{
    for (const bool rootShown : {false, true}) {
        SCOPED_TRACE(rootShown);
        OpenWindow open(QString {});
        open.window->outlinerDocument().document().setAttribute(Value(rootShown), QStringLiteral("document.show_root_item"));
        DocumentWindow& window = showActive(open);
        Outline& outline = window.outlinerDocument().document().outline();
        OutlineItem* expected = rootShown ? outline.topItem() : outline.topItem()->child();
        ASSERT_NE(expected, nullptr);
        YX_textView* editor = window.fieldEditor();
        ASSERT_EQ(editor->editingItem(), expected);
        EXPECT_TRUE(editor->hasFocus());
        EXPECT_EQ(window.documentController().cursoredField(), FieldText);
        EXPECT_FALSE(window.outlinerDocument().isDocumentEdited());
        QTest::keyClicks(editor, QStringLiteral("typed"));
        editor->forceStoreCurrentEditingTextToItem();
        EXPECT_EQ(typedText(expected), QStringLiteral("typed"));
    }
}

// A window closed while a field is edited: the editor sits on a pane that goes with the window,
// and must neither go with it nor lose what was typed.
TEST(DocumentWindowTyping, AWindowClosedWhileEditingStoresTheFieldFirst)
{
    auto open = std::make_unique<OpenWindow>(QString {});
    open->show();
    DocumentWindow& window = *open->window;
    activate(window);
    auto* first = firstItem(window);
    window.documentController().changeActiveTextTo(first, FieldText, false);
    QApplication::processEvents();
    YX_textView* editor = window.fieldEditor();
    ASSERT_EQ(editor->editingItem(), first);
    QTest::keyClicks(editor, QStringLiteral("kept"));

    // A save while editing takes the text being typed.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/editing.ziv2");
    DocumentError error;
    ASSERT_TRUE(window.outlinerDocument().saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error));
    EXPECT_EQ(typedText(first), QStringLiteral("kept"));

    QPointer<YX_textView> watched(editor);
    open.reset();
    EXPECT_TRUE(watched.isNull());
    OutlinerDocument reread;
    reread.setCopiedDefaults(Dictionary::create());
    ASSERT_TRUE(reread.readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, &error));
    EXPECT_EQ(outlineOf(reread.document().outline()), QStringList {QStringLiteral("kept@1")});
}

// A comment is edited in the comment pane, in place of its comment view, which comes back with
// the typed text once the field is left.
TEST(DocumentWindowTyping, ACommentIsTypedInTheCommentPane)
{
    OpenWindow open(QString {});
    open.window->outlinerDocument().document().setAttribute(Value(true), QStringLiteral("comment.open_pane"));
    DocumentWindow& window = showActive(open);
    ASSERT_TRUE(window.isCommentPaneOpened());
    auto* first = firstItem(window);
    YX_textView* editor = window.fieldEditor();

    window.documentController().changeActiveTextTo(first, FieldComment, true);
    QApplication::processEvents();
    ASSERT_EQ(editor->editingItem(), first);
    EXPECT_TRUE(editor->isEditingInNotePane());
    EXPECT_EQ(window.notePane()->widget(), editor);
    QTest::keyClicks(editor, QStringLiteral("a note"));
    QApplication::processEvents();

    window.documentController().setEditingWoUndo(false, first, true);
    QApplication::processEvents();
    EXPECT_EQ(editor->editingItem(), nullptr);
    EXPECT_EQ(window.notePane()->widget(), window.commentView());
    const Ref<AttributedString> comment = first->attributedStringForIdentifier(FieldComment);
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->string(), QStringLiteral("a note"));
    EXPECT_EQ(window.commentView()->toPlainText(), QStringLiteral("a note"));
}

// Typing into an item is an edit at once, before the field is stored: Save is offered and saves
// what was typed.
TEST(DocumentWindowTyping, TypingIntoAnItemMarksTheDocumentEditedAndSaveStoresIt)
{
    TreeWindow tree({{QStringLiteral("alpha"), 1}});
    ASSERT_FALSE(tree.path.isEmpty());
    ASSERT_TRUE(tree.open.opened);
    DocumentWindow& window = showActive(tree.open);
    ControllerItem* item = itemNamed(window, QStringLiteral("alpha"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(clickIntoTextAndTypeAtItsEnd(window, item, QStringLiteral("zz")));
    EXPECT_TRUE(window.outlinerDocument().isDocumentEdited());
    ASSERT_TRUE(window.performAction(QStringLiteral("saveDocument:")));
    QTRY_VERIFY_WITH_TIMEOUT(!window.outlinerDocument().isDocumentEdited(), 30000);
    OpenWindow again(tree.path);
    ASSERT_TRUE(again.opened);
    EXPECT_NE(itemNamed(*again.window, QStringLiteral("alphazz")), nullptr);
}

// Typing stays one undo step, given when the field is left, whatever stored the text while it was
// typed: the window's periodic jobs (filters, sorting and the no-children state read it) or a
// save. Undo gives the field back the text it had before the typing, and redo the typed text.
TEST(DocumentWindowTyping, TypingIsUndoneInOneStepWhateverStoredItMeanwhile)
{
    struct Case {
        const char* name;
        bool jobs; // the periodic jobs run after the typing
        bool save; // then the document is saved
        const char* more; // typed after that
    };
    const Case cases[] = {
        {"nothing stored", false, false, ""},
        {"jobs", true, false, ""},
        {"jobs, more typing and jobs again", true, false, "y"},
        {"save", false, true, ""},
        {"save and more typing", false, true, "y"},
        {"jobs, save and more typing", true, true, "y"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TreeWindow tree({{QStringLiteral("alpha"), 1}, {QStringLiteral("beta"), 1}});
        ASSERT_FALSE(tree.path.isEmpty());
        ASSERT_TRUE(tree.open.opened);
        DocumentWindow& window = showActive(tree.open);
        YX_baseView* pane = window.viewController().focusedBaseView();
        ControllerItem* alpha = itemNamed(window, QStringLiteral("alpha"));
        ControllerItem* beta = itemNamed(window, QStringLiteral("beta"));
        ASSERT_TRUE(alpha && beta);
        ASSERT_TRUE(clickIntoTextAndTypeAtItsEnd(window, alpha, QStringLiteral("zz")));
        if (test.jobs) {
            window.processQueuedJobs();
            EXPECT_EQ(typedText(alpha), QStringLiteral("alphazz")) << "the jobs read the stored text";
        }
        if (test.save) {
            ASSERT_TRUE(window.performAction(QStringLiteral("saveDocument:")));
            QTRY_VERIFY_WITH_TIMEOUT(!window.outlinerDocument().isDocumentEdited(), 30000);
        }
        // Still editing, with the caret where it was: more typing joins the same step.
        ASSERT_EQ(window.fieldEditor()->editingItem(), alpha);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(test.more));
        QApplication::processEvents();
        if (test.jobs)
            window.processQueuedJobs();
        const QString typed = QStringLiteral("alphazz") + QString::fromLatin1(test.more);
        EXPECT_EQ(window.fieldEditor()->toPlainText(), typed);

        window.documentController().setCursoredField(FieldText);
        QTest::mouseClick(pane, Qt::LeftButton, {}, fieldCenterOnPane(window, beta));
        QApplication::processEvents();
        ASSERT_EQ(window.fieldEditor()->editingItem(), beta);
        EXPECT_EQ(typedText(alpha), typed);
        // Edited exactly while the content differs from the file: leaving a saved field is no edit.
        const bool savedAsTyped = test.save && !*test.more;
        EXPECT_EQ(window.outlinerDocument().isDocumentEdited(), !savedAsTyped);

        ASSERT_TRUE(window.performAction(QStringLiteral("undo:")));
        QApplication::processEvents();
        EXPECT_EQ(typedText(alpha), QStringLiteral("alpha"));
        EXPECT_TRUE(window.outlinerDocument().isDocumentEdited());
        ASSERT_TRUE(window.performAction(QStringLiteral("redo:")));
        QApplication::processEvents();
        EXPECT_EQ(typedText(alpha), typed);
        EXPECT_EQ(window.outlinerDocument().isDocumentEdited(), !savedAsTyped);
    }
}

// Link Files, chosen from the menu in a field being edited: the links and the line break after
// each are one command, which one undo in the field takes back whole, and one redo brings back.
TEST(DocumentWindowTyping, LinkedFilesAreUndoneInOneStep)
{
    QTemporaryDir files;
    const QString linked = files.filePath(QStringLiteral("linked.txt"));
    QFile file(linked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("text");
    file.close();
    TreeWindow tree({{QStringLiteral("alpha"), 1}, {QStringLiteral("beta"), 1}});
    ASSERT_TRUE(tree.open.opened);
    DocumentWindow& window = showActive(tree.open);
    ControllerItem* alpha = itemNamed(window, QStringLiteral("alpha"));
    ASSERT_TRUE(clickIntoTextAndTypeAtItsEnd(window, alpha, QStringLiteral("zz")));
    YX_textView* editor = window.fieldEditor();
    ASSERT_EQ(editor->toPlainText(), QStringLiteral("alphazz"));

    // The open panel the command runs, answered with the file.
    bool answered = false;
    QTimer::singleShot(0, &window, [&] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(panel, nullptr);
        panel->selectFile(linked);
        QMetaObject::invokeMethod(panel, "accept", Qt::DirectConnection);
        answered = true;
    });
    chooseFromMenu(window, QStringLiteral("linkFiles:"));
    QApplication::processEvents();
    ASSERT_TRUE(answered);
    const QString withLink = editor->toPlainText();
    EXPECT_TRUE(withLink.startsWith(QStringLiteral("alphazz")) && withLink.contains(QStringLiteral("linked.txt"))
        && withLink.endsWith(QLatin1Char('\n')))
        << withLink.toStdString();

    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("alphazz"));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(editor->toPlainText(), withLink);
}

// A save lets the rows on screen go until the next paint, as a resize does: a click on another
// row before that paint still reaches the row and moves the edit there, instead of being taken
// for a click on empty space.
TEST(DocumentWindowTyping, AClickBeforeTheRowsAreDrawnAgainReachesItsRow)
{
    TreeWindow tree({{QStringLiteral("alpha"), 1}, {QStringLiteral("beta"), 1}});
    ASSERT_TRUE(tree.open.opened);
    DocumentWindow& window = showActive(tree.open);
    ControllerItem* alpha = itemNamed(window, QStringLiteral("alpha"));
    ControllerItem* beta = itemNamed(window, QStringLiteral("beta"));
    ASSERT_TRUE(alpha && beta);
    ASSERT_TRUE(clickIntoTextAndTypeAtItsEnd(window, alpha, QStringLiteral("zz")));
    YX_baseView* pane = window.viewController().focusedBaseView();
    window.documentController().flushOnScreenItems();
    ASSERT_TRUE(pane->onScreenItems().empty());

    window.documentController().setCursoredField(FieldText);
    QTest::mouseClick(pane, Qt::LeftButton, {}, fieldCenterOnPane(window, beta));
    EXPECT_EQ(window.fieldEditor()->editingItem(), beta);
    EXPECT_EQ(typedText(alpha), QStringLiteral("alphazz"));
}

// A save while a field is edited, then a key that leaves it and changes the outline in the same
// event (Return adds a row): the new row is an edit, though leaving the saved field is none.
TEST(DocumentWindowTyping, AChangeLeavingASavedFieldMarksTheDocumentEdited)
{
    TreeWindow tree({{QStringLiteral("alpha"), 1}});
    ASSERT_TRUE(tree.open.opened);
    DocumentWindow& window = showActive(tree.open);
    ControllerItem* alpha = itemNamed(window, QStringLiteral("alpha"));
    ASSERT_NE(alpha, nullptr);
    ASSERT_TRUE(clickIntoTextAndTypeAtItsEnd(window, alpha, QStringLiteral("zz")));
    ASSERT_TRUE(window.performAction(QStringLiteral("saveDocument:")));
    QTRY_VERIFY_WITH_TIMEOUT(!window.outlinerDocument().isDocumentEdited(), 30000);
    const int rows = int(window.documentController().outline().count());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(int(window.documentController().outline().count()), rows + 1);
    EXPECT_TRUE(window.outlinerDocument().isDocumentEdited());
}

// Typing into a clone stores every keystroke with an undo step of its own, so that the other
// members show it at once. Text the periodic jobs held meanwhile goes to the next keystroke's
// step only, not to the leaving of the field as well: the first Undo after leaving that changes the
// text (the one before it puts the cursor back) takes back the last keystroke, the next those before.
TEST(DocumentWindowTyping, TypingIntoACloneUndoesItsLastKeystrokeAfterThePeriodicJobs)
{
    TreeWindow tree({{QStringLiteral("alpha"), 1}, {QStringLiteral("beta"), 1}});
    ASSERT_TRUE(tree.open.opened);
    DocumentWindow& window = showActive(tree.open);
    ControllerDocument& controller = window.documentController();
    ControllerItem* alpha = itemNamed(window, QStringLiteral("alpha"));
    ASSERT_NE(alpha, nullptr);
    controller.setCursoredItemPointer(alpha->pointerDictionary(), false);
    controller.cloneSelectedItems();
    controller.hideObjectCursor();
    ASSERT_TRUE(alpha->isClone());
    ControllerItem* beta = itemNamed(window, QStringLiteral("beta"));
    ASSERT_NE(beta, nullptr);

    YX_baseView* pane = window.viewController().focusedBaseView();
    ASSERT_TRUE(clickIntoTextAndTypeAtItsEnd(window, alpha, QStringLiteral("zz")));
    window.processQueuedJobs();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("y"));
    QApplication::processEvents();
    controller.setCursoredField(FieldText);
    QTest::mouseClick(pane, Qt::LeftButton, {}, fieldCenterOnPane(window, beta));
    QApplication::processEvents();
    ASSERT_EQ(window.fieldEditor()->editingItem(), beta);
    EXPECT_EQ(typedText(alpha), QStringLiteral("alphazzy"));

    for (int undone = 0; undone < 3 && typedText(alpha) == QStringLiteral("alphazzy"); ++undone) {
        ASSERT_TRUE(window.performAction(QStringLiteral("undo:")));
        QApplication::processEvents();
    }
    EXPECT_EQ(typedText(alpha), QStringLiteral("alphazz"));
    // And the next, the keystrokes before the jobs ran: no step is left twice.
    ASSERT_TRUE(window.performAction(QStringLiteral("undo:")));
    QApplication::processEvents();
    EXPECT_EQ(typedText(alpha), QStringLiteral("alpha"));
}

// The keyboard's click on the cursored field acts as a click there: a text field starts editing.
TEST(DocumentWindowTyping, TheKeyboardsClickOnTheCursoredFieldStartsEditingIt)
{
    TreeWindow tree({{QStringLiteral("alpha"), 1}, {QStringLiteral("beta"), 1}});
    ASSERT_FALSE(tree.path.isEmpty());
    ASSERT_TRUE(tree.open.opened);
    DocumentWindow& window = showActive(tree.open);
    ControllerItem* beta = itemNamed(window, QStringLiteral("beta"));
    ASSERT_NE(beta, nullptr);
    ControllerDocument& controller = window.documentController();
    controller.setCursoredItemPointer(beta->pointerDictionary(), false);
    controller.setCursoredField(FieldText);
    ASSERT_NE(window.fieldEditor()->editingItem(), beta);
    ASSERT_TRUE(window.performAction(QStringLiteral("doSingleClickActionViaShortcut:")));
    QApplication::processEvents();
    EXPECT_EQ(window.fieldEditor()->editingItem(), beta);
}

} // namespace
} // namespace ziv::test

namespace ziv::test {
namespace {

// The frames of the rows shown in a window: row, handle, checkbox, label and text.
std::vector<std::vector<QRectF>> rowFramesOf(DocumentWindow& window)
{
    std::vector<std::vector<QRectF>> rows;
    for (ControllerItem* item : window.documentController().displayedItemsArray()) {
        OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item);
        if (!cell)
            continue;
        rows.push_back({cell->itemFrame(), cell->handleFrame(), cell->checkboxFrame(), cell->labelFrame(),
            cell->textFrame()});
    }
    return rows;
}

TEST(DocumentWindowTyping, AReopenedDocumentLaysItsRowsOutAsTheSessionThatTypedThem)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/typed.ziv2");
    std::vector<std::vector<QRectF>> typed;
    {
        OpenWindow open(QString {});
        DocumentWindow& window = showActive(open);
        auto* first = firstItem(window);
        ASSERT_NE(first, nullptr);
        window.documentController().setCursoredField(FieldText);
        QTest::mouseClick(window.viewController().focusedBaseView(), Qt::LeftButton, {},
            fieldCenterOnPane(window, first));
        QApplication::processEvents();
        for (const QString& keys : {QStringLiteral("one"), QStringLiteral("\r"), QStringLiteral("two"),
                 QStringLiteral("\t"), QStringLiteral("\r"), QStringLiteral("three")}) {
            if (keys == QStringLiteral("\r"))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            else if (keys == QStringLiteral("\t"))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            else
                QTest::keyClicks(QApplication::focusWidget(), keys);
            QApplication::processEvents();
        }
        ControllerItem* third = window.fieldEditor()->editingItem();
        ASSERT_NE(third, nullptr);
        window.documentController().setEditingWoUndo(false, third, true);
        QApplication::processEvents();
        typed = rowFramesOf(window);
        DocumentError error;
        ASSERT_TRUE(window.outlinerDocument().saveToURL(
            QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error));
    }
    ASSERT_EQ(typed.size(), 3u);
    OpenWindow reopened(path);
    ASSERT_TRUE(reopened.opened);
    reopened.show();
    const std::vector<std::vector<QRectF>> read = rowFramesOf(*reopened.window);
    // Measuring the labels changes nothing a save would write.
    EXPECT_EQ(reopened.window->outlinerDocument().document().outline().modifiedItems()->count(), 0);
    ASSERT_EQ(read.size(), typed.size());
    const char* parts[] = {"row", "handle", "checkbox", "label", "text"};
    for (size_t row = 0; row < read.size(); ++row)
        for (size_t part = 0; part < read[row].size(); ++part)
            EXPECT_EQ(read[row][part], typed[row][part]) << "row " << row << " " << parts[part];
}

// Clicking into an item and leaving it without typing changes nothing: Quit must not ask about a
// document the user only looked at.
TEST(DocumentWindowTyping, ClickingIntoAnItemAndLeavingItUntypedLeavesTheDocumentUnedited)
{
    TreeWindow tree({{QStringLiteral("alpha"), 1}, {QStringLiteral("beta"), 1}});
    ASSERT_FALSE(tree.path.isEmpty());
    ASSERT_TRUE(tree.open.opened);
    DocumentWindow& window = showActive(tree.open);
    ASSERT_FALSE(window.outlinerDocument().isDocumentEdited());
    YX_baseView* pane = window.viewController().focusedBaseView();
    for (const QString& name : {QStringLiteral("alpha"), QStringLiteral("beta")}) {
        ControllerItem* item = itemNamed(window, name);
        ASSERT_NE(item, nullptr);
        window.documentController().setCursoredField(FieldText);
        QTest::mouseClick(pane, Qt::LeftButton, {}, fieldCenterOnPane(window, item));
        QApplication::processEvents();
        ASSERT_EQ(window.fieldEditor()->editingItem(), item);
        EXPECT_FALSE(window.outlinerDocument().isDocumentEdited()) << "editing " << name.toStdString();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(window.outlinerDocument().isDocumentEdited());
    EXPECT_EQ(textOf(itemNamed(window, QStringLiteral("alpha"))), QStringLiteral("alpha"));
}

} // namespace
} // namespace ziv::test
