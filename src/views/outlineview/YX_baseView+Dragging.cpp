// Items dragged from one place to another (moved, copied with Alt, cloned with Alt and Ctrl),
// into another pane or window, and connection lines drawn by dragging with Shift and Ctrl from
// one item to another. The pane is both the source and, in this or another window, the
// destination; the drag's state that outlives one pane is kept by LinkManager.
#include "views/outlineview/YX_baseView.h"

#include "controller/ControllerDocument.h"
#include "controller/FieldEditor.h"
#include "controller/PasteboardDecoders.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/PasteboardText.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/text/Color.h"
#include "platform/values/Archiver.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Colors.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/LinkManager.h"
#include "views/outlineview/OutlineViewColumns.h"
#include "views/outlineview/OutlineViewDocument.h"
#include "views/outlineview/QUR_column_cell.h"
#include "views/outlineview/QUR_docScrollView.h"

#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ziv {

// Shared by all panes and counted in drag moves, not in time: prepareDestinationItems sets it to
// 0, and dragMoveEvent adds one for each move that gets as far as the feedback. It paces the
// opening of items under the mouse (one move in three) and sets the phase of the blinking pointer.
int YX_baseView::_animationCounter = 0;

namespace {

// Darkens the selection colour by scaling each component with 1 - level: at level 0.1 a component
// of 0.5 becomes 0.45, and level 0 leaves the colour as it is. The alpha is the caller's and
// replaces the palette's own.
QColor selectionShadow(double level, double alpha = 1.0)
{
    const QColor base = QGuiApplication::palette().color(QPalette::Highlight);
    return QColor::fromRgbF(float(base.redF() * (1 - level)), float(base.greenF() * (1 - level)),
        float(base.blueF() * (1 - level)), float(alpha));
}

// Gives a drag a pixmap that is not null yet shows nothing, for drags whose feedback is drawn by
// the panes themselves.
QPixmap transparentImage()
{
    QPixmap image(1, 1);
    image.fill(Qt::transparent);
    return image;
}

bool contains(const std::vector<ControllerItem*>& items, const ControllerItem* item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

// Takes null because the origin view in LinkManager is cleared by whichever side finishes a
// connection first, and the other side still asks for a repaint.
void updateWidget(QWidget* widget)
{
    if (widget)
        widget->update();
}

} // namespace

// Returns a reference to the stored function, so a caller can put another in its place. The
// default blocks in QDrag::exec until the drag is over, and the callers count on that: they clean
// up in the statements right after it.
std::function<Qt::DropAction(QDrag&)>& YX_baseView::dragExecutor()
{
    static std::function<Qt::DropAction(QDrag&)> executor
        = [](QDrag& drag) { return drag.exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction); };
    return executor;
}

// Replaceable in the same way as dragExecutor. The default gives null when the drag comes from
// another program, as QDropEvent::source does.
std::function<QObject*(const QDropEvent&)>& YX_baseView::dropSourceFinder()
{
    static std::function<QObject*(const QDropEvent&)> finder = [](const QDropEvent& event) { return event.source(); };
    return finder;
}

// One matching format is enough. The answer says nothing about where the data comes from, so
// callers also look at LinkManager's dragging mode before they treat the items as their own.
bool YX_baseView::carriesItems(const QMimeData* data)
{
    if (!data)
        return false;
    for (const QString& type : mimeTypesForPasteboardType(ItemIdentifierPasteboardType))
        if (data->hasFormat(type))
            return true;
    return false;
}

// --- The source

void YX_baseView::startItemDrag(QPointF p)
{
    ControllerOutlinerView* view = _theDocument;
    ControllerDocument* controller = view ? view->documentController() : nullptr;
    OutlineViewDocument* window = view ? view->nsDocument() : nullptr;
    if (!controller || !window || !_pointingItem)
        return;
    // A row of the selection takes the whole items selected with it; any other row goes alone.
    std::vector<ControllerItem*> dragged = contains(controller->selectedItems(), _pointingItem)
        ? controller->selectedItemFields()
        : std::vector<ControllerItem*> {_pointingItem};
    // Keeps an entry only if looking up its pointer dictionary in the outline gives back the very
    // same object. The loop runs from the end because erase shifts what follows: removing index 1
    // of 3 moves only index 2, which has already been checked.
    for (size_t i = dragged.size(); i-- > 0;) {
        ControllerItem* item = dragged[i];
        if (!item || controller->outline().itemWithPointer(item->pointerDictionary()) != item) {
            ADVANCED_LOG("*** remove zombie item: %ld / %lu", long(i), static_cast<unsigned long>(dragged.size()));
            dragged.erase(dragged.begin() + std::ptrdiff_t(i));
        }
    }
    if (dragged.empty())
        return;
    LinkManager& links = LinkManager::sharedInstance();
    // Set before the drag runs, since the enter, move and drop handlers of whichever pane is under
    // the mouse choose their path by this mode. It comes after the check for an empty list, so
    // that way out leaves no mode behind.
    links.setDraggingMode(LinkManager::ItemDragging);

    Ref<Array> pointers = Array::create();
    ControllerDocument::CopiedTexts texts;
    texts.rich = AttributedString::create();
    // Each item goes out twice: as a pointer that names it for our own panes, and as text gathered
    // from it and its fields for destinations that know only text. The rich text must exist before
    // the loop, which appends to it.
    for (ControllerItem* item : dragged) {
        pointers->addObject(item->pointerDictionary());
        controller->recursiveFieldString(texts, item, {FieldItem}, item, true);
    }
    MemoryPasteboard pasteboard;
    writeTextsToPasteboard(pasteboard, texts.plain, *texts.rich);
    pasteboard.setData(archivedDataWithRootObject(Value(pointers)), ItemIdentifierPasteboardType);

    QPointF hotSpot;
    QPixmap image;
    if (window->preference(QStringLiteral("global.showImagesOfDraggedItems")).toBool()) {
        // Receives the upper edge of the topmost dragged row, in outline coordinates. The hot spot
        // is in pixels of the scaled picture: with a click at y 130, a top of 100 and a scale of
        // 1.5 it lies 45 pixels down.
        double top = 0;
        image = imageOfDraggedItems(dragged, top);
        // The picture lies over the dragged rows, moved as far as the mouse has moved.
        hotSpot = QPointF(p.x() - view->frontColumnsWidth(), _clickedMouseLoc.y() - top) * scale();
    }
    // Reached with a null image both when the preference is off and when imageOfDraggedItems had
    // nothing to draw.
    if (image.isNull())
        image = transparentImage();

    // Without an origin, drawDragFeedback draws no connection for this drag. The source document
    // and pane set next are read by the destination: the document tells a move from a copy, and
    // the pane supplies the mouse offset.
    links.setLinkOrigin(nullptr);
    links.setLinkSourceDocument(view);
    links.setDragSourceBaseView(this);
    // The pressed row is handed to the window before it is cleared here; the other way round the
    // window would be given null.
    window->setDraggedItem(_pointingItem);
    _pointingItem = nullptr;
    _pointingColumn = {};
    setViewCursor(ViewCursor::Move);

    // The guarded pointer turns null if the drag object is deleted while the drag runs, so it is
    // deleted below only if it still exists. The handlers of our own panes run inside the executor
    // call, which is why all shared state is set up before it.
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(mimeDataWithPasteboard(pasteboard));
    drag->setPixmap(image);
    drag->setHotSpot(hotSpot.toPoint());
    dragExecutor()(*drag);
    if (drag)
        drag->deleteLater();
    // Runs after a cancelled drag as well as after a drop. A drop in one of our panes has been
    // handled by now, so the mode and source document were still there for it.
    draggingEnded();
}

// Paints the rows' outline column into one picture and reports the upper edge of the topmost row
// in top. A null pixmap comes back when the column has no dictionary, cell or width, or the rows
// have no height; top means nothing then.
QPixmap YX_baseView::imageOfDraggedItems(const std::vector<ControllerItem*>& items, double& top) const
{
    ControllerOutlinerView* view = _theDocument;
    OutlineViewColumns* columns = view->columnManager();
    const Ref<Dictionary> column = columns && columns->columnsDictionary()
        ? columns->columnsDictionary()->dictionaryForKey(ColumnOutline)
        : nullptr;
    QUR_column_cell* cell = columns ? columns->columnCellForIdentifier(ColumnOutline) : nullptr;
    const double width = view->rectForIdentifier(ColumnOutline).width();
    if (!column || !cell || width <= 0)
        return {};
    // The extremes make the first item set both edges. The picture spans from the highest to the
    // lowest row, and gaps stay transparent: rows at 100 to 120 and 160 to 180 give a top of 100
    // and a height of 80, with the second row painted at y 60.
    top = std::numeric_limits<double>::max();
    double bottom = -std::numeric_limits<double>::max();
    for (ControllerItem* item : items) {
        const QRectF frame = OutlineViewItemCell::cellOf(item)->itemFrame();
        top = std::min(top, frame.top());
        bottom = std::max(bottom, frame.bottom());
    }
    const double height = bottom - top;
    if (height <= 0)
        return {};
    const double s = scale();
    // Rounded up so that a partly covered last pixel is kept: a width of 200.5 at scale 1 needs
    // 201 pixels.
    QPixmap image(int(std::ceil(width * s)), int(std::ceil(height * s)));
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setOpacity(0.4);
    painter.scale(s, s);
    // Drawn for no pane: the rows show no hover or selection look of this one.
    YX_baseView* drawing = view->drawingBaseView();
    view->setDrawingBaseView(nullptr);
    for (ControllerItem* item : items) {
        const QRectF frame = OutlineViewItemCell::cellOf(item)->itemFrame();
        cell->drawCellWithItem(painter, item, QRectF(0, frame.y() - top, width, frame.height()), column, false);
    }
    // The view's drawing pane is shared state, so the value found on entry goes back before
    // returning.
    view->setDrawingBaseView(drawing);
    return image;
}

// The point passed in is not used: a connection starts where the mouse was pressed, in
// _clickedMouseLoc, not where it has moved to since. The method collects the source pointers
// there, publishes them in LinkManager, runs the drag and then cleans up through draggingEnded.
void YX_baseView::startConnectionDrag(QPointF)
{
    ControllerOutlinerView* view = _theDocument;
    ControllerDocument* controller = view ? view->documentController() : nullptr;
    OutlineViewDocument* window = view ? view->nsDocument() : nullptr;
    if (!controller || !window)
        return;
    LinkManager& links = LinkManager::sharedInstance();
    links.setDraggingMode(LinkManager::ConnectionDragging);
    HitResult hit;
    // These two rectangles describe the place where a drop would go. They are saved around the hit
    // test and put back, so that asking what lies under a point leaves them unchanged.
    const QRectF cellRect = _dragDestCellRect;
    const QRectF cursorRect = _dragDestCursorRect;
    ControllerItem* item = itemAtPoint(_clickedMouseLoc, hit);
    _dragDestCellRect = cellRect;
    _dragDestCursorRect = cursorRect;
    const Ref<Array> start = item ? item->pointerArrayWithField(hit.field, hit.characterIndex, true) : nullptr;
    // An 8 by 8 square centred on the press: a press at (50, 30) gives (46, 26, 8, 8). The drawing
    // code uses its centre, and connectionFeedback shifts it when the origin row moves.
    links.setLinkOriginRect(QRectF(_clickedMouseLoc.x() - 4, _clickedMouseLoc.y() - 4, 8, 8));
    Ref<Array> sources = Array::create();
    if (start) {
        bool anySelected = false;
        for (const Value& pointer : *start)
            anySelected = anySelected || controller->isObjectSelected(pointer.toDictionary());
        // If anything pressed is selected, the whole selection becomes the source, and the pressed
        // pointers outside it are added without doubling the others: with A, B and C selected and
        // B and D pressed, the sources are A, B, C and D. Otherwise just the pressed pointers are
        // taken.
        if (anySelected) {
            if (controller->selectedObjects())
                sources->addObjectsFromArray(*controller->selectedObjects());
            for (const Value& pointer : *start)
                if (!controller->isObjectSelected(pointer.toDictionary()))
                    sources->addObject(pointer);
        } else {
            sources->addObjectsFromArray(*start);
        }
    }
    // Sources can come only from start, and start needs an item. Past this check item is therefore
    // not null, and the lines below rely on that.
    if (sources->isEmpty())
        return;
    // Emptied first, or the sources of an earlier connection would join this one.
    links.flushLinkSourceList();
    links.addLinkToSourceList(sources);
    links.setLinkSourceDocument(view);
    links.setDragSourceBaseView(this);
    // The pressed row is preferred to the one found by the hit test. Origin and origin pane belong
    // together: drawDragFeedback draws the connection only in the pane named here, and only while
    // an origin is set.
    links.setLinkOrigin(_pointingItem ? _pointingItem->pointerDictionary() : item->pointerDictionary());
    links.setLinkOriginView(view->baseSplitView());
    links.setLinkOriginBaseView(this);

    // Only the pointers go along, without the text that an item drag carries.
    MemoryPasteboard pasteboard;
    pasteboard.setData(archivedDataWithRootObject(Value(sources)), ItemIdentifierPasteboardType);

    // The end of the line is placed before the line is shown, so it does not first appear at a
    // position left from an earlier drag.
    links.updateLinkConnection(QCursor::pos());
    links.showLinkConnection();
    window->setDraggedItem(_pointingItem ? _pointingItem : item);
    _pointingItem = nullptr;
    _pointingColumn = {};
    setViewCursor(ViewCursor::Link);

    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(mimeDataWithPasteboard(pasteboard));
    drag->setPixmap(transparentImage());
    dragExecutor()(*drag);
    if (drag)
        drag->deleteLater();
    draggingEnded();
}

// Closing step on the source side for both kinds of drag. It must run while the mode still tells
// which kind it was, and so resets the mode only after the branches.
void YX_baseView::draggingEnded()
{
    LinkManager& links = LinkManager::sharedInstance();
    ControllerOutlinerView* view = _theDocument;
    ControllerDocument* controller = view ? view->documentController() : nullptr;
    if (links.draggingMode() == LinkManager::ItemDragging) {
        // The edit stopped when the drag began goes on where it was.
        if (controller)
            controller->reactivatePreviousEditingText();
    } else if (links.draggingMode() == LinkManager::ConnectionDragging) {
        // After a drop on one of our panes concludeConnectionDrop has already done most of this.
        // The repeat is for drags that were cancelled or released elsewhere, where no pane got a
        // drop.
        links.hideLinkConnection();
        links.setLinkOrigin(nullptr);
        if (view && view->nsDocument())
            view->nsDocument()->setLinkTarget(nullptr);
        // Repainted before the origin view is forgotten on the next line; afterwards there would
        // be no widget left to ask.
        updateWidget(links.linkOriginView());
        links.setLinkOriginView(nullptr);
        if (view)
            updateWidget(view->baseSplitView());
        links.flushLinkSourceList();
        links.flushLinkDestinationList();
    }
    // Kept past the drag, the mode and source would make a later drop of our type from another
    // program move or copy this drag's items.
    links.setDraggingMode(LinkManager::NoDragging);
    links.setLinkSourceDocument(nullptr);
    links.setDragSourceBaseView(nullptr);
    // The drag set its own cursor, so the right one is worked out again from where the mouse is
    // now.
    changeMouseCursor(convertPoint(mapFromGlobal(QCursor::pos())));
}

// --- The destination: entering, moving, leaving, dropping

bool YX_baseView::isColorOnly(const QMimeData* data)
{
    // Data that also holds text, URLs or an image is not a plain colour and goes through the
    // ordinary handling of foreign content.
    return data && data->hasColor() && !data->hasText() && !data->hasUrls() && !data->hasImage();
}

void YX_baseView::autoScrollForDrag(QPointF w)
{
    QUR_docScrollView* scroll = scrollView();
    if (!scroll)
        return;
    // Signed distance into the band at either edge, and 0 between the bands. If the band were 20
    // and the height 300, y 5 would give -15 and y 290 would give 10; times 4, that scrolls by -60
    // or 40, so the scroll is faster nearer the edge.
    auto depth = [](double position, double extent) {
        if (position < AutoScrollBand)
            return -(AutoScrollBand - position);
        if (position > extent - AutoScrollBand)
            return position - (extent - AutoScrollBand);
        return 0.0;
    };
    // One scroll per update, never beyond the document's edges (the scroll bars' ranges).
    if (const double dy = depth(w.y(), height()); dy != 0)
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() + int(std::lround(4 * dy)));
    else if (scroll->horizontalScrollBar()->isVisible())
        if (const double dx = depth(w.x(), width()); dx != 0)
            scroll->horizontalScrollBar()->setValue(
                scroll->horizontalScrollBar()->value() + int(std::lround(4 * dx)));
}

// True only while an item is being edited, this is the focused pane and the point, in outline
// coordinates, lies in the editor's frame. The drag handlers use it to keep their hands off the
// part of the pane that the text editor covers.
bool YX_baseView::isOverFieldEditor(QPointF p) const
{
    ControllerOutlinerView* view = _theDocument;
    ControllerDocument* controller = view ? view->documentController() : nullptr;
    ControllerOwner* owner = controller ? controller->outlinerDocument() : nullptr;
    if (!owner || !owner->textview() || !owner->textview()->editingItem() || !view->nsDocument())
        return false;
    return view->focusedBaseView() == this && view->nsDocument()->fieldEditorFrame().contains(p);
}

// Opens the bookkeeping for a drag over this pane. Every cell prepared here should later get
// finishDragging from collapseSpringLoadedItems, which walks this same list; an item dropped from
// the list in between would stay open.
void YX_baseView::prepareDestinationItems()
{
    _dragDestinationItems = _onScreenItems;
    for (ControllerItem* item : _dragDestinationItems)
        if (OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item))
            cell->prepareDragging();
    _animationCounter = 0;
}

// Opens an item that the drag rests on. The cell decides in draggingOn whether it is time; true is
// returned only if the item was opened and the layout redone, so callers know that rows may have
// moved and frames read earlier are out of date.
bool YX_baseView::springLoad(ControllerItem* item, QPointF v)
{
    OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item);
    if (!cell || !_theDocument || !cell->draggingOn(v))
        return false;
    _theDocument->recalculateOutlineLayoutAfterExpansionOf({item}, true);
    if (ControllerDocument* controller = _theDocument->documentController())
        controller->flushOnScreenItems();
    // The on-screen list is rebuilt after the new layout, since opening an item pushes other rows
    // down or out of view.
    _theDocument->updateListOfOnScreenItems(_onScreenItems, visibleRect());
    // Rows that came into view take part in the drag from now on.
    for (ControllerItem* shown : _onScreenItems)
        if (!contains(_dragDestinationItems, shown)) {
            if (OutlineViewItemCell* shownCell = OutlineViewItemCell::cellOf(shown))
                shownCell->prepareDragging();
        }
    // The new list is what is on screen now, followed by earlier items no longer there: with A, B
    // and C before, and A, a1 and B on screen after A opened, the result is A, a1, B, C.
    std::vector<ControllerItem*> keep = _dragDestinationItems;
    _dragDestinationItems = _onScreenItems;
    // Items opened earlier in the drag must still close at its end, even when scrolled away.
    for (ControllerItem* earlier : keep)
        if (!contains(_dragDestinationItems, earlier))
            _dragDestinationItems.push_back(earlier);
    return true;
}

// Calls finishDragging on every item the drag has touched; those that answer true are laid out
// again together, in one pass, instead of one pass for each item.
void YX_baseView::collapseSpringLoadedItems()
{
    std::vector<ControllerItem*> collapsed;
    for (ControllerItem* item : _dragDestinationItems)
        if (OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item); cell && cell->finishDragging())
            collapsed.push_back(item);
    if (!collapsed.empty() && _theDocument)
        _theDocument->recalculateOutlineLayoutAfterExpansionOf(collapsed, true);
}

// Forgets where foreign content would land, so that no target of an earlier drag is left when a
// new one enters, leaves or is refused.
void YX_baseView::clearDropState()
{
    _dragDestItem = nullptr;
    _dragDestIdentifier.clear();
    _dragDestCellIdentifier.clear();
    _dragDestCellRect = QRectF();
}

// Prepares the pane once per entry. For items it resolves the dragged pointers to objects and
// stops there; for other content it resets the drop target and stores the text being edited.
void YX_baseView::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt sends no moves to a pane that refused the entry; the moves give the real answer.
    event->acceptProposedAction();
    const QPointF v = convertPoint(event->position());
    if (isOverFieldEditor(v))
        return;
    prepareDestinationItems();
    const QMimeData* data = event->mimeData();
    if (carriesItems(data)) {
        const Ref<Array> pointers = decodeItemIdentifierPasteboardData(
            MemoryPasteboard::fromMimeData(*data, {ItemIdentifierPasteboardType})
                .dataForType(ItemIdentifierPasteboardType));
        // Cleared before filling, because the pane may be entered several times in one drag.
        // Pointers are looked up in the source document, not in this one, and those that find no
        // item are skipped.
        _dragSourceItems.clear();
        // Only a drag of ours has a source document: the pointers of another program's drag
        // name nothing here.
        LinkManager& links = LinkManager::sharedInstance();
        ControllerOutlinerView* source
            = links.draggingMode() == LinkManager::NoDragging ? nullptr : links.linkSourceDocument();
        ControllerDocument* sourceController = source ? source->documentController() : nullptr;
        if (pointers && sourceController)
            for (const Value& pointer : *pointers)
                if (ControllerItem* item = sourceController->itemWithPointer(pointer))
                    _dragSourceItems.push_back(item);
        return;
    }
    clearDropState();
    // The texts of the items must be current before anything lands in them.
    std::vector<ControllerOutlinerView*> documents {_theDocument};
    if (ControllerOutlinerView* source = LinkManager::sharedInstance().linkSourceDocument())
        documents.push_back(source);
    for (ControllerOutlinerView* document : documents) {
        ControllerDocument* controller = document ? document->documentController() : nullptr;
        ControllerOwner* owner = controller ? controller->outlinerDocument() : nullptr;
        if (owner && owner->textview() && owner->textview()->editingItem())
            owner->textview()->forceStoreCurrentEditingTextToItem();
    }
}

namespace {
// The answer to a drag, as Qt takes it: an action the source offers.
void answer(QDragMoveEvent* event, Qt::DropAction action)
{
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // If the source does not offer the wanted action, the one Qt proposes is used: a drag offering
    // only a copy, answered with a move, is accepted as a copy.
    if (!(event->possibleActions() & action))
        action = event->proposedAction();
    event->setDropAction(action);
    event->accept();
}
} // namespace

// Answers each move of the mouse. The order matters: the editor's area is left alone first, then
// plain colours are accepted without scrolling or feedback, and only then does the pane scroll and
// choose feedback by content and dragging mode.
void YX_baseView::dragMoveEvent(QDragMoveEvent* event)
{
    const QPointF v = convertPoint(event->position());
    if (isOverFieldEditor(v)) {
        event->ignore();
        return;
    }
    ControllerOutlinerView* view = _theDocument;
    QWidget* top = window();
    // Two positions are kept: this one in the window's coordinates, for finding the landing place,
    // and v in the outline's own, for hit tests on rows.
    const QPointF w = top ? mapTo(top, event->position()) : event->position();
    QObject* source = dropSourceFinder()(*event);
    LinkManager& links = LinkManager::sharedInstance();
    if (ControllerDocument* controller = view ? view->documentController() : nullptr)
        if (ControllerOwner* owner = controller->outlinerDocument())
            if (FieldEditor* editor = owner->textview())
                editor->setFileLinkMode(event->possibleActions() == Qt::CopyAction ? 1 : 0);
    // A colour from a colour chooser lands on the selected fields, wherever it is dropped.
    if (!carriesItems(event->mimeData()) && isColorOnly(event->mimeData())) {
        answer(event, Qt::MoveAction);
        return;
    }
    autoScrollForDrag(event->position());
    ++_animationCounter;
    if (links.draggingMode() == LinkManager::ConnectionDragging)
        links.updateLinkConnection(QCursor::pos());
    if (!carriesItems(event->mimeData())) {
        answer(event, foreignFeedback(event, v, source));
        return;
    }
    switch (links.draggingMode()) {
    case LinkManager::ItemDragging:
        answer(event, itemFeedback(w, v, event->modifiers()));
        return;
    case LinkManager::ConnectionDragging:
        answer(event, connectionFeedback(v));
        return;
    default:
        answer(event, Qt::MoveAction);
        return;
    }
}

Qt::DropAction YX_baseView::itemFeedback(QPointF w, QPointF v, Qt::KeyboardModifiers modifiers)
{
    ControllerOutlinerView* view = _theDocument;
    OutlineViewDocument* window = view ? view->nsDocument() : nullptr;
    if (!window)
        return Qt::IgnoreAction;
    // Reset so that the search below reports on this move alone. Mode 0 means no landing place, 1
    // after the item and all its descendants, 2 as its first child, and 3 before it; the drawing
    // and the drop both read the modes this way.
    window->setDestItem(nullptr);
    window->setDestMode(0);
    // The point stands for the left edge of the dragged item's text rather than for the mouse.
    LinkManager& links = LinkManager::sharedInstance();
    const YX_baseView* origin = links.dragSourceBaseView();
    // With a mouse offset of 70, front columns 40 wide and a scale of 2, the shift is 60, so a
    // mouse at x 300 is examined as 240. The offset is that of the pane where the drag began;
    // without such a pane there is no shift.
    const double shift = origin ? (origin->_mouseDragOffset.x() - view->frontColumnsWidth()) * scale() : 0;
    const QPointF examined(w.x() - shift, w.y());
    view->examineMountingItemWithPoint(examined, _dragDestinationItems);
    ControllerItem* destination = window->destItem();
    // Items with children cannot land on attribute rows.
    if (destination && destination->attributeParentStored()
        && std::any_of(_dragSourceItems.begin(), _dragSourceItems.end(),
            [](ControllerItem* item) { return item->child() != nullptr; })) {
        window->setDestItem(nullptr);
        window->setDestMode(0);
        destination = nullptr;
    }
    if (destination && _animationCounter % 3 == 0)
        springLoad(destination, v);
    // With a destination the panes are repainted even if the mouse has not moved, since the
    // blinking pointer changes with the counter. All panes are updated because the destination
    // belongs to the window they share.
    if (w != _prevDraggedMouseLoc || destination)
        if (view)
            for (YX_baseView* pane : view->drawingBaseViews())
                pane->update();
    _prevDraggedMouseLoc = w;
    if (window->destMode() != 0)
        setViewCursor(window->destMode() == 2 ? ViewCursor::MoveAsChild : ViewCursor::Move);
    // Matches what concludeItemDrop does: a drop into another document copies whatever the keys,
    // while within one document only Alt turns the move into a copy or a clone.
    if (links.linkSourceDocument() != view || (modifiers & Qt::AltModifier))
        return Qt::CopyAction;
    return Qt::MoveAction;
}

// Finds what the line would connect to and records it in the window and in LinkManager. The drop
// itself looks nothing up: it goes by the link target and destination list left by the last move.
Qt::DropAction YX_baseView::connectionFeedback(QPointF v)
{
    ControllerOutlinerView* view = _theDocument;
    OutlineViewDocument* window = view ? view->nsDocument() : nullptr;
    ControllerDocument* controller = view ? view->documentController() : nullptr;
    if (!window || !controller)
        return Qt::IgnoreAction;
    LinkManager& links = LinkManager::sharedInstance();
    HitResult hit;
    const QRectF cellRect = _dragDestCellRect;
    const QRectF cursorRect = _dragDestCursorRect;
    ControllerItem* item = itemAtPoint(v, hit);
    _dragDestCellRect = cellRect;
    _dragDestCursorRect = cursorRect;
    if (!item) {
        window->setLinkTarget(nullptr);
        window->setDestItem(nullptr);
    } else {
        const Ref<Array> targets = item->pointerArrayWithField(hit.field, hit.characterIndex, false);
        bool onSource = false;
        // Connecting something to itself is refused: one target pointer among the sources is
        // enough. This is checked only when both ends are in the same document.
        if (links.linkSourceDocument() == view && targets)
            for (const Value& pointer : *targets)
                onSource = onSource || containsObjectInArray(pointer.toDictionary(), links.linkSourceList());
        // The target is cleared first and set again only if the connection is allowed. The
        // destination item is set either way, so a refused item has a destination but no link
        // target, and a drop there opens no menu.
        window->setLinkTarget(nullptr);
        window->setDestItem(item);
        // An item with a filename can be reached from anywhere; one without can be reached only
        // from within the split view where the line started.
        const bool reachable = !item->filename().isEmpty() || links.linkOriginView() == view->baseSplitView();
        if (!onSource && reachable && targets) {
            window->setLinkTarget(item);
            links.setLinkDestinationBaseView(this);
            Ref<Array> destinations = Array::create();
            // Built like the sources: with A and B selected and targets B and C the destinations
            // are A, B and C, and with none of the targets selected they are just the targets. The
            // list is made anew on each such move, so it names only the present target.
            bool anySelected = false;
            for (const Value& pointer : *targets)
                anySelected = anySelected || controller->isObjectSelected(pointer.toDictionary());
            if (anySelected && controller->selectedObjects())
                destinations->addObjectsFromArray(*controller->selectedObjects());
            for (const Value& pointer : *targets)
                if (!anySelected || !controller->isObjectSelected(pointer.toDictionary()))
                    destinations->addObject(pointer);
            links.flushLinkDestinationList();
            if (!destinations->isEmpty())
                links.addLinkToDestinationList(destinations);
        }
        // Items open only where the hit names no field, and only on every third move, as in item
        // drags.
        if (hit.field.isEmpty() && _animationCounter % 3 == 0) {
            ControllerItem* origin = links.linkOriginBaseView() == this
                ? controller->itemWithPointer(links.linkOrigin())
                : nullptr;
            // Read before springLoad, as the layout may change in that call. If the origin row
            // goes from y 200 to 260, the square is shifted by 60; a line begun in another pane is
            // left alone.
            const double before = origin ? OutlineViewItemCell::cellOf(origin)->itemFrame().y() : 0;
            if (springLoad(item, v) && origin) {
                // The origin square follows its row when rows above it opened.
                const double after = OutlineViewItemCell::cellOf(origin)->itemFrame().y();
                links.setLinkOriginRect(links.linkOriginRect().translated(0, after - before));
            }
        }
    }
    // The origin may be in another window than the panes updated next, and the line is drawn
    // there.
    updateWidget(links.linkOriginView());
    view->updatePanes();
    return Qt::LinkAction;
}

void YX_baseView::dragLeaveEvent(QDragLeaveEvent* event)
{
    QWidget::dragLeaveEvent(event);
    // A leave event carries no position, so the mouse is asked directly.
    const QPointF v = convertPoint(mapFromGlobal(QCursor::pos()));
    ControllerOutlinerView* view = _theDocument;
    OutlineViewDocument* window = view ? view->nsDocument() : nullptr;
    LinkManager& links = LinkManager::sharedInstance();
    // Moving onto the field editor can count as leaving the pane although the drag is still within
    // its area. Opened items and dragged sources are then kept; they are given up only when the
    // mouse is really elsewhere.
    if (!isOverFieldEditor(v)) {
        collapseSpringLoadedItems();
        if (links.linkSourceDocument() != view && view)
            view->recalculateOutlineLayoutOnlyForChangedItems(true, true);
        setViewCursor(ViewCursor::Arrow);
        if (!_dragSourceItems.empty() || links.draggingMode() == LinkManager::ItemDragging) {
            // Filled again by dragEnterEvent if the drag comes back. Until then, this pane draws
            // no landing pointer.
            _dragSourceItems.clear();
            if (window) {
                window->setDestMode(0);
                // Not kept past the drag: the item may go away before the next one.
                window->setDestItem(nullptr);
                window->enableKeyboardNavigationIfNeeded();
            }
            if (ControllerDocument* controller = view ? view->documentController() : nullptr)
                if (ControllerOwner* owner = controller->outlinerDocument())
                    if (FontConfigurer* configurer = owner->fontConfigurer())
                        configurer->setNeedsReloadText(true);
        }
        if (links.draggingMode() == LinkManager::ConnectionDragging && window)
            window->setLinkTarget(nullptr);
    }
    clearDropState();
    update();
}

// Sorts the drop by content and dragging mode. A refused drop still goes through finishDrop, so
// that the window does not keep its dragged item.
void YX_baseView::dropEvent(QDropEvent* event)
{
    ControllerOutlinerView* view = _theDocument;
    OutlineViewDocument* window = view ? view->nsDocument() : nullptr;
    const QPointF v = convertPoint(event->position());
    if (!window || window->isDocumentLocked() || isOverFieldEditor(v)) {
        event->ignore();
        clearDropState();
        finishDrop();
        return;
    }
    event->acceptProposedAction();
    QObject* source = dropSourceFinder()(*event);
    setViewCursor(ViewCursor::Rev);
    const QMimeData* data = event->mimeData();
    LinkManager& links = LinkManager::sharedInstance();
    if (!carriesItems(data)) {
        concludeForeignDrop(event, source);
    } else if (links.draggingMode() == LinkManager::ItemDragging) {
        // The items themselves were resolved on entry. The pointers are decoded again because
        // concludeItemDrop compares their identifiers with the item being edited.
        const Ref<Array> pointers = decodeItemIdentifierPasteboardData(
            MemoryPasteboard::fromMimeData(*data, {ItemIdentifierPasteboardType})
                .dataForType(ItemIdentifierPasteboardType));
        concludeItemDrop(event->modifiers(), pointers);
    } else if (links.draggingMode() == LinkManager::ConnectionDragging) {
        concludeConnectionDrop();
    }
    finishDrop();
}

void YX_baseView::concludeItemDrop(Qt::KeyboardModifiers modifiers, const Ref<Array>& pointers)
{
    ControllerOutlinerView* view = _theDocument;
    OutlineViewDocument* window = view->nsDocument();
    ControllerDocument* controller = view->documentController();
    LinkManager& links = LinkManager::sharedInstance();
    // Items opened only for the drag are closed before the outline changes, while the list of
    // touched items still matches it.
    collapseSpringLoadedItems();
    ControllerItem* d = window->destItem();
    const int mode = window->destMode();
    bool changed = false;
    if (d && mode != 0 && controller && !_dragSourceItems.empty()) {
        ControllerItem* target = d;
        int position = 0;
        // Turns the landing mode into a target and a position: 0 is after the target, 1 its first
        // child, 3 before it. Landing as a child of an item that already has children becomes
        // position 3 at its first child; without children it is position 1 on the item itself.
        if (mode == 2) {
            if (auto* first = static_cast<ControllerItem*>(d->child()))
                target = first, position = 3;
            else
                position = 1;
        } else if (mode == 3) {
            position = 3;
        }
        if (links.linkSourceDocument() == view) {
            // The third argument chooses the operation: 1 moves, 0 copies and 2 clones. Ctrl
            // counts only together with Alt.
            if (!(modifiers & Qt::AltModifier)) {
                controller->gatherItemsToModeDest(_dragSourceItems, target, 1, position);
            } else {
                controller->gatherItemsToModeDest(
                    _dragSourceItems, target, (modifiers & Qt::ControlModifier) ? 2 : 0, position);
                // The edit goes to the first of the new items, next to the target.
                OutlineItem* beside = position == 1 ? target->child() : position == 3 ? target->upper() : target->lower();
                if (beside) {
                    const QString field = controller->cursoredField();
                    controller->changeActiveTextTo(
                        static_cast<ControllerItem*>(beside), field.isEmpty() ? FieldText : field);
                }
            }
        } else {
            // The modifiers are not looked at here: between documents the items are always copied.
            controller->copyItemsTo(_dragSourceItems, target, position);
        }
        changed = true;
    } else {
        view->recalculateOutlineLayoutOnlyForChangedItems(true, true);
    }
    window->setDestMode(0);
    window->setDestItem(nullptr);
    if (controller) {
        controller->reactivatePreviousEditingText();
        ControllerOwner* owner = controller->outlinerDocument();
        ControllerItem* edited = owner && owner->textview() ? owner->textview()->editingItem() : nullptr;
        // If the item whose editing resumes is one of those dragged, the focus goes to the pane it
        // was dropped on. They are matched by identifier.
        if (edited && pointers)
            for (const Value& pointer : *pointers)
                if (Ref<Dictionary> p = pointer.toDictionary(); p && p->objectForKey(PointerID) == edited->uniqueId()) {
                    view->setFocusedBaseView(this);
                    break;
                }
    }
    // Emptied only after the move or copy above has read it.
    _dragSourceItems.clear();
    view->updatePanes();
    // Only a drop that changed something names the step: a drop beside every row must not
    // rename the user's previous undo step.
    if (changed && controller)
        if (UndoManager* undo = controller->undoManager())
            undo->setActionName(localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Move")));
}

// The menu comes first because it works from the source and destination lists, which are flushed
// right after. Without a link target or destinations no menu opens, but the cleaning up is the
// same.
void YX_baseView::concludeConnectionDrop()
{
    ControllerOutlinerView* view = _theDocument;
    OutlineViewDocument* window = view->nsDocument();
    LinkManager& links = LinkManager::sharedInstance();
    if (window->linkTarget() && !links.linkDestinationList()->isEmpty()) {
        links.setLinkDestinationDocument(view);
        links.popUpLinkMenuOnView(this);
    }
    links.hideLinkConnection();
    links.setLinkOrigin(nullptr);
    window->setLinkTarget(nullptr);
    updateWidget(links.linkOriginView());
    links.setLinkOriginView(nullptr);
    links.flushLinkSourceList();
    links.flushLinkDestinationList();
    collapseSpringLoadedItems();
    if (ControllerDocument* controller = view->documentController())
        controller->reactivatePreviousEditingText();
    view->updatePanes();
}

// Common end of accepted and refused drops. Clearing the dragged item comes before the buttons are
// validated, so they are judged with the drag over.
void YX_baseView::finishDrop()
{
    ControllerOutlinerView* view = _theDocument;
    OutlineViewDocument* window = view ? view->nsDocument() : nullptr;
    if (!window)
        return;
    window->setDraggedItem(nullptr);
    window->validatePanelButtons();
    QWidget* top = this->window();
    const bool frontmost = QGuiApplication::applicationState() == Qt::ApplicationActive && top && top->isActiveWindow();
    // A window in the back runs its queued jobs now; a frontmost one gets them after drawing.
    if (!frontmost)
        window->processQueuedJobs();
}

// --- Feedback drawn over the rows

QRectF YX_baseView::rectWithPointer(const Ref<Dictionary>& pointer) const
{
    // An empty pointer, or one that finds no item in this document, gives an empty rectangle; the
    // drawing code skips those.
    ControllerDocument* controller = _theDocument ? _theDocument->documentController() : nullptr;
    ControllerItem* item = pointer && !pointer->isEmpty() && controller ? controller->itemWithPointer(pointer) : nullptr;
    OutlineViewItemCell* cell = item ? OutlineViewItemCell::cellOf(item) : nullptr;
    if (!cell)
        return {};
    const QString field = pointer->stringForKey(PointerField);
    // A text identifier takes precedence over a stored selected range. With neither, the range
    // stays NotFound, and the cell is asked about the field without a range.
    Range range {Range::NotFound, 0};
    const Value textId = pointer->objectForKey(PointerTextID);
    if (!textId.isNil())
        range = maxRangeForTextIdOfAttribute(item, field, textId, TextSelectionIdAttributeName);
    else if (Value selected = pointer->objectForKey(QStringLiteral("selected range")); !selected.isNil())
        range = selected.toRange();
    return cell->rectOfField(field, range);
}

// Paints over the finished rows, from state that the move handlers left in the window, this pane
// and LinkManager. It has three independent parts: the landing pointer for items, the caret for
// other content, and the connection with its ends.
void YX_baseView::drawDragFeedback(QPainter& painter, const QRectF& dirty)
{
    ControllerOutlinerView* view = _theDocument;
    OutlineViewDocument* window = view ? view->nsDocument() : nullptr;
    if (!window)
        return;
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    // One screen pixel in the scaled coordinates of the painter: 0.5 at scale 2. Pen widths built
    // from it look equally thin at every zoom.
    const double u = 1.0 / scale();
    const double F = view->frontColumnsWidth();

    // The pointer where dragged items would land.
    ControllerItem* d = window->destItem();
    if (window->destMode() != 0 && d && !_dragSourceItems.empty()
        && window->preference(QStringLiteral("global.showPointerToMoveItems")).toBool()) {
        // Used when blinking is off. With blinking, a cycle takes 25 drag moves: the pointer is
        // opaque at count 0, falls to about 0.2 near count 6, and from 13 to 24 the sine is
        // negative and the minimum holds it at 1.
        double alpha = 0.9;
        if (window->preference(QStringLiteral("global.blinkPointerToMoveItems")).toBool())
            alpha = std::min(1.0, 1.0 - 0.8 * std::sin(2 * std::numbers::pi * _animationCounter / 25.0));
        QColor color = Qt::black;
        // Mode 1 takes the darkened selection colour, mode 2 the stored colour, and other values
        // black. A stored value that is not a string or cannot be read as a colour also leaves
        // black.
        const int colorMode = window->preference(QStringLiteral("global.blinkPointerColorMode")).toInt();
        if (colorMode == 1) {
            color = selectionShadow(0.1);
        } else if (colorMode == 2) {
            const Value stored = window->preference(QStringLiteral("global.blinkPointerColor"));
            if (Ref<Color> parsed = stored.isString() ? colorFromString(stored.toString()) : nullptr)
                color = parsed->toQColor();
        }
        color.setAlphaF(float(alpha));
        QColor white(Qt::white);
        white.setAlphaF(float(alpha));
        // Draws each path twice, a white line two pixels wide under a coloured one of one pixel,
        // so the mark stands out on light and dark rows. Dashes are measured in pen widths: the
        // pattern 2, 2 makes dashes of four pixels in white and two in colour.
        auto stroke = [&](const QPainterPath& path, const QList<qreal>& dashes = {}) {
            for (int pass = 0; pass < 2; ++pass) {
                QPen pen(pass == 0 ? white : color);
                pen.setWidthF(pass == 0 ? 2 * u : u);
                if (!dashes.isEmpty())
                    pen.setDashPattern(dashes);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(path);
            }
        };
        painter.setRenderHint(QPainter::Antialiasing, false);
        OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(d);
        const double width = dirty.width();
        if (window->destMode() == 1 || window->destMode() == 3) {
            const double X = F + cell->textFrame().x();
            // After an item means after its whole family, hence the bottom of the descendants;
            // before it means the top of its own row. At Y 100 the lines run at 99 and 101, with
            // ticks up to 90 and down to 110, like a gap opening between rows.
            const double Y = window->destMode() == 1 ? cell->descendantsFrame().bottom() : cell->itemFrame().top();
            QPainterPath path;
            path.moveTo(X, Y - 1);
            path.lineTo(X + width, Y - 1);
            path.moveTo(X, Y - 1);
            path.lineTo(X, Y - 1 - 9);
            path.moveTo(X, Y + 1);
            path.lineTo(X + width, Y + 1);
            path.moveTo(X, Y + 1);
            path.lineTo(X, Y + 1 + 9);
            stroke(path);
        } else {
            const double X0 = F + cell->textFrame().x();
            // Starts from where a first child would stand, one indent in and just below the row.
            // If a first child is shown, its real frame is used instead.
            double X1 = X0 + cell->leftIndent();
            double Y1 = cell->itemFrame().bottom();
            double H = cell->itemFrame().height();
            if (auto* first = static_cast<ControllerItem*>(d->child()))
                if (OutlineViewItemCell* childCell = OutlineViewItemCell::cellOf(first); childCell && first->isShown()) {
                    X1 = F + childCell->textFrame().x();
                    Y1 = childCell->itemFrame().top();
                    H = childCell->itemFrame().height();
                }
            // The solid line marks the child's level and its tick points down; the dashed one
            // marks the parent's level and points up. With Y1 at 120 and both rows 20 high, the
            // ticks run from 121 to 136 and from 119 to 104.
            QPainterPath solid;
            solid.moveTo(X1, Y1 + 1);
            solid.lineTo(X1 + width, Y1 + 1);
            solid.moveTo(X1, Y1 + 1);
            solid.lineTo(X1, Y1 + 1 + 0.75 * H);
            stroke(solid);
            QPainterPath dashed;
            dashed.moveTo(X0, Y1 - 1);
            dashed.lineTo(X0 + width, Y1 - 1);
            dashed.moveTo(X0, Y1 - 1);
            dashed.lineTo(X0, Y1 - 1 - 0.75 * cell->itemFrame().height());
            stroke(dashed, {2, 2});
        }
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
    }

    // The caret where dropped content would go.
    if (isDropTargetComplete() && !_dragDestItem->boolForKey(QStringLiteral("lock"), FieldItem)) {
        // A locked item gets no caret. Smoothing is off to keep the narrow rectangle sharp, and is
        // then put back as found, since the caller goes on using the painter.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(_dragDestCursorRect, Qt::black);
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
    }

    // A connection being drawn from this pane: its sources, the origin square and the line.
    LinkManager& links = LinkManager::sharedInstance();
    // Both tests are needed: cleaning up after a connection clears the origin but not the origin
    // pane, so the pane alone does not show that a connection is being drawn.
    if (links.linkOriginBaseView() == this && links.linkOrigin()) {
        for (const Value& pointer : *links.linkSourceList()) {
            const QRectF rect = rectWithPointer(pointer.toDictionary());
            if (rect.width() > 0 && rect.height() > 0)
                painter.fillRect(rect, QColor::fromRgbF(0.25f, 0.25f, 0.25f, 0.5f));
        }
        const QPointF centre = links.linkOriginRect().center();
        painter.fillRect(QRectF(centre.x() - 4, centre.y() - 4, 8, 8), selectionShadow(0.1));
        if (links.isLinkConnectionShown() && LinkManager::drawsLineInOriginPane()) {
            QPen pen(selectionShadow(0.1));
            pen.setWidthF(u);
            painter.setPen(pen);
            // The mouse is kept in global coordinates, since it may be over another pane or
            // window, and is converted here for this one.
            painter.drawLine(centre, convertPoint(mapFromGlobal(links.linkConnectionMouse())));
        }
    }
    // The ends the connection would reach.
    if (window->linkTarget()) {
        // Tied to the window's link target and not to the origin, so a pane shows the ends even
        // when the line began in another one.
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const Value& pointer : *links.linkDestinationList()) {
            const QRectF rect = rectWithPointer(pointer.toDictionary());
            if (rect.width() <= 0 || rect.height() <= 0)
                continue;
            painter.fillRect(rect, selectionShadow(0, 0.25));
            QPen pen(selectionShadow(0.1));
            pen.setWidthF(2 * u);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // The frame stands one unit outside the tinted area on each side: a rectangle at (10,
            // 10) of 50 by 20 is framed at (9, 9) with 52 by 22.
            painter.drawRect(rect.adjusted(-1, -1, 1, 1));
        }
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
    }
}

} // namespace ziv
