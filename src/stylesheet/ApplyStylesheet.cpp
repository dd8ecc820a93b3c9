#include "stylesheet/ApplyStylesheet.h"

#include "stylesheet/FilterEvaluation.h"

#include "model/ModelKeys.h"
#include "model/StyledItem.h"
#include "platform/text/AttributedString.h"
#include "platform/values/KeyText.h"
#include "stylesheet/StylesheetHooks.h"
#include "stylesheet/StylesheetKeys.h"
#include "stylesheet/TextRuleDifferences.h"

#include <QRegularExpression>

#include <memory>
#include <optional>
#include <utility>

namespace ziv {

namespace {

const QString KeyTypingAttributes = QStringLiteral("typing attributes");
const QString KeyFilterRules = QStringLiteral("rules");
const QString KeyPopUpList = QStringLiteral("list");
const QString ValueTypeButton = QStringLiteral("button");
// The numbering system of an item that shows no list label.
constexpr int NeutralNumberingSystem = HandleLabelType;

enum class Path { Rebuild, SingleFormat };

const QStringList& boxFormats()
{
    static const QStringList formats = {FormatBackgroundColor, FormatBackgroundColorDescendants,
        FormatBackgroundColorFamily, FormatBackgroundColorRow, FormatBorder, FormatBorderDescendants,
        FormatBorderFamily, FormatBorderRow};
    return formats;
}

bool isBoxFormat(const QString& format)
{
    return boxFormats().contains(format);
}

bool isLayoutFormat(const QString& format)
{
    return format == FormatCheckbox || format == FormatListStyleType || format == FormatStyleTag
        || format == FormatMarginLeft || format == FormatMarginRight || format == FormatMarginTop
        || format == FormatMarginBottom || format == FormatHandleHeight;
}

Value valueOf(const Ref<Dictionary>& rule)
{
    return rule ? rule->objectForKey(RuleValue) : Value();
}

Ref<Array> conditionsOf(const Ref<Dictionary>& rule)
{
    Ref<Dictionary> value = valueOf(rule).toDictionary();
    Ref<Array> conditions = value ? value->arrayForKey(KeyFilterRules) : Ref<Array>();
    return conditions && !conditions->isEmpty() ? conditions : Ref<Array>();
}

// Clears a key without telling the register of a visible change; an absent key is left alone so
// that applying to an unchanged item does not report it as modified.
void clearQuietly(StyledItem* item, const QString& key, const QString& field)
{
    if (!item->objectForKeyDirectly(key, field).isNil())
        item->setObjectNoValueChange(Value(), key, field);
}

// With a program made of the conditions, through it.
bool conditionsSatisfied(const Ref<Array>& conditions, StyledItem* item, const FilterRuleProgram* program = nullptr)
{
    if (const auto& replacement = StylesheetHooks::filterConditionsSatisfied())
        return replacement(conditions, item);
    return program ? program->isSatisfiedBy(item) : isItemSatisfiedFilterRule(conditions, item, false, nullptr);
}

// A "filter" rule: true when the filtered flag was changed. `program`, when given, is made of the
// rule's conditions.
bool applyFilter(StyledItem* item, const Ref<Dictionary>& rule, const FilterRuleProgram* program = nullptr)
{
    if (!rule)
        return false;
    const int mode = rule->integerForKey(RuleMode);
    const Ref<Array> conditions = conditionsOf(rule);
    if (mode == -1 || !conditions)
        return false;
    const bool s = conditionsSatisfied(conditions, item, program);
    const bool target = mode == 1 ? !s : s;
    if (item->isFiltered() == target)
        return false;
    item->setFiltered(target);
    return true;
}

void applyNoChildren(StyledItem* item, const Ref<Dictionary>& rule)
{
    const int mode = rule ? rule->integerForKey(RuleMode) : -1;
    const Ref<Array> conditions = conditionsOf(rule);
    if (mode == -1 || !conditions) {
        item->setNoChildren(true);
        return;
    }
    const bool s = conditionsSatisfied(conditions, item);
    item->setNoChildren(mode == 1 ? s : !s);
}

// One format that is neither a text format nor "field-type"; true when the filtered flag changed.
// `filterProgram`, when given, is made of a filter rule's conditions.
bool applyFormat(StyledItem* item, const QString& field, const QString& format, const Ref<Dictionary>& rule,
    Path path, const FilterRuleProgram* filterProgram = nullptr)
{
    const Value value = valueOf(rule);
    if (isBoxFormat(format)) {
        // Replaced where it stands, the box keeps its place among the field's entries: taken off
        // and put back last, it parted the field as it was from the field as it is, and the undo
        // record of a change of many boxes looked every entry after it up by name. Entries are
        // read by name everywhere (an undo never put the old place back either).
        if (!box_entries::quickRoute() || value.isNil())
            clearQuietly(item, format, field);
        item->setObjectDirectly(value, format, field);
    } else if (format == FormatColorLabel) {
        item->setObjectDirectly(value, FormatColorLabel, field);
    } else if (format == FormatCheckbox) {
        if (!item->isAttributeItem())
            item->setHasCheckbox(value.toBool());
        else if (path == Path::SingleFormat)
            item->setHasCheckbox(false);
    } else if (format == FormatBookmark) {
        item->setBookmark(value.toBool());
    } else if (format == FormatPageBreakBefore) {
        item->setBool(value.toBool(), KeyPageBreak, FieldItem);
    } else if (format == FormatListStyleType) {
        if (item->isAttributeItem()) {
            item->setNumberingSystem(NeutralNumberingSystem);
        } else {
            item->setNumberingSystem(value.toInt());
            if (value.toInt() == -1)
                if (Ref<Dictionary> labeling = rule ? rule->dictionaryForKey(RuleListStyle) : nullptr)
                    item->setLabelingStyleWithDict(labeling);
        }
    } else if (format == FormatStyleTag) {
        if (value.isNil())
            item->setObject(Value(), KeyValue, ColumnTag);
        else
            item->setObject(
                Value(AttributedString::create(value.toString(), item->textAttributesForField(ColumnTag))),
                KeyValue, ColumnTag);
    } else if (format == FormatFilter) {
        return applyFilter(item, rule, filterProgram);
    } else if (format == FormatNoChildren) {
        applyNoChildren(item, rule);
    }
    return false;
}

// A format the previous compiled map of the field had and the current one lacks.
void applyDisappearance(StyledItem* item, const QString& field, const QString& format, Path path)
{
    if (isBoxFormat(format) || format == FormatColorLabel) {
        if (path == Path::Rebuild)
            item->setObject(Value(), format, field);
        else
            item->setObjectDirectly(Value(), format, field);
    } else if (format == FormatCheckbox) {
        item->setHasCheckbox(false);
    } else if (format == FormatBookmark) {
        item->setBookmark(false);
    } else if (format == FormatPageBreakBefore) {
        item->setBool(false, KeyPageBreak, FieldItem);
    } else if (format == FormatListStyleType) {
        item->setNumberingSystem(NeutralNumberingSystem);
    }
    // Anything else stays; named styles once written into "_column_tag" stay too.
}

Ref<Dictionary> fontAttributesOf(const Ref<Dictionary>& fieldRules)
{
    Ref<Dictionary> font = fieldRules ? fieldRules->dictionaryForKey(CompiledFont) : nullptr;
    return font ? font->dictionaryForKey(RuleValue) : nullptr;
}

void restyleText(StyledItem* item, const QString& field, const Ref<Dictionary>& difference,
    const Ref<Dictionary>& previousFieldRules)
{
    if (!difference)
        return;
    item->setObjectDirectly(Value(), KeyTypingAttributes, field);
    Ref<AttributedString> text = item->objectForKey(KeyValue, field).as<AttributedString>();
    if (!text || text->length() < 1)
        return;
    Ref<AttributedString> copy = text->mutableCopy();
    changeTextAttributesWithDiffDict(
        *copy, difference, item->textAttributesForField(field), fontAttributesOf(previousFieldRules));
    item->setObject(Value(copy), KeyValue, field);
}

bool isPopUpField(const Ref<Dictionary>& fieldRules)
{
    Ref<Dictionary> rule = fieldRules ? fieldRules->dictionaryForKey(FormatFieldType) : nullptr;
    return rule && valueOf(rule).toString() == ValueTypeButton;
}

// Colours the lines of a pop-up value like the list entries they name; true when the value and
// the list were both non-empty (and the value was stored back).
bool colourPopUpValue(StyledItem* item, const QString& field, const Ref<Dictionary>& fieldTypeRule)
{
    Ref<Dictionary> properties = fieldTypeRule ? fieldTypeRule->dictionaryForKey(RuleProperties) : nullptr;
    Ref<Array> list = properties ? properties->arrayForKey(KeyPopUpList) : nullptr;
    Ref<AttributedString> value = item->objectForKey(KeyValue, field).as<AttributedString>();
    if (!list || list->isEmpty() || !value || value->length() == 0)
        return false;
    Ref<AttributedString> copy = value->mutableCopy();
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|[\n\r\u2028\u2029]"));
    const QStringList lines = copy->string().split(lineBreaks);
    qsizetype position = 0;
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        const qsizetype found = copy->string().indexOf(line, position);
        if (found < 0)
            continue;
        const Range range {found, line.size()};
        position = range.end();
        for (const Value& entryValue : *list) {
            auto entry = entryValue.as<AttributedString>();
            if (!entry || entry->string() != line || entry->length() == 0)
                continue;
            const Value foreground = entry->attributeAtIndex(ForegroundColorAttributeName, 0);
            if (!foreground.isNil())
                copy->addAttribute(ForegroundColorAttributeName, foreground, range);
            const Value background = entry->attributeAtIndex(BackgroundColorAttributeName, 0);
            if (!background.isNil())
                copy->addAttribute(BackgroundColorAttributeName, background, range);
        }
    }
    item->setObject(Value(copy), KeyValue, field);
    return true;
}

bool hasFilterRule(const Dictionary& compiled)
{
    bool found = false;
    compiled.forEach([&](const QString&, const Value& fieldValue) {
        const auto* rules = dynamic_cast<const Dictionary*>(fieldValue.toObjectPointer());
        found = found || (rules && rules->containsKey(FormatFilter));
    });
    return found;
}

// Visits every (field, format) of the previous compiled stylesheet that the current one no
// longer has: what must be taken back from the item's looks.
template<class F> void forEachDisappearingFormat(const Dictionary& previous, const Dictionary& current, F&& visit)
{
    previous.forEach([&](const QString& field, const Value& fieldValue) {
        Ref<Dictionary> previousRules = fieldValue.toDictionary();
        if (!previousRules)
            return;
        Ref<Dictionary> rules = current.dictionaryForKey(field);
        previousRules->forEach([&](const QString& format, const Value&) {
            if (!rules || !rules->containsKey(format))
                visit(field, format);
        });
    });
}

} // namespace

// What applying the change from one compiled stylesheet to another does, whatever the item: the
// fields whose rules differ with the formats to apply, and the formats that disappear.
struct ChangedFormatsCache::Plan {
    struct Field {
        QString field;
        Ref<Dictionary> rules;
        Ref<Dictionary> previousRules;
        Ref<Dictionary> difference;
        std::vector<std::pair<QString, Ref<Dictionary>>> formats;
        bool colourPopUp = false;
        // The filter rule's conditions read once for the many items of a pass (null: none).
        std::shared_ptr<const FilterRuleProgram> filterProgram;
        // The filter rule is left out: the items' flags are those it would set.
        bool filterKept = false;
    };
    std::vector<Field> fields;
    std::vector<std::pair<QString, QString>> disappearing; // field, format
    Ref<Dictionary> current, previous; // held, so that the addresses the plan is found by stay theirs
    bool currentHasFilterRule = false;
};

ChangedFormatsCache::ChangedFormatsCache() = default;
ChangedFormatsCache::~ChangedFormatsCache() = default;

namespace {

bool sameRules(const Ref<Dictionary>& now, const Ref<Dictionary>& before)
{
    return now == before || (now && before && Value(now) == Value(before));
}

// `shared`: the plan serves many items, which a filter rule's program is worth making for.
ChangedFormatsCache::Plan planChange(const Ref<Dictionary>& current, const Ref<Dictionary>& previous, bool shared,
    bool flagsRecorded = false, bool recordAnsweredWithoutTime = false)
{
    ChangedFormatsCache::Plan plan;
    plan.current = current;
    plan.previous = previous;
    plan.currentHasFilterRule = hasFilterRule(*current);
    if (current == previous)
        return plan;
    current->forEach([&](const QString& field, const Value& fieldValue) {
        Ref<Dictionary> rules = fieldValue.toDictionary();
        if (!rules)
            return;
        Ref<Dictionary> previousRules = previous->dictionaryForKey(field);
        if (sameRules(rules, previousRules))
            return;
        ChangedFormatsCache::Plan::Field entry {field, rules, previousRules,
            diffBetweenTwoTextAttributes(rules, previousRules), {}, false, nullptr};
        rules->forEach([&](const QString& format, const Value& ruleValue) {
            if (isTextFormat(format) || format == FormatFieldType)
                return;
            const Ref<Dictionary> rule = ruleValue.toDictionary();
            if (previousRules && sameRules(rule, previousRules->dictionaryForKey(format)))
                return;
            entry.formats.emplace_back(format, rule);
            if (shared && format == FormatFilter)
                if (const Ref<Array> conditions = conditionsOf(rule)) {
                    entry.filterProgram = std::make_shared<const FilterRuleProgram>(conditions, false);
                    // A replaced evaluation may read anything: it is always asked.
                    entry.filterKept = flagsRecorded
                        && (recordAnsweredWithoutTime || !entry.filterProgram->mayReadClock())
                        && !StylesheetHooks::filterConditionsSatisfied();
                }
        });
        entry.colourPopUp = isPopUpField(rules)
            && (!previousRules
                || !sameRules(rules->dictionaryForKey(FormatFieldType), previousRules->dictionaryForKey(FormatFieldType)));
        plan.fields.push_back(std::move(entry));
    });
    forEachDisappearingFormat(*previous, *current,
        [&](const QString& field, const QString& format) { plan.disappearing.emplace_back(field, format); });
    return plan;
}

bool applyPlan(StyledItem* item, const ChangedFormatsCache::Plan& plan)
{
    bool filteredChanged = false;
    for (const ChangedFormatsCache::Plan::Field& field : plan.fields) {
        for (const auto& [format, rule] : field.formats)
            if (!(field.filterKept && format == FormatFilter) && applyFormat(item, field.field, format, rule, Path::Rebuild,
                    format == FormatFilter ? field.filterProgram.get() : nullptr))
                filteredChanged = true;
        restyleText(item, field.field, field.difference, field.previousRules);
        if (field.colourPopUp)
            colourPopUpValue(item, field.field, field.rules->dictionaryForKey(FormatFieldType));
    }
    for (const auto& [field, format] : plan.disappearing)
        applyDisappearance(item, field, format, Path::Rebuild);
    return filteredChanged;
}

// Every format of one field of a compiled stylesheet, the text restyled from the previous rules
// of the field (none: restyled whole). True when the filtered flag changed.
bool applyWholeField(StyledItem* item, const QString& field, const Ref<Dictionary>& rules,
    const Ref<Dictionary>& previousRules)
{
    bool filteredChanged = false;
    const Ref<Dictionary> difference = diffBetweenTwoTextAttributes(rules, previousRules);
    for (const QString& format : boxFormats())
        clearQuietly(item, format, field);
    rules->forEach([&](const QString& format, const Value& ruleValue) {
        if (isTextFormat(format) || format == FormatFieldType)
            return;
        if (applyFormat(item, field, format, ruleValue.toDictionary(), Path::Rebuild))
            filteredChanged = true;
    });
    restyleText(item, field, difference, previousRules);
    if (isPopUpField(rules))
        colourPopUpValue(item, field, rules->dictionaryForKey(FormatFieldType));
    return filteredChanged;
}

} // namespace

bool applyCompiledStylesheetFields(StyledItem* item, const QStringList& fields)
{
    if (!item)
        return false;
    const Ref<Dictionary> current = item->stylesheetArrayCache();
    if (!current || current->isEmpty())
        return false;
    bool filteredChanged = false;
    for (const QString& field : fields)
        if (const Ref<Dictionary> rules = current->dictionaryForKey(field))
            filteredChanged = applyWholeField(item, field, rules, nullptr) || filteredChanged;
    return filteredChanged;
}

bool applyCompiledStylesheet(StyledItem* item)
{
    if (!item)
        return false;
    // Held here: the item operations below may not replace the cache while it is walked, but the
    // compiled stylesheet must outlive the walk whatever they do.
    const Ref<Dictionary> current = item->stylesheetArrayCache();
    if (!current || current->isEmpty())
        return false;
    const Ref<Dictionary> previous = item->prevStylesheetArrayCache();
    bool filteredChanged = false;

    current->forEach([&](const QString& field, const Value& fieldValue) {
        Ref<Dictionary> rules = fieldValue.toDictionary();
        if (!rules)
            return;
        if (applyWholeField(item, field, rules, previous ? previous->dictionaryForKey(field) : nullptr))
            filteredChanged = true;
    });

    if (previous) {
        forEachDisappearingFormat(*previous, *current, [&](const QString& field, const QString& format) {
            applyDisappearance(item, field, format, Path::Rebuild);
        });
    }

    if (!hasFilterRule(*current) && item->isFiltered()) {
        item->setFiltered(false);
        filteredChanged = true;
    }
    return filteredChanged;
}

bool applyChangedFormats(StyledItem* item, ChangedFormatsCache* cache)
{
    if (!item)
        return false;
    const Ref<Dictionary> current = item->stylesheetArrayCache();
    if (!current || current->isEmpty())
        return false;
    const Ref<Dictionary> previous = item->prevStylesheetArrayCache();
    if (!previous) {
        if (cache)
            cache->_styledWhole = true;
        return applyCompiledStylesheet(item);
    }
    bool filteredChanged = false;
    bool filterRule;
    if (current != previous && cache) {
        // The plan also tells once, for the many items that share the change, whether the
        // compiled stylesheet has a filter rule: a walk of it for each item cost a good part of
        // a pass over them.
        const auto key = std::make_pair(current.get(), previous.get());
        auto found = cache->_plans.find(key);
        if (found == cache->_plans.end())
            found = cache->_plans
                        .emplace(key,
                            planChange(current, previous, true, cache->_filteredFlagsRecorded,
                                cache->_recordAnsweredWithoutTime))
                        .first;
        filteredChanged = applyPlan(item, found->second);
        filterRule = found->second.currentHasFilterRule;
    } else {
        if (current != previous)
            filteredChanged = applyPlan(item, planChange(current, previous, false));
        filterRule = hasFilterRule(*current);
    }
    if (!filterRule && item->isFiltered()) {
        item->setFiltered(false);
        filteredChanged = true;
    }
    return filteredChanged;
}

bool ChangedFormatsCache::filtersAnsweredWithoutTime() const
{
    if (_styledWhole || StylesheetHooks::filterConditionsSatisfied())
        return false;
    for (const auto& [key, plan] : _plans)
        for (const Plan::Field& field : plan.fields)
            for (const auto& [format, rule] : field.formats)
                if (format == FormatFilter && !field.filterKept
                    && (!field.filterProgram || field.filterProgram->hasAnsweredByTime()))
                    return false;
    return true;
}

struct FormatRuleLookups::Read {
    Ref<Dictionary> current;
    QString field;
    QString format;
    Ref<Dictionary> rules;
    Ref<Dictionary> rule;
    bool textFormat = false;
};

FormatRuleLookups::FormatRuleLookups()
    : _last(std::make_unique<Read>())
{
}

FormatRuleLookups::~FormatRuleLookups() = default;

FormatApplication applyStylesheetForFormat(
    StyledItem* item, const QString& field, const QString& format, FormatRuleLookups* lookups)
{
    FormatApplication result;
    if (!item)
        return result;
    Ref<Dictionary> current = item->stylesheetArrayCache();
    if (!current || current->isEmpty())
        return result;
    // Read into the lookups' own record when kept, so that an item whose looks are its own costs
    // no more than reading them.
    FormatRuleLookups::Read* kept = lookups && format_lookups::quickRoute() ? lookups->_last.get() : nullptr;
    std::optional<FormatRuleLookups::Read> fresh;
    const FormatRuleLookups::Read* read = nullptr;
    if (kept && kept->current == current && sameKeyText(kept->field, field) && sameKeyText(kept->format, format)) {
        read = kept;
    } else {
        FormatRuleLookups::Read& into = kept ? *kept : fresh.emplace();
        into.rules = current->dictionaryForKey(field);
        into.rule = into.rules ? into.rules->dictionaryForKey(format) : nullptr;
        into.textFormat = isTextFormat(format);
        if (kept) {
            into.current = std::move(current);
            into.field = field;
            into.format = format;
        }
        read = &into;
    }
    // The looks before are the item's own: items that share their looks now mostly came to them
    // from others.
    const Ref<Dictionary> previous = item->prevStylesheetArrayCache();
    const Ref<Dictionary> previousRules = previous ? previous->dictionaryForKey(field) : nullptr;
    const Ref<Dictionary>& rules = read->rules;
    const Ref<Dictionary>& rule = read->rule;

    if (read->textFormat) {
        if (const Ref<Dictionary> difference = diffBetweenTwoTextAttributes(rules, previousRules)) {
            restyleText(item, field, difference, previousRules);
            result.needsLayout = true;
        }
    } else if (format == FormatFieldType) {
        if (isPopUpField(rules))
            result.needsLayout = colourPopUpValue(item, field, rule);
    } else {
        const bool changed = applyFormat(item, field, format, rule, Path::SingleFormat);
        if (format == FormatFilter) {
            result.filteredChanged = changed;
            result.needsLayout = true;
        } else if (isLayoutFormat(format)) {
            result.needsLayout = true;
        }
    }

    if (previousRules && previousRules->containsKey(format) && !rule)
        applyDisappearance(item, field, format, Path::SingleFormat);
    return result;
}

} // namespace ziv
