// The small shared views and cells: what each draws or passes on.
#include "palettes/BackgroundViews.h"
#include "palettes/DecolatedViews.h"
#include "palettes/TextFieldCells.h"

#include <QApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace ziv {
namespace {

// A transparent ground shows what the widget itself paints, while an opaque one shows whether the
// widget hides what lies beneath. DrawChildren alone leaves out the window background, so that
// cannot pass for painting.
QImage renderOver(QWidget& widget, QColor under = Qt::transparent)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(under);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(SharedViews, BackgroundsAndCoversDrawWhatTheySay)
{
    ColorView color;
    color.resize(10, 10);
    EXPECT_EQ(renderOver(color).pixel(5, 5), qRgb(255, 255, 255)) << "white without a colour";
    color.setColor(Color::colorWithCalibratedRed(1, 0, 0, 1));
    EXPECT_EQ(renderOver(color).pixel(5, 5), qRgb(255, 0, 0));

    PaneBackgroundView pane;
    pane.resize(10, 10);
    EXPECT_EQ(renderOver(pane).pixel(5, 5), qRgb(232, 232, 232));
    PreferencePaneView preference;
    preference.resize(10, 10);
    EXPECT_EQ(renderOver(preference).pixel(5, 5), qRgb(224, 224, 224));

    // The covers leave what is beneath visible; the mask still takes the clicks.
    QUR_transparentView transparent;
    transparent.resize(10, 10);
    // Pure blue comes back unchanged, so the view adds no tint at this pixel.
    EXPECT_EQ(renderOver(transparent, Qt::blue).pixel(5, 5), qRgb(0, 0, 255));
    GuiMaskView mask;
    mask.resize(10, 10);
    EXPECT_EQ(renderOver(mask, Qt::blue).pixel(5, 5), qRgb(0, 0, 255));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // A new event counts as accepted, so it is marked ignored first. Only then does the check
    // below show that the mask took the click.
    press.ignore();
    QApplication::sendEvent(&mask, &press);
    EXPECT_TRUE(press.isAccepted());

    PaletteToolbarBackgroundView bar;
    bar.resize(20, 20);
    const QImage barImage = renderOver(bar);
    EXPECT_GT(qGray(barImage.pixel(10, 1)), qGray(barImage.pixel(10, 17))) << "lighter at the top";
    // Row 19 is the last of the 20, below the pixels compared for the gradient.
    EXPECT_EQ(barImage.pixel(10, 19), qRgb(85, 85, 85)) << "the line along the bottom";

    OutlinerDocumentBaseSplitView base(Qt::Vertical);
    EXPECT_EQ(base.handleWidth(), 3);
    QUR_previewPaneSplitterView preview(Qt::Horizontal);
    EXPECT_EQ(preview.handleWidth(), 8);
    FirstResponderView first;
    EXPECT_EQ(first.focusPolicy(), Qt::StrongFocus);
}

// Gives a verdict on copy: alone and answers nullopt, no opinion, for the rest. Whatever it is
// asked to perform is recorded and reported as done.
struct Commands : EditCommandDelegate {
    std::vector<QString> performed;
    std::optional<bool> validateEditCommand(const QString& action) override
    {
        if (action == QLatin1String("copy:"))
            return true;
        return std::nullopt;
    }
    bool performEditCommand(const QString& action) override
    {
        performed.push_back(action);
        return true;
    }
};

TEST(SharedViews, EditableViewsPassTheEditCommandsOnOrDisableThem)
{
    QStandardItemModel model(3, 1);
    EditableTableView table;
    table.setModel(&model);
    EXPECT_FALSE(table.validateEditCommand(QStringLiteral("copy:"))) << "without a delegate";
    // A plain table view would select its three cells on this key, so an empty selection shows
    // that the view leaves the command to a delegate.
    QTest::keyClick(&table, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(table.selectionModel()->selectedIndexes().size(), 0) << "the view does not select all itself";

    Commands commands;
    table.setEditDelegate(&commands);
    EXPECT_TRUE(table.validateEditCommand(QStringLiteral("copy:")));
    // Having no opinion counts as no: the delegate's nullopt turns into false.
    EXPECT_FALSE(table.validateEditCommand(QStringLiteral("paste:"))) << "not validated by the delegate";
    // The key is passed on although Commands gives no verdict on selectAll:, so validation does
    // not hold back the performing.
    QTest::keyClick(&table, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
    // Sent to the view directly, it must not reach the delegate, so the list below holds only the
    // two commands from the keys.
    table.performEditCommand(QStringLiteral("print:")); // not an edit command
    EXPECT_EQ(commands.performed, (std::vector<QString> {QStringLiteral("selectAll:"), QStringLiteral("copy:")}));

    EditableOutlineView outline;
    outline.setModel(&model);
    outline.setEditDelegate(&commands);
    QTest::keyClick(&outline, Qt::Key_Z, Qt::ControlModifier);
    // The same recorder served the table, so only the newest entry belongs to the outline.
    EXPECT_EQ(commands.performed.back(), QStringLiteral("undo:"));
}

TEST(SharedViews, TheDraggableTableAnswersDropsThroughItsFunctions)
{
    QUR_draggableTableView table;
    EXPECT_FALSE(table.prepareForDragOperation()) << "no prepare function refuses every drop";
    std::vector<QString> concluded;
    table.setActionToPrepareForDragOperation([](QUR_draggableTableView*) { return true; });
    // The function holds a reference to the list, which therefore has to exist when the drop is
    // concluded.
    table.setActionToConcludeDragOperation([&](const QMimeData* data) { concluded.push_back(data->text()); });
    EXPECT_TRUE(table.prepareForDragOperation());
    QMimeData data;
    data.setText(QStringLiteral("dropped"));
    // Called directly, without a real drag. The data lives on this stack, so the text is copied
    // out during the call.
    table.concludeDragOperation(&data);
    EXPECT_EQ(concluded, std::vector<QString> {QStringLiteral("dropped")});
}

TEST(SharedViews, SelectedRowsGetTheGradientAndAnImageCellLeavesRoomForItsImage)
{
    QStandardItemModel model(3, 1);
    DecolatedTableView table;
    table.setModel(&model);
    table.resize(100, 100);
    // With both headers hidden, x = 50 falls within the row's cell and not on a header.
    table.horizontalHeader()->hide();
    table.verticalHeader()->hide();
    table.selectRow(1);
    table.show();
    // Gives the window a moment to appear and settle, since the gradient depends on whether it is
    // active.
    QTest::qWait(20);
    const QImage image = table.grab().toImage();
    // The row position counts from the viewport's top, while the image covers the whole table, so
    // the viewport's own offset is added. Half the row height leads to the middle of row 1.
    const int y = table.rowViewportPosition(1) + table.rowHeight(1) / 2 + table.viewport()->y();
    const QColor middle = image.pixelColor(50, y);
    // Within the gradient's range, active window (109-152) or not (139-181).
    EXPECT_GE(middle.red(), 109);
    EXPECT_LE(middle.red(), 181);
    EXPECT_NE(middle, QColor(Qt::white));

    ImageTextCell cell;
    const QRect bounds(0, 0, 100, 20);
    EXPECT_EQ(cell.titleRectForBounds(bounds), bounds) << "without an image, a plain cell";
    // Only the icon's size matters here; its pixels are not set.
    QImage icon(16, 16, QImage::Format_ARGB32);
    cell.setImage(icon);
    EXPECT_EQ(cell.imageRectForBounds(bounds).x(), 2);
    // The image starts at 2 and is 16 wide, so it ends before 18. The title begins at 19, one
    // point clear of it.
    EXPECT_EQ(cell.titleRectForBounds(bounds).x(), 16 + 3);
}

} // namespace
} // namespace ziv
