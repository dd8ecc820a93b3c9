// Compiling a cascade: level matching with bias and 999, attribute items, precedence from far to
// near with borders and text styles merged, field fonts, the label, and the sort-children rules.
#include "StylesheetTestSupport.h"

#include "model/Columns.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "stylesheet/CompiledStylesheet.h"

#include <gtest/gtest.h>

#include <functional>

namespace ziv {
namespace {

using namespace test;

// A compiled stylesheet is nested as field, then format, then rule. A field without rules has no
// entry, so the lookup returns null there instead of going on into the missing dictionary.
Ref<Dictionary> compiledRule(const Ref<Dictionary>& compiled, const QString& field, const QString& format)
{
    Ref<Dictionary> formats = compiled->dictionaryForKey(field);
    return formats ? formats->dictionaryForKey(format) : Ref<Dictionary>();
}

// Returns -1 when there is no rule, so the tests below avoid -1 as a rule value. A true value
// reads as 1.
int compiledValue(const Ref<Dictionary>& compiled, const QString& field, const QString& format)
{
    Ref<Dictionary> r = compiledRule(compiled, field, format);
    return r ? r->integerForKey(RuleValue) : -1;
}

// A rule matches when the item's level less the bias of its set lies within the rule's range, both
// ends included.
TEST(StylesheetCompile, LevelMatchingWithBiasAnd999)
{
    // With bias 2, an item at level 3 is at distance 1 and meets 1-1, while level 4 is at distance
    // 2 and misses it. Level 40 is at distance 38, which 1-999 still covers.
    struct Case {
        const char* name;
        int from, to, bias, level;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"own level 0-0", 0, 0, 2, 2, true},
        {"1-1 misses the holder", 1, 1, 2, 2, false},
        {"1-1 reaches the children", 1, 1, 2, 3, true},
        {"1-1 misses the grandchildren", 1, 1, 2, 4, false},
        {"1-999 reaches every descendant", 1, 999, 2, 40, true},
        {"1-999 misses the holder", 1, 999, 2, 2, false},
        {"root set 0-999 reaches everything", 0, 999, 0, 7, true},
        {"2-3 from the root", 2, 3, 0, 3, true},
        {"2-3 from the root, too deep", 2, 3, 0, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = stylesheetSet({{FieldItem, {rule(FormatColorLabel, Value(5), c.from, c.to)}}});
        auto compiled
            = compiledStylesheetForItem(cascade({cascadeEntry(set, c.bias)}), c.level, false, nullptr);
        EXPECT_EQ(compiledValue(compiled, FieldItem, FormatColorLabel), c.matches ? 5 : -1);
        // A matched rule also carries the bias of the set it came from, so a reader of the result
        // can tell which level supplied it.
        if (c.matches) {
            EXPECT_EQ(compiledRule(compiled, FieldItem, FormatColorLabel)->integerForKey(RuleBias), c.bias);
        }
    }
}

// The choice among several rules for the same format depends on the kind of item: an ordinary item
// takes the first match, while an attribute item looks for a rule of its own first and otherwise
// falls back to the last match.
TEST(StylesheetCompile, FirstMatchAndAttributeItems)
{
    struct Case {
        const char* name;
        std::vector<Ref<Dictionary>> rules;
        bool attributeItem;
        int expected;
    };
    // In the third case the values 1 to 4 stand in order, with 2 and 3 marked for attribute items,
    // so the result is 2. In the fourth no rule is marked, and the last one, again 2, is taken.
    const std::vector<Case> cases = {
        {"ordinary item takes the first match",
            {rule(FormatColorLabel, Value(1)), rule(FormatColorLabel, Value(2))}, false, 1},
        {"ordinary item never takes attribute rules",
            {rule(FormatColorLabel, Value(1), 0, 999, true), rule(FormatColorLabel, Value(2))}, false, 2},
        {"attribute item takes the first attribute rule",
            {rule(FormatColorLabel, Value(1)), rule(FormatColorLabel, Value(2), 0, 999, true),
                rule(FormatColorLabel, Value(3), 0, 999, true), rule(FormatColorLabel, Value(4))},
            true, 2},
        {"attribute item without attribute rule takes the last",
            {rule(FormatColorLabel, Value(1)), rule(FormatColorLabel, Value(2))}, true, 2},
        {"rules of other levels do not count",
            {rule(FormatColorLabel, Value(1), 3, 3), rule(FormatColorLabel, Value(2))}, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = stylesheetSet({{FieldItem, c.rules}});
        // Bias and level are both 1, so the distance is 0. That is why the 3-3 rule in the last
        // case drops out before the order of the rules is considered.
        auto compiled
            = compiledStylesheetForItem(cascade({cascadeEntry(set, 1)}), 1, c.attributeItem, nullptr);
        EXPECT_EQ(compiledValue(compiled, FieldItem, FormatColorLabel), c.expected);
    }
}

// Three sets meet here, on the item itself, its parent and the root. Most formats are replaced by
// the nearer rule, but the border is merged side by side.
TEST(StylesheetCompile, NearerOverridesFartherFormatByFormat)
{
    const QString t = BorderTop, l = BorderLeft, r = BorderRight, b = BorderBottom;
    auto root = stylesheetSet({{FieldItem,
        {rule(FormatColorLabel, Value(1)), rule(FormatBookmark, Value(true)),
            rule(FormatBorder,
                Value(border(
                    {{t, Value(side(1))}, {l, Value(side(1))}, {r, Value(side(1))}, {b, Value(side(1))}}))),
            rule(FormatBorderRow, Value(border({{t, Value(side(1))}})))}}});
    // The range 1-1 with bias 1 reaches exactly level 2, the level compiled below.
    auto parent = stylesheetSet({{FieldItem, {rule(FormatColorLabel, Value(2), 1, 1)}}});
    auto own = stylesheetSet({{FieldItem,
        {rule(FormatBorder, Value(border({{t, Value(side(5))}}))),
            rule(FormatBorderRow, Value(Dictionary::create()))}}});
    // The cascade lists the nearest set first. Precedence follows this order, so the entries must
    // not be swapped.
    auto compiled = compiledStylesheetForItem(
        cascade({cascadeEntry(own, 2), cascadeEntry(parent, 1), cascadeEntry(root, 0)}), 2, false, nullptr);

    EXPECT_EQ(compiledValue(compiled, FieldItem, FormatColorLabel), 2)
        << "the parent's rule is nearer than the root's";
    EXPECT_EQ(compiledValue(compiled, FieldItem, FormatBookmark), 1) << "formats only the root sets stay";
    // The item sets the top side alone, with thickness 5. The other three sides come from the root
    // with thickness 1, which makes four sides in the merged border.
    Ref<Dictionary> sides = compiledRule(compiled, FieldItem, FormatBorder)->dictionaryForKey(RuleValue);
    EXPECT_EQ(sides->count(), 4);
    EXPECT_EQ(sides->dictionaryForKey(t)->doubleForKey(QStringLiteral("thickness")), 5);
    EXPECT_EQ(sides->dictionaryForKey(l)->doubleForKey(QStringLiteral("thickness")), 1);
    // A merged border carries the bias of the nearest set that contributed to it, here 2 and not
    // the root's 0.
    EXPECT_EQ(compiledRule(compiled, FieldItem, FormatBorder)->integerForKey(RuleBias), 2);
    EXPECT_TRUE(compiledRule(compiled, FieldItem, FormatBorderRow)->dictionaryForKey(RuleValue)->isEmpty())
        << "a nearer border without sides replaces the farther one whole";

    // The stored rules are untouched.
    EXPECT_EQ(
        rulesOf(own, FieldItem)->objectAtIndex(0).toDictionary()->dictionaryForKey(RuleValue)->count(), 1);
    EXPECT_FALSE(rulesOf(own, FieldItem)->objectAtIndex(0).toDictionary()->containsKey(RuleBias));
}

// Text styles from two sets are joined key by key, and the result is then composed with size,
// alignment and indent into the attributes used for drawing text.
TEST(StylesheetCompile, TextStyleMergesKeyByKeyAndFeedsTheFont)
{
    auto root = stylesheetSet({{FieldText,
        {rule(FormatTextStyle,
             Value(Dictionary::create(
                 {{KernAttributeName, Value(3.0)}, {ObliquenessAttributeName, Value(0.2)}}))),
            rule(FormatTextAlign, Value(2))}}});
    auto own = stylesheetSet({{FieldText,
        {rule(FormatTextStyle,
             Value(Dictionary::create(
                 {{UnderlineStyleAttributeName, Value(1)}, {KernAttributeName, Value(1.0)}}))),
            rule(FormatFontSize, Value(11.5)), rule(FormatTextIndent, Value(7.0))}}});
    auto compiled = compiledStylesheetForItem(
        cascade({cascadeEntry(own, 1), cascadeEntry(root, 0)}), 1, false, nullptr);
    Ref<Dictionary> style = compiledRule(compiled, FieldText, FormatTextStyle)->dictionaryForKey(RuleValue);
    // The union of both styles has three keys: underline from the nearer set, obliqueness from the
    // farther one, and kern, which both set and the nearer one wins with 1.0 over 3.0.
    EXPECT_EQ(style->count(), 3);
    EXPECT_EQ(style->doubleForKey(KernAttributeName), 1.0);
    EXPECT_EQ(style->doubleForKey(ObliquenessAttributeName), 0.2);

    // The composed attributes are kept under CompiledFont beside the formats of the field and
    // wrapped like a rule, so they are read through RuleValue.
    Ref<Dictionary> attributes
        = compiled->dictionaryForKey(FieldText)->dictionaryForKey(CompiledFont)->dictionaryForKey(RuleValue);
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->integerForKey(UnderlineStyleAttributeName), 1);
    EXPECT_EQ(attributes->doubleForKey(KernAttributeName), 1.0);
    // The rule asks for 11.5 and the font comes out at 11, so the fraction of a size rule is
    // dropped and not rounded up.
    EXPECT_EQ(attributes->objectForKey(FontAttributeName).as<Font>()->pointSize(), 11);
    // The alignment comes from the root and the indent from the nearer set, yet both end up in one
    // paragraph style.
    auto paragraph = attributes->objectForKey(ParagraphStyleAttributeName).as<ParagraphStyle>();
    ASSERT_TRUE(paragraph);
    EXPECT_EQ(paragraph->alignment(), TextAlignment::Center);
    EXPECT_EQ(paragraph->firstLineHeadIndent(), 7.0);
    EXPECT_FALSE(compiled->dictionaryForKey(FieldItem)) << "no rule for the item field, no entry";
}

// Covers input that yields nothing, and then checks that a result can be shared, because neither
// it nor its nested parts can be changed.
TEST(StylesheetCompile, EmptyCascadeAndSharedImmutableResult)
{
    // An empty cascade and a null one both give an empty dictionary and not a null reference, so
    // callers can read the result without a check.
    EXPECT_TRUE(compiledStylesheetForItem(cascade({}), 3, false, nullptr)->isEmpty());
    EXPECT_TRUE(compiledStylesheetForItem(nullptr, 3, false, nullptr)->isEmpty());
    // The first entry has a number where its set should be, the second a field with no rules. The
    // third does hold a font size rule, but its hand-built field entry has nothing else beside the
    // list, and it must be skipped as well.
    auto broken = cascade({Dictionary::create({{CascadeStylesheet, Value(3)}}),
        cascadeEntry(stylesheetSet({{FieldText, {}}}), 0),
        cascadeEntry(Dictionary::create({{FieldText,
                         Value(Dictionary::create({{EntryStylesheet,
                             Value(Array::create({Value(rule(FormatFontSize, Value(3)))}))}}))}}),
            0)});
    EXPECT_TRUE(compiledStylesheetForItem(broken, 1, false, nullptr)->isEmpty())
        << "entries without set, rules or field";

    auto set = stylesheetSet(
        {{FieldItem, {rule(FormatColorLabel, Value(1))}}, {FieldText, {rule(FormatFontSize, Value(10))}}});
    auto compiled = compiledStylesheetForItem(cascade({cascadeEntry(set, 0)}), 1, false, nullptr);
    // Being immutable at the top alone would not be enough: a caller could still alter a nested
    // rule and so change the result for others that hold it. The checks therefore go down to the
    // composed attributes.
    EXPECT_FALSE(compiled->isMutable());
    EXPECT_FALSE(compiled->dictionaryForKey(FieldText)->isMutable());
    EXPECT_FALSE(compiledRule(compiled, FieldText, FormatFontSize)->isMutable());
    EXPECT_FALSE(compiled->dictionaryForKey(FieldText)
                     ->dictionaryForKey(CompiledFont)
                     ->dictionaryForKey(RuleValue)
                     ->isMutable());
    // Freezing the result must not reach back into the document's own rules, which have to remain
    // editable.
    EXPECT_TRUE(rulesOf(set, FieldText)->objectAtIndex(0).toDictionary()->isMutable())
        << "stored rules stay mutable";
    // A colour label on the item field calls for no composed text attributes, so none are added
    // there.
    EXPECT_FALSE(compiled->dictionaryForKey(FieldItem)->containsKey(CompiledFont));
}

// A list style rule needs to name the item that holds it, so the identifier and the serial number
// given with the cascade entry are copied onto the compiled rule.
TEST(StylesheetCompile, ListStyleCarriesItsHolder)
{
    auto set = stylesheetSet({{FieldLabel,
        {rule(FormatListStyleType, Value(3)), rule(FormatTextColor, Value(Color::whiteColor()))}}});
    auto compiled = compiledStylesheetForItem(
        cascade({cascadeEntry(set, 1, Value(77ULL), Value(12))}), 2, false, nullptr);
    auto list = compiledRule(compiled, FieldLabel, FormatListStyleType);
    EXPECT_EQ(list->objectForKey(RuleID).toUInt64(), 77u);
    EXPECT_EQ(list->integerForKey(RuleSerialNumber), 12);
    // The text colour rule comes from the same entry and field but does not receive the holder, so
    // the copy is tied to the list style format.
    EXPECT_FALSE(compiledRule(compiled, FieldLabel, FormatTextColor)->containsKey(RuleID));
}

// Label attributes begin as those of the text field, and rules on the label then change them. Two
// cascades with the same text rules show the difference a label rule makes.
TEST(StylesheetCompile, LabelStartsFromTheText)
{
    // All three indents are non-zero, so that a reset to 0 in the second half can be told from
    // values that were 0 from the start.
    auto indented = ParagraphStyle::create();
    indented->setFirstLineHeadIndent(10);
    indented->setHeadIndent(20);
    indented->setTailIndent(-5);
    auto textRules = std::vector<Ref<Dictionary>> {rule(FormatFontSize, Value(17)),
        rule(FormatTextStyle, Value(Dictionary::create({{ParagraphStyleAttributeName, Value(indented)}})))};

    auto plain = compiledStylesheetForItem(
        cascade({cascadeEntry(
            stylesheetSet({{FieldText, textRules}, {FieldLabel, {rule(FormatListStyleType, Value(1))}}}),
            0)}),
        1, false, nullptr);
    // Assumes that the field has composed attributes. Calling it for a field without them would go
    // through a null reference.
    auto fontOf = [](const Ref<Dictionary>& compiled, const QString& field) {
        return compiled->dictionaryForKey(field)->dictionaryForKey(CompiledFont)->dictionaryForKey(RuleValue);
    };
    // A list style leaves the text attributes alone, so the label ends up equal to the text,
    // indents included.
    EXPECT_TRUE(fontOf(plain, FieldLabel)->isEqual(*fontOf(plain, FieldText)));

    auto aligned = compiledStylesheetForItem(
        cascade({cascadeEntry(
            stylesheetSet({{FieldText, textRules},
                {FieldLabel,
                    {rule(FormatTextAlign, Value(1)), rule(FormatTabStops, Value(Array::create()))}}}),
            0)}),
        1, false, nullptr);
    auto style = fontOf(aligned, FieldLabel)->objectForKey(ParagraphStyleAttributeName).as<ParagraphStyle>();
    ASSERT_TRUE(style);
    EXPECT_EQ(style->alignment(), TextAlignment::Right);
    // An alignment rule on the label clears the indents of 10, 20 and -5 taken over from the text,
    // while the font size of 17 is kept.
    EXPECT_EQ(style->firstLineHeadIndent(), 0);
    EXPECT_EQ(style->headIndent(), 0);
    EXPECT_EQ(style->tailIndent(), 0);
    // The empty tab list set on the label has no effect: the number of stops is still that of the
    // text's paragraph style.
    EXPECT_TRUE(style->tabStops() && style->tabStops()->count() == indented->tabStops()->count())
        << "no tab rule on labels";
    EXPECT_EQ(fontOf(aligned, FieldLabel)->objectForKey(FontAttributeName).as<Font>()->pointSize(), 17);
}

// Sort rules are scattered over the fields but compiled into one ordered list on the item field,
// so that sorting can go through them from first to last.
TEST(StylesheetCompile, SortChildrenInPriorityOrder)
{
    const QString user = QStringLiteral("user column");
    // The value holds the direction, while the type and the priority are separate keys of the
    // rule. A lower priority number comes earlier.
    auto sortRule = [](const QString& format, const QString& type, int priority) {
        auto r = rule(format, Value("ascending"));
        r->setObject(Value(type), RuleType);
        r->setObject(Value(priority), RulePriority);
        return r;
    };
    // The text field has both kinds of sort rule. Its FormatSortChildrenItem rule does not appear
    // in the expected list, as that format counts on the item field and FormatSortChildren on the
    // other fields.
    auto set = stylesheetSet({
        {FieldItem, {sortRule(FormatSortChildrenItem, "checkbox state", 2)}},
        {FieldComment, {sortRule(FormatSortChildren, "text", 1)}},
        {FieldText, {sortRule(FormatSortChildrenItem, "item", 1), sortRule(FormatSortChildren, "text", 1)}},
        {user, {sortRule(FormatSortChildren, "number", 0)}},
    });
    auto compiled = compiledStylesheetForItem(cascade({cascadeEntry(set, 0)}), 0, false, nullptr);
    Ref<Array> entries
        = compiledRule(compiled, FieldItem, CompiledRulesForSortChildren)->arrayForKey(RuleValue);
    ASSERT_TRUE(entries);
    QStringList order;
    for (const Value& e : *entries)
        order << e.toDictionary()->stringForKey(SortField) + "/" + e.toDictionary()->stringForKey(SortType);
    // Priority 0 puts the user column first and priority 2 puts the item field last. Text and
    // comment tie at 1, and the order of the fields then puts text first.
    EXPECT_EQ(order,
        (QStringList {
            user + "/number", "_field_text/text", "_field_comment/text", "_field_item/checkbox state"}));
    EXPECT_EQ(entries->objectAtIndex(0).toDictionary()->stringForKey(SortOrder), "ascending");

    struct Case {
        const char* name;
        QString a, b;
        int priorityA, priorityB;
        int expected;
    };
    // The field order breaks a tie in priority, with item before text and text before comment when
    // no columns are given. The same field at the same priority compares as equal.
    const std::vector<Case> cases = {
        {"priority first", FieldComment, FieldText, 0, 1, -1},
        {"text before comment without columns", FieldText, FieldComment, 1, 1, -1},
        {"item before text", FieldText, FieldItem, 1, 1, 1},
        {"same field", FieldText, FieldText, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = Dictionary::create({{SortField, Value(c.a)}, {SortPriority, Value(c.priorityA)}});
        auto b = Dictionary::create({{SortField, Value(c.b)}, {SortPriority, Value(c.priorityB)}});
        EXPECT_EQ(comparePriorityOfRuleForSortChildren(a, b, nullptr), c.expected);
        // Swapping the arguments must flip the sign, and 0 must stay 0. A sort needs this to give
        // a consistent order.
        EXPECT_EQ(comparePriorityOfRuleForSortChildren(b, a, nullptr), -c.expected);
    }
}

// The composed attributes are kept between compilations; two cascades that differ in a property
// that a value's description leaves out must still get their own attributes.
TEST(StylesheetCompile, CascadesDifferingInOneValueGetTheirOwnAttributes)
{
    // Takes a function that sets one property, so the two variants of a case differ in that
    // property and nothing else. The style is frozen once it has been set and before it goes into
    // the rule.
    auto paragraphRule = [](auto set) {
        Ref<ParagraphStyle> style = ParagraphStyle::create();
        set(*style);
        style->setMutable(false);
        return rule(
            FormatTextStyle, Value(Dictionary::create({{ParagraphStyleAttributeName, Value(style)}})));
    };
    auto paragraphOf = [](const Dictionary& attributes) {
        return attributes.objectForKey(ParagraphStyleAttributeName).as<ParagraphStyle>();
    };
    // ruleFor builds the rule for variant 0 or 1, read fetches the property from the composed
    // attributes, and expected holds the value for each variant.
    struct Case {
        const char* name;
        std::function<Ref<Dictionary>(int)> ruleFor; // variant 0 or 1
        std::function<double(const Dictionary&)> read;
        double expected[2];
    };
    const std::vector<Case> cases = {
        {"paragraph spacing",
            [&](int v) {
                return paragraphRule([v](ParagraphStyle& s) { s.setParagraphSpacing(10 + 10 * v); });
            },
            [&](const Dictionary& a) { return paragraphOf(a)->paragraphSpacing(); }, {10, 20}},
        {"minimum line height",
            [&](int v) { return paragraphRule([v](ParagraphStyle& s) { s.setMinimumLineHeight(4 + v); }); },
            [&](const Dictionary& a) { return paragraphOf(a)->minimumLineHeight(); }, {4, 5}},
        {"maximum line height",
            [&](int v) { return paragraphRule([v](ParagraphStyle& s) { s.setMaximumLineHeight(30 + v); }); },
            [&](const Dictionary& a) { return paragraphOf(a)->maximumLineHeight(); }, {30, 31}},
        {"tab interval",
            [&](int v) { return paragraphRule([v](ParagraphStyle& s) { s.setDefaultTabInterval(36 + v); }); },
            [&](const Dictionary& a) { return paragraphOf(a)->defaultTabInterval(); }, {36, 37}},
        {"line-break mode",
            [&](int v) {
                return paragraphRule([v](ParagraphStyle& s) {
                    s.setLineBreakMode(v ? LineBreakMode::ByTruncatingTail : LineBreakMode::ByCharWrapping);
                });
            },
            [&](const Dictionary& a) { return double(paragraphOf(a)->lineBreakMode()); },
            {double(LineBreakMode::ByCharWrapping), double(LineBreakMode::ByTruncatingTail)}},
        {"hyphenation",
            [&](int v) {
                return paragraphRule([v](ParagraphStyle& s) { s.setHyphenationFactor(v ? 0.9f : 0.5f); });
            },
            [&](const Dictionary& a) { return double(paragraphOf(a)->hyphenationFactor()); }, {0.5, 0.9f}},
        {"colour beyond six digits",
            [](int v) {
                // The two components are 0.1234561 and 0.1234564. Written with six digits both
                // become 0.123456, so a key made from such text would treat the two colours as
                // one.
                return rule(FormatTextColor,
                    Value(Color::colorWithCalibratedRed(0.1234561 + 0.0000003 * v, 0, 0, 1)));
            },
            [](const Dictionary& a) {
                return a.objectForKey(ForegroundColorAttributeName).as<Color>()->redComponent();
            },
            {0.1234561, 0.1234564}},
        {"font size beyond six digits",
            [](int v) {
                // Sizes 11.000001 and 11.000003 also look alike at six digits. The font is given
                // through the text style, because a size rule would drop the fraction.
                return rule(FormatTextStyle,
                    Value(Dictionary::create(
                        {{FontAttributeName, Value(Font::userFontOfSize(11.000001 + 0.000002 * v))}})));
            },
            [](const Dictionary& a) { return a.objectForKey(FontAttributeName).as<Font>()->pointSize(); },
            {11.000001, 11.000003}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second round compiles both variants again after each has been seen once, so
        // attributes kept from the first round must be found under the right variant.
        for (int round = 0; round < 2; ++round)
            for (int v : {0, 1}) {
                // The set is built anew in each pass, so attributes can be matched by content but
                // not by the identity of the rules.
                auto set = stylesheetSet({{FieldText, {c.ruleFor(v)}}});
                auto compiled = compiledStylesheetForItem(cascade({cascadeEntry(set, 0)}), 1, false, nullptr);
                Ref<Dictionary> attributes = compiled->dictionaryForKey(FieldText)
                                                 ->dictionaryForKey(CompiledFont)
                                                 ->dictionaryForKey(RuleValue);
                ASSERT_TRUE(attributes);
                // Compares with a small tolerance for rounding, since a sum such as 0.1234561 +
                // 0.0000003 need not equal the written 0.1234564 to the last bit. The gap between
                // the variants is far larger than that tolerance.
                EXPECT_DOUBLE_EQ(c.read(*attributes), c.expected[v]) << "variant " << v;
            }
    }
}

} // namespace
} // namespace ziv
