// A row's fields under the mouse and under the field editor: an Option-click on a duration or date
// field opens its picker, whose value lands in the field; the text being edited is drawn once, by
// the field editor alone.
#include "window_test_support.h"

#include "model/ModelKeys.h"
#include "palettes/DatePickerPanel.h"
#include "palettes/DurationPickerPanel.h"
#include "platform/text/AttributedString.h"
#include "views/editor/YX_textView.h"
#include "views/outline/OutlineViewItemCell.h"

#include <QLineEdit>
#include <QPushButton>

namespace ziv::test {
namespace {

// A point of a column's cell in the item's row, in the pane's widget coordinates.
QPoint cellPoint(DocumentWindow& window, OutlineItem* item, const QString& column)
{
    ControllerOutlinerView& view = window.viewController();
    const Ref<Dictionary> dictionary
        = window.documentController().columnManager().columnsDictionary()->dictionaryForKey(column);
    const QRectF frame = OutlineViewItemCell::cellOf(static_cast<ControllerItem*>(item))->itemFrame();
    const QPointF p(dictionary->doubleForKey(QStringLiteral("location")) + 6, frame.center().y());
    const QRectF visible = paneOf(window)->visibleRect();
    const double s = view.scalingFactor();
    return QPointF((p.x() - visible.x()) * s, (p.y() - visible.y()) * s).toPoint();
}

struct FieldWindow {
    FieldWindow()
        : open(writePackage(dir.path(), 4))
    {
        EXPECT_TRUE(open.opened);
        showActive(open);
    }
    DocumentWindow& window() { return *open.window; }
    ControllerItem* operator[](const char* name) { return itemNamed(window(), QString::fromLatin1(name)); }

    QTemporaryDir dir;
    OpenWindow open;
};

TEST(WindowFields, AnOptionClickOnADurationFieldOpensThePickerWhoseValueLandsInTheField)
{
    FieldWindow t;
    ControllerDocument& c = t.window().documentController();
    c.addColumn(5); // duration
    QApplication::processEvents();
    const QString column = c.customColumnIdentifiers().front();
    DurationPickerPanel* picker = DurationPickerPanel::sharedInstance();
    ASSERT_FALSE(picker->isVisible());
    QTest::mouseClick(paneOf(t.window()), Qt::LeftButton, Qt::AltModifier, cellPoint(t.window(), t["item 1"], column));
    ASSERT_TRUE(picker->isVisible());
    EXPECT_EQ(t.window().fieldEditor()->editingItem(), t["item 1"]);
    picker->daysField()->setText(QStringLiteral("2"));
    picker->okButton()->click();
    EXPECT_FALSE(picker->isVisible());
    c.changeActiveTextTo(nullptr);
    EXPECT_EQ(plain(t["item 1"], column).trimmed(), QStringLiteral("2d"));

    // A plain click edits the field as text, with no picker.
    QTest::mouseClick(paneOf(t.window()), Qt::LeftButton, {}, cellPoint(t.window(), t["item 2"], column));
    EXPECT_FALSE(picker->isVisible());
}

TEST(WindowFields, AnOptionClickOnADateFieldOpensTheDatePickerAndCancelKeepsTheValue)
{
    FieldWindow t;
    ControllerDocument& c = t.window().documentController();
    c.addColumn(2); // date
    QApplication::processEvents();
    const QString column = c.customColumnIdentifiers().front();
    DatePickerPanel* picker = DatePickerPanel::sharedInstance();
    QTest::mouseClick(paneOf(t.window()), Qt::LeftButton, Qt::AltModifier, cellPoint(t.window(), t["item 0"], column));
    ASSERT_TRUE(picker->isVisible());
    picker->cancelButton()->click();
    EXPECT_FALSE(picker->isVisible());
    c.changeActiveTextTo(nullptr);
    EXPECT_TRUE(plain(t["item 0"], column).isEmpty());
}

// The cell used to draw the stored text under the field editor as well, a fraction of a pixel
// off, so the edited text looked bold.
TEST(WindowFields, TheTextBeingEditedIsNotDrawnUnderTheFieldEditor)
{
    FieldWindow t;
    ControllerDocument& c = t.window().documentController();
    ControllerItem* item = t["item 2"];
    item->setObject(Value(QStringLiteral("WWWWWWWWWWWW")), KeyValue, FieldText);
    YX_baseView* pane = paneOf(t.window());
    const QRectF frame = OutlineViewItemCell::cellOf(item)->itemFrame();
    const QRect row = QRectF(QPointF(t.window().viewController().frontColumnsWidth() + 30, frame.top()),
        QSizeF(60, frame.height()))
                          .toAlignedRect()
                          .translated(-pane->visibleRect().topLeft().toPoint());
    auto inkIn = [&](const QImage& image) {
        int ink = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x <= row.right(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    ++ink;
        return ink;
    };
    pane->repaint();
    EXPECT_GT(inkIn(pane->grab().toImage()), 0);
    c.changeActiveTextTo(item, FieldText, false);
    YX_textView* editor = t.window().fieldEditor();
    ASSERT_EQ(editor->editingItem(), item);
    // Without the editor on top, only what the pane itself draws is left.
    editor->hide();
    pane->repaint();
    EXPECT_EQ(inkIn(pane->grab().toImage()), 0);
    editor->show();
    c.changeActiveTextTo(nullptr);
    pane->repaint();
    EXPECT_GT(inkIn(pane->grab().toImage()), 0);
}

} // namespace
} // namespace ziv::test
