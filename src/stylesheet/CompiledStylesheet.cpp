/*
 * Turns the cascade of stylesheets that reaches an item into one frozen dictionary of field, then
 * format, then rule. Each cascade entry is first reduced to copies of the rules that match the
 * item's level, and these are merged from the farthest entry to the nearest. Font and paragraph
 * rules are then composed into text attributes, through a per-thread memo, and sorting rules are
 * gathered into one ordered list under the item field. The order matters: the label starts from
 * the finished text attributes, and freezing comes last because the earlier steps write into the
 * same dictionaries.
 */
#include "stylesheet/CompiledStylesheet.h"

#include "model/Columns.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "stylesheet/FontAttributes.h"
#include "stylesheet/StyleSheetManager.h"
#include "stylesheet/StylesheetHooks.h"
#include "stylesheet/StylesheetInternal.h"

#include <algorithm>
#include <vector>

namespace ziv {

namespace {

// Stands for the column of a field when no columns are given. All fields then tie on the column,
// and since the number is far above the ranks 1 to 3, the item, text and comment fields still sort
// before the others.
constexpr int NoShownColumn = 1000000;

// The application's default text attributes, as a new mutable dictionary.
Ref<Dictionary> startingAttributes(const Ref<Dictionary>& defaultFontDict)
{
    // A copy, because composing writes into the result and the default dictionary is shared by all
    // items.
    if (defaultFontDict)
        return defaultFontDict->mutableCopy();
    return Dictionary::create({{FontAttributeName, Value(Font::userFontOfSize(Font::systemFontSize()))}});
}

// Null when the attributes hold no paragraph style; both callers then start from the default
// style.
Ref<ParagraphStyle> paragraphStyleOf(const Dictionary& attributes)
{
    return attributes.objectForKey(ParagraphStyleAttributeName).as<ParagraphStyle>();
}

// The paragraph rules of a text-bearing field, in their fixed order, on one new style.
void applyParagraphRules(const Dictionary& fieldRules, Dictionary& attributes)
{
    const Value align = ruleValue(fieldRules, FormatTextAlign);
    const Value tabs = ruleValue(fieldRules, FormatTabStops);
    const Value indent = ruleValue(fieldRules, FormatTextIndent);
    const Value lineHeight = ruleValue(fieldRules, FormatLineHeight);
    // Without a paragraph rule the attributes keep the style they came with, or go on having none.
    if (align.isNil() && tabs.isNil() && indent.isNil() && lineHeight.isNil())
        return;
    // The rules change a copy, since the style found here may also belong to the default
    // attributes. What no rule names keeps its value from that style.
    Ref<ParagraphStyle> base = paragraphStyleOf(attributes);
    Ref<ParagraphStyle> style = (base ? base : ParagraphStyle::defaultParagraphStyle())->mutableCopy();
    // An alignment code from a damaged file is ignored rather than cast into the enumeration.
    if (!align.isNil() && isAlignmentCode(align.toInt()))
        style->setAlignment(TextAlignment(align.toInt()));
    if (!tabs.isNil())
        style->setTabStops(tabs.toArray());
    if (!indent.isNil())
        style->setFirstLineHeadIndent(indent.toFloat());
    if (!lineHeight.isNil())
        style->setLineHeightMultiple(lineHeight.toFloat());
    // Frozen before it is stored, because memoised attributes hand this one style to many items.
    style->setMutable(false);
    attributes.setObject(Value(style), ParagraphStyleAttributeName);
}

// Of the paragraph rules a label obeys the alignment alone. An alignment rule also drops the
// indents inherited from the text: with a first line indent of 20 in the text, an aligned label
// gets 0, while a label without the rule keeps 20. An unknown alignment code still clears the
// indents but leaves the alignment as inherited.
void applyLabelAlignment(const Dictionary& fieldRules, Dictionary& attributes)
{
    const Value align = ruleValue(fieldRules, FormatTextAlign);
    if (align.isNil())
        return;
    Ref<ParagraphStyle> base = paragraphStyleOf(attributes);
    Ref<ParagraphStyle> style;
    if (base) {
        style = base->mutableCopy();
        style->setFirstLineHeadIndent(0);
        style->setHeadIndent(0);
        style->setTailIndent(0);
    } else {
        style = ParagraphStyle::defaultParagraphStyle()->mutableCopy();
    }
    if (isAlignmentCode(align.toInt()))
        style->setAlignment(TextAlignment(align.toInt()));
    style->setMutable(false);
    attributes.setObject(Value(style), ParagraphStyleAttributeName);
}

// Composing fonts dominates compiling, and the items of an outline share a few combinations of
// text rules; so the composed attributes are kept per thread, keyed by what they are made of.
// They are frozen and shared by identity, like the compiled stylesheets that hold them.
// Descriptions only sort the entries: they leave out properties (a paragraph style's spacing,
// colours beyond six digits), so every hit is confirmed by comparing the rule values themselves,
// or one item would be handed another's font.
class ComposedAttributesMemo {
public:
    // Number of entries at which the next new key empties the whole memo. Attributes handed out
    // before stay alive through their references.
    static constexpr qsizetype Limit = 512;

    // Returns the frozen attributes for these rules on this base, composing them only when no
    // entry was made of equal values. The caller must not change the result, as other items may
    // hold it.
    Ref<Dictionary> attributes(const Dictionary& formats, const Ref<Dictionary>& base, bool isLabel)
    {
        // The letter keeps labels and texts apart: the same rules on the same base compose
        // differently for the two. A null base counts as address 0.
        QString key = QString::number(quintptr(base.get()), 16) + (isLabel ? u'L' : u'T');
        // Two slots for each of the 12 key formats, so 24 in all, with nil for absent ones. The
        // fixed positions let two lists be compared slot by slot.
        std::vector<Value> madeOf;
        madeOf.reserve(size_t(2 * keyFormats().size()));
        for (const QString& format : keyFormats()) {
            Ref<Dictionary> rule = formats.dictionaryForKey(format);
            madeOf.push_back(rule ? rule->objectForKey(RuleValue) : Value());
            madeOf.push_back(rule ? rule->objectForKey(RuleDescriptor) : Value());
            if (!rule)
                continue;
            // The value is now the last slot but one and the descriptor the last.
            key += u'\x1f' + format + u'=' + madeOf[madeOf.size() - 2].description();
            if (!madeOf.back().isNil())
                key += u'~' + madeOf.back().description();
        }
        auto it = _entries.find(key);
        if (it != _entries.end() && it->madeOf == madeOf)
            return it->attributes;
        // Only a new key makes the memo grow. When the key exists but its values differ, the
        // insertion below replaces that entry, so nothing needs clearing.
        if (it == _entries.end() && _entries.size() >= Limit)
            _entries.clear();
        Ref<Dictionary> made = compose(formats, base, isLabel);
        // Copies: a rule value changed in place later must not change what the entry was made of.
        for (Value& value : madeOf)
            value = value.deepCopy();
        _entries.insert(key, Entry {base, std::move(madeOf), made});
        return made;
    }

private:
    struct Entry {
        Ref<Dictionary> base; // kept so that its address is not reused while the key names it
        std::vector<Value> madeOf; // value and descriptor of each key format, nil when absent
        Ref<Dictionary> attributes;
    };
    // Every format that composing reads must be listed here, or two items that differ only in the
    // missing one would share attributes.
    static const QStringList& keyFormats()
    {
        static const QStringList formats = {FormatTextStyle, FormatFontFamily, FormatFontFamilyName,
            FormatFontStyle, FormatFontWeight, FormatFontSize, FormatTextColor, FormatTextBackgroundColor,
            FormatTextAlign, FormatTabStops, FormatTextIndent, FormatLineHeight};
        return formats;
    }
    static Ref<Dictionary> compose(const Dictionary& formats, const Ref<Dictionary>& base, bool isLabel)
    {
        // A label needs a base that is not null, which the caller provides; a text may come with
        // none and then starts from the user font.
        Ref<Dictionary> attributes = isLabel ? base->mutableCopy() : startingAttributes(base);
        // The font composer works on its own copy of the map, so the compiled formats stay as they
        // were for the paragraph step and the caller.
        Ref<Dictionary> rules = Dictionary::dictionaryWithDictionary(formats);
        composeFontAttributesWithRules(rules, attributes);
        if (isLabel)
            applyLabelAlignment(formats, *attributes);
        else
            applyParagraphRules(formats, *attributes);
        attributes->setMutable(false);
        return attributes;
    }
    QHash<QString, Entry> _entries;
};

ComposedAttributesMemo& composedAttributesMemo()
{
    // One memo for each thread, so lookups and insertions need no lock.
    thread_local ComposedAttributesMemo memo;
    return memo;
}

// Wraps the attributes in the shape of a rule, so that they are read through the same value key as
// the stored formats.
Ref<Dictionary> fontEntry(const Ref<Dictionary>& attributes)
{
    return Dictionary::create({{RuleValue, Value(attributes)}});
}

// Farther sides or attributes overlaid by nearer ones, key by key, in a copy of the nearer rule.
Ref<Dictionary> overlaidRule(const Dictionary& farther, const Ref<Dictionary>& nearer)
{
    // Both rules must hold a dictionary as their value; the caller checks this first. With farther
    // sides top 1 and left 1 and a nearer top 3, the result is top 3 and left 1, while everything
    // else in the rule, such as its bias, comes from the nearer one.
    Ref<Dictionary> fartherValue = farther.dictionaryForKey(RuleValue);
    Ref<Dictionary> nearerValue = nearer->dictionaryForKey(RuleValue);
    auto merged = fartherValue->mutableCopy();
    merged->addEntriesFromDictionary(*nearerValue);
    auto rule = nearer->mutableCopy();
    rule->setObject(Value(merged), RuleValue);
    return rule;
}

// Writes the nearer formats into the farther map in place. A nearer rule replaces the farther one
// whole, except for borders and text styles, whose values are combined key by key.
void mergeFormatMaps(Dictionary& farther, const Dictionary& nearer)
{
    for (const auto& format : nearer) {
        Ref<Dictionary> nearerRule = format.value.toDictionary();
        Ref<Dictionary> fartherRule = farther.dictionaryForKey(format.key);
        if (nearerRule && fartherRule) {
            if (isBorderFormat(format.key)) {
                Ref<Dictionary> fartherSides = fartherRule->dictionaryForKey(RuleValue);
                Ref<Dictionary> nearerSides = nearerRule->dictionaryForKey(RuleValue);
                // A nearer border rule with no sides is not combined but replaces the farther one,
                // and so removes the inherited borders.
                if (fartherSides && nearerSides && !nearerSides->isEmpty()) {
                    farther.setObject(Value(overlaidRule(*fartherRule, nearerRule)), format.key);
                    continue;
                }
            } else if (format.key == FormatTextStyle) {
                // Unlike for borders, an empty nearer dictionary is combined too, and so leaves
                // the farther attributes in force.
                if (fartherRule->dictionaryForKey(RuleValue) && nearerRule->dictionaryForKey(RuleValue)) {
                    farther.setObject(Value(overlaidRule(*fartherRule, nearerRule)), format.key);
                    continue;
                }
            }
        }
        farther.setObject(format.value, format.key);
    }
}

} // namespace

// Returns the matching rules of one cascade entry as field, then format, then rule copy, or null
// when nothing matches. The maps are new, so the caller may merge into them.
Ref<Dictionary> matchedRulesOfCascadeEntry(const Ref<Dictionary>& entry, int level, bool isAttributeItem)
{
    if (!entry)
        return {};
    Ref<Dictionary> stylesheets = entry->dictionaryForKey(CascadeStylesheet);
    if (!stylesheets)
        return {};
    const int bias = entry->integerForKey(CascadeBias);
    const Value& holderID = entry->objectForKey(CascadeID);
    const Value& holderSerial = entry->objectForKey(CascadeSerialNumber);
    Ref<Dictionary> result;
    for (const auto& field : *stylesheets) {
        Ref<Dictionary> fieldEntry = field.value.toDictionary();
        if (!fieldEntry)
            continue;
        Ref<Array> rules = fieldEntry->arrayForKey(EntryStylesheet);
        const Value& fieldID = fieldEntry->objectForKey(EntryField);
        // Fields are keyed by the identifier inside the entry, not by the key it is stored under,
        // so an entry without a usable one is skipped.
        if (!rules || !fieldID.isString() || fieldID.toString().isEmpty())
            continue;
        Ref<Dictionary> formats;
        for (const Value& element : *rules) {
            const Dictionary* rule = dynamic_cast<const Dictionary*>(element.toObjectPointer());
            if (!rule || !element.isDictionary())
                continue;
            const Value& formatValue = rule->objectForKey(RuleFormat);
            if (!formatValue.isString())
                continue;
            const bool forAttribute = rule->objectForKey(RuleForAttribute).toBool();
            if (forAttribute && !isAttributeItem)
                continue;
            // Rule levels count from the holder, and the bias shifts them to the item's scale;
            // both ends are included. A rule for levels 1 to 2 with bias 3 matches levels 4 and 5,
            // but not 3 or 6.
            const int from = rule->objectForKey(RuleLevelFrom).toInt() + bias;
            const int to = rule->objectForKey(RuleLevelTo).toInt() + bias;
            if (level < from || level > to)
                continue;
            const QString& format = formatValue.toString();
            // Given a plain rule A, an attribute rule B and a plain rule C for one format, in this
            // order, an ordinary item takes A. An attribute item takes A, replaces it by B and
            // then refuses C; without B it would end with C.
            if (formats) {
                Ref<Dictionary> taken = formats->dictionaryForKey(format);
                if (taken) {
                    // An ordinary item keeps the first match; an attribute item keeps the first
                    // attribute rule, else the last match.
                    if (!isAttributeItem || taken->objectForKey(RuleForAttribute).toBool())
                        continue;
                }
            }
            // The stored rule stays untouched: the bias and holder marks go into the copy, which
            // is also what gets frozen later.
            auto copy = Dictionary::dictionaryWithDictionary(*rule);
            copy->setObject(Value(bias), RuleBias);
            if (format == FormatListStyleType && !holderID.isNil()) {
                copy->setObject(holderID, RuleID);
                if (!holderSerial.isNil())
                    copy->setObject(holderSerial, RuleSerialNumber);
            }
            // Made only at the first match, so a field without matching rules leaves no empty map
            // behind.
            if (!formats)
                formats = Dictionary::create();
            formats->setObject(Value(copy), format);
        }
        if (formats) {
            if (!result)
                result = Dictionary::create();
            result->setObject(Value(formats), fieldID.toString());
        }
    }
    return result;
}

// Orders sort entries by priority, lower numbers first, then by column, then by a fixed rank. A
// null entry comes after one that is not null, and two nulls are equal.
int comparePriorityOfRuleForSortChildren(
    const Ref<Dictionary>& a, const Ref<Dictionary>& b, const Columns* columns)
{
    if (!a || !b)
        return a ? -1 : (b ? 1 : 0);
    const int priorityA = a->integerForKey(SortPriority);
    const int priorityB = b->integerForKey(SortPriority);
    if (priorityA != priorityB)
        return priorityA < priorityB ? -1 : 1;
    const QString& fieldA = a->stringForKey(SortField);
    const QString& fieldB = b->stringForKey(SortField);
    const int columnA = columns ? columns->indexOfColumnForField(fieldA) : NoShownColumn;
    const int columnB = columns ? columns->indexOfColumnForField(fieldB) : NoShownColumn;
    if (columnA != columnB)
        return columnA < columnB ? -1 : 1;
    // Reached only when both fields have the same column. With no columns given, text against
    // comment ties at 1000000 and is then decided by 2 against 3, so text comes first.
    auto rank = [](const QString& field, int column) {
        if (field == FieldItem)
            return 1;
        if (field == FieldText)
            return 2;
        if (field == FieldComment)
            return 3;
        return column;
    };
    const int rankA = rank(fieldA, columnA);
    const int rankB = rank(fieldB, columnB);
    if (rankA != rankB)
        return rankA < rankB ? -1 : 1;
    return 0;
}

// The result is never null: without a cascade or a matching rule it is an empty frozen dictionary.
// Index 0 of the cascade is the nearest entry.
Ref<Dictionary> compiledStylesheetForItem(
    const Ref<Array>& cascade, int level, bool isAttributeItem, const Columns* columns)
{
    auto result = Dictionary::create();
    if (!cascade || cascade->isEmpty()) {
        result->setMutable(false);
        return result;
    }

    // Steps 1 and 2: farthest entry first, so that nearer entries override format by format.
    for (qsizetype i = cascade->count() - 1; i >= 0; --i) {
        Ref<Dictionary> matched
            = matchedRulesOfCascadeEntry(cascade->objectAtIndex(i).toDictionary(), level, isAttributeItem);
        if (!matched)
            continue;
        for (const auto& field : *matched) {
            Ref<Dictionary> existing = result->dictionaryForKey(field.key);
            // The first map found for a field is taken over without a copy, and nearer entries are
            // then merged into it. This is possible because matching built it for this call alone.
            if (!existing)
                result->setObject(field.value, field.key);
            else
                mergeFormatMaps(*existing, *field.value.toDictionary());
        }
    }
    if (result->isEmpty()) {
        result->setMutable(false);
        return result;
    }

    // Step 3: the text attributes of every text-bearing field.
    const Ref<Dictionary> defaultFontDict = applicationDefaultFontDict();
    for (const auto& field : *result) {
        // The item field gets no text attributes, and the label has to wait until those of the
        // text exist. Other fields get them even when they hold no font rule.
        if (field.key == FieldItem || field.key == FieldLabel)
            continue;
        Ref<Dictionary> formats = field.value.toDictionary();
        Ref<Dictionary> attributes = composedAttributesMemo().attributes(*formats, defaultFontDict, false);
        formats->setObject(Value(fontEntry(attributes)), CompiledFont);
    }

    // Step 4: the label starts from the text's attributes.
    if (Ref<Dictionary> label = result->dictionaryForKey(FieldLabel)) {
        Ref<Dictionary> text = result->dictionaryForKey(FieldText);
        Ref<Dictionary> textFont = text ? text->dictionaryForKey(CompiledFont) : Ref<Dictionary>();
        Ref<Dictionary> textAttributes = textFont ? textFont->dictionaryForKey(RuleValue) : Ref<Dictionary>();
        // When no text rule matched, there are no text attributes to inherit and the label starts
        // from the defaults.
        Ref<Dictionary> base = textAttributes ? textAttributes : startingAttributes(defaultFontDict);
        Ref<Dictionary> attributes = composedAttributesMemo().attributes(*label, base, true);
        label->setObject(Value(fontEntry(attributes)), CompiledFont);
    }

    // Step 5: the sort rules for the children.
    std::vector<Ref<Dictionary>> sortEntries;
    for (const auto& field : *result) {
        Ref<Dictionary> formats = field.value.toDictionary();
        Ref<Dictionary> rule = formats->dictionaryForKey(FormatSortChildren);
        // The item variant counts only when the field has no plain sorting rule, so a field gives
        // at most one entry.
        if (!rule)
            rule = formats->dictionaryForKey(FormatSortChildrenItem);
        if (!rule)
            continue;
        auto entry = Dictionary::create({{SortField, Value(field.key)}});
        for (const auto& [from, to] : {std::pair {RuleValue, SortOrder}, std::pair {RuleType, SortType},
                 std::pair {RulePriority, SortPriority}}) {
            const Value& value = rule->objectForKey(from);
            if (!value.isNil())
                entry->setObject(value, to);
        }
        sortEntries.push_back(entry);
    }
    if (!sortEntries.empty()) {
        // Stable, so entries that compare equal keep the order in which the fields were visited.
        std::stable_sort(sortEntries.begin(), sortEntries.end(),
            [columns](const Ref<Dictionary>& a, const Ref<Dictionary>& b) {
                return comparePriorityOfRuleForSortChildren(a, b, columns) < 0;
            });
        auto sorted = Array::create();
        for (const auto& entry : sortEntries)
            sorted->addObject(Value(entry));
        Ref<Dictionary> item = result->dictionaryForKey(FieldItem);
        // The item field may have had no matching rule of its own. It is added only after the
        // loops over the result, since adding a field during one would change the map being
        // walked.
        if (!item) {
            item = Dictionary::create();
            result->setObject(Value(item), FieldItem);
        }
        item->setObject(
            Value(Dictionary::create({{RuleValue, Value(sorted)}})), CompiledRulesForSortChildren);
    }

    freezeCompiledStylesheet(result);
    return result;
}

// Freezes the nested dictionaries level by level, since freezing the outer one does not reach
// those inside it. A null stylesheet is accepted.
void freezeCompiledStylesheet(const Ref<Dictionary>& compiled)
{
    // Only what compiling made is frozen: rule values and default attributes are shared with the
    // stored rules and the application, whose mutability is their holders' business.
    if (!compiled)
        return;
    compiled->setMutable(false);
    for (const auto& field : *compiled) {
        Ref<Dictionary> formats = field.value.toDictionary();
        if (!formats)
            continue;
        formats->setMutable(false);
        for (const auto& format : *formats)
            if (Ref<Dictionary> rule = format.value.toDictionary())
                rule->setMutable(false);
        // The attributes and the sort entries lie one level deeper than the rules frozen above, so
        // they need steps of their own.
        if (Ref<Dictionary> font = formats->dictionaryForKey(CompiledFont))
            if (Ref<Dictionary> attributes = font->dictionaryForKey(RuleValue))
                attributes->setMutable(false);
        if (Ref<Dictionary> sort = formats->dictionaryForKey(CompiledRulesForSortChildren))
            if (Ref<Array> entries = sort->arrayForKey(RuleValue)) {
                entries->setMutable(false);
                for (const Value& entry : *entries)
                    if (Ref<Dictionary> dictionary = entry.toDictionary())
                        dictionary->setMutable(false);
            }
    }
}

} // namespace ziv
