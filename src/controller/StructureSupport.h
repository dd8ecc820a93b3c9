// Keys of the records that undo structure changes, and small tree helpers shared by the
// structure groups of the controller.
#pragma once

#include "controller/ControllerInternal.h"
#include "model/CloneItem.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "model/StyledItem.h"

#include <QString>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ziv::structure_support {

// Position record of a deleted item and move record.
inline const QString kRecordItem = QStringLiteral("item");
inline const QString kRecordParent = QStringLiteral("parent");
inline const QString kRecordAttributeParent = QStringLiteral("attribute parent");
inline const QString kRecordUpper = QStringLiteral("upper");
inline const QString kRecordLower = QStringLiteral("lower");
inline const QString kRecordTop = QStringLiteral("top");
inline const QString kRecordPositionParent = QStringLiteral("position parent");
inline const QString kRecordPositionIndex = QStringLiteral("position index");
inline const QString kRecordPositionAttribute = QStringLiteral("position attribute");
inline const QString kRecordDestination = QStringLiteral("destination");
inline const QString kRecordMode = QStringLiteral("mode");

// Existing items whose clone lists a paste of the nodes may rewrite: the originals the nodes
// name, the members their lists name, and the groups of both; in the order the nodes are read.
void collectCloneReferences(const Ref<Array>& nodes, Outline& outline, std::vector<CloneItem*>& found);

// Whether undoing a deletion gives the deletion's records to the items it restores (as it does)
// or copies them as it copies any others; tests compare the two.
void setDeletionRecordsGiven(bool given);
// Whether items made from copy nodes keep their fields flat (as they do) or in the dictionaries
// of the nodes' data; tests compare the two.
void setMadeItemsFlat(bool flat);
// Whether the items a paste makes become the selection as they are listed (as they do, when
// nothing else is selected) or through the merge with the current selection; tests compare the two.
void setPasteSelectsDirectly(bool directly);
// Whether the copied items a paste read from the pasteboard are freed on a thread of their own
// once the items are made from them (as they are), or on the main thread as the paste ends; tests
// compare the two.
void setPastedRecordsFreedAside(bool aside);
// Whether the end of a change keeps the selection's derived lists when setting the shown
// selection again would give them back unchanged (as it does) or always sets it again; tests
// compare the two.
void setUnchangedSelectionKept(bool kept);
// Whether the end of a change that sets the shown selection again, every entry still shown,
// records for its undo that the same entries are kept if the lists still match them (as it does),
// or that they are set again; tests compare the two.
void setShownSelectionKeptAgain(bool kept);
// Whether an item made from copy nodes that takes its fields for its own is made bare, as an item
// read from a file is (as it is), or as a new item with dates and an id that the fields replace;
// tests compare the two.
void setOwnFieldsMadeAsStored(bool stored);
// Whether an item restored from a deletion's records is made in its flat form at once from the
// records' entries (as it is), or takes a new dictionary of each field that it flattens; tests
// compare the two.
void setGivenEntriesMadeFlat(bool flat);
// Whether the items a deletion removes together keep the neighbours' ids they hold as they are
// unlinked one after another (as they do), or have each id stored and removed again; tests
// compare the two.
void setLeavingItemsLinksLeft(bool left);
// Whether an item pasted from data others hold is made in its flat form at once from a copy of
// each value (as it is), or from a copy of the whole data that it flattens; tests compare the two.
void setCopiedEntriesMadeFlat(bool flat);
// Whether the data of a large deletion's records are made on several cores before the records
// are put together (as they are), or each as its record is made; tests compare the two.
void setDeletionDataMadeAlongside(bool alongside);
// Whether the records of a large deletion are freed on a thread of their own once the step that
// holds them is gone (as they are), or where it goes; tests compare the two.
void setDeletionRecordsFreedAside(bool aside);
// Whether the items a large undone deletion restores are made from its records on several cores
// before they are placed (as they are), or each as it is placed; tests compare the two.
void setGivenItemsMadeAlongside(bool alongside);
// Whether the items a large paste of copied records makes are made from the records on several
// cores before they are placed (as they are), or each as it is placed; tests compare the two.
void setCopiedItemsMadeAlongside(bool alongside);
// Whether the items a large undone deletion makes ahead leave their clone originals out and are
// read for their bookmarks on the cores that make them (as they are), or as they are placed;
// tests compare the two.
void setGivenItemsReadAlongside(bool alongside);

// Item flags the structure groups share with the rest of the controller.
using ziv::kExpand;
using ziv::kShowAttributes;

// Applies the compiled stylesheets to every member of the item's family.
inline void applyStylesheetsToFamily(ControllerItem* item, Columns* columns)
{
    item->walkFamilies(item, true, [columns](OutlineItem* member, bool) {
        static_cast<StyledItem*>(member)->applyStylesheetArrayWithColumns(columns);
        return OutlineItem::WalkStep::Continue;
    });
}

// The items whose clone lists and marks a change of these families can touch: every member of
// the families and every member of their clone groups.
inline std::vector<CloneItem*> cloneStateScope(const std::vector<ControllerItem*>& roots)
{
    std::vector<CloneItem*> scope;
    std::unordered_set<CloneItem*> seen;
    for (ControllerItem* root : roots) {
        std::vector<OutlineItem*> family;
        root->recursiveCollectFamilyIDsInArray(family, root);
        for (OutlineItem* member : family) {
            auto* clone = static_cast<CloneItem*>(member);
            if (seen.insert(clone).second)
                scope.push_back(clone);
            for (CloneItem* other : clone->cloneItems())
                if (seen.insert(other).second)
                    scope.push_back(other);
        }
    }
    return scope;
}

inline CloneItem* asClone(OutlineItem* item)
{
    return dynamic_cast<CloneItem*>(item);
}
inline ControllerItem* asController(OutlineItem* item)
{
    return static_cast<ControllerItem*>(item);
}
// The stored parent, or for an attribute item its owner.
inline OutlineItem* ownerOf(const OutlineItem* item)
{
    return item->parentStored() ? item->parentStored() : item->attributeParentStored();
}
// Counted along the links: the cached child numbers lag behind moves made without rebuilding.
inline int indexAmongSiblings(const OutlineItem* item)
{
    int index = 0;
    for (const OutlineItem* it = item->upper(); it; it = it->upper())
        ++index;
    return index;
}
// indexAmongSiblings for many items of one chain: every item walked over is remembered, so that
// the indexes of a whole run of siblings cost one walk, not one walk each.
class SiblingIndexes {
public:
    int indexOf(const OutlineItem* item)
    {
        // Siblings mostly come one after another, each below the one asked before: its index
        // follows, with no table entry. The last answer also ends the walk below, so that an
        // item reached that way is never walked over to the start of its chain.
        if (_last && item->upper() == _last) {
            _last = item;
            return ++_lastIndex;
        }
        std::vector<const OutlineItem*> walked;
        int index = -1; // of the item above the walked ones; none above the first of the chain
        for (const OutlineItem* it = item; it; it = it->upper()) {
            if (it == _last) {
                index = _lastIndex;
                break;
            }
            if (auto found = _known.find(it); found != _known.end()) {
                index = found->second;
                break;
            }
            walked.push_back(it);
        }
        for (auto it = walked.rbegin(); it != walked.rend(); ++it)
            _known[*it] = ++index;
        _last = item;
        _lastIndex = index;
        return index;
    }

private:
    std::unordered_map<const OutlineItem*, int> _known;
    const OutlineItem* _last = nullptr;
    int _lastIndex = -1;
};
inline bool isExpanded(const OutlineItem* item)
{
    return item->boolForKey(kExpand, FieldItem);
}
// Whether sortBySerial reads each item's serial number once (the quick route) or at every
// comparison; tests compare the two.
bool serialsReadOnce();
void setSerialsReadOnce(bool once);

template<class T> void sortBySerial(std::vector<T*>& items)
{
    if (!serialsReadOnce()) {
        std::stable_sort(items.begin(), items.end(), [](T* a, T* b) { return a->serialNumber() < b->serialNumber(); });
        return;
    }
    // A serial number is looked up in the outline's lists: a sort of 100,000 deleted items read
    // one for every comparison, and the items mostly come in outline order already.
    std::vector<std::pair<int, T*>> keyed;
    keyed.reserve(items.size());
    bool sorted = true;
    for (T* item : items) {
        const int serial = item->serialNumber();
        sorted = sorted && (keyed.empty() || keyed.back().first <= serial);
        keyed.emplace_back(serial, item);
    }
    if (sorted)
        return;
    std::stable_sort(keyed.begin(), keyed.end(), [](const std::pair<int, T*>& a, const std::pair<int, T*>& b) {
        return a.first < b.first;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        items[i] = keyed[i].second;
}
template<class T> void sortByLevel(std::vector<T*>& items)
{
    std::stable_sort(items.begin(), items.end(), [](T* a, T* b) {
        if (a->indentLevel() != b->indentLevel())
            return a->indentLevel() < b->indentLevel();
        return a->serialNumber() < b->serialNumber();
    });
}
// The last item of the item's family in document order (the item, its attributes, its children).
inline OutlineItem* lastOfFamily(OutlineItem* item)
{
    while (true) {
        if (item->bottomChild())
            item = item->bottomChild();
        else if (item->bottomAttribute())
            return item->bottomAttribute();
        else
            return item;
    }
}
inline OutlineItem* previousInDocumentOrder(OutlineItem* item)
{
    if (OutlineItem* upper = item->upper())
        return lastOfFamily(upper);
    if (OutlineItem* owner = item->attributeParentStored())
        return owner;
    if (OutlineItem* parent = item->parentStored())
        return parent->bottomAttribute() ? parent->bottomAttribute() : parent;
    return nullptr;
}
inline OutlineItem* nextInDocumentOrder(OutlineItem* item)
{
    if (item->attribute())
        return item->attribute();
    if (item->child())
        return item->child();
    for (OutlineItem* it = item; it;) {
        if (it->lower())
            return it->lower();
        if (OutlineItem* owner = it->attributeParentStored()) {
            if (owner->child())
                return owner->child();
            it = owner;
        } else {
            it = it->parentStored();
        }
    }
    return nullptr;
}

} // namespace ziv::structure_support
