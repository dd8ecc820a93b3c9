// Clones: Clone, Unclone and Unclone All, the cloned attributes (shared check state and
// stylesheets), their states and validators, and the undo primitive of field values.
#include "controller/ControllerDocument.h"
#include "controller/StructureSupport.h"

#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/UserEvent.h"
#include "stylesheet/ItemStylesheets.h"

#include <algorithm>
#include <unordered_set>

namespace ziv {

namespace {
// Extra key in the pointer dictionaries that changeCloneAttributeForItems() records. It carries
// the item's own check value or stylesheets from before sharing was switched on, so that the
// inverse call can put them back. An entry without it restores no value.
const QString kOldValue = QStringLiteral("old value");
const QString kStylesheetEntry = QStringLiteral("stylesheet");
const QString kItem = QStringLiteral("item");
const QString kIsClone = QStringLiteral("isClone");
const QString kIsCloned = QStringLiteral("isCloned");
const QString kCharacterCount = QStringLiteral("character count");
const QString kWordCount = QStringLiteral("word count");
constexpr int kTypeStylesheets = 0;
constexpr int kTypeCheck = 102;

bool optionHeld()
{
    return (CurrentEvent::state().modifierFlags & ModifierFlag::Option) != 0;
}

} // namespace

// --- Clone ---

void ControllerDocument::cloneSelectedItems()
{
    ControllerItem* edited = editingItem();
    std::vector<ControllerItem*> list = removeRedundantEntriesFrom(selectedItemsIncludingItemAtCursor());
    excludeTopAndHoist(list);
    if (list.empty())
        return;
    // The early return stands before this call, so every path that disables flushing also reaches
    // enableFlushWindowIf() with the same answer. A return added further down would skip that, the
    // end of the structure change and the resumed editing.
    const bool flushDisabled = disableFlushWindowIfNeeded();
    if (edited)
        setEditing(false, edited->pointerDictionary());
    beginChangeOutlineStructureOnlyLayoutChangedItems(true, true);
    // The flags and lists as they are: Clone marks its sources as cloned roots, and undo must
    // take that mark away again (it would otherwise stay, and be saved).
    const Ref<Array> previousStates = cloneStatesOf(structure_support::cloneStateScope(list));
    // Registered first, so that undo, which takes the latest registration first, deletes the
    // copies and only then puts the old flags and lists back on the remaining items.
    registerUndo([this, previousStates] { restoreCloneStates(previousStates); });
    Ref<Array> created = Array::create();
    Columns* columns = &columnManager();
    for (ControllerItem* source : list) {
        source->setClonedState(true);
        Ref<Array> nodes = Array::create();
        source->recursiveItemArrayForCopy(*nodes, source, false, true, true);
        if (source->isClone())
            for (CloneItem* member : source->cloneItems())
                member->setClonedState(true);
        std::vector<ControllerItem*> made;
        // One call makes the copy for the source itself and the later calls make those for its
        // family, all from the same nodes and all gathered in `made`. Example: P and P' are clones
        // of each other, with A and A' as their children number 0. Cloning A creates a copy for A
        // and, because A' is a member of A's group with the same childNo, one for A' too; a member
        // at childNo 3 gets none.
        recursiveCreateItemWithEnumerator(nodes, &made, nullptr, source, nullptr, nullptr, false, true);
        // Inside a cloned family every copy of that family gets its copy too.
        if (auto* parent = static_cast<CloneItem*>(source->parentStored()); parent && parent->isClone())
            for (CloneItem* member : source->cloneItems())
                if (member != source && member->childNo() == source->childNo())
                    recursiveCreateItemWithEnumerator(
                        nodes, &made, nullptr, member, nullptr, nullptr, true, true);
        // Rebuilt after the items are created and before their pointer dictionaries are taken,
        // because `created` is what undo uses to find them again.
        outline().reconstructSerializedItemsIDs();
        for (ControllerItem* item : removeRedundantEntriesFrom(made)) {
            created->addObject(item->pointerDictionary());
            structure_support::applyStylesheetsToFamily(item, columns);
            item->recursiveMakeCloneWithLevelFromItem(item);
        }
    }
    registerUndo([this, created] { deleteMultipleItems(created); });
    endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
    if (edited && !edited->isDeleted())
        resumeEditingAfterStructureChange(edited, false);
    enableFlushWindowIf(flushDisabled);
    setUndoActionName(QStringLiteral("Clone"));
}

bool ControllerDocument::canClone() const
{
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return false;
    std::vector<ControllerItem*> list = removeRedundantEntriesFrom(selectedItemsIncludingItemAtCursor());
    excludeTopAndHoist(list);
    if (list.empty() || _isMultiLevelItemsSelected)
        return false;
    return std::none_of(
        list.begin(), list.end(), [](ControllerItem* item) { return item->isAttributeItem(); });
}

// --- Unclone ---

void ControllerDocument::uncloneSelectedItems()
{
    Ref<Array> roots = Array::create();
    for (ControllerItem* item : selectedItemsIncludingItemAtCursor())
        if (item->isCloned())
            roots->addObject(item->pointerDictionary());
    if (roots->isEmpty())
        return;
    ControllerItem* edited = editingItem();
    const bool flushDisabled = disableFlushWindowIfNeeded();
    if (edited)
        setEditing(false, edited->pointerDictionary());
    if (optionHeld())
        uncloneAllMultipleItems(roots);
    else
        uncloneMultipleItems(roots);
    if (edited && !edited->isDeleted())
        resumeEditingAfterStructureChange(edited, false);
    enableFlushWindowIf(flushDisabled);
    setUndoActionName(QStringLiteral("Unclone"));
}

// The first item that is cloned or an attribute item settles the answer. Cloned is tested first,
// so a cloned attribute item gives true. Plain, attribute, cloned gives false; plain, cloned,
// attribute gives true; a selection with neither kind gives false.
bool ControllerDocument::canUnclone() const
{
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return false;
    for (ControllerItem* item : selectedItemsIncludingItemAtCursor()) {
        if (item->isCloned())
            return true;
        if (item->isAttributeItem())
            return false;
    }
    return false;
}

namespace {
// Detaches the roots' families from their groups; answers the roots detached.
std::vector<ControllerItem*> resolveRoots(
    ControllerDocument& controller, const Ref<Array>& pointers, bool wholeGroups)
{
    // Nothing is unlinked here: the list is only gathered, and uncloneRoots() does the detaching
    // once it has recorded the links.
    std::vector<ControllerItem*> roots;
    if (!pointers)
        return roots;
    for (const Value& pointer : *pointers) {
        ControllerItem* item = controller.itemWithPointer(pointer.toDictionary());
        if (!item || !item->isCloned())
            continue;
        std::vector<ControllerItem*> members {item};
        if (wholeGroups)
            for (CloneItem* member : item->cloneItems())
                members.push_back(static_cast<ControllerItem*>(member));
        // Each item enters once, in the order first met. With A and B of the group A, B, C both
        // selected and wholeGroups set, A brings in all three and B adds nothing, so
        // uncloneRoots() records and unlinks each of them a single time.
        for (ControllerItem* member : members)
            if (std::find(roots.begin(), roots.end(), member) == roots.end())
                roots.push_back(member);
    }
    return roots;
}
} // namespace

void ControllerDocument::uncloneMultipleItems(const Ref<Array>& pointers)
{
    uncloneRoots(resolveRoots(*this, pointers, false));
}

void ControllerDocument::uncloneAllMultipleItems(const Ref<Array>& pointers)
{
    uncloneRoots(resolveRoots(*this, pointers, true));
}

// The links have to be recorded while they exist, so collecting comes before the unlinking at the
// end. undoUncloneMultipleItems() reads these records: the item's pointer, the two clone marks and
// the pointers of its group.
void ControllerDocument::uncloneRoots(const std::vector<ControllerItem*>& roots)
{
    Ref<Array> records = Array::create();
    for (ControllerItem* root : roots)
        root->recursiveCollectCloneInfoTo(*records, root);
    if (records->isEmpty())
        return;
    // Besides the links, the exact lists and marks, so that undo leaves no trace of the unlink.
    const Ref<Array> states = cloneStatesOf(structure_support::cloneStateScope(roots));
    registerUndo([this, states] { restoreCloneStates(states); });
    // Undo runs this one first, relinking the groups, and then restoreCloneStates(), which has the
    // last word on lists and marks.
    registerUndo([this, records] { undoUncloneMultipleItems(records); });
    for (ControllerItem* root : roots)
        root->recursiveUnlinkAndFlushClonesWithItem(root);
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
}

void ControllerDocument::undoUncloneMultipleItems(const Ref<Array>& records)
{
    if (!records || records->isEmpty())
        return;
    Ref<Array> pointers = Array::create();
    for (const Value& each : *records)
        if (Ref<Dictionary> record = each.toDictionary())
            pointers->addObject(record->objectForKey(kItem));
    if (pointers->isEmpty())
        return;
    // Redo needs only the item pointers, since uncloneMultipleItems() collects fresh records and
    // states when it runs.
    registerUndo([this, pointers] { uncloneMultipleItems(pointers); });
    for (const Value& each : *records) {
        Ref<Dictionary> record = each.toDictionary();
        ControllerItem* item = record ? itemWithPointer(record->dictionaryForKey(kItem)) : nullptr;
        if (!item)
            continue;
        // The presence of the key is what counts, not its value. A record without it leaves the
        // item's mark as it stands; nothing is cleared here.
        const bool cloned = record->containsKey(kIsCloned);
        if (cloned)
            item->setClonedState(true);
        if (record->containsKey(kIsClone))
            item->setCloneState(true);
        if (Ref<Array> clones = record->arrayForKey(KeyClones))
            for (const Value& pointer : *clones)
                if (ControllerItem* member = itemWithPointer(pointer.toDictionary())) {
                    // Links are kept on both sides. A record for B listing A and C gives A and C a
                    // link to B, and B a link to each of them; the link between A and C is left to
                    // their own records.
                    member->registerClone(item);
                    if (cloned)
                        member->setClonedState(true);
                    item->registerClone(member);
                }
    }
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
}

void ControllerDocument::makeCloneSelectedItems()
{
    if (clonedEnableState() == 0)
        return;
    // A mixed selection, state -1, is uncloned; without Option, only one without a single cloned
    // item is cloned. Because Option leads to Clone here, the whole-group form of Unclone is not
    // what this command asks for.
    if (optionHeld() || clonedState() == 0)
        cloneSelectedItems();
    else
        uncloneSelectedItems();
}

int ControllerDocument::clonedState() const
{
    const std::vector<ControllerItem*> items = selectedItemsFamilyIncludingItemAtCursor();
    const auto cloned
        = std::count_if(items.begin(), items.end(), [](ControllerItem* item) { return item->isCloned(); });
    // Tested before the comparison with the size, since an empty selection would otherwise satisfy
    // 0 == 0 and read as fully cloned. Of three items, none cloned gives 0, three give 1 and two
    // give -1, the mixed state.
    if (cloned == 0)
        return 0;
    return cloned == qsizetype(items.size()) ? 1 : -1;
}

int ControllerDocument::clonedEnableState() const
{
    std::vector<ControllerItem*> items = selectedItemsFamilyIncludingItemAtCursor();
    excludeTopAndHoist(items);
    return items.empty() ? 0 : 1;
}

// --- Cloned attributes ---

ControllerDocument::ClonedAttributeCondition ControllerDocument::getValidateConditionForClonedAttribute(
    int type, const Ref<Array>& targets) const
{
    ClonedAttributeCondition condition;
    for (ControllerItem* item : selectedItemsFamilyIncludingItemAtCursor()) {
        if (!item->isCloned())
            continue;
        ++condition.roots;
        if (targets)
            targets->addObject(item->pointerDictionary());
        if ((type == kTypeStylesheets && item->cloneStylesheets())
            || (type == kTypeCheck && item->cloneCheckedState()))
            ++condition.sharing;
    }
    // Without the first test, a selection with no cloned items would count as all sharing, 0 of 0.
    // setClonedAttribute() negates this: with two cloned items of which one shares, it switches
    // sharing on for both, and the next call switches it off for both.
    condition.allShare = condition.roots >= 1 && condition.sharing == condition.roots;
    return condition;
}

void ControllerDocument::setClonedAttribute(int type)
{
    Ref<Array> targets = Array::create();
    const ClonedAttributeCondition condition = getValidateConditionForClonedAttribute(type, targets);
    if (condition.roots == 0)
        return;
    changeCloneAttributeForItems(targets, !condition.allShare, type);
    setUndoActionName(QStringLiteral("Set Cloned Attribute"));
}

void ControllerDocument::changeCloneAttributeForItems(const Ref<Array>& entries, bool state, int type)
{
    if (!entries || entries->isEmpty() || (type != kTypeCheck && type != kTypeStylesheets))
        return;
    ControllerItem* edited = editingItem();
    const bool flushDisabled = disableFlushWindowIfNeeded();
    if (edited)
        setEditing(false, edited->pointerDictionary());
    Ref<Array> collected = Array::create();
    std::vector<ControllerItem*> changed;
    for (const Value& each : *entries) {
        Ref<Dictionary> entry = each.toDictionary();
        ControllerItem* item = entry ? itemWithPointer(entry) : nullptr;
        if (!item || !item->isCloned())
            continue;
        Ref<Dictionary> recorded = item->pointerDictionary();
        if (type == kTypeCheck) {
            // Items already in the wanted state are left out of the record as well, so undo does
            // not flip them. If A shares and B does not, switching on collects only B, and undo
            // switches off only B.
            if (item->cloneCheckedState() == state)
                continue;
            // Read before the flag changes, because the value may afterwards be the group's.
            // Switching off records none: its inverse merely turns the sharing on again.
            if (state)
                recorded->setObject(item->boolForKey(KeyCheck, FieldItem), kOldValue);
            item->setCloneCheckedState(state);
            // Old values come from a run that switched sharing on, so they arrive together with
            // state false. The flag is cleared first, and the value then goes to this item's own
            // state.
            if (entry->containsKey(kOldValue))
                item->setChecked(entry->boolForKey(kOldValue));
        } else {
            if (item->cloneStylesheets() == state)
                continue;
            if (state)
                if (Ref<Dictionary> own = stylesheetsForItem(item, columnManager().columnsDictionary(), true))
                    recorded->setObject(own, kOldValue);
            item->setCloneStylesheet(state);
            if (Ref<Dictionary> old = entry->dictionaryForKey(kOldValue)) {
                // Only this item: its group no longer shares stylesheets with it.
                setStylesheetsIgnoringClones(Value(old).deepCopy().toDictionary(), item);
                structure_support::applyStylesheetsToFamily(item, &columnManager());
            }
        }
        collected->addObject(recorded);
        changed.push_back(item);
    }
    if (!collected->isEmpty()) {
        registerUndo(
            [this, collected, state, type] { changeCloneAttributeForItems(collected, !state, type); });
        if (_outliner_document)
            _outliner_document->recalculateOutlineLayoutWithItems(changed);
    }
    if (edited && !edited->isDeleted())
        resumeEditingAfterStructureChange(edited, false);
    enableFlushWindowIf(flushDisabled);
}

// --- Field values ---

void ControllerDocument::setFieldValueWithPointers(const Ref<Array>& entries)
{
    if (!entries || entries->isEmpty())
        return;
    Ref<Array> inverse = Array::create();
    Outline& register_ = outline();
    for (const Value& each : *entries) {
        Ref<Dictionary> entry = each.toDictionary();
        ControllerItem* item = entry ? itemWithPointer(entry) : nullptr;
        if (!item)
            continue;
        const QString field = entry->stringForKey(PointerField);
        // The inverse starts as a copy of the entry to keep its pointer and field. For an empty
        // field the value key is then taken out, since the copy would otherwise still hold the new
        // text and undo would write it again.
        Ref<Dictionary> previous = entry->mutableCopy();
        // Copies both ways: a record holding the live text would follow later edits in place,
        // and a restored text edited in place would change the record for the next redo.
        const Value current = item->objectForKeyDirectly(KeyValue, field);
        if (current.isNil())
            previous->removeObjectForKey(KeyValue);
        else
            previous->setObject(current.deepCopy(), KeyValue);
        inverse->addObject(previous);
        const Value value = entry->objectForKey(KeyValue);
        if (!value.isNil()) {
            item->setObject(value.deepCopy(), KeyValue, field);
            if (entry->containsKey(kCharacterCount))
                item->setNumber(entry->integerForKey(kCharacterCount), StatCharacterCount, field);
            if (entry->containsKey(kWordCount))
                item->setNumber(entry->integerForKey(kWordCount), StatWordCount, field);
            register_.addModifiedItem(item);
            register_.addValueChangedItem(item);
        } else {
            item->setObjectDirectly(Value(), KeyValue, field);
            item->setNumber(0, StatCharacterCount, field);
            item->setNumber(0, StatWordCount, field);
            register_.addModifiedItem(item);
        }
        if (item->boolForKey(KeyBookmark, FieldItem))
            _needsReconstructBookmarkGUI = true;
    }
    if (inverse->isEmpty())
        return;
    registerUndo([this, inverse] { setFieldValueWithPointers(inverse); });
    setNeedsReloadFontConfigurerText();
    if (_outliner_document) {
        _outliner_document->enableKeyboardNavigationIfNeeded();
        _outliner_document->setBaseSplitViewNeedsDisplay();
    }
}

} // namespace ziv
