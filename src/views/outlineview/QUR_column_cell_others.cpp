// The cells of the columns beside the outline column: text values, check boxes and line numbers.
#include "views/outlineview/ColumnCells.h"

#include "controller/ControllerDocument.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "toolbox/Drawing.h"
#include "views/outline/FieldValues.h"
#include "views/outline/OutlineCellHost.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/OutlineViewColumns.h"
#include "views/outlineview/OutlineViewDocument.h"
#include "views/text/TextDrawingManager.h"
#include "views/text/TextGeometryManager.h"
#include "views/ViewsShared.h"

#include <QPainter>

namespace ziv {

// Sizes, paints and answers the mouse for text values, check boxes and line numbers, taking the
// item and the column dictionary afresh on every call. The column's identifier picks the field;
// the item's own cell supplies text layout, spacing and frames, while cursor and selection changes
// go through the document controller. A press is sorted by place first: the top left 4 by 4 corner
// offers connections, and the rest edits, checks or selects. Because cell objects are shared
// between items, the line number cell's remembered column width is the one value kept here between
// calls. Cursor shapes are worked out separately from presses, so a change to the press rules
// needs its match there.
ViewCursor viewCursorForCellCursor(CellCursor cursor);

namespace {
const QString KeyColorLabel = QStringLiteral("color-label");
const QString KeyBorder = QStringLiteral("border");

// A missing column yields a null string instead of a crash, so callers can pass the result
// straight on as a field name.
QString fieldOf(const Ref<Dictionary>& column)
{
    return column ? column->stringForKey(ColumnKeyIdentifier) : QString();
}

// A value that holds no Color gives an invalid QColor, which fillLabelOrBackground tests with
// isValid() to paint nothing.
QColor colorOf(const Value& value)
{
    if (Ref<Color> color = value.as<Color>())
        return color->toQColor();
    return {};
}

// A colour label over the cell, else the field's background colour.
void fillLabelOrBackground(ControllerOutlinerView* view, QPainter& painter, ControllerItem* item,
    const QString& field, const QRectF& rect, bool popupRuns)
{
    // Zero means no label, and the number indexes the host's array directly. With five entries,
    // label 3 takes entry 3, while label 5 is out of range and falls through to the background
    // colour.
    const int label = item->objectForKey(KeyColorLabel, field).toInt();
    if (label > 0 && view && view->cellHost()) {
        Ref<Array> labels = view->cellHost()->labelArray();
        if (labels && label < labels->count())
            if (Ref<Dictionary> entry = labels->objectAtIndex(label).toDictionary()) {
                painter.fillRect(rect, colorOf(entry->objectForKey(QStringLiteral("color"))));
                return;
            }
    }
    // Reached when there is no label or its entry can't be found, so a stale label number still
    // leaves the field's own background visible.
    QColor color = colorOf(item->objectForKey(KeyBackgroundColor, field));
    // For a button field the colour may sit in the text's attributes instead of in the field. It
    // replaces the field's colour only when a single run covers the whole string: with 6
    // characters, a run of 4 leaves the field's colour in place.
    if (popupRuns && fieldTypeOf(item, field) == QLatin1String("button"))
        if (Ref<AttributedString> value = item->objectForKey(KeyValue, field).as<AttributedString>();
            value && value->length() > 0) {
            Range run;
            // The search is limited to the whole string and asks for the longest run, so
            // neighbouring runs of equal colour count as one even if other attributes differ
            // between them.
            const Value first = value->attributeAtIndexLongestEffectiveRange(
                BackgroundColorAttributeName, 0, &run, {0, value->length()});
            if (first && run.location == 0 && run.length >= value->length())
                color = colorOf(first);
        }
    if (color.isValid())
        painter.fillRect(rect, color);
}

// An item without a border dictionary for the field gets no lines. The last argument tells the
// drawing helper whether the view is scaled; without a view it is false.
void strokeBorder(ControllerOutlinerView* view, QPainter& painter, ControllerItem* item, const QString& field,
    const QRectF& rect)
{
    if (Ref<Dictionary> border = item->objectForKey(KeyBorder, field).toDictionary())
        drawLinesAroundRect(painter, rect, border, view && view->scalingFactor() != 1.0);
}

// Makes the field active first, then extends or changes the selection as the modifiers ask. Shift
// is tested before Ctrl, so with both held the range selection runs. Without either, only the
// active text changes here. The view must not be null.
void moveCursorAndSelect(
    ControllerOutlinerView* view, ControllerItem* item, const QString& field, Qt::KeyboardModifiers m)
{
    ControllerDocument* controller = view->documentController();
    controller->changeActiveTextTo(item, field);
    if (m & Qt::ShiftModifier)
        controller->rangeSelectTo(item, field);
    else if (m & Qt::ControlModifier)
        controller->selectFieldOneByOne(field, item);
}

// Moves the cursor to the pressed field before the menu opens, so that the menu finds the item it
// was opened on. Item and field are set only where they differ, which avoids needless cursor
// changes when the press is already on the cursor.
void itemMenu(ControllerOutlinerView* view, ControllerItem* item, const QString& field, QPointF point)
{
    ControllerDocument* controller = view->documentController();
    if (controller->itemAtCursor() != item)
        controller->setCursoredItemPointer(item->pointerDictionary(), false);
    if (controller->cursoredField() != field)
        controller->setCursoredField(field);
    if (OutlineViewDocument* window = view->nsDocument()) {
        window->enableKeyboardNavigationIfNeeded();
        window->popUpMenu(OutlineMenu::Item, point);
    }
}

// The cursor for cells that have no text of their own to point at. The first two tests compare for
// equality, so the caller must pass modifiers through masked(); Shift with Alt matches neither and
// ends as Rev.
ViewCursor commonCursor(
    ControllerOutlinerView* view, ControllerItem* item, const QString& field, Qt::KeyboardModifiers m)
{
    if (m == Qt::ShiftModifier)
        return ViewCursor::Crosshair;
    if (m == (Qt::ShiftModifier | Qt::ControlModifier))
        return ViewCursor::Link;
    // Ctrl works on one field at a time, so the shape depends on whether this very field is
    // selected, not on the item as a whole.
    if (m & Qt::ControlModifier)
        return view->documentController()->isFieldSelected(field, item) ? ViewCursor::Deselect
                                                                        : ViewCursor::Select;
    return ViewCursor::Rev;
}

// Drops flags such as Qt::KeypadModifier. Left in, they would make the equality tests fail, and
// Shift plus a keypad flag would no longer give the crosshair.
Qt::KeyboardModifiers masked(Qt::KeyboardModifiers m)
{
    return m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}
} // namespace

// --- text

QSizeF QUR_column_cell_text::sizeOfCellWithItem(ControllerItem* item, float columnWidth,
    const Ref<Dictionary>& columnDict, std::vector<QRectF>* rowSegments, bool)
{
    OutlineViewItemCell* cell = cellOf(item);
    if (!cell)
        return {};
    // The rectangles are collected apart because they must be shifted before they are handed on.
    // The caller's array may already hold entries, and those have to stay where they are.
    std::vector<QRectF> segments;
    const QSizeF size
        = cell->sizeOfField(fieldOf(columnDict), columnWidth, rowSegments ? &segments : nullptr);
    // The field's rectangles start below the item's leading space; adding it turns them into row
    // coordinates. With a space of 6, a line at y 0 is reported at y 6.
    if (rowSegments)
        for (const QRectF& r : segments)
            rowSegments->push_back(r.translated(0, cell->spaceBefore()));
    return size;
}

// The true at the end lets a button field's text colour fill the whole cell, which the line number
// cell does not ask for.
void QUR_column_cell_text::drawCellBgWithItem(
    QPainter& painter, ControllerItem* item, const QRectF& rect, const Ref<Dictionary>& columnDict, bool)
{
    fillLabelOrBackground(_theDocument, painter, item, fieldOf(columnDict), rect, true);
}

void QUR_column_cell_text::drawCellWithItem(QPainter& painter, ControllerItem* item, const QRectF& rect,
    const Ref<Dictionary>& columnDict, bool inPrinting)
{
    OutlineViewItemCell* cell = cellOf(item);
    if (!cell)
        return;
    const QString field = fieldOf(columnDict);
    // The text moves down by the leading space, as the segments do in sizeOfCellWithItem. The
    // border below takes the unshifted rectangle, so it runs around the whole cell and is drawn
    // over the text.
    cell->drawField(painter, field, rect.translated(0, cell->spaceBefore()), inPrinting);
    strokeBorder(_theDocument, painter, item, field, rect);
}

QRectF QUR_column_cell_text::cellRectForIdentifier(const QString& field, ControllerItem* item)
{
    OutlineViewItemCell* cell = cellOf(item);
    const FieldMeasurement* measured = cell ? cell->measurementForField(field) : nullptr;
    // A negative width marks a field not measured yet; it gets the same empty rectangle as a field
    // the cell doesn't know.
    if (!measured || measured->measuredWidth < 0)
        return {};
    return QRectF(0, cell->spaceBefore(), measured->measuredWidth, measured->measuredHeight);
}

// Returns true only when a menu was shown, which lets a caller do something else with the press
// otherwise. The point must be in pane coordinates. The check for an empty connection list comes
// first and spares building the pointer when the document has none.
bool popUpConnectionsOfField(ControllerDocument* controller, ControllerItem* item, const QString& field, QPointF point)
{
    if (!controller || !item || controller->connectionDescriptionArray()->isEmpty())
        return false;
    Ref<Dictionary> pointer = item->pointerDictionaryWithFilename();
    // The item's pointer alone does not name a field; the field is added before the lookup so that
    // the search is for this field of the item.
    pointer->setObject(field, PointerField);
    const Ref<Array> ends = controller->destinationsToConnectionForObject(pointer);
    if (ends->isEmpty())
        return false;
    controller->popupMenuForConnections(ends, point);
    return true;
}

namespace {
// The press point of a cell in pane coordinates.
QPointF panePoint(ControllerItem* item, QPointF p, const Ref<Dictionary>& columnDict)
{
    // Adds the column's left edge and the row's top to the cell-local point. For a column at x 200
    // and a row at y 340, a press at (2, 3) becomes (202, 343). Without an item cell, y stays as
    // it was.
    OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item);
    return p + QPointF(columnDict->doubleForKey(ColumnKeyLocation), cell ? cell->itemFrame().y() : 0);
}
} // namespace

// Tries the corner, then selection by modifiers, then a column that can't be edited, and only then
// hands the press to the item's cell for editing. The order matters: a corner press with Shift
// held still goes to connections.
void QUR_column_cell_text::clickItem(
    ControllerItem* item, QPointF p, const Ref<Dictionary>& columnDict, const CellEvent& event)
{
    OutlineViewItemCell* cell = cellOf(item);
    if (!cell || !_theDocument)
        return;
    ControllerDocument* controller = _theDocument->documentController();
    OutlineViewDocument* window = _theDocument->nsDocument();
    const QString field = fieldOf(columnDict);
    const Qt::KeyboardModifiers m = event.modifiers;
    if (QRectF(0, 0, 4, 4).contains(p)) {
        // The connection corner: without connections nothing else happens.
        popUpConnectionsOfField(controller, item, field, panePoint(item, p, columnDict));
    } else if (m & (Qt::ShiftModifier | Qt::ControlModifier)) {
        controller->setCursoredField(field);
        controller->setCursoredItemPointer(item->pointerDictionary(), false);
        if (m & Qt::ShiftModifier)
            controller->rangeSelectTo(item, field);
        else
            controller->selectFieldOneByOne(field, item);
    } else if (!columnDict->boolForKey(ColumnKeyEditable)) {
        // A column that is not editable takes the cursor but never reaches clickField, so no
        // editing starts from it.
        controller->setCursoredItemPointer(item->pointerDictionary(), false);
        controller->setCursoredField(field);
        // The serial number stands for something to select, so a plain press selects it, after
        // clearing the rest so that it is selected alone.
        if (field == ColumnSerialNumber) {
            controller->deselectAllObjects();
            controller->selectFieldOneByOne(field, item);
        }
    } else {
        // Presses on tags, bool fields and buttons leave an existing selection as it is; other
        // editable fields clear it before editing starts. Alt also keeps it.
        const QString type = fieldTypeOf(item, field);
        const bool keepsSelection
            = field == ColumnTag || type == QLatin1String("bool") || type == QLatin1String("button");
        if (!(m & Qt::AltModifier) && !keepsSelection && controller->selectedObjects()
            && controller->selectedObjects()->count() > 0)
            controller->deselectAllObjects();
        cell->clickField(field, p, columnDict, m);
    }
    if (window)
        window->enableKeyboardNavigationIfNeeded();
}

// A locked item ignores double presses altogether. With Shift or Ctrl held nothing is edited, but
// keyboard navigation is still enabled at the end.
void QUR_column_cell_text::doubleClick(
    ControllerItem* item, QPointF p, const Ref<Dictionary>& columnDict, const CellEvent& event)
{
    if (!_theDocument || item->boolForKey(KeyLock, FieldItem))
        return;
    ControllerDocument* controller = _theDocument->documentController();
    OutlineViewDocument* window = _theDocument->nsDocument();
    const QString field = fieldOf(columnDict);
    if (!(event.modifiers & (Qt::ShiftModifier | Qt::ControlModifier))) {
        // For a column that can't be edited the double press only places the cursor, then leaves
        // before the item's cell is asked.
        if (!columnDict->boolForKey(ColumnKeyEditable)) {
            controller->setCursoredField(field);
            controller->setCursoredItemPointer(item->pointerDictionary(), false);
            return;
        }
        if (OutlineViewItemCell* cell = cellOf(item))
            cell->doubleClickField(field, p, columnDict, event.modifiers);
    }
    if (window)
        window->enableKeyboardNavigationIfNeeded();
}

void QUR_column_cell_text::rightClick(
    ControllerItem* item, QPointF p, const Ref<Dictionary>& columnDict, const CellEvent&)
{
    if (!_theDocument || item->boolForKey(KeyLock, FieldItem))
        return;
    itemMenu(_theDocument, item, fieldOf(columnDict), p);
}

ViewCursor QUR_column_cell_text::mouseCursorForItem(
    ControllerItem* item, QPointF p, const Ref<Dictionary>& columnDict, Qt::KeyboardModifiers modifiers)
{
    OutlineViewItemCell* cell = cellOf(item);
    if (!cell || !_theDocument)
        return ViewCursor::Arrow;
    // Masked because the next two tests compare for equality.
    const Qt::KeyboardModifiers m = masked(modifiers);
    const QString field = fieldOf(columnDict);
    if (m == Qt::ShiftModifier)
        return ViewCursor::Crosshair;
    if (m == (Qt::ShiftModifier | Qt::ControlModifier))
        return ViewCursor::Link;
    // The item's cell decides only inside the band between leading and trailing space, in an
    // editable column. With a height of 30 and spaces of 4 and 6, that is y 4 to 24, both ends
    // included.
    const double height = cell->itemFrame().height();
    if (columnDict->boolForKey(ColumnKeyEditable) && p.y() >= cell->spaceBefore()
        && p.y() <= height - cell->spaceAfter())
        return viewCursorForCellCursor(cell->mouseCursorForField(field, p, m));
    // From here on the pointer is outside the text band or over a column that can't be edited, so
    // the shape follows the state of the whole item instead of the field.
    ControllerDocument* controller = _theDocument->documentController();
    const bool selected = controller->isItemSelected(item);
    if (m & Qt::ControlModifier)
        return selected ? ViewCursor::Deselect : ViewCursor::Select;
    if (item->child())
        return item->boolForKey(QStringLiteral("expand"), FieldItem) ? ViewCursor::Collapse
                                                                     : ViewCursor::Expand;
    if (controller->selectedItems().size() > 1)
        return ViewCursor::Select;
    return selected ? ViewCursor::Deselect : ViewCursor::Select;
}

// --- checkbox

int QUR_column_cell_checkbox::checkboxState(ControllerItem* item)
{
    // Gives 1 for checked, -1 for mixed and 0 for unchecked. The item's own mark wins over the
    // counts. Otherwise 2 checked out of 5 gives -1, while 0 of 5 or 5 of 5 gives 0, since the
    // item itself is not marked.
    if (item->boolForKey(KeyCheck, FieldItem))
        return 1;
    const int boxes = item->statisticsObjectForKey(QStringLiteral("checkbox count"), FieldItem).toInt();
    const int checked = item->statisticsObjectForKey(QStringLiteral("check count"), FieldItem).toInt();
    return boxes > 0 && checked > 0 && boxes != checked ? -1 : 0;
}

// The box is a square with the tab size as its side, centred in the column and placed below the
// leading space. With a width of 60 and a tab of 20 it starts at x 20. Without an item cell the
// square is empty, at the middle of the column.
QRectF QUR_column_cell_checkbox::boxRect(ControllerItem* item, float columnWidth)
{
    OutlineViewItemCell* cell = cellOf(item);
    const double t = cell ? cell->tabSize() : 0;
    return QRectF((columnWidth - t) * 0.5, cell ? cell->spaceBefore() : 0, t, t);
}

QSizeF QUR_column_cell_checkbox::sizeOfCellWithItem(
    ControllerItem* item, float columnWidth, const Ref<Dictionary>&, std::vector<QRectF>*, bool)
{
    OutlineViewItemCell* cell = cellOf(item);
    // The height is the box alone; the leading space is not part of it, though boxRect shifts the
    // box down by that amount.
    return QSizeF(columnWidth, cell ? cell->tabSize() : 0);
}

void QUR_column_cell_checkbox::drawCellWithItem(
    QPainter& painter, ControllerItem* item, const QRectF& rect, const Ref<Dictionary>&, bool inPrinting)
{
    OutlineViewItemCell* cell = cellOf(item);
    if (!cell || inPrinting)
        return;
    // The same centring as in boxRect, but in pane coordinates. Change both together, or presses
    // will no longer land on the box that is drawn.
    const double t = cell->tabSize();
    drawCheckbox(
        painter, rect.x() + (rect.width() - t) * 0.5, rect.y() + cell->spaceBefore(), t, checkboxState(item));
}

QRectF QUR_column_cell_checkbox::cellRectForIdentifier(const QString&, ControllerItem* item)
{
    OutlineViewItemCell* cell = cellOf(item);
    const double t = cell ? cell->tabSize() : 0;
    return QRectF(0, 0, t, t);
}

// Without a window, or in a locked document, the press does nothing at all: no check, no menu, no
// cursor move. That early test also lets the rest use the window and the view freely.
void QUR_column_cell_checkbox::clickItem(
    ControllerItem* item, QPointF p, const Ref<Dictionary>& columnDict, const CellEvent& event)
{
    OutlineViewDocument* window = _theDocument ? _theDocument->nsDocument() : nullptr;
    if (!window || window->isDocumentLocked())
        return;
    const QString field = fieldOf(columnDict);
    // Tested before the box because the box's margin of 4 can reach into the corner in a narrow
    // column; the corner then wins.
    if (QRectF(0, 0, 4, 4).contains(p)) {
        popUpConnectionsOfField(_theDocument->documentController(), item, field, panePoint(item, p, columnDict));
    } else if (boxRect(item, columnDict->floatForKey(ColumnKeyWidth)).adjusted(-4, -4, 4, 4).contains(p)) {
        // Read before the change, since both the new state and the action's name depend on the old
        // one. The margin makes a box from x 20 to 40 accept presses from 16 to 44.
        const bool checked = item->boolForKey(KeyCheck, FieldItem);
        window->setChecked(!checked, {item});
        window->setActionName(checked ? QStringLiteral("Uncheck") : QStringLiteral("Check"));
        _theDocument->updateDrawingArea();
    } else {
        moveCursorAndSelect(_theDocument, item, field, event.modifiers);
    }
    window->enableKeyboardNavigationIfNeeded();
}

// Clears the cursor's field with a null name and leaves the check mark alone; only clickItem
// changes it.
void QUR_column_cell_checkbox::doubleClick(ControllerItem*, QPointF, const Ref<Dictionary>&, const CellEvent&)
{
    if (!_theDocument)
        return;
    _theDocument->documentController()->setCursoredField(QString());
    if (OutlineViewDocument* window = _theDocument->nsDocument())
        window->enableKeyboardNavigationIfNeeded();
}

// The menu depends on the column being editable here, not on the item's lock as in the other two
// cells.
void QUR_column_cell_checkbox::rightClick(
    ControllerItem* item, QPointF p, const Ref<Dictionary>& columnDict, const CellEvent&)
{
    if (_theDocument && columnDict->boolForKey(ColumnKeyEditable))
        itemMenu(_theDocument, item, fieldOf(columnDict), p);
}

ViewCursor QUR_column_cell_checkbox::mouseCursorForItem(
    ControllerItem* item, QPointF p, const Ref<Dictionary>& columnDict, Qt::KeyboardModifiers modifiers)
{
    if (!_theDocument)
        return ViewCursor::Arrow;
    const Qt::KeyboardModifiers m = masked(modifiers);
    // Shift and Shift with Ctrl keep their selection cursors even over the box. Other modifiers
    // show the hand, over the exact box without the margin that clickItem allows.
    if (m != Qt::ShiftModifier && m != (Qt::ShiftModifier | Qt::ControlModifier)
        && boxRect(item, columnDict->floatForKey(ColumnKeyWidth)).contains(p))
        return ViewCursor::PointingHand;
    return commonCursor(_theDocument, item, fieldOf(columnDict), m);
}

// --- line numbers

QSizeF QUR_column_cell_line::sizeOfCellWithItem(
    ControllerItem*, float columnWidth, const Ref<Dictionary>&, std::vector<QRectF>*, bool)
{
    // Kept for cellRectForIdentifier, which is given no column width. The returned height of 0
    // means that line numbers ask for no height of their own.
    _column_width = columnWidth;
    return QSizeF(columnWidth, 0);
}

void QUR_column_cell_line::drawCellBgWithItem(
    QPainter& painter, ControllerItem* item, const QRectF& rect, const Ref<Dictionary>& columnDict, bool)
{
    fillLabelOrBackground(_theDocument, painter, item, fieldOf(columnDict), rect, false);
}

// Draws one number beside each line fragment of the item's outline text. The digits can have
// another font size than the text, so they are aligned by baseline and not by the top of the line.
void QUR_column_cell_line::drawCellWithItem(QPainter& painter, ControllerItem* item, const QRectF& rect,
    const Ref<Dictionary>& columnDict, bool inPrinting)
{
    OutlineViewItemCell* cell = cellOf(item);
    if (!cell)
        return;
    const QString field = fieldOf(columnDict);
    Ref<Dictionary> attributes = item->textAttributesForField(field);
    // One "0" is measured with the number's attributes and serves for all lines, so the text is
    // not measured again for each number.
    Ref<AttributedString> zero = AttributedString::create(QStringLiteral("0"), attributes);
    auto& geometry = TextGeometryManagerCluster::sharedTextGeometryManagerCluster();
    const double h0 = geometry.boundingRectForString(zero.get(), rect.size(), {0, 1}, false).height();
    const double b0 = geometry.baselineOffsetForString(zero.get(), rect.size(), 0, false);
    // The fragments are placed relative to the text frame, so its offset in the row is added to
    // the row's top.
    const double textTop = rect.y() + cell->textFrame().y();
    const LineFragments& lines = cell->lineFragmentsArray();
    for (size_t i = 0; i < lines.size(); ++i) {
        const QRectF r = lines[i].rect;
        const double b = lines[i].baseline;
        // On paper no numbers appear, but the loop's end is still reached and the border is drawn.
        if (inPrinting)
            continue;
        // The item's start value counts the lines before it: with a start of 10, its first line
        // shows 11 and its second 12.
        Ref<AttributedString> number
            = AttributedString::create(QString::number(cell->startLineNumber() + int(i) + 1), attributes);
        TextDrawingManager::sharedInstance().drawText(painter, number.get(), QSizeF(rect.width(), 100000),
            QPointF(rect.x(), textTop + r.y() + (r.height() - b) - (h0 - b0)), true, false);
    }
    strokeBorder(_theDocument, painter, item, field, QRectF(rect.x(), textTop, rect.width(), rect.height()));
}

QRectF QUR_column_cell_line::cellRectForIdentifier(const QString&, ControllerItem*)
{
    // Uses the width from the latest sizeOfCellWithItem call, whichever item that was for, so
    // measuring has to come first.
    return QRectF(0, 0, _column_width, 0);
}

// The corner offers connections and the rest moves the cursor or selects. A corner press without
// connections does nothing more than enable keyboard navigation.
void QUR_column_cell_line::clickItem(
    ControllerItem* item, QPointF p, const Ref<Dictionary>& columnDict, const CellEvent& event)
{
    if (!_theDocument)
        return;
    if (!QRectF(0, 0, 4, 4).contains(p))
        moveCursorAndSelect(_theDocument, item, fieldOf(columnDict), event.modifiers);
    else
        popUpConnectionsOfField(
            _theDocument->documentController(), item, fieldOf(columnDict), panePoint(item, p, columnDict));
    if (OutlineViewDocument* window = _theDocument->nsDocument())
        window->enableKeyboardNavigationIfNeeded();
}

// Clears the cursor's field, as in the checkbox cell, so a double press on a number starts no
// editing.
void QUR_column_cell_line::doubleClick(ControllerItem*, QPointF, const Ref<Dictionary>&, const CellEvent&)
{
    if (!_theDocument)
        return;
    _theDocument->documentController()->setCursoredField(QString());
    if (OutlineViewDocument* window = _theDocument->nsDocument())
        window->enableKeyboardNavigationIfNeeded();
}

// A locked item gets no menu, the same rule as for text cells.
void QUR_column_cell_line::rightClick(
    ControllerItem* item, QPointF p, const Ref<Dictionary>& columnDict, const CellEvent&)
{
    if (_theDocument && !item->boolForKey(KeyLock, FieldItem))
        itemMenu(_theDocument, item, fieldOf(columnDict), p);
}

ViewCursor QUR_column_cell_line::mouseCursorForItem(
    ControllerItem* item, QPointF, const Ref<Dictionary>& columnDict, Qt::KeyboardModifiers modifiers)
{
    return _theDocument ? commonCursor(_theDocument, item, fieldOf(columnDict), masked(modifiers))
                        : ViewCursor::Arrow;
}

} // namespace ziv
