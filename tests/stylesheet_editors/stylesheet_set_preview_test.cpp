// The stylesheet set editor's live preview, driven through a stylesheet document's window: the
// sample outline and its levels, the set's rules showing in the drawn rows, the update switch,
// the split view's limit and the preview's settings kept in the file.
#include "editor_support.h"
#include "editor_test_support.h"
#include "style_document_support.h"

#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "controller/StyleFileDecoders.h"
#include "platform/values/Archiver.h"
#include "stylesheet_editors/QUR_stylesheetSetEditor.h"
#include "stylesheet_editors/StyleFileDocuments.h"
#include "stylesheet_editors/StyleSheetDocument.h"
#include "toolbox/Files.h"
#include "toolbox/NotificationBus.h"
#include "views/outline/OutlineCellItem.h"
#include "views/outlineview/OutlineViewColumns.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QMenu>
#include <QDir>

using namespace ziv;
using namespace ziv::test;

namespace {

class SetPreview : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        document = std::make_unique<StyleSheetDocument>();
        document->resize(900, 800);
        document->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(document.get()));
        editor = document->setEditor();
    }
    void TearDown() override
    {
        document.reset();
        EditorTest::TearDown();
    }

    // Types a level into the combo box and ends with Return, as a user does.
    void typeLevel(const QString& level)
    {
        QLineEdit* field = editor->levelComboBox()->lineEdit();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, level);
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
    }

    // Puts a set into the document through its editor, as the pull-down and the rule list do.
    void showSet(const Ref<Dictionary>& set)
    {
        editor->initPanelWithStylesheetDocument(
            Dictionary::create({{QStringLiteral("stylesheet"), set}, {QStringLiteral("title"), QStringLiteral("T")}}));
    }

    QString text(size_t index, const QString& field = FieldText) const
    {
        Ref<AttributedString> value
            = editor->previewItems()[index]->objectForKey(KeyValue, field).as<AttributedString>();
        return value ? value->string() : QString();
    }
    QRectF frame(size_t index) const { return editor->previewItems()[index]->outlineCell()->itemFrame(); }
    QImage rendered() const { return editor->previewView()->grab().toImage(); }

    ScopedEnvironment home {"HOME", dir.filePath(QStringLiteral("home"))};
    std::unique_ptr<StyleSheetDocument> document;
    QUR_stylesheetSetEditor* editor = nullptr;
};

Ref<Dictionary> redAtLevel2()
{
    return setOf({field(ColumnOutline, QStringLiteral("outline"),
        {rule(QStringLiteral("background-color"), 2, 2, Value(Color::colorWithCalibratedRed(1, 0, 0, 1)))})});
}

double fontSizeOf(const Ref<AttributedString>& text)
{
    Ref<Font> font = text->attributeAtIndex(FontAttributeName, 0, nullptr).as<Font>();
    return font ? font->pointSize() : 0;
}

} // namespace

TEST_F(SetPreview, TheSampleOutlineIsAStaircaseOfThreeItemsPerLevel)
{
    // The new document shows levels to 3: the root and three items on each level.
    ASSERT_EQ(editor->levelComboBox()->currentText(), QStringLiteral("3"));
    const auto& items = editor->previewItems();
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(text(0), QStringLiteral("text 0-0 (1)\ntext 0-0 (2)\ntext 0-0 (3)"));
    EXPECT_EQ(text(0, FieldComment), QStringLiteral("comment 0-0 (1)\ncomment 0-0 (2)\ncomment 0-0 (3)"));
    EXPECT_EQ(text(0, ColumnTag), QStringLiteral("Style 0\nStyle 0\nStyle 0"));
    EXPECT_EQ(text(5), QStringLiteral("text 2-2 (1)\ntext 2-2 (2)\ntext 2-2 (3)"));
    EXPECT_EQ(items[0]->objectForKey(KeyValue, ColumnLevel).toString(), QStringLiteral("0"));
    // 2-1 is the first child of 1-3, 3-1 the first child of 2-3.
    EXPECT_EQ(items[1]->parent(), items[0].get());
    EXPECT_EQ(items[3]->lower(), nullptr);
    EXPECT_EQ(items[4]->parent(), items[3].get());
    EXPECT_EQ(items[3]->child(), items[4].get());
    EXPECT_EQ(items[7]->parent(), items[6].get());

    // The rows are stacked under the 16-point header, each below the last.
    EXPECT_EQ(frame(0).y(), 16.0);
    for (size_t i = 1; i < items.size(); ++i) {
        EXPECT_GT(frame(i).height(), 0) << i;
        EXPECT_DOUBLE_EQ(frame(i).y(), frame(i - 1).bottom()) << i;
    }
    EXPECT_GE(editor->previewView()->height(), int(frame(9).bottom()));
    // The preview columns are all there, the outline column first of those before it.
    EXPECT_EQ(editor->previewColumns()->numberOfColumns(), 11);

    // A negative level is set back to 0: the root alone.
    typeLevel(QStringLiteral("-2"));
    EXPECT_EQ(editor->levelComboBox()->currentText(), QStringLiteral("0"));
    ASSERT_EQ(editor->previewItems().size(), 1u);
    EXPECT_EQ(frame(0).y(), 16.0);

    // 43 items: the progress shows at items 0, 20 and 40 only.
    typeLevel(QStringLiteral("14"));
    ASSERT_EQ(editor->previewItems().size(), 43u);
    EXPECT_EQ(editor->progressSteps(), (std::vector<int> {0, 20, 40}));
    // Each sample has a model of its own: nothing of the earlier samples is kept.
    Outline* outline = editor->previewItems().front()->outline();
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->registeredCount(), 43);
    EXPECT_TRUE(outline->removedItemsKept().empty());
    EXPECT_FALSE(editor->progressIndicator()->isVisible());
}

TEST_F(SetPreview, TheSetsRulesShowInTheDrawnRowsOnlyWhereTheyReach)
{
    showSet(redAtLevel2());
    QApplication::processEvents();
    const QImage image = rendered();
    // Across the outline column at the middle of a row: mostly red on level 2 only.
    const QRectF outline = editor->previewColumns()->rectForIdentifier(ColumnOutline);
    auto redShare = [&](size_t item) {
        const int y = int(frame(item).center().y());
        int red = 0, all = 0;
        for (int x = int(outline.left()) + 1; x < int(outline.right()) - 1; ++x, ++all)
            red += image.pixelColor(x, y) == QColor(255, 0, 0) ? 1 : 0;
        return double(red) / all;
    };
    for (size_t item : {4u, 5u, 6u})
        EXPECT_GT(redShare(item), 0.5) << item;
    for (size_t item : {0u, 1u, 3u, 7u})
        EXPECT_EQ(redShare(item), 0.0) << item;

    // The header is white; every column but the first begins with a grid line.
    EXPECT_EQ(image.pixelColor(0, 1), QColor(Qt::white));
    const Ref<Array>& columns = editor->previewColumns()->columns();
    const double second = columns->objectAtIndex(0).toDictionary()->doubleForKey(QStringLiteral("width"));
    EXPECT_NE(image.pixelColor(int(second), 1), QColor(Qt::white));
    const int x = int(outline.center().x());

    // An empty set leaves the preview blank.
    showSet(Dictionary::create());
    EXPECT_EQ(rendered().pixelColor(int(x), int(frame(5).center().y())), QColor(Qt::white));
}

TEST_F(SetPreview, ARuleChangeRedrawsThePreviewOnlyWhileTheSwitchIsOn)
{
    showSet(setOf({field(FieldText, QStringLiteral("text"), {rule(QStringLiteral("font-size"), 0, 999, 12.0)})}));
    auto textSize = [&] { return fontSizeOf(editor->previewItems()[1]->objectForKey(KeyValue, FieldText).as<AttributedString>()); };
    EXPECT_EQ(textSize(), 12.0);
    const double rowAt12 = frame(1).height();

    // The rule editor reports a larger font: the sample text made earlier takes it, the row grows.
    auto bigger = setOf({field(FieldText, QStringLiteral("text"), {rule(QStringLiteral("font-size"), 0, 999, 24.0)})});
    editor->stylesheetEditor()->initPanelWithStylesheets(bigger);
    editor->changeStylesheet(bigger);
    EXPECT_EQ(textSize(), 24.0);
    EXPECT_GT(frame(1).height(), rowAt12);

    // Switched off (a click), a change is kept in the document but not shown.
    QTest::mouseClick(editor->updatePreviewSwitch(), Qt::LeftButton, {},
        editor->updatePreviewSwitch()->rect().center() - QPoint(editor->updatePreviewSwitch()->width() / 2 - 6, 0));
    ASSERT_FALSE(editor->updatePreviewSwitch()->isChecked());
    auto smaller = setOf({field(FieldText, QStringLiteral("text"), {rule(QStringLiteral("font-size"), 0, 999, 9.0)})});
    editor->changeStylesheet(smaller);
    EXPECT_EQ(rulesOf(document->documentDictionary()->dictionaryForKey(QStringLiteral("stylesheet")), FieldText)
                  ->objectAtIndex(0)
                  .toDictionary()
                  ->objectForKey(QStringLiteral("value"))
                  .toDouble(),
        9.0);
    EXPECT_EQ(textSize(), 24.0);
    // Switched on again: the preview catches up.
    editor->updatePreviewSwitch()->click();
    EXPECT_EQ(textSize(), 9.0);
}

TEST_F(SetPreview, TheDividerLeavesTheRuleEditorAtLeast222Points)
{
    QSplitter* split = editor->splitView();
    EXPECT_EQ(editor->splitViewConstrainMaxCoordinate(split, 5000, 0),
        split->height() - split->handleWidth() - 222.0);
    EXPECT_EQ(editor->splitViewConstrainMaxCoordinate(split, 5000, 1), 5000);
    EXPECT_EQ(editor->splitViewConstrainMaxCoordinate(nullptr, 5000, 0), 5000);

    // Dragging the divider to the bottom of the window stops at the limit.
    QSplitterHandle* handle = split->handle(1);
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTest::mouseMove(handle, start + QPoint(0, split->height()));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, split->height()));
    QApplication::processEvents();
    EXPECT_EQ(editor->editorPane()->height(), 222);
    EXPECT_EQ(editor->previewScrollView()->geometry().bottom() + 1,
        int(editor->splitViewConstrainMaxCoordinate(split, 0, 0)));
}

TEST_F(SetPreview, TheSwitchAndTheLevelAreSavedWithTheFileAndComeBack)
{
    typeLevel(QStringLiteral("2"));
    editor->updatePreviewSwitch()->click();
    ASSERT_FALSE(editor->updatePreviewSwitch()->isChecked());
    const Ref<Dictionary> layout = editor->panelLayout();
    EXPECT_EQ(layout->integerForKey(QStringLiteral("preview level")), 2);
    EXPECT_FALSE(layout->boolForKey(QStringLiteral("update preview")));
    EXPECT_TRUE(layout->objectForKey(QStringLiteral("preview")).type() == Value::Type::Rect);
    EXPECT_TRUE(layout->objectForKey(QStringLiteral("document")).type() == Value::Type::Rect);

    const QString file = dir.filePath(QStringLiteral("Levels.ziv2_stylesheet"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(document->dataOfType(StylesheetDocumentType));
    out.close();
    StyleSheetDocument again;
    ASSERT_TRUE(again.openFile(file));
    EXPECT_EQ(again.setEditor()->levelComboBox()->currentText(), QStringLiteral("2"));
    EXPECT_FALSE(again.setEditor()->updatePreviewSwitch()->isChecked());
    EXPECT_EQ(again.setEditor()->previewItems().size(), 7u);

    // A stored layout without the editor's state leaves that state as it was.
    const Ref<Dictionary> state = again.setEditor()->stylesheetEditor()->panelState();
    again.setEditor()->setPanelLayout(Dictionary::create({{QStringLiteral("preview level"), 1}}));
    EXPECT_TRUE(Value(again.setEditor()->stylesheetEditor()->panelState()) == Value(state));
}

TEST_F(SetPreview, ThePullDownIsEnabledOnlyWithStylesheetsInTheLibrary)
{
    // An empty library: the two built-in sets and a separator, and the button disabled.
    QToolButton* button = editor->stylesheetSetsButton();
    const QList<QAction*> items = button->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), editorString("Default Style Sheet"));
    EXPECT_EQ(items[1]->text(), editorString("Empty Style Sheet"));
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_FALSE(button->isEnabled());

    // A library file, announced by the library's notification: listed by its title and name.
    const QString folder = QDir::home().filePath(libraryDir() + QStringLiteral("/Style Sheets"));
    ASSERT_TRUE(QDir().mkpath(folder));
    writeArchive(folder + QStringLiteral("/Memo.ziv2_stylesheet"),
        Dictionary::create({{QStringLiteral("title"), QStringLiteral("Business")}, {QStringLiteral("stylesheet"), redAtLevel2()}}));
    postNotificationNameOnMainThread(ZiVStyleSheetListChangeNotification, Value());
    QApplication::processEvents();
    EXPECT_TRUE(button->isEnabled());
    ASSERT_EQ(button->menu()->actions().size(), 4);
    QAction* memo = button->menu()->actions()[3];
    EXPECT_EQ(memo->text(), QStringLiteral("Business (Memo)"));

    // Chosen, it replaces the title and the rules, and the preview shows them at once.
    memo->trigger();
    EXPECT_EQ(editor->titleField()->text(), QStringLiteral("Business"));
    EXPECT_TRUE(document->isDocumentEdited());
    const QImage image = rendered();
    const QRectF outline = editor->previewColumns()->rectForIdentifier(ColumnOutline);
    EXPECT_EQ(image.pixelColor(int(outline.right()) - 3, int(frame(5).center().y())), QColor(255, 0, 0));

    // "Default Style Sheet" keeps the typed title and comment and replaces only the rules.
    editor->titleField()->setFocus();
    editor->titleField()->selectAll();
    QTest::keyClicks(editor->titleField(), QStringLiteral("Mine"));
    QTest::keyClick(editor->titleField(), Qt::Key_Return);
    QTest::keyClicks(editor->commentView(), QStringLiteral("Notes"));
    button->menu()->actions()[0]->trigger();
    EXPECT_EQ(editor->titleField()->text(), QStringLiteral("Mine"));
    EXPECT_EQ(editor->commentView()->toPlainText(), QStringLiteral("Notes"));
    const Ref<Dictionary> set = document->documentDictionary()->dictionaryForKey(QStringLiteral("stylesheet"));
    ASSERT_TRUE(set);
    // The library set's red rule is gone.
    bool red = false;
    if (const Ref<Array> rules = rulesOf(set, ColumnOutline))
        for (const Value& r : *rules)
            red = red || (r.toDictionary()->stringForKey(QStringLiteral("format")) == QLatin1String("background-color")
                             && r.toDictionary()->integerForKey(QStringLiteral("level from")) == 2);
    EXPECT_FALSE(red);
    EXPECT_TRUE(rulesOf(set, FieldText) && rulesOf(set, FieldText)->count() > 0);
    EXPECT_EQ(document->documentDictionary()->stringForKey(QStringLiteral("title")), QStringLiteral("Mine"));
}
