// Stylesheet and named-style files opened as documents of their own, driven through their
// windows: edit, save, undo, revert, close, reopen; damaged files refused with the reason; named
// styles moved between two documents as copies.
#include "editor_support.h"
#include "editor_test_support.h"
#include "style_document_support.h"

#include "controller/StyleFileDecoders.h"
#include "platform/services/Pasteboard.h"
#include "platform/values/Archiver.h"
#include "stylesheet/StyleSheetManager.h"
#include "stylesheet_editors/NamedStylesDocument.h"
#include "stylesheet_editors/NamedStylesEditor.h"
#include "stylesheet_editors/QUR_stylesheetSetEditor.h"
#include "stylesheet_editors/StyleFileDocuments.h"
#include "stylesheet_editors/StyleSheetDocument.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace ziv;
using namespace ziv::test;

namespace {

// The user's answers to the document's questions.
struct ScriptedQuestions : DocumentQuestions {
    // Returned for every save question, whatever name or folder the document suggests. Tests give
    // a bare name such as "Memo" and then look for it with the extension of the saved type.
    QString savePath;
    // Cancel is the starting answer, so a close that asks is refused until a test chooses another
    // answer. An unexpected question therefore shows up as a window that did not go away.
    CloseAnswer closeAnswer = CloseAnswer::Cancel;
    bool revert = true;
    int closeQuestions = 0;
    QStringList problems;

    // Counts the question before answering it, so a test can tell that a refused close really
    // asked, and asked just once.
    CloseAnswer askToSaveChanges(const QString&) override
    {
        ++closeQuestions;
        return closeAnswer;
    }
    QString askSavePath(const QString&, const QString&) override { return savePath; }
    bool askToRevert(const QString&) override { return revert; }
    void reportProblem(const QString& message) override { problems.append(message); }
};

// Fixture that lets whole documents be driven without a modal dialog stopping the test: the rule
// editor answers by itself, and menus are handled by functions that the helpers install around a
// click. Those functions are static, shared by all editors, so each test has to leave them empty
// for the next.
class StyleDocuments : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // Accepts every rule as it is offered, handing back a mutable copy so that the result is
        // not the same dictionary as the one passed in.
        QUR_stylesheetRuleEditor::setAnswerForTesting([](const Ref<Dictionary>& r) { return r->mutableCopy(); });
    }
    // Clears the static callbacks before the base class is torn down. A callback may capture a
    // test's local variable by reference, as the save counter in the first test does, and must not
    // be called once that test has returned.
    void TearDown() override
    {
        QUR_stylesheetRuleEditor::setAnswerForTesting(nullptr);
        StyleSheetEditor::popUpHandlerForTesting() = nullptr;
        NamedStylesEditor::popUpHandlerForTesting() = nullptr;
        StyleSheetDocument::stylesheetFileSaved() = nullptr;
        EditorTest::TearDown();
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Points HOME into the test's own directory while the fixture lives. The initialiser can use
    // dir because it is inherited, and base class members are built before this one.
    ScopedEnvironment home {"HOME", dir.filePath(QStringLiteral("home"))};
};

// Clicks the add button of a field's row and chooses a new rule of the format.
void addRuleThroughButton(StyleSheetEditor* editor, const QString& field, const QString& kind, const QString& format)
{
    // The row is found by its field name, since rule rows shift the fields below them. Rule rows
    // are skipped, and -1 remains if no field matches.
    int row = -1;
    for (int r = 0; r < editor->numberOfRows(); ++r)
        if (!StyleSheetEditor::isRuleRow(editor->itemAtRow(r))
            && editor->itemAtRow(r)->stringForKey(QStringLiteral("field")) == field)
            row = r;
    // A failed ASSERT returns only from this helper, not from the test that called it. Callers
    // therefore check the resulting rules themselves.
    ASSERT_GE(row, 0) << field.toStdString();
    // The position of the format among those of its kind is also the tag its menu item carries,
    // which is how the handler below recognises it.
    const int tag = indexOfFormat(kind, format);
    // Has to be in place before the click, because the menu comes up while mouseClick is still
    // running. The handler takes the menu's place and picks an item at once.
    StyleSheetEditor::popUpHandlerForTesting() = [tag](QMenu* menu) {
        for (QAction* item : menu->actions())
            if (menuItemAction(item) == QLatin1String("addNewRule:") && menuItemTag(item) == tag) {
                item->trigger();
                return;
            }
        // Reached only if no item had both the action and the tag, since a match returns early.
        // Without this failure a missing item would look like a click that did nothing.
        ADD_FAILURE() << "no addNewRule: item " << tag;
    };
    // The add button is a widget set into column 3 of the row. The cast gives null both when the
    // cell has no widget and when it holds some other kind, and the next line catches either.
    auto* add = qobject_cast<QPushButton*>(editor->ruleList()->itemWidget(ruleListItem(*editor, row), 3));
    ASSERT_TRUE(add);
    QTest::mouseClick(add, Qt::LeftButton);
    StyleSheetEditor::popUpHandlerForTesting() = nullptr;
}

// Follows the key "stylesheet" twice: at the outer level it holds the set of fields, inside a
// field it holds that field's list of rules. Returns null if any step is absent, so callers check
// before counting. The document itself must not be null.
Ref<Array> textRules(const Ref<Dictionary>& document)
{
    Ref<Dictionary> set = document->dictionaryForKey(QStringLiteral("stylesheet"));
    Ref<Dictionary> text = set ? set->dictionaryForKey(QStringLiteral("_field_text")) : nullptr;
    return text ? text->arrayForKey(QStringLiteral("stylesheet")) : nullptr;
}

// Clicks a row by its number among the rows now showing. With three closed named styles row 2 is
// the third; once the second is expanded, row 2 is the second's entry. An entry can be clicked
// only while its named style is expanded.
void clickListRow(NamedStylesEditor* editor, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    int tag = -1, entry = -1;
    ASSERT_TRUE(editor->rowPosition(row, &tag, &entry));
    QTreeWidgetItem* item = entry < 0 ? editor->list()->topLevelItem(tag) : editor->list()->topLevelItem(tag)->child(entry);
    // visualItemRect answers in viewport coordinates, so the click goes to the viewport rather
    // than to the list widget around it.
    const QRect rect = editor->list()->visualItemRect(item);
    QTest::mouseClick(editor->list()->viewport(), Qt::LeftButton, modifiers, QPoint(rect.left() + 30, rect.center().y()));
}

// Types a new name into a row of the list and commits it with Return.
void renameRow(NamedStylesEditor* editor, int row, const QString& name)
{
    // The click makes the row current, which F2 needs, as it opens the name field on the current
    // item.
    clickListRow(editor, row);
    QTest::keyClick(editor->list(), Qt::Key_F2);
    // The open name field takes the keyboard focus, so it is found there. If no field opened, the
    // focus is elsewhere and the check below ends the helper.
    QWidget* field = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(field));
    qobject_cast<QLineEdit*>(field)->selectAll();
    QTest::keyClicks(field, name);
    QTest::keyClick(field, Qt::Key_Return);
    // Lets work posted by the commit, such as closing the name field, finish before the caller
    // reads the names.
    QApplication::processEvents();
}

// Builds one named style per name, each with a single entry titled "Sheet" whose text field has
// one font-size rule of value 12. The dictionaries are made anew in every turn, so no two named
// styles share a rule. The key "stylesheet" appears at three depths: the entries, the set of
// fields and the field's rules.
Ref<Array> namedStyleList(std::initializer_list<const char*> names)
{
    Ref<Array> list = Array::create();
    for (const char* name : names)
        list->addObject(Dictionary::create({{QStringLiteral("name"), QString::fromUtf8(name)},
            {QStringLiteral("stylesheet"),
                Array::create({Value(Dictionary::create({{QStringLiteral("stylesheet document"),
                    Dictionary::create({{QStringLiteral("title"), QStringLiteral("Sheet")},
                        {QStringLiteral("stylesheet"),
                            setOf({field("_field_text", "text", {rule("font-size", 0, 999, 12.0)})})}})}}))})}}));
    return list;
}

} // namespace

// Takes one file through its whole life in a single document, so each step starts from the state
// the step before left. The order matters: undo and revert are measured against the save, and the
// reopened file must show that save and none of the later edits.
TEST_F(StyleDocuments, AStylesheetFileIsEditedSavedUndoneRevertedClosedAndOpenedAgain)
{
    int propagations = 0;
    // Counts saves through the static callback. It captures a local by reference, so TearDown has
    // to remove it.
    StyleSheetDocument::stylesheetFileSaved() = [&propagations] { ++propagations; };
    auto* document = new StyleSheetDocument;
    // Turns null when the document is deleted, which is how the test sees that the window really
    // went.
    QPointer<StyleSheetDocument> guard(document);
    // The document deletes itself on closing, so it must live on the heap, and the pointer is dead
    // after the close that succeeds.
    document->setAttribute(Qt::WA_DeleteOnClose);
    ScriptedQuestions questions;
    questions.savePath = path("Memo"); // the extension is added
    document->setQuestions(&questions);
    document->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(document));

    // A new document: the empty set of 14 built-in fields, titled "Untitled", not edited.
    QUR_stylesheetSetEditor* setEditor = document->setEditor();
    EXPECT_EQ(setEditor->titleField()->text(), QStringLiteral("Untitled"));
    EXPECT_EQ(setEditor->stylesheetEditor()->numberOfFields(), 14);
    EXPECT_FALSE(document->isDocumentEdited());

    // The user types a title and a comment and adds a rule to the text field.
    setEditor->titleField()->setFocus();
    setEditor->titleField()->selectAll();
    QTest::keyClicks(setEditor->titleField(), QStringLiteral("Business"));
    // Return commits the title to the document. Until then the text is only in the field.
    QTest::keyClick(setEditor->titleField(), Qt::Key_Return);
    QTest::keyClicks(setEditor->commentView(), QStringLiteral("For memos"));
    addRuleThroughButton(setEditor->stylesheetEditor(), QStringLiteral("_field_text"), QStringLiteral("text"),
        QStringLiteral("font-size"));
    // A null list would crash the count on the next line, so this has to stop the test first.
    ASSERT_TRUE(textRules(document->documentDictionary()));
    EXPECT_EQ(textRules(document->documentDictionary())->count(), 1);
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(document->isWindowModified());
    EXPECT_EQ(document->undoManager().undoActionName(), QStringLiteral("Edit Style Sheet"));

    // Save with the key: the file holds the set, title, comment, frame, layout and version 2.
    QTest::keyClick(document, Qt::Key_S, Qt::ControlModifier);
    // Lets anything the save has posted run before the file and the title are examined.
    QApplication::processEvents();
    const QString file = path("Memo.ziv2_stylesheet");
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_FALSE(document->isDocumentEdited());
    // One save gives exactly one notification; the edits before it gave none.
    EXPECT_EQ(propagations, 1);
    // The window is named after the file, not after the title "Business" typed into it. The "[*]"
    // is Qt's placeholder: it stays in the stored title and is drawn as a marker only while the
    // window is modified.
    EXPECT_EQ(document->windowTitle(), QStringLiteral("Memo[*]"));
    Ref<Dictionary> saved = readArchive(file);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->stringForKey(QStringLiteral("title")), QStringLiteral("Business"));
    EXPECT_EQ(saved->stringForKey(QStringLiteral("comment")), QStringLiteral("For memos"));
    EXPECT_EQ(saved->objectForKey(QStringLiteral("version")).toDouble(), 2.0);
    EXPECT_TRUE(saved->objectForKey(QStringLiteral("window frame")).type() == Value::Type::Rect);
    EXPECT_TRUE(saved->dictionaryForKey(QStringLiteral("panel layout")));
    // All 14 fields are written, though only the text field has a rule.
    EXPECT_EQ(saved->dictionaryForKey(QStringLiteral("stylesheet"))->count(), 14);
    ASSERT_TRUE(textRules(saved));
    EXPECT_EQ(textRules(saved)->count(), 1);

    // Undo (the key) takes the rule back out of the editor; redo puts it back.
    QTest::keyClick(document, Qt::Key_Z, Qt::ControlModifier);
    // The document is edited again because undo moved it away from the saved state. The redo below
    // returns it to exactly that state, so it counts as unchanged once more.
    EXPECT_TRUE(document->isDocumentEdited());
    // After the undo the field may have an empty list of rules or none at all; both count as 0.
    EXPECT_EQ(setEditor->stylesheetEditor()->styleSheets()->dictionaryForKey(QStringLiteral("_field_text"))
                  ->arrayForKey(QStringLiteral("stylesheet"))
            ? setEditor->stylesheetEditor()->styleSheets()->dictionaryForKey(QStringLiteral("_field_text"))
                  ->arrayForKey(QStringLiteral("stylesheet"))->count()
            : 0,
        0);
    document->redoAction()->trigger();
    EXPECT_FALSE(document->isDocumentEdited());

    // Another edit, then Revert to Saved brings the saved title back and a clean document.
    setEditor->titleField()->setFocus();
    setEditor->titleField()->selectAll();
    QTest::keyClicks(setEditor->titleField(), QStringLiteral("Scratch"));
    QTest::keyClick(setEditor->titleField(), Qt::Key_Return);
    ASSERT_TRUE(document->isDocumentEdited());
    // Revert asks first, and the scripted answer is yes. The title field is checked afterwards
    // because the editor has to be reloaded too, not just the stored dictionary.
    document->revertAction()->trigger();
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(setEditor->titleField()->text(), QStringLiteral("Business"));

    // Closing an edited document asks; cancel keeps it, don't-save closes it.
    QTest::keyClicks(setEditor->commentView(), QStringLiteral("!"));
    ASSERT_TRUE(document->isDocumentEdited());
    // close() returns false because the scripted answer is still Cancel.
    EXPECT_FALSE(document->close());
    EXPECT_EQ(questions.closeQuestions, 1);
    questions.closeAnswer = DocumentQuestions::CloseAnswer::DontSave;
    document->closeAction()->trigger();
    // Deletion on close is deferred in Qt, so events are processed before the guard is looked at.
    QApplication::processEvents();
    EXPECT_TRUE(guard.isNull());

    // Opened again, through the application's way of opening files: what was saved.
    QString reason;
    StyleFileDocument* reopened = openStyleFileDocument(file, true, &reason);
    ASSERT_TRUE(reopened) << reason.toStdString();
    // The opener returns the common base class; the cast checks that the file's type led to a
    // stylesheet document.
    auto* again = dynamic_cast<StyleSheetDocument*>(reopened);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->setEditor()->titleField()->text(), QStringLiteral("Business"));
    // The "!" typed after the save was discarded with the first window, so the comment is back to
    // what the file held.
    EXPECT_EQ(again->setEditor()->commentView()->toPlainText(), QStringLiteral("For memos"));
    EXPECT_FALSE(again->isDocumentEdited());
    // The same file again brings the open window forward instead of a second one.
    EXPECT_EQ(openStyleFileDocument(file, true), reopened);
    reopened->close();
    QApplication::processEvents();
}

// Covers the contest over the undo key: a text field has an undo of its own and would swallow the
// key even with nothing to take back. The document's undo must get it then, and the field's undo
// when there is uncommitted typing.
TEST_F(StyleDocuments, TheUndoKeysInATextFieldReachTheDocumentUnlessTheFieldHasTypingToTakeBack)
{
    StyleSheetDocument document;
    ScriptedQuestions questions;
    document.setQuestions(&questions);
    document.show();
    document.activateWindow();
    // Waits for activation, not just exposure, because a widget gets the application's keyboard
    // focus only in the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&document));
    QUR_stylesheetSetEditor* setEditor = document.setEditor();
    StyleSheetEditor* editor = setEditor->stylesheetEditor();
    // A missing list counts as 0, so the count can be compared before the first rule and after an
    // undo.
    auto textRuleCount = [&] {
        const Ref<Array> rules = textRules(document.documentDictionary());
        return rules ? rules->count() : 0;
    };
    // The command's own key goes where the user's focus is, as a key typed on the keyboard does.
    auto press = [](QAction* command) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        ASSERT_FALSE(command->shortcut().isEmpty());
        // Only the first combination of the shortcut is sent, split into key and modifiers as
        // keyClick wants them. Triggering the action directly would pass by the focused field,
        // which is the very thing tested.
        const QKeyCombination key = command->shortcut()[0];
        QTest::keyClick(focus, key.key(), key.keyboardModifiers());
        QApplication::processEvents();
    };
    const struct {
        const char* field;
        QWidget* widget;
    } fields[] = {{"title", setEditor->titleField()}, {"comment", setEditor->commentView()}};
    // Each turn leaves its rule in place after the redo, so the first goes 1, 0, 1 and the second
    // 2, 1, 2. That is why the counts are compared with the one taken in the same turn.
    for (const auto& f : fields) {
        SCOPED_TRACE(f.field);
        addRuleThroughButton(editor, QStringLiteral("_field_text"), QStringLiteral("text"), QStringLiteral("font-size"));
        const qsizetype added = textRuleCount();
        ASSERT_GE(added, 1);
        f.widget->setFocus();
        // The focus may arrive a little after setFocus, so it is waited for, two seconds at most.
        // A key sent too early would go to another widget and prove nothing about this one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == f.widget; }, 2000));
        press(document.undoAction());
        EXPECT_EQ(textRuleCount(), added - 1);
        press(document.redoAction());
        EXPECT_EQ(textRuleCount(), added);
    }

    // Typing not yet committed in the title is taken back by the field itself first.
    QLineEdit* title = setEditor->titleField();
    title->setFocus();
    // setText clears the field's own undo history, so the two letters typed next are all it can
    // take back: "Plainer" becomes "Plain" again.
    title->setText(QStringLiteral("Plain"));
    QTest::keyClicks(title, QStringLiteral("er"));
    const qsizetype rules = textRuleCount();
    press(document.undoAction());
    EXPECT_EQ(title->text(), QStringLiteral("Plain"));
    // The same number of rules as before shows that the field used the key up and the document's
    // undo did not run as well.
    EXPECT_EQ(textRuleCount(), rules);

    // Closing takes the title still being typed into the document before it asks about changes.
    EXPECT_FALSE(document.close());
    // The close is refused by the Cancel answer but asked once. The title is "Plain" in the
    // document although Return was never pressed in this field.
    EXPECT_EQ(questions.closeQuestions, 1);
    EXPECT_EQ(document.documentDictionary()->stringForKey(QStringLiteral("title")), QStringLiteral("Plain"));

    // A window that goes with a title still being typed (the application quitting) goes quietly.
    auto* going = new StyleSheetDocument;
    going->setQuestions(&questions);
    going->show();
    going->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(going));
    going->setEditor()->titleField()->setFocus();
    QTest::keyClicks(going->setEditor()->titleField(), QStringLiteral("Draft"));
    // Deleted instead of closed, with "Draft" uncommitted and the field still focused, so the
    // widgets are torn down in the middle of an edit. Getting past this line without a crash is
    // the check.
    delete going;
}

TEST_F(StyleDocuments, OlderAndEmptyStylesheetFilesOpenAndSaveAsTheCurrentType)
{
    // An older file is the same archive under the older extension.
    const QString older = path("Old.qur1_stylesheet");
    // This archive has no version, window frame or panel layout, so opening must do without them.
    writeArchive(older, Dictionary::create({{QStringLiteral("title"), QStringLiteral("Old")},
                            {QStringLiteral("stylesheet"), setOf({field("_field_text", "text", {rule("font-size", 0, 999, 11.0)})})}}));
    StyleSheetDocument document;
    ScriptedQuestions questions;
    document.setQuestions(&questions);
    QString reason;
    ASSERT_TRUE(document.openFile(older, &reason)) << reason.toStdString();
    // The type follows the file that was read. Saving under a new name moves it to the current
    // type, and with it the extension added to "New".
    EXPECT_EQ(document.fileType(), StylesheetDocumentTypeVersion1);
    EXPECT_EQ(document.setEditor()->titleField()->text(), QStringLiteral("Old"));
    questions.savePath = path("New");
    ASSERT_TRUE(document.saveDocumentAs());
    EXPECT_EQ(document.fileType(), StylesheetDocumentType);
    EXPECT_EQ(readArchive(path("New.ziv2_stylesheet"))->objectForKey(QStringLiteral("version")).toDouble(), 2.0);

    // An archive of an empty dictionary shows the empty set titled Untitled; saved before any
    // change it holds only the window's keys.
    const QString empty = path("Empty.ziv2_stylesheet");
    writeArchive(empty, Dictionary::create());
    StyleSheetDocument blank;
    ASSERT_TRUE(blank.openFile(empty));
    EXPECT_EQ(blank.setEditor()->titleField()->text(), QStringLiteral("Untitled"));
    EXPECT_EQ(blank.setEditor()->stylesheetEditor()->numberOfFields(), 14);
    // Showing the default title and the 14 fields must not write them into the document, or merely
    // opening a file would change what a save puts in it.
    EXPECT_TRUE(blank.documentDictionary()->isEmpty());
    // Builds the file's bytes in memory and reads them back, so nothing on disk is touched.
    const Ref<Dictionary> written = unarchiveObjectWithData(blank.dataOfType(StylesheetDocumentType)).toDictionary();
    EXPECT_EQ(written->allKeys().size(), 3);
    EXPECT_FALSE(written->containsKey(QStringLiteral("stylesheet")));

    // Writing any other type is refused with the error.
    QString error;
    // A refusal shows as empty data, with the reason in the second argument.
    EXPECT_TRUE(blank.dataOfType(QStringLiteral("Other"), &error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("*** Can't create a data for Style Sheet."));
}

TEST_F(StyleDocuments, DamagedFilesAreRefusedWithTheReasonAndOpenNothing)
{
    const Ref<Dictionary> badRule = setOf({field("_field_text", "text", {rule("font-size", 0, 999, 11.0)})});
    // Starts from a valid rule and replaces one value with a string, so that the wrong type is its
    // only fault. setObject takes the value first and the key second, and the change reaches
    // badRule because the nested containers are shared by reference.
    badRule->dictionaryForKey(QStringLiteral("_field_text"))
        ->arrayForKey(QStringLiteral("stylesheet"))
        ->objectAtIndex(0)
        .toDictionary()
        ->setObject(QStringLiteral("deep"), QStringLiteral("level from"));
    // The cases fail at deeper and deeper points: bytes that are no archive, an archive cut to 12
    // bytes, a readable one whose root is an array, then dictionaries with a wrong type at the
    // title, in a rule, in the tags or in an entry's stylesheet document. The extension decides
    // which kind of document reads each one.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"garbage.ziv2_stylesheet", QByteArray("not an archive at all")},
        {"truncated.ziv2_stylesheet", archivedDataWithRootObject(Dictionary::create({{QStringLiteral("title"), QStringLiteral("x")}})).left(12)},
        {"array.ziv2_stylesheet", archivedDataWithRootObject(Array::create())},
        {"title.ziv2_stylesheet", archivedDataWithRootObject(Dictionary::create({{QStringLiteral("title"), 7}}))},
        {"rule.ziv2_stylesheet", archivedDataWithRootObject(Dictionary::create({{QStringLiteral("stylesheet"), badRule}}))},
        {"notags.ziv2_named_style", archivedDataWithRootObject(Dictionary::create({{QStringLiteral("name"), QStringLiteral("x")}}))},
        {"tagkind.ziv2_named_style", archivedDataWithRootObject(Dictionary::create({{QStringLiteral("tags"), Array::create({Value(5)})}}))},
        {"entry.ziv2_named_style",
            archivedDataWithRootObject(Dictionary::create({{QStringLiteral("tags"),
                Array::create({Value(Dictionary::create({{QStringLiteral("name"), QStringLiteral("A")},
                    {QStringLiteral("stylesheet"), Array::create({Value(Dictionary::create({{QStringLiteral("stylesheet document"), 3}}))})}}))})}}))},
    };
    for (const auto& c : cases) {
        const QString file = path(c.name);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        // Closed before opening so that buffered bytes are on disk. Otherwise the reader could
        // refuse a short file instead of the damage meant here.
        out.close();
        QString reason;
        EXPECT_EQ(openStyleFileDocument(file, false, &reason), nullptr) << c.name;
        EXPECT_FALSE(reason.isEmpty()) << c.name;
    }
    // A named-style document keeps its empty content after a refused read.
    NamedStylesDocument document;
    // Uses the file the last case above has just written.
    EXPECT_FALSE(document.openFile(path("entry.ziv2_named_style")));
    EXPECT_TRUE(document.namedStyles()->isEmpty());
    // A refused file must not become the document's own either, or a later save would go to its
    // path.
    EXPECT_TRUE(document.isUntitled());
}

// Drives the named styles through the list, its buttons and menus, and reads the result from the
// document each time, which shows that every edit in the editor arrives there. Each step builds on
// the names and rows left by the one before.
TEST_F(StyleDocuments, ANamedStyleFileIsEditedThroughItsEditorSavedAndOpenedAgain)
{
    auto* document = new NamedStylesDocument;
    QPointer<NamedStylesDocument> guard(document);
    document->setAttribute(Qt::WA_DeleteOnClose);
    ScriptedQuestions questions;
    questions.savePath = path("Set");
    document->setQuestions(&questions);
    document->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(document));
    document->activateWindow();
    NamedStylesEditor* editor = document->editor();
    EXPECT_EQ(document->nameField()->text(), QStringLiteral("Untitled"));
    // Checked after the window is shown, since no child of a hidden window counts as visible.
    EXPECT_FALSE(editor->exportButton()->isVisible());

    // Three clicks on the add button: Style, Style (2), Style (3).
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(editor->addButton(), Qt::LeftButton);
        // Adding opens the new row's name for editing. The name field has to have the focus before
        // Escape is sent, which then leaves the given name as it is.
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    EXPECT_EQ(namesForTag(document->namedStyles()),
        QStringList({QStringLiteral("Style"), QStringLiteral("Style (2)"), QStringLiteral("Style (3)")}));
    EXPECT_TRUE(document->isDocumentEdited());

    // Renaming the second to Style gives Style (3) again: the other names containing it count.
    renameRow(editor, 1, QStringLiteral("Style"));
    // The other two names, "Style" and "Style (3)", both contain "Style", so the number is 2 + 1 =
    // 3. Names are therefore not unique, and a named style must be found by its position.
    EXPECT_EQ(document->namedStyles()->objectAtIndex(1).toDictionary()->stringForKey(QStringLiteral("name")),
        QStringLiteral("Style (3)"));
    // An empty name is refused.
    renameRow(editor, 0, QString());
    EXPECT_EQ(document->namedStyles()->objectAtIndex(0).toDictionary()->stringForKey(QStringLiteral("name")),
        QStringLiteral("Style"));

    // The first named style's menu adds a local stylesheet at its front, which the embedded
    // stylesheet editor edits.
    clickListRow(editor, 0);
    // The title is looked up in the same string table the application uses, so the choice does not
    // depend on the language.
    chooseFromRowButton(editor, 0, localizedString(QStringLiteral("StylesheetEditorStrings"), QStringLiteral("Add Style Sheets")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    Ref<Array> entries = document->namedStyles()->objectAtIndex(0).toDictionary()->arrayForKey(QStringLiteral("stylesheet"));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->count(), 1);
    // Row 1 is the new entry: the first named style is row 0 and has been expanded to show it.
    EXPECT_EQ(editor->selectedRow(), 1);
    EXPECT_EQ(editor->stylesheetEditor()->numberOfFields(), 14); // the built-in empty set
    addRuleThroughButton(editor->stylesheetEditor(), QStringLiteral("_field_text"), QStringLiteral("text"),
        QStringLiteral("font-size"));
    // Fetched again rather than reused, because an edit may put a new array in the document.
    entries = document->namedStyles()->objectAtIndex(0).toDictionary()->arrayForKey(QStringLiteral("stylesheet"));
    ASSERT_TRUE(textRules(entries->objectAtIndex(0).toDictionary()->dictionaryForKey(QStringLiteral("stylesheet document"))));
    EXPECT_EQ(document->undoManager().undoActionName(), QStringLiteral("Edit Named Style"));

    // The move buttons: the first named style cannot go up; moving the third up swaps it.
    clickListRow(editor, 0);
    EXPECT_FALSE(editor->moveUpButton()->isEnabled());
    EXPECT_TRUE(editor->moveDownButton()->isEnabled());
    // The expanded first named style has an entry at row 1, so the third one is at row 3, not 2.
    // rowFor does this conversion; -1 stands for the named style itself rather than one of its
    // entries.
    clickListRow(editor, editor->rowFor(2, -1));
    QTest::mouseClick(editor->moveUpButton(), Qt::LeftButton);
    EXPECT_EQ(namesForTag(document->namedStyles()),
        QStringList({QStringLiteral("Style"), QStringLiteral("Style (3)"), QStringLiteral("Style (3)")}));

    // Undo reloads the editor with the earlier list.
    const int before = int(document->namedStyles()->count());
    clickListRow(editor, editor->rowFor(1, -1));
    QTest::mouseClick(editor->removeButton(), Qt::LeftButton);
    EXPECT_EQ(document->namedStyles()->count(), before - 1);
    // Document and list are compared separately, here and after the undo, because an undo that
    // restored only the data would leave the editor showing 2 rows for 3 named styles.
    EXPECT_EQ(editor->list()->topLevelItemCount(), before - 1);
    document->undoAction()->trigger();
    EXPECT_EQ(document->namedStyles()->count(), before);
    EXPECT_EQ(editor->list()->topLevelItemCount(), before);

    // The set's name, then Save: name, the list, the frame and version 2.
    document->nameField()->selectAll();
    QTest::keyClicks(document->nameField(), QStringLiteral("House styles"));
    QTest::keyClick(document->nameField(), Qt::Key_Return);
    document->saveAction()->trigger();
    QApplication::processEvents();
    const QString file = path("Set.ziv2_named_style");
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_FALSE(document->isDocumentEdited());
    Ref<Dictionary> saved = readArchive(file);
    EXPECT_EQ(saved->stringForKey(QStringLiteral("name")), QStringLiteral("House styles"));
    EXPECT_EQ(saved->arrayForKey(QStringLiteral("tags"))->count(), 3);
    EXPECT_EQ(saved->objectForKey(QStringLiteral("version")).toDouble(), 2.0);
    EXPECT_TRUE(saved->objectForKey(QStringLiteral("window frame")).type() == Value::Type::Rect);
    // A copy of the saved content, taken before the document is deleted by the close below, to
    // compare with what the file gives back.
    const Ref<Array> savedTags = Value(document->namedStyles()).deepCopy().toArray();
    document->close();
    QApplication::processEvents();
    // The scripted close answer is still Cancel, so the window can only have gone if the saved
    // document closed without asking.
    EXPECT_TRUE(guard.isNull());

    StyleFileDocument* reopened = openStyleFileDocument(file, true);
    ASSERT_TRUE(reopened);
    auto* again = dynamic_cast<NamedStylesDocument*>(reopened);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->nameField()->text(), QStringLiteral("House styles"));
    // Compares by content: after a trip through the file these are different objects.
    EXPECT_TRUE(again->namedStyles()->isEqual(*savedTags));
    EXPECT_EQ(again->editor()->list()->topLevelItemCount(), 3);
    reopened->close();
    QApplication::processEvents();
}

// Follows copies from one window to another through a shared clipboard, first whole named styles
// and then single entries, which travel under different types. Where a paste lands depends on the
// selection in the receiving list, so each step sets that first.
TEST_F(StyleDocuments, NamedStylesMoveBetweenTwoDocumentsAsCopies)
{
    // Both editors use this one in place of the system clipboard, so other programs cannot disturb
    // the test. It is declared before the documents and so outlives them, as they keep a pointer
    // to it.
    MemoryPasteboard clipboard;
    const QString source = path("Source.ziv2_named_style");
    writeArchive(source, Dictionary::create({{QStringLiteral("name"), QStringLiteral("Source")},
                             {QStringLiteral("tags"), namedStyleList({"Heading", "Body", "Quote"})}}));
    NamedStylesDocument from;
    ASSERT_TRUE(from.openFile(source));
    NamedStylesDocument to;
    from.editor()->setPasteboard(&clipboard);
    to.editor()->setPasteboard(&clipboard);
    from.show();
    to.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&to));

    // Copy two named styles with the keys in the first window...
    from.activateWindow();
    clickListRow(from.editor(), 0);
    // Control adds to the selection instead of replacing it, leaving out "Body" between the two.
    clickListRow(from.editor(), 2, Qt::ControlModifier);
    EXPECT_EQ(from.editor()->selectedRows(), (std::vector<int> {0, 2}));
    from.editor()->list()->setFocus();
    QTest::keyClick(from.editor()->list(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(clipboard.availableType(NamedStylesPBoardType));

    // ...and paste them into the second, where nothing is selected: appended, in order.
    to.activateWindow();
    to.editor()->list()->setFocus();
    QTest::keyClick(to.editor()->list(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(to.namedStyles()->count(), 2);
    // The names stay unnumbered because the receiving list was empty and had nothing that contains
    // them.
    EXPECT_EQ(namesForTag(to.namedStyles()), QStringList({QStringLiteral("Heading"), QStringLiteral("Quote")}));
    EXPECT_TRUE(to.isDocumentEdited());
    EXPECT_EQ(to.editor()->selectedRows(), (std::vector<int> {0, 1}));

    // Pasting again numbers the names; with a named style selected they go right after it.
    clickListRow(to.editor(), 0);
    QTest::keyClick(to.editor()->list(), Qt::Key_V, Qt::ControlModifier);
    // Each pasted name is contained in one present name, so both get (2). They go in at positions
    // 1 and 2, after the selected "Heading", and the old "Quote" moves from 1 to 3.
    EXPECT_EQ(namesForTag(to.namedStyles()),
        QStringList({QStringLiteral("Heading"), QStringLiteral("Heading (2)"), QStringLiteral("Quote (2)"),
            QStringLiteral("Quote")}));

    // Nothing is shared: a change in one document's rules leaves the other's alone.
    const auto firstRule = [](const NamedStylesDocument& d, int tag) {
        // Returns the dictionary held by the document, not a copy, so writing to it changes that
        // document. It takes the first entry's first text rule and expects each level to be there.
        return d.namedStyles()->objectAtIndex(tag).toDictionary()->arrayForKey(QStringLiteral("stylesheet"))
            ->objectAtIndex(0).toDictionary()->dictionaryForKey(QStringLiteral("stylesheet document"))
            ->dictionaryForKey(QStringLiteral("stylesheet"))->dictionaryForKey(QStringLiteral("_field_text"))
            ->arrayForKey(QStringLiteral("stylesheet"))->objectAtIndex(0).toDictionary();
    };
    EXPECT_NE(firstRule(to, 0).get(), firstRule(from, 0).get());
    firstRule(to, 0)->setObject(99.0, QStringLiteral("value"));
    // Still the 12 that namedStyleList gave it, after the pasted copy was set to 99.
    EXPECT_EQ(firstRule(from, 0)->objectForKey(QStringLiteral("value")).toDouble(), 12.0);

    // Entries: copied from one named style, pasted onto another's row they go to its front.
    from.editor()->list()->topLevelItem(1)->setExpanded(true);
    // Row 2 is the entry only because "Body", at row 1, has just been expanded; before that it was
    // "Quote".
    clickListRow(from.editor(), 2); // Body's entry
    QTest::keyClick(from.editor()->list(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(clipboard.availableType(BoundStylesPBoardType));
    clickListRow(to.editor(), to.editor()->rowFor(3, -1));
    QTest::keyClick(to.editor()->list(), Qt::Key_V, Qt::ControlModifier);
    // The target had one entry and now has two. Entry titles are not numbered the way the names of
    // named styles are.
    EXPECT_EQ(namesForStylesheets(to.namedStyles()->objectAtIndex(3).toDictionary()->arrayForKey(QStringLiteral("stylesheet"))),
        QStringList({QStringLiteral("Sheet"), QStringLiteral("Sheet")}));

    // Damaged clipboard data pastes nothing.
    const int count = int(to.namedStyles()->count());
    clipboard.declareTypes({NamedStylesPBoardType});
    // A readable archive of the right outer shape whose name is a number, so it is the content
    // that must be refused, not the archive.
    clipboard.setData(archivedDataWithRootObject(Array::create({Value(Dictionary::create({{QStringLiteral("name"), 4}}))})),
        NamedStylesPBoardType);
    // With nothing selected, valid data would be appended, as in the first paste. An unchanged
    // count therefore means a refusal, not a missing place to paste.
    to.editor()->list()->clearSelection();
    QTest::keyClick(to.editor()->list(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(to.namedStyles()->count(), count);

    // Cut in the first removes them there.
    clickListRow(from.editor(), 0);
    QTest::keyClick(from.editor()->list(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(namesForTag(from.namedStyles()), QStringList({QStringLiteral("Body"), QStringLiteral("Quote")}));
}

TEST_F(StyleDocuments, DraggingNamedStylesReordersThemAndEntriesStayInTheirNamedStyle)
{
    NamedStylesDocument document;
    NamedStylesEditor* editor = document.editor();
    editor->initPanelWithTags(namedStyleList({"A", "B", "C", "D", "E"}));
    // Loading the editor and giving its list to the document are separate calls, so both are made
    // to start the two from the same content.
    document.changeTag(editor->tags());
    // The second and fourth dragged before the first: at the top, in that order, both selected.
    MemoryPasteboard board;
    // The two places of a drop are the parent, -1 for the top level, and the position between its
    // rows, -1 for onto the row itself. Rows 1 and 3 are "B" and "D", so dropping at (-1, 0) takes
    // them out of A B C D E and puts them before "A".
    ASSERT_TRUE(editor->writeRowsToPasteboard({1, 3}, board));
    ASSERT_TRUE(editor->validateDrop(board, -1, 0));
    EXPECT_FALSE(editor->validateDrop(board, -1, -1)); // onto a row
    EXPECT_FALSE(editor->validateDrop(board, 0, 0)); // into a named style
    ASSERT_TRUE(editor->acceptDrop(board, -1, 0));
    EXPECT_EQ(namesForTag(document.namedStyles()),
        QStringList({QStringLiteral("B"), QStringLiteral("D"), QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("E")}));
    // The selection follows the moved named styles to their new rows.
    EXPECT_EQ(editor->selectedRows(), (std::vector<int> {0, 1}));

    // Entries are accepted only between the rows of their own named style.
    editor->list()->topLevelItem(0)->setExpanded(true);
    MemoryPasteboard entries;
    // After the move "B" is row 0 and expanded, so row 1 is its entry. The same position is then
    // offered under "B", under "D" and at the top level, and only the first may take it.
    ASSERT_TRUE(editor->writeRowsToPasteboard({1}, entries));
    EXPECT_TRUE(editor->validateDrop(entries, 0, 0));
    EXPECT_FALSE(editor->validateDrop(entries, 1, 0));
    EXPECT_FALSE(editor->validateDrop(entries, -1, 0));
}

// Two untitled documents are open together because neither has a file name to tell its backup from
// the other's. The path is read before the close, which deletes the first document.
TEST_F(StyleDocuments, AnUntitledDocumentKeepsABackupOfItsOwnUntilItsWindowCloses)
{
    auto* first = new NamedStylesDocument;
    auto* second = new NamedStylesDocument;
    first->setAttribute(Qt::WA_DeleteOnClose);
    const QString path = first->backupPath();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_NE(path, second->backupPath());
    // The name must be 16 lower-case hexadecimal digits and the named-style extension, with
    // nothing before or after, as the pattern is anchored at both ends.
    EXPECT_TRUE(QFileInfo(path).fileName().contains(QRegularExpression(QStringLiteral("^[0-9a-f]{16}\\.ziv2_named_style$"))));
    first->saveBackupForUnsavedDocument();
    ASSERT_TRUE(QFile::exists(path));
    QFile backup(path);
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    // The backup is an ordinary named-style file, so the usual decoder can read it back.
    EXPECT_TRUE(decodeNamedStyleFileData(backup.readAll()));
    first->close();
    QApplication::processEvents();
    EXPECT_FALSE(QFile::exists(path));
    // The second was neither shown nor set to delete itself, so the test has to do it.
    delete second;
}

TEST_F(StyleDocuments, SerialNumberedNamesCountTheNamesThatContainTheName)
{
    // With no match the name is returned as it is, otherwise the number is the count of matches
    // plus one. "My Style" counts, because it contains "Style"; "Sty" does not. Numbers already in
    // use are not looked at: "Style" and "Style (3)" are two matches and give "Style (3)".
    const struct {
        const char* name;
        QStringList names;
        const char* expected;
    } cases[] = {
        {"Style", {}, "Style"},
        {"Style", {"Style"}, "Style (2)"},
        {"Style", {"Style", "Style (2)"}, "Style (3)"},
        {"Style", {"My Style"}, "Style (2)"},
        {"Style", {"Style", "Style (3)"}, "Style (3)"},
        {"Style", {"Sty"}, "Style"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(newNameWithSerialNumber(QString::fromUtf8(c.name), c.names), QString::fromUtf8(c.expected)) << c.name;
}
