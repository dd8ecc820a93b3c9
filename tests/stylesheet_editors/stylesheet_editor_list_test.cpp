// The stylesheet editor's set-up and rule list: field order, invisible columns, the texts, heights
// and tool tips of the rows, the Shift-click rule and field selection.
#include "editor_support.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QToolButton>

using namespace ziv;
using namespace ziv::test;

namespace {

QStringList fieldIdsInRowOrder(StyleSheetEditor& editor)
{
    QStringList ids;
    for (int i = 0; i < editor.numberOfFields(); ++i)
        ids.append(editor.stylesheetAtIndex(i)->stringForKey(QStringLiteral("field")));
    return ids;
}

} // namespace

TEST(StyleSheetEditorList, FieldsComeInFixedOrderThenByIdIgnoringCase)
{
    EditorFixture f(setOf({field("_field_text", "text", {}), field("column_b", "text", {}), field("_field_item", "item", {}),
        field("_column_tag", "text", {}), field("Column_a", "text", {})}));
    EXPECT_EQ(fieldIdsInRowOrder(*f.editor),
        (QStringList {"_field_item", "_field_text", "_column_tag", "Column_a", "column_b"}));
    // The built-in fields get their display names; a user column keeps its own.
    EXPECT_EQ(f.editor->ruleColumnText(0), QStringLiteral("  item"));
    EXPECT_EQ(f.editor->ruleColumnText(2), QStringLiteral("  Style"));
    EXPECT_EQ(f.editor->ruleColumnText(4), QStringLiteral("  column_b"));
    EXPECT_EQ(f.editor->fieldPopUp()->count(), 5);
    EXPECT_TRUE(f.editor->importButton()->isEnabled());
}

TEST(StyleSheetEditorList, InvisibleColumnLeavesTheListButStaysForTheLibrary)
{
    Ref<Dictionary> set = setOf({field("_field_item", "item", {}), field("column_1", "text", {rule("font-size", 0, 999, 12.0)})});
    StyleSheetEditor editor;
    editor.initPanelWithStylesheets(set, {QStringLiteral("column_1")});
    EXPECT_FALSE(set->containsKey(QStringLiteral("column_1")));
    EXPECT_EQ(editor.numberOfFields(), 1);
    EXPECT_EQ(editor.numberOfRows(), 1);
    EXPECT_TRUE(editor.styleSheetsForAllFields()->containsKey(QStringLiteral("column_1")));

    FakeLibrary library;
    editor.setLibraryServices(&library);
    editor.saveStyleSheetsToLibrary(0);
    ASSERT_EQ(library.saved.size(), 1u);
    const Ref<Dictionary> saved = library.saved[0]->dictionaryForKey(QStringLiteral("stylesheet"));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->containsKey(QStringLiteral("column_1")));
}

TEST(StyleSheetEditorList, EmptySetDisablesTheControls)
{
    StyleSheetEditor editor;
    editor.initPanelWithStylesheets(nullptr);
    EXPECT_EQ(editor.numberOfRows(), 0);
    EXPECT_FALSE(editor.fieldPopUp()->isEnabled());
    EXPECT_FALSE(editor.importButton()->isEnabled());
    EXPECT_FALSE(editor.exportButton()->isEnabled());
    EXPECT_EQ(editor.fieldDictionaryForRuleAtRow(0), nullptr);
}

TEST(StyleSheetEditorList, RowTextsHeightsAndToolTips)
{
    Ref<Dictionary> unnamed = field("column_x", "date", {});
    unnamed->removeObjectForKey(QStringLiteral("name"));
    EditorFixture f(setOf({field("_field_item", "item", {rule("handle-height", 2, 2, 10.0)}),
        field("_field_text", "text",
            {rule("font-size", 0, 999, 12.0), rule("font-size", 1, 3, 14.0, true), rule("tab-stops", 0, 999), rule("text-indent", 0, 1, 4.0),
                rule("line-height", 0, 999, 1.0)}),
        unnamed}));
    StyleSheetEditor& e = *f.editor;
    // Rows: item, its rule, text, five rules, the unnamed column.
    ASSERT_EQ(e.numberOfRows(), 9);
    EXPECT_EQ(e.levelColumnText(1), QStringLiteral("2"));
    EXPECT_EQ(e.levelColumnText(3), QStringLiteral("0 \u301C 999"));
    EXPECT_EQ(e.levelColumnText(4), QStringLiteral("[ 1 \u301C 3 ]"));
    EXPECT_EQ(e.levelColumnText(0), QStringLiteral("Level"));
    EXPECT_EQ(e.valueColumnText(0), QStringLiteral("1 rule"));
    EXPECT_EQ(e.valueColumnText(2), QStringLiteral("5 rules"));
    EXPECT_EQ(e.valueColumnText(8), QStringLiteral("0 rule"));
    EXPECT_EQ(e.ruleColumnText(3), QStringLiteral("font-size"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^  \\([0-9a-f]{8}\\)$")).match(e.ruleColumnText(8)).hasMatch());
    // A tab-stops rule has no value pop-up; its texts are as usual.
    EXPECT_EQ(e.dataCellForType(QStringLiteral("tab-stops")), nullptr);
    EXPECT_EQ(e.ruleList()->itemWidget(f.treeItem(5), 2), nullptr);
    EXPECT_EQ(e.ruleColumnText(5), QStringLiteral("tab-stops"));
    EXPECT_NE(e.dataCellForType(QStringLiteral("font-size")), nullptr);
    // Heights: a field row 19, the last rule of a field followed by a field 16, the rest 15.
    EXPECT_EQ(e.heightOfRow(0), 19.0);
    EXPECT_EQ(e.heightOfRow(1), 16.0);
    EXPECT_EQ(e.heightOfRow(3), 15.0);
    EXPECT_EQ(e.heightOfRow(7), 16.0);
    EXPECT_EQ(e.toolTip(0, QStringLiteral("rule")), QStringLiteral("Click to select field."));
    EXPECT_EQ(e.toolTip(1, QStringLiteral("level")), QStringLiteral("Click to select rule. Double-click to edit rule."));
    EXPECT_EQ(e.toolTip(0, QStringLiteral("popup")), QStringLiteral("Click to add a new rule."));
    EXPECT_EQ(e.toolTip(1, QStringLiteral("popup")), QStringLiteral("Click to edit rule."));
    EXPECT_EQ(e.toolTip(1, QStringLiteral("value")), QString());
    // The remove button of a field row is off; that of a rule row on.
    EXPECT_FALSE(f.button(0, 4)->isEnabled());
    EXPECT_TRUE(f.button(1, 4)->isEnabled());
}

namespace {

// How far apart the text and the ground of a picture are: the ground is its commonest colour, the
// text the pixel furthest from it in lightness.
int lightnessContrast(const QImage& picture)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y)];
    QRgb ground = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(ground))
            ground = it.key();
    int furthest = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        furthest = std::max(furthest, std::abs(QColor(it.key()).lightness() - QColor(ground).lightness()));
    return furthest;
}

} // namespace

TEST(StyleSheetEditorList, ALongRuleValueWidensItsColumnAndStaysReadableOnTheSelectedRow)
{
    EditorFixture f(setOf({field("_field_text", "text",
        {rule("font-family-name", 0, 999, Value(QStringLiteral("DejaVu Sans"))), rule("font-size", 0, 999, 12.0)})}));
    f.editor->resize(900, 400);
    QTreeWidget* list = f.editor->ruleList();
    auto valueButton = [&](int row) { return qobject_cast<QToolButton*>(list->itemWidget(f.treeItem(row), 2)); };
    QToolButton* value = valueButton(1);
    ASSERT_TRUE(value);
    // The value shows the family the name finds: longer than the column's own width.
    ASSERT_GT(value->sizeHint().width(), 110) << value->text().toStdString();
    // The whole value shows: its column is at least as wide as the value asks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return value->isVisible() && value->width() > 0; }, 2000));
    EXPECT_GE(list->header()->sectionSize(2), value->sizeHint().width());
    EXPECT_GE(value->width(), value->sizeHint().width());
    // A short value keeps the column's own width.
    EXPECT_GE(list->header()->sectionSize(2), 110);

    // Selected, the value is drawn in a colour that stands out from the selection, also while
    // the pointer rests on it and while its menu is pressed open.
    f.clickRow(1);
    ASSERT_EQ(f.editor->selectedRows(), (std::vector<int> {1}));
    value = valueButton(1);
    ASSERT_TRUE(value);
    QTest::mouseMove(value, value->rect().center());
    QApplication::processEvents();
    const QRect cell = value->geometry();
    EXPECT_GE(lightnessContrast(list->viewport()->grab(cell).toImage()), 100) << "resting on the value";
    value->setDown(true);
    EXPECT_GE(lightnessContrast(list->viewport()->grab(cell).toImage()), 100) << "pressed";
    value->setDown(false);
    QTest::mouseMove(list->viewport(), QPoint(2, 2));
    QApplication::processEvents();
    EXPECT_GE(lightnessContrast(list->viewport()->grab(cell).toImage()), 100) << "at rest";
    // Another window in front: the selection keeps a colour the value stands out from.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_GE(lightnessContrast(list->viewport()->grab(cell).toImage()), 100) << "in a window behind";
}

TEST(StyleSheetEditorList, LastRuleOfTheListIsFifteenHigh)
{
    EditorFixture f(setOf({field("_field_item", "item", {rule("bookmark", 0, 0, true)}), field("_field_text", "text", {rule("font-size", 0, 999, 12.0)})}));
    EXPECT_EQ(f.editor->heightOfRow(1), 16.0);
    EXPECT_EQ(f.editor->heightOfRow(3), 15.0);
}

TEST(StyleSheetEditorList, ShiftClickStaysInsideOneField)
{
    EditorFixture f(setOf({field("_field_item", "item", {rule("bookmark", 0, 0, true), rule("page-break-before", 0, 0, true)}),
        field("_field_text", "text", {rule("font-size", 0, 999, 12.0)})}));
    f.clickRow(1);
    f.clickRow(2, Qt::ShiftModifier);
    EXPECT_EQ(f.editor->selectedRows(), (std::vector<int> {1, 2}));
    // A rule of another field does not join; a plain click selects it alone.
    f.clickRow(4, Qt::ShiftModifier);
    EXPECT_EQ(f.editor->selectedRows(), (std::vector<int> {1, 2}));
    f.clickRow(3, Qt::ShiftModifier);
    EXPECT_EQ(f.editor->selectedRows(), (std::vector<int> {1, 2}));
    f.clickRow(4);
    EXPECT_EQ(f.editor->selectedRows(), (std::vector<int> {4}));
    EXPECT_EQ(f.editor->fieldDictionaryForRuleAtRow(4)->stringForKey(QStringLiteral("field")), QStringLiteral("_field_text"));
    EXPECT_EQ(f.editor->fieldDictionaryForRuleAtRow(3), f.set->dictionaryForKey(QStringLiteral("_field_text")));
    EXPECT_EQ(f.editor->fieldDictionaryForRuleAtRow(-1), nullptr);
}

TEST(StyleSheetEditorList, SelectFieldSelectsItsRowAndShowsItInTheChartPopUp)
{
    EditorFixture f(setOf({field("_field_item", "item", {rule("bookmark", 0, 0, true)}), field("_field_text", "text", {})}));
    f.editor->selectField(QStringLiteral("_field_text"));
    EXPECT_EQ(f.editor->selectedRows(), (std::vector<int> {2}));
    EXPECT_EQ(f.editor->fieldPopUp()->currentIndex(), 1);
    f.editor->selectField(QString());
    EXPECT_EQ(f.editor->selectedRows(), (std::vector<int> {0}));
    f.editor->selectField(QStringLiteral("_column_missing"));
    EXPECT_EQ(f.editor->selectedRows(), (std::vector<int> {0}));
}

TEST(StyleSheetEditorList, ViewSwitchAndPanelState)
{
    EditorFixture f(setOf({field("_field_item", "item", {rule("bookmark", 0, 0, true)})}));
    EXPECT_TRUE(f.editor->panelState()->boolForKey(QStringLiteral("outline view")));
    QTest::mouseClick(f.editor->viewMatrix()->button(1), Qt::LeftButton);
    EXPECT_FALSE(f.editor->isRuleListShown());
    EXPECT_TRUE(f.editor->fieldPopUp()->isVisible());
    EXPECT_FALSE(f.editor->panelState()->boolForKey(QStringLiteral("outline view")));
    f.editor->setPanelState(Dictionary::create({{QStringLiteral("outline view"), true}}));
    EXPECT_TRUE(f.editor->isRuleListShown());
    EXPECT_FALSE(f.editor->fieldPopUp()->isVisible());
}

TEST(StyleSheetEditorList, InstalledEntriesAreTheCallersObjects)
{
    Ref<Dictionary> text = field("_field_text", "text", {rule("font-size", 0, 999, 12.0)});
    EditorFixture f(setOf({text}));
    EXPECT_EQ(f.editor->styleSheets()->dictionaryForKey(QStringLiteral("_field_text")).get(), text.get());
    EXPECT_EQ(f.editor->styleSheetsForAllFields()->dictionaryForKey(QStringLiteral("_field_text")).get(), text.get());
}
