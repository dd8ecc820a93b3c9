// The per-item flags of the row field (show attributes, invisible, lock, check, fold), the
// document-wide display of invisible items, and bookmarking dropped items. Each change registers
// its inverse; check marks spread to families and clones and are recomputed up the ancestors.
#include "controller/ControllerDocument.h"

#include "controller/ControllerInternal.h"
#include "controller/FamilyStatistics.h"
#include "controller/PasteboardDecoders.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"

#include <QDateTime>

#include <algorithm>
#include <unordered_set>

namespace ziv {

namespace {

// Members come back in the order the recursive collector found them, and the check code relies on
// that order when it picks among clones. The cast is unchecked, so each outline item in the family
// has to be a ControllerItem.
std::vector<ControllerItem*> familyOf(ControllerItem* item)
{
    std::vector<OutlineItem*> family;
    item->recursiveCollectFamilyIDsInArray(family, item);
    std::vector<ControllerItem*> result;
    result.reserve(family.size());
    for (OutlineItem* member : family)
        result.push_back(static_cast<ControllerItem*>(member));
    return result;
}

// Turns the text ranges kept on the item for one field back into plain ranges. An item with
// nothing stored gives an empty vector. The callers use it after they have reopened editing, to
// put the text selection back.
std::vector<Range> storedRanges(ControllerItem* item, const QString& field)
{
    std::vector<Range> ranges;
    if (Ref<Array> stored = item->selectedRangesForIdentifier(field))
        for (const Value& range : *stored)
            ranges.push_back(range.toRange());
    return ranges;
}

} // namespace

// --- Lists and states ---

int ControllerDocument::showAttributesState() const
{
    // An item without an attribute answers false here whatever its flag holds, so the flag counts
    // only where there is something to show.
    return stateOf(selectedItemsFamilyIncludingItemAtCursor(),
        [](ControllerItem* item) { return item->attribute() && item->boolForKey(kShowAttributes, FieldItem); });
}

int ControllerDocument::invisibleState() const
{
    // hideSelectedItems and setInvisible build their lists through the same two filters. Keep the
    // three alike, or the state would be read from other items than those the command changes.
    std::vector<ControllerItem*> items = removeRedundantEntriesFrom(selectedItemsIncludingItemAtCursor());
    excludeTopAndHoist(items);
    return stateOf(items, [](ControllerItem* item) { return item->boolForKey(KeyInvisible, FieldItem); });
}

int ControllerDocument::lockState() const
{
    // Whole families are asked because setLocked also writes the flag to each member of the
    // selected families.
    return stateOf(selectedItemsFamilyIncludingItemAtCursor(),
        [](ControllerItem* item) { return item->boolForKey(KeyLock, FieldItem); });
}

int ControllerDocument::checkState() const
{
    // Only the reduced selection is asked, not the families: setCheckedPointers starts from the
    // same short list and spreads the mark to descendants itself.
    return stateOf(removeRedundantEntriesFrom(selectedItemsIncludingItemAtCursor()),
        [](ControllerItem* item) { return item->boolForKey(KeyCheck, FieldItem); });
}

int ControllerDocument::inlineState() const
{
    return stateOf(selectedItemsFamilyIncludingItemAtCursor(),
        [](ControllerItem* item) { return item->boolForKey(kFold, FieldItem); });
}

bool ControllerDocument::canShowAttributes() const
{
    const std::vector<ControllerItem*> items = selectedItemsFamilyIncludingItemAtCursor();
    // One family member with an attribute is enough; an empty list gives false.
    return std::any_of(items.begin(), items.end(), [](ControllerItem* item) { return item->attribute() != nullptr; });
}

bool ControllerDocument::canAddAttribute() const
{
    ControllerItem* item = itemAtCursor();
    // With no outliner document attached, the item counts as not locked.
    const bool locked = _outliner_document && _outliner_document->isDocumentLocked();
    return item && !locked && !item->noChildren();
}

void ControllerDocument::addAttribute()
{
    addItemInMode(5, QStringLiteral("Add Attribute"));
}

// --- Toggles ---

void ControllerDocument::setShowAttributesToSelectedItems()
{
    if (selectedItemsFamilyIncludingItemAtCursor().empty())
        return;
    // A state of exactly 1 switches the flag off; any other result switches it on for the whole
    // list. The other toggles below follow the same rule.
    if (showAttributesState() == 1)
        setShowAttributes(false, QStringLiteral("Hide Attributes"));
    else
        setShowAttributes(true, QStringLiteral("Show Attributes"));
}

void ControllerDocument::hideSelectedItems()
{
    std::vector<ControllerItem*> items = removeRedundantEntriesFrom(selectedItemsIncludingItemAtCursor());
    // excludeTopAndHoist edits the vector in place and also returns it, so it can be tested at
    // once here while invisibleState ignores the return value. A selection holding nothing but
    // excluded items ends the command.
    if (excludeTopAndHoist(items).empty())
        return;
    if (invisibleState() == 1)
        setInvisible(false, QStringLiteral("Make Visible"));
    else
        setInvisible(true, QStringLiteral("Make Invisible"));
}

void ControllerDocument::lockSelectedItems()
{
    if (selectedItemsFamilyIncludingItemAtCursor().empty())
        return;
    if (lockState() == 1)
        setLocked(false, QStringLiteral("Unlock"));
    else
        setLocked(true, QStringLiteral("Lock"));
}

void ControllerDocument::checkSelectedItems()
{
    if (removeRedundantEntriesFrom(selectedItemsIncludingItemAtCursor()).empty())
        return;
    if (checkState() == 1)
        setChecked(false, QStringLiteral("Uncheck"));
    else
        setChecked(true, QStringLiteral("Check"));
}

void ControllerDocument::setChecked()
{
    // Sets a fixed direction instead of toggling. Items already checked are filtered out by
    // differingPointers, so a repeated call registers no further undo step.
    setChecked(true, QStringLiteral("Check"));
}

void ControllerDocument::setUnchecked()
{
    setChecked(false, QStringLiteral("Uncheck"));
}

void ControllerDocument::inlineSelectedItems()
{
    // The list is gathered once and handed on, because setInlineDisplay takes its items from the
    // caller; that lets foldAll and unfoldAll pass the whole document through the same path.
    const std::vector<ControllerItem*> items = selectedItemsFamilyIncludingItemAtCursor();
    if (items.empty())
        return;
    if (inlineState() == 1)
        setInlineDisplay(false, items, QStringLiteral("Unfold"));
    else
        setInlineDisplay(true, items, QStringLiteral("Fold"));
}

void ControllerDocument::foldAll()
{
    std::vector<ControllerItem*> all;
    // The vector is rebuilt only to change the element type. A local named items would hide the
    // member function called here.
    for (OutlineItem* item : items())
        all.push_back(static_cast<ControllerItem*>(item));
    setInlineDisplay(true, all, QStringLiteral("Fold All"));
}

void ControllerDocument::unfoldAll()
{
    std::vector<ControllerItem*> all;
    for (OutlineItem* item : items())
        all.push_back(static_cast<ControllerItem*>(item));
    setInlineDisplay(false, all, QStringLiteral("Unfold All"));
}

// --- Change methods ---

namespace {
// Returns pointers only for items whose flag differs from the wanted value, each item once. With A
// on, B off and B listed again, asking for on gives a single pointer, to B. An empty result lets
// the callers leave before they touch the editor or the undo stack.
Ref<Array> differingPointers(const std::vector<ControllerItem*>& items, const QString& key, bool value)
{
    Ref<Array> pointers = Array::create();
    std::unordered_set<ControllerItem*> seen;
    for (ControllerItem* item : items)
        if (seen.insert(item).second && item->boolForKey(key, FieldItem) != value)
            pointers->addObject(item->pointerDictionary());
    return pointers;
}
} // namespace

void ControllerDocument::setShowAttributes(bool value, const QString& undoKey)
{
    Ref<Array> pointers = differingPointers(selectedItemsFamilyIncludingItemAtCursor(), kShowAttributes, value);
    if (pointers->isEmpty())
        return;
    // The returned flag must reach enableFlushWindowIf at the end of the method, so early returns
    // belong above this line.
    const bool flushDisabledHere = disableFlushWindowIfNeeded();
    // The edited item is remembered before editing is closed, because changeActiveTextTo needs it
    // afterwards. Hiding attributes leaves the edit open; only showing them closes it.
    ControllerItem* edited = editingItem();
    if (value && edited)
        setEditing(false, edited->pointerDictionary());
    setShowAttributesPointers(value, pointers);
    changeActiveTextTo(edited);
    enableFlushWindowIf(flushDisabledHere);
    setUndoActionName(undoKey);
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
}

void ControllerDocument::setInvisible(bool value, const QString& undoKey)
{
    std::vector<ControllerItem*> items = removeRedundantEntriesFrom(selectedItemsIncludingItemAtCursor());
    excludeTopAndHoist(items);
    Ref<Array> entries = differingPointers(items, KeyInvisible, value);
    if (entries->isEmpty())
        return;
    // The primitive reads the wanted state from each entry instead of from one shared argument, so
    // the flag has to be written into every pointer dictionary before the call.
    for (const Value& entry : *entries)
        entry.toDictionary()->setObject(value, kFlag);
    const bool flushDisabledHere = disableFlushWindowIfNeeded();
    ControllerItem* edited = editingItem();
    // Editing is closed for both directions, since the layout is about to change. Whether it can
    // be reopened is decided only after the change, when isShown() reflects the new state.
    if (edited)
        setEditing(false, edited->pointerDictionary());
    setInvisibleWithPointers(entries);
    if (!_selectedFields->isEmpty()) {
        // Hiding can take selected fields off the display. With three selected and two still
        // displayed, the selection is replaced by those two; with equal counts it is left alone
        // and no selection change is recorded.
        Ref<Array> displayed = displayedSelectedObjects();
        if (displayed->count() != _selectedFields->count())
            setSelectedObjectsWithUndo(displayed);
    }
    if (edited) {
        // An item still shown gets its edit and its stored text ranges back. One that has
        // disappeared must not keep the cursor, so the cursor is cleared.
        if (edited->isShown()) {
            setEditing(true, edited->pointerDictionary());
            if (FieldEditor* editor = textview(); editor && editor->editingItem())
                editor->setSelectedRanges(storedRanges(edited, _cursoredField));
        } else {
            setCursoredItemPointer(nullptr, false);
        }
    }
    enableFlushWindowIf(flushDisabledHere);
    setUndoActionName(undoKey);
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
}

void ControllerDocument::setLocked(bool value, const QString& undoKey)
{
    // Read before anything changes, because it is handed to changeActiveTextTo after the lock
    // flags are set.
    ControllerItem* cursored = itemAtCursor();
    Ref<Array> pointers = differingPointers(selectedItemsFamilyIncludingItemAtCursor(), KeyLock, value);
    if (pointers->isEmpty())
        return;
    const bool flushDisabledHere = disableFlushWindowIfNeeded();
    // Only locking ends a running edit; unlocking leaves it open.
    if (ControllerItem* edited = editingItem(); value && edited)
        setEditing(false, edited->pointerDictionary());
    setLockedPointers(value, pointers);
    changeActiveTextTo(cursored);
    enableFlushWindowIf(flushDisabledHere);
    setUndoActionName(undoKey);
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
}

// Shared by the selection toggle and by the commands for the whole document. A running edit is
// closed around the change and reopened with its ranges, so folding does not interrupt the user's
// typing position more than needed.
void ControllerDocument::setInlineDisplay(bool value, const std::vector<ControllerItem*>& items, const QString& undoKey)
{
    Ref<Array> pointers = differingPointers(items, kFold, value);
    if (pointers->isEmpty())
        return;
    const bool flushDisabledHere = disableFlushWindowIfNeeded();
    ControllerItem* edited = editingItem();
    FieldEditor* editor = textview();
    if (edited && editor) {
        // The ranges are kept twice: in this local for the editor after reopening, and on the item
        // under the cursored field. Without a cursored field there is no key to store them under,
        // so only the local copy is used.
        const std::vector<Range> ranges = editor->selectedRanges();
        Ref<Array> stored = Array::create();
        for (const Range& range : ranges)
            stored->addObject(Value::range(range));
        if (!_cursoredField.isNull())
            edited->setSelectedRanges(stored, _cursoredField);
        setEditing(false, edited->pointerDictionary());
        setInlinedPointers(value, pointers);
        setEditing(true, edited->pointerDictionary());
        editor->setSelectedRanges(ranges);
        // After folding, a selection that starts beyond the first line moves to the start of the
        // text. With 12 glyphs in the first line, location 40 becomes 0, while location 12 stays,
        // since the comparison is strict.
        if (value && editor->selectedRange().location > editor->glyphCountOfFirstLine())
            editor->setSelectedRange({0, 0});
    } else {
        setInlinedPointers(value, pointers);
    }
    enableFlushWindowIf(flushDisabledHere);
    setUndoActionName(undoKey);
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
}

void ControllerDocument::setChecked(bool value, const QString& undoKey)
{
    Ref<Array> pointers
        = differingPointers(removeRedundantEntriesFrom(selectedItemsIncludingItemAtCursor()), KeyCheck, value);
    if (pointers->isEmpty())
        return;
    setCheckedPointers(value, pointers);
    // An empty key leaves the current undo action name untouched.
    if (!undoKey.isEmpty())
        setUndoActionName(undoKey);
    if (_outliner_document) {
        _outliner_document->setBaseSplitViewNeedsDisplay();
        _outliner_document->validatePanelButtons();
    }
}

// --- Primitives ---

void ControllerDocument::setShowAttributesPointers(bool value, const Ref<Array>& pointers)
{
    if (!pointers || pointers->isEmpty())
        return;
    Ref<Array> recorded = Array::create();
    std::vector<OutlineItem*> relayout;
    for (const Value& pointer : *pointers) {
        // Items are looked up from their pointer dictionaries on each run, since undo may call
        // this long after the list was made. A pointer that finds no item is skipped.
        ControllerItem* item = ownItemWithPointer(pointer.toDictionary());
        // The flag is tested again although differingPointers filtered already, because undo and
        // redo enter here directly. Only items that really change are recorded, which keeps the
        // inverse exact.
        if (!item || item->boolForKey(kShowAttributes, FieldItem) == value)
            continue;
        item->setBool(value, kShowAttributes, FieldItem);
        recorded->addObject(item->pointerDictionary());
        // Attributes form a chain from attribute() through lower(). All of them are laid out
        // again, as the whole chain appears or disappears with the flag.
        for (OutlineItem* attribute = item->attribute(); attribute; attribute = attribute->lower())
            relayout.push_back(attribute);
    }
    if (recorded->isEmpty())
        return;
    // The inverse is the same method with the opposite value and only the recorded items. If three
    // of five items were switched on, undo switches off those three; running it registers the step
    // back in turn.
    registerUndo([this, value, recorded] { setShowAttributesPointers(!value, recorded); });
    // The attributes must be in the outline's list before the layout call that is limited to
    // changed items, and the list is cleared afterwards so they do not carry over into a later
    // layout.
    outline().addAddedItems(relayout);
    if (_outliner_document)
        _outliner_document->recalculateOutlineLayoutOnlyForChangedItems(true, true);
    outline().clearChangedItemsList();
    if (_outliner_document)
        _outliner_document->validatePanelButtons();
}

void ControllerDocument::setLockedPointers(bool value, const Ref<Array>& pointers)
{
    if (!pointers)
        return;
    Ref<Array> recorded = Array::create();
    for (const Value& pointer : *pointers) {
        ControllerItem* item = ownItemWithPointer(pointer.toDictionary());
        // Items already in the wanted state are left out of the record, so undo cannot flip a lock
        // that this call did not set.
        if (!item || item->boolForKey(KeyLock, FieldItem) == value)
            continue;
        item->setLock(value);
        recorded->addObject(item->pointerDictionary());
    }
    if (recorded->isEmpty())
        return;
    registerUndo([this, value, recorded] { setLockedPointers(!value, recorded); });
    if (_outliner_document) {
        _outliner_document->validatePanelButtons();
        _outliner_document->setBaseSplitViewNeedsDisplay();
    }
}

void ControllerDocument::setInlinedPointers(bool value, const Ref<Array>& pointers)
{
    if (!pointers)
        return;
    Ref<Array> recorded = Array::create();
    // Raw item pointers serve only the layout call within this method; the undo closure keeps the
    // pointer dictionaries instead.
    std::vector<ControllerItem*> changed;
    for (const Value& pointer : *pointers) {
        ControllerItem* item = ownItemWithPointer(pointer.toDictionary());
        if (!item || item->boolForKey(kFold, FieldItem) == value)
            continue;
        item->setBool(value, kFold, FieldItem);
        recorded->addObject(item->pointerDictionary());
        changed.push_back(item);
    }
    if (recorded->isEmpty())
        return;
    registerUndo([this, value, recorded] { setInlinedPointers(!value, recorded); });
    if (_outliner_document) {
        _outliner_document->recalculateOutlineLayoutWithItems(changed);
        _outliner_document->validatePanelButtons();
    }
}

// Applies a flag per entry, so one list may hide some items and show others. The inverse has the
// same form and is run through this method again, for undo as well as redo.
void ControllerDocument::setInvisibleWithPointers(const Ref<Array>& entries)
{
    const bool showInvisible = documentAttributes()->objectForKey(kShowInvisibleItems).toBool();
    if (!entries || entries->isEmpty())
        return;
    Ref<Array> inverse = Array::create();
    std::vector<OutlineItem*> relayout;
    for (const Value& value : *entries) {
        Ref<Dictionary> entry = value.toDictionary();
        ControllerItem* item = ownItemWithPointer(entry);
        if (!item)
            continue;
        const bool flag = entry->objectForKey(kFlag).toBool();
        if (item->boolForKey(KeyInvisible, FieldItem) == flag)
            continue;
        // A copy carries the opposite flag, which leaves the caller's entry unchanged. An entry
        // that hid an item yields one with the flag false.
        Ref<Dictionary> opposite = entry->mutableCopy();
        opposite->setObject(!flag, kFlag);
        inverse->addObject(opposite);
        item->setInvisible(flag);
        // While invisible items are on display, the flag moves nothing in the layout, and
        // redrawing is enough. Otherwise a hidden item is listed alone, but one that reappears
        // brings its displayed descendants with it, and they need layout too.
        if (!showInvisible) {
            if (flag) {
                relayout.push_back(item);
            } else {
                std::vector<ControllerItem*> displayed;
                item->recursiveCollectDisplayedItemsArray(displayed, item, false);
                relayout.push_back(item);
                relayout.insert(relayout.end(), displayed.begin(), displayed.end());
            }
        }
    }
    if (inverse->isEmpty())
        return;
    registerUndo([this, inverse] { setInvisibleWithPointers(inverse); });
    if (!showInvisible) {
        Outline& register_ = outline();
        // The added items list is borrowed for this layout. Entries already in it are set aside,
        // the list is filled with the affected items only, and the earlier entries are put back
        // afterwards; without that, pending additions would be lost.
        std::vector<OutlineItem*> kept;
        for (const Ref<OutlineItem>& item : register_.addedItems())
            kept.push_back(item.get());
        register_.clearAddedItemsList();
        register_.addAddedItems(relayout);
        if (_outliner_document)
            _outliner_document->recalculateOutlineLayoutOnlyForChangedItems(true, true);
        register_.clearAddedItemsList();
        register_.addAddedItems(kept);
    }
    if (_outliner_document) {
        _outliner_document->validatePanelButtons();
        _outliner_document->setBaseSplitViewNeedsDisplay();
    }
}

// Works in stages: gather the items that differ and their parents, set whole families or the whole
// document, then settle the ancestors from their children. Every changed item leaves an entry with
// its former flag, and one undo step covers them all.
void ControllerDocument::setCheckedPointers(bool value, const Ref<Array>& pointers)
{
    if (!pointers || pointers->isEmpty())
        return;
    ControllerItem* top = rootItem();
    const bool undoFlag = !value;
    // Taken once, so all items changed by this call share the same modification date.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Outline& register_ = outline();
    Ref<Array> entries = Array::create();
    // Meant for items just switched to value: their former flag was the opposite, which is what
    // undoFlag holds.
    auto entryFor = [undoFlag](OutlineItem* item) {
        Ref<Dictionary> entry = item->pointerDictionary();
        entry->setObject(undoFlag, kFlag);
        return entry;
    };
    std::vector<ControllerItem*> changedItems;
    std::vector<OutlineItem*> parents;
    std::unordered_set<OutlineItem*> parentSet;
    bool wholeDocument = false;
    std::unordered_set<ControllerItem*> taken;
    for (const Value& value_ : *pointers) {
        ControllerItem* item = ownItemWithPointer(value_.toDictionary());
        if (!item || !item->hasCheckbox() || item->boolForKey(KeyCheck, FieldItem) == value)
            continue;
        // The top item stands for the whole document, so the remaining pointers need no look; the
        // loop over all items covers them.
        if (item == top) {
            wholeDocument = true;
            break;
        }
        if (!taken.insert(item).second)
            continue;
        changedItems.push_back(item);
        auto addParent = [&](OutlineItem* parent) {
            if (parent && parentSet.insert(parent).second)
                parents.push_back(parent);
        };
        // A clone's mark can matter to the parent of every clone in its group, so all those
        // parents are collected. The set keeps a shared parent from being listed twice.
        if (!item->isClone())
            addParent(item->parentStored());
        else
            for (CloneItem* member : item->cloneItems())
                addParent(member->parentStored());
    }
    const QString preparing = localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Preparing for Undo"));
    if (wholeDocument) {
        if (_outliner_document)
            _outliner_document->setProgressMessage(preparing);
        const std::vector<OutlineItem*> all = items();
        // Progress is reported about fifty times at most for lists of round size: 1000 items give
        // a step of 20. The lower bound of 1 keeps the modulo below from dividing by zero, and
        // lists under 1000 items report no rate.
        const size_t step = std::max<size_t>(1, all.size() / 50);
        for (size_t i = 0; i < all.size(); ++i) {
            OutlineItem* item = all[i];
            if (item->boolForKey(KeyCheck, FieldItem) != value) {
                item->setObjectDirectly(value, KeyCheck, FieldItem);
                item->setObjectDirectly(Value::date(now), KeyValue, ColumnModificationDate);
                // The stores are silent: the differential save must still rewrite the item.
                register_.addModifiedItem(item);
                register_.addValueChangedItem(item);
                entries->addObject(entryFor(item));
            }
            if (_outliner_document && all.size() > 999 && i % step == 0)
                _outliner_document->setProgressRate(double(i + 1) / double(all.size()));
        }
        // One recursive pass from the top replaces a statistics update per item.
        top->recursiveUpdateStatisticsFromItem(top);
    } else if (!changedItems.empty()) {
        std::vector<ControllerItem*> queue;
        for (ControllerItem* item : changedItems) {
            // Families are simply joined, so an item may occur twice. The second time its flag
            // already equals value, and it is neither set nor recorded again.
            const std::vector<ControllerItem*> family = familyOf(item);
            queue.insert(queue.end(), family.begin(), family.end());
        }
        std::vector<ControllerItem*> list;
        std::unordered_set<ControllerItem*> dropped;
        // Of clones for which cloneCheckedState() holds, the first one met stays and the others
        // are dropped. If A1 and A2 are such clones, the queue A1, B, A2 becomes A1, B, and
        // setChecked is called once for the pair.
        for (ControllerItem* item : queue) {
            if (dropped.count(item))
                continue;
            list.push_back(item);
            if (item->isClone() && item->cloneCheckedState())
                for (CloneItem* clone : item->cloneItems()) {
                    auto* member = static_cast<ControllerItem*>(clone);
                    if (member != item && member->cloneCheckedState())
                        dropped.insert(member);
                }
        }
        if (_outliner_document)
            _outliner_document->setProgressMessage(preparing);
        const size_t step = std::max<size_t>(1, list.size() / 50);
        for (size_t i = 0; i < list.size(); ++i) {
            ControllerItem* item = list[i];
            if (item->boolForKey(KeyCheck, FieldItem) != value) {
                item->setChecked(value);
                item->setModifiedDate(now);
                register_.addModifiedItem(item);
                entries->addObject(entryFor(item));
            }
            if (_outliner_document && list.size() > 999 && i % step == 0)
                _outliner_document->setProgressRate(double(i + 1) / double(list.size()));
        }
        // Each clone of a changed item heads a family of its own in another place, so all members
        // are recounted, not just the one that was picked.
        std::vector<ControllerItem*> recounted;
        for (ControllerItem* item : changedItems) {
            if (!item->isClone())
                recounted.push_back(item);
            else
                for (CloneItem* member : item->cloneItems())
                    recounted.push_back(static_cast<ControllerItem*>(member));
        }
        recountFamiliesInOnePass(recounted);
    }
    if (!parents.empty()) {
        // Parents are sorted by rising level, then serial number, and walked backwards: levels 1,
        // 3, 2 are handled as 3, 2, 1. Deeper marks have to settle first, because a parent's mark
        // is derived from its children's.
        std::stable_sort(parents.begin(), parents.end(), [](OutlineItem* a, OutlineItem* b) {
            if (a->indentLevel() != b->indentLevel())
                return a->indentLevel() < b->indentLevel();
            return a->serialNumber() < b->serialNumber();
        });
        // A checked item with any unchecked child loses its mark, and an unchecked item whose
        // children are all checked gains one. With children on, on, off, a checked parent is
        // switched off and an unchecked one stays. Without children neither condition holds, so
        // the mark is kept.
        auto recompute = [&](OutlineItem* node) {
            auto* item = static_cast<ControllerItem*>(node);
            if (!item->hasCheckbox())
                return;
            const bool checked = item->boolForKey(KeyCheck, FieldItem);
            bool allChecked = item->child() != nullptr;
            for (OutlineItem* child = item->child(); child; child = child->lower())
                if (!child->boolForKey(KeyCheck, FieldItem)) {
                    allChecked = false;
                    break;
                }
            bool anyUnchecked = false;
            for (OutlineItem* child = item->child(); child; child = child->lower())
                anyUnchecked |= !child->boolForKey(KeyCheck, FieldItem);
            if ((checked && anyUnchecked) || (!checked && allChecked)) {
                item->setChecked(!checked);
                item->setModifiedDate(now);
                register_.addModifiedItem(item);
                Ref<Dictionary> entry = item->pointerDictionary();
                // Records the item's own former state instead of using entryFor, because the
                // direction of this flip comes from the children and not from value.
                entry->setObject(checked, kFlag);
                entries->addObject(entry);
            }
            // Done even when the mark stays, since counts below the item may have changed.
            item->updateStatisticsForFamily();
        };
        // Each walk climbs through the stored parents and stops at level 0; the top item is then
        // recomputed once, after everything beneath it.
        for (auto it = parents.rbegin(); it != parents.rend(); ++it)
            for (OutlineItem* node = *it; node && node->indentLevel() > 0; node = node->parentStored())
                recompute(node);
        if (top)
            recompute(top);
    }
    if (_outliner_document)
        _outliner_document->hideProgress();
    if (entries->isEmpty())
        return;
    // Undo restores the recorded flags one by one instead of calling this method with the opposite
    // value, which would spread again. If a parent is checked while child A was on and child B
    // off, only the parent and B are recorded, and A keeps its mark after undo.
    registerUndo([this, entries] { setCheckedForUndoWithPointers(entries); });
    if (_outliner_document) {
        _outliner_document->validatePanelButtons();
        _outliner_document->setBaseSplitViewNeedsDisplay();
    }
}

// --- Invisible items display ---

void ControllerDocument::toggleHiddenItemsAppearance()
{
    const bool show = !documentAttributes()->objectForKey(kShowInvisibleItems).toBool();
    setHiddenItemsAppearance(show);
    setUndoActionName(show ? QStringLiteral("Show Invisible Items") : QStringLiteral("Hide Invisible Items"));
}

// Editing is closed before the layout changes and reopened afterwards. Selection and cursor need
// adjusting only when hiding, because showing takes nothing off the display.
void ControllerDocument::setHiddenItemsAppearance(bool show)
{
    ControllerItem* edited = editingItem();
    ControllerItem* cursored = itemAtCursor();
    const bool flushDisabledHere = disableFlushWindowIfNeeded();
    if (edited)
        setEditing(false, edited->pointerDictionary());
    setHiddenItemsShown(show);
    if (!show) {
        if (!_selectedFields->isEmpty())
            setSelectedObjectsWithUndo(displayedSelectedObjects());
        if (cursored && !cursored->isShown())
            setCursoredItemPointer(nullptr, false);
    }
    if (edited && (show || !edited->boolForKey(KeyInvisible, FieldItem))) {
        setEditing(true, edited->pointerDictionary());
        if (FieldEditor* editor = textview(); editor && editor->editingItem())
            editor->setSelectedRanges(storedRanges(edited, _cursoredField));
    }
    enableFlushWindowIf(flushDisabledHere);
}

void ControllerDocument::setHiddenItemsShown(bool show)
{
    // The stored value is kept as it is, not reduced to a bool, so that the undo closure can write
    // it back unchanged. An unchanged setting returns before any undo is registered.
    const Value current = documentAttributes()->objectForKey(kShowInvisibleItems);
    if (show == current.toBool())
        return;
    // Undo puts back the stored value itself, an absent one included.
    registerUndo([this, current] {
        // The present value is read and its inverse registered before the old one is written back;
        // read afterwards, it would already be the restored value, and redo would do nothing.
        const Value now = documentAttributes()->objectForKey(kShowInvisibleItems);
        registerUndo([this, now] { setHiddenItemsShown(now.toBool()); });
        documentAttributes()->setObject(current, kShowInvisibleItems);
        if (_outliner_document)
            _outliner_document->recalculateOutlineLayoutOnlyForChangedItems(false, true);
    });
    documentAttributes()->setObject(show, kShowInvisibleItems);
    if (_outliner_document) {
        _outliner_document->recalculateOutlineLayoutOnlyForChangedItems(false, true);
        _outliner_document->validatePanelButtons();
    }
}

// --- Bookmarking dropped items ---

void ControllerDocument::bookmarkDroppedItems(const Pasteboard& pasteboard)
{
    // Data that cannot be decoded gives null, and the drop is ignored.
    Ref<Array> dropped = decodeItemIdentifierPasteboardData(pasteboard.dataForType(ItemIdentifierPasteboardType));
    if (!dropped)
        return;
    Ref<Array> pointers = Array::create();
    for (const Value& value : *dropped) {
        // Pointers into another document resolve to nothing here: the undo of this document
        // must not change items of another.
        ControllerItem* item = ownItemWithPointer(value.toDictionary());
        if (item && !item->boolForKey(KeyBookmark, FieldItem))
            pointers->addObject(item->pointerDictionary());
    }
    if (pointers->isEmpty())
        return;
    // The bookmark is set through the style sheet rule machinery, not by writing the flag on each
    // item. Note that setObject takes the value first and the key second: the key "format" holds
    // KeyBookmark.
    Ref<Dictionary> rule = Dictionary::create();
    rule->setObject(KeyBookmark, QStringLiteral("format"));
    rule->setObject(0, QStringLiteral("level from"));
    rule->setObject(0, QStringLiteral("level to"));
    rule->setObject(true, QStringLiteral("value"));
    Ref<Dictionary> request = Dictionary::create();
    request->setObject(rule, QStringLiteral("rule"));
    request->setObject(FieldItem, PointerField);
    Ref<Array> requests = Array::create();
    requests->addObject(request);
    // A false result stops here, so neither the bookmark lists nor the undo action name is
    // touched.
    if (!changeStyleSheetRules(requests, pointers, nullptr))
        return;
    updateBookmarksList();
    setUndoActionName(QStringLiteral("Bookmark"));
    if (StylingServices* services = stylingServices())
        services->updateBookmarkList();
}

} // namespace ziv
