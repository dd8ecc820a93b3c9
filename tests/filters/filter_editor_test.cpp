/*
 * Exercises the filter rule editor through its rows, menus, fields, pasteboards, pickers and
 * outline model. Most tests build a fixture whose tree starts as one root group at row 0, add
 * rules by vocabulary string, and then check the rule dictionaries themselves, the selection, the
 * undo manager and the number of reports the host received. New rules land relative to the
 * selected row, so the order of the add calls decides the shape of each tree. Rows shift as rules
 * come and go, which is why tests hold on to a rule and ask for its row again.
 */
#include "filters/FilterEditor.h"
#include "filters/FilterValuePickers.h"

#include "model/ModelDefaults.h"
#include "platform/formats/Format.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/text/AttributedString.h"
#include "platform/values/Archiver.h"
#include "stylesheet/FilterKeys.h"
#include "stylesheet/FilterManager.h"
#include "toolbox/Utilities.h"

#include "platform/actions/MenuItem.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace ziv {
namespace {

// addRule takes a position in the manager's full condition list. Looking it up from the vocabulary
// string keeps the tests independent of the order of that list.
int tagOf(const QString& vocabulary)
{
    return int(FilterManager::sharedInstance()->allAvailableConditions()->indexOfObject(Value(vocabulary)));
}

// A host that counts the reports and keeps the last array it was told of.
struct Host {
    int told = 0;
    Ref<Array> last;
    void attach(FilterEditor& editor)
    {
        // The action captures this host by address, so the host must stay where it is for as long
        // as the editor can report to it.
        editor.setTarget(this);
        editor.setAction([this](const Ref<Array>& rules) {
            ++told;
            last = rules;
        });
    }
};

// An editor loaded with a new filter's root group, shown in a window of its own.
struct EditorFixture {
    EditorFixture()
    {
        window.resize(800, 400);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(editor.panelView());
        // A pasteboard in memory keeps copy and paste in the tests away from the user's clipboard.
        editor.setPasteboard(&board);
        editor.setActivationDelay(0);
        editor.initPanelWithRules(defaultFilter()->arrayForKey(FilterRules), &undo);
        // The host is attached after the rules are loaded, so its count starts with the first
        // edit. Tests that expect exactly one report after one added rule rely on this order.
        host.attach(editor);
    }
    // Both helpers read the tree again through row 0 at each call, so they show the current root
    // group even after an undo or a redo.
    Ref<Dictionary> root() const { return editor.ruleAtRow(0); }
    Ref<Array> children() const { return root()->arrayForKey(FilterRuleValue); }
    // Adds a rule of the vocabulary with the given row selected first (none: -1).
    Ref<Dictionary> add(const QString& vocabulary, int selectedRow)
    {
        // The selection is set before the call because addRule reads it to choose the place:
        // inside an open group, or below any other selected rule.
        editor.selectRows(selectedRow >= 0 ? std::vector<int> {selectedRow} : std::vector<int> {});
        editor.addRule(tagOf(vocabulary));
        // Each edit is its own user event, so each is its own undo step.
        QApplication::processEvents();
        // The new rule is found through the selection, so this helper relies on addRule selecting
        // what it has just inserted.
        return editor.ruleAtRow(editor.selectedRow());
    }

    // Members are destroyed in reverse order, so the editor goes before the window. The other way
    // round, the window would delete the panel view, which its layout made a child of the window,
    // while the editor still existed.
    QWidget window;
    FilterEditor editor;
    UndoManager undo;
    MemoryPasteboard board;
    Host host;
};

TEST(FilterEditor, AnEmptyEditorAppendsAtTheTopLevelAndHasNoViewState)
{
    FilterEditor editor;
    // Both the rule list and the undo manager may be null: the editor then has no rows, rules()
    // gives an empty array and not null, and edits work without undo.
    editor.initPanelWithRules(nullptr, nullptr);
    EXPECT_EQ(editor.numberOfRows(), 0);
    EXPECT_EQ(editor.guiStates(), nullptr);
    EXPECT_TRUE(editor.rules()->isEmpty());
    editor.addRule(tagOf(QStringLiteral("type.text|condition.contains|")));
    ASSERT_EQ(editor.rules()->count(), 1);
    EXPECT_EQ(editor.rules()->objectAtIndex(0).toDictionary()->stringForKey(FilterRuleType), TypeText);
    // A negative tag (a type entry of the menu) adds nothing.
    editor.addRule(-1);
    EXPECT_EQ(editor.rules()->count(), 1);
}

TEST(FilterEditor, NewRulesGoInsideTheRootGroupOrBelowTheSelectedRule)
{
    EditorFixture f;
    // Row 0 selected: the menu heading says within, and the rule goes inside the root group.
    f.editor.selectRows({0});
    // The caller owns the menu, hence the unique_ptr. Its heading reflects the selection at the
    // time it is built, so a new menu is made after the selection changes.
    std::unique_ptr<QMenu> menu(f.editor.editRuleMenu());
    EXPECT_EQ(menu->actions().first()->text(), localizedString(QStringLiteral("FilterStrings"), QStringLiteral("Add New Rule Within This Rule")));
    // Each type's submenu names its conditions, the value in brackets.
    QStringList textConditions;
    for (QAction* type : menu->actions())
        if (type->menu() && type->text() == localizedString(QStringLiteral("FilterStrings"), TypeText))
            for (QAction* condition : type->menu()->actions())
                textConditions << condition->text();
    const QString value = QStringLiteral("[%1]").arg(
        localizedString(QStringLiteral("FilterStrings"), QStringLiteral("Value")));
    EXPECT_TRUE(textConditions.contains(QStringLiteral("Text contains ") + value))
        << textConditions.join(u'|').toStdString();
    const Ref<Dictionary> text = f.add(QStringLiteral("type.text|condition.contains|"), 0);
    ASSERT_EQ(f.children()->count(), 1);
    // Identity is compared, not equality: the dictionary in the tree must be the very one the
    // editor shows in its row, or later edits through one would be missed by the other.
    EXPECT_TRUE(f.children()->objectAtIndex(0).isIdenticalTo(Value(text)));
    EXPECT_EQ(text->objectForKey(FilterRuleValue), Value(QString()));
    EXPECT_EQ(f.host.told, 1);
    EXPECT_TRUE(f.host.last.get() != nullptr);

    // A collapsed group selected: the new rule follows it in its parent and the group opens.
    const Ref<Dictionary> group = f.add(QStringLiteral("type.condition|condition.any|"), 1);
    // A new group starts open, and an open selected group takes the next rule inside. Collapsing
    // it is what sends the rule below it instead.
    f.editor.collapseRule(group);
    const int groupRow = f.editor.rowForRule(group.get());
    f.editor.selectRows({groupRow});
    menu.reset(f.editor.editRuleMenu());
    EXPECT_EQ(menu->actions().first()->text(), localizedString(QStringLiteral("FilterStrings"), QStringLiteral("Add New Rule Below This Rule")));
    const Ref<Dictionary> level = f.add(QStringLiteral("type.level|condition.equal|"), groupRow);
    // The children are now the text rule, the group and the level rule. The rows were root 0, text
    // 1 and group 2 when the last one was added.
    EXPECT_EQ(f.children()->count(), 3);
    EXPECT_TRUE(f.children()->objectAtIndex(2).isIdenticalTo(Value(level)));
    EXPECT_TRUE(f.editor.isExpanded(group.get()));
    EXPECT_EQ(level->objectForKey(FilterRuleValue).toInt(), 1);
}

TEST(FilterEditor, NewRulesTakeTheValueTheirTypeStartsWith)
{
    EditorFixture f;
    // Taken before the rules are added, so a date rule that starts with the current time cannot be
    // earlier. The check allows one second less, which lets a time cut to whole seconds pass.
    const QDateTime before = QDateTime::currentDateTime();
    struct Case {
        const char* vocabulary;
        std::function<bool(const Value&)> check;
    };
    const QDate today = QDate::currentDate();
    // The Bool cases test the type as well as the truth, since a number would also convert. Qt
    // counts Monday as 1 and Sunday as 7, so the remainder by 7 gives 0 for Sunday and leaves the
    // other days as they are. The connection rule carries its Yes in the vocabulary and stores no
    // value.
    const Case cases[] = {
        {"type.item|condition.bookmark|Yes", [](const Value& v) { return v.type() == Value::Type::Bool && v.toBool(); }},
        {"type.item|condition.lock|No", [](const Value& v) { return v.type() == Value::Type::Bool && !v.toBool(); }},
        {"type.field|condition.equal|", [](const Value& v) { return v.toString() == QLatin1String("_field_text"); }},
        {"type.column|condition.equal|", [](const Value& v) { return v.toString() == QLatin1String("_column_outline"); }},
        {"type.numerical|condition.greater|", [](const Value& v) { return v.isNumber() && v.toInt() == 0; }},
        {"type.date|condition.equal|", [&before](const Value& v) { return v.toDateTime() >= before.addSecs(-1); }},
        {"type.duration|condition.less|", [](const Value& v) { return v.toString() == QLatin1String("1d"); }},
        {"type.week_from_now|condition.past_date.within|", [](const Value& v) { return v.toInt() == 1; }},
        {"type.year|condition.equal|", [today](const Value& v) { return v.toInt() == today.year(); }},
        {"type.month|condition.equal|", [today](const Value& v) { return v.toInt() == today.month(); }},
        {"type.day_of_week|condition.equal|", [today](const Value& v) { return v.toInt() == today.dayOfWeek() % 7; }},
        {"type.color_label|condition.equal|", [](const Value& v) { return v.toUInt64() == 1; }},
        {"type.connection|Yes|", [](const Value& v) { return v.isNil(); }},
    };
    for (const Case& c : cases) {
        // The root is selected for each case, so the rules collect side by side in the root group
        // and none depends on the one before.
        const Ref<Dictionary> rule = f.add(QString::fromLatin1(c.vocabulary), 0);
        ASSERT_TRUE(rule) << c.vocabulary;
        EXPECT_TRUE(c.check(rule->objectForKey(FilterRuleValue))) << c.vocabulary << " " << qPrintable(rule->objectForKey(FilterRuleValue).description());
    }
    // A new group starts open and says so.
    const Ref<Dictionary> group = f.add(QStringLiteral("type.condition|condition.not_any|"), 0);
    // The open state is kept in the rule dictionary itself, under a key of its own beside the
    // value, and the value of a group is the array of its children.
    EXPECT_TRUE(group->boolForKey(QStringLiteral("expand")));
    EXPECT_TRUE(group->objectForKey(FilterRuleValue).isArray());
}

TEST(FilterEditor, TypedValuesAreStoredByTypeAndANonNumberIsRefusedWithAnError)
{
    EditorFixture f;
    // The window has to be on screen: the field needs focus to be typed into, and isVisible stays
    // false for the error label as long as a parent is hidden.
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    const Ref<Dictionary> number = f.add(QStringLiteral("type.numerical|condition.greater|"), 0);
    const Ref<Dictionary> level = f.add(QStringLiteral("type.level|condition.equal|"), 0);
    const Ref<Dictionary> text = f.add(QStringLiteral("type.text|condition.contains|"), 0);
    const int told = f.host.told;

    // The same text is stored by the type of the rule. A numerical rule keeps 2.5, while a level
    // rule takes whole numbers and drops the fraction, leaving 2. Each stored value makes one
    // report, so two are expected.
    EXPECT_TRUE(f.editor.setValueTextAtRow(f.editor.rowForRule(number.get()), QStringLiteral("2.5")));
    EXPECT_DOUBLE_EQ(number->doubleForKey(FilterRuleValue), 2.5);
    EXPECT_TRUE(f.editor.setValueTextAtRow(f.editor.rowForRule(level.get()), QStringLiteral("2.5")));
    EXPECT_EQ(level->objectForKey(FilterRuleValue).toInt(), 2);
    EXPECT_EQ(f.host.told, told + 2);

    // Typed into the value field with the keyboard, as a user does.
    auto* field = qobject_cast<QLineEdit*>(f.editor.valueWidgetAtRow(f.editor.rowForRule(text.get())));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("pear"));
    // The Return key commits the field; the keystrokes before it only fill the widget.
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(text->stringForKey(FilterRuleValue), QStringLiteral("pear"));
    // The vocabulary string doubles as the key of a localized format, and the sentence is that
    // format with the rule's value put in.
    EXPECT_EQ(f.editor.sentenceForRule(text), stringWithFormat(localizedString(QStringLiteral("FilterStrings"), QStringLiteral("type.text|condition.contains|")), QStringLiteral("pear")));

    // Not numbers: shown as an error, never stored, no undo step, the host not told.
    const int toldBefore = f.host.told;
    const QString undoName = f.undo.undoActionName();
    // These cover no digits, an empty text, digits followed by letters, and a number too large for
    // a double. A parser that stops at the first bad character would accept 12abc as 12, so the
    // whole text has to be read.
    for (const char* bad : {"abc", "", "12abc", "1e999"}) {
        EXPECT_FALSE(f.editor.setValueTextAtRow(f.editor.rowForRule(number.get()), QString::fromLatin1(bad))) << bad;
        EXPECT_DOUBLE_EQ(number->doubleForKey(FilterRuleValue), 2.5) << bad;
        EXPECT_FALSE(f.editor.errorText().isEmpty()) << bad;
    }
    auto* error = f.editor.panelView()->findChild<QLabel*>(QStringLiteral("TEXT_error"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    // The message quotes the refused text, and the last one tried in the loop was 1e999.
    EXPECT_TRUE(error->text().contains(QStringLiteral("1e999")));
    EXPECT_EQ(f.host.told, toldBefore);
    EXPECT_EQ(f.undo.undoActionName(), undoName);
    // A good value clears the error.
    EXPECT_TRUE(f.editor.setValueTextAtRow(f.editor.rowForRule(number.get()), QStringLiteral("7")));
    EXPECT_TRUE(f.editor.errorText().isEmpty());
    EXPECT_FALSE(error->isVisible());

    // A whole number past the 64-bit range is refused with the reason, not stored as its wrap.
    const int levelRow = f.editor.rowForRule(level.get());
    // The signed 64-bit range ends at 9223372036854775807, about 9.22e18, so 9.3e18 lies just
    // outside it on either side. The last text is one past the end. The level keeps the 2 it was
    // given above.
    for (const char* bad : {"1e300", "9.3e18", "-9.3e18", "9223372036854775808"}) {
        EXPECT_FALSE(f.editor.setValueTextAtRow(levelRow, QString::fromLatin1(bad))) << bad;
        EXPECT_EQ(level->objectForKey(FilterRuleValue).toInt(), 2) << bad;
        EXPECT_TRUE(f.editor.errorText().contains(QString::fromLatin1(bad))) << bad;
    }
    struct Case {
        const char* text;
        std::int64_t value;
    };
    // The largest 64-bit value has no exact double: converting it gives 9223372036854775808, which
    // is refused above. It must therefore be read as an integer, while 1e3 shows that exponent
    // notation is accepted too and stored as 1000.
    for (const Case c : {Case {"9223372036854775807", INT64_MAX}, Case {"-9e18", std::int64_t(-9e18)}, Case {"1e3", 1000}}) {
        EXPECT_TRUE(f.editor.setValueTextAtRow(levelRow, QString::fromLatin1(c.text))) << c.text;
        EXPECT_EQ(level->objectForKey(FilterRuleValue).toInt64(), c.value) << c.text;
    }
}

TEST(FilterEditor, TheFirstRowStaysAndAGroupGoesWithItsChildren)
{
    EditorFixture f;
    const Ref<Dictionary> group = f.add(QStringLiteral("type.condition|condition.any|"), 0);
    // The group is open and selected, so this rule and the next go inside it. The fifth rule is
    // added with the root selected and becomes the group's sibling.
    f.add(QStringLiteral("type.text|condition.contains|"), f.editor.rowForRule(group.get()));
    f.add(QStringLiteral("type.text|condition.is|"), f.editor.rowForRule(group.get()));
    const Ref<Dictionary> other = f.add(QStringLiteral("type.bool|condition.checked|"), 0);
    // Five rows: the root, the group, its two text rules and the checked rule.
    ASSERT_EQ(f.editor.numberOfRows(), 5);

    QAction probe;
    // The editor recognizes a menu item by the action name attached to it, so a bare QAction with
    // that name stands in for the real Delete item.
    setMenuItemAction(&probe, QStringLiteral("delete:"));
    f.editor.selectRows({0});
    // No answer counts as true here, so the test fails unless the editor itself refuses the item.
    EXPECT_FALSE(f.editor.validateMenuItem(&probe).value_or(true));
    EXPECT_FALSE(f.editor.removeButtonAtRow(0)->isEnabled());
    EXPECT_TRUE(f.editor.removeButtonAtRow(1)->isEnabled());

    // The root row, the group and one of its children: the group goes whole, the root stays.
    f.editor.selectRows({0, 1, 2});
    // Row 2 is a child of row 1, and both are selected. The child must go along with its group and
    // not be removed a second time, or the checked rule behind it could be lost.
    f.editor.removeRule();
    ASSERT_EQ(f.children()->count(), 1);
    EXPECT_TRUE(f.children()->objectAtIndex(0).isIdenticalTo(Value(other)));
    EXPECT_EQ(f.editor.numberOfRows(), 2);
}

TEST(FilterEditor, CopyPasteFollowsTheSelectedRuleAndUndoRestoresTreeAndSelection)
{
    EditorFixture f;
    const Ref<Dictionary> group = f.add(QStringLiteral("type.condition|condition.any|"), 0);
    const Ref<Dictionary> inside = f.add(QStringLiteral("type.text|condition.contains|"), f.editor.rowForRule(group.get()));
    // This leaves the root at row 0, the group at 1, the text rule at 2 and the checked rule at 3.
    const Ref<Dictionary> copied = f.add(QStringLiteral("type.bool|condition.checked|"), 0);
    f.editor.selectRows({f.editor.rowForRule(copied.get())});
    f.editor.copy();
    ASSERT_TRUE(f.board.availableType(FilterRulePBoardType));
    const Ref<Array> before = f.editor.rules();
    const int insideRow = f.editor.rowForRule(inside.get());
    f.editor.selectRows({insideRow});
    const int told = f.host.told;
    f.editor.paste();
    QApplication::processEvents();
    const Ref<Array> groupChildren = group->arrayForKey(FilterRuleValue);
    ASSERT_EQ(groupChildren->count(), 2);
    EXPECT_EQ(groupChildren->objectAtIndex(1).toDictionary()->stringForKey(FilterRuleCondition), ConditionChecked);
    // The pasted rule becomes the selection. It sits in row 3, directly after the text rule in row
    // 2, and the checked rule it was copied from moves down to row 4.
    EXPECT_EQ(f.editor.selectedRows(), (std::vector<int> {insideRow + 1}));
    EXPECT_EQ(f.host.told, told + 1);

    ASSERT_TRUE(f.undo.canUndo());
    EXPECT_EQ(f.undo.undoActionName(), localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Change Filter")));
    f.undo.undo();
    QApplication::processEvents();
    EXPECT_EQ(Value(f.editor.rules()), Value(before));
    // Undo restores the selection from before the paste along with the rules, and it reports to
    // the host like any other change.
    EXPECT_EQ(f.editor.selectedRows(), (std::vector<int> {insideRow}));
    EXPECT_EQ(f.host.told, told + 2);
    f.undo.redo();
    // The group is reached through row 0 and not through the handle taken before the undo, so the
    // check reads what the editor holds now.
    EXPECT_EQ(f.editor.ruleAtRow(0)->arrayForKey(FilterRuleValue)->objectAtIndex(0).toDictionary()
                  ->arrayForKey(FilterRuleValue)->count(),
        2);
    EXPECT_EQ(f.host.told, told + 3);

    // Pasteboard data that is no rule list changes nothing.
    f.board.declareTypes({FilterRulePBoardType});
    // The declared type is the right one, so paste gets as far as reading the data and has to give
    // up there without touching the tree.
    f.board.setData(QByteArray("garbage"), FilterRulePBoardType);
    const Ref<Array> now = f.editor.rules();
    f.editor.paste();
    EXPECT_EQ(Value(f.editor.rules()), Value(now));
}

TEST(FilterEditor, DragsMoveRulesButNeverIntoTheirOwnBranchOrAboveTheRoot)
{
    EditorFixture f;
    const Ref<Dictionary> group = f.add(QStringLiteral("type.condition|condition.any|"), 0);
    const Ref<Dictionary> nested = f.add(QStringLiteral("type.condition|condition.all|"), f.editor.rowForRule(group.get()));
    const Ref<Dictionary> text = f.add(QStringLiteral("type.text|condition.contains|"), 0);
    MemoryPasteboard drag;

    // The group into its own nested group, the root into its children, above the first row: refused.
    ASSERT_TRUE(f.editor.writeRows({f.editor.rowForRule(group.get())}, drag));
    // The three arguments are the drag, the parent to drop into and the position among its
    // children. A null parent means the top level. Moving a group into itself or its own branch
    // would cut that branch off from the tree.
    EXPECT_FALSE(f.editor.validateDrop(drag, nested, 0));
    EXPECT_FALSE(f.editor.validateDrop(drag, group, 0));
    EXPECT_FALSE(f.editor.validateDrop(drag, nullptr, 0));
    EXPECT_FALSE(f.editor.validateDrop(drag, f.root(), -1));
    // The root row cannot be picked up at all, so the refusal comes when the drag starts and not
    // at the drop.
    EXPECT_FALSE(f.editor.writeRows({0}, drag));

    // A rule below the root group at the top level.
    ASSERT_TRUE(f.editor.writeRows({f.editor.rowForRule(text.get())}, drag));
    // Position 0 at the top level would be above the root and is refused; position 1 is directly
    // below it and is the first one allowed.
    ASSERT_TRUE(f.editor.validateDrop(drag, nullptr, 1));
    ASSERT_TRUE(f.editor.acceptDrop(drag, nullptr, 1));
    const Ref<Array> top = f.editor.rules();
    ASSERT_EQ(top->count(), 2);
    EXPECT_EQ(top->objectAtIndex(1).toDictionary()->stringForKey(FilterRuleType), TypeText);
    EXPECT_EQ(f.children()->count(), 1);
    // The row is looked up through the handle from before the drop, so this also shows that the
    // move carried the same dictionary over and did not leave a copy.
    EXPECT_EQ(f.editor.selectedRows(), (std::vector<int> {f.editor.rowForRule(text.get())}));

    // Next to itself: nothing is lost or doubled.
    ASSERT_TRUE(f.editor.writeRows({f.editor.rowForRule(group.get())}, drag));
    // Positions are counted before the dragged rule is taken out. The group is the sole child, at
    // 0, and is dropped at 1; once it is removed the list is empty, so the insertion has to happen
    // at 0.
    ASSERT_TRUE(f.editor.acceptDrop(drag, f.root(), 1));
    EXPECT_EQ(f.children()->count(), 1);
    EXPECT_TRUE(f.children()->objectAtIndex(0).isIdenticalTo(Value(group)));

    // A drag from another editor is refused.
    FilterEditor other;
    // The second editor is loaded with the same rules, so every position in the drag would also
    // fit there. The refusal has to come from knowing which editor began the drag.
    other.initPanelWithRules(f.editor.rules(), nullptr);
    EXPECT_FALSE(other.validateDrop(drag, nullptr, 1));
}

TEST(FilterEditor, ACancelledDragLeavesNothingThatTakesAnotherEditorsDrop)
{
    EditorFixture a;
    const Ref<Dictionary> first = a.add(QStringLiteral("type.text|condition.contains|"), 0);
    const Ref<Dictionary> second = a.add(QStringLiteral("type.bool|condition.checked|"), 0);
    EditorFixture b;
    b.add(QStringLiteral("type.level|condition.equal|"), 0);
    b.add(QStringLiteral("type.text|condition.is|"), 0);
    // A deep copy, because the comparison after the refused drop must not be made against arrays
    // that the editor could have changed in the meantime.
    const Value before = Value(a.editor.rules()).deepCopy();

    // A drag begins in a and is cancelled: no drop ever comes.
    MemoryPasteboard cancelled;
    ASSERT_TRUE(a.editor.writeRows({a.editor.rowForRule(first.get())}, cancelled));
    // A drag of b's second rule is dropped on a.
    MemoryPasteboard fromB;
    // Rule 1 of the root group exists in both editors. If a read the positions alone, it would
    // move its own second rule in place of b's.
    ASSERT_TRUE(b.editor.writeRows({b.editor.rowForRule(b.children()->objectAtIndex(1).toDictionary().get())}, fromB));
    EXPECT_FALSE(a.editor.validateDrop(fromB, nullptr, 1));
    EXPECT_FALSE(a.editor.acceptDrop(fromB, nullptr, 1));
    EXPECT_EQ(Value(a.editor.rules()), before);

    // Positions with no drag named are refused too; a's own next drag replaces the cancelled one.
    MemoryPasteboard bare;
    bare.declareTypes({FilterRuleIndexesPBoardType});
    // This copies the positions and leaves out whatever names the drag, so even positions that
    // came from a itself are not enough for a drop.
    bare.setData(cancelled.dataForType(FilterRuleIndexesPBoardType), FilterRuleIndexesPBoardType);
    EXPECT_FALSE(a.editor.validateDrop(bare, nullptr, 1));
    MemoryPasteboard own;
    ASSERT_TRUE(a.editor.writeRows({a.editor.rowForRule(second.get())}, own));
    // The editor remembers one drag at a time. Starting the second one makes the cancelled
    // pasteboard stale, although the same editor wrote it.
    EXPECT_FALSE(a.editor.validateDrop(cancelled, nullptr, 1));
    ASSERT_TRUE(a.editor.acceptDrop(own, nullptr, 1));
    ASSERT_EQ(a.editor.rules()->count(), 2);
    EXPECT_EQ(a.editor.rules()->objectAtIndex(1).toDictionary()->stringForKey(FilterRuleType), TypeBool);
}

TEST(FilterEditor, CellsDescribeGroupsConditionsAndColourLabels)
{
    EditorFixture f;
    const QString rule = localizedString(QStringLiteral("FilterStrings"), QStringLiteral("rule"));
    const QString rules = localizedString(QStringLiteral("FilterStrings"), QStringLiteral("rules"));
    // The singular is used for 0 as well as for 1; the plural begins at 2, as checked below.
    EXPECT_EQ(f.editor.valueTextForRule(f.root()), stringWithFormat(QStringLiteral("(%d %@)"), 0, rule));
    f.add(QStringLiteral("type.bool|condition.checked|"), 0);
    EXPECT_EQ(f.editor.valueTextForRule(f.root()), stringWithFormat(QStringLiteral("(%d %@)"), 1, rule));
    const Ref<Dictionary> item = f.add(QStringLiteral("type.item|condition.visible|No"), 0);
    EXPECT_EQ(f.editor.valueTextForRule(f.root()), stringWithFormat(QStringLiteral("(%d %@)"), 2, rules));

    // Choosing "Yes" in the condition pop-up of an item rule sets the value to true.
    const Ref<Array> strings = FilterManager::sharedInstance()->allAvailableConditionsForRule(TypeItem);
    // This index counts within the conditions of the item type, unlike the position in the full
    // list that addRule takes.
    const int yes = int(strings->indexOfObject(Value(QStringLiteral("type.item|condition.visible|Yes"))));
    f.editor.setConditionAtRow(f.editor.rowForRule(item.get()), yes);
    EXPECT_TRUE(item->boolForKey(FilterRuleValue));
    // Yes and No share one condition and differ in the value, so the index has to be worked out
    // from both.
    EXPECT_EQ(f.editor.conditionIndexForRule(item), yes);

    // An empty text shows the bracketed placeholder in its sentence.
    const Ref<Dictionary> text = f.add(QStringLiteral("type.text|condition.is|"), 0);
    EXPECT_TRUE(f.editor.sentenceForRule(text).contains(
        QStringLiteral("[%1]").arg(localizedString(QStringLiteral("FilterStrings"), QStringLiteral("Value")))));

    // Colour labels: none or all read "All labels", one "1 label", three "3 labels".
    const int labels = int(model_defaults::labelArray()->count());
    // The mask 0b111 below sets three labels, so at least that many must be defined.
    ASSERT_GE(labels, 3);
    const Ref<Dictionary> color = f.add(QStringLiteral("type.color_label|condition.equal|"), 0);
    // The picker's mask goes to the selected rule, so the row is selected first. The button is
    // fetched again for each title, in case the row was given a new widget.
    auto titleFor = [&](unsigned mask) {
        f.editor.selectRows({f.editor.rowForRule(color.get())});
        f.editor.setColorLabelFromPicker(mask);
        return qobject_cast<QPushButton*>(f.editor.valueWidgetAtRow(f.editor.rowForRule(color.get())))->text();
    };
    const QString all = localizedString(QStringLiteral("FilterStrings"), QStringLiteral("All labels"));
    EXPECT_EQ(titleFor(0), all);
    // One bit stands for each label: with 10 labels the full mask is (1 << 10) - 1, or 1023.
    // Shifting a 32-bit value by 32 is undefined, so that case uses all bits directly.
    EXPECT_EQ(titleFor(labels >= 32 ? ~0u : (1u << labels) - 1), all);
    EXPECT_EQ(titleFor(1), stringWithFormat(QStringLiteral("%d %@"), 1, localizedString(QStringLiteral("FilterStrings"), QStringLiteral("label"))));
    EXPECT_EQ(titleFor(0b111), stringWithFormat(QStringLiteral("%d %@"), 3, localizedString(QStringLiteral("FilterStrings"), QStringLiteral("labels"))));
    // The swatch draws only the labels set, 16 to a row.
    const QImage swatch = FilterEditor::colorLabelSwatch(1u << 17);
    // Cells are 7 by 7, so 16 of them make a width of 112. Label 17 is the second cell of the
    // second row, which gives a height of 14 and puts its inside at pixel (9, 9). Pixel (2, 2)
    // belongs to label 0, which is not set.
    EXPECT_EQ(swatch.size(), QSize(112, 14));
    EXPECT_EQ(qAlpha(swatch.pixel(2, 2)), 0);
    if (labels > 17)
        EXPECT_GT(qAlpha(swatch.pixel(7 + 2, 7 + 2)), 0);
}

TEST(FilterEditor, PickersStoreTheirValueAndACancelOrAnUnreadableDateStoresNothing)
{
    EditorFixture f;
    const Ref<Dictionary> date = f.add(QStringLiteral("type.date|condition.equal|"), 0);
    const Ref<Dictionary> time = f.add(QStringLiteral("type.time|condition.less|"), 0);
    bool showDate = false;
    bool showTime = false;
    std::optional<QDateTime> answer;
    // The picker is a replaceable function shared by the whole process. The replacement refers to
    // local variables, so the saved one must be put back before the test ends.
    const auto saved = FilterValuePickers::datePicker();
    FilterValuePickers::datePicker() = [&](QWidget*, QPoint, const QDateTime&, bool d, bool t) {
        showDate = d;
        showTime = t;
        return answer;
    };
    f.editor.selectRows({f.editor.rowForRule(date.get())});
    const Value before = date->objectForKey(FilterRuleValue);
    const QString undoName = f.undo.undoActionName();
    const int told = f.host.told;
    // The answer is still empty, which stands for a cancel: the value stays as it was and the host
    // hears nothing.
    f.editor.setDateWithPicker();
    EXPECT_TRUE(showDate);
    EXPECT_FALSE(showTime);
    EXPECT_EQ(date->objectForKey(FilterRuleValue), before);
    EXPECT_EQ(f.host.told, told);

    answer = QDateTime(QDate(2009, 3, 5), QTime(0, 0));
    f.editor.setDateWithPicker();
    EXPECT_EQ(date->objectForKey(FilterRuleValue).toDateTime(), *answer);
    EXPECT_EQ(f.host.told, told + 1);

    f.editor.selectRows({f.editor.rowForRule(time.get())});
    f.editor.setDateWithPicker();
    // The kind of rule decides what the picker offers: a date rule asked for the date alone, and a
    // time rule asks for the time alone.
    EXPECT_FALSE(showDate);
    EXPECT_TRUE(showTime);
    FilterValuePickers::datePicker() = saved;

    // The picker itself: a text that is no date is shown as an error and the picker stays open.
    FilterDatePicker picker(nullptr, QDateTime(QDate(2009, 3, 5), QTime(9, 0)), true, true);
    picker.dateField()->setText(QStringLiteral("the day after never"));
    // The dialog is shown without exec, so the test keeps control and can call accept itself, as
    // the OK button would.
    picker.show();
    picker.accept();
    EXPECT_NE(picker.result(), QDialog::Accepted);
    EXPECT_TRUE(picker.isVisible());
    EXPECT_TRUE(picker.errorLabel()->isVisible());
    // A refused text leaves no chosen date, so the caller cannot pick up the 2009 date the picker
    // was opened with.
    EXPECT_FALSE(picker.chosenDate());
    picker.dateField()->setText(QStringLiteral("2010-01-02 03:04:05"));
    picker.accept();
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.chosenDate(), QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5)));

    FilterDurationPicker duration(nullptr, QStringLiteral("1d"));
    duration.durationField()->setText(QStringLiteral("soon"));
    duration.show();
    duration.accept();
    EXPECT_NE(duration.result(), QDialog::Accepted);
    EXPECT_TRUE(duration.errorLabel()->isVisible());
    duration.durationField()->setText(QStringLiteral("2w3d"));
    duration.accept();
    EXPECT_EQ(duration.chosenDuration(), QStringLiteral("2w3d"));
}

TEST(FilterEditor, ViewStateIsRestoredOnlyWhereItFits)
{
    EditorFixture f;
    f.add(QStringLiteral("type.bool|condition.checked|"), 0);
    ASSERT_EQ(f.editor.numberOfRows(), 2);
    f.editor.selectRows({1});
    const Ref<Dictionary> states = f.editor.guiStates();
    ASSERT_TRUE(states);
    EXPECT_EQ(states->integerForKey(QStringLiteral("number of rules")), 1);
    // The selection is cleared first, so that row 1 can come back only from the restored state.
    f.editor.selectRows({});
    f.editor.setGuiStates(states);
    EXPECT_EQ(f.editor.selectedRows(), (std::vector<int> {1}));
    Ref<Dictionary> tooMany = states->mutableCopy();
    // The stored count is 3 where the editor reported 1, so the state belongs to a different tree.
    // It is ignored as a whole, and the selection stays on row 0.
    tooMany->setObject(3, QStringLiteral("number of rules"));
    f.editor.selectRows({0});
    f.editor.setGuiStates(tooMany);
    EXPECT_EQ(f.editor.selectedRows(), (std::vector<int> {0}));
}

TEST(FilterEditor, ShiftKeepsTheSelectionAmongSiblings)
{
    EditorFixture f;
    const Ref<Dictionary> group = f.add(QStringLiteral("type.condition|condition.any|"), 0);
    const Ref<Dictionary> inner = f.add(QStringLiteral("type.text|condition.contains|"), f.editor.rowForRule(group.get()));
    const Ref<Dictionary> outer = f.add(QStringLiteral("type.bool|condition.checked|"), 0);
    f.editor.selectRows({f.editor.rowForRule(group.get())});
    // The second argument tells whether the selection is being extended. The inner rule is a child
    // of the selected group and not its sibling, so it is refused then, but a plain click on it is
    // allowed.
    EXPECT_FALSE(f.editor.shouldSelectRow(f.editor.rowForRule(inner.get()), true));
    EXPECT_TRUE(f.editor.shouldSelectRow(f.editor.rowForRule(outer.get()), true));
    EXPECT_TRUE(f.editor.shouldSelectRow(f.editor.rowForRule(inner.get()), false));
    // The descendant test knows a group's whole branch, the root included.
    EXPECT_TRUE(f.editor.isItemAtRowDescendantOfItemAt(f.editor.rowForRule(inner.get()), f.editor.rowForRule(group.get())));
    EXPECT_TRUE(f.editor.isItemAtRowDescendantOfItemAt(f.editor.rowForRule(outer.get()), 0));
    EXPECT_FALSE(f.editor.isItemAtRowDescendantOfItemAt(f.editor.rowForRule(outer.get()), f.editor.rowForRule(group.get())));
    // The order of the arguments matters: the possible descendant comes first. The root is not
    // inside the group, though the group is inside the root.
    EXPECT_FALSE(f.editor.isItemAtRowDescendantOfItemAt(0, f.editor.rowForRule(group.get())));
}

} // namespace
} // namespace ziv

namespace ziv {
namespace {

TEST(FilterEditor, TheOutlinesDragAndDropMovesRulesThroughTheEditor)
{
    EditorFixture f;
    const Ref<Dictionary> group = f.add(QStringLiteral("type.condition|condition.any|"), 0);
    const Ref<Dictionary> text = f.add(QStringLiteral("type.text|condition.contains|"), 0);
    QAbstractItemModel* model = f.editor.outlineView()->model();
    // The text rule is the root group's second child; it is dragged into the group.
    const QModelIndex rootIndex = model->index(0, 0);
    const QModelIndex textIndex = model->index(1, 0, rootIndex);
    const QModelIndex groupIndex = model->index(0, 0, rootIndex);
    std::unique_ptr<QMimeData> data(model->mimeData({textIndex}));
    ASSERT_TRUE(data);
    // Row -1 is Qt's way of naming the item itself, which is refused here; row 0 is the gap before
    // the group's first child and is accepted.
    EXPECT_FALSE(model->canDropMimeData(data.get(), Qt::CopyAction, -1, 0, groupIndex));
    ASSERT_TRUE(model->canDropMimeData(data.get(), Qt::CopyAction, 0, 0, groupIndex));
    // The drop is called a copy, yet the rule moves: the editor takes it out of its old place
    // itself, which is why the root is left with one child.
    model->dropMimeData(data.get(), Qt::CopyAction, 0, 0, groupIndex);
    QApplication::processEvents();
    ASSERT_EQ(group->arrayForKey(FilterRuleValue)->count(), 1);
    EXPECT_TRUE(group->arrayForKey(FilterRuleValue)->objectAtIndex(0).isIdenticalTo(Value(text)));
    EXPECT_EQ(f.children()->count(), 1);
    // One undo puts it back.
    f.undo.undo();
    QApplication::processEvents();
    EXPECT_EQ(f.editor.ruleAtRow(0)->arrayForKey(FilterRuleValue)->count(), 2);
}

} // namespace
} // namespace ziv

namespace ziv {
namespace {

TEST(FilterEditor, PickersOpenAboveTheCellUnlessTheScreenEndsThere)
{
    // The first two cells differ in their distance from the top. For the one at 60, 60 - 8 - 150
    // is -98, off the screen, so the picker goes to the cell's bottom edge at 60 + 20. In the last
    // case QRect::right() is 1279, and 1279 - 200 - 32 gives 1047.
    const QRect screen(0, 0, 1280, 800);
    const QSize picker(200, 150);
    // Room above: the picker's bottom stays 8 points over the cell.
    EXPECT_EQ(FilterEditor::pickerOrigin(QRect(100, 400, 120, 20), picker, screen), QPoint(100, 400 - 8 - 150));
    // Near the top of the screen: below the cell.
    EXPECT_EQ(FilterEditor::pickerOrigin(QRect(100, 60, 120, 20), picker, screen), QPoint(100, 80));
    // Near the right edge: a 32-point margin from it.
    EXPECT_EQ(FilterEditor::pickerOrigin(QRect(1200, 400, 60, 20), picker, screen).x(), screen.right() - 200 - 32);
}

} // namespace
// The fields the rules offer come from a document's columns: only its user columns join the
// built-in fields, an untitled one under its identifier, and the outline column's title (plain
// text of a styled one) names the outline, "Outline" while it has none.
TEST(FilterEditor, FieldsFromColumnsTakeTheUserColumnsAndTheOutlineTitle)
{
    FilterEditor editor;
    const auto column = [](const Value& title) { return Dictionary::create({{QStringLiteral("title"), title}}); };
    // Only the column_1 and column_2 entries count as user columns. An identifier with nothing
    // after column_ is passed over, and the one with a leading underscore is a built-in field
    // whose own title is kept. With nine built-in fields that makes eleven.
    editor.setFieldsFromColumns(Dictionary::create({
        {QStringLiteral("_column_outline"), column(Value(AttributedString::create(QStringLiteral("Topic"))))},
        {QStringLiteral("column_1"), column(QStringLiteral("Price"))},
        {QStringLiteral("column_2"), column(QString())},
        {QStringLiteral("column_"), column(QStringLiteral("Too short"))},
        {QStringLiteral("_column_value"), column(QStringLiteral("Value column"))},
    }));
    EXPECT_EQ(editor.fieldIDsAndTitles()->count(), 9 + 2);
    // Field -> title.
    EXPECT_EQ(editor.titlesForFields()->stringForKey(QStringLiteral("column_1")), QStringLiteral("Price"));
    EXPECT_EQ(editor.titlesForFields()->stringForKey(QStringLiteral("column_2")), QStringLiteral("column_2"));
    EXPECT_FALSE(editor.titlesForFields()->containsKey(QStringLiteral("column_")));
    EXPECT_NE(editor.titlesForFields()->stringForKey(QStringLiteral("_column_value")), QStringLiteral("Value column"));
    const auto outlineTitle = [&editor] {
        // The outline column is expected under the key of the first position, and its field name
        // is checked on each call so that the title is known to belong to it.
        const Ref<Dictionary> first = editor.columnIDsAndTitles()->dictionaryForKey(QStringLiteral("00000000"));
        EXPECT_EQ(first->stringForKey(QStringLiteral("field")), QStringLiteral("_column_outline"));
        return first->stringForKey(QStringLiteral("title"));
    };
    EXPECT_EQ(outlineTitle(), QStringLiteral("Topic"));

    // A second call replaces the fields and does not add to them: the two earlier user columns are
    // gone, leaving ten. Without an outline column in the new set, the title falls back from Topic
    // to the default.
    editor.setFieldsFromColumns(Dictionary::create({{QStringLiteral("column_9"), column(QStringLiteral("Due"))}}));
    EXPECT_EQ(editor.fieldIDsAndTitles()->count(), 9 + 1);
    EXPECT_EQ(outlineTitle(), localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Outline")));
}

} // namespace ziv
