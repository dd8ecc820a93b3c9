// Borders and box styles: boxes built from menus, palettes and the toolbar and applied to
// fields, families, rows, columns or around clusters of them; changes of one attribute of the
// borders that exist; and the queries of the menus and the border palette.
#include "controller/ControllerDocument.h"

#include "controller/BorderRuleLookups.h"
#include "controller/ControllerInternal.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/UserEvent.h"
#include "stylesheet/DefaultStylesheets.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/ItemStylesheetsSharingRules.h"
#include "stylesheet/SharedCompiledStylesheets.h"
#include "stylesheet/StyleSheetManager.h"
#include "stylesheet/StylesheetKeys.h"

#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ziv {

namespace {

// The four formats say how far a border rule reaches. The side names below are the keys of a box,
// a dictionary that maps each side to its line, itself a dictionary. A side that is missing and a
// side with an empty line are different values: the code for clusters copies the sides that are
// present, even when their line is empty.
const QString kBorder = QStringLiteral("border");
const QString kBorderRow = QStringLiteral("border-row");
const QString kBorderFamily = QStringLiteral("border-family");
const QString kBorderDescendants = QStringLiteral("border-descendants");
const QString kStyle = QStringLiteral("style");
const QString kTop = QStringLiteral("top");
const QString kBottom = QStringLiteral("bottom");
const QString kLeft = QStringLiteral("left");
const QString kRight = QStringLiteral("right");
const QString kLeftDiagonal = QStringLiteral("left diagonal");
const QString kRightDiagonal = QStringLiteral("right diagonal");

const QStringList& allSides()
{
    // Built at the first call and returned by reference, so callers share one list and must not
    // expect one of their own.
    static const QStringList sides {kTop, kBottom, kLeft, kRight, kLeftDiagonal, kRightDiagonal};
    return sides;
}

// The flags are compared with equality, so holding a further modifier key together with these two
// no longer counts as this combination.
constexpr unsigned ShiftAndOption = ModifierFlag::Shift | ModifierFlag::Option;

// Each side gets a new dictionary of its own, so filling in the line of one side later does not
// change the other five.
Ref<Dictionary> boxWithEmptySides()
{
    Ref<Dictionary> box = Dictionary::create();
    for (const QString& side : allSides())
        box->setObject(Dictionary::create(), side);
    return box;
}

// Levels 0 to 0 are used for a rule written to a field or row itself, and 0 to 999 for a column
// rule, which is kept on the top item and reaches the items below it.
Ref<Dictionary> borderRule(const QString& format, int from, int to, const Ref<Dictionary>& value)
{
    Ref<Dictionary> rule = Dictionary::create();
    rule->setObject(value, kValue);
    rule->setObject(format, kFormat);
    rule->setObject(from, kLevelFrom);
    rule->setObject(to, kLevelTo);
    return rule;
}

// Wraps a rule as an entry of the request list that changeStyleSheetRules takes. With a null field
// the entry names none, and the pointers passed beside it carry the fields; column and row
// requests do the reverse, naming the field here and passing pointers without one.
Ref<Dictionary> request(const Ref<Dictionary>& rule, const QString& field)
{
    Ref<Dictionary> entry = Dictionary::create();
    entry->setObject(rule, kRule);
    if (!field.isNull())
        entry->setObject(field, PointerField);
    return entry;
}

// Reads the item's compiled stylesheets, where a border that reaches the field from elsewhere,
// such as a column rule on the top item, is found as well as its own. A missing item, field or
// format gives null.
Ref<Dictionary> compiledBorder(ControllerItem* item, const QString& field)
{
    Ref<Dictionary> compiled = item ? item->stylesheetArrayCache() : nullptr;
    Ref<Dictionary> formats = compiled ? compiled->dictionaryForKey(field) : nullptr;
    return formats ? formats->dictionaryForKey(kBorder) : nullptr;
}

// Asks whether an entry exists, not what it holds, so a border whose sides are all empty still
// counts.
bool hasBorder(ControllerItem* item, const QString& field)
{
    return compiledBorder(item, field) != nullptr;
}

// The fields a column stands for when borders are looked for.
QStringList fieldsOfColumn(const QString& column)
{
    // The outline column shows several fields of an item, so it stands for four of them; any other
    // column stands for itself.
    if (column == ColumnOutline)
        return {ColumnOutline, FieldItem, FieldText, FieldComment};
    return {column};
}

// The serial number column is among the results when it is shown, so callers that must not style
// it skip it themselves.
QStringList visibleColumnIdentifiers(const Columns& columns)
{
    QStringList identifiers;
    for (const Value& value : *columns.columns())
        if (Ref<Dictionary> column = value.toDictionary())
            identifiers.append(column->stringForKey(kIdentifier));
    return identifiers;
}

// Indexes here come from menu tags and may be out of date, so a missing list, an index outside it
// or an entry that is not a dictionary gives null, and the callers then do nothing.
template<class List> Ref<Dictionary> elementAt(const List& list, qsizetype index)
{
    if (!list || index < 0 || index >= list->count())
        return nullptr;
    return list->objectAtIndex(index).toDictionary();
}

} // namespace

// Turns the position part of a menu tag into sides. For example, 7 gives top and bottom, 6 the
// four outer sides and 9 these with both diagonals; 0 and unknown numbers give the top.
QStringList ControllerDocument::sidesForBorderPosition(int position)
{
    switch (position) {
    case 1:
        return {kBottom};
    case 2:
        return {kLeft};
    case 3:
        return {kRight};
    case 4:
        return {kRightDiagonal};
    case 5:
        return {kLeftDiagonal};
    case 6:
        return {kTop, kBottom, kLeft, kRight};
    case 7:
        return {kTop, kBottom};
    case 8:
        return {kLeft, kRight};
    case 9:
        return allSides();
    default:
        return {kTop};
    }
}

// --- Box builders ---

void ControllerDocument::setBoxStyle(const Ref<Dictionary>& box)
{
    // The modifier keys choose the reach of the border, so they are read here, while the menu
    // command is being handled.
    setBoxStyle(box, modifierFlagsWhileSelectingMenuItem());
}

void ControllerDocument::setCustomBoxStyle(int index)
{
    StyleExtrasServices* extras = _outliner_document ? _outliner_document->styleExtrasServices() : nullptr;
    Ref<Dictionary> saved = extras ? elementAt(extras->customBoxStyles(), index) : nullptr;
    Ref<Dictionary> style = saved ? saved->dictionaryForKey(kStyle) : nullptr;
    if (!style)
        return;
    // Starting from six empty sides means that a side the saved style lacks is sent as an empty
    // line instead of being left out. The lines are copied deeply so that later changes cannot
    // reach the saved style.
    Ref<Dictionary> box = boxWithEmptySides();
    style->forEach([&box](const QString& side, const Value& line) { box->setObject(line.deepCopy(), side); });
    setBoxStyle(box);
}

void ControllerDocument::setPresetLineStyle(int tag)
{
    // Tag 0 sends six sides with empty lines, other tags a box with no sides at all. The appliers
    // for columns and for clusters return at once on a box without sides, while those for rows and
    // single fields pass it on.
    setBoxStyle(tag == 0 ? boxWithEmptySides() : Dictionary::create());
}

void ControllerDocument::setPartialLineStyle(const Ref<Dictionary>& lineStyle, int position)
{
    Ref<Dictionary> box = Dictionary::create();
    // Only the sides of this position enter the box. Each gets its own deep copy of the line, so
    // two sides do not share one dictionary; a null line becomes an empty one.
    for (const QString& side : sidesForBorderPosition(position))
        box->setObject(lineStyle ? Value(lineStyle).deepCopy() : Value(Dictionary::create()), side);
    setBoxStyle(box);
}

void ControllerDocument::setLineAt(int tag)
{
    StyleExtrasServices* extras = _outliner_document ? _outliner_document->styleExtrasServices() : nullptr;
    // A stale menu tag names no line style: nothing happens.
    Ref<Dictionary> line = extras && tag >= 0 ? elementAt(extras->defaultLineStyles(), tag % 100) : nullptr;
    // The tag packs two numbers, position times 100 plus the index of the line style. Tag 703 is
    // thus style 3 at position 7, top and bottom. Negative tags were refused above because their
    // remainder would be negative too.
    if (line)
        setPartialLineStyle(line, tag / 100);
}

void ControllerDocument::setCustomLineAt(int tag)
{
    StyleExtrasServices* extras = _outliner_document ? _outliner_document->styleExtrasServices() : nullptr;
    // The same packing as in setLineAt with a factor of 100000, which leaves room for a longer
    // list of saved styles: 200004 is entry 4 at position 2, the left side. A saved entry keeps
    // its line under the style key, so it is unwrapped first.
    Ref<Dictionary> saved
        = extras && tag >= 0 ? elementAt(extras->customLineStyles(), tag % 100000) : nullptr;
    Ref<Dictionary> line = saved ? saved->dictionaryForKey(kStyle) : nullptr;
    if (line)
        setPartialLineStyle(line, tag / 100000);
}

void ControllerDocument::inheritLineAt(int position)
{
    // An empty line carries no attributes of its own, unlike the explicit "none" that setNoLineAt
    // writes.
    setPartialLineStyle(Dictionary::create(), position);
}

void ControllerDocument::setNoLineAt(int position)
{
    // The line says "none" in so many words, so it is a value in its own right and differs from
    // the empty line of inheritLineAt.
    Ref<Dictionary> none = Dictionary::create();
    none->setObject(QStringLiteral("none"), kStyle);
    setPartialLineStyle(none, position);
}

void ControllerDocument::setCustomLineStyle()
{
    StylingServices* services = stylingServices();
    if (!services)
        return;
    // Read once, before the rule is edited, and handed on to setBoxStyle. Reading them again after
    // editing could give other keys, and the box would be applied with a format other than the one
    // shown to the user.
    const unsigned flags = modifierFlagsWhileSelectingMenuItem();
    const QString format = flags == ModifierFlag::Option ? kBorderFamily
        : flags == ModifierFlag::Shift                   ? kBorderDescendants
                                                         : kBorder;
    Ref<Dictionary> edited = services->configureRule(defaultRuleWithTypeAndLevels(format, 0, 999));
    // Without an edited rule, or with one that has no box, the selection stays as it is.
    Ref<Dictionary> box = edited ? edited->dictionaryForKey(kValue) : nullptr;
    if (box)
        setBoxStyle(box, flags);
}

// --- Appliers ---

void ControllerDocument::setBoxStyle(const Ref<Dictionary>& box, unsigned modifierFlags)
{
    // Picks one target by a fixed order: selected columns, then selected rows, then fields. The
    // first kind that is present takes the box and the others are left alone. For columns and
    // rows, Shift or Option held alone has no effect; for fields, each chooses a format of its
    // own.
    if (!box)
        return;
    if (_selectedColumnIdentifiers && !_selectedColumnIdentifiers->isEmpty()) {
        if (modifierFlags == ShiftAndOption)
            setBordersToSelectedColumnClusters(box);
        else
            setBordersToSelectedColumns(box);
        return;
    }
    // A cursor in the serial number column stands for its whole row, even when no row is selected.
    if (!_selectedRows.empty() || (itemAtCursor() && _cursoredField == ColumnSerialNumber)) {
        if (modifierFlags == ShiftAndOption)
            setBordersToSelectedRowClusters(box);
        else
            setBordersToSelectedRows(box);
        return;
    }
    if (modifierFlags == ShiftAndOption) {
        setBordersAroundClusters(box, selectedFieldsClusters(), _selectedFields, false);
        return;
    }
    // Shift and Option together were dealt with above, so what remains is Option for the family,
    // Shift for the descendants, and the plain border for anything else.
    const QString format = modifierFlags == ModifierFlag::Option ? kBorderFamily
        : modifierFlags == ModifierFlag::Shift                   ? kBorderDescendants
                                                                 : kBorder;
    const bool family = format != kBorder;
    Ref<Dictionary> rule = borderRule(format, 0, 0, box);
    // The family and descendants formats belong to an item as a whole, so the rule is tied to the
    // item field whichever field was selected.
    if (family)
        rule->setObject(FieldItem, PointerField);
    Ref<Array> pointers = Array::create();
    const Ref<Array> targets = selectedFieldsIncludingCursor();
    for (const Value& value : *targets) {
        // The pointers handed on are copies, so nothing done to them changes the selection's own
        // dictionaries.
        Ref<Dictionary> pointer = value.toDictionary()->mutableCopy();
        QString field = pointer->stringForKey(PointerField);
        if (field.isEmpty())
            field = FieldItem;
        // A family rule makes sense once per item, so pointers to its other columns are dropped.
        // If just such columns were selected, the list ends up empty and nothing changes.
        if (family && field != FieldItem && field != ColumnOutline)
            continue;
        pointers->addObject(pointer);
    }
    if (pointers->isEmpty())
        return;
    Ref<Array> requests = Array::create();
    // One request without a field serves all pointers, since each pointer names its own field.
    requests->addObject(request(rule, QString()));
    if (!changeStyleSheetRules(requests, pointers, nullptr))
        return;
    setUndoActionName(QStringLiteral("Change Border Style"));
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
    StyleExtrasServices* extras = _outliner_document ? _outliner_document->styleExtrasServices() : nullptr;
    // A visible border palette shows the current style and must be told to update; a hidden one is
    // not notified.
    if (extras && extras->isBorderPaletteVisible())
        postNotification(QStringLiteral("ZiV validate panel update"));
}

// Works in two passes. The first empties the borders that items hold in the selected columns, the
// second writes one rule per column on the top item with levels 0 to 999. Without the first pass,
// the items' own borders would still stand against the column rule. Returns true if either pass
// changed something.
bool ControllerDocument::setBordersToSelectedColumns(const Ref<Dictionary>& box)
{
    if (!box || box->isEmpty() || !_selectedColumnIdentifiers || _selectedColumnIdentifiers->isEmpty())
        return false;
    ControllerItem* top = rootItem();
    if (!top)
        return false;
    const QStringList columns = _selectedColumnIdentifiers->allKeys();
    // Clearing pass: the items' own borders in those columns give way to the column rule.
    Ref<Array> clearing = Array::create();
    auto clearingPointer = [](ControllerItem* item, const QString& column, const Ref<Dictionary>& rule) {
        // The rule found belongs to the compiled stylesheets, so it is copied deeply before its
        // box is replaced. Format and levels stay, which aims the emptied rule at the same place
        // as the one it replaces.
        Ref<Dictionary> copy = Value(rule).deepCopy().toDictionary();
        copy->setObject(boxWithEmptySides(), kValue);
        Ref<Dictionary> pointer = item->pointerDictionaryWithField(column);
        pointer->setObject(copy, kRule);
        return pointer;
    };
    const std::vector<OutlineItem*>& all = items();
    for (const QString& column : columns) {
        Ref<Dictionary> topRule = compiledBorder(top, column);
        // A rule of the top item with levels 0 to 999 is the column rule itself. The second pass
        // gives it a new box, so it needs no clearing.
        if (topRule && compiledBoxStyle(topRule->dictionaryForKey(kValue))
            && !(topRule->integerForKey(kLevelFrom) == 0 && topRule->integerForKey(kLevelTo) == 999))
            clearing->addObject(clearingPointer(top, column, topRule));
        // Starts at 1 because the top item was handled just above under its own condition.
        for (size_t i = 1; i < all.size(); ++i) {
            auto* item = static_cast<ControllerItem*>(all[i]);
            Ref<Dictionary> rule = compiledBorder(item, column);
            if (rule && compiledBoxStyle(rule->dictionaryForKey(kValue)))
                clearing->addObject(clearingPointer(item, column, rule));
        }
    }
    bool changed = false;
    // No requests are passed here: each pointer carries its own emptied rule under the rule key.
    if (!clearing->isEmpty())
        changed |= changeStyleSheetRules(nullptr, clearing, nullptr);
    Ref<Array> requests = Array::create();
    // Each request names its column, so the single pointer to the top item below needs no field.
    for (const QString& column : columns)
        requests->addObject(request(borderRule(kBorder, 0, 999, box), column));
    Ref<Array> pointers = Array::create();
    pointers->addObject(top->pointerDictionary());
    changed |= changeStyleSheetRules(requests, pointers, nullptr);
    if (changed) {
        setUndoActionName(QStringLiteral("Change Border Style"));
        if (_outliner_document)
            _outliner_document->setBaseSplitViewNeedsDisplay();
    }
    return changed;
}

// Puts borders at the outer left and right edges of each run of selected columns, by column rules
// on the top item. For a run of three columns, the first gets the left line, the last the right
// line and the middle one nothing. Top, bottom and diagonal lines of the box are not used.
bool ControllerDocument::setBordersToSelectedColumnClusters(const Ref<Dictionary>& box)
{
    const std::vector<QStringList> clusters = selectedColumnsClusters();
    ControllerItem* top = rootItem();
    if (!box || box->isEmpty() || clusters.empty() || !top)
        return false;
    Ref<Array> requests = Array::create();
    auto note = [&](const QString& column, const Ref<Dictionary>& value) {
        requests->addObject(request(borderRule(kBorder, 0, 999, value), column));
    };
    for (const QStringList& cluster : clusters) {
        if (cluster.isEmpty())
            continue;
        const Value left = box->objectForKey(kLeft);
        const Value right = box->objectForKey(kRight);
        // A run of one column is both first and last, so both sides go into one rule instead of
        // two rules for the same column and levels.
        if (cluster.size() == 1) {
            Ref<Dictionary> value = Dictionary::create();
            if (!left.isNil())
                value->setObject(left, kLeft);
            if (!right.isNil())
                value->setObject(right, kRight);
            if (!value->isEmpty())
                note(cluster.front(), value);
            continue;
        }
        if (!left.isNil()) {
            Ref<Dictionary> value = Dictionary::create();
            value->setObject(left, kLeft);
            note(cluster.front(), value);
        }
        if (!right.isNil()) {
            Ref<Dictionary> value = Dictionary::create();
            value->setObject(right, kRight);
            note(cluster.back(), value);
        }
    }
    // Reached with no requests when the box has neither a left nor a right side; then no
    // stylesheet is touched and no undo name is set.
    if (requests->isEmpty())
        return false;
    Ref<Array> pointers = Array::create();
    pointers->addObject(top->pointerDictionary());
    if (!changeStyleSheetRules(requests, pointers, nullptr))
        return false;
    setUndoActionName(QStringLiteral("Change Border Style"));
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
    return true;
}

// Gathers the rows a row command acts on: the selected ones, then the cursor's row if the cursor
// is in the serial number column and that row is not there yet.
static std::vector<ControllerItem*> rowsWithCursor(const ControllerDocument& controller,
    const std::vector<ControllerItem*>& selectedRows, const QString& cursoredField)
{
    std::vector<ControllerItem*> rows = selectedRows;
    ControllerItem* cursor = controller.itemAtCursor();
    if (cursor && cursoredField == ColumnSerialNumber
        && std::find(rows.begin(), rows.end(), cursor) == rows.end())
        rows.push_back(cursor);
    // Drops rows that occur twice. The set is captured by reference, so copies that the algorithm
    // makes of the test still share it.
    std::unordered_set<ControllerItem*> seen;
    std::erase_if(rows, [&seen](ControllerItem* item) { return !seen.insert(item).second; });
    return rows;
}

bool ControllerDocument::setBordersToSelectedRows(const Ref<Dictionary>& box)
{
    const std::vector<ControllerItem*> rows = rowsWithCursor(*this, _selectedRows, _cursoredField);
    if (rows.empty() || !box)
        return false;
    Ref<Array> requests = Array::create();
    // One request per visible column, each with levels 0 to 0, is combined with one pointer per
    // row. Two rows and three columns besides the serial number thus need three requests and two
    // pointers, not six of each.
    for (const QString& column : visibleColumnIdentifiers(columnManager()))
        if (column != ColumnSerialNumber)
            requests->addObject(request(borderRule(kBorder, 0, 0, box), column));
    Ref<Array> pointers = Array::create();
    for (ControllerItem* row : rows)
        pointers->addObject(row->pointerDictionary());
    if (!changeStyleSheetRules(requests, pointers, nullptr))
        return false;
    setUndoActionName(QStringLiteral("Change Border Style"));
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
    return true;
}

bool ControllerDocument::setBordersToSelectedRowClusters(const Ref<Dictionary>& box)
{
    const std::vector<ControllerItem*> rows = rowsWithCursor(*this, _selectedRows, _cursoredField);
    if (rows.empty())
        return false;
    // Spells the rows out as pointers to each of their visible columns. The same list serves to
    // form the clusters and, later, to tell whether a neighbouring field is selected.
    Ref<Array> pointers = Array::create();
    for (ControllerItem* row : rows)
        for (const QString& column : visibleColumnIdentifiers(columnManager()))
            pointers->addObject(row->pointerDictionaryWithField(column));
    return setBordersAroundClusters(box, fieldsClustersFor(pointers), pointers, true);
}

// Gives each field of the clusters those sides of the box that face an unselected field or the
// edge of the outline. In a selected block of two rows by two columns, the upper left field gets
// top and left, the lower right one bottom and right, and no line is drawn between them. All
// changed items are then written in one call.
bool ControllerDocument::setBordersAroundClusters(const Ref<Dictionary>& box,
    const std::vector<Ref<Array>>& clusters, const Ref<Array>& selectedFields, bool forRow)
{
    if (!box || box->isEmpty() || clusters.empty())
        return false;
    Columns& columns = columnManager();
    const std::vector<OutlineItem*>& all = items();
    const int count = int(all.size());
    std::vector<ControllerItem*> order;
    std::map<ControllerItem*, Ref<Dictionary>> sets;
    // Compares whole pointer dictionaries. Without a list of selected fields nothing counts as
    // selected, and every field gets all four sides.
    auto selected = [&selectedFields](OutlineItem* item, const QString& field) {
        return selectedFields
            && containsObjectInArray(item->pointerDictionaryWithField(field), selectedFields);
    };
    for (const Ref<Array>& cluster : clusters) {
        if (!cluster)
            continue;
        for (const Value& value : *cluster) {
            Ref<Dictionary> pointer = value.toDictionary();
            const QString field = pointer ? pointer->stringForKey(PointerField) : QString();
            // Only fields whose name contains this text take part; other pointers in the cluster
            // are passed over.
            if (!field.contains(QStringLiteral("column_")))
                continue;
            ControllerItem* item = ownItemWithPointer(pointer);
            if (!item)
                continue;
            const int serial = item->serialNumber();
            QStringList sides;
            // The serial number is used as the item's index in the list of items. The test for 0
            // must come first, since it keeps the lookup of the row above from reading before the
            // list; the test for the last row below does the same at the end.
            if (serial == 0 || !selected(all[serial - 1], field))
                sides.append(kTop);
            if (serial >= count - 1 || !selected(all[serial + 1], field))
                sides.append(kBottom);
            Ref<Dictionary> column = columns.columnsDictionary()->dictionaryForKey(field);
            Ref<Dictionary> left = column ? columns.leftColumnDictionaryOf(column) : nullptr;
            Ref<Dictionary> right = column ? columns.rightColumnDictionaryOf(column) : nullptr;
            // A column with no neighbour on this side lies at the edge, which counts like an
            // unselected neighbour.
            if (!left || !selected(item, left->stringForKey(kIdentifier)))
                sides.append(kLeft);
            if (!right || !selected(item, right->stringForKey(kIdentifier)))
                sides.append(kRight);
            Ref<Dictionary> valueBox = Dictionary::create();
            // Sides missing from the box are left out instead of being written as empty. Diagonals
            // cannot get in, as only the four outer sides are gathered above.
            for (const QString& side : sides)
                if (box->containsKey(side))
                    valueBox->setObject(box->objectForKey(side), side);
            if (valueBox->isEmpty())
                continue;
            // The reference points into the map, so what is assigned here stays there for the
            // item's later fields. The stylesheets are fetched for the first field of an item and
            // gain a rule for each further one.
            Ref<Dictionary>& set = sets[item];
            if (!set) {
                set = stylesheetsForItem(item, columns.columnsDictionary(), true);
                if (!set)
                    set = Dictionary::create();
                // The map is sorted by address, so the order in which items were first met is kept
                // here and used for the records.
                order.push_back(item);
            }
            // With forRow the rules use the row format and are filed under the item field instead
            // of the column's own field.
            addRuleForIdentifierToStylesheet(
                borderRule(forRow ? kBorderRow : kBorder, 0, 0, valueBox), forRow ? FieldItem : field, set);
        }
    }
    if (order.empty())
        return false;
    Ref<Array> records = Array::create();
    for (ControllerItem* item : order) {
        Ref<Dictionary> pointer = item->pointerDictionary();
        pointer->setObject(sets[item], kStylesheet);
        records->addObject(pointer);
    }
    setStylesheetsWithPointers(records);
    setUndoActionName(QStringLiteral("Change Border Style"));
    return true;
}

// A cursor alone is enough, as are selected fields, columns or rows.
bool ControllerDocument::canApplyBorders() const
{
    return itemAtCursor() || (_selectedFields && !_selectedFields->isEmpty())
        || (_selectedColumnIdentifiers && !_selectedColumnIdentifiers->isEmpty()) || !_selectedRows.empty();
}

// --- Attribute changes ---

bool ControllerDocument::changeBorderAttribute(const QString& attribute, const Value& value)
{
    ControllerItem* top = rootItem();
    if (!top)
        return false;
    Columns& columns = columnManager();
    const Ref<Dictionary>& columnsDictionary = columns.columnsDictionary();
    const std::vector<OutlineItem*>& all = items();
    // With as many rows selected as there are items, the command is treated like one on all
    // visible columns, so that column rules are changed on the top item instead of being
    // overridden in each row.
    const bool everyRow = !_selectedRows.empty() && int(_selectedRows.size()) == int(all.size());
    const bool columnsSelected = _selectedColumnIdentifiers && !_selectedColumnIdentifiers->isEmpty();
    // Only read: the rules found are copied before they change.
    auto own = [&columnsDictionary](
                   ControllerItem* item) { return stylesheetsForItemSharingRules(item, columnsDictionary, false); };
    // The fields found, each with its item: their pointers are made once their rules are known,
    // whole at once (a pointer made and then given its rule cost a part of a change of many).
    struct Found {
        ControllerItem* item;
        QString field;
        bool column;
    };
    std::vector<Found> found;
    auto add = [&found](ControllerItem* item, const QString& field, bool column) {
        found.push_back({item, field.isNull() ? FieldItem : field, column});
    };
    if (columnsSelected || everyRow) {
        const QStringList identifiers
            = everyRow ? visibleColumnIdentifiers(columns) : _selectedColumnIdentifiers->allKeys();
        const Ref<Dictionary> topSet = own(top);
        for (const QString& column : identifiers) {
            if (column == ColumnSerialNumber)
                continue;
            // Tells whether the top item holds a rule for this column at levels 0 to 999. That
            // decides below which borders are an item's own and which merely come from the column.
            const bool columnRule
                = ruleForFormatInLevel(kBorder, 0, 999, column, topSet, true, false) != nullptr;
            for (OutlineItem* outlineItem : all) {
                auto* item = static_cast<ControllerItem*>(outlineItem);
                for (const QString& field : fieldsOfColumn(column)) {
                    Ref<Dictionary> rule = compiledBorder(item, field);
                    if (!rule)
                        continue;
                    if (item != top) {
                        // The compiled border here is taken as the column rule seen from a lower
                        // item. It is changed once, on the top item; adding it for each of 500
                        // rows would leave 500 separate rules where one does.
                        if (columnRule && rule->integerForKey(kLevelFrom) == 0
                            && rule->integerForKey(kLevelTo) == 999)
                            continue;
                        add(item, field, false);
                        continue;
                    }
                    // The top item can hold two borders for one field, the column rule and one of
                    // its own at levels 0 to 0. Each is added separately, so a field may appear
                    // here twice with different column flags.
                    const bool isColumnField = field == column;
                    const bool marked = isColumnField
                        ? columnRule
                        : ruleForFormatInLevel(kBorder, 0, 999, field, topSet, true, false) != nullptr;
                    if (marked)
                        add(item, field, true);
                    if ((isColumnField || columnRule)
                        && ruleForFormatInLevel(kBorder, 0, 0, field, topSet, true, false))
                        add(item, field, false);
                    else if (!marked)
                        add(item, field, false);
                }
            }
        }
    } else if (!_selectedRows.empty()) {
        for (ControllerItem* row : _selectedRows)
            for (const QString& column : visibleColumnIdentifiers(columns)) {
                if (column == ColumnSerialNumber)
                    continue;
                for (const QString& field : fieldsOfColumn(column))
                    if (hasBorder(row, field))
                        add(row, field, false);
            }
    } else {
        if (ControllerItem* cursor = itemAtCursor()) {
            const QString field = _cursoredField.isNull() ? FieldItem : _cursoredField;
            if (hasBorder(cursor, field))
                add(cursor, field, false);
        }
        // The selected fields' items looked up all together by id: one by one, each lookup waited
        // for its own cache misses. A pointer that names a file is asked about on its own.
        // Each entry read once: read again after the lookup, the entries cost a part of a change
        // of many fields.
        const qsizetype count = _selectedFields->count();
        std::vector<ItemRecord::IdOrItem> byId(size_t(count), ItemRecord::IdOrItem {0});
        // This name hides the outer list of found fields within the block. The add function
        // captured the outer one, so it still appends there.
        std::vector<ControllerItem*> found(size_t(count), nullptr);
        std::vector<QString> fields(static_cast<size_t>(count));
        std::vector<char> byIdAsked(static_cast<size_t>(count), 0);
        for (qsizetype i = 0; i < count; ++i) {
            Ref<Dictionary> entry = _selectedFields->objectAtIndex(i).toDictionary();
            const Value id = entry ? entry->objectForKey(PointerID) : Value();
            // An entry without an id keeps a null item and an unset mark, which makes the second
            // loop pass over it.
            if (id.isNil())
                continue;
            fields[size_t(i)] = entry->stringForKey(PointerField);
            if (entry->containsKey(PointerFileInfo)) {
                found[size_t(i)] = ownItemWithPointer(entry);
            } else {
                byId[size_t(i)].id = id.toUInt64();
                byIdAsked[size_t(i)] = 1;
            }
        }
        // Fills in the items for all ids in one call. The results stay at the index of their
        // entry, so the second loop keeps the order of the selection.
        outline().itemsWithUniqueIDs(byId);
        for (qsizetype i = 0; i < count; ++i) {
            ControllerItem* item = found[size_t(i)];
            // The mark is needed because slots that were not asked for still went through the
            // lookup with id 0; what came back for them must not be used.
            if (!item && byIdAsked[size_t(i)])
                item = static_cast<ControllerItem*>(byId[size_t(i)].item);
            const QString& field = fields[size_t(i)].isEmpty() ? FieldItem : fields[size_t(i)];
            if (item && hasBorder(item, field))
                add(item, field, false);
        }
    }
    if (found.empty())
        return false;
    // Each distinct rule found is changed once, and the items that held it take the same new rule:
    // the rules in items are replaced, never changed in place, so they may share it. A new box and
    // new lines for each of many selected fields cost most of a border change, and compiling their
    // stylesheets then compared each line in full.
    struct ChangedRule {
        Ref<Dictionary> found;
        bool column;
        Ref<Dictionary> changed;
    };
    // Keyed by a hash of the contents, so different rules may share a key. A candidate is
    // therefore accepted only if it is the same object or equal in contents.
    std::unordered_multimap<size_t, ChangedRule> changedRules;
    // The rule met last, found again by identity before its contents are hashed: fields given one
    // rule by an earlier change hold the same rule, and hashing it for each of them cost nearly a
    // tenth of the change.
    ChangedRule last {nullptr, false, nullptr};
    auto changedRule = [&](const Ref<Dictionary>& rule, bool column) {
        // The last entry starts with a null rule. The caller does not pass null here, so it cannot
        // match before a rule has been stored. Holding the rule by reference also keeps it alive,
        // so its address cannot be reused by another rule meanwhile.
        if (last.found == rule && last.column == column)
            return last.changed;
        // The column flag is part of the key because one rule gives two results, depending on
        // whether its levels are kept. A hash of 21 becomes 42 for an item's own rule and 43 for a
        // column rule.
        const size_t key = hashAsStored(Value(rule)) * 2 + (column ? 1 : 0);
        const auto [first, end] = changedRules.equal_range(key);
        for (auto it = first; it != end; ++it)
            if (it->second.column == column
                && (it->second.found == rule || equalAsStored(Value(it->second.found), Value(rule)))) {
                last = {rule, column, it->second.changed};
                return it->second.changed;
            }
        // A new rule with a new box; the sides are replaced, never changed, so the rest is shared.
        Ref<Dictionary> copy = rule->mutableCopy();
        // A rule for a single field is narrowed to levels 0 to 0. If the border found came from a
        // wider rule, say 0 to 999, the copy then applies to this item alone and not to the items
        // below it.
        if (!column) {
            copy->setObject(0, kLevelFrom);
            copy->setObject(0, kLevelTo);
        }
        Ref<Dictionary> box = copy->dictionaryForKey(kValue);
        if (box) {
            box = box->mutableCopy();
            copy->setObject(box, kValue);
            // Goes through the sides the box has, so a border with just a top line gets no others.
            // The keys are taken as a list beforehand, which allows the entries to be replaced
            // during the loop.
            for (const QString& side : box->allKeys()) {
                if (attribute.isNull()) {
                    box->setObject(value.deepCopy(), side);
                } else {
                    Ref<Dictionary> line = box->dictionaryForKey(side);
                    // The line may still belong to the old rule, so it is copied before the
                    // attribute is set. A side without a line dictionary starts from an empty one.
                    line = line ? line->mutableCopy() : Dictionary::create();
                    line->setObject(value.deepCopy(), attribute);
                    box->setObject(line, side);
                }
            }
        }
        changedRules.emplace(key, ChangedRule {rule, column, copy});
        last = {rule, column, copy};
        return copy;
    };
    // The rule is looked for in the field's own rules alone, as a set of the item's would hold
    // them: a whole set made for each of many selected fields cost a good part of the change, and
    // a set of one field made and emptied again for each still cost a part.
    // The border found last, with the rules it was found in: fields given one rule by an earlier
    // change hold lists of their own of the same rules (rules are replaced, never changed in
    // place), and looking through each list again cost a part of a change of many.
    struct FoundIn {
        Ref<Array> rules;
        bool column = false;
        Ref<Dictionary> border;
    } lastFound;
    // Finds the field's border among the item's own rules, at levels 0 to 999 for a column rule
    // and 0 to 0 otherwise. The last answer is reused when the list holds the same rule objects
    // and the flag is equal; a null answer is remembered too.
    auto ownBorder = [&](ControllerItem* item, const QString& field, bool column) {
        const Ref<Array> rules = ownRulesSharingRules(item, field, columnsDictionary);
        if (border_rules::foundRulesReused() && rules && lastFound.rules && lastFound.column == column
            && sameRuleObjects(*rules, *lastFound.rules))
            return lastFound.border;
        Ref<Dictionary> border = ruleForFormatInRules(kBorder, 0, column ? 999 : 0, rules, true, false);
        lastFound = {rules, column, border};
        return border;
    };
    std::vector<StyleRuleTarget> targets;
    targets.reserve(found.size());
    for (const auto& [item, field, column] : found) {
        Ref<Dictionary> rule = field.isEmpty() ? Ref<Dictionary>() : ownBorder(item, field, column);
        // The item has no such rule of its own, yet a border is compiled for the field. That
        // border serves as the model, and its changed copy becomes a rule for this item.
        if (!rule)
            rule = compiledBorder(item, field);
        // A field whose rule is missing or empty stays in the list with a null rule, so both
        // routes below receive the same targets.
        targets.push_back({item, field, !rule || rule->isEmpty() ? Ref<Dictionary>() : changedRule(rule, column)});
    }
    // Two routes for the same targets: handed over as they are, or turned into pointer
    // dictionaries with the rule under the rule key. The first moves the list away, so it must
    // return here.
    if (border_rules::targetsAtHand())
        return changeStyleSheetRulesOfTargets(nullptr, std::move(targets), nullptr);
    Ref<Array> pointers = Array::create();
    pointers->reserve(qsizetype(targets.size()));
    for (const StyleRuleTarget& target : targets) {
        Ref<Dictionary> pointer = target.item->pointerDictionaryWithField(target.field);
        if (target.rule)
            pointer->setObject(target.rule, kRule);
        pointers->addObject(pointer);
    }
    return changeStyleSheetRules(nullptr, pointers, nullptr);
}

// Repeats the display step shared by the menu commands. The undo name and the notice to the
// palette are left to the callers.
static void finishBorderMenuCommand(ControllerOwner* owner, bool changed)
{
    if (!changed || !owner)
        return;
    owner->setBaseSplitViewNeedsDisplay();
}

void ControllerDocument::setBorderLineStyle(const Ref<Dictionary>& line, StyleExtrasServices& extras)
{
    // The null attribute makes the line replace each existing side as a whole, including
    // attributes that the old line had and the new one lacks.
    const bool changed = changeBorderAttribute(QString(), line);
    if (changed)
        setUndoActionName(QStringLiteral("Change Border Style"));
    finishBorderMenuCommand(_outliner_document, changed);
    if (changed && extras.isBorderPaletteVisible())
        postNotification(QStringLiteral("ZiV validate panel update"));
}

void ControllerDocument::setBorderStyleFromMenu(int index)
{
    StyleExtrasServices* extras = _outliner_document ? _outliner_document->styleExtrasServices() : nullptr;
    // Default styles are lines themselves, so the entry can be used directly, unlike the saved
    // ones in setCustomBorderStyleFromMenu.
    Ref<Dictionary> line = extras ? elementAt(extras->defaultLineStyles(), index) : nullptr;
    if (line)
        setBorderLineStyle(line, *extras);
}

void ControllerDocument::setCustomBorderStyleFromMenu(int index)
{
    StyleExtrasServices* extras = _outliner_document ? _outliner_document->styleExtrasServices() : nullptr;
    Ref<Dictionary> saved = extras ? elementAt(extras->customLineStyles(), index) : nullptr;
    // A saved entry wraps its line under the style key; an entry without one is ignored.
    Ref<Dictionary> line = saved ? saved->dictionaryForKey(kStyle) : nullptr;
    if (line)
        setBorderLineStyle(line, *extras);
}

void ControllerDocument::setBorderColorFromMenu(int index)
{
    StylingServices* services = stylingServices();
    Ref<Array> colors = services ? services->backgroundColorsArray() : nullptr;
    // The index comes from a menu and may no longer fit the list of colors, so it is checked
    // before use.
    if (!colors || index < 0 || index >= colors->count())
        return;
    const bool changed = changeBorderAttribute(QStringLiteral("color"), colors->objectAtIndex(index));
    if (changed)
        setUndoActionName(QStringLiteral("Change Border Style"));
    finishBorderMenuCommand(_outliner_document, changed);
    StyleExtrasServices* extras = _outliner_document ? _outliner_document->styleExtrasServices() : nullptr;
    if (changed && extras && extras->isBorderPaletteVisible())
        postNotification(QStringLiteral("ZiV validate panel update"));
}

// Type 1 is double, 2 dotted and 3 dashed; any other number gives solid.
void ControllerDocument::setBorderTypeOfSelectedFields(int type)
{
    bool changed;
    // A dash pattern is an array, here with a single length: 1.0 for dotted and 3.0 for dashed
    // lines.
    auto pattern = [](double length) {
        Ref<Array> dashes = Array::create();
        dashes->addObject(length);
        return dashes;
    };
    switch (type) {
    case 2:
        // changeBorderAttribute sets one attribute at a time, so dotted and dashed lines take two
        // calls, first the style and then the pattern.
        changeBorderAttribute(kStyle, QStringLiteral("dotted"));
        changed = changeBorderAttribute(QStringLiteral("dash pattern"), pattern(1.0));
        break;
    case 3:
        changeBorderAttribute(kStyle, QStringLiteral("dashed"));
        changed = changeBorderAttribute(QStringLiteral("dash pattern"), pattern(3.0));
        break;
    case 1:
        changed = changeBorderAttribute(kStyle, QStringLiteral("double"));
        break;
    default:
        changed = changeBorderAttribute(kStyle, QStringLiteral("solid"));
        break;
    }
    if (changed)
        setUndoActionName(QStringLiteral("Change Border Style"));
    finishBorderMenuCommand(_outliner_document, changed);
    StyleExtrasServices* extras = _outliner_document ? _outliner_document->styleExtrasServices() : nullptr;
    if (changed && extras && extras->isBorderPaletteVisible())
        postNotification(QStringLiteral("ZiV validate panel update"));
}

// --- Queries ---

bool ControllerDocument::anyBorderTargetField(
    const std::function<bool(ControllerItem*, const QString&)>& test) const
{
    auto anyIn = [&test](const std::vector<ControllerItem*>& rows, const QStringList& columns) {
        for (ControllerItem* item : rows)
            for (const QString& column : columns) {
                // The serial number column is skipped here, as it is in changeBorderAttribute, so
                // a border there does not enable a command.
                if (column == ColumnSerialNumber)
                    continue;
                for (const QString& field : fieldsOfColumn(column))
                    if (test(item, field))
                        return true;
            }
        return false;
    };
    if (_selectedColumnIdentifiers && !_selectedColumnIdentifiers->isEmpty()) {
        // A column selection covers every item of the outline, so this can test many fields before
        // it finds that none passes.
        std::vector<ControllerItem*> all;
        for (OutlineItem* item : items())
            all.push_back(static_cast<ControllerItem*>(item));
        return anyIn(all, _selectedColumnIdentifiers->allKeys());
    }
    if (!_selectedRows.empty())
        return anyIn(_selectedRows, visibleColumnIdentifiers(columnManager()));
    // The cursor's field is tried before the selected ones, with a null field standing for the
    // item field.
    if (ControllerItem* cursor = itemAtCursor();
        cursor && test(cursor, _cursoredField.isNull() ? FieldItem : _cursoredField))
        return true;
    for (const Value& value : *_selectedFields) {
        Ref<Dictionary> entry = value.toDictionary();
        ControllerItem* item = entry ? ownItemWithPointer(entry) : nullptr;
        QString field = entry ? entry->stringForKey(PointerField) : QString();
        if (item && test(item, field.isEmpty() ? FieldItem : field))
            return true;
    }
    return false;
}

// Uses the compiled borders, so a field that merely shows a border from a column rule can have its
// style changed too.
bool ControllerDocument::canChangeBorderStyle() const
{
    return anyBorderTargetField([](ControllerItem* item, const QString& field) { return hasBorder(item, field); });
}

bool ControllerDocument::canRemoveBorders() const
{
    const Ref<Dictionary>& columnsDictionary = columnManager().columnsDictionary();
    return anyBorderTargetField([&columnsDictionary](ControllerItem* item, const QString& field) {
        // Unlike canChangeBorderStyle, this asks the item's stylesheets for a border at levels 0
        // to 0 and not the compiled cache, because removing needs a rule that is there to take
        // away.
        Ref<Dictionary> set = stylesheetsForItem(item, columnsDictionary, false);
        return ruleForFormatInLevel(kBorder, 0, 0, field, set, false, false) != nullptr;
    });
}

// Gives the box for an editor to start from, and an empty dictionary instead of null when there is
// no single field to describe. With a cursor, that is the cursor's field; without one, it is the
// only selected column, read from the top item.
Ref<Dictionary> ControllerDocument::boxStyleForCurrentSelectedField() const
{
    ControllerItem* item = itemAtCursor();
    QString field;
    if (item) {
        field = _cursoredField.isNull() ? FieldItem : _cursoredField;
        if (_selectedFields && !_selectedFields->isEmpty()) {
            // Several selected fields may have different borders, so no single box could stand for
            // them.
            if (_selectedFields->count() != 1)
                return Dictionary::create();
            Ref<Dictionary> entry = _selectedFields->objectAtIndex(0).toDictionary();
            QString selectedField = entry ? entry->stringForKey(PointerField) : QString();
            if (selectedField.isEmpty())
                selectedField = FieldItem;
            // One selected field is accepted only if it is the very field under the cursor;
            // otherwise it is unclear which of the two is meant.
            if (!entry || ownItemWithPointer(entry) != item || selectedField != field)
                return Dictionary::create();
        }
    } else {
        if (!_selectedColumnIdentifiers || _selectedColumnIdentifiers->count() != 1)
            return Dictionary::create();
        field = _selectedColumnIdentifiers->allKeys().first();
        // The outline column's border is looked up under the item field, the same field that an
        // unnamed cursor position stands for.
        if (field == ColumnOutline)
            field = FieldItem;
        item = rootItem();
    }
    Ref<Dictionary> set
        = item ? stylesheetsForItem(item, columnManager().columnsDictionary(), false) : nullptr;
    Ref<Dictionary> rule = ruleForFormatInLevel(kBorder, 0, 0, field, set, false, true);
    Ref<Dictionary> box = rule ? rule->dictionaryForKey(kValue) : nullptr;
    // The copy lets the caller set or remove sides without changing the rule. The line
    // dictionaries inside are not copied by this step, so they should be replaced and not edited
    // in place.
    return box ? box->mutableCopy() : Dictionary::create();
}

} // namespace ziv
