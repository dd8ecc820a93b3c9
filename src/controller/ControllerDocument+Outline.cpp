// Statistics, parent check states and the neighbour-dependent layout data of the items a
// structure change touched: only those items, their subtrees and their ancestors are visited.
#include "controller/ControllerDocument.h"
#include "controller/ControllerInternal.h"
#include "controller/FamilyStatistics.h"
#include "controller/PointerSet.h"
#include "controller/ProgressSteps.h"

#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"

#include <QDateTime>

#include <algorithm>
#include <unordered_set>

namespace ziv {

namespace {

// The parent rule: an item with children is checked exactly when all of them are; one whose
// children are gone is unchecked. Answers the state the item should have.
bool checkStateByChildren(const OutlineItem* item)
{
    if (!item->child())
        return false;
    for (const OutlineItem* child = item->child(); child; child = child->lower())
        if (!child->boolForKey(KeyCheck, FieldItem))
            return false;
    return true;
}

// Every given parent and its ancestors below the top item, each once, deepest first: an item
// is brought up to date only after all of its changed descendants.
std::vector<OutlineItem*> ancestorsDeepestFirst(const std::vector<OutlineItem*>& parents)
{
    std::unordered_set<const OutlineItem*> seen;
    std::vector<OutlineItem*> chain;
    for (OutlineItem* parent : parents)
        for (OutlineItem* item = parent; item && item->indentLevel() > 0 && seen.insert(item).second;
             item = item->parentStored())
            chain.push_back(item);
    std::stable_sort(chain.begin(), chain.end(), [](OutlineItem* a, OutlineItem* b) {
        if (a->indentLevel() != b->indentLevel())
            return a->indentLevel() > b->indentLevel();
        return a->serialNumber() > b->serialNumber();
    });
    return chain;
}

} // namespace

void ControllerDocument::updateStatisticsForChangedItems(const std::vector<ControllerItem*>& items)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ControllerItem* top = rootItem();
    if (items.empty())
        return;
    Outline& register_ = outline();
    if (std::all_of(items.begin(), items.end(), [top](ControllerItem* item) { return item == top; })) {
        // Only the top item listed: when it lost children (items under it deleted, a paste under
        // it undone) it sums those left again, or its counts kept the removed items'.
        const std::vector<OutlineItem*> removedParents = register_.removedItemsParents();
        if (top && std::find(removedParents.begin(), removedParents.end(), top) != removedParents.end())
            top->updateStatisticsForFamily();
        return;
    }
    const std::vector<ControllerItem*> topmost = removeRedundantEntriesFrom(items);
    std::vector<OutlineItem*> parents;
    std::vector<ControllerItem*> recounted;
    for (ControllerItem* item : topmost)
        if (register_.itemWithUniqueID(item->uniqueIdValue()) == item) {
            recounted.push_back(item);
            if (OutlineItem* parent = item->parentStored())
                parents.push_back(parent);
        }
    // When most of the outline changed (a command on every child of a large outline), one walk
    // recounts it all: the families' own walk and then every parent summing its children again
    // read each changed item twice. The items that did not change count as they did, so the
    // sums are the same; the parents' check states, which read no count, are settled first.
    // The walk reaches no attribute item nor anything below one: a family there is recounted
    // on its own as before.
    const bool wholeOutline = top && register_.itemWithUniqueID(top->uniqueIdValue()) == top
        && recounted.size() > 4096 && qsizetype(recounted.size()) * 2 >= register_.count()
        && std::all_of(recounted.begin(), recounted.end(), [top](const ControllerItem* item) {
               const OutlineItem* up = item;
               while (up->parentStored() && !up->attributeParentStored())
                   up = up->parentStored();
               return up == top;
           });
    // Items only added under the top item (a paste at the top level, its redo): the pass adds
    // each new family's sums to the top item's counts, which hold the rest of the outline
    // already, so its children need not be summed again (every item of a flat outline). Known
    // before the pass, which counts statistics an opening left for later, the new items among
    // them, and would add theirs twice.
    const bool addedToTop = !wholeOutline && top && family_statistics::quickRoute()
        && recounted.size() == topmost.size() && register_.removedItemsParents().empty()
        && !register_.hasStatisticsLeftForLater() && top->statistic(StatFamilyItemCount, FieldItem) > 0
        && [&] {
               PointerSet added(register_.addedItems().size());
               for (const Ref<OutlineItem>& item : register_.addedItems())
                   added.insert(item.get());
               return std::all_of(recounted.begin(), recounted.end(), [&](const ControllerItem* item) {
                   return item->parentStored() == top && added.contains(item);
               });
           }();
    if (!wholeOutline)
        recountFamiliesInOnePass(recounted);
    if (_outliner_document && topmost.size() > 999)
        _outliner_document->setProgressRate(0.7);
    for (OutlineItem* parent : register_.removedItemsParents())
        if (parent != top && parent->serialNumber() != 0)
            parents.push_back(parent);

    const std::vector<OutlineItem*> chain = ancestorsDeepestFirst(parents);
    Ref<Array> records = Array::create();
    auto applyParentRule = [&](ControllerItem* item) { return applyParentCheckRule(item, now, records); };
    const ProgressSteps parentProgress(_outliner_document, chain.size(), 0.7, 0.3);
    for (size_t i = 0; i < chain.size(); ++i) {
        auto* item = static_cast<ControllerItem*>(chain[i]);
        applyParentRule(item);
        if (!wholeOutline)
            item->updateStatisticsForFamily();
        parentProgress.at(i);
    }
    if (top) {
        // The top item recounted with its whole family just now sums the children as they still
        // are: unless its own check changed since, summing its children again (every item of a
        // flat outline) gives the same counts.
        const bool topCounted
            = !wholeOutline && chain.empty() && ((recounted.size() == 1 && recounted.front() == top) || addedToTop);
        const bool topCheckChanged = applyParentRule(top);
        if (wholeOutline)
            top->recursiveUpdateStatisticsFromItem(top);
        else if (!topCounted || topCheckChanged)
            top->updateStatisticsForFamily();
    }
    if (!records->isEmpty())
        registerUndo([this, records] { setCheckedForUndoWithPointers(records); });
}

void ControllerDocument::updateStatisticsForEditedItem(ControllerItem* item)
{
    ControllerItem* top = rootItem();
    Outline& register_ = outline();
    if (!item || item == top || register_.itemWithUniqueID(item->uniqueIdValue()) != item
        || !register_.removedItemsParents().empty()) {
        updateStatisticsForChangedItems({item});
        return;
    }
    // The ancestors' family counts, read before anything changes: each still sums its children
    // as they were. A parent of hundreds of thousands of children (the top item of a large
    // outline) is then brought up to date without reading them.
    std::vector<ControllerItem*> ancestors;
    std::vector<AttributedItem::FamilyCounts> before;
    const std::optional<AttributedItem::FamilyCounts> itemBefore = item->tableFamilyCounts();
    for (OutlineItem* up = item->parentStored(); up; up = up->parentStored()) {
        auto* ancestor = static_cast<ControllerItem*>(up);
        const std::optional<AttributedItem::FamilyCounts> counts = ancestor->tableFamilyCounts();
        if (!counts || !itemBefore || (up->indentLevel() <= 0 && up != top)) {
            updateStatisticsForChangedItems({item});
            return;
        }
        ancestors.push_back(ancestor);
        before.push_back(*counts);
    }
    if (ancestors.empty() || ancestors.back() != top) {
        updateStatisticsForChangedItems({item});
        return;
    }
    recountFamiliesInOnePass({item});
    std::optional<AttributedItem::FamilyCounts> change;
    if (const std::optional<AttributedItem::FamilyCounts> after = item->tableFamilyCounts()) {
        change.emplace();
        for (size_t i = 0; i < change->size(); ++i)
            (*change)[i] = (*after)[i] - (*itemBefore)[i];
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Ref<Array> records = Array::create();
    for (size_t i = 0; i < ancestors.size(); ++i) {
        ControllerItem* ancestor = ancestors[i];
        const AttributedItem::FamilyCounts flagsBefore = ancestor->ownFlagCounts();
        applyParentCheckRule(ancestor, now, records);
        // Where a count cannot be passed on, this ancestor and those above sum their children.
        if (change)
            change = ancestor->updateStatisticsForFamilyWithChange(before[i], flagsBefore, *change);
        if (!change)
            ancestor->updateStatisticsForFamily();
    }
    if (!records->isEmpty())
        registerUndo([this, records] { setCheckedForUndoWithPointers(records); });
}

bool ControllerDocument::applyParentCheckRule(ControllerItem* item, const QDateTime& date, const Ref<Array>& records)
{
    // One rule everywhere: only an item that shows a checkbox follows its children's checks, so
    // a parent without one keeps its state and its modification date.
    if (!item || !item->hasCheckbox())
        return false;
    const bool current = item->boolForKey(KeyCheck, FieldItem);
    const bool wanted = checkStateByChildren(item);
    if (wanted == current)
        return false;
    item->setChecked(wanted);
    item->setModifiedDate(date);
    Ref<Dictionary> record = item->pointerDictionary();
    record->setObject(current, kFlag);
    if (records)
        records->addObject(record);
    return true;
}

void ControllerDocument::setCheckedForUndoWithPointers(const Ref<Array>& entries)
{
    if (!entries)
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Ref<Array> recorded = Array::create();
    std::vector<ControllerItem*> changed;
    for (const Value& value : *entries) {
        Ref<Dictionary> entry = value.toDictionary();
        ControllerItem* item = entry ? itemWithPointer(entry) : nullptr;
        if (!item)
            continue;
        const bool flag = entry->boolForKey(kFlag);
        item->setChecked(flag);
        item->setModifiedDate(now);
        Ref<Dictionary> record = item->pointerDictionary();
        record->setObject(!flag, kFlag);
        recorded->addObject(record);
        changed.push_back(item);
    }
    if (!recorded->isEmpty())
        registerUndo([this, recorded] { setCheckedForUndoWithPointers(recorded); });
    // Only the changed families and their ancestors can count otherwise than before, as in the
    // step itself; recounting the whole document took most of undoing a check of a few items.
    // When most items changed, one walk over the document is cheaper than finding the families.
    ControllerItem* top = rootItem();
    if (top && changed.size() > 4096 && qsizetype(changed.size()) * 2 >= outline().count()) {
        top->recursiveUpdateStatisticsFromItem(top);
    } else if (top && !changed.empty()) {
        std::vector<ControllerItem*> recounted;
        std::vector<OutlineItem*> parents;
        for (ControllerItem* item : removeRedundantEntriesFrom(changed)) {
            const auto note = [&](ControllerItem* member) {
                recounted.push_back(member);
                if (OutlineItem* parent = member->parentStored())
                    parents.push_back(parent);
            };
            if (!item->isClone())
                note(item);
            else
                for (CloneItem* member : item->cloneItems())
                    note(static_cast<ControllerItem*>(member));
        }
        recountFamiliesInOnePass(recounted);
        for (OutlineItem* ancestor : ancestorsDeepestFirst(parents))
            static_cast<ControllerItem*>(ancestor)->updateStatisticsForFamily();
        top->updateStatisticsForFamily();
    }
    if (_outliner_document) {
        _outliner_document->validatePanelButtons();
        _outliner_document->setBaseSplitViewNeedsDisplay();
    }
}

namespace {

// How far ahead of a walk over many rows their entries in the sets of the walk are loaded: the
// sets of 100,000 rows lie far beyond the cache, and each row missed it in each of them.
constexpr size_t RowsAhead = 16;

// A sibling some rows below the one a walk down a chain of siblings is at. It goes two siblings
// for each of the walk's until it is RowsAhead ahead, so that the short walks of a change
// scattered over many families read few siblings they never reach.
class SiblingsAhead {
public:
    explicit SiblingsAhead(OutlineItem* first)
        : _at(first)
    {
    }
    // Called once for each row of the walk, in order: the sibling RowsAhead below the row (null
    // until it is that far ahead, and once the chain ends).
    OutlineItem* step()
    {
        const size_t wanted = _steps++ + RowsAhead;
        for (int move = 0; move < 2 && _at && _moved < wanted; ++move) {
            _at = _at->lower();
            ++_moved;
        }
        return _moved == wanted ? _at : nullptr;
    }

private:
    OutlineItem* _at;
    size_t _steps = 0;
    size_t _moved = 0;
};

} // namespace

bool ControllerDocument::updateLayoutForChangedItems(const std::vector<ControllerItem*>& items)
{
    if (items.empty())
        return true;
    OutlineLayout* layout = outlineLayout();
    if (!layout)
        return false;
    const bool showInvisible = documentAttributes()->boolForKey(QStringLiteral("document.show_invisible_items"));
    ControllerItem* top = rootItem();
    // The widths the rows of each changed item's family were laid out with, read before the
    // labelling below: a row labelled as its cell is made widens its family's labels at once,
    // and read after it the family's widths looked unchanged, so its other rows and their
    // ancestors kept the places and minima of the narrower labels.
    struct FamilyWidths {
        ControllerItem* parent;
        float label, checkbox, attributeCheckbox;
    };
    std::vector<FamilyWidths> families;
    {
        PointerSet seenParents;
        const auto note = [&](OutlineItem* up) {
            if (up && (up->child() || up->attribute()) && seenParents.insert(up)) {
                auto* parent = static_cast<ControllerItem*>(up);
                families.push_back({parent, layout->maxLabelWidth(parent), layout->maxCheckboxWidth(parent),
                    layout->maxCheckboxWidthForAttributes(parent)});
            }
        };
        for (ControllerItem* item : items) {
            note(item->parentStored() ? item->parentStored() : item->attributeParentStored());
            // Its own family too: its children are labelled again below with it, and a parent
            // listed for a child it lost (a deleted item, an added one undone) has no changed
            // row in that family to name it. Left out, its rows kept the places of the wider
            // labels of before, and its frame their left edge.
            note(item);
        }
    }
    const std::vector<ControllerItem*> topmost = removeRedundantEntriesFrom(items);
    // By address: an item is one object of the outline, and reading each one's id cost a
    // look-up in its fields.
    PointerSet listed;
    const bool wholeOutline = top && std::find(topmost.begin(), topmost.end(), top) != topmost.end();
    // The rows' cells, made here for rows put in, read their margins once per stylesheet.
    layout->labelRowsTogether([&] {
        if (wholeOutline) {
            layout->recursiveUpdateLabelSizeWithNumber(top, 0, QString(), true);
        } else {
            PointerSet handled(items.size());
            listed.reserve(items.size());
            for (size_t i = 0, n = items.size(); i < n; ++i) {
                if (i + RowsAhead < n)
                    listed.prefetch(items[i + RowsAhead]);
                listed.insert(items[i]);
            }
            for (size_t t = 0, n = topmost.size(); t < n; ++t) {
                if (t + RowsAhead < n)
                    handled.prefetch(topmost[t + RowsAhead]);
                ControllerItem* const item = topmost[t];
                if (handled.contains(item))
                    continue;
                OutlineItem* parent = item->parentStored();
                const QString prefix = parent ? static_cast<StyledItem*>(parent)->labelString() : QString();
                bool numberKept = false;
                SiblingsAhead ahead(item);
                for (OutlineItem* sibling = item; sibling; sibling = sibling->lower()) {
                    if (handled.contains(sibling))
                        break;
                    if (OutlineItem* coming = ahead.step()) {
                        handled.prefetch(coming);
                        listed.prefetch(coming);
                    }
                    // A sibling is numbered from the one above it. Past an unchanged item whose
                    // number stayed, the numbers below are those they were given last time: an item
                    // that came, went or moved is on the list, with its neighbours or its parent.
                    if (numberKept && !listed.contains(sibling->upper()))
                        break;
                    handled.insert(sibling);
                    const auto* previous = static_cast<StyledItem*>(sibling->upper());
                    const int numberBefore = static_cast<StyledItem*>(sibling)->headingNumber();
                    layout->recursiveUpdateLabelSizeWithNumber(static_cast<ControllerItem*>(sibling),
                        previous ? previous->headingNumber() : 0, prefix, true);
                    numberKept = static_cast<StyledItem*>(sibling)->headingNumber() == numberBefore;
                }
            }
        }
        for (ControllerItem* item : items)
            layout->updateCheckboxSize(item);
    });
    std::vector<ControllerItem*> collected;
    for (const auto& [parent, label, checkbox, attributeCheckbox] : families) {
        if (!parent->child() && !parent->attribute())
            continue;
        // A row left out of the change whose family's widths changed before it was read above
        // (its new sibling's label made with its cell), or whose own label was made again,
        // has its family laid out again with it.
        // The widths are summed first and set once: set to nothing and raised again, a family
        // whose widths came out as they were counted two changes, and every row of it not in the
        // change (the top item's 100,000 rows after a paste below them) was laid out again.
        bool stale = false;
        if (parent->child()) {
            float widestLabel = 0.0f;
            float widestCheckbox = 0.0f;
            SiblingsAhead ahead(parent->child());
            for (OutlineItem* child = parent->child(); child; child = child->lower()) {
                auto* childItem = static_cast<ControllerItem*>(child);
                if (OutlineItem* coming = ahead.step()) {
                    if (!stale && !wholeOutline)
                        listed.prefetch(coming);
                    layout->prefetchRow(static_cast<ControllerItem*>(coming));
                }
                widestLabel = std::max(widestLabel, float(layout->labelFrame(childItem).width()));
                widestCheckbox = std::max(widestCheckbox, float(layout->checkboxFrame(childItem).width()));
                if (!stale && !wholeOutline && !listed.contains(child))
                    stale = !layout->laidOutWithItsFamily(childItem);
            }
            layout->setMaxLabelWidth(parent, widestLabel);
            layout->setMaxCheckboxWidth(parent, widestCheckbox);
        }
        if (parent->attribute()) {
            float widest = 0.0f;
            for (OutlineItem* attribute = parent->attribute(); attribute; attribute = attribute->lower())
                widest = std::max(widest, float(layout->checkboxFrame(static_cast<ControllerItem*>(attribute)).width()));
            layout->setMaxCheckboxWidthForAttributes(parent, widest);
        }
        if (!stale && layout->maxLabelWidth(parent) == label && layout->maxCheckboxWidth(parent) == checkbox
            && layout->maxCheckboxWidthForAttributes(parent) == attributeCheckbox)
            continue;
        collected.push_back(parent);
        // The rows of the family, from each member: the top item's are listed whether it is
        // expanded or not, and a walk from it did not reach them.
        const bool topFamily = !parent->parentStored() && !parent->attributeParentStored();
        for (const bool attributes : {false, true}) {
            if (attributes ? !parent->entersAttributes(showInvisible)
                           : !topFamily && !parent->entersChildren(showInvisible))
                continue;
            for (OutlineItem* member = attributes ? parent->attribute() : parent->child(); member;
                 member = member->lower()) {
                auto* row = static_cast<ControllerItem*>(member);
                // A row without rows below it is its own walk: one walk set up per row of the top
                // item's 100,000 cost more than reading them.
                if (!member->child() && !member->attribute()) {
                    if (row->isShownFor(showInvisible))
                        collected.push_back(row);
                } else {
                    row->recursiveCollectDisplayedItemsArray(collected, member, showInvisible);
                }
            }
        }
    }
    PointerSet seen(collected.size());
    std::vector<OutlineItem*> shown;
    // A top item is no row: the root hidden, it collects the rows of its family only.
    bool hiddenRow = false;
    for (ControllerItem* item : collected) {
        if (item->isShown()) {
            if (seen.insert(item))
                shown.push_back(item);
        } else if (item->parentStored() || item->attributeParentStored()) {
            hiddenRow = true;
        }
    }
    // Nothing beyond the changed rows where no family needs its rows laid out again: their own
    // layout is the whole of it. Rows to lay out of which none shows (under a collapsed item),
    // and an outline labelled whole, whose families other than those above were not compared,
    // take a pass over every row.
    if (shown.empty())
        return !hiddenRow && !wholeOutline;
    outline().addChangedItems(shown);
    return true;
}

} // namespace ziv
