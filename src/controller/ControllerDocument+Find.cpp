// Find and replace in a document: a run of Find Next or Find Previous walks the text fields of the
// searched items one after the other, remembering where it started and which match it found first;
// Replace goes through the field editor, Replace All rewrites every matching field in one step.
#include "controller/ControllerDocument.h"
#include "controller/ControllerInternal.h"

#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/StringTables.h"
#include "stylesheet/FilterConditions.h"
#include "toolbox/TextAttributes.h"

#include <QStringView>

#include <unordered_set>

namespace ziv {

namespace {

// Walks the searched items field by field from a place kept in the document between commands. Each
// command reads its options first, and those that search then choose the list of items and perhaps
// a hoisted family to limit it. A run remembers the current place, where the next step begins, the
// origin, where a fruitless walk stops, and its first match, which shows when it has come round.
// Showing a match can end the run, so findStringInDirection puts the state back afterwards.
// Replacing in the editor drops the run, while Replace All does not use it and collects change
// records that it applies together.
const QString kFindString = QStringLiteral("find string");
const QString kReplaceString = QStringLiteral("replace string");
const QString kCaseInsensitive = QStringLiteral("case insensitive");
const QString kWord = QStringLiteral("word");
const QString kOnlyDisplayed = QStringLiteral("only displayed item");
const QString kOnlyHoisted = QStringLiteral("only hoisted family");

constexpr Range kNoRange {Range::NotFound, 0};

struct FindOptions {
    QString find;
    QString replace; // empty: matches are deleted
    Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
    // Handed on unchanged to isWordMatchInCondition, which decides what each value accepts.
    int word = 0;
    bool displayedOnly = false;
    bool hoistedOnly = false;
};

// Without a dictionary the defaults stand, among them an empty search string. The commands test
// for that string first and stop there, so none of them searches for nothing.
FindOptions readOptions(const Ref<Dictionary>& options)
{
    FindOptions read;
    if (!options)
        return read;
    read.find = options->stringForKey(kFindString);
    read.replace = options->stringForKey(kReplaceString);
    read.sensitivity = options->boolForKey(kCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    read.word = int(options->objectForKey(kWord).toInt64());
    read.displayedOnly = options->boolForKey(kOnlyDisplayed);
    read.hoistedOnly = options->boolForKey(kOnlyHoisted);
    return read;
}

// A null item, a null field name and a field without text all give an empty string, so the walk
// can pass over such places as ones without a match.
QString plainTextOfField(ControllerItem* item, const QString& field)
{
    if (!item || field.isNull())
        return {};
    Ref<AttributedString> text = item->attributedStringForIdentifier(field);
    return text ? text->string() : QString();
}

// A kept range may have outlived edits made outside the field editor: it is cut to the text.
Range clampedRange(Range range, qsizetype length)
{
    // Only the length is cut when the start lies within the text; a start past the end, or
    // NotFound, gives an empty range at the end. With 10 characters {4, 20} becomes {4, 6}, and
    // {12, 3} becomes {10, 0}.
    if (range.location == Range::NotFound || range.location > length)
        return {length, 0};
    return {range.location, std::min(range.length, length - range.location)};
}

// The items a find walks, and each one's position among them.
class SearchedList {
public:
    // Keeps a pointer to the controller's own vector and not a copy, so the list must not outlive
    // that vector and shows changes made to it during a command.
    SearchedList(ControllerDocument& controller, bool displayedOnly)
        : _displayedOnly(displayedOnly)
    {
        if (displayedOnly) {
            _displayed = &controller.displayedItemsArray();
        } else {
            _all = &controller.outline().items();
        }
    }
    int count() const { return int(_displayedOnly ? _displayed->size() : _all->size()); }
    ControllerItem* at(int index) const
    {
        return _displayedOnly ? (*_displayed)[size_t(index)]
                              : static_cast<ControllerItem*>((*_all)[size_t(index)]);
    }
    // -1 when the item is not in the list.
    int positionOf(ControllerItem* item) const
    {
        if (!item || count() == 0)
            return -1;
        // The number stored in the item is tried first and accepted only if that slot really holds
        // the item. A number that is out of date costs a scan of the list but never gives a wrong
        // position.
        const int cached = _displayedOnly ? item->visibleSerialNumber() : item->serialNumber();
        if (cached >= 0 && cached < count() && at(cached) == item)
            return cached;
        for (int i = 0; i < count(); ++i)
            if (at(i) == item)
                return i;
        return -1;
    }

private:
    bool _displayedOnly;
    // Just one of these two is set, the one that _displayedOnly selects.
    const std::vector<ControllerItem*>* _displayed = nullptr;
    const std::vector<OutlineItem*>* _all = nullptr;
};

// The first match in the range that passes the word test, searching forwards or backwards.
Range findInRange(
    const QString& text, const QString& find, Range range, const FindOptions& options, bool forward)
{
    const qsizetype length = find.size();
    // The second test stops an empty range, which the first alone would let through if the search
    // string were empty too.
    while (range.length >= length && range.length > 0) {
        const QStringView part = QStringView(text).mid(range.location, range.length);
        const qsizetype at = forward ? part.indexOf(find, 0, options.sensitivity)
                                     : part.lastIndexOf(find, options.sensitivity);
        if (at < 0)
            return kNoRange;
        // The view starts at range.location, so that is added back to give a position in the whole
        // text. If the word test refuses a match, overlapping ones are still tried: backwards for
        // "aa" in "xaaa", {2, 2} is refused, the range shrinks to {0, 3} and {1, 2} comes next.
        const Range match {range.location + at, length};
        if (isWordMatchInCondition(text, match.location, match.length, options.word))
            return match;
        // A match that is not a word: on from one character after its start, or, backwards, up
        // to one character before its end.
        if (forward)
            range = {match.location + 1, range.end() - (match.location + 1)};
        else
            range = {range.location, match.end() - 1 - range.location};
    }
    return kNoRange;
}

} // namespace

// An empty set means no limit, both when the search is not restricted and when nothing is hoisted.
// With a hoisted item the set holds at least that item, so the two cases cannot be confused.
std::unordered_set<const OutlineItem*> hoistedFamily(ControllerDocument& controller, bool restricted)
{
    std::unordered_set<const OutlineItem*> family;
    ControllerItem* hoisted = restricted ? controller.hoistedItem() : nullptr;
    if (!hoisted)
        return family;
    std::vector<OutlineItem*> members;
    hoisted->recursiveCollectFamilyIDsInArray(members, hoisted);
    family.insert(hoisted);
    family.insert(members.begin(), members.end());
    return family;
}

// Ends a run: with mode 0 and no current item the next find starts anew. The references that kept
// the current and origin items alive are released together with the pointers to them.
void ControllerDocument::resetCurrentFindTarget()
{
    const Range none {Range::NotFound, 0};
    _searchForwardMode = 0;
    _currentFindItem = _findOriginItem = _firstFoundItem = _findResultItem = nullptr;
    _currentFindRange = _findOriginRange = _firstFoundRange = _findResultRange = none;
    _currentFindField = _findOriginField = _firstFoundField = _findResultField = QString();
    _currentFindItemHeld = nullptr;
    _findOriginItemHeld = nullptr;
}

// Gives a real range only for the item and field of the last match shown, and NotFound for
// everything else, a null item included.
Range ControllerDocument::findResultRangeForItem(const ControllerItem* item, const QString& field) const
{
    if (item && item == _findResultItem && field == _findResultField)
        return _findResultRange;
    return kNoRange;
}

void ControllerDocument::reportFindMessage(const QString& key, int count) const
{
    QString message = localizedString(QStringLiteral("FindStrings"), key);
    // A negative count means the message has no number to fill in. Zero is a real count and is
    // shown, as when Replace All changes nothing.
    if (count >= 0)
        message.replace(QStringLiteral("%d"), QString::number(count));
    FindServices* services = findServices();
    if (!services)
        return;
    if (services->isFindPanelShown())
        services->setStringToMessage(message);
    else
        services->flashMessage(message);
}

void ControllerDocument::findStringForward(const Ref<Dictionary>& options)
{
    findStringInDirection(options, 1);
}

void ControllerDocument::findStringBackward(const Ref<Dictionary>& options)
{
    findStringInDirection(options, -1);
}

// Does one step of a run. The direction, 1 or -1, is also the value kept in _searchForwardMode, so
// a run goes on only while the direction stays the same; turning round starts a new run from the
// editor or the selection.
void ControllerDocument::findStringInDirection(const Ref<Dictionary>& optionsGiven, int direction)
{
    const FindOptions options = readOptions(optionsGiven);
    if (options.find.isEmpty()) {
        refreshDrawing();
        return;
    }
    const bool forward = direction > 0;
    FieldEditor* editor = textview();
    // The walk reads the text from the items and not from the editor, so what has been typed must
    // be stored first.
    if (editor && editor->editingItem())
        editor->forceStoreCurrentEditingTextToItem();
    if (FindServices* services = findServices())
        services->setStringToMessage(QString());

    const SearchedList list(*this, options.displayedOnly);
    const std::unordered_set<const OutlineItem*> family = hoistedFamily(*this, options.hoistedOnly);
    Columns& columns = columnManager();
    // A null field name asks for the field to begin with: the item's first text field going
    // forwards, its last going backwards.
    auto firstField = [&](ControllerItem* item) {
        return forward ? columns.nextTextFieldTo(QString(), item)
                       : columns.previousTextFieldTo(QString(), item);
    };
    auto isRegistered = [this](const ControllerItem* item) { return item && outline().isRegistered(item); };

    // Continue the run, or start a new one.
    if (_searchForwardMode == direction && _currentFindItem && !isRegistered(_currentFindItem))
        resetCurrentFindTarget();
    // A new run starts if none was on, if the direction has changed, or if the test above dropped
    // the run because its item is no longer registered in the outline.
    if (!(_searchForwardMode == direction && _currentFindItem)) {
        resetCurrentFindTarget();
        ControllerItem* item = nullptr;
        QString field;
        Range range;
        ControllerItem* edited = editor ? editor->editingItem() : nullptr;
        if (edited && isRegistered(edited) && !_cursoredField.isNull()) {
            item = edited;
            field = _cursoredField;
            const qsizetype length = plainTextOfField(item, field).size();
            const Range selected = clampedRange(editor->selectedRange(), length);
            // Both directions start from the beginning of the selection. With 10 characters and
            // {4, 3} selected, forwards searches {4, 6}, so the selected text itself can match,
            // and backwards searches {0, 4}, which leaves it out.
            range = forward ? Range {selected.location, length - selected.location}
                            : Range {0, selected.location};
        } else {
            // With no field being edited the walk starts at the first selected item, or else at
            // the last item of the list, from which a forward walk soon wraps round to the first.
            item = !_selectedItems.empty() ? _selectedItems.front()
                                           : (list.count() > 0 ? list.at(list.count() - 1) : nullptr);
            field = item ? firstField(item) : QString();
            if (!item || field.isNull()) {
                if (_outliner_document)
                    _outliner_document->beep();
                return;
            }
            range = {0, plainTextOfField(item, field).size()};
        }
        _searchForwardMode = direction;
        _currentFindItem = item;
        _currentFindField = field;
        _currentFindRange = range;
        _findOriginItem = item;
        _findOriginField = field;
        _findOriginRange = range;
        // These references keep the items alive between commands, so that the next find can still
        // ask whether the current one is registered, even if it has been removed meanwhile.
        _currentFindItemHeld = Ref<OutlineItem>(item);
        _findOriginItemHeld = Ref<OutlineItem>(item);
    }
    // A run that goes on without an origin gets the first item of the list as one, so that the
    // walk has a place to stop at.
    if (!_findOriginItem && list.count() > 0) {
        _findOriginItem = list.at(0);
        _findOriginField = FieldText;
        _findOriginRange = {0, 0};
        _findOriginItemHeld = Ref<OutlineItem>(_findOriginItem);
    }

    // The walk works on copies; showing a match may move the cursor and editing, which end runs.
    ControllerItem* item = _currentFindItem;
    QString field = _currentFindField;
    Range range = _currentFindRange;
    const int count = list.count();
    // Every field of every item once, and the origin field again: beyond that the origin cannot
    // be reached (it is not a text field, or not in the searched list) and nothing more is found.
    const qsizetype limit = qsizetype(count + 2) * qsizetype(columns.numberOfColumns() + 3);
    // The top item is searched only while it is shown: focusing it while hidden would put the
    // cursor and the field editor on a row that is not drawn.
    ControllerItem* top = rootItem();
    // The stored number counts only if that slot of the displayed items really holds the top item,
    // as in SearchedList::positionOf.
    const bool topShown = top && top->visibleSerialNumber() >= 0
        && size_t(top->visibleSerialNumber()) < _displayedItemsArray.size()
        && _displayedItemsArray[size_t(top->visibleSerialNumber())] == top;
    // The first pass tests the kept range, and later ones test whole fields. With 10 items and 2
    // columns the limit is 12 * 5 = 60, so there are at most 61 passes.
    for (qsizetype step = 0; step <= limit; ++step) {
        // Items outside the family and a hidden top item are not searched, but the walk still
        // passes through them, so its order and its return to the origin stay the same.
        if ((family.empty() || family.contains(item)) && (item != top || topShown)) {
            const QString text = plainTextOfField(item, field);
            const Range match
                = findInRange(text, options.find, clampedRange(range, text.size()), options, forward);
            if (match.location != Range::NotFound) {
                // Copies of the run's state needed after showFindMatch, which may clear the
                // members. originHeld keeps the origin item alive even if the member's reference
                // is dropped meanwhile.
                ControllerItem* firstFound = _firstFoundItem;
                const QString firstField = _firstFoundField;
                const Range firstRange = _firstFoundRange;
                ControllerItem* origin = _findOriginItem;
                const QString originField = _findOriginField;
                const Range originRange = _findOriginRange;
                const Ref<OutlineItem> originHeld = _findOriginItemHeld;
                const ControllerItem* previousResult = _findResultItem;
                const QString previousField = _findResultField;
                const Range previousRange = _findResultRange;
                showFindMatch(item, field, match);
                // Showing may have ended the run (a new selection, the editor moved): it goes on.
                _findOriginItem = origin;
                _findOriginField = originField;
                _findOriginRange = originRange;
                _findOriginItemHeld = originHeld;
                _firstFoundItem = firstFound;
                _firstFoundField = firstField;
                _firstFoundRange = firstRange;
                // Meeting the run's first match again means that the walk has gone all the way
                // round. On the first match itself firstFound is null, so this is false.
                const bool wrapped = firstFound == item && firstField == field && firstRange == match;
                // The previous result's row was drawn again while the match was shown, still
                // marked as the current result; without a redraw now it stays marked so.
                const bool resultMoved = previousResult
                    && (previousResult != item || previousField != field || previousRange != match);
                _searchForwardMode = direction;
                _findResultItem = item;
                _findResultField = field;
                _findResultRange = match;
                if (resultMoved)
                    refreshDrawing();
                if (!firstFound) {
                    _firstFoundItem = item;
                    _firstFoundField = field;
                    _firstFoundRange = match;
                }
                _currentFindItem = item;
                _currentFindItemHeld = Ref<OutlineItem>(item);
                _currentFindField = field;
                // Leaves room for overlapping matches. After the match {3, 2} in 10 characters,
                // the next forward search covers {4, 6} and the next backward one {0, 4}.
                _currentFindRange = forward ? Range {match.location + 1, text.size() - (match.location + 1)}
                                            : Range {0, match.end() - 1};
                if (wrapped) {
                    reportFindMessage(QStringLiteral("Search wrapped."));
                    if (_outliner_document)
                        _outliner_document->beep();
                }
                return;
            }
        }
        // The next place: the next text field of the item, else the next item's first.
        QString next
            = forward ? columns.nextTextFieldTo(field, item) : columns.previousTextFieldTo(field, item);
        // Without another text field the walk moves to the neighbouring item and wraps at the
        // ends: of 5 items, forwards from 4 comes 0, and backwards from 0 comes 4. An item that is
        // not in the list has position -1, which leads to the first item forwards and the last one
        // backwards.
        if (next.isNull() && count > 0) {
            int position = list.positionOf(item);
            position = forward ? (position + 1) % count : (position <= 0 ? count - 1 : position - 1);
            item = list.at(position);
            next = firstField(item);
        }
        field = next;
        // A field entered during the walk is searched whole; only the place a command begins at
        // can have a partial range.
        range = {0, plainTextOfField(item, field).size()};
        // Saved at every step, so that a walk ending without a match leaves the run at the place
        // it has reached.
        _currentFindItem = item;
        _currentFindItemHeld = Ref<OutlineItem>(item);
        _currentFindField = field;
        _currentFindRange = range;
        // Back at the origin without a match on the way. If the origin's text contains the search
        // string, the command ends without a message and leaves that whole field as the current
        // range, where the next find begins; otherwise the search is reported as not found.
        if (item == _findOriginItem && field == _findOriginField) {
            const QString text = plainTextOfField(item, field);
            if (!text.isEmpty() && text.contains(options.find, options.sensitivity) && isRegistered(item))
                return;
            reportFindMessage(QStringLiteral("Not found."));
            if (_outliner_document)
                _outliner_document->beep();
            return;
        }
    }
    // Reached only if the walk used up its limit without coming back to the origin.
    reportFindMessage(QStringLiteral("Not found."));
    if (_outliner_document)
        _outliner_document->beep();
}

void ControllerDocument::showFindMatch(ControllerItem* item, const QString& field, Range match)
{
    // Moving the cursor and editing ends find runs; the caller sets the run's state afterwards.
    FieldEditor* editor = textview();
    // The match lies in the field already being edited, so moving the editor's selection is enough
    // and editing goes on without a break.
    if (editor && editor->editingItem() == item && _cursoredField == field) {
        editor->setSelectedRange(match);
        if (field == FieldComment)
            editor->scrollRangeToVisible(match);
        return;
    }
    // The match is elsewhere: editing ends and the selection is cleared before the cursor moves to
    // the new field.
    if (ControllerItem* edited = editingItem())
        setEditing(false, edited->pointerDictionary());
    if (!_selectedItems.empty())
        deselectAllObjects();
    setCursoredField(field);
    focusItemFieldHilightRange(item, field, match);
}

// Replaces whatever is selected in the editor. The search string is tested only for being empty
// and is not compared with the selected text.
void ControllerDocument::replaceString(const Ref<Dictionary>& optionsGiven)
{
    const FindOptions options = readOptions(optionsGiven);
    if (options.find.isEmpty())
        return;
    FieldEditor* editor = textview();
    Ref<AttributedString> text = editor && editor->editingItem() ? editor->textStorage() : nullptr;
    const Range selected = editor ? editor->selectedRange() : Range {};
    // The end of the selection is checked too, because reading the attributes at its start and
    // replacing it both need a range inside the text.
    if (!text || selected.length == 0 || selected.end() > text->length()) {
        if (_outliner_document)
            _outliner_document->beep();
        return;
    }
    if (options.replace.isEmpty()) {
        editor->deleteSelection();
    } else {
        // The new text takes a copy of the attributes of the first selected character, so a word
        // that starts in bold is replaced by one wholly in bold.
        editor->insertAttributedString(AttributedString::create(
            options.replace, text->attributesAtIndex(selected.location)->mutableCopy()));
    }
    refreshDrawing();
    setUndoActionName(QStringLiteral("Replace"));
    // The kept ranges belong to the text as it was, so the run is dropped, and the next find
    // starts from the editor's selection.
    resetCurrentFindTarget();
}

// With nothing selected this only finds. Otherwise the replacement ends the run, and the find that
// follows begins a new one from where the insertion left the editor's selection.
void ControllerDocument::replaceStringAndFind(const Ref<Dictionary>& optionsGiven)
{
    const FindOptions options = readOptions(optionsGiven);
    if (options.find.isEmpty())
        return;
    FieldEditor* editor = textview();
    if (!editor || !editor->editingItem()) {
        if (_outliner_document)
            _outliner_document->beep();
        return;
    }
    if (editor->selectedRange().length > 0)
        replaceString(optionsGiven);
    findStringForward(optionsGiven);
}

// Collects one change record for each field with at least one match, working on copies of the
// texts, and then applies all the records in one call. Locked items and fields that are not of
// type text are passed over.
void ControllerDocument::replaceAll(const Ref<Dictionary>& optionsGiven)
{
    const FindOptions options = readOptions(optionsGiven);
    if (options.find.isEmpty())
        return;
    const SearchedList list(*this, options.displayedOnly);
    const std::unordered_set<const OutlineItem*> family = hoistedFamily(*this, options.hoistedOnly);

    const bool flushDisabledHere = disableFlushWindowIfNeeded();
    FieldEditor* editor = textview();
    ControllerItem* edited = editingItem();
    // Taken before editing ends, as the editor's selection is wanted again when editing resumes at
    // the end.
    const std::vector<Range> editedRanges = edited ? editor->selectedRanges() : std::vector<Range> {};
    if (edited)
        setEditing(false, edited->pointerDictionary());

    QStringList fields;
    // The top item's field names are used for every item; without a top item there are no fields,
    // and nothing is replaced.
    if (ControllerItem* top = rootItem())
        fields = top->namesOfAllFields();

    // Read once, so that all the items changed by one command get the same modification date.
    const QDateTime now = QDateTime::currentDateTime();
    const Ref<AttributedString> replacement = AttributedString::create(options.replace);
    const qsizetype findLength = options.find.size();
    Ref<Array> entries = Array::create();
    for (int index = 0; index < list.count(); ++index) {
        ControllerItem* item = list.at(index);
        if (!family.empty() && !family.contains(item))
            continue;
        if (item->boolForKey(KeyLock, FieldItem))
            continue;
        for (const QString& field : fields) {
            if (ModelHooks::fieldType(item, field) != QLatin1String("text"))
                continue;
            Ref<AttributedString> shown = item->attributedStringForIdentifier(field);
            if (!shown || shown->length() == 0)
                continue;
            Ref<AttributedString> text;
            qsizetype position = 0;
            int replaced = 0;
            // Points to the shown text until the first replacement and to the copy's text from
            // then on. A field without a match is therefore never copied, and later searches use
            // positions in the text as already changed.
            const QString* plain = &shown->string();
            while (position < plain->size()) {
                const qsizetype at = plain->indexOf(options.find, position, options.sensitivity);
                if (at < 0)
                    break;
                // A match refused by the word test moves the search on by a single character, so
                // one that overlaps it is still tried.
                if (!isWordMatchInCondition(*plain, at, findLength, options.word)) {
                    position = at + 1;
                    continue;
                }
                if (!text) {
                    text = shown->mutableCopy();
                    plain = &text->string();
                }
                // The inserted text takes the attributes of the first replaced character.
                text->replaceCharactersInRange({at, findLength}, *replacement);
                // Going on after the inserted text keeps a replacement that contains the search
                // string from being matched again. Replacing "a" by "aa" in "aba" moves the
                // position from 0 to 2 and then to 5, and ends with "aabaa".
                position = at + options.replace.size();
                ++replaced;
            }
            if (replaced == 0)
                continue;
            item->setModifiedDate(now);
            saveTypographyTextAttributes(*text);
            entries->addObject(fieldChangeRecord(item, field, KeyValue, text));
        }
    }

    if (entries->isEmpty()) {
        if (_outliner_document)
            _outliner_document->beep();
    } else {
        // The begin and end calls must stay paired around the change and take the same arguments.
        beginChangeOutlineStructureOnlyLayoutChangedItems(true, false);
        setCellObjectWithPointersAndObjects(entries);
        endChangeOutlineStructureOnlyLayoutChangedItems(true, false);
    }
    // There is one entry for each changed field, whatever the number of matches in it: an item
    // with two matches in one field and one in another adds 2.
    reportFindMessage(QStringLiteral("%d items replaced."), int(entries->count()));
    refreshDrawing();
    if (edited && outline().isRegistered(edited)) {
        setEditing(true, edited->pointerDictionary());
        if (editor && editor->editingItem() == edited && !editedRanges.empty()) {
            Ref<AttributedString> text = editor->textStorage();
            const qsizetype length = text ? text->length() : 0;
            // Only the first of the earlier ranges is restored, cut to the new text. For {8, 5}, a
            // text now 10 long gives {8, 2}, and one 6 long gives {6, 0}.
            Range range = editedRanges.front();
            range.location = std::min(range.location, length);
            range.length = std::min(range.length, length - range.location);
            editor->setSelectedRange(range);
        }
    }
    enableFlushWindowIf(flushDisabledHere);
    setUndoActionName(QStringLiteral("Replace All"));
}

} // namespace ziv
