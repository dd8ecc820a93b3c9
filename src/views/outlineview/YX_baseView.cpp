/*
 * Shows one pane of the outline: it paints the visible rows, keeps the scroll position steady
 * while rows are measured, and turns mouse input into clicks, drags and selections. Rows, columns
 * and pointer positions are handled in unscaled document coordinates, while the frame size and the
 * scroll bars count screen pixels. Painting refreshes the list of on-screen items, and the hit
 * tests search only that list. A press records the item and column it hit. The click then goes to
 * the column's cell at once if the pointer is over text, or at the release if no drag came of it.
 * Presses over a running edit are passed on to the field editor, which then also gets the moves
 * and the release.
 */
#include "views/outlineview/YX_baseView.h"

#include "controller/ControllerDocument.h"
#include "controller/FieldEditor.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "views/outline/FieldValues.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/OutlineViewColumns.h"
#include "views/outlineview/OutlineViewDocument.h"
#include "views/outlineview/QUR_columnHeaderView.h"
#include "views/outlineview/QUR_columnView.h"
#include "views/outlineview/QUR_docScrollView.h"
#include "views/editor/YX_textView.h"
#include "views/text/TextGeometryManager.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox_widgets/MouseCursor.h"

#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStyleHints>

#include <cmath>

namespace ziv {

namespace {
// The modifiers that keep a click from reaching the cell at once (Ctrl is the command key).
constexpr Qt::KeyboardModifiers DeferringModifiers
    = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
// Meta is left out, so holding it does not change which kind of drag starts.
constexpr Qt::KeyboardModifiers DragModifierMask = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// The program's own pointers where a click or a drop does something of the outline's; Qt's
// standard shapes for the rest.
QCursor cursorOf(ViewCursor cursor)
{
    const MouseCursor& cursors = *MouseCursor::sharedInstance();
    switch (cursor) {
    case ViewCursor::Crosshair:
        return Qt::CrossCursor;
    case ViewCursor::IBeam:
        return Qt::IBeamCursor;
    case ViewCursor::PointingHand:
        return Qt::PointingHandCursor;
    case ViewCursor::Link:
        return cursors.linkArrowCursor();
    case ViewCursor::Popup:
        return cursors.popupArrowCursor();
    case ViewCursor::Rev:
        return cursors.revArrowCursor();
    case ViewCursor::Select:
        return cursors.selectArrowCursor();
    case ViewCursor::Deselect:
        return cursors.deselectArrowCursor();
    case ViewCursor::SelectCell:
        return cursors.selectCellArrowCursor();
    case ViewCursor::DeselectCell:
        return cursors.deselectCellArrowCursor();
    case ViewCursor::Expand:
        return cursors.expandArrowCursor();
    case ViewCursor::Collapse:
        return cursors.collapseArrowCursor();
    case ViewCursor::Note:
        return cursors.noteArrowCursor();
    case ViewCursor::Lock:
        return cursors.lockArrow();
    case ViewCursor::Unlock:
        return cursors.unlockArrow();
    case ViewCursor::Attribute:
        return cursors.attributeArrow();
    case ViewCursor::Bookmark:
        return cursors.bookmarkArrow();
    case ViewCursor::Unbookmark:
        return cursors.unbookmarkArrow();
    case ViewCursor::StyleSheet:
        return cursors.styleSheetArrow();
    case ViewCursor::NamedStyle:
        return cursors.namedStyleArrow();
    case ViewCursor::SpeakersNote:
        return cursors.speakersNoteArrow();
    case ViewCursor::Move:
        return cursors.moveArrowCursor();
    case ViewCursor::MoveAsChild:
        return cursors.moveAsChildArrowCursor();
    case ViewCursor::ClosedHand:
        return cursors.closedHandCursor();
    case ViewCursor::ResizeLeftRight:
        return Qt::SizeHorCursor;
    // Catches the plain arrow and any value not listed above.
    default:
        return Qt::ArrowCursor;
    }
}
} // namespace

YX_baseView::YX_baseView(QWidget* parent)
    : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and the pointer shape
    // and hover looks could not follow the mouse.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background for this widget, so paintEvent() has to fill the whole
    // dirty area itself before it draws.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
}

YX_baseView::~YX_baseView() = default;

// Walks up the parents at each call. The result is null while the pane is in no scroll view; the
// conversions below then count both scroll offsets as 0.
QUR_docScrollView* YX_baseView::scrollView() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* scroll = dynamic_cast<QUR_docScrollView*>(w))
            return scroll;
    return nullptr;
}

double YX_baseView::scale() const
{
    // Without a document the factor is 1, so the conversions can still divide by it.
    return _theDocument ? _theDocument->scalingFactor() : 1.0;
}

// The size is in screen pixels with the zoom already applied. A change is passed on to the scroll
// ranges, and an equal size returns early without touching them.
void YX_baseView::setFrameSize(QSizeF size)
{
    if (size == _frameSize)
        return;
    _frameSize = size;
    if (QUR_docScrollView* scroll = scrollView())
        scroll->updateScrollRanges();
}

// Goes from document to widget coordinates by scaling first and then taking off the scroll offset,
// which is in pixels. At scale 2 and scrolled down by 100, a document y of 80 lands at 160 - 100 =
// 60.
QPointF YX_baseView::widgetPointOf(QPointF viewPoint) const
{
    const QUR_docScrollView* scroll = scrollView();
    const double h = scroll ? scroll->horizontalScrollBar()->value() : 0;
    const double v = scroll ? scroll->verticalScrollBar()->value() : 0;
    const double s = scale();
    return QPointF(viewPoint.x() * s - h, viewPoint.y() * s - v);
}

// The exact inverse of widgetPointOf(): the offset is added before dividing. With the same
// numbers, a widget y of 60 gives (60 + 100) / 2 = 80.
QPointF YX_baseView::convertPoint(QPointF widgetPoint) const
{
    const QUR_docScrollView* scroll = scrollView();
    const double h = scroll ? scroll->horizontalScrollBar()->value() : 0;
    const double v = scroll ? scroll->verticalScrollBar()->value() : 0;
    const double s = scale();
    return QPointF((widgetPoint.x() + h) / s, (widgetPoint.y() + v) / s);
}

QRectF YX_baseView::toWidget(const QRectF& rect) const
{
    const QUR_docScrollView* scroll = scrollView();
    const double h = scroll ? scroll->horizontalScrollBar()->value() : 0;
    const double v = scroll ? scroll->verticalScrollBar()->value() : 0;
    const double s = scale();
    // Only the corner is shifted by the scroll offset; width and height are just scaled.
    return QRectF(rect.x() * s - h, rect.y() * s - v, rect.width() * s, rect.height() * s);
}

// The part of the document on show, in document units: a pane 800 pixels wide at scale 2 shows 400
// units.
QRectF YX_baseView::visibleRect() const
{
    const QPointF origin = convertPoint(QPointF(0, 0));
    const double s = scale();
    return QRectF(origin.x(), origin.y(), width() / s, height() / s);
}

void YX_baseView::setNeedsDisplayInRect(const QRectF& rect)
{
    // toAlignedRect() rounds outwards to whole pixels, and one more pixel on each side covers
    // edges that are drawn slightly over the border.
    update(toWidget(rect).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void YX_baseView::displayIfNeededInRect(const QRectF& rect)
{
    // Unlike update(), repaint() paints before it returns, so the caller sees the result at once
    // and must not call this from within painting.
    repaint(toWidget(rect).toAlignedRect().adjusted(-1, -1, 1, 1));
}

// Takes the document point wanted at the top left corner. The scroll bars limit the value to their
// range, so near the end of the document the pane may stop short of it.
void YX_baseView::directScrollPoint(const QPointF& point)
{
    if (QUR_docScrollView* scroll = scrollView()) {
        const double s = scale();
        scroll->horizontalScrollBar()->setValue(int(std::lround(point.x() * s)));
        scroll->verticalScrollBar()->setValue(int(std::lround(point.y() * s)));
    }
    update();
}

// The outline's page and line commands measure the whole laid-out document, not the part shown:
// without these the document seemed one pane tall, and a page down ran to the last row.
qreal YX_baseView::frameHeight() const
{
    // The frame is kept in pixels, so the zoom is divided out to give document units.
    return _frameSize.height() / scale();
}

qreal YX_baseView::verticalLineScroll() const
{
    const QUR_docScrollView* scroll = scrollView();
    // Outside a scroll view a step of 16 pixels is used, converted to document units like the
    // bar's own step.
    return (scroll ? scroll->verticalScrollBar()->singleStep() : 16) / scale();
}

qreal YX_baseView::verticalPageScroll() const
{
    // One line of the old page stays in sight, as the field editor's page keeps.
    return PageOverlap;
}

// Scrolls no further than needed, and not at all if the rectangle is already in view. The far edge
// is handled before the near edge, so the near one wins when the rectangle is larger than the
// pane. With 0 to 100 visible, a rectangle from 150 to 300 first gives an origin of 200, which the
// top edge then pulls back to 150.
void YX_baseView::scrollRectToVisible(const QRectF& rect)
{
    const QRectF visible = visibleRect();
    QPointF origin = visible.topLeft();
    if (rect.bottom() > visible.bottom())
        origin.setY(rect.bottom() - visible.height());
    if (rect.top() < origin.y())
        origin.setY(rect.top());
    if (rect.right() > visible.right())
        origin.setX(rect.right() - visible.width());
    if (rect.left() < origin.x())
        origin.setX(rect.left());
    if (origin != visible.topLeft())
        directScrollPoint(origin);
}

QRectF YX_baseView::rectForSelectingByDragging() const
{
    // Dragging up or to the left would give a negative width or height; normalized() swaps the
    // corners so that callers get a proper rectangle.
    return QRectF(_selectingByDraggingSP, _selectingByDraggingCP).normalized();
}

// Finds the first listed row whose frame covers y, whatever x is. For a row from 20 to 40, y = 40
// is a hit only with includeBottom; without it, the edge belongs to the row that starts there.
// Rows without a cell are skipped, and only on-screen rows can be found.
ControllerItem* YX_baseView::itemAtY(double y, bool includeBottom) const
{
    for (ControllerItem* item : _onScreenItems) {
        OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item);
        if (!cell)
            continue;
        const QRectF f = cell->itemFrame();
        if (f.y() <= y && (includeBottom ? y <= f.y() + f.height() : y < f.y() + f.height()))
            return item;
    }
    return nullptr;
}

// Returns the row under the point even if no field was hit, and the caller learns the field from
// the result. Where the point misses the text, the character index mostly stays as the caller set
// it. Besides filling the result, a hit on a field also sets the members that hold the drop
// field's rectangle and its caret.
ControllerItem* YX_baseView::itemAtPoint(QPointF p, HitResult& result)
{
    ControllerItem* item = itemAtY(p.y(), true);
    if (!item || !_theDocument)
        return item;
    OutlineViewColumns* columns = _theDocument->columnManager();
    Ref<Dictionary> column = _theDocument->columnDictionaryAtX(float(p.x()));
    // Beside the columns there is still a row but no field, so the index, column and field are
    // reset.
    if (!column || !columns) {
        result.characterIndex = 0;
        result.column = QString();
        result.field = QString();
        return item;
    }
    result.column = column->stringForKey(ColumnKeyIdentifier);
    result.field = QString();
    OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item);
    // The frames of a cell count from the column's left edge and the row's top. L and T move them
    // into document coordinates, where they can be compared with the point.
    const double L = column->doubleForKey(ColumnKeyLocation);
    const double T = cell->itemFrame().y();
    QRectF rect;
    if (column->stringForKey(ColumnKeyCell) == QLatin1String("outline")) {
        const QRectF text = cell->textFrame().translated(L, T);
        if (text.contains(p)) {
            result.field = FieldText;
            // The comment can be hit only when the display mode is 1 and the item shows its
            // comment; otherwise a point outside the text counts as the row alone.
            rect = text;
        } else if (_theDocument->documentAttributes()->integerForKey(QStringLiteral("comment.display_mode"))
                == 1
            && item->boolForKey(QStringLiteral("show"), FieldComment)) {
            const QRectF comment = cell->commentFrame().translated(L, T);
            if (!comment.contains(p))
                return item;
            result.field = FieldComment;
            rect = comment;
        } else {
            result.rect = cell->itemFrame();
            return item;
        }
    } else {
        QUR_column_cell* columnCell = columns->columnCellForIdentifier(result.column);
        rect
            = columnCell ? columnCell->cellRectForIdentifier(result.column, item).translated(L, T) : QRectF();
        // For the other columns the column identifier doubles as the field name. Field and
        // rectangle are set even when the point lies outside the cell's rectangle; only the
        // character lookup is skipped then.
        result.field = result.column;
        result.rect = rect;
        if (!rect.contains(p))
            return item;
    }
    result.rect = rect;
    Ref<AttributedString> text = item->attributedStringForIdentifier(result.field);
    const bool hyphenation = item->boolForKey(QStringLiteral("hyphenation"), result.field);
    auto& geometry = TextGeometryManagerCluster::sharedTextGeometryManagerCluster();
    // The lookup works from the field's own corner: a pointer at (50, 110) in a field at (30, 100)
    // is looked up at (20, 10). Without a text the index is 0.
    const int index
        = text ? geometry.cursorLocWithString(text.get(), rect.size(), p - rect.topLeft(), hyphenation) : 0;
    result.characterIndex = index;
    _dragDestCellRect = rect;
    if (text && text->length() > 0) {
        // The caret comes back relative to the field, so the field's corner is added again, and
        // its width is set to 1.
        const QRectF caret = geometry.cursorRectWithString(text.get(), rect.size(), index, hyphenation);
        _dragDestCursorRect = QRectF(caret.x() + rect.x(), caret.y() + rect.y(), 1, caret.height());
    } else {
        // An empty field has no characters to measure, so the caret stands at its left edge over
        // the full height.
        _dragDestCursorRect = QRectF(rect.x(), rect.y(), 1, rect.height());
    }
    return item;
}

void YX_baseView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The frame may be larger than the pane but not smaller. A pane growing from 500 to 700 pixels
    // in height raises a frame of 600 to 700.
    if (_frameSize.width() < width() || _frameSize.height() < height())
        setFrameSize(QSizeF(
            std::max<double>(_frameSize.width(), width()), std::max<double>(_frameSize.height(), height())));
    // The ranges are updated here as well because setFrameSize() is skipped when the frame already
    // covers the new pane, although the visible share of it has changed.
    if (QUR_docScrollView* scroll = scrollView())
        scroll->updateScrollRanges();
}

// --- painting

void YX_baseView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const double s = scale();
    ControllerOutlinerView* controller = _theDocument;
    QRectF visible = visibleRect();
    if (controller && !controller->isDrawingDisabled()) {
        // Rows coming into view are measured now; what moved above them is given back to the
        // scroll position so the rows already on screen keep their place.
        // A scroll that keeps rows in place can bring more estimated rows into view.
        for (int round = 0; round < 4; ++round) {
            // The return value tells by how much the content above moved, in document units. Zero
            // means that the rows on screen stay where they are.
            const double shift = controller->layOutRowsInRect(visible);
            const double needed = controller->documentHeight() * s;
            // The frame has to grow before the bar is moved below. With the old range, the bar
            // would cut off a value beyond the former end of the document.
            if (needed > _frameSize.height() || shift != 0)
                setFrameSize(QSizeF(_frameSize.width(), std::max<double>(height(), needed)));
            if (shift != 0)
                if (QUR_docScrollView* scroll = scrollView()) {
                    QScrollBar* bar = scroll->verticalScrollBar();
                    // Signals are blocked because this correction happens in the middle of a
                    // paint; handlers of the bar must not take it for a scroll by the user.
                    const QSignalBlocker blocker(bar);
                    // The shift is in document units and the bar in pixels: rows above that grew
                    // by 30 at scale 2 move the bar by 60.
                    bar->setValue(bar->value() + int(std::lround(shift * s)));
                }
            visible = visibleRect();
            // The visible rectangle has settled and no further round is needed. The fixed number
            // of rounds keeps a paint from looping on when the shift does not settle.
            if (shift == 0)
                break;
        }
    }
    // The column header is a separate view and has to be told the horizontal position. Vertical
    // scrolling alone does not bother it.
    if (visible.x() != _prevVisibleRect.x())
        if (QUR_columnView* pane = controller ? controller->paneOf(this) : nullptr)
            pane->columnHeaderView()->setScrollX(visible.x());
    // The list of rows is rebuilt only when the visible part has changed, after the layout above
    // has settled it; the drawing and the later hit tests use the same list.
    if (visible != _prevVisibleRect) {
        if (controller && !controller->isDrawingDisabled())
            controller->updateListOfOnScreenItems(_onScreenItems, visible);
        _prevVisibleRect = visible;
    }
    // The dirty area is converted to document units, and the painter gets the matching shift and
    // zoom. From here on everything is drawn in document coordinates.
    const QRectF dirty = QRectF(convertPoint(event->rect().topLeft()), event->rect().size() / s);
    painter.translate(-visible.x() * s, -visible.y() * s);
    painter.scale(s, s);
    // White is used when there is no document or its attributes hold no colour under this key.
    QColor background = Qt::white;
    if (controller)
        if (Ref<Color> color = controller->documentAttributes()
                                   ->objectForKey(QStringLiteral("document.background_color"))
                                   .as<Color>())
            background = color->toQColor();
    painter.fillRect(dirty, background);
    if (controller) {
        // Set before drawing, so that the controller, which can serve several panes, knows which
        // one it is drawing.
        controller->setDrawingBaseView(this);
        controller->drawRect(painter, dirty);
        drawDragFeedback(painter, dirty);
    }
    if (_isSelectingByDragging) {
        const QColor base = QGuiApplication::palette().color(QPalette::Highlight).darker(133);
        QColor fill = base;
        fill.setAlphaF(0.25f);
        const QRectF band = rectForSelectingByDragging();
        painter.fillRect(band, fill);
        painter.setRenderHint(QPainter::Antialiasing, false);
        QColor edge = base;
        edge.setAlphaF(0.95f);
        QPen pen(edge);
        // A cosmetic pen stays one pixel wide at any zoom, although the painter is scaled.
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(band);
    }
    logFirstPaintedRows();
}

// The start-up benchmark waits for this line: the first rows drawn into the document's own
// window once it is made up and opaque, not the first window the process shows.
void YX_baseView::logFirstPaintedRows()
{
    // Logged once for each pane. A paint without rows or with drawing disabled does not count, and
    // a later paint tries again.
    if (_hasLoggedFirstPaintedRows || _onScreenItems.empty() || !_theDocument || _theDocument->isDrawingDisabled())
        return;
    const QWidget* top = window();
    if (!top || !top->isVisible() || top->windowOpacity() <= 0.0)
        return;
    _hasLoggedFirstPaintedRows = true;
    AdvancedLog::sharedAdvancedLog()->logWithString(QStringLiteral("First rows painted in the window \"%1\": %2 rows")
                                                        .arg(top->windowTitle())
                                                        .arg(_onScreenItems.size()));
    if (OutlineViewDocument* window = _theDocument->nsDocument())
        window->firstRowsPainted();
}

// --- mouse input

void YX_baseView::setViewCursor(ViewCursor cursor)
{
    // The shape is remembered as well as shown: the press handlers test it to learn whether the
    // pointer is over text, and changeMouseCursor() compares with it.
    _cursor = cursor;
    setCursor(cursorOf(cursor));
}

// Records where and on what the button went down, but delivers nothing. The move and release
// handlers decide from this record whether the press becomes a click, a drag or a selection.
void YX_baseView::doMouseDown(QMouseEvent* event, QPointF p, int clickCount)
{
    ControllerOutlinerView* controller = _theDocument;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    Ref<Dictionary> column = controller ? controller->columnDictionaryAtX(float(p.x())) : Ref<Dictionary>();
    // The former press is forgotten first. If this one hits no row, the item stays null, which
    // later means empty space.
    _pointingItem = nullptr;
    _pointingColumn = {};
    _clickDelivered = false;
    _clickCount = clickCount;
    if (controller)
        controller->setFocusedBaseView(this);
    _clickedMouseLoc = p;
    _mouseDragOffset = p;
    _selectingByDraggingSP = p;
    _selectingByDraggingCP = p;
    // A drag is judged by the modifiers held at the press, so they are kept here.
    _dragModifiers = modifiers & DragModifierMask;
    if (controller && controller->documentController())
        if (OutlineViewDocument* window = controller->nsDocument())
            window->deselectAllColumns();
    // The bottom edge is left out, so a press on the line between two rows belongs to the lower
    // one. The column stays null if the press was beside the columns.
    if (ControllerItem* item = itemAtY(p.y(), false)) {
        _pointingItem = item;
        _pointingColumn = column;
        OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item);
        _mouseDragOffset = QPointF(p.x() - cell->textFrame().x(), p.y() - cell->itemFrame().y());
    }
    // Shift alone on a row leaves the pointer as it was. For a press that is not deferred,
    // changeMouseCursor() chooses again right afterwards.
    if (!(modifiers & Qt::ShiftModifier))
        setViewCursor(_pointingItem ? ViewCursor::ClosedHand : ViewCursor::Crosshair);
    else if (!_pointingItem)
        setViewCursor(ViewCursor::Crosshair);
    else if (modifiers & Qt::ControlModifier)
        setViewCursor(ViewCursor::Link);
}

// Hands a click to the cell of the column that was pressed. It does nothing without a pressed row
// and column. A third click in a row is dropped here as well; the press handler still offers it to
// the field editor.
void YX_baseView::deliverClick(QPointF p, Qt::KeyboardModifiers modifiers, int clickCount)
{
    ControllerOutlinerView* controller = _theDocument;
    OutlineViewColumns* columns = controller ? controller->columnManager() : nullptr;
    if (!_pointingItem || !_pointingColumn || !columns || clickCount > 2)
        return;
    QUR_column_cell* cell
        = columns->columnCellForIdentifier(_pointingColumn->stringForKey(ColumnKeyIdentifier));
    if (!cell)
        return;
    OutlineViewItemCell* itemCell = OutlineViewItemCell::cellOf(_pointingItem);
    // The cell expects a point relative to its column and row: with the column at 200 and the row
    // at 40, a click at (215, 52) arrives as (15, 12).
    const QPointF local(
        p.x() - _pointingColumn->doubleForKey(ColumnKeyLocation), p.y() - itemCell->itemFrame().y());
    // Tells the release handler that this press has been dealt with, so that the cell does not get
    // the same click twice.
    _clickDelivered = true;
    if (clickCount <= 1)
        cell->clickItem(_pointingItem, local, _pointingColumn, CellEvent {modifiers, clickCount});
    else
        cell->doubleClick(_pointingItem, local, _pointingColumn, CellEvent {modifiers, clickCount});
    update();
}

// On a row the click goes to the cell of the column, and nothing more happens even if there is no
// such cell. On empty space a running edit is ended, the selection is cleared, and the window's
// menu opens.
void YX_baseView::rightMouseDown(QPointF p, Qt::KeyboardModifiers modifiers)
{
    ControllerOutlinerView* controller = _theDocument;
    if (!controller)
        return;
    OutlineViewColumns* columns = controller->columnManager();
    if (ControllerItem* item = itemAtY(p.y(), false)) {
        Ref<Dictionary> column = controller->columnDictionaryAtX(float(p.x()));
        QUR_column_cell* cell = column && columns
            ? columns->columnCellForIdentifier(column->stringForKey(ColumnKeyIdentifier))
            : nullptr;
        if (cell) {
            OutlineViewItemCell* itemCell = OutlineViewItemCell::cellOf(item);
            cell->rightClick(item,
                QPointF(p.x() - column->doubleForKey(ColumnKeyLocation), p.y() - itemCell->itemFrame().y()),
                column, CellEvent {modifiers, 1});
        }
        return;
    }
    ControllerDocument* document = controller->documentController();
    ControllerOwner* owner = document ? document->outlinerDocument() : nullptr;
    if (owner && owner->textview() && owner->textview()->editingItem())
        document->changeActiveTextTo(nullptr);
    if (document && document->selectedFields() && document->selectedFields()->count() > 0)
        document->deselectAllObjects();
    if (OutlineViewDocument* window = controller->nsDocument())
        window->popUpMenu(OutlineMenu::Window, p);
}

// The rows on screen are let go when the layout changes under them (a resize, the save's
// progress message) and listed again at the next paint; a click before that paint hit no row and
// was taken for a click on empty space, which left the running edit where it was.
void YX_baseView::listOnScreenItemsIfLetGo()
{
    // While drawing is disabled the list stays empty, and the press then finds no row.
    if (_onScreenItems.empty() && _theDocument && !_theDocument->isDrawingDisabled())
        _theDocument->updateListOfOnScreenItems(_onScreenItems, visibleRect());
}

void YX_baseView::mousePressEvent(QMouseEvent* event)
{
    listOnScreenItemsIfLetGo();
    const QPointF p = convertPoint(event->position());
    _mouseIsDown = true;
    int clickCount = 1;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Qt reports the second press as a double click and the third as an ordinary press, so the
    // third is recognised by time. With an interval of 400 ms and a double click at 1000, a press
    // at 1300 counts as 3 and one at 1500 as 1.
    if (_lastDoubleClickTime >= 0
        && now - _lastDoubleClickTime < QGuiApplication::styleHints()->mouseDoubleClickInterval())
        clickCount = 3;
    // The time is used up by this press, so a fourth one starts again at 1.
    _lastDoubleClickTime = -1;
    // Meta with a click counts as a right click; on macOS, Qt reports the Control key as Meta.
    if (event->button() == Qt::RightButton || (event->modifiers() & Qt::MetaModifier)) {
        if (_theDocument)
            _theDocument->setFocusedBaseView(this);
        // Cleared again because a right click has no drag and no release to wait for.
        _mouseIsDown = false;
        rightMouseDown(p, event->modifiers());
        return;
    }
    doMouseDown(event, p, clickCount);
    // With a modifier held, or when text is set to be dragged as an item, the press may still
    // become a drag. Such a click waits for the release.
    const bool deferred = (event->modifiers() & DeferringModifiers)
        || (_theDocument && _theDocument->nsDocument()
            && _theDocument->nsDocument()
                   ->preference(QStringLiteral("global.doesDraggingTextMoveItem"))
                   .toBool());
    if (deferred)
        return;
    // The shape is worked out afresh, as doMouseDown() has just changed it. Only the text shape
    // lets the click through now; elsewhere it waits for the release.
    changeMouseCursor(p, event->modifiers());
    if (_cursor != ViewCursor::IBeam)
        return;
    // The cell is served first, so that an editor opened by the click is already in place when the
    // same press is passed on to it.
    deliverClick(p, event->modifiers(), clickCount);
    forwardPressToFieldEditor(event);
}

// Starts passing the mouse to the field editor if one is visible, is editing an item and lies
// under the pointer. Any tracking left from an earlier press is dropped first.
bool YX_baseView::forwardPressToFieldEditor(QMouseEvent* event)
{
    _fieldEditorTracking = nullptr;
    ControllerDocument* document = _theDocument ? _theDocument->documentController() : nullptr;
    ControllerOwner* owner = document ? document->outlinerDocument() : nullptr;
    auto* editor = owner ? dynamic_cast<YX_textView*>(owner->textview()) : nullptr;
    if (!editor || !editor->editingItem() || !editor->isVisible())
        return false;
    // A click on the text being edited, beside the editor (an empty item's editor is narrow),
    // gave this pane the keyboard, and the typing that followed went nowhere.
    if (!editor->hasFocus())
        editor->setFocus(Qt::MouseFocusReason);
    QWidget* target = editor->viewport();
    // The editor has its own coordinates, so the position goes through global ones. A press
    // outside its viewport has given it the keyboard but is not passed on.
    const QPointF local = target->mapFromGlobal(event->globalPosition());
    if (!target->rect().contains(local.toPoint()))
        return false;
    // From now on moves and the release go to this viewport, even when the pointer leaves it, so a
    // text selection can run past its edge.
    _fieldEditorTracking = target;
    return forwardToFieldEditor(event);
}

bool YX_baseView::forwardToFieldEditor(QMouseEvent* event)
{
    QWidget* target = _fieldEditorTracking;
    if (!target)
        return false;
    const QPointF local = target->mapFromGlobal(event->globalPosition());
    // The event is rebuilt with the position as the editor sees it, keeping the type, buttons and
    // modifiers. sendEvent() finishes before it returns, so the event may live on the stack.
    QMouseEvent forwarded(event->type(), local, event->scenePosition(), event->globalPosition(), event->button(),
        event->buttons(), event->modifiers(), event->pointingDevice());
    QApplication::sendEvent(target, &forwarded);
    // The release ends the tracking, but only after the editor has received it.
    if (event->type() == QEvent::MouseButtonRelease)
        _fieldEditorTracking = nullptr;
    return true;
}

void YX_baseView::mouseDoubleClickEvent(QMouseEvent* event)
{
    listOnScreenItemsIfLetGo();
    const QPointF p = convertPoint(event->position());
    _mouseIsDown = true;
    // Starts the interval in which mousePressEvent() takes the next press for the third of a
    // triple click.
    _lastDoubleClickTime = QDateTime::currentMSecsSinceEpoch();
    if (event->button() != Qt::LeftButton)
        return;
    doMouseDown(event, p, 2);
    const bool deferred = (event->modifiers() & DeferringModifiers)
        || (_theDocument && _theDocument->nsDocument()
            && _theDocument->nsDocument()
                   ->preference(QStringLiteral("global.doesDraggingTextMoveItem"))
                   .toBool());
    if (deferred)
        return;
    changeMouseCursor(p, event->modifiers());
    if (_cursor == ViewCursor::IBeam) {
        deliverClick(p, event->modifiers(), 2);
        forwardPressToFieldEditor(event);
    }
}

void YX_baseView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = convertPoint(event->position());
    // Without the left button held this is plain hovering, and only the pointer and the hover
    // looks change.
    if (!_mouseIsDown || !(event->buttons() & Qt::LeftButton)) {
        changeMouseCursor(p, event->modifiers());
        return;
    }
    // A press on text belongs to the field editor: the drag selects text, it moves no item.
    if (forwardToFieldEditor(event))
        return;
    if (_isSelectingByDragging) {
        // Near an edge the pane scrolls, by four times the pointer's depth into the band; the
        // start point stays put in the view, so the rectangle grows across scrolled content.
        if (QUR_docScrollView* scroll = scrollView()) {
            const QPointF w = event->position();
            // Gives how far the pointer is inside the band, negative at the near edge and positive
            // at the far one. If the band were 20 wide, a pointer at 5 would give -15 and scroll
            // back by 60 pixels.
            auto depth = [](double position, double extent) {
                if (position < AutoScrollBand)
                    return -(AutoScrollBand - position);
                if (position > extent - AutoScrollBand)
                    return position - (extent - AutoScrollBand);
                return 0.0;
            };
            const double dy = depth(w.y(), height());
            const double dx = depth(w.x(), width());
            if (dy != 0)
                scroll->verticalScrollBar()->setValue(
                    scroll->verticalScrollBar()->value() + int(std::lround(4 * dy)));
            if (dx != 0)
                scroll->horizontalScrollBar()->setValue(
                    scroll->horizontalScrollBar()->value() + int(std::lround(4 * dx)));
        }
        // Converted again instead of using p, because scrolling has just put another part of the
        // document under the pointer.
        _selectingByDraggingCP = convertPoint(event->position());
        update();
        return;
    }
    ControllerOutlinerView* controller = _theDocument;
    ControllerDocument* document = controller ? controller->documentController() : nullptr;
    ControllerOwner* owner = document ? document->outlinerDocument() : nullptr;
    if (owner && owner->textview() && owner->textview()->editingItem())
        document->changeActiveTextTo(nullptr);
    _prevDraggedMouseLoc = p;
    // Distances in screen points, whatever the zoom.
    const double s = scale();
    // Both distances must be short for the move to be ignored. At scale 2 a move of 3 document
    // units counts as 6 pixels.
    if (std::abs(p.x() - _clickedMouseLoc.x()) * s < DragThreshold
        && std::abs(p.y() - _clickedMouseLoc.y()) * s < DragThreshold)
        return;
    const Qt::KeyboardModifiers now = event->modifiers() & DragModifierMask;
    // Three gestures draw a selection rectangle instead of dragging: Shift alone, judged by the
    // keys held now, a press on empty space, and a press in the serial number column.
    if (now == Qt::ShiftModifier || !_pointingItem
        || (_pointingColumn && _pointingColumn->stringForKey(ColumnKeyIdentifier) == ColumnSerialNumber)) {
        _isSelectingByDragging = true;
        _selectingByDraggingCP = p;
        setViewCursor(ViewCursor::Crosshair);
        update();
        return;
    }
    // A locked document starts no drag; the gesture is no click either way.
    if (controller && controller->nsDocument() && controller->nsDocument()->isDocumentLocked())
        return;
    // Shift with Ctrl at the press draws a connection. The flag is cleared before the drag starts
    // so that a later release is not taken for a click, and the pressed item is forgotten only
    // afterwards.
    if (_dragModifiers == (Qt::ShiftModifier | Qt::ControlModifier)) {
        _mouseIsDown = false;
        startConnectionDrag(p);
        _pointingItem = nullptr;
    } else if (_dragModifiers == Qt::KeyboardModifiers() || _dragModifiers == Qt::AltModifier
        || _dragModifiers == (Qt::AltModifier | Qt::ControlModifier)) {
        _mouseIsDown = false;
        startItemDrag(p);
        _pointingItem = nullptr;
    }
}

void YX_baseView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF p = convertPoint(event->position());
    // Right clicks and started drags have cleared the flag already, so their release is ignored.
    if (!_mouseIsDown)
        return;
    _mouseIsDown = false;
    if (event->button() != Qt::LeftButton)
        return;
    if (forwardToFieldEditor(event)) {
        changeMouseCursor(p, event->modifiers());
        return;
    }
    ControllerOutlinerView* controller = _theDocument;
    ControllerDocument* document = controller ? controller->documentController() : nullptr;
    // The rectangle is finished with the release point, and Shift is passed on to the selection as
    // it is held now.
    if (_isSelectingByDragging) {
        _isSelectingByDragging = false;
        _selectingByDraggingCP = p;
        update();
        if (document)
            document->selectFieldsInRect(
                rectForSelectingByDragging(), event->modifiers() & Qt::ShiftModifier);
        changeMouseCursor(p, event->modifiers());
        return;
    }
    changeMouseCursor(p, event->modifiers());
    // A click on text was delivered at the press, so there is nothing left to do.
    if (!document || _clickDelivered)
        return;
    const Ref<Dictionary>& selectedColumns = document->selectedColumnIdentifiers();
    if (selectedColumns && selectedColumns->count() > 0)
        return;
    // While a field is edited, only a release over the field editor itself is the editor's; a
    // test against the pane's bounds would swallow every deferred click.
    ControllerOwner* owner = document->outlinerDocument();
    OutlineViewDocument* window = controller->nsDocument();
    if (owner && owner->textview() && owner->textview()->editingItem() && window
        && window->fieldEditorFrame().contains(p))
        return;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (!_pointingItem) {
        // With Shift or Ctrl held, a click on empty space leaves the selection and the object
        // cursor alone.
        if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier))
            return;
        // Empty space under a running edit keeps the edit, its cursor and its keyboard: hiding
        // the cursor alone left the row drawing its text under the editor's (doubled, it looked
        // bold), and the press had given this pane the keys typed next, which went nowhere.
        if (owner && owner->textview() && owner->textview()->editingItem()) {
            if (auto* editor = dynamic_cast<YX_textView*>(owner->textview());
                editor && editor->isVisible() && !editor->hasFocus())
                editor->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (document->selectedObjects() && document->selectedObjects()->count() > 0)
            document->deselectAllObjects();
        document->hideObjectCursor();
        if (window)
            window->enableKeyboardNavigationIfNeeded();
        update();
        return;
    }
    if (!_pointingColumn)
        return;
    // The deferred click uses the row, column and click count of the press, with the position and
    // modifiers of the release. A small slip of the hand therefore still reaches the cell that was
    // pressed.
    deliverClick(p, modifiers, _clickCount);
}

void YX_baseView::changeMouseCursor(QPointF p)
{
    // For callers that have no mouse event at hand to take the modifiers from.
    changeMouseCursor(p, QGuiApplication::keyboardModifiers());
}

// Works out the pointer shape for p and refreshes what depends on hovering: pop-up values, handles
// and status indicators. The crosshair remains if no row and column lie under the point or the
// column has no cell.
void YX_baseView::changeMouseCursor(QPointF p, Qt::KeyboardModifiers modifiers)
{
    ControllerOutlinerView* controller = _theDocument;
    OutlineViewColumns* columns = controller ? controller->columnManager() : nullptr;
    ControllerDocument* document = controller ? controller->documentController() : nullptr;
    ViewCursor candidate = ViewCursor::Crosshair;
    const QPointF previous = _onMousePoint;
    _onMousePoint = p;
    // What was highlighted at the last position is redrawn in all views before the new position is
    // looked at, so that its hover look goes away.
    if (_prevOnMouseRect.height() > 0 && document)
        document->displayInRectInAllViews(_prevOnMouseRect);
    _prevOnMouseRect = QRectF();
    _isMouseCursorOnHandle = false;
    bool wasOnHandle = false;
    Ref<Dictionary> column = controller ? controller->columnDictionaryAtX(float(p.x())) : Ref<Dictionary>();
    const double L = column ? column->doubleForKey(ColumnKeyLocation) : 0;
    const double W = column ? column->doubleForKey(ColumnKeyWidth) : 0;
    const QString type = column ? column->stringForKey(ColumnKeyCell) : QString();
    const QString identifier = column ? column->stringForKey(ColumnKeyIdentifier) : QString();
    const bool outlineColumn = type == QLatin1String("outline");
    QUR_column_cell* cell = column && columns ? columns->columnCellForIdentifier(identifier) : nullptr;
    auto hover = [&](const QRectF& rect) {
        // A pop-up value shows its hover look: redrawn now and again when the mouse leaves.
        if (document)
            document->displayInRectInAllViews(rect);
        _prevOnMouseRect = rect;
    };
    // The loop does not stop at the row under the pointer, because the former position may lie on
    // the handle of a row further down.
    for (ControllerItem* item : _onScreenItems) {
        OutlineViewItemCell* itemCell = OutlineViewItemCell::cellOf(item);
        const QRectF R = itemCell->itemFrame();
        // The handle zone runs from the column's left edge to the checkbox, over the full height
        // of the row.
        const QRectF handleZone(L, R.y(), itemCell->checkboxFrame().x(), R.height());
        if (outlineColumn && handleZone.contains(previous))
            wasOnHandle = true;
        if (!column || !QRectF(L, R.y(), W, R.height()).contains(p))
            continue;
        if (cell)
            candidate = cell->mouseCursorForItem(item, QPointF(p.x() - L, p.y() - R.y()), column, modifiers);
        if (outlineColumn) {
            if (handleZone.contains(p)) {
                _isMouseCursorOnHandle = true;
                // Only an item with a child has its zone redrawn when the pointer moves on.
                if (item->child())
                    _prevOnMouseRect = handleZone;
            }
            const QRectF text = itemCell->textFrame().translated(L, R.y());
            if (text.contains(p) && fieldTypeOf(item, FieldText) == QLatin1String("button"))
                hover(text);
            const QRectF comment = itemCell->commentFrame().translated(L, R.y());
            if (controller->documentAttributes()->integerForKey(QStringLiteral("comment.display_mode")) == 1
                && item->boolForKey(QStringLiteral("show"), FieldComment) && comment.contains(p)
                && fieldTypeOf(item, FieldComment) == QLatin1String("button"))
                hover(comment);
        } else if (type == QLatin1String("text")) {
            // A button shows its hover look in any text column, but a plain text field only in the
            // tag column.
            const QString fieldType = fieldTypeOf(item, identifier);
            if (fieldType == QLatin1String("button")
                || (fieldType == QLatin1String("text") && identifier == ColumnTag))
                hover(QRectF(L, R.y(), W, R.height()));
        }
    }
    // Runs when the pointer is on a handle or has just left one, which covers entering, staying
    // and leaving.
    if (wasOnHandle || _isMouseCursorOnHandle)
        updateHandlesAndStatusIndicators();
    if (candidate != _cursor)
        setViewCursor(candidate);
}

// Takes over the hover state as the state to draw, and marks for repainting just the handles and
// the strip of status indicators. Callers therefore have to set _isMouseCursorOnHandle first.
void YX_baseView::updateHandlesAndStatusIndicators()
{
    ControllerOutlinerView* controller = _theDocument;
    if (!controller)
        return;
    _shouldDrawHandlesAndStatusIndicators = _isMouseCursorOnHandle;
    const double O = controller->rectForIdentifier(ColumnOutline).x();
    const QRectF visible = visibleRect();
    double widest = 0;
    for (ControllerItem* item : _onScreenItems) {
        OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item);
        const QRectF R = cell->itemFrame();
        setNeedsDisplayInRect(
            QRectF(O + cell->handleFrame().x(), R.y(), cell->handleFrame().width(), R.height()));
        // The indicators are repainted as one strip as wide as the widest of them: widths of 0, 12
        // and 16 give a strip of 16 over the visible height. If all are 0, nothing is marked.
        widest = std::max(widest, cell->statusIndicatorFrame().width());
    }
    if (widest > 0)
        setNeedsDisplayInRect(QRectF(O, visible.y(), widest, visible.height()));
}

void YX_baseView::updateDrawHandlesAndStatusIndicators()
{
    if (_isMouseCursorOnHandle)
        showHandlesAndStatusIndicatorsIfNecessary();
    else
        hideHandlesAndStatusIndicatorsIfNecessary();
}

void YX_baseView::showHandlesAndStatusIndicatorsIfNecessary()
{
    if (_isMouseCursorOnHandle) {
        _shouldDrawHandlesAndStatusIndicators = true;
        updateHandlesAndStatusIndicators();
    } else {
        _shouldDrawHandlesAndStatusIndicators = false;
    }
}

void YX_baseView::hideHandlesAndStatusIndicatorsIfNecessary()
{
    // Handles that are not shown need no repaint.
    if (!_shouldDrawHandlesAndStatusIndicators)
        return;
    _shouldDrawHandlesAndStatusIndicators = false;
    // The hover flag has to be cleared before the call below, which copies it into the drawing
    // flag and would otherwise turn the handles on again.
    _isMouseCursorOnHandle = false;
    updateHandlesAndStatusIndicators();
}

void YX_baseView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Once the pointer is outside, no more moves arrive to notice that it left the handle, so the
    // handles are hidden here.
    hideHandlesAndStatusIndicatorsIfNecessary();
}

} // namespace ziv
