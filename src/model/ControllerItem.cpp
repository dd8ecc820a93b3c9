#include "model/ControllerItem.h"
#include "model/CopyRecordData.h"
#include "model/GoneRowsKept.h"
#include "platform/services/ParallelWork.h"

#include "model/Document.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "toolbox/Utilities.h"
#include "model/ModelFileKeys.h"

#include <QDateTime>

#include <algorithm>
#include <typeinfo>
#include <utility>

namespace ziv {

namespace {

const QString KeyShowAttributes = QStringLiteral("show attributes");
const QString FormatFilter = QStringLiteral("filter");

// The keys every copy of an item writes (a deletion's records, a copy, a paste's nodes), kept as
// the program's own texts: each node and item data made and freed a copy of its own.
const bool copyNodeKeysRegistered = [] {
    registerDictionaryKeys({CopyNodeData, CopyNodeAttributes, CopyNodeChild, KeyStyleSheetArrayCache,
        KeyCloneDescendantInfo, KeyCloneOriginalItem, KeyClones, KeyClone});
    return true;
}();

// A document's items are of one or two concrete types, and for a given type the controller part
// sits at one place: the answer for the last type met is reused instead of walking the class
// hierarchy (a quarter of expanding a family of hundreds of thousands of rows).
struct LastControllerCast {
    const std::type_info* type = nullptr;
    bool isController = false;
    std::ptrdiff_t offset = 0;
};
thread_local LastControllerCast lastControllerCast;

// The cast of an item of another type than the last one met, remembered for its type.
[[gnu::noinline]] ControllerItem* controllerCastOfNewType(OutlineItem* item, const std::type_info& type)
{
    ControllerItem* cast = dynamic_cast<ControllerItem*>(item);
    lastControllerCast.type = &type;
    lastControllerCast.isController = cast != nullptr;
    lastControllerCast.offset = cast ? reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(item) : 0;
    return cast;
}

// Inline: the walk over a large family asks it for every row.
inline ControllerItem* asController(OutlineItem* item)
{
    if (!item)
        return nullptr;
    const std::type_info& type = typeid(*item);
    if (lastControllerCast.type != &type)
        return controllerCastOfNewType(item, type);
    return lastControllerCast.isController ? reinterpret_cast<ControllerItem*>(reinterpret_cast<char*>(item) + lastControllerCast.offset)
                                 : nullptr;
}

bool compiledHasItemFormat(const StyledItem* item, const QString& format)
{
    const Ref<Dictionary>& cache = item->stylesheetArrayCache();
    if (!cache)
        return false;
    Ref<Dictionary> entry = cache->dictionaryForKey(FieldItem);
    return entry && !entry->objectForKey(format).isNil();
}

// The field's "value" when it is a non-empty mutable attributed string.
AttributedString* markedText(OutlineItem* item, const QString& field)
{
    if (!item || field.isNull())
        return nullptr;
    auto* text = dynamic_cast<AttributedString*>(
        const_cast<Object*>(item->objectForKeyDirectly(KeyValue, field).toObjectPointer()));
    return text && text->isMutable() && text->length() > 0 ? text : nullptr;
}

bool sameTextId(const Value& value, const Value& textId)
{
    return value.isNumber() && value.toUInt64() == textId.toUInt64();
}

} // namespace

Ref<ControllerItem> ControllerItem::initWithDocument(Document* document)
{
    // The document's own item class: items made by commands must be shown like the items read
    // from its file (a window's items carry the cells that lay them out and draw them).
    if (document) {
        Ref<OutlineItem> made = document->newItem();
        auto* own = dynamic_cast<ControllerItem*>(made.get());
        // A class of the document's own initialises itself; a plain item is configured here.
        if (own && typeid(*own) != typeid(ControllerItem)) {
            if (!own->outline())
                own->setOutline(&document->outline());
            return Ref<ControllerItem>(own);
        }
    }
    Ref<ControllerItem> item = makeRef<ControllerItem>();
    item->configureWithDictionary(nullptr);
    if (document)
        item->setOutline(&document->outline());
    return item;
}

int ControllerItem::compareVisibleSerialNumber(const ControllerItem* other) const
{
    if (!other)
        return 1;
    const int mine = visibleSerialNumber();
    const int theirs = other->visibleSerialNumber();
    if (mine < theirs)
        return -1;
    return mine > theirs ? 1 : 0;
}

bool ControllerItem::rowLags(size_t* place) const
{
    // A row above the lag holds its own number; a lagging row is found where its stored number
    // plus the lag points. Each item is in the list once, so the two never both match (with no
    // lag in numbers, the stored number of a lagging row is not above the lag's start).
    const LaggingRows& lag = *s_laggingRows;
    const std::vector<ControllerItem*>& rows = *lag.rows;
    const int stored = _visibleSerialNumber;
    if (stored < 0)
        return false;
    if (size_t(stored) < lag.from && size_t(stored) < rows.size() && rows[size_t(stored)] == this)
        return false;
    const long long truly = (long long)stored + lag.numbers;
    if (truly < (long long)lag.from || truly >= (long long)rows.size() || rows[size_t(truly)] != this)
        return false;
    *place = size_t(truly);
    return true;
}

int ControllerItem::laggingSerialNumber() const
{
    size_t place = 0;
    return rowLags(&place) ? int(place) : _visibleSerialNumber;
}

double ControllerItem::laggingFrameOffset() const
{
    size_t place = 0;
    return rowLags(&place) ? s_laggingRows->offset : 0;
}

void ControllerItem::setLaggingRows(const LaggingRows* lag)
{
    if (s_laggingRows && lag && s_laggingRows->rows != lag->rows)
        settleLaggingRows();
    s_laggingRows = lag;
}

void ControllerItem::settleLaggingRows()
{
    const LaggingRows* lag = s_laggingRows;
    if (!lag)
        return;
    s_laggingRows = nullptr;
    if (lag->settle)
        lag->settle();
}

void ControllerItem::forgetLaggingRowsOf(const std::vector<ControllerItem*>* rows)
{
    if (s_laggingRows && s_laggingRows->rows == rows)
        s_laggingRows = nullptr;
}

bool ControllerItem::shouldBeHiddenByFilter() const
{
    return isFiltered() && compiledHasItemFormat(this, FormatFilter);
}

bool ControllerItem::isShownFor(bool showInvisibleItems) const
{
    if (showInvisibleItems)
        return true;
    if (shouldBeHiddenByFilter())
        return false;
    RowFlags kept;
    return keptRowFlags(kept) ? !kept.invisible : !objectForKeyDirectly(KeyInvisible, FieldItem).toBool();
}

// The row walks of a layout pass ask these of every row: an item kept flat answers from its kept
// flags instead of scanning its block of entries, which a walk over a long outline waited for.
bool ControllerItem::entersAttributes(bool showInvisibleItems) const
{
    if (!attribute())
        return false;
    if (RowFlags kept; keptRowFlags(kept))
        return kept.showAttributes && (showInvisibleItems || !kept.invisible);
    return objectForKeyDirectly(KeyShowAttributes, FieldItem).toBool()
        && (showInvisibleItems || !objectForKeyDirectly(KeyInvisible, FieldItem).toBool());
}

bool ControllerItem::entersChildren(bool showInvisibleItems) const
{
    if (!child())
        return false;
    if (RowFlags kept; keptRowFlags(kept))
        return kept.expand && (showInvisibleItems || !kept.invisible);
    return objectForKeyDirectly(KeyExpand, FieldItem).toBool()
        && (showInvisibleItems || !objectForKeyDirectly(KeyInvisible, FieldItem).toBool());
}

void ControllerItem::recursiveCollectDisplayedItemsArray(
    std::vector<ControllerItem*>& array, OutlineItem* stopItem, bool showInvisibleItems)
{
    // Explicit stacks instead of recursion: no depth or length of chain can exhaust the stack.
    OutlineItem* const stopNext = stopItem ? stopItem->lower() : nullptr;
    struct Pending {
        OutlineItem* item;
        bool onStartChain;
    };
    std::vector<Pending> pending {{this, true}};
    while (!pending.empty()) {
        const Pending current = pending.back();
        pending.pop_back();
        OutlineItem* next = current.item->lower();
        if (current.onStartChain && next == stopNext)
            next = nullptr;
        if (next)
            pending.push_back({next, current.onStartChain});
        ControllerItem* item = asController(current.item);
        if (!item)
            continue;
        if (item->isShownFor(showInvisibleItems))
            array.push_back(item);
        if (item->entersChildren(showInvisibleItems))
            pending.push_back({item->child(), false});
        if (item->entersAttributes(showInvisibleItems))
            pending.push_back({item->attribute(), false});
    }
}

namespace {
// Set while a splice builds the rows of a family it has just marked not shown: every item below
// the family's parent is then marked not shown already (the rows that went were marked, and an
// item out of the list is never marked shown), so the walks that mark hidden branches would only
// visit every item of the collapsed branches to change nothing.
thread_local bool familyMarkedNotShown = false;

// Asked before the item is: once a family was marked not shown, a collapsed row's child is not
// looked at, and asking what class it is waited for it at every such row.
void markBranchNotShown(OutlineItem* first)
{
    if (!first || familyMarkedNotShown)
        return;
    if (ControllerItem* item = asController(first))
        item->recursiveSetNotShown();
}

// Asks for the cache line of a row's number and shown flag, which come last in its controller
// part, to be written.
void prefetchShownFlagLine(const OutlineItem* item)
{
    __builtin_prefetch(reinterpret_cast<const char*>(item) + sizeof(ControllerItem) - 1, 1);
}

// Asks for every cache line of an item a walk over rows reads: its links, its entries' block and
// its row flags lie in three or four lines, and fetching only the first left a wait at the others.
void prefetchItemLines(const OutlineItem* item)
{
    const char* const bytes = reinterpret_cast<const char*>(item);
    for (std::size_t at = 0; at < sizeof(ControllerItem); at += 64)
        __builtin_prefetch(bytes + at, 1);
    prefetchShownFlagLine(item);
}

// The row a splice's first new row takes, so that the walk numbers the rows where they will stand
// and the splice need not visit each of them again to number them.
thread_local std::size_t spliceFirstRow = 0;
// The watcher of the splice whose walk runs, told of each row as it is listed.
thread_local ControllerItem::ListedRowsWatcher* spliceWatcher = nullptr;

// The rows of the last large family that went, by the item whose splice took them, with the
// blocks of their displayed links: expanding that item again mostly lists the same rows in the
// same order, so the walk asks for the rows it will reach well ahead of its turn, which the
// links it follows cannot name. The addresses are only ever fetched ahead, never read: a row
// that went for good since is merely fetched for nothing.
struct GoneRows {
    const ControllerItem* owner = nullptr;
    const std::vector<ControllerItem*>* list = nullptr; // the rows went out of it; only compared
    std::vector<ControllerItem*> items; // of the list's own type, so that it is copied at once
    std::vector<const void*> links;
};
thread_local GoneRows lastGoneRows;
// The rows the walk that runs expects, from its first row on (none: it expects nothing).
thread_local const GoneRows* expectedRows = nullptr;
// The piece of a family whose walk runs on a helper thread: its first row is linked to the rows
// of the piece before it, and its last shown child to those after it, once all are listed.
struct ListedPiece {
    // The first children of all the pieces, in address order: a piece stops before the first of
    // them it meets, so that no two pieces ever walk the same rows, whatever the chain's order.
    const std::vector<const OutlineItem*>* starts = nullptr;
    ControllerItem* lastShown = nullptr; // the last shown child of the family's item
    const OutlineItem* endedBefore = nullptr; // the start met, or null at the end of the chain
    bool refused = false; // a row needed more than its kept flags: the piece stopped
    bool isStart(const OutlineItem* item) const { return std::binary_search(starts->begin(), starts->end(), item); }
};
thread_local ListedPiece* listingPiece = nullptr;
constexpr std::size_t LeastGoneRowsKept = 4096;
constexpr std::size_t ExpectedRowsAhead = 24;

// Keys mostly share their characters with the constants; of the others, one of the same length
// ("unique id" beside "invisible") is told apart by its first character without a call.
bool displayKeyTextIs(const QString& mine, const QString& text)
{
    return mine.size() == text.size()
        && (mine.constData() == text.constData()
            || (!mine.isEmpty() && mine.front() == text.front() && QStringView(mine) == QStringView(text)));
}

// The item-field flags that decide an item's row and whether its chains are entered.
struct DisplayRowFlags {
    bool filtered = false;
    bool invisible = false;
    bool expand = false;
    bool showAttributes = false;
};

enum DisplayFlagBit : unsigned { Filtered = 1, Invisible = 2, Expand = 4, ShowAttributes = 8, AllFlags = 15 };

// Notes a flag's value unless an earlier entry of its key decided it: the first entry of each key
// counts, as a lookup finds it.
inline void takeDisplayFlag(DisplayRowFlags& flags, unsigned& seen, unsigned bit, const Value& value)
{
    if (seen & bit)
        return;
    seen |= bit;
    const bool on = value.toBool();
    switch (bit) {
    case Filtered: flags.filtered = on; break;
    case Invisible: flags.invisible = on; break;
    case Expand: flags.expand = on; break;
    default: flags.showAttributes = on; break;
    }
}

// The flag bit of a key's text, 0 for any other key.
unsigned displayFlagOfKey(const QString& key)
{
    // Each test starts with the lengths, which tell the four keys apart.
    if (displayKeyTextIs(key, KeyExpand))
        return Expand;
    if (displayKeyTextIs(key, KeyInvisible))
        return Invisible;
    if (displayKeyTextIs(key, KeyFiltered))
        return Filtered;
    if (displayKeyTextIs(key, KeyShowAttributes))
        return ShowAttributes;
    return 0;
}

// Reads the flags in one pass over the item's entries, comparing key texts; false (nothing
// decided) when a field is not a dictionary.
bool readDisplayRowFlagsByText(const Item* item, DisplayRowFlags& flags)
{
    unsigned seen = 0;
    return item->forEachFieldEntry([&](const QString& field, const QString& key, const Value& value) {
        if (!displayKeyTextIs(field, FieldItem))
            return true;
        if (const unsigned bit = displayFlagOfKey(key))
            takeDisplayFlag(flags, seen, bit, value);
        return seen != AllFlags;
    });
}

// Reads the flags, the first entry of each key counting as a lookup finds it; false (nothing
// decided) when a field is not a dictionary, or on the plain route. An item kept flat keeps them
// beside its entries: a walk over a family of hundreds of thousands of rows otherwise waited for
// each row's block of entries and scanned it.
bool readDisplayRowFlags(const Item* item, DisplayRowFlags& flags)
{
    if (!display_rows::quickRoute())
        return false; // the plain route asks the item for each decision
    Item::RowFlags kept;
    if (item->keptRowFlags(kept)) {
        flags.filtered = kept.filtered;
        flags.invisible = kept.invisible;
        flags.expand = kept.expand;
        flags.showAttributes = kept.showAttributes;
        return true;
    }
    return readDisplayRowFlagsByText(item, flags);
}

// What the walk that builds the rows decides for an item, as isShownFor, entersAttributes and
// entersChildren decide it, from one pass over its entries: the flags lie among a handful of
// entries in one block the walk waits for, and asking for each flag scanned it again (four times
// for a family's parent). "filtered" is read as isFiltered() reads it: no item class answers
// isFiltered() otherwise.
struct DisplayRowDecisions {
    bool shown;
    bool entersAttributes;
    bool entersChildren;
};

// A row of a piece listed on a helper thread is decided from its item's flags alone, read in
// place: a filter's answer reads the compiled stylesheet, which items share.
bool displayRowDecisionsInPiece(
    const ControllerItem* item, bool showInvisibleItems, DisplayRowDecisions& decided)
{
    DisplayRowFlags flags;
    if (!readDisplayRowFlags(item, flags) || (flags.filtered && !showInvisibleItems))
        return false;
    const bool passesInvisible = showInvisibleItems || !flags.invisible;
    decided = {passesInvisible, item->attribute() && flags.showAttributes && passesInvisible,
        item->child() && flags.expand && passesInvisible};
    return true;
}

DisplayRowDecisions displayRowDecisionsOf(const ControllerItem* item, bool showInvisibleItems)
{
    DisplayRowFlags flags;
    if (!readDisplayRowFlags(item, flags))
        return {item->isShownFor(showInvisibleItems), item->entersAttributes(showInvisibleItems),
            item->entersChildren(showInvisibleItems)};
    const bool passesInvisible = showInvisibleItems || !flags.invisible;
    return {showInvisibleItems || (!flags.invisible && !(flags.filtered && compiledHasItemFormat(item, FormatFilter))),
        item->attribute() && flags.showAttributes && passesInvisible, item->child() && flags.expand && passesInvisible};
}
} // namespace

void forgetGoneRowsOf(const std::vector<ControllerItem*>* rows)
{
    // Rows of another list stay: expanding there may still want them.
    if (rows && lastGoneRows.list == rows && !expectedRows)
        lastGoneRows = GoneRows();
}

std::size_t goneRowsBytesHeld()
{
    return lastGoneRows.items.capacity() * sizeof(ControllerItem*) + lastGoneRows.links.capacity() * sizeof(const void*);
}

void ControllerItem::recursiveConstructDisplayedItemsArray(std::vector<ControllerItem*>& array,
    OutlineItem* parent, OutlineItem* sibling, OutlineItem* attributeParent, OutlineItem* stopItem,
    bool showInvisibleItems)
{
    OutlineItem* const stopNext = stopItem ? stopItem->lower() : nullptr;
    // One frame per chain being built: its parent, owner, the previous shown sibling, and the
    // item whose attribute chain or children are to be entered next.
    struct Frame {
        OutlineItem* item;
        OutlineItem* parent;
        OutlineItem* sibling;
        OutlineItem* owner;
        bool onStartChain;
        int phase; // 0 the item itself, 1 its attribute chain, 2 its children, 3 its next sibling
        DisplayRowDecisions decided; // from phase 0 on, for a controller item
        ControllerItem* controller; // from phase 0 on: the item as a controller item, or null
    };
    std::vector<Frame> frames {{this, parent, sibling, attributeParent, true, 0, {}, nullptr}};
    const std::size_t firstRow = spliceFirstRow;
    // Set by the splice around its walk and left as they are while it runs: read once, not at
    // every row.
    ListedRowsWatcher* const watcher = spliceWatcher;
    const GoneRows* const expected = expectedRows;
    ListedPiece* const piece = listingPiece;
    while (!frames.empty()) {
        Frame& frame = frames.back();
        // Asked once per item, not once per phase.
        if (frame.phase == 0)
            frame.controller = asController(frame.item);
        ControllerItem* const item = frame.controller;
        if (frame.phase == 0) {
            // The next sibling is fetched while this item's flags are read: a long chain of
            // siblings is otherwise a wait at every item.
            if (OutlineItem* next = frame.item->lower())
                prefetchItemLines(next);
            if (item) {
                // The block of its displayed links, written below, comes while its entries are read.
                if (const RareMembers* links = item->rare()) {
                    __builtin_prefetch(links, 1);
                    // A watcher reads the link to the row's cell, further in the block.
                    if (watcher)
                        __builtin_prefetch(&links->outlineViewCell);
                }
                if (!piece) {
                    frame.decided = displayRowDecisionsOf(item, showInvisibleItems);
                } else if (!displayRowDecisionsInPiece(item, showInvisibleItems, frame.decided)) {
                    piece->refused = true;
                    return;
                }
            }
            // The first child is fetched while the item's row is linked, when the walk visits it:
            // once a family was marked not shown, the children of its collapsed rows are never
            // visited, and fetching them for nothing held up the fetches that count.
            if (OutlineItem* first = frame.item->child())
                if (!familyMarkedNotShown || (item && frame.decided.entersChildren))
                    prefetchItemLines(first);
            if (item && frame.decided.shown) {
                if (expected) {
                    const std::size_t ahead = array.size() + ExpectedRowsAhead;
                    if (ahead < expected->items.size()) {
                        prefetchItemLines(expected->items[ahead]);
                        if (const void* links = expected->links[ahead]) {
                            __builtin_prefetch(links, 1);
                            __builtin_prefetch(static_cast<const char*>(links) + 64);
                        }
                    }
                }
                item->_isShown = true;
                item->_visibleSerialNumber = int(firstRow + array.size());
                array.push_back(item);
                item->setParentStoredDisplayed(frame.parent);
                // A piece's first child is linked to the piece before it when both are listed.
                if (frame.parent && !frame.sibling && !(piece && frame.onStartChain))
                    frame.parent->setChildDisplayed(item);
                item->setUpperDisplayed(frame.sibling);
                if (frame.sibling)
                    frame.sibling->setLowerDisplayed(item);
                item->setAttributeParentStoredDisplayed(frame.owner);
                if (frame.owner && !frame.sibling)
                    frame.owner->setAttributeDisplayed(item);
                frame.sibling = item;
                if (watcher)
                    watcher->rowListed(item, firstRow + array.size() - 1);
            } else if (item) {
                item->_isShown = false;
                markBranchNotShown(item->attribute());
                markBranchNotShown(item->child());
                item->_visibleSerialNumber = -1;
            }
            frame.phase = 1;
        }
        // A phase that enters no chain goes on to the next in the same turn: most rows of a large
        // family enter neither, and took a turn of the loop for each phase.
        if (frame.phase == 1) {
            frame.phase = 2;
            if (item && frame.decided.entersAttributes) {
                frames.push_back({item->attribute(), nullptr, nullptr, item, false, 0, {}, nullptr});
                continue;
            }
            markBranchNotShown(frame.item->attribute());
        }
        if (frame.phase == 2) {
            frame.phase = 3;
            if (item && frame.decided.entersChildren) {
                frames.push_back({item->child(), item, nullptr, nullptr, false, 0, {}, nullptr});
                continue;
            }
            markBranchNotShown(frame.item->child());
        }
        OutlineItem* next = frame.item->lower();
        if (piece && frame.onStartChain && (!next || piece->isStart(next))) {
            piece->lastShown = static_cast<ControllerItem*>(frame.sibling);
            piece->endedBefore = next;
            frames.pop_back();
        } else if (!next) {
            // The last shown sibling may have been followed by another before a reordering: a
            // stale link would make the displayed chain a cycle.
            if (frame.sibling)
                frame.sibling->setLowerDisplayed(nullptr);
            if (frame.parent)
                frame.parent->setBottomChildDisplayed(frame.sibling);
            else if (frame.owner)
                frame.owner->setBottomAttributeDisplayed(frame.sibling);
            frames.pop_back();
        } else if (frame.onStartChain && next == stopNext) {
            frames.pop_back();
        } else {
            frame.item = next;
            frame.phase = 0;
        }
    }
}

namespace {

enum class Under { No, AttributeChain, Children };

// Whether a row descends from the item, and through which of its chains.
Under underItem(const OutlineItem* row, const OutlineItem* item)
{
    for (const OutlineItem* current = row; current;) {
        if (OutlineItem* parent = current->parentStored()) {
            if (parent == item)
                return Under::Children;
            current = parent;
        } else if (OutlineItem* owner = current->attributeParentStored()) {
            if (owner == item)
                return Under::AttributeChain;
            current = owner;
        } else {
            break;
        }
    }
    return Under::No;
}

} // namespace

ControllerItem::DisplayedSplice ControllerItem::spliceDisplayedChildren(
    std::vector<ControllerItem*>& array, bool showInvisibleItems, std::vector<ControllerItem*>* removedRows,
    ListedRowsWatcher* watcher)
{
    DisplayedSplice splice;
    const int place = visibleSerialNumber();
    if (!_isShown || place < 0 || size_t(place) >= array.size() || array[size_t(place)] != this)
        return splice;
    // Below the item come the rows of its attribute chain, then those of its children: each
    // family is one run of rows, so only the rows that go and the row after them are looked at.
    size_t start = size_t(place) + 1;
    while (start < array.size() && underItem(array[start], this) == Under::AttributeChain)
        ++start;
    size_t end = start;
    // A family can be hundreds of thousands of rows, anywhere in memory: rows are fetched ahead,
    // and each is marked as it is met. The rows that go are the only items under the children
    // still marked shown: the others were marked when they went out of the list.
    // The blocks of the rows' displayed links are noted as each row is at hand (in room kept
    // from one collapse to the next, as large as the largest family that went).
    thread_local std::vector<const void*> goneLinks;
    goneLinks.clear();
    // Only the lines of each row that this loop reads or writes are fetched: its links, its rare
    // members and its shown flag, which comes last in its controller part.
    constexpr size_t Ahead = 24;
    while (end < array.size() && underItem(array[end], this) == Under::Children) {
        if (end + Ahead < array.size()) {
            const ControllerItem* ahead = array[end + Ahead];
            ahead->prefetchLinkMembers();
            prefetchShownFlagLine(ahead);
        }
        array[end]->_isShown = false;
        goneLinks.push_back(array[end]->rare());
        ++end;
    }
    // Copied at once: pushed row by row, a large family grew the list again and again.
    if (removedRows)
        removedRows->insert(removedRows->end(), array.begin() + std::ptrdiff_t(start), array.begin() + std::ptrdiff_t(end));
    if (end - start >= LeastGoneRowsKept) {
        lastGoneRows.owner = this;
        lastGoneRows.list = &array;
        lastGoneRows.items.assign(array.begin() + std::ptrdiff_t(start), array.begin() + std::ptrdiff_t(end));
        lastGoneRows.links.swap(goneLinks);
    }
    goneLinks.clear();
    // The new rows are gathered apart before they go in at once. The gathering keeps its room
    // from one splice to the next: growing it again for each expansion of a family of hundreds of
    // thousands of rows copied them over and over and fetched fresh pages.
    thread_local std::vector<ControllerItem*> gathered;
    std::vector<ControllerItem*>& rows = gathered;
    rows.clear();
    if (entersChildren(showInvisibleItems)) {
        if (auto* first = asController(child())) {
            const bool outer = std::exchange(familyMarkedNotShown, true);
            const std::size_t outerFirstRow = std::exchange(spliceFirstRow, start);
            splice.listedToWatcher = watcher && end == start;
            ListedRowsWatcher* const outerWatcher
                = std::exchange(spliceWatcher, splice.listedToWatcher ? watcher : nullptr);
            const bool expecting = lastGoneRows.owner == this && end == start;
            const GoneRows* const outerExpected = std::exchange(expectedRows, expecting ? &lastGoneRows : nullptr);
            first->recursiveConstructDisplayedItemsArray(rows, this, nullptr, nullptr, nullptr, showInvisibleItems);
            expectedRows = outerExpected;
            spliceWatcher = outerWatcher;
            // The room is kept for the next family that goes: growing it row by row again was
            // a sixth of collapsing a large family.
            if (expecting) {
                lastGoneRows.owner = nullptr;
                lastGoneRows.items.clear();
                lastGoneRows.links.clear();
            }
            spliceFirstRow = outerFirstRow;
            familyMarkedNotShown = outer;
        }
    }
    const size_t removed = end - start;
    // The walk numbered the rows from `start` already.
    if (removed == 0) {
        // An expansion's rows go in with one copy, not room filled first and then copied over.
        array.insert(array.begin() + std::ptrdiff_t(start), rows.begin(), rows.end());
    } else {
        if (rows.size() > removed)
            array.insert(array.begin() + std::ptrdiff_t(end), rows.size() - removed, nullptr);
        else if (rows.size() < removed)
            array.erase(array.begin() + std::ptrdiff_t(start + rows.size()), array.begin() + std::ptrdiff_t(end));
        std::copy(rows.begin(), rows.end(), array.begin() + std::ptrdiff_t(start));
    }
    splice.start = start;
    splice.removed = removed;
    splice.inserted = rows.size();
    rows.clear();
    return splice;
}

std::optional<ControllerItem::DisplayedSplice> ControllerItem::spliceDisplayedChildrenInPieces(
    std::vector<ControllerItem*>& array, bool showInvisibleItems, ListedPieces& pieces)
{
    const int place = visibleSerialNumber();
    const size_t count = pieces.starts.size();
    if (!_isShown || place < 0 || size_t(place) >= array.size() || array[size_t(place)] != this || count == 0
        || pieces.expectedPlaces.size() != count
        || (!pieces.watchers.empty() && pieces.watchers.size() != count) || pieces.starts.front() != child()
        || !entersChildren(showInvisibleItems))
        return std::nullopt;
    // Each piece starts at a child of the item, a different one, and stops before the first start
    // of a piece it meets: the pieces join into the family's list only where each one stopped
    // before the next one's start and the last reached the end of the chain (the children named
    // follow the chain's order); otherwise no row was walked twice and the usual walk lists them.
    for (size_t i = 1; i < count; ++i)
        if (!pieces.starts[i] || pieces.starts[i]->parentStored() != this || !pieces.starts[i]->upper()
            || pieces.starts[i]->upper()->lower() != pieces.starts[i])
            return std::nullopt;
    for (OutlineItem* first : pieces.starts)
        if (!asController(first))
            return std::nullopt;
    std::vector<const OutlineItem*> starts(pieces.starts.begin(), pieces.starts.end());
    std::sort(starts.begin(), starts.end());
    if (std::adjacent_find(starts.begin(), starts.end()) != starts.end())
        return std::nullopt;
    size_t start = size_t(place) + 1;
    while (start < array.size() && underItem(array[start], this) == Under::AttributeChain)
        ++start;
    if (start < array.size() && underItem(array[start], this) == Under::Children)
        return std::nullopt;
    struct Listed {
        std::vector<ControllerItem*> rows;
        ListedPiece piece;
    };
    std::vector<Listed> listed(count);
    runPiecesInParallel(count, [&](size_t i) {
        // The walk's state lives on the thread that walks: a helper may run a piece of its own
        // while the calling thread runs another.
        const bool outerMarked = std::exchange(familyMarkedNotShown, true);
        const std::size_t outerFirstRow = std::exchange(spliceFirstRow, start + pieces.expectedPlaces[i]);
        ListedRowsWatcher* const outerWatcher
            = std::exchange(spliceWatcher, pieces.watchers.empty() ? nullptr : pieces.watchers[i]);
        const GoneRows* const outerExpected = std::exchange(expectedRows, nullptr);
        listed[i].piece.starts = &starts;
        ListedPiece* const outerPiece = std::exchange(listingPiece, &listed[i].piece);
        asController(pieces.starts[i])
            ->recursiveConstructDisplayedItemsArray(
                listed[i].rows, this, nullptr, nullptr, nullptr, showInvisibleItems);
        listingPiece = outerPiece;
        expectedRows = outerExpected;
        spliceWatcher = outerWatcher;
        spliceFirstRow = outerFirstRow;
        familyMarkedNotShown = outerMarked;
    });
    // A piece that stopped leaves its family to the usual walk, which lists every row again: the
    // rows the pieces marked shown are marked back, as the family's rows were before.
    bool joined = true;
    for (size_t i = 0; i < count; ++i)
        joined = joined && !listed[i].piece.refused
            && listed[i].piece.endedBefore == (i + 1 < count ? pieces.starts[i + 1] : nullptr);
    if (!joined) {
        for (const Listed& each : listed)
            for (ControllerItem* row : each.rows)
                row->_isShown = false;
        return std::nullopt;
    }
    // The pieces joined: each one's first child follows the last shown child before it.
    pieces.places.assign(count, 0);
    size_t total = 0;
    ControllerItem* lastShown = nullptr;
    for (size_t i = 0; i < count; ++i) {
        std::vector<ControllerItem*>& rows = listed[i].rows;
        pieces.places[i] = total;
        if (!rows.empty()) {
            rows.front()->setUpperDisplayed(lastShown);
            if (lastShown)
                lastShown->setLowerDisplayed(rows.front());
            else
                setChildDisplayed(rows.front());
            lastShown = listed[i].piece.lastShown;
        }
        total += rows.size();
    }
    if (lastShown)
        lastShown->setLowerDisplayed(nullptr);
    setBottomChildDisplayed(lastShown);
    // A link changed since the places were expected (a child added, moved or hidden before a
    // piece) moves every piece after it: their rows are numbered again side by side.
    std::vector<size_t> moved;
    for (size_t i = 0; i < count; ++i)
        if (pieces.places[i] != pieces.expectedPlaces[i] && !listed[i].rows.empty())
            moved.push_back(i);
    runPiecesInParallel(moved.size(), [&](size_t m) {
        const size_t i = moved[m];
        const std::vector<ControllerItem*>& rows = listed[i].rows;
        for (size_t k = 0; k < rows.size(); ++k)
            rows[k]->_visibleSerialNumber = int(start + pieces.places[i] + k);
    });
    array.insert(array.begin() + std::ptrdiff_t(start), total, nullptr);
    for (size_t i = 0; i < count; ++i)
        std::copy(listed[i].rows.begin(), listed[i].rows.end(),
            array.begin() + std::ptrdiff_t(start + pieces.places[i]));
    // As the walk that expects them would, the rows kept to fetch ahead go, their room kept.
    if (lastGoneRows.owner == this) {
        lastGoneRows.owner = nullptr;
        lastGoneRows.items.clear();
        lastGoneRows.links.clear();
    }
    DisplayedSplice splice;
    splice.start = start;
    splice.inserted = total;
    splice.listedToWatcher = !pieces.watchers.empty();
    return splice;
}

ControllerItem::DisplayedSplice spliceGoneRowsBack(ControllerItem* item, std::vector<ControllerItem*>& array,
    const std::vector<ControllerItem*>& rows, bool showInvisibleItems)
{
    ControllerItem::DisplayedSplice splice;
    const int place = item->visibleSerialNumber();
    if (rows.empty() || !item->isShown() || place < 0 || size_t(place) >= array.size() || array[size_t(place)] != item
        || !item->entersChildren(showInvisibleItems))
        return splice;
    size_t start = size_t(place) + 1;
    while (start < array.size() && underItem(array[start], item) == Under::AttributeChain)
        ++start;
    if (start < array.size() && underItem(array[start], item) == Under::Children)
        return splice;
    array.insert(array.begin() + std::ptrdiff_t(start), rows.begin(), rows.end());
    // Each row's number and shown flag come last in its controller part, in the cache line of its
    // last byte, which is fetched some rows ahead: the walk read three more lines of each row and
    // a line of its links.
    constexpr size_t Ahead = 16;
    for (size_t k = 0; k < std::min(Ahead, rows.size()); ++k)
        prefetchShownFlagLine(rows[k]);
    for (size_t k = 0; k < rows.size(); ++k) {
        if (k + Ahead < rows.size())
            prefetchShownFlagLine(rows[k + Ahead]);
        rows[k]->setShow(true);
        rows[k]->setVisibleSerialNumber(int(start + k));
    }
    // As the walk that expects them would, the rows kept to fetch ahead go, their room kept.
    if (lastGoneRows.owner == item) {
        lastGoneRows.owner = nullptr;
        lastGoneRows.items.clear();
        lastGoneRows.links.clear();
    }
    splice.start = start;
    splice.inserted = rows.size();
    return splice;
}

void ControllerItem::recursiveSetNotShown()
{
    std::vector<OutlineItem*> pending {this};
    while (!pending.empty()) {
        OutlineItem* item = pending.back();
        pending.pop_back();
        if (ControllerItem* controllerItem = asController(item))
            controllerItem->_isShown = false;
        for (OutlineItem* next : {item->lower(), item->child(), item->attribute()})
            if (next)
                pending.push_back(next);
    }
}

void ControllerItem::deleteItem(std::vector<ControllerItem*>& array)
{
    recursiveUnlinkClonesWithItem(this);
    unlinkItem();
    recursiveSetDeleteItems(array, this);
}

void ControllerItem::recursiveSetDeleteItems(std::vector<ControllerItem*>& array, OutlineItem* stopItem)
{
    walkFamilies(stopItem, true, [&](OutlineItem* visited, bool) {
        if (ControllerItem* item = asController(visited)) {
            array.push_back(item);
            item->_isDeleted = true;
        }
        return WalkStep::Continue;
    });
}

Ref<Array> ControllerItem::pointerArrayWithField(
    const QString& field, qsizetype location, bool withSelection) const
{
    Ref<Dictionary> pointer = pointerDictionary();
    Ref<Array> result = Array::create();
    if (field.isNull()) {
        result->addObject(pointer);
        return result;
    }
    pointer->setObject(field, PointerField);
    auto* text
        = dynamic_cast<const AttributedString*>(objectForKeyDirectly(KeyValue, field).toObjectPointer());
    if (location >= 0 && text && text->isMutable() && text->length() > location) {
        const Value textId = text->attributeAtIndex(TextSelectionIdAttributeName, location);
        if (!textId.isNil()) {
            pointer->setObject(textId, PointerTextID);
            result->addObject(pointer);
            return result;
        }
        if (withSelection) {
            Ref<Array> ranges = selectedRangesForIdentifier(field);
            bool inside = false;
            if (ranges)
                for (const Value& range : *ranges)
                    inside = inside || range.toRange().contains(location);
            if (inside) {
                for (const Value& range : *ranges) {
                    Ref<Dictionary> each = pointer->mutableCopy();
                    each->setObject(range, KeySelectedRange);
                    result->addObject(each);
                }
                return result;
            }
        }
    }
    result->addObject(pointer);
    return result;
}

Value copyRecordTimestamp()
{
    // The instant alone: a local date would read the time zone files again for every item copied.
    return Value::date(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

Ref<Dictionary> deepCopyOfItemEntries(const Item& item)
{
    // A copy of the entries: asking for the raw dictionary would unpack a packed item for good.
    // Its field dictionaries are new when the item is kept flat, held by the copy alone: those
    // are kept and only their values copied. Any other (the item's own) is copied whole, and a
    // copy with none new is copied whole at once.
    Ref<Dictionary> copy = item.copyOfItemDictionary();
    std::vector<Dictionary*> fresh;
    bool others = false;
    copy->forEach([&](const QString&, const Value& value) {
        if (value.isDictionary() && value.toObjectPointer()->referenceCount() == 1)
            fresh.push_back(const_cast<Dictionary*>(static_cast<const Dictionary*>(value.toObjectPointer())));
        else
            others = true;
    });
    if (fresh.empty())
        return Value(copy).deepCopy().toDictionary();
    CopyMemo memo;
    std::vector<std::pair<QString, Value>> copied;
    if (others) {
        copy->forEach([&](const QString& field, const Value& value) {
            if (!value.isDictionary() || value.toObjectPointer()->referenceCount() > 1)
                copied.emplace_back(field, value.deepCopy(memo));
        });
        for (const auto& [field, value] : copied)
            copy->setObject(value, field);
    }
    // Replaced in place: each key keeps its place, and no key is looked up again. The item
    // holds every value replaced, so that none is freed while the memo still knows its address.
    for (Dictionary* entries : fresh) {
        std::vector<QString> lost; // a copy that came back empty goes, as setting it would drop it
        entries->replaceEachValue([&](const QString& key, Value& value) {
            Value made = value.deepCopy(memo);
            if (made.isNil())
                lost.push_back(key);
            else
                value = std::move(made);
        });
        for (const QString& key : lost)
            entries->setObject(Value(), key);
    }
    return copy;
}

Ref<Dictionary> copyRecordDataOfItem(
    StyledItem* item, bool withUniqueID, bool makeClone, bool withClones, const Value& now)
{
    auto* clone = dynamic_cast<CloneItem*>(item);
    Ref<Dictionary> copy = deepCopyOfItemEntries(*item);
    Ref<Dictionary> itemField = copy->dictionaryForKey(FieldItem);
    if (!itemField) {
        itemField = Dictionary::create();
        copy->setObject(itemField, FieldItem);
    }
    if (item->stylesheetArrayCache())
        copy->setObject(item->stylesheetArrayCache(), KeyStyleSheetArrayCache);
    if (!withUniqueID) {
        itemField->removeObjectForKey(KeyUniqueId);
        if (Ref<Dictionary> modified = copy->dictionaryForKey(ColumnModificationDate))
            modified->setObject(now, KeyValue);
    }
    if (makeClone) {
        copy->setObject(item->pointerDictionary(), KeyCloneOriginalItem);
    } else {
        itemField->removeObjectForKey(KeyClone);
        copy->removeObjectForKey(KeyCloneOriginalItem);
    }
    if (!withClones) {
        Ref<Dictionary> info = Dictionary::create({{PointerID, item->pointerDictionary()}});
        if (Ref<Array> clones = clone ? clone->cloneItemPointers() : nullptr) {
            info->setObject(clones->mutableCopy(), KeyClones);
            info->setObject(Value(clone->isCloned()), KeyClone);
        }
        copy->setObject(info, KeyCloneDescendantInfo);
        itemField->removeObjectForKey(KeyClones);
    }
    if (auto& convert = ModelHooks::convertSymbolicLinkFileWrapperToRegularOnes()) {
        // The copy holds every field of the item, in the item's order: its texts are found there,
        // and only a field holding one is asked for its type, instead of listing the item's
        // fields and asking each (most of a large deletion's time went there).
        QString packagePath;
        bool knowPath = false;
        copy->forEach([&](const QString& field, const Value& fieldCopy) {
            const Dictionary* entries = fieldCopy.isDictionary()
                ? static_cast<const Dictionary*>(fieldCopy.toObjectPointer())
                : nullptr;
            auto text = entries ? entries->objectForKey(KeyValue).as<AttributedString>() : nullptr;
            if (!text || !text->isMutable() || text->length() == 0 || !item->hasField(field)
                || ModelHooks::fieldType(item, field) != QStringLiteral("text"))
                return;
            if (!knowPath) {
                Document* document = item->outline() ? item->outline()->document() : nullptr;
                packagePath = document ? document->documentFileName() : QString();
                knowPath = true;
            }
            convert(*text, packagePath);
        });
    }
    return copy;
}

namespace {

// The walk every copy of a family takes: an item, then its children, its attribute items and
// its lower siblings (up to the one after `stopItem`), without recursion. `visit` makes an item's
// node (null to make none) and tells where its attribute items and children go.
template<class Visit> void walkForCopy(OutlineItem* start, OutlineItem* stopItem, Array* array, Visit&& visit)
{
    OutlineItem* const stopNext = stopItem ? stopItem->lower() : nullptr;
    struct Pending {
        OutlineItem* item;
        Array* target; // kept alive by the node that holds it, or the caller
        bool onStartChain;
    };
    std::vector<Pending> pending {{start, array, true}};
    while (!pending.empty()) {
        const Pending current = pending.back();
        pending.pop_back();
        OutlineItem* next = current.item->lower();
        if (current.onStartChain && next == stopNext)
            next = nullptr;
        if (next)
            pending.push_back({next, current.target, current.onStartChain});
        // The virtual answer, not a cast: a cast cost a deletion of 100,000 items twice a
        // fifteenth of its time, once for its items' data and once for its records.
        StyledItem* item = current.item->asStyledItem();
        if (!item)
            continue;
        Array* attributes = nullptr;
        Array* children = nullptr;
        visit(item, current.target, attributes, children);
        if (OutlineItem* first = item->attribute())
            pending.push_back({first, attributes, false});
        if (OutlineItem* first = item->child())
            pending.push_back({first, children, false});
    }
}

void walkForCopyMakingNodes(OutlineItem* start, OutlineItem* stopItem, Array& array,
    const std::function<Ref<Dictionary>(StyledItem*)>& dataOf)
{
    walkForCopy(start, stopItem, &array,
        [&](StyledItem* item, Array* target, Array*& attributesTarget, Array*& childrenTarget) {
            Ref<Dictionary> node = Dictionary::create({{CopyNodeData, dataOf(item)}});
            if (item->attribute()) {
                Ref<Array> attributes = Array::create();
                node->setObject(attributes, CopyNodeAttributes);
                attributesTarget = attributes.get();
            }
            if (item->child()) {
                Ref<Array> children = Array::create();
                node->setObject(children, CopyNodeChild);
                childrenTarget = children.get();
            }
            target->addObject(node);
        });
}

} // namespace

void ControllerItem::recursiveItemArrayForCopy(
    Array& array, OutlineItem* stopItem, bool withUniqueID, bool makeClone, bool withClones)
{
    const Value now = copyRecordTimestamp();
    walkForCopyMakingNodes(this, stopItem, array, [&](StyledItem* item) {
        return copyRecordDataOfItem(item, withUniqueID, makeClone, withClones, now);
    });
}

void ControllerItem::recursiveItemArrayForCopy(
    Array& array, OutlineItem* stopItem, const std::function<Ref<Dictionary>(StyledItem*)>& dataOf)
{
    walkForCopyMakingNodes(this, stopItem, array, dataOf);
}

void ControllerItem::itemsForCopy(std::vector<StyledItem*>& items, OutlineItem* stopItem)
{
    walkForCopy(this, stopItem, nullptr, [&](StyledItem* item, Array*, Array*&, Array*&) { items.push_back(item); });
}

Range maxRangeForTextIdOfAttribute(
    OutlineItem* item, const QString& field, const Value& textId, const QString& name)
{
    const Range none {Range::NotFound, 0};
    AttributedString* text = markedText(item, field);
    if (!text || textId.isNil())
        return none;
    qsizetype first = -1, last = -1;
    text->enumerateAttribute(name, {0, text->length()}, [&](const Value& value, Range range, bool*) {
        if (!sameTextId(value, textId))
            return;
        if (first < 0)
            first = range.location;
        last = range.end();
    });
    return first < 0 ? none : Range {first, last - first};
}

void removeTextIdForAttribute(
    OutlineItem* item, const QString& field, const Value& textId, const QString& name)
{
    AttributedString* text = markedText(item, field);
    if (!text || textId.isNil())
        return;
    std::vector<Range> runs;
    text->enumerateAttribute(name, {0, text->length()}, [&](const Value& value, Range range, bool*) {
        if (sameTextId(value, textId))
            runs.push_back(range);
    });
    for (Range range : runs)
        text->removeAttribute(name, range);
}

} // namespace ziv
