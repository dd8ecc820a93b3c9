// The colour, length and labelling panels of the rule editor, driven through their controls.
#include "editor_test_support.h"

#include "platform/text/Color.h"
#include "stylesheet_editors/QUR_colorConfiguratorView.h"
#include "stylesheet_editors/QUR_labelingConfiguratorView.h"
#include "stylesheet_editors/QUR_lengthInputView.h"
#include "toolbox_widgets/ColorWell.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QSlider>
#include <QTest>

using namespace ziv;
using ziv::test::choose;
using ziv::test::EditorTest;

namespace {

// Drives three value panels through their own widgets and checks that the controls agree with each
// other and with the value the panel gives back. Colour components are indexed red, green, blue,
// alpha and can come from hexadecimal text, decimal text, sliders, the well or the colour menu.
// Lengths are loaded in points and shown in a chosen unit; labellings are loaded from a format
// number and a dictionary and read back as a dictionary. Text is typed with key events and ended
// with Return, because a field's value is taken over when editing ends.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace

using ColorConfigurator = EditorTest;

// Hexadecimal 80 is 128, so the red component becomes 128 / 255, about 0.502, and the decimal
// field and slider follow.
TEST_F(ColorConfigurator, HexadecimalDigitsSetTheOtherControlsAndOverflowCountsAsFull)
{
    QUR_colorConfiguratorView view;
    view.setColor(Color::colorWithCalibratedRed(0, 0, 0, 1));
    typeInto(view.hexadecimalField(0), QStringLiteral("80"));
    // The field shows the number as QString::number writes it, with six significant digits
    // (0.501961). The expected value takes the same way through text, while the colour itself is
    // compared unrounded below.
    EXPECT_DOUBLE_EQ(view.decimalField(0)->text().toDouble(), QString::number(128.0 / 255.0).toDouble());
    EXPECT_EQ(view.slider(0)->value(), qRound(128.0 / 255.0 * QUR_colorConfiguratorView::SliderScale));
    EXPECT_DOUBLE_EQ(view.color()->redComponent(), 128.0 / 255.0);
    EXPECT_DOUBLE_EQ(view.color()->greenComponent(), 0.0);

    // 1ff is 511: cut to ff.
    typeInto(view.hexadecimalField(0), QStringLiteral("1ff"));
    EXPECT_DOUBLE_EQ(view.color()->redComponent(), 1.0);
    EXPECT_EQ(view.decimalField(0)->text(), QStringLiteral("1"));
    // Text that is no hexadecimal number counts as ff.
    typeInto(view.hexadecimalField(1), QStringLiteral("zz"));
    EXPECT_DOUBLE_EQ(view.color()->greenComponent(), 1.0);
    // The typed text stays in the field although the component was set to full, so field and
    // colour differ here.
    EXPECT_EQ(view.hexadecimalField(1)->text(), QStringLiteral("zz"));
}

TEST_F(ColorConfigurator, DecimalFieldsSlidersAndWellKeepEveryGroupInStep)
{
    QUR_colorConfiguratorView view;
    // A null colour loads as full components, which also gives the fields a known start.
    view.setColor(nullptr);
    EXPECT_EQ(view.hexadecimalField(0)->text(), QStringLiteral("ff"));
    EXPECT_DOUBLE_EQ(view.color()->blueComponent(), 1.0);

    typeInto(view.decimalField(2), QStringLiteral("0.5"));
    // 0.5 * 255 is 127.5, and the hexadecimal field cuts it to 127, which is 7f. The colour keeps
    // exactly 0.5, so it must not be read back from the hexadecimal digits.
    EXPECT_EQ(view.hexadecimalField(2)->text(), QStringLiteral("7f"));
    EXPECT_EQ(view.slider(2)->value(), QUR_colorConfiguratorView::SliderScale / 2);
    EXPECT_DOUBLE_EQ(view.color()->blueComponent(), 0.5);

    // Index 3 is alpha. Setting the value in code emits valueChanged as a drag would, so a quarter
    // of the scale gives 0.25.
    view.slider(3)->setValue(QUR_colorConfiguratorView::SliderScale / 4);
    EXPECT_DOUBLE_EQ(view.color()->alphaComponent(), 0.25);
    EXPECT_EQ(view.decimalField(3)->text(), QStringLiteral("0.25"));

    view.colorWell()->takeColor(Color::colorWithCalibratedRed(0.2, 0.4, 0.6, 1.0));
    EXPECT_EQ(view.decimalField(1)->text(), QStringLiteral("0.4"));
    // 0.6 * 255 = 153, which is 99 in hexadecimal.
    EXPECT_EQ(view.hexadecimalField(2)->text(), QStringLiteral("99"));

    // A sender the panel does not know resets it to opaque white.
    view.changeColorWithPanel(nullptr);
    EXPECT_TRUE(view.color()->isEqual(*Color::colorWithCalibratedRed(1, 1, 1, 1)));
}

// The palette is one shared object that serves whichever panel opened it, so the test first checks
// that this view is its client. The colour choice is then made by calling the view directly, with
// the well as the target.
TEST_F(ColorConfigurator, TheColorMenuGivesTheWellItsColorAndReleasesTheButton)
{
    QUR_colorConfiguratorView view;
    view.show();
    view.colorMenuButton()->click();
    ColorMenuPalette* menu = ColorMenuPalette::sharedInstance();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->client(), &view);
    view.changeColorWithMenu(Color::colorWithCalibratedRed(1, 0, 0, 1), view.colorWell());
    EXPECT_DOUBLE_EQ(view.color()->redComponent(), 1.0);
    EXPECT_DOUBLE_EQ(view.color()->greenComponent(), 0.0);
    EXPECT_EQ(view.decimalField(1)->text(), QStringLiteral("0"));
    // Hiding the palette has to reach its client, or the menu button would stay pressed with no
    // menu open.
    menu->hidePanel();
    EXPECT_FALSE(view.colorMenuButton()->isChecked());
}

using LengthInput = EditorTest;

TEST_F(LengthInput, UnitsConvertFromTheUnitShown)
{
    QUR_lengthInputView view;
    view.setLength(72.0, QUR_lengthInputView::Inch, {}, {}, 0);
    EXPECT_EQ(view.lengthField()->currentText(), QStringLiteral("1"));
    EXPECT_TRUE(view.unitMenu()->isEnabled());
    choose(view.unitMenu(), QUR_lengthInputView::Centimetre);
    EXPECT_EQ(view.lengthField()->currentText(), QStringLiteral("2.54"));
    EXPECT_DOUBLE_EQ(view.stepper()->value(), 2.54);
    choose(view.unitMenu(), QUR_lengthInputView::Pica);
    EXPECT_EQ(view.lengthField()->currentText(), QStringLiteral("6"));
    EXPECT_EQ(view.unit(), QUR_lengthInputView::Pica);

    // A new load converts from its own unit, not from the one shown before it.
    view.setLength(36.0, QUR_lengthInputView::Point, {}, {}, 0);
    // 36 points are 0.5 inch. Had the pica of the previous load been kept as the starting unit, 36
    // picas would have given 6 inches.
    choose(view.unitMenu(), QUR_lengthInputView::Inch);
    EXPECT_EQ(view.lengthField()->currentText(), QStringLiteral("0.5"));
}

// Unit -1 matches no menu entry: the number is shown as points and the unit cannot be changed.
// With no offset modes given, that menu is disabled too.
TEST_F(LengthInput, AnUnknownUnitShowsPointsWithTheMenuDisabledAndPresetsFillTheList)
{
    QUR_lengthInputView view;
    view.setLength(14.0, -1, {QStringLiteral("9"), QStringLiteral("10")}, {}, 0);
    EXPECT_EQ(view.lengthField()->currentText(), QStringLiteral("14"));
    EXPECT_FALSE(view.unitMenu()->isEnabled());
    EXPECT_EQ(view.unitMenu()->currentIndex(), QUR_lengthInputView::Point);
    EXPECT_EQ(view.preLengthUnit(), QUR_lengthInputView::Point);
    EXPECT_EQ(view.numberOfItemsInComboBox(view.lengthField()), 2);
    EXPECT_EQ(view.comboBoxObjectValueForItemAtIndex(view.lengthField(), 1), QStringLiteral("10"));
    // There are two presets, at positions 0 and 1, so position 2 is past the end and gives an
    // empty string.
    EXPECT_EQ(view.comboBoxObjectValueForItemAtIndex(view.lengthField(), 2), QString());
    EXPECT_FALSE(view.offsetModeMenu()->isEnabled());

    view.stepper()->setValue(15.0);
    EXPECT_EQ(view.lengthField()->currentText(), QStringLiteral("15"));
    view.lengthField()->setEditText(QStringLiteral("11"));
    // Setting the text in code does not end editing, so the signal is sent by hand; the stepper
    // and the value follow from it.
    emit view.lengthField()->lineEdit()->editingFinished();
    EXPECT_DOUBLE_EQ(view.stepper()->value(), 11.0);
    EXPECT_DOUBLE_EQ(view.lengthValue(), 11.0);
}

TEST_F(LengthInput, OffsetModesSelectTheGivenPositionOrStayOnTheFirst)
{
    QUR_lengthInputView view;
    view.setLength(10.0, QUR_lengthInputView::Point, {}, {QStringLiteral("Parent"), QStringLiteral("Margin")}, 1);
    EXPECT_TRUE(view.offsetModeMenu()->isEnabled());
    EXPECT_EQ(view.origin(), 1);
    // Position 5 does not exist in a list of two, so the first entry is selected. Position 1 was
    // selected just before, so the 0 cannot be left over from the earlier load.
    view.setLength(10.0, QUR_lengthInputView::Point, {}, {QStringLiteral("Parent"), QStringLiteral("Margin")}, 5);
    EXPECT_EQ(view.origin(), 0);
}

using LabelingConfigurator = EditorTest;

// Format -1 is the custom format and style -2 the one that labels with a given character. The
// loaded texts must appear in their fields and come back in the dictionary.
TEST_F(LabelingConfigurator, TheCharacterStyleShowsItsCharactersAndAnotherStyleEmptiesThem)
{
    QUR_labelingConfiguratorView view;
    const Ref<Dictionary> labeling = Dictionary::create({{QStringLiteral("style"), Value(-2)},
        {QStringLiteral("digit"), Value(0)}, {QStringLiteral("string"), Value(QStringLiteral("*"))},
        {QStringLiteral("prefix"), Value(QStringLiteral("("))}});
    view.setLabelingFormat(-1, labeling);
    EXPECT_EQ(view.formatValue(), -1);
    EXPECT_EQ(view.styleMenu()->currentData().toInt(), -2);
    EXPECT_EQ(view.characterField()->text(), QStringLiteral("*"));
    EXPECT_EQ(view.prefixField()->text(), QStringLiteral("("));
    EXPECT_TRUE(view.styleMenu()->isEnabled());

    const Ref<Dictionary> read = view.labelingDictionary();
    EXPECT_EQ(read->stringForKey(QStringLiteral("string")), QStringLiteral("*"));
    EXPECT_EQ(read->stringForKey(QStringLiteral("type")), QStringLiteral("none"));

    // The style is looked up by its data because style numbers such as -2 are not menu positions.
    // Style 3 is upper-roman, which counts and so needs digits but no character: the character
    // field is emptied and disabled.
    choose(view.styleMenu(), view.styleMenu()->findData(3));
    EXPECT_TRUE(view.characterField()->text().isEmpty());
    EXPECT_FALSE(view.characterField()->isEnabled());
    EXPECT_TRUE(view.digitMenu()->isEnabled());
    EXPECT_EQ(view.labelingDictionary()->stringForKey(QStringLiteral("type")), QStringLiteral("upper-roman"));
}

TEST_F(LabelingConfigurator, ADictionaryWithoutTextsHasOnlyStyleTypeAndDigit)
{
    QUR_labelingConfiguratorView view;
    view.setLabelingFormat(-1, nullptr);
    const Ref<Dictionary> read = view.labelingDictionary();
    // The lists are compared in order, so the keys must also be written in this order. Empty texts
    // leave out their keys and do not store empty strings.
    EXPECT_EQ(read->allKeys(), (QStringList {QStringLiteral("style"), QStringLiteral("type"), QStringLiteral("digit")}));
}

// Format numbers are not menu positions either: format 3 is found at position 2, the first entry
// carries -1000 and the last, at 13, carries the custom -1. The label controls stay disabled until
// that last entry is chosen.
TEST_F(LabelingConfigurator, OnlyTheCustomFormatEnablesTheLabelControls)
{
    QUR_labelingConfiguratorView view;
    view.setLabelingFormat(3, nullptr);
    ASSERT_EQ(view.formatMenu()->count(), 14);
    EXPECT_EQ(view.formatMenu()->currentIndex(), 2);
    EXPECT_EQ(view.formatMenu()->itemData(0).toInt(), -1000);
    EXPECT_EQ(view.formatMenu()->itemData(13).toInt(), -1);
    EXPECT_FALSE(view.prefixField()->isEnabled());
    choose(view.formatMenu(), 13);
    EXPECT_TRUE(view.prefixField()->isEnabled());
    EXPECT_TRUE(view.styleMenu()->isEnabled());
    EXPECT_EQ(QUR_labelingConfiguratorView::nameOfFormat(8), QStringLiteral("leader-characters"));
    // A number that belongs to no format gives an empty name.
    EXPECT_EQ(QUR_labelingConfiguratorView::nameOfFormat(42), QString());
}
