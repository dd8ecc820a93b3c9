// Applying compiled stylesheets to items: what each format writes into the item, what is cleared
// when a rule disappears, precedence of nearer rules, the filter and no-children conditions,
// restyling of stored text, pop-up colouring and the single-format path.
#include "StylesheetTestSupport.h"

#include "model/AttributedItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/StylesheetService.h"
#include "platform/text/Font.h"
#include "platform/text/AttributedString.h"
#include "stylesheet/ApplyStylesheet.h"
#include "stylesheet/FilterEvaluation.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/StylesheetHooks.h"
#include "toolbox/Colors.h"

#include <gtest/gtest.h>

using namespace ziv;
using ziv::test::rule;

namespace {

// Gives the tests a small outline, root over a over a1, so a rule put on the root can be checked
// one and two levels down. The model, the items and the installed service are set up afresh for
// each test.
class ApplyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service and the condition hook are global state rather than members of the fixture,
        // which is why TearDown has to reset both.
        installItemStylesheetService();
        // The top item is made without a parent and handed to the outline before the children are
        // added under it.
        root = make(nullptr);
        model.outline().setTopItem(root);
        a = make(root);
        a1 = make(a);
        // An empty compiled stylesheet is left alone, so every item keeps at least this rule.
        setRules(root, FieldComment, {rule(FormatMarginTop, 2.0)});
    }
    // A test may leave a lambda in the condition hook that captures its own locals by reference.
    // Resetting the hook here keeps a later test from calling into variables that are gone.
    void TearDown() override
    {
        StylesheetService::install(nullptr);
        StylesheetHooks::filterConditionsSatisfied() = nullptr;
    }
    AttributedItem* make(OutlineItem* parent) { return test::addOutlineItem(model, held, parent); }
    // Builds an item that hangs on its owner as an attribute instead of as an ordinary child. The
    // reference goes into held before the raw pointer is returned, so the pointer stays valid for
    // the length of the test.
    AttributedItem* makeAttribute(OutlineItem* owner)
    {
        Ref<AttributedItem> item = makeRef<AttributedItem>();
        item->configureWithDictionary(nullptr);
        held.push_back(item);
        owner->insertAttributeItem(item.get());
        model.outline().addItem(item.get(), false, true);
        return item.get();
    }
    // Replaces the whole rule list of one field and compiles nothing itself. The caller must run
    // applyAll or refresh the caches before the new rules show in an item.
    static void setRules(Item* item, const QString& field, std::initializer_list<Ref<Dictionary>> rules)
    {
        Ref<Array> array = Array::create();
        for (const auto& r : rules)
            array->addObject(Value(r));
        // An empty list is stored as a nil value, not as an empty array, so passing {} takes the
        // field's rules away.
        item->setObjectDirectly(array->isEmpty() ? Value() : Value(array), KeyStylesheet, field);
    }
    // Rebuilds and applies the whole outline, as opening a document does.
    bool applyAll()
    {
        bool changed = false;
        root->walkFamilies(root, true, [&](OutlineItem* item, bool) {
            // The call stands to the left of the || on purpose: with changed on the left,
            // short-circuiting would skip the remaining items as soon as one had reported a
            // change.
            if (auto* styled = dynamic_cast<StyledItem*>(item))
                changed = styled->applyStylesheetArrayWithColumns(nullptr) || changed;
            return OutlineItem::WalkStep::Continue;
        });
        return changed;
    }
    Document model;
    // Owns the items, while root, a and a1 below are plain pointers into it. Dropping an entry
    // during a test would leave them dangling.
    std::vector<Ref<AttributedItem>> held;
    AttributedItem *root, *a, *a1;
};

// Runs one table over many formats. The rule is set on the root but read from a1, so a passing row
// also shows that the rule travels down two levels.
TEST_F(ApplyTest, EachFormatWritesItsStateAndClearsItWhenItsRuleGoes)
{
    const Ref<Color> red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    const Ref<Dictionary> top = ziv::test::border({{BorderTop, Value(ziv::test::side(2))}});
    // The cleared value differs by kind of state: formats kept as plain keys go back to nil, flags
    // go back to false, and the numbering system goes back to -1000.
    struct Case {
        const char* name;
        QString field;
        Ref<Dictionary> rule;
        std::function<Value(AttributedItem*)> read;
        Value applied, cleared;
    } cases[] = {
        {"background-color on the text field", FieldText, rule(FormatBackgroundColor, red),
            [](AttributedItem* i) { return i->objectForKey(FormatBackgroundColor, FieldText); }, Value(red),
            {}},
        {"background-color-row", FieldItem, rule(FormatBackgroundColorRow, red),
            [](AttributedItem* i) { return i->objectForKey(FormatBackgroundColorRow, FieldItem); },
            Value(red), {}},
        {"border-family", FieldItem, rule(FormatBorderFamily, top),
            [](AttributedItem* i) { return i->objectForKey(FormatBorderFamily, FieldItem); }, Value(top), {}},
        {"color-label on the label field", FieldLabel, rule(FormatColorLabel, 3),
            [](AttributedItem* i) { return i->objectForKey(FormatColorLabel, FieldLabel); }, Value(3), {}},
        {"checkbox", FieldItem, rule(FormatCheckbox, true),
            [](AttributedItem* i) { return Value(i->hasCheckbox()); }, Value(true), Value(false)},
        {"bookmark", FieldItem, rule(FormatBookmark, true),
            [](AttributedItem* i) { return Value(i->boolForKey(KeyBookmark, FieldItem)); }, Value(true),
            Value(false)},
        {"page-break-before", FieldItem, rule(FormatPageBreakBefore, true),
            [](AttributedItem* i) { return Value(i->boolForKey(KeyPageBreak, FieldItem)); }, Value(true),
            Value(false)},
        {"list-style-type", FieldLabel, rule(FormatListStyleType, 3),
            [](AttributedItem* i) { return Value(i->numberingSystem()); }, Value(3), Value(-1000)},
        {"no-children without conditions", FieldItem,
            rule(FormatNoChildren, Dictionary::create({{QStringLiteral("title"), "t"}})),
            [](AttributedItem* i) { return Value(i->noChildren()); }, Value(true), Value(false)},
    };
    // No row uses the comment field, so the margin rule from SetUp survives the removal step.
    // Without it the stylesheet would compile to nothing, the items would be left alone, and the
    // old state would never be cleared.
    for (const Case& c : cases) {
        setRules(root, c.field, {c.rule});
        applyAll();
        EXPECT_EQ(c.read(a1), c.applied) << c.name;
        setRules(root, c.field, {});
        applyAll();
        EXPECT_EQ(c.read(a1), c.cleared) << c.name << " (rule removed)";
    }
}

// Checks precedence and level ranges together, using the distance between the holder of a rule and
// the item.
TEST_F(ApplyTest, NearerRulesWinAndLevelsLimitTheirReach)
{
    // The checkbox rule covers distance 2 to 2 from the root, so it skips a at distance 1 and
    // reaches a1 at distance 2.
    setRules(root, FieldItem, {rule(FormatColorLabel, 1), rule(FormatCheckbox, true, 2, 2)});
    // The range 0 to 0 keeps this rule on a itself. There 5 beats the root's 1, while a1 still
    // takes 1 from the root.
    setRules(a, FieldItem, {rule(FormatColorLabel, 5, 0, 0)});
    applyAll();
    EXPECT_EQ(root->objectForKey(FormatColorLabel, FieldItem).toInt(), 1);
    EXPECT_EQ(a->objectForKey(FormatColorLabel, FieldItem).toInt(), 5);
    EXPECT_EQ(a1->objectForKey(FormatColorLabel, FieldItem).toInt(), 1);
    EXPECT_FALSE(a->hasCheckbox());
    EXPECT_TRUE(a1->hasCheckbox());
}

TEST_F(ApplyTest, NamedStylesWrittenIntoTheTagColumnStayAfterARebuildButNotAfterTheSingleFormatPath)
{
    // Several style names go into one rule value, separated by line breaks, and the tag column
    // receives them as one attributed string with the same text.
    setRules(a, FieldItem, {rule(FormatStyleTag, "Heading\nQuote", 0, 0)});
    applyAll();
    Ref<AttributedString> tag = a->objectForKey(KeyValue, ColumnTag).as<AttributedString>();
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->string(), QStringLiteral("Heading\nQuote"));
    EXPECT_TRUE(tag->isMutable());

    // With the rule gone, the names already in the tag column must outlive a full rebuild, unlike
    // the formats in the table test above, which are cleared.
    setRules(a, FieldItem, {});
    applyAll();
    EXPECT_TRUE(a->objectForKey(KeyValue, ColumnTag).as<AttributedString>())
        << "a rebuild keeps named styles";

    // Applying this one format by itself does remove the names. It asks for a new layout but
    // reports no filter change, since no filter is involved.
    const FormatApplication result = applyStylesheetForFormat(a, FieldItem, FormatStyleTag);
    EXPECT_TRUE(result.needsLayout);
    EXPECT_FALSE(result.filteredChanged);
    EXPECT_TRUE(a->objectForKey(KeyValue, ColumnTag).isNil());
}

// Tests the filter flag against mode, verdict and previous state. A hook supplies the verdict, so
// the content of the condition does not matter here.
TEST_F(ApplyTest, FilterModesConditionsAndTheFinalClearing)
{
    Ref<Array> conditions = Array::create({Dictionary::create({{QStringLiteral("type"), "type.bool"}})});
    bool satisfied = true;
    int evaluations = 0;
    // The hook captures satisfied by reference, so each row can change the verdict without
    // installing it again. It also checks that the list of one condition arrives whole.
    StylesheetHooks::filterConditionsSatisfied() = [&](const Ref<Array>& rules, OutlineItem*) {
        ++evaluations;
        EXPECT_EQ(rules->count(), 1);
        return satisfied;
    };
    // The range 1 to 1 aims the filter at a and leaves out the root and a1. Without conditions the
    // rule value is an empty dictionary, and the mode is kept beside the value, not inside it.
    auto filterRule = [&](int mode, bool withConditions) {
        Ref<Dictionary> r = rule(FormatFilter,
            withConditions ? Dictionary::create({{QStringLiteral("rules"), conditions}})
                           : Dictionary::create(),
            1, 1);
        r->setObject(Value(mode), RuleMode);
        return r;
    };
    // Mode 1 hides what fails the conditions and mode 0 hides what meets them. Mode -1 and a rule
    // without conditions leave the flag as it was, whereas having no filter rule at all clears it.
    struct Case {
        const char* name;
        Ref<Dictionary> rule; // null: no filter rule at all
        bool satisfied;
        bool filteredBefore;
        bool filteredAfter;
        bool changed;
    } cases[] = {
        {"mode 1, satisfied: shown", filterRule(1, true), true, true, false, true},
        {"mode 1, not satisfied: hidden", filterRule(1, true), false, false, true, true},
        {"mode 0, satisfied: hidden", filterRule(0, true), true, false, true, true},
        {"mode 0, already hidden: unchanged", filterRule(0, true), true, true, true, false},
        {"mode -1 leaves a set flag", filterRule(-1, true), false, true, true, false},
        {"no conditions leave the flag", filterRule(0, false), true, true, true, false},
        {"no filter rule clears the flag", nullptr, true, true, false, true},
    };
    for (const Case& c : cases) {
        if (c.rule)
            setRules(root, FieldItem, {c.rule});
        else
            setRules(root, FieldItem, {});
        satisfied = c.satisfied;
        // This loop applies a alone instead of walking the outline, so the root's cache has to be
        // refreshed by hand for its new rules to reach a.
        root->updateStylesheetArrayCacheWithColumns(nullptr);
        // The flag is preset just before applying, so the returned value measures the step from
        // filteredBefore. In the first row the flag goes from true to false and the call reports a
        // change; in the fourth it stays true and the call reports none.
        a->setFiltered(c.filteredBefore);
        EXPECT_EQ(a->applyStylesheetArrayWithColumns(nullptr), c.changed) << c.name;
        EXPECT_EQ(a->isFiltered(), c.filteredAfter) << c.name;
    }
    // Guards against a run in which the hook is not consulted at all and the rows pass for some
    // other reason.
    EXPECT_GT(evaluations, 0);
}

// A filter put on many items at once reads its conditions once for them all: the flags it leaves
// are those each item's own evaluation of the conditions gives, in both modes, for lists that hold
// for some of the items.
TEST_F(ApplyTest, AFilterOverManyItemsFlagsEachAsItsOwnEvaluationSays)
{
    const char* const words[] = {"apple", "pie", "pineapple", "cat", "note", "fig"};
    std::vector<AttributedItem*> children;
    // Every fifth item goes under the one before it, so item 4 is a child of item 3 and item 9 of
    // item 8. This gives the level condition items at two depths, and back() is first called when
    // the list already has four entries.
    for (int i = 0; i < 40; ++i) {
        AttributedItem* child = make(i % 5 == 4 ? static_cast<OutlineItem*>(children.back()) : root);
        // The two index formulas pair different words: item 0 reads "apple pie", item 1 "pie
        // apple" and item 3 "cat note". The texts therefore vary in how they begin and end.
        child->setObject(AttributedString::create(QStringLiteral("%1 %2")
                                                      .arg(QString::fromLatin1(words[(i * 7) % 6]),
                                                          QString::fromLatin1(words[(i * 5 + 1) % 6]))),
            KeyValue, FieldText);
        // Items 0, 3, 6 and so on are bookmarked, which does not line up with the nesting at every
        // fifth item, so the properties mix.
        child->setBool(i % 3 == 0, KeyBookmark, FieldItem);
        children.push_back(child);
    }
    applyAll();
    // Builds a condition from its three keys. The value may itself be a list of conditions, as the
    // condition.any entry below needs.
    const auto condition = [](const char* type, const char* condition, const Value& value) {
        return Dictionary::create({{QStringLiteral("type"), QString::fromLatin1(type)},
            {QStringLiteral("condition"), QString::fromLatin1(condition)}, {QStringLiteral("value"), value}});
    };
    const Ref<Array> lists[] = {
        Array::create({condition("type.text", "condition.contains", "apple")}),
        Array::create({condition("type.text", "condition.is", "pie")}),
        Array::create({condition("type.item", "condition.bookmark", "Yes"),
            condition("type.text", "condition.begins_with", "note")}),
        Array::create({condition("type.condition", "condition.any",
            Array::create({condition("type.level", "condition.equal", 2),
                condition("type.text", "condition.ends_with", "note")}))}),
    };
    for (const Ref<Array>& conditions : lists)
        for (const int mode : {0, 1}) {
            // The range 1 to 999 covers the children and the nested items but leaves the root
            // itself unfiltered.
            Ref<Dictionary> filter
                = rule(FormatFilter, Dictionary::create({{QStringLiteral("rules"), conditions}}), 1, 999);
            filter->setObject(Value(mode), RuleMode);
            setRules(root, FieldItem, {filter});
            // The rule sits on the root, so the caches of the whole subtree must be rebuilt before
            // the changed formats are applied to the children.
            root->recursiveUpdateStylesheetArrayCacheWithColumns(nullptr, root);
            // One cache serves all 40 items of this filter and is made anew for the next list and
            // mode, so nothing read for one filter can decide another.
            ChangedFormatsCache cache;
            int hidden = 0;
            for (AttributedItem* child : children) {
                applyChangedFormats(child, &cache);
                // Evaluates the conditions for this one item, without the shared cache, and so
                // gives an independent answer to compare the flag with.
                const bool satisfied = isItemSatisfiedFilterRule(conditions, child, false, nullptr);
                EXPECT_EQ(child->isFiltered(), mode == 1 ? !satisfied : satisfied)
                    << "mode " << mode << ", " << qPrintable(child->objectForKey(KeyValue, FieldText).description());
                hidden += child->isFiltered() ? 1 : 0;
            }
            // The two bounds keep the comparison from being empty: a filter that hides nothing, or
            // one that hides everything, would not show that items are told apart.
            EXPECT_GT(hidden, 0) << "mode " << mode;
            EXPECT_LT(hidden, int(children.size())) << "mode " << mode;
            // Taken off again, so that the next list starts from items nothing filters.
            setRules(root, FieldItem, {});
            root->recursiveUpdateStylesheetArrayCacheWithColumns(nullptr, root);
            ChangedFormatsCache clearing;
            for (AttributedItem* child : children)
                applyChangedFormats(child, &clearing);
        }
}

// Here mode 1 sets the flag when the conditions hold, and mode 0 sets it when they do not. The
// sense is opposite to the filter, where mode 1 hides the items that fail.
TEST_F(ApplyTest, NoChildrenFollowsTheConditionsByMode)
{
    // A single empty condition is enough: it makes the list non-empty, and the hook gives the
    // verdict without looking at it.
    Ref<Array> conditions = Array::create({Dictionary::create()});
    bool satisfied = false;
    StylesheetHooks::filterConditionsSatisfied() = [&](const Ref<Array>&, OutlineItem*) { return satisfied; };
    // Mode 2 with an unmet condition is expected to give the same result as mode 0.
    struct Case {
        int mode;
        bool satisfied;
        bool expected;
    } cases[] = {{1, true, true}, {1, false, false}, {0, true, false}, {0, false, true}, {2, false, true}};
    for (const Case& c : cases) {
        Ref<Dictionary> r
            = rule(FormatNoChildren, Dictionary::create({{QStringLiteral("rules"), conditions}}));
        r->setObject(Value(c.mode), RuleMode);
        setRules(root, FieldItem, {r});
        satisfied = c.satisfied;
        applyAll();
        EXPECT_EQ(a->noChildren(), c.expected) << "mode " << c.mode << " satisfied " << c.satisfied;
    }
}

// Rules made for attribute items exist here for both formats, yet the attribute item must end with
// the neutral numbering system and without a checkbox.
TEST_F(ApplyTest, AttributeItemsGetTheNeutralNumberingSystemAndKeepTheirCheckbox)
{
    AttributedItem* attribute = makeAttribute(a);
    // The last argument marks the first rule as meant for attribute items. The ordinary item a
    // skips it and takes its 3 from the second rule.
    setRules(root, FieldLabel, {rule(FormatListStyleType, 3, 0, 999, true), rule(FormatListStyleType, 3)});
    setRules(root, FieldItem, {rule(FormatCheckbox, true, 0, 999, true)});
    applyAll();
    EXPECT_EQ(attribute->numberingSystem(), -1000);
    EXPECT_FALSE(attribute->hasCheckbox());
    EXPECT_EQ(a->numberingSystem(), 3);

    // A value of -1 sends the reader to the separate list style entry, from which a takes label
    // type 5 and system -1.
    Ref<Dictionary> custom = rule(FormatListStyleType, -1);
    custom->setObject(
        Value(Dictionary::create({{QStringLiteral("style"), 5}, {QStringLiteral("system"), -1}})),
        RuleListStyle);
    setRules(root, FieldLabel, {custom});
    applyAll();
    EXPECT_EQ(a->numberingSystem(), -1);
    EXPECT_EQ(a->labelType(), 5);
}

// Follows a change of the default size from 12 to 14 through stored text, where one stretch
// carries a size of its own.
TEST_F(ApplyTest, ChangedTextRulesRestyleStoredTextAndDropTypingAttributes)
{
    setRules(root, FieldText, {rule(FormatFontSize, 12)});
    applyAll();
    const Ref<Dictionary> defaults = a->textAttributesForField(FieldText);
    const Ref<Font> twelve = defaults->objectForKey(FontAttributeName).as<Font>();
    ASSERT_TRUE(twelve);
    ASSERT_EQ(twelve->pointSize(), 12);
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("plain big"), defaults);
    // The range starts at 6 and is 3 long, which is the word "big". Characters 0 to 5 keep the
    // default size of 12.
    text->addAttribute(FontAttributeName, Value(twelve->fontWithSize(18)), {6, 3});
    a->setObject(Value(text), KeyValue, FieldText);
    a->setObjectDirectly(Value(defaults), QStringLiteral("typing attributes"), FieldText);
    AttributedItem* b = make(root);
    // An empty text has no characters to restyle, but its typing attributes must still be dropped,
    // or the next typed character would use the old size.
    b->setObject(Value(AttributedString::create()), KeyValue, FieldText);
    b->setObjectDirectly(Value(defaults), QStringLiteral("typing attributes"), FieldText);

    setRules(root, FieldText, {rule(FormatFontSize, 14)});
    applyAll();
    Ref<AttributedString> restyled = a->objectForKey(KeyValue, FieldText).as<AttributedString>();
    ASSERT_TRUE(restyled);
    // Index 0 lies in "plain ", which had the old default and follows it to 14. Index 7 lies in
    // "big", whose 18 differed from the default and is kept.
    EXPECT_EQ(restyled->attributeAtIndex(FontAttributeName, 0).as<Font>()->pointSize(), 14);
    EXPECT_EQ(restyled->attributeAtIndex(FontAttributeName, 7).as<Font>()->pointSize(), 18) << "set by hand";
    EXPECT_TRUE(a->objectForKey(QStringLiteral("typing attributes"), FieldText).isNil());
    EXPECT_EQ(b->objectForKey(KeyValue, FieldText).as<AttributedString>()->length(), 0) << "empty text stays";
    EXPECT_TRUE(b->objectForKey(QStringLiteral("typing attributes"), FieldText).isNil());

    // Unchanged rules leave the text and its typing attributes alone.
    a->setObjectDirectly(Value(defaults), QStringLiteral("typing attributes"), FieldText);
    applyAll();
    EXPECT_FALSE(a->objectForKey(QStringLiteral("typing attributes"), FieldText).isNil());
}

// Colours come from matching each line of the value against the list entries. The entries carry
// different attributes, so a colour leaking from one line to the next would show.
TEST_F(ApplyTest, PopUpValuesTakeTheColoursOfTheirListEntries)
{
    const Ref<Color> red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    const Ref<Color> yellow = Color::colorWithCalibratedRed(1, 1, 0, 1);
    Ref<AttributedString> high = AttributedString::create(
        QStringLiteral("High"), Dictionary::create({{ForegroundColorAttributeName, Value(red)}}));
    Ref<AttributedString> low = AttributedString::create(
        QStringLiteral("Low"), Dictionary::create({{BackgroundColorAttributeName, Value(yellow)}}));
    // The field type is the rule's value, while the list of entries sits in the rule's separate
    // properties.
    Ref<Dictionary> popUp = rule(FormatFieldType, "button");
    popUp->setObject(
        Value(Dictionary::create({{QStringLiteral("list"), Array::create({high, low, "Plain"})}})),
        RuleProperties);
    setRules(root, FieldText, {popUp});
    // The line breaks fix the positions checked below: "High" starts at 0, the breaks after it are
    // at 4 and 5, "Low" starts at 6 and "Plain" at 10. The empty line matches no entry.
    a->setObject(Value(AttributedString::create(QStringLiteral("High\n\nLow\nPlain"))), KeyValue, FieldText);
    applyAll();
    Ref<AttributedString> value = a->objectForKey(KeyValue, FieldText).as<AttributedString>();
    ASSERT_TRUE(value);
    EXPECT_TRUE(isSameColor(value->attributeAtIndex(ForegroundColorAttributeName, 0).as<Color>(), red));
    EXPECT_TRUE(value->attributeAtIndex(ForegroundColorAttributeName, 4).isNil());
    EXPECT_TRUE(isSameColor(value->attributeAtIndex(BackgroundColorAttributeName, 6).as<Color>(), yellow));
    EXPECT_TRUE(value->attributeAtIndex(ForegroundColorAttributeName, 6).isNil());
    EXPECT_TRUE(value->attributeAtIndex(BackgroundColorAttributeName, 10).isNil());

    const FormatApplication result = applyStylesheetForFormat(a, FieldText, FormatFieldType);
    EXPECT_TRUE(result.needsLayout);
    EXPECT_FALSE(applyStylesheetForFormat(a1, FieldText, FormatFieldType).needsLayout) << "a1 has no value";
}

// Applying one format reports whether a new layout is needed. While the rules are unchanged, it
// must leave the stored item field as it was.
TEST_F(ApplyTest, SingleFormatResults)
{
    Ref<Color> red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    setRules(root, FieldItem,
        {rule(FormatMarginLeft, 20.0), rule(FormatBackgroundColor, red), rule(FormatCheckbox, true),
            rule(FormatHandleHeight, 10.0)});
    applyAll();
    // The snapshot is a copy, because comparing the live dictionary with itself would pass
    // whatever was written.
    const Ref<Dictionary> before = a->itemRawDictionary()->dictionaryForKey(FieldItem)->mutableCopy();
    // A background colour needs no new layout although it has a rule. The last two formats have no
    // rule on this field and have nothing to lay out either.
    struct Case {
        QString format;
        bool needsLayout;
    } cases[] = {{FormatMarginLeft, true}, {FormatHandleHeight, true}, {FormatBackgroundColor, false},
        {FormatFontSize, false}, {FormatSortChildrenItem, false}};
    for (const Case& c : cases) {
        const FormatApplication result = applyStylesheetForFormat(a, FieldItem, c.format);
        EXPECT_EQ(result.needsLayout, c.needsLayout) << c.format.toStdString();
        EXPECT_FALSE(result.filteredChanged);
    }
    EXPECT_TRUE(a->itemRawDictionary()->dictionaryForKey(FieldItem)->isEqual(*before)) << "nothing written";

    // A format whose rule is gone clears what it wrote.
    setRules(root, FieldItem, {rule(FormatMarginLeft, 20.0)});
    // The single-format path is used here without a full walk, so the caches are refreshed by
    // hand, the root's before that of a, which inherits from it.
    root->updateStylesheetArrayCacheWithColumns(nullptr);
    a->updateStylesheetArrayCacheWithColumns(nullptr);
    EXPECT_TRUE(applyStylesheetForFormat(a, FieldItem, FormatCheckbox).needsLayout);
    EXPECT_FALSE(a->hasCheckbox());
    applyStylesheetForFormat(a, FieldItem, FormatBackgroundColor);
    EXPECT_TRUE(a->objectForKey(FormatBackgroundColor, FieldItem).isNil());

    // Both entry points accept a null item and report that nothing has changed.
    EXPECT_FALSE(applyStylesheetForFormat(nullptr, FieldItem, FormatCheckbox).needsLayout);
    EXPECT_FALSE(applyCompiledStylesheet(nullptr));
}

} // namespace
