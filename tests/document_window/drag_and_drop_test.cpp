// Dragging in a document window as a user does it: a press on a row's handle and a move past the
// threshold start the drag (its modal run replaced by a script of drag events sent to the real
// panes), the drop position follows the pointer, and the drop moves, copies or clones the items,
// into another window too; content of other programs lands in the field under the pointer; a
// connection is drawn with Shift and Ctrl; files and our own text land in the field editor.
#include "window_test_support.h"

#include "controller/PasteboardDecoders.h"
#include "model/CloneItem.h"
#include "model/ModelDefaults.h"
#include "model/ModelKeys.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/UserDefaults.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserEvent.h"
#include "platform/values/Archiver.h"
#include "controller/CopiedText.h"
#include "views/editor/FieldEditorHost.h"
#include "views/editor/FileDropLimits.h"
#include "views/editor/YX_textView.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/LinkManager.h"
#include "views/outlineview/LinkConnectionView.h"
#include "views/editor/QUR_transparentWindow.h"
#include "model/ModelServices.h"

#include <set>
#include "views/outlineview/OutlineViewColumns.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QDrag>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QTemporaryDir>

#include <functional>

namespace ziv::test {
namespace {

// Lists the rows below the top item from top to bottom, two spaces of indent per level, so "b"
// with a child "a" gives "b", "  a". The top item itself is left out. The walk follows child() and
// lower() and never asks whether a row is expanded, so children of a collapsed row are listed too.
QStringList outlineRows(DocumentWindow& window)
{
    QStringList rows;
    // A std::function rather than auto, because the lambda calls itself through the captured
    // reference.
    std::function<void(OutlineItem*, int)> walk = [&](OutlineItem* item, int depth) {
        for (OutlineItem* child = item->child(); child; child = child->lower()) {
            rows.append(QString(depth * 2, QLatin1Char(' ')) + textOf(child));
            walk(child, depth + 1);
        }
    };
    walk(window.outlinerDocument().document().outline().topItem(), 0);
    return rows;
}

// The drag's modal run replaced for the test's life; `script` plays the destination's part.
struct DragScript {
    // Keeps both hooks as they were but replaces only the drag executor. Tests that need another
    // drop source set dropSourceFinder() themselves while a DragScript is alive and rely on the
    // destructor to put it back. The installed lambda holds `this`, so the object must stay where
    // it was built.
    DragScript()
        : saved(YX_baseView::dragExecutor())
        , savedSource(YX_baseView::dropSourceFinder())
    {
        // Runs in place of the drag's own event loop: the source's code waits here while the
        // script plays the whole destination side. It reports a move whatever the script did, even
        // when nothing was dropped or the destination answered with a copy, so tests check the
        // destination's answer through enterAndMove() instead.
        YX_baseView::dragExecutor() = [this](QDrag& drag) {
            ++drags;
            data = drag.mimeData();
            if (script)
                script(drag.mimeData());
            // The mime data belongs to the QDrag and goes with it, so the pointer is good only
            // while the script runs. A test that needs the data later has to copy it.
            data = nullptr;
            return Qt::MoveAction;
        };
    }
    ~DragScript()
    {
        // The hooks are shared by the whole program. Left in place, the executor would call into a
        // destroyed DragScript at the next test's drag.
        YX_baseView::dragExecutor() = saved;
        YX_baseView::dropSourceFinder() = savedSource;
    }
    std::function<Qt::DropAction(QDrag&)> saved;
    std::function<QObject*(const QDropEvent&)> savedSource;
    std::function<void(const QMimeData*)> script;
    const QMimeData* data = nullptr;
    int drags = 0;
};

constexpr Qt::DropActions AllActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

// A point of the item's row in the pane's widget coordinates: x from the row's text start.
QPoint rowPoint(DocumentWindow& window, OutlineItem* item, double dx, double fractionOfHeight)
{
    // Works in the view's unscaled coordinates, then takes off the scrolled origin and applies the
    // zoom. With a row at y 40, 20 high, a fraction of 0.75 gives 55; scrolled by 10 at a scale of
    // 2 that is (55 - 10) * 2 = 90. A fraction above 1 lies below the row, and a negative dx lies
    // left of its text.
    ControllerOutlinerView& view = window.viewController();
    OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(static_cast<ControllerItem*>(item));
    const QRectF frame = cell->itemFrame();
    const QPointF p(view.frontColumnsWidth() + cell->textFrame().x() + dx, frame.y() + frame.height() * fractionOfHeight);
    const QRectF visible = paneOf(window)->visibleRect();
    const double s = view.scalingFactor();
    return QPointF((p.x() - visible.x()) * s, (p.y() - visible.y()) * s).toPoint();
}

// The middle of the item's drag handle.
QPoint handlePoint(DocumentWindow& window, OutlineItem* item)
{
    // rowPoint() measures x from the text start, so the text frame's x is taken off here and added
    // back there. What is left is the front columns' width plus the centre of the drag frame.
    OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(static_cast<ControllerItem*>(item));
    const QRectF drag = cell->dragFrame();
    return rowPoint(window, item, drag.center().x() - cell->textFrame().x(), 0.5);
}

// Press, then a move with the button held and the modifiers down, past the drag threshold.
void pressAndDrag(QWidget* pane, QPoint from, Qt::KeyboardModifiers modifiers = {})
{
    // The drag starts inside the move event, so with a DragScript installed the script has already
    // finished when the release is sent. The 16 pixels down have to stay above the drag threshold,
    // or no drag begins and `drags` stays 0.
    QTest::mousePress(pane, Qt::LeftButton, modifiers, from);
    const QPoint to = from + QPoint(0, 16);
    // Built by hand so that the move carries the held button and the modifiers; a move has no
    // button of its own, hence NoButton beside the LeftButton state.
    QMouseEvent move(QEvent::MouseMove, to, pane->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(pane, &move);
    QTest::mouseRelease(pane, Qt::LeftButton, modifiers, to);
    QApplication::processEvents();
}

// Sends one enter and then `moves` moves at the same point, and returns the answer to the last
// move. A refused move counts as IgnoreAction, whatever action the event still holds. The enter's
// own answer is not looked at.
Qt::DropAction enterAndMove(QWidget* pane, const QMimeData* data, QPoint at, Qt::KeyboardModifiers modifiers = {},
    Qt::DropActions actions = AllActions, int moves = 1)
{
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(pane, &enter);
    Qt::DropAction answered = Qt::IgnoreAction;
    for (int i = 0; i < moves; ++i) {
        QDragMoveEvent move(at, actions, data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(pane, &move);
        answered = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    }
    return answered;
}

// Sends the drop alone. The target row and mode are worked out during the moves, so callers run
// enterAndMove() at the same point first.
void dropAt(QWidget* pane, const QMimeData* data, QPoint at, Qt::KeyboardModifiers modifiers = {},
    Qt::DropActions actions = AllActions)
{
    // The drop is one user event, as the program's event filter makes it.
    EventState state;
    state.type = EventType::LeftMouseUp;
    // Has to stay open until sendEvent() returns, so that the edits the drop makes all fall within
    // this one event.
    UserEventScope scope(state);
    QDropEvent drop(QPointF(at), actions, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(pane, &drop);
}

// A shown, active document window on a freshly written tree. Each number in `rows` is the row's
// level, 1 being the top, and `collapsed` names the rows that start closed.
struct TreeWindow {
    explicit TreeWindow(const std::vector<std::pair<QString, int>>& rows, const QStringList& collapsed = {})
        : open(writeTree(dir.path(), rows, collapsed))
    {
        EXPECT_TRUE(open.opened);
        // The pointer preference is on because one test looks for the line that shows where the
        // items will land.
        open.window->setPreferences(Dictionary::create({{QStringLiteral("global.showPointerToMoveItems"), true}}));
        showActive(open);
        // Starts with an empty undo stack, so that canUndo() and the action name speak only of
        // what the test itself did.
        window().undoManager()->removeAllActions();
    }
    DocumentWindow& window() { return *open.window; }
    ControllerItem* operator[](const char* name) { return itemNamed(window(), QString::fromLatin1(name)); }
    YX_baseView* pane() { return paneOf(window()); }
    // The field of each named row, selected as one user action.
    Ref<Array> select(std::initializer_list<const char*> names, const QString& field)
    {
        // Each entry is the row's pointer dictionary with the field added to it. The array is
        // returned so that a test can set the same selection again after a drag.
        Ref<Array> selection = Array::create();
        for (const char* name : names) {
            Ref<Dictionary> pointer = (*this)[name]->pointerDictionary();
            pointer->setObject(field, PointerField);
            selection->addObject(pointer);
        }
        window().documentController().setSelectedObjectsWithUndo(selection);
        return selection;
    }

    // Must stay declared before `open`: the constructor writes the tree into this directory while
    // initialising `open`, and members are destroyed in reverse order, so the window goes before
    // its file's directory is removed.
    QTemporaryDir dir;
    OpenWindow open;
};

const std::vector<std::pair<QString, int>> FlatRows {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}};

TEST(DragAndDrop, ARowDraggedBelowAnotherMovesThereAsOneUndoStepNamedMove)
{
    TreeWindow t(FlatRows);
    DragScript drag;
    // Starts at a value no drop mode has, so a script that never ran or stopped early fails the
    // check below.
    int destMode = -1;
    OutlineItem* destItem = nullptr;
    // A failed ASSERT in here leaves only the lambda, not the test. The checks after
    // pressAndDrag() then catch the drag that was never dropped.
    drag.script = [&](const QMimeData* data) {
        ASSERT_TRUE(data->hasText());
        EXPECT_EQ(decodeItemIdentifierPasteboardData(
                      MemoryPasteboard::fromMimeData(*data, {ItemIdentifierPasteboardType})
                          .dataForType(ItemIdentifierPasteboardType))
                      ->count(),
            1);
        // At the press's x over the lower half of "c": after "c".
        const QPoint at = rowPoint(t.window(), t["c"], handlePoint(t.window(), t["b"]).x() - rowPoint(t.window(), t["b"], 0, 0).x(), 0.75);
        // The x offset is the handle's distance from the text start of "b", so the pointer sits in
        // the same column over "c". In the lower half and inside the drag band, that means after
        // "c".
        EXPECT_EQ(enterAndMove(t.pane(), data, at), Qt::MoveAction);
        // Read between the move and the drop, because the drop sets the mode back to 0, as checked
        // further down.
        destMode = t.window().destMode();
        destItem = t.window().destItem();
        dropAt(t.pane(), data, at);
    };
    pressAndDrag(t.pane(), handlePoint(t.window(), t["b"]));
    ASSERT_EQ(drag.drags, 1);
    EXPECT_EQ(destMode, 1);
    EXPECT_EQ(destItem, t["c"]);
    EXPECT_EQ(outlineRows(t.window()), (QStringList {"a", "c", "b", "d"}));
    EXPECT_EQ(t.window().destMode(), 0);
    // One undo has to bring back the old order and leave nothing more to undo. If taking the row
    // out and putting it in were registered as two steps, canUndo() would still be true after the
    // first undo.
    UndoManager* undo = t.window().undoManager();
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Move"));
    undo->undo();
    EXPECT_EQ(outlineRows(t.window()), (QStringList {"a", "b", "c", "d"}));
    EXPECT_FALSE(undo->canUndo());
}

// Both modifier sets are answered with CopyAction, so the drag's answer cannot tell a copy from a
// clone. Only isClone() on the rows does, and cloning marks the original as well as the new row,
// while a plain copy marks neither.
TEST(DragAndDrop, AltCopiesAndAltCtrlClonesAndTheEditGoesToTheNewItem)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        bool clone;
    };
    for (const Case& c : {Case {Qt::AltModifier, false}, Case {Qt::AltModifier | Qt::ControlModifier, true}}) {
        TreeWindow t(FlatRows);
        DragScript drag;
        drag.script = [&](const QMimeData* data) {
            const QPoint at = rowPoint(t.window(), t["d"], 2, 0.75);
            EXPECT_EQ(enterAndMove(t.pane(), data, at, c.modifiers), Qt::CopyAction);
            dropAt(t.pane(), data, at, c.modifiers);
        };
        pressAndDrag(t.pane(), handlePoint(t.window(), t["a"]), c.modifiers);
        ASSERT_EQ(drag.drags, 1) << int(c.modifiers);
        EXPECT_EQ(outlineRows(t.window()), (QStringList {"a", "b", "c", "d", "a"}));
        // Two rows are now called "a", so the new one is reached as the neighbour below "d"
        // instead of by its name.
        auto* added = static_cast<ControllerItem*>(t["d"]->lower());
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->isClone(), c.clone);
        EXPECT_EQ(t["a"]->isClone(), c.clone);
        EXPECT_EQ(t.window().fieldEditor()->editingItem(), added);
        EXPECT_EQ(t.window().undoManager()->undoActionName(), QStringLiteral("Move"));
        // The drop left the new row in editing. Editing is ended first so that the undo does not
        // take away a row whose field is still open.
        t.window().fieldEditor()->setEditingItem(nullptr);
        t.window().undoManager()->undo();
        EXPECT_EQ(outlineRows(t.window()), (QStringList {"a", "b", "c", "d"}));
    }
}

TEST(DragAndDrop, OnlyTheDraggedRowGoesUnlessItIsSelected)
{
    TreeWindow t(FlatRows);
    ControllerDocument& controller = t.window().documentController();
    const Ref<Array> selection = t.select({"a", "b"}, FieldItem);
    DragScript drag;
    int carried = 0;
    // Only counts the identifiers in the data and drops nothing, so the tree is the same for the
    // second drag.
    drag.script = [&](const QMimeData* data) {
        carried = decodeItemIdentifierPasteboardData(MemoryPasteboard::fromMimeData(*data, {ItemIdentifierPasteboardType})
                                                         .dataForType(ItemIdentifierPasteboardType))
                      ->count();
    };
    pressAndDrag(t.pane(), handlePoint(t.window(), t["d"]));
    EXPECT_EQ(carried, 1) << "an unselected row goes alone";
    // Sets "a" and "b" again, whatever the first drag left selected, so that the second press
    // lands on a row that is part of the selection.
    controller.setSelectedObjectsWithUndo(selection);
    pressAndDrag(t.pane(), handlePoint(t.window(), t["b"]));
    EXPECT_EQ(carried, 2) << "a selected row takes the selected items";
    EXPECT_EQ(drag.drags, 2);
}

TEST(DragAndDrop, ThePictureOfTheDraggedRowsShowsOnlyWhenThePreferenceAsks)
{
    for (const bool shown : {false, true}) {
        TreeWindow t(FlatRows);
        t.window().setPreferences(Dictionary::create({{QStringLiteral("global.showImagesOfDraggedItems"), shown}}));
        QSize size;
        // The executor is replaced directly rather than through DragScript, because a script is
        // given only the mime data and this test needs the QDrag for its pixmap.
        const auto saved = YX_baseView::dragExecutor();
        YX_baseView::dragExecutor() = [&](QDrag& drag) {
            size = drag.pixmap().size();
            return Qt::IgnoreAction;
        };
        pressAndDrag(t.pane(), handlePoint(t.window(), t["b"]));
        YX_baseView::dragExecutor() = saved;
        // With the preference off the drag still carries a pixmap, a single pixel, rather than
        // none. With it on, the height must be more than that of a mere placeholder.
        if (shown)
            EXPECT_GT(size.height(), 4) << "the row drawn";
        else
            EXPECT_EQ(size, QSize(1, 1));
    }
}

// The numbers are the drop modes: 0 is no target, 1 is after the item, 2 is as its first child, 3
// is before it. The upper half of a row looks upwards; in the lower half the pointer's x and the
// row's children decide between 1 and 2.
TEST(DragAndDrop, DropPositionsFollowTheRowHalvesAndTheDepthOfThePointer)
{
    // a, b (b1, b2), c (collapsed c1), d
    TreeWindow t({{"a", 1}, {"b", 1}, {"b1", 2}, {"b2", 2}, {"c", 1}, {"c1", 2}, {"d", 1}}, {"c"});
    ControllerOutlinerView& view = t.window().viewController();
    YX_baseView* pane = t.pane();
    // Asks the view directly, with no drag events. The point is mapped to the window because that
    // is what examineMountingItemWithPoint() is given here, and the mode is cleared first so that
    // no answer is carried over from the case before.
    auto examine = [&](const char* name, double dx, double fraction) {
        const QPoint p = pane->mapTo(&t.window(), rowPoint(t.window(), t[name], dx, fraction));
        t.window().setDestMode(0);
        view.examineMountingItemWithPoint(p, pane->onScreenItems());
        return std::make_pair(t.window().destItem() ? textOf(t.window().destItem()) : QString(), t.window().destMode());
    };
    OutlineViewItemCell* aCell = OutlineViewItemCell::cellOf(t["a"]);
    // The width that separates the two answers in a lower half: 1 right of the text start is
    // within it and means a sibling, while band + 4 is past it and means a child.
    const double band = aCell->dragFrame().width();
    using Answer = std::pair<QString, int>;
    struct Case {
        const char* row;
        double dx;
        double fraction;
        Answer expected;
    } cases[] = {
        {"a", 1, 0.25, {"a", 3}}, // upper half of the first row: before it
        {"a", 1, 0.75, {"a", 1}}, // lower half, inside the drag band, a sibling next: after it
        {"a", band + 4, 0.75, {"a", 2}}, // further right: its first child
        {"b", 1, 0.75, {"b", 2}}, // lower half of an expanded row: its first child
        {"b2", 1, 0.75, {"b2", 1}}, // after the last child
        {"d", 1, 1.6, {"d", 1}}, // below the last row, in its band
        {"c", -40, 0.25, {"", 0}}, // left of the text start in an upper half: no target
    };
    // The last case runs after one that found a target, so it also shows that a miss leaves no
    // earlier item behind as the destination.
    for (const Case& c : cases)
        EXPECT_EQ(examine(c.row, c.dx, c.fraction), c.expected) << c.row << " " << c.dx << " " << c.fraction;
}

TEST(DragAndDrop, BelowTheLastRowThePointersDepthChoosesTheAncestorToFollow)
{
    TreeWindow t({{"a", 1}, {"b", 1}, {"b1", 2}});
    ControllerOutlinerView& view = t.window().viewController();
    YX_baseView* pane = t.pane();
    // One level's shift to the right, measured from the cells instead of written as a number. If
    // it were 20, the second case would point at 1 - 20 = -19, just right of where the text of "b"
    // starts.
    const double indent = OutlineViewItemCell::cellOf(t["b1"])->textFrame().x()
        - OutlineViewItemCell::cellOf(t["b"])->textFrame().x();
    // Without a real indent both cases would point at the same place and could not have different
    // answers.
    ASSERT_GT(indent, 0);
    for (const auto& [dx, expected] : {std::pair {1.0, "b1"}, std::pair {1.0 - indent, "b"}}) {
        t.window().setDestMode(0);
        // At 1.5 the point is half a row height below "b1", the last row, so only x can decide. At
        // the depth of "b1" the drop follows "b1"; one level to the left it follows the parent
        // "b".
        view.examineMountingItemWithPoint(pane->mapTo(&t.window(), rowPoint(t.window(), t["b1"], dx, 1.5)),
            pane->onScreenItems());
        ASSERT_NE(t.window().destItem(), nullptr) << dx;
        EXPECT_EQ(textOf(t.window().destItem()), QString::fromLatin1(expected)) << dx;
        EXPECT_EQ(t.window().destMode(), 1) << dx;
    }
}

// Both drops end in mode 2, and the destination's children make the difference: "c" has none and
// gets its only child, while in "b" the new row goes in above "b1". The second drag starts from
// the tree the first one left, with "a" under "c".
TEST(DragAndDrop, DroppingAsChildGoesBeforeTheFirstChildOrMakesTheOnlyChild)
{
    TreeWindow t({{"a", 1}, {"b", 1}, {"b1", 2}, {"c", 1}});
    DragScript drag;
    const double band = OutlineViewItemCell::cellOf(t["a"])->dragFrame().width();
    drag.script = [&](const QMimeData* data) {
        // Right of the drag band over the lower half of "c" (no children): its only child.
        const QPoint at = rowPoint(t.window(), t["c"], band + 6, 0.75);
        // The move alone decides mode and target; dropAt() then acts on them, so the point must be
        // the same in both calls.
        enterAndMove(t.pane(), data, at);
        EXPECT_EQ(t.window().destMode(), 2);
        dropAt(t.pane(), data, at);
    };
    pressAndDrag(t.pane(), handlePoint(t.window(), t["a"]));
    EXPECT_EQ(outlineRows(t.window()), (QStringList {"b", "  b1", "c", "  a"}));

    drag.script = [&](const QMimeData* data) {
        // Lower half of the expanded "b": before its first child.
        const QPoint at = rowPoint(t.window(), t["b"], 2, 0.75);
        enterAndMove(t.pane(), data, at);
        EXPECT_EQ(t.window().destMode(), 2);
        EXPECT_EQ(t.window().destItem(), t["b"]);
        dropAt(t.pane(), data, at);
    };
    // handlePoint() is worked out anew here, because "a" now sits one level deeper and in another
    // place than at the first drag.
    pressAndDrag(t.pane(), handlePoint(t.window(), t["a"]));
    EXPECT_EQ(outlineRows(t.window()), (QStringList {"b", "  a", "  b1", "c"}));
}

TEST(DragAndDrop, ACollapsedRowOpensUnderAHoveringDragAndClosesWhenItLeaves)
{
    TreeWindow t({{"a", 1}, {"b", 1}, {"b1", 2}, {"c", 1}}, {"b"});
    DragScript drag;
    OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(t["b"]);
    const QRectF dragFrame = cell->dragFrame();
    bool expandedWhileOver = false;
    drag.script = [&](const QMimeData* data) {
        // In the expansion zone: the drag frame shifted right by three quarters of its width.
        const double zoneX = dragFrame.x() + dragFrame.width() - cell->textFrame().x();
        // The zone runs from 0.75 to 1.75 widths past the drag frame's left edge, so the frame's
        // right edge, at 1.0, is well inside it.
        const QPoint at = rowPoint(t.window(), t["b"], zoneX, 0.5);
        // Only every third update counts; the ninth counted hit opens the row.
        enterAndMove(t.pane(), data, at, {}, AllActions, 24);
        // 24 moves make 24 / 3 = 8 counted hits, one short of opening. The three moves below bring
        // it to 27 / 3 = 9. A change to either count in the view breaks this check or the one
        // after it.
        EXPECT_FALSE(t["b"]->boolForKey(QStringLiteral("expand"), FieldItem));
        QDragMoveEvent more(at, AllActions, data, Qt::LeftButton, {});
        for (int i = 0; i < 3; ++i)
            QApplication::sendEvent(t.pane(), &more);
        // Has to be read before the leave event, which closes the row again.
        expandedWhileOver = t["b"]->boolForKey(QStringLiteral("expand"), FieldItem);
        QDragLeaveEvent leave;
        QApplication::sendEvent(t.pane(), &leave);
    };
    pressAndDrag(t.pane(), handlePoint(t.window(), t["a"]));
    EXPECT_TRUE(expandedWhileOver);
    EXPECT_FALSE(t["b"]->boolForKey(QStringLiteral("expand"), FieldItem));
    EXPECT_EQ(outlineRows(t.window()), (QStringList {"a", "b", "  b1", "c"})) << "leaving moves nothing";
}

// The same drag without modifiers would be a move inside one window. Between windows it is
// answered as a copy, and the source must keep all its rows even though the executor reports a
// move to it.
TEST(DragAndDrop, ItemsDroppedIntoAnotherWindowAreCopiedWhateverTheModifiers)
{
    TreeWindow source(FlatRows);
    TreeWindow target({{"x", 1}, {"y", 1}});
    DragScript drag;
    drag.script = [&](const QMimeData* data) {
        const QPoint at = rowPoint(target.window(), target["y"], 2, 0.75);
        EXPECT_EQ(enterAndMove(target.pane(), data, at), Qt::CopyAction);
        dropAt(target.pane(), data, at);
    };
    pressAndDrag(source.pane(), handlePoint(source.window(), source["b"]));
    EXPECT_EQ(outlineRows(target.window()), (QStringList {"x", "y", "b"}));
    EXPECT_EQ(outlineRows(source.window()), (QStringList {"a", "b", "c", "d"}));
}

TEST(DragAndDrop, ThePointerShowsWhereTheItemsWillLand)
{
    TreeWindow t(FlatRows);
    DragScript drag;
    QImage during;
    drag.script = [&](const QMimeData* data) {
        const QPoint at = rowPoint(t.window(), t["c"], 2, 0.75);
        enterAndMove(t.pane(), data, at);
        ASSERT_EQ(t.window().destMode(), 1);
        // Grabbed while the drag is still over the pane, since the leave event below takes the
        // pointer line away.
        during = t.pane()->grab().toImage();
        QDragLeaveEvent leave;
        QApplication::sendEvent(t.pane(), &leave);
    };
    pressAndDrag(t.pane(), handlePoint(t.window(), t["a"]));
    ASSERT_FALSE(during.isNull());
    // The line under "c", right of its text start.
    OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(t["c"]);
    // A fraction of 1.0 is the row's bottom edge, and one pixel up is the last line of pixels that
    // belongs to the row. 30 to the right keeps clear of the short text.
    const QPoint line = rowPoint(t.window(), t["c"], 30, 1.0) - QPoint(0, 1);
    // The grabbed image is in device pixels while the point is in widget coordinates: on a display
    // with a ratio of 2, the point (100, 59) is the pixel (200, 118).
    const double s = during.devicePixelRatio();
    const QColor pixel = during.pixelColor(int(line.x() * s), int(line.y() * s));
    EXPECT_LT(pixel.lightness(), 100) << "a dark pointer line under the row";
    (void)cell;
    // The same pixel must be light again. Without this, a row that is always dark at that place
    // would pass the first check too.
    const QImage after = t.pane()->grab().toImage();
    EXPECT_GT(after.pixelColor(int(line.x() * s), int(line.y() * s)).lightness(), 200) << "gone after the drag";
}

// --- Content of other kinds

TEST(DragAndDrop, TextFromAnotherProgramLandsAtTheCaretAndStaysOnTheClipboard)
{
    if (!QGuiApplication::clipboard())
        GTEST_SKIP() << "no clipboard";
    TreeWindow t(FlatRows);
    QMimeData data;
    data.setText(QStringLiteral("XY"));
    // 100 to the right is well past the one letter of the row, so the caret falls at the end of
    // the text. That is why "XY" goes in after "b".
    const QPoint at = rowPoint(t.window(), t["b"], 100, 0.5);
    EXPECT_EQ(enterAndMove(t.pane(), &data, at, {}, Qt::CopyAction), Qt::CopyAction);
    // The pane remembers the field under the pointer during the moves, and the drop goes into that
    // field. The drop must clear it again, as checked at the end.
    EXPECT_EQ(t.pane()->dragDestItem(), t["b"]);
    EXPECT_EQ(t.pane()->dragDestCellIdentifier(), FieldText);
    dropAt(t.pane(), &data, at, {}, Qt::CopyAction);
    YX_textView* editor = t.window().fieldEditor();
    ASSERT_EQ(editor->editingItem(), t["b"]);
    EXPECT_EQ(editor->textStorage()->string(), QStringLiteral("bXY"));
    // A range is a location and a length: the two dropped characters start at 1, so exactly the
    // new text is selected.
    EXPECT_EQ(editor->selectedRange(), (Range {1, 2}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("XY"));
    EXPECT_EQ(t.pane()->dragDestItem(), nullptr);
}

// A drag from the field editor has to take the text out of one field and put it into another,
// though the window has a single editor that changes fields on the way. The selection in "a" must
// therefore last until the drop, because it is what a move removes.
TEST(DragAndDrop, TextDraggedFromTheFieldEditorMovesWithinTheWindowAndIsCopiedWithAlt)
{
    for (const bool alt : {false, true}) {
        TreeWindow t(FlatRows);
        ControllerDocument& controller = t.window().documentController();
        ControllerItem* a = t["a"];
        ControllerItem* c = t["c"];
        controller.changeActiveTextTo(a, FieldText, false);
        YX_textView* editor = t.window().fieldEditor();
        ASSERT_EQ(editor->editingItem(), a);
        editor->setSelectedRange({0, 1});
        // Typed over the selected "a", so the field holds "hello" and nothing of its old text.
        editor->insertAttributedString(AttributedString::create(QStringLiteral("hello")));
        ASSERT_EQ(editor->textStorage()->string(), QStringLiteral("hello"));
        editor->setSelectedRange({1, 3}); // "ell"
        ASSERT_EQ(editor->selectedRange(), (Range {1, 3}));
        // Here only to restore the source finder. It is declared after the window and so destroyed
        // before it, which removes the finder while the editor it points to still exists.
        DragScript sourceOverride;
        // Events sent by hand have no source widget. Naming the editor's viewport makes the pane
        // take this for text dragged out of its own window's editor rather than from another
        // program.
        YX_baseView::dropSourceFinder() = [editor](const QDropEvent&) { return editor->viewport(); };
        QMimeData data;
        data.setText(QStringLiteral("ell"));
        const Qt::KeyboardModifiers modifiers = alt ? Qt::AltModifier : Qt::NoModifier;
        const QPoint at = rowPoint(t.window(), c, 100, 0.5);
        // The enter is sent on its own first to show that it alone neither ends the editing in "a"
        // nor touches the selection. enterAndMove() then sends a second one with its move.
        QDragEnterEvent enter(at, AllActions, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(t.pane(), &enter);
        EXPECT_EQ(editor->editingItem(), a);
        EXPECT_EQ(editor->selectedRange(), (Range {1, 3})) << "after enter";
        EXPECT_EQ(enterAndMove(t.pane(), &data, at, modifiers), alt ? Qt::CopyAction : Qt::MoveAction);
        EXPECT_EQ(t.pane()->dragDestItem(), c);
        EXPECT_EQ(editor->selectedRange(), (Range {1, 3}));
        dropAt(t.pane(), &data, at, modifiers);
        // The editor has moved on to "c", and "c" + "ell" reads "cell". In "a" a move leaves
        // "hello" without characters 1 to 3, which is "ho"; with Alt it stays whole.
        EXPECT_EQ(editor->editingItem(), c);
        EXPECT_EQ(editor->textStorage()->string(), QStringLiteral("cell"));
        editor->setEditingItem(nullptr);
        EXPECT_EQ(a->attributedStringForIdentifier(FieldText)->string(), alt ? QStringLiteral("hello") : QStringLiteral("ho")) << alt;
    }
}

// A file of `contents` written at `path` and offered by `data` as dragged; false when it could not
// be written.
bool offerFile(QMimeData& data, const QString& path, const QByteArray& contents)
{
    QFile file(path);
    // A short write counts as a failure too, and `data` is then left without any URL.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return false;
    // Closed before it is offered, so that the contents have reached the disk when the drop reads
    // the file.
    file.close();
    data.setUrls({QUrl::fromLocalFile(path)});
    return true;
}

TEST(DragAndDrop, FilesAnswerTheLinkOperationAndTheirLinksAreSelected)
{
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("notes.txt"));
    QMimeData data;
    ASSERT_TRUE(offerFile(data, path, "inside"));
    // A drag offering only copying links the files (the preference's default keeps it so);
    // otherwise they go in as attachments. Either way the drag is answered as a link.
    struct Case {
        // The answer depends on what is offered: with copying alone it is a copy, and once linking
        // is offered too it is a link. Whether a link or an attachment goes into the text is the
        // separate `linked` column.
        Qt::DropActions offered;
        Qt::DropAction answered;
        bool linked;
    };
    for (const Case& c : {Case {Qt::CopyAction, Qt::CopyAction, true},
             Case {Qt::CopyAction | Qt::LinkAction, Qt::LinkAction, false}}) {
        TreeWindow t(FlatRows);
        const QPoint at = rowPoint(t.window(), t["b"], 100, 0.5);
        EXPECT_EQ(enterAndMove(t.pane(), &data, at, {}, c.offered), c.answered);
        dropAt(t.pane(), &data, at, {}, c.offered);
        YX_textView* editor = t.window().fieldEditor();
        ASSERT_EQ(editor->editingItem(), t["b"]);
        const QString text = editor->textStorage()->string();
        EXPECT_EQ(text.contains(path), c.linked) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("inside")));
        // Index 1 is the first dropped character, since "b" keeps index 0. Link and attachment
        // both carry the file's information there.
        EXPECT_FALSE(editor->textStorage()->attributeAtIndex(QStringLiteral("YX file info"), 1).isNil());
        const Range selected = editor->selectedRange();
        EXPECT_EQ(selected.location, 1);
        // Everything after "b" is selected. If the drop added one character, the text would be 2
        // long and the selection {1, 1}.
        EXPECT_EQ(selected.length, text.size() - 1);
    }
}

// The two halves use the same point. The colour would apply to a selected field and there is none,
// so neither the undo stack nor the editor may show a trace of it.
TEST(DragAndDrop, AColourWithNoSelectedFieldAndAnyDropOnALockedRowChangeNothing)
{
    TreeWindow t(FlatRows);
    QMimeData colour;
    colour.setColorData(QColor(Qt::red));
    const QPoint at = rowPoint(t.window(), t["b"], 100, 0.5);
    enterAndMove(t.pane(), &colour, at);
    dropAt(t.pane(), &colour, at);
    EXPECT_FALSE(t.window().undoManager()->canUndo());
    EXPECT_EQ(t.window().fieldEditor()->editingItem(), nullptr);

    t["b"]->setObject(Value(true), QStringLiteral("lock"), FieldItem);
    QMimeData text;
    text.setText(QStringLiteral("zz"));
    EXPECT_EQ(enterAndMove(t.pane(), &text, at), Qt::IgnoreAction);
    // The drop is sent although the move was refused, so that the drop's own handling has to leave
    // the locked row alone as well.
    dropAt(t.pane(), &text, at);
    EXPECT_EQ(textOf(t["b"]), QStringLiteral("b"));
}

// --- Connections

TEST(DragAndDrop, ShiftCtrlDragFromOneRowToAnotherConnectsThemThroughTheMenu)
{
    TreeWindow t(FlatRows);
    DragScript drag;
    auto savedChooser = LinkManager::linkMenuChooser();
    QStringList offered;
    // Takes the place of the menu, which would otherwise wait for a click. The returned number
    // becomes the connection's direction, 1 here, and the titles are kept so that their count can
    // be checked.
    LinkManager::linkMenuChooser() = [&](QWidget*, const QStringList& titles) {
        offered = titles;
        return 1; // forward
    };
    // Starts as true, the wrong answer, so that the check fails if the script never gets as far as
    // asking.
    bool targetOnSelf = true;
    drag.script = [&](const QMimeData* data) {
        EXPECT_TRUE(LinkManager::sharedInstance().isLinkConnectionShown());
        // Over its own source: no target.
        const QPoint onSource = rowPoint(t.window(), t["a"], 4, 0.5);
        // The answer is a link even over the source's own row. Only the missing link target tells
        // that a drop here would connect nothing.
        EXPECT_EQ(enterAndMove(t.pane(), data, onSource), Qt::LinkAction);
        targetOnSelf = t.window().linkTarget() != nullptr;
        const QPoint at = rowPoint(t.window(), t["c"], 4, 0.5);
        // A move without a new enter, because the drag has not left the pane in between.
        QDragMoveEvent move(at, AllActions, data, Qt::LeftButton, {});
        QApplication::sendEvent(t.pane(), &move);
        EXPECT_EQ(t.window().linkTarget(), t["c"]);
        dropAt(t.pane(), data, at);
    };
    pressAndDrag(t.pane(), rowPoint(t.window(), t["a"], 4, 0.5), Qt::ShiftModifier | Qt::ControlModifier);
    // Restored before the first ASSERT, which could end the test early and leave a chooser that
    // refers to its dead locals.
    LinkManager::linkMenuChooser() = savedChooser;
    ASSERT_EQ(drag.drags, 1);
    EXPECT_FALSE(targetOnSelf);
    EXPECT_EQ(offered.size(), 5);
    const Ref<Array> connections = t.window().connectionDescriptionArray();
    ASSERT_EQ(connections->count(), 1);
    EXPECT_EQ(connections->objectAtIndex(0).toDictionary()->integerForKey(QStringLiteral("direction")), 1);
    // The end of the drag has to hide the line and empty the source list; rows left in it would
    // still be there when the next connection is drawn.
    EXPECT_FALSE(LinkManager::sharedInstance().isLinkConnectionShown());
    EXPECT_TRUE(LinkManager::sharedInstance().linkSourceList()->isEmpty());
}

TEST(DragAndDrop, SeveralSelectedRowsDraggedOntoOneAreEachConnectedToIt)
{
    TreeWindow t(FlatRows);
    t.select({"a", "b"}, FieldText);
    DragScript drag;
    auto savedChooser = LinkManager::linkMenuChooser();
    LinkManager::linkMenuChooser() = [](QWidget*, const QStringList&) { return 0; };
    qsizetype dragged = 0;
    drag.script = [&](const QMimeData* data) {
        // Read while the drag runs, because the list is empty again once it is over.
        dragged = LinkManager::sharedInstance().linkSourceList()->count();
        const QPoint at = rowPoint(t.window(), t["c"], 4, 0.5);
        enterAndMove(t.pane(), data, at);
        dropAt(t.pane(), data, at);
    };
    pressAndDrag(t.pane(), rowPoint(t.window(), t["a"], 4, 0.5), Qt::ShiftModifier | Qt::ControlModifier);
    LinkManager::linkMenuChooser() = savedChooser;
    ASSERT_EQ(drag.drags, 1);
    ASSERT_EQ(dragged, 2);
    const Ref<Array> connections = t.window().connectionDescriptionArray();
    ASSERT_EQ(connections->count(), 2);
    // The row dropped on is the one end of both; the dragged rows are the others.
    std::set<quint64> others;
    // The ids go into a set, so the order of the two connections does not matter, and connecting
    // the same row twice would leave one id and fail the comparison below.
    for (const Value& each : *connections) {
        const Ref<Dictionary> connection = each.toDictionary();
        // With the chooser's answer 0, the row dropped on is stored as the source and the dragged
        // rows as destinations.
        EXPECT_EQ(connection->dictionaryForKey(QStringLiteral("source"))->objectForKey(PointerID),
            t["c"]->pointerDictionary()->objectForKey(PointerID));
        others.insert(connection->dictionaryForKey(QStringLiteral("destination"))->objectForKey(PointerID).toUInt64());
    }
    EXPECT_EQ(others, (std::set<quint64> {t["a"]->pointerDictionary()->objectForKey(PointerID).toUInt64(),
                          t["b"]->pointerDictionary()->objectForKey(PointerID).toUInt64()}));
}

TEST(DragAndDrop, AConnectionDrawnIntoAnotherWindowFollowsTheMouseAndNamesEachFile)
{
    TreeWindow from(FlatRows);
    TreeWindow to(FlatRows);
    // Side by side with a gap of 20, so that the line between the two rows has a real length to
    // measure.
    to.window().move(from.window().geometry().topRight() + QPoint(20, 0));
    DragScript drag;
    auto savedChooser = LinkManager::linkMenuChooser();
    LinkManager::linkMenuChooser() = [](QWidget*, const QStringList&) { return 1; };
    QRect lineFrame;
    bool lineShown = false;
    QImage lineImage;
    drag.script = [&](const QMimeData* data) {
        LinkManager& links = LinkManager::sharedInstance();
        const QPoint at = rowPoint(to.window(), to["c"], 4, 0.5);
        // No real mouse moves in this test, so the line is told the pointer's place directly, in
        // screen coordinates since it runs from one window to the other.
        links.updateLinkConnection(to.pane()->mapToGlobal(QPointF(at)));
        if (QUR_transparentWindow* line = links.linkConnectionWindow()) {
            lineShown = line->isVisible();
            lineFrame = line->geometry();
            // Put into a format with an alpha channel so that clear pixels can be told from drawn
            // ones in the scan below.
            lineImage = line->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            // A borderless see-through window with no shadow that lets the drag through.
            EXPECT_FALSE(line->isOpaque());
            EXPECT_FALSE(line->hasShadow());
            EXPECT_TRUE(line->windowFlags() & Qt::WindowTransparentForInput);
            EXPECT_EQ(line->contentView(), links.linkConnectionView());
        }
        EXPECT_EQ(enterAndMove(to.pane(), data, at), Qt::LinkAction);
        dropAt(to.pane(), data, at);
    };
    pressAndDrag(from.pane(), rowPoint(from.window(), from["a"], 4, 0.5), Qt::ShiftModifier | Qt::ControlModifier);
    LinkManager::linkMenuChooser() = savedChooser;
    ASSERT_EQ(drag.drags, 1);
    // Where the line cannot be shown these checks are passed over; the connection itself is
    // checked in any case.
    if (LinkConnectionView::isAvailable()) {
        EXPECT_TRUE(lineShown);
        // The line spans from the origin towards the other window.
        EXPECT_GT(lineFrame.width(), 20);
        // Only the line shows: every pixel is clear or the line's one colour, and some are each.
        std::set<QRgb> lit;
        int clear = 0;
        for (int y = 0; y < lineImage.height(); ++y)
            for (int x = 0; x < lineImage.width(); ++x) {
                const QRgb pixel = lineImage.pixel(x, y);
                if (qAlpha(pixel) == 0)
                    ++clear;
                else
                    lit.insert(pixel);
            }
        EXPECT_GT(clear, 0);
        // One single colour also rules out softened edges, whose half-clear pixels would be
        // further values in the set.
        EXPECT_EQ(lit.size(), 1u);
        // The window is kept after the drag and only hidden, so the pointer may still be followed
        // here.
        EXPECT_FALSE(LinkManager::sharedInstance().linkConnectionWindow()->isVisible());
    }
    const Ref<Array> connections = from.window().connectionDescriptionArray();
    ASSERT_EQ(connections->count(), 1);
    const Ref<Dictionary> connection = connections->objectAtIndex(0).toDictionary();
    const Ref<Dictionary> source = connection->dictionaryForKey(QStringLiteral("source"));
    const Ref<Dictionary> destination = connection->dictionaryForKey(QStringLiteral("destination"));
    ASSERT_TRUE(source->dictionaryForKey(PointerFileInfo));
    ASSERT_TRUE(destination->dictionaryForKey(PointerFileInfo));
    // Both ends name their file because they lie in different documents. Canonical paths are
    // compared, since the temporary directory can be reached through a symbolic link and then has
    // two spellings. With the answer 1 the dragged row is the source, the reverse of answer 0.
    EXPECT_EQ(QFileInfo(model_services::pathFromResourceLocation(destination->dictionaryForKey(PointerFileInfo))).canonicalFilePath(),
        QFileInfo(to.window().outlinerDocument().fileName()).canonicalFilePath());
    EXPECT_EQ(QFileInfo(model_services::pathFromResourceLocation(source->dictionaryForKey(PointerFileInfo))).canonicalFilePath(),
        QFileInfo(from.window().outlinerDocument().fileName()).canonicalFilePath());
}

TEST(DragAndDrop, TheConnectionLineWindowSpansToTheMouseLessEightPoints)
{
    struct Case {
        QPointF centre, corner, mouse;
        QRect frame;
    };
    // The end at the mouse stops 8 short, so the window does not lie under the pointer. For the
    // mouse at (300, 200), height is 200 - 100 - 8 = 92 and width the full 200. For (300, 20) the
    // frame starts at 20 + 8 = 28 and is 72 high. On a level, 8 come off the width instead: 200 -
    // 8 = 192. With the mouse on the centre the frame reaches from 92 to 100. The height never
    // falls below 2 here.
    const Case cases[] = {
        {{100, 100}, {96, 96}, {300, 200}, QRect(100, 100, 200, 92)}, // below: pulled up
        {{100, 100}, {96, 96}, {300, 20}, QRect(100, 28, 200, 72)}, // above: pulled down
        {{100, 100}, {96, 96}, {300, 100}, QRect(100, 100, 192, 2)}, // level: pulled left, 2 high
        {{100, 100}, {96, 96}, {100, 100}, QRect(92, 100, 8, 2)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkConnectionView::frameFor(c.centre, c.corner, c.mouse), c.frame)
            << c.mouse.x() << "," << c.mouse.y();
}

// --- The field editor

TEST(DragAndDrop, OurOwnTextDroppedOnTheFieldEditorKeepsItsAttributesWithoutTheMarks)
{
    TreeWindow t(FlatRows);
    Ref<AttributedString> source = AttributedString::create(QStringLiteral("onetwo"));
    // "one" gets a selection mark, which must not survive the drop, and "two" gets a link, which
    // must.
    source->addAttribute(TextSelectionIdAttributeName, Value(7), {0, 3});
    source->addAttribute(LinkAttributeName, Value(QStringLiteral("https://example.org/")), {3, 3});
    QMimeData data;
    // The ranges are given in reverse, "two" before "one". The pieces are put in in that order
    // with a line break between them, which gives "btwo\none" after the "b".
    data.setData(mimeTypeForPasteboardType(CopiedTextPasteboardType),
        copiedTextPasteboardData(*source, {{3, 3}, {0, 3}}));
    ControllerDocument& controller = t.window().documentController();
    controller.changeActiveTextTo(t["b"], FieldText, false);
    YX_textView* editor = t.window().fieldEditor();
    ASSERT_EQ(editor->editingItem(), t["b"]);
    editor->setSelectedRange({1, 0});
    {
        // The caret was just set behind "b", so its rectangle is the place where a drop inserts at
        // index 1.
        const QPoint at = editor->cursorRect().center();
        QDragEnterEvent enter(at, AllActions, &data, Qt::LeftButton, {});
        QApplication::sendEvent(editor->viewport(), &enter);
        // An ASSERT, because without an accepted enter the drop's result would say nothing about
        // how the text is read.
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, AllActions, &data, Qt::LeftButton, {});
        QApplication::sendEvent(editor->viewport(), &move);
        EventState state;
        UserEventScope scope(state);
        QDropEvent drop(QPointF(at), AllActions, &data, Qt::LeftButton, {});
        QApplication::sendEvent(editor->viewport(), &drop);
        EXPECT_TRUE(drop.isAccepted());
    }
    const Ref<AttributedString> text = editor->textStorage();
    EXPECT_EQ(text->string(), QStringLiteral("btwo\none"));
    EXPECT_EQ(text->attributeAtIndex(LinkAttributeName, 1).toString(), QStringLiteral("https://example.org/"))
        << text->description().toStdString();
    // Every character is checked, as the mark could cling to any part of the inserted text, not
    // only to "one".
    for (qsizetype i = 0; i < text->length(); ++i)
        EXPECT_TRUE(text->attributeAtIndex(TextSelectionIdAttributeName, i).isNil()) << i;
    // Damaged data of our type inserts nothing.
    EXPECT_FALSE(editor->readCopiedText(QByteArray("not an archive")));
}

TEST(DragAndDrop, FilesDroppedOnTheFieldEditorAreLinkedWhenOnlyCopyingIsOfferedElseInserted)
{
    TreeWindow t(FlatRows);
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("readme.TXT"));
    QMimeData data;
    ASSERT_TRUE(offerFile(data, path, "contents"));
    ControllerDocument& controller = t.window().documentController();
    controller.changeActiveTextTo(t["b"], FieldText, false);
    YX_textView* editor = t.window().fieldEditor();
    ASSERT_EQ(editor->editingItem(), t["b"]);
    // Taken once and used for both cases: the field is emptied before each drop, and the text then
    // starts at the top again.
    const QPoint at = editor->cursorRect().center();
    struct Case {
        Qt::DropActions offered;
        bool linked;
    };
    for (const Case& c : {Case {Qt::CopyAction, true}, Case {Qt::CopyAction | Qt::MoveAction, false}}) {
        // Empties the field so that the dropped file starts at index 0, where the file information
        // is looked for, and so that the first case's path cannot be found in the second.
        editor->selectAll();
        editor->textCursor().removeSelectedText();
        QDragEnterEvent enter(at, c.offered, &data, Qt::LeftButton, {});
        QApplication::sendEvent(editor->viewport(), &enter);
        QDragMoveEvent move(at, c.offered, &data, Qt::LeftButton, {});
        QApplication::sendEvent(editor->viewport(), &move);
        // The mode is settled while the drag moves, before the drop: 1 when copying is all that is
        // offered, 0 as soon as moving is offered too.
        EXPECT_EQ(editor->fileLinkMode(), c.linked ? 1 : 0);
        QDropEvent drop(QPointF(at), c.offered, &data, Qt::LeftButton, {});
        QApplication::sendEvent(editor->viewport(), &drop);
        const Ref<AttributedString> text = editor->textStorage();
        ASSERT_GT(text->length(), 0);
        EXPECT_EQ(text->string().contains(path), c.linked) << text->string().toStdString();
        // Inserted without reading in (the preference's default): an attachment marked with the file.
        EXPECT_FALSE(text->string().contains(QStringLiteral("contents")));
        EXPECT_FALSE(text->attributeAtIndex(QStringLiteral("YX file info"), 0).isNil())
            << text->description().toStdString();
    }
}

// Where the preferences leave it to each drop, the document's own menus ask: how the link looks,
// and whether a text file is read in. The option chosen is the document's setting afterwards; a
// menu closed without a choice links nothing.
TEST(DragAndDrop, TheDocumentsFileLinkMenusDecideHowDroppedFilesGoIn)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.plist")));
    // These settings serve the whole program and point to a local object, so they have to be taken
    // out again before `defaults` is destroyed.
    model_defaults::setUserDefaults(&defaults);
    // With these two values the choice is left open and the drop brings up the menu, which the
    // cases below depend on.
    defaults.setInteger(-1, QStringLiteral("global.fileLinkFormat"));
    defaults.setInteger(2, QStringLiteral("global.linkFileTextMode"));
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    QMimeData data;
    ASSERT_TRUE(offerFile(data, path, "contents"));
    {
        // The inner block closes the window before the defaults are taken away, so the window
        // never outlives the settings it was opened with.
        TreeWindow t(FlatRows);
        DocumentWindow& window = t.window();
        window.documentController().changeActiveTextTo(t["b"], FieldText, false);
        YX_textView* editor = window.fieldEditor();
        ASSERT_EQ(editor->editingItem(), t["b"]);
        const QPoint at = editor->cursorRect().center();
        struct Case {
            Qt::DropActions offered; // copying alone links, else the file is inserted
            FileLinkMenu menu;
            int tag; // the option chosen; -1: the menu is closed with Escape
            QString textAfter; // the whole text for a link; read in, or empty for an attachment
            int settingAfter;
        };
        // The order matters, as all cases share one window and its settings. The menu closed with
        // Escape expects 0 because the case before it chose 0; a cancelled menu must leave that
        // setting as it was and the field empty.
        const Case cases[] = {
            {Qt::CopyAction, FileLinkMenu::Appearance, 1, QStringLiteral("notes.txt\n"), 1},
            {Qt::CopyAction, FileLinkMenu::Appearance, 0, path + QStringLiteral("\n"), 0},
            {Qt::CopyAction, FileLinkMenu::Appearance, -1, QString(), 0},
            {Qt::CopyAction | Qt::MoveAction, FileLinkMenu::Text, 1, QStringLiteral("contents"), 1},
            {Qt::CopyAction | Qt::MoveAction, FileLinkMenu::Text, 0, QString(), 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << int(c.menu) << " option " << c.tag);
            editor->selectAll();
            editor->textCursor().removeSelectedText();
            // Fetched before the drop, because the drop does not return until the menu it opens is
            // closed.
            QMenu* menu = window.fileLinkMenu(c.menu);
            ASSERT_NE(menu, nullptr);
            // The user's choice, made with the keys once the menu shows.
            bool chosen = false;
            QTimer choice;
            // Fires inside the menu's own event loop, while the drop is still waiting. It does
            // nothing until the menu shows, and `chosen` keeps later ticks from pressing a second
            // key.
            QObject::connect(&choice, &QTimer::timeout, [&] {
                if (chosen || !menu->isVisible())
                    return;
                chosen = true;
                if (c.tag < 0) {
                    QTest::keyClick(menu, Qt::Key_Escape);
                    return;
                }
                // The option is found by its tag and not by its position, so reordering the menu
                // does not change what is chosen.
                for (QAction* item : menu->actions())
                    if (menuItemTag(item) == c.tag)
                        menu->setActiveAction(item);
                QTest::keyClick(menu, Qt::Key_Return);
            });
            choice.start(10);
            QDragEnterEvent enter(at, c.offered, &data, Qt::LeftButton, {});
            QApplication::sendEvent(editor->viewport(), &enter);
            QDragMoveEvent move(at, c.offered, &data, Qt::LeftButton, {});
            QApplication::sendEvent(editor->viewport(), &move);
            QDropEvent drop(QPointF(at), c.offered, &data, Qt::LeftButton, {});
            QApplication::sendEvent(editor->viewport(), &drop);
            choice.stop();
            EXPECT_TRUE(chosen) << "the menu showed";
            const Ref<AttributedString> text = editor->textStorage();
            // For a link the whole text is compared, and the empty string of the cancelled menu
            // means that nothing went in. For inserted files the contents must be in the text when
            // read in, and otherwise the file information must be on an attachment.
            if (c.menu == FileLinkMenu::Appearance)
                EXPECT_EQ(text->string(), c.textAfter);
            else if (!c.textAfter.isEmpty())
                EXPECT_TRUE(text->string().contains(c.textAfter)) << text->string().toStdString();
            else
                EXPECT_FALSE(text->attributeAtIndex(QStringLiteral("YX file info"), 0).isNil()) << "an attachment";
            EXPECT_EQ(c.menu == FileLinkMenu::Appearance ? window.fileLinkFormat() : window.fileLinkText(),
                c.settingAfter);
        }
    }
    model_defaults::setUserDefaults(nullptr);
}

// The pane kept the last drag's mode and source document, so a later drop of our item type from
// another program moved items in the same window or copied items of the other window.
TEST(DragAndDrop, ADropOfOurTypeFromAnotherProgramActsOnNoEarlierDragsItems)
{
    TreeWindow source(FlatRows);
    TreeWindow target({{"x", 1}, {"y", 1}});
    // The earlier drag takes place once in the other window and once in the very window that gets
    // the later drop, since leftovers of either could be mistaken for the items to act on.
    for (TreeWindow* dragged : {&source, &target}) {
        SCOPED_TRACE(dragged == &source ? "after a drag in the other window" : "after a drag in this window");
        // A drag within the window ends with a move; its data is what another program replays.
        QMimeData replayed;
        DragScript drag;
        drag.script = [&](const QMimeData* data) {
            // Each format is copied, since the drag's own data is gone once the script has
            // returned.
            for (const QString& format : data->formats())
                replayed.setData(format, data->data(format));
            const QPoint at = rowPoint(dragged->window(), (*dragged)[dragged == &source ? "c" : "x"], 2, 0.75);
            enterAndMove(dragged->pane(), data, at);
            dropAt(dragged->pane(), data, at);
        };
        pressAndDrag(dragged->pane(), handlePoint(dragged->window(), (*dragged)[dragged == &source ? "b" : "y"]));
        ASSERT_EQ(drag.drags, 1);
        // Taken after the first drag has moved its row, so the comparison below concerns the
        // replayed drop alone.
        const QStringList sourceRows = outlineRows(source.window());
        const QStringList targetRows = outlineRows(target.window());

        // The same bytes dropped later by a drag from outside the program (no source of ours).
        YX_baseView::dropSourceFinder() = [](const QDropEvent&) { return nullptr; };
        // The upper half of the first row means before it, a place where a moved or copied row
        // would change the list in both rounds.
        const QPoint at = rowPoint(target.window(), target["x"], 2, 0.25);
        enterAndMove(target.pane(), &replayed, at);
        dropAt(target.pane(), &replayed, at);
        EXPECT_EQ(outlineRows(target.window()), targetRows);
        EXPECT_EQ(outlineRows(source.window()), sourceRows);
    }
}

// Dropped files and folders were read whole, however big, on the main thread.
TEST(DragAndDrop, FilesAndFoldersTooBigToInsertAreRefusedWithAMessage)
{
    QTemporaryDir files;
    // The ASSERTs leave only this lambda, which is why it returns nothing.
    auto makeFile = [](const QString& path, qint64 size) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size)); // sparse: nothing is written
    };
    const QString big = files.filePath(QStringLiteral("disk.img"));
    makeFile(big, 101LL * 1024 * 1024);
    const QString heavyFolder = files.filePath(QStringLiteral("heavy"));
    ASSERT_TRUE(QDir().mkpath(heavyFolder + QStringLiteral("/inner")));
    // Neither file is as large as disk.img, but together they hold 120 MiB. One lies in a folder
    // of its own, so the total is right only if inner folders are counted.
    makeFile(heavyFolder + QStringLiteral("/inner/a.bin"), 60LL * 1024 * 1024);
    makeFile(heavyFolder + QStringLiteral("/b.bin"), 60LL * 1024 * 1024);
    const QString crowdedFolder = files.filePath(QStringLiteral("crowded"));
    ASSERT_TRUE(QDir().mkpath(crowdedFolder));
    // Counting from 0 up to and including 10000 makes 10001 files. They are empty, so only their
    // number can cause the refusal.
    for (int i = 0; i <= 10000; ++i)
        makeFile(crowdedFolder + QStringLiteral("/%1").arg(i), 0);
    const QString small = files.filePath(QStringLiteral("small.bin"));
    makeFile(small, 1000);

    QStringList messages;
    const auto saved = refusedFileReporter();
    // Collects the messages instead of showing them, so the test does not stop at a message box.
    refusedFileReporter() = [&](QWidget*, const QString& message) { messages.append(message); };
    struct Case {
        QString path;
        bool inserted;
        const char* said;
    };
    for (const Case& c : {Case {big, false, "too large"}, Case {heavyFolder, false, "too large"},
             Case {crowdedFolder, false, "too many files"}, Case {small, true, nullptr}}) {
        SCOPED_TRACE(c.path.toStdString());
        messages.clear();
        TreeWindow t(FlatRows);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(c.path)});
        // Offering more than copying inserts the files rather than linking them.
        const QPoint at = rowPoint(t.window(), t["b"], 100, 0.5);
        enterAndMove(t.pane(), &data, at, {}, Qt::CopyAction | Qt::LinkAction);
        dropAt(t.pane(), &data, at, {}, Qt::CopyAction | Qt::LinkAction);
        YX_textView* editor = t.window().fieldEditor();
        ASSERT_EQ(editor->editingItem(), t["b"]);
        const Ref<AttributedString> text = editor->textStorage();
        // The field "b" is opened for editing even when the file is refused, so only a text that
        // differs from "b" shows that something went in.
        EXPECT_EQ(text->string() != QStringLiteral("b"), c.inserted) << text->string().toStdString();
        if (c.said) {
            // Exactly one message for each refused drop, naming the dropped file or folder itself
            // and not one found inside it.
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(QFileInfo(c.path).fileName())) << messages[0].toStdString();
            EXPECT_TRUE(messages[0].contains(QLatin1String(c.said))) << messages[0].toStdString();
        } else {
            EXPECT_TRUE(messages.isEmpty());
        }
    }
    refusedFileReporter() = saved;
}

// --- Text under the pointer

TEST(DragAndDrop, APressAndDragOnAnItemsTextSelectsTextAndMovesNoItem)
{
    TreeWindow t({{"first words here", 1}, {"second", 1}});
    DragScript drag;
    ControllerItem* first = t["first words here"];
    const QPoint from = rowPoint(t.window(), first, 1, 0.5);
    const QPoint to = rowPoint(t.window(), first, 60, 0.5);
    QTest::mousePress(t.pane(), Qt::LeftButton, {}, from);
    // Two moves with the button held: a short one that goes past the start of a drag, then one
    // further along the text to stretch the selection. Both stay on the row's own line.
    for (const QPoint& at : {from + QPoint(14, 0), to}) {
        QMouseEvent move(QEvent::MouseMove, at, t.pane()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(t.pane(), &move);
    }
    QTest::mouseRelease(t.pane(), Qt::LeftButton, {}, to);
    QApplication::processEvents();
    EXPECT_EQ(drag.drags, 0);
    YX_textView* editor = t.window().fieldEditor();
    ASSERT_EQ(editor->editingItem(), first);
    EXPECT_TRUE(editor->textCursor().hasSelection());
    // The limits are loose because character widths depend on the font: the selection must start
    // at the first or second position and reach at least the end of "first".
    EXPECT_LE(editor->textCursor().selectionStart(), 1);
    EXPECT_GE(editor->textCursor().selectionEnd(), 5);
    EXPECT_EQ(t.window().outlinerDocument().document().outline().topItem()->child(), first);

    // The handle still drags the item.
    pressAndDrag(t.pane(), handlePoint(t.window(), first));
    // The count is still 1 in all, so the drag over the text has added nothing to it and the
    // handle has added one.
    EXPECT_EQ(drag.drags, 1);
}

} // namespace
} // namespace ziv::test
