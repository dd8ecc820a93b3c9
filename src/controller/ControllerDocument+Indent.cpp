// Promote, demote, indent and outdent: items change level while the rows keep their order on
// screen. All moves go through moveMultipleItems and expansions through setExpanded, each
// registering its own inverse inside one structure change.
#include "controller/ControllerDocument.h"

#include "controller/CloneGuards.h"
#include "controller/StructureSupport.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace ziv {

using namespace structure_support;

namespace {

std::vector<ControllerItem*> childControllersOf(OutlineItem* item)
{
    std::vector<ControllerItem*> children;
    for (OutlineItem* child = item->child(); child; child = child->lower())
        children.push_back(asController(child));
    return children;
}

bool mayHaveChildren(ControllerItem* item)
{
    return !item->noChildren();
}

// The listed items by unique id (an item with no id is nobody's clone), as places in the list so
// that an item listed twice counts twice, as the pairwise guards count it.
std::unordered_map<std::uint64_t, std::vector<size_t>> placesById(const std::vector<ControllerItem*>& items)
{
    std::unordered_map<std::uint64_t, std::vector<size_t>> places;
    places.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        if (const Value id = items[i]->uniqueId(); !id.isNil())
            places[id.toUInt64()].push_back(i);
    return places;
}

// Calls `met(i)` once for every listed item i (other than `b`) that `b` is a clone of. Only a
// clone holds the list of its family, so the pairs come from those lists instead of asking every
// pair of a selection, which at tens of thousands of items took minutes.
template <typename Met>
bool forEachListedCloneOf(ControllerItem* b, const std::vector<ControllerItem*>& items,
    const std::unordered_map<std::uint64_t, std::vector<size_t>>& places, Met met)
{
    const Ref<Array> pointers = b->cloneItemPointers();
    if (!pointers)
        return false;
    std::unordered_set<std::uint64_t> seen;
    for (const Value& pointer : *pointers) {
        const Ref<Dictionary> dictionary = pointer.toDictionary();
        if (!dictionary)
            continue;
        const std::uint64_t id = dictionary->objectForKey(PointerID).toUInt64();
        if (!seen.insert(id).second)
            continue;
        const auto found = places.find(id);
        if (found == places.end())
            continue;
        for (size_t i : found->second)
            if (items[i] != b && met(i))
                return true;
    }
    return false;
}

// Whether two listed clones are of one family (promote refuses them).
bool listsClonesOfOneAnother(const std::vector<ControllerItem*>& items)
{
    if (!clone_guards::quickRoute()) {
        for (ControllerItem* item : items)
            for (ControllerItem* other : items)
                if (other != item && item->isClone() && other->isClone() && item->isCloneOf(other))
                    return true;
        return false;
    }
    if (std::none_of(items.begin(), items.end(), [](ControllerItem* item) { return item->isClone(); }))
        return false;
    const auto places = placesById(items);
    for (ControllerItem* item : items)
        if (item->isClone()
            && forEachListedCloneOf(item, items, places, [&](size_t i) { return items[i]->isClone(); }))
            return true;
    return false;
}

// Whether a listed item has more than one other listed clone of it that is neither beside it
// nor the last of its siblings (demote refuses it).
bool crowdsAnItemWithItsClones(const std::vector<ControllerItem*>& items)
{
    if (!clone_guards::quickRoute()) {
        for (ControllerItem* a : items) {
            int count = 0;
            for (ControllerItem* b : items)
                if (b != a && b->isCloneOf(a) && b->lower() != a && a->lower() != b && b->lower())
                    ++count;
            if (count > 1)
                return true;
        }
        return false;
    }
    const auto places = placesById(items);
    std::vector<int> counts(items.size(), 0);
    for (ControllerItem* b : items) {
        if (!b->lower())
            continue;
        const bool crowded = forEachListedCloneOf(b, items, places, [&](size_t i) {
            ControllerItem* a = items[i];
            return b->lower() != a && a->lower() != b && ++counts[i] > 1;
        });
        if (crowded)
            return true;
    }
    return false;
}

} // namespace

// --- Promote ---

void ControllerDocument::promote()
{
    if (_isMultiLevelItemsSelected)
        return;
    std::vector<ControllerItem*> items = selectedItemsIncludingItemAtCursor();
    excludeTopAndHoist(items);
    if (items.empty() || std::none_of(items.begin(), items.end(), [](ControllerItem* item) { return item->child(); }))
        return;
    std::vector<Ref<Dictionary>> pointers;
    for (ControllerItem* item : items)
        pointers.push_back(item->pointerDictionary());
    runStructureCommand(QStringLiteral("Promote"), [&] {
        for (const Ref<Dictionary>& pointer : pointers) {
            ControllerItem* item = itemWithPointer(pointer);
            if (!item)
                continue;
            std::vector<ControllerItem*> children = childControllersOf(item);
            if (children.empty())
                continue;
            if (!isExpanded(item))
                setExpanded(true, Array::create({item->pointerDictionary()}));
            moveMultipleItems(children, item, 1);
        }
    });
}

bool ControllerDocument::canPromote() const
{
    if ((_outliner_document && _outliner_document->isDocumentLocked()) || _isMultiLevelItemsSelected)
        return false;
    std::vector<ControllerItem*> items = selectedItemsIncludingItemAtCursor();
    excludeTopAndHoist(items);
    if (items.empty())
        return false;
    if (std::any_of(items.begin(), items.end(), [](ControllerItem* item) { return item->isAttributeItem(); })
        || listsClonesOfOneAnother(items))
        return false;
    return std::any_of(items.begin(), items.end(), [](ControllerItem* item) { return item->child(); });
}

// --- Demote ---

// The working list without the hoisted item, and whether the clone guard and the feasibility test
// pass (K, the number of siblings that would move, in `movable`).
bool ControllerDocument::demoteList(std::vector<ControllerItem*>& items, int& movable) const
{
    items = selectedItemsIncludingItemAtCursor();
    if (ControllerItem* hoisted = hoistedItem())
        std::erase(items, hoisted);
    movable = 0;
    if (items.empty())
        return false;
    const std::unordered_set<const OutlineItem*> listed(items.begin(), items.end());
    if (crowdsAnItemWithItsClones(items))
        return false;
    // The siblings taken in are gathered over all the items and each item is asked about all of
    // them so far; a selection of whole runs (Select All) gathers few.
    std::vector<OutlineItem*> following;
    for (ControllerItem* a : items) {
        if (!mayHaveChildren(a))
            continue;
        for (OutlineItem* sibling = a->lower(); sibling && !listed.count(sibling); sibling = sibling->lower()) {
            following.push_back(sibling);
            ++movable;
        }
        for (OutlineItem* entry : following)
            if (cantMoveItemTo(entry, a, 2))
                return false;
    }
    return movable > 0;
}

void ControllerDocument::demote()
{
    if (_isMultiLevelItemsSelected)
        return;
    std::vector<ControllerItem*> items;
    int movable = 0;
    if (!demoteList(items, movable))
        return;
    std::vector<Ref<Dictionary>> pointers;
    for (ControllerItem* item : items)
        pointers.push_back(item->pointerDictionary());
    runStructureCommand(QStringLiteral("Demote"), [&] {
        std::unordered_set<std::uint64_t> listed;
        for (const Ref<Dictionary>& pointer : pointers)
            listed.insert(pointer->objectForKey(PointerID).toUInt64());
        for (const Ref<Dictionary>& pointer : pointers) {
            ControllerItem* a = itemWithPointer(pointer);
            if (!a || !mayHaveChildren(a))
                continue;
            auto* b = asController(a->lower());
            if (b && a->isClone() && b->isClone() && b->isCloneOf(a))
                continue;
            std::vector<ControllerItem*> following;
            for (OutlineItem* sibling = b; sibling && !listed.count(sibling->uniqueIdValue()); sibling = sibling->lower())
                following.push_back(asController(sibling));
            if (following.empty())
                continue;
            moveToEndOfChildren(following, a);
        }
    });
}

bool ControllerDocument::canDemote() const
{
    if ((_outliner_document && _outliner_document->isDocumentLocked()) || _isMultiLevelItemsSelected)
        return false;
    std::vector<ControllerItem*> items;
    int movable = 0;
    if (!demoteList(items, movable))
        return false;
    return std::none_of(items.begin(), items.end(), [](ControllerItem* item) { return item->isAttributeItem(); });
}

// --- Indent ---

void ControllerDocument::indentItems()
{
    std::vector<ControllerItem*> items = selectedItemsIncludingItemAtCursor();
    if (items.empty())
        return;
    sortByLevel(items);
    if (ControllerItem* hoisted = hoistedItem())
        std::erase(items, hoisted);
    std::erase_if(items, [](ControllerItem* item) { return !item->upper(); });
    std::unordered_set<std::uint64_t> indentSet;
    for (ControllerItem* item : items)
        indentSet.insert(item->uniqueIdValue());
    std::vector<Ref<Dictionary>> heads;
    for (ControllerItem* item : items) {
        OutlineItem* upper = item->upper();
        const bool upperStartsOwnRun = upper->child() && isExpanded(upper);
        if (indentSet.count(upper->uniqueIdValue()) && !upperStartsOwnRun)
            continue;
        heads.push_back(item->pointerDictionary());
    }
    if (heads.empty())
        return;
    runStructureCommand(QStringLiteral("Indent"), [&] {
        for (const Ref<Dictionary>& pointer : heads) {
            ControllerItem* head = itemWithPointer(pointer);
            if (!head || !head->upper())
                continue;
            auto* parent = asController(head->upper());
            std::vector<ControllerItem*> run;
            for (OutlineItem* it = head; it && indentSet.count(it->uniqueIdValue()); it = it->lower()) {
                auto* item = asController(it);
                if (!cantMoveItemTo(item, parent, 2))
                    run.push_back(item);
                if (item->child() && isExpanded(item))
                    break;
            }
            sortBySerial(run);
            if (run.empty())
                continue;
            ControllerItem* last = run.back();
            if (last->child()) {
                std::vector<ControllerItem*> children = childControllersOf(last);
                moveMultipleItems(children, last, 1);
                for (ControllerItem* child : children)
                    if (ControllerItem* moved = itemWithPointer(child->pointerDictionary()))
                        run.push_back(moved);
                sortBySerial(run);
            }
            if (OutlineItem* bottom = parent->bottomChild()) {
                if (!isExpanded(parent))
                    setExpanded(true, Array::create({parent->pointerDictionary()}));
                moveMultipleItems(run, asController(bottom), 1);
            } else {
                moveMultipleItems(run, parent, 2);
            }
        }
    });
}

// --- Outdent ---

std::vector<Ref<Dictionary>> ControllerDocument::outdentCandidates() const
{
    std::vector<ControllerItem*> items = selectedItemsIncludingItemAtCursor();
    sortByLevel(items);
    if (ControllerItem* hoisted = hoistedItem())
        std::erase(items, hoisted);
    const int minimum = _hoistHistoryArray->isEmpty() ? 1 : _hoistItemIndentLevel + 1;
    std::vector<ControllerItem*> candidates;
    for (ControllerItem* item : items) {
        OutlineItem* parent = item->parentStored();
        if (parent && item->indentLevel() > minimum && !cantMoveItemTo(item, parent, 1))
            candidates.push_back(item);
    }
    // A candidate stays when a sibling after it that is no candidate could not become its child.
    // Each chain of siblings is walked once from its end, so a long run costs one pass.
    const std::unordered_set<const OutlineItem*> chosen(candidates.begin(), candidates.end());
    std::unordered_set<const OutlineItem*> blocked;
    std::unordered_set<const OutlineItem*> walkedParents;
    for (ControllerItem* item : candidates) {
        OutlineItem* parent = item->parentStored();
        if (!walkedParents.insert(parent).second)
            continue;
        std::vector<OutlineItem*> others;
        for (OutlineItem* sibling = parent->bottomChild(); sibling; sibling = sibling->upper()) {
            if (!chosen.count(sibling)) {
                others.push_back(sibling);
                continue;
            }
            for (OutlineItem* other : others)
                if (cantMoveItemTo(other, sibling, 2)) {
                    blocked.insert(sibling);
                    break;
                }
        }
    }
    std::vector<Ref<Dictionary>> pointers;
    for (ControllerItem* item : candidates)
        if (!blocked.count(item))
            pointers.push_back(item->pointerDictionary());
    return pointers;
}

void ControllerDocument::outdentItems()
{
    const std::vector<Ref<Dictionary>> candidates = outdentCandidates();
    if (candidates.empty())
        return;
    runStructureCommand(QStringLiteral("Outdent"), [&] {
        std::vector<bool> done(candidates.size(), false);
        for (size_t i = candidates.size(); i-- > 0;) {
            if (done[i])
                continue;
            ControllerItem* item = itemWithPointer(candidates[i]);
            if (!item || !item->parentStored())
                continue;
            auto* parent = asController(item->parentStored());
            // The siblings that followed it become its last children.
            if (item->lower()) {
                std::vector<ControllerItem*> following;
                for (OutlineItem* sibling = item->lower(); sibling; sibling = sibling->lower())
                    following.push_back(asController(sibling));
                if (OutlineItem* last = item->bottomChild())
                    moveMultipleItems(following, asController(last), 1);
                else
                    moveMultipleItems(following, item, 2);
            }
            // Candidates right above it go with it: each would only take the ones below as
            // children and follow the parent in turn, so the run moves as one, in its order.
            std::vector<ControllerItem*> group {item};
            size_t j = i;
            while (j > 0 && group.back()->upper() && itemWithPointer(candidates[j - 1]) == group.back()->upper()) {
                --j;
                done[j] = true;
                group.push_back(asController(group.back()->upper()));
            }
            std::reverse(group.begin(), group.end());
            moveMultipleItems(group, parent, 1);
        }
    });
}

bool ControllerDocument::canOutdentItems() const
{
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return false;
    std::vector<ControllerItem*> items = selectedItemsIncludingItemAtCursor();
    excludeTopAndHoist(items);
    if (items.empty()
        || std::any_of(items.begin(), items.end(), [](ControllerItem* item) { return item->isAttributeItem(); }))
        return false;
    return !outdentCandidates().empty();
}

} // namespace ziv
