/*
 * Builds the stylesheet rules that the application supplies itself, each rule a dictionary holding
 * a format, a level range and usually a value. Font choices go through DefaultFont, which reads
 * the application's default font dictionary when constructed and splits it into font, size, family
 * and remaining attributes. makeRule and its wrappers turn such values into rules,
 * stylesheetForType gathers them into the list for one value type, and defaultStylesheets joins
 * those lists and hand-made ones into a set keyed by field. addDefaultStylesheetsToTopItem copies
 * from that set into an item where rules are missing. defaultRuleWithTypeAndLevels stands apart
 * and makes one rule for a given format and level range.
 */
#include "stylesheet/DefaultStylesheets.h"

#include "model/ModelKeys.h"
#include "model/OutlineItem.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/formats/Format.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/services/StringTables.h"
#include "stylesheet/StyleSheetManager.h"
#include "stylesheet/StylesheetHooks.h"
#include "toolbox/TextAttributes.h"
#include "toolbox/Utilities.h"

#include <initializer_list>
#include <utility>

namespace ziv {

namespace {

using Keys = std::initializer_list<std::pair<QString, Value>>;

// The default font dictionary, or the user font at the system font size alone.
struct DefaultFont {
    // Holds the very object the application returned when there is one, so it is only read here; a
    // rule that needs these attributes takes a mutableCopy.
    Ref<Dictionary> attributes;
    Ref<Font> font;
    double pointSize = 0;
    QString family;
    // The attributes without the font and its saved descriptor.
    Ref<Dictionary> rest;

    DefaultFont()
    {
        Ref<Dictionary> fromApplication = applicationDefaultFontDict();
        attributes = fromApplication
            ? fromApplication
            : Dictionary::create({{FontAttributeName, Value(Font::userFontOfSize(Font::systemFontSize()))}});
        font = attributes->objectForKey(FontAttributeName).as<Font>();
        // A dictionary with no usable font entry still gives a font, the user font at the system
        // size. That font is not written back, so in this case attributes does not contain it.
        if (!font)
            font = Font::userFontOfSize(Font::systemFontSize());
        // With no font at all the size is still usable, as it falls back to the system size, while
        // the family becomes an empty string.
        pointSize = font ? font->pointSize() : Font::systemFontSize();
        family = font ? font->familyName() : QString();
        // Copied before the two font keys are removed, so that attributes keeps its font. Without
        // an application dictionary this stays empty, and the callers that test it then add no
        // text style rule.
        rest = fromApplication ? fromApplication->mutableCopy() : Dictionary::create();
        rest->removeObjectForKey(FontAttributeName);
        rest->removeObjectForKey(FontDescriptorDictionaryAttributeName);
    }
};

// The common shape of a built-in rule: it covers level 0 down to DeepestLevel, so it matches at
// every indent level in that range unless the extra keys narrow it.
Ref<Dictionary> makeRule(
    const QString& format, const Value& value, Keys extra = {}, bool forAttribute = false)
{
    auto rule = Dictionary::create({{RuleFormat, Value(format)}});
    // A nil value leaves the key out altogether instead of storing nil under it.
    if (!value.isNil())
        rule->setObject(value, RuleValue);
    rule->setObject(Value(0), RuleLevelFrom);
    rule->setObject(Value(DeepestLevel), RuleLevelTo);
    // The extra keys go in after the format, value and levels, so an extra entry with one of those
    // keys replaces what was set above.
    for (const auto& [key, extraValue] : extra)
        rule->setObject(extraValue, key);
    // The key is present only on attribute rules; a plain rule has no such key, not one set to
    // false.
    if (forAttribute)
        rule->setObject(Value(true), RuleForAttribute);
    return rule;
}

// Uses the same format names as plain rules. One list can therefore hold two rules of one format,
// such as two font sizes, told apart by the RuleForAttribute key.
Ref<Dictionary> attributeRule(const QString& format, const Value& value, Keys extra = {})
{
    return makeRule(format, value, extra, true);
}

Value color(double red, double green, double blue, double alpha)
{
    return Value(Color::colorWithCalibratedRed(red, green, blue, alpha));
}

Value blue()
{
    return color(0, 0, 1, 1);
}

Value plainStyle()
{
    return Value(PlainFontStyle);
}

// The size only selects which font is asked for; just the family name is returned. The size of the
// text needs a FormatFontSize rule of its own.
Value fixedPitchFamily(double size)
{
    Ref<Font> font = Font::userFixedPitchFontOfSize(size);
    return Value(font ? font->familyName() : QString());
}

Value userFamily(double size)
{
    Ref<Font> font = Font::userFontOfSize(size);
    return Value(font ? font->familyName() : QString());
}

// One pattern without grouping or decimals stands under all three signs, unlike the number column
// type, which gives each sign its own pattern with two decimals.
Value numberProperties()
{
    return Value(
        Dictionary::create({{"positive", Value("0")}, {"zero", Value("0")}, {"negative", Value("0")}}));
}

Value dateFormat()
{
    return Value(QStringLiteral("%Y/%m/%d %H:%M:%S"));
}

// Base text rules 1 to 7.
void addBaseTextRules(Array& rules, const DefaultFont& font)
{
    // Six rules are added in any case, three plain ones and then three for attributes; the seventh
    // depends on the font dictionary.
    rules.addObject(Value(makeRule(FormatFontFamilyName, Value(font.family))));
    rules.addObject(Value(makeRule(FormatFontSize, Value(font.pointSize))));
    rules.addObject(Value(makeRule(FormatFontStyle, plainStyle())));
    // Attribute text is one point smaller than the default font: with a 13 point font the plain
    // rule above holds 13 and this one 12.
    rules.addObject(Value(attributeRule(FormatFontSize, Value(font.pointSize - 1))));
    rules.addObject(Value(attributeRule(FormatTextColor, blue())));
    rules.addObject(Value(attributeRule(FormatBackgroundColor, color(0.75, 1, 1, 1))));
    if (!font.rest->isEmpty())
        rules.addObject(Value(makeRule(FormatTextStyle, Value(font.rest->mutableCopy()))));
}

Ref<Array> stylesheetForType(const QString& type, const DefaultFont& font)
{
    // Each branch adds the field type rule first. The number and bool branches return early with a
    // complete list; the others run on to the shared text rules at the end.
    auto rules = Array::create();
    if (type == QStringLiteral("date")) {
        rules->addObject(Value(makeRule(
            FormatFieldType, Value("date"), {{RuleProperties, dateFormat()}, {RuleIndex, Value(10)}})));
    } else if (type == QStringLiteral("number")) {
        auto properties = Dictionary::create(
            {{"positive", Value("#,##0.00")}, {"zero", Value("0.00")}, {"negative", Value("-#,##0.00")}});
        rules->addObject(Value(makeRule(
            FormatFieldType, Value("number"), {{RuleProperties, Value(properties)}, {RuleIndex, Value(4)}})));
        // Numbers take a fixed-pitch family but the size of the default font. The 10 is used only
        // to look the family up, so with a 13 point default font the rule below still holds 13.
        rules->addObject(Value(makeRule(FormatFontFamilyName, fixedPitchFamily(10))));
        rules->addObject(Value(makeRule(FormatFontSize, Value(font.pointSize))));
        rules->addObject(Value(makeRule(FormatFontStyle, plainStyle())));
        rules->addObject(Value(makeRule(FormatTextAlign, Value(1))));
        // The rule gets its own mutable copy, so changing it later leaves the shared DefaultFont
        // and the other lists built from it untouched.
        if (!font.rest->isEmpty())
            rules->addObject(Value(makeRule(FormatTextStyle, Value(font.rest->mutableCopy()))));
        // Returning here keeps addBaseTextRules from adding a second family, size and style rule,
        // and also means that a number column has no attribute rules.
        return rules;
    } else if (type == QStringLiteral("button")) {
        // The localized title is used as a format and filled with 1, 2 and 3, which gives the
        // popup three starting entries.
        const QString title
            = localizedString(QStringLiteral("StylesheetEditorStrings"), QStringLiteral("Item %d"));
        auto list = Array::create();
        for (int i = 1; i <= 3; ++i)
            list->addObject(Value(stringWithFormat(title, i)));
        auto properties = Dictionary::create({{"list", Value(list)}, {"type", Value("popup")}});
        rules->addObject(
            Value(makeRule(FormatFieldType, Value("button"), {{RuleProperties, Value(properties)}})));
    } else if (type == QStringLiteral("bool")) {
        rules->addObject(Value(makeRule(FormatFieldType, Value("bool"),
            {{RuleProperties, Value(true)}, {RuleDefaultState, Value(false)}})));
        // A bool column ends with this single rule and gets no font or color rules.
        return rules;
    } else if (type == QStringLiteral("duration")) {
        rules->addObject(Value(makeRule(FormatFieldType, Value("duration"))));
    } else {
        // Also reached for an empty or unknown type, so the result is never an empty list.
        rules->addObject(Value(makeRule(FormatFieldType, Value("text"))));
    }
    addBaseTextRules(*rules, font);
    return rules;
}

Ref<Array> rulesOf(std::initializer_list<Ref<Dictionary>> rules)
{
    auto array = Array::create();
    for (const auto& rule : rules)
        array->addObject(Value(rule));
    return array;
}

// A null rule list leaves the stylesheet key out, so the entry names its field only. The outline
// column is entered that way.
Ref<Dictionary> setEntry(const QString& field, const Ref<Array>& rules)
{
    auto entry = Dictionary::create({{EntryField, Value(field)}});
    if (rules)
        entry->setObject(Value(rules), EntryStylesheet);
    return entry;
}

// Left and right margins are made with an origin key and top and bottom margins without one.
// defaultRuleWithTypeAndLevels keeps the same split, so change both together.
Ref<Dictionary> marginRule(const QString& format, double value, bool withOrigin, bool forAttribute = false)
{
    if (withOrigin)
        return makeRule(format, Value(value), {{RuleUnit, Value(2)}, {RuleOrigin, Value(0)}}, forAttribute);
    return makeRule(format, Value(value), {{RuleUnit, Value(2)}}, forAttribute);
}

Ref<Dictionary> numberFieldType()
{
    return makeRule(
        FormatFieldType, Value("number"), {{RuleProperties, numberProperties()}, {RuleIndex, Value(4)}});
}

Ref<Dictionary> defaultBorder()
{
    // Each side gets a dictionary of its own inside the loop, so editing the thickness or color of
    // one side does not alter the other three.
    auto border = Dictionary::create();
    for (const QString& side : {BorderTop, BorderBottom, BorderLeft, BorderRight})
        border->setObject(
            Value(Dictionary::create({{BorderSideMode, Value(1)}, {BorderSideThickness, Value(1.0)},
                {BorderSideColor, Value(Color::blackColor())}})),
            side);
    return border;
}

// Adds the descriptor beside the font name only when there is something to store; a null font or
// an empty descriptor leaves the rule as it was.
void addFontDescriptor(Dictionary& rule, const Ref<Font>& font)
{
    if (!font)
        return;
    Ref<Dictionary> descriptor = font->fontDescriptor();
    if (descriptor && !descriptor->isEmpty())
        rule.setObject(Value(descriptor), RuleDescriptor);
}

} // namespace

Ref<Array> defaultStylesheetForType(const QString& type)
{
    return stylesheetForType(type, DefaultFont());
}

Ref<Dictionary> defaultStylesheets()
{
    // One DefaultFont serves the whole set, so all entries built from it agree on family and size
    // even though each list has its own rule objects.
    const DefaultFont font;
    const double p = font.pointSize;
    auto set = Dictionary::create();
    // The field id is both the key in the set and the field stored inside the entry; going through
    // this helper keeps the two equal.
    auto add = [&](const QString& field, const Ref<Array>& rules) {
        set->setObject(Value(setEntry(field, rules)), field);
    };

    // The item entry has two left margin rules: 16 for the item itself and 32 carrying the
    // attribute key. Both have the same format and levels, so that key is all that separates them.
    add(FieldItem,
        rulesOf({makeRule(FormatCheckbox, Value(false), {{RuleDefaultState, Value(false)}}),
            makeRule(FormatColorLabel, Value(0)), makeRule(FormatBookmark, Value(false)),
            makeRule(FormatPageBreakBefore, Value(false)), marginRule(FormatMarginLeft, 16, true),
            marginRule(FormatMarginRight, 0, true), marginRule(FormatMarginTop, 0, false),
            marginRule(FormatMarginBottom, 0, false), marginRule(FormatMarginLeft, 32, true, true),
            attributeRule(FormatBackgroundColor, color(0.75, 1, 1, 1))}));
    add(FieldText, stylesheetForType(KindText, font));
    // The comment field starts from a fresh text list and appends to it, so the text field's own
    // list does not gain these margins. The background appended here is a plain rule and stands
    // beside the attribute background that the base rules already hold.
    Ref<Array> comment = stylesheetForType(KindText, font);
    for (const auto& rule : {marginRule(FormatMarginLeft, 0, true), marginRule(FormatMarginRight, 0, true),
             marginRule(FormatMarginTop, 0, false), marginRule(FormatMarginBottom, 0, false),
             makeRule(FormatBackgroundColor, color(1, 1, 0.8, 1))})
        comment->addObject(Value(rule));
    add(FieldComment, comment);
    add(FieldLabel,
        rulesOf({makeRule(FormatListStyleType, Value(-1000)), makeRule(FormatTextAlign, Value(2))}));
    // The outline column is listed without rules, which makes addDefaultStylesheetsToTopItem pass
    // over it.
    add(ColumnOutline, nullptr);
    add(ColumnTag, stylesheetForType(KindText, font));
    // The value column stores the font name and not the family name, under FormatFontFamily. The
    // 12 only serves the lookup; the size rule uses the default font's size p.
    Ref<Font> fixed12 = Font::userFixedPitchFontOfSize(12);
    add(ColumnValue,
        rulesOf({makeRule(FormatFontFamily, Value(fixed12 ? fixed12->fontName() : QString())),
            makeRule(FormatFontSize, Value(p)), attributeRule(FormatFontSize, Value(p - 1)),
            attributeRule(FormatTextColor, blue()),
            attributeRule(FormatBackgroundColor, color(0.75, 1, 1, 1))}));
    // The rules are built anew on each pass, so the three count columns look alike but share no
    // rule objects. Their size is fixed at 10 and does not follow the default font.
    for (const QString& field : {ColumnLevel, ColumnWordCount, ColumnCharacterCount})
        add(field,
            rulesOf({numberFieldType(), makeRule(FormatFontFamilyName, fixedPitchFamily(10)),
                makeRule(FormatFontSize, Value(10.0)), makeRule(FormatTextAlign, Value(1)),
                makeRule(FormatTextColor, color(0.4, 0.4, 0.4, 1)),
                makeRule(FormatFontStyle, plainStyle())}));
    // The mask is converted to an unsigned number before it is wrapped, so the rule stores a plain
    // number as its style.
    add(ColumnSerialNumber,
        rulesOf({numberFieldType(), makeRule(FormatFontFamilyName, userFamily(12)),
            makeRule(FormatFontSize, Value(12.0)), makeRule(FormatFontStyle, Value(unsigned(BoldFontMask))),
            makeRule(FormatTextAlign, Value(2)), makeRule(FormatBackgroundColor, color(0.9, 0.9, 0.9, 1)),
            makeRule(FormatTextColor, color(0.4, 0.4, 0.4, 1))}));
    // The type, pattern and index match those of a date column made by stylesheetForType, but the
    // font is fixed at 10 points and no attribute rules are added.
    for (const QString& field : {ColumnCreationDate, ColumnModificationDate})
        add(field,
            rulesOf({makeRule(FormatFieldType, Value("date"),
                         {{RuleProperties, dateFormat()}, {RuleIndex, Value(10)}}),
                makeRule(FormatFontFamilyName, fixedPitchFamily(10)), makeRule(FormatFontSize, Value(10.0)),
                makeRule(FormatFontStyle, plainStyle())}));
    add(ColumnLineNumber,
        rulesOf({numberFieldType(), makeRule(FormatFontFamily, fixedPitchFamily(9)),
            makeRule(FormatFontSize, Value(9.0)), makeRule(FormatTextAlign, Value(1)),
            makeRule(FormatTextColor, color(0.4, 0.4, 0.4, 1)), makeRule(FormatFontStyle, plainStyle())}));
    return set;
}

// Goes through the formats one by one and adds the keys each needs. The levels are stored as
// given, without checking their order or range, and a format that no branch names gets a rule with
// no value.
Ref<Dictionary> defaultRuleWithTypeAndLevels(const QString& format, int levelFrom, int levelTo)
{
    auto rule = Dictionary::create(
        {{RuleFormat, Value(format)}, {RuleLevelFrom, Value(levelFrom)}, {RuleLevelTo, Value(levelTo)}});
    // Writes a group of keys into the rule under construction, replacing a key that is already
    // there.
    auto set = [&](Keys keys) {
        for (const auto& [key, value] : keys)
            rule->setObject(value, key);
    };
    if (format == FormatFieldType) {
        set({{RuleValue, Value("text")}});
    } else if (format == FormatHandleHeight) {
        set({{RuleValue, Value(16.0)}});
    } else if (format == FormatBackgroundColor || format == FormatBackgroundColorDescendants
        || format == FormatBackgroundColorFamily || format == FormatBackgroundColorRow
        || format == FormatTextBackgroundColor || format == FormatTextColor) {
        set({{RuleValue, Value(Color::whiteColor())}});
    } else if (format == FormatColorLabel) {
        set({{RuleValue, Value(0)}});
    } else if (format == FormatCheckbox) {
        set({{RuleValue, Value(true)}, {RuleDefaultState, Value(false)}});
    } else if (format == FormatBookmark || format == FormatPageBreakBefore) {
        set({{RuleValue, Value(false)}});
    } else if (format == FormatMarginLeft) {
        set({{RuleValue, Value(16.0)}, {RuleUnit, Value(2)}, {RuleOrigin, Value(0)}});
    } else if (format == FormatMarginRight) {
        set({{RuleValue, Value(0.0)}, {RuleUnit, Value(2)}, {RuleOrigin, Value(0)}});
    } else if (format == FormatMarginTop || format == FormatMarginBottom || format == FormatTextIndent) {
        set({{RuleValue, Value(0.0)}, {RuleUnit, Value(2)}});
    } else if (isBorderFormat(format)) {
        set({{RuleValue, Value(defaultBorder())}});
    } else if (format == FormatListStyleType) {
        set({{RuleType, Value("handle")}});
    } else if (format == FormatFontFamily) {
        // DefaultFont is built only inside the branches that need it, so the other formats do not
        // read the default font at all.
        const DefaultFont font;
        set({{RuleValue, Value(font.font ? font.font->fontName() : QString())}});
        addFontDescriptor(*rule, font.font);
    } else if (format == FormatFontFamilyName) {
        // This format stores the family name, while FormatFontFamily above stores the name of the
        // font itself; both add the descriptor of the same font.
        const DefaultFont font;
        set({{RuleValue, Value(font.family)}});
        addFontDescriptor(*rule, font.font);
    } else if (format == FormatFontSize) {
        set({{RuleValue, Value(DefaultFont().pointSize)}});
    } else if (format == FormatFontStyle) {
        set({{RuleValue, plainStyle()}});
    } else if (format == FormatFontWeight) {
        set({{RuleValue, Value(5)}});
    } else if (format == FormatTextAlign) {
        set({{RuleValue, Value(0)}});
    } else if (format == FormatTabStops) {
        // The tab stops belong to the shared default paragraph style, so the rule receives a
        // mutable copy, or an empty array when there are none.
        Ref<Array> tabs = ParagraphStyle::defaultParagraphStyle()->tabStops();
        set({{RuleValue, Value(tabs ? tabs->mutableCopy() : Array::create())}});
    } else if (format == FormatLineHeight) {
        set({{RuleValue, Value(0.0)}});
    } else if (format == FormatTextStyle) {
        set({{RuleValue, Value(DefaultFont().attributes->mutableCopy())}});
    } else if (format == FormatStyleTag) {
        set({{RuleValue, Value("(tag)")}});
    } else if (format == FormatSortChildrenItem) {
        set({{RuleValue, Value("ascending")}, {RuleType, Value("checkbox state")}, {RulePriority, Value(1)}});
    } else if (format == FormatSortChildren) {
        set({{RuleValue, Value("ascending")}, {RuleType, Value("text")}, {RulePriority, Value(1)}});
    } else if (format == FormatFilter || format == FormatNoChildren) {
        set({{RuleValue, Value(defaultFilter())}});
    }
    return rule;
}

Ref<Dictionary> defaultTextAttributesForColumnTitle()
{
    // Asks for the user font directly and not through DefaultFont, so the application's default
    // font dictionary plays no part in column titles.
    return Dictionary::create(
        {{FontAttributeName, Value(Font::userFontOfSize(Font::smallSystemFontSize()))}});
}

QStringList addDefaultStylesheetsToTopItem(OutlineItem* top)
{
    // Stays empty when there is no top item or when each field already has rules, so an empty
    // answer means that nothing was written.
    QStringList added;
    if (!top)
        return added;
    const Ref<Dictionary> defaults = defaultStylesheets();
    for (const QString& field : defaults->allKeys()) {
        // Reads the rules stored on the item itself for this field. An empty array counts as
        // having none, just like a missing one.
        const Ref<Array> own = top->objectForKeyDirectly(KeyStylesheet, field).toArray();
        const Ref<Dictionary> entry = defaults->dictionaryForKey(field);
        const Ref<Array> rules = entry ? entry->arrayForKey(QStringLiteral("stylesheet")) : nullptr;
        // Existing rules are left whole and not merged: a field with a single rule of its own
        // receives none of the defaults. Default entries without rules are skipped too, so they
        // are not reported as added.
        if ((own && own->count() > 0) || !rules || rules->count() == 0)
            continue;
        // The deep copy gives the item rule objects of its own, separate from the set built above.
        top->setObjectNoValueChange(Value(rules).deepCopy(), KeyStylesheet, field);
        added.append(field);
    }
    return added;
}

} // namespace ziv
