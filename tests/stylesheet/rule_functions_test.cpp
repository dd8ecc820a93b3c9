// Adding, replacing, finding and removing rules in a stylesheet set; display order and the sort key.
#include "StylesheetTestSupport.h"

#include "stylesheet/StyleSheetManager.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ziv {
namespace {

using namespace test;

// The identifier under which these tests store their rules; a rule added for another identifier
// must not end up here.
const QString F = QStringLiteral("_field_text");

// Turns each rule into one comparable line, so that a failed test shows the whole array in order.
// A font-size rule for levels 2 to 3 with value 9 becomes "font-size 2-3 =9", and an attribute
// rule has " attr" before the value.
QStringList describeWithLevels(const Ref<Array>& rules)
{
    QStringList out;
    // A missing array gets its own text, because an empty one would give an empty list. The tests
    // can thus demand that the array is dropped when its last rule goes.
    if (!rules)
        return {QStringLiteral("<none>")};
    for (const Value& v : *rules) {
        auto r = v.toDictionary();
        QString text = QStringLiteral("%1 %2-%3")
                           .arg(r->stringForKey(RuleFormat))
                           .arg(r->integerForKey(RuleLevelFrom))
                           .arg(r->integerForKey(RuleLevelTo));
        if (r->boolForKey(RuleForAttribute))
            text += QStringLiteral(" attr");
        // Asks for the key and not for the value, so a rule stored without a value shows up as a
        // line with no "=" part.
        if (r->containsKey(RuleValue))
            text += QStringLiteral(" =") + r->objectForKey(RuleValue).description();
        out << text;
    }
    return out;
}

// One call of the add function: the rules before it, the rule passed in and the lines expected
// after it. A rule added without a value is a request to remove the stored rule of the same scope.
struct AddCase {
    const char* name;
    std::vector<Ref<Dictionary>> stored;
    Ref<Dictionary> added;
    QStringList expected;
};

// The scope that decides between replacing and adding is the format, both level bounds and the
// attribute flag together. A rule with another range goes in front of the older one of its format,
// which matters because a covering search takes the first match: with 2-3 ahead of 0-999, level 2
// finds the value 9 and not 12. An attribute rule of the same range goes behind the ordinary one
// instead.
TEST(StylesheetRules, AddReplaceAndRemoveTable)
{
    const std::vector<AddCase> cases = {
        {"removal on a field without rules changes nothing", {}, rule(FormatFontSize, {}), {"<none>"}},
        {"first rule creates the array", {}, rule(FormatFontSize, Value(12)), {"font-size 0-999 =12"}},
        {"same scope replaces", {rule(FormatFontSize, Value(12))}, rule(FormatFontSize, Value(14)),
            {"font-size 0-999 =14"}},
        {"other range goes before the older rule of the format",
            {rule(FormatTextColor, Value(1)), rule(FormatFontSize, Value(12))},
            rule(FormatFontSize, Value(9), 2, 3),
            {"text-color 0-999 =1", "font-size 2-3 =9", "font-size 0-999 =12"}},
        {"attribute flag is part of the scope", {rule(FormatFontSize, Value(12))},
            rule(FormatFontSize, Value(11), 0, 999, true),
            {"font-size 0-999 =12", "font-size 0-999 attr =11"}},
        {"new format is appended", {rule(FormatFontSize, Value(12))}, rule(FormatTextAlign, Value(1)),
            {"font-size 0-999 =12", "text-align 0-999 =1"}},
        {"value-less rule removes the stored one of the same scope",
            {rule(FormatFontSize, Value(12)), rule(FormatTextAlign, Value(1))}, rule(FormatFontSize, {}),
            {"text-align 0-999 =1"}},
        {"value-less rule of another range removes nothing", {rule(FormatFontSize, Value(12))},
            rule(FormatFontSize, {}, 1, 1), {"font-size 0-999 =12"}},
        {"removing the last rule drops the array", {rule(FormatFontSize, Value(12))},
            rule(FormatFontSize, {}), {"<none>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, since the call below changes the set in place.
        auto set = stylesheetSet({{F, c.stored}});
        addRuleForIdentifierToStylesheet(c.added, F, set);
        EXPECT_EQ(describeWithLevels(rulesOf(set, F)), c.expected);
        // Checked even where the array is gone: removing the last rule must leave the key of the
        // field, because adding to an identifier that has no entry does nothing.
        EXPECT_TRUE(set->containsKey(F)) << "the entry itself stays";
    }
}

TEST(StylesheetRules, AddIgnoresMissingPieces)
{
    // Starts with one stored rule, so a call that wrongly replaces, removes or appends something
    // changes the description compared at the end.
    auto set = stylesheetSet({{F, {rule(FormatFontSize, Value(12))}}});
    auto noFormat = Dictionary::create({{RuleValue, Value(3)}});
    addRuleForIdentifierToStylesheet(noFormat, F, set);
    // The identifier has no entry in the set. The rule is dropped and no entry is created, unlike
    // a known field without rules, which gets its array with the first rule.
    addRuleForIdentifierToStylesheet(rule(FormatFontSize, Value(1)), QStringLiteral("_field_other"), set);
    addRuleForIdentifierToStylesheet(nullptr, F, set);
    // There is no set to inspect afterwards; the call only has to return without failing.
    addRuleForIdentifierToStylesheet(rule(FormatFontSize, Value(1)), F, nullptr);
    EXPECT_EQ(describeWithLevels(rulesOf(set, F)), QStringList {"font-size 0-999 =12"});
    EXPECT_FALSE(set->containsKey(QStringLiteral("_field_other")));
}

// Unlike other formats, a border rule of the same scope does not replace the stored value as a
// whole. Its sides are merged into the stored ones, and an empty dictionary for a side means that
// this side is to be removed.
TEST(StylesheetRules, BorderRulesMergeSideBySide)
{
    const QString top = BorderTop, left = BorderLeft, right = BorderRight, bottom = BorderBottom;
    // Returns a new border on each call, so the cases that start with four sides do not share a
    // dictionary.
    auto four = [&] {
        return border({{top, Value(side(1))}, {left, Value(side(1))}, {right, Value(side(1))},
            {bottom, Value(side(1))}});
    };
    struct Case {
        const char* name;
        Ref<Dictionary> stored; // null: no stored rule
        Ref<Dictionary> added;
        // Compared as a list, so the order counts too: a replaced top keeps its place before left,
        // right and bottom.
        QStringList sides; // empty: no rule
        // Read only when the resulting border has a top side. The rows with 0 end without one, so
        // their figure is never compared.
        double topThickness;
    };
    const std::vector<Case> cases = {
        {"all-empty sides add nothing", nullptr, border({{top, Value(Dictionary::create())}}), {}, 0},
        {"empty sides are dropped before adding", nullptr,
            border({{top, Value(side(2))}, {left, Value(Dictionary::create())}}), {top}, 2},
        {"new side replaces, other sides stay", four(), border({{top, Value(side(3))}}),
            {top, left, right, bottom}, 3},
        {"an empty top removes only the top", four(), border({{top, Value(Dictionary::create())}}),
            {left, right, bottom}, 0},
        {"the rule goes when no side remains", border({{top, Value(side(1))}}),
            border({{top, Value(Dictionary::create())}}), {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Ref<Dictionary>> stored;
        // Kept outside the set so that the dictionary first stored can still be examined after the
        // call has put another in its place.
        Ref<Dictionary> storedRule;
        if (c.stored) {
            storedRule = rule(FormatBorder, Value(c.stored));
            stored.push_back(storedRule);
        }
        auto set = stylesheetSet({{F, stored}});
        addRuleForIdentifierToStylesheet(rule(FormatBorder, Value(c.added)), F, set);
        Ref<Array> rules = rulesOf(set, F);
        // When no side is left the rule goes, and as it was the only one, the array goes with it.
        // The checks below need an array, so the case ends here.
        if (c.sides.isEmpty()) {
            EXPECT_FALSE(rules);
            continue;
        }
        ASSERT_TRUE(rules);
        // The merge must end in a single rule; a second border rule beside the old one would fail
        // here.
        ASSERT_EQ(rules->count(), 1);
        Ref<Dictionary> value = rules->objectAtIndex(0).toDictionary()->dictionaryForKey(RuleValue);
        EXPECT_EQ(value->allKeys(), c.sides);
        if (value->containsKey(top)) {
            EXPECT_EQ(
                value->dictionaryForKey(top)->doubleForKey(QStringLiteral("thickness")), c.topThickness);
        }
        if (storedRule) {
            // The stored rule was replaced by a merged copy, never changed in place.
            EXPECT_EQ(storedRule->dictionaryForKey(RuleValue)->count(), c.stored->count());
        }
    }
}

// The order of the stored rules decides the result. Levels 2 to 3 are not covered by the first
// rule, 2-2, so the search goes on to 1-5 and returns 2. Levels 6 to 7 fall through to 0-999 and
// return 3.
TEST(StylesheetRules, FindByLevelExactCoveringAndAttributeStop)
{
    auto set = stylesheetSet({{F,
        {rule(FormatFontSize, Value(1), 2, 2), rule(FormatFontSize, Value(2), 1, 5),
            rule(FormatFontSize, Value(3), 0, 999), rule(FormatTextColor, Value(4), 0, 999, true),
            rule(FormatTextColor, Value(5), 0, 999)}}});
    struct Case {
        const char* name;
        QString format;
        int from, to;
        // With exact set, both bounds must be equal; otherwise the stored range has to contain the
        // wanted one. Without allowAttribute, an attribute rule that matches ends the search with
        // no result, so the ordinary text-color rule behind it, with value 5, is not found.
        bool exact, allowAttribute;
        int expected; // value of the rule found, 0 for none
    };
    const std::vector<Case> cases = {
        {"exact range", FormatFontSize, 1, 5, true, false, 2},
        {"exact range absent", FormatFontSize, 2, 3, true, false, 0},
        {"covering takes the first that covers", FormatFontSize, 2, 3, false, false, 2},
        {"covering all levels", FormatFontSize, 6, 7, false, false, 3},
        {"single level", FormatFontSize, 2, 2, false, false, 1},
        {"attribute rule ends the search", FormatTextColor, 0, 999, true, false, 0},
        {"attribute rules allowed", FormatTextColor, 0, 999, true, true, 4},
        {"unknown format", FormatBorder, 0, 999, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Dictionary> found
            = ruleForFormatInLevel(c.format, c.from, c.to, F, set, c.exact, c.allowAttribute);
        // No stored rule has the value 0, so 0 can stand for a search without a result.
        EXPECT_EQ(found ? found->integerForKey(RuleValue) : 0, c.expected);
    }
    // The rule found is the stored one, not a copy.
    EXPECT_EQ(ruleForFormatInLevel(FormatFontSize, 1, 5, F, set, true, false).get(),
        rulesOf(set, F)->objectAtIndex(1).toDictionary().get());
    // A null set and an empty format both give no rule, even though the second search is as
    // permissive as it can be.
    EXPECT_FALSE(ruleForFormatInLevel(FormatFontSize, 0, 999, F, nullptr, false, true));
    EXPECT_FALSE(ruleForFormatInLevel(QString(), 0, 999, F, set, false, true));
}

// The first two rules match and lie next to each other. A loop that moves on after each removal
// would step over the second one, because it slides into the freed place.
TEST(StylesheetRules, RemoveEveryMatchIncludingNeighbours)
{
    // Removal changes the set, so each case gets a full one of five rules.
    auto make = [] {
        return stylesheetSet({{F,
            {rule(FormatFontSize, Value(1), 0, 999), rule(FormatFontSize, Value(2), 0, 999),
                rule(FormatFontSize, Value(3), 3, 3), rule(FormatTextColor, Value(4), 0, 999, true),
                rule(FormatTextColor, Value(5), 0, 999)}}});
    };
    struct Case {
        const char* name;
        QString format;
        int from, to;
        bool exact, allowAttribute;
        // Removed and left add up to five in each row. Covering level 3 takes both 0-999 rules and
        // the 3-3 rule, so three go and the two text-color rules stay.
        int removed;
        qsizetype left;
    };
    const std::vector<Case> cases = {
        {"two neighbours of the same range", FormatFontSize, 0, 999, true, false, 2, 3},
        {"covering removes all that cover", FormatFontSize, 3, 3, false, false, 3, 2},
        {"attribute rule stops removal", FormatTextColor, 0, 999, true, false, 0, 5},
        {"attribute rules allowed", FormatTextColor, 0, 999, true, true, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = make();
        EXPECT_EQ(
            removeRuleForFormatInLevel(c.format, c.from, c.to, F, set, c.exact, c.allowAttribute), c.removed);
        EXPECT_EQ(rulesOf(set, F)->count(), c.left);
    }
    // Without an identifier nothing is removed and the count is 0, although the set does hold
    // rules that match.
    EXPECT_EQ(removeRuleForFormatInLevel(FormatFontSize, 0, 999, QString(), make(), true, true), 0);
}

// The stop is not a rollback: matches before the attribute rule stay removed, and those behind it
// stay in place. With values 1, 2 (attribute) and 3, only 1 goes, and 2 and 3 are left. The format
// is looked at first, so an attribute rule of another format is passed over and both font-size
// rules behind it go.
TEST(StylesheetRules, RemovalStopsAtAnAttributeRuleAfterRemovingWhatCameBefore)
{
    struct Case {
        const char* name;
        std::vector<Ref<Dictionary>> rules;
        bool allowAttribute;
        int removed;
        std::vector<int> left; // values of the rules left, in order
    };
    const std::vector<Case> cases = {
        {"attribute rule second",
            {rule(FormatFontSize, Value(1), 0, 999), rule(FormatFontSize, Value(2), 0, 999, true)}, false, 1,
            {2}},
        {"attribute rule between two matches",
            {rule(FormatFontSize, Value(1), 0, 999), rule(FormatFontSize, Value(2), 0, 999, true),
                rule(FormatFontSize, Value(3), 0, 999)},
            false, 1, {2, 3}},
        {"attribute rule of another format does not stop it",
            {rule(FormatTextColor, Value(1), 0, 999, true), rule(FormatFontSize, Value(2), 0, 999),
                rule(FormatFontSize, Value(3), 0, 999)},
            false, 2, {1}},
        {"attribute rules allowed",
            {rule(FormatFontSize, Value(1), 0, 999), rule(FormatFontSize, Value(2), 0, 999, true)}, true, 2,
            {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = stylesheetSet({{F, c.rules}});
        EXPECT_EQ(
            removeRuleForFormatInLevel(FormatFontSize, 0, 999, F, set, true, c.allowAttribute), c.removed);
        // Stays empty when the array is gone, which is what the last case expects after both of
        // its rules are removed.
        std::vector<int> left;
        if (Ref<Array> rules = rulesOf(set, F))
            for (const Value& r : *rules)
                left.push_back(int(r.toDictionary()->integerForKey(RuleValue)));
        EXPECT_EQ(left, c.left);
    }
}

// With nothing to draw the result is null, not an empty dictionary, so a caller can test it
// directly. This holds for a null border, an empty one and one whose sides are all empty.
TEST(StylesheetRules, CompiledBoxStyleKeepsDrawnSides)
{
    EXPECT_FALSE(compiledBoxStyle(nullptr));
    EXPECT_FALSE(compiledBoxStyle(Dictionary::create()));
    EXPECT_FALSE(compiledBoxStyle(border({{BorderTop, Value(Dictionary::create())}})));
    // Three kinds of side in one border: the empty top is dropped, the bottom is dropped because 3
    // is not a dictionary, and the diagonal is kept like any other side.
    auto kept = compiledBoxStyle(border({{BorderTop, Value(Dictionary::create())},
        {BorderLeftDiagonal, Value(side(1))}, {BorderBottom, Value(3)}}));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->allKeys(), QStringList {BorderLeftDiagonal});
}

TEST(StylesheetRules, FormatsAndDisplayOrder)
{
    Ref<Dictionary> kinds = availableFormatsForFields();
    // Compares lists, so the kinds must come in the same order as well as be the same ones.
    EXPECT_EQ(kinds->allKeys(), fieldKindsInOrder());
    struct KindCount {
        QString kind;
        qsizetype count;
    };
    // Fixes how many formats each kind offers; adding a format to a kind means changing its number
    // here.
    for (const auto& [kind, count] : std::vector<KindCount> {{KindOutline, 7}, {KindItem, 21}, {KindText, 17},
             {KindComment, 21}, {KindLabel, 10}, {KindLineNumber, 13}, {KindCheckbox, 3}})
        EXPECT_EQ(kinds->arrayForKey(kind)->count(), count) << kind.toStdString();
    Ref<Array> comment = kinds->arrayForKey(KindComment);
    // The counts alone would not notice formats that change places, so two positions are checked
    // as well: index 16 and the last of the 21 entries.
    EXPECT_EQ(comment->objectAtIndex(16).toString(), FormatMarginLeft);
    EXPECT_EQ(comment->lastObject().toString(), FormatSortChildren);

    StyleSheetManager* manager = StyleSheetManager::sharedInstance();
    EXPECT_EQ(manager, StyleSheetManager::sharedInstance());
    EXPECT_EQ(allFormats().size(), 36);
    QList<int> orders;
    for (const QString& format : allFormats())
        orders << manager->orderForRule(format);
    // Once sorted, the 36 order numbers must be exactly 0 to 35. A number used twice or left out
    // shifts the sequence and fails the loop below.
    std::sort(orders.begin(), orders.end());
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(orders[i], i);
    EXPECT_EQ(manager->orderForRule(FormatColorLabel), 0);
    EXPECT_EQ(manager->orderForRule(FormatCheckbox), 7);
    EXPECT_EQ(manager->orderForRule(FormatFieldType), 21);
    EXPECT_EQ(manager->orderForRule(FormatListStyleType), 35);
    // Unknown and empty formats share one number far above the real ones, which puts them after
    // all known formats. It has eight digits, the width that the sort key gives to a number.
    EXPECT_EQ(manager->orderForRule(QStringLiteral("no-such-format")), 99999999);
    EXPECT_EQ(manager->orderForRule(QString()), 99999999);
    EXPECT_FALSE(manager->editRule(rule(FormatFontSize, Value(1))));
}

TEST(StylesheetRules, ScopeSortKeysAndOrder)
{
    // The key is the attribute flag, the order of the format and the level range. Numbers are
    // padded to eight digits so that comparing the text gives the numeric order. A single level is
    // written as a range from 0, so 3-3 becomes 0 to 3, while all levels, 0-999, becomes 99999999
    // twice and sorts last.
    EXPECT_EQ(ruleScopeSortKey(rule(FormatFontSize, Value(1), 3, 3)), "0 00000024 00000000-00000003");
    EXPECT_EQ(ruleScopeSortKey(rule(FormatFontSize, Value(1), 0, 999)), "0 00000024 99999999-99999999");
    EXPECT_EQ(ruleScopeSortKey(rule(FormatFontSize, Value(1), 1, 4, true)), "1 00000024 00000001-00000004");
    EXPECT_EQ(
        ruleScopeSortKey(rule(QStringLiteral("unknown"), Value(1), 0, 999)), "0 99999999 99999999-99999999");

    // The values name the rules in the expected order. After the colour label come the keys 0-2
    // (value 7, a single level), 0-3 (6), 0-5 (4, a single level) and 1-3 (3), then all levels
    // (1). The attribute rule (2) is last in spite of its low range, as the flag leads the key.
    std::vector<Ref<Dictionary>> rules = {rule(FormatFontSize, Value(1), 0, 999),
        rule(FormatFontSize, Value(2), 0, 2, true), rule(FormatFontSize, Value(3), 1, 3),
        rule(FormatFontSize, Value(4), 5, 5), rule(FormatColorLabel, Value(5), 0, 999),
        rule(FormatFontSize, Value(6), 0, 3), rule(FormatFontSize, Value(7), 2, 2)};
    // The comparison has three outcomes and a negative one means before, so it is turned into the
    // yes or no that the sort needs.
    std::stable_sort(rules.begin(), rules.end(),
        [](const Ref<Dictionary>& a, const Ref<Dictionary>& b) { return compareRuleScope(a, b) < 0; });
    QList<int> order;
    for (const auto& r : rules)
        order << r->integerForKey(RuleValue);
    // color-label first; single levels among the ranges from 0; all levels last; attribute rules after all.
    EXPECT_EQ(order, (QList<int> {5, 7, 6, 4, 3, 1, 2}));
    // A rule compared with itself must give 0, otherwise the order would not be a valid one for
    // sorting.
    EXPECT_EQ(compareRuleScope(rules[0], rules[0]), 0);
}

} // namespace
} // namespace ziv
