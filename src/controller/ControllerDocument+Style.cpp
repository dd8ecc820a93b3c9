// The looks and marks of rows and fields kept as rules on the items: value types, background
// colours, page breaks, bookmarks, checkboxes, spacing and margins, numbering and colour labels.
#include "controller/ControllerDocument.h"

#include "controller/ControllerInternal.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserEvent.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "stylesheet/DefaultStylesheets.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/StyleSheetManager.h"

#include <algorithm>
#include <unordered_set>

namespace ziv {

namespace {

const QString kDocumentBackground = QStringLiteral("document.background_color");

// Builds one style rule as a dictionary of format, level range and value. A nil value leaves the
// value key out altogether, so a cleared colour travels as a rule that names its format but holds
// no value.
Ref<Dictionary> rule(const QString& format, int from, int to, const Value& value = Value())
{
    Ref<Dictionary> result = Dictionary::create();
    result->setObject(format, kFormat);
    result->setObject(from, kLevelFrom);
    result->setObject(to, kLevelTo);
    if (!value.isNil())
        result->setObject(value, kValue);
    return result;
}

// Wraps a single rule in the one-element request list that changeStyleSheetRules takes. The field
// key is written only when a field is given, and the test is for a null string, so an empty but
// non-null field would still be stored.
Ref<Array> oneRequest(const Ref<Dictionary>& rule, const QString& field = QString())
{
    Ref<Dictionary> request = Dictionary::create();
    request->setObject(rule, kRule);
    if (!field.isNull())
        request->setObject(field, PointerField);
    Ref<Array> requests = Array::create();
    requests->addObject(request);
    return requests;
}

// Drops null entries and repeats while keeping the order of first appearance, so [A, null, B, A]
// becomes [A, B]. A plain set would lose that order, hence the separate result vector.
std::vector<ControllerItem*> withoutDuplicates(const std::vector<ControllerItem*>& items)
{
    std::vector<ControllerItem*> result;
    std::unordered_set<ControllerItem*> seen;
    for (ControllerItem* item : items)
        if (item && seen.insert(item).second)
            result.push_back(item);
    return result;
}

// Makes one pointer per item, aimed at the whole row through FieldItem. Items are dereferenced
// unchecked, so callers pass lists that have already gone through withoutDuplicates or a similar
// null filter.
Ref<Array> rowPointers(const std::vector<ControllerItem*>& items)
{
    Ref<Array> pointers = Array::create();
    for (ControllerItem* item : items)
        pointers->addObject(item->pointerDictionaryWithField(FieldItem));
    return pointers;
}

// Maps a side number to its margin format: 1 is right, 2 top, 3 bottom. Left covers 0 and any
// other number, so the result is never an empty format.
QString marginFormatForSide(int side)
{
    switch (side) {
    case 1:
        return QStringLiteral("margin-right");
    case 2:
        return QStringLiteral("margin-top");
    case 3:
        return QStringLiteral("margin-bottom");
    default:
        return QStringLiteral("margin-left");
    }
}

} // namespace

// Gives the selected fields, or the one at the cursor, a field type picked by menu tag. The tag
// becomes a type name, the type gets its starting properties, and the finished rule is applied to
// all the pointers in one change.
void ControllerDocument::changeFieldType(int tag)
{
    Ref<Array> pointers = Array::create();
    const Ref<Array> selection = selectedFieldsIncludingCursor();
    for (const Value& entry : *selection)
        if (Ref<Dictionary> pointer = entry.toDictionary())
            pointers->addObject(pointer->mutableCopy());
    if (pointers->isEmpty())
        return;
    // The order is the meaning of the tag: 0 is text, 1 bool, 2 date and so on up to 5 for
    // duration. Reordering the list would silently change what existing menu tags do.
    static const QStringList kTypes {QStringLiteral("text"), QStringLiteral("bool"), QStringLiteral("date"),
        QStringLiteral("number"), QStringLiteral("button"), QStringLiteral("duration")};
    // A tag outside the list falls back to text, so both -1 and 6 give the same result as 0.
    const QString type = tag >= 0 && tag < kTypes.size() ? kTypes.at(tag) : kTypes.first();
    // The range 0 to 0 keeps the rule on the item's own level, leaving its children alone. Text
    // and duration need nothing beyond this base rule; the branches below add defaults for the
    // other types.
    Ref<Dictionary> fieldType = rule(QStringLiteral("field-type"), 0, 0, type);
    if (type == QStringLiteral("bool")) {
        fieldType->setObject(true, QStringLiteral("properties"));
        fieldType->setObject(false, QStringLiteral("default state"));
    } else if (type == QStringLiteral("date")) {
        fieldType->setObject(QStringLiteral("%Y/%m/%d %H:%M:%S"), QStringLiteral("properties"));
        fieldType->setObject(10, QStringLiteral("index"));
    } else if (type == QStringLiteral("number")) {
        Ref<Dictionary> properties = Dictionary::create();
        properties->setObject(QStringLiteral("#,##0.00"), QStringLiteral("positive"));
        properties->setObject(QStringLiteral("0.00"), QStringLiteral("zero"));
        properties->setObject(QStringLiteral("-#,##0.00"), QStringLiteral("negative"));
        properties->setObject(true, QStringLiteral("1000 separators"));
        fieldType->setObject(properties, QStringLiteral("properties"));
        fieldType->setObject(8, QStringLiteral("index"));
    } else if (type == QStringLiteral("button")) {
        Ref<Array> list = Array::create();
        const QString format = localizedString(QStringLiteral("StylesheetEditorStrings"), QStringLiteral("Item %d"));
        // QString::replace edits the string in place, so each round works on a fresh copy;
        // otherwise the placeholder would be gone after the first entry. An untranslated format
        // yields Item 1, Item 2 and Item 3.
        for (int i = 1; i <= 3; ++i)
            list->addObject(QString(format).replace(QStringLiteral("%d"), QString::number(i)));
        Ref<Dictionary> properties = Dictionary::create();
        properties->setObject(list, QStringLiteral("list"));
        properties->setObject(QStringLiteral("popup"), QStringLiteral("type"));
        fieldType->setObject(properties, QStringLiteral("properties"));
    }
    // The undo name and the redraw follow only when the rules really changed, which keeps a
    // refused change from renaming an earlier undo step. The other setters here use the same
    // order.
    if (!changeStyleSheetRules(oneRequest(fieldType), pointers, nullptr))
        return;
    setUndoActionName(QStringLiteral("Change Field Type"));
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
}

// Decodes a colour menu tag. Tags from 99998 up address the document background, lower ones the
// current selection; within both groups -2 opens the colour well, -1 clears the colour and numbers
// from 0 up pick from the palette.
void ControllerDocument::setFieldBackgroundColor(int tag)
{
    StylingServices* services = stylingServices();
    const Ref<Array> palette = services ? services->backgroundColorsArray() : Array::create();
    // An index outside the palette gives null, which the callers treat the same way as clearing
    // the colour. With no styling services the palette is empty, so every index ends up here.
    auto paletteColor = [&palette](int index) -> Ref<Color> {
        return index >= 0 && index < palette->count() ? palette->objectAtIndex(index).as<Color>() : nullptr;
    };
    if (tag >= 99998) {
        // Removing the offset restores the small codes: 99998 becomes -2, 99999 becomes -1 and
        // 100003 becomes palette entry 3.
        const int index = tag - 100000;
        if (index == -2) {
            // Editing and the field selection are dropped before the colour well opens, because
            // setMultipleBGColor aims at the document only when there is no cursor and no selected
            // field, column or row.
            if (editingItem())
                changeActiveTextTo(nullptr);
            if (!_selectedFields->isEmpty())
                deselectAllObjects();
            if (services)
                services->activateColorWellForBackgroundColor();
            return;
        }
        Ref<Color> color = index == -1 ? nullptr : paletteColor(index);
        setDocumentAttribute(color ? Value(color) : Value(), kDocumentBackground,
            localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Change Background Color")));
        return;
    }
    if (tag == -2) {
        if (services)
            services->activateColorWellForBackgroundColor();
        return;
    }
    setMultipleBGColor(tag == -1 ? nullptr : paletteColor(tag));
}

// Sends a colour to the widest target that applies, tested in a fixed order: the document when
// nothing is selected, then columns, then rows, then single fields. A null colour clears. The
// order matters because a column selection wins even while the cursor is in a field.
void ControllerDocument::setMultipleBGColor(const Ref<Color>& color)
{
    if (!itemAtCursor() && _selectedFields->isEmpty() && _selectedColumnIdentifiers->isEmpty()
        && _selectedRows.empty()) {
        setDocumentAttribute(color ? Value(color) : Value(), kDocumentBackground,
            localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Change Background Color")));
        return;
    }
    if (!_selectedColumnIdentifiers->isEmpty()) {
        setBackgroundColorToSelectedColumns(color);
        return;
    }
    // A cursor resting in the serial number column counts as choosing the row, so it is handled
    // like a row selection even when no row is selected.
    if (!_selectedRows.empty() || (itemAtCursor() && _cursoredField == ColumnSerialNumber)) {
        setBackgroundColorToSelectedRows(color);
        return;
    }
    const EventState& event = CurrentEvent::state();
    // Modifiers are ignored for key events, so the keys held down for a keyboard shortcut do not
    // widen the change to the family or the descendants.
    const unsigned keys = event.type == EventType::KeyDown ? 0u : event.commandKeys();
    QString format = QStringLiteral("background-color");
    // The comparison is exact, not a bit test: Option alone picks the family and Shift alone the
    // descendants, while both held together leave the plain single-field format.
    if (keys == ModifierFlag::Option)
        format = QStringLiteral("background-color-family");
    else if (keys == ModifierFlag::Shift)
        format = QStringLiteral("background-color-descendants");
    const bool rowFieldsOnly = format != QStringLiteral("background-color");
    Ref<Array> pointers = Array::create();
    const Ref<Array> selection = selectedFieldsIncludingCursor();
    for (const Value& entry : *selection) {
        Ref<Dictionary> pointer = entry.toDictionary();
        if (!pointer)
            continue;
        const QString field = pointer->stringForKey(PointerField);
        // The family and descendants formats are applied through rows, so pointers to other
        // columns are skipped; a pointer with no field, the row field or the outline column still
        // passes.
        if (rowFieldsOnly && !field.isEmpty() && field != FieldItem && field != ColumnOutline)
            continue;
        pointers->addObject(pointer->mutableCopy());
    }
    if (pointers->isEmpty())
        return;
    if (!changeStyleSheetRules(oneRequest(rule(format, 0, 0, color ? Value(color) : Value())), pointers, nullptr))
        return;
    setUndoActionName(QStringLiteral("Change Background Color"));
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
}

// Colours whole columns by storing the rules on the root item, one request per column identifier,
// instead of touching each row.
void ControllerDocument::setBackgroundColorToSelectedColumns(const Ref<Color>& color)
{
    if (_selectedColumnIdentifiers->isEmpty())
        return;
    // Levels 0 to 999 counted from the root make the colour reach down through the outline, where
    // 0 to 0 would stop at the root itself. All requests share this one rule object, since only
    // the field differs.
    Ref<Dictionary> shared = rule(QStringLiteral("background-color"), 0, 999, color ? Value(color) : Value());
    Ref<Array> requests = Array::create();
    for (const QString& identifier : _selectedColumnIdentifiers->allKeys()) {
        Ref<Dictionary> request = Dictionary::create();
        request->setObject(shared, kRule);
        request->setObject(identifier, PointerField);
        requests->addObject(request);
    }
    Ref<Array> pointers = Array::create();
    pointers->addObject(rootItem()->pointerDictionary());
    if (!changeStyleSheetRules(requests, pointers, nullptr))
        return;
    setUndoActionName(QStringLiteral("Change Background Color"));
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
}

// Colours the selected rows and, if the cursor is in the serial number column, its row as well.
// The local copy of the row list lets that row be added without altering the selection.
void ControllerDocument::setBackgroundColorToSelectedRows(const Ref<Color>& color)
{
    std::vector<ControllerItem*> rows = _selectedRows;
    ControllerItem* cursored = itemAtCursor();
    if (cursored && _cursoredField == ColumnSerialNumber)
        rows.push_back(cursored);
    // The row under the cursor may already be among the selected ones, so the merged list is
    // reduced to one entry per row.
    rows = withoutDuplicates(rows);
    if (rows.empty())
        return;
    if (!changeStyleSheetRules(
            oneRequest(rule(QStringLiteral("background-color-row"), 0, 0, color ? Value(color) : Value()), FieldItem),
            rowPointers(rows), nullptr))
        return;
    setUndoActionName(QStringLiteral("Change Background Color"));
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
}

namespace {
// Shared by both alternating row colours, which differ only in the attribute key. Tag -2 opens the
// document properties panel and changes nothing.
void setRowColor(ControllerDocument& controller, StylingServices* services, int tag, const QString& key)
{
    if (tag == -2) {
        if (services)
            services->openDocumentPropertiesPanel();
        return;
    }
    const Ref<Array> palette = services ? services->backgroundColorsArray() : Array::create();
    Ref<Color> color = tag >= 0 && tag < palette->count() ? palette->objectAtIndex(tag).as<Color>() : nullptr;
    // Any tag without a palette entry stores a clear colour instead of a nil value, so the
    // attribute always receives an actual colour here.
    if (!color)
        color = Color::clearColor();
    controller.setDocumentAttribute(
        color, key, localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Set Alternating Row Color")));
}
} // namespace

void ControllerDocument::setAlternatingRowColor1(int tag)
{
    setRowColor(*this, stylingServices(), tag, QStringLiteral("document.alternating_row_color_1"));
}

void ControllerDocument::setAlternatingRowColor2(int tag)
{
    setRowColor(*this, stylingServices(), tag, QStringLiteral("document.alternating_row_color_2"));
}

void ControllerDocument::toggleStripedBGColor()
{
    const QString key = QStringLiteral("document.use_alternating_row_colors");
    setDocumentAttribute(!documentAttributes()->objectForKey(key).toBool(), key,
        localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Toggle Alternating Row Colors")));
}

// --- Page breaks and bookmarks ---

int ControllerDocument::pageBreakState() const
{
    return stateOf(selectedItemsFamilyIncludingItemAtCursor(),
        [](ControllerItem* item) { return item->boolForKey(KeyPageBreak, FieldItem); });
}

// Toggles the page break for the selection: state 1 clears it, and any other state sets it on the
// items that lack it.
void ControllerDocument::pageBreakSelectedItems()
{
    if (selectedItemsFamilyIncludingItemAtCursor().empty())
        return;
    if (pageBreakState() == 1)
        setPageBreak(false, QStringLiteral("Clear Page Break"));
    else
        setPageBreak(true, QStringLiteral("Start New Page"));
}

void ControllerDocument::setPageBreak(bool value, const QString& undoKey)
{
    std::vector<ControllerItem*> items;
    // Items that already have the wanted value are left out. If none remain the method returns
    // early, so a change without effect adds no rules and sets no undo name.
    for (ControllerItem* item : withoutDuplicates(selectedItemsFamilyIncludingItemAtCursor()))
        if (item->boolForKey(KeyPageBreak, FieldItem) != value)
            items.push_back(item);
    if (items.empty())
        return;
    if (!changeStyleSheetRules(
            oneRequest(rule(QStringLiteral("page-break-before"), 0, 0, value), FieldItem), rowPointers(items), nullptr))
        return;
    setUndoActionName(undoKey);
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
}

int ControllerDocument::bookmarkState() const
{
    return stateOf(selectedItemsFamilyIncludingItemAtCursor(),
        [](ControllerItem* item) { return item->boolForKey(KeyBookmark, FieldItem); });
}

void ControllerDocument::bookmarkSelectedItems()
{
    // The same item list is checked here and passed on to setBookmark, while bookmarkState gathers
    // the selection again for itself.
    const std::vector<ControllerItem*> items = selectedItemsFamilyIncludingItemAtCursor();
    if (items.empty())
        return;
    if (bookmarkState() == 1)
        setBookmark(false, items, QStringLiteral("Unbookmark"));
    else
        setBookmark(true, items, QStringLiteral("Bookmark"));
}

void ControllerDocument::setBookmark(bool value, const std::vector<ControllerItem*>& items, const QString& undoKey)
{
    std::vector<ControllerItem*> changing;
    for (ControllerItem* item : withoutDuplicates(items))
        if (item->boolForKey(KeyBookmark, FieldItem) != value)
            changing.push_back(item);
    if (changing.empty())
        return;
    // The bookmark key doubles as the rule's format name, so the rule written here and the key
    // read in the filter above must stay the same constant.
    if (!changeStyleSheetRules(
            oneRequest(rule(KeyBookmark, 0, 0, value), FieldItem), rowPointers(changing), nullptr))
        return;
    // The bookmarks list is refreshed only once the rules have changed, since it would otherwise
    // be rebuilt from the old state.
    updateBookmarksList();
    setUndoActionName(undoKey);
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
}

// --- Checkboxes ---

int ControllerDocument::hasCheckboxState() const
{
    const std::vector<ControllerItem*> items = removeRedundantEntriesFrom(selectedItemsIncludingItemAtCursor());
    if (items.empty())
        return 0;
    const EventState& event = CurrentEvent::state();
    const auto [from, to] = levelRangeForModifierFlags(event.type == EventType::KeyDown ? 0u : event.commandKeys());
    const Ref<Dictionary>& columns = columnManager().columnsDictionary();
    // The bounds are captured through new names because C++17 does not let a lambda capture
    // structured bindings directly.
    return stateOf(items, [&, from = from, to = to](ControllerItem* item) {
        Ref<Dictionary> own = stylesheetsForItem(item, columns, false);
        Ref<Dictionary> found
            = own ? ruleForFormatInLevel(QStringLiteral("checkbox"), from, to, FieldItem, own, true, true) : nullptr;
        // A rule that is found decides even when its value is false, so an explicitly removed
        // checkbox is not overruled by the fallback below.
        if (found)
            return found->objectForKey(kValue).toBool();
        // The item's own checkbox flag describes only the item itself, so it counts solely for the
        // range 0 to 0; for a range covering other levels a missing rule means no checkbox.
        return from == 0 && to == 0 && item->hasCheckbox();
    });
}

void ControllerDocument::hasCheckboxSelectedItems()
{
    if (selectedItemsFamilyIncludingItemAtCursor().empty())
        return;
    // The state is read once, before anything changes, because it settles both the new value and
    // the undo name. Reading it again after the rules are applied would give the opposite name.
    const int state = hasCheckboxState();
    Ref<Dictionary> checkbox = Dictionary::create();
    checkbox->setObject(state != 1, kValue);
    checkbox->setObject(false, QStringLiteral("default state"));
    checkbox->setObject(QStringLiteral("checkbox"), kFormat);
    Ref<Array> rules = Array::create();
    rules->addObject(checkbox);
    if (applyRulesToChildrenItems(rules, QString(), modifierFlagsWhileSelectingMenuItem()))
        setUndoActionName(state != 1 ? QStringLiteral("Put Checkbox") : QStringLiteral("Remove Checkbox"));
}

// --- Spacing and margins ---

void ControllerDocument::setObjectSpacing(int side)
{
    StylingServices* services = stylingServices();
    Ref<Dictionary> edited
        = services ? services->configureRule(defaultRuleWithTypeAndLevels(marginFormatForSide(side), 0, 0)) : nullptr;
    if (!edited)
        return;
    const std::vector<ControllerItem*> items = withoutDuplicates(selectedItemsFamilyIncludingItemAtCursor());
    if (items.empty())
        return;
    if (!changeStyleSheetRules(oneRequest(edited, FieldItem), rowPointers(items), nullptr))
        return;
    setUndoActionName(QStringLiteral("Change Spacing"));
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
}

// Sets a margin from one packed number: the side times 100000 plus the amount. Tag 200012 splits
// into side 2 and amount 12, giving a top margin of 12, while plain 12 is a left margin of 12.
// Amounts therefore have to stay below 100000.
void ControllerDocument::setItemMargin(int tag)
{
    const QString format = marginFormatForSide(tag / 100000);
    const double amount = double(tag % 100000);
    const Ref<Dictionary>& columns = columnManager().columnsDictionary();
    Ref<Array> pointers = Array::create();
    for (ControllerItem* item : withoutDuplicates(selectedItemsFamilyIncludingItemAtCursor())) {
        Ref<Dictionary> own = stylesheetsForItem(item, columns, false);
        // The starting rule is looked up in three steps: the item's own stylesheets, then its
        // compiled cache, then a default. Starting from an existing rule preserves whatever other
        // settings it carries, and only the level range, format and amount are overwritten.
        Ref<Dictionary> source = own ? ruleForFormatInLevel(format, 0, 0, FieldItem, own, true, true) : nullptr;
        if (!source) {
            Ref<Dictionary> cache = item->stylesheetArrayCache();
            Ref<Dictionary> row = cache ? cache->dictionaryForKey(FieldItem) : nullptr;
            source = row ? row->dictionaryForKey(format) : nullptr;
        }
        // The source may belong to a stylesheet or to the cache, so it is copied before being
        // edited.
        Ref<Dictionary> margin = source ? source->mutableCopy() : defaultRuleWithTypeAndLevels(format, 0, 0);
        // A compiled rule carries the range relative to the item that holds it; copied onto this
        // item it would land on its children instead, so it takes the item's own level.
        margin->setObject(0, kLevelFrom);
        margin->setObject(0, kLevelTo);
        margin->setObject(format, kFormat);
        margin->setObject(amount, kValue);
        Ref<Dictionary> pointer = item->pointerDictionaryWithField(FieldItem);
        // Each item may start from a different rule, so the rule travels inside its pointer. That
        // is why changeStyleSheetRules gets no shared request list below.
        pointer->setObject(margin, kRule);
        pointers->addObject(pointer);
    }
    if (pointers->isEmpty())
        return;
    if (!changeStyleSheetRules(nullptr, pointers, nullptr))
        return;
    setUndoActionName(QStringLiteral("Change Spacing"));
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
}

// True as soon as one selected item has the given amount in its compiled row styles; the others
// need not agree.
bool ControllerDocument::isMarginSet(float amount, const QString& format) const
{
    for (ControllerItem* item : selectedItemsFamilyIncludingItemAtCursor()) {
        Ref<Dictionary> cache = item->stylesheetArrayCache();
        Ref<Dictionary> row = cache ? cache->dictionaryForKey(FieldItem) : nullptr;
        Ref<Dictionary> margin = row ? row->dictionaryForKey(format) : nullptr;
        // The comparison is exact, which works for whole amounts such as the ones setItemMargin
        // stores: 12 is the same as float and double. A fraction like 0.1 differs between the two
        // types and would not match a stored double.
        if (margin && !margin->isEmpty() && margin->objectForKey(kValue).toDouble() == double(amount))
            return true;
    }
    return false;
}

// --- Numbering ---

std::pair<QString, int> ControllerDocument::numberingStyle(int style)
{
    switch (style) {
    case 0:
        return {QStringLiteral("none"), 0};
    case 1:
        return {QStringLiteral("harvard"), 1};
    case 2:
        return {QStringLiteral("legal"), 0};
    case 3:
        return {QStringLiteral("decimal"), 0};
    case 4:
        return {QStringLiteral("upper-roman"), 0};
    case 5:
        return {QStringLiteral("lower-roman"), 0};
    case 6:
        return {QStringLiteral("upper-alpha"), 0};
    case 7:
        return {QStringLiteral("lower-alpha"), 0};
    case 8:
        return {QStringLiteral("leader-characters"), 2};
    case 9:
        return {QStringLiteral("diamond"), 2};
    case 10:
        return {QStringLiteral("disc"), 2};
    case 11:
        return {QStringLiteral("square"), 2};
    case HandleLabelType:
        return {QStringLiteral("handle"), 0};
    default:
        return {QString(), 0};
    }
}

// Applies a labelling style to the label field. Style -1 lets the user configure a rule; any other
// number produces a pair of rules, one for the list style and one for the matching alignment.
void ControllerDocument::setNumberingStyle(int style)
{
    const unsigned flags = modifierFlagsWhileSelectingMenuItem();
    Ref<Array> rules = Array::create();
    if (style == -1) {
        // Only the configured rule gets its level range here, so that it is set before editing;
        // the ready-made rules carry none. In both cases the flags also go to
        // applyRulesToChildrenItems.
        const auto [from, to] = levelRangeForModifierFlags(flags);
        Ref<Dictionary> start = defaultRuleWithTypeAndLevels(QStringLiteral("list-style-type"), from, to);
        start->setObject(-1, kValue);
        StylingServices* services = stylingServices();
        Ref<Dictionary> edited = services ? services->configureRule(start) : nullptr;
        if (!edited)
            return;
        rules->addObject(edited);
    } else {
        const auto [name, alignment] = numberingStyle(style);
        Ref<Dictionary> list = Dictionary::create();
        list->setObject(style, kValue);
        list->setObject(QStringLiteral("list-style-type"), kFormat);
        if (!name.isNull())
            list->setObject(name, QStringLiteral("type"));
        Ref<Dictionary> align = Dictionary::create();
        align->setObject(alignment, kValue);
        align->setObject(QStringLiteral("text-align"), kFormat);
        rules->addObject(list);
        rules->addObject(align);
    }
    if (applyRulesToChildrenItems(rules, FieldLabel, flags))
        setUndoActionName(QStringLiteral("Set Labeling Style"));
}

// --- Colour labels ---

void ControllerDocument::selectLabel(int number, bool toHandle)
{
    FieldEditor* editor = textview();
    if (!toHandle && editor && editor->editingItem()) {
        const std::vector<Range> ranges = editor->selectedRanges();
        const bool selection = std::any_of(ranges.begin(), ranges.end(), [](Range r) { return r.length > 0; });
        Ref<AttributedString> storage = editor->textStorage();
        if (selection && storage) {
            for (const Range& range : ranges) {
                // Empty ranges have nothing to mark, and a range reaching past the end of the text
                // cannot be cut out of it.
                if (range.length == 0 || range.end() > storage->length())
                    continue;
                Ref<AttributedString> copy = storage->attributedSubstringFromRange(range);
                const Range whole {0, copy->length()};
                if (number != 0)
                    copy->addAttribute(kColorLabelAttribute, number, whole);
                else
                    copy->removeAttribute(kColorLabelAttribute, whole);
                // The marked copy replaces the selected text. It has the same length as the
                // original, so the ranges still to come keep their positions.
                editor->setSelectedRangeWithoutScroll(range);
                editor->insertAttributedString(copy);
            }
            // Inserting text moves the selection, so the user's original ranges are put back once
            // the loop is done.
            editor->setSelectedRangesWithoutScroll(ranges);
            setUndoActionName(QStringLiteral("Change Color Label"));
            return;
        }
    }
    Ref<Array> pointers = Array::create();
    if (!toHandle) {
        const Ref<Array> selection = selectedFieldsIncludingCursor();
        for (const Value& value : *selection) {
            Ref<Dictionary> entry = value.toDictionary();
            ControllerItem* item = ownItemWithPointer(entry);
            if (!item)
                continue;
            // A pointer without a field stands for the whole row, so its label is looked up under
            // FieldItem.
            const QString field = entry->stringForKey(PointerField).isEmpty() ? FieldItem : entry->stringForKey(PointerField);
            if (item->objectForKeyDirectly(KeyColorLabel, field).toInt() != number)
                pointers->addObject(entry->mutableCopy());
        }
    } else {
        // The copy lets the cursor's row be added without changing the field selection itself.
        // Every entry is then turned into a row pointer, whichever field it named.
        Ref<Array> entries = _selectedFields->mutableCopy();
        if (ControllerItem* cursored = itemAtCursor())
            entries->addObject(cursored->pointerDictionaryWithField(FieldItem));
        for (const Value& value : *entries) {
            ControllerItem* item = ownItemWithPointer(value.toDictionary());
            if (item && item->objectForKeyDirectly(KeyColorLabel, FieldItem).toInt() != number)
                pointers->addObject(item->pointerDictionaryWithField(FieldItem));
        }
    }
    if (pointers->isEmpty())
        return;
    if (!changeStyleSheetRules(oneRequest(rule(KeyColorLabel, 0, 0, number)), pointers, nullptr))
        return;
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
    setUndoActionName(QStringLiteral("Change Color Label"));
}

// Answers whether a label number should appear chosen in the menu. Without Option it looks at the
// rows of the selected items; with Option it looks at the selected text, then the field being
// edited, then the selected fields.
bool ControllerDocument::labelStateWithNumber(int number) const
{
    const bool option = modifierFlagsWhileSelectingMenuItem() & ModifierFlag::Option;
    if (!option) {
        for (ControllerItem* item : _selectedItems)
            if (item->objectForKey(KeyColorLabel, FieldItem).toInt() == number)
                return true;
        return number == 0;
    }
    FieldEditor* editor = textview();
    if (editor && editor->editingItem()) {
        const std::vector<Range> ranges = editor->selectedRanges();
        Ref<AttributedString> storage = editor->textStorage();
        const bool selection = std::any_of(ranges.begin(), ranges.end(), [](Range r) { return r.length > 0; });
        if (selection && storage) {
            for (const Range& range : ranges) {
                std::optional<bool> decided;
                storage->enumerateAttribute(kColorLabelAttribute, range, [&](const Value& value, Range, bool* stop) {
                    // Unlabelled stretches are passed over, so the first labelled stretch decides.
                    // For text that starts plain and then carries label 3, the answer is true for
                    // 3 and false for 0.
                    if (value.isNil())
                        return;
                    decided = value.toInt() == number;
                    *stop = true;
                });
                // A range with no label at all leaves this unset and the search moves on to the
                // next range. Only when every range is unlabelled does number 0 match.
                if (decided)
                    return *decided;
            }
            return number == 0;
        }
        const Value label = editor->editingItem()->objectForKey(KeyColorLabel, _cursoredField);
        // A missing label counts as 0, so a field without one matches only that number.
        return label.isNil() ? number == 0 : label.toInt() == number;
    }
    for (const Value& value : *_selectedFields) {
        Ref<Dictionary> entry = value.toDictionary();
        ControllerItem* item = ownItemWithPointer(entry);
        const QString field = entry && !entry->stringForKey(PointerField).isEmpty() ? entry->stringForKey(PointerField) : FieldItem;
        if (item && item->objectForKey(KeyColorLabel, field).toInt() == number)
            return true;
    }
    return number == 0;
}

} // namespace ziv
