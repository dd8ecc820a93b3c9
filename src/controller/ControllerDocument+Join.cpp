// Joining several items into one, and splitting the text after the caret into a new item above,
// below, inside or after the parent; with the two undo primitives that change part of a text.
#include "controller/ControllerDocument.h"

#include "controller/ControllerInternal.h"
#include "controller/StructureSupport.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "stylesheet/ApplyStylesheet.h"
#include "stylesheet/ItemStylesheets.h"
#include "toolbox/TextAttributes.h"

#include <algorithm>
#include <unordered_set>

namespace ziv {

namespace {

// Mode 1 gives a line break and mode 2 an empty string; 0 and other numbers fall through to a
// space. A new mode needs its own test here, and combine has to count the length of its string
// when it places the caret.
QString padStringFor(int mode)
{
    if (mode == 1)
        return QStringLiteral("\n");
    if (mode == 2)
        return QString();
    return QStringLiteral(" ");
}

// Callers take null to mean that the field holds no text, and test for it before asking for a
// length.
Ref<AttributedString> textIn(ControllerItem* item, const QString& field)
{
    return item->objectForKeyDirectly(KeyValue, field).as<AttributedString>();
}
} // namespace

// --- Join ---

void ControllerDocument::combine(int padMode)
{
    const QString pad = padStringFor(padMode);
    // While an item with an upper sibling is being edited, those two are joined and the selection
    // is not looked at. Otherwise the chosen items are joined at the place of the first.
    ControllerItem* edited = editingItem();
    auto* upper = edited ? static_cast<ControllerItem*>(edited->upper()) : nullptr;
    if (edited && upper) {
        FieldEditor* editor = textview();
        // What was typed goes into the item before the join and outside its undo: leaving the
        // field stores it in the join's own undo step, so undoing the join took the typing too.
        if (editor && editor->editingItem() == edited)
            editor->forceStoreCurrentEditingTextToItem();
        // The caret and the length of the upper text have to be read before the join, which closes
        // the field, deletes both items and puts their text into a new one.
        const qsizetype position = editor ? editor->selectedRange().location : 0;
        Ref<AttributedString> upperText = _cursoredField.isNull() ? nullptr : textIn(upper, _cursoredField);
        const qsizetype length = upperText ? upperText->length() : 0;
        joinMultipleItems({upper, edited}, upper, pad);
        if (editor && editor->editingItem()) {
            // The old caret position is shifted by the upper text and the pad. With "abc" above,
            // the caret at 2 and a space as pad it lands at 3 + 2 + 1 = 6, or at 5 with an empty
            // pad.
            qsizetype caret
                = length + position + (pad == QStringLiteral("\n") || pad == QStringLiteral(" ") ? 1 : 0);
            Ref<AttributedString> text = editor->textStorage();
            caret = std::min(caret, text ? text->length() : 0);
            editor->setSelectedRange({caret, 0});
        }
    } else {
        std::vector<ControllerItem*> items = removeRedundantEntriesFrom(selectedItemsIncludingItemAtCursor());
        if (items.size() < 2)
            return;
        joinMultipleItems(items, items.front(), pad);
    }
    setUndoActionName(QStringLiteral("Join"));
}

// Tests the same two cases as combine, in the same order, so a change to what combine accepts has
// to be made here too.
bool ControllerDocument::canCombine() const
{
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return false;
    if (ControllerItem* edited = editingItem(); edited && edited->upper())
        return true;
    return removeRedundantEntriesFrom(selectedItemsIncludingItemAtCursor()).size() >= 2;
}

// Builds a new item from a copy of the first one, gathers children, texts and connections of all
// the given items in it, and deletes the originals last. The cursor and the editing state are
// taken away at the start and given to the new item at the end.
void ControllerDocument::joinMultipleItems(
    const std::vector<ControllerItem*>& given, ControllerItem* destination, const QString& padString)
{
    if (given.size() < 2 || !destination)
        return;
    std::vector<ControllerItem*> items = given;
    const bool flushDisabled = disableFlushWindowIfNeeded();
    deselectAllObjects();
    setCursoredItemPointer(nullptr, false);
    ControllerItem* edited = editingItem();
    // Editing has to end before the texts are read below, since leaving the field is what stores
    // the typed text in the item.
    if (edited)
        setEditing(false, edited->pointerDictionary());
    const int level = items.front()->indentLevel();
    // Text from different levels may look different. For levels 2, 2, 3 this is true, and then
    // each piece, the first included, is given the destination's attributes; for 2, 2, 2 the
    // pieces keep their own.
    const bool mixedLevels = std::any_of(items.begin() + 1, items.end(),
        [level](ControllerItem* item) { return item->indentLevel() != level; });
    beginChangeOutlineStructureOnlyLayoutChangedItems(true, true);

    // The joined item: the first item without its children, which follow below.
    Ref<Array> copy = Array::create();
    ControllerItem* first = items.front();
    first->recursiveItemArrayForCopy(*copy, first, false, true, true);
    // With its child list emptied, the pasted copy arrives childless, so the real children moved
    // in below do not stand beside duplicates of themselves.
    if (Ref<Dictionary> node = copy->isEmpty() ? nullptr : copy->objectAtIndex(0).toDictionary())
        node->setObject(Array::create(), CopyNodeChild);
    const std::vector<ControllerItem*> pasted = pasteItemsFromArray(copy, destination, 3);
    ControllerItem* joined = pasted.empty() ? nullptr : pasted.front();
    // Without a joined item there is nowhere to move anything. The originals are still complete at
    // this point, so it is enough to close the outline change and restore window flushing.
    if (!joined) {
        endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
        enableFlushWindowIf(flushDisabled);
        return;
    }

    // The children of every joined item move under the joined item themselves: copies with new
    // ids would break the links, history entries, bookmarks and clone groups that name them.
    std::vector<ControllerItem*> children;
    // The list is completed before the first move, because a move relinks the child and lower
    // chains walked here. Children come item by item from top to bottom: A with a1, a2 and B with
    // b1 give a1, a2, b1.
    for (ControllerItem* item : items)
        for (OutlineItem* child = item->child(); child; child = child->lower())
            children.push_back(static_cast<ControllerItem*>(child));
    if (!children.empty())
        moveMultipleItems(children, joined, 2);

    QStringList fields {FieldText, FieldComment};
    // The prefix "column_" is 7 characters long, so the size test asks for at least one more after
    // it. The type is asked of the first item, and columns that are not text are left out of the
    // joining.
    for (const QString& identifier : columnManager().identifiers())
        if (identifier.size() > 7 && identifier.startsWith(QStringLiteral("column_"))
            && ModelHooks::fieldType(first, identifier) == QStringLiteral("text"))
            fields.append(identifier);
    for (const QString& field : fields) {
        Ref<Dictionary> attributes = destination->textAttributesForField(field);
        Ref<AttributedString> text = AttributedString::create(QString())->mutableCopy();
        for (size_t i = 0; i < items.size(); ++i) {
            // Empty parts are skipped together with their pad: "one", an empty item and "two"
            // joined with a space give "one two". The pad depends on the place in the list, so
            // "one" followed by an empty last item gives "one " and the caret set by combine falls
            // after the space.
            Ref<AttributedString> part = textIn(items[i], field);
            if (!part || part->length() == 0)
                continue;
            Ref<AttributedString> piece = part->mutableCopy();
            if (mixedLevels && attributes)
                replaceTextAttributes(attributes, *piece, {0, piece->length()});
            text->appendAttributedString(*piece);
            if (i + 1 < items.size() && !padString.isEmpty())
                text->appendAttributedString(*AttributedString::create(padString, attributes));
        }
        // A field without any text is stored as null, not as an empty string. The entries returned
        // carry previous texts of clones, and the undo step holds on to the array so that it can
        // write them back later.
        Ref<Array> entries = joined->setString(text->length() ? text : nullptr, field);
        if (entries && !entries->isEmpty())
            registerUndo([this, entries] { setFieldValueWithPointers(entries); });
    }

    // Connections of the joined items end at the joined item.
    std::unordered_set<std::uint64_t> joinedIds;
    for (ControllerItem* item : items)
        joinedIds.insert(item->uniqueIdValue());
    Ref<Array> connections = Array::create();
    bool changed = false;
    for (const Value& each : *_connectionDescriptionArray) {
        Ref<Dictionary> connection = each.toDictionary();
        if (!connection) {
            connections->addObject(each);
            continue;
        }
        // The rewriting is done on a deep copy, which leaves the current descriptions unaltered
        // for the undo of the replacement. An end that carries PointerFileInfo is passed over even
        // if its number matches. When items 5 and 8 become 12, a connection from 5 to 20 then runs
        // from 12 to 20, and one from 5 to 8 from 12 to 12.
        Ref<Dictionary> rewritten = Value(connection).deepCopy().toDictionary();
        for (const QString& end : {kSource, kDestination})
            if (Ref<Dictionary> pointer = rewritten->dictionaryForKey(end); pointer
                && !pointer->containsKey(PointerFileInfo)
                && joinedIds.count(pointer->objectForKey(PointerID).toUInt64())) {
                pointer->setObject(joined->uniqueId(), PointerID);
                changed = true;
            }
        connections->addObject(rewritten);
    }
    // Without a rewritten end the list is not replaced, so no needless undo step arises.
    if (changed)
        replaceConnectionDescriptionsWithUndo(connections);

    // The deletion comes last because the steps above still read children, texts and ids from the
    // originals.
    Ref<Array> pointers = Array::create();
    for (ControllerItem* item : deleteItems(items))
        pointers->addObject(item->pointerDictionary());
    deleteMultipleItems(pointers);
    endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
    setCursoredItemPointer(joined->pointerDictionary(), false);
    // Editing resumes only if it was on at the start; combine relies on this to find an editor in
    // which to place the caret.
    if (edited)
        setEditing(true, joined->pointerDictionary());
    enableFlushWindowIf(flushDisabled);
}

// --- Split ---

void ControllerDocument::divideIntoUpper()
{
    // The number is the place of the new item relative to the edited one: 3 above it, 1 below it,
    // 2 inside it, 4 after its parent.
    divideTextInto(3, QStringLiteral("Split Text To Upper Sibling"));
}

void ControllerDocument::divideIntoLower()
{
    divideTextInto(1, QStringLiteral("Split Text To Lower Sibling"));
}

void ControllerDocument::divideIntoChild()
{
    divideTextInto(2, QStringLiteral("Split Text To Child"));
}

void ControllerDocument::divideIntoParent()
{
    divideTextInto(4, QStringLiteral("Split Text To Parent's Sibling"));
}

// The order matters: field and selection are read while the editor is still open, the text only
// after setEditing has stored what was typed.
void ControllerDocument::divideTextInto(int mode, const QString& undoKey)
{
    ControllerItem* edited = editingItem();
    const QString field = _cursoredField;
    if (!edited || field.isNull() || field == FieldComment)
        return;
    FieldEditor* editor = textview();
    const Range selected = editor ? editor->selectedRange() : Range {0, 0};
    const bool flushDisabled = disableFlushWindowIfNeeded();
    setEditing(false, edited->pointerDictionary());
    Ref<AttributedString> text = textIn(edited, field);
    beginChangeOutlineStructureOnlyLayoutChangedItems(false, true);
    Ref<Array> created = Array::create();
    ControllerItem* made = addItemTo(edited, created, mode);
    if (!made) {
        endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
        enableFlushWindowIf(flushDisabled);
        return;
    }
    // Registered before the text changes, so undo, which runs backwards, first restores the texts
    // and then deletes the new item.
    registerUndo([this, created] { deleteMultipleItems(created); });
    if (text) {
        // Selected text ends up in neither item. For "hello world" with the selection {5, 1},
        // after is 11 - 6 = 5: "world" goes to the new item and {5, 6} is cut, leaving "hello".
        // With nothing after the selection, the new item gets no text and this step cuts nothing.
        const qsizetype after = text->length() - (selected.location + selected.length);
        if (after > 0) {
            Ref<AttributedString> rest
                = text->attributedSubstringFromRange({selected.location + selected.length, after});
            insertStringToItemWithPointer(made->pointerDictionary(), rest, {0, 0}, field);
            cutStringOfItemWithPointer(
                edited->pointerDictionary(), {selected.location, text->length() - selected.location}, field);
        }
    }
    if (mode == 1 || mode == 3) {
        // A sibling takes over the edited item's own styles. The deep copy keeps the two items
        // from sharing one dictionary, where restyling one would change the other.
        if (Ref<Dictionary> own = stylesheetsForItem(edited, columnManager().columnsDictionary(), false))
            setStylesheets(Value(own).deepCopy().toDictionary(), made);
        structure_support::applyStylesheetsToFamily(made, &columnManager());
    } else {
        made->setPrevStylesheetArrayCache(made->stylesheetArrayCache());
        applyCompiledStylesheet(made);
    }
    // Splitting just behind a line break would leave an empty last line. "one\ntwo" split at 4
    // leaves "one\n", and cutting {3, 1} makes it "one". One break at most is removed, through the
    // undoable cut.
    if (Ref<AttributedString> remaining = textIn(edited, field);
        remaining && remaining->length() > 0 && remaining->string().back() == QChar(10))
        cutStringOfItemWithPointer(edited->pointerDictionary(), {remaining->length() - 1, 1}, field);
    outline().addAddedItems({edited});
    endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
    changeActiveTextTo(made);
    if (editor && editor->editingItem() == made) {
        Ref<Dictionary> attributes = made->textAttributesForField(field);
        // The new item may be empty and then has no characters to take a style from, so the typing
        // attributes are set explicitly. They are a copy, since the line breaking mode is written
        // into them.
        Ref<Dictionary> typing = attributes ? attributes->mutableCopy() : Dictionary::create();
        setLineBreakingModeToTextAttributes(typing);
        editor->setTypingAttributes(typing);
        editor->setSelectedRange({0, 0});
        editor->scrollRangeToVisible({0, 0});
    }
    enableFlushWindowIf(flushDisabled);
    setUndoActionName(undoKey);
}

bool ControllerDocument::canDivideIntoChild() const
{
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return false;
    ControllerItem* edited = editingItem();
    if (!edited || _cursoredField.isNull() || _cursoredField == FieldComment || edited->isAttributeItem())
        return false;
    return !edited->noChildren();
}

bool ControllerDocument::canDivideIntoItem() const
{
    if (!canDivideIntoChild())
        return false;
    // A sibling of the root or of the hoisted item would lie outside the tree being shown, so both
    // are refused on top of the conditions for a child.
    ControllerItem* edited = editingItem();
    return edited != rootItem() && !isItemHoisted(edited);
}

bool ControllerDocument::canDivideIntoParent() const
{
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return false;
    ControllerItem* edited = editingItem();
    if (!edited || edited == rootItem() || edited->isAttributeItem() || _cursoredField.isNull()
        || _cursoredField == FieldComment)
        return false;
    // The new item lands one level up, next to the parent, and must stay below the root or the
    // hoisted item. Unhoisted, level 2 passes and level 1 does not; with _hoistItemIndentLevel at
    // 3 the floor is 4, so level 5 is the first to pass.
    const int floor = _hoistHistoryArray->isEmpty() ? 1 : _hoistItemIndentLevel + 1;
    return edited->indentLevel() > floor;
}

// --- Part of a text ---

// The text reaches the item's clones too (not while undoing or redoing), and their previous texts
// are registered so that undo gives them back as well.
void ControllerDocument::storeTextWithUndoOfClones(
    ControllerItem* item, const Ref<AttributedString>& text, const QString& field)
{
    // Only the clones' texts are registered here. The inverse for the item itself is registered by
    // the insert or cut that calls this.
    Ref<Array> entries = item->setString(text, field);
    if (entries && !entries->isEmpty())
        registerUndo([this, entries] { setFieldValueWithPointers(entries); });
    outline().addValueChangedItem(item);
}

// Insert and cut are each other's inverse: each registers the other, which also makes redo work.
// They take a pointer and look the item up when they run, so a step whose item cannot be found
// does nothing.
void ControllerDocument::insertStringToItemWithPointer(
    const Ref<Dictionary>& pointer, const Ref<AttributedString>& string, Range range, const QString& field)
{
    ControllerItem* item = itemWithPointer(pointer);
    if (!item || !string)
        return;
    Ref<AttributedString> current = textIn(item, field);
    Ref<AttributedString> text = current
        ? current->mutableCopy()
        : AttributedString::create(QString(), item->textAttributesForField(field))->mutableCopy();
    // A location past the end becomes the end. The range's length does not affect the insertion,
    // only the inverse: "world" inserted with {0, 0} registers a cut of {0, 5}.
    const qsizetype at = std::min(range.location, text->length());
    // The inverse cuts what was inserted: a range given empty would make undo cut nothing.
    const Range inserted {at, std::max(range.length, string->length())};
    const Ref<Dictionary> held = pointer->mutableCopy();
    registerUndo([this, held, inserted, field] { cutStringOfItemWithPointer(held, inserted, field); });
    text->insertAttributedString(*string, at);
    storeTextWithUndoOfClones(item, text, field);
}

void ControllerDocument::cutStringOfItemWithPointer(
    const Ref<Dictionary>& pointer, Range range, const QString& field)
{
    ControllerItem* item = itemWithPointer(pointer);
    if (!item)
        return;
    Ref<AttributedString> current = textIn(item, field);
    Ref<AttributedString> text = current
        ? current->mutableCopy()
        : AttributedString::create(QString(), item->textAttributesForField(field))->mutableCopy();
    // A start past the end returns before an undo step is registered. It also keeps the
    // subtraction below from going negative: on "hello", {3, 10} is trimmed to {3, 2}.
    if (range.location > text->length())
        return;
    range.length = std::min(range.length, text->length() - range.location);
    // The characters are taken out with their attributes before the deletion, as the undo step
    // needs them to restore the styled text.
    const Ref<AttributedString> removed = text->attributedSubstringFromRange(range);
    const Ref<Dictionary> held = pointer->mutableCopy();
    registerUndo(
        [this, held, removed, range, field] { insertStringToItemWithPointer(held, removed, range, field); });
    text->deleteCharactersInRange(range);
    storeTextWithUndoOfClones(item, text, field);
}

} // namespace ziv
