// Sorting children by sort rules: the comparison, the undoable reordering, the menu command and
// the configurator sheet, automatic sort rules and their cancellation, and the queued job that
// keeps automatically sorted children in order.
#include "controller/ControllerDocument.h"

#include "controller/ControllerInternal.h"
#include "controller/PointerSet.h"
#include "controller/ReorderLayout.h"
#include "controller/SortCollation.h"
#include "controller/SortTags.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/StyledItem.h"
#include "platform/formats/NaturalLanguageDate.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserEvent.h"
#include "platform/text/AttributedString.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/StyleSheetManager.h"
#include "toolbox/Numbers.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace ziv {

namespace {

const QString kField = QStringLiteral("field");
const QString kType = QStringLiteral("type");
const QString kOrder = QStringLiteral("order");
const QString kDescending = QStringLiteral("descending");
const QString kAscending = QStringLiteral("ascending");
const QString kSortDescending = QStringLiteral("document.sort_descending");
const QString kNumericalValue = QStringLiteral("numerical value");
const QString kRulesForSortChildren = QStringLiteral("rules for sort children");
const QString kSortChildren = QStringLiteral("sort-children");
const QString kSortChildrenItem = QStringLiteral("sort-children-item");

int sign(double a, double b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

int compareFlags(bool x, bool y)
{
    return x == y ? 0 : x ? 1 : -1;
}

// The plain text of a field value as the sort reads it.
QString sortString(const Value& value)
{
    if (value.isString())
        return value.toString();
    if (auto text = value.as<AttributedString>())
        return text->string();
    if (value.type() == Value::Type::Date)
        return value.toDateTime().toUTC().toString(Qt::ISODate);
    if (value.type() == Value::Type::Decimal)
        return value.decimalText();
    if (value.isNumber())
        return QString::number(value.toDouble(), 'g', 17);
    return QString();
}

// A number field's value as a number: numbers themselves, texts read from their leading number.
double sortNumber(const Value& value, const QString& string)
{
    if (value.isNumber())
        return value.toDouble();
    return Value(string).toDouble();
}

std::optional<QDateTime> sortDate(const Value& value, const QString& string)
{
    if (value.type() == Value::Type::Date)
        return value.toDateTime();
    if (string.trimmed().isEmpty())
        return std::nullopt;
    return dateWithNaturalLanguageString(string);
}

// Position of the text in the pop-up list of the field on the item; 0 when not listed.
int positionInPopUpList(OutlineItem* item, const QString& field, const QString& text)
{
    Ref<Dictionary> compiled = static_cast<ControllerItem*>(item)->stylesheetArrayCache();
    Ref<Dictionary> formats = compiled ? compiled->dictionaryForKey(field) : nullptr;
    Ref<Dictionary> rule = formats ? formats->dictionaryForKey(QStringLiteral("field-type")) : nullptr;
    Ref<Dictionary> properties = rule ? rule->dictionaryForKey(QStringLiteral("properties")) : nullptr;
    Ref<Array> list = properties ? properties->arrayForKey(QStringLiteral("list")) : nullptr;
    if (!list)
        return 0;
    for (qsizetype i = 0; i < list->count(); ++i)
        if (sortString(list->objectAtIndex(i)) == text)
            return int(i);
    return 0;
}

ControllerItem* asItem(OutlineItem* item)
{
    return static_cast<ControllerItem*>(item);
}

Ref<Dictionary> compiledItemEntry(OutlineItem* item)
{
    Ref<Dictionary> compiled = item ? asItem(item)->stylesheetArrayCache() : nullptr;
    return compiled ? compiled->dictionaryForKey(FieldItem) : nullptr;
}

Ref<Array> compiledSortRules(OutlineItem* item)
{
    Ref<Dictionary> entry = compiledItemEntry(item);
    Ref<Dictionary> sort = entry ? entry->dictionaryForKey(kRulesForSortChildren) : nullptr;
    return sort ? sort->arrayForKey(QStringLiteral("value")) : nullptr;
}

std::vector<OutlineItem*> childrenOf(OutlineItem* parent)
{
    std::vector<OutlineItem*> children;
    for (OutlineItem* child = parent ? parent->child() : nullptr; child; child = child->lower())
        children.push_back(child);
    return children;
}

bool hasTwoChildren(OutlineItem* item)
{
    return item && item->child() && item->child()->lower();
}

void appendOnce(
    std::vector<ControllerItem*>& list, std::unordered_set<ControllerItem*>& seen, ControllerItem* item)
{
    if (item && seen.insert(item).second)
        list.push_back(item);
}

} // namespace

namespace {

// What a rule compares of one item's field, read once per item when a sibling group is sorted.
enum class FieldKind { Other, Number, Date, Bool, Duration, Button };

struct FieldKey {
    Value value;
    QString string;
    QString folded;
    QString type;
    FieldKind kind = FieldKind::Other; // of type, compared without reading the text each time
};

FieldKind kindOfType(const QString& type)
{
    static const std::pair<QString, FieldKind> kinds[] = {{QStringLiteral("number"), FieldKind::Number},
        {QStringLiteral("date"), FieldKind::Date}, {QStringLiteral("bool"), FieldKind::Bool},
        {QStringLiteral("duration"), FieldKind::Duration}, {QStringLiteral("button"), FieldKind::Button}};
    for (const auto& [name, kind] : kinds)
        if (type == name)
            return kind;
    return FieldKind::Other;
}

FieldKey fieldKey(OutlineItem* item, const QString& field)
{
    FieldKey key;
    // Read as stored: comparing must not touch the values.
    key.value = item->objectForKeyDirectly(KeyValue, field);
    key.string = sortString(key.value);
    key.folded = key.string.toCaseFolded();
    key.type = fieldTypeForItem(item, field);
    key.kind = kindOfType(key.type);
    return key;
}

int compareKeyTexts(const FieldKey& x, const FieldKey& y)
{
    // Letters of either case sort together, as people read a list; case breaks ties only.
    int result = QString::localeAwareCompare(x.folded, y.folded);
    if (!result)
        result = QString::localeAwareCompare(x.string, y.string);
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

// One sort rule as the comparison uses it, read from its dictionary once per sort rather than at
// every comparison: a sort of many children compares each of them many times.
struct SortRule {
    qsizetype index = 0; // in the rule list, which keys the children's FieldKeys
    bool descending = false;
    bool itemField = false;
    QString type;
    QString field;
    QString flag; // the state compared when the field is the item
    bool colorLabel = false;
};

std::vector<SortRule> parsedSortRules(const Ref<Array>& rules)
{
    std::vector<SortRule> parsed;
    if (!rules)
        return parsed;
    for (qsizetype index = 0; index < rules->count(); ++index) {
        Ref<Dictionary> rule = rules->objectAtIndex(index).toDictionary();
        if (!rule)
            continue;
        SortRule entry;
        entry.index = index;
        entry.descending = rule->stringForKey(kOrder) == kDescending;
        entry.type = rule->stringForKey(kType);
        entry.field = rule->stringForKey(kField);
        entry.itemField = entry.field == FieldItem;
        entry.colorLabel = entry.type == QStringLiteral("color label");
        entry.flag = entry.type == QStringLiteral("bookmark state") ? KeyBookmark
            : entry.type == QStringLiteral("visible state")         ? KeyInvisible
            : entry.type == QStringLiteral("lock state")            ? KeyLock
                                                                    : KeyCheck;
        parsed.push_back(std::move(entry));
    }
    return parsed;
}

// keyOf(item, rule index, field) answers the item's FieldKey for that rule.
template<class KeyOf>
int compareWithKeys(OutlineItem* a, OutlineItem* b, const std::vector<SortRule>& rules, KeyOf&& keyOf)
{
    if (!a || !b)
        return !a && !b ? 0 : !a ? -1 : 1;
    for (const SortRule& rule : rules) {
        const qsizetype index = rule.index;
        OutlineItem* x = rule.descending ? b : a;
        OutlineItem* y = rule.descending ? a : b;
        const QString& type = rule.type;
        const QString& field = rule.field;
        if (rule.itemField) {
            int result;
            if (rule.colorLabel)
                result = sign(asItem(x)->labelNumber(), asItem(y)->labelNumber());
            else
                result
                    = compareFlags(x->boolForKey(rule.flag, FieldItem), y->boolForKey(rule.flag, FieldItem));
            if (result)
                return result;
            continue;
        }
        const FieldKey& xk = keyOf(x, index, field);
        const FieldKey& yk = keyOf(y, index, field);
        const Value& xv = xk.value;
        const Value& yv = yk.value;
        if (xv.isNil() != yv.isNil())
            return xv.isNil() ? -1 : 1;
        if (xv.isNil())
            return x->compareSerialNumber(y);
        const QString& xs = xk.string;
        const QString& ys = yk.string;
        int result = 0;
        if (xk.kind != yk.kind || (xk.kind == FieldKind::Other && xk.type != yk.type)) {
            result = type == kNumericalValue ? sign(sortNumber(xv, xs), sortNumber(yv, ys))
                                             : compareKeyTexts(xk, yk);
        } else if (xk.kind == FieldKind::Number) {
            result = sign(sortNumber(xv, xs), sortNumber(yv, ys));
        } else if (xk.kind == FieldKind::Date) {
            const auto xd = sortDate(xv, xs);
            const auto yd = sortDate(yv, ys);
            // A text that reads as no date sorts before every date.
            if (xd && yd)
                result = *xd < *yd ? -1 : *yd < *xd ? 1 : 0;
            else if (xd || yd)
                result = xd ? 1 : -1;
        } else if (xk.kind == FieldKind::Bool) {
            result = compareFlags(xs == QStringLiteral("true"), ys == QStringLiteral("true"));
        } else if (xk.kind == FieldKind::Duration) {
            result = sign(durationFromString(xs), durationFromString(ys));
        } else if (xk.kind == FieldKind::Button) {
            result = sign(positionInPopUpList(x, field, xs), positionInPopUpList(y, field, ys));
            if (!result)
                result = compareKeyTexts(xk, yk);
        } else {
            result = type == kNumericalValue ? sign(sortNumber(xv, xs), sortNumber(yv, ys))
                                             : compareKeyTexts(xk, yk);
        }
        if (result)
            return result;
    }
    return a->compareSerialNumber(b);
}

// The order of one sibling group under a single text rule when every child's field reads as
// text: the comparison then only weighs nil against a value, the texts, and the serial numbers
// (as compareWithKeys does for such keys). The texts are packed in one buffer and the serial
// numbers read once, so that the sort's many comparisons read adjacent memory instead of a
// string block and an outline lookup per child, and the texts are compared without looking up
// the thread's collator each time. Empty when the group needs the general path.
std::optional<std::vector<OutlineItem*>> sortedByOneTextRule(
    const std::vector<OutlineItem*>& children, const std::vector<SortRule>& rules, const SortCollation& collation)
{
    if (rules.size() != 1 || rules.front().itemField || rules.front().type == kNumericalValue)
        return std::nullopt;
    const SortRule& rule = rules.front();
    struct Entry {
        QStringView folded;
        QStringView string;
        int serial = 0;
        bool nil = false;
        OutlineItem* item = nullptr;
    };
    std::vector<Entry> entries(children.size());
    std::vector<std::pair<QString, QString>> texts(children.size());
    qsizetype length = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        FieldKey key = fieldKey(children[i], rule.field);
        Entry& entry = entries[i];
        entry.item = children[i];
        entry.serial = children[i]->serialNumber();
        entry.nil = key.value.isNil();
        if (entry.nil)
            continue;
        // Two numbers, dates and the like compare as such: the general path weighs them.
        if (key.kind != FieldKind::Other)
            return std::nullopt;
        length += key.folded.size() + key.string.size();
        texts[i] = {std::move(key.folded), std::move(key.string)};
    }
    QString pool;
    pool.reserve(length);
    for (const auto& [folded, string] : texts) {
        pool += folded;
        pool += string;
    }
    const QStringView packed(pool);
    qsizetype offset = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& [folded, string] = texts[i];
        entries[i].folded = packed.mid(offset, folded.size());
        entries[i].string = packed.mid(offset + folded.size(), string.size());
        offset += folded.size() + string.size();
    }
    texts.clear();
    const bool descending = rule.descending;
    std::stable_sort(entries.begin(), entries.end(), [descending, &collation](const Entry& a, const Entry& b) {
        const Entry& x = descending ? b : a;
        const Entry& y = descending ? a : b;
        if (x.nil != y.nil)
            return x.nil;
        if (x.nil)
            return x.serial < y.serial;
        int result = collation.compare(x.folded, y.folded);
        if (!result)
            result = collation.compare(x.string, y.string);
        if (result)
            return result < 0;
        return a.serial < b.serial;
    });
    std::vector<OutlineItem*> sorted;
    sorted.reserve(entries.size());
    for (const Entry& entry : entries)
        sorted.push_back(entry.item);
    return sorted;
}

// The order of one sibling group by the rules, each key read once per child and rule.
std::vector<OutlineItem*> sortedWithKeys(
    const std::vector<OutlineItem*>& children, const std::vector<SortRule>& parsed, size_t ruleCount)
{
    // Keys read once per child and rule, kept by the child's place in the group: the sort
    // moves places, so a comparison finds its keys without a search.
    std::vector<std::optional<FieldKey>> keys(children.size() * ruleCount);
    std::vector<size_t> places(children.size());
    for (size_t i = 0; i < places.size(); ++i)
        places[i] = i;
    std::stable_sort(places.begin(), places.end(), [&](size_t a, size_t b) {
        auto keyOf = [&](OutlineItem* item, qsizetype index, const QString& field) -> const FieldKey& {
            const size_t place = item == children[a] ? a : b;
            std::optional<FieldKey>& slot = keys[place * ruleCount + size_t(index)];
            if (!slot)
                slot = fieldKey(item, field);
            return *slot;
        };
        return compareWithKeys(children[a], children[b], parsed, keyOf) < 0;
    });
    std::vector<OutlineItem*> sorted;
    sorted.reserve(places.size());
    for (size_t place : places)
        sorted.push_back(children[place]);
    return sorted;
}

// Links the children of owner (its attribute items with attributes) in the given order, which holds
// every item of that chain once, each link set once. The moved items are recorded as changed.
void relinkChain(
    Outline& register_, OutlineItem* owner, bool attributes, const std::vector<OutlineItem*>& order)
{
    std::vector<OutlineItem*> moved;
    OutlineItem* before = attributes ? owner->attribute() : owner->child();
    const size_t last = order.size() - 1;
    for (size_t k = 0; k <= last; ++k) {
        OutlineItem* item = order[k];
        if (item != before)
            moved.push_back(item);
        before = before ? before->lower() : nullptr;
    }
    if (moved.empty())
        return;
    for (size_t k = 0; k <= last; ++k) {
        OutlineItem* item = order[k];
        if (attributes)
            item->setAttributeParent(k == 0 ? owner : nullptr);
        else
            item->setParent(k == 0 ? owner : nullptr);
        item->setUpper(k > 0 ? order[k - 1] : nullptr);
        item->setLower(k < last ? order[k + 1] : nullptr);
    }
    if (attributes) {
        owner->setAttribute(order.front());
        owner->setBottomAttribute(order.back());
    } else {
        owner->setChild(order.front());
        owner->setBottomChild(order.back());
    }
    register_.addChangedItems(moved);
}

bool reorderChainsAtOnce(
    Outline& register_, const std::vector<ControllerItem*>& from, const std::vector<ControllerItem*>& to)
{
    // The exchanges of orderItemsFrom leave the item of `to` where the item of `from` at the same
    // index stood. When the pairs come in runs, one per chain, each run a reordering of its own
    // chain outside any cloned branch, every chain is linked in its new order in one pass instead.
    auto ownerOf = [](const OutlineItem* item) {
        return item->parentStored() ? item->parentStored() : item->attributeParentStored();
    };
    struct Run {
        OutlineItem* owner;
        size_t begin;
        size_t end;
    };
    std::vector<Run> runs;
    PointerSet owners;
    for (size_t i = 0; i < from.size();) {
        OutlineItem* owner = ownerOf(from[i]);
        if (!owner || !owners.insert(owner))
            return false;
        if (auto* clone = dynamic_cast<CloneItem*>(owner); clone && clone->isClone())
            return false;
        size_t end = i;
        PointerSet run;
        while (end < from.size() && ownerOf(from[end]) == owner && run.insert(from[end]))
            ++end;
        for (size_t k = i; k < end; ++k)
            if (!run.erase(to[k]))
                return false;
        runs.push_back({owner, i, end});
        i = end;
    }
    std::vector<std::vector<OutlineItem*>> orders;
    orders.reserve(runs.size());
    for (const Run& run : runs) {
        PointerMap<OutlineItem*> replacement(run.end - run.begin);
        for (size_t k = run.begin; k < run.end; ++k)
            replacement[from[k]] = to[k];
        std::vector<OutlineItem*> order;
        size_t replaced = 0;
        const bool attributes = !from[run.begin]->parentStored();
        for (OutlineItem* item = attributes ? run.owner->attribute() : run.owner->child(); item;
             item = item->lower()) {
            OutlineItem* const* found = replacement.find(item);
            replaced += found ? 1 : 0;
            order.push_back(found ? *found : item);
        }
        // An item of the run that is not on its owner's chain: the outline is not as the pairs say.
        if (replaced != run.end - run.begin)
            return false;
        orders.push_back(std::move(order));
    }
    for (size_t r = 0; r < runs.size(); ++r)
        relinkChain(register_, runs[r].owner, !from[runs[r].begin]->parentStored(), orders[r]);
    return true;
}

// Whether a new order of the chain leaves every member's label, number and frames as they are:
// each member is labelled as a handle now and was last time, and so each passes on the number 0
// it was given. A chain with a counted label numbers its members by their places, and an item
// left without a label takes a title made from its number, its children's prefix.
bool labelsKeptInAnyOrder(OutlineItem* first)
{
    Value ruleValue;
    const Dictionary* ruleRead = nullptr;
    // A family whose rows are not shown (collapsed) takes its widest label from the rows
    // labelled in it: there each moved row is labelled now, as before.
    const bool unlabelledLeft = reorder_layout::unlabelledRowsRoute() && first && asItem(first)->isShown();
    for (OutlineItem* member = first; member; member = member->lower()) {
        StyledItem* styled = member->asStyledItem();
        if (!styled || styled->headingNumber() != 0)
            return false;
        // Runs of siblings share a compiled stylesheet, and so its list rule.
        if (!ruleRead || styled->stylesheetArrayCache().get() != ruleRead) {
            ruleRead = styled->stylesheetArrayCache().get();
            ruleValue = styled->listStyleRuleValue();
        }
        if (styled->labelOutcomeWithRuleValue(ruleValue) != StyledItem::LabelOutcome::Handle)
            return false;
        // Labelled otherwise before: its labelling has more to do than follow the order. One
        // never labelled is labelled as its row is made or its label read, from its place then,
        // and a handle's label does not depend on its place: labelling it now, only to move it,
        // took most of sorting a large family whose rows had not been shown.
        if (styled->labelType() != HandleLabelType && !styled->isAttributeItem()
            && (styled->labelledYet() || !unlabelledLeft))
            return false;
    }
    return true;
}

// The moved items whose layout a reordering can change: those of the chains whose labels follow
// their order. The others keep their labels, checkboxes and sizes (each item's own), and their
// parents the widest of their children's (the same children): laying each of them out again
// took most of sorting many children and of its undo and redo.
// The chains that keep their labels are given in keptChains (owner, and whether the chain is of
// its attribute items).
std::vector<ControllerItem*> itemsLaidOutAfterReordering(
    const std::vector<ControllerItem*>& moved, std::vector<std::pair<const OutlineItem*, bool>>& keptChains)
{
    if (!reorder_layout::quickRoute())
        return moved;
    PointerMap<unsigned char> kept; // by owner: 1 where its chain keeps its labels
    std::vector<ControllerItem*> laidOut;
    for (ControllerItem* item : moved) {
        OutlineItem* owner = item->parentStored() ? item->parentStored() : item->attributeParentStored();
        if (!owner) {
            laidOut.push_back(item);
            continue;
        }
        auto [keeps, added] = kept.tryEmplace(owner);
        if (added) {
            const bool attributes = !item->parentStored();
            *keeps = labelsKeptInAnyOrder(attributes ? owner->attribute() : owner->child()) ? 1 : 0;
            if (*keeps)
                keptChains.emplace_back(owner, attributes);
        }
        if (!*keeps)
            laidOut.push_back(item);
    }
    return laidOut;
}

} // namespace

int compareFieldValue(OutlineItem* a, OutlineItem* b, const Ref<Array>& rules)
{
    FieldKey held[2];
    int next = 0;
    return compareWithKeys(a, b, parsedSortRules(rules),
        [&](OutlineItem* item, qsizetype, const QString& field) -> const FieldKey& {
            FieldKey& slot = held[next++ % 2];
            slot = fieldKey(item, field);
            return slot;
        });
}

// --- Sorting and reordering ---

bool ControllerDocument::sortChildrenOfItems(
    const std::vector<ControllerItem*>& items, const Ref<Array>& rules)
{
    Ref<Array> from = Array::create();
    Ref<Array> to = Array::create();
    std::optional<SortCollation> collation; // made for the first family sorted by a text
    for (ControllerItem* parent : items) {
        Ref<Array> used = rules ? rules : compiledSortRules(parent);
        if (!used)
            continue;
        const std::vector<SortRule> parsed = parsedSortRules(used);
        std::vector<OutlineItem*> children = childrenOf(parent);
        if (children.empty())
            continue;
        std::vector<OutlineItem*> sorted;
        if (!collation)
            collation.emplace();
        if (auto fast = sortedByOneTextRule(children, parsed, *collation))
            sorted = std::move(*fast);
        else
            sorted = sortedWithKeys(children, parsed, size_t(used->count()));
        if (sorted == children)
            continue;
        // Each child's pointer made once for both lists, which are only read (here and by the
        // steps that undo and redo the order): making it again for the new order was a tenth of
        // sorting a large family.
        PointerMap<Value> pointers(children.size());
        for (OutlineItem* child : children) {
            Value pointer(child->pointerDictionary());
            from->addObject(pointer);
            *pointers.tryEmplace(child).first = std::move(pointer);
        }
        for (OutlineItem* child : sorted) {
            const Value* pointer = pointers.find(child);
            to->addObject(pointer ? *pointer : Value(child->pointerDictionary()));
        }
    }
    if (from->isEmpty() || to->isEmpty() || from->count() != to->count())
        return false;
    ControllerItem* edited = editingItem();
    if (!edited) {
        orderMultipleItemsFrom(from, to);
        return true;
    }
    const Ref<Dictionary> pointer = edited->pointerDictionary();
    const std::vector<Range> ranges = textview()->selectedRanges();
    setEditing(false, pointer);
    orderMultipleItemsFrom(from, to);
    setEditing(true, pointer);
    if (FieldEditor* editor = textview(); editor && editor->editingItem()) {
        editor->setSelectedRangesWithoutScroll(ranges);
        postNotification(QStringLiteral("NSTextDidChangeNotification"));
    }
    return true;
}

void ControllerDocument::orderMultipleItemsFrom(const Ref<Array>& from, const Ref<Array>& to)
{
    // The lists are only read, here and by the steps that undo and redo this one: shared.
    registerUndo([this, from, to] { orderMultipleItemsFrom(to, from); });
    orderItemsFrom(from, to);
    if (_outliner_document)
        _outliner_document->recalculateOutlineLayoutOnlyForChangedItems(true, true);
    stableSortBySerialNumber(_selectedItems);
    postNotification(QStringLiteral("ZiV outline change"));
}

void ControllerDocument::orderItemsFrom(const Ref<Array>& from, const Ref<Array>& to)
{
    if (!from || !to || from->count() != to->count())
        return;
    std::vector<ControllerItem*> f;
    std::vector<ControllerItem*> t;
    for (qsizetype i = 0; i < from->count(); ++i) {
        ControllerItem* x = ownItemWithPointer(from->objectAtIndex(i).toDictionary());
        ControllerItem* y = ownItemWithPointer(to->objectAtIndex(i).toDictionary());
        if (!x || !y)
            return;
        f.push_back(x);
        t.push_back(y);
    }
    Outline& register_ = outline();
    // With nothing else waiting for the layout, the moved rows of the chains that keep their
    // labels are all the layout would read again of them: the same rows, with the same labels,
    // checkboxes and widest label of their families, give the same minima in any order.
    const bool nothingAwaited = !register_.changesAwaitLayout();
    if (reorderChainsAtOnce(register_, f, t)) {
        register_.reconstructSerializedItemsIDs();
        std::vector<std::pair<const OutlineItem*, bool>> keptChains;
        const std::vector<ControllerItem*> laidOut = itemsLaidOutAfterReordering(t, keptChains);
        // Noted first: rows the labelling below records as changed (a family whose widest label
        // changed, all its rows) make the layout read every changed row.
        if (nothingAwaited && !keptChains.empty())
            register_.noteChainsReorderedKeepingLayout(std::move(keptChains));
        updateLayoutForChangedItems(laidOut);
        return;
    }
    // Where each item of F now stands, so that the exchange below costs no search.
    std::unordered_map<ControllerItem*, size_t> position;
    for (size_t i = 0; i < f.size(); ++i)
        position[f[i]] = i;
    for (size_t i = 0; i < f.size(); ++i) {
        ControllerItem* x = f[i];
        ControllerItem* y = t[i];
        if (x == y)
            continue;
        OutlineItem* parent = x->parentStored() ? x->parentStored() : x->attributeParentStored();
        auto* parentClone = dynamic_cast<CloneItem*>(parent);
        if (parentClone && parentClone->isClone() && x->isClone()) {
            // The same order in every copy of the cloned branch.
            for (CloneItem* member : x->cloneItems())
                if (CloneItem* partner = member->siblingInClonesOf(y))
                    register_.swapSibling(member, partner, false);
        } else {
            register_.swapSibling(x, y, false);
        }
        const size_t j = position[y];
        std::swap(f[i], f[j]);
        position[f[i]] = i;
        position[f[j]] = j;
    }
    register_.reconstructSerializedItemsIDs();
    updateLayoutForChangedItems(f);
}

// --- Commands ---

void ControllerDocument::sortItems(int tag)
{
    QString field;
    if (_cursoredItemDict && itemAtCursor()) {
        field = _cursoredField.isNull() ? FieldItem : _cursoredField;
    } else if (_selectedColumnIdentifiers && _selectedColumnIdentifiers->count() == 1) {
        field = _selectedColumnIdentifiers->allKeys().first();
        if (field.isEmpty() || field == ColumnOutline)
            field = FieldItem;
    } else {
        field = FieldItem;
    }
    Ref<Dictionary> rule = Dictionary::create();
    rule->setObject(field, kField);
    rule->setObject(field == FieldItem ? QStringLiteral("checkbox state")
            : (tag & 2)                ? kNumericalValue
                                       : QStringLiteral("text"),
        kType);
    const bool descending = (tag & kSortInDocumentOrder)
        ? documentAttributes()->objectForKey(kSortDescending).toBool()
        : (tag & 1) != 0;
    rule->setObject(descending ? kDescending : kAscending, kOrder);
    Ref<Array> rules = Array::create();
    rules->addObject(rule);
    const unsigned flags = CurrentEvent::state().modifierFlags;
    const int scope = (flags & ModifierFlag::Option) ? 2 : (flags & ModifierFlag::Shift) ? 0 : 1;
    sortChildrenOfSelectedItems(scope, rules, (tag & 4) != 0);
}

bool ControllerDocument::sortChildrenOfSelectedItems(int scope, const Ref<Array>& rules, bool automatic)
{
    std::vector<ControllerItem*> list;
    std::unordered_set<ControllerItem*> seen;
    auto add = [&](ControllerItem* item) {
        if (hasTwoChildren(item))
            appendOnce(list, seen, item);
    };
    if (scope == 1) {
        for (ControllerItem* item : selectedItemsIncludingItemAtCursor())
            add(asItem(item->parentStored()));
    } else if (scope == 2) {
        const std::vector<ControllerItem*> items = automatic
            ? removeRedundantEntriesFrom(selectedItemsIncludingItemAtCursor())
            : selectedItemsFamilyIncludingItemAtCursor(true);
        for (ControllerItem* item : items)
            add(item);
    } else {
        for (ControllerItem* item : selectedItemsFamilyIncludingItemAtCursor())
            add(item);
    }
    if (list.empty() && (!_selectedFields || _selectedFields->isEmpty())) {
        ControllerItem* top = rootItem();
        if (!automatic) {
            std::vector<OutlineItem*> family;
            if (top)
                top->recursiveCollectFamilyIDsInArray(family, top);
            for (OutlineItem* item : family)
                if (!compiledSortRules(item))
                    add(asItem(item));
        } else if (top) {
            appendOnce(list, seen, top);
            scope = 2;
        }
    }
    if (list.empty())
        return false;
    if (!automatic) {
        std::erase_if(list, [](ControllerItem* item) { return compiledSortRules(item) != nullptr; });
        if (list.empty())
            return false;
        if (!sortChildrenOfItems(list, rules))
            return false;
        setUndoActionName(QStringLiteral("Sort"));
        return true;
    }
    if (!rules || rules->isEmpty())
        return false;
    Ref<Dictionary> first = rules->objectAtIndex(0).toDictionary();
    QString field = first ? first->stringForKey(kField) : QString();
    if (field.isEmpty())
        field = FieldItem;
    Ref<Dictionary> rule = Dictionary::create();
    rule->setObject(field == FieldItem ? kSortChildrenItem : kSortChildren, QStringLiteral("format"));
    rule->setObject(first ? first->objectForKey(kOrder) : Value(kAscending), QStringLiteral("value"));
    rule->setObject(first ? first->objectForKey(kType) : Value(), kType);
    rule->setObject(1, QStringLiteral("priority"));
    rule->setObject(0, QStringLiteral("level from"));
    rule->setObject(scope == 2 ? 999 : 0, QStringLiteral("level to"));
    Ref<Dictionary> request = Dictionary::create();
    request->setObject(rule, QStringLiteral("rule"));
    request->setObject(field, kField);
    Ref<Array> requests = Array::create();
    requests->addObject(request);
    Ref<Array> pointers = Array::create();
    for (ControllerItem* item : list)
        pointers->addObject(item->pointerDictionary());
    return changeStyleSheetRules(requests, pointers, nullptr);
}

bool ControllerDocument::canSortChildren(int tag) const
{
    const bool automatic = (tag & 4) != 0;
    if (_selectedItems.empty() && !itemAtCursor())
        return !_selectedColumnIdentifiers || _selectedColumnIdentifiers->count() < 2;
    const unsigned flags = CurrentEvent::state().modifierFlags & (ModifierFlag::Shift | ModifierFlag::Option);
    if (flags == ModifierFlag::Option) {
        if (automatic)
            return true;
        for (ControllerItem* item : selectedItemsFamilyIncludingItemAtCursor(true))
            if (hasTwoChildren(item))
                return true;
        return false;
    }
    if (flags == ModifierFlag::Shift) {
        if (automatic)
            return true;
        for (ControllerItem* item : selectedItemsIncludingItemAtCursor())
            if (hasTwoChildren(item))
                return true;
        return false;
    }
    for (ControllerItem* item : selectedItemsIncludingItemAtCursor()) {
        if (automatic ? item->parentStored() != nullptr : (item->upper() || item->lower()))
            return true;
    }
    return false;
}

namespace {

struct SortCancelEntry {
    ControllerItem* item;
    QString field;
    QString format;
};

} // namespace

static std::vector<SortCancelEntry> automaticSortEntries(const ControllerDocument& controller,
    const Ref<Array>& selectedFields, const Ref<Dictionary>& cursor, const QString& cursoredField,
    const Ref<Dictionary>& selectedColumns)
{
    Ref<Array> entries = selectedFields ? Value(selectedFields).deepCopy().toArray() : Array::create();
    if (cursor) {
        Ref<Dictionary> entry = cursor->mutableCopy();
        if (!cursoredField.isNull())
            entry->setObject(cursoredField, PointerField);
        entries->addObject(entry);
    }
    if (entries->isEmpty() && (!selectedColumns || selectedColumns->count() < 2) && controller.rootItem()) {
        Ref<Dictionary> entry = controller.rootItem()->pointerDictionary();
        if (selectedColumns && selectedColumns->count() == 1) {
            const QString column = selectedColumns->allKeys().first();
            if (!column.isEmpty() && column != ColumnOutline)
                entry->setObject(column, PointerField);
        }
        entries->addObject(entry);
    }
    std::vector<SortCancelEntry> result;
    for (const Value& value : *entries) {
        Ref<Dictionary> entry = value.toDictionary();
        ControllerItem* item = entry ? controller.itemWithPointer(entry) : nullptr;
        if (!hasTwoChildren(item))
            continue;
        QString field = entry->stringForKey(PointerField);
        if (field.isEmpty())
            field = FieldItem;
        result.push_back({item, field, field == FieldItem ? kSortChildrenItem : kSortChildren});
    }
    return result;
}

bool ControllerDocument::canCancelAutomaticSortChildren() const
{
    const Ref<Dictionary>& columns = columnManager().columnsDictionary();
    for (const SortCancelEntry& entry : automaticSortEntries(
             *this, _selectedFields, _cursoredItemDict, _cursoredField, _selectedColumnIdentifiers)) {
        Ref<Dictionary> set = stylesheetsForItem(entry.item, columns, false);
        if (ruleForFormatInLevel(entry.format, 0, 0, entry.field, set, false, true))
            return true;
    }
    return false;
}

void ControllerDocument::cancelAutomaticSortChildren()
{
    const Ref<Dictionary>& columns = columnManager().columnsDictionary();
    Ref<Array> records = Array::create();
    // One record per item, holding its set with every matching rule removed.
    std::unordered_map<ControllerItem*, Ref<Dictionary>> sets;
    for (const SortCancelEntry& entry : automaticSortEntries(
             *this, _selectedFields, _cursoredItemDict, _cursoredField, _selectedColumnIdentifiers)) {
        auto found = sets.find(entry.item);
        Ref<Dictionary> set
            = found != sets.end() ? found->second : stylesheetsForItem(entry.item, columns, false);
        if (!set || removeRuleForFormatInLevel(entry.format, 0, 0, entry.field, set, false, true) == 0)
            continue;
        if (found == sets.end()) {
            sets.emplace(entry.item, set);
            Ref<Dictionary> pointer = entry.item->pointerDictionary();
            pointer->setObject(set, kStylesheet);
            records->addObject(pointer);
        }
    }
    if (!records->isEmpty())
        setStylesheetsWithPointers(records);
}

void ControllerDocument::persistentSortItems()
{
    Outline& register_ = outline();
    std::vector<ControllerItem*> parents;
    std::unordered_set<ControllerItem*> seen;
    for (const Ref<OutlineItem>& item : register_.addedItems())
        appendOnce(parents, seen, asItem(item->parentStored()));
    for (OutlineItem* item : register_.valueChangedItems())
        appendOnce(parents, seen, asItem(item->parentStored()));
    for (OutlineItem* item : register_.removedItemsParents())
        appendOnce(parents, seen, asItem(item));
    std::erase_if(parents, [](ControllerItem* item) { return !compiledSortRules(item); });
    if (parents.empty())
        return;
    const bool flushDisabledHere = disableFlushWindowIfNeeded();
    if (FieldEditor* editor = textview(); editor && editor->editingItem())
        editor->storeKeepingTypingUndo();
    sortChildrenOfItems(parents, nullptr);
    enableFlushWindowIf(flushDisabledHere);
}

// --- Sortable fields and the configurator sheet ---

QStringList ControllerDocument::fieldsForSort() const
{
    QStringList fields {FieldItem, FieldText, FieldComment, ColumnCharacterCount, ColumnWordCount,
        ColumnCreationDate, ColumnModificationDate, ColumnCheckbox, ColumnTag, ColumnValue};
    QStringList user;
    for (const QString& identifier : columnManager().columnsDictionary()->allKeys())
        if (identifier.size() > 7 && identifier.startsWith(QStringLiteral("column_")))
            user.append(identifier);
    std::sort(user.begin(), user.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return fields + user;
}

QStringList ControllerDocument::sortFieldTitles() const
{
    QStringList titles;
    const QString editorTable = QStringLiteral("StylesheetEditorStrings");
    const QString gui = QStringLiteral("GUIStrings");
    for (const char* key : {"item", "text", "comment"})
        titles.append(localizedString(editorTable, QString::fromLatin1(key)));
    for (const char* key : {"Number Of Characters", "Number Of Words", "Creation Date", "Modification Date",
             "Checkbox", "Style", "Value"})
        titles.append(localizedString(gui, QString::fromLatin1(key)));
    const QStringList fields = fieldsForSort();
    const Ref<Dictionary>& columns = columnManager().columnsDictionary();
    for (qsizetype i = titles.size(); i < fields.size(); ++i) {
        Ref<Dictionary> column = columns->dictionaryForKey(fields[i]);
        const Value title = column ? column->objectForKey(QStringLiteral("title")) : Value();
        QString text = sortString(title);
        titles.append(text.isEmpty() ? QStringLiteral("(%1)").arg(fields[i]) : text);
    }
    QStringList unique;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        QString title = titles[i].isEmpty() ? QStringLiteral("(%1)").arg(i) : titles[i];
        if (unique.contains(title))
            title += QString(int(i) + 1, QChar(0x3000));
        unique.append(title);
    }
    return unique;
}

QStringList ControllerDocument::sortTypesForField(const QString& field)
{
    if (field == FieldItem)
        return {QStringLiteral("color label"), QStringLiteral("bookmark state"),
            QStringLiteral("visible state"), QStringLiteral("lock state"), QStringLiteral("checkbox state")};
    return {QStringLiteral("text"), kNumericalValue};
}

QStringList ControllerDocument::sortTypeTitlesForField(const QString& field)
{
    const QStringList keys = field == FieldItem
        ? QStringList {QStringLiteral("Color Label"), QStringLiteral("Bookmark State"),
            QStringLiteral("Visible State"), QStringLiteral("Lock State"), QStringLiteral("Checkbox State")}
        : QStringList {QStringLiteral("Text"), QStringLiteral("Numerical Value")};
    QStringList titles;
    for (const QString& key : keys)
        titles.append(localizedString(QStringLiteral("GUIStrings"), key));
    return titles;
}

void ControllerDocument::sortItemsWithOptions()
{
    StyleExtrasServices* services = _outliner_document ? _outliner_document->styleExtrasServices() : nullptr;
    if (!services)
        return;
    const QStringList fields = fieldsForSort();
    const QStringList titles = sortFieldTitles();
    const qsizetype found = fields.indexOf(_cursoredField.isNull() ? FieldItem : _cursoredField);
    const int selected = found >= 0 && found < titles.size() ? int(found) : 0;
    const QStringList typeTitles = sortTypeTitlesForField(fields[selected]);
    const unsigned flags = CurrentEvent::state().modifierFlags;
    const int scope = (flags & ModifierFlag::Option) ? 2 : (flags & ModifierFlag::Shift) ? 0 : 1;
    const std::optional<SortSheetChoice> choice = services->runSortConfigurator(titles, selected, typeTitles);
    if (!choice || choice->fieldIndex < 0 || choice->fieldIndex >= fields.size())
        return;
    const QString field = fields[choice->fieldIndex];
    const QStringList types = sortTypesForField(field);
    const int option
        = choice->optionIndex >= 0 && choice->optionIndex < types.size() ? choice->optionIndex : 0;
    Ref<Dictionary> rule = Dictionary::create();
    rule->setObject(field, kField);
    rule->setObject(types[option], kType);
    rule->setObject(choice->orderIndex == 0 ? kAscending : kDescending, kOrder);
    Ref<Array> rules = Array::create();
    rules->addObject(rule);
    sortChildrenOfSelectedItems(scope, rules, choice->automatic);
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
}

} // namespace ziv
