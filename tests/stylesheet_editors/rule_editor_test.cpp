// The modal rule editor, run for real: each case opens the window on a rule, sets its controls
// from inside the modal run and reads the rule it answers.
#include "editor_test_support.h"

#include "platform/rtf/RtfWriter.h"
#include "platform/services/FontPasteboard.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "palettes/BorderConfigurator.h"
#include "palettes/BorderConfiguratorView.h"
#include "stylesheet_editors/QUR_colorConfiguratorView.h"
#include "stylesheet_editors/QUR_dateFormatView.h"
#include "stylesheet_editors/QUR_fontConfiguratorView.h"
#include "stylesheet_editors/QUR_labelingConfiguratorView.h"
#include "stylesheet_editors/QUR_lengthInputView.h"
#include "stylesheet_editors/QUR_numberFormatView.h"
#include "stylesheet_editors/QUR_popupView.h"
#include "stylesheet_editors/StyleSheetFilterRuleView.h"
#include "stylesheet_editors/TabStopRuler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

using namespace ziv;
using ziv::test::choose;
using ziv::test::editorString;
using ziv::test::makeRule;
using ziv::test::runRuleEditor;

namespace {

using RuleEditor = ziv::test::EditorTest;

// Enters a length as a user would. setEditText does not send editingFinished, so the signal is
// emitted from the box's line edit to make the view take the text.
void setLength(QUR_lengthInputView* view, const QString& text)
{
    view->lengthField()->setEditText(text);
    emit view->lengthField()->lineEdit()->editingFinished();
}

} // namespace

TEST_F(RuleEditor, LengthsAreKeptInsideTheirBounds)
{
    // One format, the text typed into its field, and the number the rule must hold afterwards.
    struct Case {
        const char* format;
        const char* typed;
        double expected;
    };
    // A bound is not the same for each format: font sizes of 0 and -3 both become 12, a handle
    // height of 5 is raised to 9, and a line height of -1 becomes 0. Values in range, such as 1.5,
    // pass unchanged.
    for (const Case& c : {Case {"font-size", "0", 12.0}, Case {"font-size", "-3", 12.0}, Case {"font-size", "18", 18.0},
             Case {"handle-height", "5", 9.0}, Case {"handle-height", "14", 14.0}, Case {"line-height", "-1", 0.0},
             Case {"line-height", "1.5", 1.5}}) {
        SCOPED_TRACE(c.format);
        const Ref<Dictionary> result
            = runRuleEditor(makeRule(QString::fromLatin1(c.format), Value(10.0)), [&](QUR_stylesheetRuleEditor& editor) {
                  EXPECT_EQ(editor.currentFormatView(), editor.lengthView());
                  // For these formats the unit cannot be chosen, so the typed number is stored
                  // without conversion.
                  EXPECT_FALSE(editor.lengthView()->unitMenu()->isEnabled());
                  setLength(editor.lengthView(), QString::fromLatin1(c.typed));
              });
        ASSERT_TRUE(result);
        EXPECT_DOUBLE_EQ(result->doubleForKey(QStringLiteral("value")), c.expected);
    }
}

TEST_F(RuleEditor, MarginsAreWrittenInPointsWithTheirUnitAndOrigin)
{
    Ref<Dictionary> rule = makeRule(QStringLiteral("margin-left"), Value(0.0));
    rule->setInteger(1, QStringLiteral("unit"));
    rule->setInteger(-1, QStringLiteral("origin"));
    const Ref<Dictionary> result = runRuleEditor(rule, [](QUR_stylesheetRuleEditor& editor) {
        // The stored origin -1 appears as 1 in the view, matching the menu's second entry.
        // Choosing entry 0 below writes 0.
        EXPECT_EQ(editor.lengthView()->origin(), 1);
        EXPECT_EQ(editor.lengthView()->offsetModeMenu()->itemText(1), editorString("Margin"));
        // In unit 1 a length of 2.54 is 72 points, and 72 is what the rule stores. The
        // PointsPerUnit test checks the same factor directly.
        setLength(editor.lengthView(), QStringLiteral("2.54"));
        choose(editor.lengthView()->offsetModeMenu(), 0);
    });
    ASSERT_TRUE(result);
    EXPECT_DOUBLE_EQ(result->doubleForKey(QStringLiteral("value")), 72.0);
    EXPECT_EQ(result->integerForKey(QStringLiteral("unit")), 1);
    EXPECT_EQ(result->integerForKey(QStringLiteral("origin")), 0);
    // The caller's rule is not the answer.
    EXPECT_EQ(rule->integerForKey(QStringLiteral("origin")), -1);

    // Opening the answer again converts back: 72 points with unit 1 show as 2.54. The value stays
    // in points and the unit key tells how to display it.
    runRuleEditor(result, [](QUR_stylesheetRuleEditor& editor) {
        EXPECT_EQ(editor.lengthView()->lengthField()->currentText(), QStringLiteral("2.54"));
        EXPECT_EQ(editor.lengthView()->unit(), 1);
    });

    const Ref<Dictionary> top = runRuleEditor(makeRule(QStringLiteral("margin-top"), Value(36.0)), [](QUR_stylesheetRuleEditor& editor) {
        EXPECT_FALSE(editor.lengthView()->offsetModeMenu()->isEnabled());
        // Changing the unit keeps the length, so 36 points are still 36 points and just the unit
        // key changes. A top margin has no origin to choose, and no such key is written.
        choose(editor.lengthView()->unitMenu(), 0);
    });
    ASSERT_TRUE(top);
    EXPECT_DOUBLE_EQ(top->doubleForKey(QStringLiteral("value")), 36.0);
    EXPECT_EQ(top->integerForKey(QStringLiteral("unit")), 0);
    EXPECT_FALSE(top->containsKey(QStringLiteral("origin")));
}

TEST_F(RuleEditor, CancelAnswersNothingAndTheAttributeSwitchAddsOrRemovesItsKey)
{
    const Ref<Dictionary> rule = makeRule(QStringLiteral("style-tag"), Value(QStringLiteral("tag")), 2, 4);
    // The text is changed before Cancel, so this shows that an edit is dropped and the answer is a
    // null reference, not the old rule.
    EXPECT_FALSE(runRuleEditor(rule, [](QUR_stylesheetRuleEditor& editor) { editor.textField()->setText(QStringLiteral("x")); }, false));

    Ref<Dictionary> result = runRuleEditor(rule, [](QUR_stylesheetRuleEditor& editor) {
        EXPECT_EQ(editor.titleField()->text(), editorString("style-tag"));
        EXPECT_EQ(editor.levelFromField()->text(), QStringLiteral("2"));
        EXPECT_FALSE(editor.attributeSwitch()->isChecked());
        editor.textField()->setText(QStringLiteral("renamed"));
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->stringForKey(QStringLiteral("value")), QStringLiteral("renamed"));
    EXPECT_FALSE(result->containsKey(QStringLiteral("rule for attribute")));
    EXPECT_EQ(result->integerForKey(QStringLiteral("level to")), 4);

    // Each run here opens on the previous answer, so the switch is tested from a stored rule and
    // not from state left in the shared window.
    result = runRuleEditor(result, [](QUR_stylesheetRuleEditor& editor) { editor.attributeSwitch()->click(); });
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->boolForKey(QStringLiteral("rule for attribute")));
    result = runRuleEditor(result, [](QUR_stylesheetRuleEditor& editor) {
        EXPECT_TRUE(editor.attributeSwitch()->isChecked());
        // Switching off removes the key instead of storing false, which makes the rule look as it
        // did before the switch was used.
        editor.attributeSwitch()->click();
    });
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->containsKey(QStringLiteral("rule for attribute")));
}

TEST_F(RuleEditor, TheLevelFieldsKeepTheRangeInOrder)
{
    const Ref<Dictionary> result = runRuleEditor(makeRule(QStringLiteral("style-tag"), Value(QStringLiteral("t")), 1, 3),
        [](QUR_stylesheetRuleEditor& editor) {
            // The end that was edited last wins. Raising the first level to 5 in the range 1 to 3
            // pulls the last level up to 5.
            editor.levelFromStepper()->setValue(5);
            EXPECT_EQ(editor.levelFromField()->text(), QStringLiteral("5"));
            EXPECT_EQ(editor.levelToField()->text(), QStringLiteral("5"));
            // The opposite direction: a last level of 2 is below the first level of 5, so the
            // first one comes down to 2 and both steppers must follow.
            editor.levelToField()->setText(QStringLiteral("2"));
            emit editor.levelToField()->editingFinished();
            EXPECT_EQ(editor.levelFromField()->text(), QStringLiteral("2"));
            EXPECT_EQ(editor.levelToStepper()->value(), 2);
            // An empty first level is taken as 0 when the last one is edited.
            editor.levelFromField()->clear();
            // With the first field empty, setting the last level to 3 turns the blank into 0, and
            // the rule gets the range 0 to 3.
            editor.levelToStepper()->setValue(3);
            EXPECT_EQ(editor.levelFromField()->text(), QStringLiteral("0"));
        });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->integerForKey(QStringLiteral("level from")), 0);
    EXPECT_EQ(result->integerForKey(QStringLiteral("level to")), 3);
}

// The steppers show their arrows only: their own value, squeezed beside the field, was drawn as
// a sliver of digits between the field and the arrows.
TEST_F(RuleEditor, TheLevelSteppersDrawNoDigitsOfTheirOwn)
{
    (void)runRuleEditor(makeRule(QStringLiteral("style-tag"), Value(QStringLiteral("t")), 1, 3),
        [](QUR_stylesheetRuleEditor& editor) {
            // Both steppers are drawn with a one-digit and a three-digit value and the pictures
            // compared. If a stepper drew any part of its number, the two images would differ.
            for (QSpinBox* stepper : {editor.levelFromStepper(), editor.levelToStepper()}) {
                stepper->setValue(1);
                const QImage one = stepper->grab().toImage();
                stepper->setValue(888);
                // The object name is added to the failure text, since the loop checks two steppers
                // with the same line.
                EXPECT_EQ(stepper->grab().toImage(), one) << stepper->objectName().toStdString();
            }
        });
}

TEST_F(RuleEditor, AFieldTypeSwitchedToTextDropsItsProperties)
{
    // The value "button" opens the type menu at entry 4, the pop-up list, and its properties fill
    // that sub-panel.
    Ref<Dictionary> rule = makeRule(QStringLiteral("field-type"), Value(QStringLiteral("button")));
    rule->setObject(Value(Dictionary::create({{QStringLiteral("list"), Value(Array::create({Value(QStringLiteral("one"))}))},
                        {QStringLiteral("allow multiple selection"), Value(true)}})),
        QStringLiteral("properties"));
    // A default state is a checkbox key, put here to show that it is dropped too when the type
    // becomes text.
    rule->setBool(true, QStringLiteral("default state"));
    Ref<Dictionary> result = runRuleEditor(rule, [](QUR_stylesheetRuleEditor& editor) {
        EXPECT_EQ(editor.typeMenu()->currentIndex(), 4);
        EXPECT_EQ(editor.currentTypeView(), editor.popupConfigurator());
        EXPECT_TRUE(editor.popupConfigurator()->allowMultipleSelection());
        choose(editor.typeMenu(), 0);
        // Text has no sub-panel, so the current type view is null and there is nothing to write as
        // properties.
        EXPECT_EQ(editor.currentTypeView(), nullptr);
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->stringForKey(QStringLiteral("value")), QStringLiteral("text"));
    EXPECT_FALSE(result->containsKey(QStringLiteral("properties")));
    EXPECT_FALSE(result->containsKey(QStringLiteral("default state")));
}

TEST_F(RuleEditor, FieldTypesWriteTheirSubPanels)
{
    // The runs are chained: each opens on the last answer and switches the type. A key left behind
    // by the previous type would therefore show up in the next result.
    Ref<Dictionary> result = runRuleEditor(makeRule(QStringLiteral("field-type"), Value(QStringLiteral("text"))),
        [](QUR_stylesheetRuleEditor& editor) {
            choose(editor.typeMenu(), 1);
            EXPECT_EQ(editor.checkboxMenu()->currentIndex(), 1);
            // Entry 0 of the checkbox menu is written as true under "properties", while the
            // initial state has its own key, "default state".
            choose(editor.checkboxMenu(), 0);
            editor.checkboxOnSwitch()->click();
        });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->stringForKey(QStringLiteral("value")), QStringLiteral("bool"));
    EXPECT_TRUE(result->boolForKey(QStringLiteral("properties")));
    EXPECT_TRUE(result->boolForKey(QStringLiteral("default state")));

    result = runRuleEditor(result, [](QUR_stylesheetRuleEditor& editor) {
        // The properties still hold the checkbox's true, which is no date format, so the date
        // panel starts from %c.
        choose(editor.typeMenu(), 2);
        EXPECT_EQ(editor.dateConfigurator()->dateFormat(), QStringLiteral("%c"));
        // No editingFinished is needed, because the format is read from the field's text when OK
        // is clicked.
        editor.dateConfigurator()->formatField()->setText(QStringLiteral("%Y"));
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->stringForKey(QStringLiteral("value")), QStringLiteral("date"));
    EXPECT_EQ(result->stringForKey(QStringLiteral("properties")), QStringLiteral("%Y"));
    // The default state belonged to the checkbox and must be gone once the rule is a date.
    EXPECT_FALSE(result->containsKey(QStringLiteral("default state")));

    result = runRuleEditor(result, [](QUR_stylesheetRuleEditor& editor) {
        EXPECT_EQ(editor.dateConfigurator()->dateFormat(), QStringLiteral("%Y"));
        choose(editor.typeMenu(), 3);
        // Selecting a preset row is enough; the whole number format is then stored as a dictionary
        // under "properties".
        editor.numberConfigurator()->presetTable()->selectRow(6);
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->stringForKey(QStringLiteral("value")), QStringLiteral("number"));
    EXPECT_EQ(result->dictionaryForKey(QStringLiteral("properties"))->stringForKey(QStringLiteral("positive")), QStringLiteral("0%"));

    result = runRuleEditor(result, [](QUR_stylesheetRuleEditor& editor) {
        choose(editor.typeMenu(), 4);
        // The number format holds no list, so the panel starts with its one numbered entry and the
        // click makes it two.
        editor.popupConfigurator()->addButton()->click();
    });
    ASSERT_TRUE(result);
    const Ref<Dictionary> list = result->dictionaryForKey(QStringLiteral("properties"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->arrayForKey(QStringLiteral("list"))->count(), 2);
    // The kind of list and the multiple-selection flag are kept inside the properties, not beside
    // the rule's value.
    EXPECT_EQ(list->stringForKey(QStringLiteral("type")), QStringLiteral("popup"));
    EXPECT_FALSE(list->boolForKey(QStringLiteral("allow multiple selection")));

    result = runRuleEditor(result, [](QUR_stylesheetRuleEditor& editor) { choose(editor.typeMenu(), 5); });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->stringForKey(QStringLiteral("value")), QStringLiteral("duration"));
}

TEST_F(RuleEditor, ListStylesWriteTheFormatNameOrTheCustomLabeling)
{
    // The value -1 goes with a custom labeling, whose details are in the "list-style" dictionary.
    Ref<Dictionary> rule = makeRule(QStringLiteral("list-style-type"), Value(-1));
    rule->setObject(Value(Dictionary::create({{QStringLiteral("style"), Value(1)}})), QStringLiteral("list-style"));
    Ref<Dictionary> result = runRuleEditor(rule, [](QUR_stylesheetRuleEditor& editor) {
        // The entry is looked up by the value it carries, so the test does not depend on the order
        // of the menu.
        choose(editor.labelingView()->formatMenu(), editor.labelingView()->formatMenu()->findData(5));
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->integerForKey(QStringLiteral("value")), 5);
    EXPECT_EQ(result->stringForKey(QStringLiteral("type")), QStringLiteral("lower-roman"));
    // A named format needs no custom labeling, so the old dictionary is removed when 5 is chosen.
    EXPECT_FALSE(result->containsKey(QStringLiteral("list-style")));

    result = runRuleEditor(result, [](QUR_stylesheetRuleEditor& editor) {
        // Going back to -1 builds a new "list-style" dictionary from the fields, here with the
        // typed prefix, and the type becomes "custom".
        choose(editor.labelingView()->formatMenu(), editor.labelingView()->formatMenu()->findData(-1));
        editor.labelingView()->prefixField()->setText(QStringLiteral("§"));
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->stringForKey(QStringLiteral("type")), QStringLiteral("custom"));
    EXPECT_EQ(result->dictionaryForKey(QStringLiteral("list-style"))->stringForKey(QStringLiteral("prefix")), QStringLiteral("§"));
}

TEST_F(RuleEditor, MenuFormatsSelectAndWriteTheirTags)
{
    // The format and its stored value, the menu text that value must show, the index to choose,
    // and the value that choice must write.
    struct Case {
        const char* format;
        Value value;
        QString shown;
        int chosen;
        Value expected;
    };
    // Menu index and stored tag are different numbers: index 10 writes weight 11, and index 1 of
    // text-align writes 2. In the yes/no menus Yes comes first, so index 1 writes false and index
    // 0 writes true.
    const std::vector<Case> cases = {
        {"font-weight", Value(14), editorString("Extrablack"), 10, Value(11)},
        {"font-weight", Value(5), editorString("Regular"), 11, Value(12)},
        {"font-style", Value(unsigned(2)), editorString("bold"), 0, Value(unsigned(16777220))},
        {"text-align", Value(1), editorString("Align Right"), 1, Value(2)},
        {"bookmark", Value(true), editorString("Yes"), 1, Value(false)},
        {"page-break-before", Value(false), editorString("No"), 0, Value(true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const Ref<Dictionary> result = runRuleEditor(makeRule(QString::fromLatin1(c.format), c.value), [&](QUR_stylesheetRuleEditor& editor) {
            // These formats share one pop-up view, so its menu has to be refilled whenever a rule
            // of another format is opened.
            EXPECT_EQ(editor.currentFormatView(), editor.popupView());
            EXPECT_EQ(editor.popupMenu()->currentText(), c.shown);
            choose(editor.popupMenu(), c.chosen);
        });
        ASSERT_TRUE(result);
        EXPECT_EQ(result->objectForKey(QStringLiteral("value")), c.expected);
    }
}

TEST_F(RuleEditor, ColourLabelsCheckboxesAndColoursRoundTrip)
{
    Ref<Dictionary> result = runRuleEditor(makeRule(QStringLiteral("color-label"), Value(2)), [](QUR_stylesheetRuleEditor& editor) {
        EXPECT_EQ(editor.popupMenu()->currentData().toInt(), 2);
        EXPECT_FALSE(editor.popupMenu()->itemIcon(2).isNull());
        // For colour labels the entry at index 3 also carries the label 3, unlike the shifted tags
        // of the weight menu.
        choose(editor.popupMenu(), 3);
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->integerForKey(QStringLiteral("value")), 3);

    Ref<Dictionary> checkbox = makeRule(QStringLiteral("checkbox"), Value(true));
    // A checkbox rule keeps its choice directly in "value". The field type of the same kind puts
    // it under "properties", though both use the same menu and switch.
    result = runRuleEditor(checkbox, [](QUR_stylesheetRuleEditor& editor) {
        EXPECT_EQ(editor.checkboxMenu()->currentIndex(), 0);
        editor.checkboxOnSwitch()->setChecked(true);
    });
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->boolForKey(QStringLiteral("value")));
    EXPECT_TRUE(result->boolForKey(QStringLiteral("default state")));

    // The colour starts in the white colour space and must come back in calibrated RGB, since a
    // single grey level cannot hold a changed green.
    result = runRuleEditor(makeRule(QStringLiteral("text-color"), Value(Color::colorWithCalibratedWhite(0, 1))),
        [](QUR_stylesheetRuleEditor& editor) {
            EXPECT_EQ(editor.currentFormatView(), editor.colorView());
            // Field 1 is the green component. Hexadecimal 80 is 128, so the expected component is
            // 128 / 255.
            editor.colorView()->hexadecimalField(1)->setText(QStringLiteral("80"));
            emit editor.colorView()->hexadecimalField(1)->editingFinished();
        });
    ASSERT_TRUE(result);
    const Ref<Color> color = result->objectForKey(QStringLiteral("value")).as<Color>();
    ASSERT_TRUE(color);
    EXPECT_EQ(color->colorSpace(), Color::Space::CalibratedRGB);
    EXPECT_DOUBLE_EQ(color->greenComponent(), 128.0 / 255.0);
}

TEST_F(RuleEditor, SortRulesWriteOrderPriorityAndType)
{
    Ref<Dictionary> rule = makeRule(QStringLiteral("sort-children-item"), Value(QStringLiteral("descending")));
    rule->setObject(Value(QStringLiteral("lock state")), QStringLiteral("type"));
    rule->setInteger(2, QStringLiteral("priority"));
    Ref<Dictionary> result = runRuleEditor(rule, [](QUR_stylesheetRuleEditor& editor) {
        EXPECT_EQ(editor.sortOrderMenu()->currentIndex(), 1);
        EXPECT_EQ(editor.sortTypeMenu()->currentIndex(), 3);
        EXPECT_EQ(editor.sortPriorityBox()->currentText(), QStringLiteral("2"));
        choose(editor.sortOrderMenu(), 0);
        choose(editor.sortTypeMenu(), 4);
        // The priority is read from the box's text when OK is clicked, so no signal is sent after
        // typing it.
        editor.sortPriorityBox()->setEditText(QStringLiteral("7"));
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->stringForKey(QStringLiteral("value")), QStringLiteral("ascending"));
    EXPECT_EQ(result->stringForKey(QStringLiteral("type")), QStringLiteral("checkbox state"));
    EXPECT_EQ(result->integerForKey(QStringLiteral("priority")), 7);

    Ref<Dictionary> text = makeRule(QStringLiteral("sort-children"), Value(QStringLiteral("ascending")));
    text->setObject(Value(QStringLiteral("numerical value")), QStringLiteral("type"));
    result = runRuleEditor(text, [](QUR_stylesheetRuleEditor& editor) {
        // Sorting by text offers two types, where the item rule above has at least five. The same
        // word therefore has to be looked up in the menu that belongs to the format.
        EXPECT_EQ(editor.sortTypeMenu()->count(), 2);
        EXPECT_EQ(editor.sortTypeMenu()->currentIndex(), 1);
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->stringForKey(QStringLiteral("type")), QStringLiteral("numerical value"));
}

TEST_F(RuleEditor, AFontChosenAfterAPasteLosesThePastedDescriptor)
{
    const Ref<Font> pasted = Font::systemFontOfSize(12.0);
    ASSERT_TRUE(pasted);
    // One character is enough, because the paste takes the font from the attributes and not from
    // the text. The range 0, 1 covers it.
    const Ref<AttributedString> sample
        = AttributedString::create(QStringLiteral("F"), Dictionary::create({{FontAttributeName, Value(pasted)}}));
    // The type is declared before its data is set; declaring marks what the board offers, and the
    // paste button depends on it.
    fontPasteboard().declareTypes({FontPboardType});
    fontPasteboard().setData(RTFFromRange(*sample, Range {0, 1}), FontPboardType);

    const Ref<Dictionary> rule = makeRule(QStringLiteral("font-family"), Value(pasted->fontName()));
    Ref<Dictionary> result = runRuleEditor(rule, [&](QUR_stylesheetRuleEditor& editor) {
        EXPECT_EQ(editor.currentFormatView(), editor.fontMenuView());
        EXPECT_TRUE(editor.pasteFontButton()->isEnabled());
        EXPECT_TRUE(editor.validateMenuItem(QStringLiteral("pasteFont:")));
        editor.pasteFontButton()->click();
        // Pasting writes the descriptor into the caller's own rule at once, before OK is clicked.
        // The margin rule, by contrast, is left unchanged by the editor.
        EXPECT_TRUE(rule->containsKey(QStringLiteral("descriptor")));
    });
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->containsKey(QStringLiteral("descriptor")));
    EXPECT_FALSE(result->stringForKey(QStringLiteral("value")).isEmpty());

    result = runRuleEditor(rule, [&](QUR_stylesheetRuleEditor& editor) {
        editor.pasteFontButton()->click();
        // Guards the index count() - 1 against an empty menu. A failed ASSERT leaves just this
        // script, and the helper still clicks OK, so the modal run ends.
        ASSERT_GT(editor.fontMenu()->count(), 0);
        // The pasted descriptor describes the pasted font, so it must go when another font is
        // picked or the rule would name two fonts.
        choose(editor.fontMenu(), editor.fontMenu()->count() - 1);
    });
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->containsKey(QStringLiteral("descriptor")));
    // The change is made on the caller's rule and stays there.
    EXPECT_FALSE(rule->containsKey(QStringLiteral("descriptor")));
    // The menu's item data is an index into the sorted font names, not the menu position. The
    // shared editor still holds the menu after the run, so the expected name can be looked up
    // here.
    EXPECT_EQ(result->stringForKey(QStringLiteral("value")),
        QUR_stylesheetRuleEditor::sharedInstance()->sortedFontNames().at(
            QUR_stylesheetRuleEditor::sharedInstance()->fontMenu()->itemData(
                QUR_stylesheetRuleEditor::sharedInstance()->fontMenu()->count() - 1).toInt()));
    // The font pasteboard is not part of the fixture and is not reset by TearDown, so its types
    // are cleared here to keep the pasted font out of later tests.
    fontPasteboard().declareTypes({});
}

TEST_F(RuleEditor, FamilyRulesOfferTheFamilies)
{
    // value(0) gives an empty string for an empty list where at(0) would fail, so the next line
    // can report a machine without fonts.
    const QString family = QUR_stylesheetRuleEditor::sharedInstance()->sortedFontFamilies().value(0);
    ASSERT_FALSE(family.isEmpty());
    // The rule names a family that is not installed. The window must still open, and choosing
    // entry 0 writes the first of the sorted families.
    const Ref<Dictionary> result = runRuleEditor(makeRule(QStringLiteral("font-family-name"), Value(QStringLiteral("No Such Family"))),
        [](QUR_stylesheetRuleEditor& editor) {
            // A family rule takes no pasted font, while the font-family rule above allows it.
            EXPECT_FALSE(editor.validateMenuItem(QStringLiteral("pasteFont:")));
            choose(editor.fontMenu(), 0);
        });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->stringForKey(QStringLiteral("value")), family);
}

TEST_F(RuleEditor, AnEmptyTextStyleIsRejected)
{
    const Ref<Font> font = Font::systemFontOfSize(12.0);
    const Ref<Dictionary> rule = makeRule(
        QStringLiteral("text-style"), Value(Dictionary::create({{FontAttributeName, Value(font)}})));
    Ref<Dictionary> result = runRuleEditor(rule, [](QUR_stylesheetRuleEditor& editor) {
        EXPECT_EQ(editor.currentFormatView(), editor.fontConfigurator());
        editor.fontConfigurator()->sizeBox()->setEditText(QStringLiteral("30"));
        // The size box is applied by calling changeAttribute with it; the new text alone would
        // leave the font at 12 points.
        editor.fontConfigurator()->changeAttribute(editor.fontConfigurator()->sizeBox());
    });
    ASSERT_TRUE(result);
    const Ref<Dictionary> attributes = result->dictionaryForKey(QStringLiteral("value"));
    ASSERT_TRUE(attributes);
    EXPECT_DOUBLE_EQ(attributes->objectForKey(FontAttributeName).as<Font>()->pointSize(), 30.0);

    result = runRuleEditor(rule, [](QUR_stylesheetRuleEditor& editor) {
        // The font is the one attribute of this style, so removing row 0 leaves the dictionary
        // empty. OK then answers a null reference, as Cancel does.
        editor.fontConfigurator()->attributesTable()->selectRow(0);
        editor.fontConfigurator()->removeButton()->click();
    });
    EXPECT_FALSE(result);
}

TEST_F(RuleEditor, TabStopsComeFromTheRuler)
{
    Ref<Array> tabs = Array::create({Value(TextTab::create(TextTabType::Left, 50.0))});
    Ref<Dictionary> result = runRuleEditor(makeRule(QStringLiteral("tab-stops"), Value(tabs)), [](QUR_stylesheetRuleEditor& editor) {
        EXPECT_EQ(editor.tabStopsRuler()->tabStops()->count(), 1);
        EXPECT_TRUE(editor.tabStopsText()->toPlainText().startsWith(QStringLiteral("1\t2\t3")));
        // The order counts: the tab at 50 has index 0 and the new one at 100 comes after it, so
        // moving index 0 to 60 gives tabs at 60 and 100.
        editor.tabStopsRuler()->addTabAt(100.0);
        editor.tabStopsRuler()->moveTab(0, 60.0);
    });
    ASSERT_TRUE(result);
    const Ref<Array> written = result->arrayForKey(QStringLiteral("value"));
    ASSERT_EQ(written->count(), 2);
    EXPECT_DOUBLE_EQ(written->objectAtIndex(0).as<TextTab>()->location(), 60.0);
    EXPECT_DOUBLE_EQ(written->objectAtIndex(1).as<TextTab>()->location(), 100.0);

    // With every tab removed the rule keeps its value.
    result = runRuleEditor(result, [](QUR_stylesheetRuleEditor& editor) {
        // After the first removal the other tab moves down to index 0, so the same call twice
        // empties the ruler.
        editor.tabStopsRuler()->removeTab(0);
        editor.tabStopsRuler()->removeTab(0);
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->arrayForKey(QStringLiteral("value"))->count(), 2);
}

TEST_F(RuleEditor, FilterRulesKeepTheirModeAndCarryTheFilterVersion)
{
    // The filter is given without a version and with an empty rule list, so the version checked
    // below must have been added by the editor.
    Ref<Dictionary> rule = makeRule(QStringLiteral("filter"),
        Value(Dictionary::create({{QStringLiteral("title"), Value(QStringLiteral("Mine"))}, {QStringLiteral("rules"), Value(Array::create())}})));
    rule->setInteger(1, QStringLiteral("mode"));
    Ref<Dictionary> result = runRuleEditor(rule, [](QUR_stylesheetRuleEditor& editor) {
        EXPECT_EQ(editor.currentFormatView(), editor.filterView());
        // The mode is compared through the entry's data, because the menu index is a different
        // number.
        EXPECT_EQ(editor.filterView()->modeMenu()->currentData().toInt(), 1);
        EXPECT_EQ(editor.filterView()->titleField()->text(), QStringLiteral("Mine"));
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->integerForKey(QStringLiteral("mode")), 1);
    const Ref<Dictionary> value = result->dictionaryForKey(QStringLiteral("value"));
    EXPECT_DOUBLE_EQ(value->doubleForKey(QStringLiteral("version")), 2.0);
    EXPECT_EQ(value->stringForKey(QStringLiteral("title")), QStringLiteral("Mine"));

    // With a nil value there is no title to show, so the view falls back to the localized
    // "Untitled".
    result = runRuleEditor(makeRule(QStringLiteral("no-children"), Value()), [](QUR_stylesheetRuleEditor& editor) {
        EXPECT_EQ(editor.currentFormatView(), editor.noChildrenView());
        EXPECT_EQ(editor.noChildrenView()->titleField()->text(), localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Untitled")));
        choose(editor.noChildrenView()->modeMenu(), 2);
    });
    ASSERT_TRUE(result);
    // The entry at index 2 carries mode -1, which shows that the data is stored and not the index.
    EXPECT_EQ(result->integerForKey(QStringLiteral("mode")), -1);
}

TEST_F(RuleEditor, BordersComeBackAsTheyWentAndUnknownFormatsKeepTheWindow)
{
    // The top edge is an empty dictionary, which checks that an edge without settings is neither
    // dropped nor filled in when nothing is edited.
    const Ref<Dictionary> border = Dictionary::create({{QStringLiteral("top"), Value(Dictionary::create())}});
    Ref<Dictionary> result = runRuleEditor(makeRule(QStringLiteral("border-row"), Value(border)), [](QUR_stylesheetRuleEditor& editor) {
        EXPECT_EQ(editor.currentFormatView(), editor.borderView());
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->objectForKey(QStringLiteral("value")), Value(border));
    // Run without a script: the window opens and OK is clicked. The nil border becomes an empty
    // dictionary, so the value can be read as a dictionary afterwards.
    result = runRuleEditor(makeRule(QStringLiteral("border"), Value()));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->dictionaryForKey(QStringLiteral("value"))->isEmpty());

    // The border is edited in the configurator: the top edge picked and given a double line.
    result = runRuleEditor(makeRule(QStringLiteral("border"), Value()), [](QUR_stylesheetRuleEditor& editor) {
        BorderConfiguratorView* view = editor.borderConfigurator()->selectorView();
        // The point is halfway across and 4 below the upper edge, where the configurator picks the
        // top edge. The style chosen next applies to that edge.
        view->mouseDown(QPointF(view->width() / 2.0, 4), Qt::NoModifier);
        QComboBox* style = view->PUB_style;
        // The style is found by its data, and entry 2 is the one written as "double". The
        // activated signal has to be sent by hand, as setCurrentIndex does not send it.
        style->setCurrentIndex(style->findData(2));
        emit style->activated(style->currentIndex());
    });
    ASSERT_TRUE(result);
    const Ref<Dictionary> top = result->dictionaryForKey(QStringLiteral("value"))->dictionaryForKey(QStringLiteral("top"));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->stringForKey(QStringLiteral("style")), QStringLiteral("double"));

    result = runRuleEditor(makeRule(QStringLiteral("no-such-format"), Value(3)), [](QUR_stylesheetRuleEditor& editor) {
        // An unknown format does not switch the view, so the shared window still shows the border
        // view of the run before. This check depends on that earlier run; the value 3 comes back
        // untouched.
        EXPECT_EQ(editor.currentFormatView(), editor.borderView());
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->integerForKey(QStringLiteral("value")), 3);
}

TEST_F(RuleEditor, PointsPerUnit)
{
    // Unit 0 has 72 points and unit 3 has 12, so 2 of the latter make 24. Unit 2 and the unlisted
    // -1 answer the number as it is.
    EXPECT_FLOAT_EQ(QUR_stylesheetRuleEditor::point(1.0f, 0), 72.0f);
    EXPECT_FLOAT_EQ(QUR_stylesheetRuleEditor::point(2.54f, 1), 72.0f);
    EXPECT_FLOAT_EQ(QUR_stylesheetRuleEditor::point(2.0f, 3), 24.0f);
    EXPECT_FLOAT_EQ(QUR_stylesheetRuleEditor::point(5.0f, 2), 5.0f);
    EXPECT_FLOAT_EQ(QUR_stylesheetRuleEditor::point(5.0f, -1), 5.0f);
    // Asking for a new editor gives the shared one, so controls set by one caller are seen by the
    // next.
    EXPECT_EQ(QUR_stylesheetRuleEditor::allocInit(), QUR_stylesheetRuleEditor::sharedInstance());
}

TEST_F(RuleEditor, ATestAnswerReplacesTheWindow)
{
    // While this answer is set, configureRule calls it instead of opening the window. The test
    // calls configureRule directly, since runRuleEditor checks that its script ran and the script
    // needs the modal event loop.
    QUR_stylesheetRuleEditor::setAnswerForTesting([](const Ref<Dictionary>& rule) { return rule->mutableCopy(); });
    const Ref<Dictionary> rule = makeRule(QStringLiteral("style-tag"), Value(QStringLiteral("t")));
    const Ref<Dictionary> answered = QUR_stylesheetRuleEditor::sharedInstance()->configureRule(rule);
    // The answer is cleared before the checks. A failing ASSERT leaves the test at once, and a
    // hook still set would then replace the window in later tests.
    QUR_stylesheetRuleEditor::setAnswerForTesting(nullptr);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->stringForKey(QStringLiteral("value")), QStringLiteral("t"));
    EXPECT_FALSE(QUR_stylesheetRuleEditor::sharedInstance()->window()->isVisible());
}
