// The keyboard's way around an outline while no text is typed: the cursor up and down the
// displayed rows, through the fields of a row, to relatives, by pages and to either end; the
// selection extended by the keyboard; the column selection moved; the next editor pane; and the
// keyboard forms of a click, an Option-click and a context-menu click.
#include "controller/ControllerDocument.h"

#include "controller/ControllerInternal.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/UndoManager.h"
#include "toolbox/NotificationBus.h"

#include <algorithm>

namespace ziv {

namespace {

// A position whose entry is not a dictionary gives a null identifier. The index itself is not
// checked, so callers stay within the column count.
QString identifierAt(const Ref<Array>& columns, qsizetype index)
{
    Ref<Dictionary> column = columns->objectAtIndex(index).toDictionary();
    return column ? column->stringForKey(kIdentifier) : QString();
}
} // namespace

// --- Helpers ---

void ControllerDocument::finishNavigation()
{
    if (!_outliner_document)
        return;
    _outliner_document->enableKeyboardNavigationIfNeeded();
    _outliner_document->validatePanelButtons();
}

// Tells whether the keys should stop at the comment field of this row: comments must be displayed
// in the document and this item's comment must be shown. The answer differs from row to row, so it
// has to be asked of the row the cursor will land on.
bool ControllerDocument::commentStopAt(ControllerItem* item) const
{
    return item && documentAttributes()->integerForKey(kCommentDisplayMode) != 0
        && item->boolForKey(kShow, FieldComment);
}

// The column selection by keys goes through the column group's own selection, by the column's
// place in the header (its "location").
namespace {
// Only x matters for finding a column, so y is left at 0.
QPointF columnPoint(const Ref<Array>& columns, qsizetype index)
{
    Ref<Dictionary> column = columns->objectAtIndex(index).toDictionary();
    return QPointF(column ? column->doubleForKey(kLocation) : 0.0, 0.0);
}
} // namespace

// Positions outside the columns are ignored, which lets callers pass 0 or count - 1 unchecked:
// with no columns the latter is -1 and nothing happens.
void ControllerDocument::selectOnlyColumnAt(qsizetype index)
{
    const Ref<Array>& columns = columnManager().columns();
    if (index >= 0 && index < columns->count())
        setSelectedColumnAt(columnPoint(columns, index));
}

void ControllerDocument::rangeSelectColumnsTo(qsizetype index)
{
    const Ref<Array>& columns = columnManager().columns();
    if (index >= 0 && index < columns->count())
        rangeSelectedColumnAt(columnPoint(columns, index));
}

void ControllerDocument::deselectAllColumnsForNavigation()
{
    deselectAllColumns();
}

// --- Up and down ---

void ControllerDocument::moveUp()
{
    ControllerItem* item = itemAtCursor();
    DrawingView* view = _outliner_document ? _outliner_document->focusedBaseView() : nullptr;
    // Without a cursor the key scrolls by two lines, stopping at the top: from y 10 with a line of
    // 16, 10 - 32 is negative and becomes 0.
    if (!item) {
        if (!view)
            return;
        const QRectF visible = view->visibleRect();
        view->directScrollPoint(
            QPointF(visible.x(), std::max(0.0, visible.y() - 2.0 * view->verticalLineScroll())));
        return;
    }
    // The serial number serves as the item's index in _displayedItemsArray. Position 0 has no row
    // above, and a number outside the array belongs to no displayed row.
    const int position = item->visibleSerialNumber();
    if (position <= 0 || position >= int(_displayedItemsArray.size()))
        return;
    changeActiveTextTo(_displayedItemsArray[size_t(position - 1)]);
}

// Has three cases in order: a column selection turns into a cursor in the first on-screen row, no
// cursor scrolls the pane, and otherwise the cursor goes one row down.
void ControllerDocument::moveDown()
{
    DrawingView* view = _outliner_document ? _outliner_document->focusedBaseView() : nullptr;
    if (!_selectedColumnIdentifiers->isEmpty()) {
        if (!view || view->onScreenItems().empty())
            return;
        const Ref<Array>& columns = columnManager().columns();
        QString field;
        // Stops at the first match, so with several columns selected the leftmost one decides the
        // field.
        for (qsizetype i = 0; i < columns->count() && field.isNull(); ++i)
            if (_selectedColumnIdentifiers->containsKey(identifierAt(columns, i)))
                field = identifierAt(columns, i);
        // The outline column is not itself a field to put the cursor in; its text field stands for
        // it.
        if (field == ColumnOutline)
            field = FieldText;
        deselectAllColumnsForNavigation();
        // Asked again after the deselection, because front() on an empty list is undefined.
        if (!view->onScreenItems().empty())
            changeActiveTextTo(view->onScreenItems().front(), field);
        return;
    }
    ControllerItem* item = itemAtCursor();
    if (!item) {
        if (!view)
            return;
        const QRectF visible = view->visibleRect();
        // The furthest the pane can scroll. A frame of 1000 with 300 visible gives 700, so from
        // 690 a step of 32 ends at 700 and not 722. Content shorter than the pane gives 0.
        const qreal limit = std::max(0.0, view->frameHeight() - visible.height());
        view->directScrollPoint(
            QPointF(visible.x(), std::min(limit, visible.y() + 2.0 * view->verticalLineScroll())));
        return;
    }
    const int position = item->visibleSerialNumber();
    if (position < 0 || position + 1 >= int(_displayedItemsArray.size()))
        return;
    changeActiveTextTo(_displayedItemsArray[size_t(position + 1)]);
}

// --- Through the fields of a row ---

void ControllerDocument::moveForward()
{
    const Ref<Array>& columns = columnManager().columns();
    if (!_selectedColumnIdentifiers->isEmpty()) {
        // Starts one before the last column, which has no right neighbour. Going downward matters
        // because the loop does not stop at a match: the column just selected, i + 1, is already
        // behind it, whereas an upward walk would meet it again and run on to the end.
        for (qsizetype i = columns->count() - 2; i >= 0; --i)
            if (_selectedColumnIdentifiers->containsKey(identifierAt(columns, i)))
                selectOnlyColumnAt(i + 1);
        finishNavigation();
        return;
    }
    if (!_cursoredItemDict) {
        selectOnlyColumnAt(0);
        finishNavigation();
        return;
    }
    ControllerItem* item = itemAtCursor();
    if (!item) {
        finishNavigation();
        return;
    }
    Columns& manager = columnManager();
    QString next = manager.nextFieldTo(_cursoredField);
    // A comment that is not shown is stepped over, and the field after it is taken instead.
    if (next == FieldComment && !commentStopAt(item))
        next = manager.nextFieldTo(next);
    // Reaching the leftmost field means the row is used up. On the last row the cursor stays where
    // it is.
    if (!next.isNull() && manager.isLeftmostField(next)) {
        const int position = item->visibleSerialNumber();
        if (position < 0 || position + 1 >= int(_displayedItemsArray.size()))
            return;
        // The row changes without starting an edit, so holding the key runs down the rows.
        if (ControllerItem* edited = editingItem())
            setEditing(false, edited->pointerDictionary());
        setCursoredItemPointer(_displayedItemsArray[size_t(position + 1)]->pointerDictionary(), false);
        setCursoredField(next);
        setNeedsReloadFontConfigurerText();
        if (_outliner_document)
            _outliner_document->enableKeyboardNavigationIfNeeded();
        return;
    }
    // No further field: the edit is closed and the cursor stays on the row without a field, the
    // state in which doSingleClickActionViaShortcut works the check box.
    if (next.isNull()) {
        if (ControllerItem* edited = editingItem())
            setEditing(false, edited->pointerDictionary());
        setCursoredField(QString());
        setNeedsReloadFontConfigurerText();
        finishNavigation();
        return;
    }
    changeActiveTextTo(item, next);
    // The caret is set only if changeActiveTextTo really opened an edit; it goes to the start,
    // since the field was entered from the left.
    if (FieldEditor* editor = textview(); editor && editor->editingItem() && !_cursoredField.isNull())
        editor->setSelectedRange({0, 0});
    finishNavigation();
}

void ControllerDocument::moveBackward()
{
    const Ref<Array>& columns = columnManager().columns();
    if (!_selectedColumnIdentifiers->isEmpty()) {
        // The mirror of the loop in moveForward: it starts at 1 because column 0 has no left
        // neighbour, and walks upward so that the newly selected i - 1 is not met again.
        for (qsizetype i = 1; i < columns->count(); ++i)
            if (_selectedColumnIdentifiers->containsKey(identifierAt(columns, i)))
                selectOnlyColumnAt(i - 1);
        finishNavigation();
        return;
    }
    if (!_cursoredItemDict) {
        selectOnlyColumnAt(columns->count() - 1);
        finishNavigation();
        return;
    }
    ControllerItem* item = itemAtCursor();
    if (!item) {
        finishNavigation();
        return;
    }
    Columns& manager = columnManager();
    QString previous = manager.previousFieldTo(_cursoredField);
    ControllerItem* target = item;
    // Leaves the fields but keeps the row, closing an open edit before the field is cleared.
    const auto clearField = [this] {
        if (ControllerItem* edited = editingItem())
            setEditing(false, edited->pointerDictionary());
        setCursoredField(QString());
        setNeedsReloadFontConfigurerText();
    };
    // Going back from the leftmost field leads to the row above, so the comment test asks that row
    // and not the present one. On the first row nothing moves.
    if (!_cursoredField.isNull() && manager.isLeftmostField(_cursoredField)) {
        const int position = item->visibleSerialNumber();
        if (position <= 0 || previous.isNull()) {
            finishNavigation();
            return;
        }
        target = _displayedItemsArray[size_t(position - 1)];
        if (previous == FieldComment && !commentStopAt(target))
            previous = manager.previousFieldTo(previous);
    } else {
        if (previous.isNull()) {
            clearField();
            return;
        }
        if (previous == FieldComment && !commentStopAt(target))
            previous = manager.previousFieldTo(previous);
        // Tested a second time, because stepping over a hidden comment may have run out of fields.
        if (previous.isNull()) {
            clearField();
            return;
        }
    }
    changeActiveTextTo(target, previous);
    FieldEditor* editor = textview();
    if (editor && editor->editingItem() && !_cursoredField.isNull()) {
        ControllerItem* edited = editor->editingItem();
        qsizetype end = 0;
        // The caret goes to the end, since the field was entered from the right. In a folded item
        // that is the end of the first line, not of the whole text; the comment field is exempt
        // from this and uses its full length.
        if (_cursoredField != FieldComment && edited->boolForKey(kFold, FieldItem))
            end = editor->glyphCountOfFirstLine();
        else if (Ref<AttributedString> text = edited->attributedStringForIdentifier(_cursoredField))
            end = text->length();
        editor->setSelectedRange({end, 0});
    }
    finishNavigation();
}

// A null field asks the column manager for the first field. With no cursor the first column is
// selected instead.
void ControllerDocument::moveToFirstField()
{
    ControllerItem* item = itemAtCursor();
    if (!item) {
        selectOnlyColumnAt(0);
        return;
    }
    changeActiveTextTo(item, columnManager().nextFieldTo(QString()));
    if (FieldEditor* editor = textview(); editor && editor->editingItem() && !_cursoredField.isNull())
        editor->setSelectedRange({0, 0});
}

// Previous-of-null gives the last field. The caret goes to its start, unlike in moveBackward,
// which puts it at the end.
void ControllerDocument::moveToLastField()
{
    ControllerItem* item = itemAtCursor();
    if (!item) {
        selectOnlyColumnAt(columnManager().columns()->count() - 1);
        return;
    }
    changeActiveTextTo(item, columnManager().previousFieldTo(QString()));
    if (FieldEditor* editor = textview(); editor && editor->editingItem() && !_cursoredField.isNull())
        editor->setSelectedRange({0, 0});
}

// --- Extending the selection ---

void ControllerDocument::moveUpAndModifySelection()
{
    ControllerItem* item = itemAtCursor();
    if (!item)
        return;
    const int position = item->visibleSerialNumber();
    if (position <= 0 || position >= int(_displayedItemsArray.size()))
        return;
    // Done before the cursor moves, so that an empty selection first takes in the row being left
    // and the range grows from there.
    if (_selectedItems.empty())
        selectFieldAtCursor();
    ControllerItem* target = _displayedItemsArray[size_t(position - 1)];
    changeActiveTextTo(target);
    // The cursor has moved by now, so _cursoredField is the field it holds in the new row.
    rangeSelectTo(target, _cursoredField);
}

void ControllerDocument::moveDownAndModifySelection()
{
    ControllerItem* item = itemAtCursor();
    if (!item)
        return;
    const int position = item->visibleSerialNumber();
    if (position < 0 || position + 1 >= int(_displayedItemsArray.size()))
        return;
    // As in moveUpAndModifySelection, the row being left has to be selected before
    // changeActiveTextTo takes the cursor away from it.
    if (_selectedItems.empty())
        selectFieldAtCursor();
    ControllerItem* target = _displayedItemsArray[size_t(position + 1)];
    changeActiveTextTo(target);
    rangeSelectTo(target, _cursoredField);
}

// Works on columns only: it extends an existing column selection, or starts one through
// moveForward when there is no cursor. With a cursor in a row and no columns selected it does
// nothing.
void ControllerDocument::moveForwardAndModifySelection()
{
    const Ref<Array>& columns = columnManager().columns();
    if (!_selectedColumnIdentifiers->isEmpty()) {
        // Searching from the right finds the right edge of the selection: with columns 1 and 2 of
        // five selected, the match is 2 and the range goes to 3. It stops there, since one press
        // extends by one column.
        for (qsizetype i = columns->count() - 2; i >= 0; --i)
            if (_selectedColumnIdentifiers->containsKey(identifierAt(columns, i))) {
                rangeSelectColumnsTo(i + 1);
                break;
            }
        return;
    }
    if (!_cursoredItemDict)
        moveForward();
}

void ControllerDocument::moveBackwardAndModifySelection()
{
    const Ref<Array>& columns = columnManager().columns();
    if (!_selectedColumnIdentifiers->isEmpty()) {
        // Searching from the left finds the left edge: with columns 2 and 3 selected, the match is
        // 2 and the range goes to 1.
        for (qsizetype i = 1; i < columns->count(); ++i)
            if (_selectedColumnIdentifiers->containsKey(identifierAt(columns, i))) {
                rangeSelectColumnsTo(i - 1);
                break;
            }
        return;
    }
    // No columns and no cursor: moveBackward selects the last column, and the next press can
    // extend from it.
    if (!_cursoredItemDict)
        moveBackward();
}

// --- Relatives ---

void ControllerDocument::changeSelectionTo(int direction)
{
    ControllerItem* item = itemAtCursor();
    if (!item)
        return;
    OutlineItem* target = nullptr;
    QString undoName;
    switch (direction) {
    case 1:
        target = item->upperDisplayed();
        undoName = QStringLiteral("Move To Upper");
        break;
    case 2:
        target = item->bottomChildDisplayed();
        undoName = QStringLiteral("Move To Child");
        break;
    case 3:
        target = item->parentStoredDisplayed();
        undoName = QStringLiteral("Move To Parent");
        break;
    default:
        target = item->lowerDisplayed();
        undoName = QStringLiteral("Move To Lower");
        break;
    }
    // The cast is unchecked and relies on the displayed items being ControllerItems; a null target
    // stays null through it and is caught by the next test.
    auto* targetItem = static_cast<ControllerItem*>(target);
    if (!targetItem)
        return;
    OutlineLayout* layout = outlineLayout();
    DrawingView* view = _outliner_document ? _outliner_document->focusedBaseView() : nullptr;
    // Both rectangles are taken before the cursor moves, so the visibility test below compares
    // positions as they were before the step.
    const QRectF frame = layout ? layout->itemFrame(targetItem) : QRectF();
    const QRectF visible = view ? view->visibleRect() : QRectF();
    changeActiveTextTo(targetItem);
    if (FieldEditor* editor = textview(); editor && editor->editingItem()) {
        // Going to the bottom child puts the caret at the end of its text, going to the parent at
        // the start. Scrolling is held back here because the test below decides about it.
        if (direction == 2) {
            Ref<AttributedString> text = editor->textStorage();
            editor->setSelectedRangeWithoutScroll({text ? text->length() : 0, 0});
        } else if (direction == 3) {
            editor->setSelectedRangeWithoutScroll({0, 0});
        }
    }
    // Scrolls when the row's top is above the pane or less than 16 below it fits: with 0 to 600
    // visible, a row at 590 scrolls (606 is past 600) and one at 584 does not.
    if (view && (frame.y() < visible.y() || frame.y() + 16.0 > visible.y() + visible.height()))
        makeItemVisible(targetItem);
    setUndoActionName(undoName);
}

// --- Pages and ends ---

namespace {
// The row at the new top, walking from the cursor toward the start or the end: the first row that
// reaches the top, spanning it or lying past it. The rows lie in order down the pane, so none
// further on spans it, and a cursor already past it in the page's own direction stays where it is
// (walking on sent it to the outline's far end: a page down from a row low in the pane landed on
// the last of a million). A walk that reaches no such row ends on the first or last row.
ControllerItem* rowAtTop(
    const std::vector<ControllerItem*>& displayed, int from, bool upward, qreal top, OutlineLayout* layout)
{
    if (displayed.empty())
        return nullptr;
    const int last = upward ? 0 : int(displayed.size()) - 1;
    // The cursor's number may lie outside the displayed rows, so it is brought into range before
    // it is used as an index.
    int i = std::clamp(from, 0, int(displayed.size()) - 1);
    for (; i != last; i += upward ? -1 : 1) {
        const QRectF frame = layout->itemFrame(displayed[size_t(i)]);
        // With rows 20 high and a top of 560, an upward walk from row 40 stops at row 28, which
        // starts at 560; a downward walk from row 5 stops at row 27, whose lower edge is at 560.
        if (upward ? frame.y() <= top : frame.y() + frame.height() >= top)
            break;
    }
    return displayed[size_t(i)];
}
} // namespace

void ControllerDocument::scrollPageUp()
{
    scrollPageMovingCursor(true);
}

void ControllerDocument::scrollPageDown()
{
    scrollPageMovingCursor(false);
}

// Scrolls the pane by a page and then brings the cursor to the row at the new top. Without a
// cursor or a layout only the scrolling happens.
void ControllerDocument::scrollPageMovingCursor(bool up)
{
    DrawingView* view = _outliner_document ? _outliner_document->focusedBaseView() : nullptr;
    if (!view)
        return;
    const QRectF visible = view->visibleRect();
    // verticalPageScroll is the part of the old page that stays in view: with 600 visible and 40
    // kept, the step is 560.
    const qreal step = visible.height() - view->verticalPageScroll();
    const qreal limit = std::max(0.0, view->frameHeight() - visible.height());
    // Held within the frame at both ends. From 1000 in a frame of 3000 with 600 visible and a step
    // of 560, up gives 440 and down 1560; the furthest down is 2400.
    const qreal top = up ? std::max(0.0, visible.y() - step) : std::min(limit, visible.y() + step);
    view->directScrollPoint(QPointF(visible.x(), top));
    ControllerItem* item = itemAtCursor();
    OutlineLayout* layout = outlineLayout();
    if (!item || !layout)
        return;
    // The computed top is passed on instead of being read back from the view, so the row is chosen
    // for the position that was asked for.
    ControllerItem* target = rowAtTop(_displayedItemsArray, item->visibleSerialNumber(), up, top, layout);
    // A cursor already on the right row is left alone, and the page key then only scrolls.
    if (target && target != item)
        changeActiveTextTo(target);
}

void ControllerDocument::scrollToBeginningOfDocument()
{
    if (DrawingView* view = _outliner_document ? _outliner_document->focusedBaseView() : nullptr)
        view->smoothScrollPointIfNoRepeat(QPointF(view->visibleRect().x(), 0.0));
    if (!_displayedItemsArray.empty())
        changeActiveTextTo(_displayedItemsArray.front());
}

void ControllerDocument::scrollToEndOfDocument()
{
    // Aims at the last point inside the frame, one short of its height.
    if (DrawingView* view = _outliner_document ? _outliner_document->focusedBaseView() : nullptr)
        view->smoothScrollPointIfNoRepeat(QPointF(view->visibleRect().x(), view->frameHeight() - 1.0));
    changeActiveTextTo(_displayedItemsArray.empty() ? nullptr : _displayedItemsArray.back());
}

// --- Columns and panes ---

void ControllerDocument::selectColumn()
{
    // With the header hidden no column is selected; the key answers with a beep.
    if (!_isColumnHeaderShown) {
        if (_outliner_document)
            _outliner_document->beep();
        return;
    }
    const Ref<Array>& columns = columnManager().columns();
    // The first column is the fallback, used when no field has the cursor or when no column
    // matches that field.
    qsizetype index = 0;
    if (itemAtCursor() && !_cursoredField.isNull()) {
        // Fields and columns are not one to one, so the field is first translated to the
        // identifier of the column that holds it.
        const QString identifier = Columns::columnIdentifierForField(_cursoredField);
        for (qsizetype i = 0; i < columns->count(); ++i)
            if (identifierAt(columns, i) == identifier)
                index = i;
    }
    selectOnlyColumnAt(index);
}

// Moves the focus to the next pane, going round from the last to the first, and brings the cursor
// or selection to a row in view there.
void ControllerDocument::moveToNextEditor()
{
    if (!_outliner_document)
        return;
    const std::vector<DrawingView*> views = _outliner_document->drawingBaseViews();
    if (views.size() < 2)
        return;
    auto focused = std::find(views.begin(), views.end(), _outliner_document->focusedBaseView());
    // The test for end() has to come first, since adding one to it is not allowed. A focused view
    // missing from the list leads to the first pane, as the last one does.
    DrawingView* next
        = (focused == views.end() || focused + 1 == views.end()) ? views.front() : *(focused + 1);
    const QRectF visible = next->visibleRect();
    OutlineLayout* layout = outlineLayout();
    ControllerItem* found = nullptr;
    if (layout)
        for (ControllerItem* item : _displayedItemsArray)
            if (visible.contains(layout->itemFrame(item))) {
                found = item;
                break;
            }
    _outliner_document->setFocusedBaseView(next);
    // The focus has already moved; with no such row the cursor and the selection simply stay.
    if (!found)
        return;
    if (editingItem()) {
        // While editing, the edit carries on in the found row, but a locked row is only selected.
        if (found->boolForKey(KeyLock, FieldItem))
            setSelectedItem(found);
        else
            changeActiveTextTo(found);
    } else {
        // Outside an edit the selection follows only if there was one; an empty selection stays
        // empty.
        if (!_selectedItems.empty())
            setSelectedItem(found);
        finishNavigation();
    }
}

// --- Clicks by the keyboard ---

void ControllerDocument::doSingleClickActionViaShortcut()
{
    ControllerItem* item = itemAtCursor();
    DrawingView* view = _outliner_document ? _outliner_document->focusedBaseView() : nullptr;
    if (!item) {
        if (view && !view->onScreenItems().empty()) {
            changeActiveTextTo(view->onScreenItems().front());
            if (_outliner_document)
                _outliner_document->enableKeyboardNavigationIfNeeded();
        }
        return;
    }
    if (_cursoredField.isNull()) {
        if (!item->hasCheckbox())
            return;
        // The check mark of every selected item goes with the cursored one, in one step.
        if (checkState() == 1)
            setChecked(false, QStringLiteral("Uncheck"));
        else
            setChecked(true, QStringLiteral("Check"));
        return;
    }
    OutlineLayout* layout = outlineLayout();
    if (!layout || !_outliner_document)
        return;
    Ref<Dictionary> column = columnManager().columnsDictionaryForField(_cursoredField);
    if (!column)
        return;
    const QRectF columnRect = layout->rectForIdentifier(column->stringForKey(kIdentifier));
    QPointF pointInCell(1.0, 1.0);
    // A bool field is clicked near its corner. Other types are clicked at a point worked out from
    // the tab size: a width of 216, a tab of 16 and a space before of 4 give x = 200 / 2 + 1 = 101
    // and y = 4 + 8 = 12.
    if (ModelHooks::fieldType(item, _cursoredField) != QStringLiteral("bool")) {
        const float tab = layout->tabSize(item);
        pointInCell = QPointF(
            (column->doubleForKey(kWidth) - tab) * 0.5 + 1.0, layout->spaceBefore(item) + tab * 0.5);
    }
    const QRectF frame = layout->itemFrame(item);
    _outliner_document->clickField(
        item, _cursoredField, pointInCell, column, QPointF(columnRect.x() + 32.0, frame.y() + 32.0));
}

void ControllerDocument::doOptionClickActionViaShortcut()
{
    ControllerItem* item = itemAtCursor();
    OutlineLayout* layout = outlineLayout();
    if (!item || _cursoredField.isNull() || !layout || !_outliner_document)
        return;
    const QString type = ModelHooks::fieldType(item, _cursoredField);
    // Only duration and date fields take this click; in other fields the key does nothing.
    if (type != QStringLiteral("duration") && type != QStringLiteral("date"))
        return;
    _outliner_document->makeFontConfigurerFirstResponder();
    const QRectF columnRect = layout->rectForIdentifier(Columns::columnIdentifierForField(_cursoredField));
    const QRectF frame = layout->itemFrame(item);
    // One point in from the column's left edge and the row's top, so that the click falls inside
    // the cell.
    _outliner_document->optionClickInFocusedView(QPointF(columnRect.x() + 1.0, frame.y() + 1.0));
}

void ControllerDocument::doRightClickActionViaShortcut()
{
    if (!_outliner_document)
        return;
    ControllerItem* item = itemAtCursor();
    OutlineLayout* layout = outlineLayout();
    if (item && layout) {
        const QRectF columnRect
            = layout->rectForIdentifier(Columns::columnIdentifierForField(_cursoredField));
        const QRectF frame = layout->itemFrame(item);
        // A cursor without a field opens the menu of the row's tab, one with a field the item
        // menu. Both open 32 points in from the column's left edge and the row's top.
        _outliner_document->popUpContextMenu(
            _cursoredField.isNull() ? ContextMenuKind::Tab : ContextMenuKind::Item,
            QPointF(columnRect.x() + 32.0, frame.y() + 32.0));
        return;
    }
    DrawingView* view = _outliner_document->focusedBaseView();
    const QRectF visible = view ? view->visibleRect() : QRectF();
    // Half the visible height from the visible top, so that the menu opens inside the pane in a
    // scrolled document too.
    _outliner_document->popUpContextMenu(
        ContextMenuKind::Window, QPointF(visible.x() + 32.0, visible.y() + visible.height() * 0.5));
}

} // namespace ziv
