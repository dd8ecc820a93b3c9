// Selection gestures: the field at the cursor, one field by one, a range in display order, a
// dragged rectangle, Select All step by step and clearing step by step. Each builds a list of
// selected objects, sets it through the selection model and names the undo step.
#include "controller/ControllerDocument.h"
#include "controller/ControllerInternal.h"
#include "controller/SelectionEntries.h"

#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/UserEvent.h"
#include "platform/text/AttributedString.h"

#include <algorithm>

namespace ziv {

using namespace selection_entries;

namespace {

const QString kSelect = QStringLiteral("Select");
const QString kDeselect = QStringLiteral("Deselect");

// The platform's test of two rectangles having area in common (a zero-width or zero-height
// rectangle inside the other counts; edges that only touch do not).
bool intersects(const QRectF& a, const QRectF& b)
{
    // QRectF::intersects returns false when either rectangle has no width or height, which would
    // lose a drag along a straight line; hence this comparison of edges.
    return a.left() < b.right() && a.right() > b.left() && a.top() < b.bottom() && a.bottom() > b.top();
}
bool containsOrMeets(const QRectF& outer, const QRectF& inner)
{
    return outer.contains(inner) || intersects(outer, inner);
}

Ref<Dictionary> pointerWithField(ControllerItem* item, const QString& field)
{
    // With a null field the pointer carries no PointerField, and setSelectedObjectsFound reads
    // such an entry as the whole item.
    Ref<Dictionary> pointer = item->pointerDictionary();
    if (!field.isNull())
        pointer->setObject(field, PointerField);
    return pointer;
}

} // namespace

void ControllerDocument::selectFieldAtCursor()
{
    if (!_cursoredItemDict || !itemAtCursor())
        return;
    // The entry is built on a copy, so adding the field leaves the stored cursor pointer
    // unchanged.
    Ref<Dictionary> cursor = _cursoredItemDict->mutableCopy();
    if (!_cursoredField.isNull())
        cursor->setObject(_cursoredField, PointerField);
    Ref<Array> entries = Array::create();
    FieldEditor* editor = textview();
    if (editor && editor->editingItem()) {
        Ref<AttributedString> text = editor->textStorage();
        const Range selected = editor->selectedRange();
        const qsizetype length = text ? text->length() : 0;
        // In a text of 10 characters, a selection of 3 selects that run, while a bare caret or all
        // 10 select the whole field.
        if (selected.length > 0 && selected.length < length) {
            // Part of the text: its runs are selected and the edit goes on.
            for (const Range& range : editor->selectedRanges()) {
                Ref<Dictionary> entry = cursor->mutableCopy();
                // The range is temporary: setSelectedObjectsFound marks the characters with a new
                // id, stores that id in the entry and removes the range. It also closes the edit
                // and reopens it with its ranges.
                entry->setObject(Value::range(range), TextRange);
                entries->addObject(entry);
            }
        } else {
            // The edit ends before the selection is set, because setSelectedObjectsFound reopens
            // an edit it finds open. The range is reduced to a caret while the editor is still
            // active.
            editor->setSelectedRangeWithoutScroll({selected.location, 0});
            setEditing(false, editor->editingItem()->pointerDictionary());
            entries->addObject(cursor);
        }
    } else {
        entries->addObject(cursor);
    }
    if (selectObjectsWithPointers(entries))
        setUndoActionName(kSelect);
}

void ControllerDocument::unselectFieldAtCursor()
{
    if (!_cursoredItemDict || !itemAtCursor())
        return;
    Ref<Dictionary> cursor = _cursoredItemDict->mutableCopy();
    if (!_cursoredField.isNull())
        cursor->setObject(_cursoredField, PointerField);
    // Entries are matched for removal by item, field and text id, so selected runs have to be
    // named by the marks found in the text, not by their ranges.
    Ref<Array> entries = Array::create();
    FieldEditor* editor = textview();
    if (editor && editor->editingItem()) {
        Ref<AttributedString> text = editor->textStorage();
        const qsizetype length = text ? text->length() : 0;
        const Range selected = editor->selectedRange();
        if (selected.length > 0) {
            for (const Range& range : editor->selectedRanges()) {
                if (!text || range.location >= length)
                    continue;
                // The range is cut to the text's end: {8,5} in a text of 10 characters becomes
                // {8,2}.
                const Range inside {range.location, std::min(range.length, length - range.location)};
                text->enumerateAttribute(TextSelectionIdAttributeName, inside, [&](const Value& value, Range, bool*) {
                    // Unmarked stretches give no entry. A mark split over several attribute runs
                    // may be named more than once; unselectObjectsWithPointers ignores the
                    // surplus.
                    if (value.isNil())
                        return;
                    Ref<Dictionary> entry = cursor->mutableCopy();
                    entry->setObject(value, PointerTextID);
                    entries->addObject(entry);
                });
            }
        } else {
            // With a bare caret, the mark under it is taken off; if there is none there, the entry
            // names the whole field. A caret at the text's end has no character to ask, so nothing
            // changes.
            if (!text || selected.location >= length)
                return;
            const Value textId = text->attributeAtIndex(TextSelectionIdAttributeName, selected.location);
            if (!textId.isNil())
                cursor->setObject(textId, PointerTextID);
            entries->addObject(cursor);
        }
    } else {
        entries->addObject(cursor);
    }
    if (unselectObjectsWithPointers(entries))
        setUndoActionName(kDeselect);
}

void ControllerDocument::toggleSelectedFieldAtCursor()
{
    if (selectedFieldsState() != 1) {
        selectFieldAtCursor();
        return;
    }
    unselectFieldAtCursor();
    ControllerItem* item = itemAtCursor();
    // The cursor's field becomes the active text again only when that was the last selected field,
    // the item is not locked and the field is neither a checkbox nor a button.
    if (!item || _cursoredField.isNull() || !_selectedFields->isEmpty() || item->boolForKey(KeyLock, FieldItem))
        return;
    const QString type = ModelHooks::fieldType(item, _cursoredField);
    if (type != QStringLiteral("bool") && type != QStringLiteral("button"))
        changeActiveTextTo(item, _cursoredField, false);
}

void ControllerDocument::selectItemAtCursor()
{
    if (!_cursoredItemDict)
        return;
    // The cursor goes to the item field first, because the state query and both calls below act on
    // the field at the cursor.
    changeActiveTextTo(itemAtCursor(), FieldItem, false);
    if (selectedFieldsState() == 1)
        unselectFieldAtCursor();
    else
        selectFieldAtCursor();
}

void ControllerDocument::selectFieldOneByOne(const QString& field, ControllerItem* item)
{
    // Resetting the direction makes the next range selection start afresh instead of turning
    // around the anchor of an earlier one.
    _rangeSelDir = 0;
    if (!item)
        return;
    Ref<Array> entries = Array::create({pointerWithField(item, field)});
    if (isFieldSelected(field, item) != 1) {
        if (selectObjectsWithPointers(entries))
            setUndoActionName(kSelect);
    } else if (unselectObjectsWithPointers(entries)) {
        setUndoActionName(kDeselect);
    }
}

void ControllerDocument::rangeSelectTo(ControllerItem* target, const QString& field)
{
    if (!target || outline().count() == 0)
        return;
    const bool flushDisabled = disableFlushWindowIfNeeded();
    std::vector<ControllerItem*> selected = !_selectedRows.empty() ? _selectedRows : selectedItemsForField(field);
    // selectedItemsForField returns items in the order they were selected, while the code below
    // needs the first and last in outline order.
    if (selected.size() > 1)
        std::stable_sort(selected.begin(), selected.end(),
            [](ControllerItem* a, ControllerItem* b) { return a->serialNumber() < b->serialNumber(); });
    if (selected.empty()) {
        selectFieldOneByOne(field, target);
    } else {
        // Selections made in other columns stay; the earlier range in this field, the rows and
        // the text runs give way to the new range.
        Ref<Array> kept = Array::create();
        for (const Value& value : *_selectedFields)
            if (Ref<Dictionary> entry = value.toDictionary(); entry && !sameOptionalField(fieldOf(*entry), field))
                kept->addObject(entry);
        // Positions are indexes into the displayed items. The sign of _rangeSelDir tells which end
        // stays fixed: the last item when negative, otherwise the first.
        const int a = selected.front()->visibleSerialNumber();
        const int b = selected.back()->visibleSerialNumber();
        const int t = target->visibleSerialNumber();
        const int d = _rangeSelDir;
        ControllerItem* anchor = selected.front();
        // These values stand when the target is the anchor itself: the range shrinks to that one
        // item and the direction returns to 0.
        int low = t, high = t, direction = 0;
        // Starting at 3..6 with direction 0, target 9 gives 3..9. Target 1 then turns around the
        // anchor and gives 1..3 with direction -1, and target 5 after that gives 3..5, so item 3
        // stays selected throughout.
        if (d >= 0) {
            if (t > a) {
                low = a;
                high = t;
                direction = 1;
            } else if (t < a) {
                low = t;
                // Without a direction yet, the whole earlier selection is kept: 3..6 extended to 1
                // gives 1..6. After a downward range the anchor is the first item, and the result
                // is 1..3.
                high = d == 0 ? b : a;
                direction = -1;
            }
        } else {
            anchor = selected.back();
            if (t < b) {
                low = t;
                high = b;
                direction = -1;
            } else if (t > b) {
                low = b;
                high = t;
                direction = 1;
            }
        }
        // The direction has to outlast this call for the next range to find its anchor.
        // setSelectedObjectsWithUndo leaves it alone, whereas deselectAllObjects would reset it.
        _rangeSelDir = direction;
        // With Option held, the range takes in only items at the anchor's indent level and passes
        // over deeper or shallower ones between the ends.
        const bool sameLevelOnly = CurrentEvent::state().hasModifiers(ModifierFlag::Option);
        const int level = anchor->indentLevel();
        // The bounds are cut to the displayed list, since they come from serial numbers and not
        // from the list itself.
        for (int position = std::max(0, low); position <= high && position < int(_displayedItemsArray.size()); ++position) {
            ControllerItem* item = _displayedItemsArray[size_t(position)];
            if (sameLevelOnly && item->indentLevel() != level)
                continue;
            kept->addObject(pointerWithField(item, field));
        }
        setSelectedObjectsWithUndo(kept);
    }
    enableFlushWindowIf(flushDisabled);
    setUndoActionName(kSelect);
}

void ControllerDocument::selectFieldToCursor()
{
    if (ControllerItem* item = itemAtCursor())
        rangeSelectTo(item, _cursoredField);
}

void ControllerDocument::selectFieldsInRect(const QRectF& rect, bool append)
{
    OutlineLayout* layout = outlineLayout();
    const bool flushDisabled = disableFlushWindowIfNeeded();
    // The cursor is cleared before the new selection is set, because kindOfSelection also counts
    // the item at the cursor.
    if (_cursoredItemDict)
        setCursoredItemPointer(nullptr, false);
    Ref<Array> collected = Array::create();
    const bool commentsInside = documentAttributes()->integerForKey(QStringLiteral("comment.display_mode")) == 1;
    if (layout) {
        for (const Value& columnValue : *columnManager().columns()) {
            Ref<Dictionary> column = columnValue.toDictionary();
            if (!column)
                continue;
            const QString identifier = column->stringForKey(QStringLiteral("identifier"));
            const QRectF columnRect = layout->rectForIdentifier(identifier);
            for (ControllerItem* item : _displayedItemsArray) {
                const QRectF frame = layout->itemFrame(item);
                // A quick vertical test before the cell test. It lets touching edges through, so a
                // row starting at 20 passes for a rectangle ending at 20; the stricter test below
                // then drops it.
                if (!(rect.y() + rect.height() >= frame.y() && frame.y() + frame.height() >= rect.y()))
                    continue;
                if (!containsOrMeets(QRectF(columnRect.x(), frame.y(), columnRect.width(), frame.height()), rect))
                    continue;
                // When appending, what is already selected is not offered again. Whole items are
                // looked up in _selectedItemFields because their entries may either lack a field
                // or name the item field.
                auto offer = [&](const QString& field) {
                    const bool fresh = field.isNull() ? std::find(_selectedItemFields.begin(), _selectedItemFields.end(), item)
                            == _selectedItemFields.end()
                                                      : isFieldSelected(field, item) != 1;
                    if (!append || fresh)
                        collected->addObject(pointerWithField(item, field));
                };
                if (identifier != ColumnOutline) {
                    offer(identifier);
                    continue;
                }
                // The layout gives the handle, text and comment frames relative to the cell, so
                // each is moved by the column's x and the row's y before it is compared with the
                // rectangle.
                const QRectF drag = layout->dragFrame(item).translated(columnRect.x(), frame.y());
                if (drag.x() > rect.x()) {
                    // Started left of the drag handle: the whole outline cell, selected or not.
                    collected->addObject(pointerWithField(item, ColumnOutline));
                    continue;
                }
                // The three tests are independent, so one drag can collect the text, the comment
                // and the whole item of the same row.
                if (containsOrMeets(layout->textFrame(item).translated(columnRect.x(), frame.y()), rect))
                    offer(FieldText);
                if (commentsInside && item->boolForKey(QStringLiteral("show"), FieldComment)
                    && containsOrMeets(layout->commentFrame(item).translated(columnRect.x(), frame.y()), rect))
                    offer(FieldComment);
                if (containsOrMeets(drag, rect))
                    offer(QString());
            }
        }
    }
    // Appending goes through selectObjectsWithPointers, which skips duplicates and replaces the
    // selection when rows meet fields.
    if (append) {
        selectObjectsWithPointers(collected);
    } else {
        // Rows and fields do not mix, so if the drag touched any row entries, they alone are kept.
        // An empty result is set as well and clears the selection.
        Ref<Array> rows = selectedRowsInPointers(collected);
        setSelectedObjectsWithUndo(rows->isEmpty() ? collected : rows);
    }
    enableFlushWindowIf(flushDisabled);
    setUndoActionName(kSelect);
}

void ControllerDocument::selectAll()
{
    Outline& register_ = outline();
    if (register_.count() == 0)
        return;
    const bool rows = !_selectedRows.empty();
    const QString working = rows ? ColumnSerialNumber : _cursoredField;
    const std::vector<ControllerItem*> selected = rows ? _selectedRows : selectedItemsForField(working);
    auto beep = [this] {
        if (_outliner_document)
            _outliner_document->beep();
    };
    // While an item is hoisted the steps stay within its family, the hoisted item standing for
    // the top item: they once reached the siblings the hoist hides, and a Delete then emptied
    // fields the user could not see.
    ControllerItem* hoisted = hoistedItem();
    // An empty family means that nothing is hoisted, and the whole outline can then be reached.
    const std::unordered_set<const OutlineItem*> family = hoistedFamily(*this, true);
    const int reachable = family.empty() ? register_.count() : int(family.size());
    if (int(selected.size()) == reachable) {
        beep();
        return;
    }
    // The list starts with the present selection because setSelectedObjectsWithUndo replaces
    // everything; starting empty would lose what earlier steps selected.
    Ref<Array> list = Array::create();
    if (rows) {
        for (ControllerItem* item : _selectedRows)
            list->addObject(pointerWithField(item, ColumnSerialNumber));
    } else {
        list->addObjectsFromArray(*_selectedFields->mutableCopy());
    }
    auto add = [&](OutlineItem* item) {
        auto* controllerItem = static_cast<ControllerItem*>(item);
        if (!family.empty() && !family.contains(item))
            return;
        if (isFieldSelected(working, controllerItem) != 1)
            list->addObject(pointerWithField(controllerItem, working));
    };
    auto addAll = [&] {
        for (OutlineItem* item : register_.items())
            add(item);
    };
    // The items of a level in outline order (the register keeps them in no defined order).
    auto addLevel = [&](int level) {
        std::vector<OutlineItem*> items = register_.itemsForLevel(level);
        std::stable_sort(items.begin(), items.end(),
            [](OutlineItem* a, OutlineItem* b) { return a->serialNumber() < b->serialNumber(); });
        for (OutlineItem* item : items)
            add(item);
    };
    auto addChain = [&](OutlineItem* first) {
        for (OutlineItem* item = first; item; item = item->lower())
            add(item);
    };
    const int n = int(selected.size());
    ControllerItem* first = selected.empty() ? nullptr : selected.front();
    // With the top item, or the hoisted one, as the sole selection and the cursor on it, the steps
    // between are skipped and everything is selected.
    if (n == 1 && itemAtCursor() == (hoisted ? hoisted : rootItem())) {
        addAll();
    } else if (n == 0) {
        // The first step takes only the field at the cursor; without a cursor there is nothing to
        // grow from, so everything is selected.
        if (_cursoredItemDict) {
            Ref<Dictionary> cursor = _cursoredItemDict->mutableCopy();
            if (!working.isNull())
                cursor->setObject(working, PointerField);
            list->addObject(cursor);
        } else {
            addAll();
        }
    } else if (OutlineItem* parent = first->parentStored()) {
        int differentParents = 0, differentLevels = 0;
        for (ControllerItem* item : selected) {
            differentParents += item->parentStored() != parent ? 1 : 0;
            differentLevels += item->indentLevel() != first->indentLevel() ? 1 : 0;
        }
        int children = 0;
        for (OutlineItem* child = parent->child(); child; child = child->lower())
            ++children;
        const int onLevel = int(register_.countForLevel(first->indentLevel()));
        // With 1 of 3 siblings selected on a level of 8 items, repeated calls select the 3
        // siblings, then the 8 items of the level, then everything.
        if (differentLevels == 0 && differentParents == 0) {
            if (children == n) {
                if (onLevel > n)
                    addLevel(first->indentLevel());
                else
                    addAll();
            } else if (children > n) {
                addChain(parent->child());
            } else {
                addAll();
            }
        } else if (differentLevels == 0 && differentParents > 0 && n < onLevel) {
            // A selection spread over several parents on one level skips the sibling step and
            // completes the level first.
            addLevel(first->indentLevel());
        } else {
            addAll();
        }
    } else if (OutlineItem* owner = first->attributeParentStored()) {
        // Attributes hang from their owner in a chain of their own, so they grow in two steps: 1
        // of 4 becomes all 4 of that owner, and the next call selects everything.
        bool differ = false;
        for (ControllerItem* item : selected)
            differ = differ || item->attributeParentStored() != owner || item->indentLevel() != first->indentLevel();
        int attributes = 0;
        for (OutlineItem* attribute = owner->attribute(); attribute; attribute = attribute->lower())
            ++attributes;
        if (!differ && attributes > n)
            addChain(owner->attribute());
        else
            addAll();
    } else {
        addAll();
    }
    // With nothing to select, the method leaves before setting the list, so the selection stays as
    // it was and no undo step is named.
    if (list->isEmpty()) {
        beep();
        return;
    }
    setSelectedObjectsWithUndo(list);
    setUndoActionName(QStringLiteral("Select All"));
}

void ControllerDocument::unselectAll()
{
    if (_selectedObjects->isEmpty() && !itemAtCursor())
        return;
    // One layer goes per call. With objects selected during an edit, the first call clears the
    // selection, and setSelectedObjectsFound reopens the edit; the next ends the edit, and a later
    // one hides the cursor.
    if (!_selectedObjects->isEmpty())
        deselectAllObjects();
    else if (ControllerItem* edited = editingItem())
        setEditing(false, edited->pointerDictionary());
    else
        hideObjectCursor();
    setUndoActionName(QStringLiteral("Deselect All"));
}

void ControllerDocument::setSelectedItem(ControllerItem* item)
{
    if (!item)
        return;
    // The old selection is cleared first because selectObjectsWithPointers adds to what is there.
    // The cursor is set before selecting, so that the kind of selection is worked out with this
    // item at the cursor.
    deselectAllObjects();
    setCursoredItemPointer(item->pointerDictionary(), false);
    selectObjectsWithPointers(Array::create({item->pointerDictionary()}));
    resetCurrentFindTarget();
}

bool ControllerDocument::addSelectedItem(ControllerItem* item)
{
    if (!item)
        return false;
    if (_selectedItems.empty()) {
        setSelectedItem(item);
        return true;
    }
    // Having just one field selected is enough for an item to count here, so false can also mean
    // that only part of it was selected.
    if (isItemSelected(item))
        return false;
    selectObjectsWithPointers(Array::create({item->pointerDictionary()}));
    setCursoredItemPointer(item->pointerDictionary(), false);
    return true;
}

} // namespace ziv
