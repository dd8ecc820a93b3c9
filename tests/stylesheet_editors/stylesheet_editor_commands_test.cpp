// The rule commands reached through the rule list's buttons and menus: where a new or duplicated
// rule goes, what delete leaves, the value setters, menu validation and the reports.
#include "editor_support.h"

#include "stylesheet/StyleSheetManager.h"
#include "stylesheet_editors/StyleSheetPanel.h"

#include <QButtonGroup>

using namespace ziv;
using namespace ziv::test;

namespace {

// Field rows: 0 item, then text at 1 with A (text-color) at 2 and B (font-size) at 3.
Ref<Dictionary> textSet()
{
    return setOf({field("_field_item", "item", {}),
        field("_field_text", "text", {rule("text-color", 0, 999), rule("font-size", 0, 999, 12.0)})});
}

} // namespace

// Runs the add command with a faked rule editor and checks the place by object identity. With A
// (text-color) and B (font-size), a new font-size rule lands before B, giving A, new, B. A
// text-indent rule has no match and goes last, unless a rule is selected: with B selected it goes
// before B.
TEST(StyleSheetEditorCommands, AddedRuleGoesBeforeTheFirstOfItsFormatOrLast)
{
    struct Case {
        const char* name;
        int selectRow;
        const char* format;
        // Makes the faked rule editor return its rule marked as an attribute rule. The mark
        // arrives with the editor's answer, so the place has to be worked out from the edited
        // rule, not from the format picked in the menu.
        bool attribute;
        std::vector<int> expected; // 0 A, 1 B, 2 the new rule
    };
    const Case cases[] = {
        {"field row, same format as B", 1, "font-size", false, {0, 2, 1}},
        {"field row, a format not present", 1, "text-indent", false, {0, 1, 2}},
        {"rule B selected", 3, "text-indent", false, {0, 2, 1}},
        {"attribute rule does not count as the same format", 1, "font-size", true, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, since adding a rule changes the set and the reports held by
        // the owner.
        EditorFixture f(textSet());
        // The same array object is counted again after the command, so this also holds the editor
        // to changing the field's array in place.
        const Ref<Array> rules = rulesOf(f.set, QStringLiteral("_field_text"));
        const std::vector<const void*> before = identities(rules);
        // Stands in for the user's work in the rule editor. What the function returns is what gets
        // inserted, and a null result counts as cancelling.
        f.answerRuleEditorWith([&c](const Ref<Dictionary>& r) {
            Ref<Dictionary> edited = r->mutableCopy();
            if (c.attribute)
                edited->setBool(true, QStringLiteral("rule for attribute"));
            return edited;
        });
        f.clickRow(c.selectRow);
        f.chooseFromAddButton(c.selectRow, QStringLiteral("addNewRule:"), indexOfFormat(QStringLiteral("text"), QString::fromLatin1(c.format)));
        ASSERT_EQ(rules->count(), 3);
        const std::vector<const void*> after = identities(rules);
        // The new rule is the one object whose address was not in the list before. Comparing
        // contents would not do, as a new rule could equal an old one.
        const void* added = nullptr;
        for (const void* p : after)
            if (std::find(before.begin(), before.end(), p) == before.end())
                added = p;
        ASSERT_TRUE(added);
        std::vector<const void*> expected;
        // Turns the case's numbers into addresses: 0 and 1 index the old rules, 2 stands for the
        // added one. {0, 2, 1} thus becomes A, new, B.
        for (int which : c.expected)
            expected.push_back(which == 2 ? added : before[size_t(which)]);
        EXPECT_EQ(after, expected);
        // The new rule is selected and reported as a change request of its field.
        EXPECT_EQ(f.editor->itemAtRow(f.editor->selectedRow()).get(), added);
        // Stops here if there is no report, because the first one is opened next. One command must
        // give exactly one report.
        ASSERT_EQ(f.owner.partialReports.size(), 1u);
        const Ref<Array> reported = f.owner.partialReports[0]->arrayForKey(QStringLiteral("rules"));
        ASSERT_EQ(reported->count(), 1);
        // The report wraps each changed rule in a dictionary with "rule" and "field". The rule
        // inside must be the inserted object itself, not a copy.
        EXPECT_EQ(reported->objectAtIndex(0).toDictionary()->objectForKey(QStringLiteral("rule")).toObjectPointer(), added);
        EXPECT_EQ(reported->objectAtIndex(0).toDictionary()->stringForKey(QStringLiteral("field")), QStringLiteral("_field_text"));
        EXPECT_EQ(f.owner.partialReports[0]->dictionaryForKey(QStringLiteral("style sheets")).get(), f.editor->styleSheets().get());
    }
}

// Looks at the rules as they were handed to the rule editor, before any edit. A border starts at
// levels 0 to 0, while margin-left reaches up to 999.
TEST(StyleSheetEditorCommands, NewRulesStartWithTheirLevelRange)
{
    EditorFixture f(setOf({field("_field_item", "item", {})}));
    f.clickRow(0);
    f.chooseFromAddButton(0, QStringLiteral("addNewRule:"), indexOfFormat(QStringLiteral("item"), QStringLiteral("border")));
    // Row 0 still is the field here, because a field's rules are listed below it.
    f.chooseFromAddButton(0, QStringLiteral("addNewRule:"), indexOfFormat(QStringLiteral("item"), QStringLiteral("margin-left")));
    ASSERT_EQ(f.ruleEditorCalls.size(), 2u);
    EXPECT_EQ(f.ruleEditorCalls[0]->integerForKey(QStringLiteral("level from")), 0);
    EXPECT_EQ(f.ruleEditorCalls[0]->integerForKey(QStringLiteral("level to")), 0);
    EXPECT_EQ(f.ruleEditorCalls[1]->integerForKey(QStringLiteral("level to")), 999);
    EXPECT_EQ(StyleSheetEditor::defaultLevelToForFormat(QStringLiteral("font-size")), 999);
}

TEST(StyleSheetEditorCommands, CancelledRuleEditorChangesNothing)
{
    EditorFixture f(textSet());
    // A null reference is how the rule editor says that it was cancelled. Neither kind of report
    // may then be sent, and the field keeps its two rules.
    f.answerRuleEditorWith([](const Ref<Dictionary>&) { return Ref<Dictionary>(); });
    f.clickRow(1);
    f.chooseFromAddButton(1, QStringLiteral("addNewRule:"), 0);
    EXPECT_EQ(rulesOf(f.set, QStringLiteral("_field_text"))->count(), 2);
    EXPECT_TRUE(f.owner.partialReports.empty());
    EXPECT_TRUE(f.owner.wholeReports.empty());
}

TEST(StyleSheetEditorCommands, WithoutPartialActionTheWholeSetIsReported)
{
    // The false leaves the owner without an action for partial changes, so the editor has to fall
    // back on reporting its complete set, as the very object it holds.
    EditorFixture f(textSet(), false);
    f.clickRow(1);
    f.chooseFromAddButton(1, QStringLiteral("addNewRule:"), 0);
    ASSERT_EQ(f.owner.wholeReports.size(), 1u);
    EXPECT_EQ(f.owner.wholeReports[0].get(), f.editor->styleSheets().get());
    EXPECT_TRUE(f.owner.partialReports.empty());
}

TEST(StyleSheetEditorCommands, DuplicateGoesRightAfterItsRule)
{
    // Rules start at row 2, so a rule's index is its row less 2 and its copy belongs at row less
    // 1. For row 2 the copy of A goes to index 1, between A and B; for row 3 the copy of B goes to
    // index 2, the end.
    for (const int row : {2, 3}) {
        EditorFixture f(textSet());
        const Ref<Array> rules = rulesOf(f.set, QStringLiteral("_field_text"));
        const Value original = rules->objectAtIndex(row - 2);
        f.clickRow(row);
        f.chooseFromAddButton(row, QStringLiteral("duplicateRule:"), 0);
        ASSERT_EQ(rules->count(), 3);
        const Value copy = rules->objectAtIndex(row - 1);
        // Equal but not identical: a second reference to the same dictionary would pass the
        // equality check below, yet both rows would then share one rule.
        EXPECT_FALSE(copy.isIdenticalTo(original));
        EXPECT_EQ(copy, original);
        EXPECT_EQ(f.editor->itemAtRow(f.editor->selectedRow()).get(), copy.toObjectPointer());
    }
}

TEST(StyleSheetEditorCommands, DeletingTheOnlyRuleDropsTheFieldsRules)
{
    EditorFixture f(setOf({field("_field_item", "item", {rule("bookmark", 0, 0, true)})}));
    // Column 4 holds the remove button, and row 1 is the field's single rule.
    QTest::mouseClick(f.button(1, 4), Qt::LeftButton);
    QApplication::processEvents();
    const Ref<Dictionary> entry = f.set->dictionaryForKey(QStringLiteral("_field_item"));
    // The key itself must go, not stay behind with an empty array. The field's entry remains in
    // the set, so its row is still listed, with the count "0 rule".
    EXPECT_FALSE(entry->containsKey(QStringLiteral("stylesheet")));
    EXPECT_EQ(f.editor->numberOfRows(), 1);
    EXPECT_EQ(f.editor->valueColumnText(0), QStringLiteral("0 rule"));
    ASSERT_EQ(f.owner.partialReports.size(), 1u);
}

TEST(StyleSheetEditorCommands, DeletingAcrossFieldsReportsBottomRowFirst)
{
    EditorFixture f(textSet());
    rulesOf(f.set, QStringLiteral("_field_text")); // rows: 0 item, 1 text, 2 A, 3 B
    // This set takes the place of the fixture's, so the rows are now 0 item, 1 its bookmark rule,
    // 2 text and 3 its font-size rule.
    f.editor->initPanelWithStylesheets(setOf({field("_field_item", "item", {rule("bookmark", 0, 0, true)}),
        field("_field_text", "text", {rule("font-size", 0, 999, 12.0)})}));
    // Command-click adds rows of another field (only Shift keeps to one field).
    f.clickRow(1);
    f.clickRow(3, Qt::ControlModifier);
    ASSERT_EQ(f.editor->selectedRows(), (std::vector<int> {1, 3}));
    f.editor->performAction(QStringLiteral("delete:"));
    // Rules of two fields deleted by one command share a single report.
    ASSERT_EQ(f.owner.partialReports.size(), 1u);
    const Ref<Array> removed = f.owner.partialReports[0]->arrayForKey(QStringLiteral("rules"));
    ASSERT_EQ(removed->count(), 2);
    // Row 3 comes before row 1. Working from the bottom up keeps the numbers of the rows above
    // valid while rows are being removed.
    EXPECT_EQ(removed->objectAtIndex(0).toDictionary()->stringForKey(QStringLiteral("field")), QStringLiteral("_field_text"));
    EXPECT_EQ(removed->objectAtIndex(1).toDictionary()->stringForKey(QStringLiteral("field")), QStringLiteral("_field_item"));
    EXPECT_TRUE(f.editor->selectedRows().empty());
}

// Picks a title from the value menu of a rule and checks what is stored. Some titles write two
// keys: "upper-roman" puts 4 under "value" and its name under "type", and the checkbox titles set
// "default state" beside "value".
TEST(StyleSheetEditorCommands, ValueSettersReplaceTheSelectedRuleWithAChangedCopy)
{
    struct Case {
        const char* format;
        const char* kind;
        const char* title;
        const char* key;
        Value expected;
        // Null when the case has no second key to check.
        const char* key2;
        Value expected2;
    };
    const Case cases[] = {
        {"checkbox", "item", "Show Checkbox (On By Default)", "value", true, "default state", true},
        {"checkbox", "item", "Hide Checkbox", "value", false, "default state", false},
        {"line-height", "text", "2.0", "value", 2.0, nullptr, Value()},
        {"font-size", "text", "18", "value", 18.0, nullptr, Value()},
        {"list-style-type", "label", "upper-roman", "value", 4, "type", QStringLiteral("upper-roman")},
        {"sort-children", "text", "numerical value", "type", QStringLiteral("numerical value"), nullptr, Value()},
        {"bookmark", "item", "No", "value", false, nullptr, Value()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.title);
        const QString id = QStringLiteral("field_") + QString::fromLatin1(c.kind);
        // The starting value matches none of the expected ones, so a setter that did nothing is
        // noticed. Holding the reference also keeps the old rule alive, so its address cannot be
        // reused by the new one.
        const Ref<Dictionary> old = rule(QString::fromLatin1(c.format), 0, 999, QStringLiteral("old"));
        EditorFixture f(setOf({field(id, QString::fromLatin1(c.kind), {old})}));
        f.chooseValue(1, QString::fromLatin1(c.title));
        const Ref<Dictionary> now = rulesOf(f.set, id)->objectAtIndex(0).toDictionary();
        // The rule must be replaced by another object at the same index. Code that still holds the
        // old dictionary then keeps the old values.
        EXPECT_NE(now.get(), old.get());
        EXPECT_EQ(now->objectForKey(QString::fromLatin1(c.key)), c.expected);
        // The type has to agree as well: the "2.0" chosen for line-height must be stored as a
        // number, not as the menu's text.
        EXPECT_EQ(now->objectForKey(QString::fromLatin1(c.key)).type(), c.expected.type());
        if (c.key2)
            EXPECT_EQ(now->objectForKey(QString::fromLatin1(c.key2)), c.expected2);
        EXPECT_EQ(f.owner.partialReports.size(), 1u);
    }
}

TEST(StyleSheetEditorCommands, AddMenusOfFieldKinds)
{
    EditorFixture f(setOf({field("_field_label", "label", {}), field("column_3", "date", {})}));
    QMenu* label = f.editor->buildAddRuleMenu(QStringLiteral("label"), false);
    // Stops the test on a wrong count, because the first action is read next.
    ASSERT_EQ(label->actions().size(), 10);
    EXPECT_EQ(menuItemTitle(label->actions()[0]), QStringLiteral("list-style-type"));
    EXPECT_EQ(menuItemTag(label->actions()[0]), 0);
    // A date field has no formats to offer, so its menu is empty.
    EXPECT_TRUE(f.editor->buildAddRuleMenu(QStringLiteral("date"), false)->actions().isEmpty());
}

TEST(StyleSheetEditorCommands, MenuValidationFollowsTheSelection)
{
    EditorFixture f(textSet());
    auto enabled = [&f](const QString& action) {
        QAction item;
        setMenuItemAction(&item, action);
        // The editor may give no answer for an item, and that counts as enabled here.
        return f.editor->validateMenuItem(&item).value_or(true);
    };
    f.clickRow(1);
    EXPECT_FALSE(enabled(QStringLiteral("copy:")));
    EXPECT_FALSE(enabled(QStringLiteral("delete:")));
    // Off while no rule has been copied. The same question is asked again after copy: below and
    // then gets a yes.
    EXPECT_FALSE(enabled(QStringLiteral("paste:")));
    EXPECT_FALSE(enabled(QStringLiteral("dummy2:")));
    EXPECT_TRUE(enabled(QStringLiteral("dummy1:")));
    f.clickRow(2);
    EXPECT_TRUE(enabled(QStringLiteral("copy:")));
    EXPECT_TRUE(enabled(QStringLiteral("cut:")));
    EXPECT_TRUE(enabled(QStringLiteral("selectAll:")));
    f.editor->performAction(QStringLiteral("selectAll:"));
    // Select all takes the rules of the field, rows 2 and 3, and leaves out the field rows 0 and
    // 1. With nothing further to add, the command then turns itself off.
    EXPECT_EQ(f.editor->selectedRows(), (std::vector<int> {2, 3}));
    EXPECT_FALSE(enabled(QStringLiteral("selectAll:")));
    f.editor->performAction(QStringLiteral("copy:"));
    EXPECT_TRUE(enabled(QStringLiteral("paste:")));
    EXPECT_FALSE(enabled(QStringLiteral("undo:")));
    // The owner decides whether undo is possible, and the editor passes both the question and the
    // command on to it.
    f.owner.undoable = true;
    EXPECT_TRUE(enabled(QStringLiteral("undo:")));
    f.editor->performAction(QStringLiteral("undo:"));
    EXPECT_EQ(f.owner.undos, 1);
    // Without a target even copy: is off, though it was on earlier with a rule selected.
    f.editor->setTarget(nullptr);
    EXPECT_FALSE(enabled(QStringLiteral("copy:")));
}

TEST(StyleSheetEditorCommands, EditingTheNamedStyleColumnTypeOpensTheNamedStyles)
{
    const Ref<Dictionary> typeRule = rule("field-type", 0, 999, QStringLiteral("text"));
    EditorFixture f(setOf({field("_column_tag", "text", {typeRule})}));
    f.clickRow(1);
    f.editor->performAction(QStringLiteral("editRule:"));
    // The edit command must not reach the ordinary rule editor for this field, and the rule must
    // stay the same object.
    EXPECT_TRUE(f.ruleEditorCalls.empty());
    EXPECT_EQ(rulesOf(f.set, QStringLiteral("_column_tag"))->objectAtIndex(0).toObjectPointer(), typeRule.get());
    StyleSheetPanel* panel = StyleSheetPanel::sharedInstance();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->selectedSegment(), 2);
    // The panel is shared by the whole process, so leaving it open would carry over into later
    // tests.
    panel->hide();
}

TEST(StyleSheetEditorCommands, DoubleClickEditsTheRule)
{
    EditorFixture f(textSet());
    // Both levels become 3, so the level column must read a single "3" instead of a range.
    f.answerRuleEditorWith([](const Ref<Dictionary>& r) {
        Ref<Dictionary> edited = r->mutableCopy();
        edited->setInteger(3, QStringLiteral("level from"));
        edited->setInteger(3, QStringLiteral("level to"));
        return edited;
    });
    QTreeWidget* list = f.editor->ruleList();
    const QRect rect = list->visualItemRect(f.treeItem(3));
    // A plain click goes first, as with a real mouse. The two together must still lead to one edit
    // and one report.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 40, rect.center().y()));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 40, rect.center().y()));
    // Row 3 is rule B, at index 1. The array is read again because the edited rule is a new
    // object.
    const Ref<Dictionary> now = rulesOf(f.set, QStringLiteral("_field_text"))->objectAtIndex(1).toDictionary();
    EXPECT_EQ(now->integerForKey(QStringLiteral("level from")), 3);
    EXPECT_EQ(f.editor->levelColumnText(3), QStringLiteral("3"));
    EXPECT_EQ(f.owner.partialReports.size(), 1u);
}
