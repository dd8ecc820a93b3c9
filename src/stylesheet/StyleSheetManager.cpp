/*
 * Defines which formats each kind of field may carry, and finds, adds, removes and orders the
 * rules of a stylesheet set. A set maps a field to an entry, whose EntryStylesheet array holds the
 * rules; the functions work on that array in place, so changes reach whoever shares the set. A
 * rule is identified by its format, its level range and whether it is for an attribute. Adding
 * puts newer rules ahead of older ones of the same format, which matters because a lookup returns
 * the first match. The shared manager numbers the formats once, and ruleScopeSortKey uses those
 * numbers to order rules for comparison.
 */
#include "stylesheet/StyleSheetManager.h"

#include "platform/formats/Format.h"
#include "toolbox/Utilities.h"

namespace ziv {

namespace {

// Eight nines, the largest number that fits the eight-digit field of ruleScopeSortKey, so rules of
// unknown formats sort behind the known ones.
constexpr int UnknownFormatOrder = 99999999;

int levelOf(const Dictionary& rule, const QString& key)
{
    return rule.objectForKey(key).toInt();
}

bool hasFormat(const Dictionary& rule, const QString& format)
{
    const Value& value = rule.objectForKey(RuleFormat);
    // The type is tested first, so a rule without a format matches nothing, not even an empty
    // name.
    return value.isString() && value.toString() == format;
}

bool isAttributeRule(const Dictionary& rule)
{
    return rule.objectForKey(RuleForAttribute).toBool();
}

bool rangeMatches(const Dictionary& rule, int levelFrom, int levelTo, bool exact)
{
    const int from = levelOf(rule, RuleLevelFrom);
    const int to = levelOf(rule, RuleLevelTo);
    // Without exact, the rule's range must enclose the whole range asked for: a rule for levels 1
    // to 5 matches 2 to 3, but not 4 to 6.
    return exact ? (from == levelFrom && to == levelTo) : (from <= levelFrom && to >= levelTo);
}

// Returns the stored array itself, not a copy, which is how removeRuleForFormatInLevel changes the
// set. Null means there is no set, no entry for the field or no rules in it.
Ref<Array> ruleArrayOf(const Ref<Dictionary>& stylesheets, const QString& field)
{
    if (!stylesheets)
        return {};
    Ref<Dictionary> entry = stylesheets->dictionaryForKey(field);
    return entry ? entry->arrayForKey(EntryStylesheet) : Ref<Array>();
}

} // namespace

// --- Formats

const QStringList& fieldKindsInOrder()
{
    static const QStringList kinds
        = {KindOutline, KindItem, KindText, KindComment, KindLabel, KindLineNumber, KindCheckbox};
    return kinds;
}

const QStringList& allFormats()
{
    // The order here has no bearing on sorting: orderForRule takes its numbers from the lists in
    // formatsOfKind.
    static const QStringList formats = {FormatCheckbox, FormatBackgroundColor,
        FormatBackgroundColorDescendants, FormatBackgroundColorFamily, FormatBackgroundColorRow, FormatBorder,
        FormatBorderDescendants, FormatBorderFamily, FormatBorderRow, FormatColorLabel, FormatBookmark,
        FormatPageBreakBefore, FormatListStyleType, FormatStyleTag, FormatHandleHeight, FormatMarginLeft,
        FormatMarginRight, FormatMarginTop, FormatMarginBottom, FormatSortChildren, FormatSortChildrenItem,
        FormatFilter, FormatNoChildren, FormatFieldType, FormatFontFamily, FormatFontFamilyName,
        FormatFontSize, FormatFontStyle, FormatFontWeight, FormatTextColor, FormatTextBackgroundColor,
        FormatTextAlign, FormatTextIndent, FormatLineHeight, FormatTabStops, FormatTextStyle};
    return formats;
}

// The order inside each list counts, because the manager's constructor numbers formats as it meets
// them; moving a name can change how rules sort. An unknown kind gives an empty list.
static QStringList formatsOfKind(const QString& kind)
{
    const QStringList textFormats = {FormatFieldType, FormatFontFamily, FormatFontFamilyName, FormatFontSize,
        FormatFontStyle, FormatFontWeight, FormatTextAlign, FormatTabStops, FormatTextIndent,
        FormatLineHeight, FormatTextColor, FormatTextBackgroundColor, FormatTextStyle, FormatBackgroundColor,
        FormatBorder, FormatColorLabel};
    if (kind == KindOutline)
        return {FormatColorLabel, FormatBackgroundColor, FormatBackgroundColorDescendants,
            FormatBackgroundColorFamily, FormatBorder, FormatBorderDescendants, FormatBorderFamily};
    if (kind == KindItem)
        return {FormatCheckbox, FormatColorLabel, FormatBookmark, FormatPageBreakBefore,
            FormatBackgroundColor, FormatBackgroundColorDescendants, FormatBackgroundColorFamily,
            FormatBackgroundColorRow, FormatBorder, FormatBorderDescendants, FormatBorderFamily,
            FormatBorderRow, FormatMarginLeft, FormatMarginRight, FormatMarginTop, FormatMarginBottom,
            FormatStyleTag, FormatHandleHeight, FormatSortChildrenItem, FormatFilter, FormatNoChildren};
    if (kind == KindText)
        return textFormats + QStringList {FormatSortChildren};
    if (kind == KindComment)
        return textFormats
            + QStringList {
                FormatMarginLeft, FormatMarginRight, FormatMarginTop, FormatMarginBottom, FormatSortChildren};
    if (kind == KindLabel)
        return {FormatListStyleType, FormatFontFamily, FormatFontFamilyName, FormatFontSize, FormatFontStyle,
            FormatFontWeight, FormatTextAlign, FormatTextStyle, FormatTextColor, FormatTextBackgroundColor};
    if (kind == KindLineNumber)
        return {FormatFieldType, FormatFontFamily, FormatFontFamilyName, FormatFontSize, FormatFontStyle,
            FormatFontWeight, FormatTextAlign, FormatTextColor, FormatTextBackgroundColor, FormatTextStyle,
            FormatBackgroundColor, FormatBorder, FormatColorLabel};
    if (kind == KindCheckbox)
        return {FormatCheckbox, FormatBackgroundColor, FormatBorder};
    return {};
}

// Builds a new dictionary on each call and locks it and its arrays before returning, so callers
// can read the result but must copy it to change it.
Ref<Dictionary> availableFormatsForFields()
{
    auto result = Dictionary::create();
    for (const QString& kind : fieldKindsInOrder()) {
        auto formats = Array::create();
        for (const QString& format : formatsOfKind(kind))
            formats->addObject(Value(format));
        formats->setMutable(false);
        result->setObject(Value(formats), kind);
    }
    result->setMutable(false);
    return result;
}

bool isBorderFormat(const QString& format)
{
    return format == FormatBorder || format == FormatBorderDescendants || format == FormatBorderFamily
        || format == FormatBorderRow;
}

// --- StyleSheetManager

StyleSheetManager* StyleSheetManager::sharedInstance()
{
    // Created on the first call and never deleted, so the pointer stays valid until the program
    // ends.
    static StyleSheetManager* manager = new StyleSheetManager();
    return manager;
}

StyleSheetManager::StyleSheetManager()
    : _availableRules(Dictionary::create())
{
    Ref<Dictionary> kinds = availableFormatsForFields();
    for (const auto& entry : *kinds) {
        Ref<Array> formats = entry.value.toArray();
        if (!formats)
            continue;
        // A format listed for several kinds keeps the number it got at its first appearance. The
        // count is read before the entry is added, so the numbers run 0, 1, 2 and so on without
        // gaps.
        for (const Value& format : *formats)
            if (!_availableRules->containsKey(format.toString()))
                _availableRules->setObject(Value(int(_availableRules->count())), format.toString());
    }
    _availableRules->setMutable(false);
}

int StyleSheetManager::orderForRule(const QString& format) const
{
    // An empty or unlisted format gets the number that sorts last, not an error.
    if (format.isEmpty())
        return UnknownFormatOrder;
    const Value& order = _availableRules->objectForKey(format);
    return order.isNil() ? UnknownFormatOrder : order.toInt();
}

Ref<Dictionary> StyleSheetManager::editRule(const Ref<Dictionary>&) const
{
    return {};
}

// --- Finding, adding and removing rules

Ref<Dictionary> ruleForFormatInLevel(const QString& format, int levelFrom, int levelTo, const QString& field,
    const Ref<Dictionary>& stylesheets, bool exact, bool allowAttributeRules)
{
    if (format.isEmpty() || field.isEmpty())
        return {};
    return ruleForFormatInRules(format, levelFrom, levelTo, ruleArrayOf(stylesheets, field), exact, allowAttributeRules);
}

// Returns the first match in array order, and the stored rule itself: changing it changes the set.
// As addRuleForIdentifierToStylesheet puts newer rules first, the newest of several enclosing
// ranges wins.
Ref<Dictionary> ruleForFormatInRules(const QString& format, int levelFrom, int levelTo, const Ref<Array>& rules,
    bool exact, bool allowAttributeRules)
{
    if (format.isEmpty() || !rules)
        return {};
    for (const Value& value : *rules) {
        Ref<Dictionary> rule = value.toDictionary();
        if (!rule || !hasFormat(*rule, format))
            continue;
        // With attribute rules not allowed, the first one of this format ends the search, so rules
        // of the format behind it are not looked at.
        if (!allowAttributeRules && isAttributeRule(*rule))
            return {};
        if (rangeMatches(*rule, levelFrom, levelTo, exact))
            return rule;
    }
    return {};
}

int removeRuleForFormatInLevel(const QString& format, int levelFrom, int levelTo, const QString& field,
    const Ref<Dictionary>& stylesheets, bool exact, bool allowAttributeRules)
{
    if (format.isEmpty() || field.isEmpty())
        return 0;
    Ref<Array> rules = ruleArrayOf(stylesheets, field);
    if (!rules)
        return 0;
    // Positions are collected first and removed afterwards, because removing during the scan would
    // shift the rules still to be visited.
    std::vector<qsizetype> matches;
    for (qsizetype i = 0; i < rules->count(); ++i) {
        Ref<Dictionary> rule = rules->objectAtIndex(i).toDictionary();
        if (!rule || !hasFormat(*rule, format))
            continue;
        // The search ends here, but what it found before is still removed and counted: a caller
        // told 0 would not know that the set changed.
        if (!allowAttributeRules && isAttributeRule(*rule))
            break;
        if (rangeMatches(*rule, levelFrom, levelTo, exact))
            matches.push_back(i);
    }
    // From the back, so that neighbouring matches are all removed.
    for (auto it = matches.rbegin(); it != matches.rend(); ++it)
        rules->removeObjectAtIndex(*it);
    return int(matches.size());
}

// Copies only the sides that hold a non-empty dictionary, leaving the given border unchanged. Null
// stands for a border with nothing to draw, so callers need not tell a missing border from an
// empty one.
Ref<Dictionary> compiledBoxStyle(const Ref<Dictionary>& border)
{
    if (!border || border->isEmpty())
        return {};
    auto result = Dictionary::create();
    for (const auto& side : *border) {
        const Ref<Dictionary> sideDictionary = side.value.toDictionary();
        if (sideDictionary && !sideDictionary->isEmpty())
            result->setObject(side.value, side.key);
    }
    return result->isEmpty() ? Ref<Dictionary>() : result;
}

// Adds, replaces, merges or removes, depending on the rule's value and on what is stored. The set
// must already have an entry for the field, or nothing happens. Except when merged into a stored
// border, the given rule object itself goes into the set, so a later change to it would show
// there.
void addRuleForIdentifierToStylesheet(
    const Ref<Dictionary>& rule, const QString& field, const Ref<Dictionary>& stylesheets)
{
    if (!rule || field.isEmpty() || !stylesheets)
        return;
    const Value& formatValue = rule->objectForKey(RuleFormat);
    if (!formatValue.isString() || formatValue.toString().isEmpty())
        return;
    Ref<Dictionary> entry = stylesheets->dictionaryForKey(field);
    if (!entry)
        return;
    const QString format = formatValue.toString();
    // A rule without a value is a request to remove the stored rule of the same format, levels and
    // attribute flag.
    const bool isRemoval = rule->objectForKey(RuleValue).isNil();
    const bool isBorder = isBorderFormat(format);
    // Reduces the rule's own border value to its drawn sides; NO when none is left.
    auto reduceBorder = [&] {
        // This writes to the caller's rule, so the reduced border is what gets stored.
        Ref<Dictionary> sides = compiledBoxStyle(rule->dictionaryForKey(RuleValue));
        rule->setObject(sides ? Value(sides) : Value(), RuleValue);
        return bool(sides);
    };

    Ref<Array> rules = entry->arrayForKey(EntryStylesheet);
    if (!rules) {
        // The order of the tests matters: reduceBorder has a side effect and runs only for a
        // border that is to be added.
        if (isRemoval || (isBorder && !reduceBorder()))
            return;
        entry->setObject(Value(Array::create({Value(rule)})), EntryStylesheet);
        return;
    }

    const int levelFrom = levelOf(*rule, RuleLevelFrom);
    const int levelTo = levelOf(*rule, RuleLevelTo);
    const bool forAttribute = isAttributeRule(*rule);
    qsizetype found = -1;
    for (qsizetype i = 0; i < rules->count(); ++i) {
        Ref<Dictionary> stored = rules->objectAtIndex(i).toDictionary();
        // Levels must be equal here, not merely enclosed, and the attribute flag must agree; a
        // rule for levels 1 to 3 leaves one for level 2 alone.
        if (stored && hasFormat(*stored, format) && levelOf(*stored, RuleLevelFrom) == levelFrom
            && levelOf(*stored, RuleLevelTo) == levelTo && isAttributeRule(*stored) == forAttribute) {
            found = i;
            break;
        }
    }

    if (found >= 0) {
        if (isRemoval) {
            rules->removeObjectAtIndex(found);
        } else if (isBorder) {
            // The stored rule is replaced, not changed: a copy of its own entries, sharing their
            // values as rules in a set always do (a deep copy, or an archive round trip before it,
            // cost most of a border change on many items).
            Ref<Dictionary> stored = rules->objectAtIndex(found).toDictionary();
            Ref<Dictionary> copy = stored ? stored->mutableCopy() : Ref<Dictionary>();
            Ref<Dictionary> storedSides = copy ? copy->dictionaryForKey(RuleValue) : Ref<Dictionary>();
            // New sides override stored ones and the others stay. With top and left stored, a new
            // top replaces the old one and keeps left; an empty dictionary for top makes
            // compiledBoxStyle drop that side, leaving left alone.
            Ref<Dictionary> merged = storedSides ? storedSides->mutableCopy() : Dictionary::create();
            if (Ref<Dictionary> newSides = rule->dictionaryForKey(RuleValue))
                merged->addEntriesFromDictionary(*newSides);
            Ref<Dictionary> sides = compiledBoxStyle(merged);
            // When the merge leaves no side to draw, the stored rule goes, as an empty border is
            // not kept.
            if (!copy || !sides) {
                rules->removeObjectAtIndex(found);
            } else {
                copy->setObject(Value(sides), RuleValue);
                rules->replaceObjectAtIndex(found, Value(copy));
            }
        } else {
            // The replacement takes the old rule's position, so its precedence among rules of the
            // format is unchanged.
            rules->replaceObjectAtIndex(found, Value(rule));
        }
    } else {
        if (isRemoval || (isBorder && !reduceBorder()))
            return;
        // The new rule goes before the first one of its format and attribute flag. With a rule for
        // all levels stored, one added for level 2 lands ahead of it, and a lookup for level 2
        // that is not exact meets the new one first; at the end of the array it would be hidden.
        qsizetype insertAt = -1;
        for (qsizetype i = 0; i < rules->count(); ++i) {
            Ref<Dictionary> stored = rules->objectAtIndex(i).toDictionary();
            if (stored && hasFormat(*stored, format) && isAttributeRule(*stored) == forAttribute) {
                insertAt = i;
                break;
            }
        }
        if (insertAt >= 0)
            rules->insertObject(Value(rule), insertAt);
        else
            rules->addObject(Value(rule));
    }

    // An entry without rules has no array at all, so the next addition starts at the branch above
    // that creates one.
    if (rules->isEmpty())
        entry->removeObjectForKey(EntryStylesheet);
}

bool isRuleForAttribute(const Ref<Dictionary>& rule)
{
    return rule && isAttributeRule(*rule);
}

// Builds a text whose plain order is the rule order: attribute flag, then format number, then
// levels. The zero padding makes text order agree with number order, so 2 comes before 10. A null
// rule gives an empty key, which sorts first.
QString ruleScopeSortKey(const Ref<Dictionary>& rule)
{
    if (!rule)
        return {};
    const int attribute = isAttributeRule(*rule) ? 1 : 0;
    const int order = StyleSheetManager::sharedInstance()->orderForRule(rule->stringForKey(RuleFormat));
    const int from = levelOf(*rule, RuleLevelFrom);
    const int to = levelOf(*rule, RuleLevelTo);
    // Single levels lead within a format: level 2 alone gives "00000000-00000002", ahead of a
    // range 1 to 3, which gives "00000001-00000003".
    if (from == to)
        return QString::asprintf("%1d %08d 00000000-%08d", attribute, order, from);
    // A rule for the full range, from 0 to the deepest level, is the most general and gets nines
    // to sort behind the narrower ones.
    if (from == 0 && to == DeepestLevel)
        return QString::asprintf("%1d %08d 99999999-99999999", attribute, order);
    return QString::asprintf("%1d %08d %08d-%08d", attribute, order, from, to);
}

int compareRuleScope(const Ref<Dictionary>& a, const Ref<Dictionary>& b, void*)
{
    // The keys are digits, blanks and hyphens of fixed widths, where the localized comparison
    // and the plain one agree; the plain one does not depend on the user's locale.
    const int result = QString::compare(ruleScopeSortKey(a), ruleScopeSortKey(b));
    // QString::compare promises only the sign of its result, so it is brought to -1, 0 or 1.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

} // namespace ziv
