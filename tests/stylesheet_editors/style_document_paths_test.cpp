// The roads out of the style documents' windows: Save to Library from a stylesheet document, a
// bound stylesheet file opened by a double click in a named-style document, and a local
// stylesheet exported through the real save panel.
#include "editor_support.h"
#include "editor_test_support.h"
#include "style_document_support.h"

#include "controller/StyleFileDecoders.h"
#include "platform/values/Archiver.h"
#include "stylesheet_editors/NamedStylesDocument.h"
#include "stylesheet_editors/NamedStylesEditor.h"
#include "stylesheet_editors/QUR_stylesheetSetEditor.h"
#include "stylesheet_editors/StyleFileDocuments.h"
#include "stylesheet_editors/StyleSheetDocument.h"
#include "toolbox/Files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace ziv;
using namespace ziv::test;

namespace {

struct SavePathQuestions : DocumentQuestions {
    QString answer; // empty cancels
    QStringList proposed;
    CloseAnswer askToSaveChanges(const QString&) override { return CloseAnswer::DontSave; }
    QString askSavePath(const QString&, const QString& proposedPath) override
    {
        proposed.append(proposedPath);
        return answer;
    }
    bool askToRevert(const QString&) override { return true; }
    void reportProblem(const QString&) override { }
};

class StyleDocumentPaths : public EditorTest {
protected:
    void TearDown() override
    {
        NamedStylesEditor::popUpHandlerForTesting() = nullptr;
        NamedStylesEditor::openFileWithApplication() = nullptr;
        EditorTest::TearDown();
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QString library(const QString& folder) const
    {
        return QDir::home().filePath(libraryDir() + u'/' + folder);
    }

    ScopedEnvironment home {"HOME", dir.filePath(QStringLiteral("home"))};
};

// A double click as the window system delivers it: a click, then the second press.
void doubleClick(QWidget* widget, QPoint point)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, point);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, point);
}

// The document shown, with one named style added by its add button.
NamedStylesEditor* showWithOneNamedStyle(NamedStylesDocument& document)
{
    document.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&document));
    document.activateWindow();
    NamedStylesEditor* editor = document.editor();
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    return editor;
}

Ref<Dictionary> stylesheetFile(const QString& title)
{
    return Dictionary::create({{QStringLiteral("title"), title},
        {QStringLiteral("stylesheet"),
            setOf({field(QStringLiteral("_field_text"), QStringLiteral("text"),
                {rule(QStringLiteral("font-size"), 0, 999, 14.0)})})}});
}

} // namespace

TEST_F(StyleDocumentPaths, SaveToLibraryWritesIntoTheStyleSheetsFolderAsASaveAs)
{
    const QString own = path("Memo.ziv2_stylesheet");
    writeArchive(own, stylesheetFile(QStringLiteral("Memo")));
    StyleSheetDocument document;
    SavePathQuestions questions;
    document.setQuestions(&questions);
    ASSERT_TRUE(document.openFile(own));
    document.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&document));

    // The panel proposes the library's folder under the document's name; cancelled, the document
    // keeps its file.
    questions.answer.clear();
    document.saveToLibraryAction()->trigger();
    ASSERT_EQ(questions.proposed.size(), 1);
    EXPECT_EQ(questions.proposed.front(), library(QStringLiteral("Style Sheets")) + QStringLiteral("/Memo.ziv2_stylesheet"));
    EXPECT_TRUE(QDir(library(QStringLiteral("Style Sheets"))).exists());
    EXPECT_EQ(document.documentFileName(), own);

    // Accepted, the file is written there and the window shows it from then on.
    questions.answer = questions.proposed.front();
    document.saveToLibraryAction()->trigger();
    QApplication::processEvents();
    const Ref<Dictionary> saved = readArchive(questions.answer);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->stringForKey(QStringLiteral("title")), QStringLiteral("Memo"));
    EXPECT_TRUE(decodeStylesheetFileData(archivedDataWithRootObject(saved), nullptr));
    EXPECT_EQ(document.documentFileName(), questions.answer);
    EXPECT_FALSE(document.isDocumentEdited());
    EXPECT_TRUE(QFile::exists(own));
    // The library lists it for the set editor's pull-down.
    document.setEditor()->constructStyleSheetPopupButton();
    bool listed = false;
    for (QAction* action : document.setEditor()->stylesheetSetsButton()->menu()->actions())
        listed = listed || action->text() == QStringLiteral("Memo (Memo)");
    EXPECT_TRUE(listed);
}

TEST_F(StyleDocumentPaths, DoubleClickingABoundFileOpensItAsAStylesheetDocument)
{
    const QString sheet = path("Bound.ziv2_stylesheet");
    writeArchive(sheet, stylesheetFile(QStringLiteral("Bound")));
    NamedStylesDocument document;
    NamedStylesEditor* editor = showWithOneNamedStyle(document);

    // The named style's menu binds the file chosen in the open panel.
    editor->chooseFiles = [&](const QStringList&) { return QStringList {sheet}; };
    chooseFromRowButton(editor, 0, editorString("Add Style Sheet Document..."));
    ASSERT_EQ(editor->list()->topLevelItem(0)->childCount(), 1);

    // The application opens what it is given, as its open command does.
    QStringList opened;
    StyleFileDocument* shown = nullptr;
    NamedStylesEditor::openFileWithApplication() = [&](const QString& file) {
        opened.append(file);
        shown = openStyleFileDocument(file, true);
        return shown != nullptr;
    };
    editor->list()->topLevelItem(0)->setExpanded(true);
    const QRect rect = editor->list()->visualItemRect(listItemOfRow(editor, 1));
    doubleClick(editor->list()->viewport(), QPoint(rect.left() + 30, rect.center().y()));
    QApplication::processEvents();
    ASSERT_EQ(opened, QStringList {sheet});
    auto* opened_document = dynamic_cast<StyleSheetDocument*>(shown);
    ASSERT_TRUE(opened_document);
    EXPECT_EQ(opened_document->setEditor()->titleField()->text(), QStringLiteral("Bound"));
    // The entry was not renamed by the double click.
    EXPECT_EQ(document.namedStyles()->objectAtIndex(0).toDictionary()->arrayForKey(QStringLiteral("stylesheet"))->count(), 1);
    shown->close();
    QApplication::processEvents();

    // Once the file has gone, the double click opens nothing.
    ASSERT_TRUE(QFile::remove(sheet));
    doubleClick(editor->list()->viewport(), QPoint(rect.left() + 30, rect.center().y()));
    QApplication::processEvents();
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(StyleDocumentPaths, ALocalStylesheetIsExportedThroughTheSavePanel)
{
    NamedStylesDocument document;
    NamedStylesEditor* editor = showWithOneNamedStyle(document);
    chooseFromRowButton(editor, 0, editorString("Add Style Sheets"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_EQ(editor->selectedRow(), 1);

    // The entry's menu runs the save panel; the user types a name without the extension.
    const QString target = path("Exported");
    QString proposedName;
    bool panelSeen = false;
    auto answerPanel = [&](bool accept) {
        QTimer::singleShot(0, [&, accept] {
            auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!panel)
                return;
            panelSeen = true;
            proposedName = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            if (!accept) {
                panel->reject();
                return;
            }
            panel->selectFile(target);
            QMetaObject::invokeMethod(panel, "accept");
        });
    };
    answerPanel(false);
    chooseFromRowButton(editor, 1, editorString("Export..."));
    EXPECT_TRUE(panelSeen);
    EXPECT_EQ(proposedName, QStringLiteral("Untitled.ziv2_stylesheet"));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".ziv2_stylesheet")));

    answerPanel(true);
    chooseFromRowButton(editor, 1, editorString("Export..."));
    const QString written = target + QStringLiteral(".ziv2_stylesheet");
    ASSERT_TRUE(QFile::exists(written));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString reason;
    const Ref<Dictionary> content = decodeStylesheetFileData(file.readAll(), &reason);
    ASSERT_TRUE(content) << reason.toStdString();
    EXPECT_TRUE(content->dictionaryForKey(QStringLiteral("stylesheet")));
    // It opens as a stylesheet document of its own.
    StyleSheetDocument opened;
    EXPECT_TRUE(opened.openFile(written));
}
