// Connections between items, fields and runs of text: the one engine every change goes through
// (with its undo), the comparison and validity of ends, the anchors that tie a text end to its
// run, the lanes that keep overlapping lines apart, pruning, the queries of cells, panes and
// menus, and the upkeep when fields are swapped or text is copied.
#include "controller/ControllerDocument.h"

#include "controller/ConnectionSupport.h"
#include "controller/ControllerInternal.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/ModelServices.h"
#include "model/Outline.h"
#include "platform/services/UndoManager.h"
#include "platform/text/AttributedString.h"
#include "stylesheet/ItemStylesheets.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/Utilities.h"

#include <QFileInfo>

#include <algorithm>
#include <random>
#include <type_traits>
#include <typeinfo>

namespace ziv {

using namespace connection_keys;

namespace {

// An end that names no field stands for the whole item, so it reads as FieldItem. That way an end
// without a field and one naming FieldItem compare as the same place.
QString fieldOfEnd(const Ref<Dictionary>& end)
{
    const QString field = end ? end->stringForKey(PointerField) : QString();
    return field.isEmpty() ? FieldItem : field;
}

// Either key makes a text end: the id of an anchor already in the text, or a plain character
// range. Ends without both stand for a whole field or item.
bool isTextEnd(const Ref<Dictionary>& end)
{
    return end && (end->containsKey(PointerTextID) || end->containsKey(SelectedRange));
}

// This is how a request tells what it wants: with a direction or a description it adds or replaces
// a connection, with neither it removes one.
bool hasDirectionOrDescription(const Ref<Dictionary>& request)
{
    return request->containsKey(Direction) || request->containsKey(Description);
}

// The connection as a removal request.
Ref<Dictionary> removalRequestOf(const Ref<Dictionary>& connection)
{
    // The copy is deep so that dropping the two keys leaves the stored connection whole. The
    // unique id and both ends stay, because the engine finds the connection to remove by them.
    Ref<Dictionary> request = deepMutableCopy(connection);
    request->removeObjectForKey(Direction);
    request->removeObjectForKey(Description);
    return request;
}

// Every stored connection (entries that are no dictionary are passed over) with its two ends.
template <class Visit>
void forEachConnection(const Ref<Array>& connections, Visit&& visit)
{
    // Either end may arrive null here, so each visitor has to cope with that.
    for (const Value& each : *connections)
        if (Ref<Dictionary> connection = each.toDictionary())
            visit(connection, connection->dictionaryForKey(Source), connection->dictionaryForKey(Destination));
}

// Removal requests for the connections with an end that `broken` rejects (the source is asked first).
template <class Broken>
Ref<Array> removalRequestsForBrokenEnds(const Ref<Array>& connections, Broken&& broken)
{
    // The requests are only gathered here and applied by the caller afterwards, since applying
    // them changes the very array this loop walks.
    Ref<Array> requests = Array::create();
    for (const Value& each : *connections) {
        Ref<Dictionary> connection = each.toDictionary();
        if (connection
            && (broken(connection->dictionaryForKey(Source)) || broken(connection->dictionaryForKey(Destination))))
            requests->addObject(removalRequestOf(connection));
    }
    return requests;
}

// The field's text when it can carry anchors: an attributed string with characters. Texts the
// field editor stores back are immutable copies; their anchors count all the same.
AttributedString* anchorText(OutlineItem* item, const QString& field)
{
    if (!item || field.isEmpty())
        return nullptr;
    // The cast gives null for a missing value as well as for one of another class, so plain
    // strings and numbers count as having no anchors.
    auto* text = dynamic_cast<AttributedString*>(
        const_cast<Object*>(item->objectForKeyDirectly(KeyValue, field).toObjectPointer()));
    return text && text->length() > 0 ? text : nullptr;
}

// The same text, made the field's own mutable copy when it is an immutable one, to change its
// anchors; registered as modified for saving.
AttributedString* writableAnchorText(OutlineItem* item, const QString& field)
{
    AttributedString* text = anchorText(item, field);
    if (!text || text->isMutable())
        return text;
    // The copy has the same characters and attributes, so ranges found in the immutable text
    // before this call still fit the text that is returned.
    Ref<AttributedString> copy = text->mutableCopy();
    item->setObjectNoValueChange(copy, KeyValue, field);
    return copy.get();
}

// Takes ranges that were collected beforehand. An empty list returns before the text is touched,
// so an immutable text isn't replaced by a mutable copy for nothing.
void removeAnchorRuns(OutlineItem* item, const QString& field, const std::vector<Range>& runs)
{
    if (runs.empty())
        return;
    if (AttributedString* text = writableAnchorText(item, field))
        for (const Range& range : runs)
            text->removeAttribute(TextConnectionAttributeName, range);
}

// Looks only at the attribute runs, not at single characters, which makes it a cheap test before
// the costlier work on a text.
bool hasAnchors(const AttributedString& text)
{
    for (qsizetype i = 0; i < text.runCount(); ++i)
        if (text.runAttributes(i) && text.runAttributes(i)->containsKey(TextConnectionAttributeName))
            return true;
    return false;
}

int randomNumber()
{
    // The generator is seeded once, on the first call, and then shared by later calls.
    static std::mt19937 generator(std::random_device {}());
    // The mask clears the top bit of the 32-bit result, so the int is never negative: 0xffffffff
    // becomes 2147483647.
    return int(generator() & 0x7fffffff);
}

// Ids that are both numbers are compared as unsigned 64-bit values, so it doesn't matter in which
// number form each was stored. Other values need plain equality.
bool sameTextIdValue(const Value& a, const Value& b)
{
    if (a.isNumber() && b.isNumber())
        return a.toUInt64() == b.toUInt64();
    return a == b;
}

QString documentPathOf(
    OutlineItem* item, const Ref<Dictionary>& end, Outline& outline, const QString& ownPath)
{
    // A path recorded on the end itself wins. Otherwise the item's own outline decides: this
    // outline, or an item without one, gives ownPath; another outline gives its document's file
    // name, or an empty string if it has no document.
    if (Ref<Dictionary> info = end->dictionaryForKey(PointerFileInfo)) {
        const QString path = model_services::pathFromResourceLocation(info);
        if (!path.isEmpty())
            return path;
    }
    Outline* home = item ? item->outline() : nullptr;
    if (!home || home == &outline)
        return ownPath;
    Document* document = home->document();
    return document ? document->documentFileName() : QString();
}

} // namespace

// Answers one range from the start of the first matching run to the end of the last, gaps
// included: runs {2, 3} and {8, 2} give first 2 and last 10, so {2, 8}. A missing text, a nil id
// or an id not in the text gives NotFound.
Range anchorRangeInField(
    OutlineItem* item, const QString& field, const Value& textId, const QString& attribute)
{
    const Range none {Range::NotFound, 0};
    AttributedString* text = anchorText(item, field);
    if (!text || textId.isNil())
        return none;
    qsizetype first = -1, last = -1;
    text->enumerateAttribute(attribute, {0, text->length()}, [&](const Value& value, Range range, bool*) {
        if (value.isNil() || !sameTextIdValue(value, textId))
            return;
        if (first < 0)
            first = range.location;
        last = range.end();
    });
    return first < 0 ? none : Range {first, last - first};
}

// Orders two ends by document path, serial number, item identity, field and text id; 0 means the
// same end. An end whose item can't be found sorts before one that resolves, and two such ends are
// equal, so a connection whose items are gone can still be matched by its unique id. A selected
// range plays no part.
int compareSerialNumberWithLinkPointer(
    const Ref<Dictionary>& a, const Ref<Dictionary>& b, Outline& outline, const QString& ownPath)
{
    OutlineItem* itemA = a ? outline.itemWithPointer(a) : nullptr;
    OutlineItem* itemB = b ? outline.itemWithPointer(b) : nullptr;
    if (!itemA || !itemB)
        return itemA ? 1 : (itemB ? -1 : 0);
    // The document comes first, so serial numbers are weighed only between items whose paths
    // agree.
    const int path = QString::compare(
        documentPathOf(itemA, a, outline, ownPath), documentPathOf(itemB, b, outline, ownPath));
    if (path != 0)
        return path < 0 ? -1 : 1;
    const int serialA = itemA->serialNumber();
    const int serialB = itemB->serialNumber();
    if (serialA != serialB)
        return serialA < serialB ? -1 : 1;
    // Two items of one serial number (not yet numbered) are told apart by identity.
    if (itemA != itemB)
        return itemA->uniqueIdValue() < itemB->uniqueIdValue() ? -1 : 1;
    const int field = QString::localeAwareCompare(fieldOfEnd(a), fieldOfEnd(b));
    if (field != 0)
        return field < 0 ? -1 : 1;
    // An end without a text id sorts before one with it, and two without are equal. This keeps a
    // connection to a whole field apart from one to a run inside that field.
    const Value textA = a->objectForKey(PointerTextID);
    const Value textB = b->objectForKey(PointerTextID);
    if (textA.isNil() || textB.isNil())
        return textA.isNil() == textB.isNil() ? 0 : (textA.isNil() ? -1 : 1);
    if (sameTextIdValue(textA, textB))
        return 0;
    // Numbers are ordered by value, so 9 comes before 10; ordered by their descriptions, "10"
    // would come first.
    if (textA.isNumber() && textB.isNumber())
        return textA.toUInt64() < textB.toUInt64() ? -1 : 1;
    return QString::compare(textA.description(), textB.description()) < 0 ? -1 : 1;
}

// --- Ends ---

bool ControllerDocument::isSameItemPointer(const Ref<Dictionary>& a, const Ref<Dictionary>& b) const
{
    // Asks whether two ends meet, which is looser than the comparison above: they need the same
    // id, items that resolve and the same field, but text ranges only have to overlap.
    if (!a || !b)
        return false;
    // A nil id matches nothing, not even another nil id.
    const Value idA = a->objectForKey(PointerID);
    if (idA.isNil() || !(idA == b->objectForKey(PointerID)))
        return false;
    ControllerItem* itemA = itemWithPointer(a);
    ControllerItem* itemB = itemWithPointer(b);
    if (!itemA || !itemB)
        return false;
    const QString field = fieldOfEnd(a);
    if (QString::localeAwareCompare(field, fieldOfEnd(b)) != 0)
        return false;
    auto rangeOf = [&](const Ref<Dictionary>& end, ControllerItem* item) -> Range {
        Range range {Range::NotFound, 0};
        if (const Value selected = end->objectForKey(SelectedRange); !selected.isNil())
            range = selected.toRange();
        // The anchor is looked up last and replaces the selected range, because it moves with the
        // text while a stored range doesn't. If the id is no longer in the text, the range becomes
        // NotFound.
        if (const Value textId = end->objectForKey(PointerTextID); !textId.isNil())
            range = anchorRangeInField(item, field, textId, TextConnectionAttributeName);
        return range;
    };
    const Range ra = rangeOf(a, itemA);
    const Range rb = rangeOf(b, itemB);
    // An end without a range stands for the whole field and so meets any end in that field.
    if (ra.location == Range::NotFound || rb.location == Range::NotFound)
        return true;
    // The subtraction is made unsigned, so a negative distance turns into a huge number and one
    // comparison checks both bounds. For {5, 3} and {7, 4} the first distance, -2, fails, but 7 -
    // 5 = 2 is less than 3, so they overlap. With {5, 2}, 2 is not less than 2: ranges that only
    // touch stay apart.
    return quint64(ra.location - rb.location) < quint64(rb.length)
        || quint64(rb.location - ra.location) < quint64(ra.length);
}

// Checks an end from the item inwards: the item must resolve, a text id must still be in the text,
// a selected range must still begin on an anchor, and a plain field must be known. Pruning and the
// queries below rely on this answer.
bool ControllerDocument::isConnectionValid(const Ref<Dictionary>& end) const
{
    ControllerItem* item = end ? itemWithPointer(end) : nullptr;
    if (!item)
        return false;
    const QString field = end->stringForKey(PointerField);
    if (field.isEmpty())
        return true;
    if (const Value textId = end->objectForKey(PointerTextID); !textId.isNil())
        return anchorRangeInField(item, field, textId, TextConnectionAttributeName).location
            != Range::NotFound;
    if (const Value selected = end->objectForKey(SelectedRange); !selected.isNil()) {
        // An empty range (a caret) anchors nothing: it stands for the field, or its connection
        // would be pruned by the next change of the outline.
        const Range range = selected.toRange();
        if (range.length > 0)
            if (AttributedString* text = anchorText(item, field)) {
                // The bounds are tested before the attribute is read at that index, as the text
                // may have become shorter than the stored range.
                if (range.location < 0 || range.location >= text->length())
                    return false;
                // Only the first character of the range is looked at, and an anchor of whatever id
                // there is enough.
                return !text->attributeAtIndex(TextConnectionAttributeName, range.location).isNil();
            }
    }
    // A field counts when the item stores something under it or when a column is defined for it,
    // so an empty cell of an existing column can still be an end.
    return item->itemRawDictionary()->containsKey(field) || columnManager().columnsDictionaryForField(field);
}

// Marks the text of an end with the connection attribute and answers a dictionary holding just the
// text id, for the caller to merge into the end. Null means nothing was marked, as for ends on
// whole fields, carets or texts without characters.
Ref<Dictionary> ControllerDocument::attachTextSelectionId(const Ref<Dictionary>& end)
{
    const QString field = end ? end->stringForKey(PointerField) : QString();
    ControllerItem* item = field.isEmpty() ? nullptr : itemWithPointer(end);
    if (!item)
        return nullptr;
    Range range {Range::NotFound, 0};
    Value anchor;
    if (const Value textId = end->objectForKey(PointerTextID); !textId.isNil()) {
        // The id is searched under the selection attribute, not the connection attribute: the run
        // marked there receives the connection attribute under the same id.
        range = anchorRangeInField(item, field, textId, TextSelectionIdAttributeName);
        anchor = textId;
    } else if (const Value selected = end->objectForKey(SelectedRange); !selected.isNil()) {
        range = selected.toRange();
        // A selection has no id yet, so a random one is made. A caret gets none, and the end then
        // stays one on the field.
        if (range.length > 0)
            anchor = Value::unsignedInteger(randomIdWithObject(end.get(), randomNumber()));
    }
    if (anchor.isNil() || range.location == Range::NotFound || range.length <= 0)
        return nullptr;
    AttributedString* text = writableAnchorText(item, field);
    if (!text || range.location >= text->length())
        return nullptr;
    // Cuts the range to the text: {8, 5} in a text of 10 characters becomes {8, 2}.
    range.length = std::min(range.length, text->length() - range.location);
    text->addAttribute(TextConnectionAttributeName, anchor, range);
    // Only attributes changed, so the item is reported as modified explicitly.
    outline().addModifiedItem(item);
    return Dictionary::create({{PointerTextID, anchor}});
}

// --- The change engine ---

namespace {
// The anchor runs a removal took from an end's text, kept in its undo record only.
const QString AnchorRunsKey = QStringLiteral("anchor runs");

// Works on the request in place and answers the same object. The runs are undo bookkeeping and
// must not end up in a stored connection.
Ref<Dictionary> withoutAnchorRuns(const Ref<Dictionary>& request)
{
    for (const QString& key : {Source, Destination})
        if (Ref<Dictionary> end = request->dictionaryForKey(key))
            end->removeObjectForKey(AnchorRunsKey);
    return request;
}

// Takes the anchor runs of a text end away; answers them, so that undo can put them back.
std::vector<Range> stripAnchorsOfEnd(ControllerDocument& controller, const Ref<Dictionary>& end)
{
    const QString field = end ? end->stringForKey(PointerField) : QString();
    const Value textId = end ? end->objectForKey(PointerTextID) : Value();
    if (field.isEmpty() || textId.isNil())
        return {};
    ControllerItem* item = controller.itemWithPointer(end);
    AttributedString* text = item ? anchorText(item, field) : nullptr;
    if (!text)
        return {};
    // The runs are collected first and removed after the walk, because removal changes the runs
    // being walked and may put a mutable copy in the text's place.
    std::vector<Range> runs;
    text->enumerateAttribute(
        TextConnectionAttributeName, {0, text->length()}, [&](const Value& value, Range range, bool*) {
            if (!value.isNil() && sameTextIdValue(value, textId))
                runs.push_back(range);
        });
    removeAnchorRuns(item, field, runs);
    if (!runs.empty())
        controller.outline().addModifiedItem(item);
    return runs;
}

// Puts back the anchor runs an undone removal recorded on the end; false when it recorded none
// or the text is gone.
bool restoreAnchorRuns(ControllerDocument& controller, const Ref<Dictionary>& end)
{
    const Ref<Array> ranges = end->arrayForKey(AnchorRunsKey);
    if (!ranges)
        return false;
    // The key goes before anything below can fail, so the connection about to be stored doesn't
    // carry it, whatever the result.
    end->removeObjectForKey(AnchorRunsKey);
    const Value textId = end->objectForKey(PointerTextID);
    const QString field = end->stringForKey(PointerField);
    ControllerItem* item = textId.isNil() ? nullptr : controller.itemWithPointer(end);
    AttributedString* text = item ? writableAnchorText(item, field) : nullptr;
    if (!text)
        return false;
    bool restored = false;
    for (const Value& value : *ranges) {
        Range range = value.toRange();
        // The text may have changed since the removal. With 6 characters left, a run {4, 5} comes
        // back as {4, 2}, and one at 9 is passed over.
        if (range.location < 0 || range.location >= text->length() || range.length <= 0)
            continue;
        range.length = std::min(range.length, text->length() - range.location);
        text->addAttribute(TextConnectionAttributeName, textId, range);
        restored = true;
    }
    if (restored)
        controller.outline().addModifiedItem(item);
    // False when no run fitted, which lets the caller try to attach a new anchor instead.
    return restored;
}
} // namespace

// The removed runs are dropped here, so nothing is recorded for undo, unlike a removal through the
// engine below.
void ControllerDocument::removeConnectionInTextWithDictionary(const Ref<Dictionary>& end)
{
    stripAnchorsOfEnd(*this, end);
}

// Used when undo or redo puts a connection back, so that an id already taken isn't given out
// twice.
bool ControllerDocument::hasConnectionWithUniqueId(const Value& uniqueId) const
{
    for (const Value& each : *_connectionDescriptionArray)
        if (Ref<Dictionary> connection = each.toDictionary();
            connection && connection->objectForKey(UniqueId) == uniqueId)
            return true;
    return false;
}

// Handles each request by two questions: does it match a stored connection, and does it carry a
// direction or description? A match with them is replaced, a match without is removed, no match
// with them is added, and no match without is ignored. For each change, undoArray (which may be
// null) receives a request that reverses it.
void ControllerDocument::changeConnectionsWithObjects(const Ref<Array>& requests, const Ref<Array>& undoArray)
{
    if (!requests)
        return;
    // Read before the lanes are rebuilt at the end, so that connectionsChanged can tell whether
    // the first connection came or the last one went.
    const bool hadLanes = !_connectionSerialArray->isEmpty();
    UndoManager* manager = undoManager();
    // Undo and redo run through this same method, but they must keep ids and leave anchors in the
    // text, so the two cases are told apart here.
    const bool replaying = manager && (manager->isUndoing() || manager->isRedoing());
    const QString ownPath = _outliner_document ? _outliner_document->documentFileName() : QString();
    for (const Value& value : *requests) {
        Ref<Dictionary> request = value.toDictionary();
        if (!request)
            continue;
        Ref<Dictionary> source = request->dictionaryForKey(Source);
        Ref<Dictionary> destination = request->dictionaryForKey(Destination);
        if (!source || !destination)
            continue;
        const Value uniqueId = request->objectForKey(UniqueId);
        // A request without an id never matches, so it can only add. With an id both ends must
        // agree as well; one that keeps the id but names another end is taken as a new connection.
        qsizetype match = -1;
        if (!uniqueId.isNil())
            for (qsizetype i = 0; i < _connectionDescriptionArray->count(); ++i) {
                Ref<Dictionary> stored = _connectionDescriptionArray->objectAtIndex(i).toDictionary();
                Ref<Dictionary> storedSource = stored ? stored->dictionaryForKey(Source) : nullptr;
                Ref<Dictionary> storedDestination = stored ? stored->dictionaryForKey(Destination) : nullptr;
                if (!storedSource || !storedDestination)
                    continue;
                // The id first: it tells connections apart at once, the ends need lookups.
                if (uniqueId == stored->objectForKey(UniqueId)
                    && compareSerialNumberWithLinkPointer(source, storedSource, outline(), ownPath) == 0
                    && compareSerialNumberWithLinkPointer(destination, storedDestination, outline(), ownPath)
                        == 0) {
                    match = i;
                    break;
                }
            }
        if (match >= 0) {
            Ref<Dictionary> stored = _connectionDescriptionArray->objectAtIndex(match).toDictionary();
            // Copied before anything changes: the record must hold the old state, and the anchor
            // runs are added to this copy only.
            Ref<Dictionary> undoCopy = deepMutableCopy(stored);
            if (undoArray)
                undoArray->addObject(undoCopy);
            if (hasDirectionOrDescription(request)) {
                // The request object itself becomes the stored connection. No anchor is attached
                // on this path: the match already required the ends to have the same text ids as
                // the stored ones.
                _connectionDescriptionArray->replaceObjectAtIndex(match, withoutAnchorRuns(request));
            } else {
                // During undo and redo the anchors stay in the text and no runs are recorded, so a
                // later step that puts the connection back can still find them there.
                if (!replaying)
                    for (const QString& key : {Source, Destination}) {
                        // The runs go with the undo record: a text end put back without its
                        // anchor would be judged invalid and pruned.
                        const std::vector<Range> runs = stripAnchorsOfEnd(*this, stored->dictionaryForKey(key));
                        Ref<Dictionary> end = undoCopy->dictionaryForKey(key);
                        if (runs.empty() || !end)
                            continue;
                        // Each run is recorded separately, so undo restores {2, 3} and {8, 2} as
                        // they were and doesn't mark the characters between them.
                        Ref<Array> ranges = Array::create();
                        for (const Range& range : runs)
                            ranges->addObject(Value::range(range));
                        end->setObject(ranges, AnchorRunsKey);
                    }
                _connectionDescriptionArray->removeObjectAtIndex(match);
            }
            continue;
        }
        // A removal that finds nothing is dropped quietly, for instance when the same connection
        // is named twice in one batch.
        if (!hasDirectionOrDescription(request))
            continue;
        // The ends below gain ids and lose their recorded runs, so a copy is changed; the request
        // may belong to an undo record or to the caller.
        Ref<Dictionary> added = deepMutableCopy(request);
        for (const QString& key : {Source, Destination}) {
            Ref<Dictionary> end = added->dictionaryForKey(key);
            // Recorded runs come first. Only when none can be put back is the end given an anchor
            // from its id or selection, and an end that isn't in text passes through unchanged.
            if (end && restoreAnchorRuns(*this, end))
                continue;
            if (Ref<Dictionary> anchor = attachTextSelectionId(end))
                end->addEntriesFromDictionary(*anchor);
        }
        // A connection put back by undo or redo keeps its id: the steps before it name it by that
        // id, and with a new one they would add a second connection instead of changing it.
        if (uniqueId.isNil() || !replaying || hasConnectionWithUniqueId(uniqueId))
            added->setObject(
                Value::unsignedInteger(randomIdWithObject(added.get(), randomNumber())), UniqueId);
        _connectionDescriptionArray->addObject(added);
        // Made after the id is settled: the removal request must carry the id under which the
        // connection is now stored, or undo would not find it.
        if (undoArray)
            undoArray->addObject(removalRequestOf(added));
    }
    // The lanes have to be rebuilt first, because connectionsChanged compares their new state with
    // hadLanes.
    updateConnectionLineNumber();
    connectionsChanged(hadLanes);
}

// The lane array has one entry per connection, so whether it is empty tells whether there are
// connections. Nothing is done while the document doesn't show its lines.
void ControllerDocument::connectionsChanged(bool hadLanes)
{
    if (!_outliner_document || !documentAttributes()->boolForKey(QStringLiteral("window.show_connection")))
        return;
    // The rows leave room for the lines only while there are any: the layout changes only when
    // the first connection comes or the last goes; otherwise redrawing is enough.
    if (hadLanes != !_connectionSerialArray->isEmpty())
        _outliner_document->recalculateOutlineLayoutOnlyForChangedItems(false, false);
    _outliner_document->setBaseSplitViewNeedsDisplay();
}

// The undoable way into the engine. The reversing requests are registered with a call to this same
// method, so running the undo collects and registers requests in turn, and these become the redo.
void ControllerDocument::changeConnectionDescriptionWithObjects(const Ref<Array>& requests)
{
    if (!requests || requests->isEmpty())
        return;
    Ref<Array> undoArray = Array::create();
    FieldEditor* editor = textview();
    ControllerItem* edited = editor ? editor->editingItem() : nullptr;
    if (edited) {
        // The anchors go into the stored text: the editor lets go of it while they change.
        const std::vector<Range> ranges = editor->selectedRanges();
        // Selection and pointer are taken while the editor is still open, since both are needed to
        // reopen it on the same item.
        const Ref<Dictionary> pointer = edited->pointerDictionary();
        setEditing(false, pointer);
        changeConnectionsWithObjects(requests, undoArray);
        if (_outliner_document)
            _outliner_document->setBaseSplitViewNeedsDisplay();
        setEditing(true, pointer);
        // The editor is asked for again, because editing may not have resumed; only then is the
        // old selection put back.
        if (FieldEditor* again = textview(); again && again->editingItem())
            again->setSelectedRangesWithoutScroll(ranges);
    } else {
        changeConnectionsWithObjects(requests, undoArray);
        if (_outliner_document)
            _outliner_document->setBaseSplitViewNeedsDisplay();
    }
    // If no request had an effect, nothing is registered, so the user doesn't get an undo step
    // that does nothing.
    if (!undoArray->isEmpty())
        registerUndo([this, undoArray] { changeConnectionDescriptionWithObjects(undoArray); });
    postNotification(ZiVDescriptionListChangeNotification);
}

// --- Anchors in texts ---

bool ControllerDocument::removeInvalidConnectionsFromTextsOfItem(OutlineItem* item)
{
    // The counterpart to pruning: it takes away anchors in the item's texts that no connection
    // ends at. Answers whether any were removed, and leaves the connections themselves alone.
    if (!item)
        return false;
    // Every item of a document comes here when it opens, and few texts hold anchors: the fields
    // are looked at as they are stored, and only those with anchors are gone through below.
    QStringList anchored;
    const bool entriesRead
        = item->forEachFieldEntry([&anchored](const QString& field, const QString& key, const Value& value) {
              // A final class: its dynamic type names it without the search of a cast, which
              // every text of a large paste went through.
              static_assert(std::is_final_v<AttributedString>);
              // An entry is looked at only if it is the value of a named field; other keys stored
              // for a field can't hold its text.
              const Object* object = key == KeyValue && !field.isEmpty() ? value.toObjectPointer() : nullptr;
              if (object && typeid(*object) == typeid(AttributedString))
                  if (const auto* text = static_cast<const AttributedString*>(object);
                      text->length() > 0 && hasAnchors(*text) && !anchored.contains(field))
                      anchored.append(field);
              return true;
          });
    // If the entries can't be walked, all field names are taken. They are unfiltered, which is why
    // the loop below tests for anchors again.
    if (!entriesRead)
        anchored = item->namesOfAllFields();
    if (anchored.isEmpty())
        return false;
    bool removed = false;
    const Value id = item->uniqueId();
    for (const QString& field : anchored) {
        // Runs every item read goes through: the anchors are looked for before the field type.
        AttributedString* text = anchorText(item, field);
        if (!text || !hasAnchors(*text) || fieldTypeForItem(item, field) != QLatin1String("text"))
            continue;
        std::vector<Range> orphans;
        text->enumerateAttribute(
            TextConnectionAttributeName, {0, text->length()}, [&](const Value& value, Range range, bool*) {
                if (value.isNil())
                    return;
                // A probe end for this one anchor. Since isSameItemPointer also accepts an end
                // without a range, a connection to the whole field is enough to keep the anchors
                // in it.
                const Ref<Dictionary> end
                    = Dictionary::create({{PointerID, id}, {PointerField, field}, {PointerTextID, value}});
                for (const Value& each : *_connectionDescriptionArray) {
                    Ref<Dictionary> connection = each.toDictionary();
                    if (connection
                        && (isSameItemPointer(connection->dictionaryForKey(Source), end)
                            || isSameItemPointer(connection->dictionaryForKey(Destination), end)))
                        return;
                }
                // Reached only when no connection claimed the run. Removal waits until the walk is
                // over, as it changes the runs.
                orphans.push_back(range);
            });
        removeAnchorRuns(item, field, orphans);
        removed = removed || !orphans.empty();
    }
    if (removed)
        outline().addModifiedItem(item);
    return removed;
}

// Gathers the requests for all items and applies them once, which makes them a single undo step.
// Applying them item by item would also change the connections that the next item is compared
// with.
void ControllerDocument::relinkConnectionsInTextsOfItem(const std::vector<ControllerItem*>& items)
{
    if (_connectionDescriptionArray->isEmpty())
        return;
    Ref<Array> requests = Array::create();
    for (ControllerItem* item : items)
        relinkConnectionsInTextsOfItem(item, requests);
    if (!requests->isEmpty())
        changeConnectionDescriptionWithObjects(requests);
}

// Text that was copied brings its anchors along, but the connections still end at the text it came
// from. For each anchor found here, a copy of its connection is added to infoArray with that end
// moved to this item and field. Nothing is stored yet.
void ControllerDocument::relinkConnectionsInTextsOfItem(ControllerItem* item, const Ref<Array>& infoArray)
{
    if (!item || !infoArray)
        return;
    const Value id = item->uniqueId();
    for (const QString& field : item->namesOfAllFields()) {
        AttributedString* text = anchorText(item, field);
        if (!text || !hasAnchors(*text) || fieldTypeForItem(item, field) != QLatin1String("text"))
            continue;
        text->enumerateAttribute(
            TextConnectionAttributeName, {0, text->length()}, [&](const Value& anchor, Range, bool*) {
                if (anchor.isNil())
                    return;
                const Ref<Dictionary> here
                    = Dictionary::create({{PointerID, id}, {PointerField, field}, {PointerTextID, anchor}});
                auto anchoredAt = [&](const Ref<Dictionary>& end) {
                    return end && sameTextIdValue(end->objectForKey(PointerTextID), anchor);
                };
                for (const Value& each : *_connectionDescriptionArray) {
                    Ref<Dictionary> connection = each.toDictionary();
                    if (!connection)
                        continue;
                    Ref<Dictionary> source = connection->dictionaryForKey(Source);
                    Ref<Dictionary> destination = connection->dictionaryForKey(Destination);
                    QString moved;
                    // The direction decides which end may follow the copied text: with 1 only the
                    // source, with 2 only the destination, otherwise whichever holds the anchor,
                    // the source first. With 1 and the anchor at the destination, moved stays
                    // empty and no copy is made.
                    switch (connection->integerForKey(Direction)) {
                    case 1:
                        moved = anchoredAt(source) ? Source : QString();
                        break;
                    case 2:
                        moved = anchoredAt(destination) ? Destination : QString();
                        break;
                    default:
                        moved = anchoredAt(source) ? Source
                                                   : (anchoredAt(destination) ? Destination : QString());
                    }
                    // The text that still holds its own anchor already ends these connections.
                    if (moved.isEmpty() || isSameItemPointer(connection->dictionaryForKey(moved), here))
                        continue;
                    // A shallow copy is enough, because one end is replaced as a whole and the
                    // stored connection's own ends aren't altered.
                    Ref<Dictionary> copy = connection->mutableCopy();
                    // Without an id the engine can't match the copy with the original, so it adds
                    // it as a connection of its own with a new id.
                    copy->removeObjectForKey(UniqueId);
                    copy->setObject(here->mutableCopy(), moved);
                    infoArray->addObject(copy);
                }
            });
    }
}

// --- Lanes ---

void ControllerDocument::updateConnectionLineNumber()
{
    // Rebuilds the lane numbers from scratch, one for each stored connection and at the same
    // index, so the two arrays must be read in step.
    _connectionSerialArray->removeAllObjects();
    // The stretch of rows a line covers, from the smaller to the larger serial number. It stays
    // unresolved when either item can't be found.
    struct Span {
        bool resolved = false;
        int lo = 0;
        int hi = 0;
    };
    std::vector<Span> spans;
    spans.reserve(size_t(_connectionDescriptionArray->count()));
    for (const Value& each : *_connectionDescriptionArray) {
        Ref<Dictionary> connection = each.toDictionary();
        ControllerItem* source = connection ? itemWithPointer(connection->dictionaryForKey(Source)) : nullptr;
        ControllerItem* destination
            = connection ? itemWithPointer(connection->dictionaryForKey(Destination)) : nullptr;
        Span span;
        if (source && destination) {
            const int a = source->serialNumber();
            const int b = destination->serialNumber();
            span = {true, std::min(a, b), std::max(a, b)};
        }
        // Unresolved connections are pushed too, and get lane 0 below; leaving them out would
        // shift the numbers of those after them.
        spans.push_back(span);
    }
    int counter = 1;
    for (size_t i = 0; i < spans.size(); ++i) {
        const Span& s = spans[i];
        bool conflicts = false;
        // Each connection is compared only with those after it, so the last one always gets 0. For
        // {1, 9}, {2, 5}, {3, 4} the first encloses the second and gets 1, the second encloses the
        // third and gets 2, and the third gets 0.
        for (size_t j = i + 1; s.resolved && j < spans.size() && !conflicts; ++j) {
            const Span& t = spans[j];
            if (!t.resolved)
                continue;
            conflicts = (s.lo < t.lo && s.hi > t.hi) || (s.lo > t.lo && s.hi < t.hi)
                || (s.lo < t.lo && s.hi < t.hi) || (s.lo == t.lo && s.hi == t.hi);
        }
        if (conflicts) {
            _connectionSerialArray->addObject(counter);
            // The numbers are reused after ten: the tenth conflicting connection gets 10, the
            // eleventh 0 and the twelfth 1.
            counter = (counter + 1) % 11;
        } else {
            _connectionSerialArray->addObject(0);
        }
    }
}

// --- Pruning ---

void ControllerDocument::removeInvalidConnections()
{
    // Removes connections with an end that no longer holds. The removal goes through the undoable
    // engine call, so undo can bring them back with their anchors.
    if (_connectionDescriptionArray->isEmpty())
        return;
    const QString ownPath = _outliner_document ? _outliner_document->documentFileName() : QString();
    // An end in another of our documents resolves only while that document is open: closing it
    // must not cost the connection, which the all-connections list still shows and follows.
    auto valid = [&](const Ref<Dictionary>& end) {
        if (!end)
            return false;
        if (Ref<Dictionary> info = end->dictionaryForKey(PointerFileInfo); info && !itemWithPointer(end)) {
            const QString path = model_services::pathFromResourceLocation(info);
            // An end is kept if either path is unknown or the files differ. Comparing as QFileInfo
            // lets two spellings of one location count as the same file, and an end in this
            // document's own file is judged like a local one.
            if (path.isEmpty() || ownPath.isEmpty() || QFileInfo(path) != QFileInfo(ownPath))
                return true;
        }
        return isConnectionValid(end);
    };
    const Ref<Array> requests = removalRequestsForBrokenEnds(
        _connectionDescriptionArray, [&](const Ref<Dictionary>& end) { return !valid(end); });
    // With nothing broken the engine isn't called, which avoids closing the editor and announcing
    // a change that didn't happen.
    if (!requests->isEmpty())
        changeConnectionDescriptionWithObjects(requests);
}

// --- Queries ---

Ref<Array> ControllerDocument::connectionsForObject(const Ref<Dictionary>& end) const
{
    // Finds the connections that touch the given end on either side, provided both their ends are
    // valid. The results are deep copies, so a caller can alter them and pass them on as requests
    // without touching the stored ones.
    Ref<Array> found = Array::create();
    forEachConnection(_connectionDescriptionArray,
        [&](const Ref<Dictionary>& connection, const Ref<Dictionary>& source, const Ref<Dictionary>& destination) {
            if ((isSameItemPointer(source, end) || isSameItemPointer(destination, end))
                && isConnectionValid(source) && isConnectionValid(destination))
                found->addObject(deepMutableCopy(connection));
        });
    return found;
}

Ref<Array> ControllerDocument::connectionsForObjectAtCursorForLinks() const
{
    ControllerItem* item = itemAtCursor();
    // Without an item at the cursor the answer is an empty array, not null.
    return item ? connectionsForObject(pointerDictionaryWithItem(item)) : Array::create();
}

// Answers the opposite end of each connection that touches the given one, leaving out those that
// aren't valid. These are the stored dictionaries themselves, not copies, so they must not be
// altered.
Ref<Array> ControllerDocument::destinationsToConnectionForObject(const Ref<Dictionary>& end) const
{
    Ref<Array> found = Array::create();
    forEachConnection(_connectionDescriptionArray,
        [&](const Ref<Dictionary>&, const Ref<Dictionary>& source, const Ref<Dictionary>& destination) {
            // The source is tested first: when both ends meet the given one, only the destination
            // is considered, so a connection adds at most one entry.
            if (isSameItemPointer(source, end)) {
                if (isConnectionValid(destination))
                    found->addObject(destination);
            } else if (isSameItemPointer(destination, end) && isConnectionValid(source)) {
                found->addObject(source);
            }
        });
    return found;
}

// Answers a bit mask for a cell: 1 if a connection starts here, 2 if one ends here, 3 for both and
// 0 for none. Ends in a run of text don't count, only those on the whole field or item.
int ControllerDocument::connectionTypeForItem(OutlineItem* item, const QString& field) const
{
    if (!item || _connectionDescriptionArray->isEmpty())
        return 0;
    const QString wanted = field.isEmpty() ? FieldItem : field;
    auto endsHere = [&](const Ref<Dictionary>& end) {
        // The item is looked up last, so the simple tests spare that search for most ends that
        // don't fit.
        return end && !isTextEnd(end) && QString::localeAwareCompare(fieldOfEnd(end), wanted) == 0
            && itemWithPointer(end) == item;
    };
    int mask = 0;
    for (const Value& each : *_connectionDescriptionArray) {
        Ref<Dictionary> connection = each.toDictionary();
        if (!connection)
            continue;
        if (endsHere(connection->dictionaryForKey(Source)))
            mask |= 1;
        if (endsHere(connection->dictionaryForKey(Destination)))
            mask |= 2;
        // Both bits are set, so further connections can't change the answer.
        if (mask == 3)
            break;
    }
    return mask;
}

Ref<Array> ControllerDocument::validConnectionDescriptionArray() const
{
    Ref<Array> found = Array::create();
    forEachConnection(_connectionDescriptionArray,
        [&](const Ref<Dictionary>& connection, const Ref<Dictionary>& source, const Ref<Dictionary>& destination) {
            // A connection is local when neither end names a file. Only local ones need both items
            // to resolve; an end in another document can't be expected to, so those are listed
            // regardless. Fields and anchors aren't checked here.
            const bool local = !(source && source->containsKey(PointerFileInfo))
                && !(destination && destination->containsKey(PointerFileInfo));
            if (!local || (itemWithPointer(source) && itemWithPointer(destination)))
                found->addObject(connection);
        });
    return found;
}

// --- Joining and swapping ---

void ControllerDocument::joinConnectionsOfItem(
    ControllerItem* item, ControllerItem* into, const Ref<Array>& connectionArray) const
{
    // Prepares the move of connections from one item to another: copies with the ends changed go
    // into connectionArray, while the stored ones stay as they are until the caller acts.
    if (!item || !into || !connectionArray)
        return;
    for (const Value& each : *_connectionDescriptionArray) {
        Ref<Dictionary> connection = each.toDictionary();
        if (!connection)
            continue;
        const bool fromItem = itemWithPointer(connection->dictionaryForKey(Source)) == item;
        const bool toItem = itemWithPointer(connection->dictionaryForKey(Destination)) == item;
        if (!fromItem && !toItem)
            continue;
        Ref<Dictionary> copy = deepMutableCopy(connection);
        // Both ends are tested separately, so a connection from the item to itself moves with
        // both. One between the item and `into` becomes a connection from `into` to itself. Fields
        // and text ids stay as they were.
        if (fromItem)
            copy->dictionaryForKey(Source)->setObject(into->uniqueId(), PointerID);
        if (toItem)
            copy->dictionaryForKey(Destination)->setObject(into->uniqueId(), PointerID);
        connectionArray->addObject(copy);
    }
}

void ControllerDocument::swapFieldForConnectionOfItems(
    const std::vector<ControllerItem*>& items, const QString& field1, const QString& field2)
{
    if (_connectionDescriptionArray->isEmpty() || items.empty())
        return;
    // Only ends in text follow the swap, and only for the listed items and the two fields. An end
    // on a whole cell keeps its field.
    auto moves = [&](const Ref<Dictionary>& end) {
        if (!isTextEnd(end))
            return false;
        const QString field = fieldOfEnd(end);
        if (field != field1 && field != field2)
            return false;
        ControllerItem* item = itemWithPointer(end);
        return item && std::find(items.begin(), items.end(), item) != items.end();
    };
    // The change is made on a mutable copy, since swapFieldForConnections still has to record the
    // untouched list for undo.
    Ref<Array> swapped = MakePlistMutable(Value(_connectionDescriptionArray)).toArray();
    bool any = false;
    for (const Value& each : *swapped) {
        Ref<Dictionary> connection = each.toDictionary();
        if (!connection)
            continue;
        for (const QString& key : {Source, Destination}) {
            Ref<Dictionary> end = connection->dictionaryForKey(key);
            if (!moves(end))
                continue;
            // An end in field1 goes to field2 and the other way round; `moves` has already made
            // sure that it is in one of the two.
            end->setObject(fieldOfEnd(end) == field1 ? field2 : field1, PointerField);
            any = true;
        }
    }
    if (any)
        swapFieldForConnections(swapped, _connectionDescriptionArray);
}

// Replaces the whole list of connections. The given array must not be the live list, which is
// emptied before the given one is read. Lanes depend on the items' serial numbers and not on
// fields, so they aren't rebuilt.
void ControllerDocument::swapFieldForConnections(
    const Ref<Array>& connections, const Ref<Array>& previousConnections)
{
    // Both states are copied before the list changes, so later edits can't reach into the undo
    // record.
    const Ref<Array> before = MakePlistMutable(Value(_connectionDescriptionArray)).toArray();
    const Ref<Array> given = MakePlistMutable(Value(connections)).toArray();
    // Undo calls this method with the earlier list, which registers a step of its own, and that
    // step is the redo.
    registerUndo([this, before, given] { swapFieldForConnections(before, given); });
    (void)previousConnections;
    _connectionDescriptionArray->removeAllObjects();
    if (connections)
        _connectionDescriptionArray->addObjectsFromArray(*connections);
    postNotification(ZiVDescriptionListChangeNotification);
}

// --- The pop-up menu of connection ends ---

void ControllerDocument::popupMenuForConnections(const Ref<Array>& ends, QPointF point)
{
    if (!ends || ends->isEmpty())
        return;
    // The ends are kept because the choice comes back as an index into them, which
    // focusSelectedConnectedObject looks up.
    _lastPopupConnections = ends;
    // A single end is followed at once without a menu, so this case doesn't need the document's
    // window and comes before the test for it.
    if (ends->count() == 1) {
        focusSelectedConnectedObject(0);
        return;
    }
    if (!_outliner_document)
        return;
    const int chosen = _outliner_document->popUpConnectionMenu(ends, point);
    // A negative result means that nothing was chosen.
    if (chosen >= 0)
        focusSelectedConnectedObject(chosen);
}

void ControllerDocument::focusSelectedConnectedObject(int index)
{
    if (!_lastPopupConnections || index < 0 || index >= _lastPopupConnections->count())
        return;
    const Ref<Dictionary> end = _lastPopupConnections->objectAtIndex(index).toDictionary();
    // The visit goes into the history only if the end could actually be focused.
    if (end && focusSelectedConnection(end))
        saveObjectAccessToHistory(end);
}

// --- Edits of anchored text ---

void ControllerDocument::updateTextConnection()
{
    // Run while a text is being edited: removes the connections whose anchor has been deleted from
    // it. It needs an item, a field at the cursor and an open editor.
    ControllerItem* item = itemAtCursor();
    FieldEditor* editor = textview();
    if (!item || _cursoredField.isEmpty() || !editor)
        return;
    // The editor's own text is examined, not the item's stored one, which may not have the latest
    // typing yet.
    const Ref<AttributedString> text = editor->textStorage();
    const std::uint64_t id = item->uniqueIdValue();
    auto broken = [&](const Ref<Dictionary>& end) {
        // Ends in other items or fields are never broken here, as this edit can't have touched
        // them.
        if (!end || end->objectForKey(PointerID).toUInt64() != id
            || end->stringForKey(PointerField) != _cursoredField)
            return false;
        // The anchor may have moved, so its id is looked for in the whole text, and the first hit
        // ends the search. If the editor has no text, the anchor counts as lost.
        if (const Value textId = end->objectForKey(PointerTextID); !textId.isNil()) {
            bool found = false;
            if (text)
                text->enumerateAttribute(TextConnectionAttributeName, {0, text->length()},
                    [&](const Value& value, Range, bool* stop) {
                        if (!value.isNil() && sameTextIdValue(value, textId)) {
                            found = true;
                            *stop = true;
                        }
                    });
            return !found;
        }
        // An end with only a range must still begin on an anchored character. A caret, or a range
        // in a text that is now empty, isn't judged and keeps its connection.
        if (const Value selected = end->objectForKey(SelectedRange);
            !selected.isNil() && selected.toRange().length > 0 && text && text->length() > 0) {
            const qsizetype at = selected.toRange().location;
            return at < 0 || at >= text->length()
                || text->attributeAtIndex(TextConnectionAttributeName, at).isNil();
        }
        return false;
    };
    const Ref<Array> requests = removalRequestsForBrokenEnds(_connectionDescriptionArray, broken);
    // This goes through the undoable call, which closes the editor, changes the stored text, and
    // then opens it again with the old selection.
    if (!requests->isEmpty())
        changeConnectionDescriptionWithObjects(requests);
}

} // namespace ziv
