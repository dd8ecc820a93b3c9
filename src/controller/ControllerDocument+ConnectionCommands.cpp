// The user's connection commands: connecting the cursor to the selection (with a direction or
// through the connection sheet), connecting dropped items and the two lists of a connection drag,
// editing one connection, disconnecting everything at the cursor and the selection. Each builds
// requests for the change engine, which gives them undo, and names the step.
#include "controller/ControllerDocument.h"

#include "controller/ConnectionSupport.h"
#include "controller/ControllerInternal.h"
#include "controller/PasteboardDecoders.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/services/Pasteboard.h"
#include "toolbox/Utilities.h"

#include <algorithm>

namespace ziv {

using namespace connection_keys;

namespace {
// A selected row is entered with the line-number column as its field: as a connection end it is
// the whole item.
Ref<Dictionary> endOfSelectionEntry(const Ref<Dictionary>& entry)
{
    // The entry is copied before its field is taken off, so the selection itself keeps the
    // line-number column as the field of that row.
    Ref<Dictionary> end = deepMutableCopy(entry);
    if (end && end->stringForKey(PointerField) == ColumnSerialNumber)
        end->removeObjectForKey(PointerField);
    return end;
}
} // namespace

void ControllerDocument::connectSelectedObjects(int direction)
{
    // A direction outside 0 to 3 is pulled to the nearest end: -1 becomes 0 and 7 becomes 3. The
    // style holds nothing but this direction; the ends are added per request.
    connectSelectedObjectsWithConnectionDictionary(
        Dictionary::create({{Direction, std::clamp(direction, 0, 3)}}));
}

// Builds one request for each pair of source and selected object. With two text ranges selected in
// the editor and three selected objects, six requests go to the engine in one call.
void ControllerDocument::connectSelectedObjectsWithConnectionDictionary(const Ref<Dictionary>& style)
{
    ControllerItem* item = itemAtCursor();
    if (!item || !style)
        return;
    Ref<Dictionary> base = item->pointerDictionaryWithFilename();
    // With a cursored field the source end names that field; with an empty one no field is set
    // here.
    if (!_cursoredField.isEmpty())
        base->setObject(_cursoredField, PointerField);
    std::vector<Ref<Dictionary>> sources;
    FieldEditor* editor = textview();
    if (editor && editor->editingItem()) {
        // While a text is being edited, each selected range becomes a source of its own. Ranges
        // are not filtered by length, so an empty one counts too.
        for (const Range& range : editor->selectedRanges()) {
            Ref<Dictionary> source = base->mutableCopy();
            source->setObject(Value::range(range), SelectedRange);
            sources.push_back(source);
        }
    }
    // Outside editing, or with no range reported, the cursor's item or field is the single source.
    if (sources.empty())
        sources.push_back(base);
    Ref<Array> requests = Array::create();
    for (const Ref<Dictionary>& source : sources) {
        // An end whose pointer no longer leads to an item is skipped, here for sources and below
        // for destinations, while the other pairs are still connected.
        if (!itemWithPointer(source))
            continue;
        for (const Value& selected : *_selectedObjects) {
            Ref<Dictionary> destination = selected.toDictionary();
            if (!destination || !itemWithPointer(destination))
                continue;
            // Each request needs its own copy of the style: the ends are written into it, and a
            // shared dictionary would leave all requests with the last pair's ends.
            Ref<Dictionary> connection = deepMutableCopy(style);
            connection->setObject(source->mutableCopy(), Source);
            connection->setObject(endOfSelectionEntry(destination), Destination);
            requests->addObject(connection);
        }
    }
    // Leaving here keeps an undo name from being set when nothing was changed.
    if (requests->isEmpty())
        return;
    changeConnectionDescriptionWithObjects(requests);
    setUndoActionName(QStringLiteral("Connect"));
}

// --- The connection sheet ---

void ControllerDocument::enterConnectionDescription()
{
    if (!_outliner_document)
        return;
    // The null argument means there is no existing connection to show. The result is used as soon
    // as the call returns.
    const ControllerOwner::ConnectionSheetResult result = _outliner_document->runConnectionSheet(nullptr);
    connectionDescriptionSheetDidEnd(result.returnCode, result.dictionary);
}

void ControllerDocument::closeConnectionDescription(int returnCode)
{
    if (_outliner_document)
        _outliner_document->endConnectionSheet(returnCode);
}

void ControllerDocument::connectionDescriptionSheetDidEnd(int returnCode, const Ref<Dictionary>& style)
{
    // Only return code 1 goes on to connect; any other code leaves the document as it was.
    if (returnCode == 1 && style)
        connectSelectedObjectsWithConnectionDictionary(style);
}

void ControllerDocument::editConnectionState(const Ref<Dictionary>& connection)
{
    if (!_outliner_document || !connection)
        return;
    const ControllerOwner::ConnectionSheetResult result = _outliner_document->runConnectionSheet(connection);
    // When the sheet hands back no dictionary, the connection passed in stands for it, so code 1
    // then submits that connection unchanged.
    connectionEditSheetDidEnd(result.returnCode, result.dictionary ? result.dictionary : connection);
}

void ControllerDocument::connectionEditSheetDidEnd(int returnCode, const Ref<Dictionary>& connection)
{
    if (returnCode != 1 || !connection)
        return;
    changeConnectionDescriptionWithObjects(Array::create({Value(deepMutableCopy(connection))}));
    setUndoActionName(QStringLiteral("Change Connection State"));
}

void ControllerDocument::connectionWithGui(const Ref<Dictionary>& lists)
{
    if (!_outliner_document || !lists)
        return;
    const ControllerOwner::ConnectionSheetResult result = _outliner_document->runConnectionSheet(nullptr);
    guiConnectionSheetDidEnd(result.returnCode, result.dictionary, lists);
}

void ControllerDocument::guiConnectionSheetDidEnd(
    int returnCode, const Ref<Dictionary>& style, const Ref<Dictionary>& lists)
{
    // The argument order turns round here: this method takes the style first, connectObjects takes
    // the lists first.
    if (returnCode == 1 && style)
        connectObjects(lists, style);
}

// --- Connecting lists and drops ---

void ControllerDocument::connectObjects(const Ref<Dictionary>& lists, const Ref<Dictionary>& style)
{
    Ref<Array> sources = lists ? lists->arrayForKey(Source) : nullptr;
    Ref<Array> destinations = lists ? lists->arrayForKey(Destination) : nullptr;
    // Only the first entry of the source list is used, so three sources and two destinations give
    // two connections, both from the first source. Unlike the selection command, the ends are not
    // looked up as items here.
    Ref<Dictionary> source
        = sources && !sources->isEmpty() ? sources->objectAtIndex(0).toDictionary() : nullptr;
    if (!source || !destinations || !style)
        return;
    Ref<Array> requests = Array::create();
    for (const Value& each : *destinations) {
        Ref<Dictionary> destination = each.toDictionary();
        if (!destination)
            continue;
        Ref<Dictionary> connection = deepMutableCopy(style);
        connection->setObject(deepMutableCopy(source), Source);
        connection->setObject(deepMutableCopy(destination), Destination);
        requests->addObject(connection);
    }
    if (requests->isEmpty())
        return;
    changeConnectionDescriptionWithObjects(requests);
    setUndoActionName(QStringLiteral("Connect"));
}

void ControllerDocument::connectToDroppedItems(const Pasteboard& pasteboard, int mode)
{
    connectToDroppedPointers(
        decodeItemIdentifierPasteboardData(pasteboard.dataForType(ItemIdentifierPasteboardType)), mode);
}

void ControllerDocument::connectToDroppedPointers(const Ref<Array>& pointers, int mode)
{
    ControllerItem* item = itemAtCursor();
    if (!item || !pointers || pointers->isEmpty())
        return;
    // The source is built from the item alone; the cursored field is not added, as it is when
    // connecting to the selection.
    const Ref<Dictionary> source = pointerDictionaryWithItem(item);
    Ref<Array> requests = Array::create();
    for (const Value& each : *pointers) {
        Ref<Dictionary> pointer = each.toDictionary();
        if (!pointer)
            continue;
        // The drop's mode is stored as the direction as it comes, without the clamping done in
        // connectSelectedObjects.
        requests->addObject(Dictionary::create({{Source, Value(deepMutableCopy(source))},
            {Destination, Value(deepMutableCopy(pointer))}, {Direction, mode}}));
    }
    if (requests->isEmpty())
        return;
    changeConnectionDescriptionWithObjects(requests);
    setUndoActionName(QStringLiteral("Connect"));
}

// --- Disconnecting ---

Ref<Array> ControllerDocument::collectConnectionsOf(const Ref<Array>& ends) const
{
    // Results are joined end by end with no search for duplicates, so a connection reported for
    // two of the ends appears twice. The list of ends must not be null.
    Ref<Array> collected = Array::create();
    for (const Value& end : *ends)
        collected->addObjectsFromArray(*connectionsForObject(end.toDictionary()));
    return collected;
}

namespace {
Ref<Array> endsAtCursorAndSelection(const ControllerDocument& controller)
{
    Ref<Array> ends = Array::create();
    if (ControllerItem* item = controller.itemAtCursor())
        ends->addObject(controller.pointerDictionaryWithItem(item));
    for (const Value& entry : *controller.selectedObjects())
        if (Ref<Dictionary> end = endOfSelectionEntry(entry.toDictionary()))
            ends->addObject(end);
    return ends;
}
} // namespace

void ControllerDocument::disconnectAllToSelectedObjects()
{
    Ref<Array> collected = collectConnectionsOf(endsAtCursorAndSelection(*this));
    if (collected->isEmpty())
        return;
    // A request stripped of both direction and description is how this command asks for a
    // disconnection. The keys are taken from the dictionaries inside the collected array itself,
    // since that array is what the engine receives.
    for (const Value& each : *collected) {
        Ref<Dictionary> connection = each.toDictionary();
        connection->removeObjectForKey(Direction);
        connection->removeObjectForKey(Description);
    }
    changeConnectionDescriptionWithObjects(collected);
    setUndoActionName(QStringLiteral("Disconnect All"));
}

bool ControllerDocument::canDisconnectAllToSelectedObjects() const
{
    // With no connections at all, the answer comes without gathering the ends. Otherwise the same
    // collection as in disconnectAllToSelectedObjects decides, so both agree on whether there is
    // anything to do.
    if (_connectionDescriptionArray->isEmpty())
        return false;
    return !collectConnectionsOf(endsAtCursorAndSelection(*this))->isEmpty();
}

bool ControllerDocument::canWriteLinkDescriptionAtCursorToSelectedObjects() const
{
    // This tests only that a cursor and a selection exist, not that their pointers still lead to
    // items, so connecting may still find no pair to connect.
    return _cursoredItemDict && !_selectedObjects->isEmpty();
}

} // namespace ziv
