// The date format, number format and pop-up list sub-panels of a field-type rule.
#include "editor_test_support.h"

#include "platform/formats/CalendarFormat.h"
#include "platform/services/Pasteboard.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/values/Archiver.h"
#include "stylesheet_editors/QUR_dateFormatView.h"
#include "stylesheet_editors/QUR_numberFormatView.h"
#include "stylesheet_editors/QUR_popupView.h"
#include "toolbox_widgets/ColorWell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace ziv;
using ziv::test::choose;
using ziv::test::EditorTest;

namespace {

// Reads the titles back through the table's own objectValue, row by row, so the tests compare the
// order the user would see and not the array that was passed in. An emptied table gives an empty
// list.
QStringList titles(QUR_popupView& view)
{
    QStringList all;
    for (int row = 0; row < view.numberOfRows(); ++row)
        all << view.objectValue(QUR_popupView::ItemsColumn, row).toString();
    return all;
}

// Makes each entry a plain string without attributes, which is the starting point for the colour
// tests below. The names are decoded as Latin-1.
Ref<Array> plainItems(std::initializer_list<const char*> names)
{
    Ref<Array> items = Array::create();
    for (const char* name : names)
        items->addObject(Value(QString::fromLatin1(name)));
    return items;
}

} // namespace

using DateFormatView = EditorTest;

TEST_F(DateFormatView, NoFormatShowsTheFullDateAndAnEmptyFieldReadsAsIt)
{
    QUR_dateFormatView view;
    // A null string stands for a rule that has no date format yet; the view fills in %c instead of
    // leaving its field blank.
    view.setDateFormat(QString());
    EXPECT_EQ(view.formatField()->text(), QStringLiteral("%c"));
    EXPECT_FALSE(view.sampleField()->text().isEmpty());
    ASSERT_EQ(view.presetMenu()->count(), 14);
    EXPECT_TRUE(view.presetMenu()->itemText(12).endsWith(QStringLiteral("( %H:%M:%S )")));

    // Reading an empty field answers %c but must not write it back: the field is still empty after
    // dateFormat() was called.
    view.formatField()->clear();
    EXPECT_EQ(view.dateFormat(), QStringLiteral("%c"));
    EXPECT_TRUE(view.formatField()->text().isEmpty());
}

TEST_F(DateFormatView, APresetReplacesTheFormatAndAnElementInsertsAtTheCursor)
{
    QUR_dateFormatView view;
    view.setDateFormat(QStringLiteral("%d.%m."));
    // The helper emits activated itself, because QComboBox sends that signal for a user's choice
    // and not for setCurrentIndex. Without it the view would not see the preset being picked.
    choose(view.presetMenu(), 12);
    EXPECT_EQ(view.dateFormat(), QStringLiteral("%H:%M:%S"));
    EXPECT_EQ(view.presetMenu()->currentIndex(), 0);

    view.setDateFormat(QStringLiteral("%d.%m."));
    // "%d.%m." is six characters long, so position 6 is its end and the chosen element gives
    // "%d.%m.%Y". The preset above replaced the whole text instead.
    view.formatField()->setCursorPosition(6);
    choose(view.elementMenu(), 1);
    EXPECT_EQ(view.dateFormat(), QStringLiteral("%d.%m.%Y"));
    const QString sample = view.sampleField()->text();
    // The expected text comes from a second, later reading of the clock. That works because the
    // format has nothing finer than a day; with seconds in it the comparison would depend on
    // timing.
    EXPECT_EQ(sample, stringWithCalendarFormat(QDateTime::currentDateTime(), QStringLiteral("%d.%m.%Y")));

    // A separator entry inserts nothing.
    view.formatField()->setCursorPosition(0);
    choose(view.elementMenu(), 3);
    EXPECT_EQ(view.dateFormat(), QStringLiteral("%d.%m.%Y"));
}

using NumberFormatView = EditorTest;

TEST_F(NumberFormatView, NoFormatReadsBackAsTheFirstPreset)
{
    QUR_numberFormatView view;
    view.setNumberFormat(nullptr);
    const Ref<Dictionary> format = view.numberFormat();
    // The four keys are the three patterns and the separator flag checked below, so limits and
    // text styles that were not set add no keys of their own.
    EXPECT_EQ(format->allKeys().size(), 4);
    EXPECT_EQ(format->stringForKey(QStringLiteral("positive")), QStringLiteral("#,##0.00"));
    EXPECT_EQ(format->stringForKey(QStringLiteral("negative")), QStringLiteral("-#,##0.00"));
    EXPECT_EQ(format->stringForKey(QStringLiteral("zero")), QStringLiteral("0.00"));
    EXPECT_TRUE(format->boolForKey(QStringLiteral("1000 separators")));
    // The sample number goes through the positive pattern: "#,##0.00" groups the thousands and
    // keeps two decimals, which gives 3,141.59.
    EXPECT_EQ(view.positiveSample().string, QStringLiteral("3,141.59"));
}

TEST_F(NumberFormatView, OnlyColoursOtherThanBlackAreStored)
{
    QUR_numberFormatView view;
    view.setNumberFormat(nullptr);
    view.negativeColorWell()->takeColor(Color::colorWithCalibratedRed(0, 0, 0, 1));
    EXPECT_FALSE(view.numberFormat()->containsKey(QStringLiteral("negative text styles")));
    // A grey of 0.2 is dark but not black, so it is stored. It also comes from another colour
    // space than the black above, which was left out.
    view.negativeColorWell()->takeColor(Color::colorWithCalibratedWhite(0.2, 1));
    const Ref<Dictionary> styles = view.numberFormat()->dictionaryForKey(QStringLiteral("negative text styles"));
    ASSERT_TRUE(styles);
    EXPECT_TRUE(styles->objectForKey(ForegroundColorAttributeName).as<Color>());
}

TEST_F(NumberFormatView, PresetRowTwoShowsNegativesInRedParentheses)
{
    QUR_numberFormatView view;
    view.setNumberFormat(nullptr);
    // Selecting the row is enough to apply the preset; the fields and samples follow without a
    // further click.
    view.presetTable()->selectRow(2);
    EXPECT_EQ(view.negativeField()->text(), QStringLiteral("($ #,##0.00)"));
    // The parentheses take the place of the minus sign, so the sample shows 3,141.59 inside them
    // with no sign.
    EXPECT_EQ(view.negativeSample().string, QStringLiteral("($ 3,141.59)"));
    ASSERT_TRUE(view.negativeSample().attributes);
    const Ref<Color> red = view.negativeSample().attributes->objectForKey(ForegroundColorAttributeName).as<Color>();
    ASSERT_TRUE(red);
    // The colour is converted to calibrated RGB before its components are read, so the check does
    // not depend on the colour space it was stored in.
    EXPECT_DOUBLE_EQ(red->colorUsingCalibratedRGB()->redComponent(), 1.0);
    EXPECT_DOUBLE_EQ(red->colorUsingCalibratedRGB()->greenComponent(), 0.0);
    EXPECT_EQ(view.presetTable()->item(2, 1)->text(), QStringLiteral("($ 9,999.99)"));
}

TEST_F(NumberFormatView, ClearedFieldsAndSwitchesLeaveTheirKeysOut)
{
    QUR_numberFormatView view;
    Ref<Dictionary> stored = QUR_numberFormatView::presetFormat(3);
    stored->setBool(false, QStringLiteral("1000 separators"));
    // The limit is stored as a decimal, shown as the text "-5" and read back as the number -5.0.
    stored->setObject(Value::decimal(QStringLiteral("-5")), QStringLiteral("minimum"));
    view.setNumberFormat(stored);
    // Presence of the key turns the switch on, whatever it stored.
    EXPECT_TRUE(view.thousandSeparatorSwitch()->isChecked());
    EXPECT_EQ(view.minimumField()->text(), QStringLiteral("-5"));
    view.zeroField()->clear();
    // clear() does not send editingFinished, which Qt emits on Return or when the focus leaves, so
    // the test sends it in the user's place.
    emit view.zeroField()->editingFinished();
    const Ref<Dictionary> format = view.numberFormat();
    EXPECT_FALSE(format->containsKey(QStringLiteral("zero")));
    // The false stored above comes back as true, because the state of the switch is written and
    // not the value the key had.
    EXPECT_TRUE(format->boolForKey(QStringLiteral("1000 separators")));
    EXPECT_EQ(format->objectForKey(QStringLiteral("minimum")).toDouble(), -5.0);
    // Switching off removes the key. Writing false would not do, since a present key turns the
    // switch on again at the next load.
    view.thousandSeparatorSwitch()->click();
    EXPECT_FALSE(view.numberFormat()->containsKey(QStringLiteral("1000 separators")));
}

using PopUpListView = EditorTest;

TEST_F(PopUpListView, NoItemsLoadOneNumberedItemThatCannotBeRemoved)
{
    QUR_popupView view;
    // A null array is the case of a field type with no list yet. The view starts it with one
    // entry, and since that is the last one, the remove button stays off.
    view.initPanelWithItems(nullptr, true);
    EXPECT_EQ(titles(view), QStringList {QStringLiteral("Item 1")});
    EXPECT_EQ(view.infoLabel()->text(), QStringLiteral("1 items"));
    EXPECT_FALSE(view.removeButton()->isEnabled());
    EXPECT_TRUE(view.allowMultipleSelection());
}

TEST_F(PopUpListView, AddingInsertsAfterTheSelectionWithTheNextNumber)
{
    QUR_popupView view;
    view.initPanelWithItems(plainItems({"a", "b", "c"}), false);
    view.selectRows({0});
    view.addButton()->click();
    // With three entries the new one is called Item 4, and with row 0 selected it goes to row 1.
    EXPECT_EQ(titles(view), (QStringList {"a", "Item 4", "b", "c"}));
    // The new row becomes the selection, and the move-up click below relies on that: it moves Item
    // 4 from row 1 to row 0, where the button turns off.
    EXPECT_EQ(view.selectedRows(), std::vector<int> {1});
    EXPECT_EQ(view.infoLabel()->text(), QStringLiteral("4 items"));
    view.moveUpButton()->click();
    EXPECT_EQ(titles(view), (QStringList {"Item 4", "a", "b", "c"}));
    EXPECT_FALSE(view.moveUpButton()->isEnabled());
}

TEST_F(PopUpListView, DeletingEverythingLeavesANewFirstItem)
{
    QUR_popupView view;
    view.initPanelWithItems(plainItems({"a", "b"}), false);
    view.selectRows({0, 1});
    // With all rows selected the button is off, yet the delete: menu command stays valid, so the
    // list can be emptied by that path.
    EXPECT_FALSE(view.removeButton()->isEnabled());
    ASSERT_TRUE(view.validateMenuItem(QStringLiteral("delete:")));
    view.deleteItem();
    EXPECT_EQ(view.numberOfRows(), 0);
    // The table has no rows at this point; items() still answers one numbered entry, so an empty
    // list does not reach the rule.
    const Ref<Array> items = view.items();
    ASSERT_EQ(items->count(), 1);
    EXPECT_EQ(items->objectAtIndex(0).toString(), QStringLiteral("Item 1"));
}

TEST_F(PopUpListView, PasteLandsAfterTheLastSelectedRowAndIsSelected)
{
    // The view is given a pointer to this board. Declared first, the board is destroyed after the
    // view.
    MemoryPasteboard board;
    QUR_popupView view;
    view.setPasteboard(&board);
    view.initPanelWithItems(plainItems({"a", "b"}), false);
    view.selectRows({0, 1});
    EXPECT_FALSE(view.validateMenuItem(QStringLiteral("paste:")));
    view.copy();
    // Loading a new list replaces the rows but leaves the copied "a" and "b" on the board.
    view.initPanelWithItems(plainItems({"0", "1", "2", "3", "4"}), false);
    view.selectRows({1, 2});
    ASSERT_TRUE(view.validateMenuItem(QStringLiteral("paste:")));
    view.paste();
    // Rows 1 and 2 are selected, so the pasted entries go in after row 2 and become rows 3 and 4,
    // which are then the selection.
    EXPECT_EQ(titles(view), (QStringList {"0", "1", "2", "a", "b", "3", "4"}));
    EXPECT_EQ(view.selectedRows(), (std::vector<int> {3, 4}));

    // Entries that are no titles are not taken from the pasteboard.
    board.declareTypes({PopUpListItemsPBoardType});
    // The number 3 is skipped and "x" is taken. With nothing selected it goes to the end, and the
    // seven rows become eight.
    board.setData(archivedDataWithRootObject(Value(Array::create({Value(3), Value(QStringLiteral("x"))}))),
        PopUpListItemsPBoardType);
    view.selectRows({});
    view.paste();
    EXPECT_EQ(titles(view).last(), QStringLiteral("x"));
    EXPECT_EQ(view.numberOfRows(), 8);
}

// Each colour column's well sets its own attribute over the whole title, and only that one.
TEST_F(PopUpListView, EachColourColumnSetsItsOwnAttribute)
{
    // Pairs a colour column with the attribute its well must write and the one it must leave
    // alone. If the view mixed up the two attributes, both cases would fail.
    struct Case {
        int column;
        QString set, untouched;
    };
    for (const Case& c : {Case {QUR_popupView::ForegroundColumn, ForegroundColorAttributeName, BackgroundColorAttributeName},
             Case {QUR_popupView::BackgroundColumn, BackgroundColorAttributeName, ForegroundColorAttributeName}}) {
        SCOPED_TRACE(c.set.toStdString());
        QUR_popupView view;
        view.initPanelWithItems(plainItems({"ab"}), false);
        // Text colours are switched on for the row before its colour column, and the well's colour
        // then goes to the column switched on last.
        view.setObjectValue(true, QUR_popupView::UseTextColorsColumn, 0);
        view.setObjectValue(true, c.column, 0);
        view.colorWell()->takeColor(Color::colorWithCalibratedRed(0, 1, 0, 1));
        view.colorWell()->deactivate();
        // The entry went in as a plain string and comes out attributed, because a colour needs a
        // text that can carry it.
        const Ref<AttributedString> text = view.items()->objectAtIndex(0).as<AttributedString>();
        ASSERT_TRUE(text);
        Range run;
        const Ref<Color> color = text->attributeAtIndex(c.set, 0, &run).as<Color>();
        ASSERT_TRUE(color);
        EXPECT_DOUBLE_EQ(color->greenComponent(), 1.0);
        // A run of 2 covers all of "ab", so a colour set on the first character alone would be
        // caught.
        EXPECT_EQ(run.length, 2);
        EXPECT_TRUE(text->attributeAtIndex(c.untouched, 0).isNil());
    }
}

TEST_F(PopUpListView, ColoursAreSetAndRemovedOverTheWholeTitle)
{
    Ref<Array> items = plainItems({"a"});
    items->addObject(Value(AttributedString::create(QStringLiteral("plain"))));
    QUR_popupView view;
    view.initPanelWithItems(items, false);
    // An attributed entry without colours comes back plain.
    EXPECT_TRUE(view.items()->objectAtIndex(1).isString());

    view.setObjectValue(true, QUR_popupView::UseTextColorsColumn, 0);
    EXPECT_TRUE(view.objectValue(QUR_popupView::UseTextColorsColumn, 0).toBool());
    view.setObjectValue(true, QUR_popupView::ForegroundColumn, 0);
    view.colorWell()->takeColor(Color::colorWithCalibratedRed(1, 0, 0, 1));
    view.colorWell()->deactivate();
    const Ref<AttributedString> red = view.items()->objectAtIndex(0).as<AttributedString>();
    ASSERT_TRUE(red);
    const Ref<Color> color = red->attributeAtIndex(ForegroundColorAttributeName, 0).as<Color>();
    ASSERT_TRUE(color);
    EXPECT_DOUBLE_EQ(color->redComponent(), 1.0);
    EXPECT_TRUE(view.objectValue(QUR_popupView::ForegroundColumn, 0).toBool());

    // Switching the column off takes away its colour but leaves text colours enabled for the row,
    // so the cell still offers to set one.
    view.setObjectValue(false, QUR_popupView::ForegroundColumn, 0);
    EXPECT_FALSE(view.objectValue(QUR_popupView::ForegroundColumn, 0).toBool());
    EXPECT_TRUE(view.objectValue(QUR_popupView::UseTextColorsColumn, 0).toBool());
    EXPECT_EQ(view.toolTip(QUR_popupView::ForegroundColumn, 0), QStringLiteral("Click to set text foreground color."));

    // A new title makes the entry plain again; an empty one is refused.
    view.setObjectValue(QStringLiteral(""), QUR_popupView::ItemsColumn, 0);
    EXPECT_EQ(titles(view).first(), QStringLiteral("a"));
    view.setObjectValue(QStringLiteral("b"), QUR_popupView::ItemsColumn, 0);
    EXPECT_TRUE(view.items()->objectAtIndex(0).isString());
}

TEST_F(PopUpListView, DraggedRowsMoveAboveTheDropRowAndDropsOntoRowsAreRefused)
{
    QUR_popupView view;
    view.initPanelWithItems(plainItems({"0", "1", "2", "3", "4"}), false);
    MemoryPasteboard board;
    ASSERT_TRUE(view.writeRows({0, 2}, board));
    // The last argument tells a drop between rows (true) from one onto a row (false). The same
    // board and row 4 are accepted as soon as it is true.
    EXPECT_FALSE(view.validateDrop(board, 4, false));
    ASSERT_TRUE(view.validateDrop(board, 4, true));
    ASSERT_TRUE(view.acceptDrop(board, 4));
    // Taking out rows 0 and 2 leaves 1, 3, 4. The drop was above the entry "4", so the block lands
    // before it, at rows 2 and 3, and not at the old index 4.
    EXPECT_EQ(titles(view), (QStringList {"1", "3", "0", "2", "4"}));
    EXPECT_EQ(view.selectedRows(), (std::vector<int> {2, 3}));

    // The drop row among the dragged ones: the block stays where its first entry was.
    ASSERT_TRUE(view.writeRows({1, 2}, board));
    ASSERT_TRUE(view.acceptDrop(board, 2));
    EXPECT_EQ(titles(view), (QStringList {"1", "3", "0", "2", "4"}));
    // A board that holds no dragged rows is refused even at a valid place between rows.
    MemoryPasteboard empty;
    EXPECT_FALSE(view.validateDrop(empty, 1, true));
}
