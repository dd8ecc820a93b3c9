#include "window_test_support.h"

#include "model/AttributedItem.h"
#include "model/Outline.h"
#include "platform/text/Color.h"
#include "views/outline/OutlineViewItemCell.h"

#include <QLabel>
#include <QProgressBar>
#include <QSplitter>

#include <atomic>
#include <thread>

namespace ziv::test {
namespace {

// Pixels of the pane that differ from its background: text has been drawn.
int inkedPixels(const QImage& image)
{
    const QRgb background = image.pixel(image.width() - 2, image.height() - 2);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                ++count;
    return count;
}

TEST(DocumentWindowOpen, ShowsTheOutlineOfAPackageWrittenByTheStorage)
{
    QTemporaryDir dir;
    const QString path = writePackage(dir.path(), 30);
    ASSERT_FALSE(path.isEmpty());
    OpenWindow open(path);
    ASSERT_TRUE(open.opened);
    DocumentWindow& window = *open.window;
    // Invisible until made up.
    EXPECT_EQ(window.windowOpacity(), 0.0);
    // Whether a save may share the package's outline file is worked out after the first rows show.
    EXPECT_FALSE(window.outlinerDocument().isOpenedOutlineFileCompared());
    open.show();

    EXPECT_TRUE(window.windowFrameInitFlag());
    EXPECT_TRUE(window.isDocumentAlive());
    EXPECT_EQ(window.windowOpacity(), 1.0);
    EXPECT_TRUE(window.windowSplitView()->isVisible());
    ASSERT_EQ(window.viewController().drawingBaseViews().size(), 1u);
    EXPECT_FALSE(window.outlinerDocument().isDocumentEdited());
    EXPECT_FALSE(window.isWindowModified());

    // Every item read from the package has a cell of the view, laid out one below the other.
    const auto items = window.outlinerDocument().document().outline().items();
    ASSERT_EQ(items.size(), 31u);
    double lastY = -1;
    for (OutlineItem* item : items) {
        if (item == window.outlinerDocument().document().outline().topItem())
            continue;
        OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item);
        ASSERT_NE(cell, nullptr);
        EXPECT_GT(cell->itemFrame().y(), lastY);
        lastY = cell->itemFrame().y();
    }

    YX_baseView* pane = window.viewController().drawingBaseViews().front();
    QImage image(pane->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    pane->render(&image);
    EXPECT_GT(inkedPixels(image), 200);
    window.grab().save(QStringLiteral("/tmp/ziv_document_window.png"));
    QApplication::processEvents();
    EXPECT_TRUE(window.outlinerDocument().isOpenedOutlineFileCompared());
}

// A document the program wrote while the serial number column had no rules (its rows' looks
// follow none there) gets that column's default rules on opening: its rows are drawn with the
// column's grey at once, as rows made later are, and a rule change elsewhere leaves them so.
TEST(DocumentWindowOpen, RowsShowTheColumnRulesGivenAtOpeningBeforeAnyRuleChanges)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("older.ziv2"));
    {
        OpenWindow made(QString {});
        Document& document = made.window->outlinerDocument().document();
        Outline& outline = document.outline();
        OutlineItem* top = outline.topItem();
        for (const QString& name : {QStringLiteral("one"), QStringLiteral("two")}) {
            Ref<OutlineItem> item = document.newItem();
            item->configureWithDictionary(nullptr);
            setText(item.get(), name);
            if (OutlineItem* last = top->bottomChild())
                last->insertLowerItem(item.get());
            else
                top->insertChildItem(item.get());
            outline.addItem(item.get(), false, true);
        }
        outline.reconstructSerializedItemsIDs();
        top->setObjectNoValueChange(Value(), KeyStylesheet, ColumnSerialNumber);
        for (OutlineItem* item : outline.items())
            item->setObjectNoValueChange(Value(), QStringLiteral("background-color"), ColumnSerialNumber);
        DocumentError error;
        ASSERT_TRUE(made.window->outlinerDocument().saveToURL(
            QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error));
    }
    OpenWindow open(path);
    ASSERT_TRUE(open.opened);
    open.show();
    DocumentWindow& window = *open.window;
    ControllerDocument& c = window.documentController();
    // What the column's cells are painted with.
    const auto backgroundOf = [](ControllerItem* item) {
        return item->objectForKey(QStringLiteral("background-color"), ColumnSerialNumber);
    };
    const auto backgrounds = [&] {
        QStringList seen;
        for (ControllerItem* item : c.displayedItemsArray())
            seen.append(textOf(item) + u' ' + backgroundOf(item).description());
        return seen;
    };
    const QStringList opened = backgrounds();
    ASSERT_EQ(opened.size(), 2);
    const Value grey(Color::colorWithCalibratedRed(0.9, 0.9, 0.9, 1));
    for (ControllerItem* item : c.displayedItemsArray())
        EXPECT_EQ(backgroundOf(item), grey)
            << textOf(item).toStdString();

    OutlineItem* top = window.outlinerDocument().document().outline().topItem();
    styleField(window, top, FieldText,
        Dictionary::create({{QStringLiteral("format"), QStringLiteral("text-color")},
            {QStringLiteral("value"), Value(Color::colorWithCalibratedRed(0, 0, 1, 1))},
            {QStringLiteral("level from"), 1}, {QStringLiteral("level to"), 1}}));
    QApplication::processEvents();
    EXPECT_EQ(backgrounds(), opened);
}

// The statistics of the items read wait for the first rows too, and are all there once they show.
TEST(DocumentWindowOpen, CountsTheStatisticsOnceTheFirstRowsShow)
{
    QTemporaryDir dir;
    const QString path = writePackage(dir.path(), 30);
    ASSERT_FALSE(path.isEmpty());
    OpenWindow open(path);
    ASSERT_TRUE(open.opened);
    Outline& outline = open.window->outlinerDocument().document().outline();
    EXPECT_TRUE(outline.hasStatisticsLeftForLater());
    EXPECT_TRUE(open.window->outlinerDocument().hasWorkLeftFromOpening());
    open.show();
    QApplication::processEvents();
    EXPECT_FALSE(outline.hasStatisticsLeftForLater());
    EXPECT_FALSE(open.window->outlinerDocument().hasWorkLeftFromOpening());
    // Counted without anyone asking: the window counted them.
    auto* top = outline.topItem()->asAttributedItem();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->statistic(StatFamilyItemCount, FieldItem), 31);
    for (OutlineItem* item : outline.items())
        if (item != top) {
            EXPECT_EQ(item->asAttributedItem()->statistic(StatFamilyItemCount, FieldItem), 1);
        }
}

TEST(DocumentWindowOpen, ANewDocumentGetsOneEmptyItemAndStartsUnedited)
{
    OpenWindow open({});
    open.show();
    Outline& outline = open.window->outlinerDocument().document().outline();
    ASSERT_NE(outline.topItem(), nullptr);
    EXPECT_EQ(outline.count(), 2);
    EXPECT_FALSE(open.window->outlinerDocument().isDocumentEdited());
    EXPECT_FALSE(open.window->undoManager()->canUndo());
}

TEST(DocumentWindowOpen, AnImportIntoANewDocumentKeepsItsItemsUnderItsOwnTop)
{
    OpenWindow open({});
    // Before the window is made up, a document without a file already holds an outline (an
    // import): the make-up must not replace its top item.
    Outline& outline = open.window->outlinerDocument().document().outline();
    OutlineItem* top = outline.topItem();
    ASSERT_NE(top, nullptr);
    Ref<OutlineItem> child = open.window->outlinerDocument().document().newItem();
    child->configureWithDictionary(nullptr);
    setText(child.get(), QStringLiteral("imported"));
    top->insertChildItem(child.get());
    outline.addItem(child.get(), false, true);
    open.show();
    EXPECT_EQ(outline.topItem(), top);
    EXPECT_EQ(outline.count(), 2);
    EXPECT_EQ(textOf(top->bottomChild()), QStringLiteral("imported"));
}

TEST(DocumentWindowOpen, ProgressFromAWorkerThreadIsPostedWithoutWaiting)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 3));
    open.show();
    DocumentWindow& window = *open.window;
    std::atomic<bool> returned {false};
    std::thread worker([&] {
        window.showProgressionRate();
        window.setProgressionRate(0.5);
        window.showProgressionMessage();
        window.setProgressionMessage(QStringLiteral("Saving"));
        returned = true;
    });
    // The worker returns while the main thread runs no events at all.
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(window.messageRate()->isVisible());
    QApplication::processEvents();
    EXPECT_TRUE(window.messageRate()->isVisible());
    EXPECT_EQ(window.messageRate()->value(), 500);
    EXPECT_EQ(window.messageText()->text(), QStringLiteral("Saving"));
    window.hideProgressionRate();
    EXPECT_FALSE(window.messageRate()->isVisible());
    EXPECT_EQ(window.messageRate()->value(), 0);
}

} // namespace
} // namespace ziv::test
