#include "stylesheet/ItemStylesheets.h"

#include "model/AttributedItem.h"
#include "model/ModelKeys.h"
#include "platform/services/StringTables.h"
#include "platform/text/AttributedString.h"
#include "platform/values/Archiver.h"
#include "stylesheet/ItemStylesheetsSharingRules.h"
#include "stylesheet/StylesheetKeys.h"
#include "toolbox/Utilities.h"
#include "stylesheet/StylesheetInternal.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstdint>

namespace ziv {

namespace {

const QString GuiStrings = QStringLiteral("GUIStrings");

struct BuiltinField {
    QString id, type, nameKey, table;
};

// The built-in fields, their kinds and the names library sets give them.
const std::vector<BuiltinField>& builtinFields()
{
    static const std::vector<BuiltinField> fields {
        {FieldItem, KindItem, QStringLiteral("item"), EditorStrings},
        {FieldText, KindText, QStringLiteral("text"), EditorStrings},
        {FieldComment, KindComment, QStringLiteral("comment"), EditorStrings},
        {FieldLabel, KindLabel, QStringLiteral("label"), EditorStrings},
        {ColumnOutline, KindOutline, QStringLiteral("Outline"), GuiStrings},
        {ColumnCharacterCount, KindText, QStringLiteral("Char."), GuiStrings},
        {ColumnWordCount, KindText, QStringLiteral("Word"), GuiStrings},
        {ColumnLineNumber, KindLineNumber, QStringLiteral("L/N"), GuiStrings},
        {ColumnSerialNumber, KindText, QStringLiteral("Serial"), GuiStrings},
        {ColumnLevel, KindText, QStringLiteral("Level"), GuiStrings},
        {ColumnCreationDate, KindText, QStringLiteral("Creation Date"), GuiStrings},
        {ColumnModificationDate, KindText, QStringLiteral("Modification Date"), GuiStrings},
        {ColumnCheckbox, KindCheckbox, QStringLiteral("Checkbox"), GuiStrings},
        {ColumnTag, KindText, QStringLiteral("Style"), GuiStrings},
        {ColumnValue, KindText, QStringLiteral("Value"), GuiStrings},
    };
    return fields;
}

// The five fields every item may carry rules for, whatever its columns.
const QStringList& fixedFields()
{
    static const QStringList fields {FieldItem, FieldText, FieldComment, FieldLabel, ColumnLineNumber};
    return fields;
}

// Whether a key number names the rules key. Two numbers may stand for one text (a text kept
// before it was registered), so each number's text is compared once and the answer kept by the
// thread: numbers keep their texts for the whole run.
bool isStylesheetKeyCode(std::uint32_t code)
{
    struct Known {
        std::uint32_t code = Dictionary::NoKeyCode;
        bool stylesheet = false;
    };
    thread_local std::array<Known, 64> known;
    Known& slot = known[code & 63];
    if (slot.code != code || code == Dictionary::NoKeyCode) {
        slot.stylesheet = code != Dictionary::NoKeyCode && Dictionary::keyTextOfCode(code) == KeyStylesheet;
        slot.code = code;
    }
    return slot.stylesheet;
}

Value deepCopyByArchiving(const Value& value)
{
    return unarchiveObjectWithData(archivedDataWithRootObject(value));
}

bool hasRules(const Value& rules)
{
    Ref<Array> array = rules.toArray();
    return array && !array->isEmpty();
}

// The fields an item may carry rules for: the fixed five and every column but the checkbox.
QStringList ruleFields(const Ref<Dictionary>& columnsDictionary)
{
    QStringList fields = fixedFields();
    if (columnsDictionary)
        for (const QString& identifier : columnsDictionary->allKeys())
            if (identifier != ColumnCheckbox && !fields.contains(identifier))
                fields.append(identifier);
    return fields;
}

StyledItem* styled(OutlineItem* item)
{
    return item ? item->asStyledItem() : nullptr;
}

Ref<Dictionary> compiledRule(OutlineItem* item, const QString& field, const QString& format)
{
    StyledItem* styledItem = styled(item);
    if (!styledItem || !styledItem->stylesheetArrayCache())
        return {};
    Ref<Dictionary> formats = styledItem->stylesheetArrayCache()->dictionaryForKey(field);
    return formats ? formats->dictionaryForKey(format) : nullptr;
}

Ref<Dictionary> stylesheetSet(
    OutlineItem* item, const Ref<Dictionary>& columnsDictionary, bool allFields, bool copyRules);

} // namespace

Ref<Dictionary> stylesheetsForItem(
    OutlineItem* item, const Ref<Dictionary>& columnsDictionary, bool allFields)
{
    return stylesheetSet(item, columnsDictionary, allFields, true);
}

Ref<Dictionary> stylesheetsForItemSharingRules(
    OutlineItem* item, const Ref<Dictionary>& columnsDictionary, bool allFields)
{
    return stylesheetSet(item, columnsDictionary, allFields, false);
}

bool isRuleField(const QString& field, const Ref<Dictionary>& columnsDictionary)
{
    return fixedFields().contains(field)
        || (field != ColumnCheckbox && columnsDictionary && columnsDictionary->containsKey(field));
}

bool sameRuleObjects(const Array& a, const Array& b)
{
    if (a.count() != b.count())
        return false;
    for (qsizetype i = 0; i < a.count(); ++i)
        if (!a.objectAtIndex(i).isIdenticalTo(b.objectAtIndex(i)))
            return false;
    return true;
}

Ref<Array> ownRulesSharingRules(
    OutlineItem* item, const QString& field, const Ref<Dictionary>& columnsDictionary)
{
    if (!item || !isRuleField(field, columnsDictionary))
        return {};
    const Value rules = item->objectForKeyDirectly(KeyStylesheet, field);
    return hasRules(rules) ? rules.toArray() : Ref<Array>();
}

namespace {

// The set last made for an item whose rules all lie in the fixed fields, with the lists it holds:
// items given one rule each by a command on many hold lists of their own with the same rules, and
// each compile made the same set again for each of them. The set holds copies of the lists, not
// the first item's own, so that it stays as it was whatever becomes of that item's lists.
struct ReadOnlySetMemo {
    // Per ruled field in the order of fixedFields(): its place there, and the list's copy.
    QVarLengthArray<std::pair<qsizetype, Ref<Array>>, 4> lists;
    Ref<Dictionary> set;
};

Ref<Dictionary> stylesheetSet(
    OutlineItem* item, const Ref<Dictionary>& columnsDictionary, bool allFields, bool copyRules)
{
    if (!item)
        return {};
    // The fields that hold rules, found in one walk of the item's few entries: looking each fixed
    // field and each column up cost most of making a set, and compiling makes one for every item
    // with rules of its own. A field that is not a dictionary ends the walk, and every field is
    // looked up as it was.
    QVarLengthArray<QString, 4> ruled;
    QVarLengthArray<std::pair<qsizetype, Ref<Array>>, 4> fixedLists;
    bool onlyFixed = true;
    const auto noteRules = [&](const QString& field, const QString& key, const Value& value) {
        if (key == KeyStylesheet && hasRules(value)) {
            ruled.append(field);
            // A fixed field that is a column too takes the column's entry.
            const qsizetype place = fixedFields().indexOf(field);
            if (place < 0 || (columnsDictionary && columnsDictionary->containsKey(field)))
                onlyFixed = false;
            else
                fixedLists.append({place, value.toArray()});
        }
        return true;
    };
    const bool walked = !allFields && item->forEachFieldEntry(noteRules);
    if (walked && ruled.isEmpty())
        return nullptr;
    // A set only read may be the one made last for the same rules: its entries depend on nothing
    // else when every ruled field is a fixed one.
    const bool memoized = walked && !copyRules && onlyFixed;
    thread_local ReadOnlySetMemo memo;
    if (memoized) {
        std::sort(fixedLists.begin(), fixedLists.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
        bool same = memo.set && memo.lists.size() == fixedLists.size();
        for (qsizetype i = 0; same && i < fixedLists.size(); ++i)
            same = memo.lists[i].first == fixedLists[i].first
                && sameRuleObjects(*memo.lists[i].second, *fixedLists[i].second);
        if (same)
            return memo.set;
        memo.set = nullptr;
        memo.lists.clear();
        for (const auto& [place, rules] : fixedLists)
            memo.lists.append({place, rules->mutableCopy()});
    }
    auto mayHoldRules = [walked, &ruled](const QString& field) {
        if (!walked)
            return true;
        return ruled.contains(field);
    };
    Ref<Dictionary> set = Dictionary::create();
    for (const QString& field : fixedFields()) {
        if (!mayHoldRules(field))
            continue;
        const Value rules = item->objectForKeyDirectly(KeyStylesheet, field);
        if (!allFields && !hasRules(rules))
            continue;
        QString kind;
        for (const BuiltinField& builtin : builtinFields())
            if (builtin.id == field)
                kind = builtin.type;
        Ref<Dictionary> entry = Dictionary::create(
            {{EntryField, field}, {EntryName, localizedString(EditorStrings, kind)}, {EntryType, kind}});
        // A copy the set owns, unless the caller only reads it: compiling asks this of every item
        // with rules of its own, where a copy cost most of the compile.
        if (memoized) {
            const qsizetype place = fixedFields().indexOf(field);
            for (const auto& [listPlace, list] : memo.lists)
                if (listPlace == place)
                    entry->setObject(list, EntryStylesheet);
        } else if (!rules.isNil()) {
            entry->setObject(copyRules ? rules.deepCopy() : rules, EntryStylesheet);
        }
        set->setObject(entry, field);
    }
    if (columnsDictionary)
        columnsDictionary->forEach([&](const QString& identifier, const Value& columnValue) {
            if (identifier == ColumnCheckbox || !mayHoldRules(identifier))
                return;
            const Value rules = item->objectForKeyDirectly(KeyStylesheet, identifier);
            if (!allFields && !hasRules(rules))
                return;
            Ref<Dictionary> column = columnValue.toDictionary();
            Ref<Dictionary> entry = Dictionary::create({{EntryField, identifier}});
            if (column) {
                const Value title = column->objectForKey(QStringLiteral("title"));
                if (!title.isNil()) {
                    QString name = plainTextOfValue(title);
                    name.replace(QLatin1Char('\n'), QLatin1Char(' '))
                        .replace(QLatin1Char('\r'), QLatin1Char(' '));
                    entry->setObject(name, EntryName);
                }
                const Value cell = column->objectForKey(QStringLiteral("cell"));
                if (!cell.isNil())
                    entry->setObject(cell, EntryType);
            }
            if (!rules.isNil())
                entry->setObject(copyRules ? rules.deepCopy() : rules, EntryStylesheet);
            set->setObject(entry, identifier);
        });
    if (set->isEmpty())
        return nullptr;
    if (memoized)
        memo.set = set;
    return set;
}

} // namespace

void setStylesheets(const Ref<Dictionary>& stylesheets, OutlineItem* item)
{
    if (!stylesheets || !item)
        return;
    auto* attributed = dynamic_cast<AttributedItem*>(item);
    stylesheets->forEach([&](const QString&, const Value& entryValue) {
        Ref<Dictionary> entry = entryValue.toDictionary();
        if (!entry || !entry->objectForKey(EntryField).isString())
            return;
        const QString field = entry->stringForKey(EntryField);
        const Value rules = entry->objectForKey(EntryStylesheet);
        Ref<Array> copy = rules.isNil() ? Ref<Array>() : deepCopyByArchiving(rules).toArray();
        if (attributed)
            attributed->setFieldStylesheet(copy, field);
        else
            item->setObjectDirectly(copy, KeyStylesheet, field);
    });
}

void setStylesheetsIgnoringClones(const Ref<Dictionary>& stylesheets, OutlineItem* item)
{
    if (!stylesheets || !item)
        return;
    stylesheets->forEach([&](const QString&, const Value& entryValue) {
        Ref<Dictionary> entry = entryValue.toDictionary();
        if (entry && entry->objectForKey(EntryField).isString())
            item->setObjectDirectly(
                entry->objectForKey(EntryStylesheet), KeyStylesheet, entry->stringForKey(EntryField));
    });
}

bool doesItemHaveStylesheets(OutlineItem* item, const Ref<Dictionary>& columnsDictionary)
{
    if (!item)
        return false;
    // Asked of every item when the caches are rebuilt: the item's few fields are looked at once
    // for rules, rather than looking every rule field up. A field that is not a dictionary is
    // left to the lookups below, which report it.
    bool found = false;
    const auto ruleField = [&](const QString& field) {
        return fixedFields().contains(field)
            || (columnsDictionary && field != ColumnCheckbox && columnsDictionary->containsKey(field));
    };
    // An item kept flat is asked by its keys' numbers: opening asks this of every item, and
    // comparing every entry's key text took most of the question.
    const bool flat = item->forEachFlatFieldEntry([&](std::uint32_t field, std::uint32_t key, const Value& value) {
        // Rules are a list, which few other entries are: the key is looked at only then.
        if (value.isArray() && isStylesheetKeyCode(key) && hasRules(value))
            found = ruleField(Dictionary::keyTextOfCode(field));
        return !found;
    });
    if (flat)
        return found;
    const bool usual = item->forEachFieldEntry([&](const QString& field, const QString& key,
                                                   const Value& value) {
        if (key == KeyStylesheet && hasRules(value))
            found = ruleField(field);
        return !found;
    });
    if (usual)
        return found;
    for (const QString& field : fixedFields())
        if (hasRules(item->objectForKeyDirectly(KeyStylesheet, field)))
            return true;
    found = false;
    if (columnsDictionary)
        columnsDictionary->forEach([&](const QString& identifier, const Value&) {
            found = found
                || (identifier != ColumnCheckbox
                    && hasRules(item->objectForKeyDirectly(KeyStylesheet, identifier)));
        });
    return found;
}

void removeAllStylesheetsFromItem(OutlineItem* item, const Ref<Dictionary>& columnsDictionary)
{
    if (!item)
        return;
    auto* attributed = dynamic_cast<AttributedItem*>(item);
    for (const QString& field : ruleFields(columnsDictionary)) {
        if (attributed)
            attributed->setFieldStylesheet(nullptr, field);
        else
            item->setObjectDirectly(Value(), KeyStylesheet, field);
    }
    if (StyledItem* styledItem = styled(item))
        styledItem->setHasItemStyleSheets(false);
}

Ref<Dictionary> stylesheetsForLibrary(const Ref<Dictionary>& library)
{
    if (!library || library->isEmpty())
        return {};
    Ref<Dictionary> set = Dictionary::create();
    for (const BuiltinField& builtin : builtinFields()) {
        Ref<Dictionary> entry = deepCopyByArchiving(library->objectForKey(builtin.id)).toDictionary();
        if (!entry)
            continue;
        entry->setObject(builtin.type, EntryType);
        entry->setObject(localizedString(builtin.table, builtin.nameKey), EntryName);
        set->setObject(entry, builtin.id);
    }
    return set->isEmpty() ? nullptr : set;
}

Ref<Dictionary> defaultEmptyStylesheets()
{
    Ref<Dictionary> set = Dictionary::create();
    for (const BuiltinField& builtin : builtinFields())
        if (builtin.id != ColumnCheckbox)
            set->setObject(Dictionary::create({{EntryField, builtin.id}}), builtin.id);
    return set;
}

Ref<Array> stylesheetDocumentsForNameInTagSet(const QString& name, const Ref<Array>& tagSet)
{
    if (name.isNull() || !tagSet)
        return {};
    for (const Value& tagValue : *tagSet) {
        Ref<Dictionary> tag = tagValue.toDictionary();
        if (tag && tag->objectForKey(QStringLiteral("name")).isString()
            && tag->stringForKey(QStringLiteral("name")) == name)
            return tag->arrayForKey(EntryStylesheet);
    }
    return {};
}

void stylesheetsForTag(const QString& name, const Ref<Array>& tagSet, Array& output,
    const Ref<Array>& expandedNames, int bias, std::uint64_t uniqueId, int serialNumber)
{
    if (name.isEmpty() || !tagSet || tagSet->isEmpty())
        return;
    const Ref<Array> documents = stylesheetDocumentsForNameInTagSet(name, tagSet);
    if (!documents)
        return;
    // Each chain keeps its own list of names, so a style reached along two chains is expanded on
    // both, and a cycle stops where its chain meets a name again.
    Ref<Array> expanded = expandedNames ? expandedNames->mutableCopy() : Array::create();
    expanded->addObject(name);
    for (const Value& element : *documents) {
        if (element.isString()) {
            if (!containsStringInArray(element.toString(), expanded))
                stylesheetsForTag(element.toString(), tagSet, output, expanded, bias, uniqueId, serialNumber);
            continue;
        }
        Ref<Dictionary> dictionary = element.toDictionary();
        Ref<Dictionary> document
            = dictionary ? dictionary->dictionaryForKey(QStringLiteral("stylesheet document")) : nullptr;
        const Value set = document ? document->objectForKey(EntryStylesheet) : Value();
        if (set.isNil())
            continue;
        output.addObject(Dictionary::create({{CascadeStylesheet, set}, {CascadeBias, bias},
            {CascadeID, Value::unsignedInteger(uniqueId)}, {CascadeSerialNumber, serialNumber}}));
    }
}

bool mayModifyRuleForItemItself(const Dictionary& rule)
{
    if (rule.integerForKey(RuleLevelFrom) != 0 || rule.integerForKey(RuleLevelTo) != 0)
        return false;
    if (rule.objectForKey(RuleValue).isNil())
        return false;
    const QString format = rule.stringForKey(RuleFormat);
    // Only these formats can come out as the inherited value; the others (a border given to each
    // of many items) need no walk up to the ancestor's stylesheet.
    return format == FormatBookmark || format == FormatPageBreakBefore || format == FormatCheckbox
        || format == FormatMarginLeft || format == FormatMarginRight || format == FormatMarginTop
        || format == FormatMarginBottom || format == FormatColorLabel || format == FormatListStyleType;
}

void modifyRuleForItemItself(const Ref<Dictionary>& rule, OutlineItem* item, const QString& field)
{
    if (!rule || !item || field.isNull() || !mayModifyRuleForItemItself(*rule))
        return;
    const Value value = rule->objectForKey(RuleValue);
    const QString format = rule->stringForKey(RuleFormat);
    const bool flag = format == FormatBookmark || format == FormatPageBreakBefore || format == FormatCheckbox;
    const bool margin = format == FormatMarginLeft || format == FormatMarginRight || format == FormatMarginTop
        || format == FormatMarginBottom;
    Value inherited;
    if (StyledItem* styledItem = styled(item))
        if (Ref<Dictionary> ancestor = styledItem->stylesheetArrayCacheInAncestor())
            if (Ref<Dictionary> formats = ancestor->dictionaryForKey(field))
                if (Ref<Dictionary> inheritedRule = formats->dictionaryForKey(format))
                    inherited = inheritedRule->objectForKey(RuleValue);
    bool remove = false;
    if (flag)
        remove = inherited.isNil() ? !value.toBool() : value.toBool() == inherited.toBool();
    else if (format == FormatColorLabel)
        remove = inherited.isNil() ? value.toInt() == 0 : value.toInt() == inherited.toInt();
    else if (format == FormatListStyleType)
        remove = inherited.isNil() ? value.toInt() == 0
                                   : value.toInt() == inherited.toInt() && value.toInt() != -1;
    else if (margin)
        remove = inherited.isNil() ? value.toDouble() == 0.0 : value.toDouble() == inherited.toDouble();
    if (remove)
        rule->removeObjectForKey(RuleValue);
}

namespace {

QString plainFieldTypeForItem(OutlineItem* item, const QString& field)
{
    const Ref<Dictionary> rule = compiledRule(item, field, FormatFieldType);
    const Value value = rule ? rule->objectForKey(RuleValue) : Value();
    return value.isString() ? value.toString() : QStringLiteral("text");
}

// The types last read, by compiled stylesheet and field. A compiled stylesheet is never changed
// in place once made, and most items share one, so a type read once stands for every item that
// shares it; the stylesheets are held, so that their addresses are not reused.
class FieldTypeMemo {
public:
    const QString& typeOf(OutlineItem* item, const Ref<Dictionary>& cache, const QString& field)
    {
        if (_last < _kept.size() && sameEntry(_kept[_last], cache, field))
            return _kept[_last].type;
        for (size_t i = 0; i < _kept.size(); ++i)
            if (sameEntry(_kept[i], cache, field)) {
                _last = i;
                return _kept[i].type;
            }
        Entry entry {cache, field, plainFieldTypeForItem(item, field)};
        if (_kept.size() < capacity) {
            _kept.push_back(std::move(entry));
            _last = _kept.size() - 1;
        } else {
            _last = _next;
            _kept[_next] = std::move(entry);
            _next = (_next + 1) % capacity;
        }
        return _kept[_last].type;
    }

private:
    struct Entry {
        Ref<Dictionary> cache;
        QString field;
        QString type;
    };
    static constexpr size_t capacity = 32;
    static bool sameEntry(const Entry& entry, const Ref<Dictionary>& cache, const QString& field)
    {
        return entry.cache.get() == cache.get() && entry.field == field;
    }
    std::vector<Entry> _kept;
    size_t _last = 0;
    size_t _next = 0;
};

} // namespace

QString fieldTypeForItem(OutlineItem* item, const QString& field)
{
    if (!field_types::quickRoute())
        return plainFieldTypeForItem(item, field);
    StyledItem* styledItem = styled(item);
    if (!styledItem || !styledItem->stylesheetArrayCache())
        return QStringLiteral("text");
    thread_local FieldTypeMemo memo;
    return memo.typeOf(item, styledItem->stylesheetArrayCache(), field);
}

void turnOnCheckboxOfItem(OutlineItem* item)
{
    StyledItem* styledItem = styled(item);
    if (!styledItem || !styledItem->stylesheetArrayCache())
        return;
    styledItem->stylesheetArrayCache()->forEach([&](const QString& field, const Value& formatsValue) {
        Ref<Dictionary> formats = formatsValue.toDictionary();
        if (!formats)
            return;
        formats->forEach([&](const QString& format, const Value& ruleValue) {
            Ref<Dictionary> rule = ruleValue.toDictionary();
            if (!rule)
                return;
            if (format == FormatCheckbox) {
                if (styledItem->hasCheckbox() && rule->boolForKey(RuleDefaultState))
                    styledItem->setBool(true, KeyCheck, FieldItem);
            } else if (format == FormatFieldType) {
                if (rule->objectForKey(RuleValue).isString()
                    && rule->stringForKey(RuleValue) == QLatin1String("bool")
                    && rule->boolForKey(RuleDefaultState))
                    styledItem->setObject(AttributedString::create(QStringLiteral("true"),
                                              styledItem->textAttributesForField(field)),
                        KeyValue, field);
            }
        });
    });
}

QString descriptionForTextAttributes(const Ref<Dictionary>& attributes)
{
    static const std::pair<QString, QString> names[] = {{FontAttributeName, QStringLiteral("Font")},
        {ForegroundColorAttributeName, QStringLiteral("Foreground Color")},
        {BackgroundColorAttributeName, QStringLiteral("Background Color")},
        {UnderlineStyleAttributeName, QStringLiteral("Underline")},
        {StrokeWidthAttributeName, QStringLiteral("Outline")},
        {ShadowAttributeName, QStringLiteral("Shadow")},
        {StrikethroughStyleAttributeName, QStringLiteral("Strikethrough")},
        {ParagraphStyleAttributeName, QStringLiteral("Paragraph Style")},
        {BaselineOffsetAttributeName, QStringLiteral("Baseline Offset")},
        {KernAttributeName, QStringLiteral("Kern")}, {LigatureAttributeName, QStringLiteral("Ligature")},
        {SuperscriptAttributeName, QStringLiteral("Superscript")},
        {ObliquenessAttributeName, QStringLiteral("Obliqueness")},
        {ExpansionAttributeName, QStringLiteral("Expansion")}};
    const qsizetype count = attributes ? attributes->count() : 0;
    QString text = localizedString(EditorStrings, QStringLiteral("%d items"));
    text.replace(QLatin1String("%d"), QString::number(count));
    if (count == 0)
        return text;
    QStringList parts;
    for (const QString& key : attributes->allKeys()) {
        QString name = key;
        for (const auto& [attribute, nameKey] : names)
            if (attribute == key)
                name = localizedString(EditorStrings, nameKey);
        parts.append(name);
    }
    return text + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace ziv
