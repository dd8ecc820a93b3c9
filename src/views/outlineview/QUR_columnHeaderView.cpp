/*
 * Runs the mouse as a small state machine: a press picks moving, resizing or no drag from the zone
 * under the pointer, moves update the drag state and repaint, and the release hands the result to
 * the document window or falls back to a click. Widget points are first turned into unzoomed,
 * scrolled header coordinates, which hit testing, drag state and painting share. One line editor
 * is reused for titles, with the column being edited remembered beside it; text must be saved
 * before that column is forgotten, since saving without one does nothing.
 */
#include "views/outlineview/QUR_columnHeaderView.h"

#include "controller/ControllerDocument.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/OutlineViewColumns.h"
#include "views/outlineview/OutlineViewDocument.h"
#include "views/outlineview/QUR_columnView.h"
#include "views/text/TextDrawingManager.h"
#include "views/ViewsShared.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QSplitter>
#include <QTimer>

namespace ziv {

namespace {
} // namespace

QUR_columnHeaderView::QUR_columnHeaderView(QWidget* parent)
    : QWidget(parent)
    , TEXT_text(new QLineEdit(this))
{
    // The editor stays hidden until editColumnTitleAt places it over a title.
    TEXT_text->hide();
    TEXT_text->setFrame(false);
    TEXT_text->installEventFilter(this);
    // Emitted on Return and when the editor loses the keyboard. Saving comes first because
    // saveValue needs the column that is cleared below; the repaint then draws the title that was
    // left out during editing.
    QObject::connect(TEXT_text, &QLineEdit::editingFinished, this, [this] {
        saveValue();
        TEXT_text->hide();
        _editingColumnDict = {};
        update();
    });
    // Without tracking, Qt sends move events only while a button is down, and the cursor would not
    // follow the zones on hover.
    setMouseTracking(true);
    setToolTip(QStringLiteral("Click to select column. Double-click to edit title for column. Contol+Click "
                              "to show menu for clumn."));
}

void QUR_columnHeaderView::setDocument(ControllerOutlinerView* document, OutlineViewColumns* columns)
{
    _theDocument = document;
    _columnManager = columns;
}

void QUR_columnHeaderView::setScrollX(double x)
{
    if (_scrollX == x)
        return;
    _scrollX = x;
    update();
}

double QUR_columnHeaderView::scale() const
{
    return _theDocument ? _theDocument->scalingFactor() : 1.0;
}

QPointF QUR_columnHeaderView::convertPoint(QPointF widgetPoint) const
{
    // Undoes the zoom before adding the scroll offset, which is kept in unzoomed units. At scale 2
    // with a scroll of 100, widget x 50 becomes 125 and y 20 becomes 10.
    const double s = scale();
    return QPointF(widgetPoint.x() / s + _scrollX, widgetPoint.y() / s);
}

QUR_columnHeaderView::Zone QUR_columnHeaderView::zoneAtX(double x, Ref<Dictionary>* column) const
{
    Ref<Dictionary> found
        = _columnManager ? _columnManager->columnDictionaryAtX(float(x)) : Ref<Dictionary>();
    // Written even when nothing was found, so a caller can test the column instead of the zone.
    if (column)
        *column = found;
    if (!found)
        return Zone::None;
    const double location = found->doubleForKey(ColumnKeyLocation);
    const double width = found->doubleForKey(ColumnKeyWidth);
    // For a column at 100 with width 80, x below 104 is the left edge and x from 176 on is the
    // right edge. In a column narrower than two edge zones the left edge wins, being tested first.
    if (x < location + EdgeZone)
        return Zone::LeftEdge;
    if (x >= location + width - EdgeZone)
        return Zone::RightEdge;
    return Zone::Middle;
}

ViewCursor QUR_columnHeaderView::changeMouseCursorAt(QPointF point)
{
    ViewCursor cursor = ViewCursor::Arrow;
    const Zone zone = zoneAtX(point.x());
    // A single column can be neither reordered nor resized, so the arrow stays; mousePressEvent
    // refuses to start a drag on the same condition.
    if (zone != Zone::None && _columnManager && _columnManager->numberOfColumns() > 1)
        cursor = zone == Zone::Middle ? ViewCursor::ClosedHand : ViewCursor::ResizeLeftRight;
    setCursor(cursor == ViewCursor::ClosedHand      ? Qt::ClosedHandCursor
            : cursor == ViewCursor::ResizeLeftRight ? Qt::SizeHorCursor
                                                    : Qt::ArrowCursor);
    return cursor;
}

void QUR_columnHeaderView::click(QPointF point, Qt::KeyboardModifiers modifiers, int clickCount)
{
    OutlineViewDocument* window = _theDocument ? _theDocument->nsDocument() : nullptr;
    if (!window)
        return;
    // Meta is the Mac's control key, Ctrl its command key.
    const bool control = modifiers & Qt::MetaModifier;
    const bool command = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    // Control alone opens the menu. Otherwise a plain click replaces the selection, command adds
    // to it and shift extends it as a range; shift and command together do nothing.
    if (clickCount == 1) {
        if (control && !command) {
            window->showContextualMenuForColumnAt(point);
            return;
        }
        if (!shift && !command)
            window->setSelectedColumnAt(point);
        else if (command && !shift)
            window->addSelectedColumnAt(point);
        else if (shift && !command)
            window->rangeSelectedColumnAt(point);
    }
}

void QUR_columnHeaderView::mousePressEvent(QMouseEvent* event)
{
    const QPointF p = convertPoint(event->position());
    // Everything a previous gesture may have left is reset before the button or the zone is looked
    // at.
    _pressed = true;
    _moved = false;
    _pressPoint = p;
    _pressModifiers = event->modifiers();
    _draggingMode = NoDrag;
    _moveDestColumnDict = {};
    if (event->button() == Qt::RightButton) {
        // Cleared so that the release of this button returns at once and does not also count as a
        // click.
        _pressed = false;
        if (OutlineViewDocument* window = _theDocument ? _theDocument->nsDocument() : nullptr)
            window->showContextualMenuForColumnAt(p);
        return;
    }
    Ref<Dictionary> column;
    const Zone zone = zoneAtX(p.x(), &column);
    // The press stays recorded with no drag mode, so its release is treated as a click.
    if (!column || !_columnManager || _columnManager->numberOfColumns() <= 1)
        return;
    // Emptied so that paintEvent does not take widths left from an earlier resize; while it is
    // empty the regular columns are drawn.
    _columnManager->serializedColumnsArrayForResizing()->removeAllObjects();
    if (zone == Zone::LeftEdge || zone == Zone::RightEdge) {
        // A boundary can be caught from either side: the left edge of the second column and the
        // right edge of the first give the same pair.
        Ref<Dictionary> left
            = zone == Zone::LeftEdge ? _columnManager->leftColumnDictionaryOf(column) : column;
        Ref<Dictionary> right
            = zone == Zone::LeftEdge ? column : _columnManager->rightColumnDictionaryOf(column);
        if (!left || !right) {
            // An outer edge has no neighbour to trade width with: the press is a click.
            _pressed = false;
            // With the press already marked as over, the release will not click a second time, so
            // the keyboard step that normally follows a release is done here.
            click(p, event->modifiers(), 1);
            if (_theDocument && _theDocument->nsDocument())
                _theDocument->nsDocument()->enableKeyboardNavigationIfNeeded();
            return;
        }
        _leftResizedColumn = left;
        _rightResizedColumn = right;
        // The origin stays fixed for the whole drag, while the marker follows the pointer within
        // the allowed limits.
        _resizeOrigin = p;
        _resizeMarkerLoc = p;
        _draggingMode = Resizing;
        setCursor(Qt::SizeHorCursor);
        return;
    }
    // The serial number column cannot be dragged to another place, and a press on its middle ends
    // as a click. Its edges were handled above, so it can still be resized.
    if (column->stringForKey(ColumnKeyIdentifier) == ColumnSerialNumber)
        return;
    _draggedColumnDict = column;
    const double location = column->doubleForKey(ColumnKeyLocation);
    // Keeps the grabbed spot under the pointer. Pressing at 130 in a column at 100 gives an offset
    // of 30, so moving to 200 puts the image's left side at 170.
    _offsetForDragging = QPointF(p.x() - location, p.y());
    _rectOfDraggedImage
        = QRectF(location, 0, column->doubleForKey(ColumnKeyWidth), _columnManager->headerHeight());
    _draggingMode = Moving;
    setCursor(Qt::ClosedHandCursor);
}

void QUR_columnHeaderView::contextMenuEvent(QContextMenuEvent* event)
{
    // The right press has shown the column's menu already. Passed on, the event reached the
    // window at a point mapped through this strip, which an entry may have moved out of sight
    // (the last added column hidden), and the window opened its toolbar menu there.
    if (event->reason() == QContextMenuEvent::Mouse)
        event->accept();
    else
        event->ignore();
}

void QUR_columnHeaderView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = convertPoint(event->position());
    if (!_pressed || _draggingMode == NoDrag) {
        // The hover cursor changes only with no press in progress; a press that started no drag
        // just waits for its release.
        if (!_pressed)
            changeMouseCursorAt(p);
        return;
    }
    if (_draggingMode == Moving) {
        _rectOfDraggedImage.moveTopLeft(QPointF(p.x() - _offsetForDragging.x(), 0));
        Ref<Dictionary> destination = _columnManager->columnDictionaryAtX(float(p.x()));
        // Empty when the pointer is over no column, and then no arrow is drawn.
        _moveDestColumnDict = destination;
        if (destination) {
            const double location = destination->doubleForKey(ColumnKeyLocation);
            // The column's midpoint decides the side. Over a column at 100 with width 80, x 139
            // means before it and x 140 means after it.
            _moveToBackOfColumn = p.x() >= location + destination->doubleForKey(ColumnKeyWidth) * 0.5;
            // Nothing may be dropped in front of the serial number column; dropping behind it is
            // allowed.
            if (!_moveToBackOfColumn && destination->stringForKey(ColumnKeyIdentifier) == ColumnSerialNumber)
                _moveDestColumnDict = {};
        }
    } else {
        // The proposed x passes through the column manager's limit for this pair, so the marker
        // may stop while the pointer goes on. Only y is taken unchanged.
        _resizeMarkerLoc = QPointF(_columnManager->limitResizingOriginX(float(p.x()),
                                       float(_resizeOrigin.x()), _leftResizedColumn, _rightResizedColumn),
            p.y());
    }
    // There is no distance threshold: a single move event during a drag is enough to keep the
    // release from being a click.
    _moved = true;
    update();
    if (_theDocument)
        _theDocument->updateDrawingArea();
}

void QUR_columnHeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    // Presses already dealt with, such as a right press, an outer edge or the second press of a
    // double-click, end here.
    if (!_pressed)
        return;
    _pressed = false;
    const QPointF p = convertPoint(event->position());
    OutlineViewDocument* window = _theDocument ? _theDocument->nsDocument() : nullptr;
    bool asClick = false;
    if (_draggingMode == Moving) {
        if (!_moved) {
            asClick = true;
        } else if (window) {
            Ref<Dictionary> destination = _moveDestColumnDict;
            // Without a destination this stays at -1, which matches no edge of a column lying at 0
            // or beyond, so the window is still called, with an empty destination.
            double target = -1;
            if (destination)
                target = destination->doubleForKey(ColumnKeyLocation)
                    + (_moveToBackOfColumn ? destination->doubleForKey(ColumnKeyWidth) : 0);
            const double location = _draggedColumnDict->doubleForKey(ColumnKeyLocation);
            const double right = location + _draggedColumnDict->doubleForKey(ColumnKeyWidth);
            // A target on either edge of the dragged column is where it already stands. For a
            // column from 100 to 180, dropping before its right neighbour gives 180 and is
            // ignored.
            if (location != target && right != target)
                window->moveColumnWithDict(_draggedColumnDict, destination, _moveToBackOfColumn);
        }
    } else if (_draggingMode == Resizing) {
        // An edge pressed and released without moving selects like any other click. A real resize
        // is committed before the array for resizing is emptied below.
        if (!_moved)
            asClick = true;
        else if (window)
            window->resizeColumns();
    } else {
        asClick = true;
    }
    // A left click counts where it was pressed, another button where it was released. Modifiers
    // held at either moment are combined.
    if (asClick)
        click(event->button() == Qt::LeftButton ? _pressPoint : p, _pressModifiers | event->modifiers(), 1);
    // The drag mode goes back before the repaint, so the dimming, the dragged image and the arrow
    // disappear.
    _draggingMode = NoDrag;
    _moveDestColumnDict = {};
    if (_columnManager)
        _columnManager->serializedColumnsArrayForResizing()->removeAllObjects();
    setCursor(Qt::ArrowCursor);
    update();
    // Done for clicks only; a finished move or resize leaves the controller's previous editing
    // item and field alone.
    if (asClick && _theDocument && _theDocument->documentController())
        _theDocument->documentController()->clearPreviousEditingItemAndField();
    if (window)
        window->enableKeyboardNavigationIfNeeded();
}

void QUR_columnHeaderView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first click of the pair has already selected the column. Clearing the flag makes the
    // second release do nothing.
    _pressed = false;
    if (event->button() == Qt::LeftButton)
        editColumnTitleAt(convertPoint(event->position()).x(), false);
}

void QUR_columnHeaderView::editColumnTitleAt(double x, bool selectAll)
{
    // An editor that already has the keyboard is left as it is. During the delay before it gets
    // focus, another call may still move it to a different column.
    if (!_columnManager || (TEXT_text->isVisible() && TEXT_text->hasFocus()))
        return;
    Ref<Dictionary> column = _columnManager->columnDictionaryAtX(float(x));
    if (!column || !column->boolForKey(ColumnKeyEditable))
        return;
    // The typed text belongs to the column edited until now, so it is stored before the column and
    // the text are replaced.
    if (_editingColumnDict && TEXT_text->isVisible())
        saveValue();
    _editingColumnDict = column;
    Ref<AttributedString> title = column->objectForKey(ColumnKeyTitle).as<AttributedString>();
    // A title may be stored as an attributed string or as a plain one; the editor shows just the
    // characters.
    TEXT_text->setText(title ? title->string() : column->stringForKey(ColumnKeyTitle));
    OutlineViewDocument* window = _theDocument ? _theDocument->nsDocument() : nullptr;
    if (window)
        window->deselectAllColumns();
    const double s = scale();
    const double location = column->doubleForKey(ColumnKeyLocation);
    // The reverse of convertPoint, with a margin of one unit above and below. At scale 2 and
    // scroll 100, a column at 125 with width 80 gets an editor at x 50, 160 wide; a header 18 high
    // gives top 2 and height 32. Rounding goes outward to whole pixels.
    TEXT_text->setGeometry(QRectF((location - _scrollX) * s, 1 * s, column->doubleForKey(ColumnKeyWidth) * s,
        (_columnManager->headerHeight() - 2) * s)
                               .toAlignedRect());
    TEXT_text->show();
    const double delay
        = (window ? window->preference(QStringLiteral("global.GuiDelayTime")).toDouble() : 0) + 0.1;
    // The editor is the timer's context object, so the call is dropped if the editor is destroyed
    // first. A preference of 0.5 gives 600 ms; without a window the wait is 100 ms.
    QTimer::singleShot(int(delay * 1000), TEXT_text, [this, selectAll] {
        TEXT_text->setFocus();
        if (selectAll)
            TEXT_text->selectAll();
    });
    setCursor(Qt::IBeamCursor);
}

void QUR_columnHeaderView::endEditColumnTitle()
{
    // Does nothing when no title is being edited. Otherwise the text is stored while the column is
    // still known, and the strip takes the keyboard back.
    if (TEXT_text->isVisible()) {
        saveValue();
        TEXT_text->hide();
        _editingColumnDict = {};
        setFocus();
    }
}

void QUR_columnHeaderView::cancelEditColumnTitle()
{
    // Forgotten first: the editor losing the keyboard as it hides would store its text.
    _editingColumnDict = {};
    TEXT_text->hide();
    setFocus();
    update();
}

bool QUR_columnHeaderView::eventFilter(QObject* watched, QEvent* event)
{
    // The line editor lets Escape through, and the typed title stayed, to be stored at the next
    // change of focus.
    if (watched == TEXT_text && TEXT_text->isVisible()
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Escape is the editor's while it edits, whatever shortcut the window gives it.
        event->accept();
        // Accepting the shortcut override makes Qt deliver Escape as an ordinary key press, so
        // cancelling waits for that second event.
        if (event->type() == QEvent::KeyPress)
            cancelEditColumnTitle();
        // Stops the event from reaching the line editor as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void QUR_columnHeaderView::saveValue()
{
    OutlineViewDocument* window = _theDocument ? _theDocument->nsDocument() : nullptr;
    // After a cancel the column is empty, which is what keeps the discarded text from being
    // stored.
    if (!window || !_editingColumnDict)
        return;
    Ref<AttributedString> old = _editingColumnDict->objectForKey(ColumnKeyTitle).as<AttributedString>();
    // A title left as it was is no change: it would take the next undo from the user's last edit.
    if ((old ? old->string() : _editingColumnDict->stringForKey(ColumnKeyTitle)) == TEXT_text->text())
        return;
    // The change is made on a copy, leaving the column's current title intact until the window
    // sets the new one. A plain title becomes an attributed string with no attributes.
    Ref<AttributedString> title
        = old ? old->mutableCopy() : AttributedString::create(QString(), Dictionary::create());
    title->replaceCharactersInRange({0, title->length()}, TEXT_text->text());
    window->setColumnTitleTo(_editingColumnDict, Value(title));
}

void QUR_columnHeaderView::paintEvent(QPaintEvent*)
{
    if (!_columnManager || !_columnManager->isHeaderShown() || !_theDocument)
        return;
    QPainter painter(this);
    const double s = scale();
    // Zoom first, then shift, so that drawing below uses header coordinates. At scale 2 and scroll
    // 100, x 125 lands on pixel 50; in the opposite order it would land on 150.
    painter.scale(s, s);
    painter.translate(-_scrollX, 0);
    const double H = _columnManager->headerHeight();
    const Ref<Dictionary>& attributes = _theDocument->documentAttributes();
    // The colour falls back from the header's own setting to the document background and then to
    // white.
    QColor background
        = colorOfValue(attributes->objectForKey(QStringLiteral("document.column_header_background_color")));
    if (!background.isValid())
        background = colorOfValue(attributes->objectForKey(QStringLiteral("document.background_color")));
    if (!background.isValid())
        background = Qt::white;
    const bool grid
        = attributes->boolForKey(QStringLiteral("document.is_vertical_grid_on_column_header_shown"));
    QColor gridColor = colorOfValue(
        attributes->objectForKey(QStringLiteral("document.vertical_grid_on_column_header_color")));
    if (!gridColor.isValid())
        gridColor = Qt::lightGray;
    QPen gridPen(gridColor);
    // A cosmetic pen keeps its width on screen whatever the zoom.
    gridPen.setCosmetic(true);
    // While a boundary is dragged, the provisional columns are drawn once there are some, so
    // titles and widths follow the pointer before anything is committed.
    Ref<Array> columns
        = _draggingMode == Resizing && _columnManager->serializedColumnsArrayForResizing()->count() > 0
        ? _columnManager->serializedColumnsArrayForResizing()
        : _columnManager->columns();
    // Used for plain titles only; attributed ones bring their own attributes.
    const Ref<Dictionary> titleAttributes
        = Dictionary::create({{FontAttributeName, Value(Font::userFontOfSize(Font::smallSystemFontSize()))}});
    auto titleOf = [&](const Ref<Dictionary>& column) {
        Ref<AttributedString> title = column->objectForKey(ColumnKeyTitle).as<AttributedString>();
        return title ? title
                     : AttributedString::create(column->stringForKey(ColumnKeyTitle), titleAttributes);
    };
    const Ref<Dictionary>& selected = _theDocument->documentController()
        ? _theDocument->documentController()->selectedColumnIdentifiers()
        : Ref<Dictionary>();
    double lastRight = 0;
    for (qsizetype i = 0; i < columns->count(); ++i) {
        Ref<Dictionary> column = columns->objectAtIndex(i).toDictionary();
        const double x = column->doubleForKey(ColumnKeyLocation);
        const double w = column->doubleForKey(ColumnKeyWidth);
        lastRight = x + w;
        painter.setRenderHint(QPainter::Antialiasing, false);
        QColor own = colorOfValue(column->objectForKey(QStringLiteral("header background color")));
        painter.fillRect(QRectF(x, 0, w, H), own.isValid() ? own : background);
        // Two translucent greys, lighter above and darker below, give the strip its relief while a
        // quarter of the base colour shows through.
        painter.fillRect(QRectF(x, 0, w, H / 2), QColor::fromRgbF(0.83f, 0.83f, 0.83f, 0.75f));
        painter.fillRect(QRectF(x, H / 2, w, H / 2), QColor::fromRgbF(0.73f, 0.73f, 0.73f, 0.75f));
        if (grid) {
            painter.setPen(gridPen);
            painter.drawLine(QPointF(x, 0), QPointF(x, H));
        }
        // The title under the editor is left out. Columns are compared by identifier, so the match
        // does not depend on both being the same dictionary object.
        if (!_editingColumnDict
            || _editingColumnDict->stringForKey(ColumnKeyIdentifier)
                != column->stringForKey(ColumnKeyIdentifier))
            TextDrawingManager::sharedInstance().drawText(
                painter, titleOf(column).get(), QSizeF(w, H), QPointF(x, 1), false, false);
        // Painted after the title, so the selection tint covers the text too.
        if (selected && selected->containsKey(column->stringForKey(ColumnKeyIdentifier))) {
            QColor mark = QGuiApplication::palette().color(QPalette::Highlight).darker(200);
            mark.setAlphaF(0.3f);
            painter.fillRect(QRectF(x, 0, w, H), mark);
        }
    }
    // Dims the whole row of columns during a move, so the lighter dragged image stands out on top.
    if (_draggingMode == Moving)
        painter.fillRect(QRectF(0, 0, lastRight, H), QColor::fromRgbF(0.33f, 0.33f, 0.33f, 0.5f));
    if (grid) {
        painter.setPen(gridPen);
        // The loop draws a line at each column's left side only; this one closes the right side of
        // the last column.
        painter.drawLine(QPointF(lastRight - 0.01, 0), QPointF(lastRight - 0.01, H));
    }
    if (_draggingMode == Moving && _draggedColumnDict) {
        painter.fillRect(_rectOfDraggedImage, QColor::fromRgbF(1, 1, 1, 0.75f));
        TextDrawingManager::sharedInstance().drawText(painter, titleOf(_draggedColumnDict).get(),
            QSizeF(_rectOfDraggedImage.width(), H), _rectOfDraggedImage.topLeft() + QPointF(0, 1), false,
            false);
    }
    if (auto* holder = dynamic_cast<QUR_columnView*>(parentWidget()); holder && !holder->isTopmostPane()) {
        QPen pen(Qt::lightGray);
        pen.setWidthF(0.5);
        // Separates this pane from the one above. The painter is shifted by the scroll offset, so
        // the line has to start there to begin at the strip's left end.
        painter.setPen(pen);
        painter.drawLine(QPointF(_scrollX, 0.1), QPointF(_scrollX + 100000, 0.1));
    }
    if (_draggingMode == Moving && _moveDestColumnDict) {
        const double location = _moveDestColumnDict->doubleForKey(ColumnKeyLocation);
        const double tipX
            = _moveToBackOfColumn ? location + _moveDestColumnDict->doubleForKey(ColumnKeyWidth) : location;
        // The tip touches the boundary where the column would land and the shaft lies inside the
        // destination. Behind a column at 100 with width 80, the tip is at 180, the head's base at
        // 172 and the tail at 164, pointing right; in front of it the shape is mirrored at 100.
        const double dir = _moveToBackOfColumn ? 1 : -1;
        const double mid = H / 2;
        QPainterPath arrow;
        arrow.moveTo(tipX, mid);
        arrow.lineTo(tipX - dir * 8, mid - 9);
        arrow.lineTo(tipX - dir * 8, mid - 3);
        arrow.lineTo(tipX - dir * 16, mid - 3);
        arrow.lineTo(tipX - dir * 16, mid + 3);
        arrow.lineTo(tipX - dir * 8, mid + 3);
        arrow.lineTo(tipX - dir * 8, mid + 9);
        arrow.closeSubpath();
        // Smoothing is wanted for the slanted sides; the fills and grid lines were drawn without
        // it.
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPen pen(Qt::lightGray);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::black);
        painter.drawPath(arrow);
    }
}

} // namespace ziv
