// The tree mode of a document window, reached by setting the window's view mode: the items get
// their tree-mode cells only then, and the mode's view controller lays out, draws, splits, finds
// drop targets and prints over them; the outline mode comes back as it was.
#include "window_test_support.h"

#include "document_window/WindowPrinting.h"
#include "model/OutlineViewItem.h"
#include "printing/QUR_documentPrintManager.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/tree/ControllerTreeView.h"
#include "views/tree/TreeViewItemCell.h"

#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>

namespace ziv::test {
namespace {

// Each pair is a row's text and its level. Rows come in document order, so b1 and b2 at level 2
// are children of the b before them, while a, b and c stand at the top level.
const std::vector<std::pair<QString, int>> Rows {{"a", 1}, {"b", 1}, {"b1", 2}, {"b2", 2}, {"c", 1}};

// The folder is declared before the window because members are built in declaration order and the
// window's file is written into that folder; it is also destroyed after the window. The
// constructor uses EXPECT_TRUE, as gtest's ASSERT macros cannot be used in constructors.
struct TreeModeWindow {
    TreeModeWindow()
        : open(writeTree(dir.path(), Rows))
    {
        EXPECT_TRUE(open.opened);
        showActive(open);
    }
    DocumentWindow& window() { return *open.window; }
    ControllerItem* operator[](const char* name) { return itemNamed(window(), QString::fromLatin1(name)); }
    OutlineViewItemCell* cell(const char* name) { return OutlineViewItemCell::cellOf((*this)[name]); }
    // Asks the current mode's view controller each time, so the answer changes with setViewMode().
    // A pane pointer kept across a mode change would still refer to the other mode's pane.
    YX_baseView* pane() { return window().viewController().drawingBaseViews().at(0); }
    // An item of another type would come out as null and stay in the list, which is why the test
    // asserts each entry before using it.
    std::vector<OutlineViewItem*> items()
    {
        std::vector<OutlineViewItem*> all;
        for (OutlineItem* item : window().outlinerDocument().document().outline().items())
            all.push_back(dynamic_cast<OutlineViewItem*>(item));
        return all;
    }
    // A point of the item's row in the pane, x measured from the outline column's left edge.
    QPoint rowPoint(const char* name, double x, double fractionOfHeight)
    {
        // Outline coordinates become pane pixels by subtracting the visible origin and multiplying
        // by the scale. With front columns 20 wide, x 10, nothing scrolled and scale 2, the pixel
        // is (20 + 10) * 2 = 60. A row at y 40, 20 high, with fraction 0.25 gives (40 + 5) * 2 =
        // 90.
        const QRectF frame = cell(name)->itemFrame();
        const QRectF visible = pane()->visibleRect();
        const double s = window().viewController().scalingFactor();
        const double front = window().viewController().frontColumnsWidth();
        return QPointF((front + x - visible.x()) * s, (frame.y() + frame.height() * fractionOfHeight - visible.y()) * s)
            .toPoint();
    }
    // The tree mode shown and its pane drawn once, which lists the rows it has on screen.
    void showTreeMode()
    {
        window().setViewMode(1);
        paneImage();
    }
    QImage paneImage()
    {
        // Pending events run first, so that queued layout and paint work is reflected in the
        // picture.
        QApplication::processEvents();
        return pane()->grab().toImage();
    }

    QTemporaryDir dir;
    OpenWindow open;
};

bool isInk(QRgb pixel)
{
    return qGray(pixel) < 128;
}

// The leftmost dark pixel in the rows y0..y1 of the image, -1 when there is none.
int leftmostInk(const QImage& image, int y0, int y1)
{
    // The range includes y0, leaves out y1 and is clipped to the image. Each row is scanned only
    // up to its first dark pixel: dark pixels first met at x 12 in one row and x 9 in the next
    // give 9.
    int found = -1;
    for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isInk(image.pixel(x, y))) {
                if (found < 0 || x < found)
                    found = x;
                break;
            }
    return found;
}

TEST(TreeViewMode, TheItemsGetTheirTreeCellsOnlyWhenTheTreeModeIsShown)
{
    TreeModeWindow t;
    DocumentWindow& window = t.window();
    // Kept from before the switch so the test can check that this mode's panes are hidden
    // meanwhile and that the very same controller returns with mode 0.
    ControllerOutlinerView* outlineView = &window.viewController();
    EXPECT_EQ(window.viewMode(), 0);
    for (OutlineViewItem* item : t.items()) {
        ASSERT_TRUE(item);
        EXPECT_EQ(item->viewCell(1), nullptr) << "an outline in the outline mode pays nothing for the tree mode";
        EXPECT_FALSE(OutlineViewItemCell::cellOf(item)->isTreeCell());
    }

    window.setViewMode(1);
    EXPECT_EQ(window.viewMode(), 1);
    EXPECT_NE(dynamic_cast<ControllerTreeView*>(&window.viewController()), nullptr);
    for (OutlineViewItem* item : t.items()) {
        EXPECT_NE(item->viewCell(1), nullptr);
        EXPECT_TRUE(OutlineViewItemCell::cellOf(item)->isTreeCell());
    }
    // The tree mode's panes stand in the window in place of the outline mode's.
    ASSERT_EQ(window.viewController().drawingBaseViews().size(), 1u);
    EXPECT_TRUE(t.pane()->isVisible());
    EXPECT_FALSE(outlineView->drawingBaseViews().front()->isVisible());
    EXPECT_EQ(window.outlineLayout(), &window.viewController());

    // An item made while the window shows the tree mode gets a tree cell when first asked for one.
    Ref<OutlineViewItem> made = OutlineViewItem::initWithDocument(&window.outlinerDocument());
    // The order of these checks matters. viewCell() only reports what exists, while cellOf()
    // creates the cell for the mode being shown, so the null has to be read first. Slot 0 stays
    // null afterwards because no outline cell was asked for.
    EXPECT_EQ(made->viewCell(1), nullptr);
    EXPECT_TRUE(OutlineViewItemCell::cellOf(made.get())->isTreeCell());
    EXPECT_NE(made->viewCell(1), nullptr);
    EXPECT_EQ(made->viewCell(0), nullptr);

    window.setViewMode(0);
    EXPECT_EQ(&window.viewController(), outlineView);
    EXPECT_FALSE(OutlineViewItemCell::cellOf(t["a"])->isTreeCell());
    EXPECT_TRUE(outlineView->drawingBaseViews().front()->isVisible());
    // Modes the window does not have change nothing.
    window.setViewMode(2);
    window.setViewMode(-1);
    EXPECT_EQ(window.viewMode(), 0);
}

TEST(TreeViewMode, RowsKeepTheStatusColumnAndIndentUnderTheirParents)
{
    TreeModeWindow t;
    DocumentWindow& window = t.window();
    // With the indicators switched off the outline mode gives its status column no width, so a
    // column found later in the tree mode is the mode's own doing and not the document setting's.
    window.documentController().document()->setAttribute(Value(false), QStringLiteral("document.show_status_indicators"));
    window.viewController().recalculateOutlineLayoutOnlyForChangedItems(false, true);
    // The frame is copied before the mode changes; afterwards cell("a") returns the tree cell,
    // with a different text frame.
    const QRectF outlineText = t.cell("a")->textFrame();
    EXPECT_EQ(t.cell("a")->statusIndicatorFrame().width(), 0);

    window.setViewMode(1);
    OutlineViewItemCell* a = t.cell("a");
    const double tab = a->tabSize();
    ASSERT_GT(tab, 0);
    // With a tab size of 15 the column is ceil(22.5) = 23 wide, and the text starts 23 further
    // right than it did in the outline mode.
    EXPECT_EQ(a->statusIndicatorFrame().width(), std::ceil(1.5 * tab)) << "the tree mode keeps its status column";
    EXPECT_DOUBLE_EQ(a->textFrame().x(), outlineText.x() + std::ceil(1.5 * tab));
    // Children sit one indent right of their parent's text, with the parent's status column.
    OutlineViewItemCell* b = t.cell("b");
    OutlineViewItemCell* b1 = t.cell("b1");
    EXPECT_GT(b1->textFrame().x(), b->textFrame().x());
    EXPECT_DOUBLE_EQ(b1->statusIndicatorFrame().x(), b->statusIndicatorFrame().x());
    // The rows follow each other down the pane, and a parent's descendants frame covers its children.
    double bottom = -1;
    for (const char* name : {"a", "b", "b1", "b2", "c"}) {
        const QRectF frame = t.cell(name)->itemFrame();
        EXPECT_GT(frame.height(), 0) << name;
        EXPECT_GE(frame.y(), bottom) << name;
        bottom = frame.y() + frame.height();
    }
    EXPECT_LE(b->descendantsFrame().y(), b1->itemFrame().y());
    EXPECT_GE(b->descendantsFrame().bottom(), t.cell("b2")->itemFrame().bottom());
}

TEST(TreeViewMode, ThePaneDrawsTheRowsShiftedByTheStatusColumn)
{
    TreeModeWindow t;
    DocumentWindow& window = t.window();
    window.documentController().document()->setAttribute(Value(false), QStringLiteral("document.show_status_indicators"));
    window.viewController().recalculateOutlineLayoutOnlyForChangedItems(false, true);
    // Gives the pixel rows of an item in the current mode, so it has to be called again after the
    // switch. One pixel is trimmed at each end to keep out the ink of neighbouring rows: a frame
    // from 40 to 60 gives 41 and 59.
    auto band = [&](const char* name) {
        const QRectF frame = t.cell(name)->itemFrame().translated(0, -t.pane()->visibleRect().y());
        return std::make_pair(int(frame.y()) + 1, int(frame.bottom()) - 1);
    };
    const QImage outline = t.paneImage();
    const auto [top, bottom] = band("b1");
    const int outlineInk = leftmostInk(outline, top, bottom);
    ASSERT_GE(outlineInk, 0) << "the outline mode draws the row";

    window.setViewMode(1);
    const QImage tree = t.paneImage();
    // The picture is written out only when the environment variable is set, for looking at the
    // result by eye; its value is the file name.
    if (!qEnvironmentVariableIsEmpty("ZIV_SAVE_TREE_IMAGE"))
        tree.save(qEnvironmentVariable("ZIV_SAVE_TREE_IMAGE"));
    const auto [treeTop, treeBottom] = band("b1");
    const int treeInk = leftmostInk(tree, treeTop, treeBottom);
    ASSERT_GE(treeInk, 0) << "the tree mode draws the row";
    const double shift = std::ceil(1.5 * t.cell("b1")->tabSize()) * window.viewController().scalingFactor();
    // The tolerance absorbs rounding and smoothed edges. With a shift of 23 and ink at 40 in the
    // outline mode, the tree mode's ink may start at 62, 63 or 64.
    EXPECT_NEAR(treeInk - outlineInk, shift, 1.5);
    // The text of every row is drawn right of its text frame's left edge.
    for (const char* name : {"a", "b", "b1", "b2", "c"}) {
        const auto [y0, y1] = band(name);
        const QRectF text = t.cell(name)->textFrame();
        // The search begins at the text frame's edge and covers at most 60 pixels, so a handle
        // further left cannot pass for text.
        const int x0 = int((window.viewController().frontColumnsWidth() + text.x()) * window.viewController().scalingFactor());
        bool ink = false;
        for (int y = y0; y < y1 && !ink; ++y)
            for (int x = x0; x < std::min(tree.width(), x0 + 60) && !ink; ++x)
                ink = isInk(tree.pixel(x, y));
        EXPECT_TRUE(ink) << name;
    }
}

TEST(TreeViewMode, ClicksOnAHandleSelectAndOnATextPutTheCursorThere)
{
    TreeModeWindow t;
    DocumentWindow& window = t.window();
    t.showTreeMode();
    auto click = [&](QPoint at) {
        QTest::mouseClick(t.pane(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    };
    OutlineViewItemCell* b = t.cell("b");
    const QRectF handle = b->handleFrame();
    ASSERT_GT(handle.width(), 0);
    // Four units inside the handle's left edge and at half the row's height, clear of the borders
    // where a neighbouring area could take the click.
    click(t.rowPoint("b", handle.x() + 4, 0.5));
    const std::vector<ControllerItem*> selected = window.documentController().selectedItems();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected.front(), t["b"]);

    OutlineViewItemCell* c = t.cell("c");
    click(t.rowPoint("c", c->textFrame().x() + 3, 0.5));
    EXPECT_EQ(window.documentController().itemAtCursor(), t["c"]);
    EXPECT_EQ(window.documentController().cursoredField(), FieldText);
}

TEST(TreeViewMode, SplitEditorsBelongToTheTreeModesController)
{
    TreeModeWindow t;
    DocumentWindow& window = t.window();
    ControllerOutlinerView* outlineView = &window.viewController();
    t.showTreeMode();
    QAction* split = window.menuItemWithAction(QStringLiteral("splitEditor:"));
    ASSERT_TRUE(split);
    // The action's enabled state is brought up to date by validating the menu that holds it. The
    // menu is not opened in this test, so this is done by hand before isEnabled() is read.
    window.validateMenu(qobject_cast<QMenu*>(split->parent()));
    ASSERT_TRUE(split->isEnabled());
    split->trigger();
    QApplication::processEvents();
    // The split adds a pane to the tree mode's controller alone; the outline mode's controller
    // keeps its single hidden one.
    EXPECT_EQ(window.viewController().drawingBaseViews().size(), 2u);
    EXPECT_EQ(outlineView->drawingBaseViews().size(), 1u);
    for (YX_baseView* pane : window.viewController().drawingBaseViews())
        EXPECT_TRUE(pane->isVisible());
    // Both panes lay out over the tree cells, and zooming scales the tree mode's panes.
    window.viewController().setEditorScalingFactor(2.0);
    EXPECT_DOUBLE_EQ(window.viewController().scalingFactor(), 2.0);
    EXPECT_TRUE(t.cell("a")->isTreeCell());
    window.viewController().collapseEditor(window.viewController().drawingBaseViews().back());
    EXPECT_EQ(window.viewController().drawingBaseViews().size(), 1u);
}

TEST(TreeViewMode, DropTargetsFollowTheTreeRows)
{
    TreeModeWindow t;
    DocumentWindow& window = t.window();
    // The pane has to be drawn before the probes below, because they hand its list of on-screen
    // items to the search for a drop target.
    t.showTreeMode();
    ControllerOutlinerView& view = window.viewController();
    YX_baseView* pane = t.pane();
    // Probes one point and returns the target's text and the drop mode, with an empty text for no
    // target. The point is mapped from the pane to the window first, and the mode is reset to 0 so
    // that an earlier answer cannot pass for this one.
    auto examine = [&](const char* name, double dx, double fraction) {
        const QPoint p = pane->mapTo(&window, t.rowPoint(name, t.cell(name)->textFrame().x() + dx, fraction));
        window.setDestMode(0);
        view.examineMountingItemWithPoint(p, pane->onScreenItems());
        return std::make_pair(window.destItem() ? textOf(window.destItem()) : QString(), window.destMode());
    };
    // The offsets are chosen around this width: 1 stays within it, band + 4 goes past it. In the
    // lower part of a, which has no children, that makes the difference between mode 1 and mode 2,
    // while the upper quarter gives mode 3.
    const double band = t.cell("a")->dragFrame().width();
    using Answer = std::pair<QString, int>;
    EXPECT_EQ(examine("a", 1, 0.25), (Answer {"a", 3}));
    EXPECT_EQ(examine("a", 1, 0.75), (Answer {"a", 1}));
    EXPECT_EQ(examine("a", band + 4, 0.75), (Answer {"a", 2}));
    // The same small offset that gives mode 1 on a gives mode 2 here, because b already has
    // children showing below it.
    EXPECT_EQ(examine("b", 1, 0.75), (Answer {"b", 2}));
    EXPECT_EQ(examine("c", -60, 0.25), (Answer {"", 0}));
}

TEST(TreeViewMode, PrintingLaysOutAndDrawsTheTreeCells)
{
    TreeModeWindow t;
    DocumentWindow& window = t.window();
    window.setViewMode(1);
    // Noted before the print layout runs, since printing lays out the same cells that the window
    // uses. The recalculation at the end has to bring this position back.
    const double screenY = t.cell("b1")->itemFrame().y();
    QUR_documentPrintManager& manager = window.printing().documentPrintManager();
    manager.calculateLayout();
    ASSERT_GE(manager.numberOfPages(), 1);
    QImage page(manager.pageSize().toSize(), QImage::Format_ARGB32);
    // A new QImage starts with undefined pixels, so without the white fill the ink check could
    // succeed on a page where nothing was drawn.
    page.fill(Qt::white);
    {
        // The inner block ends the painter before the page's pixels are read.
        QPainter painter(&page);
        manager.drawPage(painter, 1);
    }
    bool ink = false;
    for (int y = 0; y < page.height() && !ink; ++y)
        for (int x = 0; x < page.width() && !ink; ++x)
            ink = isInk(page.pixel(x, y));
    EXPECT_TRUE(ink) << "the rows print";
    EXPECT_TRUE(t.cell("b1")->isTreeCell());
    window.viewController().recalculateOutlineLayoutOnlyForChangedItems(false, true);
    EXPECT_DOUBLE_EQ(t.cell("b1")->itemFrame().y(), screenY);
}

TEST(TreeViewMode, AConnectionLineRunsInTheGutterBetweenTheTreeRows)
{
    TreeModeWindow t;
    DocumentWindow& window = t.window();
    t.showTreeMode();
    ControllerDocument& controller = window.documentController();
    controller.document()->setAttribute(Value(true), QStringLiteral("window.show_connection"));
    ControllerOutlinerView& view = window.viewController();
    const double s = view.scalingFactor();
    const QRectF visible = t.pane()->visibleRect();
    // The lane of the first connection, and the rows' middles it runs between, in pane pixels.
    const double lane = view.connectionTerminalColumn() - 15;
    const int x = int(std::lround((lane - visible.x()) * s));
    // The middle is half the height of the selectable handle below the row's top, not half the
    // row, so it stays at the handle even if the row is taller.
    auto middle = [&](const char* name) {
        const QRectF frame = t.cell(name)->itemFrame();
        return (frame.y() + t.cell(name)->handleFrameToSelect().height() / 2 - visible.y()) * s;
    };
    // Six units are left out at each end to keep the handles and the line's corners out of the
    // count. At scale 1, middles at 20 and 100 give rows 26 to 94, which is 69 rows.
    const int y0 = int(std::ceil(middle("a") + 6 * s));
    const int y1 = int(std::floor(middle("c") - 6 * s));
    ASSERT_LT(y0, y1);
    // Counts a pixel row once if any of three neighbouring pixels is darker than 220, which allows
    // for rounding of the lane's position. The limit is much lighter than the one in isInk(), so a
    // pale line counts too.
    auto inkedRows = [&](const QImage& image) {
        int rows = 0;
        for (int y = y0; y <= y1; ++y)
            for (int dx = -1; dx <= 1; ++dx)
                if (qGray(image.pixel(x + dx, y)) < 220) {
                    ++rows;
                    break;
                }
        return rows;
    };
    // Before it, only the handle of b, which the lane passes, has ink there.
    const int before = inkedRows(t.paneImage());
    EXPECT_LT(before, (y1 - y0 + 1) / 2) << "the gutter is mostly empty before the connection";

    // Connected through the menu, with the cursor on a and c selected.
    controller.setCursoredItemPointer(t["a"]->pointerDictionary(), false);
    controller.setCursoredField(QString());
    Ref<Array> selection = Array::create();
    selection->addObject(t["c"]->pointerDictionaryWithField(ColumnSerialNumber));
    controller.setSelectedObjectsWithUndo(selection);
    QAction* connect = window.menuItemWithAction(QStringLiteral("connectSelectedObjects:"), 1);
    ASSERT_NE(connect, nullptr);
    window.validateMenu(qobject_cast<QMenu*>(connect->parent()));
    ASSERT_TRUE(connect->isEnabled());
    connect->trigger();
    ASSERT_EQ(controller.connectionDescriptionArray()->count(), 1);
    // The cursor moved off the connected rows, so the line shows in its own colour.
    controller.setCursoredItemPointer(t["b1"]->pointerDictionary(), false);
    const QImage connected = t.paneImage();
    if (!qEnvironmentVariableIsEmpty("ZIV_SAVE_TREE_IMAGE"))
        connected.save(qEnvironmentVariable("ZIV_SAVE_TREE_IMAGE"));
    // Equality with the full number of rows means the line has no gap: in the example of rows 26
    // to 94 all 69 must have ink.
    EXPECT_EQ(inkedRows(connected), y1 - y0 + 1) << "the lane is drawn from a down to c";
    // The stubs reach from the lane to the terminal column at both rows.
    for (const char* name : {"a", "c"}) {
        const int y = int(std::lround(middle(name)));
        bool stub = false;
        // Sampled 8 units right of the lane, about halfway along the 15 units to the terminal
        // column, with one pixel of play up and down for rounding.
        for (int dy = -1; dy <= 1 && !stub; ++dy)
            stub = qGray(connected.pixel(int(std::lround((lane + 8 - visible.x()) * s)), y + dy)) < 220;
        EXPECT_TRUE(stub) << name;
    }
}

} // namespace
} // namespace ziv::test
