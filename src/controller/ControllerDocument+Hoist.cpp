// Hoisting: the editor narrowed to one branch. Hoists nest; the innermost entry of the history
// is in force, and the whole history is saved with the document.
#include "controller/ControllerDocument.h"

#include "controller/ControllerInternal.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "toolbox/NotificationBus.h"

namespace ziv {

namespace {
// Document attribute read at the end of each hoist change here: the hidden-items notification is
// posted only while it is true.
const QString kShowMap = QStringLiteral("window.show_map");

// Removes every entry equal to the pointer (entries are compared as dictionaries).
void removeEqualEntries(const Ref<Array>& history, const Ref<Dictionary>& pointer)
{
    // Runs from the end so that a removal shifts only places already visited. With [A, B, A] and
    // pointer A, places 2 and 0 go and [B] remains.
    for (qsizetype i = history->count() - 1; i >= 0; --i)
        if (history->objectAtIndex(i) == Value(pointer))
            history->removeObjectAtIndex(i);
}
} // namespace

// True only for the innermost hoist; an item hoisted further out in the history gives false. The
// null test matters because hoistedItem() can itself be null, and two nulls would compare equal.
bool ControllerDocument::isItemHoisted(const ControllerItem* item) const
{
    return item && hoistedItem() == item;
}

// A hoist needs an item with children that is neither the top item nor the branch already in
// force. Hoisting the branch in force again would only stack a second entry for it.
bool ControllerDocument::canHoist() const
{
    ControllerItem* item = itemAtCursor();
    if (!item || !item->child() || item == rootItem())
        return false;
    return _hoistHistoryArray->isEmpty() || hoistedItem() != item;
}

// The command proper: hoistItem() makes no checks of its own beyond having a cursor item, so
// canHoist() must be asked first. The undo name is set last, once the hoist has registered its
// undo.
void ControllerDocument::hoist()
{
    if (!canHoist())
        return;
    hoistItem();
    setUndoActionName(QStringLiteral("Hoist"));
}

// Passes a pointer dictionary instead of the item, so that the first hoist and a redo run through
// the same method.
void ControllerDocument::hoistItem()
{
    if (ControllerItem* item = itemAtCursor())
        hoistItemWithPointer(item->pointerDictionary());
}

void ControllerDocument::layoutAfterHoist()
{
    if (_outliner_document)
        _outliner_document->recalculateOutlineLayoutOnlyForChangedItems(false, true);
}

// Hoists the named item. Redo hoists this same item, whatever is at the cursor by then.
void ControllerDocument::hoistItemWithPointer(const Ref<Dictionary>& pointer)
{
    // The pointer is resolved before anything changes. If it no longer names an item, the method
    // leaves with the history, the editing state and the undo stack as they were.
    ControllerItem* item = itemWithPointer(pointer);
    if (!item)
        return;
    // Remembered before editing is ended below, because the edit is taken up again at the end if
    // the item is still shown.
    ControllerItem* edited = editingItem();
    clearPreviousEditingItemAndField();
    const bool flushDisabled = disableFlushWindowIfNeeded();
    const Ref<Dictionary> entry = item->pointerDictionary();
    if (edited)
        setEditingWoUndo(false, edited, false);
    // Appending makes this entry the innermost hoist, since the last entry is the one in force. It
    // must come before the layout, which has to see the new branch.
    _hoistHistoryArray->addObject(entry);
    if (_outliner_document)
        for (DrawingView* view : _outliner_document->drawingBaseViews()) {
            // Each view's list of on-screen items is cut down to the hoisted item before the
            // layout runs, so no item from outside the branch lingers in it.
            std::vector<ControllerItem*>& onScreen = view->onScreenItems();
            onScreen.clear();
            onScreen.push_back(item);
        }
    layoutAfterHoist();
    // Hoisting can hide part of the selection. If five fields are selected and three are still
    // displayed, the counts differ and the selection becomes those three; equal counts leave it
    // alone.
    if (!_selectedFields->isEmpty()) {
        Ref<Array> displayed = displayedSelectedObjects();
        if (displayed->count() != _selectedFields->count())
            setSelectedObjectsWithUndo(displayed);
    }
    // Item frames are only right after layoutAfterHoist(), so scrolling waits until here. Every
    // base view is scrolled, not just the focused one.
    if (_outliner_document)
        if (OutlineLayout* layout = outlineLayout())
            for (DrawingView* view : _outliner_document->drawingBaseViews())
                view->scrollRectToVisible(layout->itemFrame(item));
    if (edited && edited->isShown())
        setEditingWoUndo(true, edited, true);
    // A collapsed item would be hoisted with its children out of sight, so it is expanded.
    if (!item->boolForKey(kExpand, FieldItem))
        setExpansionState(true, std::vector<ControllerItem*> {item});
    enableFlushWindowIf(flushDisabled);
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
    // The undo names no item: it takes back whatever entry is last in the history when it runs. It
    // therefore relies on later hoist changes having been undone first.
    registerUndo([this] { unhoistItemForUndo(); });
    if (documentAttributes()->boolForKey(kShowMap)) {
        if (_outliner_document)
            _outliner_document->setMapViewNeedsDisplay();
        postNotification(ZiVHiddenItemsChangeNotification);
    }
}

// The inverse of hoistItemWithPointer(): each registers the other, which gives undo and redo.
// Unlike finishHoistChange(), it ends a running edit without resuming it and does not scroll.
void ControllerDocument::unhoistItemForUndo()
{
    if (_hoistHistoryArray->isEmpty())
        return;
    // A copy, because the redo needs the entry after it has left the history. Removal compares by
    // value, so the copy still finds its original.
    const Ref<Dictionary> entry = _hoistHistoryArray->lastObject().toDictionary()->mutableCopy();
    registerUndo([this, entry] { hoistItemWithPointer(entry); });
    const bool flushDisabled = disableFlushWindowIfNeeded();
    if (ControllerItem* edited = editingItem())
        setEditingWoUndo(false, edited, false);
    removeEqualEntries(_hoistHistoryArray, entry);
    layoutAfterHoist();
    flushOnScreenItems();
    enableFlushWindowIf(flushDisabled);
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
    if (documentAttributes()->boolForKey(kShowMap))
        postNotification(ZiVHiddenItemsChangeNotification);
}

void ControllerDocument::unhoist()
{
    if (_hoistHistoryArray->isEmpty())
        return;
    // The last entry is the innermost hoist, so the view widens by one step to the entry before
    // it, or to the whole outline if there was none.
    unhoistItemWithPointer(_hoistHistoryArray->lastObject().toDictionary(), true);
    setUndoActionName(QStringLiteral("Unhoist"));
}

void ControllerDocument::unhoistAll()
{
    if (_hoistHistoryArray->isEmpty())
        return;
    // The undo needs the full list after the history is cleared, so a copy is passed and not the
    // live array.
    unhoistAllItems(_hoistHistoryArray->mutableCopy(), true);
    setUndoActionName(QStringLiteral("Unhoist All"));
}

// Its own inverse: with remove true the entry leaves the history, with false it is appended, and
// the registered undo calls the method with the flag turned round.
void ControllerDocument::unhoistItemWithPointer(const Ref<Dictionary>& pointer, bool remove)
{
    if (!pointer)
        return;
    ControllerItem* edited = editingItem();
    const Ref<Dictionary> copy = pointer->mutableCopy();
    registerUndo([this, copy, remove] { unhoistItemWithPointer(copy, !remove); });
    const bool flushDisabled = disableFlushWindowIfNeeded();
    if (edited)
        setEditingWoUndo(false, edited, false);
    // The entry put back is a fresh copy, so the dictionary held by the undo step and the one in
    // the history stay separate.
    if (remove)
        removeEqualEntries(_hoistHistoryArray, copy);
    else
        _hoistHistoryArray->addObject(copy->mutableCopy());
    finishHoistChange(edited, flushDisabled);
}

// Also its own inverse. When removing, the whole history is emptied and the list serves only the
// undo; when restoring, entries are appended in list order, so [A, B] comes back with B innermost.
void ControllerDocument::unhoistAllItems(const Ref<Array>& pointers, bool remove)
{
    if (!pointers)
        return;
    ControllerItem* edited = editingItem();
    const Ref<Array> copy = Value(pointers).deepCopy().toArray();
    registerUndo([this, copy, remove] { unhoistAllItems(copy, !remove); });
    const bool flushDisabled = disableFlushWindowIfNeeded();
    if (edited)
        setEditingWoUndo(false, edited, false);
    if (remove)
        _hoistHistoryArray->removeAllObjects();
    else
        for (const Value& entry : *copy)
            _hoistHistoryArray->addObject(entry.deepCopy());
    finishHoistChange(edited, flushDisabled);
}

// The common end of both unhoist routes, run after the history has changed. The caller passes the
// item that was being edited, read before it ended the edit, and the flush state it got from
// disableFlushWindowIfNeeded(), which is handed back here.
void ControllerDocument::finishHoistChange(ControllerItem* edited, bool flushDisabled)
{
    layoutAfterHoist();
    flushOnScreenItems();
    // Only the focused base view scrolls, to keep the cursor's item in sight in the wider outline.
    // The frame is read after the new layout.
    if (ControllerItem* cursor = itemAtCursor(); cursor && _outliner_document)
        if (DrawingView* view = _outliner_document->focusedBaseView(); view && outlineLayout())
            view->scrollRectToVisible(outlineLayout()->itemFrame(cursor));
    if (edited && edited->isShown())
        setEditingWoUndo(true, edited, true);
    enableFlushWindowIf(flushDisabled);
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
    if (documentAttributes()->boolForKey(kShowMap))
        postNotification(ZiVHiddenItemsChangeNotification);
}

// A hoist leaves a single item in each of these lists, which no longer fits once a wider branch is
// shown, so unhoisting empties them.
void ControllerDocument::flushOnScreenItems()
{
    if (!_outliner_document)
        return;
    for (DrawingView* view : _outliner_document->drawingBaseViews())
        view->onScreenItems().clear();
}

} // namespace ziv
