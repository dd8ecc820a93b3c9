// The outline column's cell: measuring and drawing go to the item's outline cell; a press is
// decided by the part of the row it lands on.
#include "views/outlineview/ColumnCells.h"
#include "views/outlineview/OutlineViewColumns.h"
#include "views/ViewsShared.h"

#include "controller/ControllerDocument.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/OutlineViewDocument.h"

namespace ziv {

namespace {

// Handles the outline column: measuring and drawing are passed to the item's own cell, and mouse
// input is decided by the frames that cell lays out. A press is matched against text and comment,
// then checkbox, indicators, label and handle; what none of them takes selects the row. Changes to
// items such as expanding, checking or locking go through the document window, while cursor,
// selection and the text being edited belong to the controller. The frames are only as current as
// the last layout, so measuring must come before hit-testing. The cursor shapes follow the same
// frames and have to be changed along with the press rules.
ViewCursor viewCursorOf(CellCursor cursor)
{
    switch (cursor) {
    case CellCursor::IBeam:
        return ViewCursor::IBeam;
    case CellCursor::Link:
        return ViewCursor::Link;
    case CellCursor::Popup:
        return ViewCursor::Popup;
    case CellCursor::PointingHand:
        return ViewCursor::PointingHand;
    case CellCursor::Rev:
        return ViewCursor::Rev;
    case CellCursor::Select:
        return ViewCursor::Select;
    case CellCursor::Deselect:
        return ViewCursor::Deselect;
    // Any shape without a case above is shown as the arrow, so a new CellCursor value needs its
    // own case to become visible.
    default:
        return ViewCursor::Arrow;
    }
}

// Left and top edges count, right and bottom do not, unlike QRectF::contains. A frame from x 10 to
// 15 holds 10 but not 15, so two frames that touch never both claim a point. An empty frame holds
// nothing, which is how absent parts drop out of the tests.
bool containsPoint(const QRectF& rect, QPointF p)
{
    return rect.width() > 0 && rect.height() > 0 && p.x() >= rect.left() && p.x() < rect.right()
        && p.y() >= rect.top() && p.y() < rect.bottom();
}
} // namespace

// Makes the mapping reachable for the text cell in the other source, as viewCursorOf is local to
// this one.
ViewCursor viewCursorForCellCursor(CellCursor cursor)
{
    return viewCursorOf(cursor);
}

// Needs the controller as well as the cell, because the layout is told the first displayed item
// and the root. With nothing displayed, a null pointer takes the place of the first item, as
// front() on an empty vector is undefined.
QSizeF QUR_column_cell_outline::sizeOfCellWithItem(ControllerItem* item, float columnWidth,
    const Ref<Dictionary>&, std::vector<QRectF>* rowSegments, bool inPrinting)
{
    OutlineViewItemCell* cell = cellOf(item);
    if (!cell || !_theDocument)
        return {};
    ControllerDocument* controller = _theDocument->documentController();
    const std::vector<ControllerItem*>& displayed = controller->displayedItemsArray();
    return cell->layoutOutlineCellWithWidth(columnWidth, rowSegments, inPrinting,
        displayed.empty() ? nullptr : displayed.front(), controller->rootItem());
}

void QUR_column_cell_outline::drawCellBgWithItem(
    QPainter& painter, ControllerItem* item, const QRectF& rect, const Ref<Dictionary>&, bool inPrinting)
{
    // Only the corner of the rectangle is passed on; its width and height play no part in what the
    // cell draws.
    if (OutlineViewItemCell* cell = cellOf(item))
        cell->drawOutlineCellBgAt(painter, rect.topLeft(), inPrinting);
}

void QUR_column_cell_outline::drawCellWithItem(
    QPainter& painter, ControllerItem* item, const QRectF& rect, const Ref<Dictionary>&, bool inPrinting)
{
    if (OutlineViewItemCell* cell = cellOf(item))
        cell->drawOutlineCellAt(painter, rect.topLeft(), inPrinting);
}

QRectF QUR_column_cell_outline::cellRectForIdentifier(const QString& field, ControllerItem* item)
{
    OutlineViewItemCell* cell = cellOf(item);
    // A null field stands for the whole item in this class and has no frame of its own, so it
    // gives an empty rectangle, as unknown names do.
    if (!cell || field.isNull())
        return {};
    if (field == FieldText)
        return cell->textFrame();
    if (field == FieldComment)
        return cell->commentFrame();
    return {};
}

// Text is tested first, then comment; a point in neither but left of the handle belongs to the
// outline column. The null result for the rest matters: rowSelection and modifierSelection take it
// as the whole item.
QString QUR_column_cell_outline::fieldAtPoint(ControllerItem* item, QPointF p)
{
    OutlineViewItemCell* cell = cellOf(item);
    if (!cell)
        return {};
    if (containsPoint(cell->textFrame(), p))
        return FieldText;
    if (containsPoint(cell->commentFrame(), p))
        return FieldComment;
    if (p.x() < cell->handleFrame().x())
        return ColumnOutline;
    return {};
}

// Selects one field, or the whole item when the field is null, and drops any other selection. If
// the same item is already the single selection of the same kind, the selection is left standing,
// so that selectFieldOneByOne meets it as selected rather than starting from nothing.
void QUR_column_cell_outline::rowSelection(ControllerItem* item, const QString& field)
{
    ControllerDocument* controller = _theDocument->documentController();
    const Ref<Array>& fields = controller->selectedFields();
    bool keep = false;
    if (fields && fields->count() == 1) {
        const bool wholeItem = !controller->selectedItemFields().empty();
        // Whole-item and field selections are told apart: pressing the handle while only the
        // item's text is selected clears the text selection first.
        const bool sameKind = field.isNull() ? wholeItem : !wholeItem;
        keep
            = sameKind && !controller->selectedItems().empty() && controller->selectedItems().front() == item;
    }
    if (!keep)
        controller->deselectAllObjects();
    controller->setCursoredField(field);
    controller->setCursoredItemPointer(item->pointerDictionary(), false);
    controller->selectFieldOneByOne(field, item);
    // Forgets the earlier editing place, so that a later reactivatePreviousEditingText does not
    // return to it after a row was selected.
    controller->clearPreviousEditingItemAndField();
}

// Call it with Shift or Ctrl held. Unlike rowSelection it clears nothing, since it adds to what is
// selected. Ctrl is tested first, so with both keys held the field is handled singly; anything
// else is taken as a range.
void QUR_column_cell_outline::modifierSelection(
    ControllerItem* item, const QString& field, Qt::KeyboardModifiers modifiers)
{
    ControllerDocument* controller = _theDocument->documentController();
    controller->setCursoredField(field);
    controller->setCursoredItemPointer(item->pointerDictionary(), false);
    if (modifiers & Qt::ControlModifier)
        controller->selectFieldOneByOne(field, item);
    else
        controller->rangeSelectTo(item, field);
    controller->clearPreviousEditingItemAndField();
}

// Expands or collapses the item, with its whole family when Alt is held. The preference adds the
// descendants on collapse only; expanding them too still takes Alt.
void QUR_column_cell_outline::toggleExpansion(ControllerItem* item, Qt::KeyboardModifiers modifiers)
{
    ControllerDocument* controller = _theDocument->documentController();
    OutlineViewDocument* window = _theDocument->nsDocument();
    const bool expanded = item->boolForKey(KeyExpand, FieldItem);
    bool family = modifiers & Qt::AltModifier;
    if (window && window->preference(QStringLiteral("global.collapse_descendants_with_parent")).toBool()
        && expanded)
        family = true;
    std::vector<ControllerItem*> items;
    if (family) {
        std::vector<OutlineItem*> collected;
        // The collected entries are cast without a check, so each member of the family must really
        // be a ControllerItem.
        item->recursiveCollectFamilyIDsInArray(collected, item);
        for (OutlineItem* each : collected)
            items.push_back(static_cast<ControllerItem*>(each));
    } else {
        items.push_back(item);
    }
    controller->reactivatePreviousEditingText();
    if (!window)
        return;
    // All collected items get the opposite of the pressed item's state, whatever their own was. If
    // an expanded parent has one collapsed and one expanded child, all three end collapsed.
    window->setExpansionState(!expanded, items);
    window->setActionName(expanded ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
    window->validatePanelButtons();
}

// Each branch that takes the press runs finish() and leaves, so the order of the tests is the
// order of priority. Modifiers are looked at inside the branches: Shift over the checkbox still
// checks, while over text it selects.
void QUR_column_cell_outline::clickItem(
    ControllerItem* item, QPointF p, const Ref<Dictionary>& columnDict, const CellEvent& event)
{
    OutlineViewItemCell* cell = cellOf(item);
    if (!cell || !_theDocument)
        return;
    ControllerDocument* controller = _theDocument->documentController();
    OutlineViewDocument* window = _theDocument->nsDocument();
    const Qt::KeyboardModifiers m = event.modifiers;
    const bool selecting = m & (Qt::ShiftModifier | Qt::ControlModifier);
    const QString field = fieldAtPoint(item, p);
    // Runs after the action, because a press can change what lies under the pointer, such as a
    // handle that now collapses instead of expands, and the cursor shape has to follow.
    auto finish = [&] {
        if (window) {
            window->enableKeyboardNavigationIfNeeded();
            window->changeMouseCursor();
        }
    };
    if (field == FieldText || field == FieldComment) {
        // The corner is measured from the frame of the field that was hit, so text and comment
        // each have their own.
        const QRectF frame = field == FieldText ? cell->textFrame() : cell->commentFrame();
        if (selecting)
            modifierSelection(item, field, m);
        else if (QRectF(frame.topLeft(), QSizeF(4, 4)).contains(p)) {
            // Without connections the corner selects the field.
            const QPointF panePoint = p + QPointF(columnDict->doubleForKey(ColumnKeyLocation), cell->itemFrame().y());
            if (!popUpConnectionsOfField(controller, item, field, panePoint))
                rowSelection(item, field);
        } else {
            // A plain press clears the selection before editing starts; Alt keeps it. The count is
            // checked first so that nothing is cleared when nothing is selected.
            if (!(m & Qt::AltModifier) && controller->selectedObjects()
                && controller->selectedObjects()->count() > 0)
                controller->deselectAllObjects();
            cell->clickField(field, p, columnDict, m);
        }
        finish();
        return;
    }
    if (containsPoint(cell->checkboxFrame(), p) && window) {
        const bool checked = item->boolForKey(KeyCheck, FieldItem);
        window->setChecked(!checked, {item});
        // Editing is taken up again only after checking, not after unchecking.
        if (!checked)
            controller->reactivatePreviousEditingText();
        window->setActionName(checked ? QStringLiteral("Uncheck") : QStringLiteral("Check"));
        finish();
        return;
    }
    // The outer frame is a quick test for the whole indicator strip. If pressIndicator finds
    // nothing to do it returns false, and the press goes on to the handle and row tests below. The
    // window is tested here because pressIndicator relies on it.
    if (window && cell->statusIndicatorFrame().width() > 0 && containsPoint(cell->statusIndicatorFrame(), p)
        && pressIndicator(item, p)) {
        finish();
        return;
    }
    if (containsPoint(cell->labelFrame(), p) || containsPoint(cell->handleFrame(), p)) {
        // With this preference a single press on a parent selects it, and doubleClick does the
        // expanding.
        const bool doubleToExpand
            = window && window->preference(QStringLiteral("global.doubleClickToExpandParent")).toBool();
        // The label and one part of the handle expand; the rest of the handle selects, or folds
        // with Alt.
        const bool onExpander
            = containsPoint(cell->labelFrame(), p) || containsPoint(cell->handleFrameToExpand(), p);
        // The order settles what Alt means: on a parent's label it expands the family, and only
        // where that branch did not take the press can it fold. An item without children folds
        // from its label, and any item from the selecting part of the handle.
        if (selecting)
            modifierSelection(item, field, m);
        else if (!doubleToExpand && item->child() && onExpander)
            toggleExpansion(item, m);
        else if ((m & Qt::AltModifier) && window
            && ((containsPoint(cell->labelFrame(), p) && !item->child())
                || containsPoint(cell->handleFrameToSelect(), p))) {
            // The old state is read first, as both the new value and the action's name come from
            // it.
            const bool folded = item->boolForKey(KeyFold, FieldItem);
            window->setInlined(!folded, {item});
            controller->reactivatePreviousEditingText();
            window->setActionName(folded ? QStringLiteral("Unfold") : QStringLiteral("Fold"));
        } else
            rowSelection(item, field);
        finish();
        return;
    }
    // Space outside all frames still belongs to the row, so it selects; the field is then the
    // outline column or, when null, the whole item.
    if (selecting)
        modifierSelection(item, field, m);
    else
        rowSelection(item, field);
    finish();
}

// Returns true when an indicator used up the press. The cell, view and window must exist;
// clickItem checks all three before calling. State changes read the old value first and name the
// action after the new one.
bool QUR_column_cell_outline::pressIndicator(ControllerItem* item, QPointF p)
{
    OutlineViewItemCell* cell = cellOf(item);
    ControllerDocument* controller = _theDocument->documentController();
    OutlineViewDocument* window = _theDocument->nsDocument();
    const bool hasSelection = controller->selectedObjects() && controller->selectedObjects()->count() > 0;
    // Passes on the window's answer, so a press that opened no connections counts as not handled.
    if (containsPoint(cell->linkIndicatorFrame(), p))
        return window->popUpConnectionsOf(item, p + QPointF(0, cell->itemFrame().y()));
    if (containsPoint(cell->commentIndicatorFrame(), p)) {
        const bool onComment
            = controller->itemAtCursor() == item && controller->cursoredField() == FieldComment;
        // In mode 1 the comment's own "show" flag decides whether it is visible; in other modes
        // the comment pane is opened or closed instead. In both, the indicator switches between
        // text and comment.
        if (controller->documentAttributes()->integerForKey(QStringLiteral("comment.display_mode")) == 1) {
            if (onComment && item->boolForKey(QStringLiteral("show"), FieldComment)) {
                // The cursor goes back to the text before the comment is hidden, so that the
                // active text is not one that has just disappeared.
                controller->changeActiveTextTo(item, FieldText);
                window->setNoteShow(false, {item}, QStringLiteral("Hide Comment"));
            } else {
                // Shown only if it was hidden: a visible comment without the cursor just receives
                // it. The comment is made visible before it becomes the active text.
                if (!item->boolForKey(QStringLiteral("show"), FieldComment))
                    window->setNoteShow(true, {item}, QStringLiteral("Show Comment"));
                if (hasSelection)
                    controller->deselectAllObjects();
                controller->changeActiveTextTo(item, FieldComment);
            }
        } else if (onComment && window->isCommentPaneOpened()) {
            // Returning to the text closes the pane only if the document says it is closed by
            // default; otherwise it stays open for the next item.
            controller->changeActiveTextTo(item, FieldText);
            if (controller->documentAttributes()->boolForKey(QStringLiteral("comment.closed_by_default")))
                window->setCommentPaneOpened(false);
        } else {
            if (hasSelection)
                controller->deselectAllObjects();
            // The pane must be open before the comment becomes active, the same order as in the
            // other mode.
            if (!window->isCommentPaneOpened())
                window->setCommentPaneOpened(true);
            controller->changeActiveTextTo(item, FieldComment);
        }
        return true;
    }
    if (containsPoint(cell->lockIndicatorFrame(), p)) {
        const bool locked = item->boolForKey(KeyLock, FieldItem);
        window->setLocked(!locked, {item});
        // Editing is taken up again only after unlocking, not when the item has just been locked.
        if (locked)
            controller->reactivatePreviousEditingText();
        window->setActionName(locked ? QStringLiteral("Unlock") : QStringLiteral("Lock"));
        return true;
    }
    if (containsPoint(cell->attributeIndicatorFrame(), p)) {
        // Without attributes there is nothing to show or hide, so the press is left to the row.
        if (!item->attribute())
            return false;
        const bool shown = item->boolForKey(QStringLiteral("show attributes"), FieldItem);
        window->setShowAttributes(!shown, {item});
        controller->reactivatePreviousEditingText();
        window->setActionName(shown ? QStringLiteral("Hide Attributes") : QStringLiteral("Show Attributes"));
        return true;
    }
    if (containsPoint(cell->bookmarkIndicatorFrame(), p)) {
        // Here and in the three cases that follow, editing is taken up again before the action,
        // not after it as for lock and attributes.
        controller->reactivatePreviousEditingText();
        const bool bookmarked = item->boolForKey(KeyBookmark, FieldItem);
        window->setBookmark(
            !bookmarked, {item}, bookmarked ? QStringLiteral("Unbookmark") : QStringLiteral("Bookmark"));
        return true;
    }
    if (containsPoint(cell->styleSheetIndicatorFrame(), p)) {
        controller->reactivatePreviousEditingText();
        window->showItemStylesheet(item);
        return true;
    }
    if (containsPoint(cell->namedStyleIndicatorFrame(), p)) {
        controller->reactivatePreviousEditingText();
        window->showNamedStyles(item);
        return true;
    }
    if (containsPoint(cell->speakersNoteIndicatorFrame(), p)) {
        controller->reactivatePreviousEditingText();
        window->toggleShowSpeakersNote();
        return true;
    }
    return false;
}

// Expands or collapses a parent when the preference gives that task to the double press. All tests
// come before any change, so a press that does not qualify leaves cursor and selection alone.
void QUR_column_cell_outline::doubleClick(
    ControllerItem* item, QPointF p, const Ref<Dictionary>&, const CellEvent& event)
{
    OutlineViewItemCell* cell = cellOf(item);
    OutlineViewDocument* window = _theDocument ? _theDocument->nsDocument() : nullptr;
    if (!cell || !window || !item->child())
        return;
    if (!window->preference(QStringLiteral("global.doubleClickToExpandParent")).toBool())
        return;
    if (event.modifiers & (Qt::ShiftModifier | Qt::ControlModifier))
        return;
    // The same places as onExpander in clickItem; keep the two alike, or some spots would answer
    // to neither kind of press.
    if (!containsPoint(cell->labelFrame(), p) && !containsPoint(cell->handleFrameToExpand(), p))
        return;
    ControllerDocument* controller = _theDocument->documentController();
    // Counted before editing is taken up again, so that the choice below rests on the selection as
    // the press found it.
    const qsizetype selectedCount = controller->selectedFields() ? controller->selectedFields()->count() : 0;
    controller->reactivatePreviousEditingText();
    if (selectedCount > 0) {
        controller->deselectAllObjects();
    } else {
        // With nothing selected the whole item is selected, as the null field name asks. An
        // existing selection is only cleared, so the double press switches between the two.
        controller->setCursoredField(QString());
        controller->setCursoredItemPointer(item->pointerDictionary(), false);
        controller->selectFieldOneByOne(QString(), item);
        controller->clearPreviousEditingItemAndField();
    }
    const bool expanded = item->boolForKey(KeyExpand, FieldItem);
    // Only this item changes, whatever Alt or the collapse preference says; those count in
    // toggleExpansion alone.
    window->setExpansionState(!expanded, {item});
    window->setActionName(expanded ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
    window->validatePanelButtons();
    window->enableKeyboardNavigationIfNeeded();
    window->changeMouseCursor();
}

// Chooses the menu by the place of the press: text gives the item menu, label, handle and the
// space to their left give the tab menu, and the rest gives the window menu with the cursor left
// where it is.
void QUR_column_cell_outline::rightClick(
    ControllerItem* item, QPointF p, const Ref<Dictionary>&, const CellEvent&)
{
    OutlineViewItemCell* cell = cellOf(item);
    if (!cell || !_theDocument)
        return;
    ControllerDocument* controller = _theDocument->documentController();
    OutlineViewDocument* window = _theDocument->nsDocument();
    // The old place is remembered before editing is ended, for the comparison after the menu.
    ControllerItem* cursorItem = controller->itemAtCursor();
    const QString cursorField = controller->cursoredField();
    if (cursorItem)
        controller->changeActiveTextTo(nullptr);
    // Sets item and field only where they differ, so a press on the current place causes no cursor
    // change.
    auto moveCursor = [&](const QString& field) {
        if (controller->itemAtCursor() != item)
            controller->setCursoredItemPointer(item->pointerDictionary(), false);
        if (controller->cursoredField() != field)
            controller->setCursoredField(field);
    };
    OutlineMenu menu = OutlineMenu::Window;
    const QRectF cellFrame = cell->cellFrame();
    if (containsPoint(cell->textFrame(), p)) {
        moveCursor(FieldText);
        menu = OutlineMenu::Item;
    } else if (containsPoint(cell->labelFrame(), p) || containsPoint(cell->handleFrame(), p)) {
        moveCursor(QString());
        menu = OutlineMenu::Tab;
    } else if (containsPoint(QRectF(0, cellFrame.y(), cellFrame.x(), cellFrame.height()), p)) {
        // The strip from the row's left edge to the cell's frame. With a frame starting at x 40 it
        // covers x 0 up to, but not including, 40.
        moveCursor(ColumnOutline);
        menu = OutlineMenu::Tab;
    }
    if (window) {
        window->enableKeyboardNavigationIfNeeded();
        window->popUpMenu(menu, p + QPointF(0, cell->itemFrame().y()));
    }
    // Editing resumes only if item and field are still those from before the press. If the press
    // or a menu command moved the cursor, the old text must not become active again.
    if (controller->itemAtCursor() == cursorItem && controller->cursoredField() == cursorField)
        controller->reactivatePreviousEditingText();
}

// While a destination is being picked the move cursors override everything. After that the
// modifiers for ranges come first, then the frames in the order text, comment, checkbox, handle
// and label, and last the row.
ViewCursor QUR_column_cell_outline::mouseCursorForItem(
    ControllerItem* item, QPointF p, const Ref<Dictionary>&, Qt::KeyboardModifiers modifiers)
{
    OutlineViewItemCell* cell = cellOf(item);
    if (!cell || !_theDocument)
        return ViewCursor::Arrow;
    ControllerDocument* controller = _theDocument->documentController();
    OutlineViewDocument* window = _theDocument->nsDocument();
    if (window && window->destMode() != 0)
        return window->destMode() == 2 && !item->child() ? ViewCursor::MoveAsChild : ViewCursor::Move;
    // Other flags are removed because the next two tests compare for equality; Shift with Alt, for
    // instance, passes both.
    const Qt::KeyboardModifiers m
        = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (m == Qt::ShiftModifier)
        return ViewCursor::Crosshair;
    if (m == (Qt::ShiftModifier | Qt::ControlModifier))
        return ViewCursor::Link;
    if (containsPoint(cell->textFrame(), p))
        return viewCursorOf(cell->mouseCursorForField(FieldText, p, m));
    // The comment's frame counts only in the mode where comments stand in the row, and only while
    // this one is shown.
    if (controller->documentAttributes()->integerForKey(QStringLiteral("comment.display_mode")) == 1
        && item->boolForKey(QStringLiteral("show"), FieldComment) && containsPoint(cell->commentFrame(), p))
        return viewCursorOf(cell->mouseCursorForField(FieldComment, p, m));
    if (containsPoint(cell->checkboxFrame(), p))
        return ViewCursor::PointingHand;
    const bool selected = controller->isItemSelected(item);
    const bool several = controller->selectedItems().size() > 1;
    if (containsPoint(cell->handleFrame(), p) || containsPoint(cell->labelFrame(), p)) {
        if (m & Qt::ControlModifier)
            return selected ? ViewCursor::Deselect : ViewCursor::Select;
        // The expanding parts show what a press would do to the item now: collapse if expanded,
        // expand if not.
        if (item->child()
            && (containsPoint(cell->labelFrame(), p) || containsPoint(cell->handleFrameToExpand(), p)))
            return item->boolForKey(KeyExpand, FieldItem) ? ViewCursor::Collapse : ViewCursor::Expand;
        // With several items selected even a selected one shows Select; Deselect appears only when
        // at most this one is selected.
        return several ? ViewCursor::Select : (selected ? ViewCursor::Deselect : ViewCursor::Select);
    }
    // Outside all frames the same choice is made with the cell variants, so the row's space can be
    // told from the handle.
    if (m & Qt::ControlModifier)
        return selected ? ViewCursor::DeselectCell : ViewCursor::SelectCell;
    return several ? ViewCursor::SelectCell : (selected ? ViewCursor::DeselectCell : ViewCursor::SelectCell);
}

} // namespace ziv
