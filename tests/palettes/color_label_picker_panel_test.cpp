/*
 * Drives the colour label picker with real clicks and keys as well as direct calls, and checks the
 * mask it hands to its target. Row n of the list stands for bit n of that mask. All the tests
 * share one picker whose ticks survive closing, so each sets the selected labels before it looks
 * at anything. OK or Return sends the mask to the AnswerTarget, while Cancel sends nothing.
 */
#include "palettes/ColorLabelPickerPanel.h"
#include "picker_support.h"

#include "model/ModelDefaults.h"
#include "platform/text/Color.h"

#include <QAbstractItemModel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

using namespace ziv;
using ziv::test::AnswerTarget;

namespace {

// Sets the mask before showing, which replaces any ticks left by an earlier test. The target is
// passed by address, so it has to live until the picker has closed.
ColorLabelPickerPanel* openWith(unsigned mask, AnswerTarget& target)
{
    ColorLabelPickerPanel* picker = ColorLabelPickerPanel::sharedInstance();
    picker->setSelectedLabels(Value(mask));
    picker->showPanelAt(QPoint(40, 40), &target, target.action(), false);
    return picker;
}

// Clicks the check box of a row's "button" cell.
void clickCheckBox(QTableView* table, int row)
{
    const QModelIndex index = table->model()->index(row, 0);
    // Scrolls first, because a row outside the viewport has no visible rectangle to click.
    table->scrollTo(index);
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.rect = table->visualRect(index);
    // The style works out a place for the indicator from this option, so the feature must be set.
    // Clicking the middle of the cell instead could miss the box.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

} // namespace

TEST(ColorLabelPickerPanel, AClickAndSpaceTickLabelsAndOkAnswersTheirMask)
{
    // Row 3 is ticked below, so at least four labels are needed.
    ASSERT_GE(model_defaults::labelArray()->count(), 4u);
    AnswerTarget target;
    ColorLabelPickerPanel* picker = openWith(0, target);
    QTableView* table = picker->list();
    EXPECT_EQ(table->model()->rowCount(), std::min(int(model_defaults::labelArray()->count()), 32));

    EXPECT_EQ(picker->window()->focusWidget(), table);
    clickCheckBox(table, 0);
    EXPECT_EQ(picker->labelMask(), 1u);
    // The current cell is in column 2, yet Space has to toggle the check in column 0 of the same
    // row.
    table->setCurrentIndex(table->model()->index(3, 2));
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_EQ(table->model()->index(3, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QTest::keyClick(table, Qt::Key_Return);

    EXPECT_FALSE(picker->isVisible());
    ASSERT_EQ(target.answers.size(), 1u);
    // Rows 0 and 3 are ticked: 1 + 8 = 9.
    EXPECT_EQ(target.answers[0].toUInt64(), 9u);
}

TEST(ColorLabelPickerPanel, AnEmptyMaskAnswersZeroAndUntickingAnUntickedLabelChangesNothing)
{
    AnswerTarget target;
    ColorLabelPickerPanel* picker = openWith(0, target);
    // Three calls that must leave the mask at 0: clearing row 5, which is not ticked, writing to a
    // column other than the check box, and a row of -1. Had the first toggled its bit, the answer
    // would be 32.
    picker->setObjectValue(0, QStringLiteral("button"), 5);
    picker->setObjectValue(1, QStringLiteral("title"), 6);
    picker->setObjectValue(1, QStringLiteral("button"), -1);
    picker->closeWindow(PopUpPickerPanel::OkTag);
    ASSERT_EQ(target.answers.size(), 1u);
    EXPECT_EQ(target.answers[0].toUInt64(), 0u);
}

TEST(ColorLabelPickerPanel, CancelAnswersNothingAndTheTicksStayForTheNextShow)
{
    AnswerTarget target;
    ColorLabelPickerPanel* picker = openWith(0x4, target);
    clickCheckBox(picker->list(), 1);
    QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(target.answers.empty());

    // Shown again without setting the labels, so the tick made before Cancel is still there.
    picker->showPanelAt(QPoint(0, 0), &target, target.action(), false);
    EXPECT_EQ(picker->list()->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QTest::mouseClick(picker->okButton(), Qt::LeftButton);
    ASSERT_EQ(target.answers.size(), 1u);
    // Row 2 from the initial mask and row 1 from the click: 4 + 2 = 6.
    EXPECT_EQ(target.answers[0].toUInt64(), 0x6u);
}

TEST(ColorLabelPickerPanel, CellsShowTheCheckTheSwatchAndTheName)
{
    ColorLabelPickerPanel* picker = ColorLabelPickerPanel::sharedInstance();
    picker->setSelectedLabels(Value(1u << 2));
    const Ref<Dictionary> label = model_defaults::labelArray()->objectAtIndex(2).toDictionary();
    ASSERT_TRUE(label);
    EXPECT_EQ(picker->objectValue(picker->list(), QStringLiteral("button"), 2).toInt(), 1);
    EXPECT_EQ(picker->objectValue(picker->list(), QStringLiteral("button"), 1).toInt(), 0);
    EXPECT_EQ(picker->objectValue(picker->list(), QStringLiteral("title"), 2).toString(),
        label->stringForKey(QStringLiteral("label")));
    // An unknown column gives an invalid value, and a null table has no rows.
    EXPECT_FALSE(picker->objectValue(picker->list(), QStringLiteral("other"), 2).isValid());
    EXPECT_EQ(picker->numberOfRowsInTableView(nullptr), 0);

    const QPixmap swatch = picker->objectValue(picker->list(), QStringLiteral("image"), 2).value<QPixmap>();
    ASSERT_EQ(swatch.size(), QSize(14, 14));
    const QImage image = swatch.toImage();
    // The swatch does not fill its 14 by 14 square: the corner is transparent and the label's
    // colour is found at the centre.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    const Ref<Color> color = label->objectForKey(QStringLiteral("color")).as<Color>();
    ASSERT_TRUE(color);
    // Compares red, green and blue only; rgb() leaves the alpha out.
    EXPECT_EQ(QColor(image.pixel(7, 7)).rgb(), color->toQColor().rgb());
}
